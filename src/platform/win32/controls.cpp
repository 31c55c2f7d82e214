// Forms and controls as real windows: forms and panels are window classes of
// this backend, static text and buttons the system's own classes. Fonts and
// colours are kept per window and handed to the system when it draws.
#include "platform/controls.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/shared/message_box_script.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/windows.h"
#include "platform/win32/win32_internal.h"

namespace qb::platform {

namespace {

using win32::FromHwnd;
using win32::Narrow;
using win32::ToHwnd;
using win32::Wide;

struct WindowLook {
  bool hasFont = false;
  LogFont font;
  HFONT hfont = nullptr;
  bool hasColor = false;
  ColorRef color = 0;
  HBRUSH brush = nullptr;
  bool hotTracking = false;
};

std::mutex g_mutex;
std::map<HWND, WindowProc> g_formProcs;
std::map<HWND, WindowLook> g_looks;
std::set<std::wstring> g_formClasses;

HFONT MakeFont(const LogFont& font) {
  LOGFONTW lf{};
  lf.lfHeight = font.height;
  lf.lfWeight = font.weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  std::wstring face = Wide(font.faceName);
  face.resize(std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return ::CreateFontIndirectW(&lf);
}

void Forget(HWND hwnd) {
  std::lock_guard lock(g_mutex);
  auto it = g_looks.find(hwnd);
  if (it == g_looks.end()) return;
  if (it->second.hfont) ::DeleteObject(it->second.hfont);
  if (it->second.brush) ::DeleteObject(it->second.brush);
  g_looks.erase(it);
}

// The brush a window's background is painted with: its own colour, else its
// parent's, else the system's button face.
HBRUSH BackgroundBrush(HWND hwnd) {
  std::lock_guard lock(g_mutex);
  for (HWND w = hwnd; w; w = ::GetParent(w)) {
    auto it = g_looks.find(w);
    if (it != g_looks.end() && it->second.brush) return it->second.brush;
    if (!(::GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) break;
  }
  return ::GetSysColorBrush(COLOR_BTNFACE);
}

COLORREF BackgroundColor(HWND hwnd) {
  std::lock_guard lock(g_mutex);
  for (HWND w = hwnd; w; w = ::GetParent(w)) {
    auto it = g_looks.find(w);
    if (it != g_looks.end() && it->second.hasColor) return it->second.color;
    if (!(::GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) break;
  }
  return ::GetSysColor(COLOR_BTNFACE);
}

// What forms and panels do for their controls before the core sees a message.
bool ContainerMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HWND control = reinterpret_cast<HWND>(lParam);
      HDC dc = reinterpret_cast<HDC>(wParam);
      ::SetBkColor(dc, BackgroundColor(control));
      *result = reinterpret_cast<LRESULT>(BackgroundBrush(control));
      return true;
    }
    case WM_ERASEBKGND: {
      RECT r;
      ::GetClientRect(hwnd, &r);
      ::FillRect(reinterpret_cast<HDC>(wParam), &r, BackgroundBrush(hwnd));
      *result = 1;
      return true;
    }
    default:
      return false;
  }
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (ContainerMessage(hwnd, message, wParam, lParam, &result)) return result;
  WindowProc proc;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_formProcs.find(hwnd);
    if (it != g_formProcs.end()) proc = it->second;
  }
  if (message == WM_NCDESTROY) {
    {
      std::lock_guard lock(g_mutex);
      g_formProcs.erase(hwnd);
    }
    Forget(hwnd);
  }
  if (!proc) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_COPYDATA && lParam) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    CopyData copy{cds->dwData, cds->cbData, cds->lpData};
    return proc(FromHwnd(hwnd), message, wParam, reinterpret_cast<LParam>(&copy), &copy);
  }
  return proc(FromHwnd(hwnd), message, wParam, lParam, nullptr);
}

