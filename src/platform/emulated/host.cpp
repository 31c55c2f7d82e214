/*
 * Finds the root folder of the emulated host, keeps the machine's settings in its host.conf, and
 * supplies the atomic write, file lock and shared counter that the settings are built on. HostRoot
 * chooses the folder once and caches it; SetHostRoot drops that choice and then runs the
 * registered reset hooks, so that caches tied to the old root go too. HostSetting answers from an
 * in-process copy of host.conf while a counter mapped from host.conf.lock stands still and the
 * last check is recent. SetHostSetting raises that counter and replaces the file under the
 * exclusive lock, which is how other processes learn of a change.
 */
#include "platform/emulated/host.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/emulated/host_internal.h"
#include "platform/text.h"

namespace qb::platform {
namespace {

std::mutex g_mutex;
std::filesystem::path g_root;   // empty until first use
std::filesystem::path g_override;
// The list lives inside a function so that it is built on first use: a hook may then be registered
// while another source file's globals are still being initialised. Callers hold g_mutex.
std::vector<std::function<void()>>& ResetHooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

// A variable that is set but empty counts as unset. With neither of the first two, HOME=/home/u
// gives /home/u/.local/share/quillbox-host, and a missing HOME puts the same path below /tmp.
std::filesystem::path DefaultRoot() {
  if (const char* env = std::getenv("QB_HOST_ROOT"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "quillbox-host";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local/share/quillbox-host";
}

void CreateSkeleton(const std::filesystem::path& root) {
  std::error_code ec;
  std::filesystem::create_directories(root / "drive_c", ec);
  std::filesystem::create_directories(root / "registry", ec);
}

}  // namespace

namespace {
// The one last-error slot of every facility, per thread as on Windows.
thread_local DWord t_lastError = 0;
}  // namespace

DWord GetLastError() { return t_lastError; }
void SetLastError(DWord error) { t_lastError = error; }

std::filesystem::path HostRoot() {
  std::lock_guard lock(g_mutex);
  if (g_root.empty()) {
    g_root = g_override.empty() ? DefaultRoot() : g_override;
    // Made absolute once, so a later change of the working directory does not move a root given as
    // a relative path.
    g_root = std::filesystem::absolute(g_root).lexically_normal();
    // Normalising keeps a trailing slash, which leaves an empty file name: "/a/b/" becomes "/a/b"
    // here, so one folder has one spelling. "/" is its own parent and stays as it is.
    if (!g_root.empty() && g_root.filename().empty()) g_root = g_root.parent_path();
    CreateSkeleton(g_root);
  }
  return g_root;
}

// The new root is only noted here; the next HostRoot call resolves it and creates its folders. The
// lock must end before ResetHostCaches, which takes the same non-recursive mutex.
void SetHostRoot(const std::filesystem::path& root) {
  {
    std::lock_guard lock(g_mutex);
    g_override = root;
    g_root.clear();
  }
  ResetHostCaches();
}

void ResetHostCaches() {
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(g_mutex);
    // The hooks are copied and run after the mutex is released, because a hook that calls HostRoot
    // or OnHostReset would otherwise lock it a second time.
    hooks = ResetHooks();
  }
  for (auto& hook : hooks) hook();
}

void OnHostReset(std::function<void()> hook) {
  std::lock_guard lock(g_mutex);
  ResetHooks().push_back(std::move(hook));
}

namespace emu {

// The qualified name matters: a plain OnHostReset would find this function again and recurse.
void OnHostReset(std::function<void()> hook) { platform::OnHostReset(std::move(hook)); }

// Writes a temporary file beside the target, flushes it and renames it over the target, so a
// reader sees the old content or the new, not a part. The temporary name differs only by process,
// so callers must keep two threads from writing the same path at once. On failure the target keeps
// its old content, and *error, if given, receives the errno value.
bool AtomicWriteFile(const std::filesystem::path& path, std::string_view content, int* error) {
  int ignored = 0;
  int& err = error ? *error : ignored;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  auto tmp = path;
  tmp += ".tmp." + std::to_string(::getpid());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    err = errno;
    return false;
  }
  bool ok = true;
  for (std::size_t done = 0; ok && done < content.size();) {
    // A write may take fewer bytes than asked, so the loop goes on from what was done. An
    // interrupted call is repeated; a result of 0 counts as failure, or the loop might not end.
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on a file
  // without its content.
  if (ok && ::fsync(fd) != 0) ok = false;
  // Saved before close, which may change errno. A write that returned 0 may have set none, hence
  // EIO.
  if (!ok) err = errno ? errno : EIO;
  ::close(fd);
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    err = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename itself is only durable once the folder is.
  const auto dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

SharedCounter::~SharedCounter() { Detach(); }

void SharedCounter::Detach() {
  if (map_) ::munmap(map_, sizeof(std::uint64_t));
  map_ = nullptr;
}

// Maps the first 8 bytes of the lock file read-only, so that Value can be asked without a system
// call. lockFd must be open for writing, as a short file is extended through it. On failure
// nothing stays mapped and Value gives 0.
bool SharedCounter::Attach(const std::filesystem::path& lockFile, int lockFd) {
  struct stat st {};
  if (lockFd < 0 || ::fstat(lockFd, &st) != 0) {
    Detach();
    return false;
  }
  // Device and inode identify the file, so a lock file that was deleted and made anew is mapped
  // afresh although its path is the same.
  if (map_ && dev_ == st.st_dev && ino_ == st.st_ino) return true;
  Detach();
  // A page past the file's end cannot be read: the counter's bytes must exist
  // (a new lock file is empty, which reads as 0).
  if (st.st_size < static_cast<off_t>(sizeof(std::uint64_t)) &&
      ::ftruncate(lockFd, sizeof(std::uint64_t)) != 0)
    return false;
  // Mapped through an open file of its own: a mapping keeps its open file
  // alive, and with it any lock taken through that file.
  const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat mine {};
  void* map = MAP_FAILED;
  // The path may have come to name another file since lockFd was opened; only the very file that
  // is locked may be mapped.
  if (::fstat(fd, &mine) == 0 && mine.st_dev == st.st_dev && mine.st_ino == st.st_ino)
    map = ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return false;
  map_ = map;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  return true;
}

std::uint64_t SharedCounter::Value() const {
  if (!map_) return 0;
  // The mapping starts on a page boundary, so the 8 bytes are aligned as an atomic needs. The page
  // is read-only: a store through it would fault.
  return std::atomic_ref<std::uint64_t>(*static_cast<std::uint64_t*>(map_)).load(std::memory_order_acquire);
}

// A bad descriptor or a file shorter than 8 bytes reads as 0, the value a new lock file starts
// from.
std::uint64_t SharedCounter::Read(int fd) {
  std::uint64_t value = 0;
  if (fd < 0 || ::pread(fd, &value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) return 0;
  return value;
}

// Reading and writing are two steps, so the caller must hold the exclusive lock or two raises
// could count as one. An empty file goes from 0 to 1.
void SharedCounter::Raise(int fd) {
  const std::uint64_t value = Read(fd) + 1;
  if (fd >= 0) (void)!::pwrite(fd, &value, sizeof value, 0);
}

// The coarse clock is cheap to read and advances in steps of some milliseconds, fine enough for
// the recheck interval. Being monotonic, it does not jump when the wall clock is set.
std::int64_t CoarseNowNs() {
  struct timespec t {};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Signal 0 only tests for existence. EPERM means the process exists but belongs to someone else.
// Zero and negative numbers would address process groups, so they are refused first. A process
// that has ended but was not yet waited for still counts as alive.
bool ProcessAlive(int pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// An empty file succeeds with empty content; when the file cannot be opened, *content is left
// alone.
bool ReadWholeFile(const std::filesystem::path& path, std::string* content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *content = buffer.str();
  return true;
}

FileLock::FileLock(const std::filesystem::path& lockFile, bool exclusive) {
  std::error_code ec;
  std::filesystem::create_directories(lockFile.parent_path(), ec);
  // Opened for reading and writing because a shared lock needs the one and an exclusive lock the
  // other. O_CLOEXEC keeps a spawned program from inheriting the open file and, with it, the lock.
  fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    // Zeroed start and length cover the whole file, however long it grows; l_pid must be 0 for
    // this kind of lock.
    struct flock fl {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    // Open file description locks: per open file, so threads of one process
    // exclude each other too.
    while (::fcntl(fd_, F_OFD_SETLKW, &fl) == -1 && errno == EINTR) {
    }
  }
}

FileLock::~FileLock() {
  // Closing the last descriptor of the open file releases the lock, so no explicit unlock is
  // needed.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace emu

namespace {

std::filesystem::path ConfPath() { return HostRoot() / "host.conf"; }

std::vector<std::pair<std::string, std::string>> ReadConf() {
  std::vector<std::pair<std::string, std::string>> result;
  std::string content;
  if (!emu::ReadWholeFile(ConfPath(), &content)) return result;
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first '=' divides the line, so a value may hold more of them: "UncRoot=/a=b" gives
    // "UncRoot" and "/a=b". Blanks are not trimmed on either side.
    auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || line[0] == ';' || eq == std::string::npos) continue;
    result.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return result;
}


// host.conf as last read, and the file's identity, size and times then.
struct ConfCache {
  bool valid = false;
  // The counter SetHostSetting raises in host.conf.lock, mapped, and when the
  // file was last checked: while the counter stands, a look-up asks nothing
  // of the system (a hand edit is seen at the next check).
  emu::SharedCounter counter;
  // The counter's value at the last check, read under the file lock.
  std::uint64_t seen = 0;
  std::int64_t checkedNs = 0;
  std::filesystem::path file;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  std::int64_t mtimeNs = 0, ctimeNs = 0;
  std::vector<std::pair<std::string, std::string>> entries;
};
std::mutex g_confMutex;
ConfCache g_conf;

// A missing file gives all zeros, which SameFile compares like any other state: the empty settings
// are then cached too, until the file appears.
struct stat StatOrZero(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) st = {};
  return st;
}

std::int64_t Ns(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The change time is compared as well, since an edit can keep the size and have its modification
// time set back.
bool SameFile(const ConfCache& c, const std::filesystem::path& file, const struct stat& st) {
  return c.valid && c.file == file && c.dev == st.st_dev && c.ino == st.st_ino &&
         c.size == st.st_size && c.mtimeNs == Ns(st.st_mtim) && c.ctimeNs == Ns(st.st_ctim);
}

void ResetConfCache() {
  std::lock_guard lock(g_confMutex);
  g_conf.valid = false;
  // After a change of root the mapping would still show the old root's lock file. A detached
  // counter also forces the next HostSetting to check again.
  g_conf.counter.Detach();
  g_conf.entries.clear();
}

// How long a hand edit of host.conf may go unseen by a running process.
constexpr std::int64_t kConfRecheckNs = 100'000'000;

}  // namespace

std::string HostSetting(std::string_view name, std::string_view fallback) {
  static std::once_flag once;
  std::call_once(once, [] { OnHostReset(ResetConfCache); });
  std::lock_guard guard(g_confMutex);
  const std::int64_t now = emu::CoarseNowNs();
  // Example: seen is 4 and another process raises the counter to 5. The look-up no longer matches,
  // waits below for the shared lock until that writer has replaced host.conf, and then reads the
  // new file.
  if (!g_conf.valid || !g_conf.counter.Attached() || g_conf.counter.Value() != g_conf.seen ||
      now - g_conf.checkedNs >= kConfRecheckNs) {
    const auto file = ConfPath();
    emu::FileLock lock(HostRoot() / "host.conf.lock", false);
    g_conf.counter.Attach(HostRoot() / "host.conf.lock", lock.Fd());
    // Read from the file rather than the mapping, so it works even when Attach failed. Under the
    // shared lock no SetHostSetting can come between this value and the content read below.
    g_conf.seen = emu::SharedCounter::Read(lock.Fd());
    g_conf.checkedNs = now;
    // Taken before the content is read: a hand edit, which takes no lock, that falls in between
    // leaves the older stamp in the cache, and the next check reads the file again.
    struct stat st = StatOrZero(file);
    if (!SameFile(g_conf, file, st)) {
      g_conf.entries = ReadConf();
      g_conf.valid = true;
      g_conf.file = file;
      g_conf.dev = st.st_dev;
      g_conf.ino = st.st_ino;
      g_conf.size = st.st_size;
      g_conf.mtimeNs = Ns(st.st_mtim);
      g_conf.ctimeNs = Ns(st.st_ctim);
    }
  }
  // The first of several lines with the same name wins, and a name present with an empty value
  // counts as set: it gives "", not the fallback.
  for (auto& [key, value] : g_conf.entries)
    if (SameTextAscii(key, name)) return value;
  return std::string(fallback);
}

// Host settings are kept in the process and read again only when the file
// changed. A name that is empty or holds '=', or a name or value with a line
// break, is refused (nothing written): each setting is one line. So is a
// DriveTypes value GetDriveType could not read.
namespace emu {
bool ValidHostSetting(std::string_view name, std::string_view value) {
  // The length is given because the set holds a NUL, at which a plain string literal would end.
  constexpr std::string_view kBreaks("\r\n\0", 3);
  return !name.empty() && name.find('=') == std::string_view::npos &&
         name.find_first_of(kBreaks) == std::string_view::npos &&
         value.find_first_of(kBreaks) == std::string_view::npos &&
         (!SameTextAscii(name, "DriveTypes") || ValidDriveTypes(value));
}
}  // namespace emu

namespace emu {
const std::vector<HostSettingInfo>& HostSettingInfos() {
  // The third text of each entry is also parsed by HostSettingProblem: "number 5-10" sets the
  // accepted range and a leading backslash asks for a share. A name that ends in '.' is a prefix.
  // HostSetting does not consult this table, so the defaults here are not applied by it.
  static const std::vector<HostSettingInfo> infos = {
      {"WindowsMajor", "10", "number 5-10", "the Windows version the host stands for"},
      {"WindowsMinor", "0 (2 on 6, 1 on 5)", "number 0-9", "its minor version"},
      {"WindowsBuild", "19045 (7601 on 6, 2600 on 5)", "number 0-99999", "its build number"},
      {"ComputerName", "QBHOST", "text", "this computer's name"},
      {"UserName", "the login name", "text", "the logged-on user"},
      {"UncRoot", "<root>/unc", "folder", "the folder holding \\\\server\\share (relative: to the root)"},
      {"MappedDrive.", "none", "\\\\server\\share", "MappedDrive.N: the share drive N: is mapped to"},
      {"DenyGlobalObjects", "0", "0 or 1", "1: the user may not create machine-wide mappings"},
      {"AnsiCodePage", "1252", "number 1-65535", "the ANSI code page (GetACP)"},
      {"UserLocale", "1033", "number 1-65535", "the user's locale ID"},
      {"SystemLocale", "1033", "number 1-65535", "the system's locale ID"},
      {"ScreenWidth", "1920", "number 1-65535", "the screen's width in pixels"},
      {"ScreenHeight", "1080", "number 1-65535", "the screen's height in pixels"},
      {"ScreenDPI", "96", "number 1-1000", "the screen's dots per inch"},
      {"HungAppTimeout", "5000", "number 1-600000", "ms before a window that does not answer counts as hung"},
      {"DriveTypes", "every drive fixed", "drive types",
       "D=cdrom,E=removable: GetDriveType's answer per letter (removable, fixed, remote, cdrom, ramdisk)"},
  };
  return infos;
}

const HostSettingInfo* FindHostSetting(std::string_view name) {
  for (const auto& info : HostSettingInfos()) {
    const bool prefix = info.name.back() == '.';
    // A prefix needs at least one character after it: "mappeddrive.n" finds "MappedDrive.", while
    // "MappedDrive." alone finds nothing.
    if (prefix ? name.size() > info.name.size() && SameTextAscii(name.substr(0, info.name.size()), info.name)
               : SameTextAscii(name, info.name))
      return &info;
  }
  return nullptr;
}

// Answers an empty string when the value is acceptable, as an empty value is for every setting;
// otherwise a phrase that says what the setting takes.
std::string HostSettingProblem(const HostSettingInfo& info, std::string_view value) {
  if (value.empty()) return {};
  if (info.kind == "drive types")
    return ValidDriveTypes(value) ? "" : "takes LETTER=TYPE pairs, comma-separated (removable, fixed, remote, cdrom, ramdisk)";
  if (!ValidHostSetting(info.name, value)) return "a value is one line";
  if (info.kind == "0 or 1") return value == "0" || value == "1" ? "" : "takes 0 or 1";
  if (info.kind.substr(0, 7) == "number ") {
    const std::string_view range = info.kind.substr(7);
    // For "number 5-10" the range is "5-10", giving low 5 and high 10: "10" passes, "11" and "7x"
    // do not.
    const long low = std::stol(std::string(range.substr(0, range.find('-'))));
    const long high = std::stol(std::string(range.substr(range.find('-') + 1)));
    // At most nine digits, so that stol cannot overflow even where long has 32 bits.
    bool digits = value.size() <= 9;
    for (char c : value) digits = digits && c >= '0' && c <= '9';
    const long number = digits ? std::stol(std::string(value)) : -1;
    if (!digits || number < low || number > high)
      return "takes a number from " + std::to_string(low) + " to " + std::to_string(high);
    return {};
  }
  // Five characters is the shortest share, such as \\s\x.
  if (info.kind.front() == '\\' && (value.size() < 5 || value.substr(0, 2) != "\\\\"))
    return "takes a share, \\\\server\\share";
  return {};
}

std::string HostSettingNames() {
  std::string names;
  for (const auto& info : HostSettingInfos())
    names += (names.empty() ? "" : ", ") + std::string(info.name) + (info.name.back() == '.' ? "<letter>" : "");
  return names;
}
}  // namespace emu

// Rewrites the whole file from its parsed entries, so comment lines and lines without '=' do not
// survive. The exclusive lock spans reading and writing, or two writers could each drop the
// other's change.
void SetHostSetting(std::string_view name, std::string_view value) {
  if (!emu::ValidHostSetting(name, value)) return;
  emu::FileLock lock(HostRoot() / "host.conf.lock", true);
  // Raised before the file is replaced: a reader that notices the new count must wait for the
  // lock, and so finds the finished file. Raised afterwards, a writer that died in between would
  // leave the change unannounced.
  emu::SharedCounter::Raise(lock.Fd());
  auto entries = ReadConf();
  bool found = false;
  for (auto& [key, current] : entries) {
    // No break, so repeated lines of one name all take the new value.
    if (SameTextAscii(key, name)) {
      current = std::string(value);
      found = true;
    }
  }
  if (!found) entries.emplace_back(std::string(name), std::string(value));
  std::string content;
  for (auto& [key, current] : entries) content += key + "=" + current + "\n";
  emu::AtomicWriteFile(ConfPath(), content);
  ResetConfCache();
}

}  // namespace qb::platform
