// The emulated registry: three hives kept as registry-export text under
// <host root>/registry (HKLM.reg, HKCR.reg, HKCU/<user>.reg).
//
// Every write takes the hive's lock file exclusively, so a read-modify-write
// never loses another process's change. The parsed hive is cached per process
// and parsed again only when the file changed: its stat, and a change counter
// that writers raise in the lock file (an inode can be reused by the next
// rename within one clock tick, so the stat alone cannot be trusted).
//
// A read costs less than a stat: the counter is mapped into the process, and
// while it stands where it stood when the hive was last checked, the cached
// hive answers without the lock or any system call. The file itself is
// checked again at most kRecheckNs apart, for a hive edited by hand.
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/emulated/host_internal.h"
#include "platform/emulated/host.h"
#include "platform/files.h"
#include "platform/registry_file.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace qb::platform::reg {
namespace {

namespace fs = std::filesystem;

// Rights that change a key: opening a protected key with any of them fails.
constexpr DWord kWriteRights = kKeySetValue | kKeyCreateSubKey | 0x0020 /* KEY_CREATE_LINK */ |
                               0x00010000 /* DELETE */ | 0x00040000 /* WRITE_DAC */ |
                               0x00080000 /* WRITE_OWNER */ | 0x10000000 /* GENERIC_ALL */ |
                               0x40000000 /* GENERIC_WRITE */;

enum class HiveId { kClassesRoot, kCurrentUser, kLocalMachine };

struct Value {
  std::string name;
  std::string folded;
  DWord type = 0;
  std::string data;
};

struct Node {
  std::string name;
  std::string folded;
  std::vector<Value> values;
  std::unordered_map<std::string, std::size_t> valueIndex;  // folded name -> position
  // Sorted by name key: Windows enumerates sub-keys sorted, ignoring case.
  std::vector<std::unique_ptr<Node>> children;

  std::vector<std::unique_ptr<Node>>::const_iterator LowerBound(const std::string& key) const {
    return std::lower_bound(children.begin(), children.end(), key,
                            [](const std::unique_ptr<Node>& c, const std::string& k) { return c->folded < k; });
  }
  Node* Child(const std::string& key) const {
    auto it = LowerBound(key);
    return it != children.end() && (*it)->folded == key ? it->get() : nullptr;
  }
  Node* AddChild(std::string childName, const std::string& key) {
    auto it = children.begin() + (LowerBound(key) - children.cbegin());
    auto child = std::make_unique<Node>();
    child->name = std::move(childName);
    child->folded = key;
    return children.insert(it, std::move(child))->get();
  }
  void RemoveChild(const std::string& key) {
    auto it = LowerBound(key);
    if (it != children.end() && (*it)->folded == key) children.erase(it);
  }
  const Value* FindValue(const std::string& key) const {
    auto it = valueIndex.find(key);
    return it == valueIndex.end() ? nullptr : &values[it->second];
  }
  // Keeps the first spelling and position of an existing name.
  void PutValue(std::string_view valueName, std::string key, DWord type, std::string data) {
    auto it = valueIndex.find(key);
    if (it != valueIndex.end()) {
      values[it->second].type = type;
      values[it->second].data = std::move(data);
      return;
    }
    valueIndex[key] = values.size();
    values.push_back({std::string(valueName), std::move(key), type, std::move(data)});
  }
  bool RemoveValue(const std::string& key) {
    auto it = valueIndex.find(key);
    if (it == valueIndex.end()) return false;
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(it->second));
    valueIndex.clear();
    for (std::size_t i = 0; i < values.size(); ++i) valueIndex[values[i].folded] = i;
    return true;
  }
};

using Path = std::vector<std::string>;  // folded key names below the hive's root

struct Mark {
  std::string text;  // sub-key as it was given
  Path path;
};

struct Hive {
  Node root;
  std::vector<Mark> readOnly;
  // Empty when the file loaded whole; otherwise what is wrong and where. Such
  // a hive is neither used nor written until it is repaired.
  std::string problem;
};

// Splits "A\B\C" into its names; empty names (doubled or outer backslashes) are skipped.
std::vector<std::string> SplitNames(std::string_view subKey) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= subKey.size()) {
    auto slash = subKey.find('\\', start);
    auto name = subKey.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                      : slash - start);
    if (!name.empty()) names.emplace_back(name);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return names;
}

// What a key or value name is matched and sorted by. Windows compares the
// names upper-cased one UTF-16 unit at a time, so "Größe" and "GRÖSSE" are
// two names there (no full case folding) and "A_B" sorts after "AXB".
std::string NameKey(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) c = 0xFFFD;  // names are checked as UTF-8 before they get here
    if (c <= 0xFFFF) c = u_toupper(c);  // characters beyond the BMP have no case there
    char buffer[U8_MAX_LENGTH];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(buffer, n, c);
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

