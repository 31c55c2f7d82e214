// Files and folders on the emulated host.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/durable_file.h"
#include "platform/emulated/files_internal.h"
#include "platform/emulated/flushes.h"
#include "platform/emulated/host.h"
#include "platform/emulated/host_internal.h"
#include "platform/text.h"

namespace qb::platform {

namespace {


constexpr const char* kDosAttribName = "user.DOSATTRIB";
constexpr DWord kDosBits = fa::kHidden | fa::kSystem | fa::kArchive;

// Byte-range locks that stand for Windows share modes: an open holds a shared
// lock on the byte of every access right it uses and of every sharing right
// it refuses. Far beyond any real file data. The order puts what a reader
// holds (read, deny write, deny delete) next to each other and what it must
// look for (write, delete, deny read) next to each other, so the commonest
// open, a read that shares reading, takes one lock and makes one check.
constexpr off_t kShareLockBase = 0x7000000000000000LL;
enum ShareByte : off_t {
  kAccessDelete = 0,
  kAccessWrite = 1,
  kDenyRead = 2,
  kAccessRead = 3,
  kDenyWrite = 4,
  kDenyDelete = 5,
};
constexpr off_t kShareLockBytes = 6;

bool SetLock(int fd, short type, off_t byte, off_t length = 1) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kShareLockBase + byte;
  fl.l_len = length;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Whether another open file description holds a lock on the bytes.
bool LockedByOther(int fd, off_t byte, off_t length = 1) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kShareLockBase + byte;
  fl.l_len = length;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

// One lock call per run of neighbouring bytes: a range lock is the same as
// locks on each of its bytes.
template <class F>
void ForEachRun(unsigned bytes, F&& onRun) {
  for (off_t start = 0; start < kShareLockBytes;) {
    if (!(bytes & (1u << start))) {
      ++start;
      continue;
    }
    off_t end = start;
    while (end < kShareLockBytes && (bytes & (1u << end))) ++end;
    onRun(start, end - start);
    start = end;
  }
}

// Takes an open's share locks first, then looks for a clash: two racing opens
// then both back off rather than both win. False on a clash.
bool TakeShareLocks(int fd, bool read, bool write, DWord shareMode) {
  // Windows checks sharing only for opens that touch the data.
  if (!read && !write) return true;
  struct Right {
    bool used;
    off_t access, deny;
    bool shared;
  };
  const Right rights[] = {
      {read, kAccessRead, kDenyRead, (shareMode & share::kRead) != 0},
      {write, kAccessWrite, kDenyWrite, (shareMode & share::kWrite) != 0},
      {false, kAccessDelete, kDenyDelete, (shareMode & share::kDelete) != 0},
  };
  unsigned mine = 0, theirs = 0;
  for (const auto& r : rights) {
    if (r.used) mine |= 1u << r.access;
    if (!r.shared) mine |= 1u << r.deny;
    if (r.used) theirs |= 1u << r.deny;
    if (!r.shared) theirs |= 1u << r.access;
  }
  ForEachRun(mine, [&](off_t start, off_t length) { SetLock(fd, F_RDLCK, start, length); });
  bool clash = false;
  ForEachRun(theirs, [&](off_t start, off_t length) {
    if (!clash && LockedByOther(fd, start, length)) clash = true;
  });
  return !clash;
}

DWord ErrnoToError(int err) {
  switch (err) {
    case ENOENT: return win::kErrorFileNotFound;
    case ENOTDIR: return win::kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return win::kErrorAccessDenied;
    case EEXIST: return win::kErrorAlreadyExists;
    case ENOTEMPTY: return win::kErrorDirNotEmpty;
    case EXDEV: return win::kErrorNotSameDevice;
    case ENAMETOOLONG: return win::kErrorInvalidName;
    case ENOTSUP: return win::kErrorNotSupported;
    case EBADF: return win::kErrorInvalidHandle;
    case ENOSPC:
    case EDQUOT: return win::kErrorDiskFull;
    default: return win::kErrorAccessDenied;
  }
}

bool Fail(DWord error) {
  SetLastError(error);
  return false;
}

// Missing file, or missing folder on the way to it.
DWord MissingError(const std::filesystem::path& host) {
  struct stat st;
  auto parent = host.parent_path();
  if (!parent.empty() && ::stat(parent.c_str(), &st) != 0) return win::kErrorPathNotFound;
  if (!parent.empty() && !S_ISDIR(st.st_mode)) return win::kErrorPathNotFound;
  return win::kErrorFileNotFound;
}

bool EndsWithSeparator(std::string_view path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

struct HandleTable {
  std::mutex mutex;
  std::map<std::uintptr_t, emu::OpenFile> files;
  std::uintptr_t next = 0x100;
};
HandleTable& Handles() {
  static HandleTable* table = new HandleTable;
  return *table;
}

struct FindState {
  std::filesystem::path folder;
  int dirFd = -1;  // the folder, so each entry is looked up by its name alone
  FindDetail detail = FindDetail::kFull;
  std::vector<std::string> names;
  std::vector<unsigned char> types;  // the walk's d_type per name, where it gave one
  std::size_t next = 0;
  ~FindState() {
    if (dirFd >= 0) ::close(dirFd);
  }
};
struct FindTable {
  std::mutex mutex;
  std::map<std::uintptr_t, std::unique_ptr<FindState>> finds;
  std::uintptr_t next = 0x100;
};
FindTable& Finds() {
  static FindTable* table = new FindTable;
  return *table;
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string UpperName(std::string_view name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x80) return UpperCase(name);
  return AsciiUpper(name);
}

// Length of the UTF-8 sequence starting at s[i].
std::size_t SeqLen(std::string_view s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return std::min(n, s.size() - i);
}

bool GlobMatch(std::string_view pat, std::string_view name) {
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pat.size() && pat[p] == '*') {
      starP = ++p;
      starN = n;
    } else if (p < pat.size() && pat[p] == '?') {
      ++p;
      n += SeqLen(name, n);
    } else if (p < pat.size() && pat[p] == name[n]) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP;
      starN += SeqLen(name, starN);
      n = starN;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

bool IsDriveRoot(std::string_view windowsFolder) {
  std::string f(windowsFolder);
  for (char& c : f)
    if (c == '/') c = '\\';
  if (f.rfind("\\\\", 0) == 0) {
    // \\server\share is the root of a share.
    std::size_t parts = 0;
    std::string rest = f.substr(2);
    std::size_t start = 0;
    while (start <= rest.size()) {
      auto slash = rest.find('\\', start);
      if (slash == std::string::npos) slash = rest.size();
      if (slash > start) ++parts;
      start = slash + 1;
    }
    return parts <= 2;
  }
  if (f.size() >= 2 && f[1] == ':') f = f.substr(2);
  return f.find_first_not_of('\\') == std::string::npos;
}

}  // namespace

namespace emu {

bool DosMatch(std::string_view upperPattern, std::string_view upperName) {
  if (upperPattern == "*" || upperPattern == "*.*") return true;
  if (GlobMatch(upperPattern, upperName)) return true;
  // "x.*" also matches "x": DOS treats ".*" as "any extension, or none".
  if (upperPattern.size() >= 2 && upperPattern.substr(upperPattern.size() - 2) == ".*" &&
      upperName.find('.') == std::string_view::npos)
    return GlobMatch(upperPattern.substr(0, upperPattern.size() - 2), upperName);
  return false;
}

bool StatHost(const std::filesystem::path& host, FileAttributeData* data, bool* isDir) {
  return StatHostAt(AT_FDCWD, host.c_str(), host, data, isDir);
}

bool StatHostAt(int dirFd, const char* name, const std::filesystem::path& host, FileAttributeData* data,
                bool* isDir) {
  struct statx stx;
  bool dangling = false;
  constexpr unsigned kMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;
  if (::statx(dirFd, name, AT_STATX_SYNC_AS_STAT, kMask, &stx) != 0) {
    if (errno != ENOENT ||
        ::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, kMask, &stx) != 0)
      return false;
    dangling = true;
  }
  const bool dir = S_ISDIR(stx.stx_mode);
  if (isDir) *isDir = dir;
  if (!data) return true;
  DWord attrs = 0;
  if (dir) attrs |= fa::kDirectory;
  if ((stx.stx_mode & 0222) == 0) attrs |= fa::kReadOnly;
  if (dangling) attrs |= fa::kReparsePoint;
  DWord dos = 0;
  if (ReadDosAttributes(host, &dos)) attrs |= dos & kDosBits;
  else if (!dir) attrs |= fa::kArchive;
  if (attrs == 0) attrs = fa::kNormal;
  data->attributes = attrs;
  data->lastWriteTime = UnixTimeToFileTime(stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec);
  data->lastAccessTime = UnixTimeToFileTime(stx.stx_atime.tv_sec, stx.stx_atime.tv_nsec);
  data->creationTime = (stx.stx_mask & STATX_BTIME)
                           ? UnixTimeToFileTime(stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec)
                           : data->lastWriteTime;
  data->fileSize = dir ? 0 : stx.stx_size;
  return true;
}

bool ReadDosAttributes(const std::filesystem::path& host, DWord* bits) { return ReadDosBits(host.c_str(), bits); }

bool ReadDosBits(const char* host, DWord* bits) {
  char buf[64];
  ssize_t n = ::getxattr(host, kDosAttribName, buf, sizeof buf - 1);
  if (n <= 0) return false;
  buf[n] = '\0';
  if (n < 3 || buf[0] != '0' || (buf[1] != 'x' && buf[1] != 'X')) return false;
  *bits = static_cast<DWord>(std::strtoul(buf + 2, nullptr, 16));
  return true;
}

bool WriteDosAttributes(const std::filesystem::path& host, DWord bits) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(bits & kDosBits));
  if (::setxattr(host.c_str(), kDosAttribName, buf, static_cast<std::size_t>(n), 0) == 0) return true;
  // Without extended attributes only the default (no hidden, no system) can be kept.
  if ((errno == ENOTSUP || errno == EPERM) && (bits & (fa::kHidden | fa::kSystem)) == 0) {
    ::removexattr(host.c_str(), kDosAttribName);
    return true;
  }
  SetLastError(errno == ENOTSUP || errno == EPERM ? win::kErrorNotSupported : ErrnoToError(errno));
  return false;
}

