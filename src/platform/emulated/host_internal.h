#pragma once
// Helpers shared by the emulated backend's facilities.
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
// The rule SetHostSetting applies: a name without '=', and a name and value
// of one line each.
bool ValidHostSetting(std::string_view name, std::string_view value);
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

}  // namespace qb::platform::emu

namespace qb::platform::emu {
// Registers the system programs the emulated shell runs in-process (once).
void RegisterSystemPrograms();
}  // namespace qb::platform::emu