Path FoldAll(const std::vector<std::string>& names) {
  Path path;
  path.reserve(names.size());
  for (const auto& n : names) path.push_back(NameKey(n));
  return path;
}

// Line breaks and NULs cannot stand in a hive file's key lines.
bool ValidKeyName(std::string_view name) {
  return !name.empty() && IsValidUtf8(name) && Utf16Length(name) <= kMaxKeyNameLength &&
         name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool ValidValueName(std::string_view name) {
  return IsValidUtf8(name) && Utf16Length(name) <= kMaxValueNameLength;
}

bool IsPrefix(const Path& prefix, const Path& path) {
  if (prefix.size() > path.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (prefix[i] != path[i]) return false;
  return true;
}

bool IsProtected(const Hive& hive, const Path& path) {
  for (const auto& mark : hive.readOnly)
    if (IsPrefix(mark.path, path)) return true;
  return false;
}

Node* Find(Node* from, const Path& path, std::size_t begin = 0) {
  Node* node = from;
  for (std::size_t i = begin; node && i < path.size(); ++i) node = node->Child(path[i]);
  return node;
}

HKey RootOf(HiveId id) {
  switch (id) {
    case HiveId::kClassesRoot: return kHKeyClassesRoot;
    case HiveId::kCurrentUser: return kHKeyCurrentUser;
    case HiveId::kLocalMachine: return kHKeyLocalMachine;
  }
  return 0;
}

// ---- Files ----------------------------------------------------------------

std::string SafeFileName(std::string name) {
  for (char& c : name)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name;
}

fs::path HiveFile(HiveId id) {
  const fs::path dir = HostRoot() / "registry";
  switch (id) {
    case HiveId::kClassesRoot: return dir / "HKCR.reg";
    case HiveId::kLocalMachine: return dir / "HKLM.reg";
    case HiveId::kCurrentUser: break;
  }
  return dir / "HKCU" / (SafeFileName(GetUserName()) + ".reg");
}

struct Stamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t ctimeNs = 0;
  std::uint64_t generation = 0;
  bool operator==(const Stamp&) const = default;
};

std::uint64_t ReadGeneration(int fd) {
  std::uint64_t value = 0;
  if (fd < 0 || ::pread(fd, &value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) return 0;
  return value;
}

void WriteGeneration(int fd, std::uint64_t value) {
  if (fd >= 0) (void)!::pwrite(fd, &value, sizeof value, 0);
}

Stamp StampOf(const fs::path& file, int lockFd) {
  Stamp stamp;
  stamp.generation = ReadGeneration(lockFd);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.dev = st.st_dev;
  stamp.ino = st.st_ino;
  stamp.size = st.st_size;
  stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return stamp;
}

std::string JoinKey(std::string_view root, std::string_view sub) {
  std::string out(root);
  if (!sub.empty()) {
    out += '\\';
    out += sub;
  }
  return out;
}

// Applies a parsed hive file. Sections of another root are reported in
// *dropped and skipped.
void LoadDocument(const regfile::Document& doc, HiveId id, Hive* hive,
                  std::vector<regfile::ParseError>* dropped) {
  const HKey wanted = RootOf(id);
  for (const auto& section : doc.sections) {
    std::string rootName, sub;
    regfile::SplitKeyName(section.key, &rootName, &sub);
    if (RootKeyFromName(rootName) != wanted) {
      dropped->push_back({section.line, "a key of another hive: [" + section.key + "]"});
      continue;
    }
    auto names = SplitNames(sub);
    auto path = FoldAll(names);
    if (section.remove) {
      if (path.empty()) continue;
      Node* parent = Find(&hive->root, Path(path.begin(), path.end() - 1));
      if (parent) parent->RemoveChild(path.back());
      continue;
    }
    Node* node = &hive->root;
    for (std::size_t i = 0; i < names.size(); ++i) {
      Node* child = node->Child(path[i]);
      node = child ? child : node->AddChild(names[i], path[i]);
    }
    for (const auto& entry : section.entries) {
      if (entry.remove) node->RemoveValue(NameKey(entry.name));
      else node->PutValue(entry.name, NameKey(entry.name), entry.type, entry.data);
    }
  }
  for (const auto& key : doc.readOnlyKeys) {
    std::string rootName, sub;
    regfile::SplitKeyName(key, &rootName, &sub);
    if (RootKeyFromName(rootName) != wanted) continue;
    hive->readOnly.push_back({sub, FoldAll(SplitNames(sub))});
  }
}

// The writer opens every hive with the first line and ends it with the
// second: a file cut between two key blocks lacks the end. A hand-written
// hive has neither and is judged by its blocks alone.
constexpr std::string_view kWholeMark = "; Written whole: the last line says so.";
constexpr std::string_view kEndMark = "; End of hive.";

// The second line is kWholeMark.
bool MarkedWhole(std::string_view text) {
  const std::size_t first = text.find('\n');
  if (first == std::string_view::npos) return false;
  const std::string_view second = text.substr(first + 1, kWholeMark.size());
  return second == kWholeMark;
}

// The last line, ended as the writer ends it, is kEndMark.
bool EndsWhole(std::string_view text) {
  if (!text.ends_with('\n')) return false;
  text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  if (!text.ends_with(kEndMark)) return false;
  text.remove_suffix(kEndMark.size());
  return text.empty() || text.back() == '\n';
}

std::string Located(const fs::path& file, std::size_t line, const std::string& message) {
  return file.string() + (line ? ":" + std::to_string(line) : std::string()) + ": " + message;
}

// The whole hive, or hive->problem saying why the file cannot be used whole:
// bytes that are not valid text, a line the reader cannot place, a key of
// another hive, or an end inside a block where the writer always closes it.
void LoadStrict(HiveId id, const fs::path& file, const std::string& bytes, Hive* hive) {
  if (bytes.empty()) {
    hive->problem = Located(file, 0, "the file is empty");
    return;
  }
  std::string text;
  std::size_t badLine = 0;
  if (!regfile::DecodeStrict(bytes, &text, &badLine)) {
    hive->problem = Located(file, badLine, "bytes that are not valid UTF-8 or UTF-16");
    return;
  }
  regfile::Document doc;
  std::vector<regfile::ParseError> errors;
  regfile::Parse(text, &doc, &errors);
  LoadDocument(doc, id, hive, &errors);
  if (!errors.empty()) {
    hive->problem = Located(file, errors[0].line, errors[0].message);
    if (errors.size() > 1) hive->problem += " (and " + std::to_string(errors.size() - 1) + " more)";
  } else if (const bool marked = MarkedWhole(text); marked && !EndsWhole(text)) {
    const auto lines = regfile::read::SplitLines(text).items;
    hive->problem = Located(file, lines.empty() ? 0 : lines.back().number,
                            "the file ends before its closing line \"" + std::string(kEndMark) +
                                "\": it was cut short");
  } else if (!marked && !doc.closed) {
    const auto lines = regfile::read::SplitLines(text).items;
    hive->problem = Located(file, lines.empty() ? 0 : lines.back().number,
                            "the file ends inside a key's block: it was cut short");
  }
  if (!hive->problem.empty()) {
    hive->root = Node{};
    hive->readOnly.clear();
  }
}

void WriteNode(const Node& node, const std::string& name, bool always, std::string* out) {
  if (always || !node.values.empty()) {
    *out += '\n';
    *out += regfile::FormatSectionLine(name);
    *out += '\n';
    for (const auto& v : node.values) {
      *out += regfile::FormatEntry(v.name, v.type, v.data, "\n");
      *out += '\n';
    }
  }
  for (const auto& child : node.children) WriteNode(*child, name + "\\" + child->name, true, out);
}

std::string Serialize(const Hive& hive, HiveId id) {
  const std::string rootName = RootKeyName(RootOf(id));
  std::string out(regfile::kHeader);
  out += '\n';
  out += kWholeMark;
  out += '\n';
  for (const auto& mark : hive.readOnly) {
    out += regfile::kReadOnlyMark;
    out += JoinKey(rootName, mark.text);
    out += '\n';
  }
  WriteNode(hive.root, rootName, false, &out);
  out += '\n';
  out += kEndMark;
  out += '\n';
  return out;
}

// ---- Cache and handles -------------------------------------------------------

struct CacheEntry {
  Stamp stamp;
  std::unique_ptr<Hive> hive;
  emu::SharedCounter counter;  // the lock file's, mapped
  std::int64_t checkedNs = 0;  // when the file was last checked
};

// How long a hive edited by hand, with no writer raising its counter, may go
// unseen by a process that has it cached.
constexpr std::int64_t kRecheckNs = 100'000'000;

struct OpenKeyInfo {
  HiveId hive = HiveId::kLocalMachine;
  Path path;
  DWord access = 0;
  bool predefined = false;
};

std::mutex g_cacheMutex;  // taken after a hive's file lock, never the other way round
std::unordered_map<std::string, CacheEntry> g_cache;
std::mutex g_handleMutex;
std::unordered_map<HKey, OpenKeyInfo> g_handles;
HKey g_nextHandle = 0x100;

void EnsureResetHook() {
  static std::once_flag once;
  std::call_once(once, [] {
    emu::OnHostReset([] {
      {
        std::lock_guard lock(g_cacheMutex);
        g_cache.clear();
      }
      std::lock_guard lock(g_handleMutex);
      g_handles.clear();
    });
  });
}

fs::path LockFileOf(const fs::path& file);

// The cached hive when no writer can have changed it since it was checked:
// its counter has not moved and the check is recent. Null otherwise.
Hive* Unchanged(const fs::path& file) {
  auto it = g_cache.find(file.native());
  if (it == g_cache.end()) return nullptr;
  CacheEntry& entry = it->second;
  if (!entry.hive || !entry.counter.Attached() || entry.counter.Value() != entry.stamp.generation ||
      emu::CoarseNowNs() - entry.checkedNs >= kRecheckNs)
    return nullptr;
  return entry.hive.get();
}

Hive* LoadLocked(HiveId id, const fs::path& file, int lockFd) {
  const std::int64_t now = emu::CoarseNowNs();
  Stamp stamp = StampOf(file, lockFd);
  auto& entry = g_cache[file.string()];
  entry.counter.Attach(LockFileOf(file), lockFd);  // detached when it cannot: every read then checks the file
  entry.checkedNs = now;
  if (entry.hive && entry.stamp == stamp) return entry.hive.get();
  auto hive = std::make_unique<Hive>();
  if (stamp.exists) {
    std::string bytes;
    if (!emu::ReadWholeFile(file, &bytes))
      hive->problem = Located(file, 0, std::string("cannot be read: ") + std::strerror(errno));
    else
      LoadStrict(id, file, bytes, hive.get());
  }
  entry.stamp = stamp;
  entry.hive = std::move(hive);
  return entry.hive.get();
}

// Temporary files of writers that died before their rename.
void RemoveStaleTemporaries(const fs::path& file) {
  std::error_code ec;
  const std::string prefix = file.filename().string() + ".tmp.";
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string pid = name.substr(prefix.size());
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const long number = std::strtol(pid.c_str(), nullptr, 10);
    if (number == ::getpid() || !emu::ProcessAlive(static_cast<int>(number))) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

Long WriteError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return win::kErrorDiskFull;
    case EACCES:
    case EPERM:
    case EROFS: return win::kErrorAccessDenied;
    default: return win::kErrorRegistryIoFailed;
  }
}

Long StoreLocked(HiveId id, const fs::path& file, int lockFd, Hive* hive) {
  WriteGeneration(lockFd, ReadGeneration(lockFd) + 1);
  RemoveStaleTemporaries(file);
  int error = 0;
  if (!emu::AtomicWriteFile(file, Serialize(*hive, id), &error)) return WriteError(error);
  g_cache[file.string()].stamp = StampOf(file, lockFd);
  return win::kErrorSuccess;
}

fs::path LockFileOf(const fs::path& file) {
  auto lockPath = file;
  lockPath += ".lock";
  return lockPath;
}

// Runs fn(hive, &changed) under the hive's lock; a change is written back.
// A hive that did not load whole is neither used nor written.
template <class Fn>
Long WithHive(HiveId id, bool write, Fn&& fn) {
  EnsureResetHook();
  const fs::path file = HiveFile(id);
  if (!write) {
    std::lock_guard guard(g_cacheMutex);
    if (Hive* hive = Unchanged(file)) {
      if (!hive->problem.empty()) return win::kErrorRegistryCorrupt;
      bool changed = false;
      return fn(*hive, &changed);
    }
  }
  emu::FileLock lock(LockFileOf(file), write);
  if (!lock.Held()) return win::kErrorAccessDenied;
  std::lock_guard guard(g_cacheMutex);
  Hive* hive = LoadLocked(id, file, lock.Fd());
  if (!hive->problem.empty()) return win::kErrorRegistryCorrupt;
  bool changed = false;
  Long rc = fn(*hive, &changed);
  if (write && changed) {
    if (Long stored = StoreLocked(id, file, lock.Fd(), hive)) {
      g_cache.erase(file.string());  // the cached copy no longer matches the file
      return stored;
    }
  }
  return rc;
}

Long Resolve(HKey key, OpenKeyInfo* info) {
  switch (key) {
    case kHKeyClassesRoot: *info = {HiveId::kClassesRoot, {}, kKeyAllAccess, true}; return 0;
    case kHKeyCurrentUser: *info = {HiveId::kCurrentUser, {}, kKeyAllAccess, true}; return 0;
    case kHKeyLocalMachine: *info = {HiveId::kLocalMachine, {}, kKeyAllAccess, true}; return 0;
    default: break;
  }
  std::lock_guard lock(g_handleMutex);
  auto it = g_handles.find(key);
  if (it == g_handles.end()) return win::kErrorInvalidHandle;
  *info = it->second;
  return win::kErrorSuccess;
}

HKey NewHandle(HiveId hive, Path path, DWord access) {
  std::lock_guard lock(g_handleMutex);
  HKey handle = g_nextHandle;
  g_nextHandle += 4;
  g_handles[handle] = {hive, std::move(path), access, false};
  return handle;
}

// The key of an open handle; null when it was deleted meanwhile.
Node* KeyOf(Hive& hive, const OpenKeyInfo& info) { return Find(&hive.root, info.path); }

bool Allowed(const OpenKeyInfo& info, DWord right) {
  return info.predefined || (info.access & right) != 0;
}

// Opens (create == false) or creates a key below an open key.
Long OpenOrCreate(HKey root, std::string_view subKey, DWord access, HKey* result, bool create,
                  bool* created) {
  if (!result) return win::kErrorInvalidParameter;
  *result = 0;
  if (created) *created = false;
  OpenKeyInfo base;
  if (Long rc = Resolve(root, &base)) return rc;
  auto names = SplitNames(subKey);
  if (!IsValidUtf8(subKey)) return win::kErrorInvalidParameter;
  for (const auto& n : names)
    if (!ValidKeyName(n)) return create ? win::kErrorInvalidParameter : win::kErrorFileNotFound;
  Path path = base.path;
  for (auto& n : FoldAll(names)) path.push_back(std::move(n));

  // The key usually exists: look under the shared lock first.
  Long rc = WithHive(base.hive, false, [&](Hive& hive, bool*) -> Long {
    if (!KeyOf(hive, base)) return win::kErrorKeyDeleted;
    if (!Find(&hive.root, path)) return win::kErrorFileNotFound;
    if ((access & kWriteRights) && IsProtected(hive, path)) return win::kErrorAccessDenied;
    return win::kErrorSuccess;
  });
  if (rc == win::kErrorFileNotFound && create) {
    // The rights of the handle below which the key is made do not count, as
    // on Windows; only the key's own protection does.
    rc = WithHive(base.hive, true, [&](Hive& hive, bool* changed) -> Long {
      Node* node = KeyOf(hive, base);
      if (!node) return win::kErrorKeyDeleted;
      if (IsProtected(hive, path)) return win::kErrorAccessDenied;
      for (std::size_t i = base.path.size(); i < path.size(); ++i) {
        Node* child = node->Child(path[i]);
        if (!child) {
          child = node->AddChild(names[i - base.path.size()], path[i]);
          *changed = true;
        }
        node = child;
      }
      if (created) *created = *changed;
      return win::kErrorSuccess;
    });
  }
  if (rc != win::kErrorSuccess) return rc;
  *result = NewHandle(base.hive, std::move(path), access);
  return win::kErrorSuccess;
}

}  // namespace

