#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "../../../tools/qbfakeapp/fakeapp_client.h"
#include "host_fixture.h"
#include "../contract/windows_test_util.h"
#include "platform/emulated/host.h"
#include "platform/processes.h"
#include "platform/ui.h"
#include "platform/windows.h"

namespace qb::platform {
namespace {

using ::testing::ElementsAre;
using namespace window_test;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

class DesktopTest : public test::HostFixture {
 protected:
  std::unique_ptr<test::FakeApp> StartFakeApp(std::vector<std::string> args) {
    auto app = std::make_unique<test::FakeApp>(test::BinPath("qbfakeapp"), root_, std::move(args));
    EXPECT_TRUE(app->Ready()) << "qbfakeapp did not open its windows";
    return app;
  }

  static std::vector<HWnd> WindowsOfClass(const char* className) {
    std::vector<HWnd> found;
    for (HWnd h = FindWindow(className, nullptr); h != 0; h = FindWindowEx(0, h, className, nullptr))
      found.push_back(h);
    return found;
  }

  static DWord Self() { return static_cast<DWord>(::getpid()); }
};

TEST_F(DesktopTest, WindowsOfSeveralProcessesComeInCreationOrder) {
  HWnd first = CreateTopLevelWindow("TfrmQuillbox", "Mine");
  ASSERT_NE(first, 0u);
  auto app = StartFakeApp({"--class", "TfrmQuillbox", "--windows", "2", "--title", "Theirs"});
  HWnd other = CreateTopLevelWindow("TfrmOther", "Other");
  HWnd last = CreateTopLevelWindow("TfrmQuillbox", "Mine too");
  ASSERT_EQ(app->Windows().size(), 2u);

  // Class names ignore letter case, as Windows' do.
  EXPECT_THAT(WindowsOfClass("tfrmQUILLBOX"), ElementsAre(first, app->Window(0), app->Window(1), last));
  EXPECT_EQ(FindWindow("TfrmOther", nullptr), other);
  EXPECT_EQ(FindWindow(nullptr, "theirs"), app->Window(0));
  EXPECT_EQ(FindWindow("TfrmQuillbox", "Mine too"), last);
  EXPECT_EQ(FindWindow("TfrmMissing", nullptr), 0u);

  std::vector<HWnd> all;
  EnumWindows([&](HWnd h) {
    all.push_back(h);
    return true;
  });
  EXPECT_THAT(all, ElementsAre(first, app->Window(0), app->Window(1), other, last));

  DWord pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(app->Window(1), &pid), 0u);
  EXPECT_EQ(pid, app->Pid());
  EXPECT_NE(GetWindowThreadProcessId(first, &pid), 0u);
  EXPECT_EQ(pid, Self());
  EXPECT_EQ(GetClassName(app->Window(0)), "TfrmQuillbox");
  EXPECT_EQ(GetWindowText(app->Window(0)), "Theirs");
  EXPECT_TRUE(IsWindowVisible(app->Window(0)));  // qbfakeapp shows its windows

  // Both processes are in the host's process table.
  std::vector<DWord> pids;
  for (const auto& p : EnumProcesses()) pids.push_back(p.pid);
  EXPECT_THAT(pids, ::testing::IsSupersetOf({Self(), app->Pid()}));
}

TEST_F(DesktopTest, PostedCloseRequestEndsAnotherProcess) {
  auto app = StartFakeApp({"--class", "TfrmQuillbox"});
  ASSERT_TRUE(PostMessage(app->Window(), kCloseRequest, 0, 0));
  EXPECT_EQ(app->WaitExit(), 0);
  EXPECT_THAT(app->Log(), HasSubstr("msg=1049 wParam=0 lParam=0"));
  EXPECT_FALSE(IsWindow(app->Window()));
  EXPECT_EQ(FindWindow("TfrmQuillbox", nullptr), 0u);
}

TEST_F(DesktopTest, SendMessageTimeoutGetsTheAnswerOfAnotherProcess) {
  auto app = StartFakeApp({"--class", "TfrmPagewell", "--on-close", "ignore"});
  std::uintptr_t result = 0;
  EXPECT_NE(SendMessageTimeout(app->Window(), kCloseRequest, 0, -2, smto::kAbortIfHung, 10000, &result), 0);
  EXPECT_EQ(result, 1u);
  EXPECT_THAT(app->Log(), HasSubstr("msg=1049 wParam=0 lParam=-2"));
  EXPECT_TRUE(IsWindow(app->Window()));  // it ignored the request

  // A close request that is obeyed is still answered before the window goes.
  auto closing = StartFakeApp({"--class", "TfrmPagewell"});
  result = 0;
  EXPECT_NE(SendMessageTimeout(closing->Window(), kCloseRequest, 0, 0, smto::kAbortIfHung, 10000, &result), 0);
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(closing->WaitExit(), 0);
  EXPECT_THAT(WindowsOfClass("TfrmPagewell"), ElementsAre(app->Window()));
}

TEST_F(DesktopTest, CopyDataTextArrivesInAnotherProcess) {
  auto app = StartFakeApp({"--class", "TfrmTracelet", "--on-close", "ignore"});
  HWnd mine = CreateTopLevelWindow("TfrmLog", "QbLog");
  struct Case {
    std::string text;
    std::string logged;
  } cases[] = {
      {"Cabinet saved: Invoices", "text=Cabinet saved: Invoices"},
      {"two\r\nlines", "text=two\\r\\nlines"},
      // Larger than one datagram carries.
      {std::string(100000, 'x') + "end", "text=" + std::string(100000, 'x') + "end"},
  };
  for (const auto& c : cases) {
    CopyData data{0, static_cast<DWord>(c.text.size()), c.text.data()};
    EXPECT_EQ(SendMessage(app->Window(), wm::kCopyData, mine, reinterpret_cast<LParam>(&data)), 1)
        << c.logged.substr(0, 40);
    EXPECT_THAT(app->Log(), HasSubstr(c.logged)) << c.logged.substr(0, 40);
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", mine);
  EXPECT_THAT(app->Log(), HasSubstr(std::string("from=") + hex + " dwData=0"));
  // Nothing is left behind for the large payload.
  EXPECT_TRUE(std::filesystem::is_empty(root_ / "desktop" / "data"));
}

TEST_F(DesktopTest, HungProcessTimesOutAndAbortIfHungFailsAtOnce) {
  SetHostSetting("HungAppTimeout", "300");
  auto app = StartFakeApp({"--class", "TfrmQuillbox", "--on-close", "hang"});
  // Idle but pumping: waiting for messages is not hanging.
  std::this_thread::sleep_for(600ms);
  EXPECT_FALSE(IsHungAppWindow(app->Window()));

  ASSERT_TRUE(PostMessage(app->Window(), kCloseRequest, 0, 0));
  ASSERT_TRUE(app->WaitForLog("hanging"));

  // A real time-out: the send gives up after waiting for it.
  std::uintptr_t result = 99;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageTimeout(app->Window(), kCloseRequest, 0, 0, smto::kNormal, 400, &result), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorTimeout));
  EXPECT_EQ(result, 99u);

