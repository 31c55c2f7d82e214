// Forms and controls on the emulated desktop. A form is a desktop window
// whose procedure this module wraps: it routes mouse input to the control
// under the point, draws the form when another process asks for a picture,
// and forgets the form's controls when it is destroyed. Controls are kept
// here, per process, with their stock behaviour (buttons click, check boxes
// toggle, panels pass notifications on).
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/controls.h"
#include "platform/emulated/controls_internal.h"
#include "platform/emulated/host_internal.h"
#include "platform/emulated/render.h"
#include "platform/emulated/screen.h"
#include "platform/emulated/host.h"
#include "platform/shared/message_box_script.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace qb::platform {
namespace {

// Keeps one record per form and control in a map behind a single mutex, and gives them geometry,
// style, input and drawing. Mouse input enters at FormProc, is translated to the control's
// coordinates by RouteMouse and changes the control in CallControl; a completed click becomes a
// command message that climbs through panels to the form and so to the caller's procedure.
// Functions that deliver messages take what they need under the lock and release it first. A
// form's title and visibility stay with the desktop, so they are asked for there and not read from
// the record.
constexpr Long kErrorCannotFindClass = 1407;
constexpr Long kErrorNotChild = 1421;  // ERROR_CONTROL_ID_NOT_FOUND stands in for a bad parent

// One record type serves both kinds of window. In a form's style the visible bit is kept cleared,
// since the desktop decides that; in a control's style it is the real state.
struct Wnd {
  HWnd hwnd = 0;
  HWnd parent = 0;  // controls: their form or panel
  HWnd owner = 0;   // forms
  bool isForm = false;
  std::string className;
  std::string text;  // controls; a form's caption is its desktop title
  DWord style = 0;
  DWord exStyle = 0;
  // A control's rectangle is in the client coordinates of its parent, so moving a panel moves its
  // contents without touching their records.
  Rect bounds;
  int id = 0;
  // Empty font and background mean "inherit": the lookup goes on to the parent, up to the form.
  std::optional<LogFont> font;
  std::optional<ColorRef> background;
  bool hotTracking = false;
  bool focusRect = true;
  bool checked = false;
  // Set by a press and cleared by the release; a release without it does not click.
  bool pushed = false;
  std::vector<HWnd> children;  // creation order; later ones lie on top
  WindowProc proc;             // forms: the caller's procedure
};

struct State {
  std::recursive_mutex mutex;
  std::map<HWnd, Wnd> windows;
  // Only ever counts up, even across a host reset, so a stale handle cannot come to name a newer
  // control.
  HWnd next = emu::kFirstControlHandle;
  HWnd focus = 0;
  HWnd hot = 0;
  // The control that took the last mouse press; it also receives the release, wherever the pointer
  // is by then.
  HWnd capture = 0;
};

State& S() {
  static State* state = [] {
    auto* s = new State;  // kept for the process, like the desktop's own state
    // The callback uses the captured pointer and not S(), and it clears the records together with
    // the three handles that refer to them.
    emu::OnHostReset([s] {
      std::lock_guard lock(s->mutex);
      s->windows.clear();
      s->focus = s->hot = s->capture = 0;
    });
    return s;
  }();
  return *state;
}

// Call with the mutex held. The pointer stays valid while other records are added or erased, as
// map nodes do not move, but dies with its own record.
Wnd* Find(HWnd h) {
  auto& windows = S().windows;
  auto it = windows.find(h);
  return it == windows.end() ? nullptr : &it->second;
}

bool IsButtonType(const Wnd& w, DWord type) {
  // The button kind is a number in the low style bits, not a flag, so it is masked out and
  // compared whole.
  return w.className == kButtonClass && (w.style & bs::kTypeMask) == type;
}
bool IsPushButton(const Wnd& w) {
  return IsButtonType(w, bs::kPushButton) || IsButtonType(w, bs::kDefPushButton);
}

// Frame widths of a form of that style: left, top (with the title bar), right, bottom.
Rect FrameInsets(DWord style, DWord exStyle) {
  Long frame = 0;
  if ((style & ws::kDlgFrame) || (exStyle & ws_ex::kDlgModalFrame)) frame = GetSystemMetrics(sm::kCxFixedFrame);
  else if (style & ws::kBorder) frame = 1;
  // The caption style combines several bits, and all of them must be set; a plain border shares
  // one of them. With a dialog frame of 3 and a caption of 23 the insets are {3, 26, 3, 3}.
  const Long caption = (style & ws::kCaption) == ws::kCaption ? GetSystemMetrics(sm::kCyCaption) : 0;
  return {frame, frame + caption, frame, frame};
}

LogFont EffectiveFont(HWnd h) {
  // The nearest window with a font of its own wins. The walk ends at the form, so nothing is
  // inherited from the form's owner.
  for (Wnd* w = Find(h); w; w = w->isForm ? nullptr : Find(w->parent))
    if (w->font) return *w->font;
  return {"Segoe UI", -12, 400};
}

ColorRef EffectiveBackground(HWnd h) {
  for (Wnd* w = Find(h); w; w = w->isForm ? nullptr : Find(w->parent))
    if (w->background) return *w->background;
  return GetSysColor(color::kBtnFace);
}

// The control's client origin in its form's client coordinates.
void OriginInForm(HWnd h, Long* x, Long* y) {
  *x = *y = 0;
  // Adds up the offsets of the control and the panels around it, leaving out the form's own
  // position. A button at (10, 20) in a panel at (100, 50) yields (110, 70).
  for (Wnd* w = Find(h); w && !w->isForm; w = Find(w->parent)) {
    *x += w->bounds.left;
    *y += w->bounds.top;
  }
}

// The deepest visible control at a point of `parent`'s client area.
HWnd HitTest(HWnd parent, Long x, Long y) {
  Wnd* p = Find(parent);
  if (!p) return 0;
  // Runs backwards because later children lie on top. A hidden panel is passed over before its
  // children are looked at, so it hides them as well.
  for (auto it = p->children.rbegin(); it != p->children.rend(); ++it) {
    Wnd* c = Find(*it);
    if (!c || !(c->style & ws::kVisible)) continue;
    const Rect& r = c->bounds;
    // Right and bottom edges are exclusive, so controls that touch never both claim a point.
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
    HWnd inner = HitTest(c->hwnd, x - r.left, y - r.top);
    // Disabled controls are hit too, and so cover what lies below; Click is what ignores them.
    return inner ? inner : c->hwnd;
  }
  return 0;
}

// Call with the mutex held. Children go first, then the parent's list entry and the focus, hot and
// capture handles, so that nothing keeps a handle to an erased record.
void Forget(HWnd h) {
  State& s = S();
  Wnd* w = Find(h);
  if (!w) return;
  // Iterates over a copy because each child removes itself from this very list.
  for (HWnd child : std::vector<HWnd>(w->children)) Forget(child);
  if (!w->isForm)
    if (Wnd* p = Find(w->parent)) std::erase(p->children, h);
  if (s.focus == h) s.focus = 0;
  if (s.hot == h) s.hot = 0;
  if (s.capture == h) s.capture = 0;
  s.windows.erase(h);
}

constexpr WParam MakeWParam(unsigned low, unsigned high) { return (low & 0xFFFF) | ((high & 0xFFFF) << 16); }
// Keeps the low 16 bits of each coordinate, which preserves small negative values: -5 is packed as
// 0xFFFB and reads back as -5 through a signed 16-bit cast.
constexpr LParam MakeLParam(Long x, Long y) {
  return static_cast<LParam>((static_cast<std::uint32_t>(x) & 0xFFFF) | ((static_cast<std::uint32_t>(y) & 0xFFFF) << 16));
}

void Click(HWnd h) {
  HWnd parent;
  int id;
  {
    std::lock_guard lock(S().mutex);
    Wnd* w = Find(h);
    if (!w || (w->style & ws::kDisabled)) return;
    // Toggled before the notification goes out, so the handler already reads the new state.
    if (IsButtonType(*w, bs::kAutoCheckBox)) w->checked = !w->checked;
    parent = w->parent;
    id = w->id;
  }
  // Sent without the lock, since the form's procedure may do anything here, even destroy this
  // control. Only the copied parent and id are used from the record.
  SendMessage(parent, wm::kCommand, MakeWParam(static_cast<unsigned>(id), bn::kClicked), static_cast<LParam>(h));
}

void RouteMouse(HWnd form, DWord message, WParam wParam, LParam lParam) {
  const Long x = static_cast<std::int16_t>(lParam & 0xFFFF);
  const Long y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
  HWnd target = 0;
  Long ox = 0, oy = 0;
  {
    State& s = S();
    std::lock_guard lock(s.mutex);
    HWnd hit = HitTest(form, x, y);
    Wnd* hw = Find(hit);
    // Recomputed on each mouse message, so moving onto a control without hot tracking, or onto
    // bare form, ends the highlight.
    s.hot = hw && hw->hotTracking ? hit : 0;
    target = hit;
    if (message == wm::kLButtonDown) s.capture = hit;
    if (message == wm::kLButtonUp) {
      // The pressed control must see the release even outside its bounds, or it would stay pushed.
      // If a button spans x 10 to 90, a release at form x 200 reaches it as x 190, which is beyond
      // its width of 80 and makes no click.
      if (s.capture) target = s.capture;
      s.capture = 0;
    }
    if (target) OriginInForm(target, &ox, &oy);
  }
  if (target) emu::CallControl(target, message, wParam, MakeLParam(x - ox, y - oy));
}

bool Snapshot(HWnd form, const std::filesystem::path& png) {
  // The caption belongs to the desktop, so it is fetched before this module's lock is taken.
  const std::string caption = GetWindowText(form);
  emu::Picture picture;
  {
    std::lock_guard lock(S().mutex);
    Wnd* f = Find(form);
    if (!f || !f->isForm) return false;
    const Rect in = FrameInsets(f->style, f->exStyle);
    picture.width = f->bounds.Width();
    picture.height = f->bounds.Height();
    picture.client = {in.left, in.top, picture.width - in.right, picture.height - in.bottom};
    picture.framed = in.left > 0 || in.top > 0;
    picture.caption = caption;
    picture.captionFont = {"Segoe UI", -12, 400};
    picture.background = EffectiveBackground(form);
    const State& s = S();
    // Appends each visible control before its own children, with siblings in creation order, so
    // the list runs from bottom to top. Skipping a hidden control drops everything inside it.
    std::function<void(const Wnd&, Long, Long)> add = [&](const Wnd& parent, Long x0, Long y0) {
      for (HWnd h : parent.children) {
        const Wnd* c = Find(h);
        if (!c || !(c->style & ws::kVisible)) continue;
        emu::PictureItem item;
        item.rect = {x0 + c->bounds.left, y0 + c->bounds.top, x0 + c->bounds.right, y0 + c->bounds.bottom};
        item.text = c->text;
        item.font = EffectiveFont(h);
        item.background = EffectiveBackground(h);
        if (c->className == kStaticClass) {
          item.kind = emu::PictureItem::kText;
          item.centred = (c->style & 0xF) == ss::kCenter;
        } else if (c->className == kPanelClass) {
          item.kind = emu::PictureItem::kPanel;
          item.topLine = c->style & ps::kTopLine;
        } else if (IsButtonType(*c, bs::kAutoCheckBox)) {
          item.kind = emu::PictureItem::kCheckBox;
          item.checked = c->checked;
        } else {
          item.kind = emu::PictureItem::kButton;
          item.isDefault = IsButtonType(*c, bs::kDefPushButton);
          item.flat = c->style & bs::kFlat;
          // A push button does not take the colour of the panel or form around it; only a colour
          // set on the button itself replaces the system face colour.
          if (!c->background) item.background = GetSysColor(color::kBtnFace);
        }
        // The hot handle changes only with mouse input, so the setting is checked again in case
        // tracking was switched off since.
        item.hot = s.hot == h && c->hotTracking;
        item.focused = s.focus == h && c->focusRect;
        // Copied before the item is moved away; the children are placed relative to this corner.
        const Rect at = item.rect;
        picture.items.push_back(std::move(item));
        add(*c, at.left, at.top);
      }
    };
    add(*f, picture.client.left, picture.client.top);
  }
  return emu::WritePicturePng(picture, png, nullptr);
}

LResult FormProc(HWnd h, DWord message, WParam wParam, LParam lParam, const CopyData* copyData) {
  // The copied bytes are the path of the picture file. This request is answered here with 1 or 0
  // and does not reach the caller's procedure.
  if (message == wm::kCopyData && copyData && copyData->dwData == emu::kSnapshotRequest)
    return Snapshot(h, std::string(copyData->Bytes())) ? 1 : 0;
  // Mouse messages end here even when they hit no control, so the caller's procedure learns of
  // clicks only through command messages.
  if (message == wm::kMouseMove || message == wm::kLButtonDown || message == wm::kLButtonUp) {
    RouteMouse(h, message, wParam, lParam);
    return 0;
  }
  WindowProc proc;
  {
    std::lock_guard lock(S().mutex);
    // The procedure is copied so that it runs without the lock and survives if its record is
    // erased during the call. Messages that arrive before the form is recorded find none and get
    // the default handling.
    if (Wnd* w = Find(h)) proc = w->proc;
  }
  LResult result = proc ? proc(h, message, wParam, lParam, copyData) : DefWindowProc(h, message, wParam, lParam);
  // The controls are dropped only after the caller's procedure has handled the destruction, so it
  // can still read their state there.
  if (message == wm::kDestroy) {
    std::lock_guard lock(S().mutex);
    Forget(h);
  }
  return result;
}

void PostKey(HWnd window, DWord key) {
  PostMessage(window, wm::kKeyDown, key, 1);
  // For a key release the top two bits say that the key was down and is now going up; the low part
  // is a repeat count of 1.
  PostMessage(window, wm::kKeyUp, key, static_cast<LParam>(0xC0000001u));
}

}  // namespace

