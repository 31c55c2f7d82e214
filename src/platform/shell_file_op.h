#pragma once
// The shell's file operation (SHFileOperation): move, copy, delete and rename
// of files and whole folder trees, with the shell's option flags.
//
// - Refusing the confirmation of a delete or of a new folder cancels the
//   whole operation (kErrorCancelled, anyOperationsAborted set); refusing to
//   replace a file skips that file (anyOperationsAborted set).
// - Errors are shown as a message box unless kFofNoErrorUi is given.
// - With kFofAllowUndo a delete moves the items into the Recycle Bin; without
//   it deletes are permanent.
// - A file that some process holds open without share::kDelete cannot be
//   deleted or moved (kErrorSharingViolation).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace qb::platform {

namespace fo {
constexpr unsigned kMove = 1;
constexpr unsigned kCopy = 2;
constexpr unsigned kDelete = 3;
constexpr unsigned kRename = 4;
}  // namespace fo

namespace fof {
constexpr std::uint16_t kMultiDestFiles = 0x0001;
constexpr std::uint16_t kSilent = 0x0004;
constexpr std::uint16_t kRenameOnCollision = 0x0008;
constexpr std::uint16_t kNoConfirmation = 0x0010;
constexpr std::uint16_t kWantMappingHandle = 0x0020;
constexpr std::uint16_t kAllowUndo = 0x0040;
constexpr std::uint16_t kFilesOnly = 0x0080;
constexpr std::uint16_t kSimpleProgress = 0x0100;
constexpr std::uint16_t kNoConfirmMkDir = 0x0200;
constexpr std::uint16_t kNoErrorUi = 0x0400;
constexpr std::uint16_t kNoCopySecurityAttribs = 0x0800;
constexpr std::uint16_t kNoRecursion = 0x1000;
}  // namespace fof

// Results beside the system error codes (the shell's older DE_* values).
namespace de {
constexpr int kSameFile = 0x71;
constexpr int kManySrc1Dest = 0x72;
constexpr int kDiffDir = 0x73;
constexpr int kRootDir = 0x74;
constexpr int kOpCancelled = 0x75;
constexpr int kDestSubtree = 0x76;
constexpr int kAccessDeniedSrc = 0x78;
constexpr int kInvalidFiles = 0x7C;
constexpr int kFldDestIsFile = 0x7E;
constexpr int kFileDestIsFld = 0x80;
}  // namespace de

// SHFILEOPSTRUCT. from and to are lists as the shell takes them: names each
// ended by a NUL, the list ended by one more NUL ("a\0b\0\0"); an empty list
// is "\0\0" or empty. The last component of a source may hold * and ?.
struct ShFileOpStruct {
  HWnd hwnd = 0;
  unsigned func = 0;
  std::string from;
  std::string to;
  std::uint16_t flags = 0;
  bool anyOperationsAborted = false;  // out
  std::string progressTitle;
};

// 0 on success, otherwise a system error code or a de:: value.
[[nodiscard]] int SHFileOperation(ShFileOpStruct& op);

// Builds a shell path list from names, and splits one.
std::string MakeShellPathList(const std::vector<std::string>& paths);
std::vector<std::string> SplitShellPathList(std::string_view list);

}  // namespace qb::platform
