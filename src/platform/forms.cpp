#include "platform/forms.h"

#include <cmath>

#include "platform/ui.h"

namespace qb::platform {
namespace {

TForm* g_mainForm = nullptr;

// How long the modal loop waits for input before it looks at its result
// again (a sent message, such as WM_CLOSE from another process, can set it).
constexpr DWord kModalSliceMs = 100;

int MulDiv(int value, int m, int d) {
  return d == 0 ? value : static_cast<int>(std::lround(static_cast<double>(value) * m / d));
}

constexpr unsigned HighWord(WParam value) { return static_cast<unsigned>((value >> 16) & 0xFFFF); }

}  // namespace

TForm::TForm(TForm* AOwner, std::string_view className) : owner_(AOwner) {
  handle_ = CreateFormWindow(className, "", kFormStyle, kFormExStyle, {0, 0, 320, 240},
                             AOwner ? AOwner->Handle() : 0,
                             [this](HWnd, DWord message, WParam wParam, LParam lParam, const CopyData*) {
                               if (destroying_) return LResult(0);
                               return WndProc(message, wParam, lParam);
                             });
  SetWindowFont(handle_, font_);
}

TForm::~TForm() {
  destroying_ = true;
  if (g_mainForm == this) g_mainForm = nullptr;
  if (handle_) DestroyWindow(handle_);
}

TForm* TForm::MainForm() { return g_mainForm; }
void TForm::SetMainForm(TForm* form) { g_mainForm = form; }

std::string TForm::Caption() const { return GetWindowText(handle_); }
void TForm::SetCaption(std::string_view caption) { SetWindowText(handle_, caption); }

Rect TForm::BoundsRect() const {
  Rect r;
  GetWindowRect(handle_, &r);
  return r;
}

int TForm::ClientWidth() const {
  Rect r;
  GetClientRect(handle_, &r);
  return r.Width();
}

int TForm::ClientHeight() const {
  Rect r;
  GetClientRect(handle_, &r);
  return r.Height();
}

void TForm::SetBounds(int left, int top, int width, int height) {
  SetWindowPos(handle_, kHwndTop, left, top, width, height, swp::kNoZOrder | swp::kNoActivate);
}

void TForm::SetLeft(int left) { SetWindowPos(handle_, kHwndTop, left, Top(), 0, 0, swp::kNoSize | swp::kNoZOrder); }
void TForm::SetTop(int top) { SetWindowPos(handle_, kHwndTop, Left(), top, 0, 0, swp::kNoSize | swp::kNoZOrder); }

void TForm::SetClientWidth(int width) {
  Rect r{0, 0, width, ClientHeight()};
  AdjustWindowRectEx(&r, kFormStyle, false, kFormExStyle);
  SetWindowPos(handle_, kHwndTop, 0, 0, r.Width(), Height(), swp::kNoMove | swp::kNoZOrder);
}

void TForm::SetClientHeight(int height) {
  Rect r{0, 0, ClientWidth(), height};
  AdjustWindowRectEx(&r, kFormStyle, false, kFormExStyle);
  SetWindowPos(handle_, kHwndTop, 0, 0, Width(), r.Height(), swp::kNoMove | swp::kNoZOrder);
}

void TForm::CentreOn(const TForm* on) {
  Rect area = on ? on->BoundsRect()
                 : Rect{0, 0, GetSystemMetrics(sm::kCxScreen), GetSystemMetrics(sm::kCyScreen)};
  SetWindowPos(handle_, kHwndTop, area.left + (area.Width() - Width()) / 2, area.top + (area.Height() - Height()) / 2,
               0, 0, swp::kNoSize | swp::kNoZOrder);
}

void TForm::SetFont(const LogFont& font) {
  font_ = font;
  SetWindowFont(handle_, font_);
}

void TForm::SetColor(ColorRef color) { SetBackgroundColor(handle_, color); }

HWnd TForm::CreateControl(std::string_view className, std::string_view text, DWord style, const Rect& bounds,
                          HWnd parent, int id) {
  HWnd h = platform::CreateControl(className, text, style, bounds, parent ? parent : handle_, id);
  if (h) controls_.push_back({h, std::string(className), style});
  return h;
}

void TForm::SetModalResultOf(HWnd button, int result) { results_[button] = result; }

int TForm::ShowModal() {
  if (!handle_) return mr::kCancel;
  modalResult_ = mr::kNone;
  modal_ = true;
  DoShow();
  SetWindowPos(handle_, kHwndTop, 0, 0, 0, 0, swp::kNoMove | swp::kNoSize | swp::kNoZOrder | swp::kShowWindow);
  while (modalResult_ == mr::kNone) {
    if (!IsWindow(handle_) || ApplicationTerminated()) {
      modalResult_ = mr::kCancel;
      break;
    }
    Msg msg;
    if (!PeekMessage(&msg, 0, 0, 0, pm::kRemove)) {
      WaitMessage(kModalSliceMs);
      continue;
    }
    if (msg.message == wm::kQuit) {
      // The quit belongs to the application's own loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      modalResult_ = mr::kCancel;
      break;
    }
    if (IsChildOrSelf(handle_, msg.hwnd) && PreTranslate(msg)) continue;
    DispatchMessage(msg);
  }
  modal_ = false;
  if (IsWindow(handle_))
    SetWindowPos(handle_, kHwndTop, 0, 0, 0, 0, swp::kNoMove | swp::kNoSize | swp::kNoZOrder | swp::kHideWindow);
  return modalResult_;
}

void TForm::Close() {
  if (modal_) modalResult_ = mr::kCancel;
  else SetWindowPos(handle_, kHwndTop, 0, 0, 0, 0, swp::kNoMove | swp::kNoSize | swp::kNoZOrder | swp::kHideWindow);
}

void TForm::ScaleBy(int M, int D) {
  if (M == D || D == 0) return;
  const int clientWidth = ClientWidth(), clientHeight = ClientHeight();
  for (const auto& c : controls_) {
    Rect r;
    if (!GetWindowRect(c.handle, &r)) continue;
    const int left = MulDiv(r.left, M, D), top = MulDiv(r.top, M, D);
    SetWindowPos(c.handle, kHwndTop, left, top, MulDiv(r.right, M, D) - left, MulDiv(r.bottom, M, D) - top,
                 swp::kNoZOrder | swp::kNoActivate);
  }
  LogFont font = font_;
  font.height = MulDiv(font.height, M, D);
  SetFont(font);
  SetClientWidth(MulDiv(clientWidth, M, D));
  SetClientHeight(MulDiv(clientHeight, M, D));
}

void TForm::KeyDown(Word&, TShiftState) {}
void TForm::KeyPress(char&) {}
void TForm::Clicked(HWnd) {}

bool TForm::DialogKey(Word key) {
  if (key != vk::kReturn) return false;
  for (const auto& c : controls_) {
    if (c.className != kButtonClass || (c.style & bs::kTypeMask) != bs::kDefPushButton) continue;
    if (!IsWindowVisible(c.handle) || (WindowStyle(c.handle) & ws::kDisabled)) continue;
    SendMessage(c.handle, bm::kClick, 0, 0);
    return true;
  }
  return false;
}

LResult TForm::WndProc(DWord message, WParam wParam, LParam lParam) {
  switch (message) {
    case wm::kCommand:
      if (HighWord(wParam) == bn::kClicked) {
        const HWnd control = static_cast<HWnd>(lParam);
        auto it = results_.find(control);
        if (it != results_.end() && it->second != mr::kNone) SetModalResult(it->second);
        Clicked(control);
      }
      return 0;
    case wm::kClose:
      Close();
      return 0;
    case wm::kDestroy:
      handle_ = 0;
      return 0;
    default:
      return DefWindowProc(handle_, message, wParam, lParam);
  }
}

void TForm::NoteModifier(Word key, bool down) {
  TShiftState flag = key == vk::kShift ? ssShift : key == vk::kControl ? ssCtrl : key == vk::kMenu ? ssAlt : 0;
  if (down) shift_ |= flag;
  else shift_ &= ~flag;
}

// Keys meant for the form or its controls: dialog keys first, then the
// form's KeyDown (with key preview, or when the key is the form's own); the
// character a key makes comes next from the queue, to KeyPress likewise.
// True when the key was consumed.
bool TForm::PreTranslate(const Msg& msg) {
  const bool own = msg.hwnd == handle_;
  switch (msg.message) {
    case wm::kKeyDown: {
      Word key = static_cast<Word>(msg.wParam);
      NoteModifier(key, true);
      if (DialogKey(key)) return true;
      TranslateMessage(msg);
      if (KeyPreview || own) {
        KeyDown(key, shift_);
        if (key == 0) return true;
      }
      return false;
    }
    case wm::kKeyUp:
      NoteModifier(static_cast<Word>(msg.wParam), false);
      return false;
    case wm::kChar: {
      char key = static_cast<char>(msg.wParam);
      if (KeyPreview || own) {
        KeyPress(key);
        if (key == 0) return true;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace qb::platform
