/*
 * Tells what kind of drive a root path names and which network share a drive letter stands for.
 * For a drive letter GetDriveType takes the first answer it finds: a DriveTypes entry, a
 * MappedDrive setting, the fixed letters C and Z, then whether the root folder exists.
 * ForEachDriveType is the one parser of DriveTypes, so ValidDriveTypes accepts just the syntax
 * that GetDriveType reads. No state is kept here between calls.
 */
#include "platform/drives.h"

#include <filesystem>
#include <system_error>

#include "platform/emulated/host.h"
#include "platform/emulated/host_internal.h"
#include "platform/text.h"

namespace qb::platform {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct TypeName {
  std::string_view name;
  unsigned type;
};
constexpr TypeName kTypeNames[] = {
    {"removable", drive::kRemovable}, {"fixed", drive::kFixed},   {"remote", drive::kRemote},
    {"cdrom", drive::kCdRom},         {"ramdisk", drive::kRamDisk},
};

// Calls f(letter, type) for each "X=type" of a DriveTypes value; false when
// an entry is not one.
template <typename F>
bool ForEachDriveType(std::string_view value, F f) {
  if (value.empty()) return true;
  for (;;) {
    auto comma = value.find(',');
    std::string_view entry = value.substr(0, comma);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    // Three characters are the least that leave a type after "X=". An empty entry fails here too,
    // so "D=fixed," is refused for its trailing comma.
    if (entry.size() < 3 || !IsLetter(entry[0]) || entry[1] != '=') return false;
    bool known = false;
    for (const auto& t : kTypeNames) {
      if (SameTextAscii(entry.substr(2), t.name)) {
        // Runs before later entries are checked: "D=cdrom,E=tape" reports D and then returns
        // false.
        f(Upper(entry[0]), t.type);
        known = true;
      }
    }
    if (!known) return false;
    if (comma == std::string_view::npos) return true;
    value = value.substr(comma + 1);
  }
}

}  // namespace

namespace emu {
bool ValidDriveTypes(std::string_view value) {
  return ForEachDriveType(value, [](char, unsigned) {});
}
}  // namespace emu

unsigned GetDriveType(std::string_view root) {
  if (root.empty()) root = "C:\\";  // this host's processes all start on C:
  if (root.size() > 2 && (root[0] == '\\' || root[0] == '/') && (root[1] == '\\' || root[1] == '/')) {
    // \\server\share\ is a root; anything below it is not.
    std::string_view rest = root.substr(2);
    auto slash = rest.find_first_of("\\/");
    if (slash == std::string_view::npos || slash == 0) return drive::kNoRootDir;
    std::string_view share = rest.substr(slash + 1);
    auto end = share.find_first_of("\\/");
    if (share.empty() || end == 0 || (end != std::string_view::npos && end + 1 != share.size()))
      return drive::kNoRootDir;
    std::error_code ec;
    return std::filesystem::is_directory(ToHostPath(root), ec) ? drive::kRemote : drive::kNoRootDir;
  }
  // "X:\" (Windows also takes "X:" for the root).
  if (root.size() < 2 || !IsLetter(root[0]) || root[1] != ':' ||
      (root.size() == 3 && root[2] != '\\' && root[2] != '/') || root.size() > 3)
    return drive::kNoRootDir;
  const char letter = Upper(root[0]);
  unsigned declared = drive::kUnknown;
  // The result is dropped on purpose: entries ahead of a malformed one still count. When a letter
  // is listed twice, the last entry wins.
  static_cast<void>(ForEachDriveType(HostSetting("DriveTypes"), [&](char l, unsigned type) {
    if (l == letter) declared = type;
  }));
  if (declared != drive::kUnknown) return declared;
  if (!HostSetting(std::string("MappedDrive.") + letter).empty()) return drive::kRemote;
  // These two are fixed without a look at the disk; other letters need an existing folder.
  if (letter == 'C' || letter == 'Z') return drive::kFixed;
  std::error_code ec;
  return std::filesystem::is_directory(ToHostPath(std::string(1, letter) + ":\\"), ec) ? drive::kFixed
                                                                                      : drive::kNoRootDir;
}

Long WNetGetConnection(std::string_view localName, std::string* remoteName) {
  // Cleared before any check, so a failed call leaves an empty name rather than an old one.
  if (remoteName) remoteName->clear();
  const bool isDrive = localName.size() == 2 && localName[1] == ':' &&
                       ((localName[0] >= 'A' && localName[0] <= 'Z') ||
                        (localName[0] >= 'a' && localName[0] <= 'z'));
  // Only the bare "X:" form passes; "X:\" is a bad device here, though GetDriveType takes it.
  if (!isDrive) return win::kErrorBadDevice;
  std::string remote = HostSetting(std::string("MappedDrive.") + localName[0]);
  if (remote.empty()) return win::kErrorNotConnected;
  if (remoteName) *remoteName = std::move(remote);
  return win::kErrorSuccess;
}

}  // namespace qb::platform
