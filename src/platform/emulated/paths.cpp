#include "platform/paths.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/emulated/files_internal.h"
#include "platform/emulated/host.h"
#include "platform/emulated/host_internal.h"
#include "platform/text.h"

namespace qb::platform {
namespace {

namespace fs = std::filesystem;

bool Exists(const char* p) {
  struct stat st;
  return ::lstat(p, &st) == 0;
}
bool Exists(const fs::path& p) { return Exists(p.c_str()); }
bool Exists(const std::string& p) { return Exists(p.c_str()); }

std::string FoldAscii(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A name missing from a big folder would otherwise cost a scan of the whole
// folder, and a program filling a folder would grow quadratically. The names
// of big folders are kept, folded, and kept current through inotify: the
// kernel queues the event inside the very call that changes the folder, so a
// change any process finished before a lookup is in the queue when the
// lookup drains it. Folder time stamps would not do: they are too coarse to
// tell two changes in one clock tick apart.
class FolderNames {
 public:
  // Folders with fewer entries are scanned each time; that is cheap.
  static constexpr std::size_t kWorthKeeping = 256;
  static constexpr std::size_t kMaxFolders = 64;

  // Whether dir's names are known; *found is then the entry matching name
  // ignoring ASCII case, or empty.
  bool Lookup(const std::string& dir, const struct stat& st, const std::string& name, std::string* found) {
    std::lock_guard lock(mutex_);
    Adopt();
    if (fd_ < 0) return false;
    Drain();
    auto it = folders_.find(dir);
    if (it == folders_.end()) return false;
    // The path may now lead to another folder (it or a parent was renamed).
    if (it->second.dev != st.st_dev || it->second.ino != st.st_ino) {
      Drop(it);
      return false;
    }
    auto match = it->second.byFolded.find(FoldAscii(name));
    found->clear();
    if (match != it->second.byFolded.end() && !match->second.empty()) *found = *match->second.begin();
    return true;
  }

  // Scans dir for name; keeps the folder's names when it is big.
  std::string Scan(const std::string& dir, const struct stat& st, const std::string& name) {
    std::size_t entries = 0;
    const std::string first = List(dir, name, &entries, nullptr);
    if (entries < kWorthKeeping) return first;
    std::lock_guard lock(mutex_);
    Adopt();
    if (folders_.size() >= kMaxFolders || folders_.count(dir)) return first;
    // One queue a process, opened only when a folder is worth it: the
    // number of queues a user may have is small.
    if (fd_ < 0) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return first;
    const int wd = ::inotify_add_watch(fd_, dir.c_str(),
                                       IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                           IN_MOVE_SELF | IN_ONLYDIR);
    if (wd < 0) return first;
    // Listed again after the watch, so nothing changed in between goes unseen.
    Folder folder{wd, st.st_dev, st.st_ino, {}};
    const std::string found = List(dir, name, &entries, &folder.byFolded);
    byWatch_[wd] = dir;
    folders_[dir] = std::move(folder);
    return found;
  }

 private:
  using Names = std::map<std::string, std::set<std::string>>;
  struct Folder {
    int wd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    Names byFolded;
  };

  // The entry matching name ignoring ASCII case (empty when none), the
  // number of entries, and when asked every name by its folded form.
  static std::string List(const std::string& dir, const std::string& name, std::size_t* entries, Names* names) {
    std::string first;
    *entries = 0;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (const dirent* e = ::readdir(d)) {
        const std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        ++*entries;
        if (first.empty() && SameTextAscii(entry, name)) first = entry;
        if (names) (*names)[FoldAscii(entry)].insert(std::string(entry));
      }
      ::closedir(d);
    }
    return first;
  }

  // The queue belongs to the process that opened it: a forked child shares
  // it with its parent and must not read the parent's events.
  void Adopt() {
    if (owner_ == ::getpid()) return;
    if (fd_ >= 0) ::close(fd_);  // the parent's: let go of it unread
    fd_ = -1;
    folders_.clear();
    byWatch_.clear();
    owner_ = ::getpid();
  }

  void Drain() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      for (const char* p = buffer; p < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        p += sizeof(inotify_event) + e->len;
        if (e->mask & IN_Q_OVERFLOW) {
          for (auto& [path, folder] : folders_) ::inotify_rm_watch(fd_, folder.wd);
          folders_.clear();
          byWatch_.clear();
          continue;
        }
        auto owner = byWatch_.find(e->wd);
        if (owner == byWatch_.end()) continue;
        auto it = folders_.find(owner->second);
        if (it == folders_.end()) continue;
        if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
          Drop(it);
          continue;
        }
        if (e->len == 0) continue;
        const std::string entry(e->name);
        auto& byFolded = it->second.byFolded;
        if (e->mask & (IN_CREATE | IN_MOVED_TO)) {
          byFolded[FoldAscii(entry)].insert(entry);
        } else if (e->mask & (IN_DELETE | IN_MOVED_FROM)) {
          auto same = byFolded.find(FoldAscii(entry));
          if (same != byFolded.end()) {
            same->second.erase(entry);
            if (same->second.empty()) byFolded.erase(same);
          }
        }
      }
    }
  }

  void Drop(std::map<std::string, Folder>::iterator it) {
    ::inotify_rm_watch(fd_, it->second.wd);
    byWatch_.erase(it->second.wd);
    folders_.erase(it);
  }

  std::mutex mutex_;
  pid_t owner_ = 0;
  int fd_ = -1;
  std::map<std::string, Folder> folders_;
  std::map<int, std::string> byWatch_;
};

