// What only the emulated host has (its settings, read-only keys,
// emulated servers) does not exist on Windows. Tests that use it are listed
// in their layer's windows-excluded.txt; should one be missed, the call
// fails that test instead of the link failing for the whole program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/emulated/com_servers.h"
#include "platform/emulated/host.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/ui.h"
#include "platform/windows.h"

namespace qb::platform {

// What tests ask of the host that Windows answers plainly: a Windows path is
// its own host path, and the desktop is what EnumWindows lists.
std::filesystem::path ToHostPath(std::string_view windowsPath) {
  return std::filesystem::path(std::u8string(windowsPath.begin(), windowsPath.end()));
}

std::string ToWindowsPath(const std::filesystem::path& hostPath) {
  const std::u8string text = hostPath.u8string();
  return std::string(text.begin(), text.end());
}

std::vector<DesktopWindow> ListDesktopWindows() {
  std::vector<DesktopWindow> out;
  EnumWindows([&](HWnd window) {
    DesktopWindow w;
    w.handle = window;
    w.threadId = GetWindowThreadProcessId(window, &w.processId);
    w.className = GetClassName(window);
    w.title = GetWindowText(window);
    w.visible = IsWindowVisible(window);
    out.push_back(std::move(w));
    return true;
  });
  return out;
}

namespace {

void EmulatedOnly(const char* name) {
  ADD_FAILURE() << name << " exists only on the emulated host: list the test in its layer's windows-excluded.txt";
}

}  // namespace

void SetHostSetting(std::string_view, std::string_view) { EmulatedOnly("SetHostSetting"); }

std::vector<ShellFileOpRecord> ReadShellFileOpLog() {
  EmulatedOnly("ReadShellFileOpLog");
  return {};
}

std::vector<RecycledItem> ListRecycleBin() {
  EmulatedOnly("ListRecycleBin");
  return {};
}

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
