#pragma once
// Every test gets a fresh machine of its own, also handed to the programs it
// starts: on the emulated host a fresh host root (QB_HOST_ROOT), on Windows
// redirected registry roots and special folders. The interface speaks of
// Windows paths and processes only, so the same tests build for both.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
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

  // The test's own folder on this system (the emulated host's root; on
  // Windows the folder holding the test's drives, C:\ with its special
  // folders among them).
  std::filesystem::path root_;
};

// A fixed path of the test machine, as a Windows path: a path on a drive
// (C: to Y:) lies on the test's own fresh drive (on the emulated host every
// drive is fresh already; on Windows each is a folder of the test, C: the one
// SYSTEMDRIVE names), so tests never touch a real C:\Data or D:\. A network
// path (\\server\share\...) lies on the test's own network: on the
// emulated host its UNC tree is fresh with the host root; on Windows each
// server is one of the test (\\server becomes a server name of the test
// whose shares are folders it may make), never a real one. Other paths (Z:,
// relative ones) come back unchanged.
std::string TestPath(std::string_view windowsPath);

// Where std::filesystem finds a Windows path of the test machine (the host
// path on the emulated host, the path itself on Windows).
std::filesystem::path FsPath(std::string_view windowsPath);

// Logs the test machine's user on under the given name where the host can be
// told (the emulated host); Windows keeps the real user, who cannot be
// changed inside a process. Answers the user name now in effect: tests
// expect that one, not the name they asked for.
std::string LogOnAs(std::string_view userName);
// Names the test machine the same way; answers the computer name in effect.
std::string NameComputer(std::string_view computerName);
// Makes the test machine report that major Windows version the same way;
// answers the major version in effect.
int RunAsWindowsMajor(int major);

// Places the running executable at a Windows path of the test machine (what
// ExePath answers, and where programs look for the files beside them); an
// empty path puts it back. The fixture puts it back after each test.
void SetTestExePath(std::string_view windowsPath);

// A program at a Windows path of the test machine standing in for one the
// code under test starts (the indexer, a document type's program): started,
// it appends how (its path, parameters, working folder and show command, api
// "Started") to the launch log that ReadLaunchLog reads. On the emulated host,
// which logs every start request itself, it is a file that does not run.
void PutLaunchRecorder(std::string_view windowsPath);
// Where, on Windows, the fixture tells the stand-ins to write (a file of the test).
inline constexpr char kLaunchLogVariable[] = "QB_LAUNCH_LOG";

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
  std::uint32_t Pid() const { return static_cast<std::uint32_t>(pid_); }
  // Waits up to the time-out for a line of output that starts with prefix;
  // the line (without its line break) goes to *line. Lines read meanwhile
  // stay in Output().
  bool WaitForLine(const std::string& prefix, int timeoutMs, std::string* line = nullptr);
  // Everything the program printed so far (what has been read).
  const std::string& Output() const { return output_; }
  void Kill();  // ends it at once (exit code 137), then waits for it
  // Interrupts it as Ctrl+C in its console would (leaves the waiting to
  // Wait); on Windows it is ended with exit code 130.
  void Interrupt();
  // Waits up to the time-out for the program to end; its exit code, or -1
  // when it is still running.
  int Wait(int timeoutMs);

  static ChildProcess Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env = {});

 private:
  bool ReadMore(int timeoutMs);

  long long pid_ = -1;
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
