// Text and pictures of the emulated screen. One Pango context for the
// process, at 96 dots per inch, so a text is as many pixels high wherever it
// is measured or drawn.
#include "platform/emulated/render.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "platform/text.h"

namespace qb::platform::emu {
namespace {

// Windows faces and the installed families that stand in for them, with the
// size that brings the stand-in's widths to the face's (as CSS size-adjust
// does for fallback fonts). Open Sans comes from the designer of Segoe UI;
// drawn 4.5 % smaller it matches Segoe UI's widths and its 16-pixel line at
// 9 points within a pixel or two on a line of dialog text.
struct Substitute {
  const char* face;
  const char* family;
  double scale;
};
constexpr Substitute kSubstitutes[] = {
    {"Segoe UI", "Open Sans", 0.955},
    {"MS Shell Dlg", "Open Sans", 0.955},
    {"MS Shell Dlg 2", "Open Sans", 0.955},
    {"Tahoma", "Open Sans", 0.955},
};

const Substitute* SubstituteOf(std::string_view face) {
  for (const auto& s : kSubstitutes)
    if (SameTextI(face, s.face)) return &s;
  return nullptr;
}

struct Pango {
  std::mutex mutex;
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
};

Pango& Engine() {
  static Pango* engine = [] {
    auto* p = new Pango;  // kept for the process: fonts may be measured from static destructors
    p->fontMap = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(p->fontMap), 96.0);
    p->context = pango_font_map_create_context(p->fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted metrics keep the stand-in's fractional line height.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(p->context, options);
    cairo_font_options_destroy(options);
    return p;
  }();
  return *engine;
}

using Description = std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)>;
using Layout = std::unique_ptr<PangoLayout, decltype(&g_object_unref)>;

Description Describe(const LogFont& font) {
  Description d(pango_font_description_new(), &pango_font_description_free);
  const std::string face = font.faceName.empty() ? "Segoe UI" : font.faceName;
  pango_font_description_set_family(d.get(), FontFamilyFor(face).c_str());
  // A negative height is the em size; a positive one the cell, about 4/3 of it.
  double px = font.height < 0 ? -font.height : font.height > 0 ? font.height * 0.75 : 12.0;
  if (const Substitute* s = SubstituteOf(face)) px *= s->scale;
  pango_font_description_set_absolute_size(d.get(), px * PANGO_SCALE);
  pango_font_description_set_weight(d.get(), static_cast<PangoWeight>(std::clamp<Long>(font.weight, 100, 1000)));
  return d;
}

// '&' marks the next character as an accelerator; "&&" is an ampersand.
std::string StripPrefix(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    else if (text[i] == '&') continue;
    out.push_back(text[i]);
  }
  return out;
}

