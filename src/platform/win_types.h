#pragma once
// Windows numbers the platform interfaces speak in. Kept as plain constants
// (not the SDK's macro names) so a Win32 backend can include <windows.h>.
#include <cstdint>

namespace qb::platform {

using DWord = std::uint32_t;
using Long = std::int32_t;
using HWnd = std::uint32_t;  // 0 = none

namespace win {
// System error codes.
constexpr Long kErrorSuccess = 0;
constexpr Long kErrorFileNotFound = 2;
constexpr Long kErrorPathNotFound = 3;
constexpr Long kErrorAccessDenied = 5;
constexpr Long kErrorInvalidHandle = 6;
constexpr Long kErrorBadFormat = 11;
constexpr Long kErrorSharingViolation = 32;
constexpr Long kErrorInvalidParameter = 87;
constexpr Long kErrorMoreData = 234;
constexpr Long kErrorNoMoreItems = 259;
constexpr Long kErrorCancelled = 1223;
constexpr Long kErrorKeyDeleted = 1018;
constexpr Long kErrorNoAssociation = 1155;

constexpr DWord kStillActive = 259;

// Show commands.
constexpr int kSwHide = 0;
constexpr int kSwShowNormal = 1;
constexpr int kSwShow = 5;
}  // namespace win

// The calling thread's last error: one slot that every facility of the
// platform sets when a call fails, as Windows keeps it (GetLastError).
DWord GetLastError();
void SetLastError(DWord error);

}  // namespace qb::platform