// A panel: a plain container that passes its controls' commands on.
LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (ContainerMessage(hwnd, message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_COMMAND:
      return ::SendMessageW(::GetParent(hwnd), message, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      if (::GetWindowLongW(hwnd, GWL_STYLE) & ps::kTopLine) {
        RECT r;
        ::GetClientRect(hwnd, &r);
        r.bottom = r.top + 1;
        ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNSHADOW));
      }
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCDESTROY:
      Forget(hwnd);
      break;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

bool EnsureClass(const std::wstring& name, WNDPROC proc) {
  std::lock_guard lock(g_mutex);
  if (g_formClasses.count(name)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = name.c_str();
  if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  g_formClasses.insert(name);
  return true;
}

// The font a window draws in: its own, else its parent's.
bool FontOf(HWND hwnd, LogFont* font, HFONT* hfont) {
  std::lock_guard lock(g_mutex);
  for (HWND w = hwnd; w; w = ::GetParent(w)) {
    auto it = g_looks.find(w);
    if (it != g_looks.end() && it->second.hasFont) {
      if (font) *font = it->second.font;
      if (hfont) *hfont = it->second.hfont;
      return true;
    }
    if (!(::GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) break;
  }
  return false;
}

}  // namespace

ColorRef GetSysColor(int index) { return ::GetSysColor(index); }
int GetSystemMetrics(int index) { return ::GetSystemMetrics(index); }

Rect CalcTextRect(const LogFont& font, std::string_view text, Long width, DWord format) {
  Rect out;
  HDC dc = ::GetDC(nullptr);
  if (!dc) return out;
  HFONT hfont = MakeFont(font);
  HGDIOBJ old = ::SelectObject(dc, hfont);
  if (text.empty()) {
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    out.bottom = tm.tmHeight;
  } else {
    std::wstring wide = Wide(text);
    RECT r{0, 0, width, 0};
    ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, format | DT_CALCRECT);
    out = Rect{r.left, r.top, r.right, r.bottom};
  }
  ::SelectObject(dc, old);
  ::DeleteObject(hfont);
  ::ReleaseDC(nullptr, dc);
  return out;
}

HWnd CreateFormWindow(std::string_view className, std::string_view caption, DWord style, DWord exStyle,
                      const Rect& bounds, HWnd owner, WindowProc proc) {
  std::wstring cls = Wide(className);
  if (!EnsureClass(cls, FormProc)) return 0;
  HWND hwnd = ::CreateWindowExW(exStyle, cls.c_str(), Wide(caption).c_str(), style & ~WS_VISIBLE, bounds.left,
                                bounds.top, bounds.Width(), bounds.Height(), ToHwnd(owner), nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return 0;
  if (proc) {
    std::lock_guard lock(g_mutex);
    g_formProcs[hwnd] = std::move(proc);
  }
  return FromHwnd(hwnd);
}

namespace {

// What an unattended person sees of a dialog: its visible, enabled push
// buttons and its static texts, in the order they were made (the order of
// the children, depth first).
struct DialogContent {
  std::vector<int> buttons;
  std::vector<HWND> buttonWindows;
  int defaultId = 0;
  std::string text;
};

void Collect(HWND parent, DialogContent* content) {
  for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const LONG style = ::GetWindowLongW(child, GWL_STYLE);
    // The window's own flag: the dialog around it is not visible yet to IsWindowVisible.
    if (!(style & WS_VISIBLE)) continue;
    wchar_t cls[32] = {};
    ::GetClassNameW(child, cls, 32);
    const std::string className = Narrow(cls);
    if (SameTextI(className, kStaticClass)) {
      content->text += (content->text.empty() ? "" : "\n") + GetWindowText(FromHwnd(child));
    }
    const LONG type = style & BS_TYPEMASK;
    if (SameTextI(className, kButtonClass) && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) &&
        !(style & WS_DISABLED)) {
      content->buttons.push_back(::GetDlgCtrlID(child));
      content->buttonWindows.push_back(child);
      if (type == BS_DEFPUSHBUTTON && !content->defaultId) content->defaultId = ::GetDlgCtrlID(child);
    }
    Collect(child, content);
  }
}

void PostKey(HWND hwnd, WPARAM key) {
  ::PostMessageW(hwnd, WM_KEYDOWN, key, 1);
  ::PostMessageW(hwnd, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

}  // namespace

namespace win32 {

void TopLevelShown(HWND hwnd) {
  if (reinterpret_cast<WNDPROC>(::GetClassLongPtrW(hwnd, GCLP_WNDPROC)) != FormProc) return;
  if (!(::GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME)) return;
  bool scripted = false;
  const int answer = shared::NextScriptedAnswer(&scripted);
  if (!scripted) return;
  DialogContent content;
  Collect(hwnd, &content);
  const shared::DialogAnswer choice = shared::ChooseDialogAnswer(content.buttons, content.defaultId, answer);
  switch (choice.key) {
    case shared::DialogAnswer::kButton: {
      const auto at = std::find(content.buttons.begin(), content.buttons.end(), choice.result);
      ::PostMessageW(content.buttonWindows[static_cast<std::size_t>(at - content.buttons.begin())], BM_CLICK, 0, 0);
      break;
    }
    case shared::DialogAnswer::kEscape: PostKey(hwnd, VK_ESCAPE); break;
    case shared::DialogAnswer::kEnter: PostKey(hwnd, VK_RETURN); break;
  }
  LogAnsweredBox("Dialog",
                 {GetWindowText(FromHwnd(hwnd)), content.text, shared::BoxTypeForButtons(content.buttons), choice.result,
                  FromHwnd(::GetWindow(hwnd, GW_OWNER))},
                 true);
}

}  // namespace win32

// A form or a panel of this backend: the windows that hold controls.
bool IsContainer(HWND hwnd) {
  const auto proc = reinterpret_cast<WNDPROC>(::GetClassLongPtrW(hwnd, GCLP_WNDPROC));
  return proc == FormProc || proc == PanelProc;
}

HWnd CreateControl(std::string_view className, std::string_view text, DWord style, const Rect& bounds, HWnd parent,
                   int id) {
  // Only the interface's classes, and only in a form or a panel: the system
  // would make any class it knows, in any window.
  std::string_view known;
  for (std::string_view name : {kStaticClass, kButtonClass, kPanelClass})
    if (SameTextI(className, name)) known = name;
  if (known.empty()) {
    ::SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return 0;
  }
  HWND parentWindow = ToHwnd(parent);
  if (!::IsWindow(parentWindow)) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!IsContainer(parentWindow)) {
    ::SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return 0;
  }
  std::wstring cls = Wide(known);
  if (known == kPanelClass && !EnsureClass(cls, PanelProc)) return 0;
  HWND hwnd = ::CreateWindowExW(0, cls.c_str(), Wide(text).c_str(), style | WS_CHILD, bounds.left, bounds.top,
                                bounds.Width(), bounds.Height(), parentWindow,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                                nullptr);
  if (!hwnd) return 0;
  HFONT hfont = nullptr;
  if (FontOf(hwnd, nullptr, &hfont) && hfont)
    ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(hfont), FALSE);
  return FromHwnd(hwnd);
}

