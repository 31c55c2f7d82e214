// qbenv: look into and set up an emulated Windows host.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "commands.h"

namespace {

void Usage(FILE* to) {
  std::fputs(
      "usage: qbenv COMMAND [ARGS]\n"
      "  reg query|add|delete|export|import ...  the registry, as Windows' reg command\n"
      "  reg repair ROOT                         keep what can be read of a damaged hive\n"
      "  path WINPATH                            host path of a Windows path\n"
      "  messages [--clear]                      the message-box log, one box per line\n"
      "  launches [--clear]                      programs started through the shell\n"
      "  host [get NAME | set NAME VALUE]        the root and host settings (WindowsMajor, UserName,\n"
      "                                          UncRoot: the folder holding \\\\server\\share, ...)\n"
      "  com register PROGID [--fails] | unregister PROGID\n"
      "                                          an automation server (local server) of the host\n"
      "  windows                                 the desktop: class, handle, owner pid, title\n"
      "  processes                               the process table: pid, parent pid, image\n"
      "  keys HWND KEYS                          type keys into a window: letters, digits,\n"
      "                                          {ENTER} {ESC} {TAB} {SPACE} {BACKSPACE}\n"
      "  click HWND X Y                          click at a point of a window's client area\n"
      "  snapshot HWND FILE.png                  draw a window that has controls\n"
      "The host lives in QB_HOST_ROOT (default: $XDG_DATA_HOME/quillbox-host).\n"
      "Exit code 0 on success, 1 on failure, 2 on bad usage.\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("qbenv: a command is needed; qbenv --help lists them\n", stderr);
    return 2;
  }
  if (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")) {
    Usage(stdout);
    return 0;
  }
  const std::map<std::string, std::function<int(const qbenv::Args&)>> commands = {
      {"reg", qbenv::RegCommand},           {"path", qbenv::PathCommand},
      {"messages", qbenv::MessagesCommand}, {"host", qbenv::HostCommand},
      {"launches", qbenv::LaunchesCommand}, {"com", qbenv::ComCommand},
      {"windows", qbenv::WindowsCommand},   {"processes", qbenv::ProcessesCommand},
      {"keys", qbenv::KeysCommand},         {"click", qbenv::ClickCommand},
      {"snapshot", qbenv::SnapshotCommand},
  };
  auto it = commands.find(argv[1]);
  if (it == commands.end()) {
    std::fprintf(stderr, "qbenv: unknown command '%s'; qbenv --help lists them\n", argv[1]);
    return 2;
  }
  return it->second(qbenv::Args(argv + 2, argv + argc));
}
