#pragma once
// Text measuring and drawing for the emulated screen, with Pango and Cairo.
// Windows font names are drawn in an installed stand-in (see FontFamilyFor).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls.h"
#include "platform/emulated/screen.h"

namespace qb::platform::emu {

Rect MeasureText(const LogFont& font, std::string_view text, Long width, DWord format);

// A window as it is drawn: everything in window coordinates.
struct PictureItem {
  enum Kind { kText, kPanel, kButton, kCheckBox } kind = kText;
  Rect rect;
  std::string text;
  LogFont font;
  ColorRef background = 0;  // text and panels: the area; buttons: the face
  bool centred = false;     // text
  bool topLine = false;     // panels
  bool checked = false;     // check boxes
  bool hot = false;         // under the mouse, with hot tracking
  bool isDefault = false;   // push buttons
  bool flat = false;
  bool focused = false;     // with its focus rectangle shown
};
struct Picture {
  Long width = 0;
  Long height = 0;
  Rect client;  // in window coordinates
  bool framed = false;
  std::string caption;
  Long captionHeight = 0;
  LogFont captionFont;
  ColorRef background = 0;
  std::vector<PictureItem> items;  // back to front
};
// Writes the picture as a PNG file; false with *error set on failure.
bool WritePicturePng(const Picture& picture, const std::filesystem::path& png, std::string* error);

}  // namespace qb::platform::emu
