/*
 * Saves a picture of one window to a file; returns 0 on success, and 1 with a message on stderr
 * otherwise.
 */
#include <cstdio>

#include "commands.h"
#include "platform/emulated/screen.h"

namespace qbenv {

int SnapshotCommand(const Args& args) {
  // The count is checked first, so args[0] is read only when it exists.
  auto window = args.size() == 2 ? ParseWindowHandle(args[0]) : std::nullopt;
  if (!window) {
    std::fputs("qbenv snapshot: usage: qbenv snapshot HWND FILE.png\n", stderr);
    return 1;
  }
  std::string error;
  if (!qb::platform::emu::SnapshotWindow(*window, args[1], &error)) {
    std::fprintf(stderr, "qbenv snapshot: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace qbenv
