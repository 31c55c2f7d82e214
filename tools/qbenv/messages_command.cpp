/*
 * Prints the emulated host's message-box log, one formatted line per entry, or empties it when
 * --clear is the only argument; other arguments end with exit code 2.
 */
#include <cstdio>

#include "commands.h"
#include "platform/emulated/host.h"
#include "platform/ui.h"

namespace qbenv {

int MessagesCommand(const Args& args) {
  if (args.size() == 1 && args[0] == "--clear") {
    qb::platform::ClearMessageLog();
    return 0;
  }
  if (!args.empty()) {
    std::fputs("qbenv messages: usage: qbenv messages [--clear]\n", stderr);
    return 2;
  }
  for (const auto& message : qb::platform::ReadMessageLog())
    std::printf("%s\n", qb::platform::FormatMessageLogLine(message).c_str());
  return 0;
}

}  // namespace qbenv
