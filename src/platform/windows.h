#pragma once
// Top-level windows and window messages. On the emulated host the top-level
// windows of every process form one desktop kept in the host root (class
// name, 32-bit handle, owner process, creation order); messages cross
// processes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace qb::platform {

// Creates a top-level window of this process on the desktop.
HWnd CreateTopLevelWindow(std::string_view className, std::string_view caption);
bool DestroyWindow(HWnd window);
bool ShowWindow(HWnd window, int showCommand);  // a shown window becomes the active one
bool IsWindowVisible(HWnd window);
bool IsWindow(HWnd window);
// The calling thread's active window (0 when none).
HWnd GetActiveWindow();

}  // namespace qb::platform
