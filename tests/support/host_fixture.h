#pragma once
// Every test gets its own emulated machine: a fresh host root in a temporary
// folder, also handed to child processes through QB_HOST_ROOT.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qb::test {

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A test whose time would go to waiting for the disk (many processes each
  // flushing their writes) may keep its host in memory (/dev/shm) instead;
  // everything but a power cut behaves the same there.
  virtual bool HostInMemory() const { return false; }

  std::filesystem::path root_;
};

// Result of running a program to its end.
struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program with arguments; extra environment entries are added to the
// current environment (an empty value removes the variable).
ProcessResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env = {});

// A program running beside the test, its output going to temporary files.
// Killed when the object goes, unless it has ended.
class SpawnedProgram {
 public:
  SpawnedProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env = {});
  ~SpawnedProgram();
  SpawnedProgram(const SpawnedProgram&) = delete;
  SpawnedProgram& operator=(const SpawnedProgram&) = delete;

  int Pid() const { return pid_; }
  // The result once the program has ended; nothing while it still runs after the limit.
  std::optional<ProcessResult> Wait(std::chrono::milliseconds limit);

 private:
  int pid_ = 0;
#ifdef _WIN32
  void* process_ = nullptr;
#endif
  bool ended_ = false;
  std::string outName_;
  std::string errName_;
};

// Sets or removes a variable of this process's environment, where both the C
// library and the system (and so every program started) see it.
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

// A program built into the build's bin folder (QbLog, qbenv, ...); a name
// without an extension is an executable (".exe" on Windows).
std::filesystem::path BinPath(const std::string& name);

// Writes a file (creating folders) with the given bytes.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// A program running beside the test, its standard output read line by line.
// Killed (if still running) when the object goes.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Waits up to the time-out for a line of output that starts with prefix;
  // the line (without its line break) goes to *line. Lines read meanwhile
  // stay in Output().
  bool WaitForLine(const std::string& prefix, int timeoutMs, std::string* line = nullptr);
  // Everything the program printed so far (what has been read).
  const std::string& Output() const { return output_; }
  void Kill();  // SIGKILL (on Windows: terminated), then reaps it
  void Signal(int signal);  // leaves the reaping to Wait; on Windows it terminates with 128 + signal
  // Waits up to the time-out for the program to end; its exit code, or -1
  // when it is still running.
  int Wait(int timeoutMs);

  static ChildProcess Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env = {});

 private:
  bool ReadMore(int timeoutMs);

  pid_t pid_ = -1;
  int out_ = -1;
#ifdef _WIN32
  void* process_ = nullptr;  // the process and the read end of its output pipe
  void* pipe_ = nullptr;
#endif
  std::string output_;
  std::size_t consumed_ = 0;  // output_ before this has been handed out by WaitForLine
  int exitCode_ = -1;
};

// A test program can run a function of its own in another process: the
// child is the same program, told through its environment which role to
// play. Register a role with a static ChildRole; StartRole starts it.
using ChildRoleFn = int (*)(const std::vector<std::string>& args);
struct ChildRole {
  ChildRole(const char* name, ChildRoleFn fn);
};
ChildProcess StartRole(const std::string& role, const std::vector<std::string>& args = {},
                       const std::map<std::string, std::string>& env = {});

}  // namespace qb::test
