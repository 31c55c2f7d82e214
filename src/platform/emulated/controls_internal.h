#pragma once
// How the emulated desktop and the controls module share work. Controls live
// only in the process that made them: their handles come from a range of
// their own, so the desktop passes any handle in it straight to the controls
// module instead of looking in the window table.
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls.h"
#include "platform/windows.h"

namespace qb::platform::emu {

constexpr HWnd kFirstControlHandle = 0x80000000u;
constexpr HWnd kLastControlHandle = 0xFFFEFFFFu;
inline bool IsControlHandle(HWnd window) {
  return window >= kFirstControlHandle && window <= kLastControlHandle;
}

// Answered by the controls module for control handles.
bool ControlExists(HWnd control);
bool ControlVisible(HWnd control);
bool ShowControl(HWnd control, bool show);  // answers whether it was visible
bool DestroyControl(HWnd control);
std::string ControlClass(HWnd control);
// The child controls of a form or control of this process, in creation order.
std::vector<HWnd> ControlChildren(HWnd parent);
std::string ControlText(HWnd control);
bool SetControlText(HWnd control, std::string_view text);
LResult CallControl(HWnd control, DWord message, WParam wParam, LParam lParam);
// A top-level window of this process was shown (the emulated user may answer it).
void TopLevelShown(HWnd window);

// Answered by the desktop: the calling process's message queue.
void QueueMessage(const Msg& msg, bool atFront);
void SetWindowError(Long code);

// Answered by the message-box module.
void AppendMessageLog(std::string_view caption, std::string_view text, DWord type, int answer, HWnd owner);

}  // namespace qb::platform::emu
