#include "platform/sysinfo.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/emulated/host.h"

namespace qb::platform {
namespace {

DWord SettingNumber(std::string_view name, DWord fallback) {
  auto text = HostSetting(name);
  if (text.empty()) return fallback;
  try {
    return static_cast<DWord>(std::stoul(text));
  } catch (...) {
    return fallback;
  }
}

std::string LoginName() {
  if (const char* user = std::getenv("USER"); user && *user) return user;
  if (auto* pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
  return "User";
}

}  // namespace

// The host setting AnsiCodePage names the code page (default Windows-1252).
DWord GetACP() {
  const DWord page = SettingNumber("AnsiCodePage", 1252);
  return page == 0 ? 1252 : page;
}

// The host settings WindowsMajor, WindowsMinor and WindowsBuild describe the
// machine (default Windows 10).
WindowsVersionInfo GetWindowsVersion() {
  // The host settings describe the machine's real Windows (default 10.0). The
  // tool's manifest declares no newer-Windows compatibility, so Windows 8 and
  // later tell it 6.2, as they tell every such program; older ones the truth.
  WindowsVersionInfo real;
  real.major = SettingNumber("WindowsMajor", 10);
  real.minor = SettingNumber("WindowsMinor", real.major == 6 ? 2 : real.major == 5 ? 1 : 0);
  real.build = SettingNumber("WindowsBuild", real.major >= 10 ? 19045 : real.major == 5 ? 2600 : 7601);
  if (real.major > 6 || (real.major == 6 && real.minor >= 2)) return WindowsVersionInfo{6, 2, 9200};
  return real;
}

// The tool is a 64-bit process: never running under WOW64.
std::optional<bool> QueryWow64Process() { return false; }

std::string GetComputerName() { return HostSetting("ComputerName", "QBHOST"); }

std::string GetUserName() {
  auto name = HostSetting("UserName");
  return name.empty() ? LoginName() : name;
}

// Linux hands main() the bytes it was given, UTF-8 here.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

// Every Windows process starts with SYSTEMDRIVE in its environment; this
// host's processes get "C:" unless the environment they were given names one.
// It is set, not answered, so that a process may still remove it, as there.
namespace {
[[maybe_unused]] const bool g_systemDriveSet = [] {
  ::setenv("SYSTEMDRIVE", "C:", 0);
  return true;
}();
}  // namespace

std::optional<std::string> GetEnv(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

void SetEnv(std::string_view name, std::string_view value) {
  ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

std::string GetSpecialFolder(int csidlValue) {
  const bool create = (csidlValue & csidl::kFlagCreate) != 0;
  const int which = csidlValue & 0xFF;
  const std::string profile = "C:\\Users\\" + GetUserName();
  std::string path;
  switch (which) {
    case csidl::kPersonal: path = profile + "\\Documents"; break;
    case csidl::kAppData: path = profile + "\\AppData\\Roaming"; break;
    case csidl::kLocalAppData: path = profile + "\\AppData\\Local"; break;
    case csidl::kDesktop: path = profile + "\\Desktop"; break;
    case csidl::kCommonAppData: path = "C:\\ProgramData"; break;
    case csidl::kCommonDocuments: path = "C:\\Users\\Public\\Documents"; break;
    case csidl::kWindows: path = "C:\\Windows"; break;
    case csidl::kSystem: path = "C:\\Windows\\System32"; break;
    case csidl::kProgramFiles: path = "C:\\Program Files"; break;
    case csidl::kProgramFilesX86: path = "C:\\Program Files (x86)"; break;
    default: return {};
  }
  // Every Windows machine has these folders; the emulated one makes them on first use.
  (void)create;
  std::error_code ec;
  std::filesystem::create_directories(ToHostPath(path), ec);
  return path;
}

int GetScreenDpi() { return static_cast<int>(SettingNumber("ScreenDPI", 96)); }

void Sleep(DWord milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::uint64_t GetTickCount64() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

DWord GetCurrentProcessId() { return static_cast<DWord>(::getpid()); }

}  // namespace qb::platform
