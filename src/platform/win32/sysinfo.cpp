#include "platform/sysinfo.h"

#include "platform/win32/test_overrides.h"
#include "platform/win32/win32_internal.h"

namespace qb::platform {

using win32::Narrow;
using win32::Wide;

WindowsVersionInfo GetWindowsVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ::GetVersionExW(&info);
#pragma GCC diagnostic pop
  return {info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
}

std::optional<bool> QueryWow64Process() {
  BOOL wow64 = FALSE;
  if (!::IsWow64Process(::GetCurrentProcess(), &wow64)) return std::nullopt;
  return wow64 != FALSE;
}

std::string GetComputerName() {
  wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
  if (::GetComputerNameW(buffer, &n)) return Narrow(std::wstring_view(buffer, n));
  // Wine reads the name through the HKEY_LOCAL_MACHINE handle, which a test
  // redirects; the logon environment names the same computer.
  return GetEnv("COMPUTERNAME").value_or(std::string());
}

std::string GetUserName() {
  wchar_t buffer[257];
  DWORD n = 257;
  // n counts the terminating NUL here.
  return ::GetUserNameW(buffer, &n) && n > 0 ? Narrow(std::wstring_view(buffer, n - 1)) : std::string();
}

std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> out;
  int count = 0;
  LPWSTR* args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!args) return out;
  for (int i = 1; i < count; ++i) out.push_back(Narrow(args[i]));
  ::LocalFree(args);
  return out;
}

std::optional<std::string> GetEnv(std::string_view name) {
  std::wstring wname = Wide(name);
  ::SetLastError(ERROR_SUCCESS);
  DWORD n = ::GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) {
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(n, L'\0');
  n = ::GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(n);
  return Narrow(value);
}

void SetEnv(std::string_view name, std::string_view value) {
  ::SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str());
}

namespace {

// The special folders below a test folder, laid out as on Windows (the
// user's own folders in a profile named after the user).
std::string TestFolder(const std::string& root, int which) {
  const std::string user = GetUserName();
  const std::string profile = root + "\\Users\\" + (user.empty() ? std::string("User") : user);
  switch (which) {
    case csidl::kPersonal: return profile + "\\Documents";
    case csidl::kAppData: return profile + "\\AppData\\Roaming";
    case csidl::kLocalAppData: return profile + "\\AppData\\Local";
    case csidl::kDesktop: return profile + "\\Desktop";
    case csidl::kCommonAppData: return root + "\\ProgramData";
    case csidl::kCommonDocuments: return root + "\\Users\\Public\\Documents";
    case csidl::kWindows: return root + "\\Windows";
    case csidl::kSystem: return root + "\\Windows\\System32";
    case csidl::kProgramFiles: return root + "\\Program Files";
    case csidl::kProgramFilesX86: return root + "\\Program Files (x86)";
    default: return {};
  }
}

}  // namespace

std::string GetSpecialFolder(int csidlValue) {
  const int which = csidlValue & 0xFF;
  if (std::string root = win32::TestFolders(); !root.empty()) {
    std::string path = TestFolder(root, which);
    if (!path.empty()) ::SHCreateDirectoryExW(nullptr, Wide(path).c_str(), nullptr);
    return path;
  }
  wchar_t buffer[MAX_PATH];
  int flags = which | ((csidlValue & csidl::kFlagCreate) ? CSIDL_FLAG_CREATE : 0);
  if (FAILED(::SHGetFolderPathW(nullptr, flags, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
  std::string path = Narrow(buffer);
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

int GetScreenDpi() {
  HDC dc = ::GetDC(nullptr);
  if (!dc) return 96;
  int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  ::ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

void Sleep(DWord milliseconds) { ::Sleep(milliseconds); }
std::uint64_t GetTickCount64() { return ::GetTickCount64(); }
DWord GetCurrentProcessId() { return ::GetCurrentProcessId(); }

}  // namespace qb::platform