// Pango wants valid UTF-8 and breaks lines at CR LF, LF or CR alike.
std::string Displayable(std::string_view text, DWord format) {
  std::string shown = (format & dt::kNoPrefix) ? std::string(text) : StripPrefix(text);
  if (!IsValidUtf8(shown)) shown = AnsiToUtf8(shown);
  if (format & dt::kSingleLine) std::replace_if(shown.begin(), shown.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return shown;
}

// Call with the engine's mutex held.
Layout MakeLayout(Pango& engine, const LogFont& font, std::string_view text, Long width, DWord format) {
  Layout layout(pango_layout_new(engine.context), &g_object_unref);
  Description d = Describe(font);
  pango_layout_set_font_description(layout.get(), d.get());
  const std::string shown = Displayable(text, format);
  pango_layout_set_text(layout.get(), shown.data(), static_cast<int>(shown.size()));
  if ((format & dt::kWordBreak) && !(format & dt::kSingleLine) && width > 0) {
    pango_layout_set_width(layout.get(), static_cast<int>(width) * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
  }
  if (format & dt::kCenter) pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
  return layout;
}

void SetColor(cairo_t* cr, ColorRef c) {
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

void FillRect(cairo_t* cr, const Rect& r, ColorRef c) {
  SetColor(cr, c);
  cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
  cairo_fill(cr);
}

// A one-pixel outline inside the rectangle.
void Outline(cairo_t* cr, const Rect& r, ColorRef c) {
  SetColor(cr, c);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1);
  cairo_stroke(cr);
}

// Draws text into the rectangle, clipped to it; vertically centred when asked.
void DrawText(Pango& engine, cairo_t* cr, const LogFont& font, std::string_view text, const Rect& r, DWord format,
              bool middle, ColorRef color) {
  Layout layout = MakeLayout(engine, font, text, r.Width(), format);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout.get(), &w, &h);
  Long x = r.left;
  if ((format & dt::kCenter) && (format & dt::kSingleLine)) x += (r.Width() - w) / 2;
  cairo_save(cr);
  cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
  cairo_clip(cr);
  SetColor(cr, color);
  cairo_move_to(cr, x, middle ? r.top + (r.Height() - h) / 2 : r.top);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

constexpr ColorRef kText = Rgb(0, 0, 0);
constexpr ColorRef kLine = Rgb(160, 160, 160);       // the button-shadow colour
constexpr ColorRef kFlatBorder = Rgb(173, 173, 173);
constexpr ColorRef kAccent = Rgb(0, 120, 215);       // default and hot buttons
constexpr ColorRef kHotFace = Rgb(229, 241, 251);
constexpr ColorRef kFrame = Rgb(112, 112, 112);

void DrawItem(Pango& engine, cairo_t* cr, const PictureItem& item) {
  const Rect& r = item.rect;
  switch (item.kind) {
    case PictureItem::kPanel:
      FillRect(cr, r, item.background);
      if (item.topLine) FillRect(cr, {r.left, r.top, r.right, r.top + 1}, kLine);
      break;
    case PictureItem::kText:
      FillRect(cr, r, item.background);
      DrawText(engine, cr, item.font, item.text, r,
               dt::kWordBreak | dt::kNoPrefix | (item.centred ? dt::kCenter : dt::kLeft), false, kText);
      break;
    case PictureItem::kButton: {
      FillRect(cr, r, item.hot ? kHotFace : item.background);
      Outline(cr, r, item.hot || item.isDefault ? kAccent : kFlatBorder);
      if (item.isDefault && !item.flat) Outline(cr, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kAccent);
      DrawText(engine, cr, item.font, item.text, r, dt::kSingleLine | dt::kCenter, true, kText);
      break;
    }
    case PictureItem::kCheckBox: {
      FillRect(cr, r, item.background);
      const Long box = 13;
      const Long top = r.top + (r.Height() - box) / 2;
      const Rect b{r.left, top, r.left + box, top + box};
      FillRect(cr, b, Rgb(255, 255, 255));
      Outline(cr, b, item.hot ? kAccent : Rgb(51, 51, 51));
      if (item.checked) {
        SetColor(cr, kText);
        cairo_set_line_width(cr, 1.6);
        cairo_move_to(cr, b.left + 2.5, top + 6.5);
        cairo_line_to(cr, b.left + 5.5, top + 9.5);
        cairo_line_to(cr, b.left + 10.5, top + 3.5);
        cairo_stroke(cr);
      }
      const Rect caption{r.left + box + 4, r.top, r.right, r.bottom};
      DrawText(engine, cr, item.font, item.text, caption, dt::kSingleLine, true, kText);
      if (item.focused) {
        SetColor(cr, kText);
        const double dash[] = {1.0};
        cairo_set_dash(cr, dash, 1, 0);
        cairo_set_line_width(cr, 1.0);
        cairo_rectangle(cr, caption.left - 1.5, r.top + 0.5, caption.Width() + 2, r.Height() - 1);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
      }
      break;
    }
  }
}

}  // namespace

std::string FontFamilyFor(std::string_view face) {
  if (const Substitute* s = SubstituteOf(face)) return s->family;
  // Any other face: the family fontconfig settles on for it.
  Pango& engine = Engine();
  std::lock_guard lock(engine.mutex);
  Description d(pango_font_description_new(), &pango_font_description_free);
  pango_font_description_set_family(d.get(), std::string(face).c_str());
  PangoFont* font = pango_font_map_load_font(engine.fontMap, engine.context, d.get());
  if (!font) return std::string(face);
  Description got(pango_font_describe(font), &pango_font_description_free);
  g_object_unref(font);
  const char* family = pango_font_description_get_family(got.get());
  return family ? family : std::string(face);
}

Rect MeasureText(const LogFont& font, std::string_view text, Long width, DWord format) {
  Pango& engine = Engine();
  std::lock_guard lock(engine.mutex);
  Layout layout = MakeLayout(engine, font, text, width, format & ~dt::kCenter);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout.get(), &w, &h);
  return {0, 0, w, h};
}

bool WritePicturePng(const Picture& picture, const std::filesystem::path& png, std::string* error) {
  if (picture.width <= 0 || picture.height <= 0 || picture.width > 16384 || picture.height > 16384) {
    if (error) *error = "the window has no drawable size";
    return false;
  }
  Pango& engine = Engine();
  std::lock_guard lock(engine.mutex);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
  cairo_t* cr = cairo_create(surface);
  FillRect(cr, {0, 0, picture.width, picture.height}, Rgb(255, 255, 255));
  if (picture.framed) {
    Outline(cr, {0, 0, picture.width, picture.height}, kFrame);
    const Rect bar{picture.client.left, 1, picture.client.right, picture.client.top};
    DrawText(engine, cr, picture.captionFont, picture.caption, {bar.left + 5, bar.top, bar.right - 46, bar.bottom},
             dt::kSingleLine | dt::kNoPrefix, true, kText);
    // The close box.
    const double cx = bar.right - 23, cy = bar.top + bar.Height() / 2.0;
    SetColor(cr, kText);
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, cx - 5, cy - 5);
    cairo_line_to(cr, cx + 5, cy + 5);
    cairo_move_to(cr, cx + 5, cy - 5);
    cairo_line_to(cr, cx - 5, cy + 5);
    cairo_stroke(cr);
  }
  FillRect(cr, picture.client, picture.background);
  cairo_save(cr);
  cairo_rectangle(cr, picture.client.left, picture.client.top, picture.client.Width(), picture.client.Height());
  cairo_clip(cr);
  for (const auto& item : picture.items) DrawItem(engine, cr, item);
  cairo_restore(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_status_t status = cairo_surface_write_to_png(surface, png.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    if (error) *error = std::string("cannot write the picture: ") + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace qb::platform::emu

#ifdef __SANITIZE_ADDRESS__
// fontconfig keeps its configuration and caches for the life of the process;
// it frees them only in FcFini, which Pango's font map would have to outlive.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
