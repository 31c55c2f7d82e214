// The process's record of damaged data files and the copies kept of them.
#include "utils/damaged_files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "platform/text.h"
#include "utils/files.h"

namespace qb::utils {

namespace {

std::mutex g_lock;
std::vector<TDamagedFile>& Reports() {
  static std::vector<TDamagedFile> reports;
  return reports;
}

auto Find(std::vector<TDamagedFile>& AReports, const std::string& AFileName) {
  return std::find_if(AReports.begin(), AReports.end(),
                      [&](const TDamagedFile& f) { return platform::SameTextI(f.fileName, AFileName); });
}

}  // namespace

void ReportDamagedFile(const std::string& AFileName, const std::string& AProblem) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto& reports = Reports();
  if (auto it = Find(reports, AFileName); it != reports.end())
    it->problem = AProblem;
  else
    reports.push_back({AFileName, AProblem});
}

void ClearDamagedFile(const std::string& AFileName) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto& reports = Reports();
  if (auto it = Find(reports, AFileName); it != reports.end()) reports.erase(it);
}

bool IsDamagedFile(const std::string& AFileName) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto& reports = Reports();
  return Find(reports, AFileName) != reports.end();
}

std::string DamagedFileProblem(const std::string& AFileName) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto& reports = Reports();
  const auto it = Find(reports, AFileName);
  return it == reports.end() ? std::string() : it->problem;
}

std::vector<TDamagedFile> DamagedFiles() {
  std::lock_guard<std::mutex> lock(g_lock);
  return Reports();
}

void ResetDamagedFiles() {
  std::lock_guard<std::mutex> lock(g_lock);
  Reports().clear();
}

std::string KeepDamagedCopy(const std::string& AFileName, std::string_view ABytes) {
  // Exclusive creation: two processes keeping copies at once take two names.
  for (int n = 1; n < 100000; ++n) {
    const std::string copy = AFileName + ".damaged." + std::to_string(n);
    if (FileExists(copy)) continue;
    if (CreateNewFile(copy, std::string(ABytes))) return copy;
    if (!FileExists(copy)) return {};  // not taken, yet not writable
  }
  return {};
}

std::string KeepDamagedCopy(const std::string& AFileName) {
  std::string bytes;
  if (!FileExists(AFileName) || !LoadFileBytes(AFileName, bytes)) return {};
  return KeepDamagedCopy(AFileName, bytes);
}

bool HasBinaryBytes(std::string_view ABytes) {
  const auto binary = [](unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != 0x1A) || c == 0x7F;
  };
  // Eight bytes at a time (lists are read whole on every change): each
  // byte's mark is the high bit of a mask, exact, with no carry between bytes.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const auto equal = [](std::uint64_t word, unsigned char byte) {
    const std::uint64_t x = word ^ (kOnes * byte);
    return ~(((x & kLow7) + kLow7) | x) & kHighs;
  };
  std::size_t p = 0;
  for (; p + 8 <= ABytes.size(); p += 8) {
    std::uint64_t word;
    std::memcpy(&word, ABytes.data() + p, 8);
    const std::uint64_t below20 = ~(((word & kLow7) + kOnes * 0x60) | word) & kHighs;
    std::uint64_t bad = equal(word, 0x7F);
    if (below20) bad |= below20 & ~(equal(word, '\t') | equal(word, '\r') | equal(word, '\n') | equal(word, 0x1A));
    if (bad) return true;
  }
  for (; p < ABytes.size(); ++p)
    if (binary(static_cast<unsigned char>(ABytes[p]))) return true;
  return false;
}

bool LoadCheckedTextFile(const std::string& AFileName, std::string& AText) {
  AText.clear();
  if (!FileExists(AFileName)) return true;
  if (!LoadTextFile(AFileName, AText)) {
    // Gone between the look and the read: as missing.
    if (!FileExists(AFileName)) return true;
    ReportDamagedFile(AFileName, "the file cannot be read");
    return false;
  }
  if (HasBinaryBytes(AText)) {
    AText.clear();
    ReportDamagedFile(AFileName, "bytes that are not text");
    return false;
  }
  ClearDamagedFile(AFileName);
  return true;
}

}  // namespace qb::utils
