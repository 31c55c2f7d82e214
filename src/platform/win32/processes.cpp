// The system's own process table.
#include "platform/processes.h"

#include "platform/win32/win32_internal.h"

namespace qb::platform {

using win32::HandleGuard;

std::vector<ProcessInfo> EnumProcesses() {
  std::vector<ProcessInfo> out;
  HandleGuard snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return out;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = ::Process32FirstW(snapshot.get(), &entry); ok; ok = ::Process32NextW(snapshot.get(), &entry)) {
    ProcessInfo info;
    info.pid = entry.th32ProcessID;
    info.parentPid = entry.th32ParentProcessID;
    // The full image path where the process may be asked, else its file name.
    HandleGuard process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    wchar_t path[MAX_PATH * 4];
    DWORD n = MAX_PATH * 4;
    if (process.valid() && ::QueryFullProcessImageNameW(process.get(), 0, path, &n))
      info.imagePath = win32::Narrow(std::wstring_view(path, n));
    else
      info.imagePath = win32::Narrow(entry.szExeFile);
    out.push_back(std::move(info));
  }
  return out;
}

bool TerminateProcessById(DWord pid, DWord exitCode) {
  HandleGuard process(::OpenProcess(PROCESS_TERMINATE, FALSE, pid));
  return process.valid() && ::TerminateProcess(process.get(), exitCode);
}

std::optional<DWord> QueryProcessExitCode(DWord pid) {
  HandleGuard process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  DWORD code = 0;
  if (!process.valid() || !::GetExitCodeProcess(process.get(), &code)) return std::nullopt;
  return code;
}

}  // namespace qb::platform
