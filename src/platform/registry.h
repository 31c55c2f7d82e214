#pragma once
// The Windows registry, shaped like the Win32 calls it stands for.
//
// Names of keys and values are UTF-8 here; they are case-insensitive and
// case-preserving, compared as Windows compares them: upper-cased one UTF-16
// unit at a time, so "ß" matches itself but not "SS". Data are raw bytes with their exact type code, so a string
// value's bytes are UTF-16LE with a terminating NUL as Windows stores them.
// The tool is a 64-bit process: kKeyWow64_64Key is its own view.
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
constexpr DWord kRegDwordBigEndian = 5;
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
// Opening a key that the user may read but not write with any write right
// fails with kErrorAccessDenied; reading it still works.
[[nodiscard]] Long OpenKey(HKey root, std::string_view subKey, DWord access, HKey* result);
// Creates the key and its missing parents. *created (optional) tells whether it was new.
// The rights of the handle `root` do not count, as on Windows.
[[nodiscard]] Long CreateKey(HKey root, std::string_view subKey, DWord access, HKey* result,
               bool* created = nullptr);
Long CloseKey(HKey key);

// RegQueryValueEx: with data == nullptr only *type and *size are filled.
// When *size is too small the call fails with kErrorMoreData and sets *size to
// what is needed. type and size may be null (size only when data is null).
[[nodiscard]] Long QueryValue(HKey key, std::string_view name, DWord* type, std::uint8_t* data,
                DWord* size);
// Convenience form: the whole value.
[[nodiscard]] Long QueryValue(HKey key, std::string_view name, DWord* type, std::string* data);
[[nodiscard]] Long SetValue(HKey key, std::string_view name, DWord type, const void* data, DWord size);
[[nodiscard]] Long DeleteValue(HKey key, std::string_view name);

// Deletes one key; fails with kErrorAccessDenied while it has sub-keys.
[[nodiscard]] Long DeleteKey(HKey root, std::string_view subKey, DWord samDesired = 0);

// Sub-keys enumerate sorted by their upper-cased names, as Windows does;
// values each once, in no promised order (Windows: "values are not ordered").
[[nodiscard]] Long EnumKey(HKey key, DWord index, std::string* name);
[[nodiscard]] Long EnumValue(HKey key, DWord index, std::string* name, DWord* type = nullptr,
               std::string* data = nullptr);
[[nodiscard]] Long QueryInfoKey(HKey key, DWord* subKeys, DWord* values);

// RegFlushKey: the key's changes are on disk when it returns.
Long FlushKey(HKey key);

// "HKEY_LOCAL_MACHINE", "HKLM", ... to a root key; 0 when unknown.
HKey RootKeyFromName(std::string_view name);
std::string RootKeyName(HKey root);  // full name, e.g. "HKEY_CURRENT_USER"

}  // namespace qb::platform::reg
