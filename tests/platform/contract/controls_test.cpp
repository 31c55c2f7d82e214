// Forms and controls: geometry, text measuring, the stock controls'
// behaviour, input routing, and the form class's modal loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/windows.h"

namespace qb::platform {
namespace {

constexpr DWord kDialog = ws::kPopup | ws::kCaption | ws::kSysMenu;
constexpr LogFont kUiFont{"Segoe UI", -12, 400};

class ControlsTest : public test::HostFixture {
 protected:
  // A form whose procedure records the WM_COMMAND notifications it gets.
  HWnd MakeForm(const Rect& bounds = {100, 100, 500, 300}) {
    HWnd form = CreateFormWindow("TestForm", "Test", kDialog, ws_ex::kDlgModalFrame, bounds, 0,
                                 [this](HWnd w, DWord m, WParam wp, LParam lp, const CopyData*) {
                                   if (m == wm::kCommand) commands_.push_back({static_cast<int>(wp & 0xFFFF), static_cast<int>(wp >> 16), static_cast<HWnd>(lp)});
                                   return DefWindowProc(w, m, wp, lp);
                                 });
    EXPECT_NE(form, 0u);
    return form;
  }
  struct Command {
    int id;
    int code;
    HWnd from;
  };
  std::vector<Command> commands_;
};

TEST_F(ControlsTest, TextWrapsAtWordsAndGrowsByWholeLines) {
  const Long line = CalcTextRect(kUiFont, "", 300, dt::kWordBreak).Height();
  EXPECT_GE(line, 14);
  EXPECT_LE(line, 18);
  EXPECT_EQ(CalcTextRect(kUiFont, "", 300, dt::kWordBreak).Width(), 0);

  const std::string text = "The quick brown fox jumps over the lazy dog and keeps running far away";
  const Rect oneLine = CalcTextRect(kUiFont, text, 2000, dt::kWordBreak);
  EXPECT_EQ(oneLine.Height(), line);
  const Rect wrapped = CalcTextRect(kUiFont, text, oneLine.Width() / 2, dt::kWordBreak);
  EXPECT_LE(wrapped.Width(), oneLine.Width() / 2);
  EXPECT_GE(wrapped.Height(), 2 * line - 1);
  // Without DT_WORDBREAK the text stays on one line, whatever the width.
  EXPECT_EQ(CalcTextRect(kUiFont, text, 50, dt::kSingleLine).Height(), line);
  // A line break starts a new line; "&&" is one ampersand unless prefixes are off.
  EXPECT_GE(CalcTextRect(kUiFont, "a\n\nb", 300, dt::kWordBreak).Height(), 3 * line - 1);
  EXPECT_LT(CalcTextRect(kUiFont, "A&&B", 300, 0).Width(), CalcTextRect(kUiFont, "A&&B", 300, dt::kNoPrefix).Width());
}

TEST_F(ControlsTest, FormFrameAndClientAreaFollowTheStyle) {
  HWnd form = MakeForm({100, 50, 500, 350});
  Rect window, client;
  ASSERT_TRUE(GetWindowRect(form, &window));
  ASSERT_TRUE(GetClientRect(form, &client));
  EXPECT_EQ(window, (Rect{100, 50, 500, 350}));
  Rect adjusted = client;
  ASSERT_TRUE(AdjustWindowRectEx(&adjusted, kDialog, false, ws_ex::kDlgModalFrame));
  EXPECT_EQ(adjusted.Width(), window.Width());
  EXPECT_EQ(adjusted.Height(), window.Height());
  EXPECT_GT(window.Height() - client.Height(), window.Width() - client.Width());  // the title bar

  ASSERT_TRUE(SetWindowPos(form, kHwndTop, 10, 20, 0, 0, swp::kNoSize | swp::kNoZOrder));
  ASSERT_TRUE(GetWindowRect(form, &window));
  EXPECT_EQ(window, (Rect{10, 20, 410, 320}));
  ASSERT_TRUE(SetWindowPos(form, kHwndTop, 0, 0, 200, 100, swp::kNoMove | swp::kNoZOrder));
  ASSERT_TRUE(GetWindowRect(form, &window));
  EXPECT_EQ(window, (Rect{10, 20, 210, 120}));

  EXPECT_FALSE(IsWindowVisible(form));
  ASSERT_TRUE(SetWindowPos(form, kHwndTop, 0, 0, 0, 0, swp::kNoMove | swp::kNoSize | swp::kShowWindow));
  EXPECT_TRUE(IsWindowVisible(form));
  EXPECT_FALSE(SetWindowPos(0x00012340, kHwndTop, 0, 0, 0, 0, swp::kNoMove));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorInvalidWindowHandle));
}