Long OpenKey(HKey root, std::string_view subKey, DWord access, HKey* result) {
  return OpenOrCreate(root, subKey, access, result, false, nullptr);
}

Long CreateKey(HKey root, std::string_view subKey, DWord access, HKey* result, bool* created) {
  return OpenOrCreate(root, subKey, access, result, true, created);
}

Long CloseKey(HKey key) {
  if (key == kHKeyClassesRoot || key == kHKeyCurrentUser || key == kHKeyLocalMachine)
    return win::kErrorSuccess;
  std::lock_guard lock(g_handleMutex);
  return g_handles.erase(key) ? win::kErrorSuccess : win::kErrorInvalidHandle;
}

// Resolves an open key, checks the right it was opened with, and runs fn on
// its node under the hive's lock (exclusive when writing).
template <typename Fn>
Long WithKey(HKey key, DWord right, bool write, Fn&& fn) {
  OpenKeyInfo info;
  if (Long rc = Resolve(key, &info)) return rc;
  if (!Allowed(info, right)) return win::kErrorAccessDenied;
  return WithHive(info.hive, write, [&](Hive& hive, bool* changed) -> Long {
    Node* node = KeyOf(hive, info);
    if (!node) return win::kErrorKeyDeleted;
    return fn(hive, *node, info, changed);
  });
}

