#include "platform/processes.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/emulated/desktop_internal.h"
#include "platform/emulated/host_internal.h"
#include "platform/emulated/host.h"
#include "platform/paths.h"

namespace qb::platform {

namespace emu {

std::optional<std::uint64_t> ProcessStartStamp(DWord pid) {
  if (pid == 0) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!in || !std::getline(in, stat)) return std::nullopt;
  // The command name may hold blanks and parentheses: fields follow the last ')'.
  auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  std::uint64_t stamp = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 3 && (field == "Z" || field == "X" || field == "x")) return std::nullopt;
    if (index == 22) {
      try {
        stamp = std::stoull(field);
      } catch (...) {
        return std::nullopt;
      }
      return stamp;
    }
  }
  return std::nullopt;
}

bool ProcessAlive(DWord pid, std::uint64_t stamp) {
  auto current = ProcessStartStamp(pid);
  return current && *current == stamp;
}

std::uint64_t SelfStartStamp() {
  static const std::uint64_t stamp = ProcessStartStamp(static_cast<DWord>(::getpid())).value_or(0);
  return stamp;
}

std::string EscapeField(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F || c == '%') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string UnescapeField(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    auto tab = line.find('\t', start);
    fields.emplace_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

std::int64_t MonotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace emu

namespace {

namespace fs = std::filesystem;

// One line of "<root>/processes/table":
// pid, start stamp, parent pid, "running" or "ended", exit code, image path.
struct Entry {
  DWord pid = 0;
  std::uint64_t stamp = 0;
  DWord parentPid = 0;
  bool ended = false;
  DWord exitCode = 0;
  std::string imagePath;
};

constexpr std::size_t kEndedEntriesKept = 256;

fs::path TableDir() { return HostRoot() / "processes"; }
fs::path TablePath() { return TableDir() / "table"; }
fs::path LockPath() { return TableDir() / "table.lock"; }

bool ParseNumber(const std::string& text, std::uint64_t* value) {
  if (text.empty()) return false;
  try {
    std::size_t used = 0;
    *value = std::stoull(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

std::vector<Entry> ReadTable() {
  std::vector<Entry> entries;
  std::string content;
  if (!emu::ReadWholeFile(TablePath(), &content)) return entries;
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    auto fields = emu::SplitFields(line);
    if (fields.size() != 6) continue;
    Entry entry;
    std::uint64_t pid = 0, parent = 0, code = 0;
    if (!ParseNumber(fields[0], &pid) || !ParseNumber(fields[1], &entry.stamp) ||
        !ParseNumber(fields[2], &parent) || !ParseNumber(fields[4], &code))
      continue;
    entry.pid = static_cast<DWord>(pid);
    entry.parentPid = static_cast<DWord>(parent);
    entry.ended = fields[3] == "ended";
    entry.exitCode = static_cast<DWord>(code);
    entry.imagePath = emu::UnescapeField(fields[5]);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Drops processes that ended unseen, keeps the latest recorded exits, writes.
void WriteTable(std::vector<Entry> entries) {
  std::vector<Entry> kept;
  std::size_t endedCount = 0;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->ended) {
      if (++endedCount > kEndedEntriesKept) continue;
    } else if (!emu::ProcessAlive(it->pid, it->stamp)) {
      continue;
    }
    kept.push_back(*it);
  }
  std::reverse(kept.begin(), kept.end());
  std::string content;
  for (const auto& e : kept) {
    content += std::to_string(e.pid) + '\t' + std::to_string(e.stamp) + '\t' +
               std::to_string(e.parentPid) + '\t' + (e.ended ? "ended" : "running") + '\t' +
               std::to_string(e.exitCode) + '\t' + emu::EscapeField(e.imagePath) + '\n';
  }
  emu::AtomicWriteFile(TablePath(), content);
}

bool LivingEntry(const Entry& e) { return !e.ended && emu::ProcessAlive(e.pid, e.stamp); }

}  // namespace

void RegisterProcess(DWord pid, DWord parentPid, std::string_view imagePath) {
  auto stamp = emu::ProcessStartStamp(pid);
  if (!stamp) return;
  emu::FileLock lock(LockPath(), true);
  auto entries = ReadTable();
  bool found = false;
  for (auto& e : entries) {
    if (e.pid == pid && e.stamp == *stamp && !e.ended) {
      e.parentPid = parentPid;
      e.imagePath = std::string(imagePath);
      found = true;
    }
  }
  if (!found) entries.push_back({pid, *stamp, parentPid, false, 0, std::string(imagePath)});
  WriteTable(std::move(entries));
}

void RegisterCurrentProcess() {
  const auto pid = static_cast<DWord>(::getpid());
  const auto stamp = emu::SelfStartStamp();
  {
    emu::FileLock lock(LockPath(), false);
    for (const auto& e : ReadTable())
      if (e.pid == pid && e.stamp == stamp && !e.ended) return;
  }
  const std::string image = ExePath();
  emu::FileLock lock(LockPath(), true);
  auto entries = ReadTable();
  for (const auto& e : entries)
    if (e.pid == pid && e.stamp == stamp && !e.ended) return;
  entries.push_back({pid, stamp, static_cast<DWord>(::getppid()), false, 0, image});
  WriteTable(std::move(entries));
}

std::vector<ProcessInfo> EnumProcesses() {
  std::vector<Entry> entries;
  {
    emu::FileLock lock(LockPath(), false);
    entries = ReadTable();
  }
  std::vector<ProcessInfo> result;
  for (const auto& e : entries)
    if (LivingEntry(e)) result.push_back({e.pid, e.parentPid, e.imagePath});
  return result;
}

bool TerminateProcessById(DWord pid, DWord exitCode) {
  emu::FileLock lock(LockPath(), true);
  auto entries = ReadTable();
  for (auto& e : entries) {
    if (e.pid != pid || !LivingEntry(e)) continue;
    // The exit code is recorded before the signal: the caller may be ending itself.
    e.ended = true;
    e.exitCode = exitCode;
    WriteTable(entries);
    if (::kill(static_cast<pid_t>(pid), SIGKILL) == 0) return true;
    // Not ours to end: the process runs on.
    e.ended = false;
    e.exitCode = 0;
    WriteTable(std::move(entries));
    return false;
  }
  return false;
}

void RecordProcessExit(DWord pid, DWord exitCode) {
  emu::FileLock lock(LockPath(), true);
  auto entries = ReadTable();
  // The latest entry of that pid whose process is gone.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->pid != pid) continue;
    if (it->ended) return;  // already recorded (e.g. by TerminateProcessById)
    if (emu::ProcessAlive(it->pid, it->stamp)) return;
    it->ended = true;
    it->exitCode = exitCode;
    WriteTable(std::move(entries));
    return;
  }
}

std::optional<DWord> QueryProcessExitCode(DWord pid) {
  std::vector<Entry> entries;
  {
    emu::FileLock lock(LockPath(), false);
    entries = ReadTable();
  }
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->pid != pid) continue;
    if (it->ended) return it->exitCode;
    if (emu::ProcessAlive(it->pid, it->stamp)) return static_cast<DWord>(win::kStillActive);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace qb::platform