FolderNames& KnownFolders() {
  static auto* names = new FolderNames;  // kept for the process; paths are mapped until its end
  return *names;
}

// The entry of folder dir (st its status) whose name equals name ignoring
// ASCII case, once the exact name is known to be missing; dir/name when none.
std::string FollowMissing(const std::string& dir, const struct stat& st, const std::string& name) {
  std::string found;
  if (!KnownFolders().Lookup(dir, st, name, &found)) found = KnownFolders().Scan(dir, st, name);
  std::string result = dir;
  if (result.empty() || result.back() != '/') result += '/';
  result += found.empty() ? name : found;
  return result;
}

// The entry of dir whose name equals name ignoring ASCII case, exact name first.
fs::path Follow(const fs::path& dir, const std::string& name) {
  fs::path exact = dir / name;
  if (Exists(exact)) return exact;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return exact;
  return FollowMissing(dir.native(), st, name);
}

// Folders whose spelling differs from the names on disk in letter case,
// each with the host folder it was resolved to, so that a file about to be
// made in one is not preceded by a walk of every folder above it. An entry
// is checked on every use, against this process's changes and any other's
// alike: its folder must still exist, and at each component spelled in
// another case the exact spelling must still be missing (an exact name
// always wins). A failed check resolves the path again from the start.
class ResolvedFolders {
 public:
  static constexpr std::size_t kMaxEntries = 512;

  // The host folder the spelled folder resolves to, with its status, when
  // a kept entry still holds.
  bool Find(const std::string& spelled, std::string* host, struct stat* st) {
    Entry entry;
    {
      std::lock_guard lock(mutex_);
      if (entries_.empty()) return false;
      auto it = entries_.find(spelled);
      if (it == entries_.end()) return false;
      entry = it->second;
    }
    if (Holds(spelled, entry, st)) {
      *host = entry.host;
      return true;
    }
    std::lock_guard lock(mutex_);
    entries_.erase(spelled);
    return false;
  }

