// Forms and controls on the emulated host: the mouse posted to a form, and
// the host's screen.
#include <gtest/gtest.h>

#include "../contract/controls_test_util.h"
#include "platform/emulated/host.h"

namespace qb::platform {
namespace {

using namespace form_test;

// Mouse messages posted to a form stand for the mouse here: they reach the
// control under the point (on Windows the system routes real input, and a
// posted message stays with the window it was posted to).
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

// The emulated screen is as large as the host settings say.
TEST_F(FormTest, CentresOnTheHostsScreen) {
  KeyForm form;
  form.SetBounds(0, 0, 200, 100);
  SetHostSetting("ScreenWidth", "1024");
  SetHostSetting("ScreenHeight", "768");
  form.CentreOn(nullptr);
  EXPECT_EQ(form.BoundsRect(), (Rect{412, 334, 612, 434}));
}

}  // namespace
}  // namespace qb::platform
