#include "utils/pathnames.h"

#include <algorithm>
#include <mutex>

#include "platform/drives.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "utils/strings.h"

namespace qb::utils {
namespace {

// Position of the last "\" or ":", npos when there is none.
std::size_t LastPathDelimiter(std::string_view path) { return path.find_last_of("\\:"); }

// Position of the extension's dot, npos when the file name has none.
std::size_t ExtensionDot(std::string_view path) {
  const auto p = path.find_last_of(".\\:");
  return p != std::string_view::npos && path[p] == '.' ? p : std::string_view::npos;
}

bool HasBackslash(std::string_view path) { return path.find('\\') != std::string_view::npos; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Runs of backslashes made one, except the two that open a UNC name.
std::string CollapseBackslashes(std::string_view path) {
  std::string result;
  result.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' && i >= 2 && !result.empty() && result.back() == '\\') continue;
    result += path[i];
  }
  return result;
}

// The full form of a path as the network check sees it: separators made
// backslashes, repeated separators collapsed, and a drive letter that is
// mapped to a share replaced by the share's UNC name.
std::string UniversalName(std::string_view path) {
  std::string text(path);
  std::replace(text.begin(), text.end(), '/', '\\');
  if (text.size() >= 2 && text[1] == ':' && IsDriveLetter(text[0])) {
    std::string remote;
    if (platform::WNetGetConnection(text.substr(0, 2), &remote) == platform::win::kErrorSuccess &&
        !remote.empty()) {
      std::string rest = text.substr(2);
      if (!rest.empty() && rest.front() != '\\') rest.insert(0, "\\");
      return CollapseBackslashes(RemoveBackslash(remote) + rest);
    }
  }
  return CollapseBackslashes(text);
}

std::string RemoveForbidden(std::string_view name, bool allowBackslash) {
  std::string result;
  result.reserve(name.size());
  for (char c : name) {
    const bool forbidden =
        std::any_of(kForbiddenNameChars.begin(), kForbiddenNameChars.end(),
                    [&](std::string_view f) { return f[0] == c && !(allowBackslash && c == '\\'); });
    if (!forbidden) result += c;
  }
  return result;
}

}  // namespace

std::string ExtractFileName(std::string_view path) {
  const auto p = LastPathDelimiter(path);
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string ExtractFilePath(std::string_view path) {
  const auto p = LastPathDelimiter(path);
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string ExtractFileDir(std::string_view path) {
  const auto p = LastPathDelimiter(path);
  if (p == std::string_view::npos) return {};
  // "C:\x" keeps "C:\"; "\\srv\share\x" gives "\\srv\share".
  if (p > 0 && path[p] == '\\' && path[p - 1] != '\\' && path[p - 1] != ':')
    return std::string(path.substr(0, p));
  return std::string(path.substr(0, p + 1));
}

std::string ExtractFileExt(std::string_view path) {
  const auto dot = ExtensionDot(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
  const auto dot = ExtensionDot(path);
  std::string result(dot == std::string_view::npos ? path : path.substr(0, dot));
  result += extension;
  return result;
}

std::string AddBackslash(std::string_view path) {
  std::string result(path);
  if (result.empty() || result.back() != '\\') result += '\\';
  return result;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  return AddBackslash(folder) + std::string(name);
}

std::string RemoveBackslash(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

std::string GetChildFolderName(std::string_view path, std::string_view root) {
  const std::string r = AddBackslash(root);
  const std::string p = AddBackslash(path);
  // One character past the root's separator: the child's name is never empty.
  const auto from = r.size() + 1;
  if (from >= p.size()) return {};
  const auto slash = p.find('\\', from);
  if (slash == std::string::npos) return {};
  const auto head = path.substr(0, std::min(slash, path.size()));
  const auto last = head.rfind('\\');
  return std::string(last == std::string_view::npos ? head : head.substr(last + 1));
}

bool SamePath(std::string_view a, std::string_view b) {
  return platform::AsciiLower(RemoveBackslash(Trim(a))) ==
         platform::AsciiLower(RemoveBackslash(Trim(b)));
}

bool PathsOverlap(std::string_view a, std::string_view b, bool bBelowA, bool aBelowB) {
  if (a.empty() || b.empty()) return false;
  if (SamePath(a, b)) return true;
  const std::string folderA = platform::AsciiLower(AddBackslash(a));
  const std::string folderB = platform::AsciiLower(AddBackslash(b));
  if (bBelowA && folderB.starts_with(folderA)) return true;
  if (aBelowB && folderA.starts_with(folderB)) return true;
  return false;
}

bool IsFullPath(std::string_view text) {
  return text.find(':') != std::string_view::npos || text.find("\\\\") != std::string_view::npos;
}

bool ClimbsAboveRoot(std::string_view path) {
  std::size_t fixed = 0;
  std::string_view rest = path;
  if (rest.size() >= 2 && (rest[0] == '\\' || rest[0] == '/') && (rest[1] == '\\' || rest[1] == '/')) {
    rest.remove_prefix(2);
    fixed = 2;  // server and share
  } else if (rest.size() >= 2 && rest[1] == ':') {
    rest.remove_prefix(2);
  }
  std::size_t depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && rest[i] != '\\' && rest[i] != '/') continue;
    const std::string_view part = rest.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (depth <= fixed) return true;
      --depth;
    } else {
      ++depth;
    }
  }
  return false;
}

bool IsNetworkPath(std::string_view path) {
  if (!HasBackslash(path)) return false;
  return UniversalName(path).find("\\\\") != std::string::npos;
}

bool IsInWindowsFolder(std::string_view path) {
  // Asked once; a failed query is asked again next time.
  static std::mutex mutex;
  static std::string windowsFolder;
  std::string folder;
  {
    std::lock_guard lock(mutex);
    if (windowsFolder.empty()) {
      std::string answer = platform::GetSpecialFolder(platform::csidl::kWindows);
      if (const auto nul = answer.find('\0'); nul != std::string::npos) answer.resize(nul);
      if (answer.size() >= 2) windowsFolder = platform::AsciiLower(answer);
    }
    folder = windowsFolder;
  }
  if (folder.empty()) return false;
  return platform::AsciiLower(path).find(folder) != std::string::npos;
}

bool IsValidName(std::string_view name, bool allowBackslash) {
  const std::string trimmed = Trim(name);
  if (trimmed == "." || trimmed == "..") return false;
  return RemoveForbidden(trimmed, allowBackslash).size() == trimmed.size();
}

std::string CleanName(std::string_view name) { return RemoveForbidden(Trim(name), false); }

std::string NormalizeExt(std::string_view extension) {
  if (extension.empty() || extension == ".") return {};
  if (extension.front() == '.') return std::string(extension);
  return "." + std::string(extension);
}

std::string RemoveDots(std::string_view text) {
  std::string result(text);
  std::erase(result, '.');
  return result;
}

std::string RemoveExt(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return std::string(path);
  const auto slash = path.rfind('\\');
  if (slash != std::string_view::npos && slash > dot) return std::string(path);
  const auto result = path.substr(0, dot);
  if (Trim(result).empty()) return std::string(path);
  return std::string(result);
}

std::string GetBareName(std::string_view path) {
  // With a folder part the name and extension are trimmed; a bare name is
  // taken as it is, so its extension is too.
  const bool hasFolder = HasBackslash(path);
  const std::string name = hasFolder ? Trim(ExtractFileName(path)) : std::string(path);
  const std::string ext = hasFolder ? Trim(ExtractFileExt(path)) : ExtractFileExt(path);
  if (ext.size() > name.size()) return name;
  return name.substr(0, name.size() - ext.size());
}

std::string AddNameSuffix(std::string_view path, std::string_view suffix) {
  std::string result;
  if (HasBackslash(path)) result = AddBackslash(ExtractFilePath(path));
  result += GetBareName(path);
  result += suffix;
  result += ExtractFileExt(path);
  return result;
}

std::string GetEnvVar(std::string_view name) {
  auto value = platform::GetEnv(name);
  return value ? TrimRight(*value) : std::string();
}

std::string GetSystemDrive() {
  std::string drive = GetEnvVar("SYSTEMDRIVE");
  if (drive.find(':') == std::string::npos) return "c:";
  return drive;
}

}  // namespace qb::utils
