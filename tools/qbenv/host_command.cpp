#include <cstdio>

#include "commands.h"
#include "platform/host.h"

namespace qbenv {

int HostCommand(const Args& args) {
  if (args.empty()) {
    std::printf("%s\n", qb::platform::HostRoot().c_str());
    return 0;
  }
  if (args[0] == "get" && args.size() == 2) {
    std::printf("%s\n", qb::platform::HostSetting(args[1]).c_str());
    return 0;
  }
  if (args[0] == "set" && args.size() == 3) {
    qb::platform::SetHostSetting(args[1], args[2]);
    return 0;
  }
  std::fputs("usage: qbenv host [get NAME | set NAME VALUE]\n", stderr);
  return 1;
}

}  // namespace qbenv
