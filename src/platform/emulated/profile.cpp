// The private-profile functions on the emulated host. Every call reads the
// file; a write rewrites it whole (a new file renamed over the old one, with
// the old one's mode and extended attributes) under an inter-process lock
// kept in the host root, so writers in several processes lose nothing and
// readers never see half a file. Untouched lines keep their text.
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "platform/emulated/host.h"
#include "platform/emulated/host_internal.h"
#include "platform/text.h"

namespace qb::platform {

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- locking

fs::path LockPathFor(const fs::path& hostFile) {
  // Windows names ignore case, so spellings of one file share one lock.
  std::string key = AsciiLower(hostFile.lexically_normal().string());
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(h));
  return HostRoot() / "locks" / "profile" / name;
}

// Locks this thread already holds, by lock file, with their depth.
thread_local std::map<std::string, int> t_heldLocks;

class ScopedLock {
 public:
  ScopedLock(const fs::path& hostFile, bool exclusive) : key_(LockPathFor(hostFile).string()) {
    if (t_heldLocks[key_]++ == 0) lock_.emplace(key_, exclusive);
  }
  ~ScopedLock() {
    if (--t_heldLocks[key_] == 0) {
      lock_.reset();
      t_heldLocks.erase(key_);
    }
  }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  std::string key_;
  std::optional<emu::FileLock> lock_;
};

// ---------------------------------------------------------------- file text

struct Profile {
  TextEncoding encoding = TextEncoding::kAnsi;
  std::vector<std::string> lines;
};

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t start = p;
    while (p < text.size() && text[p] != '\r' && text[p] != '\n') ++p;
    lines.emplace_back(text.substr(start, p - start));
    if (p < text.size() && text[p] == '\r') ++p;
    if (p < text.size() && text[p] == '\n') ++p;
  }
  return lines;
}

// False when the file exists but cannot be read; a missing file is empty.
bool LoadProfile(const fs::path& hostFile, Profile* profile, bool* exists) {
  std::error_code ec;
  *exists = fs::exists(hostFile, ec);
  if (!*exists) return true;
  if (!fs::is_regular_file(hostFile, ec)) return false;
  std::string bytes;
  if (!emu::ReadWholeFile(hostFile, &bytes)) return false;
  profile->lines = SplitLines(DecodeTextFile(bytes, &profile->encoding));
  return true;
}

void CopyExtendedAttributes(const fs::path& from, int toFd) {
  ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::string names(static_cast<std::size_t>(size), '\0');
  size = ::listxattr(from.c_str(), names.data(), names.size());
  if (size <= 0) return;
  names.resize(static_cast<std::size_t>(size));
  for (std::size_t p = 0; p < names.size();) {
    std::string name(names.c_str() + p);
    p += name.size() + 1;
    ssize_t vsize = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
    if (vsize < 0) continue;
    std::string value(static_cast<std::size_t>(vsize), '\0');
    vsize = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
    if (vsize < 0) continue;
    ::fsetxattr(toFd, name.c_str(), value.data(), static_cast<std::size_t>(vsize), 0);
  }
}

// Replaces the file's content in one step. Like Windows it refuses a
// read-only file and a missing folder; it keeps the old file's mode, owner
// and extended attributes (hidden flag, access list).
bool ReplaceFileContent(const fs::path& hostFile, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  fs::path target = hostFile;
  if (fs::is_symlink(target, ec)) {
    target = fs::canonical(target, ec);
    if (ec) return false;
  }
  struct stat st {};
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0)) return false;
  if (!exists && !fs::is_directory(target.parent_path(), ec)) return false;

  fs::path tmp = target.parent_path() /
                 ("." + target.filename().string() + ".qbtmp-" + std::to_string(::getpid()) +
                  "-" + std::to_string(counter++));
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  if (ok && exists) {
    [[maybe_unused]] int ignored = ::fchown(fd, st.st_uid, st.st_gid);
    ::fchmod(fd, st.st_mode & 07777);
    CopyExtendedAttributes(target, fd);
  }
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// ---------------------------------------------------------------- parsing

