#pragma once
// Starting programs: ShellExecute(Ex), WinExec and the process handles they
// give. A document is opened through its association under HKEY_CLASSES_ROOT.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace qb::platform {

using HProcess = std::uintptr_t;  // 0 = none

namespace see {
constexpr DWord kMaskNoCloseProcess = 0x00000040;
constexpr DWord kMaskFlagNoUi = 0x00000400;
constexpr DWord kMaskNoAsync = 0x00000100;
}  // namespace see

// ShellExecute result codes (values of 32 or less are failures).
namespace se {
constexpr std::intptr_t kErrFnf = 2;
constexpr std::intptr_t kErrPnf = 3;
constexpr std::intptr_t kErrAccessDenied = 5;
constexpr std::intptr_t kErrOom = 8;
constexpr std::intptr_t kErrBadFormat = 11;
constexpr std::intptr_t kErrNoAssoc = 31;
constexpr std::intptr_t kSuccess = 42;  // any value above 32 means success
}  // namespace se

struct ShellExecuteInfo {
  DWord mask = 0;
  HWnd owner = 0;
  std::string verb;        // empty = default verb
  std::string file;
  std::string parameters;  // empty = none
  std::string directory;   // empty = none
  int show = win::kSwShowNormal;
  std::intptr_t instApp = 0;  // out: result code
  HProcess process = 0;       // out, with kMaskNoCloseProcess
};

[[nodiscard]] std::intptr_t ShellExecute(HWnd owner, std::string_view verb, std::string_view file,
                           std::string_view parameters, std::string_view directory,
                           int show);
// True on success; otherwise GetLastError() tells why.
[[nodiscard]] bool ShellExecuteEx(ShellExecuteInfo& info);
// WinExec: a result above 31 means the program was started.
[[nodiscard]] DWord WinExec(std::string_view commandLine, int show);

[[nodiscard]] bool GetExitCodeProcess(HProcess process, DWord* exitCode);
bool TerminateProcess(HProcess process, DWord exitCode);
// Waits up to the time-out (0xFFFFFFFF = forever); true when the process ended.
bool WaitForProcess(HProcess process, DWord milliseconds);
bool CloseProcessHandle(HProcess process);

// CommandLineToArgvW's splitting rules: the first token is the program name
// (quoted or up to the first blank), the rest follow the backslash-and-quote rules.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);
// The same rules for a parameter string alone (no program name in front).
std::vector<std::string> SplitArguments(std::string_view parameters);
// The inverse: quotes an argument where it needs it.
std::string QuoteArgument(std::string_view argument);

}  // namespace qb::platform
