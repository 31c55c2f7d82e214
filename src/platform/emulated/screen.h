#pragma once
// The emulated host's screen, for tools and tests: pictures of windows and
// input from outside, as a person at the machine would give it. Windows of
// any process on the host can be drawn and typed into.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace qb::platform::emu {

// The WM_COPYDATA tag by which a form is asked to draw itself into the PNG
// file named by the data (an absolute path); it answers 1 when it did.
constexpr std::uintptr_t kSnapshotRequest = 0x4E534251;  // "QBSN"

// Draws a form of any process with its controls, frame and title bar into a
// PNG file of the window's size. False with *error set when the window does
// not exist, has no controls, or does not answer within 5 s.
bool SnapshotWindow(HWnd window, const std::filesystem::path& png, std::string* error);

// Types keys into a window of any process, as keyboard input to it: each
// key goes down and up (WM_KEYDOWN, WM_KEYUP; the window's message loop
// makes the characters). KEYS: letters (either case), digits and spaces
// stand for their keys; {ENTER}, {ESC}, {TAB}, {SPACE} and {BACKSPACE} for
// those keys. False with *error set for a key that cannot be typed or a
// window that does not exist; nothing is sent then. Keys typed after a key
// closed the window are dropped.
bool SendKeys(HWnd window, std::string_view keys, std::string* error);

// Clicks the left mouse button at a point of the window's client area; the
// form passes the click to the control under the point.
bool SendClick(HWnd window, int x, int y);

// The installed font family that stands in for a Windows face ("Segoe UI"
// is drawn in Open Sans).
std::string FontFamilyFor(std::string_view face);

}  // namespace qb::platform::emu
