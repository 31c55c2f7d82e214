// The shell's file operation itself.
#include "platform/shell_file_op.h"

#include "platform/win32/win32_internal.h"

namespace qb::platform {
namespace {

// A list as the shell takes it: each name ended by a NUL, one more at the end.
std::wstring WideList(std::string_view list) {
  std::wstring out = win32::Wide(list);
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  while (out.size() < 2 || out[out.size() - 1] != L'\0' || out[out.size() - 2] != L'\0') out.push_back(L'\0');
  return out;
}

}  // namespace

int SHFileOperation(ShFileOpStruct& op) {
  std::wstring from = WideList(op.from);
  std::wstring to = op.to.empty() ? std::wstring() : WideList(op.to);
  std::wstring title = win32::Wide(op.progressTitle);
  SHFILEOPSTRUCTW s{};
  s.hwnd = win32::ToHwnd(op.hwnd);
  s.wFunc = op.func;
  s.pFrom = from.c_str();
  s.pTo = to.empty() ? nullptr : to.c_str();
  s.fFlags = op.flags;
  s.lpszProgressTitle = title.empty() ? nullptr : title.c_str();
  int rc = ::SHFileOperationW(&s);
  op.anyOperationsAborted = s.fAnyOperationsAborted != FALSE;
  return rc;
}

}  // namespace qb::platform
