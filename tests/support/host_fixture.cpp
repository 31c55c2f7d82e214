/*
 * Gives each test a temporary host root and runs programs beside it with posix_spawn. SetUp makes
 * the folder and points both this process and, through the environment, its children at it;
 * TearDown undoes that and removes the folder. RunProgram and SpawnedProgram collect output in
 * temporary files, while ChildProcess reads it from a pipe as it comes. All three build their
 * argument and environment arrays with SpawnStrings, and report a death by signal as 128 plus the
 * signal number.
 */
#include "host_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "host_fixture_backend.h"
#include "platform/emulated/host.h"

extern char** environ;

namespace qb::test {

namespace fs = std::filesystem;

void HostFixture::SetUp() {
  std::error_code ec;
  // An unusable /dev/shm falls back to the ordinary temporary folder; ec keeps the check from
  // throwing.
  const fs::path base =
      HostInMemory() && fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  // mkdtemp replaces the X's in place, so it needs a writable string and not a literal.
  std::string templ = (base / "qbhost-XXXXXX").string();
  char* made = ::mkdtemp(templ.data());
  ASSERT_NE(made, nullptr);
  root_ = made;
  ::setenv("QB_HOST_ROOT", root_.c_str(), 1);
  ::unsetenv("QB_EXE_PATH");
  ::unsetenv("QB_MSGBOX_ANSWERS");
  // The variable set above reaches the programs a test starts; this call switches the test process
  // itself.
  platform::SetHostRoot(root_);
}

void HostFixture::TearDown() {
  ::unsetenv("QB_EXE_PATH");
  // Done before the folder is removed, so the host no longer points into it.
  platform::SetHostRoot({});
  ::unsetenv("QB_HOST_ROOT");
  std::error_code ec;
  // root_ is still empty when mkdtemp failed. Setting QB_KEEP_TEST_HOSTS, to any value, leaves the
  // folder for inspection.
  if (!root_.empty() && !std::getenv("QB_KEEP_TEST_HOSTS")) fs::remove_all(root_, ec);
}

// The host root is fresh for each test, and so is its C: drive.
std::string TestPath(std::string_view windowsPath) { return std::string(windowsPath); }

fs::path FsPath(std::string_view windowsPath) { return platform::ToHostPath(windowsPath); }

std::string LogOnAs(std::string_view userName) {
  platform::SetHostSetting("UserName", userName);
  return std::string(userName);
}

std::string NameComputer(std::string_view computerName) {
  platform::SetHostSetting("ComputerName", computerName);
  return std::string(computerName);
}

int RunAsWindowsMajor(int major) {
  platform::SetHostSetting("WindowsMajor", std::to_string(major));
  return major;
}

void PutLaunchRecorder(std::string_view windowsPath) { WriteFile(FsPath(windowsPath), "a stand-in program"); }

void SetTestExePath(std::string_view windowsPath) {
  if (windowsPath.empty()) ::unsetenv("QB_EXE_PATH");
  else ::setenv("QB_EXE_PATH", std::string(windowsPath).c_str(), 1);
}

namespace {

std::string ReadFd(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

// The current environment with the given entries added (an empty value removes one).
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& env) {
  // Keyed by name, so that an added entry replaces the inherited one instead of standing beside it
  // as a duplicate.
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (auto& [k, v] : env) {
    // With A=1 and B=2 inherited, the entries {A: "", B: "3"} leave just B=3.
    if (v.empty()) merged.erase(k);
    else merged[k] = v;
  }
  std::vector<std::string> envStrings;
  for (auto& [k, v] : merged) envStrings.push_back(k + "=" + v);
  return envStrings;
}

// The argument and environment arrays posix_spawn takes, and the strings behind them.
struct SpawnStrings {
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::vector<char*> argv;
  std::vector<char*> envp;

