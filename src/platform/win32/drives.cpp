#include "platform/drives.h"

#include "platform/win32/win32_internal.h"

namespace qb::platform {

unsigned GetDriveType(std::string_view rootPathName) {
  if (rootPathName.empty()) return ::GetDriveTypeW(nullptr);
  return ::GetDriveTypeW(win32::WidePath(rootPathName).c_str());
}

Long WNetGetConnection(std::string_view localName, std::string* remoteName) {
  std::wstring local = win32::Wide(localName);
  std::wstring remote(MAX_PATH, L'\0');
  DWORD n = MAX_PATH;
  DWORD rc = ::WNetGetConnectionW(local.c_str(), remote.data(), &n);
  if (rc == ERROR_MORE_DATA) {
    remote.resize(n);
    rc = ::WNetGetConnectionW(local.c_str(), remote.data(), &n);
  }
  if (rc == NO_ERROR && remoteName) *remoteName = win32::Narrow(remote.c_str());
  return static_cast<Long>(rc);
}

}  // namespace qb::platform
