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

std::string MakeShellPathList(const std::vector<std::string>& paths) {
  std::string out;
  for (const auto& p : paths) {
    out += p;
    out.push_back('\0');
  }
  out.push_back('\0');
  if (paths.empty()) out.push_back('\0');
  return out;
}

std::vector<std::string> SplitShellPathList(std::string_view list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find('\0', start);
    if (end == std::string_view::npos) end = list.size();
    if (end == start) break;
    out.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace qb::platform