bool LockedForDelete(const std::filesystem::path& host) {
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool locked = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && LockedByOther(fd, kDenyDelete);
  ::close(fd);
  return locked;
}

DWord ErrorFromErrno(int err) { return ErrnoToError(err); }

}  // namespace emu


// --- Enumeration

HFind FindFirstFile(std::string_view pattern, FindData* data) {
  return FindFirstFileEx(pattern, FindDetail::kFull, data);
}

HFind FindFirstFileEx(std::string_view pattern, FindDetail detail, FindData* data) {
  std::string pat(pattern);
  for (char& c : pat)
    if (c == '/') c = '\\';
  auto slash = pat.find_last_of('\\');
  std::string folder, last;
  if (slash == std::string::npos) {
    if (pat.size() >= 2 && pat[1] == ':') {
      folder = pat.substr(0, 2);
      last = pat.substr(2);
    } else {
      last = pat;
    }
  } else {
    folder = pat.substr(0, slash);
    if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) folder += '\\';
    last = pat.substr(slash + 1);
  }
  if (last.empty()) {
    SetLastError(win::kErrorFileNotFound);
    return kInvalidFindHandle;
  }
  auto state = std::make_unique<FindState>();
  state->detail = detail;
  state->folder = ToHostPath(folder);
  struct stat st;
  if (::stat(state->folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(win::kErrorPathNotFound);
    return kInvalidFindHandle;
  }
  if (!HasWildcards(last)) {
    // One name: the entry as the folder spells it. A last "." or ".." is
    // resolved first, as Windows resolves the whole path: the entry is the
    // folder it names, and a drive's root has no entry.
    if (last == "." || last == "..") {
      const std::filesystem::path named = ToHostPath(pat);
      if (IsDriveRoot(ToWindowsPath(named))) {
        SetLastError(win::kErrorFileNotFound);
        return kInvalidFindHandle;
      }
      state->folder = named.parent_path();
      state->names.push_back(named.filename().string());
    } else {
      auto host = ToHostPath(folder + "\\" + last);
      struct stat lst;
      if (::lstat(host.c_str(), &lst) == 0) state->names.push_back(host.filename().string());
    }
  } else {
    const std::string upperPattern = UpperName(last);
    struct Found {
      std::string upper, name;
      unsigned char type;
      bool operator<(const Found& other) const {
        return upper != other.upper ? upper < other.upper : name < other.name;
      }
    };
    std::vector<Found> found;
    if (!IsDriveRoot(folder)) {
      for (const char* dot : {".", ".."})
        if (emu::DosMatch(upperPattern, dot)) found.push_back({dot, dot, static_cast<unsigned char>(DT_UNKNOWN)});
    }
    DIR* dir = ::opendir(state->folder.c_str());
    if (!dir) {
      SetLastError(ErrnoToError(errno));
      return kInvalidFindHandle;
    }
    state->dirFd = ::fcntl(::dirfd(dir), F_DUPFD_CLOEXEC, 0);
    while (dirent* entry = ::readdir(dir)) {
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string upper = UpperName(name);
      if (emu::DosMatch(upperPattern, upper))
        found.push_back({std::move(upper), std::string(name), entry->d_type});
    }
    ::closedir(dir);
    // Sorted by position: moving the entries themselves costs more than comparing them.
    std::vector<std::uint32_t> order(found.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return found[a] < found[b]; });
    state->names.reserve(found.size());
    state->types.reserve(found.size());
    for (const std::uint32_t i : order) {
      state->names.push_back(std::move(found[i].name));
      state->types.push_back(found[i].type);
    }
  }
  std::uintptr_t handle;
  {
    auto& table = Finds();
    std::lock_guard lock(table.mutex);
    handle = table.next++;
    table.finds[handle] = std::move(state);
  }
  if (!FindNextFile(handle, data)) {
    FindClose(handle);
    SetLastError(win::kErrorFileNotFound);
    return kInvalidFindHandle;
  }
  return handle;
}