Long QueryValue(HKey key, std::string_view name, DWord* type, std::uint8_t* data, DWord* size) {
  if (data && !size) return win::kErrorInvalidParameter;
  std::string bytes;
  if (Long rc = QueryValue(key, name, type, &bytes)) return rc;
  const auto needed = static_cast<DWord>(bytes.size());
  if (data && *size < needed) {
    *size = needed;
    return win::kErrorMoreData;
  }
  if (data && needed) std::memcpy(data, bytes.data(), needed);
  if (size) *size = needed;
  return win::kErrorSuccess;
}

Long QueryValue(HKey key, std::string_view name, DWord* type, std::string* data) {
  if (!IsValidUtf8(name)) return win::kErrorInvalidParameter;
  const std::string folded = NameKey(name);
  return WithKey(key, kKeyQueryValue, false, [&](Hive&, Node& node, const OpenKeyInfo&, bool*) -> Long {
    const Value* v = node.FindValue(folded);
    if (!v) return win::kErrorFileNotFound;
    if (type) *type = v->type;
    if (data) *data = v->data;
    return win::kErrorSuccess;
  });
}

Long SetValue(HKey key, std::string_view name, DWord type, const void* data, DWord size) {
  if ((size && !data) || !ValidValueName(name)) return win::kErrorInvalidParameter;
  std::string bytes(static_cast<const char*>(data), size);
  std::string folded = NameKey(name);
  return WithKey(key, kKeySetValue, true, [&](Hive& hive, Node& node, const OpenKeyInfo& info, bool* changed) -> Long {
    if (IsProtected(hive, info.path)) return win::kErrorAccessDenied;
    const Value* old = node.FindValue(folded);
    if (old && old->type == type && old->data == bytes) return win::kErrorSuccess;
    node.PutValue(name, std::move(folded), type, std::move(bytes));
    *changed = true;
    return win::kErrorSuccess;
  });
}

