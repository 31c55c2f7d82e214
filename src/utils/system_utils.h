#pragma once
// Windows version, shell folders, system names, starting programs and the
// plain message box.
#include <cstdint>
#include <string>

#include "platform/win_types.h"

namespace qb::utils {

using platform::HWnd;

bool IsWindowsVersion6();
bool IsWow64();

std::string GetCommonAppDataFolder();
std::string GetAppDataFolder();
std::string GetAppDataParentFolder();
std::string GetPersonalFolder();
std::string GetLocalComputerName();
std::string GetLoginUserName();

bool RunElevated(HWnd owner, const std::string& program, const std::string& parameters);
std::intptr_t OpenWithShell(const std::string& fileName, const std::string& folder, const std::string& parameters);
void KillProcessByName(const std::string& imageName, bool includeChildren);

// Modes: 1 Yes/No/Cancel, 2 Yes/No, anything else OK. Returns the pressed button
// (1 OK, 2 Cancel, 6 Yes, 7 No).
int ShowMessageBox(const std::string& message, const std::string& caption, int mode, HWnd owner = 0);
int ShowMessageBox(long long message, const std::string& caption, int mode, HWnd owner = 0);

}  // namespace qb::utils
