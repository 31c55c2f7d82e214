#pragma once
// The tool's own uninstall and profile-folder actions, and the two process
// helpers only they use.
#include <string>

namespace qb::app {

// Starts the program hidden and waits for it to end; false when it could not start.
bool RunAndWait(const std::string& AFileName, const std::string& AParams);
// Unregisters a COM library through regsvr32 when it loads and exports
// "DllRegisterServer"; every failure is swallowed.
void UnregisterLibrary(const std::string& AFileName);

void RemovePDFComponents();
void UninstallConverter();
void UninstallSuite();
void SetProfileAccess();

}  // namespace qb::app
