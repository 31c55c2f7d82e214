#pragma once
// The registry object: a root, access rights and one open key at a time,
// with typed reads that raise on a value of the wrong type.
#include <string>
#include <vector>

#include "platform/registry.h"

namespace qb::utils {

class TRegistry {
 public:
  explicit TRegistry(platform::DWord access = platform::reg::kKeyAllAccess);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  platform::reg::HKey RootKey = platform::reg::kHKeyCurrentUser;
  platform::DWord Access;

  // A leading backslash is ignored, as the registry object does.
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);
  bool KeyExists(const std::string& key);
  void CloseKey();
  platform::reg::HKey CurrentKey() const { return key_; }

  bool ValueExists(const std::string& name);
  // Throw ERegistryException when the value is missing or of another type.
  std::string ReadString(const std::string& name);
  int ReadInteger(const std::string& name);
  // Throw ERegistryException when the write fails.
  void WriteString(const std::string& name, const std::string& value);
  void WriteExpandString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int value);
  bool DeleteValue(const std::string& name);
  // Deletes the key after its sub-keys, from the last to the first.
  bool DeleteKey(const std::string& key);
  std::vector<std::string> GetKeyNames();
  std::vector<std::string> GetValueNames();

 private:
  void WriteText(const std::string& name, const std::string& value, platform::DWord type);
  platform::reg::HKey key_ = 0;
  bool dirty_ = false;
};

// String data of a REG_SZ value up to its first NUL.
std::string RegStringFromBytes(const std::string& bytes);
// UTF-16LE bytes of a text with its terminating NUL, as REG_SZ stores it.
std::string RegStringToBytes(const std::string& text);

}  // namespace qb::utils
