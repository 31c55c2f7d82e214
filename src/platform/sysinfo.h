#pragma once
// Facts about the machine and the process: Windows version, names,
// environment, special folders, time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace qb::platform {

struct WindowsVersionInfo {
  DWord major = 6;
  DWord minor = 2;
  DWord build = 9200;
};
// What GetVersionEx reports to the suite.
WindowsVersionInfo GetWindowsVersion();
// IsWow64Process for the current process; false when the query is missing.
std::optional<bool> QueryWow64Process();

std::string GetComputerName();
std::string GetUserName();  // the logged-on user's name

// The program's arguments after its name, in UTF-8. Windows hands main() the
// ANSI code page's bytes; the wide command line keeps every character.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Process environment, as GetEnvironmentVariable sees it.
std::optional<std::string> GetEnv(std::string_view name);
void SetEnv(std::string_view name, std::string_view value);

// Special folders (SHGetFolderPath), Windows paths without trailing backslash.
namespace csidl {
constexpr int kPersonal = 0x0005;
constexpr int kAppData = 0x001a;
constexpr int kLocalAppData = 0x001c;
constexpr int kCommonAppData = 0x0023;
constexpr int kWindows = 0x0024;
constexpr int kSystem = 0x0025;
constexpr int kProgramFiles = 0x0026;
constexpr int kProgramFilesX86 = 0x002a;
constexpr int kCommonDocuments = 0x002e;
constexpr int kDesktop = 0x0010;
constexpr int kFlagCreate = 0x8000;
}  // namespace csidl
// Empty when the folder is unknown; with kFlagCreate it is created.
std::string GetSpecialFolder(int csidl);

// The screen's logical pixels per inch (96 at 100 %).
int GetScreenDpi();

void Sleep(DWord milliseconds);
std::uint64_t GetTickCount64();
DWord GetCurrentProcessId();

}  // namespace qb::platform