TEST_F(ControlsTest, ControlsLiveInTheirParentAndGoWithTheForm) {
  HWnd form = MakeForm();
  HWnd panel = CreateControl(kPanelClass, "", ws::kVisible | ps::kTopLine, {0, 100, 300, 150}, form, 0);
  HWnd button = CreateControl(kButtonClass, "OK", ws::kVisible, {10, 15, 85, 40}, panel, 1);
  ASSERT_NE(panel, 0u);
  ASSERT_NE(button, 0u);
  EXPECT_EQ(GetParent(button), panel);
  EXPECT_EQ(GetDlgCtrlID(button), 1);
  EXPECT_EQ(GetClassName(button), kButtonClass);
  EXPECT_EQ(GetWindowText(button), "OK");
  EXPECT_TRUE(SetWindowText(button, "Yes"));
  EXPECT_EQ(GetWindowText(button), "Yes");
  EXPECT_TRUE(IsChildOrSelf(form, button));
  EXPECT_FALSE(IsChildOrSelf(panel, form));

  // Visible only when the control, its panel and its form all are.
  EXPECT_FALSE(IsWindowVisible(button));
  ShowWindow(form, win::kSwShow);
  EXPECT_TRUE(IsWindowVisible(button));
  SetWindowPos(panel, 0, 0, 0, 0, 0, swp::kNoMove | swp::kNoSize | swp::kHideWindow);
  EXPECT_FALSE(IsWindowVisible(button));
  EXPECT_TRUE(WindowStyle(button) & ws::kVisible);

  // Fonts and colours come from the parent until set.
  LogFont font;
  ASSERT_TRUE(SetWindowFont(form, {"Tahoma", -11, 700}));
  ASSERT_TRUE(GetWindowFont(button, &font));
  EXPECT_EQ(font, (LogFont{"Tahoma", -11, 700}));

  EXPECT_EQ(CreateControl("Edit", "", 0, {}, form, 2), 0u);
  EXPECT_EQ(GetLastError(), 1407u);
  EXPECT_EQ(CreateControl(kButtonClass, "", 0, {}, button, 2), 0u);

  ASSERT_TRUE(DestroyWindow(form));
  EXPECT_FALSE(IsWindow(button));
  EXPECT_FALSE(IsWindow(panel));
  EXPECT_EQ(SendMessage(button, bm::kGetCheck, 0, 0), 0);
}

TEST_F(ControlsTest, ButtonsNotifyThroughPanelsAndCheckBoxesToggle) {
  HWnd form = MakeForm();
  HWnd panel = CreateControl(kPanelClass, "", ws::kVisible, {0, 100, 300, 150}, form, 0);
  HWnd button = CreateControl(kButtonClass, "No", ws::kVisible | bs::kPushButton, {10, 15, 85, 40}, panel, 7);
  HWnd check = CreateControl(kButtonClass, "Again", ws::kVisible | bs::kAutoCheckBox, {100, 5, 250, 22}, panel, 9);

  SendMessage(button, bm::kClick, 0, 0);
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0].id, 7);
  EXPECT_EQ(commands_[0].code, static_cast<int>(bn::kClicked));
  EXPECT_EQ(commands_[0].from, button);
  EXPECT_EQ(SendMessage(button, bm::kGetCheck, 0, 0), 0);

  EXPECT_EQ(SendMessage(check, bm::kGetCheck, 0, 0), static_cast<LResult>(bst::kUnchecked));
  SendMessage(check, bm::kClick, 0, 0);
  EXPECT_EQ(SendMessage(check, bm::kGetCheck, 0, 0), static_cast<LResult>(bst::kChecked));
  SendMessage(check, bm::kClick, 0, 0);
  EXPECT_EQ(SendMessage(check, bm::kGetCheck, 0, 0), static_cast<LResult>(bst::kUnchecked));
  SendMessage(check, bm::kSetCheck, bst::kChecked, 0);
  EXPECT_EQ(SendMessage(check, bm::kGetCheck, 0, 0), static_cast<LResult>(bst::kChecked));
  EXPECT_EQ(commands_.size(), 3u);

  // Space clicks a button only when its key-down reached it too.
  commands_.clear();
  SendMessage(button, wm::kKeyUp, vk::kSpace, 0);
  EXPECT_TRUE(commands_.empty());
  SendMessage(button, wm::kKeyDown, vk::kSpace, 0);
  SendMessage(button, wm::kKeyUp, vk::kSpace, 0);
  EXPECT_EQ(commands_.size(), 1u);
}

