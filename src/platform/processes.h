#pragma once
// The processes of the host, as far as the suite looks at them: image path,
// parent, exit code, termination.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace qb::platform {

struct ProcessInfo {
  DWord pid = 0;
  DWord parentPid = 0;
  std::string imagePath;  // Windows path of the executable
};

// Records a process in the host's process table; the emulated launcher calls
// it for every program it spawns, and each platform process for itself.
void RegisterProcess(DWord pid, DWord parentPid, std::string_view imagePath);
// Living processes of the host (dead entries are dropped).
std::vector<ProcessInfo> EnumProcesses();
// Ends a process of the host with the exit code (recorded where the host can).
bool TerminateProcessById(DWord pid, DWord exitCode);

}  // namespace qb::platform
