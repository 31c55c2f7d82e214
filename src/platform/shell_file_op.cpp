// Shell path lists, the same on every backend.
#include "platform/shell_file_op.h"

namespace qb::platform {

std::string MakeShellPathList(const std::vector<std::string>& paths) {
  std::string list;
  for (const auto& p : paths) {
    list += p;
    list.push_back('\0');
  }
  list.push_back('\0');
  if (paths.empty()) list.push_back('\0');
  return list;
}

std::vector<std::string> SplitShellPathList(std::string_view list) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < list.size()) {
    auto nul = list.find('\0', start);
    if (nul == std::string_view::npos) nul = list.size();
    if (nul == start) break;  // the closing NUL
    paths.emplace_back(list.substr(start, nul - start));
    start = nul + 1;
  }
  return paths;
}

}  // namespace qb::platform
