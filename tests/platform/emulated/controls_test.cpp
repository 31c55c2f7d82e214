// Forms and controls: geometry, text measuring, the stock controls'
// behaviour, input routing, and the form class's modal loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/emulated/host.h"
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
