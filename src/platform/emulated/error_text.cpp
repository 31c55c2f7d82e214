// Windows' texts for the system error codes the emulated host sets.
#include <string>

#include "platform/durable_file.h"

namespace qb::platform {

// Depends on its argument alone and leaves the thread's last error unread, so a caller has to
// fetch the code before other calls can replace it. The texts end in a full stop without a line
// break.
std::string SystemErrorText(DWord code) {
  switch (code) {
    case 0: return "The operation completed successfully.";
    case 2: return "The system cannot find the file specified.";
    case 3: return "The system cannot find the path specified.";
    case 5: return "Access is denied.";
    case 6: return "The handle is invalid.";
    case 8: return "Not enough memory resources are available to process this command.";
    case 17: return "The system cannot move the file to a different disk drive.";
    case 32: return "The process cannot access the file because it is being used by another process.";
    case 33: return "The process cannot access the file because another process has locked a portion of the file.";
    case 39: return "The disk is full.";
    case 50: return "The request is not supported.";
    // Kept apart from 183: CreateFile reports this one when a new file's name is taken, while
    // MoveFileEx reports 183 for an existing target.
    case 80: return "The file exists.";
    case 87: return "The parameter is incorrect.";
    case 112: return "There is not enough space on the disk.";
    case 123: return "The filename, directory name, or volume label syntax is incorrect.";
    case 145: return "The directory is not empty.";
    case 183: return "Cannot create a file when that file already exists.";
    case 267: return "The directory name is invalid.";
    case 1392: return "The file or directory is corrupted and unreadable.";
    default: break;
  }
  // Reached for a code without a case above, so the result is never empty: 1234 gives "System
  // error 1234."
  return "System error " + std::to_string(code) + ".";
}

}  // namespace qb::platform
