#include "platform/drives.h"

#include "platform/emulated/host.h"

namespace qb::platform {

Long WNetGetConnection(std::string_view localName, std::string* remoteName) {
  if (remoteName) remoteName->clear();
  const bool isDrive = localName.size() == 2 && localName[1] == ':' &&
                       ((localName[0] >= 'A' && localName[0] <= 'Z') ||
                        (localName[0] >= 'a' && localName[0] <= 'z'));
  if (!isDrive) return win::kErrorBadDevice;
  std::string remote = HostSetting(std::string("MappedDrive.") + localName[0]);
  if (remote.empty()) return win::kErrorNotConnected;
  if (remoteName) *remoteName = std::move(remote);
  return win::kErrorSuccess;
}

}  // namespace qb::platform
