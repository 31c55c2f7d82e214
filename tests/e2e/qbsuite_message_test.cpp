// qbsuite message: the suite's message dialog as a window of its own
// process, answered with keys and clicks from other processes (qbenv), drawn
// by qbenv snapshot, and answered from the script when unattended.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host_fixture.h"
#include "platform/controls.h"
#include "platform/emulated/host.h"
#include "platform/forms.h"
#include "platform/windows.h"

namespace qb::test {
namespace {

using namespace std::chrono_literals;
namespace pf = platform;

// The test process lists the windows of the same emulated desktop, so it can find a dialog that
// belongs to a running qbsuite. Keys, clicks and snapshots then go through qbenv as a third
// process.
class QbsuiteMessageTest : public HostFixture {
 protected:
  // The dialog window of a running qbsuite, once it shows (0 after 20 s).
  static pf::HWnd WaitForDialog(int pid) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
      // Matching the process ID as well as the class keeps a dialog of some other qbsuite from
      // being taken for this one.
      for (const auto& w : pf::ListDesktopWindows())
        if (w.className == "TfrmSuiteMessages" && w.visible && static_cast<int>(w.processId) == pid) return w.handle;
      std::this_thread::sleep_for(10ms);
    }
    return 0;
  }
  // This is the form in which qbenv takes a window on its command line; its ten characters and the
  // end mark fit the buffer.
  static std::string Hex(pf::HWnd window) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", window);
    return buf;
  }
  static ProcessResult Qbenv(const std::vector<std::string>& args) { return RunProgram(BinPath("qbenv"), args); }

  // Shows the dialog, lets `act` answer it from outside, and returns what qbsuite printed.
  template <typename Act>
  static std::string Answer(const std::vector<std::string>& args, Act act) {
    std::vector<std::string> all = {"message"};
    all.insert(all.end(), args.begin(), args.end());
    SpawnedProgram qbsuite(BinPath("qbsuite"), all);
    const pf::HWnd dialog = WaitForDialog(qbsuite.Pid());
    EXPECT_NE(dialog, 0u) << "no dialog for " << args.back();
    // Without a window there is nothing to answer, so act is not called and the empty text fails
    // the caller's comparison too.
    if (dialog == 0) return {};
    act(Hex(dialog));
    // act has to close the dialog, as qbsuite ends only after an answer. If it does not, the wait
    // runs out after 20 seconds.
    auto result = qbsuite.Wait(20s);
    EXPECT_TRUE(result.has_value()) << "the dialog did not close";
    if (!result) return {};
    EXPECT_EQ(result->exitCode, 0) << result->err;
    return result->out;
  }
  static std::string AnswerWithKeys(const std::vector<std::string>& args, const std::string& keys) {
    return Answer(args, [&](const std::string& hwnd) {
      auto typed = Qbenv({"keys", hwnd, keys});
      EXPECT_EQ(typed.exitCode, 0) << typed.err;
    });
  }
  static std::pair<int, int> PngSize(const std::filesystem::path& file) {
    const std::string b = ReadFile(file);
    // Width and height stand at bytes 16 and 20 of a PNG, four bytes each, so 24 bytes are needed.
    // A missing or cut file gives 0 by 0.
    if (b.size() < 24) return {0, 0};
    // The bytes are stored with the highest first: 00 00 01 90 gives 400. The casts keep bytes
    // from 0x80 up from turning negative before they are shifted.
    auto be = [&](std::size_t at) {
      return (static_cast<unsigned char>(b[at]) << 24) | (static_cast<unsigned char>(b[at + 1]) << 16) |
             (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
    };
    return {be(16), be(20)};
  }
  // The frame around the client area of the dialog.
  static pf::Rect Frame() {
    // Starting from an empty rectangle, the adjusted one is all frame, so Width() and Height() are
    // what both sides add together.
    pf::Rect r{0, 0, 0, 0};
    pf::AdjustWindowRectEx(&r, pf::kFormStyle, false, pf::kFormExStyle);
    return r;
  }
  // Uses the same font and wrap width as the label measurement in the snapshot test, so the two
  // heights can be compared.
  static int LineHeight() { return pf::CalcTextRect({"Segoe UI", -12, 400}, "", 364, pf::dt::kWordBreak).Height(); }
};

