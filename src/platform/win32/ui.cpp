// Message boxes and the application object's message loop. A box is shown
// by Windows, unless the run is unattended: with QB_MSGBOX_ANSWERS set it is
// answered from that script (as on the emulated host: "yes,no,cancel" or
// "6,7,2"; OK, No or Cancel once the script is used up) and written as one
// line to standard error instead.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/host.h"
#include "platform/shared/message_box_script.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/win32/win32_internal.h"
#include "platform/windows.h"

namespace qb::platform {
namespace {

std::atomic<bool> g_terminated{false};

// The end of the application goes with the machine: a fresh one (a test's)
// starts with it running again.
void MarkTerminated() {
  static std::once_flag once;
  std::call_once(once, [] { OnHostReset([] { g_terminated = false; }); });
  g_terminated = true;
}

}  // namespace

int MessageBox(HWnd owner, std::string_view text, std::string_view caption, DWord type) {
  bool scripted = false;
  const int next = shared::NextScriptedAnswer(&scripted);
  if (!scripted)
    return ::MessageBoxW(win32::ToHwnd(owner), win32::Wide(text).c_str(), win32::Wide(caption).c_str(), type);
  const int answer = shared::SettleMessageBoxAnswer(type, next);
  const std::string line = shared::MessageLogLine(caption, text);
  std::fprintf(stderr, "MessageBox: %s\n", line.c_str());
  std::fflush(stderr);
  return answer;
}

void ProcessMessages() {
  Msg msg;
  while (PeekMessage(&msg, 0, 0, 0, pm::kRemove)) {
    if (msg.message == wm::kQuit) {
      MarkTerminated();
      break;
    }
    DispatchMessage(msg);
  }
}

void TerminateApplication() {
  MarkTerminated();
  PostQuitMessage(0);
}

bool ApplicationTerminated() { return g_terminated; }

}  // namespace qb::platform
