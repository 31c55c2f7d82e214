// The host fixture on Windows: every test gets a fresh folder for the
// special folders and its own registry roots (redirected into a test key),
// also handed to the programs it starts.
#include "host_fixture.h"
#include "host_fixture_backend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <utility>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/host.h"
#include "platform/paths.h"
#include "platform/shared/message_box_script.h"
#include "platform/shell.h"
#include "platform/sysinfo.h"
#include "platform/win32/test_overrides.h"
#include "platform/win32/win32_internal.h"

namespace qb::test {

namespace fs = std::filesystem;
namespace win32 = platform::win32;

namespace {

std::atomic<int> g_counter{0};
// The running test's C:\, and the system drive to put back after it.
std::string g_drive;
std::string g_savedSystemDrive;

// The folder of this test program (whatever QB_EXE_PATH pretends).
fs::path ProgramFolder() {
  std::wstring buffer(32768, L'\0');
  DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return fs::path(buffer).parent_path();
}

std::string UniqueName() {
  return std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount64()) + "-" +
         std::to_string(++g_counter);
}

// The test's network. Under Wine \\server\share is the folder
// unc\server\share of the prefix's dosdevices, so the test's servers are
// folders there, named after the test (g_serverPrefix + the server's name).
// On Windows the servers are folders of the test reached through the
// administrative share of its drive (g_serverPrefix empty).
std::string g_uncFolder;
std::string g_serverPrefix;
std::vector<std::string> g_servers;  // made for the running test

std::string WineUncFolder() {
  // Under Wine ntdll exports its version; the prefix is WINEPREFIX, else
  // Wine's default ~/.wine, and Z: is the Unix root.
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (!ntdll || !::GetProcAddress(ntdll, "wine_get_version")) return {};
  std::string prefix = platform::GetEnv("WINEPREFIX").value_or("");
  if (prefix.empty()) prefix = platform::GetEnv("HOME").value_or("") + "/.wine";
  if (prefix.empty() || prefix[0] != '/') return {};
  std::replace(prefix.begin(), prefix.end(), '/', '\\');
  return "Z:" + prefix + "\\dosdevices\\unc";
}

}  // namespace

void HostFixture::SetUp() {
  // Programs started from an elevated test would ignore the test registry
  // and work on the real one.
  ASSERT_FALSE(win32::ElevatedOnWindows()) << "run the tests without elevation";
  wchar_t temp[MAX_PATH + 1];
  DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  ASSERT_GT(n, 0u);
  const std::string name = UniqueName();
  root_ = fs::path(std::wstring(temp, n)) / ("qbhost-" + name);
  // The test's own C:\ (fixed paths such as C:\Data, the folders the suite
  // keeps on the system drive) holds its special folders too, laid out as on
  // the system drive, so C:\ProgramData is the common application data
  // folder on both backends; the other drives are folders beside it.
  fs::create_directories(root_ / L"C");
  const std::string folders = win32::Narrow((root_ / L"C").native());
  const std::string key = std::string(win32::kTestRegistryBase) + "\\" + name;
  ASSERT_TRUE(win32::SetTestOverrides(key, folders));
  platform::SetEnv(win32::kTestRegistryVariable, key);
  platform::SetEnv(win32::kTestFoldersVariable, folders);
  // No person at the test machine, as on the emulated host: a box takes its
  // default answer unless a test scripts one, and every process of the test
  // logs the boxes it answered in one file.
  UnsetEnv("QB_MSGBOX_ANSWERS");
  platform::SetEnv(platform::shared::kUnattendedVariable, "1");
  platform::SetEnv(platform::shared::kMessageLogVariable, win32::Narrow((root_ / L"messages.log").native()));
  platform::SetEnv(kLaunchLogVariable, win32::Narrow((root_ / L"launches.log").native()));
  g_drive = folders;
  static const std::string wineUnc = WineUncFolder();
  g_uncFolder = wineUnc;
  if (!g_uncFolder.empty()) {
    g_serverPrefix = "qbhost-" + name + "-";
  } else {
    // \\localhost\C$\...: the test's folder as a network path.
    std::string local = win32::Narrow(root_.native());
    g_uncFolder = "\\\\localhost\\" + local.substr(0, 1) + "$" + local.substr(2) + "\\unc";
    g_serverPrefix.clear();
  }
  if (g_savedSystemDrive.empty()) g_savedSystemDrive = platform::GetEnv("SYSTEMDRIVE").value_or("C:");
  SetEnv("SYSTEMDRIVE", g_drive);
  UnsetEnv("QB_EXE_PATH");
  platform::ResetHostCaches();
}

