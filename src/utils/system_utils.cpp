#include "utils/system_utils.h"

#include "platform/shell.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/windows.h"
#include "utils/files.h"
#include "utils/registry_utils.h"
#include "utils/strings.h"

namespace qb::utils {

namespace {

const char kShellFoldersKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// A shell answer is cut at its first NUL and limited to MAX_PATH characters.
std::string ShellFolder(int csidl) {
  std::string path = platform::GetSpecialFolder(csidl);
  auto nul = path.find('\0');
  if (nul != std::string::npos) path.resize(nul);
  if (platform::Utf16Length(path) >= 260) return {};
  return path;
}

std::string FolderWithFallback(int csidl, HKey root, const char* valueName) {
  std::string result = Trim(ShellFolder(csidl));
  if (result.empty() || !DirExists(result)) RegReadString(root, kShellFoldersKey, valueName, result, IsWow64());
  return result;
}

}  // namespace

bool IsWindowsVersion6() { return platform::GetWindowsVersion().major == 6; }

bool IsWow64() {
  if (!IsWindowsVersion6()) return false;
  return platform::QueryWow64Process().value_or(false);
}

std::string GetCommonAppDataFolder() {
  return FolderWithFallback(platform::csidl::kCommonAppData, kHKeyLocalMachine, "Common AppData");
}

std::string GetAppDataFolder() {
  return FolderWithFallback(platform::csidl::kAppData, kHKeyCurrentUser, "AppData");
}

std::string GetAppDataParentFolder() {
  std::string folder = GetAppDataFolder();
  auto slash = folder.rfind('\\');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

std::string GetPersonalFolder() { return TrimRight(ShellFolder(platform::csidl::kPersonal)); }

std::string GetLocalComputerName() {
  try {
    std::string name = platform::GetComputerName();
    auto nul = name.find('\0');
    return nul == std::string::npos ? name : name.substr(0, nul);
  } catch (...) {
    return {};
  }
}

std::string GetLoginUserName() {
  std::string name = platform::GetUserName();
  auto nul = name.find('\0');
  return nul == std::string::npos ? name : name.substr(0, nul);
}

bool RunElevated(HWnd owner, const std::string& program, const std::string& parameters) {
  if (IsWindowsVersion6()) {
    platform::ShellExecuteInfo info;
    info.mask = platform::see::kMaskNoAsync | platform::see::kMaskFlagNoUi;
    info.owner = owner;
    info.verb = "runas";
    info.file = program;
    info.parameters = parameters;
    info.show = platform::win::kSwShowNormal;
    return platform::ShellExecuteEx(info);
  }
  return OpenWithShell(program, "", parameters) > 32;
}

std::intptr_t OpenWithShell(const std::string& fileName, const std::string& folder, const std::string& parameters) {
  std::intptr_t code =
      platform::ShellExecute(0, "", fileName, parameters, folder, platform::win::kSwShowNormal);
  if (code == platform::se::kErrNoAssoc) {
    platform::MessageBox(0, "No application is specified to open this file.", "Unknown File Extension",
                         platform::mb::kOk);
  } else if (code <= 32) {
    platform::MessageBox(0, "Unable to open '" + fileName + "'.", "Cannot Open", platform::mb::kOk);
  }
  return code;
}

void KillProcessByName(const std::string& imageName, bool includeChildren) {
  try {
    std::string command = (includeChildren ? "TASKKILL /F /T /IM " : "TASKKILL /F /IM ") + imageName;
    // The simple launcher takes ANSI text.
    // Nothing to report: a program that is not running is the wanted outcome anyway.
    static_cast<void>(platform::WinExec(platform::AnsiToUtf8(platform::Utf8ToAnsi(command)), platform::win::kSwHide));
  } catch (...) {
  }
}

int ShowMessageBox(const std::string& message, const std::string& caption, int mode, HWnd owner) {
  if (owner == 0) owner = platform::GetActiveWindow();
  platform::DWord buttons = mode == 1 ? platform::mb::kYesNoCancel
                            : mode == 2 ? platform::mb::kYesNo
                                        : platform::mb::kOk;
  return platform::MessageBox(owner, message, caption.empty() ? "Message" : caption, buttons);
}

int ShowMessageBox(long long message, const std::string& caption, int mode, HWnd owner) {
  return ShowMessageBox(std::to_string(message), caption, mode, owner);
}

}  // namespace qb::utils
