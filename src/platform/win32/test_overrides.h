#pragma once
// Keeps tests off the real user's data on a real Windows machine, the way
// Chromium's RegistryOverrideManager does: the predefined registry roots of
// the process are redirected (RegOverridePredefKey) into keys below
// HKEY_CURRENT_USER\Software\QbTests, and the special folders into a test
// folder.
//
// A test program sets them for itself (SetTestOverrides) and hands them to
// the programs it starts through the environment: QB_TEST_REGISTRY (the key
// below HKEY_CURRENT_USER holding HKLM, HKCU and HKCR) and QB_TEST_FOLDERS
// (the folder holding the special folders). An elevated process ignores the
// environment, so they can never redirect what an installer does (except
// under Wine, where every process is elevated and nothing is real).
#include <string>
#include <string_view>

namespace qb::platform::win32 {

inline constexpr char kTestRegistryVariable[] = "QB_TEST_REGISTRY";
inline constexpr char kTestFoldersVariable[] = "QB_TEST_FOLDERS";
inline constexpr char kTestRegistryBase[] = "Software\\QbTests";

// Applies the environment's overrides once per process (every registry and
// special-folder call makes sure of it).
void ApplyTestOverrides();

// Redirects this process: the roots into registryKey (below HKEY_CURRENT_USER,
// with sub-keys HKLM, HKCU and HKCR), the special folders into
// folders. Empty arguments end the redirection and delete the test key;
// test keys older than a day, left by a crashed run, are deleted too.
// False when the key cannot be made.
bool SetTestOverrides(std::string_view registryKey, std::string_view folders);

// Whether this process is elevated on real Windows, where the environment's
// overrides do not reach it: tests that start programs refuse to run then.
bool ElevatedOnWindows();

// The special folders' test folder; empty when not redirected.
std::string TestFolders();

}  // namespace qb::platform::win32
