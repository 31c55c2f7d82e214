// qbfakeapp on the emulated desktop, seen through qbenv and ended by TASKKILL
// the way the suite starts it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "../../tools/qbfakeapp/fakeapp_client.h"
#include "host_fixture.h"
#include "platform/emulated/system_programs.h"
#include "platform/processes.h"
#include "platform/shell.h"
#include "platform/windows.h"

namespace qb::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;
namespace platform = qb::platform;

// Starts real qbfakeapp processes that act as windowed programs on the emulated desktop and checks
// what other programs see of them. The fixture launches a parent and a child with different image
// names. The tests then read the window and process tables, directly or through qbenv, end the
// parent with TASKKILL with and without its tree, or send close messages. Both sides meet in the
// fixture's root_ directory, and each test checks Ready() before it uses a window or pid.
constexpr const char* kRunnel = "C:\\Program Files\\Quillbox\\Runnel.exe";
// The file name differs from Runnel.exe, so /IM Runnel.exe does not select this process by name;
// it can only go as a descendant, with /T.
constexpr const char* kHelper = "C:\\Program Files\\Quillbox\\Helper.exe";

// Pads to eight digits to match qbenv's listing: 0x1A becomes 0x0000001A, ten characters and a
// NUL, which fits in buf.
std::string Hex(platform::HWnd h) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", h);
  return buf;
}

class FakeAppTest : public HostFixture {
 protected:
  // A "Runnel.exe" whose own child runs under another image name.
  std::unique_ptr<FakeApp> StartRunnelWithChild() {
    auto app = std::make_unique<FakeApp>(
        BinPath("qbfakeapp"), root_,
        std::vector<std::string>{"--class", "TfrmRunnel", "--image", kRunnel, "--spawn-child",
                                 "--child-class", "TfrmHelper", "--child-image", kHelper});
    // EXPECT and not ASSERT, because gtest's fatal checks need a function returning void. After a
    // failed start the app is still returned.
    EXPECT_TRUE(app->Ready());
    EXPECT_NE(app->ChildPid(), 0u);
    return app;
  }

  // Polls the process table until pid is missing from it. Needed for the grandchild, which this
  // process did not start and so cannot wait for.
  static bool Gone(platform::DWord pid) {
    return FakeApp::WaitUntil(
        [&] {
          for (const auto& p : platform::EnumProcesses())
            if (p.pid == pid) return false;
          return true;
        },
        20s);
  }

  std::string TaskKillLog() const { return ReadFile(root_ / "processes" / "taskkill.log"); }
};

TEST_F(FakeAppTest, QbenvListsTheDesktopAndTheProcessTable) {
  auto app = StartRunnelWithChild();
  const platform::HWnd child = platform::FindWindow("TfrmHelper", nullptr);
  ASSERT_NE(child, 0u);

  // Both listings are compared as a whole, so a stray window or process fails the test too.
  auto windows = RunProgram(BinPath("qbenv"), {"windows"});
  EXPECT_EQ(windows.exitCode, 0);
  // The child opened its window first: the parent waits for it.
  EXPECT_EQ(windows.out, "TfrmHelper\t" + Hex(child) + "\t" + std::to_string(app->ChildPid()) +
                             "\tTfrmHelper\n" + "TfrmRunnel\t" + Hex(app->Window()) + "\t" +
                             std::to_string(app->Pid()) + "\tTfrmRunnel\n");

  auto processes = RunProgram(BinPath("qbenv"), {"processes"});
  EXPECT_EQ(processes.exitCode, 0);
  const std::string self = std::to_string(::getpid());
  // Each row is pid, parent pid and image path. The app's parent is this test process, the child's
  // parent is the app.
  EXPECT_EQ(processes.out, std::to_string(app->Pid()) + "\t" + self + "\t" + kRunnel + "\n" +
                               std::to_string(app->ChildPid()) + "\t" + std::to_string(app->Pid()) +
                               "\t" + kHelper + "\n");
}

