#pragma once
// The suite's own message dialog: a wrapping text above one of six button
// sets, with an optional "Do not show this message again" check box.
//
// The model (button sets, layout numbers, keys, texts) knows no toolkit;
// TfrmSuiteMessages presents it on the platform's form and controls, and
// TSuiteMessage offers one call per kind of message.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms.h"
#include "suite/esc_form.h"

namespace qb::ui {

enum TEnumBtnTypes : int { btOK, btOKCancel, btYesNo, btYesNoCancel, btAllYesNoCancel, btYesAllNoCancel };

// ---------------------------------------------------------------------------
// The model.

struct TMessageButton {
  const char* Name;
  const char* Caption;
  int Left;
  int Result;  // the modal result it sets, also its control id
  bool Default;
};
struct TMessagePanel {
  const char* Name;
  std::vector<TMessageButton> Buttons;  // in tab order
};
// The six button panels, by button-set ordinal.
const std::array<TMessagePanel, 6>& MessagePanels();
// The panel of a button set; null for an ordinal outside TEnumBtnTypes.
const TMessagePanel* MessagePanel(TEnumBtnTypes ABtnType);
// The result of the button a key presses in a dialog showing the set: Y
// Yes, N No, C Cancel, O OK, A Yes to All; 0 when the set has no such button
// (or the key is no such letter).
int MessageKeyResult(TEnumBtnTypes ABtnType, platform::Word AKey);
// The default button's result; 0 for an ordinal outside the set.
int MessageDefaultResult(TEnumBtnTypes ABtnType);

namespace layout {
constexpr int kClientWidth = 394;
constexpr int kCreateHeight = 800;  // the form's height until the text is known
constexpr int kButtonPanelHeight = 50;
constexpr int kShowAgainHeight = 36;
constexpr int kMarginTop = 15;
constexpr int kMarginBottom = 10;
constexpr int kMarginLeft = 15;
constexpr int kMarginRight = 15;
constexpr int kSpare = 10;  // below the label's margin, above the panels
constexpr int kButtonTop = 15;
constexpr int kButtonWidth = 75;  // the pack's standard button
constexpr int kButtonHeight = 25;
constexpr int kCentredHeight = 14;  // a label this high or lower holds one short line
constexpr platform::Rect kShowAgainBox{20, 5, 20 + 189, 5 + 17};
constexpr platform::ColorRef kButtonFace = platform::Rgb(239, 243, 243);
}  // namespace layout

// What SetCaptions does with the wrapped text: the new client height, the
// form's new top (moved up by half the growth, truncated toward zero), and
// whether the text is centred.
struct TCaptionFit {
  int ClientHeight;
  int Top;
  bool Centred;
};
// labelHeight: the wrapped text's height; lineHeight: one line of the font.
TCaptionFit FitCaptions(int labelHeight, int lineHeight, bool showAgain, int clientHeightBefore, int top);

// The messages of TSuiteMessage.
std::string ErrorMessageText(int AError, std::string_view AMethod, std::string_view AMessage);
std::string InvalidNameMessageText(bool IsFolder);
std::string ItemExistsMessageText(std::string_view AItem);
std::string CouldNotCreateItemMessageText(std::string_view AItem);
inline constexpr char kNameRequiredMessage[] = "A name is required. You must enter a name.";
inline constexpr char kShowAgainCaption[] = "Do not show this message again";

// ---------------------------------------------------------------------------
// The dialog.

class TfrmSuiteMessages : public suite::TEscForm {
 public:
  // CreateEx: the form with every control, the given set's panel shown,
  // centred on the owner (or the main form, or the screen).
  TfrmSuiteMessages(platform::TForm* AOwner, TEnumBtnTypes ABtnType, bool AShowAgain);

  void DisplayButtons();
  void SetCaptions(const std::string& AMessage, const std::string& ACaption);
  void FormKeyDown(platform::Word& Key, platform::TShiftState Shift);

  // A component by its name ("lblMessage", "pnlYesNo", "btnNo", "chkShowAgain", ...); 0 when unknown.
  platform::HWnd Component(std::string_view name) const;
  bool ShowAgainTicked() const;
  TEnumBtnTypes BtnType() const { return FBtnType; }

 protected:
  void KeyDown(platform::Word& key, platform::TShiftState shift) override { FormKeyDown(key, shift); }

 private:
  platform::HWnd Add(std::string_view name, platform::HWnd handle);
  // Docks the panels at the bottom (the button panel lowest) and the label
  // above them: filling the rest, or at the top within its margins once the
  // text is set.
  void Realign();

  std::map<std::string, platform::HWnd, std::less<>> components_;
  std::array<platform::HWnd, 6> panels_{};
  platform::HWnd lblMessage = 0;
  platform::HWnd pnlShowAgain = 0;
  platform::HWnd chkShowAgain = 0;
  bool labelAtTop_ = false;
  int labelHeight_ = 0;

  TEnumBtnTypes FBtnType;
  bool FShowAgain;
};

class TSuiteMessage {
 public:
  int Default(platform::TForm* AOwner, const std::string& AMessage, const std::string& ACaption,
              TEnumBtnTypes ABtnType);
  // AShowAgain: the box is shown when true on entry; afterwards true unless it was ticked.
  int ShowAgain(platform::TForm* AOwner, const std::string& AMessage, const std::string& ACaption, bool& AShowAgain,
                TEnumBtnTypes ABtnType);
  int Error(platform::TForm* AOwner, int AError, const std::string& AMethod, const std::string& AMessage,
            TEnumBtnTypes ABtnType);
  int NameRequired(platform::TForm* AOwner);
  int InvalidName(platform::TForm* AOwner, bool IsFolder);
  int ItemExists(platform::TForm* AOwner, const std::string& AItem);
  int CouldNotCreateItem(platform::TForm* AOwner, const std::string& AItem);

 private:
  int Show(platform::TForm* AOwner, const std::string& AMessage, const std::string& ACaption,
           TEnumBtnTypes ABtnType, bool AShowAgain, bool* ATicked);
};

// The process's one instance, created on first use.
TSuiteMessage& SuiteMessage();

}  // namespace qb::ui
