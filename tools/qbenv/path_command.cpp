/*
 * Prints the host path ToHostPath gives for a single Windows path; any other argument count is bad
 * usage.
 */
#include <cstdio>

#include "commands.h"
#include "platform/emulated/host.h"

namespace qbenv {

int PathCommand(const Args& args) {
  if (args.size() != 1) {
    std::fputs("qbenv path: usage: qbenv path WINPATH\n", stderr);
    return 2;
  }
  std::printf("%s\n", qb::platform::ToHostPath(args[0]).c_str());
  return 0;
}

}  // namespace qbenv