namespace {

BOOL CALLBACK DestroyLeftWindow(HWND hwnd, LPARAM) {
  ::DestroyWindow(hwnd);
  return TRUE;
}

}  // namespace

void HostFixture::TearDown() {
  // A window the test left open would take part in the next test's messages
  // (a visible one hands out WM_PAINT), its procedure pointing into the
  // test that ended.
  ::EnumThreadWindows(::GetCurrentThreadId(), DestroyLeftWindow, 0);
  platform::ResetHostCaches();
  win32::SetTestOverrides("", "");
  for (const char* name :
       {win32::kTestRegistryVariable, win32::kTestFoldersVariable, "QB_MSGBOX_ANSWERS",
        platform::shared::kUnattendedVariable, platform::shared::kMessageLogVariable, kLaunchLogVariable,
        "QB_EXE_PATH"})
    UnsetEnv(name);
  if (!g_savedSystemDrive.empty()) SetEnv("SYSTEMDRIVE", g_savedSystemDrive);
  g_drive.clear();
  std::error_code ec;
  for (const auto& server : g_servers) fs::remove_all(win32::WidePath(server), ec);
  g_servers.clear();
  if (!root_.empty() && !std::getenv("QB_KEEP_TEST_HOSTS")) fs::remove_all(root_, ec);
}

namespace {

// This process's environment with the changes (set, or removed when empty),
// as CreateProcessW takes it.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& env) {
  std::map<std::wstring, std::wstring> merged;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
      std::wstring entry(p);
      auto eq = entry.find(L'=', 1);  // "=C:=C:\..." entries start with '='
      if (eq != std::wstring::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    ::FreeEnvironmentStringsW(block);
  }
  for (auto& [k, v] : env) {
    if (v.empty()) merged.erase(win32::Wide(k));
    else merged[win32::Wide(k)] = win32::Wide(v);
  }
  std::wstring block;
  for (auto& [k, v] : merged) block += k + L"=" + v + L'\0';
  block += L'\0';
  return block;
}

std::wstring CommandLine(const fs::path& program, const std::vector<std::string>& args) {
  std::string commandLine = platform::QuoteArgument(win32::Narrow(program.native()));
  for (const auto& a : args) {
    commandLine += ' ';
    commandLine += platform::QuoteArgument(a);
  }
  return win32::Wide(commandLine);
}

HANDLE OpenNul(SECURITY_ATTRIBUTES* inherit) {
  return ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, inherit,
                       OPEN_EXISTING, 0, nullptr);
}

HANDLE OpenOutputFile(const fs::path& p, SECURITY_ATTRIBUTES* inherit) {
  return ::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

// Starts the program with the three standard handles (which must be
// inheritable); false when it could not start.
bool StartProcess(const fs::path& program, const std::vector<std::string>& args,
           const std::map<std::string, std::string>& env, HANDLE in, HANDLE out, HANDLE err,
           PROCESS_INFORMATION* pi) {
  std::wstring block = EnvironmentBlock(env);
  std::wstring line = CommandLine(program, args);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                        block.data(), nullptr, &si, pi))
    return false;
  ::CloseHandle(pi->hThread);
  return true;
}

int ExitCodeOf(HANDLE process) {
  DWORD code = 0;
  ::GetExitCodeProcess(process, &code);
  return static_cast<int>(code);
}

}  // namespace

void SetEnv(const std::string& name, const std::string& value) {
  // Both the C library's copy (getenv) and the system's (children, GetEnvironmentVariable).
  ::_wputenv_s(win32::Wide(name).c_str(), win32::Wide(value).c_str());
  ::SetEnvironmentVariableW(win32::Wide(name).c_str(), win32::Wide(value).c_str());
}

void UnsetEnv(const std::string& name) {
  ::_wputenv_s(win32::Wide(name).c_str(), L"");
  ::SetEnvironmentVariableW(win32::Wide(name).c_str(), nullptr);
}

