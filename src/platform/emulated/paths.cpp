#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/emulated/host.h"
#include "platform/text.h"

namespace qb::platform {
namespace {

namespace fs = std::filesystem;

bool Exists(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of dir whose name equals name ignoring ASCII case, exact name first.
fs::path Follow(const fs::path& dir, const std::string& name) {
  fs::path exact = dir / name;
  if (Exists(exact)) return exact;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (SameTextAscii(it->path().filename().string(), name)) return it->path();
  }
  return exact;
}

std::vector<std::string> SplitComponents(std::string_view rest) {
  std::vector<std::string> parts;
  std::string current;
  auto flush = [&] {
    if (current.empty() || current == ".") {
    } else if (current == "..") {
      if (!parts.empty()) parts.pop_back();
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

fs::path ToHostPath(std::string_view windowsPath) {
  std::string path(windowsPath);
  for (char& c : path)
    if (c == '/') c = '\\';
  if (path.rfind("\\\\?\\UNC\\", 0) == 0) path = "\\\\" + path.substr(8);
  else if (path.rfind("\\\\?\\", 0) == 0) path = path.substr(4);

  fs::path base;
  std::string_view rest;
  if (path.rfind("\\\\", 0) == 0) {
    base = UncRoot();
    rest = std::string_view(path).substr(2);
  } else if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    base = letter == 'z' ? fs::path("/") : HostRoot() / (std::string("drive_") + letter);
    rest = std::string_view(path).substr(2);
  } else {
    base = HostRoot() / "drive_c";
    rest = path;
  }
  const std::vector<std::string> parts = SplitComponents(rest);
  // Most paths are spelled as they stand on disk: one look settles them.
  fs::path exact = base;
  for (const auto& part : parts) exact /= part;
  if (!parts.empty() && Exists(exact)) return exact;
  fs::path result = base;
  bool following = Exists(base);
  for (const auto& part : parts) {
    if (following) {
      result = Follow(result, part);
      following = Exists(result);
    } else {
      result /= part;
    }
  }
  return result;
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

std::string ExePath() {
  if (const char* env = std::getenv("QB_EXE_PATH"); env && *env) return env;
  std::error_code ec;
  auto self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return ToWindowsPath(self);
}

}  // namespace qb::platform
