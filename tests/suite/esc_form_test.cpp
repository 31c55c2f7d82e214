// The Escape form: Escape cancels, and the form scales itself once to the
// suite's screen resolution when first shown.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/windows.h"
#include "suite/esc_form.h"
#include "suite/suite_env.h"

namespace qb::suite {
namespace {

namespace pf = platform;

class Dialog : public TEscForm {
 public:
  Dialog() : TEscForm(nullptr, "TestEscForm") {
    SetClientWidth(200);
    SetClientHeight(100);
    ok = CreateControl(pf::kButtonClass, "OK", pf::ws::kVisible | pf::bs::kDefPushButton, {60, 60, 135, 85});
    SetModalResultOf(ok, pf::mr::kOk);
  }
  int pressed = 0;
  pf::HWnd ok = 0;

 protected:
  void KeyPress(char& key) override {
    TEscForm::KeyPress(key);
    if (key != 0) ++pressed;
  }
};

class EscFormTest : public test::HostFixture {
 protected:
  static void PostKey(pf::HWnd window, pf::DWord key) {
    pf::PostMessage(window, pf::wm::kKeyDown, key, 1);
    pf::PostMessage(window, pf::wm::kKeyUp, key, static_cast<pf::LParam>(0xC0000001u));
  }
  static void UseDpi(int dpi) {
    pf::SetHostSetting("ScreenDPI", std::to_string(dpi));
    InitSuiteEnvironment();
  }
};

TEST_F(EscFormTest, EscapeClosesWithCancelAndIsSwallowed) {
  UseDpi(96);
  Dialog dialog;
  EXPECT_TRUE(dialog.KeyPreview);
  PostKey(dialog.Handle(), 'X');
  PostKey(dialog.ok, pf::vk::kEscape);  // typed at a control: the form still sees it first
  EXPECT_EQ(dialog.ShowModal(), pf::mr::kCancel);
  EXPECT_EQ(dialog.pressed, 1);  // the 'x', not the Escape
  PostKey(dialog.Handle(), pf::vk::kReturn);
  EXPECT_EQ(dialog.ShowModal(), pf::mr::kOk);
}

TEST_F(EscFormTest, ScalesOnceOnFirstShowWhenNotAt96Dpi) {
  UseDpi(120);
  Dialog dialog;
  EXPECT_FALSE(dialog.HasScaled());
  dialog.SetBounds(50, 60, dialog.Width(), dialog.Height());
  PostKey(dialog.Handle(), pf::vk::kEscape);
  dialog.ShowModal();
  EXPECT_TRUE(dialog.HasScaled());
  EXPECT_EQ(dialog.ClientWidth(), 250);
  EXPECT_EQ(dialog.ClientHeight(), 125);
  EXPECT_EQ(dialog.Font().height, -15);
  // In place: scaling grows the form from its top-left corner.
  EXPECT_EQ(dialog.Left(), 50);
  EXPECT_EQ(dialog.Top(), 60);
  PostKey(dialog.Handle(), pf::vk::kEscape);
  dialog.ShowModal();
  EXPECT_EQ(dialog.ClientWidth(), 250);

  UseDpi(96);
  Dialog plain;
  PostKey(plain.Handle(), pf::vk::kEscape);
  plain.ShowModal();
  EXPECT_TRUE(plain.HasScaled());
  EXPECT_EQ(plain.ClientWidth(), 200);
}

}  // namespace
}  // namespace qb::suite
