#pragma once
// The launch log: how programs were started, one record a line, fields
// separated by tabs (api, verb, file, parameters, folder, show command,
// result). Records are only ever appended, so several processes can share
// one log. The emulated host keeps it for every start it is asked for; on
// Windows the tests' stand-in programs write it.
#include <string>
#include <string_view>
#include <vector>

namespace qb::platform::shared {

struct LaunchRecord {
  std::string api;  // "ShellExecute", "ShellExecuteEx", "WinExec"; "Started" by a stand-in
  std::string verb;
  std::string file;
  std::string parameters;
  std::string directory;
  int show = 0;
  long long result = 0;
};

// The record's line, with its line break; tabs and line breaks inside a
// field become spaces.
std::string LaunchLogLine(const LaunchRecord& record);
// The records of a log's text; a line with too few fields is passed over.
std::vector<LaunchRecord> ParseLaunchLog(std::string_view content);

}  // namespace qb::platform::shared
