#pragma once
// Dynamic-link libraries as far as the suite uses them: load one, ask whether
// it exports an entry point, call its registration entry points, free it.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace qb::platform {

using HModule = std::uintptr_t;  // 0 = none
using HResult = std::int32_t;

namespace hr {
constexpr HResult kSOk = 0;
constexpr HResult kSFalse = 1;
constexpr HResult kEFail = static_cast<HResult>(0x80004005);
// HRESULT_FROM_WIN32.
constexpr HResult FromWin32(Long error) {
  return error <= 0 ? static_cast<HResult>(error)
                    : static_cast<HResult>((static_cast<std::uint32_t>(error) & 0xFFFF) | 0x80070000u);
}
constexpr bool Failed(HResult value) { return value < 0; }
}  // namespace hr

namespace win {
constexpr Long kErrorModNotFound = 126;
constexpr Long kErrorProcNotFound = 127;
constexpr Long kErrorBadExeFormat = 193;
}  // namespace win

// LoadLibrary: a path without a folder is searched in the executable's folder,
// then C:\Windows\System32 and C:\Windows. Loading the same library again
// gives the same handle and counts one more reference. 0 on failure, with
// GetLastError telling why (ERROR_MOD_NOT_FOUND, ERROR_BAD_EXE_FORMAT).
[[nodiscard]] HModule LoadLibrary(std::string_view fileName);
// Drops one reference; the library is unloaded with the last one.
bool FreeLibrary(HModule module);
// Whether GetProcAddress would find the entry point (names are exact, as there).
bool LibraryExports(HModule module, std::string_view entryPoint);
// The address of an exported function (GetProcAddress), to be cast to its
// real type and called through a table of functions; nullptr when it is not
// exported. The emulated host's libraries are declarations without code, so
// there it is always nullptr (ERROR_PROC_NOT_FOUND).
using LibraryProc = void (*)();
LibraryProc LibraryProcAddress(HModule module, std::string_view entryPoint);
// The loaded library's full Windows path (GetModuleFileName); empty when invalid.
std::string LibraryFileName(HModule module);
// Calls an exported entry point of the STDAPI HRESULT (void) kind, such as
// DllRegisterServer, DllUnregisterServer or DllCanUnloadNow. An entry point
// that is not exported, or an invalid handle, gives E_FAIL-style failure
// without calling anything (check LibraryExports first).
[[nodiscard]] HResult CallLibraryEntryPoint(HModule module, std::string_view entryPoint);

}  // namespace qb::platform