  // Keeps a folder resolved by a full walk (host exists and is a folder).
  void Keep(const std::string& spelled, const std::string& host) {
    if (spelled.size() != host.size() || spelled == host) return;
    Entry entry;
    entry.host = host;
    // Where a component's spelling differs, what to check is missing: the
    // exact spelling under the resolved folders above it.
    for (std::size_t i = 0; i < spelled.size(); ++i) {
      if (spelled[i] == host[i]) continue;
      std::size_t end = spelled.find('/', i);
      if (end == std::string::npos) end = spelled.size();
      const std::size_t start = host.rfind('/', i) + 1;
      entry.exactMissing.push_back(host.substr(0, start) + spelled.substr(start, end - start));
      i = end;
    }
    std::lock_guard lock(mutex_);
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_[spelled] = std::move(entry);
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  struct Entry {
    std::string host;
    std::vector<std::string> exactMissing;
  };

  static bool Holds(const std::string& spelled, const Entry& entry, struct stat* st) {
    if (entry.host.size() != spelled.size()) return false;
    if (::stat(entry.host.c_str(), st) != 0 || !S_ISDIR(st->st_mode)) return false;
    struct stat other;
    for (const auto& exact : entry.exactMissing)
      if (::lstat(exact.c_str(), &other) == 0 || errno != ENOENT) return false;
    return true;
  }

  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

ResolvedFolders& KnownResolutions() {
  static auto* folders = [] {
    auto* made = new ResolvedFolders;  // kept for the process, as the names above
    emu::OnHostReset([made] { made->Clear(); });
    return made;
  }();
  return *folders;
}

// The first `fixed` components (a UNC path's server and share) are its root:
// "..", as on Windows, never climbs above them.
std::vector<std::string> SplitComponents(std::string_view rest, std::size_t fixed = 0) {
  std::vector<std::string> parts;
  std::string current;
  auto flush = [&] {
    if (current.empty() || current == ".") {
    } else if (current == "..") {
      if (parts.size() > fixed) parts.pop_back();
    } else {
      parts.push_back(current);
    }
    current.clear();
  };
  for (char c : rest) {
    if (c == '\\' || c == '/') flush();
    else current.push_back(c);
  }
  flush();
  return parts;
}

}  // namespace

fs::path UncRoot() {
  // Every path of the host is mapped through here: the setting is read again
  // only when host.conf was rewritten (each write replaces the file).
  static std::mutex mutex;
  static fs::path cachedRoot;
  static std::string cachedStamp;
  static fs::path cachedUnc;
  const fs::path root = HostRoot();
  struct stat st;
  std::string stamp;
  if (::stat((root / "host.conf").c_str(), &st) == 0)
    stamp = std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
            std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_size);
  {
    std::lock_guard lock(mutex);
    if (cachedRoot == root && cachedStamp == stamp && !cachedUnc.empty()) return cachedUnc;
  }
  const std::string setting = HostSetting("UncRoot");
  fs::path unc = root / "unc";
  if (!setting.empty()) {
    unc = (fs::path(setting).is_absolute() ? fs::path(setting) : root / setting).lexically_normal();
    if (unc.filename().empty()) unc = unc.parent_path();
  }
  std::lock_guard lock(mutex);
  cachedRoot = root;
  cachedStamp = stamp;
  cachedUnc = unc;
  return unc;
}

namespace {

// The host folder a Windows path starts from and its components below it.
struct SplitPath {
  std::string base;
  std::vector<std::string> parts;
};

// The host root as text, held between resets: every path is mapped through
// here, and the root's path object is costly to copy each time.
std::string HostRootText() {
  static std::mutex mutex;
  static std::string cached;
  static std::uint64_t resets = 0;
  static const bool hooked = [] {
    emu::OnHostReset([] {
      std::lock_guard lock(mutex);
      cached.clear();
      ++resets;
    });
    return true;
  }();
  static_cast<void>(hooked);
  std::uint64_t seen = 0;
  {
    std::lock_guard lock(mutex);
    if (!cached.empty()) return cached;
    seen = resets;
  }
  std::string root = HostRoot().native();
  std::lock_guard lock(mutex);
  if (seen == resets) cached = root;  // a reset meanwhile may have moved the root
  return root;
}

SplitPath Split(std::string_view windowsPath) {
  std::string path(windowsPath);
  for (char& c : path)
    if (c == '/') c = '\\';
  if (path.rfind("\\\\?\\UNC\\", 0) == 0) path = "\\\\" + path.substr(8);
  else if (path.rfind("\\\\?\\", 0) == 0) path = path.substr(4);

  SplitPath split;
  std::string_view rest;
  const bool unc = path.rfind("\\\\", 0) == 0;
  if (unc) {
    split.base = UncRoot().native();
    rest = std::string_view(path).substr(2);
  } else if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    split.base = letter == 'z' ? std::string("/") : HostRootText() + "/drive_" + letter;
    rest = std::string_view(path).substr(2);
  } else {
    split.base = HostRootText() + "/drive_c";
    rest = path;
  }
  split.parts = SplitComponents(rest, unc ? 2 : 0);
  return split;
}

// The components joined as spelled, built as one string (appending path by
// path re-splits the whole path each time).
std::string Spelled(const SplitPath& split, std::size_t count) {
  std::string text = split.base;
  for (std::size_t i = 0; i < count; ++i) {
    if (text.empty() || text.back() != '/') text += '/';
    text += split.parts[i];
  }
  return text;
}

std::string Spelled(const SplitPath& split) { return Spelled(split, split.parts.size()); }

}  // namespace

