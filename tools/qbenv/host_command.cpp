#include <cstdio>

#include "commands.h"
#include "platform/emulated/host.h"
#include "platform/emulated/host_internal.h"

namespace qbenv {

int HostCommand(const Args& args) {
  if (args.empty()) {
    // The root, then where this host sees the network shares.
    std::printf("%s\n", qb::platform::HostRoot().c_str());
    std::printf("UncRoot=%s\n", qb::platform::UncRoot().c_str());
    return 0;
  }
  if (args[0] == "get" && args.size() == 2) {
    std::printf("%s\n", qb::platform::HostSetting(args[1]).c_str());
    return 0;
  }
  if (args[0] == "set" && args.size() == 3) {
    if (!qb::platform::emu::ValidHostSetting(args[1], args[2])) {
      std::fputs("qbenv: a host setting's name and value are one line each, and the name holds no '='\n",
                 stderr);
      return 2;
    }
    qb::platform::SetHostSetting(args[1], args[2]);
    return 0;
  }
  std::fputs("qbenv: bad usage; usage: qbenv host [get NAME | set NAME VALUE]\n", stderr);
  return 2;
}

}  // namespace qbenv
