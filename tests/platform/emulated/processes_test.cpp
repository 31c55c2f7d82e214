/*
 * Real child processes are entered in the emulated host's process list, then listed, queried and
 * ended through the process functions and the emulated TASKKILL. Sleeper supplies such a process
 * and learns from waitpid how it ended, while the fixture reads the list and captures what
 * RunTaskKill prints. A process belongs to the host only once it is registered, so tests register
 * their sleepers first and leave one out where it must be spared. The sleepers are children of the
 * test, so a killed one stays a zombie until WaitKilled or the destructor reaps it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "../../../tools/qbfakeapp/fakeapp_client.h"
#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/emulated/system_programs.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "platform/windows.h"

namespace qb::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// A host process that just runs until it is ended ("sleep"), reaped at the end.
class Sleeper {
 public:
  Sleeper() {
    // The arguments are writable arrays because posix_spawnp takes pointers to non-const char,
    // which string literals do not convert to.
    char arg0[] = "sleep";
    char arg1[] = "120";
    char* argv[] = {arg0, arg1, nullptr};
    // After a failed spawn the pid is not meaningful, so 0 is stored to mark that there is no
    // process.
    if (::posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ) != 0) pid_ = 0;
  }
  ~Sleeper() {
    // Pid 0 must not reach kill, where it would mean the caller's whole process group. A reaped
    // pid must not either, since the system may have given it to another process.
    if (pid_ != 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  DWord Pid() const { return static_cast<DWord>(pid_); }
  // The signal that ended it, 0 when it still runs after the limit.
  int WaitKilled() {
    int signal = 0;
    // Polling keeps a process that was never killed from hanging the test: after 20 seconds the
    // result is 0. Once the process is reaped, a second call finds no child and also ends in 0, so
    // the first result has to be kept.
    test::FakeApp::WaitUntil(
        [&] {
          int status = 0;
          if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
          reaped_ = true;
          // An exit without a signal becomes -1, so it is mistaken neither for SIGKILL nor for a
          // process that still runs.
          signal = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
          return true;
        },
        20s);
    return signal;
  }
  // Signal 0 only tests whether the pid exists, and that succeeds for a zombie too, hence the
  // extra check.
  bool Running() const { return !reaped_ && ::kill(pid_, 0) == 0 && !Zombie(); }

 private:
  bool Zombie() const {
    siginfo_t info{};
    // WNOWAIT leaves the exit status in place for a later waitpid. With WNOHANG the call also
    // returns 0 when nothing has ended; info was zeroed, so comparing si_pid tells the two apart.
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  }
  pid_t pid_ = 0;
  bool reaped_ = false;
};

class ProcessesTest : public test::HostFixture {
 protected:
  static DWord Self() { return static_cast<DWord>(::getpid()); }

  static std::vector<DWord> Pids() {
    std::vector<DWord> pids;
    for (const auto& p : EnumProcesses()) pids.push_back(p.pid);
    return pids;
  }

  struct Run {
    DWord code;
    std::string out;
    std::string err;
  };
  static Run TaskKill(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    // The program's function runs inside the test process with arguments already split, so no
    // quoting or shell takes part.
    DWord code = emu::RunTaskKill(args, out, err);
    return {code, out.str(), err.str()};
  }
};

TEST_F(ProcessesTest, RegistersLivingProcessesOnly) {
  Sleeper worker;
  ASSERT_NE(worker.Pid(), 0u);
  RegisterProcess(worker.Pid(), Self(), "C:\\Tools\\Old.exe");
  RegisterProcess(worker.Pid(), Self(), "C:\\Tools\\Worker.exe");  // the same process: updated
  auto list = EnumProcesses();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].pid, worker.Pid());
  EXPECT_EQ(list[0].parentPid, Self());
  EXPECT_EQ(list[0].imagePath, "C:\\Tools\\Worker.exe");
  EXPECT_EQ(QueryProcessExitCode(worker.Pid()), static_cast<DWord>(win::kStillActive));

  // A pid that does not run is not recorded.
  RegisterProcess(4194304999u, Self(), "C:\\Gone.exe");
  EXPECT_THAT(Pids(), ElementsAre(worker.Pid()));
  EXPECT_EQ(QueryProcessExitCode(4194304999u), std::nullopt);
}

// Registering oneself fills in ExePath() and the real parent only when no record exists. A record
// made earlier, as by a launcher, keeps its path.
TEST_F(ProcessesTest, CurrentProcessKeepsThePathItWasLaunchedAs) {
  RegisterCurrentProcess();
  auto list = EnumProcesses();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].imagePath, ExePath());
  EXPECT_EQ(list[0].parentPid, static_cast<DWord>(::getppid()));

  RegisterProcess(Self(), 1, "C:\\Program Files\\Quillbox\\QbLog.exe");
  RegisterCurrentProcess();
  list = EnumProcesses();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].imagePath, "C:\\Program Files\\Quillbox\\QbLog.exe");
}

TEST_F(ProcessesTest, TerminatesOnlyProcessesOfTheHost) {
  Sleeper outsider;
  Sleeper member;
  RegisterProcess(member.Pid(), Self(), "C:\\Tools\\Member.exe");

  EXPECT_FALSE(TerminateProcessById(outsider.Pid(), 10));
  EXPECT_TRUE(outsider.Running());

  EXPECT_TRUE(TerminateProcessById(member.Pid(), 10));
  EXPECT_EQ(member.WaitKilled(), SIGKILL);
  EXPECT_THAT(Pids(), IsEmpty());
  // A process killed by a signal has no exit code of its own, so the 10 can only come from what
  // the host recorded when it ended the process.
  EXPECT_EQ(QueryProcessExitCode(member.Pid()), 10u);
}

TEST_F(ProcessesTest, RecordsExitCodesLearntByTheLauncher) {
  Sleeper worker;
  RegisterProcess(worker.Pid(), Self(), "C:\\Tools\\Worker.exe");
  // Three states are told apart here: still active while it runs, no value once it has ended
  // without anyone reporting a code, and the reported code afterwards. A report made too early is
  // ignored and must not show up later.
  RecordProcessExit(worker.Pid(), 3);  // still running: nothing to record
  EXPECT_EQ(QueryProcessExitCode(worker.Pid()), static_cast<DWord>(win::kStillActive));
  ::kill(static_cast<pid_t>(worker.Pid()), SIGKILL);
  ASSERT_EQ(worker.WaitKilled(), SIGKILL);
  EXPECT_EQ(QueryProcessExitCode(worker.Pid()), std::nullopt);  // ended unseen
  RecordProcessExit(worker.Pid(), 3);
  EXPECT_EQ(QueryProcessExitCode(worker.Pid()), 3u);
}

TEST_F(ProcessesTest, TaskKillByImageAndPid) {
  Sleeper a, b, c;
  RegisterProcess(a.Pid(), Self(), "C:\\Program Files\\Quillbox\\Runnel.exe");
  RegisterProcess(b.Pid(), Self(), "C:\\Program Files\\Quillbox\\Pagewell.exe");
  RegisterProcess(c.Pid(), Self(), "C:\\Tools\\Other.exe");

  auto run = TaskKill({"/F", "/IM", "RUNNEL.exe"});  // image names ignore case
  EXPECT_EQ(run.code, 0u);
  EXPECT_EQ(run.out, "SUCCESS: The process \"Runnel.exe\" with PID " + std::to_string(a.Pid()) +
                         " has been terminated.\n");
  EXPECT_EQ(a.WaitKilled(), SIGKILL);
  EXPECT_EQ(QueryProcessExitCode(a.Pid()), 1u);  // what TASKKILL /F leaves

  // Options are also accepted with a dash and in lower case. Selected by pid, the message leaves
  // out the image name that the /IM message carries.
  run = TaskKill({"-f", "-pid", std::to_string(b.Pid())});
  EXPECT_EQ(run.code, 0u);
  EXPECT_EQ(run.out, "SUCCESS: The process with PID " + std::to_string(b.Pid()) + " has been terminated.\n");
  EXPECT_EQ(b.WaitKilled(), SIGKILL);

  EXPECT_TRUE(c.Running());
  run = TaskKill({"/F", "/IM", "oth*.EXE"});
  EXPECT_EQ(run.code, 0u);
  EXPECT_EQ(c.WaitKilled(), SIGKILL);
}

TEST_F(ProcessesTest, TaskKillErrors) {
  Sleeper outsider;  // running, but not a process of the host
  struct Case {
    std::vector<std::string> args;
    DWord code;
    std::string out;
    std::string err;
  } cases[] = {
      {{"/F", "/T", "/IM", "Runnel.exe"}, 128, "", "ERROR: The process \"Runnel.exe\" not found.\n"},
      {{"/F", "/PID", std::to_string(outsider.Pid())},
       128,
       "",
       "ERROR: The process \"" + std::to_string(outsider.Pid()) + "\" not found.\n"},
      {{"/F", "/IM", "Run*.exe"}, 0, "INFO: No tasks running with the specified criteria.\n", ""},
      {{"/F"}, 1, "", "ERROR: Invalid syntax. Neither /FI nor /PID nor /IM were specified.\nType \"TASKKILL /?\" for usage.\n"},
      {{"/F", "/IM"}, 1, "", "ERROR: Invalid syntax. Value expected for '/IM'.\nType \"TASKKILL /?\" for usage.\n"},
      {{"/X", "/IM", "a.exe"}, 1, "", "ERROR: Invalid argument/option - '/X'.\nType \"TASKKILL /?\" for usage.\n"},
  };
  for (const auto& c : cases) {
    auto run = TaskKill(c.args);
    std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.code, c.code) << label;
    EXPECT_EQ(run.out, c.out) << label;
    EXPECT_EQ(run.err, c.err) << label;
  }
  EXPECT_TRUE(outsider.Running());
}

TEST_F(ProcessesTest, TaskKillTreeEndsDescendantsFirst) {
  // The bystander has the same image as the two descendants but the test as its parent, so it
  // survives only if /T follows parent pids and not names.
  Sleeper root, child, grandchild, bystander;
  RegisterProcess(root.Pid(), Self(), "C:\\Quillbox\\Runnel.exe");
  RegisterProcess(child.Pid(), root.Pid(), "C:\\Quillbox\\Helper.exe");
  RegisterProcess(grandchild.Pid(), child.Pid(), "C:\\Quillbox\\Helper.exe");
  RegisterProcess(bystander.Pid(), Self(), "C:\\Quillbox\\Helper.exe");

  auto run = TaskKill({"/F", "/T", "/IM", "Runnel.exe"});
  EXPECT_EQ(run.code, 0u);
  auto line = [](const Sleeper& p, DWord parent) {
    return "SUCCESS: The process with PID " + std::to_string(p.Pid()) + " (child process of PID " +
           std::to_string(parent) + ") has been terminated.\n";
  };
  // The deepest process comes first and the root last, each line naming its parent's pid; the
  // root's parent is the test itself.
  EXPECT_EQ(run.out, line(grandchild, child.Pid()) + line(child, root.Pid()) + line(root, Self()));
  EXPECT_EQ(root.WaitKilled(), SIGKILL);
  EXPECT_EQ(child.WaitKilled(), SIGKILL);
  EXPECT_EQ(grandchild.WaitKilled(), SIGKILL);
  EXPECT_TRUE(bystander.Running());
  EXPECT_THAT(Pids(), ElementsAre(bystander.Pid()));
}

TEST_F(ProcessesTest, TaskKillWithoutForceAsksWindowsToClose) {
  // The fake app has a window and the sleeper below has none, but both go by the image name
  // Agent.exe, so one command meets both outcomes.
  test::FakeApp app(test::BinPath("qbfakeapp"), root_,
                    {"--class", "TfrmAgent", "--image", "C:\\Quillbox\\Agent.exe"});
  ASSERT_TRUE(app.Ready());
  Sleeper windowless;
  RegisterProcess(windowless.Pid(), Self(), "C:\\Quillbox\\Agent.exe");

  auto run = TaskKill({"/IM", "agent.exe"});
  // One process that could not be ended is enough for code 1, even though the other was asked
  // successfully.
  EXPECT_EQ(run.code, 1u);
  EXPECT_EQ(run.out, "SUCCESS: Sent termination signal to the process \"Agent.exe\" with PID " +
                         std::to_string(app.Pid()) + ".\n");
  EXPECT_EQ(run.err, "ERROR: The process \"Agent.exe\" with PID " + std::to_string(windowless.Pid()) +
                         " could not be terminated.\nReason: This process can only be terminated "
                         "forcefully (with /F option).\n");
  // Exit code 0 shows that the app closed by itself and was not killed.
  EXPECT_EQ(app.WaitExit(), 0);
  EXPECT_THAT(app.Log(), HasSubstr("msg=16 "));  // WM_CLOSE
  EXPECT_TRUE(windowless.Running());
}

}  // namespace
}  // namespace qb::platform
