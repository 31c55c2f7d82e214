#include <cstdio>

#include "commands.h"
#include "platform/emulated/host.h"
#include "platform/windows.h"

namespace qbenv {

// One line per top-level window in creation order: class, handle, owner
// process id and title, separated by tabs.
int WindowsCommand(const Args& args) {
  if (!args.empty()) {
    std::fputs("qbenv windows: usage: qbenv windows\n", stderr);
    return 2;
  }
  for (const auto& w : qb::platform::ListDesktopWindows())
    std::printf("%s\t0x%08X\t%u\t%s\n", w.className.c_str(), w.handle, w.processId, w.title.c_str());
  return 0;
}

}  // namespace qbenv
