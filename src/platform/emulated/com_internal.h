#pragma once
// Shared by the emulated libraries, automation servers and regsvr32.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"
#include "platform/library.h"

namespace qb::platform::emu {

// A library declaration as library.h describes it.
struct LibraryDeclaration {
  int bitness = 0;
  std::vector<std::string> exports;
  std::string serves;        // emulated automation class, may be empty
  std::string registryText;  // from the regedit header on; empty when none
  bool Exports(std::string_view entryPoint) const;
};

// Reads the declaration of a library file whatever its width. False with
// ERROR_MOD_NOT_FOUND when the file is missing, ERROR_BAD_EXE_FORMAT when it
// is no declaration.
bool ReadLibraryDeclaration(std::string_view windowsPath, LibraryDeclaration* declaration, Long* error);
// The library search order of LoadLibrary for a name without a folder.
std::string ResolveLibraryPath(std::string_view fileName);
// What the library's DllRegisterServer (unregister = false) or
// DllUnregisterServer does to the registry.
HResult ApplyLibraryRegistration(const LibraryDeclaration& declaration, std::string_view modulePath,
                                 bool unregister);
// The emulated class a loaded library serves (empty when none).
std::string LibraryServes(HModule module);

// Emulated automation classes, by the name a library "Serves".
using ClassFactory = std::function<OleObject()>;
void RegisterEmulatedClass(std::string_view name, ClassFactory factory);

// Built-in local servers (programs that register their class themselves),
// keyed by CLSID. getActive answers the running instance or raises.
struct LocalServer {
  ClassFactory create;
  ClassFactory getActive;
};
void RegisterLocalServer(std::string_view clsid, LocalServer server);

// The servers emulated on this host (called once before the first lookup).
void RegisterOutlookServer();
void RegisterSecurityManagerClass();

// An automation object without type information: properties are kept as set.
OleObject NewPlainAutomationObject();

// Member names compare ignoring ASCII letter case, as IDispatch does.
bool SameMember(std::string_view a, std::string_view b);
[[noreturn]] void ThrowUnknownName();
void CheckArgCount(const std::vector<OleVariant>& args, std::size_t count);

// The emulated regsvr32.
DWord Regsvr32Main(const std::vector<std::string>& args);

}  // namespace qb::platform::emu
