/*
 * Types keys into one window of the emulated host; a key text SendKeys refuses is reported in the
 * words it puts in error.
 */
#include <cstdio>

#include "commands.h"
#include "platform/emulated/screen.h"

namespace qbenv {

int KeysCommand(const Args& args) {
  auto window = args.size() == 2 ? ParseWindowHandle(args[0]) : std::nullopt;
  if (!window) {
    std::fputs("qbenv keys: usage: qbenv keys HWND KEYS\n", stderr);
    return 1;
  }
  std::string error;
  if (!qb::platform::emu::SendKeys(*window, args[1], &error)) {
    std::fprintf(stderr, "qbenv keys: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace qbenv
