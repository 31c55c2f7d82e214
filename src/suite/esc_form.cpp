#include "suite/esc_form.h"

#include "suite/suite_env.h"

namespace qb::suite {

TEscForm::TEscForm(platform::TForm* AOwner, std::string_view className) : TForm(AOwner, className) {
  KeyPreview = true;
}

void TEscForm::KeyPress(char& key) {
  if (key == 27) {
    SetModalResult(platform::mr::kCancel);
    Close();
    key = 0;
  }
}

void TEscForm::DoShow() {
  // Not top-most, at its current place and size; a failure here is harmless.
  platform::SetWindowPos(Handle(), platform::kHwndNoTopMost, Left(), Top(), 0, 0, platform::swp::kNoSize);
  if (!FHasScaled) {
    const int dpi = ScreenDPI();
    if (dpi != 96 && dpi > 0) ScaleBy(dpi, 96);
    FHasScaled = true;
  }
  TForm::DoShow();
}

}  // namespace qb::suite
