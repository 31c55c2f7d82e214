#include "ui/suite_messages.h"

#include <algorithm>
#include <memory>

#include "platform/controls.h"

namespace qb::ui {

namespace pf = platform;
using pf::mr::kCancel;
using pf::mr::kNo;
using pf::mr::kNoToAll;
using pf::mr::kOk;
using pf::mr::kYes;
using pf::mr::kYesToAll;

// ---------------------------------------------------------------------------
// The model.

const std::array<TMessagePanel, 6>& MessagePanels() {
  static const std::array<TMessagePanel, 6> panels = {{
      {"pnlOK", {{"btnOK2", "OK", 161, kOk, true}}},
      {"pnlOKCancel", {{"btnOK", "OK", 121, kOk, false}, {"btnCancel", "Cancel", 201, kCancel, true}}},
      {"pnlYesNo", {{"btnYes", "Yes", 121, kYes, false}, {"btnNo", "No", 201, kNo, true}}},
      {"pnlYesNoCancel",
       {{"btnYes2", "Yes", 81, kYes, false},
        {"btnNo2", "No", 161, kNo, true},
        {"btnCancel2", "Cancel", 241, kCancel, false}}},
      {"pnlAllYesNoCancel",
       {{"btnYes3", "Yes", 43, kYes, false},
        {"btnNo3", "No", 200, kNo, true},
        {"btnCancel3", "Cancel", 279, kCancel, false},
        {"btnYesToAll", "Yes to All", 122, kYesToAll, false}}},
      {"pnlYesAllNoCancel",
       {{"btnYes4", "Yes", 43, kYes, false},
        {"btnNo4", "No", 122, kNo, true},
        {"btnCancel4", "Cancel", 279, kCancel, false},
        {"btnNoToAll", "No To All", 200, kNoToAll, false}}},
  }};
  return panels;
}

const TMessagePanel* MessagePanel(TEnumBtnTypes ABtnType) {
  const int ordinal = static_cast<int>(ABtnType);
  if (ordinal < 0 || ordinal >= static_cast<int>(MessagePanels().size())) return nullptr;
  return &MessagePanels()[static_cast<std::size_t>(ordinal)];
}

int MessageKeyResult(TEnumBtnTypes ABtnType, pf::Word AKey) {
  int wanted = 0;
  switch (AKey) {
    case 'Y': wanted = kYes; break;
    case 'N': wanted = kNo; break;
    case 'C': wanted = kCancel; break;
    case 'O': wanted = kOk; break;
    case 'A': wanted = kYesToAll; break;
    default: return 0;
  }
  const TMessagePanel* panel = MessagePanel(ABtnType);
  if (!panel) return 0;
  for (const auto& b : panel->Buttons)
    if (b.Result == wanted) return wanted;
  return 0;
}

int MessageDefaultResult(TEnumBtnTypes ABtnType) {
  const TMessagePanel* panel = MessagePanel(ABtnType);
  if (!panel) return 0;
  for (const auto& b : panel->Buttons)
    if (b.Default) return b.Result;
  return 0;
}

TCaptionFit FitCaptions(int labelHeight, int lineHeight, bool showAgain, int clientHeightBefore, int top) {
  TCaptionFit fit;
  fit.ClientHeight = layout::kButtonPanelHeight + labelHeight + layout::kMarginTop + layout::kMarginBottom +
                     layout::kSpare + (showAgain ? layout::kShowAgainHeight : 0);
  // Integer division truncates toward zero: a shrinking dialog moves down.
  fit.Top = top - (fit.ClientHeight - clientHeightBefore) / 2;
  // One line of text is centred. The fixed limit was made for a smaller
  // font; a line of the dialog's own font counts as one line too.
  fit.Centred = labelHeight <= std::max(layout::kCentredHeight, lineHeight);
  return fit;
}

namespace {

std::string ReplaceFirst(std::string text, std::string_view value) {
  const auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace

std::string ErrorMessageText(int AError, std::string_view AMethod, std::string_view AMessage) {
  // Widened first: the most negative error code has no positive int.
  const long long code = AError < 0 ? -static_cast<long long>(AError) : AError;
  return "Error " + std::to_string(code) + " has occurred in method " + std::string(AMethod) + ". " +
         std::string(AMessage) +
         "\n\nIf the problem persists, please contact support. Make sure to include the error code and a brief "
         "description of what you did before the error occurred.";
}

std::string InvalidNameMessageText(bool IsFolder) {
  std::string text =
      "You have entered an invalid name. A name cannot be \".\" or \"..\" nor can it include any of the following "
      "characters:\n\n\\ / : * ? \" < > \xC2\xA6";
  if (IsFolder) text += " =";
  return text;
}

std::string ItemExistsMessageText(std::string_view AItem) {
  return ReplaceFirst("An item with the name '%s' already exists. You must enter another name.", AItem);
}

std::string CouldNotCreateItemMessageText(std::string_view AItem) {
  return ReplaceFirst("Could not create the item '%s'. Please try again.", AItem);
}

// ---------------------------------------------------------------------------
// The dialog.

TfrmSuiteMessages::TfrmSuiteMessages(pf::TForm* AOwner, TEnumBtnTypes ABtnType, bool AShowAgain)
    : TEscForm(AOwner, "TfrmSuiteMessages"), FBtnType(ABtnType), FShowAgain(AShowAgain) {
  // The form as designed.
  SetCaption("Message");
  SetFont({"Segoe UI", -12, 400});
  SetColor(pf::GetSysColor(pf::color::kWindow));
  SetClientWidth(layout::kClientWidth);
  const pf::Rect none{0, 0, layout::kClientWidth, 0};
  lblMessage = Add("lblMessage", CreateControl(pf::kStaticClass, "", pf::ws::kVisible | pf::ss::kLeft | pf::ss::kNoPrefix, none));
  for (std::size_t i = 0; i < MessagePanels().size(); ++i) {
    const TMessagePanel& entry = MessagePanels()[i];
    const pf::HWnd panel =
        Add(entry.Name, CreateControl(pf::kPanelClass, "", pf::ws::kVisible | pf::ps::kTopLine,
                                  {0, 0, layout::kClientWidth, layout::kButtonPanelHeight}));
    panels_[i] = panel;
    for (const auto& b : entry.Buttons) {
      const pf::DWord style = pf::ws::kVisible | pf::ws::kTabStop | pf::bs::kFlat |
                              (b.Default ? pf::bs::kDefPushButton : pf::bs::kPushButton);
      const pf::HWnd button = Add(
          b.Name, CreateControl(pf::kButtonClass, b.Caption, style,
                                {b.Left, layout::kButtonTop, b.Left + layout::kButtonWidth,
                                 layout::kButtonTop + layout::kButtonHeight},
                                panel, b.Result));
      pf::SetBackgroundColor(button, layout::kButtonFace);
      pf::SetHotTracking(button, true);
      pf::SetFocusRectangle(button, false);
      SetModalResultOf(button, b.Result);
    }
  }
  pnlShowAgain = Add("pnlShowAgain", CreateControl(pf::kPanelClass, "", pf::ws::kVisible,
                                                   {0, 0, layout::kClientWidth, layout::kShowAgainHeight}));
  chkShowAgain = Add("chkShowAgain", CreateControl(pf::kButtonClass, kShowAgainCaption,
                                                   pf::ws::kVisible | pf::ws::kTabStop | pf::bs::kAutoCheckBox,
                                                   layout::kShowAgainBox, pnlShowAgain));
  pf::SetHotTracking(chkShowAgain, true);

  // CreateEx.
  SetBounds(Left(), Top(), Width(), layout::kCreateHeight);
  DisplayButtons();
  const pf::TForm* centre = AOwner ? AOwner : MainForm();
  CentreOn(centre == this ? nullptr : centre);
}

pf::HWnd TfrmSuiteMessages::Add(std::string_view name, pf::HWnd handle) {
  components_.emplace(std::string(name), handle);
  return handle;
}

pf::HWnd TfrmSuiteMessages::Component(std::string_view name) const {
  auto it = components_.find(name);
  return it == components_.end() ? 0 : it->second;
}

void TfrmSuiteMessages::DisplayButtons() {
  const pf::DWord hidden = pf::swp::kNoMove | pf::swp::kNoSize | pf::swp::kNoZOrder;
  for (pf::HWnd panel : panels_) pf::SetWindowPos(panel, 0, 0, 0, 0, 0, hidden | pf::swp::kHideWindow);
  pf::SetWindowPos(pnlShowAgain, 0, 0, 0, 0, 0, hidden | pf::swp::kHideWindow);
  if (MessagePanel(FBtnType))
    pf::SetWindowPos(panels_[static_cast<std::size_t>(FBtnType)], 0, 0, 0, 0, 0, hidden | pf::swp::kShowWindow);
  if (FShowAgain) pf::SetWindowPos(pnlShowAgain, 0, 0, 0, 0, 0, hidden | pf::swp::kShowWindow);
  Realign();
}

void TfrmSuiteMessages::Realign() {
  const int width = ClientWidth();
  int bottom = ClientHeight();
  auto dock = [&](pf::HWnd panel, int height) {
    const bool visible = pf::WindowStyle(panel) & pf::ws::kVisible;  // its own flag: the form may still be hidden
    pf::SetWindowPos(panel, 0, 0, visible ? bottom - height : bottom, width, height, pf::swp::kNoZOrder);
    if (visible) bottom -= height;
  };
  for (pf::HWnd panel : panels_) dock(panel, layout::kButtonPanelHeight);
  dock(pnlShowAgain, layout::kShowAgainHeight);
  if (labelAtTop_) {
    pf::SetWindowPos(lblMessage, 0, layout::kMarginLeft, layout::kMarginTop,
                     width - layout::kMarginLeft - layout::kMarginRight, labelHeight_, pf::swp::kNoZOrder);
  } else {
    pf::SetWindowPos(lblMessage, 0, 0, 0, width, std::max(0, bottom), pf::swp::kNoZOrder);
  }
}

void TfrmSuiteMessages::SetCaptions(const std::string& AMessage, const std::string& ACaption) {
  SetCaption(ACaption);
  pf::SetWindowText(lblMessage, AMessage);
  // Docked at the top within its margins, as high as the text wraps at the form's width.
  const pf::DWord format = pf::dt::kWordBreak | pf::dt::kNoPrefix;
  const int textWidth = ClientWidth() - layout::kMarginLeft - layout::kMarginRight;
  labelHeight_ = pf::CalcTextRect(Font(), AMessage, textWidth, format).Height();
  labelAtTop_ = true;
  Realign();
  const int before = ClientHeight();
  const int lineHeight = pf::CalcTextRect(Font(), "", textWidth, format).Height();
  const TCaptionFit fit = FitCaptions(labelHeight_, lineHeight, FShowAgain, before, Top());
  SetClientHeight(fit.ClientHeight);
  SetTop(fit.Top);
  Realign();
  if (fit.Centred) pf::ChangeWindowStyle(lblMessage, 0xF, pf::ss::kCenter);
}

void TfrmSuiteMessages::FormKeyDown(pf::Word& Key, pf::TShiftState) {
  const int result = MessageKeyResult(FBtnType, Key);
  if (const TMessagePanel* panel = MessagePanel(FBtnType); panel && result != 0) {
    for (const auto& b : panel->Buttons) {
      if (b.Result != result) continue;
      pf::SendMessage(Component(b.Name), pf::bm::kClick, 0, 0);
      break;
    }
  }
  Key = 0;
}

bool TfrmSuiteMessages::ShowAgainTicked() const {
  return pf::SendMessage(chkShowAgain, pf::bm::kGetCheck, 0, 0) == static_cast<pf::LResult>(pf::bst::kChecked);
}

// ---------------------------------------------------------------------------
// The calls.

int TSuiteMessage::Show(pf::TForm* AOwner, const std::string& AMessage, const std::string& ACaption,
                        TEnumBtnTypes ABtnType, bool AShowAgain, bool* ATicked) {
  TfrmSuiteMessages dialog(AOwner, ABtnType, AShowAgain);
  dialog.SetCaptions(AMessage, ACaption);
  const int result = dialog.ShowModal();
  if (ATicked) *ATicked = dialog.ShowAgainTicked();
  return result;
}

int TSuiteMessage::Default(pf::TForm* AOwner, const std::string& AMessage, const std::string& ACaption,
                           TEnumBtnTypes ABtnType) {
  return Show(AOwner, AMessage, ACaption, ABtnType, false, nullptr);
}

int TSuiteMessage::ShowAgain(pf::TForm* AOwner, const std::string& AMessage, const std::string& ACaption,
                             bool& AShowAgain, TEnumBtnTypes ABtnType) {
  bool ticked = false;
  const int result = Show(AOwner, AMessage, ACaption, ABtnType, AShowAgain, &ticked);
  AShowAgain = !ticked;
  return result;
}

int TSuiteMessage::Error(pf::TForm* AOwner, int AError, const std::string& AMethod, const std::string& AMessage,
                         TEnumBtnTypes ABtnType) {
  return Show(AOwner, ErrorMessageText(AError, AMethod, AMessage), "Error", ABtnType, false, nullptr);
}

int TSuiteMessage::NameRequired(pf::TForm* AOwner) {
  return Show(AOwner, kNameRequiredMessage, "Name Required", btOK, false, nullptr);
}

int TSuiteMessage::InvalidName(pf::TForm* AOwner, bool IsFolder) {
  return Show(AOwner, InvalidNameMessageText(IsFolder), "Invalid Name", btOK, false, nullptr);
}

int TSuiteMessage::ItemExists(pf::TForm* AOwner, const std::string& AItem) {
  return Show(AOwner, ItemExistsMessageText(AItem), "Item Already Exists", btOK, false, nullptr);
}

int TSuiteMessage::CouldNotCreateItem(pf::TForm* AOwner, const std::string& AItem) {
  return Show(AOwner, CouldNotCreateItemMessageText(AItem), "Could Not Create Item", btOK, false, nullptr);
}

TSuiteMessage& SuiteMessage() {
  static TSuiteMessage instance;
  return instance;
}

}  // namespace qb::ui
