#pragma once
// The platform's form class: a top-level window with a dialog border that
// holds controls (platform/controls.h), shown modally with a message loop of
// its own. What it adds to the bare windows is what the suite's small
// dialogs rely on: a modal result that ends the loop, buttons that set it,
// Enter pressing the visible default button, key preview, a show
// notification, scaling, and centring.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls.h"
#include "platform/windows.h"

namespace qb::platform {

// Modal results; where Win32 has a dialog id, the same number.
namespace mr {
constexpr int kNone = 0;
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kAbort = 3;
constexpr int kRetry = 4;
constexpr int kIgnore = 5;
constexpr int kYes = 6;
constexpr int kNo = 7;
constexpr int kClose = 8;
constexpr int kHelp = 9;
constexpr int kTryAgain = 10;
constexpr int kContinue = 11;
constexpr int kAll = 12;
constexpr int kNoToAll = 13;
constexpr int kYesToAll = 14;
}  // namespace mr

using Word = std::uint16_t;
// Modifier keys held with a key.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;

class TForm {
 public:
  // Creates the (hidden) window.
  explicit TForm(TForm* AOwner, std::string_view className = "TForm");
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  HWnd Handle() const { return handle_; }
  TForm* Owner() const { return owner_; }
  // The application's main form (none until one is named, and none once it is gone).
  static TForm* MainForm();
  static void SetMainForm(TForm* form);

  std::string Caption() const;
  void SetCaption(std::string_view caption);

  // Window rectangle in screen coordinates; the client area inside the frame.
  Rect BoundsRect() const;
  int Left() const { return BoundsRect().left; }
  int Top() const { return BoundsRect().top; }
  int Width() const { return BoundsRect().Width(); }
  int Height() const { return BoundsRect().Height(); }
  int ClientWidth() const;
  int ClientHeight() const;
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left);
  void SetTop(int top);
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  // Centres the form on another form, or on the screen when `on` is null.
  void CentreOn(const TForm* on);

  // The font and background of the form; controls use them unless given their own.
  const LogFont& Font() const { return font_; }
  void SetFont(const LogFont& font);
  void SetColor(ColorRef color);

  // With key preview the form's KeyDown and KeyPress see every key meant
  // for its controls first.
  bool KeyPreview = false;

  int ModalResult() const { return modalResult_; }
  // While shown modally, a result other than kNone ends the modal loop.
  void SetModalResult(int result) { modalResult_ = result; }
  bool Modal() const { return modal_; }
  // Shows the form, runs its message loop until a modal result is set (or
  // the window goes, or the application is asked to quit: kCancel), hides it
  // and answers the result.
  int ShowModal();
  // A modal form ends with kCancel; another one is hidden.
  void Close();

  // Scales the client area, the controls' places and sizes and the font by M / D.
  void ScaleBy(int M, int D);

  // Creates a control in the form (parent 0) or in one of its panels; the
  // form scales it with itself.
  HWnd CreateControl(std::string_view className, std::string_view text, DWord style, const Rect& bounds,
                     HWnd parent = 0, int id = 0);
  // A button that, when clicked, sets the form's modal result.
  void SetModalResultOf(HWnd button, int result);

 protected:
  // Before the window is shown.
  virtual void DoShow() {}
  // A key went down; setting key to 0 consumes it.
  virtual void KeyDown(Word& key, TShiftState shift);
  // A character was typed; setting key to 0 consumes it.
  virtual void KeyPress(char& key);
  // Enter, Escape, Tab and the like, before KeyDown; true when handled. The
  // form's own: Enter clicks the visible default button.
  virtual bool DialogKey(Word key);
  // A control reported a click (after its modal result, if any, was set).
  virtual void Clicked(HWnd control);
  virtual LResult WndProc(DWord message, WParam wParam, LParam lParam);

 private:
  struct Control {
    HWnd handle = 0;
    std::string className;
    DWord style = 0;
  };
  bool PreTranslate(const Msg& msg);
  void NoteModifier(Word key, bool down);

  HWnd handle_ = 0;
  TForm* owner_ = nullptr;
  LogFont font_{"Segoe UI", -12, 400};
  int modalResult_ = mr::kNone;
  bool modal_ = false;
  bool destroying_ = false;
  TShiftState shift_ = 0;
  std::vector<Control> controls_;
  std::map<HWnd, int> results_;
};

// The window style of a form: popup window with a title bar, system menu and
// a dialog border.
constexpr DWord kFormStyle = ws::kPopup | ws::kCaption | ws::kSysMenu;
constexpr DWord kFormExStyle = ws_ex::kDlgModalFrame | ws_ex::kControlParent;

}  // namespace qb::platform