bool SetWindowPos(HWnd window, HWnd insertAfter, int x, int y, int cx, int cy, DWord flags) {
  HWND hwnd = ToHwnd(window);
  const bool wasVisible = (::GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
  if (!::SetWindowPos(hwnd, ToHwnd(insertAfter), x, y, cx, cy, flags)) return false;
  if ((flags & SWP_SHOWWINDOW) && !wasVisible) win32::TopLevelShown(hwnd);
  return true;
}

bool GetWindowRect(HWnd window, Rect* rect) {
  HWND hwnd = ToHwnd(window);
  RECT r;
  if (!::GetWindowRect(hwnd, &r)) return false;
  if (::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)
    ::MapWindowPoints(nullptr, ::GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  if (rect) *rect = Rect{r.left, r.top, r.right, r.bottom};
  return true;
}

bool GetClientRect(HWnd window, Rect* rect) {
  RECT r;
  if (!::GetClientRect(ToHwnd(window), &r)) return false;
  if (rect) *rect = Rect{r.left, r.top, r.right, r.bottom};
  return true;
}

bool AdjustWindowRectEx(Rect* rect, DWord style, bool menu, DWord exStyle) {
  if (!rect) return false;
  RECT r{rect->left, rect->top, rect->right, rect->bottom};
  if (!::AdjustWindowRectEx(&r, style, menu ? TRUE : FALSE, exStyle)) return false;
  *rect = Rect{r.left, r.top, r.right, r.bottom};
  return true;
}

DWord WindowStyle(HWnd window) { return static_cast<DWord>(::GetWindowLongW(ToHwnd(window), GWL_STYLE)); }

bool ChangeWindowStyle(HWnd window, DWord remove, DWord add) {
  HWND hwnd = ToHwnd(window);
  if (!::IsWindow(hwnd)) return false;
  const DWord style = (WindowStyle(window) & ~remove) | add;
  ::SetLastError(0);
  if (::SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(style)) == 0 && ::GetLastError() != 0) return false;
  // Frame bits take effect once the frame is recomputed.
  ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  ::InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

HWnd GetParent(HWnd window) {
  HWND hwnd = ToHwnd(window);
  // Windows answers a top-level window's owner; here a form has no parent.
  if (!(::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) return 0;
  return FromHwnd(::GetParent(hwnd));
}

int GetDlgCtrlID(HWnd window) { return ::GetDlgCtrlID(ToHwnd(window)); }

bool SetWindowFont(HWnd window, const LogFont& font) {
  HWND hwnd = ToHwnd(window);
  if (!::IsWindow(hwnd)) return false;
  HFONT hfont = MakeFont(font);
  if (!hfont) return false;
  HFONT old = nullptr;
  {
    std::lock_guard lock(g_mutex);
    WindowLook& look = g_looks[hwnd];
    old = look.hfont;
    look.hasFont = true;
    look.font = font;
    look.hfont = hfont;
  }
  ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(hfont), TRUE);
  // Controls without a font of their own follow their parent's.
  for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    bool own = false;
    {
      std::lock_guard lock(g_mutex);
      auto it = g_looks.find(child);
      own = it != g_looks.end() && it->second.hasFont;
    }
    if (!own) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(hfont), TRUE);
  }
  if (old) ::DeleteObject(old);
  return true;
}

