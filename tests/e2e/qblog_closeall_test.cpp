// "-CLOSEALL" against real processes on the emulated desktop.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "../../tools/qbfakeapp/fakeapp_client.h"
#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/processes.h"
#include "platform/shell.h"
#include "platform/windows.h"

namespace qb::test {
namespace {

using namespace std::chrono_literals;

class QbLogCloseAllTest : public HostFixture {
 protected:
  std::unique_ptr<FakeApp> Start(std::vector<std::string> args) {
    auto app = std::make_unique<FakeApp>(BinPath("qbfakeapp"), root_, std::move(args));
    EXPECT_TRUE(app->Ready());
    return app;
  }
  static bool AskedToClose(const FakeApp& app) { return app.Log().find("msg=1049") != std::string::npos; }
};

TEST_F(QbLogCloseAllTest, ClosesWaitsAndTerminatesWhatIsLeft) {
  auto first = Start({"--class", "TfrmQuillbox"});
  auto second = Start({"--class", "TfrmQuillbox"});
  auto stubborn = Start({"--class", "TfrmHub", "--on-close", "ignore"});
  auto lingering = Start({"--class", "TfrmPdfora", "--on-close", "keep-running"});
  auto progress = Start({"--class", "TfrmProgressVW"});
  auto scanner = Start({"--class", "TfrmQuillboxScanner"});
  auto runnel = Start({"--class", "TfrmRunnel", "--image", "C:\\Program Files\\Quillbox\\Runnel.exe",
                       "--spawn-child", "--child-class", "TfrmHelper", "--child-image",
                       "C:\\Program Files\\Quillbox\\Helper.exe"});
  const auto child = runnel->ChildPid();
  ASSERT_NE(child, 0u);

  auto result = RunProgram(BinPath("QbLog"), {"-CLOSEALL", "-S"});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  // Both main windows were asked and closed by themselves.
  EXPECT_TRUE(AskedToClose(*first));
  EXPECT_TRUE(AskedToClose(*second));
  EXPECT_EQ(first->WaitExit(), 0);
  EXPECT_EQ(second->WaitExit(), 0);
  // The one that ignored the request was terminated with exit code 10.
  EXPECT_TRUE(AskedToClose(*stubborn));
  EXPECT_EQ(stubborn->WaitExit(), 128 + 9);
  EXPECT_EQ(platform::QueryProcessExitCode(stubborn->Pid()), 10u);
  // The one that closed its window but runs on is left alone.
  EXPECT_TRUE(AskedToClose(*lingering));
  EXPECT_FALSE(lingering->WaitExit(200ms).has_value());
  // Kinds outside the close-all set are never asked and never terminated.
  EXPECT_FALSE(AskedToClose(*progress));
  EXPECT_FALSE(AskedToClose(*scanner));
  EXPECT_TRUE(platform::IsWindow(progress->Window()));
  EXPECT_FALSE(progress->WaitExit(200ms).has_value());
  EXPECT_FALSE(scanner->WaitExit(200ms).has_value());
  // Runnel and its process tree went through TASKKILL.
  EXPECT_TRUE(runnel->WaitExit().has_value());
  EXPECT_TRUE(FakeApp::WaitUntil(
      [&] {
        for (const auto& p : platform::EnumProcesses())
          if (p.pid == child) return false;
        return true;
      },
      20s));
  bool sawTaskKill = false;
  for (const auto& launch : platform::ReadLaunchLog())
    if (launch.file == "TASKKILL /F /T /IM Runnel.exe" && launch.show == 0) sawTaskKill = true;
  EXPECT_TRUE(sawTaskKill);
}

TEST_F(QbLogCloseAllTest, NothingRunningStillRunsTheTaskKill) {
  auto result = RunProgram(BinPath("QbLog"), {"-closeall"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  auto launches = platform::ReadLaunchLog();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].api, "WinExec");
  EXPECT_EQ(launches[0].file, "TASKKILL /F /T /IM Runnel.exe");
}

TEST_F(QbLogCloseAllTest, ClosingComesFirstWhateverTheOrder) {
  // "-UNFC" before "-CLOSEALL" on the command line: the application is asked
  // to close before the uninstall work starts.
  auto app = Start({"--class", "TfrmQuillbox"});
  auto result = RunProgram(BinPath("QbLog"), {"-UNFC", "-CLOSEALL"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(AskedToClose(*app));
  EXPECT_EQ(app->WaitExit(), 0);
}

}  // namespace
}  // namespace qb::test
