/*
 * Launches a helper process and follows it through two files: a ready file that lists its child id
 * and window handles, and a log that tests search for text. The constructor passes both paths,
 * spawns the process and blocks in WaitReady, so a test checks Ready() before using the windows.
 * Each platform supplies its own Spawn, Ended, KillOwn and KillId. Ended() is where an exit is
 * noticed: it records exited_ and exitCode_, which WaitExit and the destructor then rely on.
 */
#pragma once
// The test side of qbfakeapp: starts one, waits for its windows, reads its
// message log, and makes sure it is gone afterwards. Every wait is bounded.
#ifdef _WIN32
#include "platform/shell.h"
#include "platform/win32/win32_internal.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifndef _WIN32
extern char** environ;
#endif

namespace qb::test {

class FakeApp {
 public:
  // Starts `program` (the qbfakeapp binary) with the arguments; its ready
  // file and log go to files in `dir`.
  FakeApp(const std::filesystem::path& program, const std::filesystem::path& dir,
          std::vector<std::string> args) {
    // The process id keeps concurrent test processes apart and the counter keeps instances within
    // one process apart: the second instance in process 4321 uses fakeapp-4321-2.ready and
    // fakeapp-4321-2.log.
    static std::atomic<int> counter{0};
    const std::string stem = "fakeapp-" + std::to_string(SelfId()) + "-" + std::to_string(++counter);
    ready_ = dir / (stem + ".ready");
    log_ = dir / (stem + ".log");
    std::vector<std::string> all = {program.string()};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--ready", ready_.string(), "--log", log_.string(), "--lifetime", "120"});
    Spawn(program, all);
    // A failed spawn leaves pid_ at 0; the wait is skipped and Ready() stays false.
    if (pid_ != 0) WaitReady();
  }

  ~FakeApp() {
    // Done even when the main process has already exited, because the child can outlive it.
    if (child_ != 0) KillId(child_);
    // After an exit seen by Ended() the id may belong to another process, so it must not be
    // signalled.
    if (pid_ != 0 && !exited_) {
      KillOwn();
    }
#ifdef _WIN32
    if (process_) ::CloseHandle(process_);
#endif
  }

  FakeApp(const FakeApp&) = delete;
  FakeApp& operator=(const FakeApp&) = delete;

  bool Ready() const { return isReady_; }
  std::uint32_t Pid() const { return static_cast<std::uint32_t>(pid_); }
  std::uint32_t ChildPid() const { return static_cast<std::uint32_t>(child_); }
  const std::vector<std::uint32_t>& Windows() const { return windows_; }
  std::uint32_t Window(std::size_t i = 0) const { return i < windows_.size() ? windows_[i] : 0; }

  // Reads the whole file anew on each call, so it sees what was written since; a log that can't be
  // opened gives an empty string.
  std::string Log() const {
    std::ifstream in(log_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // True once the log holds the text.
  bool WaitForLog(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    return WaitUntil([&] { return Log().find(text) != std::string::npos; }, limit);
  }

  // The exit code (128 + signal when killed) once the process has ended,
  // nothing when it still runs after the limit.
  std::optional<int> WaitExit(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    // The stored code has to be used here, since on POSIX a process can be waited for successfully
    // only once.
    if (exited_) return exitCode_;
    WaitUntil([&] { return Ended(); }, limit);
    if (!exited_) return std::nullopt;
    return exitCode_;
  }

  // The condition runs before the clock is checked, so it is tried at least once even with a zero
  // limit. The limit can be overrun by one 10 ms sleep plus the time the condition takes.
  template <typename Condition>
  static bool WaitUntil(Condition condition, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  // Reads "ready pid=N [child=N] windows=0x..,0x.." once the file appears.
  void WaitReady() {
    bool gone = false;
    WaitUntil(
        [&] {
          if (std::filesystem::exists(ready_)) return true;
          // A process that dies before writing the file ends the wait at once instead of using up
          // the 30 seconds.
          gone = Ended();
          return gone;
        },
        std::chrono::seconds(30));
    if (gone) return;
    std::ifstream in(ready_);
    std::string word;
    // Words with other prefixes are skipped. "ready pid=10 child=12 windows=0x1A,0x2B" sets child_
    // to 12 and windows_ to 26 and 43.
    while (in >> word) {
      if (word.rfind("child=", 0) == 0) child_ = static_cast<std::uint32_t>(std::stoul(word.substr(6)));
      if (word.rfind("windows=", 0) == 0) {
        std::stringstream list(word.substr(8));
        std::string hex;
        while (std::getline(list, hex, ','))
          windows_.push_back(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
      }
    }
    // A ready file that lists no windows counts as not ready.
    isReady_ = !windows_.empty();
  }

#ifdef _WIN32
  static unsigned long SelfId() { return ::GetCurrentProcessId(); }

  void Spawn(const std::filesystem::path& program, const std::vector<std::string>& all) {
    std::string command;
    for (const auto& a : all) {
      if (!command.empty()) command += ' ';
      command += platform::QuoteArgument(a);
    }
    // CreateProcessW may modify its command line, so it gets a writable buffer.
    std::wstring line = platform::win32::Wide(command);
    // TRUE makes the NUL handle inheritable; without it the new process could not use it as stdin
    // and stdout.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    platform::win32::HandleGuard nul(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                                   0, nullptr));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = si.hStdOutput = nul.get();
    si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
      return;
    ::CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
  }

  // Whether the program has ended; keeps its exit code.
  bool Ended() {
    if (exited_) return true;
    // A zero timeout makes this a poll that never blocks.
    if (!process_ || ::WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    exitCode_ = static_cast<int>(code);
    exited_ = true;
    return true;
  }

  // Exit code 137 matches what the POSIX Ended() reports for SIGKILL.
  void KillOwn() {
    ::TerminateProcess(process_, 128 + 9);
    ::WaitForSingleObject(process_, 10000);
  }

  static void KillId(std::uint32_t id) {
    if (HANDLE h = ::OpenProcess(PROCESS_TERMINATE, FALSE, id)) {
      ::TerminateProcess(h, 128 + 9);
      ::CloseHandle(h);
    }
  }

  HANDLE process_ = nullptr;
#else
  static long SelfId() { return ::getpid(); }

  void Spawn(const std::filesystem::path& program, std::vector<std::string> all) {
    std::vector<char*> argv;
    // argv points into the strings of `all`, which must stay unchanged until posix_spawn returns.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only stdin and stdout are redirected; stderr stays the test's own, so error output remains
    // visible.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    pid_ = static_cast<std::uint32_t>(pid);
  }

  // Whether the program has ended; keeps its exit code (128 + signal when killed).
  bool Ended() {
    if (exited_) return true;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the process runs. Success also reaps it, so the status
    // must be kept now.
    if (::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG) != static_cast<pid_t>(pid_)) return false;
    exited_ = true;
    // Exit code 3 gives 3; death by SIGKILL (9) gives 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }

  void KillOwn() {
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    // Reaps the killed process so that no zombie is left behind.
    int status = 0;
    ::waitpid(static_cast<pid_t>(pid_), &status, 0);
  }

  static void KillId(std::uint32_t id) { ::kill(static_cast<pid_t>(id), SIGKILL); }
#endif

  std::filesystem::path ready_;
  std::filesystem::path log_;
  std::uint32_t pid_ = 0;
  std::uint32_t child_ = 0;
  bool isReady_ = false;
  bool exited_ = false;
  // Meaningful only once exited_ is true.
  int exitCode_ = -1;
  std::vector<std::uint32_t> windows_;
};

}  // namespace qb::test
