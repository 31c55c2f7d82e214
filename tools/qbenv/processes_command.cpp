#include <cstdio>

#include "commands.h"
#include "platform/processes.h"

namespace qbenv {

// One line per living process of the host: pid, parent pid and image path,
// separated by tabs.
int ProcessesCommand(const Args& args) {
  if (!args.empty()) {
    std::fputs("qbenv processes: usage: qbenv processes\n", stderr);
    return 2;
  }
  for (const auto& p : qb::platform::EnumProcesses())
    std::printf("%u\t%u\t%s\n", p.pid, p.parentPid, p.imagePath.c_str());
  return 0;
}

}  // namespace qbenv