ColorRef GetSysColor(int index) {
  switch (index) {
    case color::kWindow: return Rgb(255, 255, 255);
    case color::kBtnFace: return Rgb(240, 240, 240);
    case color::kBtnShadow: return Rgb(160, 160, 160);
    default: return Rgb(0, 0, 0);
  }
}

int GetSystemMetrics(int index) {
  auto setting = [](const char* name, int fallback) {
    try {
      // A setting that is not a number throws and, like zero or a negative value, yields the
      // fallback.
      int value = std::stoi(HostSetting(name, std::to_string(fallback)));
      return value > 0 ? value : fallback;
    } catch (...) {
      return fallback;
    }
  };
  switch (index) {
    case sm::kCxScreen: return setting("ScreenWidth", 1920);
    case sm::kCyScreen: return setting("ScreenHeight", 1080);
    case sm::kCyCaption: return 23;
    case sm::kCxFixedFrame:
    case sm::kCyFixedFrame: return 3;
    default: return 0;
  }
}

Rect CalcTextRect(const LogFont& font, std::string_view text, Long width, DWord format) {
  return emu::MeasureText(font, text, width, format);
}

HWnd CreateFormWindow(std::string_view className, std::string_view caption, DWord style, DWord exStyle,
                      const Rect& bounds, HWnd owner, WindowProc proc) {
  // The desktop is given FormProc; the caller's procedure is kept in the record and called from
  // there.
  HWnd h = CreateTopLevelWindow(className, caption, FormProc);
  if (h == 0) return 0;
  std::lock_guard lock(S().mutex);
  Wnd w;
  w.hwnd = h;
  w.owner = owner;
  w.isForm = true;
  w.className = std::string(className);
  // A form therefore starts hidden whatever style is passed, until it is shown through the
  // desktop.
  w.style = style & ~ws::kVisible;
  w.exStyle = exStyle;
  w.bounds = bounds;
  w.proc = std::move(proc);
  S().windows[h] = std::move(w);
  return h;
}

