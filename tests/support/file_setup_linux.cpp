/*
 * Does the set-up with POSIX calls and std::filesystem on the host path that FsPath gives,
 * reporting failure as false.
 */
#include "file_setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host_fixture.h"

namespace qb::test {

bool SetLastWriteTime(std::string_view windowsPath, std::int64_t unixSeconds, long nanoseconds) {
  const struct timespec times[2] = {{unixSeconds, nanoseconds}, {unixSeconds, nanoseconds}};
  return ::utimensat(AT_FDCWD, FsPath(windowsPath).c_str(), times, 0) == 0;
}

bool MakeFolderLink(std::string_view linkPath, std::string_view targetPath) {
  std::error_code ec;
  std::filesystem::create_directory_symlink(FsPath(targetPath), FsPath(linkPath), ec);
  return !ec;
}

bool SetSparseFileSize(std::string_view windowsPath, std::uint64_t size) {
  // truncate creates no file, so a missing one fails; the grown part reads as zeros.
  return ::truncate(FsPath(windowsPath).c_str(), static_cast<off_t>(size)) == 0;
}

}  // namespace qb::test
