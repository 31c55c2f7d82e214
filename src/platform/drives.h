#pragma once
// Drive types and network drive connections.
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace qb::platform {

namespace win {
constexpr Long kErrorBadDevice = 1200;
constexpr Long kErrorNotConnected = 2250;
}  // namespace win

// GetDriveType's answers.
namespace drive {
constexpr unsigned kUnknown = 0;
constexpr unsigned kNoRootDir = 1;
constexpr unsigned kRemovable = 2;
constexpr unsigned kFixed = 3;
constexpr unsigned kRemote = 4;
constexpr unsigned kCdRom = 5;
constexpr unsigned kRamDisk = 6;
}  // namespace drive

// GetDriveType: the type of the drive whose root is given ("D:\", or a
// share's root "\\server\share\"); an empty path asks for the current
// folder's drive. kNoRootDir when the path is no root of a drive there is.
[[nodiscard]] unsigned GetDriveType(std::string_view rootPathName);

// WNetGetConnection: the UNC name of the share behind a local device name
// ("N:"). kErrorSuccess with the name, kErrorNotConnected for a drive that is
// not mapped, kErrorBadDevice for something that is not a drive name.
[[nodiscard]] Long WNetGetConnection(std::string_view localName, std::string* remoteName);

}  // namespace qb::platform