HWnd CreateControl(std::string_view className, std::string_view text, DWord style, const Rect& bounds, HWnd parent,
                   int id) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  Wnd* p = Find(parent);
  if (!p || !(p->isForm || p->className == kPanelClass)) {
    emu::SetWindowError(p ? kErrorNotChild : win::kErrorInvalidWindowHandle);
    return 0;
  }
  std::string cls;
  for (const char* known : {kStaticClass, kButtonClass, kPanelClass})
    if (SameTextI(className, known)) cls = known;
  if (cls.empty()) {
    emu::SetWindowError(kErrorCannotFindClass);
    return 0;
  }
  // Handles are not reused, so this limits the controls ever created in the process, not those
  // alive at once.
  if (s.next > emu::kLastControlHandle) {
    emu::SetWindowError(win::kErrorNotEnoughQuota);
    return 0;
  }
  Wnd c;
  c.hwnd = s.next++;
  c.parent = parent;
  c.className = cls;
  c.text = std::string(text);
  c.style = style | ws::kChild;
  c.bounds = bounds;
  c.id = id;
  p->children.push_back(c.hwnd);
  // Taken before the record is moved into the map.
  const HWnd h = c.hwnd;
  s.windows[h] = std::move(c);
  return h;
}

bool SetWindowPos(HWnd window, HWnd insertAfter, int x, int y, int cx, int cy, DWord flags) {
  // Showing a form goes through the desktop, so it is only noted here and done once the lock is
  // released.
  std::optional<bool> showForm;
  {
    std::lock_guard lock(S().mutex);
    Wnd* w = Find(window);
    if (!w) {
      emu::SetWindowError(win::kErrorInvalidWindowHandle);
      return false;
    }
    // Moving keeps the size, and sizing then starts from the new corner. From {10, 10, 110, 60},
    // position (20, 30) gives {20, 30, 120, 80}, and size 50 by 40 then gives {20, 30, 70, 70}. A
    // negative size counts as 0.
    if (!(flags & swp::kNoMove)) {
      w->bounds = {x, y, x + w->bounds.Width(), y + w->bounds.Height()};
    }
    if (!(flags & swp::kNoSize)) {
      w->bounds.right = w->bounds.left + std::max(cx, 0);
      w->bounds.bottom = w->bounds.top + std::max(cy, 0);
    }
    // No stacking order is changed here; only the topmost bit of a form is recorded.
    if (w->isForm && !(flags & swp::kNoZOrder)) {
      if (insertAfter == kHwndNoTopMost) w->exStyle &= ~ws_ex::kTopmost;
      if (insertAfter == kHwndTopMost) w->exStyle |= ws_ex::kTopmost;
    }
    const bool show = flags & swp::kShowWindow;
    const bool hide = flags & swp::kHideWindow;
    if (show || hide) {
      // With both flags given, showing wins.
      if (w->isForm) showForm = show;
      else if (show) w->style |= ws::kVisible;
      else w->style &= ~ws::kVisible;
    }
  }
  if (showForm) ShowWindow(window, *showForm ? win::kSwShow : win::kSwHide);
  emu::SetWindowError(win::kErrorSuccess);
  return true;
}

