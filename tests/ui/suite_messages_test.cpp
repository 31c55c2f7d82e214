// The suite message dialog: its model (keys, fitting the text, messages), the
// dialog on the platform's controls, and the calls with scripted answers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <climits>
#include <thread>

#include "host_fixture.h"
#include "platform/controls.h"
#include "platform/emulated/host.h"
#include "platform/ui.h"
#include "platform/windows.h"
#include "suite/suite_env.h"
#include "ui/suite_messages.h"

namespace qb::ui {
namespace {

namespace pf = platform;

// ---------------------------------------------------------------------------
// The model.

TEST(SuiteMessageModelTest, LetterKeysPressOnlyButtonsOfTheVisibleSet) {
  struct Case {
    TEnumBtnTypes set;
    const char* expected;  // result of Y, N, C, O, A
  };
  const Case cases[] = {
      {btOK, "0 0 0 1 0"},
      {btOKCancel, "0 0 2 1 0"},
      {btYesNo, "6 7 0 0 0"},
      {btYesNoCancel, "6 7 2 0 0"},
      {btAllYesNoCancel, "6 7 2 0 14"},
      {btYesAllNoCancel, "6 7 2 0 0"},  // no key stands for No To All
      {static_cast<TEnumBtnTypes>(6), "0 0 0 0 0"},
      {static_cast<TEnumBtnTypes>(-1), "0 0 0 0 0"},
  };
  for (const Case& c : cases) {
    std::string got;
    for (char key : {'Y', 'N', 'C', 'O', 'A'}) got += (got.empty() ? "" : " ") + std::to_string(MessageKeyResult(c.set, key));
    EXPECT_EQ(got, c.expected) << "set " << c.set;
    EXPECT_EQ(MessageKeyResult(c.set, 'X'), 0);
    EXPECT_EQ(MessageKeyResult(c.set, pf::vk::kReturn), 0);
  }
  EXPECT_EQ(MessageDefaultResult(btOK), 1);
  EXPECT_EQ(MessageDefaultResult(btOKCancel), 2);
  EXPECT_EQ(MessageDefaultResult(btYesAllNoCancel), 7);
  EXPECT_EQ(MessageDefaultResult(static_cast<TEnumBtnTypes>(6)), 0);
}

TEST(SuiteMessageModelTest, FittingTheTextGrowsTheDialogAndMovesItByHalf) {
  struct Case {
    int label, line;
    bool showAgain;
    int before, top;
    TCaptionFit expected;
  };
  const Case cases[] = {
      // One line: 50 + 16 + 15 + 10 + 10; the 800-high form moves down by half its shrinking.
      {16, 16, false, 771, 140, {101, 475, true}},
      {16, 16, true, 771, 140, {137, 457, true}},
      // An odd change is halved toward zero: -639 / 2 = -319.
      {47, 16, false, 771, 140, {132, 459, false}},
      // Growing moves up: +49 / 2 = 24.
      {64, 16, false, 100, 140, {149, 116, false}},
      // The fixed one-line limit still holds for a small font.
      {14, 13, false, 771, 140, {99, 476, true}},
      {15, 13, false, 771, 140, {100, 475, false}},
  };
  for (const Case& c : cases) {
    TCaptionFit got = FitCaptions(c.label, c.line, c.showAgain, c.before, c.top);
    EXPECT_EQ(got.ClientHeight, c.expected.ClientHeight) << c.label;
    EXPECT_EQ(got.Top, c.expected.Top) << c.label;
    EXPECT_EQ(got.Centred, c.expected.Centred) << c.label;
  }
}

TEST(SuiteMessageModelTest, MessageTexts) {
  EXPECT_EQ(ErrorMessageText(-5, "LoadJobs", "The file is locked."),
            "Error 5 has occurred in method LoadJobs. The file is locked.\n\nIf the problem persists, please contact "
            "support. Make sure to include the error code and a brief description of what you did before the error "
            "occurred.");
  EXPECT_EQ(ErrorMessageText(12, "M", "").substr(0, 35), "Error 12 has occurred in method M. ");
  // The most negative code has no positive int; its number still shows unsigned.
  EXPECT_EQ(ErrorMessageText(INT_MIN, "M", "x").substr(0, 17), "Error 2147483648 ");

  const std::string names = "\n\n\\ / : * ? \" < > \xC2\xA6";
  EXPECT_EQ(InvalidNameMessageText(false),
            "You have entered an invalid name. A name cannot be \".\" or \"..\" nor can it include any of the "
            "following characters:" + names);
  EXPECT_EQ(InvalidNameMessageText(true), InvalidNameMessageText(false) + " =");
  EXPECT_EQ(ItemExistsMessageText("Q%s 1"),
            "An item with the name 'Q%s 1' already exists. You must enter another name.");
  EXPECT_EQ(CouldNotCreateItemMessageText("Jobs"), "Could not create the item 'Jobs'. Please try again.");
}

// ---------------------------------------------------------------------------
// The dialog.

class SuiteMessagesTest : public test::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    suite::InitSuiteEnvironment();
  }
  static void Keys(pf::HWnd window, const std::string& keys) {
    for (char k : keys) {
      const pf::DWord key = k == '\r' ? pf::vk::kReturn : k == 27 ? pf::vk::kEscape : static_cast<pf::DWord>(k);
      pf::PostMessage(window, pf::wm::kKeyDown, key, 1);
      pf::PostMessage(window, pf::wm::kKeyUp, key, static_cast<pf::LParam>(0xC0000001u));
    }
  }
  static pf::Rect RectOf(pf::HWnd window) {
    pf::Rect r;
    pf::GetWindowRect(window, &r);
    return r;
  }
  static bool Shown(pf::HWnd control) { return pf::WindowStyle(control) & pf::ws::kVisible; }
  static int LineHeight() { return pf::CalcTextRect({"Segoe UI", -12, 400}, "", 364, pf::dt::kWordBreak).Height(); }
};

