/*
 * Sends one click to a window of the emulated host, once the handle and both coordinates have
 * parsed.
 */
#include <cstdio>

#include "commands.h"
#include "platform/emulated/screen.h"
#include "platform/windows.h"

namespace qbenv {

int ClickCommand(const Args& args) {
  auto window = args.size() == 3 ? ParseWindowHandle(args[0]) : std::nullopt;
  int x = 0, y = 0;
  try {
    if (window) {
      x = std::stoi(args[1]);
      y = std::stoi(args[2]);
    }
  } catch (...) {
    // A coordinate std::stoi cannot read clears the handle as well, so one usage test covers it
    // too.
    window.reset();
  }
  if (!window) {
    std::fputs("qbenv click: usage: qbenv click HWND X Y\n", stderr);
    return 1;
  }
  if (!qb::platform::IsWindow(*window) || !qb::platform::emu::SendClick(*window, x, y)) {
    std::fprintf(stderr, "qbenv click: no such window %s\n", args[0].c_str());
    return 1;
  }
  return 0;
}

}  // namespace qbenv
