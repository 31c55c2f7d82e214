#include "platform/shared/launch_log.h"

#include <sstream>

namespace qb::platform::shared {

namespace {

std::string Field(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

std::string LaunchLogLine(const LaunchRecord& record) {
  return Field(record.api) + "\t" + Field(record.verb) + "\t" + Field(record.file) + "\t" +
         Field(record.parameters) + "\t" + Field(record.directory) + "\t" + std::to_string(record.show) + "\t" +
         std::to_string(record.result) + "\n";
}

std::vector<LaunchRecord> ParseLaunchLog(std::string_view content) {
  std::vector<LaunchRecord> records;
  std::istringstream lines{std::string(content)};
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::size_t start = 0;
    while (true) {
      const auto tab = line.find('\t', start);
      f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (f.size() < 7) continue;
    LaunchRecord r{f[0], f[1], f[2], f[3], f[4], 0, 0};
    try {
      r.show = std::stoi(f[5]);
      r.result = std::stoll(f[6]);
    } catch (...) {
    }
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace qb::platform::shared