std::string emu::SpelledHostPath(std::string_view windowsPath) {
  // A drive's path, the commonest, is joined in one pass over its text; any
  // other (a UNC path, a "." or ".." to resolve) goes the general way.
  if (windowsPath.size() >= 2 && windowsPath[1] == ':' && std::isalpha(static_cast<unsigned char>(windowsPath[0]))) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
    std::string text = letter == 'z' ? std::string("/") : HostRoot().native() + "/drive_" + letter;
    text.reserve(text.size() + windowsPath.size());
    bool plain = true;
    for (std::size_t start = 2, at = 2; plain && at <= windowsPath.size(); ++at) {
      if (at < windowsPath.size() && windowsPath[at] != '\\' && windowsPath[at] != '/') continue;
      const std::string_view part = windowsPath.substr(start, at - start);
      plain = part != "." && part != "..";
      if (!part.empty()) {
        if (text.back() != '/') text += '/';
        text += part;
      }
      start = at + 1;
    }
    if (plain) return text;
  }
  return Spelled(Split(windowsPath));
}

namespace {

// The components walked one by one from the base, each in the letter case
// found on disk; past the first missing one they stay as spelled.
fs::path Walk(const SplitPath& split, std::size_t count) {
  fs::path result = split.base;
  bool following = Exists(split.base);
  for (std::size_t i = 0; i < count; ++i) {
    const auto& part = split.parts[i];
    if (following) {
      result = Follow(result, part);
      following = Exists(result);
    } else {
      result /= part;
    }
  }
  return result;
}

}  // namespace

fs::path ToHostPath(std::string_view windowsPath) {
  const SplitPath split = Split(windowsPath);
  // Most paths are spelled as they stand on disk: one look settles them.
  std::string exact = Spelled(split);
  if (split.parts.empty() || Exists(exact)) return exact;
  // A name still missing, often a file about to be made: its folder settles
  // it, looked at as spelled, or as it was resolved before.
  const std::string& name = split.parts.back();
  std::string folder = Spelled(split, split.parts.size() - 1);
  struct stat st;
  if (std::string kept; KnownResolutions().Find(folder, &kept, &st)) {
    folder = std::move(kept);
  } else {
    // The folder as spelled: every folder above it is then as spelled too.
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return FollowMissing(folder, st, name);
    const fs::path walked = Walk(split, split.parts.size() - 1);
    if (::stat(walked.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return walked / name;
    KnownResolutions().Keep(folder, walked.native());
    folder = walked.native();
  }
  std::string inFolder = folder + '/' + name;
  if (Exists(inFolder)) return inFolder;
  return FollowMissing(folder, st, name);
}

std::string ToWindowsPath(const fs::path& hostPath) {
  fs::path p = fs::absolute(hostPath).lexically_normal();
  fs::path root = HostRoot();
  auto toBackslashes = [](std::string s) {
    for (char& c : s)
      if (c == '/') c = '\\';
    if (!s.empty() && s.back() == '\\') s.pop_back();
    return s;
  };
  // Below the UNC root (which may lie outside the host root): a server and share.
  const std::string unc = p.lexically_relative(UncRoot()).generic_string();
  if (!unc.empty() && unc != "." && unc.rfind("..", 0) != 0) return "\\\\" + toBackslashes(unc);
  auto relative = p.lexically_relative(root);
  std::string rel = relative.generic_string();
  if (!rel.empty() && rel.rfind("..", 0) != 0) {
    if (rel.rfind("drive_", 0) == 0 && rel.size() >= 7 && (rel.size() == 7 || rel[7] == '/')) {
      std::string drive(1, static_cast<char>(std::toupper(static_cast<unsigned char>(rel[6]))));
      std::string tail = rel.size() > 8 ? rel.substr(8) : "";
      return drive + ":\\" + toBackslashes(tail);
    }
  }
  std::string text = p.generic_string();
  if (text == "/") return "Z:\\";
  return "Z:" + toBackslashes(text);
}

std::string NativeFileName(std::string_view windowsPath) { return ToHostPath(windowsPath).string(); }
std::string WindowsFileName(std::string_view nativeName) { return ToWindowsPath(fs::path(std::string(nativeName))); }

std::string ExePath() {
  if (const char* env = std::getenv("QB_EXE_PATH"); env && *env) return env;
  std::error_code ec;
  auto self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return ToWindowsPath(self);
}

}  // namespace qb::platform
