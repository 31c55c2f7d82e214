// The Windows system programs the suite starts, emulated in-process.
#include <mutex>

#include "platform/emulated/com_internal.h"
#include "platform/emulated/host.h"
#include "platform/emulated/host_internal.h"
#include "platform/emulated/system_programs.h"
#include "platform/shell.h"

namespace qb::platform::emu {

void RegisterSystemPrograms() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Explorer only shows a folder or a file's location; nothing else to emulate.
    RegisterEmulatedProgram("explorer", [](const std::vector<std::string>&) -> DWord { return 0; });
    RegisterEmulatedProgram("regsvr32", Regsvr32Main);
    RegisterTaskKill();
  });
}

}  // namespace qb::platform::emu
