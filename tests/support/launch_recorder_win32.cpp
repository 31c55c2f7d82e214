// qblaunchrecorder: stands in, on Windows, for a program the suite starts (the
// indexer, a document type's program). It appends how it was started to the
// file QB_LAUNCH_LOG names, in the emulated host's launch log format, and
// ends: api "Started", no verb (a started program cannot know it), its own
// path, its command line after the program name, its working folder and the
// show command it was given.
#include <string>

#include "platform/shared/launch_log.h"
#include "platform/win32/windows_sdk.h"

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The command line after the program's name, as the program parses it.
std::wstring Parameters() {
  const wchar_t* p = ::GetCommandLineW();
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

}  // namespace

int wmain() {
  wchar_t log[32768];
  const DWORD n = ::GetEnvironmentVariableW(L"QB_LAUNCH_LOG", log, 32768);
  if (n == 0 || n >= 32768) return 2;
  std::wstring self(32768, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  std::wstring folder(32768, L'\0');
  folder.resize(::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  ::GetStartupInfoW(&si);
  const int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWDEFAULT;
  qb::platform::shared::LaunchRecord started;
  started.api = "Started";
  started.file = Utf8(self);
  started.parameters = Utf8(Parameters());
  started.directory = Utf8(folder);
  started.show = show;
  const std::string record = qb::platform::shared::LaunchLogLine(started);
  HANDLE file = ::CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  ::CloseHandle(file);
  return ok ? 0 : 1;
}
