// Keyboard input from outside a window's process.
#include "platform/emulated/screen.h"

#include <cctype>
#include <vector>

#include "platform/controls.h"
#include "platform/text.h"
#include "platform/windows.h"

namespace qb::platform::emu {
namespace {

struct NamedKey {
  const char* name;
  DWord key;
};
// Names are in capitals because ParseKeys converts the text between the braces to upper case
// before comparing, so {enter} works too.
constexpr NamedKey kNamedKeys[] = {
    {"ENTER", vk::kReturn}, {"ESC", vk::kEscape},  {"ESCAPE", vk::kEscape},  {"TAB", vk::kTab},
    {"SPACE", vk::kSpace},  {"BACKSPACE", vk::kBack}, {"BS", vk::kBack},
};

// Turns the key text into virtual-key codes, in order. On failure out may already hold the keys
// before the bad one, so the caller must drop it.
bool ParseKeys(std::string_view keys, std::vector<DWord>* out, std::string* error) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(keys[i]);
    if (c == '{') {
      const auto close = keys.find('}', i + 1);
      // An unclosed brace gives an empty name, which matches no entry and ends in the error below,
      // quoting just the "{".
      const std::string name = close == std::string_view::npos ? std::string() : AsciiUpper(keys.substr(i + 1, close - i - 1));
      DWord key = 0;
      for (const auto& k : kNamedKeys)
        if (name == k.name) key = k.key;
      if (key == 0) {
        if (error) *error = "unknown key " + std::string(keys.substr(i, close == std::string_view::npos ? 1 : close - i + 1));
        return false;
      }
      out->push_back(key);
      // Moves to the closing brace; the loop's own increment then steps past it.
      i = close;
    } else if (std::isalpha(c) || std::isdigit(c)) {
      // The virtual-key codes of letters and digits are their upper-case ASCII codes: 'a' and 'A'
      // both give 0x41.
      out->push_back(static_cast<DWord>(std::toupper(c)));
    } else if (c == ' ') {
      out->push_back(vk::kSpace);
    } else {
      if (error) *error = std::string("no key for '") + keys[i] + "'";
      return false;
    }
  }
  return true;
}

}  // namespace

// Parses the whole text before posting anything, so a bad key at the end doesn't leave the first
// half typed.
bool SendKeys(HWnd window, std::string_view keys, std::string* error) {
  std::vector<DWord> parsed;
  if (!ParseKeys(keys, &parsed, error)) return false;
  if (!IsWindow(window)) {
    if (error) *error = "no such window";
    return false;
  }
  for (DWord key : parsed) {
    // lParam: repeat count 1; key-up messages also carry the previous-state and transition bits.
    if (!PostMessage(window, wm::kKeyDown, key, 1) ||
        !PostMessage(window, wm::kKeyUp, key, static_cast<LParam>(0xC0000001u))) {
      // A key may close the window before the rest are typed: they go nowhere.
      if (!IsWindow(window)) return true;
      // The window still exists here, and the messages posted before this one are not taken back.
      if (error) *error = "the window's queue did not take the key";
      return false;
    }
  }
  return true;
}

}  // namespace qb::platform::emu
