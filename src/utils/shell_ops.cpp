// The shell's file operations with the suite's option sets, and the removal
// helpers built on them.
#include "platform/files.h"
#include "platform/shell_file_op.h"
#include "platform/sysinfo.h"
#include "platform/windows.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/strings.h"

namespace qb::utils {

namespace pf = qb::platform;

namespace {

bool Exists(std::string_view path) { return FileExists(path) || DirExists(path); }

constexpr int kAccessTestTries = 20;
constexpr pf::DWord kAccessTestPause = 50;

}  // namespace

bool ShellFileOperation(std::string_view source, std::string_view target, std::uint16_t flags,
                        unsigned operation) {
  try {
    std::string from(source);
    if ((operation == kFoDelete || operation == kFoMove || operation == kFoRename) && !from.empty() &&
        from.back() == '\\')
      from.pop_back();
    pf::ShFileOpStruct op;
    op.hwnd = pf::GetActiveWindow();
    op.func = operation;
    op.from = pf::MakeShellPathList({from});
    op.to = target.empty() ? pf::MakeShellPathList({}) : pf::MakeShellPathList({std::string(target)});
    op.flags = flags;
    const int result = pf::SHFileOperation(op);
    return result == 0 && !op.anyOperationsAborted;
  } catch (...) {
    return false;
  }
}

bool DeleteItem(std::string_view path, bool showErrors, bool showProgress, bool permanent, bool confirm) {
  std::uint16_t flags = kFofNoConfirmMkDir;
  if (!confirm) flags |= kFofNoConfirmation;
  if (!permanent) flags |= kFofAllowUndo;
  if (!showErrors) flags |= kFofNoErrorUi;
  if (!showProgress) flags |= kFofSilent;
  return ShellFileOperation(path, "", flags, kFoDelete);
}

bool CopyItem(std::string_view source, std::string_view target, bool showErrors, bool showProgress,
              bool confirm) {
  std::uint16_t flags = kFofNoConfirmMkDir | kFofAllowUndo;
  if (!showErrors) flags |= kFofNoErrorUi;
  if (!showProgress) flags |= kFofSilent;
  if (!confirm) flags |= kFofNoConfirmation;
  return ShellFileOperation(source, target, flags, kFoCopy);
}

bool MoveItem(std::string_view source, std::string_view target, bool showErrors, bool showProgress,
              bool confirm) {
  std::uint16_t flags = kFofNoConfirmMkDir | kFofAllowUndo | kFofNoCopySecurityAttribs;
  if (!showErrors) flags |= kFofNoErrorUi;
  if (!showProgress) flags |= kFofSilent;
  if (!confirm) flags |= kFofNoConfirmation;
  return ShellFileOperation(source, target, flags, kFoMove);
}

bool RemoveItem(std::string_view path, bool permanent) {
  try {
    const std::string trimmed = Trim(path);
    if (trimmed.empty()) return false;
    if (Exists(path)) {
      // One more try for a delete that did not go through.
      if (!DeleteItem(path, false, false, permanent, false) && Exists(path))
        DeleteItem(path, false, false, permanent, false);
    }
    return !Exists(path);
  } catch (...) {
    return false;
  }
}

bool RemoveItemWithRetries(std::string_view path, int retries, bool permanent) {
  bool removed = RemoveItem(path, permanent);
  if (removed || retries < 0) return removed;
  for (int attempt = 0; attempt <= retries; ++attempt) {
    removed = RemoveItem(path, permanent);
    if (removed) break;
    if (attempt < retries) pf::Sleep(1000);
  }
  return removed;
}

int DeleteOldFiles(std::string_view folder, std::string_view extension, int days) {
  int deleted = 0;
  try {
    if (days <= 0) days = 1;
    TStringList files;
    ListFiles(files, folder, extension);
    for (const auto& file : files) {
      try {
        if (GetFileAgeDays(file) > days && DeleteItem(file, false, false, true, false)) ++deleted;
      } catch (...) {
      }
    }
  } catch (...) {
  }
  return deleted;
}

bool DeleteFilesInFolder(std::string_view folder, std::string_view extension) {
  bool result = true;
  try {
    TStringList files;
    ListFiles(files, folder, extension);
    for (const auto& file : files) {
      // A file that went away meanwhile is as good as deleted.
      if (!DeleteItem(file, false, false, true, false) && FileExists(file)) result = false;
    }
  } catch (...) {
    return false;
  }
  return result;
}

bool CanWriteToFolder(std::string_view folder) {
  try {
    if (folder.empty()) return false;
    const std::string testFile = AddBackslash(folder) + "CanAccess.txt";
    // Every computer of the share tests with the same file name: one that
    // has it open at this moment is no sign that the folder is closed to us.
    for (int attempt = 1; attempt <= kAccessTestTries; ++attempt) {
      if (attempt > 1) pf::Sleep(kAccessTestPause);
      pf::HFile file = pf::CreateFile(testFile, pf::access::kGenericRead | pf::access::kGenericWrite,
                                      pf::share::kNone, pf::disposition::kCreateAlways);
      if (file == pf::kInvalidFileHandle) {
        if (pf::GetLastError() == static_cast<pf::DWord>(pf::win::kErrorSharingViolation)) continue;
        return false;
      }
      static constexpr char kLine[] = "Test\r\n";
      pf::DWord put = 0;
      const bool written = pf::WriteFile(file, kLine, sizeof kLine - 1, &put) && put == sizeof kLine - 1;
      pf::CloseFileHandle(file);
      if (!written) {
        const pf::DWord error = pf::GetLastError();  // why: a full disk, most likely
        RemoveItem(testFile, true);
        pf::SetLastError(error);
        return false;
      }
      // Not removed: another computer opened it in between.
      if (RemoveItem(testFile, true)) return true;
    }
  } catch (...) {
  }
  return false;
}

}  // namespace qb::utils
