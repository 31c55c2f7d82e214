// Forms and controls: geometry, text measuring, the stock controls'
// behaviour, input routing, and the form class's modal loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "controls_test_util.h"

namespace qb::platform {
namespace {

using namespace form_test;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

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

// The character of a key reaches the key's window after its key-down. Whether
// it overtakes a key message posted before it is not promised: Windows queues
// it behind what is posted already (typed keys wait behind it).
TEST_F(ControlsTest, TranslateMessageQueuesTheKeysCharacter) {
  HWnd form = MakeForm();
  PostMessage(form, wm::kKeyDown, 'Y', 1);
  PostMessage(form, wm::kKeyUp, 'Y', 0);
  // Only the key messages: a visible window may be handed WM_PAINT meanwhile.
  auto peekKey = [form](Msg* msg) { return PeekMessage(msg, form, wm::kKeyDown, wm::kSysKeyUp, pm::kRemove); };
  Msg msg;
  ASSERT_TRUE(peekKey(&msg));
  EXPECT_TRUE(TranslateMessage(msg));
  std::vector<std::pair<DWord, WParam>> queued;
  while (peekKey(&msg)) queued.push_back({msg.message, msg.wParam});
  EXPECT_THAT(queued, UnorderedElementsAre(Pair(wm::kChar, WParam{'y'}), Pair(wm::kKeyUp, WParam{'Y'})));

  for (auto [key, ch] : {std::pair<DWord, WParam>{vk::kEscape, 27}, {vk::kReturn, 13}, {'7', '7'}}) {
    EXPECT_TRUE(TranslateMessage({form, wm::kKeyDown, key, 1}));
    ASSERT_TRUE(peekKey(&msg));
    EXPECT_EQ(msg.hwnd, form);
    EXPECT_EQ(msg.message, wm::kChar);
    EXPECT_EQ(msg.wParam, ch);
  }
  // A key message counts as translated even when it makes no character;
  // other messages are not translated.
  EXPECT_TRUE(TranslateMessage({form, wm::kKeyDown, vk::kShift, 1}));
  EXPECT_TRUE(TranslateMessage({form, wm::kKeyUp, 'Y', 1}));
  EXPECT_FALSE(peekKey(&msg));
  EXPECT_FALSE(TranslateMessage({form, wm::kCommand, 1, 0}));
}

// ---------------------------------------------------------------------------
// The form class.

// Where in what a form saw an entry stands.
std::ptrdiff_t At(const std::vector<std::string>& seen, const std::string& entry) {
  return std::find(seen.begin(), seen.end(), entry) - seen.begin();
}

TEST_F(FormTest, EnterPressesTheVisibleDefaultButton) {
  KeyForm form;
  Keys(form.Handle(), {vk::kReturn});
  EXPECT_EQ(ShowModalWithin(form), mr::kNo);
  EXPECT_FALSE(IsWindowVisible(form.Handle()));
  EXPECT_FALSE(form.Modal());
  // Dialog keys come before KeyDown: Enter never reached it.
  EXPECT_TRUE(form.seen.empty());
  Drain();

  // A hidden default button is not pressed; the key goes on to KeyDown. Each
  // key's character follows its key-down (a later key-down may come between).
  SetWindowPos(form.panel, 0, 0, 0, 0, 0, swp::kNoMove | swp::kNoSize | swp::kHideWindow);
  Keys(form.Handle(), {vk::kReturn, 'Q'});
  EXPECT_EQ(ShowModalWithin(form), mr::kCancel);
  EXPECT_THAT(form.seen, UnorderedElementsAre("down 13", "press \r", "down 81", "press q"));
  EXPECT_LT(At(form.seen, "down 13"), At(form.seen, "press \r"));
  EXPECT_LT(At(form.seen, "down 81"), At(form.seen, "press q"));
}

TEST_F(FormTest, KeyPreviewSeesControlsKeysAndConsumingStopsThem) {
  KeyForm form;
  // Space typed at the focused Yes button clicks it, unless the form consumes
  // the key; the form's own 'q' then ends the loop.
  form.KeyPreview = true;
  form.consume = true;
  Keys(form.yes, {vk::kSpace});
  Keys(form.Handle(), {'Q'});
  EXPECT_EQ(ShowModalWithin(form), mr::kCancel);
  EXPECT_THAT(form.seen, UnorderedElementsAre("down 32", "press  ", "down 81", "press q"));
  Drain();

  form.consume = false;
  form.seen.clear();
  Keys(form.yes, {vk::kShift, vk::kSpace});
  EXPECT_EQ(ShowModalWithin(form), mr::kYes);
  ASSERT_FALSE(form.seen.empty());
  EXPECT_EQ(form.seen.front(), "down 16 shift");
  Drain();

  // Without key preview the form sees only its own keys.
  form.KeyPreview = false;
  form.seen.clear();
  Keys(form.yes, {'Q'});
  Keys(form.Handle(), {'Q'});
  EXPECT_EQ(ShowModalWithin(form), mr::kCancel);
  EXPECT_EQ(form.seen, (std::vector<std::string>{"down 81", "press q"}));
}

TEST_F(FormTest, QuitEndsTheModalLoopAndStaysForTheApplication) {
  KeyForm form;
  PostQuitMessage(3);
  EXPECT_EQ(ShowModalWithin(form), mr::kCancel);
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
