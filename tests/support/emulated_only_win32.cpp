// What only the emulated host has (its settings, its logs, read-only keys,
// emulated servers) does not exist on Windows. Tests that use it are listed
// in their layer's windows-excluded.txt; should one be missed, the call
// fails that test instead of the link failing for the whole program.
#include <gtest/gtest.h>

#include "platform/emulated/com_servers.h"
#include "platform/host.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/ui.h"

namespace qb::platform {

namespace {

void EmulatedOnly(const char* name) {
  ADD_FAILURE() << name << " exists only on the emulated host: list the test in its layer's windows-excluded.txt";
}

}  // namespace

void SetHostSetting(std::string_view, std::string_view) { EmulatedOnly("SetHostSetting"); }

std::vector<LoggedMessage> ReadMessageLog() {
  EmulatedOnly("ReadMessageLog");
  return {};
}

void ClearMessageLog() { EmulatedOnly("ClearMessageLog"); }

std::vector<LaunchRecord> ReadLaunchLog() {
  EmulatedOnly("ReadLaunchLog");
  return {};
}

void ClearLaunchLog() { EmulatedOnly("ClearLaunchLog"); }

namespace reg {
Long SetKeyReadOnly(HKey, std::string_view, bool) {
  EmulatedOnly("reg::SetKeyReadOnly");
  return 5;  // ERROR_ACCESS_DENIED
}
}  // namespace reg

namespace emu {
bool RegisterAutomationServer(std::string_view, bool, std::string*) {
  EmulatedOnly("emu::RegisterAutomationServer");
  return false;
}
bool UnregisterAutomationServer(std::string_view) {
  EmulatedOnly("emu::UnregisterAutomationServer");
  return false;
}
}  // namespace emu

}  // namespace qb::platform
