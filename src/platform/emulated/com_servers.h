#pragma once
// Emulated automation servers (local servers, "LocalServer32") on the
// emulated host, as qbenv and tests set them up.
//
// A server program is a file whose first field declares it:
//
//   EmulatedServer: OmniPage18
//   Starts: no
//
// "Starts: no" makes the program end before it registers its class object,
// so creating the class fails with CO_E_SERVER_EXEC_FAILURE, as for a
// product whose server is broken. Any other existing program starts and
// serves plain automation objects; a missing one fails the same way.
#include <string>
#include <string_view>

namespace qb::platform::emu {

// Where RegisterAutomationServer puts the server programs.
inline constexpr char kEmulatedServersDir[] = "C:\\Program Files\\Emulated Servers";

// Registers the class: HKCR\<progId>\CLSID, HKCR\CLSID\{clsid}\LocalServer32
// naming the program kEmulatedServersDir\<progId>.exe, which is written with
// the declaration above. The class id is derived from the program
// identifier, so registering again replaces the same entries. False when
// the registry or the file could not be written.
bool RegisterAutomationServer(std::string_view progId, bool starts, std::string* clsid = nullptr);
// Removes both keys and the program; true when nothing of it is left.
bool UnregisterAutomationServer(std::string_view progId);

// Whether the server program at this host path starts (see above).
bool ServerProgramStarts(const std::string& hostPath);

}  // namespace qb::platform::emu
