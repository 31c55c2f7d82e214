#include "app/log_form.h"

#include "app/uninstall.h"
#include "app/wp_dialogs.h"
#include "data/data_core.h"
#include "data/settings_store.h"
#include "platform/sysinfo.h"
#include "platform/ui.h"
#include "platform/windows.h"
#include "suite/associations.h"
#include "suite/outlook.h"
#include "suite/suite_env.h"
#include "suite/suite_windows.h"
#include "utils/system_utils.h"

namespace qb::app {

namespace {
constexpr platform::DWord kCloseAllTimeoutMs = 4000;
}  // namespace

TfrmLog::TfrmLog(std::vector<std::string> args) : args_(std::move(args)) {
  handle_ = platform::CreateTopLevelWindow("TfrmLog", Caption);
  FormCreate();
}

TfrmLog::~TfrmLog() { Close(); }

void TfrmLog::FormCreate() {
  Height = 0;
  Width = 0;
  Top = 0;
  Left = 0;
  Execute();
  platform::Sleep(20);
  Close();
  platform::TerminateApplication();
}

void TfrmLog::Show() {
  // Zero size: nothing appears, but the form becomes the owner of message boxes.
  if (handle_ != 0) platform::ShowWindow(handle_, platform::win::kSwShowNormal);
}

void TfrmLog::Close() {
  if (handle_ != 0) {
    platform::DestroyWindow(handle_);
    handle_ = 0;
  }
}

std::string TfrmLog::ParamStr(std::size_t index) const {
  return index >= 1 && index <= args_.size() ? args_[index - 1] : std::string();
}

void TfrmLog::Execute() {
  try {
    switches_ = ParseSwitches(args_);
    const TSwitches& s = switches_;
    if (s.RunAs) utils::RunElevated(handle_, ParamStr(2), "");
    if (!s.Silent) Show();
    if (s.CloseAll) CloseAllSuiteApps();
    if (s.CP) SetProfileAccess();
    if (s.UNFC) UninstallSuite();
    if (s.UNCVT) UninstallConverter();
    if (s.WPDON) SetWPDialogs(true);
    if (s.WPDOFF) SetWPDialogs(false);
    if (s.OLON) SetAddinConnected(true);
    if (s.OLOFF) SetAddinConnected(false);
    if (s.OLSECON) SetOutlookWarnings(false);
    if (s.OLSECOFF) SetOutlookWarnings(true);
    if (s.REGOL) RegisterAddin(s.MSG);
    if (s.UNREGOL) UnregisterAddin(s.MSG);
    if (s.REGTC) RegisterConverter(s.MSG);
    if (s.UNREGTC) UnregisterConverter(s.MSG);
    if (s.PDFON) SetDefaultPDF(true);
    if (s.PDFOFF) SetDefaultPDF(false);
  } catch (...) {
    // One guard for the whole run: the remaining steps are skipped.
  }
}

// No guard of its own: a failure goes to the dispatcher's guard.
void TfrmLog::SetDefaultPDF(bool AOn) {
  data::TSettings& settings = data::Settings();
  settings.LoadSettings(data::itCOMData);
  settings.COMData().DefaultPDF = AOn;
  settings.SaveSettings(data::itCOMData);
  suite::SetFileAssociation(".pdf", AOn);
}

void TfrmLog::SetProfileAccess() { app::SetProfileAccess(); }
void TfrmLog::UninstallSuite() { app::UninstallSuite(); }
void TfrmLog::UninstallConverter() { app::UninstallConverter(); }
void TfrmLog::CloseAllSuiteApps() { suite::CloseAllSuiteApps(kCloseAllTimeoutMs, true); }
void TfrmLog::SetAddinConnected(bool AOn) { suite::SetAddinConnected(AOn); }
void TfrmLog::SetOutlookWarnings(bool AOff) { suite::SetOutlookWarnings(AOff); }
void TfrmLog::RegisterAddin(bool AShowMsg) { suite::RegisterAddin(AShowMsg); }
void TfrmLog::UnregisterAddin(bool AShowMsg) { suite::UnregisterAddin(AShowMsg); }
void TfrmLog::RegisterConverter(bool AShowMsg) { suite::RegisterConverter(AShowMsg); }
void TfrmLog::UnregisterConverter(bool AShowMsg) { suite::UnregisterConverter(AShowMsg); }

void RunStartupWork() {
  suite::InitSuiteEnvironment();
  data::InitDataCoreUnit();
}

int RunQbLog(const std::vector<std::string>& args) {
  try {
    if (args.empty()) return 0;
    platform::SetApplicationTitle("QbLog");
    {
      TfrmLog form(args);
    }
    // The creation handler asked the application to end: the loop ends at once.
    while (!platform::ApplicationTerminated()) platform::ProcessMessages();
  } catch (...) {
  }
  return 0;
}

}  // namespace qb::app
