/*
 * Works out the folders, files and settings the suite uses, from the registry, the system's known
 * folders and the running executable. Nearly every path grows from one of two roots, the install
 * root read from the machine key and the data root chosen per user or per machine; both are kept
 * in one process-wide cache once found. InitSuiteEnvironment should run at start-up, since until
 * then ScreenDPI answers a plain 96. The rest tells applications and document types apart and
 * copies shared stamps into the PDF viewer's folder.
 */
#include "suite/suite_env.h"

#include <mutex>
#include <optional>

#include "platform/host.h"
#include "platform/paths.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "utils/convert.h"
#include "utils/files.h"
#include "utils/ini_file.h"
#include "utils/pathnames.h"
#include "utils/registry_utils.h"
#include "utils/string_list.h"
#include "utils/strings.h"
#include "utils/system_utils.h"

namespace qb::suite {

namespace {

using utils::Trim;

// Process-wide caches, filled on first use and kept for the process's life.
struct Caches {
  // An empty optional means "not asked yet". An empty string read from the registry is an answer
  // too and is not read again.
  std::optional<std::string> installRoot;  // raw, untrimmed
  std::optional<std::string> mainDir;
  std::optional<std::string> dataRoot;
  std::optional<TCustomSettings> custom;
  int screenDpi = 96;
};

// The reset hook is registered once, on first use of the cache. The hook itself calls State again,
// but only later, when the flag is already set.
Caches& State() {
  static Caches caches;
  static std::once_flag registered;
  std::call_once(registered, [] { platform::OnHostReset([] { ResetSuiteEnvironment(); }); });
  return caches;
}

// Text that is not a number, empty text included, counts as 0.
int MachineInt(const char* name) {
  return utils::StrToIntDef(utils::ReadMachineString(kSuiteMachineKey, name), 0);
}

// Either match is enough, so a renamed executable is still recognised by its application title.
bool AppIs(const char* exeName, const char* title) {
  if (platform::SameTextI(utils::ExtractFileName(platform::ExePath()), exeName)) return true;
  return platform::SameTextI(platform::ApplicationTitle(), title);
}

std::string ExtensionUpper(const std::string& fileName) {
  // The part from the last "." of the name (not of a folder).
  std::string name = utils::ExtractFileName(fileName);
  // The dot stays in the result: "scan.tif" gives ".TIF" and "scan." gives ".". Only a name
  // without any dot gives an empty string, which the type tests below treat as "look at the
  // content".
  auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : platform::AsciiUpper(name.substr(dot));
}

struct FileType {
  const char* ext;
  std::int32_t flag;
};
// From row 1 on, the flag of row n is bit n - 1, so row 7 has 64 and row 8 has 128. Row 0 is a
// placeholder whose flag 0 matches no mask. Masks and row numbers are both used by callers, so
// rows must keep their places.
constexpr FileType kFileTypes[23] = {
    {".", 0},           {".tif", 1},         {".bmp", 2},        {".gif", 4},        {".jpg", 8},
    {".jpeg", 16},      {".png", 32},        {".pdf", 64},       {".pdf", 128},      {".txt", 256},
    {".efx", 512},      {".xps", 1024},      {".rtf", 2048},     {".doc", 4096},     {".docx", 8192},
    {".xls", 16384},    {".xlsx", 32768},    {".ppt", 65536},    {".pptx", 131072},  {".htm", 262144},
    {".html", 524288},  {".msg", 1048576},   {".eml", 2097152},
};

}  // namespace

void ResetSuiteEnvironment() {
  Caches& c = State();
  // This also puts the resolution back to 96 until InitSuiteEnvironment runs again.
  c = Caches{};
}

std::string GetInstallRoot() {
  Caches& c = State();
  if (!c.installRoot) c.installRoot = utils::ReadMachineString(kSuiteMachineKey, "InstallRoot");
  return Trim(*c.installRoot);
}

std::string GetMainDir() {
  Caches& c = State();
  // Built on the trimmed root, so stray blanks in the registry value do not end up in the middle
  // of the path.
  if (!c.mainDir) c.mainDir = utils::AddBackslash(GetInstallRoot()) + "Main";
  return Trim(*c.mainDir);
}

// Help lies beside Main: the last part of the Main path is cut off and replaced, so "C:\QB\Main"
// leads to "C:\QB\Help".
std::string GetHelpDir() { return utils::ExtractFilePath(GetMainDir()) + "Help"; }
std::string GetDriversDir() { return utils::AddBackslash(GetInstallRoot()) + "Drivers"; }
std::string GetMiscDir() { return utils::AddBackslash(GetInstallRoot()) + "Misc"; }
std::string GetUserGuideFile() { return utils::AddBackslash(GetHelpDir()) + "Quillbox-User-Guide.pdf"; }

std::string GetExeDir() { return utils::RemoveBackslash(utils::ExtractFilePath(platform::ExePath())); }

// Quillbox and Morphant are looked up in the installed Main folder, Siftwell beside the running
// executable. The two folders differ when the process runs from elsewhere.
std::string GetQuillboxExe() { return utils::AddBackslash(GetMainDir()) + "Quillbox.exe"; }
std::string GetMorphantExe() { return utils::AddBackslash(GetMainDir()) + "Morphant.exe"; }
std::string GetSiftwellExe() { return utils::AddBackslash(GetExeDir()) + "Siftwell.exe"; }

// An AxCrypt registered for its file type wins over the suite's own Lockwell.exe. The first item
// of the registered open command is taken as the program's path, and only its folder is used. The
// candidate must exist on disk, so a leftover registration falls through to Lockwell.
std::string GetLockwellExe() {
  std::string command = utils::ReadClassesString("axcrypt.File\\shell\\open\\command", "");
  utils::TStringList items;
  items.SetCommaText(command);
  if (items.Count() > 0) {
    std::string candidate = utils::ExtractFilePath(Trim(items[0])) + "AxCrypt.exe";
    if (utils::FileExists(candidate)) return candidate;
  }
  return utils::AddBackslash(GetExeDir()) + "Lockwell.exe";
}

bool QuillboxExeExists() { return utils::FileExists(GetQuillboxExe()); }
bool MorphantExeExists() { return utils::FileExists(GetMorphantExe()); }
bool LockwellExeExists() { return utils::FileExists(GetLockwellExe()); }

bool IsCurrentUser() { return MachineInt("IsCurrentUser") == 1; }

bool HasRoamingProfile() {
  // A per-user installation, or a missing common configuration file, rules the roaming profile out
  // before its registry value is looked at.
  if (!utils::FileExists(GetCommonConfigFileName()) || IsCurrentUser()) return false;
  return MachineInt("HasRoamingProfile") == 1;
}

// Decides between the user's and the common application data folder, and creates the "Quillbox"
// folder there as a side effect. The choice is kept, so a later change of the registry values has
// no effect until the cache is reset.
std::string GetDataRoot() {
  Caches& c = State();
  if (c.dataRoot) return *c.dataRoot;
  std::string base = IsCurrentUser() || HasRoamingProfile() ? utils::GetAppDataFolder()
                                                            : utils::GetCommonAppDataFolder();
  // When the chosen folder does not exist, the data goes to the root of the system drive, for
  // example "C:\Quillbox".
  if (!utils::DirExists(base)) base = utils::GetSystemDrive() + "\\";
  std::string root = utils::AddBackslash(base) + "Quillbox";
  utils::ForceDirectories(root);
  c.dataRoot = Trim(root);
  return *c.dataRoot;
}

std::string GetSharedDir() { return utils::AddBackslash(GetDataRoot()) + "Shared"; }
std::string GetSettingsDir() { return utils::AddBackslash(GetDataRoot()) + "Settings"; }
std::string GetImportDir() { return utils::AddBackslash(GetDataRoot()) + "Import"; }
std::string GetJobsDir() { return utils::AddBackslash(GetDataRoot()) + "Jobs"; }
std::string GetScansDir() { return utils::AddBackslash(GetDataRoot()) + "Scans"; }

std::string GetLogsDir() {
  std::string dir = utils::AddBackslash(GetDataRoot()) + "Logs";
  // Failing to create the folder must not stop the caller; the path is returned either way, so it
  // may name a folder that does not exist.
  try {
    if (!utils::DirExists(dir)) utils::ForceDirectories(dir);
  } catch (...) {
  }
  return dir;
}

std::string GetCustomSettingsFile() { return utils::AddBackslash(GetDataRoot()) + "Settings-Custom.ini"; }
std::string GetAdminIniFile() { return utils::AddBackslash(GetDataRoot()) + "QuillboxAdmin.ini"; }
std::string GetIndexListFile() { return utils::AddBackslash(GetDataRoot()) + "IndexList.ini"; }
std::string GetConfigFileName() { return utils::AddBackslash(GetDataRoot()) + "QBKey.ini"; }

// Built from the common folder directly and not through GetDataRoot: that one asks
// HasRoamingProfile, which needs this file name, and the calls would never end.
std::string GetCommonConfigFileName() {
  return utils::AddBackslash(utils::GetCommonAppDataFolder()) + "Quillbox\\QBKey.ini";
}

std::string GetCabinetsDir() { return utils::GetSystemDrive() + "\\My Cabinets"; }
std::string GetIndexesDir() { return utils::GetSystemDrive() + "\\My Indexes"; }
std::string GetBackupsDir() { return utils::GetSystemDrive() + "\\My Backups"; }
std::string GetMyJobsDir() { return utils::GetSystemDrive() + "\\My Jobs"; }
std::string GetMyDocumentsDir() { return Trim(utils::GetPersonalFolder()); }

TCustomSettings GetCustomSettings() {
  Caches& c = State();
  if (!c.custom) {
    TCustomSettings settings;
    try {
      const std::string file = GetCustomSettingsFile();
      // A missing file is created with just its section header, which leaves the user a place to
      // add values.
      if (!utils::FileExists(file)) utils::SaveTextFile(file, "[Custom]");
      std::string text;
      if (utils::FileExists(file) && utils::LoadTextFile(file, text)) {
        // The file is read as plain name=value lines, so the section a value stands in makes no
        // difference.
        utils::TStringList lines;
        lines.SetText(text);
        settings.IsDev = utils::StrToBoolDef(lines.Value("IsDev"), false);
        settings.ShellNotify = utils::StrToIntDef(lines.Value("ShellNotify"), 0);
        settings.FontDPI = utils::StrToIntDef(lines.Value("FontDPI"), 0);
        settings.ConvertToPDF = utils::StrToIntDef(lines.Value("ConvertToPDF"), 0);
      }
    } catch (...) {
      // An error halfway through would leave some values read and others not; all go back to their
      // defaults.
      settings = TCustomSettings{};
    }
    // Defaults after a failure are cached as well, so the file is not tried again on each call.
    c.custom = settings;
  }
  return *c.custom;
}

void InitSuiteEnvironment() {
  int dpi = platform::GetScreenDpi();
  const int fontDpi = GetCustomSettings().FontDPI;
  // A FontDPI from 96 to 144 replaces the screen's own resolution: 120 is taken, while 0 (the
  // default) or 200 leaves the screen's value.
  if (fontDpi >= 96 && fontDpi <= 144) dpi = fontDpi;
  State().screenDpi = dpi;
}

int ScreenDPI() { return State().screenDpi; }

bool IsQuillboxApp() { return AppIs("Quillbox.exe", "Quillbox"); }
bool IsQbSAOApp() { return AppIs("QbSAO.exe", "QbSAO"); }
bool IsRunnelApp() { return AppIs("Runnel.exe", "Runnel"); }
bool IsQuillboxAdminApp() { return AppIs("QuillboxAdmin.exe", "QuillboxAdmin"); }
bool IsMorphantApp() { return AppIs("Morphant.exe", "Morphant"); }
bool IsMorphantAgentApp() { return AppIs("MorphantAgent.exe", "MorphantAgent"); }

// Turns a mask into comma text in table order. Mask 3 gives .tif, .tiff and .bmp, or TIF, TIFF and
// BMP when ABare is set. Mask 192 lists .pdf twice, since two rows carry that extension.
std::string GetFileTypesText(std::int32_t AMask, bool ABare) {
  utils::TStringList list;
  auto add = [&](const std::string& ext) {
    list.Add(ABare ? platform::AsciiUpper(utils::RemoveDots(ext)) : ext);
  };
  for (int row = 0; row < 23; ++row) {
    if ((AMask & kFileTypes[row].flag) > 0) {
      add(kFileTypes[row].ext);
      // Row 1 stands for both spellings, though the table holds only the short one.
      if (row == 1) add(".tiff");
    }
  }
  return list.CommaText();
}

std::string GetFileTypeExt(int ARow) {
  // Row 0 is refused along with numbers past the table, so the placeholder "." is not handed out.
  if (ARow < 1 || ARow >= 23) return {};
  return kFileTypes[ARow].ext;
}

bool IsTIFFFile(const std::string& AFileName) {
  const std::string ext = ExtensionUpper(AFileName);
  if (ext == ".TIF" || ext == ".TIFF") return true;
  // The content is examined only when the name has no extension; any other extension settles the
  // answer without opening the file.
  if (!ext.empty()) return false;
  const std::string signature = utils::GetFileSignature(AFileName, 8);
  // The signature is compared as hexadecimal text. 49 49 2A 00 is the header of a little-endian
  // TIFF, 49 20 49 another known TIFF header.
  return signature.rfind("49492A00", 0) == 0 || signature.rfind("492049", 0) == 0;
}

bool IsPDFFile(const std::string& AFileName) {
  const std::string ext = ExtensionUpper(AFileName);
  if (ext == ".PDF") return true;
  if (!ext.empty()) return false;
  // 25 50 44 46 is "%PDF" in ASCII.
  return utils::GetFileSignature(AFileName, 8).rfind("25504446", 0) == 0;
}

// Only TIFF is recognised by content here; the other formats need their extension.
bool IsImageFile(const std::string& AFileName) {
  if (IsTIFFFile(AFileName)) return true;
  const std::string ext = ExtensionUpper(AFileName);
  return ext == ".JPG" || ext == ".JPEG" || ext == ".GIF" || ext == ".PNG" || ext == ".BMP";
}

// Creates the folder when missing, so asking for the path can change the disk.
std::string GetViewerStampsDir() {
  std::string dir = utils::AddBackslash(utils::GetAppDataFolder()) + "Tracker Software\\PDF-XChange Viewer\\2.0\\Stamps";
  if (!utils::DirExists(dir)) utils::ForceDirectories(dir);
  return dir;
}

void RemoveSharedStamps() {
  const std::string dir = GetViewerStampsDir();
  if (!utils::DirExists(dir)) return;
  utils::TStringList files;
  utils::ListFiles(files, dir, ".pdf", nullptr);
  for (int i = 0; i < files.Count(); ++i) {
    const std::string& file = files[i];
    // A stamp in use is left alone and stays until a later run.
    if (utils::IsFileInUse(file)) continue;
    // The prefix marks the copies made by SyncSharedStamps; files without it in their names are
    // kept.
    if (utils::ExtractFileName(file).find("Shared_") == std::string::npos) continue;
    try {
      utils::DeleteItem(file, false, false, true, false);
    } catch (...) {
    }
  }
}

void SyncSharedStamps() {
  // Old copies go first, so a stamp withdrawn from the shared folder also disappears from the
  // viewer.
  RemoveSharedStamps();
  const std::string shared = utils::AddBackslash(GetSharedDir()) + "Stamps";
  const std::string viewer = GetViewerStampsDir();
  if (!utils::DirExists(shared) || !utils::DirExists(viewer)) return;
  utils::TStringList files;
  utils::ListFiles(files, shared, ".pdf", nullptr);
  for (int i = 0; i < files.Count(); ++i) {
    // "Paid.pdf" becomes "Shared_Paid.pdf". RemoveSharedStamps relies on this prefix, so the two
    // must change together.
    const std::string target = utils::AddBackslash(viewer) + "Shared_" + utils::ExtractFileName(files[i]);
    if (utils::FileExists(target) && utils::IsFileInUse(target)) continue;
    // One stamp that cannot be copied does not keep the rest from being copied.
    try {
      utils::CopyItem(files[i], target, false, false, false);
    } catch (...) {
    }
  }
}

void WriteIndexListFile(const std::string& AFileName, const std::string& AList, const std::string& AFull) {
  utils::TIniFileEx ini(AFileName);
  // Held across both writes, so a writer taking the same lock cannot come between A and B.
  std::lock_guard lock(ini);
  ini.WriteStringEx("General", "A", AList);
  ini.WriteStringEx("General", "B", AFull);
}

// Days count from 1 for Monday to 7 for Sunday; 0, 8 and other numbers give an empty string.
std::string GetDayName(int ADay) {
  static const char* const kNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                       "Friday", "Saturday", "Sunday"};
  return ADay >= 1 && ADay <= 7 ? kNames[ADay - 1] : std::string();
}

}  // namespace qb::suite