TEST_F(SuiteMessagesTest, OneLineIsCentredAndTheDialogCentredOnTheScreen) {
  TfrmSuiteMessages dialog(nullptr, btOK, false);
  EXPECT_EQ(dialog.Caption(), "Message");
  EXPECT_EQ(dialog.Height(), 800);
  dialog.SetCaptions("The job was saved.", "Saved");
  EXPECT_EQ(dialog.Caption(), "Saved");
  const int line = LineHeight();
  const pf::HWnd label = dialog.Component("lblMessage");
  EXPECT_EQ(RectOf(label), (pf::Rect{15, 15, 379, 15 + line}));
  EXPECT_EQ(pf::WindowStyle(label) & 0xF, pf::ss::kCenter);
  EXPECT_EQ(dialog.ClientWidth(), 394);
  EXPECT_EQ(dialog.ClientHeight(), 50 + line + 35);
  // Centred on the 1920 x 1080 screen, within the pixel that halving loses.
  EXPECT_EQ(dialog.Left(), (1920 - dialog.Width()) / 2);
  EXPECT_NEAR(dialog.Top(), (1080 - dialog.Height()) / 2, 1);
  EXPECT_EQ(RectOf(dialog.Component("pnlOK")), (pf::Rect{0, dialog.ClientHeight() - 50, 394, dialog.ClientHeight()}));
}

TEST_F(SuiteMessagesTest, LongTextWrapsAndTheDialogGrowsToShowAllOfIt) {
  const std::string text =
      "The convert job 'Scans to PDF' watches the same folder as the job 'Daily Faxes'. Two jobs that watch one "
      "folder take each other's files, so some documents may end up in the wrong cabinet. Do you want to keep both "
      "jobs anyway?";
  pf::TForm owner(nullptr);
  owner.SetBounds(200, 100, 1000, 900);
  TfrmSuiteMessages dialog(&owner, btYesNo, true);
  const int top0 = dialog.Top();
  EXPECT_EQ(top0, 100 + (900 - 800) / 2);
  const int before = dialog.ClientHeight();
  dialog.SetCaptions(text, "Conflicting Jobs");

  const pf::HWnd label = dialog.Component("lblMessage");
  const pf::Rect r = RectOf(label);
  const int wrapped = pf::CalcTextRect(dialog.Font(), text, 364, pf::dt::kWordBreak | pf::dt::kNoPrefix).Height();
  EXPECT_GE(wrapped, 3 * LineHeight() - 1);
  EXPECT_EQ(r, (pf::Rect{15, 15, 379, 15 + wrapped}));
  EXPECT_EQ(pf::WindowStyle(label) & 0xF, pf::ss::kLeft);
  EXPECT_EQ(dialog.ClientHeight(), 50 + wrapped + 35 + 36);
  EXPECT_EQ(dialog.Top(), top0 - (dialog.ClientHeight() - before) / 2);
  EXPECT_EQ(dialog.Left(), 200 + (1000 - dialog.Width()) / 2);
  // Text, then the check box panel, then the buttons, nothing overlapping.
  const pf::Rect again = RectOf(dialog.Component("pnlShowAgain"));
  const pf::Rect buttons = RectOf(dialog.Component("pnlYesNo"));
  EXPECT_EQ(again.top, r.bottom + 10 + 10);
  EXPECT_EQ(buttons.top, again.bottom);
  EXPECT_EQ(buttons.bottom, dialog.ClientHeight());
}

