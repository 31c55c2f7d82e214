#include "app/wp_dialogs.h"

#include <cstdint>
#include <string>

#include "platform/registry.h"
#include "utils/convert.h"
#include "utils/registry_utils.h"

namespace qb::app {

namespace {

namespace reg = platform::reg;

const char kSavedKey[] = "Software\\Wow6432Node\\Quillbox";
const char kSavedValue[] = "WPDialogs";
const char kSettingValue[] = "Use Explorer style file dialogs";
// WordPerfect stores the setting with this type code, not REG_DWORD.
constexpr platform::DWord kSettingType = 0x80000009u;

}  // namespace

bool SetWPDialogs(bool AOn) {
  const std::string saved = utils::ReadMachineString(kSavedKey, kSavedValue);
  // A value saved by an earlier switch-off is never overwritten; switching off
  // again still switches the dialogs off.
  const bool haveSaved = utils::StrToIntDef(saved, -1) != -1;
  bool result = false;
  for (int version = 20; version >= 9; --version) {
    try {
      const std::string key = "Software\\Corel\\Shared Settings\\" + std::to_string(version);
      reg::HKey handle = 0;
      if (reg::OpenKey(reg::kHKeyCurrentUser, key, reg::kKeyRead | reg::kKeyWrite, &handle) !=
          platform::win::kErrorSuccess)
        continue;
      std::int32_t value;
      if (AOn) {
        value = utils::StrToIntDef(saved, 1);
      } else {
        if (!haveSaved) {
          std::uint8_t buffer[4] = {0, 0, 0, 0};
          platform::DWord size = sizeof buffer;
          if (reg::QueryValue(handle, kSettingValue, nullptr, buffer, &size) == platform::win::kErrorSuccess) {
            std::int32_t old = static_cast<std::int32_t>(buffer[0] | (buffer[1] << 8) | (buffer[2] << 16) |
                                                         (static_cast<std::uint32_t>(buffer[3]) << 24));
            utils::WriteMachineString(kSavedKey, kSavedValue, std::to_string(old));
          }
        }
        value = 0;
      }
      const std::uint32_t raw = static_cast<std::uint32_t>(value);
      const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(raw), static_cast<std::uint8_t>(raw >> 8),
                                     static_cast<std::uint8_t>(raw >> 16), static_cast<std::uint8_t>(raw >> 24)};
      result = reg::SetValue(handle, kSettingValue, kSettingType, bytes, 4) == platform::win::kErrorSuccess;
      reg::CloseKey(handle);
      if (result) break;
    } catch (...) {
      break;
    }
  }
  return result;
}

}  // namespace qb::app
