#pragma once
// The tool's single hidden form: it carries the work of one run and closes
// itself when the switches are done.
#include <string>
#include <vector>

#include "app/switches.h"
#include "platform/win_types.h"

namespace qb::app {

class TfrmLog {
 public:
  // args: the command-line arguments after the program name.
  explicit TfrmLog(std::vector<std::string> args);
  ~TfrmLog();
  TfrmLog(const TfrmLog&) = delete;
  TfrmLog& operator=(const TfrmLog&) = delete;

  // Shrinks the form, runs the dispatcher, pauses, closes and ends the application.
  void FormCreate();
  // Parses every argument, then runs the selected actions in their fixed order.
  void Execute();

  platform::HWnd Handle() const { return handle_; }
  const TSwitches& Switches() const { return switches_; }

  // Design values; the creation handler overrides size and position.
  std::string Caption = "Quillbox";
  int Left = 0, Top = 0, Width = 293, Height = 86;
  struct {
    int BorderWidth = 10;
  } pnlMain;
  struct {
    std::string Caption = "Testing";
    bool WordWrap = true;
  } lblMain;

 private:
  void Show();
  void Close();
  std::string ParamStr(std::size_t index) const;

  // Actions of the form itself.
  void SetDefaultPDF(bool AOn);
  void SetProfileAccess();
  void UninstallSuite();
  void UninstallConverter();

  // Steps whose actions live in the suite environment.
  void CloseAllSuiteApps();
  void SetAddinConnected(bool AOn);
  void SetOutlookWarnings(bool AOff);
  void RegisterAddin(bool AShowMsg);
  void UnregisterAddin(bool AShowMsg);
  void RegisterConverter(bool AShowMsg);
  void UnregisterConverter(bool AShowMsg);

  std::vector<std::string> args_;
  TSwitches switches_;
  platform::HWnd handle_ = 0;
};

// Program entry after the start-up work: returns the exit code (always 0).
int RunQbLog(const std::vector<std::string>& args);

// The core units' start-up work, done before the arguments are looked at.
void RunStartupWork();

}  // namespace qb::app
