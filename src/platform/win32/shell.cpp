// Starting programs through the shell and CreateProcess.
#include "platform/shell.h"

#include "platform/win32/test_overrides.h"
#include "platform/win32/win32_internal.h"

namespace qb::platform {
namespace {

using win32::Wide;

// Empty texts are the NULL pointers the shell expects.
const wchar_t* OrNull(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

HANDLE P(HProcess process) { return reinterpret_cast<HANDLE>(process); }

}  // namespace

std::intptr_t ShellExecute(HWnd owner, std::string_view verb, std::string_view file, std::string_view parameters,
                           std::string_view directory, int show) {
  win32::ApplyTestOverrides();
  std::wstring v = Wide(verb), f = Wide(file), p = Wide(parameters), d = Wide(directory);
  HINSTANCE result = ::ShellExecuteW(win32::ToHwnd(owner),
                                     OrNull(v), f.c_str(), OrNull(p), OrNull(d), show);
  return reinterpret_cast<std::intptr_t>(result);
}

bool ShellExecuteEx(ShellExecuteInfo& info) {
  win32::ApplyTestOverrides();
  std::wstring v = Wide(info.verb), f = Wide(info.file), p = Wide(info.parameters), d = Wide(info.directory);
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  sei.fMask = info.mask;
  sei.hwnd = win32::ToHwnd(info.owner);
  sei.lpVerb = OrNull(v);
  sei.lpFile = f.c_str();
  sei.lpParameters = OrNull(p);
  sei.lpDirectory = OrNull(d);
  sei.nShow = info.show;
  BOOL ok = ::ShellExecuteExW(&sei);
  info.instApp = reinterpret_cast<std::intptr_t>(sei.hInstApp);
  info.process = reinterpret_cast<HProcess>(sei.hProcess);
  return ok != FALSE;
}

// WinExec through CreateProcessW, so the command line stays Unicode; the
// result follows WinExec (above 31 when started, else the error code).
DWord WinExec(std::string_view commandLine, int show) {
  std::wstring line = Wide(commandLine);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_BAD_FORMAT ? error : 0;
  }
  // WinExec returns once the program has started taking input.
  ::WaitForInputIdle(pi.hProcess, 30000);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return 33;
}

// The thread's one last-error slot, as every call of the backend leaves it.
DWord GetLastError() { return ::GetLastError(); }
void SetLastError(DWord error) { ::SetLastError(error); }

bool GetExitCodeProcess(HProcess process, DWord* exitCode) {
  DWORD code = 0;
  if (!::GetExitCodeProcess(P(process), &code)) return false;
  if (exitCode) *exitCode = code;
  return true;
}

bool TerminateProcess(HProcess process, DWord exitCode) { return ::TerminateProcess(P(process), exitCode) != FALSE; }

bool WaitForProcess(HProcess process, DWord milliseconds) {
  return ::WaitForSingleObject(P(process), milliseconds) == WAIT_OBJECT_0;
}

bool CloseProcessHandle(HProcess process) { return ::CloseHandle(P(process)) != FALSE; }

}  // namespace qb::platform