TEST_F(ControlsTest, MouseInputReachesTheVisibleControlUnderThePoint) {
  HWnd form = MakeForm();
  HWnd panel = CreateControl(kPanelClass, "", ws::kVisible, {0, 100, 300, 150}, form, 0);
  HWnd check = CreateControl(kButtonClass, "Again", ws::kVisible | bs::kAutoCheckBox, {20, 5, 209, 22}, panel, 9);
  HWnd hidden = CreateControl(kPanelClass, "", 0, {0, 0, 300, 300}, form, 0);
  CreateControl(kButtonClass, "Under", ws::kVisible | bs::kAutoCheckBox, {0, 0, 300, 300}, hidden, 10);
  ShowWindow(form, win::kSwShow);

  auto pump = [] {
    Msg msg;
    while (PeekMessage(&msg, 0, 0, 0, pm::kRemove)) DispatchMessage(msg);
  };
  auto click = [&](int x, int y) {
    const LParam point = static_cast<LParam>((x & 0xFFFF) | ((y & 0xFFFF) << 16));
    PostMessage(form, wm::kLButtonDown, 1, point);
    PostMessage(form, wm::kLButtonUp, 0, point);
    pump();
  };
  click(25, 110);  // inside the check box: panel top 100 + box top 5
  EXPECT_EQ(SendMessage(check, bm::kGetCheck, 0, 0), static_cast<LResult>(bst::kChecked));
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0].id, 9);
  click(25, 102);  // the panel above the box: nothing
  click(250, 110);  // right of the box
  EXPECT_EQ(commands_.size(), 1u);
  // Released outside the control that was pressed: no click.
  PostMessage(form, wm::kLButtonDown, 1, static_cast<LParam>(25 | (110 << 16)));
  PostMessage(form, wm::kLButtonUp, 0, static_cast<LParam>(250 | (110 << 16)));
  pump();
  EXPECT_EQ(commands_.size(), 1u);
}

TEST_F(ControlsTest, TranslatedCharacterComesNextFromTheQueue) {
  HWnd form = MakeForm();
  PostMessage(form, wm::kKeyDown, 'Y', 1);
  PostMessage(form, wm::kKeyUp, 'Y', 0);
  Msg msg;
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, pm::kRemove));
  EXPECT_TRUE(TranslateMessage(msg));
  std::vector<std::pair<DWord, WParam>> order;
  while (PeekMessage(&msg, 0, 0, 0, pm::kRemove)) order.push_back({msg.message, msg.wParam});
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], (std::pair<DWord, WParam>{wm::kChar, 'y'}));
  EXPECT_EQ(order[1].first, wm::kKeyUp);

  for (auto [key, ch] : {std::pair<DWord, WParam>{vk::kEscape, 27}, {vk::kReturn, 13}, {'7', '7'}}) {
    EXPECT_TRUE(TranslateMessage({form, wm::kKeyDown, key, 1}));
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, pm::kRemove));
    EXPECT_EQ(msg.wParam, ch);
  }
  EXPECT_FALSE(TranslateMessage({form, wm::kKeyDown, vk::kShift, 1}));
  EXPECT_FALSE(TranslateMessage({form, wm::kKeyUp, 'Y', 1}));
}

// ---------------------------------------------------------------------------
// The form class.

class KeyForm : public TForm {
 public:
  KeyForm() : TForm(nullptr, "KeyForm") {
    SetClientWidth(300);
    SetClientHeight(120);
    panel = CreateControl(kPanelClass, "", ws::kVisible, {0, 70, 300, 120});
    yes = CreateControl(kButtonClass, "Yes", ws::kVisible | bs::kPushButton, {10, 15, 85, 40}, panel, mr::kYes);
    no = CreateControl(kButtonClass, "No", ws::kVisible | bs::kDefPushButton, {100, 15, 175, 40}, panel, mr::kNo);
    SetModalResultOf(yes, mr::kYes);
    SetModalResultOf(no, mr::kNo);
  }
  std::vector<std::string> seen;
  bool consume = false;
  HWnd panel, yes, no;

