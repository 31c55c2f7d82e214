// Real top-level windows and their messages. The window procedures the core
// gives are kept per window; one system procedure hands messages to them.
#include "platform/windows.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <set>

#include "platform/win32/win32_internal.h"

namespace qb::platform {

// WM_COPYDATA passes the caller's record as the system's COPYDATASTRUCT.
static_assert(sizeof(CopyData) == sizeof(COPYDATASTRUCT));
static_assert(offsetof(CopyData, dwData) == offsetof(COPYDATASTRUCT, dwData));
static_assert(offsetof(CopyData, cbData) == offsetof(COPYDATASTRUCT, cbData));
static_assert(offsetof(CopyData, lpData) == offsetof(COPYDATASTRUCT, lpData));

namespace {

using win32::FromHwnd;
using win32::Narrow;
using win32::ToHwnd;
using win32::Wide;

std::mutex g_mutex;
std::map<HWND, WindowProc> g_procs;
std::set<std::wstring> g_classes;

LRESULT CALLBACK SystemProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowProc proc;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_procs.find(hwnd);
    if (it != g_procs.end()) proc = it->second;
    if (message == WM_NCDESTROY && it != g_procs.end()) g_procs.erase(it);
  }
  if (!proc) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_COPYDATA && lParam) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    CopyData copy{cds->dwData, cds->cbData, cds->lpData};
    return proc(FromHwnd(hwnd), message, wParam, reinterpret_cast<LParam>(&copy), &copy);
  }
  return proc(FromHwnd(hwnd), message, wParam, lParam, nullptr);
}

bool EnsureClass(const std::wstring& name) {
  std::lock_guard lock(g_mutex);
  if (g_classes.count(name)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = SystemProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = name.c_str();
  if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  g_classes.insert(name);
  return true;
}

// The system's null-pointer search arguments.
std::wstring OrEmpty(const char* text) { return text ? Wide(text) : std::wstring(); }

void ToMsg(const MSG& in, Msg* out) {
  out->hwnd = FromHwnd(in.hwnd);
  out->message = in.message;
  out->wParam = in.wParam;
  out->lParam = in.lParam;
}

}  // namespace

LResult DefWindowProc(HWnd window, DWord message, WParam wParam, LParam lParam) {
  return ::DefWindowProcW(ToHwnd(window), message, wParam, lParam);
}

HWnd CreateTopLevelWindow(std::string_view className, std::string_view caption) {
  return CreateTopLevelWindow(className, caption, nullptr);
}