TEST_F(FakeAppTest, TaskKillStartedThroughTheShellEndsTheProcessTree) {
  auto app = StartRunnelWithChild();
  platform::emu::RegisterTaskKill();
  // WinExec reports success with a value above 31; lower ones are errors.
  EXPECT_GT(platform::WinExec("TASKKILL /F /T /IM Runnel.exe", platform::win::kSwHide), 31u);

  // Death by signal 9 reads as 128 + 9 = 137. The empty table below can be expected only after
  // this wait and the one for the child.
  EXPECT_EQ(app->WaitExit(), 128 + SIGKILL);
  EXPECT_TRUE(Gone(app->ChildPid()));
  EXPECT_THAT(platform::EnumProcesses(), IsEmpty());
  EXPECT_EQ(platform::FindWindow("TfrmHelper", nullptr), 0u);
  EXPECT_EQ(platform::FindWindow("TfrmRunnel", nullptr), 0u);
  const std::string self = std::to_string(::getpid());
  // The order counts: the child is ended and logged before its parent.
  EXPECT_EQ(TaskKillLog(), "SUCCESS: The process with PID " + std::to_string(app->ChildPid()) +
                               " (child process of PID " + std::to_string(app->Pid()) +
                               ") has been terminated.\n"
                               "SUCCESS: The process with PID " + std::to_string(app->Pid()) +
                               " (child process of PID " + self + ") has been terminated.\n");

  // Nothing left to end: the same command reports it and changes nothing.
  EXPECT_GT(platform::WinExec("TASKKILL /F /T /IM Runnel.exe", platform::win::kSwHide), 31u);
  EXPECT_THAT(TaskKillLog(), HasSubstr("ERROR: The process \"Runnel.exe\" not found.\n"));
}

TEST_F(FakeAppTest, TaskKillWithoutTreeLeavesTheChildRunning) {
  auto app = StartRunnelWithChild();
  std::ostringstream out, err;
  // Called in this process, not through the shell, so the result and both outputs come back
  // directly.
  EXPECT_EQ(platform::emu::RunTaskKill({"/F", "/IM", "Runnel.exe"}, out, err), 0u);
  EXPECT_EQ(app->WaitExit(), 128 + SIGKILL);
  EXPECT_NE(platform::FindWindow("TfrmHelper", nullptr), 0u);
  // ASSERT, since the next line indexes the first entry.
  ASSERT_EQ(platform::EnumProcesses().size(), 1u);
  EXPECT_EQ(platform::EnumProcesses()[0].imagePath, kHelper);
}

TEST_F(FakeAppTest, CloseModes) {
  FakeApp keep(BinPath("qbfakeapp"), root_, {"--class", "TfrmWatch", "--on-close", "keep-running"});
  FakeApp ignore(BinPath("qbfakeapp"), root_, {"--class", "TfrmFind", "--on-close", "ignore"});
  ASSERT_TRUE(keep.Ready());
  ASSERT_TRUE(ignore.Ready());
  // kUser is 1024, so this message shows up in the log as 1024 + 25 = 1049, and kClose as 16.
  constexpr platform::DWord kCloseRequest = platform::wm::kUser + 25;
  ASSERT_TRUE(platform::PostMessage(keep.Window(), kCloseRequest, 0, 0));
  ASSERT_TRUE(platform::PostMessage(ignore.Window(), platform::wm::kClose, 0, 0));
  ASSERT_TRUE(keep.WaitForLog("msg=1049"));
  ASSERT_TRUE(ignore.WaitForLog("msg=16"));

  // keep-running: the window goes, the process stays.
  EXPECT_TRUE(FakeApp::WaitUntil([&] { return !platform::IsWindow(keep.Window()); }, 20s));
  EXPECT_EQ(platform::QueryProcessExitCode(keep.Pid()), static_cast<platform::DWord>(platform::win::kStillActive));
  // ignore: both stay, and it still answers.
  EXPECT_TRUE(platform::IsWindow(ignore.Window()));
  // Starts at 0, so the 1 expected below has to come from the window's reply.
  std::uintptr_t result = 0;
  EXPECT_NE(platform::SendMessageTimeout(ignore.Window(), kCloseRequest, 0, 0, platform::smto::kAbortIfHung,
                                         10000, &result),
            0);
  EXPECT_EQ(result, 1u);
}

}  // namespace
}  // namespace qb::test