TEST_F(SuiteMessagesTest, OnlyTheChosenSetsPanelShows) {
  const char* panels[] = {"pnlOK", "pnlOKCancel", "pnlYesNo", "pnlYesNoCancel", "pnlAllYesNoCancel",
                          "pnlYesAllNoCancel"};
  for (int set = 0; set <= 6; ++set) {
    for (bool again : {false, true}) {
      TfrmSuiteMessages dialog(nullptr, static_cast<TEnumBtnTypes>(set), again);
      for (int p = 0; p < 6; ++p) EXPECT_EQ(Shown(dialog.Component(panels[p])), p == set) << set << " " << p;
      EXPECT_EQ(Shown(dialog.Component("pnlShowAgain")), again);
      EXPECT_FALSE(pf::SendMessage(dialog.Component("chkShowAgain"), pf::bm::kGetCheck, 0, 0));
    }
  }
  // The button bar of four: captions, places and which is the default.
  TfrmSuiteMessages dialog(nullptr, btAllYesNoCancel, false);
  std::string bar;
  for (const char* name : {"btnYes3", "btnYesToAll", "btnNo3", "btnCancel3"}) {
    const pf::HWnd b = dialog.Component(name);
    const pf::Rect r = RectOf(b);
    bar += pf::GetWindowText(b) + "@" + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
           std::to_string(r.Width()) + "x" + std::to_string(r.Height()) +
           ((pf::WindowStyle(b) & pf::bs::kTypeMask) == pf::bs::kDefPushButton ? "*" : "") + ";";
  }
  EXPECT_EQ(bar, "Yes@43,15 75x25;Yes to All@122,15 75x25;No@200,15 75x25*;Cancel@279,15 75x25;");
}

TEST_F(SuiteMessagesTest, KeysPerButtonSet) {
  struct Case {
    TEnumBtnTypes set;
    std::string keys;
    int result;
  };
  const Case cases[] = {
      {btOK, "\r", 1},          {btOK, "\x1b", 2},          {btOK, "O", 1},
      {btOK, "NYCA\r", 1},      {btOKCancel, "\r", 2},      {btOKCancel, "O", 1},
      {btYesNo, "\r", 7},       {btYesNo, "Y", 6},          {btYesNo, "CO\r", 7},
      {btYesNoCancel, "\r", 7}, {btYesNoCancel, "Y", 6},    {btYesNoCancel, "C", 2},
      {btAllYesNoCancel, "A", 14}, {btAllYesNoCancel, "N", 7}, {btYesAllNoCancel, "AO\r", 7},
      {static_cast<TEnumBtnTypes>(6), "\rYNOA\x1b", 2},
  };
  for (const Case& c : cases) {
    TfrmSuiteMessages dialog(nullptr, c.set, false);
    dialog.SetCaptions("Question?", "Keys");
    Keys(dialog.Handle(), c.keys);
    EXPECT_EQ(dialog.ShowModal(), c.result) << "set " << c.set << " keys " << c.keys;
  }
}

// Answers the next dialog from another thread once it shows: ticks the
// check box with the mouse when asked, then presses Enter.
// The visible control under a point of the parent's client area, the deepest
// one, as Windows hit-tests a click; the point becomes the control's own.
pf::HWnd ControlAt(pf::HWnd parent, pf::Long& x, pf::Long& y) {
  for (pf::HWnd child = pf::FindWindowEx(parent, 0, nullptr, nullptr); child;
       child = pf::FindWindowEx(parent, child, nullptr, nullptr)) {
    pf::Rect r;
    if (!pf::IsWindowVisible(child) || !pf::GetWindowRect(child, &r)) continue;
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
    x -= r.left;
    y -= r.top;
    const pf::HWnd inner = ControlAt(child, x, y);
    return inner ? inner : child;
  }
  return 0;
}

