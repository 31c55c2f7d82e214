/*
 * Prints the log of programs started through the shell, one tab-separated line per launch, or
 * empties it with --clear.
 */
#include <cstdio>

#include "commands.h"
#include "platform/emulated/host.h"
#include "platform/shell.h"

namespace qbenv {

int LaunchesCommand(const Args& args) {
  if (args.size() == 1 && args[0] == "--clear") {
    qb::platform::ClearLaunchLog();
    return 0;
  }
  // Anything but a lone --clear or no argument at all is bad usage.
  if (!args.empty()) {
    std::fputs("qbenv launches: usage: qbenv launches [--clear]\n", stderr);
    return 2;
  }
  // api, verb, file, parameters, folder, show command, result code
  for (const auto& r : qb::platform::ReadLaunchLog())
    std::printf("%s\t%s\t%s\t%s\t%s\t%d\t%lld\n", r.api.c_str(), r.verb.c_str(), r.file.c_str(),
                r.parameters.c_str(), r.directory.c_str(), r.show, r.result);
  return 0;
}

}  // namespace qbenv
