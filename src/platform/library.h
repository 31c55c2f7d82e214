#pragma once
// Dynamic-link libraries as far as the suite uses them: load one, ask whether
// it exports an entry point, call its registration entry points, free it.
//
// On the emulated host a library is a text file that declares what the real
// library would export and register. Declaration format (UTF-8, or any
// encoding a .reg file may have):
//
//   ; comments start with ";" or "#"
//   EmulatedLibrary: 64
//   Exports: DllRegisterServer, DllUnregisterServer, DllGetClassObject
//   Serves: OutlookSecurityManager
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CLASSES_ROOT\CLSID\{...}]
//   @="Some class"
//
//   [HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32]
//   @="%MODULE%"
//
// - "EmulatedLibrary" must be the first field; its value is the processor
//   width the library was built for (32 or 64). The tool is a 64-bit process:
//   a 32-bit library, or a file that is no such declaration, does not load
//   (ERROR_BAD_EXE_FORMAT), as a foreign DLL would not.
// - "Exports": the entry points, separated by commas or blanks.
// - "Serves" (optional): the emulated automation class the library's class
//   objects create (see com.h); a library that exports DllGetClassObject
//   without it serves plain automation objects.
// - From the "Windows Registry Editor Version 5.00" line on, the registry
//   entries in regedit's export format. DllRegisterServer writes them
//   ("%MODULE%" in a string value stands for the library's own Windows path);
//   DllUnregisterServer deletes, with all their sub-keys, the declared keys
//   that have no declared key above them. So declaring "[...\CLSID\{guid}]"
//   and "[...\CLSID\{guid}\InprocServer32]" removes "{guid}" whole.
//   The emulated registry has one view: a 32-bit library declares its keys
//   where its 32-bit registration would put them.
//
// A COM add-in of Outlook declares, for example:
//   [HKEY_CLASSES_ROOT\My.Addin\CLSID]                 @="{guid}"
//   [HKEY_CLASSES_ROOT\CLSID\{guid}\InprocServer32]    @="%MODULE%"
//   [HKEY_CURRENT_USER\Software\Microsoft\Office\Outlook\Addins\My.Addin]
//   "FriendlyName"="My add-in"   "LoadBehavior"=dword:00000003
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
// GetLastLibraryError telling why (ERROR_MOD_NOT_FOUND, ERROR_BAD_EXE_FORMAT).
HModule LoadLibrary(std::string_view fileName);
// Drops one reference; the library is unloaded with the last one.
bool FreeLibrary(HModule module);
// Whether GetProcAddress would find the entry point (names are exact, as there).
bool LibraryExports(HModule module, std::string_view entryPoint);
// The loaded library's full Windows path (GetModuleFileName); empty when invalid.
std::string LibraryFileName(HModule module);
// Calls an exported entry point of the STDAPI HRESULT (void) kind, such as
// DllRegisterServer, DllUnregisterServer or DllCanUnloadNow. An entry point
// that is not exported, or an invalid handle, gives E_FAIL-style failure
// without calling anything (check LibraryExports first).
HResult CallLibraryEntryPoint(HModule module, std::string_view entryPoint);
DWord GetLastLibraryError();

}  // namespace qb::platform