// In the first case n, y, c and a belong to no button of the ok set and must leave the dialog open
// until Enter. With yesnocancel, Enter gives No, so the default is not simply the first button.
TEST_F(QbsuiteMessageTest, KeysFromAnotherProcessPressTheButtonsOfEachSet) {
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    std::string out;
  };
  // Every set and key is covered in-process; these cross the process boundary.
  const Case cases[] = {
      {{"--buttons", "ok", "Saved."}, "nyca{ENTER}", "OK (1)\n"},
      {{"--buttons", "yesnocancel", "Save?"}, "{ENTER}", "No (7)\n"},
      {{"--buttons", "allyesnocancel", "Replace?"}, "a", "Yes to All (14)\n"},
      {{"--error", "-5", "--method", "LoadJobs", "--buttons", "okcancel", "Locked."}, "{ESC}", "Cancel (2)\n"},
      {{"--invalid-name", "--folder"}, "o", "OK (1)\n"},
      {{"--json", "--buttons", "yesno", "Really?"}, "y", "{\"button\":\"Yes\",\"result\":6}\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(AnswerWithKeys(c.args, c.keys), c.out) << c.args.back() << " " << c.keys;
}

TEST_F(QbsuiteMessageTest, ShowAgainBothWaysWithAClickOnTheBox) {
  for (bool tick : {false, true}) {
    const std::string out = Answer({"--show-again", "--buttons", "yesno", "Delete the job?"}, [&](const std::string& hwnd) {
      if (tick) {
        // The box lies in the panel above the buttons: 5 pixels down, 17 high.
        const auto png = root_ / "again.png";
        // A failed assertion here leaves only the lambda. The dialog then stays unanswered and
        // Answer reports that it did not close.
        ASSERT_EQ(Qbenv({"snapshot", hwnd, png.string()}).exitCode, 0);
        // The snapshot includes the window frame, while the click counts from the client area, so
        // the frame's height is taken off first.
        const int client = PngSize(png).second - Frame().Height();
        // Up from the bottom past 50 for the buttons and 36 for the panel, then 5 down to the box
        // and 8 to its middle. A client height of 150 gives 77.
        const int y = client - 50 - 36 + 5 + 8;
        EXPECT_EQ(Qbenv({"click", hwnd, "30", std::to_string(y)}).exitCode, 0);
      }
      EXPECT_EQ(Qbenv({"keys", hwnd, "y"}).exitCode, 0);
    });
    // The answer is Yes both times; only the second line changes, and a ticked box means "no" to
    // showing again.
    EXPECT_EQ(out, std::string("Yes (6)\nShow again: ") + (tick ? "no" : "yes") + "\n");
  }
}

TEST_F(QbsuiteMessageTest, SnapshotIsTheDialogsSizeAndShowsItsGrowth) {
  const std::string texts[] = {
      "Saved.",
      "The convert job 'Scans to PDF' watches the same folder as the job 'Daily Faxes'. Two jobs that watch one "
      "folder take each other's files, so some documents may end up in the wrong cabinet. Keep both jobs?"};
  std::vector<std::pair<int, int>> sizes;
  for (const std::string& text : texts) {
    const auto png = root_ / "dialog.png";
    // The file name is used for both texts. Removing it first keeps a failed second snapshot from
    // being measured by the first one's picture.
    std::filesystem::remove(png);
    EXPECT_EQ(Answer({"--buttons", "ok", text},
                     [&](const std::string& hwnd) {
                       auto shot = Qbenv({"snapshot", hwnd, png.string()});
                       EXPECT_EQ(shot.exitCode, 0) << shot.err;
                       EXPECT_EQ(Qbenv({"keys", hwnd, "{ENTER}"}).exitCode, 0);
                     }),
              "OK (1)\n");
    // kNoPrefix measures an ampersand as an ordinary character instead of as a shortcut mark.
    const int label =
        pf::CalcTextRect({"Segoe UI", -12, 400}, text, 364, pf::dt::kWordBreak | pf::dt::kNoPrefix).Height();
    sizes.push_back(PngSize(png));
    // The width is fixed at 394 plus the frame; only the height follows the wrapped text.
    EXPECT_EQ(sizes.back(), std::make_pair(394 + Frame().Width(), 50 + label + 35 + Frame().Height())) << text;
  }
  // The long text must add about two lines or more; the 1 allows for a pixel of difference.
  EXPECT_GE(sizes[1].second - sizes[0].second, 2 * LineHeight() - 1);

  // A well-formed number that belongs to no window and a text that is no number both end with code
  // 1.
  auto none = Qbenv({"snapshot", "0x00FFFFF0", (root_ / "none.png").string()});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.err, "qbenv snapshot: no such window\n");
  EXPECT_EQ(Qbenv({"keys", "0x00FFFFF0", "y"}).exitCode, 1);
  EXPECT_EQ(Qbenv({"keys", "nonsense", "y"}).exitCode, 1);
}

TEST_F(QbsuiteMessageTest, UnattendedRunsTakeTheScriptedAnswer) {
  // The answer is set for this one process. RunProgram comes back only when qbsuite has ended, so
  // a dialog that waited for a key would hold up the test here.
  auto yes = RunProgram(BinPath("qbsuite"), {"message", "--buttons", "yesno", "--caption", "Conflict", "Keep both?"},
                        {{"QB_MSGBOX_ANSWERS", "yes"}});
  EXPECT_EQ(yes.exitCode, 0) << yes.err;
  EXPECT_EQ(yes.out, "Yes (6)\n");
  // The unattended message is still recorded, as caption, tab and text.
  auto log = Qbenv({"messages"});
  EXPECT_EQ(log.out, "Conflict\tKeep both?\n");

  // No scripted answer is set, so the unknown button set has to be refused before a dialog opens.
  auto usage = RunProgram(BinPath("qbsuite"), {"message", "--buttons", "maybe", "Hi"});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_EQ(usage.err, "qbsuite message: unknown button set 'maybe'\n");
  EXPECT_EQ(RunProgram(BinPath("qbsuite"), {"message", "--invalid-name", "extra"}).exitCode, 2);
}

}  // namespace
}  // namespace qb::test
