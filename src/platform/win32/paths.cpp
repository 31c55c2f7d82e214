#include "platform/paths.h"

#include <filesystem>

#include "platform/win32/test_overrides.h"
#include "platform/win32/win32_internal.h"

namespace qb::platform {

// The database engine takes UTF-8 file names and opens them with the wide
// calls: the Windows path itself.
std::string NativeFileName(std::string_view windowsPath) { return std::string(windowsPath); }
std::string WindowsFileName(std::string_view nativeName) { return std::string(nativeName); }

std::string ExePath() {
  // Tests place the executable inside an install of their own; only a
  // process the test overrides reach (never an elevated installer) honours it.
  if (!win32::TestFolders().empty()) {
    std::wstring placed(32768, L'\0');
    DWORD n = ::GetEnvironmentVariableW(L"QB_EXE_PATH", placed.data(), static_cast<DWORD>(placed.size()));
    if (n > 0 && n < placed.size()) return win32::Narrow(std::wstring_view(placed.data(), n));
  }
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return win32::Narrow(std::wstring_view(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace qb::platform
