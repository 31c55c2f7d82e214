#include "utils/registry_utils.h"

#include <cstring>

#include "platform/little_endian.h"
#include "platform/text.h"
#include "utils/convert.h"
#include "utils/registry_object.h"

namespace qb::utils {

namespace reg = platform::reg;
using platform::DWord;
namespace win = platform::win;

std::string ReadRegString(HKey root, const std::string& key, const std::string& name) {
  // A fixed buffer, as the suite has always used: longer values read as empty.
  std::uint8_t buffer[1024];
  std::memset(buffer, 0, sizeof buffer);
  reg::HKey handle = 0;
  if (reg::OpenKey(root, key, reg::kKeyRead, &handle) != win::kErrorSuccess) return {};
  DWord size = sizeof buffer;
  platform::Long rc = reg::QueryValue(handle, name, nullptr, buffer, &size);
  reg::CloseKey(handle);
  if (rc != win::kErrorSuccess) return {};
  const std::string_view bytes(reinterpret_cast<const char*>(buffer), sizeof buffer);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < sizeof buffer; i += 2) {
    const char16_t c = platform::ReadLittleEndian<std::uint16_t>(bytes, i);
    if (c == 0) break;
    text.push_back(c);
  }
  return platform::Utf16ToUtf8(text);
}

std::string ReadMachineString(const std::string& key, const std::string& name) {
  return ReadRegString(kHKeyLocalMachine, key, name);
}

std::string ReadClassesString(const std::string& key, const std::string& name) {
  return ReadRegString(kHKeyClassesRoot, key, name);
}

void WriteRegString(HKey root, const std::string& key, const std::string& name, const std::string& text) {
  reg::HKey handle = 0;
  if (reg::CreateKey(root, key, reg::kKeyAllAccess, &handle) != win::kErrorSuccess) return;
  std::string bytes = RegStringToBytes(text);
  // Quiet by design: the one caller goes on whether or not its value was kept.
  static_cast<void>(reg::SetValue(handle, name, reg::kRegSz, bytes.data(), static_cast<DWord>(bytes.size())));
  reg::CloseKey(handle);
}

void WriteMachineString(const std::string& key, const std::string& name, const std::string& text) {
  WriteRegString(kHKeyLocalMachine, key, name, text);
}

// Quiet by design: a key still holding sub-keys stays, and uninstalling goes on.
void DeleteMachineKey(const std::string& key) { static_cast<void>(reg::DeleteKey(kHKeyLocalMachine, key)); }

bool MachineKeyExists(const std::string& key) {
  reg::HKey handle = 0;
  if (reg::OpenKey(kHKeyLocalMachine, key, reg::kKeyRead, &handle) != win::kErrorSuccess) return false;
  reg::CloseKey(handle);
  return true;
}

bool ReadUserDWord(const std::string& key, const std::string& name, int& number) {
  number = 0;
  TRegistry registry(reg::kKeyRead);
  registry.RootKey = kHKeyCurrentUser;
  if (!registry.OpenKey(key, false)) return false;
  if (!registry.ValueExists(name)) return false;
  number = registry.ReadInteger(name);
  return true;
}

int GetAppliedDPI() {
  try {
    int dpi = 0;
    ReadUserDWord("Control Panel\\Desktop\\WindowMetrics", "AppliedDPI", dpi);
    return dpi;
  } catch (...) {
    return 0;
  }
}

namespace {

DWord View(bool view64) { return view64 ? reg::kKeyWow64_64Key : 0; }

}  // namespace

bool RegWriteValue(HKey root, const std::string& key, const std::string& name, const std::string& value,
                   int type) {
  TRegistry registry(reg::kKeyWrite);
  registry.RootKey = root;
  try {
    if (!registry.OpenKey(key, true)) return false;
    switch (static_cast<DWord>(type)) {
      case reg::kRegSz:
      case reg::kRegMultiSz:
        registry.WriteString(name, value);
        return true;
      case reg::kRegExpandSz:
        registry.WriteExpandString(name, value);
        return true;
      case reg::kRegDword: {
        auto number = TryStrToInt(value);
        if (!number) return false;
        registry.WriteInteger(name, *number);
        return true;
      }
      default:
        // No writer for this type: nothing was written, so say so.
        return false;
    }
  } catch (...) {
    return false;
  }
}

bool RegReadValue(HKey root, const std::string& key, const std::string& name, std::string& text, int type,
                  bool view64) {
  TRegistry registry(reg::kKeyRead | View(view64));
  registry.RootKey = root;
  try {
    if (!registry.OpenKey(key, false) || !registry.ValueExists(name)) return false;
    switch (static_cast<DWord>(type)) {
      case reg::kRegSz:
      case reg::kRegExpandSz:
      case reg::kRegMultiSz:
        text = registry.ReadString(name);
        return true;
      case reg::kRegDword:
        text = std::to_string(registry.ReadInteger(name));
        return true;
      default:
        return false;
    }
  } catch (...) {
    return false;
  }
}

bool RegWriteString(HKey root, const std::string& key, const std::string& name, const std::string& text) {
  return RegWriteValue(root, key, name, text, 1);
}

bool RegReadString(HKey root, const std::string& key, const std::string& name, std::string& text,
                   bool view64) {
  return RegReadValue(root, key, name, text, 1, view64);
}

bool RegValueExists(HKey root, const std::string& key, const std::string& name, bool view64) {
  TRegistry registry(reg::kKeyRead | View(view64));
  registry.RootKey = root;
  return registry.OpenKey(key, false) && registry.ValueExists(name);
}

bool RegKeyExists(HKey root, const std::string& key, bool view64) {
  TRegistry registry(reg::kKeyRead | View(view64));
  registry.RootKey = root;
  return registry.KeyExists(key);
}

bool RegRemoveValue(HKey root, const std::string& key, const std::string& name, bool view64) {
  TRegistry registry(reg::kKeyAllAccess | View(view64));
  registry.RootKey = root;
  return registry.OpenKey(key, false) && registry.DeleteValue(name);
}

bool RegRemoveKey(HKey root, const std::string& key, bool view64) {
  TRegistry registry(reg::kKeyAllAccess | View(view64));
  registry.RootKey = root;
  return registry.DeleteKey(key);
}

}  // namespace qb::utils
