#pragma once
// Helpers every source of the Win32 backend shares: UTF-8 <-> UTF-16 at the
// call, handle guards, the system's error text.
#include "platform/win32/windows_sdk.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qb::platform {
struct Acl;
namespace shared {
struct LoggedMessage;
}
}  // namespace qb::platform

namespace qb::platform::win32 {

// UTF-16 for a Win32 call (invalid UTF-8 becomes U+FFFD, as everywhere else).
std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view text);
inline std::string Narrow(const wchar_t* text) { return text ? Narrow(std::wstring_view(text)) : std::string(); }

// Closes a kernel handle at the end of a scope.
class HandleGuard {
 public:
  explicit HandleGuard(HANDLE h = nullptr) : h_(h) {}
  ~HandleGuard() { Reset(); }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ && h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void Reset(HANDLE h = nullptr) {
    if (valid()) ::CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_;
};

// Window handles are 32-bit values that Windows sign-extends in a 64-bit process.
inline HWND ToHwnd(std::uint32_t window) {
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(window)));
}
inline std::uint32_t FromHwnd(HWND window) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

// A real ACL (LocalAlloc'ed; free with LocalFree) from the interface's list;
// null with *rc set when it cannot be made.
PACL MakeAcl(const Acl& dacl, std::int32_t* rc);

// A Windows path for the long-path-aware wide calls: forward slashes as
// backslashes, nothing else changed.
std::wstring WidePath(std::string_view path);

// An answered box: on standard error as "<kind>: caption<TAB>text" when no
// person answered it (unattended), and appended to the message log file that
// QB_MSGBOX_LOG names, if any.
void LogAnsweredBox(const char* kind, const shared::LoggedMessage& message, bool unattended);

// A top-level window has just been shown. An unattended run (a message-box
// script set) answers a modal dialog of this backend's forms at once, as a
// person would: it presses the button of the scripted answer, else Escape or
// Enter (see shared::ChooseDialogAnswer), and logs the dialog like a box.
void TopLevelShown(HWND hwnd);

}  // namespace qb::platform::win32
