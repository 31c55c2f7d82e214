// The application object's message loop: what a VCL-style program does with
// the desktop's message queue.
#include <atomic>
#include <mutex>

#include "platform/emulated/host_internal.h"
#include "platform/ui.h"
#include "platform/windows.h"

namespace qb::platform {
namespace {

std::atomic<bool> g_terminated{false};

void WatchHostReset() {
  static std::once_flag once;
  std::call_once(once, [] { emu::OnHostReset([] { g_terminated = false; }); });
}

}  // namespace

void ProcessMessages() {
  Msg msg;
  while (PeekMessage(&msg, 0, 0, 0, pm::kRemove)) {
    if (msg.message == wm::kQuit) {
      WatchHostReset();
      g_terminated = true;
      break;
    }
    DispatchMessage(msg);
  }
}

void TerminateApplication() {
  WatchHostReset();
  // Terminated at once, so a loop that waits on it ends even before the
  // quit message has gone round the queue.
  g_terminated = true;
  PostQuitMessage(0);
}

bool ApplicationTerminated() { return g_terminated; }

}  // namespace qb::platform
