#include "suite/outlook.h"

#include <mutex>
#include <optional>

#include "platform/com.h"
#include "platform/host.h"
#include "platform/shell.h"
#include "platform/sysinfo.h"
#include "platform/ui.h"
#include "suite/suite_env.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/registry_utils.h"
#include "utils/strings.h"
#include "utils/system_utils.h"

namespace qb::suite {

namespace {

constexpr char kOutlookKeyFormat[] = "Software\\Microsoft\\Office\\%d.0\\Outlook";
constexpr char kRegServer[] = "regsvr32";
// regsvr32 /s ends within moments; this only keeps a hung one from hanging us.
constexpr platform::DWord kRegServerTimeoutMs = 60000;

struct Caches {
  std::optional<bool> outlook64;
  std::optional<bool> outlookInstalled;
};

Caches& State() {
  static Caches caches;
  static std::once_flag registered;
  std::call_once(registered, [] { platform::OnHostReset([] { ResetOutlookCaches(); }); });
  return caches;
}

std::string OutlookKey(int version) {
  std::string key = kOutlookKeyFormat;
  key.replace(key.find("%d"), 2, std::to_string(version));
  return key;
}

std::string Quoted(const char* switches, const std::string& path) {
  return std::string(switches) + " \"" + path + "\"";
}

void Show(const char* text, const char* caption) {
  utils::ShowMessageBox(text, caption, 0, platform::GetActiveWindow());
}

// Starts the registration server as OpenWithShell does (same call, same
// error boxes when it cannot start), but keeps the process so that the
// server's own verdict counts: regsvr32 fails without rights, and that must
// not be reported as success. Answers the shell's result code.
std::intptr_t RunRegServer(const std::string& parameters, bool* succeeded) {
  *succeeded = false;
  platform::ShellExecuteInfo info;
  info.mask = platform::see::kMaskNoCloseProcess;
  info.file = kRegServer;
  info.parameters = parameters;
  info.show = platform::win::kSwShowNormal;
  static_cast<void>(platform::ShellExecuteEx(info));  // instApp tells how the start went
  if (info.instApp == platform::se::kErrNoAssoc) {
    platform::MessageBox(0, "No application is specified to open this file.", "Unknown File Extension",
                         platform::mb::kOk);
  } else if (info.instApp <= 32) {
    platform::MessageBox(0, std::string("Unable to open '") + kRegServer + "'.", "Cannot Open", platform::mb::kOk);
  }
  if (info.instApp <= 32) return info.instApp;
  if (!info.process) {
    // The shell handed the start on without a process to watch.
    *succeeded = true;
    return info.instApp;
  }
  platform::DWord exitCode = platform::win::kStillActive;
  platform::WaitForProcess(info.process, kRegServerTimeoutMs);
  // Unanswered, the code stays "still active": not a success.
  static_cast<void>(platform::GetExitCodeProcess(info.process, &exitCode));
  platform::CloseProcessHandle(info.process);
  *succeeded = exitCode == 0;
  return info.instApp;
}

platform::OleObject AddinItem() {
  platform::OleObject app = platform::CreateOleObject(platform::kOutlookApplicationProgId);
  platform::OleObject addins = app->Get("COMAddIns").AsObject();
  return addins->Call("Item", {platform::OleVariant(kAddinProgId)}).AsObject();
}

// Register or unregister one library; the messages are the caller's.
bool RunOnLibrary(const std::string& path, bool unregister) {
  bool succeeded = false;
  try {
    if (utils::FileExists(path)) RunRegServer(Quoted(unregister ? "/s /u" : "/s", path), &succeeded);
  } catch (...) {
    succeeded = false;
  }
  return succeeded;
}

}  // namespace

void ResetOutlookCaches() {
  Caches& c = State();
  c.outlook64.reset();
  c.outlookInstalled.reset();
}

bool IsOutlook64Bit() {
  Caches& c = State();
  if (c.outlook64) return *c.outlook64;
  bool answer = false;
  const bool view64 = utils::IsWow64();
  for (int version = 20; version >= 14 && !answer; --version) {
    const std::string key = OutlookKey(version);
    if (!utils::RegKeyExists(utils::kHKeyLocalMachine, key, view64)) continue;
    std::string bitness;
    utils::RegReadString(utils::kHKeyLocalMachine, key, "Bitness", bitness, view64);
    answer = utils::Trim(bitness) == "x64";
  }
  c.outlook64 = answer;
  return answer;
}

bool IsOutlookInstalled() {
  Caches& c = State();
  if (c.outlookInstalled) return *c.outlookInstalled;
  bool answer = false;
  const bool wow64 = utils::IsWow64();
  for (int version = 20; version >= 9 && !answer; --version) {
    const std::string key = OutlookKey(version);
    answer = utils::RegKeyExists(utils::kHKeyCurrentUser, key, false) ||
             (wow64 && utils::RegKeyExists(utils::kHKeyCurrentUser, key, true));
  }
  c.outlookInstalled = answer;
  return answer;
}

std::string GetAddinFileName() {
  std::string path = utils::AddBackslash(GetMainDir()) + kAddinFileName;
  return IsOutlook64Bit() ? utils::AddNameSuffix(path, "64") : path;
}

std::string GetConverterFileName() { return utils::AddBackslash(GetExeDir()) + kConverterFileName; }

bool AddinFileExists() { return utils::FileExists(GetAddinFileName()); }

int GetAddinConnectState() {
  try {
    return AddinItem()->Get("Connect").AsBool() ? 1 : 0;
  } catch (...) {
    return -1;
  }
}

int SetAddinConnected(bool AOn) {
  try {
    AddinItem()->Set("Connect", platform::OleVariant(AOn));
    return AOn ? 1 : 0;
  } catch (...) {
    return -1;
  }
}

bool RegisterAddin(bool AShowMsg) {
  bool success = false;
  std::optional<std::intptr_t> state;  // not set until the server was started
  try {
    const std::string path = GetAddinFileName();
    if (utils::FileExists(path)) {
      bool registered = false;
      std::intptr_t code = RunRegServer(Quoted("/s", path), &registered);
      if (code > 32 && registered) {
        platform::Sleep(1000);
        state = GetAddinConnectState();
        if (*state == -1) {
          platform::Sleep(1000);
          state = GetAddinConnectState();
        }
        success = *state != -1;
      } else if (code <= 32) {
        state = code;
      }
    }
  } catch (...) {
  }
  if (AShowMsg) {
    if (success) {
      Show("The Outlook Addin has been Registered with Outlook.\n\nIf Outlook is open, you must close and reopen "
           "Outlook for this setting to take effect.",
           "Register Addin");
    } else if (state && *state == -1) {
      Show("The call to DllRegisterServer failed. Make sure you have Administrator Rights and try again.",
           "Register Addin");
    } else {
      Show("Windows was unable to register the Outlook Addin. Make sure you have Administrator Rights and try "
           "again.",
           "Register Addin");
    }
  }
  return success;
}

bool UnregisterAddin(bool AShowMsg) {
  bool success = false;
  try {
    success = RunOnLibrary(GetAddinFileName(), true);
  } catch (...) {
  }
  if (AShowMsg) {
    if (success) {
      Show("The Outlook Addin has been Unregistered from Outlook.\n\nIf Outlook is open, you must close and "
           "reopen Outlook for this setting to take effect.",
           "Unregister Addin");
    } else {
      Show("Windows was unable to unregister the Outlook Addin. Make sure you have Administrator Rights.",
           "Unregister Addin");
    }
  }
  return success;
}

bool RegisterConverter(bool AShowMsg) {
  bool success = false;
  try {
    success = RunOnLibrary(GetConverterFileName(), false);
  } catch (...) {
  }
  if (AShowMsg) {
    if (success)
      Show("The Allverter.dll has been Registered.", "Register Allverter");
    else
      Show("Windows was unable to register the Allverter.dll. Make sure you have Administrator Rights and try "
           "again.",
           "Register Allverter");
  }
  return success;
}

bool UnregisterConverter(bool AShowMsg) {
  bool success = false;
  try {
    success = RunOnLibrary(GetConverterFileName(), true);
  } catch (...) {
  }
  if (AShowMsg) {
    if (success)
      Show("The Allverter.dll has been Unregistered.", "Unregister Allverter");
    else
      Show("Windows was unable to unregister the Allverter.dll. Make sure you have Administrator Rights.",
           "Unregister Allverter");
  }
  return success;
}

void SetOutlookWarnings(bool ADisable) {
  try {
    platform::OleObject app = platform::GetActiveOleObject(platform::kOutlookApplicationProgId);
    platform::TOlSecurityManager security(nullptr);
    try {
      security.ConnectTo(app);
      security.SetDisableOOMWarnings(ADisable);
      security.SetDisableSMAPIWarnings(ADisable);
      security.SetDisableCDOWarnings(ADisable);
    } catch (...) {
    }
  } catch (...) {
  }
}

}  // namespace qb::suite