Long DeleteValue(HKey key, std::string_view name) {
  if (!IsValidUtf8(name)) return win::kErrorInvalidParameter;
  const std::string folded = NameKey(name);
  return WithKey(key, kKeySetValue, true, [&](Hive& hive, Node& node, const OpenKeyInfo& info, bool* changed) -> Long {
    if (!node.FindValue(folded)) return win::kErrorFileNotFound;
    if (IsProtected(hive, info.path)) return win::kErrorAccessDenied;
    node.RemoveValue(folded);
    *changed = true;
    return win::kErrorSuccess;
  });
}

Long DeleteKey(HKey root, std::string_view subKey, DWord /*samDesired: one view here*/) {
  if (!IsValidUtf8(subKey)) return win::kErrorInvalidParameter;
  OpenKeyInfo base;
  if (Long rc = Resolve(root, &base)) return rc;
  Path path = base.path;
  for (auto& n : FoldAll(SplitNames(subKey))) path.push_back(std::move(n));
  if (path.empty()) return win::kErrorAccessDenied;  // a hive's root cannot go
  return WithHive(base.hive, true, [&](Hive& hive, bool* changed) -> Long {
    if (!KeyOf(hive, base)) return win::kErrorKeyDeleted;
    Node* parent = Find(&hive.root, Path(path.begin(), path.end() - 1));
    Node* node = parent ? parent->Child(path.back()) : nullptr;
    if (!node) return win::kErrorFileNotFound;
    if (!node->children.empty() || IsProtected(hive, path)) return win::kErrorAccessDenied;
    parent->RemoveChild(path.back());
    *changed = true;
    return win::kErrorSuccess;
  });
}

