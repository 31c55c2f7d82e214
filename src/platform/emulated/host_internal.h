#pragma once
// Helpers shared by the emulated backend's facilities.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace qb::platform::emu {

// Called by ResetHostCaches (after SetHostRoot), for facilities that cache.
void OnHostReset(std::function<void()> hook);

// Writes a new file next to the target ("<name>.tmp.<pid>"), flushes it to
// the disk, renames it over the target and flushes the folder, so that the
// target holds the old or the new content whatever happens. *error (optional)
// is the errno of a failure.
bool AtomicWriteFile(const std::filesystem::path& path, std::string_view content,
                     int* error = nullptr);
// The rule SetHostSetting applies: a name without '=', a name and value of
// one line each, and a DriveTypes value that ValidDriveTypes takes.
bool ValidHostSetting(std::string_view name, std::string_view value);
// A DriveTypes value: "D=cdrom,E=removable", each type one of removable,
// fixed, remote, cdrom, ramdisk (GetDriveType answers them for those letters).
bool ValidDriveTypes(std::string_view value);
// Every host setting the emulated host reads, with its default as a person
// would read it. A name ending in '.' takes a suffix (MappedDrive.N).
struct HostSettingInfo {
  std::string_view name;
  std::string_view fallback;  // what an unset setting means
  std::string_view kind;      // "number LOW-HIGH", "0 or 1", "text", "folder", "\\\\server\\share"
  std::string_view about;
};
const std::vector<HostSettingInfo>& HostSettingInfos();
// The setting's entry (nullptr: no such setting).
const HostSettingInfo* FindHostSetting(std::string_view name);
// Why a value does not suit the setting ("" when it does; "" always restores
// the default).
std::string HostSettingProblem(const HostSettingInfo& info, std::string_view value);
// The names, comma-separated, for help texts.
std::string HostSettingNames();
// Whether a process with this id exists on this machine.
bool ProcessAlive(int pid);
bool ReadWholeFile(const std::filesystem::path& path, std::string* content);

// An inter-process lock on a lock file (shared or exclusive), held for the
// object's life. Safe between threads of one process as well.
class FileLock {
 public:
  FileLock(const std::filesystem::path& lockFile, bool exclusive);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  int Fd() const { return fd_; }  // the lock file, for small shared counters kept in it

 private:
  int fd_ = -1;
};

// A change counter in the first eight bytes of a lock file, mapped into the
// process: a reader learns whether another process raised it without a
// system call. Writers raise it with Raise() while they hold the file's
// exclusive lock.
class SharedCounter {
 public:
  SharedCounter() = default;
  ~SharedCounter();
  SharedCounter(const SharedCounter&) = delete;
  SharedCounter& operator=(const SharedCounter&) = delete;
  // Maps the counter of the lock file, open and locked as lockFd (again when
  // that is another file than the one mapped). False, and detached, when it
  // cannot.
  bool Attach(const std::filesystem::path& lockFile, int lockFd);
  void Detach();
  bool Attached() const { return map_ != nullptr; }
  std::uint64_t Value() const;  // 0 when not attached

  static std::uint64_t Read(int fd);
  static void Raise(int fd);

 private:
  void* map_ = nullptr;
  unsigned long long dev_ = 0, ino_ = 0;
};

// A monotonic clock in nanoseconds, read without a system call (coarse: a
// few milliseconds' resolution).
std::int64_t CoarseNowNs();

}  // namespace qb::platform::emu

namespace qb::platform::emu {
// Registers the system programs the emulated shell runs in-process (once).
void RegisterSystemPrograms();
}  // namespace qb::platform::emu
