// The shell's file operation on the emulated host.
#include "platform/shell_file_op.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "platform/emulated/files_internal.h"
#include "platform/emulated/host_internal.h"
#include "platform/files.h"
#include "platform/emulated/host.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace qb::platform {

namespace {

namespace fs = std::filesystem;

// Depth counts from 0 at the top of a tree, so levels 0 to 256 are handled and 257 is refused.
// Each recursive walk below carries its own depth and tests it against this limit.
constexpr int kMaxDepth = 256;
// Guards the script text and the index together, since Confirm compares, resets and advances them
// as one step.
std::mutex g_confirmMutex;
std::string g_confirmScript;
int g_confirmIndex = 0;

std::string Trimmed(const std::string& s) {
  auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  // Only spaces and tabs are cut. For "  no " the first kept character is at 2 and the last at 3,
  // so the length is 3 - 2 + 1 = 2.
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The separator itself is dropped, so "C:\a" gives "C:" and not "C:\", and a bare name gives an
// empty string. EnsureFolder relies on both forms to know when to stop climbing.
std::string ParentOf(const std::string& path) {
  auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Adds a separator only when the folder does not already end in one, so "C:\" and "a" give "C:\a".
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
  return folder + "\\" + name;
}

// The size test keeps a drive root whole: "C:\dir\" becomes "C:\dir", but "C:\" has three
// characters and stays as it is.
std::string StripTrailingSeparators(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// One scripted answer per question; Yes once the script runs out. A new
// script starts from its first answer.
bool Confirm() {
  // Read anew for each question, so a changed script takes effect at the next one. Unset or empty
  // means Yes to everything.
  const char* script = std::getenv("QB_SHELL_CONFIRM");
  if (!script || !*script) return true;
  std::vector<std::string> answers;
  std::stringstream in(script);
  std::string item;
  while (std::getline(in, item, ',')) answers.push_back(AsciiLower(Trimmed(item)));
  int index;
  {
    std::lock_guard lock(g_confirmMutex);
    // A script is told apart by its text alone, so setting the same text again carries on from the
    // current index.
    if (g_confirmScript != script) {
      g_confirmScript = script;
      g_confirmIndex = 0;
    }
    index = g_confirmIndex++;
  }
  // With "yes,no" the first question gets index 0, the second index 1, which refuses, and the
  // third gets index 2, past the two answers, so it is Yes.
  if (index >= static_cast<int>(answers.size())) return true;
  const std::string& a = answers[static_cast<std::size_t>(index)];
  // Only these words refuse. Anything else, an empty item included, counts as Yes.
  return !(a == "no" || a == "n" || a == "7" || a == "cancel" || a == "2");
}

std::string ErrorText(int code) {
  switch (code) {
    case win::kErrorFileNotFound: return "The system cannot find the file specified.";
    case win::kErrorPathNotFound: return "The system cannot find the path specified.";
    case win::kErrorAccessDenied: return "Access is denied.";
    case win::kErrorSharingViolation:
      return "The process cannot access the file because it is being used by another process.";
    case win::kErrorAlreadyExists: return "Cannot create a file when that file already exists.";
    case win::kErrorDirNotEmpty: return "The directory is not empty.";
    case de::kSameFile: return "The source and destination files are the same file.";
    case de::kDestSubtree: return "The destination folder is a subfolder of the source folder.";
    case de::kDiffDir: return "The new name is in another folder.";
    default: return "An unexpected error occurred (" + std::to_string(code) + ").";
  }
}

const char* Caption(unsigned func) {
  switch (func) {
    case fo::kMove: return "Error Moving File or Folder";
    case fo::kCopy: return "Error Copying File or Folder";
    case fo::kRename: return "Error Renaming File or Folder";
    default: return "Error Deleting File or Folder";
  }
}

// The state of one SHFileOperation call, handed to each step. It refers to the caller's struct, so
// setting anyOperationsAborted here is seen by the caller.
struct Operation {
  ShFileOpStruct& op;
  // Set by the first Yes in EnsureFolder, so one call asks about new folders no more than once
  // after that.
  bool confirmedMkDir = false;

  bool Flag(std::uint16_t f) const { return (op.flags & f) != 0; }

  // Returns the code it was given, so a step can report and leave in one statement. The flag
  // silences only the message box, never the code.
  int Fail(int code, const std::string& path) {
    if (!Flag(fof::kNoErrorUi))
      MessageBox(op.hwnd, "Cannot process \"" + path + "\": " + ErrorText(code), Caption(op.func),
                 mb::kOk | mb::kIconError);
    return code;
  }
};

bool Exists(const std::string& windowsPath) { return GetFileAttributes(windowsPath) != fa::kInvalid; }
bool IsFolder(const std::string& windowsPath) {
  DWord a = GetFileAttributes(windowsPath);
  // The invalid value is ruled out before the directory bit is looked at, or a missing path could
  // pass for a folder by the bits of that value.
  return a != fa::kInvalid && (a & fa::kDirectory);
}

// Names of a folder's entries (hidden and system included), without "." and "..".
std::vector<std::string> Children(const std::string& folder) {
  // The whole list is gathered and the search closed before the caller acts, so MoveTree can take
  // entries out of the folder while it goes through them. A folder that can't be searched gives an
  // empty list.
  std::vector<std::string> names;
  FindData data;
  HFind find = FindFirstFile(Join(folder, "*"), &data);
  if (find == kInvalidFindHandle) return names;
  do {
    if (data.fileName != "." && data.fileName != "..") names.push_back(data.fileName);
  } while (FindNextFile(find, &data));
  FindClose(find);
  return names;
}

// Sources with their wildcards expanded; a missing plain source is an error.
int ExpandSources(const std::vector<std::string>& sources, bool filesOnly, std::vector<std::string>* out,
                  std::string* failed) {
  for (const auto& source : sources) {
    // Wildcards count only in the last part of the path; the folder part is taken as written.
    const std::string name = NameOf(source);
    if (!HasWildcards(name)) {
      if (!Exists(source)) {
        *failed = source;
        return win::kErrorFileNotFound;
      }
      out->push_back(source);
      continue;
    }
    const std::string folder = ParentOf(source);
    FindData data;
    HFind find = FindFirstFile(source, &data);
    // A pattern without a match adds nothing and is no error, unlike a missing plain source. The
    // item list can therefore end up empty, which DoDelete takes as success.
    if (find == kInvalidFindHandle) continue;
    do {
      if (data.fileName == "." || data.fileName == "..") continue;
      // Applies to wildcard matches only: a folder named outright was already accepted above.
      if (filesOnly && (data.attributes & fa::kDirectory)) continue;
      out->push_back(Join(folder, data.fileName));
    } while (FindNextFile(find, &data));
    FindClose(find);
  }
  return 0;
}

// --- Deleting

int HostError(int err) { return static_cast<int>(emu::ErrorFromErrno(err)); }

// Windows deletes inside a read-only folder; give the host folder its write bit back.
bool RetryWithWritableParent(const fs::path& p) {
  struct stat st;
  auto parent = p.parent_path();
  // A parent that is already writable gives false, because the refusal then has another cause and
  // a second try would be pointless.
  if (::stat(parent.c_str(), &st) != 0 || (st.st_mode & S_IWUSR)) return false;
  // The mask keeps the special bits as well as the permissions: 0555 becomes 0755. The bit stays
  // set after the delete.
  return ::chmod(parent.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

int DeleteHostTree(const fs::path& p, int depth) {
  struct stat st;
  // lstat looks at a link itself, so a symbolic link to a folder is unlinked below and the folder
  // it points to is left alone.
  if (::lstat(p.c_str(), &st) != 0) return HostError(errno);
  if (S_ISDIR(st.st_mode)) {
    if (depth > kMaxDepth) return win::kErrorAccessDenied;
    // The names are read in full and the folder closed before going deeper, so removing entries
    // can't disturb the reading and no handle stays open for each level.
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(p.c_str())) {
      while (dirent* e = ::readdir(dir)) {
        std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
      }
      ::closedir(dir);
    } else {
      return HostError(errno);
    }
    // The first failure ends the walk. What was deleted before it stays deleted, and the folders
    // above it remain.
    for (const auto& n : names)
      if (int rc = DeleteHostTree(p / n, depth + 1)) return rc;
    if (::rmdir(p.c_str()) == 0) return 0;
    // Removing an entry needs write access to the folder that holds it, not to the entry, so only
    // EACCES is worth another try after opening up the parent.
    if (errno == EACCES && RetryWithWritableParent(p) && ::rmdir(p.c_str()) == 0) return 0;
    return HostError(errno);
  }
  if (S_ISREG(st.st_mode) && emu::LockedForDelete(p)) return win::kErrorSharingViolation;
  if (::unlink(p.c_str()) == 0) return 0;
  if (errno == EACCES && RetryWithWritableParent(p) && ::unlink(p.c_str()) == 0) return 0;
  return HostError(errno);
}

// The first file of the tree that some process keeps from being deleted.
bool AnyLockedForDelete(const fs::path& p, int depth) {
  // Recycle asks this before it touches anything, since its rename takes a whole tree in one step
  // and would never look at the single files inside.
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode)) return emu::LockedForDelete(p);
  if (!S_ISDIR(st.st_mode) || depth > kMaxDepth) return false;
  std::error_code ec;
  for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
    if (AnyLockedForDelete(it->path(), depth + 1)) return true;
  return false;
}

std::string PercentEncode(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a byte above 127 would otherwise be negative, which isalnum does
  // not accept and which would make the shift below index outside the table.
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High half first, then low half: a space, 0x20, becomes "%20" and the byte 0xE9 becomes
      // "%E9".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string PercentDecode(const std::string& text) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A percent sign without two hex digits after it is copied as it stands. In "%41" the test is
    // 0 + 2 < 3, and the digits give 4 * 16 + 1 = 65, the letter A.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      // Skips the two digits; the loop itself steps over the percent sign.
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

int CopyHostTree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // Links are copied as links, so the copy does not pull in what they point to.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  return ec ? HostError(ec.value()) : 0;
}

int Recycle(const fs::path& host) {
  if (AnyLockedForDelete(host, 0)) return win::kErrorSharingViolation;
  const fs::path bin = RecycleBinFolder();
  std::error_code ec;
  fs::create_directories(bin / "files", ec);
  fs::create_directories(bin / "info", ec);
  // Reserve a free name by creating its info file first.
  const std::string base = host.filename().string();
  std::string name = base;
  int fd = -1;
  // The plain name is tried first and the number is added only for the next round: "a.txt", then
  // "a.txt.2", then "a.txt.3".
  for (int n = 2; n < 100000; ++n) {
    // O_EXCL makes creating the file and claiming the name one step, so two processes recycling
    // the same name can't both get it.
    fd = ::open((bin / "info" / (name + ".trashinfo")).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      struct stat st;
      // The info file is new, but a stored entry may still lie under that name. The name is taken
      // only if there is none; otherwise the claim is withdrawn and the next name tried.
      if (::lstat((bin / "files" / name).c_str(), &st) != 0) break;
      ::close(fd);
      ::unlink((bin / "info" / (name + ".trashinfo")).c_str());
      fd = -1;
    } else if (errno != EEXIST) {
      return HostError(errno);
    }
    name = base + "." + std::to_string(n);
  }
  if (fd < 0) return win::kErrorAccessDenied;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
  // ListRecycleBin reads these two keys back line by line. Encoding the path keeps a line break in
  // a file name from splitting its line.
  const std::string info = "[Trash Info]\nPath=" + PercentEncode(fs::absolute(host).lexically_normal().string()) +
                           "\nDeletionDate=" + date + "\n";
  // A short write counts as a failure too. It is checked before the item moves, so the item stays
  // where it was when its record can't be written.
  bool written = ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
  ::close(fd);
  const fs::path infoPath = bin / "info" / (name + ".trashinfo");
  const fs::path stored = bin / "files" / name;
  if (!written) {
    ::unlink(infoPath.c_str());
    return win::kErrorAccessDenied;
  }
  if (::rename(host.c_str(), stored.c_str()) == 0) return 0;
  // rename can't cross file systems and reports EXDEV; only then is the tree copied, and the
  // source deleted once the copy has succeeded.
  int rc = errno == EXDEV ? CopyHostTree(host, stored) : HostError(errno);
  if (rc == 0) rc = DeleteHostTree(host, 0);
  // The listing goes by info files, so a failed recycle takes its own back.
  if (rc != 0) ::unlink(infoPath.c_str());
  return rc;
}

int DoDelete(Operation& o, const std::vector<std::string>& items) {
  if (items.empty()) return 0;
  // One question covers the whole list. A refusal returns without Fail, so no error box follows
  // the user's own choice.
  if (!o.Flag(fof::kNoConfirmation) && !Confirm()) {
    o.op.anyOperationsAborted = true;
    return win::kErrorCancelled;
  }
  for (const auto& item : items) {
    const fs::path host = ToHostPath(item);
    int rc = o.Flag(fof::kAllowUndo) ? Recycle(host) : DeleteHostTree(host, 0);
    // Stops at the first item that fails; those before it are already gone.
    if (rc) return o.Fail(rc, item);
  }
  return 0;
}

// --- Copying and moving

// A new entry takes the permissions the folder gives to what is made in it.
void InheritPermissions(const std::string& windowsPath, bool folder, bool readOnly) {
  const fs::path host = ToHostPath(windowsPath);
  // The probe is made beside the new entry, and the mode it ends up with shows what the system
  // gives there. The process id keeps processes from using each other's probe.
  const fs::path probe = host.parent_path() / (".qbperm." + std::to_string(::getpid()));
  mode_t mode;
  if (folder) {
    if (::mkdir(probe.c_str(), 0777) != 0) return;
  } else {
    // With a umask of 022 and no other rules on the folder, a file probe made with 0666 ends as
    // 0644 and a folder probe made with 0777 as 0755.
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return;
    ::close(fd);
  }
  struct stat st;
  bool ok = ::stat(probe.c_str(), &st) == 0;
  mode = st.st_mode & 0777;
  folder ? ::rmdir(probe.c_str()) : ::unlink(probe.c_str());
  // Checked only after the probe has been removed, so it is not left behind; the mode is used only
  // if stat filled it in.
  if (!ok) return;
  // Takes away all three write bits: 0644 becomes 0444.
  if (readOnly) mode &= ~static_cast<mode_t>(0222);
  ::chmod(host.c_str(), mode);
}

std::string CopyName(const std::string& path, int n) {
  const std::string folder = ParentOf(path);
  std::string name = NameOf(path);
  std::string ext;
  auto dot = name.find_last_of('.');
  // Splits at the last dot, so "a.tar.gz" becomes "a.tar - Copy.gz", then "a.tar - Copy (2).gz". A
  // dot in first place starts no extension, so ".profile" becomes ".profile - Copy".
  if (dot != std::string::npos && dot > 0) {
    ext = name.substr(dot);
    name = name.substr(0, dot);
  }
  name += n == 1 ? " - Copy" : " - Copy (" + std::to_string(n) + ")";
  return Join(folder, name + ext);
}

std::string FreeCopyName(const std::string& path) {
  for (int n = 1;; ++n) {
    std::string candidate = CopyName(path, n);
    if (!Exists(candidate)) return candidate;
  }
}

bool HostSame(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  fs::path ha = ToHostPath(a), hb = ToHostPath(b);
  // Device and inode decide when both exist, so two spellings of one file match, and so do two
  // hard links to it. If either is missing, only the host paths are compared.
  if (::stat(ha.c_str(), &sa) == 0 && ::stat(hb.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return ha == hb;
}

bool HostBelow(const std::string& inner, const std::string& outer) {
  std::string i = ToHostPath(inner).lexically_normal().string();
  std::string o = ToHostPath(outer).lexically_normal().string();
  // The added slash makes the match end at a whole name: "/a/bc" is not below "/a/b". A folder is
  // not below itself either, as "/a/b" does not start with "/a/b/".
  if (!o.empty() && o.back() != '/') o += '/';
  return i.rfind(o, 0) == 0;
}

int EnsureFolder(Operation& o, const std::string& folder, int depth = 0) {
  if (IsFolder(folder)) return 0;
  if (Exists(folder)) return de::kFldDestIsFile;
  const std::string parent = ParentOf(folder);
  if (depth > kMaxDepth) return win::kErrorPathNotFound;
  // Parents are made first, from the top down. The climb ends at an empty parent, at one that no
  // longer changes, or at a bare drive such as "C:".
  if (!parent.empty() && parent != folder && !(parent.size() == 2 && parent[1] == ':'))
    if (int rc = EnsureFolder(o, parent, depth + 1)) return rc;
  if (!o.Flag(fof::kNoConfirmMkDir) && !o.confirmedMkDir) {
    if (!Confirm()) {
      o.op.anyOperationsAborted = true;
      return win::kErrorCancelled;
    }
    o.confirmedMkDir = true;
  }
  // If creation fails but the folder is there now, someone else made it in the meantime, and that
  // is good enough.
  if (!CreateDirectory(folder) && !IsFolder(folder)) return static_cast<int>(GetLastError());
  return 0;
}

// Whether an existing target file may be replaced; a refusal skips the file.
bool MayReplace(Operation& o) {
  if (o.Flag(fof::kNoConfirmation) || Confirm()) return true;
  // The callers return 0 after a refusal and go on with the next file, so a call can succeed and
  // still report that something was aborted.
  o.op.anyOperationsAborted = true;
  return false;
}

int CopyTree(Operation& o, const std::string& from, const std::string& to, int depth) {
  if (depth > kMaxDepth) return win::kErrorPathNotFound;
  const DWord attrs = GetFileAttributes(from);
  if (attrs == fa::kInvalid) return static_cast<int>(GetLastError());
  if (attrs & fa::kDirectory) {
    // A folder already at the target is merged into and keeps its own attributes and permissions;
    // only a new one takes them on.
    const bool existed = Exists(to);
    if (existed && !IsFolder(to)) return o.Fail(de::kFldDestIsFile, to);
    if (!existed) {
      if (!CreateDirectory(to)) return o.Fail(static_cast<int>(GetLastError()), to);
      static_cast<void>(SetFileAttributes(to, attrs & ~fa::kReadOnly));  // the folder is made; its marks are extra
      if (o.Flag(fof::kNoCopySecurityAttribs)) {
        InheritPermissions(to, true, false);
      } else {
        struct stat st;
        if (::stat(ToHostPath(from).c_str(), &st) == 0) ::chmod(ToHostPath(to).c_str(), st.st_mode & 07777);
      }
    }
    // Tested after the folder is made: the files directly in the top folder are copied, while its
    // subfolders arrive empty.
    if (o.Flag(fof::kNoRecursion) && depth > 0) return 0;
    for (const auto& name : Children(from))
      if (int rc = CopyTree(o, Join(from, name), Join(to, name), depth + 1)) return rc;
    return 0;
  }
  if (Exists(to)) {
    if (IsFolder(to)) return o.Fail(de::kFileDestIsFld, to);
    if (!MayReplace(o)) return 0;
    // Replacing a read-only file is the shell's business, not the caller's.
    DWord old = GetFileAttributes(to);
    if (old != fa::kInvalid && (old & fa::kReadOnly))
      static_cast<void>(SetFileAttributes(to, old & ~fa::kReadOnly));  // the replace below reports a refusal
  }
  if (!CopyFile(from, to, false)) return o.Fail(static_cast<int>(GetLastError()), from);
  if (o.Flag(fof::kNoCopySecurityAttribs)) InheritPermissions(to, false, (attrs & fa::kReadOnly) != 0);
  return 0;
}

int MoveTree(Operation& o, const std::string& from, const std::string& to, int depth) {
  if (depth > kMaxDepth) return win::kErrorPathNotFound;
  const bool fromFolder = IsFolder(from);
  // A target that is the source itself is no clash. Renaming "a" to "A" where both name one file
  // goes on to the plain move below.
  if (Exists(to) && !HostSame(from, to)) {
    if (fromFolder) {
      if (!IsFolder(to)) return o.Fail(de::kFldDestIsFile, to);
      // Merge into the folder that is already there.
      for (const auto& name : Children(from))
        if (int rc = MoveTree(o, Join(from, name), Join(to, name), depth + 1)) return rc;
      // Files whose replacement was refused are still in the source, so its folder is removed only
      // when nothing is left in it.
      if (Children(from).empty() && !RemoveDirectory(from))
        return o.Fail(static_cast<int>(GetLastError()), from);
      return 0;
    }
    if (IsFolder(to)) return o.Fail(de::kFileDestIsFld, to);
    if (!MayReplace(o)) return 0;
    DWord old = GetFileAttributes(to);
    if (old != fa::kInvalid && (old & fa::kReadOnly))
      static_cast<void>(SetFileAttributes(to, old & ~fa::kReadOnly));  // the replace below reports a refusal
    if (!MoveFileEx(from, to, movefile::kReplaceExisting | movefile::kCopyAllowed))
      return o.Fail(static_cast<int>(GetLastError()), from);
    return 0;
  }
  if (MoveFileEx(from, to, movefile::kCopyAllowed)) return 0;
  // MoveFileEx can carry a single file to another volume but not a folder, so folders are copied
  // and deleted here.
  if (GetLastError() == static_cast<DWord>(win::kErrorNotSameDevice) && fromFolder) {
    // Another volume: copy, then delete what was copied.
    if (int rc = CopyTree(o, from, to, depth)) return rc;
    if (int rc = DeleteHostTree(ToHostPath(from), 0)) return o.Fail(rc, from);
    return 0;
  }
  return o.Fail(static_cast<int>(GetLastError()), from);
}

int DoCopyOrMove(Operation& o, const std::vector<std::string>& sources, bool hadWildcards,
                 const std::vector<std::string>& targets) {
  const bool move = o.op.func == fo::kMove;
  if (targets.empty()) return o.Fail(de::kInvalidFiles, "");
  // With several targets, Windows pairs sources and targets one to one when
  // their numbers match. When they do not, one source goes to the first target
  // (the others are ignored), and several sources each go into the folder
  // their target names; a source left without a target ends the operation
  // with DE_SAMEFILE. Wildcards all go into the first target, as without the flag.
  const bool multiDest = o.Flag(fof::kMultiDestFiles) && targets.size() > 1 && !hadWildcards &&
                         sources.size() > 1;
  // Paired targets are full paths for the entries, not folders to put them in, so only their
  // parents are created.
  const bool pairs = multiDest && targets.size() == sources.size();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::string& from = sources[i];
    std::string to;
    if (pairs) {
      to = StripTrailingSeparators(targets[i]);
      if (int rc = EnsureFolder(o, ParentOf(to))) return rc == win::kErrorCancelled ? rc : o.Fail(rc, to);
    } else if (multiDest) {
      if (i >= targets.size()) return o.Fail(de::kSameFile, from);
      const std::string folder = StripTrailingSeparators(targets[i]);
      if (int rc = EnsureFolder(o, folder)) return rc == win::kErrorCancelled ? rc : o.Fail(rc, folder);
      to = Join(folder, NameOf(from));
    } else {
      const std::string dest = StripTrailingSeparators(targets.front());
      // Moving "C:\a.txt" to "C:\d" gives "C:\d\a.txt" if the folder d exists; if it does not, the
      // file itself becomes "C:\d". A folder aimed at itself is kept out of this branch, so the
      // check below can catch it.
      if (IsFolder(dest) && !HostSame(dest, from)) {
        to = Join(dest, NameOf(from));
      } else if (sources.size() > 1 || hadWildcards) {
        // Several sources, or a wildcard even with a single match, need a folder to go into, so
        // the target is created as one.
        if (int rc = EnsureFolder(o, dest)) return rc == win::kErrorCancelled ? rc : o.Fail(rc, dest);
        to = Join(dest, NameOf(from));
      } else {
        const std::string parent = ParentOf(dest);
        if (!parent.empty())
          if (int rc = EnsureFolder(o, parent)) return rc == win::kErrorCancelled ? rc : o.Fail(rc, dest);
        to = dest;
      }
    }
    // The names must match exactly as well, so a change of letter case alone is not refused as the
    // same file.
    if (HostSame(from, to) && NameOf(from) == NameOf(to)) {
      // A folder onto itself is one into its own tree, as Windows counts it.
      if (IsFolder(from)) return o.Fail(de::kDestSubtree, to);
      if (move || !o.Flag(fof::kRenameOnCollision)) return o.Fail(de::kSameFile, from);
      to = FreeCopyName(to);
    } else if (!move && o.Flag(fof::kRenameOnCollision) && Exists(to)) {
      to = FreeCopyName(to);
    }
    // Tested once the final target is known: copying a folder into its own tree would keep running
    // into what it had just made.
    if (IsFolder(from) && HostBelow(to, from)) return o.Fail(de::kDestSubtree, to);
    int rc = move ? MoveTree(o, from, to, 0) : CopyTree(o, from, to, 0);
    if (rc) return rc;
  }
  return 0;
}

int DoRename(Operation& o, const std::vector<std::string>& sources, const std::vector<std::string>& targets) {
  // No new name at all is, to Windows, a name in another folder.
  if (sources.size() == 1 && targets.empty()) return o.Fail(de::kDiffDir, "");
  if (sources.size() != 1 || targets.size() != 1) return o.Fail(de::kManySrc1Dest, sources.empty() ? "" : sources[0]);
  const std::string& from = sources[0];
  std::string to = StripTrailingSeparators(targets[0]);
  // A bare new name is placed in the source's folder, so callers may give either a name or a full
  // path.
  if (to.find_first_of("\\/") == std::string::npos) to = Join(ParentOf(from), to);
  if (ToHostPath(ParentOf(to)) != ToHostPath(ParentOf(from))) return o.Fail(de::kDiffDir, to);
  // Rename never replaces anything; only the source itself under another spelling may already be
  // there.
  if (Exists(to) && !HostSame(from, to)) return o.Fail(win::kErrorAlreadyExists, to);
  if (!MoveFile(from, to)) return o.Fail(static_cast<int>(GetLastError()), from);
  return 0;
}

// Windows does not allow a bar in file names, so it can separate paths. SplitBar undoes this.
std::string JoinBar(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "|" : "") + items[i];
  return out;
}

std::vector<std::string> SplitBar(const std::string& text) {
  std::vector<std::string> out;
  // An empty field stands for no paths at all, not for a list with one empty path.
  if (text.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    auto bar = text.find('|', start);
    out.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

fs::path LogPath() { return HostRoot() / "shellops.log"; }

void AppendLog(const ShellFileOpRecord& r) {
  std::ostringstream line;
  line << r.func << '\t' << r.flags << '\t' << r.result << '\t' << (r.aborted ? 1 : 0) << '\t'
       << JoinBar(r.from) << '\t' << JoinBar(r.to) << '\n';
  // The line is put together first so that it goes out in a single write.
  const std::string text = line.str();
  // The lock is on a file of its own, so ClearShellFileOpLog can remove the log without removing
  // what the others lock on.
  emu::FileLock lock(HostRoot() / "shellops.log.lock", true);
  int fd = ::open(LogPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  (void)!::write(fd, text.data(), text.size());
  ::close(fd);
}

}  // namespace

int SHFileOperation(ShFileOpStruct& op) {
  op.anyOperationsAborted = false;
  Operation o{op};
  const auto sources = SplitShellPathList(op.from);
  const auto targets = SplitShellPathList(op.to);
  int result = 0;
  try {
    bool hadWildcards = false;
    // Noted from the sources as given, because the expanded items no longer show that they came
    // from a pattern.
    for (const auto& s : sources)
      if (HasWildcards(NameOf(s))) hadWildcards = true;
    std::vector<std::string> items;
    std::string failed;
    if (op.func < fo::kMove || op.func > fo::kRename) {
      result = win::kErrorInvalidParameter;
    } else if (sources.empty()) {
      // What Windows answers for an empty source list.
      result = o.Fail(op.func == fo::kRename ? de::kManySrc1Dest : win::kErrorAccessDenied, "");
    } else if (int rc = ExpandSources(sources, op.func != fo::kRename && (op.flags & fof::kFilesOnly),
                                      &items, &failed)) {
      result = o.Fail(rc, failed);
    } else {
      switch (op.func) {
        case fo::kDelete: result = DoDelete(o, items); break;
        case fo::kCopy:
        case fo::kMove: result = DoCopyOrMove(o, items, hadWildcards, targets); break;
        case fo::kRename: result = DoRename(o, items, targets); break;
      }
    }
  } catch (...) {
    result = win::kErrorAccessDenied;
  }
  // Holds the lists as passed in, before wildcards are expanded, and is written for failed calls
  // as well.
  ShellFileOpRecord record{op.func, op.flags, sources, targets, result, op.anyOperationsAborted};
  // The operation is over by now, so trouble with the log must not change its result.
  try {
    AppendLog(record);
  } catch (...) {
  }
  return result;
}

std::vector<ShellFileOpRecord> ReadShellFileOpLog() {
  std::vector<ShellFileOpRecord> records;
  std::string content;
  {
    // Held only while the file is read; the parsing below works on the copy in memory.
    emu::FileLock lock(HostRoot() / "shellops.log.lock", false);
    if (!emu::ReadWholeFile(LogPath(), &content)) return records;
  }
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      auto tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    // AppendLog writes six fields separated by tabs; a line with fewer is skipped.
    if (fields.size() < 6) continue;
    // stoul and stoi throw on text that is not a number or is out of range. That drops the one
    // line and keeps the rest.
    try {
      ShellFileOpRecord r;
      r.func = static_cast<unsigned>(std::stoul(fields[0]));
      r.flags = static_cast<std::uint16_t>(std::stoul(fields[1]));
      r.result = std::stoi(fields[2]);
      r.aborted = fields[3] == "1";
      r.from = SplitBar(fields[4]);
      r.to = SplitBar(fields[5]);
      records.push_back(std::move(r));
    } catch (...) {
    }
  }
  return records;
}

void ClearShellFileOpLog() {
  emu::FileLock lock(HostRoot() / "shellops.log.lock", true);
  std::error_code ec;
  fs::remove(LogPath(), ec);
}

fs::path RecycleBinFolder() { return HostRoot() / "Trash"; }

std::vector<RecycledItem> ListRecycleBin() {
  std::vector<RecycledItem> items;
  const fs::path bin = RecycleBinFolder();
  std::error_code ec;
  // Goes by the info files, since they hold the original path and date. The order is whatever the
  // folder yields, and a bin not yet made gives an empty list.
  for (fs::directory_iterator it(bin / "info", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path info = it->path();
    if (info.extension() != ".trashinfo") continue;
    std::string content;
    if (!emu::ReadWholeFile(info, &content)) continue;
    RecycledItem item;
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
      // 5 and 13 are the lengths of the two keys with their equals signs, so what remains is the
      // value.
      if (line.rfind("Path=", 0) == 0) item.originalPath = ToWindowsPath(PercentDecode(line.substr(5)));
      else if (line.rfind("DeletionDate=", 0) == 0) item.deletionDate = line.substr(13);
    }
    // stem cuts only the last extension: "a.txt.2.trashinfo" gives "a.txt.2", the very name
    // Recycle stored the item under.
    item.storedPath = bin / "files" / info.stem();
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace qb::platform
