// Naming the damaged stores a command met.
#include "damage_report.h"

#include <cstdio>

#include "command.h"
#include "utils/damaged_files.h"

namespace qbsuite {

// Both functions read the damaged files that the utils layer has collected, one to test for them,
// one to print them and choose the exit code.
bool AnyDamagedFile() { return !qb::utils::DamagedFiles().empty(); }

int ReportDamagedFiles(const std::string& ACommand, int AResult) {
  const auto damaged = qb::utils::DamagedFiles();
  for (const auto& f : damaged)
    std::fprintf(stderr, "qbsuite %s: %s is damaged: %s\n", ACommand.c_str(), f.fileName.c_str(), f.problem.c_str());
  // A usage error keeps its own code even when damaged files were printed.
  if (damaged.empty() || AResult == kUsage) return AResult;
  return kFailed;
}

}  // namespace qbsuite
