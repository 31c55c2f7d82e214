#pragma once
// Where the suite is installed and keeps its data, which executable is which
// application, and a few suite-wide services beside the folders.
#include <cstdint>
#include <string>

namespace qb::suite {

// The suite's machine-wide key (the 32-bit view, opened literally).
inline constexpr char kSuiteMachineKey[] = "Software\\Wow6432Node\\Quillbox";

// Install tree.
std::string GetInstallRoot();
std::string GetMainDir();
std::string GetHelpDir();
std::string GetDriversDir();
std::string GetMiscDir();
std::string GetUserGuideFile();
std::string GetExeDir();

// Executables.
std::string GetQuillboxExe();
std::string GetMorphantExe();
std::string GetSiftwellExe();
std::string GetLockwellExe();
bool QuillboxExeExists();
bool MorphantExeExists();
bool LockwellExeExists();

bool IsCurrentUser();
bool HasRoamingProfile();

// Data tree.
std::string GetDataRoot();
std::string GetSharedDir();
std::string GetSettingsDir();
std::string GetImportDir();
std::string GetLogsDir();  // created when missing
std::string GetJobsDir();
std::string GetScansDir();
std::string GetCustomSettingsFile();
std::string GetAdminIniFile();
std::string GetIndexListFile();
std::string GetConfigFileName();
std::string GetCommonConfigFileName();

// Folders on the system drive and the documents folder.
std::string GetCabinetsDir();
std::string GetIndexesDir();
std::string GetBackupsDir();
std::string GetMyJobsDir();
std::string GetMyDocumentsDir();

// Developer settings, read once from "Settings-Custom.ini".
struct TCustomSettings {
  bool IsDev = false;
  int ShellNotify = 0;
  int FontDPI = 0;
  int ConvertToPDF = 0;
};
TCustomSettings GetCustomSettings();

// Effective resolution, computed once at start-up (InitSuiteEnvironment).
int ScreenDPI();
// The suite environment's start-up work: loads the developer settings (which
// creates the data root and "Settings-Custom.ini" when missing) and computes
// the effective resolution.
void InitSuiteEnvironment();

// Which application the current process is.
bool IsQuillboxApp();
bool IsQbSAOApp();
bool IsRunnelApp();
bool IsQuillboxAdminApp();
bool IsMorphantApp();
bool IsMorphantAgentApp();

// Document file types.
std::string GetFileTypesText(std::int32_t AMask, bool ABare);
// The extension (".pdf") of a row of the document file-type table; empty
// outside it.
std::string GetFileTypeExt(int ARow);
bool IsTIFFFile(const std::string& AFileName);
bool IsPDFFile(const std::string& AFileName);
bool IsImageFile(const std::string& AFileName);

// PDF-XChange Viewer stamps.
std::string GetViewerStampsDir();
void RemoveSharedStamps();
void SyncSharedStamps();

void WriteIndexListFile(const std::string& AFileName, const std::string& AList, const std::string& AFull);
std::string GetDayName(int ADay);

// Forgets every cached answer (tests point the process at a new host).
void ResetSuiteEnvironment();

}  // namespace qb::suite