bool GetWindowRect(HWnd window, Rect* rect) {
  std::lock_guard lock(S().mutex);
  Wnd* w = Find(window);
  if (!w) {
    emu::SetWindowError(win::kErrorInvalidWindowHandle);
    return false;
  }
  if (rect) *rect = w->bounds;
  return true;
}

bool GetClientRect(HWnd window, Rect* rect) {
  std::lock_guard lock(S().mutex);
  Wnd* w = Find(window);
  if (!w) {
    emu::SetWindowError(win::kErrorInvalidWindowHandle);
    return false;
  }
  // Only forms have a frame to subtract. A form of 300 by 200 with insets {3, 26, 3, 3} has a
  // client area of 294 by 171.
  Rect in = w->isForm ? FrameInsets(w->style, w->exStyle) : Rect{};
  if (rect)
    *rect = {0, 0, std::max<Long>(0, w->bounds.Width() - in.left - in.right),
             std::max<Long>(0, w->bounds.Height() - in.top - in.bottom)};
  return true;
}

bool AdjustWindowRectEx(Rect* rect, DWord style, bool menu, DWord exStyle) {
  if (!rect) return false;
  // The reverse of GetClientRect: a client area of 294 by 171 grows to 300 by 200 with the same
  // insets. A menu adds 19 at the top.
  Rect in = FrameInsets(style, exStyle);
  rect->left -= in.left;
  rect->top -= in.top + (menu ? 19 : 0);
  rect->right += in.right;
  rect->bottom += in.bottom;
  return true;
}

