// The host fixture on Windows: every test gets a fresh folder for the
// special folders and its own registry roots (redirected into a test key),
// also handed to the programs it starts.
#include "host_fixture.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/host.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/sysinfo.h"
#include "platform/win32/test_overrides.h"
#include "platform/win32/win32_internal.h"

namespace qb::test {

namespace fs = std::filesystem;
namespace win32 = platform::win32;

namespace {

std::atomic<int> g_counter{0};

std::string UniqueName() {
  return std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount64()) + "-" +
         std::to_string(++g_counter);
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
  fs::create_directories(root_);
  const std::string folders = win32::Narrow(root_.native());
  const std::string key = std::string(win32::kTestRegistryBase) + "\\" + name;
  ASSERT_TRUE(win32::SetTestOverrides(key, folders));
  platform::SetEnv(win32::kTestRegistryVariable, key);
  platform::SetEnv(win32::kTestFoldersVariable, folders);
  // Unattended: a box takes its default answer unless a test scripts one.
  platform::SetEnv("QB_MSGBOX_ANSWERS", "default");
  platform::ResetHostCaches();
}

void HostFixture::TearDown() {
  platform::ResetHostCaches();
  win32::SetTestOverrides("", "");
  for (const char* name : {win32::kTestRegistryVariable, win32::kTestFoldersVariable, "QB_MSGBOX_ANSWERS"})
    ::SetEnvironmentVariableW(win32::Wide(name).c_str(), nullptr);
  std::error_code ec;
  if (!root_.empty() && !std::getenv("QB_KEEP_TEST_HOSTS")) fs::remove_all(root_, ec);
}

ProcessResult RunProgram(const fs::path& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) {
  ProcessResult result;
  // The child's environment: this one with the changes (set, or removed when empty).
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

  std::string commandLine = platform::QuoteArgument(win32::Narrow(program.native()));
  for (const auto& a : args) {
    commandLine += ' ';
    commandLine += platform::QuoteArgument(a);
  }
  std::wstring line = win32::Wide(commandLine);

  // Output goes to temporary files so a chatty child cannot block on a pipe.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const std::string stem = UniqueName();
  const fs::path outPath = fs::temp_directory_path() / ("qbout-" + stem);
  const fs::path errPath = fs::temp_directory_path() / ("qberr-" + stem);
  auto open = [&](const fs::path& p) {
    return ::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY, nullptr);
  };
  win32::HandleGuard out(open(outPath)), err(open(errPath));
  win32::HandleGuard in(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in.get();
  si.hStdOutput = out.get();
  si.hStdError = err.get();
  PROCESS_INFORMATION pi{};
  if (::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       block.data(), nullptr, &si, &pi)) {
    ::CloseHandle(pi.hThread);
    // A program that never ends fails the test instead of hanging the run.
    if (::WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) ::TerminateProcess(pi.hProcess, 124);
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    result.exitCode = static_cast<int>(code);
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

// The programs sit beside the test programs.
fs::path BinPath(const std::string& name) {
  return fs::path(win32::Wide(platform::ExePath())).parent_path() / (name + ".exe");
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace qb::test
