// The predefined root keys by name, the same on every backend.
#include "platform/registry.h"

#include "platform/text.h"

namespace qb::platform::reg {

HKey RootKeyFromName(std::string_view name) {
  struct Entry {
    std::string_view shortName, longName;
    HKey key;
  };
  static constexpr Entry kRoots[] = {
      {"HKCR", "HKEY_CLASSES_ROOT", kHKeyClassesRoot},
      {"HKCU", "HKEY_CURRENT_USER", kHKeyCurrentUser},
      {"HKLM", "HKEY_LOCAL_MACHINE", kHKeyLocalMachine},
  };
  for (const auto& e : kRoots)
    if (SameTextAscii(name, e.shortName) || SameTextAscii(name, e.longName)) return e.key;
  return 0;
}

std::string RootKeyName(HKey root) {
  switch (root) {
    case kHKeyClassesRoot: return "HKEY_CLASSES_ROOT";
    case kHKeyCurrentUser: return "HKEY_CURRENT_USER";
    case kHKeyLocalMachine: return "HKEY_LOCAL_MACHINE";
    default: return {};
  }
}

}  // namespace qb::platform::reg