  SpawnStrings(const fs::path& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& extraEnv)
      : env(MergedEnvironment(extraEnv)) {
    args.push_back(program.string());
    args.insert(args.end(), arguments.begin(), arguments.end());
    // Pointers are taken once args is complete: a later insertion could move the strings and leave
    // argv dangling. The same holds for env, and for copying the whole object.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
};

// Starts the program with its output going to the two files; 0 when it could not start.
pid_t SpawnToFiles(const fs::path& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, int outFd, int errFd) {
  SpawnStrings spawn(program, args, env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  // A child that reads its standard input gets end of file at once instead of waiting on the
  // test's terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, spawn.argv.data(), spawn.envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // 0 can stand for failure because no child has that process id.
  return rc == 0 ? pid : 0;
}

}  // namespace

ProcessResult RunProgram(const fs::path& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) {
  ProcessResult result;
  // Output goes to temporary files so a chatty child cannot block on a pipe.
  char outName[] = "/tmp/qbout-XXXXXX";
  char errName[] = "/tmp/qberr-XXXXXX";
  int outFd = ::mkstemp(outName);
  int errFd = ::mkstemp(errName);
  // When the start fails, exitCode keeps its default of -1 and both outputs are read as empty.
  if (pid_t pid = SpawnToFiles(program, args, env, outFd, errFd); pid != 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    // A normal exit gives its own code; death by SIGKILL (9) gives 128 + 9 = 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ::lseek(outFd, 0, SEEK_SET);
  ::lseek(errFd, 0, SEEK_SET);
  // The rewind above is needed because the child's descriptors share their file offset with these,
  // which its writes moved to the end.
  result.out = ReadFd(outFd);
  result.err = ReadFd(errFd);
  ::close(outFd);
  ::close(errFd);
  ::unlink(outName);
  ::unlink(errName);
  return result;
}

SpawnedProgram::SpawnedProgram(const fs::path& program, const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& env) {
  char outName[] = "/tmp/qbout-XXXXXX";
  char errName[] = "/tmp/qberr-XXXXXX";
  int outFd = ::mkstemp(outName);
  int errFd = ::mkstemp(errName);
  outName_ = outName;
  errName_ = errName;
  // The child has its own duplicates of both descriptors, so this process can close its copies
  // right after the start; Wait reads the files by name.
  pid_ = SpawnToFiles(program, args, env, outFd, errFd);
  ::close(outFd);
  ::close(errFd);
}

SpawnedProgram::~SpawnedProgram() {
  if (pid_ != 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    // Waiting after the kill reaps the child, which would otherwise stay as a zombie while the
    // tests run.
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  ::unlink(outName_.c_str());
  ::unlink(errName_.c_str());
}

// Polls about every 10 ms. Nothing comes back both when the program never started and when the
// limit passes; in the latter case it keeps running and Wait may be called again.
std::optional<ProcessResult> SpawnedProgram::Wait(std::chrono::milliseconds limit) {
  if (pid_ == 0) return std::nullopt;
  const auto until = std::chrono::steady_clock::now() + limit;
  ProcessResult result;
  while (!ended_) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      ended_ = true;
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    // Checked after waitpid, so even a limit of zero notices a program that has already ended.
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    ::usleep(10000);
  }
  result.out = ReadFile(outName_);
  result.err = ReadFile(errName_);
  return result;
}

void SetEnv(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

void UnsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }

fs::path BinPath(const std::string& name) {
#ifdef QB_BIN_DIR
  return fs::path(QB_BIN_DIR) / name;
#else
  return fs::path(name);
#endif
}

std::optional<std::string> TestEnvValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// The link is resolved in the new process, which until its exec still runs this same program.
fs::path SelfProgram() { return "/proc/self/exe"; }

// Answers an object with Running() false when the pipe or the start fails. Standard error is not
// redirected, so it goes where the test's own goes.
ChildProcess ChildProcess::Start(const fs::path& program, const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& env) {
  ChildProcess child;
  SpawnStrings spawn(program, args, env);
  int fds[2];
  // Close-on-exec keeps the original pipe ends out of the child; the duplicate made on descriptor
  // 1 does not inherit the flag. This process must also close its write end, or the read end would
  // never see end of file.
  if (::pipe2(fds, O_CLOEXEC) != 0) return child;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, spawn.argv.data(), spawn.envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return child;
  }
  child.pid_ = pid;
  child.out_ = fds[0];
  return child;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) Kill();
  if (out_ >= 0) ::close(out_);
}

// The member defaults (-1 for pid_ and out_) let the assignment find nothing to kill or close
// here.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this == &other) return *this;
  if (pid_ > 0) Kill();
  if (out_ >= 0) ::close(out_);
  // The source is left without process or pipe, so its destructor does not kill the program that
  // moved here.
  pid_ = std::exchange(other.pid_, -1);
  out_ = std::exchange(other.out_, -1);
  output_ = std::move(other.output_);
  consumed_ = std::exchange(other.consumed_, 0);
  exitCode_ = std::exchange(other.exitCode_, -1);
  return *this;
}

// Appends at most one buffer of output. True means bytes arrived; false covers a time-out, an
// error and the end of output, and after a failed or empty read out_ is -1, which tells callers
// that no more will come.
bool ChildProcess::ReadMore(int timeoutMs) {
  if (out_ < 0) return false;
  pollfd p{out_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return false;
  char buf[4096];
  ssize_t n = ::read(out_, buf, sizeof buf);
  if (n <= 0) {
    ::close(out_);
    out_ = -1;
    return false;
  }
  output_.append(buf, static_cast<std::size_t>(n));
  return true;
}

// Looks through lines already read before it waits. With output "a\nready 1\nre" and prefix
// "ready", it skips "a", answers "ready 1" and leaves consumed_ at 10; the unfinished "re" waits
// for its line break. Skipped lines are consumed too, so a later call does not find them.
bool ChildProcess::WaitForLine(const std::string& prefix, int timeoutMs, std::string* line) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    std::size_t end;
    while ((end = output_.find('\n', consumed_)) != std::string::npos) {
      std::string current = output_.substr(consumed_, end - consumed_);
      consumed_ = end + 1;
      if (current.compare(0, prefix.size(), prefix) == 0) {
        if (line) *line = current;
        return true;
      }
    }
    // Recomputed each round, so that output without a match cannot stretch the time-out.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 || out_ < 0) return false;
    ReadMore(static_cast<int>(left));
  }
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(static_cast<pid_t>(pid_), SIGKILL);
  int status = 0;
  while (::waitpid(static_cast<pid_t>(pid_), &status, 0) == -1 && errno == EINTR) {
  }
  // Set without looking at the status, so Wait answers 137 after Kill even if the program had just
  // ended by itself.
  exitCode_ = 128 + SIGKILL;
  pid_ = -1;
}

void ChildProcess::Interrupt() {
  if (pid_ > 0) ::kill(static_cast<pid_t>(pid_), SIGINT);
}

int ChildProcess::Wait(int timeoutMs) {
  // Already reaped: answers the stored code, or -1 if nothing was ever started.
  if (pid_ <= 0) return exitCode_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
    if (done == pid_) {
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
      // Collects what the program left in the pipe before it ended. The zero time-out stops at an
      // empty pipe even if a process it started still holds the write end open.
      while (ReadMore(0)) {
      }
      return exitCode_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    // Output is read meanwhile, so a chatty child never blocks on the pipe.
    if (!ReadMore(5)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace qb::test