bool FindNextFile(HFind find, FindData* data) {
  auto& table = Finds();
  FindState* state;
  {
    std::lock_guard lock(table.mutex);
    auto it = table.finds.find(find);
    if (it == table.finds.end()) return Fail(win::kErrorInvalidHandle);
    state = it->second.get();
  }
  // A handle is used by one thread at a time, as on Windows.
  while (state->next < state->names.size()) {
    const std::size_t at = state->next++;
    const std::string& name = state->names[at];
    const unsigned char type = at < state->types.size() ? state->types[at] : static_cast<unsigned char>(DT_UNKNOWN);
    // A plain file or folder the walk named needs no look of its own for
    // the names; for the kind only its DOS bits. Links, and entries the walk
    // could not type, take the full look (a link is what it leads to).
    if (state->detail != FindDetail::kFull && (type == DT_REG || type == DT_DIR)) {
      DWord attrs = type == DT_DIR ? fa::kDirectory : 0;
      if (state->detail == FindDetail::kKind) {
        DWord dos = 0;
        errno = 0;
        if (emu::ReadDosBits((state->folder.native() + '/' + name).c_str(), &dos)) attrs |= dos & kDosBits;
        else if (errno == ENOENT) continue;  // vanished meanwhile
        else if (type != DT_DIR) attrs |= fa::kArchive;
      }
      if (data) {
        *data = FindData{};
        data->attributes = attrs == 0 ? fa::kNormal : attrs;
        data->fileName = name;
      }
      return true;
    }
    auto host = name == "." ? state->folder : name == ".." ? state->folder.parent_path() : state->folder / name;
    FileAttributeData attrs;
    const bool found = state->dirFd >= 0 && name != "." && name != ".."
                           ? emu::StatHostAt(state->dirFd, name.c_str(), host, &attrs, nullptr)
                           : emu::StatHost(host, &attrs, nullptr);
    if (!found) continue;  // vanished meanwhile
    if (data) {
      data->attributes = attrs.attributes;
      data->creationTime = attrs.creationTime;
      data->lastAccessTime = attrs.lastAccessTime;
      data->lastWriteTime = attrs.lastWriteTime;
      data->fileSize = attrs.fileSize;
      data->fileName = name;
    }
    return true;
  }
  return Fail(win::kErrorNoMoreFiles);
}

