#pragma once
// Whole data files written so that a crash, a killed process or a full disk
// never leaves them half written: the bytes go to a temporary file beside the
// target, which is flushed and then renamed over the target with
// write-through (the folder is flushed too). A failure leaves the old file
// whole, removes the temporary file and sets the last error (Windows' code:
// kErrorDiskFull, kErrorAccessDenied, ...).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace qb::platform {

namespace win {
constexpr Long kErrorLockViolation = 33;
constexpr Long kErrorHandleDiskFull = 39;
}  // namespace win

namespace movefile {
// MOVEFILE_WRITE_THROUGH: returns once the move is on disk.
constexpr DWord kWriteThrough = 0x8;
}  // namespace movefile

using HFile = std::uintptr_t;
// FlushFileBuffers: the file's data and size reach the disk.
[[nodiscard]] bool FlushFileBuffers(HFile file);

enum class DurableWrite {
  kReplace,    // the target is created or replaced
  kCreateNew,  // fails with kErrorFileExists when the target exists
};

// A target another process holds open (a reader of the whole file) is tried
// again, up to 16 times 200 ms apart; any other failure returns at once.
[[nodiscard]] bool WriteFileDurably(std::string_view path, std::string_view bytes,
                                    DurableWrite mode = DurableWrite::kReplace);

// The temporary files WriteFileDurably makes ("<target>.~qb<...>.tmp").
constexpr std::string_view kDurableTempMask = "*.~qb*.tmp";

// Deletes the files of the folder matching the mask that no process holds
// open: the leftovers of writers that ended before they were done (a writer
// keeps its file open, without sharing reads, until it is renamed or
// deleted). Returns how many were deleted.
int RemoveUnheldFiles(std::string_view folder, std::string_view mask);

// The text Windows gives for a system error code (FormatMessage), without
// the line end: "There is not enough space on the disk." for 112.
std::string SystemErrorText(DWord code);

}  // namespace qb::platform