bool GetWindowFont(HWnd window, LogFont* font) {
  HWND hwnd = ToHwnd(window);
  if (!::IsWindow(hwnd)) return false;
  return FontOf(hwnd, font, nullptr);
}

bool SetBackgroundColor(HWnd window, ColorRef color) {
  HWND hwnd = ToHwnd(window);
  if (!::IsWindow(hwnd)) return false;
  HBRUSH brush = ::CreateSolidBrush(color);
  HBRUSH old = nullptr;
  {
    std::lock_guard lock(g_mutex);
    WindowLook& look = g_looks[hwnd];
    old = look.brush;
    look.hasColor = true;
    look.color = color;
    look.brush = brush;
  }
  if (old) ::DeleteObject(old);
  ::InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

bool SetHotTracking(HWnd window, bool on) {
  HWND hwnd = ToHwnd(window);
  if (!::IsWindow(hwnd)) return false;
  // Themed buttons highlight under the mouse by themselves; the mark keeps the choice.
  std::lock_guard lock(g_mutex);
  g_looks[hwnd].hotTracking = on;
  return true;
}

bool SetFocusRectangle(HWnd window, bool on) {
  HWND hwnd = ToHwnd(window);
  if (!::IsWindow(hwnd)) return false;
  ::SendMessageW(hwnd, WM_UPDATEUISTATE, MAKEWPARAM(on ? UIS_CLEAR : UIS_SET, UISF_HIDEFOCUS), 0);
  return true;
}

HWnd SetFocus(HWnd window) { return FromHwnd(::SetFocus(ToHwnd(window))); }
HWnd GetFocus() { return FromHwnd(::GetFocus()); }

bool TranslateMessage(const Msg& msg) {
  MSG m{};
  m.hwnd = ToHwnd(msg.hwnd);
  m.message = msg.message;
  m.wParam = msg.wParam;
  m.lParam = msg.lParam;
  return ::TranslateMessage(&m) != FALSE;
}

bool IsChildOrSelf(HWnd parent, HWnd window) {
  if (parent == 0 || window == 0) return false;
  return parent == window || ::IsChild(ToHwnd(parent), ToHwnd(window)) != FALSE;
}

}  // namespace qb::platform