bool FindClose(HFind find) {
  auto& table = Finds();
  std::lock_guard lock(table.mutex);
  if (table.finds.erase(find) == 0) return Fail(win::kErrorInvalidHandle);
  return true;
}

// --- Attributes

DWord GetFileAttributes(std::string_view path) {
  FileAttributeData data;
  if (!GetFileAttributesEx(path, &data)) return fa::kInvalid;
  return data.attributes;
}

bool GetFileAttributesEx(std::string_view path, FileAttributeData* data) {
  auto host = ToHostPath(path);
  bool dir = false;
  FileAttributeData local;
  if (!emu::StatHost(host, data ? data : &local, &dir)) return Fail(MissingError(host));
  if (EndsWithSeparator(path) && !dir) return Fail(win::kErrorInvalidName);
  return true;
}

bool GetFileInformation(std::string_view path, FileInformation* info) {
  auto host = ToHostPath(path);
  bool dir = false;
  if (!emu::StatHost(host, &info->data, &dir)) return Fail(MissingError(host));
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return Fail(MissingError(host));
  info->volumeSerialNumber = static_cast<DWord>(st.st_dev);
  info->fileIndex = static_cast<std::uint64_t>(st.st_ino);
  info->numberOfLinks = static_cast<DWord>(st.st_nlink);
  return true;
}

