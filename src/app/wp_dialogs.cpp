#include "app/wp_dialogs.h"

#include <cstdint>
#include <string>

#include "platform/little_endian.h"
#include "platform/registry.h"
#include "suite/suite_env.h"
#include "utils/convert.h"
#include "utils/registry_utils.h"

namespace qb::app {

namespace {

namespace reg = platform::reg;

const char kSavedValue[] = "WPDialogs";
const char kSettingValue[] = "Use Explorer style file dialogs";
// WordPerfect stores the setting with this type code, not REG_DWORD.
constexpr platform::DWord kSettingType = 0x80000009u;

}  // namespace

bool SetWPDialogs(bool AOn) {
  const std::string saved = utils::ReadMachineString(suite::kSuiteMachineKey, kSavedValue);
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
            const auto old = static_cast<std::int32_t>(platform::ReadLittleEndian<std::uint32_t>(
                std::string_view(reinterpret_cast<const char*>(buffer), sizeof buffer)));
            utils::WriteMachineString(suite::kSuiteMachineKey, kSavedValue, std::to_string(old));
          }
        }
        value = 0;
      }
      const std::string bytes = platform::LittleEndianBytes(static_cast<std::uint32_t>(value));
      result = reg::SetValue(handle, kSettingValue, kSettingType, bytes.data(), 4) == platform::win::kErrorSuccess;
      reg::CloseKey(handle);
      if (result) break;
    } catch (...) {
      break;
    }
  }
  return result;
}

}  // namespace qb::app