  ASSERT_TRUE(test::FakeApp::WaitUntil([&] { return IsHungAppWindow(app->Window()); }, 20s));
  // Hung: SMTO_ABORTIFHUNG does not wait for the (long) time-out.
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageTimeout(app->Window(), kCloseRequest, 0, 0, smto::kAbortIfHung, 60000, nullptr), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorTimeout));
  EXPECT_TRUE(IsWindow(app->Window()));
}

TEST_F(DesktopTest, TerminatingTheOwnerRemovesItsWindows) {
  auto app = StartFakeApp({"--class", "TfrmDocVW", "--windows", "2", "--on-close", "hang"});
  DWord pid = 0;
  GetWindowThreadProcessId(app->Window(1), &pid);
  ASSERT_EQ(pid, app->Pid());

  // A send waiting on the owner ends when the owner does, not at its time-out.
  ASSERT_TRUE(PostMessage(app->Window(0), kCloseRequest, 0, 0));
  ASSERT_TRUE(app->WaitForLog("hanging"));
  auto pending = std::async(std::launch::async, [&] {
    LResult r = SendMessageTimeout(app->Window(1), wm::kUser, 0, 0, smto::kNormal, 120000, nullptr);
    return std::make_pair(r, GetLastError());
  });

  EXPECT_TRUE(TerminateProcessById(pid, 10));
  // Gone from the desktop while it is still an unreaped zombie.
  EXPECT_TRUE(test::FakeApp::WaitUntil([&] { return !IsWindow(app->Window(0)); }, 20s));
  EXPECT_FALSE(IsWindow(app->Window(1)));
  EXPECT_EQ(FindWindow("TfrmDocVW", nullptr), 0u);
  EXPECT_EQ(QueryProcessExitCode(pid), 10u);
  EXPECT_EQ(app->WaitExit(), 128 + SIGKILL);

  ASSERT_EQ(pending.wait_for(30s), std::future_status::ready);
  auto [answered, error] = pending.get();
  EXPECT_EQ(answered, 0);
  EXPECT_EQ(error, static_cast<DWord>(win::kErrorInvalidWindowHandle));
  EXPECT_FALSE(TerminateProcessById(pid, 10));  // already gone
}

TEST_F(DesktopTest, WindowsOfEndedProcessesAndReusedPidsAreIgnored) {
  HWnd mine = CreateTopLevelWindow("TfrmQuillbox", "Mine");
  ASSERT_NE(mine, 0u);
  // Rows left by processes that ended: one whose pid now belongs to this
  // process (another start time), one whose pid does not exist.
  std::string table = test::ReadFile(root_ / "desktop" / "windows");
  table += "w\t00020000\t" + std::to_string(Self()) + "\t1\t1\t1\tTfrmQuillbox\tOld\n";
  table += "w\t00020010\t4194304999\t1\t1\t1\tTfrmQuillbox\tGone\n";
  test::WriteFile(root_ / "desktop" / "windows", table);
  EXPECT_THAT(WindowsOfClass("TfrmQuillbox"), ElementsAre(mine));
  EXPECT_FALSE(IsWindow(0x00020000));
  EXPECT_FALSE(PostMessage(0x00020000, wm::kUser, 0, 0));
  // The next change prunes them.
  CreateTopLevelWindow("TfrmHub", "Hub");
  EXPECT_THAT(test::ReadFile(root_ / "desktop" / "windows"), ::testing::Not(HasSubstr("Old")));
}

TEST_F(DesktopTest, OnlyTheOwnerDestroysAWindow) {
  auto app = StartFakeApp({"--class", "TfrmHub"});
  EXPECT_FALSE(DestroyWindow(app->Window()));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorAccessDenied));
  EXPECT_TRUE(IsWindow(app->Window()));
}

}  // namespace
}  // namespace qb::platform
