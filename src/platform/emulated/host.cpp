#include "platform/host.h"

#include <fcntl.h>
#include <unistd.h>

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
std::vector<std::function<void()>>& ResetHooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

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

std::filesystem::path HostRoot() {
  std::lock_guard lock(g_mutex);
  if (g_root.empty()) {
    g_root = g_override.empty() ? DefaultRoot() : g_override;
    g_root = std::filesystem::absolute(g_root).lexically_normal();
    if (!g_root.empty() && g_root.filename().empty()) g_root = g_root.parent_path();
    CreateSkeleton(g_root);
  }
  return g_root;
}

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
    hooks = ResetHooks();
  }
  for (auto& hook : hooks) hook();
}

void OnHostReset(std::function<void()> hook) {
  std::lock_guard lock(g_mutex);
  ResetHooks().push_back(std::move(hook));
}

namespace emu {

void OnHostReset(std::function<void()> hook) { platform::OnHostReset(std::move(hook)); }

bool AtomicWriteFile(const std::filesystem::path& path, std::string_view content) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  auto tmp = path;
  tmp += ".tmp." + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    if (!out) {
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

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
  fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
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
    auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || line[0] == ';' || eq == std::string::npos) continue;
    result.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return result;
}

}  // namespace

std::string HostSetting(std::string_view name, std::string_view fallback) {
  emu::FileLock lock(HostRoot() / "host.conf.lock", false);
  for (auto& [key, value] : ReadConf())
    if (SameTextAscii(key, name)) return value;
  return std::string(fallback);
}

void SetHostSetting(std::string_view name, std::string_view value) {
  emu::FileLock lock(HostRoot() / "host.conf.lock", true);
  auto entries = ReadConf();
  bool found = false;
  for (auto& [key, current] : entries) {
    if (SameTextAscii(key, name)) {
      current = std::string(value);
      found = true;
    }
  }
  if (!found) entries.emplace_back(std::string(name), std::string(value));
  std::string content;
  for (auto& [key, current] : entries) content += key + "=" + current + "\n";
  emu::AtomicWriteFile(ConfPath(), content);
}

}  // namespace qb::platform
