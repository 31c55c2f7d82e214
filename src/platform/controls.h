#pragma once
// Forms and their child controls: what the suite's small dialogs are built
// from. Win32 terms throughout: a form is a top-level window with a frame, a
// control is a child window of a stock class (static text, button) or of the
// panel class; both are HWNDs, styled with WS_/SS_/BS_ bits, placed with
// SetWindowPos in the parent's client coordinates, and they talk through
// window messages (WM_COMMAND/BN_CLICKED to the parent, BM_GETCHECK, ...).
//
// Controls belong to the thread that created their form. Besides the
// functions below, the window functions of platform/windows.h (ShowWindow,
// IsWindowVisible, GetWindowText, SetWindowText, SendMessage, DestroyWindow,
// DispatchMessage) accept control handles as they do on Windows.
#include <string>
#include <string_view>

#include "platform/win_types.h"
#include "platform/windows.h"

namespace qb::platform {

// COLORREF: 0x00BBGGRR.
using ColorRef = DWord;
constexpr ColorRef Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

struct Rect {
  Long left = 0;
  Long top = 0;
  Long right = 0;
  Long bottom = 0;
  Long Width() const { return right - left; }
  Long Height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Window classes of the control set.
inline constexpr char kStaticClass[] = "Static";  // text; SS_LEFT wraps at word breaks
inline constexpr char kButtonClass[] = "Button";  // push button, check box
inline constexpr char kPanelClass[] = "QbPanel";  // a container; passes WM_COMMAND on to its parent

// Window styles.
namespace ws {
constexpr DWord kPopup = 0x80000000;
constexpr DWord kChild = 0x40000000;
constexpr DWord kVisible = 0x10000000;
constexpr DWord kDisabled = 0x08000000;
constexpr DWord kCaption = 0x00C00000;  // title bar (WS_BORDER | WS_DLGFRAME)
constexpr DWord kBorder = 0x00800000;
constexpr DWord kDlgFrame = 0x00400000;
constexpr DWord kSysMenu = 0x00080000;
constexpr DWord kTabStop = 0x00010000;
}  // namespace ws
namespace ws_ex {
constexpr DWord kDlgModalFrame = 0x00000001;
constexpr DWord kTopmost = 0x00000008;
constexpr DWord kControlParent = 0x00010000;
}  // namespace ws_ex
// Static control styles.
namespace ss {
constexpr DWord kLeft = 0x0;     // left-aligned, wrapping at word breaks
constexpr DWord kCenter = 0x1;   // each line centred, wrapping at word breaks
constexpr DWord kNoPrefix = 0x80;  // '&' is shown, not taken as an accelerator mark
}  // namespace ss
// Button styles.
namespace bs {
constexpr DWord kPushButton = 0x0;
constexpr DWord kDefPushButton = 0x1;  // pressed by Enter in its dialog
constexpr DWord kAutoCheckBox = 0x3;   // toggles itself when clicked
constexpr DWord kTypeMask = 0xF;
constexpr DWord kFlat = 0x8000;
}  // namespace bs
// Panel styles (the panel class's own bits).
namespace ps {
constexpr DWord kTopLine = 0x0001;  // a single border line along the top edge
}  // namespace ps

namespace wm {
constexpr DWord kSetFont = 0x0030;
constexpr DWord kKeyDown = 0x0100;
constexpr DWord kKeyUp = 0x0101;
constexpr DWord kChar = 0x0102;
constexpr DWord kSysKeyDown = 0x0104;
constexpr DWord kSysKeyUp = 0x0105;
constexpr DWord kCommand = 0x0111;
constexpr DWord kMouseMove = 0x0200;
constexpr DWord kLButtonDown = 0x0201;
constexpr DWord kLButtonUp = 0x0202;
}  // namespace wm
// Button messages and notifications; check states.
namespace bm {
constexpr DWord kGetCheck = 0x00F0;
constexpr DWord kSetCheck = 0x00F1;
constexpr DWord kClick = 0x00F5;
}  // namespace bm
namespace bn {
constexpr DWord kClicked = 0;
}  // namespace bn
namespace bst {
constexpr WParam kUnchecked = 0;
constexpr WParam kChecked = 1;
}  // namespace bst

// Virtual-key codes; letters and digits are their upper-case ASCII codes.
namespace vk {
constexpr DWord kBack = 0x08;
constexpr DWord kTab = 0x09;
constexpr DWord kReturn = 0x0D;
constexpr DWord kShift = 0x10;
constexpr DWord kControl = 0x11;
constexpr DWord kMenu = 0x12;
constexpr DWord kEscape = 0x1B;
constexpr DWord kSpace = 0x20;
}  // namespace vk

// SetWindowPos.
constexpr HWnd kHwndTop = 0;
constexpr HWnd kHwndTopMost = 0xFFFFFFFF;    // (HWND)-1
constexpr HWnd kHwndNoTopMost = 0xFFFFFFFE;  // (HWND)-2
namespace swp {
constexpr DWord kNoSize = 0x0001;
constexpr DWord kNoMove = 0x0002;
constexpr DWord kNoZOrder = 0x0004;
constexpr DWord kNoActivate = 0x0010;
constexpr DWord kShowWindow = 0x0040;
constexpr DWord kHideWindow = 0x0080;
}  // namespace swp

// GetSysColor indexes and GetSystemMetrics indexes.
namespace color {
constexpr int kWindow = 5;
constexpr int kWindowText = 8;
constexpr int kBtnFace = 15;
constexpr int kBtnShadow = 16;
constexpr int kBtnText = 18;
}  // namespace color
namespace sm {
constexpr int kCxScreen = 0;
constexpr int kCyScreen = 1;
constexpr int kCyCaption = 4;
constexpr int kCxFixedFrame = 7;
constexpr int kCyFixedFrame = 8;
}  // namespace sm
ColorRef GetSysColor(int index);
int GetSystemMetrics(int index);

// A font as LOGFONT describes it: a negative height is the character height
// in pixels (-12 is 9 points at 96 dpi), a positive one the cell height.
struct LogFont {
  std::string faceName;
  Long height = 0;
  Long weight = 400;
  friend bool operator==(const LogFont&, const LogFont&) = default;
};

// DrawText format flags the measuring function understands.
namespace dt {
constexpr DWord kLeft = 0x0000;
constexpr DWord kCenter = 0x0001;
constexpr DWord kSingleLine = 0x0020;
constexpr DWord kWordBreak = 0x0010;
constexpr DWord kNoPrefix = 0x0800;
}  // namespace dt
// DrawText with DT_CALCRECT: the rectangle the text takes in the font, from
// (0, 0); with DT_WORDBREAK lines break at words to fit `width`, and line
// breaks in the text start new lines. An empty text takes one line's height
// and no width.
Rect CalcTextRect(const LogFont& font, std::string_view text, Long width, DWord format);

// Creates a hidden top-level window with the given frame style, owned by
// `owner` (0 = none), its window rectangle `bounds` in screen coordinates.
// The procedure gets the form's messages, WM_COMMAND from its controls
// included. 0 on failure (GetLastError tells why).
HWnd CreateFormWindow(std::string_view className, std::string_view caption, DWord style, DWord exStyle,
                      const Rect& bounds, HWnd owner, WindowProc proc);
// Creates a control of kStaticClass, kButtonClass or kPanelClass (style
// WS_CHILD plus the class's bits) in `parent` (a form or a panel), at
// `bounds` in the parent's client coordinates. Controls draw in the font
// and colours given below, their parent's until set. Destroyed with their form.
HWnd CreateControl(std::string_view className, std::string_view text, DWord style, const Rect& bounds,
                   HWnd parent, int id);

// Moves, sizes, shows or hides a form or control, and for forms changes the
// z-order (kHwndTop, kHwndNoTopMost); flags as in Win32.
bool SetWindowPos(HWnd window, HWnd insertAfter, int x, int y, int cx, int cy, DWord flags);
// The window rectangle: screen coordinates for a form, the parent's client
// coordinates for a control.
bool GetWindowRect(HWnd window, Rect* rect);
// The client area, from (0, 0).
bool GetClientRect(HWnd window, Rect* rect);
// Grows a client rectangle into the window rectangle of a form of that style.
bool AdjustWindowRectEx(Rect* rect, DWord style, bool menu, DWord exStyle);
// The style bits of a form or control (GetWindowLong with GWL_STYLE), and a
// change of them (SetWindowLong): `remove` cleared, then `add` set.
DWord WindowStyle(HWnd window);
bool ChangeWindowStyle(HWnd window, DWord remove, DWord add);
HWnd GetParent(HWnd window);
// The control id given at creation (0 for a form).
int GetDlgCtrlID(HWnd window);

// The font a window and its controls draw text in (WM_SETFONT), and colours:
// the background of a form, panel or static control, the face of a button.
bool SetWindowFont(HWnd window, const LogFont& font);
bool GetWindowFont(HWnd window, LogFont* font);
bool SetBackgroundColor(HWnd window, ColorRef color);
// Buttons and check boxes: highlighted while under the mouse (hot tracking);
// focus rectangle drawn or not.
bool SetHotTracking(HWnd window, bool on);
bool SetFocusRectangle(HWnd window, bool on);

// The keyboard focus of the calling thread's windows.
HWnd SetFocus(HWnd window);
HWnd GetFocus();
// Posts WM_CHAR for a WM_KEYDOWN that stands for a character (letters
// without shift as lower case, digits, space, Enter, Escape, Tab,
// Backspace) to the key's window; the keyboard's next input comes after it
// (a message posted before it may come first). True for every key message
// (WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP), a character or not.
bool TranslateMessage(const Msg& msg);
// Whether `window` is `parent` or lies inside it.
bool IsChildOrSelf(HWnd parent, HWnd window);

}  // namespace qb::platform
