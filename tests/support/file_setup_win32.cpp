#include "file_setup.h"

#include "platform/files.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/windows_sdk.h"
// Only the sparse-file control code comes from here.
#include <winioctl.h>

namespace qb::test {

namespace win32 = platform::win32;

namespace {

// Folders open only with backup semantics.
HANDLE OpenForChange(std::string_view path, DWORD access) {
  return ::CreateFileW(win32::WidePath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool SetLastWriteTime(std::string_view windowsPath, std::int64_t unixSeconds, long nanoseconds) {
  win32::HandleGuard file(OpenForChange(windowsPath, FILE_WRITE_ATTRIBUTES));
  if (!file.valid()) return false;
  const std::uint64_t value = platform::UnixTimeToFileTime(unixSeconds, nanoseconds).value;
  FILETIME time{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
  return ::SetFileTime(file.get(), nullptr, &time, &time) != 0;
}

bool MakeFolderLink(std::string_view linkPath, std::string_view targetPath) {
  // Unprivileged creation needs Developer Mode on Windows 10 and later.
  const std::wstring link = win32::WidePath(linkPath);
  if (!::CreateSymbolicLinkW(link.c_str(), win32::WidePath(targetPath).c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    return false;
  // Wine 8 answers success and makes nothing.
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool SetSparseFileSize(std::string_view windowsPath, std::uint64_t size) {
  win32::HandleGuard file(OpenForChange(windowsPath, GENERIC_READ | GENERIC_WRITE));
  if (!file.valid()) return false;
  DWORD returned = 0;
  // Without it NTFS would reserve the whole size; a file system without
  // sparse files refuses it, and the size is still set.
  (void)::DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file.get());
}

}  // namespace qb::test