Long EnumKey(HKey key, DWord index, std::string* name) {
  return WithKey(key, kKeyEnumerateSubKeys, false, [&](Hive&, Node& node, const OpenKeyInfo&, bool*) -> Long {
    if (index >= node.children.size()) return win::kErrorNoMoreItems;
    if (name) *name = node.children[index]->name;
    return win::kErrorSuccess;
  });
}

Long EnumValue(HKey key, DWord index, std::string* name, DWord* type, std::string* data) {
  return WithKey(key, kKeyQueryValue, false, [&](Hive&, Node& node, const OpenKeyInfo&, bool*) -> Long {
    if (index >= node.values.size()) return win::kErrorNoMoreItems;
    const Value& v = node.values[index];
    if (name) *name = v.name;
    if (type) *type = v.type;
    if (data) *data = v.data;
    return win::kErrorSuccess;
  });
}

Long QueryInfoKey(HKey key, DWord* subKeys, DWord* values) {
  return WithKey(key, kKeyQueryValue, false, [&](Hive&, Node& node, const OpenKeyInfo&, bool*) -> Long {
    if (subKeys) *subKeys = static_cast<DWord>(node.children.size());
    if (values) *values = static_cast<DWord>(node.values.size());
    return win::kErrorSuccess;
  });
}

Long FlushKey(HKey key) {
  OpenKeyInfo info;
  return Resolve(key, &info);
}

Long SetKeyReadOnly(HKey root, std::string_view subKey, bool readOnly) {
  if (!IsValidUtf8(subKey)) return win::kErrorInvalidParameter;
  OpenKeyInfo base;
  if (Long rc = Resolve(root, &base)) return rc;
  auto names = SplitNames(subKey);
  Path path = base.path;
  for (auto& n : FoldAll(names)) path.push_back(std::move(n));
  return WithHive(base.hive, true, [&](Hive& hive, bool* changed) -> Long {
    if (!KeyOf(hive, base)) return win::kErrorKeyDeleted;
    auto& marks = hive.readOnly;
    for (auto it = marks.begin(); it != marks.end(); ++it) {
      if (it->path != path) continue;
      if (!readOnly) {
        marks.erase(it);
        *changed = true;
      }
      return win::kErrorSuccess;
    }
    if (readOnly) {
      // Name the key as stored where it exists, as given below that.
      std::string text;
      Node* node = &hive.root;
      for (std::size_t i = 0; i < path.size(); ++i) {
        Node* child = node ? node->Child(path[i]) : nullptr;
        std::string part = child ? child->name
                                 : (i >= base.path.size() ? names[i - base.path.size()] : path[i]);
        text += (text.empty() ? "" : "\\") + part;
        node = child;
      }
      marks.push_back({text, path});
      *changed = true;
    }
    return win::kErrorSuccess;
  });
}

