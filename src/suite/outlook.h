#pragma once
// The suite's Outlook add-in and converter libraries: registration with the
// system's registration server, Outlook's presence and bitness, the add-in's
// connection inside Outlook, and Outlook's security warnings.
#include <string>

namespace qb::suite {

inline constexpr char kAddinFileName[] = "QuillboxAddin.dll";
inline constexpr char kAddinProgId[] = "QuillboxAddin.CoQuillboxAddin";
inline constexpr char kConverterFileName[] = "Allverter.dll";

// Cached for the process's life (dropped when the host is reset).
bool IsOutlook64Bit();
bool IsOutlookInstalled();

// The add-in library for the detected bitness, in the Main folder.
std::string GetAddinFileName();
// The converter library beside the running executable.
std::string GetConverterFileName();
bool AddinFileExists();

// 1 connected, 0 known but not connected, -1 Outlook or the add-in did not answer.
int GetAddinConnectState();
// 1 or 0 (the state set) on success, -1 on failure.
int SetAddinConnected(bool AOn);

// True when the registration server ran and succeeded; RegisterAddin also
// needs Outlook to know the add-in afterwards. With AShowMsg the outcome is
// shown in a message box.
bool RegisterAddin(bool AShowMsg);
bool UnregisterAddin(bool AShowMsg);
bool RegisterConverter(bool AShowMsg);
bool UnregisterConverter(bool AShowMsg);

// Switches the running Outlook's security prompts off (true) or on (false);
// does nothing when Outlook is not running or the security component fails.
void SetOutlookWarnings(bool ADisable);

// Forgets the cached Outlook answers.
void ResetOutlookCaches();

}  // namespace qb::suite
