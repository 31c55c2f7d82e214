#pragma once
// The Windows registry, shaped like the Win32 calls it stands for.
//
// Names of keys and values are UTF-8 here; they are case-insensitive and
// case-preserving. Data are raw bytes with their exact type code, so a string
// value's bytes are UTF-16LE with a terminating NUL as Windows stores them.
// The tool is a 64-bit process: the 64-bit view flag changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace qb::platform::win {
// The hive's file cannot be read whole (ERROR_REGISTRY_CORRUPT), or written
// (ERROR_REGISTRY_IO_FAILED).
constexpr Long kErrorRegistryCorrupt = 1015;
constexpr Long kErrorRegistryIoFailed = 1016;
}  // namespace qb::platform::win

namespace qb::platform::reg {

// Root keys and open keys share one handle type, as HKEY does.
using HKey = std::uintptr_t;
// The predefined keys carry Windows' own handle values:
// (HKEY)(ULONG_PTR)(LONG)0x8000000n, so sign-extended in a 64-bit process.
constexpr HKey PredefinedKey(std::uint32_t value) {
  return static_cast<HKey>(static_cast<std::intptr_t>(static_cast<std::int32_t>(value)));
}
constexpr HKey kHKeyClassesRoot = PredefinedKey(0x80000000u);
constexpr HKey kHKeyCurrentUser = PredefinedKey(0x80000001u);
constexpr HKey kHKeyLocalMachine = PredefinedKey(0x80000002u);

// Access rights.
constexpr DWord kKeyQueryValue = 0x0001;
constexpr DWord kKeySetValue = 0x0002;
constexpr DWord kKeyCreateSubKey = 0x0004;
constexpr DWord kKeyEnumerateSubKeys = 0x0008;
constexpr DWord kKeyWow64_64Key = 0x0100;
constexpr DWord kKeyWow64_32Key = 0x0200;
constexpr DWord kKeyRead = 0x20019;
constexpr DWord kKeyWrite = 0x20006;
constexpr DWord kKeyAllAccess = 0xF003F;

// Value types.
constexpr DWord kRegNone = 0;
constexpr DWord kRegSz = 1;
constexpr DWord kRegExpandSz = 2;
constexpr DWord kRegBinary = 3;
constexpr DWord kRegDword = 4;
constexpr DWord kRegMultiSz = 7;
constexpr DWord kRegQword = 11;

// Windows' limits on names, in UTF-16 code units. Names must be valid UTF-8:
// anything else is refused with kErrorInvalidParameter (Windows names are
// UTF-16, so there is no such name to store).
constexpr std::size_t kMaxKeyNameLength = 255;  // each component of a key path
constexpr std::size_t kMaxValueNameLength = 16383;

// Every call returns a system error code (win::kErrorSuccess on success).
// Handles carry the rights they were opened with, checked as Win32 does
// (KEY_QUERY_VALUE to read values, KEY_SET_VALUE to change them, ...).
// Opening a key that exists but is protected with any write right fails with
// kErrorAccessDenied; reading it still works.
Long OpenKey(HKey root, std::string_view subKey, DWord access, HKey* result);
// Creates the key and its missing parents. *created (optional) tells whether it was new.
Long CreateKey(HKey root, std::string_view subKey, DWord access, HKey* result,
               bool* created = nullptr);
Long CloseKey(HKey key);

// RegQueryValueEx: with data == nullptr only *type and *size are filled.
// When *size is too small the call fails with kErrorMoreData and sets *size to
// what is needed. type and size may be null (size only when data is null).
Long QueryValue(HKey key, std::string_view name, DWord* type, std::uint8_t* data,
                DWord* size);
// Convenience form: the whole value.
Long QueryValue(HKey key, std::string_view name, DWord* type, std::string* data);
Long SetValue(HKey key, std::string_view name, DWord type, const void* data, DWord size);
Long DeleteValue(HKey key, std::string_view name);

// Deletes one key; fails with kErrorAccessDenied while it has sub-keys.
Long DeleteKey(HKey root, std::string_view subKey, DWord samDesired = 0);

// Sub-keys enumerate sorted ignoring case, as Windows does; values in the
// order they were created.
Long EnumKey(HKey key, DWord index, std::string* name);
Long EnumValue(HKey key, DWord index, std::string* name, DWord* type = nullptr,
               std::string* data = nullptr);
Long QueryInfoKey(HKey key, DWord* subKeys, DWord* values);

// RegFlushKey: writes are already durable on the emulated host.
Long FlushKey(HKey key);

// Emulation-only: marks a key (and everything below it) as impossible to
// write for the suite, so tests can reach the "cannot be written" paths.
Long SetKeyReadOnly(HKey root, std::string_view subKey, bool readOnly);

// Emulation-only: the hives' files. A hive whose file cannot be read whole
// (bytes that are not valid text, a line the reader cannot place, a file cut
// short) is neither read nor written: every call on it fails with
// kErrorRegistryCorrupt until it is repaired.
// Success when the hive of a root key loaded whole; otherwise *problem names
// the file, the line and what is wrong.
Long CheckHive(HKey root, std::string* problem);

struct HiveRepair {
  std::string file;        // the hive's file
  std::string savedCopy;   // the damaged original, kept under a name of its own
  std::vector<std::string> dropped;  // "line N: what" for each part that could not be read
  std::size_t keys = 0, values = 0;  // what the repaired hive holds
};
// Keeps every value that can be read from a damaged hive, saves the original
// beside it (never over an earlier copy) and writes the rest back. Nothing to
// do (success, empty report) for a hive that loads whole.
Long RepairHive(HKey root, HiveRepair* report);

// One key block of a registry text, for Import.
struct ImportValue {
  std::string name;
  bool remove = false;
  DWord type = 0;
  std::string data;
};
struct ImportKey {
  HKey root = 0;
  std::string subKey;
  bool remove = false;  // the key with everything below it
  std::vector<ImportValue> values;
  std::size_t line = 0;  // for messages
};
// Applies the blocks in order, each hive in one atomic replacement of its
// file: when anything is refused (a protected key, a bad name, a damaged
// hive) nothing changes, and *problem (optional) says what and where.
Long Import(const std::vector<ImportKey>& keys, std::string* problem = nullptr);

// "HKEY_LOCAL_MACHINE", "HKLM", ... to a root key; 0 when unknown.
HKey RootKeyFromName(std::string_view name);
std::string RootKeyName(HKey root);  // full name, e.g. "HKEY_CURRENT_USER"

}  // namespace qb::platform::reg
