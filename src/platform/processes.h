#pragma once
// The processes of the host, as far as the suite looks at them: image path,
// parent, exit code, termination.
//
// On the emulated host the process table lives in the host root. Only
// processes recorded there belong to the emulated machine: the others are
// never listed nor terminated.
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

// Records a process in the host's process table; the emulated launcher calls
// it for every program it spawns, and each platform process for itself.
// A process that has already ended is not recorded.
void RegisterProcess(DWord pid, DWord parentPid, std::string_view imagePath);
// Records the calling process (image ExePath(), parent its parent) unless
// the table holds it already, e.g. under the path it was launched as.
void RegisterCurrentProcess();
// Living processes of the host in registration order (dead entries are dropped).
std::vector<ProcessInfo> EnumProcesses();
// Ends a process of the host (SIGKILL on the emulated host) and records the
// exit code for QueryProcessExitCode. False when the process is not a living
// process of the host or may not be ended.
bool TerminateProcessById(DWord pid, DWord exitCode);
// Records how a process ended, for a launcher that learnt it from the system.
void RecordProcessExit(DWord pid, DWord exitCode);
// GetExitCodeProcess by process id: STILL_ACTIVE (259) while the process
// runs, the recorded exit code once it has ended, nothing when the host does
// not know.
std::optional<DWord> QueryProcessExitCode(DWord pid);

}  // namespace qb::platform