ProcessResult RunProgram(const fs::path& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) {
  ProcessResult result;
  // Output goes to temporary files so a chatty child cannot block on a pipe.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const std::string stem = UniqueName();
  const fs::path outPath = fs::temp_directory_path() / ("qbout-" + stem);
  const fs::path errPath = fs::temp_directory_path() / ("qberr-" + stem);
  win32::HandleGuard out(OpenOutputFile(outPath, &inherit)), err(OpenOutputFile(errPath, &inherit));
  win32::HandleGuard in(OpenNul(&inherit));
  PROCESS_INFORMATION pi{};
  if (StartProcess(program, args, env, in.get(), out.get(), err.get(), &pi)) {
    // A program that never ends fails the test instead of hanging the run.
    if (::WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) ::TerminateProcess(pi.hProcess, 124);
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    result.exitCode = ExitCodeOf(pi.hProcess);
    ::CloseHandle(pi.hProcess);
  }
  out.Reset();
  err.Reset();
  in.Reset();
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  std::error_code ec;
  fs::remove(outPath, ec);
  fs::remove(errPath, ec);
  return result;
}

SpawnedProgram::SpawnedProgram(const fs::path& program, const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& env) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const std::string stem = UniqueName();
  outName_ = win32::Narrow((fs::temp_directory_path() / ("qbout-" + stem)).native());
  errName_ = win32::Narrow((fs::temp_directory_path() / ("qberr-" + stem)).native());
  win32::HandleGuard out(OpenOutputFile(win32::WidePath(outName_), &inherit));
  win32::HandleGuard err(OpenOutputFile(win32::WidePath(errName_), &inherit));
  win32::HandleGuard in(OpenNul(&inherit));
  PROCESS_INFORMATION pi{};
  if (StartProcess(program, args, env, in.get(), out.get(), err.get(), &pi)) {
    pid_ = static_cast<int>(pi.dwProcessId);
    process_ = pi.hProcess;
  }
}

SpawnedProgram::~SpawnedProgram() {
  if (process_) {
    if (!ended_) {
      ::TerminateProcess(process_, 137);
      ::WaitForSingleObject(process_, 10000);
    }
    ::CloseHandle(process_);
  }
  std::error_code ec;
  fs::remove(win32::WidePath(outName_), ec);
  fs::remove(win32::WidePath(errName_), ec);
}

std::optional<ProcessResult> SpawnedProgram::Wait(std::chrono::milliseconds limit) {
  if (!process_) return std::nullopt;
  if (!ended_) {
    if (::WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return std::nullopt;
    ended_ = true;
  }
  ProcessResult result;
  result.exitCode = ExitCodeOf(process_);
  result.out = ReadFile(win32::WidePath(outName_));
  result.err = ReadFile(win32::WidePath(errName_));
  return result;
}

namespace {

// \\server\rest on the test's own server, whose folder is made on first use.
std::string TestNetworkPath(std::string_view windowsPath) {
  const std::size_t end = windowsPath.find('\\', 2);
  const std::string server(windowsPath.substr(2, end == std::string_view::npos ? end : end - 2));
  const std::string rest(end == std::string_view::npos ? std::string_view() : windowsPath.substr(end));
  const std::string folder = g_uncFolder + "\\" + g_serverPrefix + server;
  if (std::find(g_servers.begin(), g_servers.end(), folder) == g_servers.end()) {
    std::error_code ec;
    fs::create_directories(win32::WidePath(folder), ec);
    g_servers.push_back(folder);
  }
  if (g_serverPrefix.empty()) return folder + rest;
  return "\\\\" + g_serverPrefix + server + rest;
}

}  // namespace

std::string TestPath(std::string_view windowsPath) {
  // Device and long paths (\\?\, \\.\) stay what they are.
  if (!g_drive.empty() && windowsPath.size() > 2 && windowsPath.starts_with("\\\\") && windowsPath[2] != '?' &&
      windowsPath[2] != '.')
    return TestNetworkPath(windowsPath);
  if (g_drive.empty() || windowsPath.size() < 2 || windowsPath[1] != ':') return std::string(windowsPath);
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(windowsPath[0])));
  // Z: stays: on the emulated host it is the whole file system, no fresh drive.
  if (letter < 'A' || letter > 'Y') return std::string(windowsPath);
  std::string rest(windowsPath.substr(2));
  if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') rest.insert(0, "\\");
  // C: is the folder SYSTEMDRIVE names; the other drives are folders beside it.
  std::string drive = g_drive;
  drive.back() = letter;
  return drive + rest;
}

fs::path FsPath(std::string_view windowsPath) { return win32::WidePath(windowsPath); }

// Windows has one user and one name for the whole machine.
std::string LogOnAs(std::string_view) { return platform::GetUserName(); }
std::string NameComputer(std::string_view) { return platform::GetComputerName(); }
int RunAsWindowsMajor(int) { return static_cast<int>(platform::GetWindowsVersion().major); }

