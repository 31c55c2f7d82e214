#include "platform/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "platform/ui.h"
#include "platform/windows.h"

namespace qb::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class TimerTest : public test::HostFixture {};

std::vector<std::uintptr_t> g_ticks;
void RecordTick(HWnd, DWord message, std::uintptr_t id, DWord) {
  if (message == wm::kTimer) g_ticks.push_back(id);
}

void RecordForgedTick(HWnd, DWord, std::uintptr_t, DWord) { g_ticks.push_back(0xF0F0); }

// Pumps like a message loop until the time is up.
void PumpFor(std::chrono::milliseconds span) {
  const auto until = Clock::now() + span;
  while (Clock::now() < until) {
    ProcessMessages();
    WaitMessage(static_cast<DWord>(std::max<std::int64_t>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count())));
  }
  ProcessMessages();
}

TEST_F(TimerTest, ThreadTimerTicksThroughThePumpUntilKilled) {
  g_ticks.clear();
  // Taken before SetTimer: the timer's own start may lie a little later.
  const auto start = Clock::now();
  const std::uintptr_t id = SetTimer(0, 0, 40, &RecordTick);
  ASSERT_NE(id, 0u);
  const std::uintptr_t other = SetTimer(0, 0, 1000, &RecordTick);
  EXPECT_NE(other, id);

  // GetMessage sleeps until the timer falls due, and hands it out.
  Msg msg;
  ASSERT_EQ(GetMessage(&msg, 0, 0, 0), 1);
  EXPECT_GE(Clock::now() - start, 40ms);
  EXPECT_EQ(msg.message, wm::kTimer);
  EXPECT_EQ(msg.wParam, id);
  DispatchMessage(msg);
  EXPECT_EQ(g_ticks, std::vector<std::uintptr_t>{id});

  // A pump that was away for several intervals gets one tick, not a pile.
  std::this_thread::sleep_for(150ms);
  g_ticks.clear();
  ProcessMessages();
  EXPECT_EQ(g_ticks.size(), 1u);

  EXPECT_TRUE(KillTimer(0, id));
  EXPECT_FALSE(KillTimer(0, id));
  g_ticks.clear();
  PumpFor(120ms);
  EXPECT_TRUE(g_ticks.empty());
  KillTimer(0, other);
}

// A WM_TIMER whose lParam names no timer procedure of the thread calls
// nothing, even when its id is a live timer's.
TEST_F(TimerTest, AForgedTimerMessageCallsNothing) {
  g_ticks.clear();
  const std::uintptr_t id = SetTimer(0, 0, 10000, &RecordTick);
  ASSERT_NE(id, 0u);
  DispatchMessage({0, wm::kTimer, id, reinterpret_cast<LParam>(&RecordForgedTick)});
  EXPECT_TRUE(g_ticks.empty());
  KillTimer(0, id);
}

TEST_F(TimerTest, WindowTimerReachesTheWindowAndGoesWithIt) {
  std::vector<std::uintptr_t> seen;
  HWnd window = CreateTopLevelWindow("QbTimerTest", "", [&](HWnd w, DWord m, WParam wp, LParam lp, const CopyData*) {
    if (m == wm::kTimer) seen.push_back(wp);
    return DefWindowProc(w, m, wp, lp);
  });
  ASSERT_NE(window, 0u);
  EXPECT_EQ(SetTimer(window, 7, 30, nullptr), 7u);
  PumpFor(100ms);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 7u);
  DestroyWindow(window);
  EXPECT_FALSE(KillTimer(window, 7)) << "destroying the window killed its timer";
  EXPECT_EQ(SetTimer(window, 8, 30, nullptr), 0u) << "no timer for a window that is gone";
}

TEST_F(TimerTest, ComponentRestartsItsIntervalWhenEnabledAgain) {
  int ticks = 0;
  Clock::time_point firstTick{};
  Timer timer;
  timer.SetEnabled(false);
  timer.SetInterval(150);
  timer.SetOnTimer([&] {
    if (ticks++ == 0) firstTick = Clock::now();
  });
  PumpFor(200ms);
  EXPECT_EQ(ticks, 0) << "disabled";

  const auto start = Clock::now();
  timer.SetEnabled(true);
  PumpFor(100ms);
  timer.SetEnabled(false);
  timer.SetEnabled(true);  // the second starts its own 150 ms
  const auto restarted = Clock::now();
  PumpFor(250ms);
  ASSERT_GE(ticks, 1);
  EXPECT_GE(firstTick - restarted, 150ms - 1ms);
  EXPECT_GE(firstTick - start, 250ms - 1ms);
  timer.SetEnabled(false);
}

}  // namespace
}  // namespace qb::platform
