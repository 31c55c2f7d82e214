#pragma once
// Network drive connections.
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace qb::platform {

namespace win {
constexpr Long kErrorBadDevice = 1200;
constexpr Long kErrorNotConnected = 2250;
}  // namespace win

// WNetGetConnection: the UNC name of the share behind a local device name
// ("N:"). kErrorSuccess with the name, kErrorNotConnected for a drive that is
// not mapped, kErrorBadDevice for something that is not a drive name.
[[nodiscard]] Long WNetGetConnection(std::string_view localName, std::string* remoteName);

}  // namespace qb::platform
