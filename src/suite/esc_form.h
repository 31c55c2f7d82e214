#pragma once
// The base form of the suite's small dialogs: Escape closes it with the
// cancel result, it never stays on top of other windows, and it scales
// itself once to the suite's screen resolution when first shown.
#include "platform/forms.h"

namespace qb::suite {

class TEscForm : public platform::TForm {
 public:
  // The pack has no frames, so the owner is always a form (or none).
  explicit TEscForm(platform::TForm* AOwner, std::string_view className = "TEscForm");

  bool HasScaled() const { return FHasScaled; }

 protected:
  void KeyPress(char& key) override;
  void DoShow() override;

 private:
  bool FHasScaled = false;
};

}  // namespace qb::suite
