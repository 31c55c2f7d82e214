#pragma once
// Message boxes, the application object and the process's own windows.
#include <string>
#include <string_view>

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

// Shows a box and answers the button chosen (id::). For unattended runs the
// answers can be scripted: QB_MSGBOX_ANSWERS is a comma-separated list of
// answers ("yes,no,cancel" or "6,7,2") taken one per box in this process;
// without one (or once it runs out) a box is answered OK for an OK box, No
// for Yes/No and Cancel for Yes/No/Cancel.
int MessageBox(HWnd owner, std::string_view text, std::string_view caption, DWord type);

// The application object's title ("QbLog" for the tool).
void SetApplicationTitle(std::string_view title);
std::string ApplicationTitle();

// The application object's message loop, as far as the core needs it.
void ProcessMessages();
void TerminateApplication();
bool ApplicationTerminated();

}  // namespace qb::platform