bool SetFileAttributes(std::string_view path, DWord attributes) {
  auto host = ToHostPath(path);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return Fail(MissingError(host));
  const bool readOnly = (attributes & fa::kReadOnly) != 0;
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = mode;
  if (readOnly) {
    wanted &= ~static_cast<mode_t>(0222);
  } else if ((mode & 0222) == 0) {
    // Give back write where reading is allowed, as far as the umask lets it.
    mode_t mask = ::umask(0);
    ::umask(mask);
    wanted |= static_cast<mode_t>((mode & 0444) >> 1) & ~mask;
    wanted |= S_IWUSR;
  }
  DWord dosNow = 0;
  const bool hadDos = emu::ReadDosAttributes(host, &dosNow);
  const DWord dosWanted = attributes & kDosBits;
  if (!hadDos || dosNow != dosWanted) {
    if (!emu::WriteDosAttributes(host, dosWanted)) return false;
  }
  if (wanted != mode && ::chmod(host.c_str(), wanted) != 0) return Fail(ErrnoToError(errno));
  return true;
}

// --- CreateFile

// A process killed between making a new file's private name and giving it
// its own leaves ".qbnew-<pid>-<n>" behind; the first new file a process
// makes in a folder removes those of processes that are gone.
static void RemoveDeadNewFiles(const std::filesystem::path& folder) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  {
    std::lock_guard lock(mutex);
    if (!swept.insert(folder.string()).second) return;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(".qbnew-")) continue;
    const std::string_view rest = name.substr(7);
    const int pid = std::atoi(std::string(rest.substr(0, rest.find('-'))).c_str());
    if (pid > 0 && pid != ::getpid() && !emu::ProcessAlive(pid)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

namespace {

HFile AddHandle(int fd, bool read, bool write) {
  auto& table = Handles();
  std::lock_guard lock(table.mutex);
  HFile handle = table.next++;
  table.files[handle] = emu::OpenFile{fd, read, write};
  return handle;
}

// An existing file opened to read, the commonest open: opened as spelled
// first and checked after, instead of looking the path up three times
// before. Empty where the general way must decide (a miss, which may be a
// matter of letter case, a folder, any error).
std::optional<HFile> OpenExistingToRead(std::string_view path, DWord shareMode) {
  const std::string host = emu::SpelledHostPath(path);
  // Opened for writing where possible, as the general way does.
  int fd = ::open(host.c_str(), O_CLOEXEC | O_NOCTTY | O_RDWR);
  if (fd < 0 && errno == EACCES) {
    fd = ::open(host.c_str(), O_CLOEXEC | O_NOCTTY | O_RDONLY);
    // A folder never opens for writing (EISDIR); one opened for reading goes
    // the general way, which refuses it.
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return std::nullopt;
  if (!TakeShareLocks(fd, true, false, shareMode)) {
    ::close(fd);
    SetLastError(win::kErrorSharingViolation);
    return kInvalidFileHandle;
  }
  return AddHandle(fd, true, false);
}

}  // namespace

HFile CreateFile(std::string_view path, DWord desiredAccess, DWord shareMode,
                 DWord creationDisposition, DWord flagsAndAttributes) {
  if (EndsWithSeparator(path)) {
    SetLastError(win::kErrorInvalidName);
    return kInvalidFileHandle;
  }
  if (creationDisposition == disposition::kOpenExisting && (desiredAccess & access::kGenericRead) &&
      !(desiredAccess & (access::kGenericWrite | access::kGenericAll)))
    if (const std::optional<HFile> opened = OpenExistingToRead(path, shareMode)) return *opened;
  auto host = ToHostPath(path);
  if (desiredAccess & access::kGenericAll) desiredAccess |= access::kGenericRead | access::kGenericWrite;
  const bool wantRead = (desiredAccess & access::kGenericRead) != 0;
  const bool wantWrite = (desiredAccess & access::kGenericWrite) != 0;

  struct stat st;
  const bool exists = ::stat(host.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    SetLastError(win::kErrorAccessDenied);
    return kInvalidFileHandle;
  }
  bool create = false;
  bool truncate = false;
  switch (creationDisposition) {
    case disposition::kCreateNew:
      if (exists) {
        SetLastError(win::kErrorFileExists);
        return kInvalidFileHandle;
      }
      create = true;
      break;
    case disposition::kCreateAlways:
      create = !exists;
      truncate = exists;
      break;
    case disposition::kOpenExisting:
      if (!exists) {
        SetLastError(MissingError(host));
        return kInvalidFileHandle;
      }
      break;
    case disposition::kOpenAlways: create = !exists; break;
    case disposition::kTruncateExisting:
      if (!exists) {
        SetLastError(MissingError(host));
        return kInvalidFileHandle;
      }
      truncate = true;
      break;
    default: SetLastError(win::kErrorInvalidParameter); return kInvalidFileHandle;
  }
  if (exists) {
    DWord dos = 0;
    const DWord current = emu::ReadDosAttributes(host, &dos) ? dos : 0;
    if ((wantWrite || truncate) && (st.st_mode & 0222) == 0) {
      SetLastError(win::kErrorAccessDenied);
      return kInvalidFileHandle;
    }
    // Windows refuses to recreate a hidden or system file unless the caller
    // names those attributes.
    if (creationDisposition == disposition::kCreateAlways &&
        (current & (fa::kHidden | fa::kSystem) & ~flagsAndAttributes) != 0) {
      SetLastError(win::kErrorAccessDenied);
      return kInvalidFileHandle;
    }
  }

  int fd = -1;
  int flags = O_CLOEXEC | O_NOCTTY;
  const bool createNew = creationDisposition == disposition::kCreateNew;
  if (create) flags |= O_CREAT | (createNew ? O_EXCL : 0);
  mode_t mode = (flagsAndAttributes & fa::kReadOnly) ? 0444 : 0666;
  // A new file is made under a private name and appears under its own only
  // with its share locks in place, as on Windows: no other open can catch it
  // in between, and a clash never takes away a name someone else holds.
  static std::atomic<unsigned> s_newFiles{0};
  if (createNew) RemoveDeadNewFiles(host.parent_path());
  const std::filesystem::path openPath =
      createNew ? host.parent_path() /
                      (".qbnew-" + std::to_string(::getpid()) + "-" + std::to_string(++s_newFiles))
                : host;
  // The descriptor is opened for reading where possible so it can carry the
  // share locks; the access asked for is enforced by ReadFile and WriteFile.
  fd = ::open(openPath.c_str(), flags | O_RDWR, mode);
  if (fd < 0 && !wantWrite && !truncate) fd = ::open(openPath.c_str(), flags | O_RDONLY, mode);
  if (fd < 0 && !wantRead) fd = ::open(openPath.c_str(), flags | O_WRONLY, mode);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? MissingError(host) : ErrnoToError(errno));
    return kInvalidFileHandle;
  }

  if (!TakeShareLocks(fd, wantRead, wantWrite || truncate, shareMode)) {
    ::close(fd);
    if (createNew) ::unlink(openPath.c_str());
    SetLastError(win::kErrorSharingViolation);
    return kInvalidFileHandle;
  }
  if (truncate && ::ftruncate(fd, 0) != 0) {
    SetLastError(ErrnoToError(errno));
    ::close(fd);
    return kInvalidFileHandle;
  }
  if (create || creationDisposition == disposition::kCreateAlways) {
    const DWord dos = flagsAndAttributes & (fa::kHidden | fa::kSystem);
    if (dos) emu::WriteDosAttributes(openPath, dos | fa::kArchive);
  }
  if (createNew) {
    int rc = ::renameat2(AT_FDCWD, openPath.c_str(), AT_FDCWD, host.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the no-replace rename: a hard link fails the same way.
      rc = ::link(openPath.c_str(), host.c_str());
      if (rc == 0) ::unlink(openPath.c_str());
    }
    if (rc != 0) {
      const int err = errno;
      ::unlink(openPath.c_str());
      ::close(fd);
      SetLastError(err == EEXIST ? win::kErrorFileExists : ErrnoToError(err));
      return kInvalidFileHandle;
    }
  }
  return AddHandle(fd, wantRead, wantWrite || truncate);
}

