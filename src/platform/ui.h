#pragma once
// Message boxes, the application object and the process's own windows.
// The emulated host has no screen: a box is written as one line to standard
// error and to the host's message log, and answered from a scripted queue
// (QB_MSGBOX_ANSWERS, e.g. "yes,no,cancel" or "6,7,2"), otherwise OK for an
// OK box, No for Yes/No and Cancel for Yes/No/Cancel.
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"
#include "platform/windows.h"

namespace qb::platform {

namespace mb {
constexpr DWord kOk = 0x0;
constexpr DWord kOkCancel = 0x1;
constexpr DWord kAbortRetryIgnore = 0x2;
constexpr DWord kYesNoCancel = 0x3;
constexpr DWord kYesNo = 0x4;
constexpr DWord kRetryCancel = 0x5;
constexpr DWord kTypeMask = 0xF;
constexpr DWord kIconError = 0x10;
constexpr DWord kIconQuestion = 0x20;
constexpr DWord kIconWarning = 0x30;
constexpr DWord kIconInformation = 0x40;
}  // namespace mb

namespace id {
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kAbort = 3;
constexpr int kRetry = 4;
constexpr int kIgnore = 5;
constexpr int kYes = 6;
constexpr int kNo = 7;
}  // namespace id

int MessageBox(HWnd owner, std::string_view text, std::string_view caption, DWord type);

// One logged box.
struct LoggedMessage {
  std::string caption;
  std::string text;
  DWord type = 0;
  int answer = 0;
  HWnd owner = 0;
};
std::vector<LoggedMessage> ReadMessageLog();
void ClearMessageLog();
// "caption<TAB>text" with backslash, tab and line breaks escaped.
std::string FormatMessageLogLine(const LoggedMessage& message);

// The application object's title ("QbLog" for the tool).
void SetApplicationTitle(std::string_view title);
std::string ApplicationTitle();

// The application object's message loop, as far as the core needs it.
void ProcessMessages();
void TerminateApplication();
bool ApplicationTerminated();

}  // namespace qb::platform