// Answers the dialog from another thread: a click at the point (sent to the
// control there, as the mouse would), then Enter.
class Answerer {
 public:
  explicit Answerer(bool tick) {
    thread_ = std::thread([this, tick] {
      for (int i = 0; i < 1000 && !stop_; ++i) {
        for (const auto& w : pf::ListDesktopWindows()) {
          if (w.className != "TfrmSuiteMessages" || !w.visible) continue;
          pf::Long x = point_ & 0xFFFF, y = point_ >> 16;
          if (const pf::HWnd hit = tick ? ControlAt(w.handle, x, y) : 0) {
            const auto at = static_cast<pf::LParam>((x & 0xFFFF) | (y << 16));
            pf::PostMessage(hit, pf::wm::kLButtonDown, 1, at);
            pf::PostMessage(hit, pf::wm::kLButtonUp, 0, at);
          }
          pf::PostMessage(w.handle, pf::wm::kKeyDown, pf::vk::kReturn, 1);
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~Answerer() {
    stop_ = true;
    thread_.join();
  }
  // The box's middle in the client area: above the button panel, 5 + 17 / 2 into its own.
  void At(int clientHeight) { point_ = 30 | ((clientHeight - 50 - 36 + 13) << 16); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<pf::LParam> point_{0};
  std::thread thread_;
};

TEST_F(SuiteMessagesTest, ShowAgainAnswersWhetherTheBoxStayedClear) {
  const int client = 50 + LineHeight() + 35 + 36;
  for (bool tick : {false, true}) {
    Answerer answerer(tick);
    answerer.At(client);
    bool showAgain = true;
    EXPECT_EQ(SuiteMessage().ShowAgain(nullptr, "Delete the job?", "Delete", showAgain, btYesNo), 7);
    EXPECT_EQ(showAgain, !tick);
  }
  // Hidden when the caller passes false: a click there ticks nothing, and the answer is true.
  Answerer answerer(true);
  answerer.At(client);
  bool showAgain = false;
  EXPECT_EQ(SuiteMessage().ShowAgain(nullptr, "Delete the job?", "Delete", showAgain, btOKCancel), 2);
  EXPECT_TRUE(showAgain);
}

TEST_F(SuiteMessagesTest, ScriptedAnswersCloseTheDialogAndAreLogged) {
  qb::test::SetEnv("QB_MSGBOX_ANSWERS", "yes,no,notoall,ok,cancel,yestoall");
  auto& messages = SuiteMessage();
  EXPECT_EQ(messages.Default(nullptr, "Keep both?", "Conflict", btYesNoCancel), 6);
  EXPECT_EQ(messages.Error(nullptr, -5, "LoadJobs", "Locked.", btYesNo), 7);
  EXPECT_EQ(messages.Default(nullptr, "Go on?", "Many", btYesAllNoCancel), 13);
  EXPECT_EQ(messages.InvalidName(nullptr, true), 1);
  // Cancel without a Cancel button is Escape; an answer the set has no button for is Enter.
  EXPECT_EQ(messages.NameRequired(nullptr), 2);
  EXPECT_EQ(messages.Default(nullptr, "Again?", "Q", btYesNo), 7);
  // The script is used up: the default button.
  EXPECT_EQ(messages.ItemExists(nullptr, "Jobs"), 1);
  EXPECT_EQ(messages.Default(nullptr, "No buttons", "Q", static_cast<TEnumBtnTypes>(9)), 2);

  const auto log = pf::ReadMessageLog();
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[0].caption, "Conflict");
  EXPECT_EQ(log[0].text, "Keep both?");
  EXPECT_EQ(log[0].type, pf::mb::kYesNoCancel);
  EXPECT_EQ(log[0].answer, 6);
  EXPECT_EQ(log[1].caption, "Error");
  EXPECT_EQ(log[1].text, ErrorMessageText(-5, "LoadJobs", "Locked."));
  EXPECT_EQ(log[1].text.substr(0, 8), "Error 5 ");
  EXPECT_EQ(log[2].answer, 13);
  EXPECT_EQ(log[3].text, InvalidNameMessageText(true));
  EXPECT_EQ(log[3].caption, "Invalid Name");
  EXPECT_EQ(log[4].caption, "Name Required");
  EXPECT_EQ(log[4].answer, 2);
  EXPECT_EQ(log[6].text, ItemExistsMessageText("Jobs"));
  EXPECT_EQ(log[7].answer, 2);
  // Nothing is left behind on the desktop.
  for (const auto& w : pf::ListDesktopWindows()) EXPECT_NE(w.className, "TfrmSuiteMessages");
}

}  // namespace
}  // namespace qb::ui