namespace {

bool LookupFile(HFile file, emu::OpenFile* out) {
  auto& table = Handles();
  std::lock_guard lock(table.mutex);
  auto it = table.files.find(file);
  if (it == table.files.end()) return false;
  *out = it->second;
  return true;
}

}  // namespace

bool ReadFile(HFile file, void* buffer, DWord bytesToRead, DWord* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  emu::OpenFile f;
  if (!LookupFile(file, &f)) return Fail(win::kErrorInvalidHandle);
  if (!f.read) return Fail(win::kErrorAccessDenied);
  std::size_t total = 0;
  auto* out = static_cast<char*>(buffer);
  while (total < bytesToRead) {
    const std::size_t asked = bytesToRead - total;
    ssize_t n = ::read(f.fd, out + total, asked);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (bytesRead) *bytesRead = static_cast<DWord>(total);
      return Fail(ErrnoToError(errno));
    }
    total += static_cast<std::size_t>(n);
    // A file gives less than asked only at its end: asking again would
    // only hear that, at the cost of a call per read.
    if (static_cast<std::size_t>(n) < asked) break;
  }
  if (bytesRead) *bytesRead = static_cast<DWord>(total);
  return true;
}

bool WriteFile(HFile file, const void* buffer, DWord bytesToWrite, DWord* bytesWritten) {
  if (bytesWritten) *bytesWritten = 0;
  emu::OpenFile f;
  if (!LookupFile(file, &f)) return Fail(win::kErrorInvalidHandle);
  if (!f.write) return Fail(win::kErrorAccessDenied);
  std::size_t total = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (total < bytesToWrite) {
    ssize_t n = ::write(f.fd, in + total, bytesToWrite - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (bytesWritten) *bytesWritten = static_cast<DWord>(total);
      return Fail(errno == ENOSPC ? win::kErrorDiskFull : ErrnoToError(errno));
    }
    total += static_cast<std::size_t>(n);
  }
  if (bytesWritten) *bytesWritten = static_cast<DWord>(total);
  return true;
}