namespace {

bool HiveOfRoot(HKey root, HiveId* id) {
  switch (root) {
    case kHKeyClassesRoot: *id = HiveId::kClassesRoot; return true;
    case kHKeyCurrentUser: *id = HiveId::kCurrentUser; return true;
    case kHKeyLocalMachine: *id = HiveId::kLocalMachine; return true;
    default: return false;
  }
}

std::size_t CountValues(const Node& node, std::size_t* keys) {
  std::size_t values = node.values.size();
  for (const auto& child : node.children) {
    ++*keys;
    values += CountValues(*child, keys);
  }
  return values;
}

// The text of a damaged file as far as it can be read: a line with bytes that
// are not valid UTF-8 is dropped (a key line becomes one the reader refuses,
// so that its values do not land in the key before it). Line numbers stay.
std::string LenientText(const std::string& bytes, std::vector<regfile::ParseError>* dropped) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
    return Utf16LeBytesToUtf8(std::string_view(bytes).substr(2));
  std::string_view raw = bytes;
  if (raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
  const auto lines = regfile::read::SplitLines(raw);
  std::string text;
  for (const auto& line : lines.items) {
    if (IsValidUtf8(line.text)) {
      text += line.text;
    } else {
      dropped->push_back({line.number, "bytes that are not valid UTF-8"});
      if (regfile::read::KindOf(line.text) == regfile::read::Kind::kKey) text += '[';
    }
    text += '\n';
  }
  if (!lines.endsWithNewline && !text.empty()) text.pop_back();
  return text;
}

// "<hive>.damaged.N" with the first N not taken; never replaces a file.
bool SaveCopy(const fs::path& file, const std::string& bytes, std::string* saved, int* error) {
  for (int n = 1; n < 100000; ++n) {
    auto copy = file;
    copy += ".damaged." + std::to_string(n);
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      *error = errno;
      return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
      const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += static_cast<std::size_t>(w);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (!ok) *error = errno;
    ::close(fd);
    if (!ok) {
      ::unlink(copy.c_str());
      return false;
    }
    *saved = copy.string();
    return true;
  }
  *error = EEXIST;
  return false;
}

}  // namespace

Long CheckHive(HKey root, std::string* problem) {
  HiveId id;
  if (!HiveOfRoot(root, &id)) return win::kErrorInvalidHandle;
  EnsureResetHook();
  const fs::path file = HiveFile(id);
  emu::FileLock lock(LockFileOf(file), false);
  if (!lock.Held()) return win::kErrorAccessDenied;
  std::lock_guard guard(g_cacheMutex);
  const Hive* hive = LoadLocked(id, file, lock.Fd());
  if (problem) *problem = hive->problem;
  return hive->problem.empty() ? win::kErrorSuccess : win::kErrorRegistryCorrupt;
}

Long RepairHive(HKey root, HiveRepair* report) {
  HiveId id;
  if (!HiveOfRoot(root, &id) || !report) return win::kErrorInvalidParameter;
  *report = HiveRepair{};
  EnsureResetHook();
  const fs::path file = HiveFile(id);
  report->file = file.string();
  emu::FileLock lock(LockFileOf(file), true);
  if (!lock.Held()) return win::kErrorAccessDenied;
  std::lock_guard guard(g_cacheMutex);
  if (LoadLocked(id, file, lock.Fd())->problem.empty()) return win::kErrorSuccess;
  std::string bytes;
  if (!emu::ReadWholeFile(file, &bytes)) return WriteError(errno);
  std::vector<regfile::ParseError> dropped;
  const std::string text = LenientText(bytes, &dropped);
  regfile::Document doc;
  regfile::Parse(text, &doc, &dropped, regfile::Header::kOptional);
  if (bytes.empty()) dropped.push_back({0, "the file is empty"});
  auto hive = std::make_unique<Hive>();
  LoadDocument(doc, id, hive.get(), &dropped);
  const bool marked = MarkedWhole(text);
  if (marked ? !EndsWhole(text) : !doc.closed && !text.empty()) {
    const auto lines = regfile::read::SplitLines(text).items;
    dropped.push_back({lines.empty() ? 0 : lines.back().number,
                       "the file was cut short here: whatever followed is lost"});
  }
  std::stable_sort(dropped.begin(), dropped.end(),
                   [](const auto& a, const auto& b) { return a.line < b.line; });
  for (const auto& d : dropped)
    report->dropped.push_back("line " + std::to_string(d.line) + ": " + d.message);
  int error = 0;
  if (!SaveCopy(file, bytes, &report->savedCopy, &error)) return WriteError(error);
  if (Long rc = StoreLocked(id, file, lock.Fd(), hive.get())) {
    g_cache.erase(file.string());
    return rc;
  }
  report->values = CountValues(hive->root, &report->keys);
  g_cache[file.string()].hive = std::move(hive);
  return win::kErrorSuccess;
}

