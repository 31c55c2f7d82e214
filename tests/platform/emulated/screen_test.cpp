// The emulated screen: pictures of forms, keys and clicks from outside, and
// the font that stands in for the Windows UI font.
#include <gtest/gtest.h>

#include <fstream>

#include "host_fixture.h"
#include "platform/controls.h"
#include "platform/emulated/screen.h"
#include "platform/windows.h"

namespace qb::platform {
namespace {

// The tests draw no expected picture: they check the size in the PNG header, the error text and
// the messages left in the queue.
class ScreenTest : public test::HostFixture {};

// Width and height from a PNG file's header.
std::pair<int, int> PngSize(const std::filesystem::path& file) {
  // A PNG starts with an 8-byte signature, then the first chunk's 4-byte length and 4-byte type,
  // so the width sits at byte 16 and the height at byte 20, both big-endian. Reading both needs 24
  // bytes; anything shorter or without "PNG" at byte 1 gives {0, 0}, which no expected size
  // equals.
  const std::string bytes = test::ReadFile(file);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be = [&](std::size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  return {be(16), be(20)};
}

TEST_F(ScreenTest, SegoeUiIsDrawnInAnInstalledStandIn) {
  EXPECT_EQ(emu::FontFamilyFor("Segoe UI"), "Open Sans");
  EXPECT_EQ(emu::FontFamilyFor("segoe ui"), "Open Sans");
  // fontconfig finds the stand-in itself: without it every measurement falls back to another face.
  EXPECT_EQ(emu::FontFamilyFor("Open Sans"), "Open Sans") << "install fonts-open-sans (scripts/install-deps.sh)";
}

TEST_F(ScreenTest, SnapshotIsTheWindowsSizeAndNeedsControls) {
  HWnd form = CreateFormWindow("Pic", "Picture", ws::kPopup | ws::kCaption | ws::kSysMenu, ws_ex::kDlgModalFrame,
                               {10, 10, 410, 210}, 0, {});
  ASSERT_NE(form, 0u);
  HWnd panel = CreateControl(kPanelClass, "", ws::kVisible | ps::kTopLine, {0, 120, 394, 171}, form, 0);
  CreateControl(kButtonClass, "OK", ws::kVisible | bs::kDefPushButton | bs::kFlat, {161, 15, 236, 40}, panel, 1);
  CreateControl(kStaticClass, "Hello", ws::kVisible | ss::kCenter, {15, 15, 379, 31}, form, 0);

  const auto png = root_ / "form.png";
  std::string error;
  ASSERT_TRUE(emu::SnapshotWindow(form, png, &error)) << error;
  // The rectangle holds edges, not a size: 410 - 10 = 400 wide and 210 - 10 = 200 high.
  EXPECT_EQ(PngSize(png), std::make_pair(400, 200));

  HWnd bare = CreateTopLevelWindow("Bare", "no controls");
  EXPECT_FALSE(emu::SnapshotWindow(bare, root_ / "bare.png", &error));
  EXPECT_FALSE(std::filesystem::exists(root_ / "bare.png"));
  EXPECT_FALSE(emu::SnapshotWindow(0x00FFFFF0, root_ / "none.png", &error));
  EXPECT_EQ(error, "no such window");
}

TEST_F(ScreenTest, KeysAreCheckedBeforeAnyIsSent) {
  HWnd form = CreateFormWindow("Keys", "", ws::kPopup, 0, {0, 0, 100, 100}, 0, {});
  std::string error;
  struct Case {
    const char* keys;
    const char* error;
  };
  // The first two strings begin with keys that could be sent, so a sender that checked as it went
  // would leave messages behind. An unclosed brace is reported as the unknown key "{".
  for (const Case& c : {Case{"y{F13}", "unknown key {F13}"}, Case{"ab.", "no key for '.'"}, Case{"{ENTER", "unknown key {"}}) {
    EXPECT_FALSE(emu::SendKeys(form, c.keys, &error)) << c.keys;
    EXPECT_EQ(error, c.error);
  }
  Msg msg;
  // An empty queue proves that the good keys before a bad one were held back too.
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, pm::kRemove));

  ASSERT_TRUE(emu::SendKeys(form, "Yn {esc}", &error)) << error;
  std::vector<DWord> downs;
  // The queue may hold other messages as well, so only key-downs count. Letter case does not
  // matter: "n" arrives as 'N' and "{esc}" as the escape key.
  while (PeekMessage(&msg, 0, 0, 0, pm::kRemove))
    if (msg.message == wm::kKeyDown) downs.push_back(static_cast<DWord>(msg.wParam));
  EXPECT_EQ(downs, (std::vector<DWord>{'Y', 'N', vk::kSpace, vk::kEscape}));
  EXPECT_FALSE(emu::SendKeys(0x00FFFFF0, "y", &error));
}

}  // namespace
}  // namespace qb::platform