namespace {
std::atomic<std::uint64_t> g_fileFlushes{0};
std::atomic<std::uint64_t> g_folderFlushes{0};

// A move is on disk once the folders that name it are.
bool FlushFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(ErrnoToError(errno));
  const bool ok = ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  ++g_folderFlushes;
  return ok || Fail(ErrnoToError(err));
}
}  // namespace

FlushCounts HostFlushCounts() { return {g_fileFlushes.load(), g_folderFlushes.load()}; }

bool FlushFileBuffers(HFile file) {
  emu::OpenFile f;
  if (!LookupFile(file, &f)) return Fail(win::kErrorInvalidHandle);
  if (!f.write) return Fail(win::kErrorAccessDenied);
  ++g_fileFlushes;
  if (::fsync(f.fd) != 0) return Fail(ErrnoToError(errno));
  return true;
}

bool GetFileSizeEx(HFile file, std::int64_t* size) {
  emu::OpenFile f;
  if (!LookupFile(file, &f)) return Fail(win::kErrorInvalidHandle);
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return Fail(ErrnoToError(errno));
  *size = st.st_size;
  return true;
}

bool GetFileInformationByHandle(HFile file, ByHandleFileInformation* info) {
  emu::OpenFile f;
  if (!LookupFile(file, &f)) return Fail(win::kErrorInvalidHandle);
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return Fail(ErrnoToError(errno));
  *info = ByHandleFileInformation{};
  info->attributes = (st.st_mode & 0222) == 0 ? fa::kReadOnly : fa::kArchive;
  info->lastWriteTime = UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  info->lastAccessTime = UnixTimeToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  info->creationTime = info->lastWriteTime;
  info->volumeSerialNumber = static_cast<DWord>(st.st_dev);
  info->fileSize = static_cast<std::uint64_t>(st.st_size);
  info->numberOfLinks = static_cast<DWord>(st.st_nlink);
  info->fileIndex = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

bool CloseFileHandle(HFile file) {
  int fd;
  {
    auto& table = Handles();
    std::lock_guard lock(table.mutex);
    auto it = table.files.find(file);
    if (it == table.files.end()) return Fail(win::kErrorInvalidHandle);
    fd = it->second.fd;
    table.files.erase(it);
  }
  ::close(fd);
  return true;
}

// --- Folders and plain operations

bool CreateDirectory(std::string_view path) {
  auto host = ToHostPath(path);
  if (::mkdir(host.c_str(), 0777) == 0) return true;
  if (errno == ENOENT) return Fail(win::kErrorPathNotFound);
  return Fail(ErrnoToError(errno));
}

bool RemoveDirectory(std::string_view path) {
  auto host = ToHostPath(path);
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) return Fail(MissingError(host));
  if (!S_ISDIR(st.st_mode)) return Fail(win::kErrorDirectory);
  if (::rmdir(host.c_str()) == 0) return true;
  return Fail(ErrnoToError(errno));
}

bool DeleteFile(std::string_view path) {
  auto host = ToHostPath(path);
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) return Fail(MissingError(host));
  if (S_ISDIR(st.st_mode)) return Fail(win::kErrorAccessDenied);
  if (!S_ISLNK(st.st_mode) && (st.st_mode & 0222) == 0) return Fail(win::kErrorAccessDenied);
  if (emu::LockedForDelete(host)) return Fail(win::kErrorSharingViolation);
  if (::unlink(host.c_str()) == 0) return true;
  return Fail(ErrnoToError(errno));
}

