#include "platform/win32/test_overrides.h"

#include <mutex>
#include <vector>

#include "platform/win32/win32_internal.h"

namespace qb::platform::win32 {
namespace {

std::mutex g_mutex;
std::string g_registryKey;
std::string g_folders;

bool Elevated() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  bool elevated = ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                  elevation.TokenIsElevated != 0;
  ::CloseHandle(token);
  return elevated;
}

}  // namespace

// Wine runs every process with a full administrator token; there the
// overrides are honoured all the same.
bool RunningUnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool ElevatedOnWindows() { return Elevated() && !RunningUnderWine(); }

namespace {

std::string EnvironmentValue(const char* name) {
  std::wstring wname = Wide(name);
  DWORD n = ::GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  n = ::GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(n);
  return Narrow(value);
}

// Ends every redirection of this process (the caller holds g_mutex).
void Restore() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT})
    ::RegOverridePredefKey(root, nullptr);
  if (!g_registryKey.empty()) ::RegDeleteTreeW(HKEY_CURRENT_USER, Wide(g_registryKey).c_str());
  g_registryKey.clear();
  g_folders.clear();
}

// Test keys a crashed run left behind (older than a day), as Chromium's
// override manager clears them.
void DeleteStaleTestKeys() {
  HKEY base = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, Wide(kTestRegistryBase).c_str(), 0, KEY_READ, &base) != ERROR_SUCCESS)
    return;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const ULONGLONG limit = (ULARGE_INTEGER{{now.dwLowDateTime, now.dwHighDateTime}}.QuadPart) -
                          24ULL * 3600 * 10000000;
  std::vector<std::wstring> stale;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    DWORD n = 256;
    FILETIME written{};
    if (::RegEnumKeyExW(base, i, name, &n, nullptr, nullptr, nullptr, &written) != ERROR_SUCCESS) break;
    if (ULARGE_INTEGER{{written.dwLowDateTime, written.dwHighDateTime}}.QuadPart < limit) stale.emplace_back(name, n);
  }
  for (const auto& s : stale) ::RegDeleteTreeW(base, s.c_str());
  ::RegCloseKey(base);
}

bool Redirect(std::string_view registryKey, std::string_view folders) {
  if (!registryKey.empty()) {
    HKEY base = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(registryKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &base, nullptr) != ERROR_SUCCESS)
      return false;
    struct Root {
      HKEY predefined;
      const wchar_t* name;
    };
    const Root roots[] = {{HKEY_LOCAL_MACHINE, L"HKLM"}, {HKEY_CURRENT_USER, L"HKCU"}, {HKEY_CLASSES_ROOT, L"HKCR"}};
    HKEY opened[3] = {};
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i)
      ok = ::RegCreateKeyExW(base, roots[i].name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                             &opened[i], nullptr) == ERROR_SUCCESS;
    ::RegCloseKey(base);
    // HKEY_CURRENT_USER last: the others are opened through the real one.
    for (int i = 0; i < 3 && ok; ++i) ok = ::RegOverridePredefKey(roots[i].predefined, opened[i]) == ERROR_SUCCESS;
    for (HKEY k : opened)
      if (k) ::RegCloseKey(k);
    if (!ok) {
      for (const Root& r : roots) ::RegOverridePredefKey(r.predefined, nullptr);
      return false;
    }
    g_registryKey = std::string(registryKey);
  }
  g_folders = std::string(folders);
  return true;
}

std::once_flag g_fromEnvironment;

}  // namespace

void ApplyTestOverrides() {
  std::call_once(g_fromEnvironment, [] {
    std::string key = EnvironmentValue(kTestRegistryVariable);
    std::string folders = EnvironmentValue(kTestFoldersVariable);
    if ((key.empty() && folders.empty()) || ElevatedOnWindows()) return;
    std::lock_guard lock(g_mutex);
    // A child shares its parent's test key: it must not delete it at exit.
    if (Redirect(key, folders)) g_registryKey.clear();
  });
}

bool SetTestOverrides(std::string_view registryKey, std::string_view folders) {
  std::call_once(g_fromEnvironment, [] {});
  std::lock_guard lock(g_mutex);
  Restore();
  if (registryKey.empty() && folders.empty()) return true;
  DeleteStaleTestKeys();
  return Redirect(registryKey, folders);
}

std::string TestFolders() {
  ApplyTestOverrides();
  std::lock_guard lock(g_mutex);
  return g_folders;
}

}  // namespace qb::platform::win32