bool IsProfileSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsProfileSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsProfileSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A header: "[" name "]" (the name runs to the last "]", blanks around it
// dropped). A key: the name before the first "=", which may be empty
// ("=value" is the value of the empty key name, as Windows reads it); comment
// lines (";") are neither.
struct LineInfo {
  enum Kind { kOther, kHeader, kKey } kind = kOther;
  std::string_view name;
  std::string_view value;
};

LineInfo Classify(std::string_view line) {
  LineInfo info;
  std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';') return info;
  if (t.front() == '[') {
    auto close = t.rfind(']');
    if (close != std::string_view::npos) {
      info.kind = LineInfo::kHeader;
      info.name = Trim(t.substr(1, close - 1));
      return info;
    }
  }
  auto eq = t.find('=');
  if (eq == std::string_view::npos) return info;
  info.name = Trim(t.substr(0, eq));
  info.kind = LineInfo::kKey;
  info.value = Trim(t.substr(eq + 1));
  return info;
}

struct Section {
  std::string_view name;
  std::size_t header;  // index of the header line
  std::size_t end;     // index after the last line of the section
};

std::vector<Section> FindSections(const std::vector<std::string>& lines) {
  std::vector<Section> sections;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LineInfo info = Classify(lines[i]);
    if (info.kind != LineInfo::kHeader) continue;
    if (!sections.empty()) sections.back().end = i;
    sections.push_back({info.name, i, lines.size()});
  }
  return sections;
}

const Section* FirstSection(const std::vector<Section>& sections, std::string_view name) {
  for (const auto& s : sections)
    if (SameTextI(s.name, name)) return &s;
  return nullptr;
}

// Index of the first line of the section holding the key; npos when none.
std::size_t FindKey(const std::vector<std::string>& lines, const Section& section,
                    std::string_view key) {
  for (std::size_t i = section.header + 1; i < section.end; ++i) {
    LineInfo info = Classify(lines[i]);
    if (info.kind == LineInfo::kKey && SameTextI(info.name, key)) return i;
  }
  return std::string::npos;
}

// ---------------------------------------------------------------- buffers

// Byte length of the longest prefix of s that fits in maxUnits UTF-16 code
// units (a character is never split); *units gets the units it takes.
std::size_t PrefixFitting(std::string_view s, std::size_t maxUnits, std::size_t* units) {
  std::size_t bytes = 0, used = 0;
  while (bytes < s.size()) {
    auto lead = static_cast<unsigned char>(s[bytes]);
    std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    len = std::min(len, s.size() - bytes);
    std::size_t need = len == 4 ? 2 : 1;
    if (used + need > maxUnits) break;
    used += need;
    bytes += len;
  }
  *units = used;
  return bytes;
}

DWord CopyValue(std::string_view value, std::string* returned, DWord bufferChars) {
  std::size_t units = 0;
  std::size_t bytes = PrefixFitting(value, bufferChars - 1, &units);
  if (returned) returned->assign(value.substr(0, bytes));
  return static_cast<DWord>(units);
}

// Names each followed by NUL, and one more NUL at the end. Windows counts the
// list as fitting only when a unit is left over beyond that final NUL; else
// the last name is cut and the result is bufferChars - 2 (so a buffer of
// exactly the list's size also answers bufferChars - 2).
DWord CopyNames(const std::vector<std::string_view>& names, std::string* returned,
                DWord bufferChars) {
  std::string out;
  const std::size_t room = bufferChars >= 2 ? bufferChars - 2 : 0;
  std::size_t used = 0;
  for (std::string_view name : names) {
    std::size_t units = 0;
    PrefixFitting(name, SIZE_MAX, &units);
    if (units + 1 > room - used) {
      std::size_t cutUnits = 0;
      std::size_t bytes = PrefixFitting(name, room - used, &cutUnits);
      out.append(name.substr(0, bytes));
      if (returned) *returned = std::move(out);
      return bufferChars >= 2 ? bufferChars - 2 : 0;
    }
    out.append(name);
    out.push_back('\0');
    used += units + 1;
  }
  if (returned) *returned = std::move(out);
  return static_cast<DWord>(used);
}

// A bare file name means a file in the Windows folder, as the profile
// functions of Windows read it; anything with a folder or drive is a path.
fs::path ProfileHostPath(std::string_view fileName) {
  if (!fileName.empty() && fileName.find_first_of("\\/:") == std::string_view::npos)
    return ToHostPath("C:\\Windows\\" + std::string(fileName));
  return ToHostPath(fileName);
}

bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

