/*
 * Installs or removes an automation server on the emulated host, printing the program ID and class
 * ID of one it installs.
 */
#include <cstdio>

#include "commands.h"
#include "platform/emulated/com_servers.h"

namespace qbenv {

int ComCommand(const Args& args) {
  namespace emu = qb::platform::emu;
  // Counts only as the third and last word after the program ID; any other third word, or a
  // fourth, falls through to the usage line.
  const bool fails = args.size() == 3 && args[2] == "--fails";
  if (args.size() >= 2 && args[0] == "register" && (args.size() == 2 || fails)) {
    std::string clsid;
    if (!emu::RegisterAutomationServer(args[1], !fails, &clsid)) {
      std::fprintf(stderr, "qbenv com: cannot register '%s'\n", args[1].c_str());
      return 1;
    }
    std::printf("%s %s\n", args[1].c_str(), clsid.c_str());
    return 0;
  }
  if (args.size() == 2 && args[0] == "unregister") {
    if (!emu::UnregisterAutomationServer(args[1])) {
      std::fprintf(stderr, "qbenv com: cannot unregister '%s'\n", args[1].c_str());
      return 1;
    }
    return 0;
  }
  std::fputs("qbenv com: usage: qbenv com register PROGID [--fails] | unregister PROGID\n", stderr);
  return 2;
}

}  // namespace qbenv
