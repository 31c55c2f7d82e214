#pragma once
// What the form and control tests of both kinds (the contract and the
// emulated host's own) build their windows with.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/timer.h"
#include "platform/windows.h"

namespace qb::platform::form_test {

constexpr DWord kDialog = ws::kPopup | ws::kCaption | ws::kSysMenu;
constexpr LogFont kUiFont{"Segoe UI", -12, 400};

class ControlsTest : public test::HostFixture {
 protected:
  // A form whose procedure records the WM_COMMAND notifications it gets.
  HWnd MakeForm(const Rect& bounds = {100, 100, 500, 300}) {
    HWnd form = CreateFormWindow("TestForm", "Test", kDialog, ws_ex::kDlgModalFrame, bounds, 0,
                                 [this](HWnd w, DWord m, WParam wp, LParam lp, const CopyData*) {
                                   if (m == wm::kCommand)
                                     commands_.push_back({static_cast<int>(wp & 0xFFFF), static_cast<int>(wp >> 16),
                                                          static_cast<HWnd>(lp)});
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

// A form with a Yes button and a default No button on a panel, recording the
// keys its KeyDown and KeyPress see; typing 'q' closes it.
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
  // The form's modal loop, bounded: a loop still running after the limit is
  // closed and the test fails, rather than the test program hanging.
  static int ShowModalWithin(TForm& form, DWord limitMs = 5000) {
    bool expired = false;
    Timer watchdog;
    watchdog.SetInterval(limitMs);
    watchdog.SetOnTimer([&] {
      expired = true;
      form.Close();
    });
    const int result = form.ShowModal();
    EXPECT_FALSE(expired) << "the modal loop was still running after " << limitMs << " ms";
    return result;
  }
  // Hands out what the last loop left in the queue (a character translated
  // behind the message that ended it), so the next loop starts clean.
  static void Drain() {
    Msg msg;
    for (int i = 0; i < 1000 && PeekMessage(&msg, 0, 0, 0, pm::kRemove); ++i) DispatchMessage(msg);
  }
};

}  // namespace qb::platform::form_test
