// Files and folders through the wide file calls. Every failure leaves its
// code in the thread's one last-error slot, as Windows does.
#include "platform/files.h"

#include "platform/durable_file.h"

#include <mutex>
#include <vector>

#include "platform/win32/win32_internal.h"

namespace qb::platform {
namespace {

using win32::Narrow;
using win32::Wide;
using win32::WidePath;

FileTime ToFileTime(const FILETIME& ft) {
  return FileTime{static_cast<std::uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime};
}

void FillFindData(const WIN32_FIND_DATAW& w, FindData* data) {
  data->attributes = w.dwFileAttributes;
  data->creationTime = ToFileTime(w.ftCreationTime);
  data->lastAccessTime = ToFileTime(w.ftLastAccessTime);
  data->lastWriteTime = ToFileTime(w.ftLastWriteTime);
  data->fileSize = static_cast<std::uint64_t>(w.nFileSizeHigh) << 32 | w.nFileSizeLow;
  data->fileName = Narrow(w.cFileName);
}

HANDLE FileHandle(HFile file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

HFind FindFirstFile(std::string_view pattern, FindData* data) {
  return FindFirstFileEx(pattern, FindDetail::kFull, data);
}

// Every detail comes with the entry here: the basic level only leaves out
// the 8.3 name, which nothing asks for, and saves the file system making it.
HFind FindFirstFileEx(std::string_view pattern, FindDetail, FindData* data) {
  WIN32_FIND_DATAW w{};
  HANDLE h = ::FindFirstFileExW(WidePath(pattern).c_str(), FindExInfoBasic, &w, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return kInvalidFindHandle;
  if (data) FillFindData(w, data);
  return reinterpret_cast<HFind>(h);
}

bool FindNextFile(HFind find, FindData* data) {
  WIN32_FIND_DATAW w{};
  if (!::FindNextFileW(reinterpret_cast<HANDLE>(find), &w)) return false;
  if (data) FillFindData(w, data);
  return true;
}

bool FindClose(HFind find) { return ::FindClose(reinterpret_cast<HANDLE>(find)) != FALSE; }

DWord GetFileAttributes(std::string_view path) { return ::GetFileAttributesW(WidePath(path).c_str()); }

bool SetFileAttributes(std::string_view path, DWord attributes) {
  return ::SetFileAttributesW(WidePath(path).c_str(), attributes) != FALSE;
}

bool GetFileAttributesEx(std::string_view path, FileAttributeData* data) {
  WIN32_FILE_ATTRIBUTE_DATA w{};
  if (!::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &w)) return false;
  if (data) {
    data->attributes = w.dwFileAttributes;
    data->creationTime = ToFileTime(w.ftCreationTime);
    data->lastAccessTime = ToFileTime(w.ftLastAccessTime);
    data->lastWriteTime = ToFileTime(w.ftLastWriteTime);
    data->fileSize = static_cast<std::uint64_t>(w.nFileSizeHigh) << 32 | w.nFileSizeLow;
  }
  return true;
}

bool GetFileInformation(std::string_view path, FileInformation* info) {
  // Backup semantics let a folder be opened too.
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION w{};
  BOOL ok = ::GetFileInformationByHandle(h, &w);
  const DWORD error = ::GetLastError();
  ::CloseHandle(h);
  if (!ok) {
    ::SetLastError(error);
    return false;
  }
  if (info) {
    info->data.attributes = w.dwFileAttributes;
    info->data.creationTime = ToFileTime(w.ftCreationTime);
    info->data.lastAccessTime = ToFileTime(w.ftLastAccessTime);
    info->data.lastWriteTime = ToFileTime(w.ftLastWriteTime);
    info->data.fileSize = static_cast<std::uint64_t>(w.nFileSizeHigh) << 32 | w.nFileSizeLow;
    info->volumeSerialNumber = w.dwVolumeSerialNumber;
    info->fileIndex = static_cast<std::uint64_t>(w.nFileIndexHigh) << 32 | w.nFileIndexLow;
    info->numberOfLinks = w.nNumberOfLinks;
  }
  return true;
}

bool GetFileInformationByHandle(HFile file, ByHandleFileInformation* info) {
  BY_HANDLE_FILE_INFORMATION w{};
  if (!::GetFileInformationByHandle(FileHandle(file), &w)) return false;
  if (info) {
    info->attributes = w.dwFileAttributes;
    info->creationTime = ToFileTime(w.ftCreationTime);
    info->lastAccessTime = ToFileTime(w.ftLastAccessTime);
    info->lastWriteTime = ToFileTime(w.ftLastWriteTime);
    info->volumeSerialNumber = w.dwVolumeSerialNumber;
    info->fileSize = static_cast<std::uint64_t>(w.nFileSizeHigh) << 32 | w.nFileSizeLow;
    info->numberOfLinks = w.nNumberOfLinks;
    info->fileIndex = static_cast<std::uint64_t>(w.nFileIndexHigh) << 32 | w.nFileIndexLow;
  }
  return true;
}

HFile CreateFile(std::string_view path, DWord desiredAccess, DWord shareMode, DWord creationDisposition,
                 DWord flagsAndAttributes) {
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), desiredAccess, shareMode, nullptr, creationDisposition,
                           flagsAndAttributes, nullptr);
  return h == INVALID_HANDLE_VALUE ? kInvalidFileHandle : reinterpret_cast<HFile>(h);
}

bool ReadFile(HFile file, void* buffer, DWord bytesToRead, DWord* bytesRead) {
  DWORD n = 0;
  BOOL ok = ::ReadFile(FileHandle(file), buffer, bytesToRead, &n, nullptr);
  if (bytesRead) *bytesRead = n;
  return ok != FALSE;
}

bool WriteFile(HFile file, const void* buffer, DWord bytesToWrite, DWord* bytesWritten) {
  DWORD n = 0;
  BOOL ok = ::WriteFile(FileHandle(file), buffer, bytesToWrite, &n, nullptr);
  if (bytesWritten) *bytesWritten = n;
  return ok != FALSE;
}

bool GetFileSizeEx(HFile file, std::int64_t* size) {
  LARGE_INTEGER n{};
  if (!::GetFileSizeEx(FileHandle(file), &n)) return false;
  if (size) *size = n.QuadPart;
  return true;
}

bool CloseFileHandle(HFile file) { return ::CloseHandle(FileHandle(file)) != FALSE; }

bool FlushFileBuffers(HFile file) { return ::FlushFileBuffers(FileHandle(file)) != FALSE; }

std::string SystemErrorText(DWord code) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                   reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (n != 0 && buffer != nullptr) text = Narrow(std::wstring(buffer, n));
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.empty()) text = "System error " + std::to_string(code) + ".";
  return text;
}

bool CreateDirectory(std::string_view path) { return ::CreateDirectoryW(WidePath(path).c_str(), nullptr) != FALSE; }
bool RemoveDirectory(std::string_view path) { return ::RemoveDirectoryW(WidePath(path).c_str()) != FALSE; }
bool DeleteFile(std::string_view path) { return ::DeleteFileW(WidePath(path).c_str()) != FALSE; }

bool MoveFile(std::string_view from, std::string_view to) {
  return ::MoveFileW(WidePath(from).c_str(), WidePath(to).c_str()) != FALSE;
}

bool MoveFileEx(std::string_view from, std::string_view to, DWord flags) {
  return ::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), flags) != FALSE;
}

bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  return ::CopyFileW(WidePath(from).c_str(), WidePath(to).c_str(), failIfExists) != FALSE;
}

// An open for deletion that shares everything clashes only with opens that
// refuse deletion.
bool IsFileLockedForDelete(std::string_view path) {
  const DWORD saved = ::GetLastError();
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool locked = h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION;
  if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  ::SetLastError(saved);
  return locked;
}


}  // namespace qb::platform