DWord WindowStyle(HWnd window) {
  std::lock_guard lock(S().mutex);
  Wnd* w = Find(window);
  if (!w) return 0;
  // Puts the visible bit back into a form's style from the desktop's answer, as the record does
  // not hold it.
  return w->isForm && IsWindowVisible(window) ? w->style | ws::kVisible : w->style;
}

bool ChangeWindowStyle(HWnd window, DWord remove, DWord add) {
  std::lock_guard lock(S().mutex);
  Wnd* w = Find(window);
  if (!w) {
    emu::SetWindowError(win::kErrorInvalidWindowHandle);
    return false;
  }
  // Removal comes first, so a bit named in both masks ends up set. The child bit of a control
  // cannot be removed.
  w->style = (w->style & ~remove) | add;
  if (!w->isForm) w->style |= ws::kChild;
  else w->style &= ~ws::kVisible;  // a form's visibility is the desktop's
  return true;
}

HWnd GetParent(HWnd window) {
  std::lock_guard lock(S().mutex);
  Wnd* w = Find(window);
  if (!w) return 0;
  return w->isForm ? w->owner : w->parent;
}

int GetDlgCtrlID(HWnd window) {
  std::lock_guard lock(S().mutex);
  Wnd* w = Find(window);
  return w ? w->id : 0;
}