 protected:
  void KeyDown(Word& key, TShiftState shift) override {
    seen.push_back("down " + std::to_string(key) + (shift & ssShift ? " shift" : ""));
    if (consume) key = 0;
  }
  void KeyPress(char& key) override {
    seen.push_back(std::string("press ") + key);
    if (key == 'q') Close();
  }
};

class FormTest : public test::HostFixture {
 protected:
  static void Keys(HWnd window, std::initializer_list<DWord> keys) {
    for (DWord key : keys) {
      PostMessage(window, wm::kKeyDown, key, 1);
      PostMessage(window, wm::kKeyUp, key, static_cast<LParam>(0xC0000001u));
    }
  }
};

TEST_F(FormTest, EnterPressesTheVisibleDefaultButton) {
  KeyForm form;
  Keys(form.Handle(), {vk::kReturn});
  EXPECT_EQ(form.ShowModal(), mr::kNo);
  EXPECT_FALSE(IsWindowVisible(form.Handle()));
  EXPECT_FALSE(form.Modal());
  // Dialog keys come before KeyDown: Enter never reached it.
  EXPECT_TRUE(form.seen.empty());

  // A hidden default button is not pressed; the key goes on to KeyDown.
  SetWindowPos(form.panel, 0, 0, 0, 0, 0, swp::kNoMove | swp::kNoSize | swp::kHideWindow);
  Keys(form.Handle(), {vk::kReturn, 'Q'});
  EXPECT_EQ(form.ShowModal(), mr::kCancel);
  EXPECT_EQ(form.seen, (std::vector<std::string>{"down 13", "press \r", "down 81", "press q"}));
}

TEST_F(FormTest, KeyPreviewSeesControlsKeysAndConsumingStopsThem) {
  KeyForm form;
  // Space typed at the focused Yes button clicks it, unless the form consumes the key.
  form.KeyPreview = true;
  form.consume = true;
  Keys(form.yes, {vk::kSpace});
  PostMessage(form.Handle(), wm::kClose, 0, 0);
  EXPECT_EQ(form.ShowModal(), mr::kCancel);
  EXPECT_EQ(form.seen, (std::vector<std::string>{"down 32", "press  "}));

  form.consume = false;
  form.seen.clear();
  Keys(form.yes, {vk::kShift, vk::kSpace});
  EXPECT_EQ(form.ShowModal(), mr::kYes);
  EXPECT_EQ(form.seen.front(), "down 16 shift");

  // Without key preview the form sees only its own keys.
  form.KeyPreview = false;
  form.seen.clear();
  Keys(form.yes, {'Q'});
  Keys(form.Handle(), {'Q'});
  EXPECT_EQ(form.ShowModal(), mr::kCancel);
  EXPECT_EQ(form.seen, (std::vector<std::string>{"down 81", "press q"}));
}

TEST_F(FormTest, QuitEndsTheModalLoopAndStaysForTheApplication) {
  KeyForm form;
  PostQuitMessage(3);
  EXPECT_EQ(form.ShowModal(), mr::kCancel);
  Msg msg;
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, pm::kRemove));
  EXPECT_EQ(msg.message, wm::kQuit);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(FormTest, ScaleByScalesClientControlsAndFont) {
  KeyForm form;
  form.ScaleBy(150, 100);
  EXPECT_EQ(form.ClientWidth(), 450);
  EXPECT_EQ(form.ClientHeight(), 180);
  EXPECT_EQ(form.Font().height, -18);
  Rect r;
  ASSERT_TRUE(GetWindowRect(form.no, &r));
  EXPECT_EQ(r, (Rect{150, 23, 263, 60}));  // 100,15,175,40 by 1.5, rounded
  ASSERT_TRUE(GetWindowRect(form.panel, &r));
  EXPECT_EQ(r, (Rect{0, 105, 450, 180}));
}

TEST_F(FormTest, CentresOnAnotherForm) {
  KeyForm owner;
  owner.SetBounds(100, 100, 600, 400);
  KeyForm form;
  form.SetBounds(0, 0, 200, 100);
  form.CentreOn(&owner);
  EXPECT_EQ(form.BoundsRect(), (Rect{300, 250, 500, 350}));
}

}  // namespace
}  // namespace qb::platform