Long Import(const std::vector<ImportKey>& keys, std::string* problem) {
  std::string ignored;
  std::string& why = problem ? *problem : ignored;
  auto refuse = [&](const ImportKey& key, Long rc, const std::string& what) {
    why = "line " + std::to_string(key.line) + ": " + what;
    return rc;
  };
  struct Step {
    HiveId id;
    const ImportKey* key;
    std::vector<std::string> names;
    Path path;
  };
  std::vector<Step> steps;
  bool touched[3] = {false, false, false};
  for (const auto& key : keys) {
    Step step;
    step.key = &key;
    if (!HiveOfRoot(key.root, &step.id)) return refuse(key, win::kErrorInvalidParameter, "unknown root key");
    if (!IsValidUtf8(key.subKey)) return refuse(key, win::kErrorInvalidParameter, "a key name that is not valid UTF-8");
    step.names = SplitNames(key.subKey);
    for (const auto& n : step.names)
      if (!ValidKeyName(n)) return refuse(key, win::kErrorInvalidParameter, "an invalid key name: " + n);
    if (key.remove && step.names.empty()) return refuse(key, win::kErrorAccessDenied, "a hive's root cannot be deleted");
    for (const auto& v : key.values)
      if (!ValidValueName(v.name)) return refuse(key, win::kErrorInvalidParameter, "an invalid value name");
    step.path = FoldAll(step.names);
    touched[static_cast<int>(step.id)] = true;
    steps.push_back(std::move(step));
  }
  EnsureResetHook();
  // Every hive the text touches is locked, in one order, before any is read.
  const HiveId order[] = {HiveId::kClassesRoot, HiveId::kCurrentUser, HiveId::kLocalMachine};
  std::vector<std::unique_ptr<emu::FileLock>> locks(3);
  fs::path files[3];
  for (HiveId id : order) {
    const int i = static_cast<int>(id);
    if (!touched[i]) continue;
    files[i] = HiveFile(id);
    locks[i] = std::make_unique<emu::FileLock>(LockFileOf(files[i]), true);
    if (!locks[i]->Held()) return win::kErrorAccessDenied;
  }
  std::lock_guard guard(g_cacheMutex);
  Hive* hives[3] = {nullptr, nullptr, nullptr};
  for (int i = 0; i < 3; ++i) {
    if (!touched[i]) continue;
    hives[i] = LoadLocked(static_cast<HiveId>(i), files[i], locks[i]->Fd());
    if (!hives[i]->problem.empty()) {
      why = hives[i]->problem;
      return win::kErrorRegistryCorrupt;
    }
  }
  for (const auto& step : steps) {
    const Hive& hive = *hives[static_cast<int>(step.id)];
    bool denied = IsProtected(hive, step.path);
    if (step.key->remove)
      for (const auto& mark : hive.readOnly) denied = denied || IsPrefix(step.path, mark.path);
    if (denied) return refuse(*step.key, win::kErrorAccessDenied, "the key is protected");
  }
  for (const auto& step : steps) {
    Hive& hive = *hives[static_cast<int>(step.id)];
    if (step.key->remove) {
      Node* parent = Find(&hive.root, Path(step.path.begin(), step.path.end() - 1));
      if (parent) parent->RemoveChild(step.path.back());
      continue;
    }
    Node* node = &hive.root;
    for (std::size_t i = 0; i < step.names.size(); ++i) {
      Node* child = node->Child(step.path[i]);
      node = child ? child : node->AddChild(step.names[i], step.path[i]);
    }
    for (const auto& v : step.key->values) {
      if (v.remove) node->RemoveValue(NameKey(v.name));
      else node->PutValue(v.name, NameKey(v.name), v.type, v.data);
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (!touched[i]) continue;
    if (Long rc = StoreLocked(static_cast<HiveId>(i), files[i], locks[i]->Fd(), hives[i])) {
      // This hive and the ones after it keep their files; drop what was applied in memory.
      for (int j = i; j < 3; ++j)
        if (touched[j]) g_cache.erase(files[j].string());
      why = files[i].string() + ": the hive could not be written";
      return rc;
    }
  }
  return win::kErrorSuccess;
}

}  // namespace qb::platform::reg