bool SetWindowFont(HWnd window, const LogFont& font) {
  std::lock_guard lock(S().mutex);
  Wnd* w = Find(window);
  if (!w) return false;
  w->font = font;
  return true;
}

bool GetWindowFont(HWnd window, LogFont* font) {
  std::lock_guard lock(S().mutex);
  if (!Find(window)) return false;
  // Answers the inherited font as well, so the result can change when only a parent's font was
  // set.
  if (font) *font = EffectiveFont(window);
  return true;
}

bool SetBackgroundColor(HWnd window, ColorRef color) {
  std::lock_guard lock(S().mutex);
  Wnd* w = Find(window);
  if (!w) return false;
  w->background = color;
  return true;
}

bool SetHotTracking(HWnd window, bool on) {
  std::lock_guard lock(S().mutex);
  Wnd* w = Find(window);
  if (!w || w->className != kButtonClass) return false;
  w->hotTracking = on;
  return true;
}

bool SetFocusRectangle(HWnd window, bool on) {
  std::lock_guard lock(S().mutex);
  Wnd* w = Find(window);
  if (!w || w->className != kButtonClass) return false;
  w->focusRect = on;
  return true;
}

HWnd SetFocus(HWnd window) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  // Handle 0 is allowed and clears the focus. A return of 0 means either that nothing had the
  // focus or that the handle was unknown; only the latter sets an error.
  if (window != 0 && !Find(window)) {
    emu::SetWindowError(win::kErrorInvalidWindowHandle);
    return 0;
  }
  HWnd previous = s.focus;
  s.focus = window;
  return previous;
}

HWnd GetFocus() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return s.focus;
}

// As Windows answers: every key message counts as translated, whether it
// makes a character or not.
bool TranslateMessage(const Msg& msg) {
  if (msg.message != wm::kKeyDown)
    return msg.message == wm::kKeyUp || msg.message == wm::kSysKeyDown || msg.message == wm::kSysKeyUp;
  const DWord key = static_cast<DWord>(msg.wParam);
  WParam ch = 0;
  // Letters always come out in lower case, since no shift state is looked at: key 65 becomes 97.
  // For the keys below, the key code equals the character code.
  if (key >= 'A' && key <= 'Z') ch = key - 'A' + 'a';
  else if ((key >= '0' && key <= '9') || key == vk::kSpace || key == vk::kReturn || key == vk::kEscape ||
           key == vk::kTab || key == vk::kBack)
    ch = key;
  // Posted keys stand for the keyboard here: the character goes ahead of them.
  if (ch != 0) emu::QueueMessage({msg.hwnd, wm::kChar, ch, msg.lParam}, true);
  return true;
}

