// The process's record of damaged data files and the copies kept of them.
#include "utils/damaged_files.h"

#include <algorithm>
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
  for (const char ch : ABytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != 0x1A) return true;
    if (c == 0x7F) return true;
  }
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
