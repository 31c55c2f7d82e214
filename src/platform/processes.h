#pragma once
// The processes of the machine, as far as the suite looks at them: image
// path, parent, exit code, termination.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace qb::platform {

struct ProcessInfo {
  DWord pid = 0;
  DWord parentPid = 0;
  std::string imagePath;  // Windows path of the executable
};

// The living processes, oldest first.
std::vector<ProcessInfo> EnumProcesses();
// Ends a process (OpenProcess and TerminateProcess by id) with the exit code
// that QueryProcessExitCode then answers. False when the process does not
// live or may not be ended.
bool TerminateProcessById(DWord pid, DWord exitCode);
// GetExitCodeProcess by process id: STILL_ACTIVE (259) while the process
// runs, its exit code once it has ended, nothing when that is not known.
std::optional<DWord> QueryProcessExitCode(DWord pid);

}  // namespace qb::platform