void PutLaunchRecorder(std::string_view windowsPath) {
  const fs::path target = FsPath(windowsPath);
  fs::create_directories(target.parent_path());
  fs::copy_file(BinPath("qblaunchrecorder"), target, fs::copy_options::overwrite_existing);
}

void SetTestExePath(std::string_view windowsPath) {
  if (windowsPath.empty()) UnsetEnv("QB_EXE_PATH");
  else SetEnv("QB_EXE_PATH", std::string(windowsPath));
}

// The programs sit beside the test programs.
fs::path BinPath(const std::string& name) {
  fs::path path = ProgramFolder() / win32::Wide(name);
  if (!path.has_extension()) path += L".exe";
  return path;
}

std::optional<std::string> TestEnvValue(const char* name) {
  auto value = platform::GetEnv(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

fs::path SelfProgram() {
  std::wstring self(32768, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return fs::path(self);
}

ChildProcess ChildProcess::Start(const fs::path& program, const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& env) {
  ChildProcess child;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return child;
  // Only the write end goes to the child.
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  win32::HandleGuard in(OpenNul(&inherit));
  PROCESS_INFORMATION pi{};
  bool started = StartProcess(program, args, env, in.get(), writeEnd, ::GetStdHandle(STD_ERROR_HANDLE), &pi);
  ::CloseHandle(writeEnd);
  if (!started) {
    ::CloseHandle(readEnd);
    return child;
  }
  child.pid_ = static_cast<long long>(pi.dwProcessId);
  child.process_ = pi.hProcess;
  child.pipe_ = readEnd;
  child.out_ = 0;
  return child;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) Kill();
  if (process_) ::CloseHandle(process_);
  if (pipe_) ::CloseHandle(pipe_);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this == &other) return *this;
  if (pid_ > 0) Kill();
  if (process_) ::CloseHandle(process_);
  if (pipe_) ::CloseHandle(pipe_);
  pid_ = std::exchange(other.pid_, -1);
  out_ = std::exchange(other.out_, -1);
  process_ = std::exchange(other.process_, nullptr);
  pipe_ = std::exchange(other.pipe_, nullptr);
  output_ = std::move(other.output_);
  consumed_ = std::exchange(other.consumed_, 0);
  exitCode_ = std::exchange(other.exitCode_, -1);
  return *this;
}

// An anonymous pipe cannot be waited on: look into it until something came
// or the time is up.
bool ChildProcess::ReadMore(int timeoutMs) {
  if (!pipe_) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    DWORD available = 0;
    if (!::PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr)) {
      // The writer has gone: everything has been read.
      ::CloseHandle(pipe_);
      pipe_ = nullptr;
      out_ = -1;
      return false;
    }
    if (available > 0) {
      char buf[4096];
      DWORD n = 0;
      if (!::ReadFile(pipe_, buf, std::min<DWORD>(available, sizeof buf), &n, nullptr) || n == 0) return false;
      output_.append(buf, n);
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::Sleep(2);
  }
}

bool ChildProcess::WaitForLine(const std::string& prefix, int timeoutMs, std::string* line) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    std::size_t end;
    while ((end = output_.find('\n', consumed_)) != std::string::npos) {
      std::string current = output_.substr(consumed_, end - consumed_);
      consumed_ = end + 1;
      if (!current.empty() && current.back() == '\r') current.pop_back();
      if (current.compare(0, prefix.size(), prefix) == 0) {
        if (line) *line = current;
        return true;
      }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 || !pipe_) return false;
    ReadMore(static_cast<int>(left));
  }
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  if (process_) {
    ::TerminateProcess(process_, 128 + 9);
    ::WaitForSingleObject(process_, 10000);
  }
  exitCode_ = 128 + 9;
  pid_ = -1;
}

void ChildProcess::Interrupt() {
  if (pid_ > 0 && process_) ::TerminateProcess(process_, 128 + 2);
}

int ChildProcess::Wait(int timeoutMs) {
  if (pid_ <= 0) return exitCode_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (::WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
      exitCode_ = ExitCodeOf(process_);
      pid_ = -1;
      while (ReadMore(0)) {
      }
      return exitCode_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    // Output is read meanwhile, so a chatty child never blocks on the pipe.
    if (!ReadMore(5)) ::Sleep(2);
  }
}

}  // namespace qb::test
