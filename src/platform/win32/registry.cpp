// The registry through the wide Reg* calls. Handles are HKEY values; the
// predefined roots carry the same numbers as the SDK's.
#include "platform/registry.h"

#include <mutex>
#include <vector>

#include "platform/text.h"
#include "platform/win32/test_overrides.h"
#include "platform/win32/win32_internal.h"

namespace qb::platform::reg {
namespace {

using win32::Narrow;
using win32::Wide;

HKEY H(HKey key) { return reinterpret_cast<HKEY>(key); }

// Windows accepts both slashes in nothing but backslash-separated key names;
// the suite only ever uses backslashes, so names pass unchanged.
std::wstring KeyName(std::string_view subKey) { return Wide(subKey); }

// Names reach Windows only when they are UTF-8 within its limits: a name that
// is not would arrive with U+FFFD in it, and name another key or value.
bool ValidKeyPath(std::string_view subKey) {
  if (!IsValidUtf8(subKey)) return false;
  std::size_t start = 0;
  while (start <= subKey.size()) {
    std::size_t end = subKey.find('\\', start);
    if (end == subKey.npos) end = subKey.size();
    if (Utf16Length(subKey.substr(start, end - start)) > kMaxKeyNameLength) return false;
    start = end + 1;
  }
  return true;
}

bool ValidValueName(std::string_view name) {
  return IsValidUtf8(name) && Utf16Length(name) <= kMaxValueNameLength;
}

}  // namespace

Long OpenKey(HKey root, std::string_view subKey, DWord access, HKey* result) {
  if (!result) return win::kErrorInvalidParameter;
  *result = 0;
  // No key can have a name beyond the limits: not found, as the emulated host says.
  if (!IsValidUtf8(subKey)) return win::kErrorInvalidParameter;
  if (!ValidKeyPath(subKey)) return win::kErrorFileNotFound;
  win32::ApplyTestOverrides();
  HKEY h = nullptr;
  LSTATUS rc = ::RegOpenKeyExW(H(root), KeyName(subKey).c_str(), 0, access, &h);
  *result = rc == ERROR_SUCCESS ? reinterpret_cast<HKey>(h) : 0;
  return rc;
}

Long CreateKey(HKey root, std::string_view subKey, DWord access, HKey* result, bool* created) {
  if (!result) return win::kErrorInvalidParameter;
  *result = 0;
  if (created) *created = false;
  if (!ValidKeyPath(subKey)) return win::kErrorInvalidParameter;
  win32::ApplyTestOverrides();
  HKEY h = nullptr;
  DWORD disposition = 0;
  LSTATUS rc = ::RegCreateKeyExW(H(root), KeyName(subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 access, nullptr, &h, &disposition);
  *result = rc == ERROR_SUCCESS ? reinterpret_cast<HKey>(h) : 0;
  if (created) *created = rc == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
  return rc;
}

Long CloseKey(HKey key) { return ::RegCloseKey(H(key)); }

Long QueryValue(HKey key, std::string_view name, DWord* type, std::uint8_t* data, DWord* size) {
  if ((data && !size) || !IsValidUtf8(name)) return win::kErrorInvalidParameter;
  DWORD t = 0;
  DWORD n = size ? *size : 0;
  LSTATUS rc = ::RegQueryValueExW(H(key), Wide(name).c_str(), nullptr, &t, data, size ? &n : nullptr);
  if (type && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)) *type = t;
  if (size && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)) *size = n;
  return rc;
}

Long QueryValue(HKey key, std::string_view name, DWord* type, std::string* data) {
  if (!IsValidUtf8(name)) return win::kErrorInvalidParameter;
  std::wstring wname = Wide(name);
  DWORD t = 0, n = 0;
  LSTATUS rc = ::RegQueryValueExW(H(key), wname.c_str(), nullptr, &t, nullptr, &n);
  std::string bytes;
  // The value may grow between the two calls; ask again until it fits.
  while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
    bytes.resize(n);
    DWORD got = n;
    rc = ::RegQueryValueExW(H(key), wname.c_str(), nullptr, &t,
                            reinterpret_cast<BYTE*>(bytes.data()), &got);
    if (rc == ERROR_SUCCESS) {
      bytes.resize(got);
      break;
    }
    if (rc != ERROR_MORE_DATA) break;
    n = got > n ? got : n * 2 + 16;
  }
  if (rc != ERROR_SUCCESS) return rc;
  if (type) *type = t;
  if (data) *data = std::move(bytes);
  return rc;
}

Long SetValue(HKey key, std::string_view name, DWord type, const void* data, DWord size) {
  if ((size && !data) || !ValidValueName(name)) return win::kErrorInvalidParameter;
  return ::RegSetValueExW(H(key), Wide(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
}

Long DeleteValue(HKey key, std::string_view name) {
  if (!IsValidUtf8(name)) return win::kErrorInvalidParameter;
  return ::RegDeleteValueW(H(key), Wide(name).c_str());
}

Long DeleteKey(HKey root, std::string_view subKey, DWord samDesired) {
  if (!IsValidUtf8(subKey)) return win::kErrorInvalidParameter;
  win32::ApplyTestOverrides();
  // An empty name would delete the key the handle names; Windows refuses a
  // predefined root, and so does the emulated host for every key.
  if (subKey.empty()) return win::kErrorAccessDenied;
  return ::RegDeleteKeyExW(H(root), KeyName(subKey).c_str(), samDesired & (KEY_WOW64_64KEY | KEY_WOW64_32KEY), 0);
}

Long EnumKey(HKey key, DWord index, std::string* name) {
  // Key names are at most 255 characters.
  wchar_t buffer[256];
  DWORD n = 256;
  LSTATUS rc = ::RegEnumKeyExW(H(key), index, buffer, &n, nullptr, nullptr, nullptr, nullptr);
  if (rc == ERROR_SUCCESS && name) *name = Narrow(std::wstring_view(buffer, n));
  return rc;
}

Long EnumValue(HKey key, DWord index, std::string* name, DWord* type, std::string* data) {
  DWORD maxName = 0, maxData = 0;
  LSTATUS rc = ::RegQueryInfoKeyW(H(key), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                                  &maxData, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::wstring wname(maxName + 1, L'\0');
    std::string bytes(maxData, '\0');
    DWORD n = maxName + 1, size = maxData, t = 0;
    rc = ::RegEnumValueW(H(key), index, wname.data(), &n, nullptr, &t,
                         data ? reinterpret_cast<BYTE*>(bytes.data()) : nullptr, data ? &size : nullptr);
    if (rc == ERROR_MORE_DATA) {  // changed meanwhile
      maxName = maxName * 2 + 16;
      maxData = (data && size > maxData) ? size : maxData * 2 + 16;
      continue;
    }
    if (rc != ERROR_SUCCESS) return rc;
    if (name) *name = Narrow(std::wstring_view(wname.data(), n));
    if (type) *type = t;
    if (data) {
      bytes.resize(size);
      *data = std::move(bytes);
    }
    return rc;
  }
  return rc;
}

Long QueryInfoKey(HKey key, DWord* subKeys, DWord* values) {
  DWORD k = 0, v = 0;
  LSTATUS rc = ::RegQueryInfoKeyW(H(key), nullptr, nullptr, nullptr, &k, nullptr, nullptr, &v, nullptr, nullptr,
                                  nullptr, nullptr);
  if (rc == ERROR_SUCCESS) {
    if (subKeys) *subKeys = k;
    if (values) *values = v;
  }
  return rc;
}

Long FlushKey(HKey key) { return ::RegFlushKey(H(key)); }

}  // namespace qb::platform::reg