HWnd CreateTopLevelWindow(std::string_view className, std::string_view caption, WindowProc proc) {
  std::wstring cls = Wide(className);
  if (!EnsureClass(cls)) return 0;
  HWND hwnd = ::CreateWindowExW(0, cls.c_str(), Wide(caption).c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr,
                                nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return 0;
  if (proc) {
    std::lock_guard lock(g_mutex);
    g_procs[hwnd] = std::move(proc);
  }
  return FromHwnd(hwnd);
}

// A handle that names no window is ERROR_INVALID_WINDOW_HANDLE, as Windows
// answers (Wine answers ERROR_ACCESS_DENIED, taking it for another thread's).
bool DestroyWindow(HWnd window) {
  HWND hwnd = ToHwnd(window);
  if (!::IsWindow(hwnd)) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return ::DestroyWindow(hwnd) != FALSE;
}
bool ShowWindow(HWnd window, int showCommand) {
  const bool wasVisible = ::ShowWindow(ToHwnd(window), showCommand) != FALSE;
  if (showCommand != SW_HIDE && !wasVisible && ::IsWindowVisible(ToHwnd(window))) win32::TopLevelShown(ToHwnd(window));
  return wasVisible;
}
bool IsWindowVisible(HWnd window) { return ::IsWindowVisible(ToHwnd(window)) != FALSE; }
bool IsWindow(HWnd window) { return window != 0 && ::IsWindow(ToHwnd(window)) != FALSE; }
HWnd GetActiveWindow() { return FromHwnd(::GetActiveWindow()); }

HWnd FindWindow(const char* className, const char* windowName) {
  return FindWindowEx(0, 0, className, windowName);
}

HWnd FindWindowEx(HWnd parent, HWnd childAfter, const char* className, const char* windowName) {
  std::wstring cls = OrEmpty(className), name = OrEmpty(windowName);
  return FromHwnd(::FindWindowExW(ToHwnd(parent), ToHwnd(childAfter), className ? cls.c_str() : nullptr,
                                  windowName ? name.c_str() : nullptr));
}

bool EnumWindows(const std::function<bool(HWnd)>& callback) {
  auto thunk = [](HWND hwnd, LPARAM data) -> BOOL {
    return (*reinterpret_cast<const std::function<bool(HWnd)>*>(data))(FromHwnd(hwnd)) ? TRUE : FALSE;
  };
  return ::EnumWindows(thunk, reinterpret_cast<LPARAM>(&callback)) != FALSE;
}

std::string GetClassName(HWnd window) {
  wchar_t buffer[257];
  int n = ::GetClassNameW(ToHwnd(window), buffer, 257);
  return n > 0 ? Narrow(std::wstring_view(buffer, static_cast<std::size_t>(n))) : std::string();
}

std::string GetWindowText(HWnd window) {
  HWND hwnd = ToHwnd(window);
  int length = ::GetWindowTextLengthW(hwnd);
  if (length <= 0) return {};
  std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
  int n = ::GetWindowTextW(hwnd, buffer.data(), length + 1);
  return Narrow(std::wstring_view(buffer.data(), static_cast<std::size_t>(n > 0 ? n : 0)));
}

bool SetWindowText(HWnd window, std::string_view text) {
  return ::SetWindowTextW(ToHwnd(window), Wide(text).c_str()) != FALSE;
}

DWord GetWindowThreadProcessId(HWnd window, DWord* processId) {
  DWORD pid = 0;
  DWORD tid = ::GetWindowThreadProcessId(ToHwnd(window), &pid);
  if (processId) *processId = pid;
  return tid;
}

bool IsHungAppWindow(HWnd window) { return ::IsHungAppWindow(ToHwnd(window)) != FALSE; }

bool PostMessage(HWnd window, DWord message, WParam wParam, LParam lParam) {
  return ::PostMessageW(ToHwnd(window), message, wParam, lParam) != FALSE;
}

LResult SendMessage(HWnd window, DWord message, WParam wParam, LParam lParam) {
  return ::SendMessageW(ToHwnd(window), message, wParam, lParam);
}

LResult SendMessageTimeout(HWnd window, DWord message, WParam wParam, LParam lParam, DWord flags,
                           DWord timeoutMs, std::uintptr_t* result) {
  DWORD_PTR answer = 0;
  LRESULT ok = ::SendMessageTimeoutW(ToHwnd(window), message, wParam, lParam, flags, timeoutMs, &answer);
  if (ok && result) *result = answer;
  return ok;
}


bool PeekMessage(Msg* msg, HWnd window, DWord filterMin, DWord filterMax, DWord removeMsg) {
  MSG m{};
  if (!::PeekMessageW(&m, ToHwnd(window), filterMin, filterMax, removeMsg)) return false;
  if (msg) ToMsg(m, msg);
  return true;
}

int GetMessage(Msg* msg, HWnd window, DWord filterMin, DWord filterMax) {
  MSG m{};
  BOOL r = ::GetMessageW(&m, ToHwnd(window), filterMin, filterMax);
  if (r == -1) return 0;
  if (msg) ToMsg(m, msg);
  return r ? 1 : 0;
}

bool WaitMessage(DWord milliseconds) {
  const ULONGLONG start = ::GetTickCount64();
  while (true) {
    MSG m{};
    // Peeking also handles the messages other threads send.
    if (::PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) return true;
    DWORD wait = INFINITE;
    if (milliseconds != INFINITE) {
      const ULONGLONG elapsed = ::GetTickCount64() - start;
      if (elapsed >= milliseconds) return false;
      wait = static_cast<DWORD>(milliseconds - elapsed);
    }
    ::MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

LResult DispatchMessage(const Msg& msg) {
  MSG m{};
  m.hwnd = ToHwnd(msg.hwnd);
  m.message = msg.message;
  m.wParam = msg.wParam;
  m.lParam = msg.lParam;
  return ::DispatchMessageW(&m);
}

void PostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }

namespace {

// The system calls one procedure for every timer; it hands the call to the
// procedure the core gave for that timer.
std::map<std::pair<HWND, UINT_PTR>, TimerProc> g_timerProcs;

void CALLBACK TimerTrampoline(HWND hwnd, UINT message, UINT_PTR id, DWORD time) {
  TimerProc proc = nullptr;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_timerProcs.find({hwnd, id});
    if (it != g_timerProcs.end()) proc = it->second;
  }
  if (proc) proc(FromHwnd(hwnd), message, id, time);
}

}  // namespace

std::uintptr_t SetTimer(HWnd window, std::uintptr_t idEvent, DWord elapseMs, TimerProc proc) {
  HWND hwnd = ToHwnd(window);
  UINT_PTR id = ::SetTimer(hwnd, idEvent, elapseMs, proc ? TimerTrampoline : nullptr);
  if (id == 0) return 0;
  std::lock_guard lock(g_mutex);
  // A window's timer is named by the id given, a thread timer by the id answered.
  const std::pair<HWND, UINT_PTR> key{hwnd, hwnd ? idEvent : id};
  if (proc) g_timerProcs[key] = proc;
  else g_timerProcs.erase(key);
  return id;
}

bool KillTimer(HWnd window, std::uintptr_t idEvent) {
  HWND hwnd = ToHwnd(window);
  const bool ok = ::KillTimer(hwnd, idEvent) != FALSE;
  std::lock_guard lock(g_mutex);
  g_timerProcs.erase({hwnd, idEvent});
  return ok;
}

}  // namespace qb::platform
