// Windows and messages of the calling process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.h"
#include "windows_test_util.h"
#include "platform/ui.h"
#include "platform/windows.h"

namespace qb::platform {
namespace {

using ::testing::ElementsAre;
using namespace window_test;

class DesktopTest : public test::HostFixture {};

TEST_F(DesktopTest, OwnWindowLifecycle) {
  HWnd window = CreateTopLevelWindow("TfrmLog", "QbLog");
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(GetActiveWindow(), 0u);

  EXPECT_FALSE(ShowWindow(window, win::kSwShowNormal));  // was hidden
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetActiveWindow(), window);
  EXPECT_TRUE(ShowWindow(window, win::kSwHide));  // was visible
  EXPECT_EQ(GetActiveWindow(), 0u);

  EXPECT_TRUE(SetWindowText(window, "Renamed\ttab"));
  EXPECT_EQ(GetWindowText(window), "Renamed\ttab");

  HWnd second = CreateTopLevelWindow("TfrmLog", "QbLog");
  EXPECT_NE(second, window);
  ShowWindow(second, win::kSwShow);
  EXPECT_TRUE(DestroyWindow(second));
  EXPECT_FALSE(IsWindow(second));
  EXPECT_EQ(GetActiveWindow(), 0u);
  EXPECT_FALSE(DestroyWindow(second));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorInvalidWindowHandle));
  EXPECT_EQ(GetClassName(second), "");
  // A handle is not given out again while the desktop lives.
  EXPECT_NE(CreateTopLevelWindow("TfrmLog", "QbLog"), second);
}

TEST_F(DesktopTest, PostedMessagesWaitForThePumpAndKeepTheirOrder) {
  Recorder recorder;
  HWnd window = CreateTopLevelWindow("TfrmHub", "Hub", recorder.Proc());
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(PostMessage(window, kCloseRequest + 6, 1, -1));  // lParam keeps its sign
  ASSERT_TRUE(PostMessage(window, wm::kUser, 2, 0));
  EXPECT_TRUE(recorder.calls.empty());  // nothing happens before the process pumps

  Msg peeked;
  ASSERT_TRUE(PeekMessage(&peeked, 0, wm::kUser, wm::kUser, pm::kNoRemove));
  EXPECT_EQ(peeked.wParam, 2u);  // the filter skipped the first one

  ProcessMessages();
  EXPECT_THAT(recorder.calls, ElementsAre(Recorder::Call{window, kCloseRequest + 6, 1, -1, ""},
                                          Recorder::Call{window, wm::kUser, 2, 0, ""}));
  EXPECT_FALSE(PeekMessage(&peeked, 0, 0, 0, pm::kNoRemove));

  // WM_COPYDATA carries a pointer and can only be sent.
  EXPECT_FALSE(PostMessage(window, wm::kCopyData, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorMessageSyncOnly));
  EXPECT_FALSE(PostMessage(0x7FFF0000, wm::kUser, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorInvalidWindowHandle));

  // WM_CLOSE's default handling destroys the window.
  ASSERT_TRUE(PostMessage(window, wm::kClose, 0, 0));
  ProcessMessages();
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(DesktopTest, SendingToOwnWindowCallsTheProcedure) {
  Recorder recorder;
  HWnd window = CreateTopLevelWindow("TfrmTracelet", "Trace", recorder.Proc(42));
  std::uintptr_t result = 0;
  EXPECT_NE(SendMessageTimeout(window, wm::kUser + 1, 5, 6, smto::kAbortIfHung, 100, &result), 0);
  EXPECT_EQ(result, 42u);
  std::string text = "debug line";
  CopyData data{9, static_cast<DWord>(text.size()), text.data()};
  EXPECT_EQ(SendMessage(window, wm::kCopyData, window, reinterpret_cast<LParam>(&data)), 42);
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[1].bytes, "debug line");
}

TEST_F(DesktopTest, TerminateApplicationEndsTheLoop) {
  HWnd window = CreateTopLevelWindow("TfrmLog", "QbLog");
  ASSERT_NE(window, 0u);
  EXPECT_FALSE(ApplicationTerminated());
  TerminateApplication();
  EXPECT_TRUE(ApplicationTerminated());
  ProcessMessages();  // consumes the quit message
  Msg msg;
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, pm::kNoRemove));
}

}  // namespace
}  // namespace qb::platform
