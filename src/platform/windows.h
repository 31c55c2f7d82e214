#pragma once
// Top-level windows and window messages; messages cross processes.
//
// A window belongs to the process that created it and receives its messages
// only while that process pumps them (GetMessage, PeekMessage,
// ProcessMessages): a sent message waits for that, a posted one is queued.
// Messages sent by a process to its own windows call the window procedure
// directly. A process that has not pumped for the system's hung-app time-out
// (5 seconds by default) while not waiting for messages counts as hung.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace qb::platform {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

namespace wm {
constexpr DWord kNull = 0x0000;
constexpr DWord kDestroy = 0x0002;
constexpr DWord kClose = 0x0010;
constexpr DWord kQuit = 0x0012;
constexpr DWord kCopyData = 0x004A;
constexpr DWord kTimer = 0x0113;
constexpr DWord kUser = 0x0400;
}  // namespace wm

// SendMessageTimeout flags.
namespace smto {
constexpr DWord kNormal = 0x0000;
constexpr DWord kBlock = 0x0001;
constexpr DWord kAbortIfHung = 0x0002;
constexpr DWord kNoTimeoutIfNotHung = 0x0008;
constexpr DWord kErrorOnExit = 0x0020;
}  // namespace smto

// PeekMessage removal flags.
namespace pm {
constexpr DWord kNoRemove = 0x0000;
constexpr DWord kRemove = 0x0001;
}  // namespace pm

namespace win {
constexpr Long kErrorMessageSyncOnly = 1159;
constexpr Long kErrorInvalidWindowHandle = 1400;
constexpr Long kErrorTimeout = 1460;
constexpr Long kErrorNotEnoughQuota = 1816;
}  // namespace win

// COPYDATASTRUCT: the bytes a WM_COPYDATA message carries. The sender passes
// its address as lParam; the receiver gets a copy of the bytes in its own
// process (lParam then points to the receiver's CopyData).
struct CopyData {
  std::uintptr_t dwData = 0;
  DWord cbData = 0;
  const void* lpData = nullptr;

  std::string_view Bytes() const {
    return lpData ? std::string_view(static_cast<const char*>(lpData), cbData) : std::string_view();
  }
};

// A window procedure. For WM_COPYDATA copyData points to the received bytes
// (and lParam to the same record); otherwise it is null.
using WindowProc =
    std::function<LResult(HWnd window, DWord message, WParam wParam, LParam lParam,
                          const CopyData* copyData)>;

// The default handling: WM_CLOSE destroys the window; everything else gives 0.
LResult DefWindowProc(HWnd window, DWord message, WParam wParam, LParam lParam);

// Creates a top-level window of this process on the desktop (hidden; the
// newest window comes last in the desktop's order). Without a procedure the
// window gets DefWindowProc. 0 when the desktop cannot be reached.
HWnd CreateTopLevelWindow(std::string_view className, std::string_view caption);
HWnd CreateTopLevelWindow(std::string_view className, std::string_view caption, WindowProc proc);
// Only the owner process may destroy a window; the procedure gets WM_DESTROY first.
bool DestroyWindow(HWnd window);
// Answers whether the window was visible before; a shown window of this
// process becomes the active one.
bool ShowWindow(HWnd window, int showCommand);
bool IsWindowVisible(HWnd window);
bool IsWindow(HWnd window);
// The calling process's active window (0 when none).
HWnd GetActiveWindow();

// Window search. A null class or name matches every window; names are
// compared ignoring letter case. With parent 0 the desktop's top-level
// windows are searched in creation order, starting after childAfter (0 = from
// the first); with a form or control as parent, its direct child controls, in
// creation order (childAfter, when given, must be one of them:
// ERROR_INVALID_WINDOW_HANDLE otherwise).
HWnd FindWindow(const char* className, const char* windowName);
HWnd FindWindowEx(HWnd parent, HWnd childAfter, const char* className, const char* windowName);
// Calls back for each top-level window in creation order until it answers false.
bool EnumWindows(const std::function<bool(HWnd)>& callback);

std::string GetClassName(HWnd window);   // empty for an invalid window
std::string GetWindowText(HWnd window);  // empty for an invalid window
bool SetWindowText(HWnd window, std::string_view text);
// The creating thread's id (0 for an invalid window); *processId gets the owner.
DWord GetWindowThreadProcessId(HWnd window, DWord* processId);
// True when the owner process has not pumped messages for the hung-app time-out.
bool IsHungAppWindow(HWnd window);

// Queues the message for the window's owner. WM_COPYDATA cannot be posted
// (ERROR_MESSAGE_SYNC_ONLY).
bool PostMessage(HWnd window, DWord message, WParam wParam, LParam lParam);
// Sends and waits for the answer as long as the window and its owner exist.
LResult SendMessage(HWnd window, DWord message, WParam wParam, LParam lParam);
// Sends and waits up to the time-out. Nonzero when the window answered, its
// answer in *result (result may be null); 0 on failure (time-out, hung owner
// with SMTO_ABORTIFHUNG, invalid window), with GetLastError telling which.
LResult SendMessageTimeout(HWnd window, DWord message, WParam wParam, LParam lParam, DWord flags,
                           DWord timeoutMs, std::uintptr_t* result);

// A posted message as the pump hands it out.
struct Msg {
  HWnd hwnd = 0;
  DWord message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

// Handles sent messages waiting for this process, then hands out the first
// posted message for the window (0 = any) within [filterMin, filterMax]
// (both 0 = any). WM_QUIT comes when nothing else is queued.
bool PeekMessage(Msg* msg, HWnd window, DWord filterMin, DWord filterMax, DWord removeMsg);
// Waits for a posted message; answers 0 for WM_QUIT, otherwise 1.
int GetMessage(Msg* msg, HWnd window, DWord filterMin, DWord filterMax);
// Waits up to the time-out (0xFFFFFFFF = forever) for a message to arrive,
// handling sent messages meanwhile; true when a posted message is queued.
bool WaitMessage(DWord milliseconds);
LResult DispatchMessage(const Msg& msg);
void PostQuitMessage(int exitCode);

// Timers. A due timer hands out WM_TIMER (wParam = its id, lParam = its
// procedure) from the message pump of the process that set it, when no
// other message is queued for the pump; a timer that fell behind comes once,
// not once per lapsed interval. DispatchMessage calls the timer's procedure
// when it has one, otherwise the window procedure.
using TimerProc = void (*)(HWnd window, DWord message, std::uintptr_t idEvent, DWord time);
// With a window, (window, id) names the timer and setting it again restarts
// it; without one the answer is a new id (or, for an id of a thread timer of
// this process, that timer restarted). The interval is at least 10 ms. 0 on
// failure.
std::uintptr_t SetTimer(HWnd window, std::uintptr_t idEvent, DWord elapseMs, TimerProc proc);
bool KillTimer(HWnd window, std::uintptr_t idEvent);

}  // namespace qb::platform