bool IsChildOrSelf(HWnd parent, HWnd window) {
  if (parent == 0 || window == 0) return false;
  if (parent == window) return true;
  std::lock_guard lock(S().mutex);
  // Counts panels at any depth, but ends at the form, so a form is not taken for a child of its
  // owner.
  for (Wnd* w = Find(window); w && !w->isForm; w = Find(w->parent))
    if (w->parent == parent) return true;
  return false;
}

namespace emu {

bool ControlExists(HWnd control) {
  std::lock_guard lock(S().mutex);
  return Find(control) != nullptr;
}

bool ControlVisible(HWnd control) {
  HWnd form = 0;
  {
    std::lock_guard lock(S().mutex);
    Wnd* w = Find(control);
    // A control shows only if it and each panel around it are visible; the form is asked last,
    // after the lock is released. An unknown handle answers false.
    for (; w && !w->isForm; w = Find(w->parent))
      if (!(w->style & ws::kVisible)) return false;
    if (!w) return false;
    form = w->hwnd;
  }
  return IsWindowVisible(form);
}

bool ShowControl(HWnd control, bool show) {
  std::lock_guard lock(S().mutex);
  Wnd* w = Find(control);
  if (!w) {
    SetWindowError(win::kErrorInvalidWindowHandle);
    return false;
  }
  // The answer is the earlier visibility, as with ShowWindow, so false alone does not mean
  // failure.
  const bool was = w->style & ws::kVisible;
  if (show) w->style |= ws::kVisible;
  else w->style &= ~ws::kVisible;
  return was;
}

bool DestroyControl(HWnd control) {
  std::lock_guard lock(S().mutex);
  if (!Find(control)) {
    SetWindowError(win::kErrorInvalidWindowHandle);
    return false;
  }
  // Everything inside the control goes with it, and no destroy message is sent.
  Forget(control);
  return true;
}

std::string ControlClass(HWnd control) {
  std::lock_guard lock(S().mutex);
  Wnd* w = Find(control);
  return w ? w->className : std::string();
}

std::vector<HWnd> ControlChildren(HWnd parent) {
  std::lock_guard lock(S().mutex);
  Wnd* w = Find(parent);
  // A copy, so the caller may destroy controls while going through the list.
  return w ? w->children : std::vector<HWnd>();
}

std::string ControlText(HWnd control) {
  std::lock_guard lock(S().mutex);
  Wnd* w = Find(control);
  return w ? w->text : std::string();
}

bool SetControlText(HWnd control, std::string_view text) {
  std::lock_guard lock(S().mutex);
  Wnd* w = Find(control);
  if (!w) {
    SetWindowError(win::kErrorInvalidWindowHandle);
    return false;
  }
  w->text = std::string(text);
  return true;
}

// Changes the button's state under the lock and only notes that a click is due; the click is
// carried out afterwards, because it sends messages.
LResult CallControl(HWnd control, DWord message, WParam wParam, LParam lParam) {
  std::string cls;
  HWnd parent = 0;
  bool click = false;
  LResult result = 0;
  {
    std::lock_guard lock(S().mutex);
    Wnd* w = Find(control);
    if (!w) return 0;
    cls = w->className;
    parent = w->parent;
    if (cls == kButtonClass) {
      switch (message) {
        case bm::kGetCheck: result = w->checked ? bst::kChecked : bst::kUnchecked; break;
        // Sets the mark without notifying the form, unlike a click. Any value other than checked
        // clears it.
        case bm::kSetCheck: w->checked = wParam == bst::kChecked; break;
        case bm::kClick: click = true; break;
        // A button clicks when the key or mouse button that pressed it is released.
        case wm::kKeyDown:
          if (wParam == vk::kSpace) w->pushed = true;
          break;
        case wm::kKeyUp:
          if (wParam == vk::kSpace && w->pushed) {
            w->pushed = false;
            click = true;
          }
          break;
        case wm::kLButtonDown: w->pushed = true; break;
        case wm::kLButtonUp: {
          const Long x = static_cast<std::int16_t>(lParam & 0xFFFF);
          const Long y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
          // The point is relative to the button, so a press that is dragged off and released
          // outside is cancelled.
          click = w->pushed && x >= 0 && y >= 0 && x < w->bounds.Width() && y < w->bounds.Height();
          w->pushed = false;
          break;
        }
        default: break;
      }
    }
  }
  if (click) Click(control);
  // Passes the command on unchanged, so from nested panels it still reaches the form with the id
  // and handle of the button.
  if (cls == kPanelClass && message == wm::kCommand) return SendMessage(parent, message, wParam, lParam);
  return result;
}

// The emulated user answers a dialog from the message-box script: it
// presses the button whose id is the scripted answer, Escape for Cancel, and
// otherwise Enter (Escape when the dialog has no default button). Without a
// script the dialog waits for input.
void TopLevelShown(HWnd window) {
  {
    std::lock_guard lock(S().mutex);
    Wnd* f = Find(window);
    // Tested before the script is asked, so ordinary forms do not ask for an answer.
    if (!f || !f->isForm || !(f->exStyle & ws_ex::kDlgModalFrame)) return;
  }
  bool scripted = false;
  const int answer = shared::NextScriptedAnswer(&scripted);
  if (!scripted) return;
  std::vector<int> ids;
  std::string text;
  HWnd target = 0, owner = 0;
  int defaultId = 0;
  {
    std::lock_guard lock(S().mutex);
    // Looked up again, because the lock was released and the form may have gone in the meantime.
    Wnd* f = Find(window);
    if (!f) return;
    owner = f->owner;
    std::function<void(const Wnd&)> walk = [&](const Wnd& parent) {
      for (HWnd h : parent.children) {
        const Wnd* c = Find(h);
        if (!c || !(c->style & ws::kVisible)) continue;
        if (c->className == kStaticClass) text += (text.empty() ? "" : "\n") + c->text;
        if (IsPushButton(*c) && !(c->style & ws::kDisabled)) {
          ids.push_back(c->id);
          // The first matching button in creation order wins, and an answer of 0 matches none.
          // Hidden and disabled buttons are not offered.
          if (c->id == answer && answer != 0 && !target) target = h;
          if (IsButtonType(*c, bs::kDefPushButton) && !defaultId) defaultId = c->id;
        }
        walk(*c);
      }
    };
    walk(*f);
  }
  const shared::DialogAnswer choice = shared::ChooseDialogAnswer(ids, defaultId, answer);
  switch (choice.key) {
    // Posted and not sent, so the dialog acts on it only when its message loop runs.
    case shared::DialogAnswer::kButton: PostMessage(target, bm::kClick, 0, 0); break;
    case shared::DialogAnswer::kEscape: PostKey(window, vk::kEscape); break;
    case shared::DialogAnswer::kEnter: PostKey(window, vk::kReturn); break;
  }
  AppendMessageLog(GetWindowText(window), text, shared::BoxTypeForButtons(ids), choice.result, owner);
}

bool SnapshotWindow(HWnd window, const std::filesystem::path& png, std::string* error) {
  if (!IsWindow(window)) {
    if (error) *error = "no such window";
    return false;
  }
  std::error_code ec;
  // Made absolute because the process that draws may have another working directory.
  const std::filesystem::path target = std::filesystem::absolute(png, ec);
  const std::string path = target.string();
  CopyData data;
  data.dwData = kSnapshotRequest;
  data.cbData = static_cast<DWord>(path.size());
  data.lpData = path.data();
  std::uintptr_t drawn = 0;
  // The request points into local variables, which works because the call waits for the answer, at
  // most 5000 milliseconds.
  if (!SendMessageTimeout(window, wm::kCopyData, 0, reinterpret_cast<LParam>(&data), smto::kAbortIfHung, 5000,
                          &drawn)) {
    if (error) *error = "the window did not answer";
    return false;
  }
  if (drawn != 1) {
    if (error) *error = "the window has no controls to draw, or the picture could not be written";
    return false;
  }
  return true;
}

bool SendClick(HWnd window, int x, int y) {
  const LParam point = MakeLParam(x, y);
  // The move sets the hot control, the press captures the button and the release clicks it, so the
  // order matters. The point is in the form's client coordinates, and true means posted, not yet
  // handled.
  return PostMessage(window, wm::kMouseMove, 0, point) && PostMessage(window, wm::kLButtonDown, 1, point) &&
         PostMessage(window, wm::kLButtonUp, 0, point);
}

}  // namespace emu
}  // namespace qb::platform
