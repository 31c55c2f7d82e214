#include "utils/registry_object.h"

#include "platform/little_endian.h"
#include "platform/text.h"
#include "utils/registry_utils.h"

namespace qb::utils {

namespace reg = platform::reg;
using platform::DWord;
namespace win = platform::win;

std::string RegStringFromBytes(const std::string& bytes) {
  std::string text = platform::Utf16LeBytesToUtf8(bytes);
  auto nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

std::string RegStringToBytes(const std::string& text) {
  std::string bytes = platform::Utf8ToUtf16LeBytes(text);
  bytes.append(2, '\0');
  return bytes;
}

namespace {

std::string Relative(const std::string& key) {
  return !key.empty() && key.front() == '\\' ? key.substr(1) : key;
}

}  // namespace

TRegistry::TRegistry(DWord access) : Access(access) {}

TRegistry::~TRegistry() { CloseKey(); }

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  CloseKey();
  reg::HKey handle = 0;
  platform::Long rc = canCreate ? reg::CreateKey(RootKey, Relative(key), Access, &handle)
                                : reg::OpenKey(RootKey, Relative(key), Access, &handle);
  if (rc != win::kErrorSuccess) return false;
  key_ = handle;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  CloseKey();
  reg::HKey handle = 0;
  DWord view = Access & (reg::kKeyWow64_64Key | reg::kKeyWow64_32Key);
  if (reg::OpenKey(RootKey, Relative(key), reg::kKeyRead | view, &handle) != win::kErrorSuccess) return false;
  key_ = handle;
  return true;
}

bool TRegistry::KeyExists(const std::string& key) {
  reg::HKey handle = 0;
  DWord view = Access & (reg::kKeyWow64_64Key | reg::kKeyWow64_32Key);
  DWord access = reg::kKeyQueryValue | reg::kKeyEnumerateSubKeys | view;
  if (reg::OpenKey(RootKey, Relative(key), access, &handle) != win::kErrorSuccess) return false;
  reg::CloseKey(handle);
  return true;
}

void TRegistry::CloseKey() {
  if (key_ != 0) {
    if (dirty_) reg::FlushKey(key_);
    reg::CloseKey(key_);
    key_ = 0;
    dirty_ = false;
  }
}

bool TRegistry::ValueExists(const std::string& name) {
  if (key_ == 0) return false;
  DWord type = 0;
  DWord size = 0;
  return reg::QueryValue(key_, name, &type, nullptr, &size) == win::kErrorSuccess;
}

std::string TRegistry::ReadString(const std::string& name) {
  DWord type = 0;
  std::string data;
  if (key_ == 0 || reg::QueryValue(key_, name, &type, &data) != win::kErrorSuccess) return {};
  if (type != reg::kRegSz && type != reg::kRegExpandSz)
    throw ERegistryException("Invalid data type for '" + name + "'");
  return RegStringFromBytes(data);
}

int TRegistry::ReadInteger(const std::string& name) {
  DWord type = 0;
  std::string data;
  if (key_ == 0 || reg::QueryValue(key_, name, &type, &data) != win::kErrorSuccess)
    throw ERegistryException("Invalid data type for '" + name + "'");
  if (type != reg::kRegDword || data.size() != 4) throw ERegistryException("Invalid data type for '" + name + "'");
  return static_cast<int>(platform::ReadLittleEndian<std::uint32_t>(data));
}

void TRegistry::WriteText(const std::string& name, const std::string& value, DWord type) {
  std::string bytes = RegStringToBytes(value);
  if (key_ == 0 ||
      reg::SetValue(key_, name, type, bytes.data(), static_cast<DWord>(bytes.size())) != win::kErrorSuccess)
    throw ERegistryException("Failed to set data for '" + name + "'");
  dirty_ = true;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  WriteText(name, value, reg::kRegSz);
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
  WriteText(name, value, reg::kRegExpandSz);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
  const std::string bytes = platform::LittleEndianBytes(static_cast<std::uint32_t>(value));
  if (key_ == 0 || reg::SetValue(key_, name, reg::kRegDword, bytes.data(), 4) != win::kErrorSuccess)
    throw ERegistryException("Failed to set data for '" + name + "'");
  dirty_ = true;
}

bool TRegistry::DeleteValue(const std::string& name) {
  return key_ != 0 && reg::DeleteValue(key_, name) == win::kErrorSuccess;
}

bool TRegistry::DeleteKey(const std::string& key) {
  const std::string path = Relative(key);
  DWord view = Access & (reg::kKeyWow64_64Key | reg::kKeyWow64_32Key);
  reg::HKey handle = 0;
  if (reg::OpenKey(RootKey, path, reg::kKeyRead | view, &handle) == win::kErrorSuccess) {
    std::vector<std::string> names;
    std::string name;
    for (DWord i = 0; reg::EnumKey(handle, i, &name) == win::kErrorSuccess; ++i) names.push_back(name);
    reg::CloseKey(handle);
    for (auto it = names.rbegin(); it != names.rend(); ++it) DeleteKey(path + "\\" + *it);
  }
  return reg::DeleteKey(RootKey, path, view) == win::kErrorSuccess;
}

std::vector<std::string> TRegistry::GetKeyNames() {
  std::vector<std::string> names;
  std::string name;
  if (key_ == 0) return names;
  for (DWord i = 0; reg::EnumKey(key_, i, &name) == win::kErrorSuccess; ++i) names.push_back(name);
  return names;
}

std::vector<std::string> TRegistry::GetValueNames() {
  std::vector<std::string> names;
  std::string name;
  if (key_ == 0) return names;
  for (DWord i = 0; reg::EnumValue(key_, i, &name) == win::kErrorSuccess; ++i) names.push_back(name);
  return names;
}

}  // namespace qb::utils
