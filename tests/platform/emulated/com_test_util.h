#pragma once
// Registry and library-file helpers shared by the library and automation tests.
#include <cstring>
#include <optional>
#include <string>

#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace qb::test::com {

namespace reg = platform::reg;

inline bool KeyExists(reg::HKey root, const std::string& subKey) {
  reg::HKey key = 0;
  if (reg::OpenKey(root, subKey, reg::kKeyRead, &key) != platform::win::kErrorSuccess) return false;
  reg::CloseKey(key);
  return true;
}

inline std::optional<std::string> ReadString(reg::HKey root, const std::string& subKey, const std::string& name) {
  reg::HKey key = 0;
  if (reg::OpenKey(root, subKey, reg::kKeyRead, &key) != platform::win::kErrorSuccess) return std::nullopt;
  platform::DWord type = 0;
  std::string data;
  platform::Long rc = reg::QueryValue(key, name, &type, &data);
  reg::CloseKey(key);
  if (rc != platform::win::kErrorSuccess || type != reg::kRegSz) return std::nullopt;
  std::string text = platform::Utf16LeBytesToUtf8(data);
  if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

inline std::optional<platform::DWord> ReadDword(reg::HKey root, const std::string& subKey, const std::string& name) {
  reg::HKey key = 0;
  if (reg::OpenKey(root, subKey, reg::kKeyRead, &key) != platform::win::kErrorSuccess) return std::nullopt;
  platform::DWord type = 0;
  std::string data;
  platform::Long rc = reg::QueryValue(key, name, &type, &data);
  reg::CloseKey(key);
  if (rc != platform::win::kErrorSuccess || type != reg::kRegDword || data.size() != 4) return std::nullopt;
  platform::DWord value = 0;
  std::memcpy(&value, data.data(), 4);
  return value;
}

inline void WriteString(reg::HKey root, const std::string& subKey, const std::string& name, const std::string& text) {
  reg::HKey key = 0;
  ASSERT_EQ(reg::CreateKey(root, subKey, reg::kKeyWrite, &key), platform::win::kErrorSuccess);
  std::string bytes = platform::Utf8ToUtf16LeBytes(text) + std::string(2, '\0');
  EXPECT_EQ(reg::SetValue(key, name, reg::kRegSz, bytes.data(), static_cast<platform::DWord>(bytes.size())),
            platform::win::kErrorSuccess);
  reg::CloseKey(key);
}

inline void WriteDword(reg::HKey root, const std::string& subKey, const std::string& name, platform::DWord value) {
  reg::HKey key = 0;
  ASSERT_EQ(reg::CreateKey(root, subKey, reg::kKeyWrite, &key), platform::win::kErrorSuccess);
  EXPECT_EQ(reg::SetValue(key, name, reg::kRegDword, &value, sizeof value), platform::win::kErrorSuccess);
  reg::CloseKey(key);
}

// Writes a file of the emulated machine.
inline void WriteHostFile(const std::string& windowsPath, const std::string& content) {
  WriteFile(platform::ToHostPath(windowsPath), content);
}

// A library declaration with the given width, exports and registry entries.
inline std::string Declaration(int bits, const std::string& exports, const std::string& registry,
                               const std::string& serves = {}) {
  std::string text = "; emulated library for tests\r\nEmulatedLibrary: " + std::to_string(bits) +
                     "\r\nExports: " + exports + "\r\n";
  if (!serves.empty()) text += "Serves: " + serves + "\r\n";
  if (!registry.empty()) text += "\r\nWindows Registry Editor Version 5.00\r\n\r\n" + registry;
  return text;
}

inline constexpr char kRegisterExports[] = "DllRegisterServer, DllUnregisterServer DllGetClassObject";
inline constexpr char kTestClsid[] = "{11111111-2222-3333-4444-555555555555}";

// What an Outlook add-in registers: its class and Outlook's add-in key.
inline std::string AddinRegistry(const std::string& progId, const std::string& clsid, int loadBehavior = 3) {
  return "[HKEY_CLASSES_ROOT\\" + progId + "]\r\n@=\"Test add-in\"\r\n\r\n" +
         "[HKEY_CLASSES_ROOT\\" + progId + "\\CLSID]\r\n@=\"" + clsid + "\"\r\n\r\n" +
         "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "]\r\n@=\"Test add-in\"\r\n\r\n" +
         "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32]\r\n@=\"%MODULE%\"\r\n" +
         "\"ThreadingModel\"=\"Apartment\"\r\n\r\n" +
         "[HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\Outlook\\Addins\\" + progId + "]\r\n" +
         "\"FriendlyName\"=\"Test add-in\"\r\n\"LoadBehavior\"=dword:0000000" + std::to_string(loadBehavior) +
         "\r\n";
}

// What the Outlook security component's server library registers.
inline std::string SecurityServerLibrary(int bits = 64) {
  const std::string clsid = "{FFC7B9BA-39EC-4CDB-A15E-E5504E4F0B6D}";
  return Declaration(bits, kRegisterExports,
                     "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "]\r\n@=\"Outlook Security Manager\"\r\n\r\n" +
                         "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32]\r\n@=\"%MODULE%\"\r\n",
                     "OutlookSecurityManager");
}

// An installed Outlook: its automation class and the version key.
inline void InstallOutlook() {
  WriteString(reg::kHKeyClassesRoot, "Outlook.Application\\CLSID", "", "{0006F03A-0000-0000-C000-000000000046}");
  WriteString(reg::kHKeyCurrentUser, "Software\\Microsoft\\Office\\16.0\\Outlook", "Test", "1");
}

}  // namespace qb::test::com
