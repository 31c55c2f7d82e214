#pragma once
// Files and folders, shaped like the Win32 calls they stand for: directory
// enumeration (FindFirstFile), attributes, CreateFile with share modes, the
// plain file operations and the access-control calls the suite makes.
//
// Paths are Windows paths (UTF-8). Share modes hold across processes: an
// open that would clash with another open fails with kErrorSharingViolation.
// A folder is enumerated in name order, as NTFS keeps it. Setting hidden or
// system where the file system cannot keep them fails with kErrorNotSupported.
//
// Calls that fail set the calling thread's last error (GetLastError).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "platform/win_types.h"

namespace qb::platform {

namespace win {
constexpr Long kErrorNotSupported = 50;
constexpr Long kErrorFileExists = 80;
constexpr Long kErrorDirNotEmpty = 145;
constexpr Long kErrorAlreadyExists = 183;
constexpr Long kErrorNotSameDevice = 17;
constexpr Long kErrorInvalidName = 123;
constexpr Long kErrorNoMoreFiles = 18;
constexpr Long kErrorHandleEof = 38;
constexpr Long kErrorDirectory = 267;  // not a folder
constexpr Long kErrorDiskFull = 112;
constexpr Long kErrorNotEnoughMemory = 8;
}  // namespace win

// File attributes (FILE_ATTRIBUTE_*).
namespace fa {
constexpr DWord kReadOnly = 0x0001;
constexpr DWord kHidden = 0x0002;
constexpr DWord kSystem = 0x0004;
constexpr DWord kDirectory = 0x0010;
constexpr DWord kArchive = 0x0020;
constexpr DWord kNormal = 0x0080;
constexpr DWord kReparsePoint = 0x0400;
constexpr DWord kInvalid = 0xFFFFFFFF;  // INVALID_FILE_ATTRIBUTES
}  // namespace fa

// FILETIME: 100-nanosecond intervals since 1 January 1601, UTC.
struct FileTime {
  std::uint64_t value = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
};
constexpr std::int64_t kFileTimeUnixEpochSeconds = 11644473600;
constexpr FileTime UnixTimeToFileTime(std::int64_t seconds, std::int64_t nanoseconds = 0) {
  return FileTime{static_cast<std::uint64_t>((seconds + kFileTimeUnixEpochSeconds) * 10000000 +
                                             nanoseconds / 100)};
}
constexpr std::int64_t FileTimeUnixSeconds(FileTime t) {
  return static_cast<std::int64_t>(t.value / 10000000) - kFileTimeUnixEpochSeconds;
}
constexpr std::int64_t FileTimeNanoseconds(FileTime t) {
  return static_cast<std::int64_t>(t.value % 10000000) * 100;
}
// A file time as a local date-time, by the time zone's rules for that moment
// (as SystemTimeToTzSpecificLocalTime, and Explorer, show it). 0 for a time
// the calendar cannot hold.
TDateTime FileTimeToLocalDateTime(FileTime time);

// WIN32_FILE_ATTRIBUTE_DATA.
struct FileAttributeData {
  DWord attributes = 0;
  FileTime creationTime;
  FileTime lastAccessTime;
  FileTime lastWriteTime;
  std::uint64_t fileSize = 0;
};

// WIN32_FIND_DATA.
struct FindData {
  DWord attributes = 0;
  FileTime creationTime;
  FileTime lastAccessTime;
  FileTime lastWriteTime;
  std::uint64_t fileSize = 0;
  std::string fileName;  // name only
};

using HFind = std::uintptr_t;
constexpr HFind kInvalidFindHandle = ~HFind{0};

// The pattern's folder part names the folder; its last component may hold the
// wildcards * and ? (matched ignoring letter case; "*.*" matches every name,
// dotted or not). Like Windows, "." and ".." are reported for a folder other
// than a drive root when the pattern matches them. No match: kInvalidFindHandle
// with kErrorFileNotFound (kErrorPathNotFound when the folder is missing).
[[nodiscard]] HFind FindFirstFile(std::string_view pattern, FindData* data);
// How much of each entry a search reports. Windows fills every field either
// way (FindFirstFileEx with its basic information level, fetched in large
// batches); the emulated host asks the file system about an entry only for
// what the caller wants, so a listing of names costs no look per entry.
enum class FindDetail {
  kFull,  // everything FindData holds
  // The name and the bits that tell an ordinary file: kDirectory, kHidden,
  // kSystem, kArchive (kNormal without any). No read-only bit, times or size.
  kKind,
  // The name, and kDirectory for a folder (kNormal otherwise); nothing else.
  kNames,
};
// FindFirstFile with the detail wanted; FindNextFile on the handle keeps it.
[[nodiscard]] HFind FindFirstFileEx(std::string_view pattern, FindDetail detail, FindData* data);
// False with kErrorNoMoreFiles at the end.
bool FindNextFile(HFind find, FindData* data);
bool FindClose(HFind find);

// Follows links; fa::kInvalid when the path does not exist.
DWord GetFileAttributes(std::string_view path);
// Sets read-only, hidden, system and archive; the directory and normal bits
// are ignored, as on Windows.
[[nodiscard]] bool SetFileAttributes(std::string_view path, DWord attributes);
[[nodiscard]] bool GetFileAttributesEx(std::string_view path, FileAttributeData* data);

// BY_HANDLE_FILE_INFORMATION of the file a path names (GetFileInformationByHandle
// on it): its attribute data, the volume's serial number and the file's index.
// Volume and index name the file itself: a file replaced by another one
// (written anew and renamed over it) has a new index, whatever its times.
struct FileInformation {
  FileAttributeData data;
  DWord volumeSerialNumber = 0;
  std::uint64_t fileIndex = 0;
  DWord numberOfLinks = 0;
};
[[nodiscard]] bool GetFileInformation(std::string_view path, FileInformation* info);

// CreateFile.
using HFile = std::uintptr_t;
constexpr HFile kInvalidFileHandle = ~HFile{0};
namespace access {
constexpr DWord kGenericRead = 0x80000000;
constexpr DWord kGenericWrite = 0x40000000;
constexpr DWord kGenericAll = 0x10000000;
}  // namespace access
namespace share {
constexpr DWord kNone = 0;
constexpr DWord kRead = 0x1;
constexpr DWord kWrite = 0x2;
constexpr DWord kDelete = 0x4;
}  // namespace share
namespace disposition {
constexpr DWord kCreateNew = 1;
constexpr DWord kCreateAlways = 2;
constexpr DWord kOpenExisting = 3;
constexpr DWord kOpenAlways = 4;
constexpr DWord kTruncateExisting = 5;
}  // namespace disposition

// Opening a read-only file for writing fails with kErrorAccessDenied, a
// folder with kErrorAccessDenied, a clash of share modes with
// kErrorSharingViolation.
[[nodiscard]] HFile CreateFile(std::string_view path, DWord desiredAccess, DWord shareMode,
                 DWord creationDisposition, DWord flagsAndAttributes = fa::kNormal);
[[nodiscard]] bool ReadFile(HFile file, void* buffer, DWord bytesToRead, DWord* bytesRead);
[[nodiscard]] bool WriteFile(HFile file, const void* buffer, DWord bytesToWrite, DWord* bytesWritten);
[[nodiscard]] bool GetFileSizeEx(HFile file, std::int64_t* size);
bool CloseFileHandle(HFile file);

// BY_HANDLE_FILE_INFORMATION. numberOfLinks is 0 once the file was deleted
// while this handle kept it open.
struct ByHandleFileInformation {
  DWord attributes = 0;
  FileTime creationTime;
  FileTime lastAccessTime;
  FileTime lastWriteTime;
  DWord volumeSerialNumber = 0;
  std::uint64_t fileSize = 0;
  DWord numberOfLinks = 0;
  std::uint64_t fileIndex = 0;
};
[[nodiscard]] bool GetFileInformationByHandle(HFile file, ByHandleFileInformation* info);

// CreateDirectory: the parent must exist (kErrorPathNotFound); an existing
// entry gives kErrorAlreadyExists.
[[nodiscard]] bool CreateDirectory(std::string_view path);
// Empty folders only (kErrorDirNotEmpty).
[[nodiscard]] bool RemoveDirectory(std::string_view path);
// Files only. A read-only file, a folder, or a file some process holds open
// without share::kDelete cannot be deleted.
[[nodiscard]] bool DeleteFile(std::string_view path);
// MoveFileEx flags.
namespace movefile {
constexpr DWord kReplaceExisting = 0x1;
constexpr DWord kCopyAllowed = 0x2;
}  // namespace movefile
[[nodiscard]] bool MoveFile(std::string_view from, std::string_view to);  // fails when the target exists
[[nodiscard]] bool MoveFileEx(std::string_view from, std::string_view to, DWord flags);
// Copies data, attributes and the last-write time.
[[nodiscard]] bool CopyFile(std::string_view from, std::string_view to, bool failIfExists);

// Whether the file is held open by some open whose share mode refuses
// deletion (what DeleteFile would run into). False for folders.
bool IsFileLockedForDelete(std::string_view path);


// --- Access control (GetNamedSecurityInfo, SetEntriesInAcl, SetNamedSecurityInfo)

// A security identifier: identifier authority and sub-authorities.
struct Sid {
  std::uint64_t authority = 0;  // 48-bit SID_IDENTIFIER_AUTHORITY value
  std::vector<DWord> subAuthorities;
  friend bool operator==(const Sid&, const Sid&) = default;
};
constexpr std::uint64_t kSecurityWorldAuthority = 1;
constexpr DWord kSecurityWorldRid = 0;
// AllocateAndInitializeSid; at most 8 sub-authorities.
[[nodiscard]] bool AllocateAndInitializeSid(std::uint64_t authority, const std::vector<DWord>& subAuthorities,
                              Sid* sid);
std::string SidToString(const Sid& sid);  // "S-1-1-0"

namespace ace {
// ACCESS_MODE
constexpr int kGrantAccess = 1;
constexpr int kSetAccess = 2;
constexpr int kDenyAccess = 3;
constexpr int kRevokeAccess = 4;
// Inheritance flags.
constexpr DWord kObjectInherit = 0x1;
constexpr DWord kContainerInherit = 0x2;
constexpr DWord kSubContainersAndObjectsInherit = 0x3;
// TRUSTEE_FORM and TRUSTEE_TYPE.
constexpr int kTrusteeIsSid = 0;
constexpr int kTrusteeIsUnknown = 0;
// Rights as an access entry keeps them (FILE_ALL_ACCESS and the generic read
// and write sets mapped to files).
constexpr DWord kFileAllAccess = 0x001F01FF;
constexpr DWord kFileGenericRead = 0x00120089;
constexpr DWord kFileGenericWrite = 0x00120116;
constexpr DWord kFileGenericExecute = 0x001200A0;
}  // namespace ace

// One entry of a discretionary access-control list.
struct AccessEntry {
  bool allow = true;
  DWord mask = 0;
  DWord inheritance = 0;
  Sid trustee;
};
struct Acl {
  std::vector<AccessEntry> entries;
};

// EXPLICIT_ACCESS.
struct ExplicitAccess {
  DWord permissions = 0;
  int mode = ace::kGrantAccess;
  DWord inheritance = 0;
  int trusteeForm = ace::kTrusteeIsSid;
  int trusteeType = ace::kTrusteeIsUnknown;
  Sid trustee;
};

constexpr int kSeFileObject = 1;
constexpr DWord kDaclSecurityInformation = 0x4;

// Results are system error codes.
[[nodiscard]] Long GetNamedSecurityInfo(std::string_view path, int objectType, DWord securityInfo, Acl* dacl);
[[nodiscard]] Long SetEntriesInAcl(const std::vector<ExplicitAccess>& entries, const Acl& oldAcl, Acl* newAcl);
// Writes the list back; an inheritable entry on a folder reaches everything
// created below it.
[[nodiscard]] Long SetNamedSecurityInfo(std::string_view path, int objectType, DWord securityInfo,
                          const Acl& dacl);

}  // namespace qb::platform
