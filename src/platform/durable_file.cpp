// The one way the suite's data files are written, the same on every backend.
#include "platform/durable_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "platform/files.h"
#include "platform/sysinfo.h"

namespace qb::platform {
namespace {

// A reader holds the whole file for a moment; about 3.2 s in all.
constexpr int kRenameTries = 16;
constexpr DWord kRenamePause = 200;
constexpr int kTempNameTries = 8;

std::string TempName(std::string_view path) {
  static std::atomic<unsigned> counter{0};
  // Process, a per-process count and the clock: no two writers, even of two
  // computers sharing a folder, pick the same name.
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return std::string(path) + ".~qb" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++counter) + "-" + std::to_string(static_cast<unsigned>(ticks) & 0xFFFFFu) + ".tmp";
}

// Another process has the target open: it lets go shortly.
bool TargetHeld(DWord error, std::string_view path) {
  if (error == static_cast<DWord>(win::kErrorSharingViolation) ||
      error == static_cast<DWord>(win::kErrorLockViolation))
    return true;
  return error == static_cast<DWord>(win::kErrorAccessDenied) && IsFileLockedForDelete(path);
}

bool WriteAll(HFile file, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto chunk = static_cast<DWord>(std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 20));
    DWord put = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &put)) return false;
    if (put != chunk) {
      SetLastError(static_cast<DWord>(win::kErrorDiskFull));
      return false;
    }
    done += put;
  }
  return true;
}

}  // namespace

bool WriteFileDurably(std::string_view path, std::string_view bytes, DurableWrite mode) {
  const bool replace = mode == DurableWrite::kReplace;
  // A hidden or system file stays so.
  DWord keep = 0;
  if (replace) {
    const DWord attrs = GetFileAttributes(path);
    if (attrs != fa::kInvalid) keep = attrs & (fa::kHidden | fa::kSystem);
  }
  // Held open, without sharing reads or writes, until it is renamed or
  // deleted: a later writer then knows it from a dead writer's leftover.
  std::string temp;
  HFile file = kInvalidFileHandle;
  for (int i = 0; i < kTempNameTries && file == kInvalidFileHandle; ++i) {
    temp = TempName(path);
    file = CreateFile(temp, access::kGenericWrite, share::kDelete, disposition::kCreateNew, fa::kNormal | keep);
    if (file == kInvalidFileHandle && GetLastError() != static_cast<DWord>(win::kErrorFileExists)) return false;
  }
  if (file == kInvalidFileHandle) return false;

  bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
  if (ok) {
    const DWord flags = movefile::kWriteThrough | (replace ? movefile::kReplaceExisting : 0);
    for (int attempt = 1;; ++attempt) {
      if (MoveFileEx(temp, path, flags)) break;
      const DWord error = GetLastError();
      if (!replace && error == static_cast<DWord>(win::kErrorAlreadyExists))
        SetLastError(static_cast<DWord>(win::kErrorFileExists));
      if (attempt >= kRenameTries || !TargetHeld(error, path)) {
        ok = false;
        break;
      }
      Sleep(kRenamePause);
    }
  }
  if (!ok) {
    const DWord error = GetLastError();
    static_cast<void>(DeleteFile(temp));  // shared for deletion: goes even while held
    CloseFileHandle(file);
    SetLastError(error);
    return false;
  }
  CloseFileHandle(file);
  return true;
}

int RemoveUnheldFiles(std::string_view folder, std::string_view mask) {
  std::string base(folder);
  if (!base.empty() && base.back() != '\\') base += '\\';
  const DWord saved = GetLastError();
  std::vector<std::string> names;
  FindData data;
  HFind find = FindFirstFile(base + std::string(mask), &data);
  if (find != kInvalidFindHandle) {
    do {
      if ((data.attributes & fa::kDirectory) == 0) names.push_back(data.fileName);
    } while (FindNextFile(find, &data));
    FindClose(find);
  }
  int removed = 0;
  for (const auto& name : names) {
    const std::string path = base + name;
    // Its writer still holds it: the open is refused.
    HFile probe = CreateFile(path, access::kGenericRead, share::kRead | share::kWrite | share::kDelete,
                             disposition::kOpenExisting);
    if (probe == kInvalidFileHandle) continue;
    CloseFileHandle(probe);
    if (DeleteFile(path)) ++removed;
  }
  SetLastError(saved);
  return removed;
}

}  // namespace qb::platform