DWord GetPrivateProfileString(ProfileArg section, ProfileArg key, ProfileArg defaultValue,
                              std::string* returned, DWord bufferChars,
                              std::string_view fileName) {
  if (returned) returned->clear();
  if (bufferChars == 0) return 0;

  Profile profile;
  fs::path hostFile = ProfileHostPath(fileName);
  {
    ScopedLock lock(hostFile, false);
    bool exists = false;
    LoadProfile(hostFile, &profile, &exists);
  }
  auto sections = FindSections(profile.lines);

  if (!section) {
    // An empty name would end the list early.
    std::vector<std::string_view> names;
    for (const auto& s : sections)
      if (!s.name.empty()) names.push_back(s.name);
    return CopyNames(names, returned, bufferChars);
  }
  // An empty section name finds "[]", an empty key name "=value", as on Windows.
  std::string_view sectionName = Trim(*section);
  const Section* found = FirstSection(sections, sectionName);
  if (!key) {
    std::vector<std::string_view> names;
    if (found) {
      for (std::size_t i = found->header + 1; i < found->end; ++i) {
        LineInfo info = Classify(profile.lines[i]);
        if (info.kind == LineInfo::kKey && !info.name.empty()) names.push_back(info.name);
      }
    }
    return CopyNames(names, returned, bufferChars);
  }

  std::string_view keyName = Trim(*key);
  std::size_t line = found ? FindKey(profile.lines, *found, keyName) : std::string::npos;
  if (line == std::string::npos) {
    std::string_view def = defaultValue.value_or(std::string_view());
    while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
    return CopyValue(def, returned, bufferChars);
  }
  std::string_view value = Classify(profile.lines[line]).value;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return CopyValue(value, returned, bufferChars);
}

bool WritePrivateProfileString(ProfileArg section, ProfileArg key, ProfileArg value,
                               std::string_view fileName) {
  if (!section && !key && !value) return true;  // flush: nothing is held back
  if (!section) return false;
  std::string sectionName(Trim(*section));
  if (sectionName.empty() || HasLineBreakOrNul(sectionName)) return false;
  std::string keyName;
  if (key) {
    keyName = std::string(Trim(*key));
    if (keyName.empty() || HasLineBreakOrNul(keyName) ||
        keyName.find('=') != std::string::npos || keyName.front() == '[')
      return false;
  }
  std::string_view newValue;
  if (value) {
    newValue = *value;
    while (!newValue.empty() && IsProfileSpace(newValue.front())) newValue.remove_prefix(1);
    if (HasLineBreakOrNul(newValue)) return false;
  }

  fs::path hostFile = ProfileHostPath(fileName);
  ScopedLock lock(hostFile, true);
  Profile profile;
  bool exists = false;
  if (!LoadProfile(hostFile, &profile, &exists)) return false;
  auto& lines = profile.lines;
  auto sections = FindSections(lines);
  const Section* found = FirstSection(sections, sectionName);
  bool changed = false;

  if (!key) {
    // Erase every section of that name, from the back so indexes stay valid.
    for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
      if (!SameTextI(it->name, sectionName)) continue;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(it->header),
                  lines.begin() + static_cast<std::ptrdiff_t>(it->end));
      changed = true;
    }
  } else if (!value) {
    std::size_t line = found ? FindKey(lines, *found, keyName) : std::string::npos;
    if (line != std::string::npos) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line));
      changed = true;
    }
  } else {
    std::string entry = keyName + "=" + std::string(newValue);
    if (!found) {
      lines.push_back("[" + sectionName + "]");
      lines.push_back(std::move(entry));
    } else if (std::size_t line = FindKey(lines, *found, keyName); line != std::string::npos) {
      // The key keeps the spelling it has in the file.
      entry = std::string(Classify(lines[line]).name) + "=" + std::string(newValue);
      if (lines[line] == entry) return true;
      lines[line] = std::move(entry);
    } else {
      std::size_t last = found->header;
      for (std::size_t i = found->header + 1; i < found->end; ++i)
        if (!Trim(lines[i]).empty()) last = i;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last + 1), std::move(entry));
    }
    changed = true;
  }
  if (!changed) return true;

  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  return ReplaceFileContent(hostFile, EncodeTextFile(text, profile.encoding));
}

struct ProfileFileLock::Impl {
  explicit Impl(const fs::path& hostFile) : lock(hostFile, true) {}
  ScopedLock lock;
};

ProfileFileLock::ProfileFileLock(std::string_view fileName)
    : impl_(new Impl(ProfileHostPath(fileName))) {}

ProfileFileLock::~ProfileFileLock() { delete impl_; }

}  // namespace qb::platform