bool IsFileLockedForDelete(std::string_view path) { return emu::LockedForDelete(ToHostPath(path)); }

bool MoveFile(std::string_view from, std::string_view to) { return MoveFileEx(from, to, 0); }

bool MoveFileEx(std::string_view from, std::string_view to, DWord flags) {
  auto src = ToHostPath(from);
  auto dst = ToHostPath(to);
  struct stat sst, dst_st;
  if (::lstat(src.c_str(), &sst) != 0) return Fail(MissingError(src));
  const bool dstExists = ::lstat(dst.c_str(), &dst_st) == 0;
  if (dstExists && sst.st_dev == dst_st.st_dev && sst.st_ino == dst_st.st_ino) {
    // The same entry under another spelling: a change of letter case.
    std::string name(to);
    auto slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    auto target = dst.parent_path() / name;
    if (target == src) return true;
    if (::rename(src.c_str(), target.c_str()) == 0) return true;
    return Fail(ErrnoToError(errno));
  }
  if (dstExists) {
    if (!(flags & movefile::kReplaceExisting) || S_ISDIR(dst_st.st_mode) || S_ISDIR(sst.st_mode))
      return Fail(win::kErrorAlreadyExists);
    if ((dst_st.st_mode & 0222) == 0 || emu::LockedForDelete(dst)) return Fail(win::kErrorAccessDenied);
  }
  if (!S_ISDIR(sst.st_mode) && emu::LockedForDelete(src)) return Fail(win::kErrorSharingViolation);
  struct stat parent;
  if (::stat(dst.parent_path().c_str(), &parent) != 0) return Fail(win::kErrorPathNotFound);
  int rc = dstExists ? ::rename(src.c_str(), dst.c_str())
                     : ::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
  if (rc == 0) {
    if (!(flags & movefile::kWriteThrough)) return true;
    // The move already happened: a failed flush still reports it.
    bool flushed = FlushFolder(dst.parent_path());
    if (src.parent_path() != dst.parent_path()) flushed = FlushFolder(src.parent_path()) && flushed;
    return flushed;
  }
  if (errno == EXDEV && (flags & movefile::kCopyAllowed) && !S_ISDIR(sst.st_mode)) {
    if (!CopyFile(from, to, !(flags & movefile::kReplaceExisting))) return false;
    if (::unlink(src.c_str()) != 0) return Fail(ErrnoToError(errno));
    return true;
  }
  if (errno == EEXIST) return Fail(win::kErrorAlreadyExists);
  return Fail(ErrnoToError(errno));
}

bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  auto srcHost = ToHostPath(from);
  struct stat sst;
  if (::stat(srcHost.c_str(), &sst) != 0) return Fail(MissingError(srcHost));
  if (S_ISDIR(sst.st_mode)) return Fail(win::kErrorAccessDenied);
  DWord srcDos = 0;
  const bool srcHasDos = emu::ReadDosAttributes(srcHost, &srcDos);
  HFile in = CreateFile(from, access::kGenericRead, share::kRead | share::kDelete,
                        disposition::kOpenExisting);
  if (in == kInvalidFileHandle) return false;
  // Replacing a hidden or system target is allowed to CopyFile.
  DWord targetDos = 0;
  emu::ReadDosAttributes(ToHostPath(to), &targetDos);
  HFile out = CreateFile(to, access::kGenericWrite, share::kNone,
                         failIfExists ? disposition::kCreateNew : disposition::kCreateAlways,
                         fa::kNormal | (targetDos & (fa::kHidden | fa::kSystem)));
  if (out == kInvalidFileHandle) {
    DWord err = GetLastError();
    CloseFileHandle(in);
    return Fail(err);
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    DWord got = 0;
    if (!ReadFile(in, buffer.data(), static_cast<DWord>(buffer.size()), &got)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    DWord put = 0;
    if (!WriteFile(out, buffer.data(), got, &put) || put != got) {
      ok = false;
      break;
    }
  }
  DWord err = GetLastError();
  emu::OpenFile o;
  if (ok && LookupFile(out, &o)) {
    struct timespec times[2] = {sst.st_atim, sst.st_mtim};
    ::futimens(o.fd, times);
    ::fchmod(o.fd, sst.st_mode & 07777);
  }
  CloseFileHandle(in);
  CloseFileHandle(out);
  if (!ok) return Fail(err);
  auto dstHost = ToHostPath(to);
  if (srcHasDos) emu::WriteDosAttributes(dstHost, srcDos);
  else ::removexattr(dstHost.c_str(), kDosAttribName);
  return true;
}

}  // namespace qb::platform
