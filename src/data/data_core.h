#pragma once
// The process-wide data core: the machine configuration file and the models
// of the two applications; where the shared folder is, whether sharing is
// disabled and whether the current Windows user is an administrator (cached
// until the configuration file changes); update notices for the other
// computers; backups and the local cached copy of the shared database; the
// feature switches the applications ask before offering a function.
//
// Several computers share one shared folder S. Update notices are separate,
// uniquely named files; the administrators file is rewritten whole.
//
// The data initialisation and the storage conversions that every suite
// application runs at start are in data_init.cpp; the lists above the data
// layer reach them through TDataInitLists (data_init.h). The item lists
// (users, groups, job profiles) are in data_items.h.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/app_model.h"
#include "data/data_init.h"
#include "data/db_core.h"
#include "platform/files.h"
#include "utils/string_list.h"

namespace qb::data {

// Status text during start-up (a splash screen).
using TWriteToSplash = std::function<void(const std::string&)>;

// One update notice of S\Transactions\Local as a reader sees it.
struct TUpdateNotice {
  std::string FileName;  // name only
  std::string Computer;
  std::string Username;
  std::string Application;
};

class TDataCore : public TDataCoreLink {
 public:
  TDataCore();  // CreateEx
  ~TDataCore() override;
  TDataCore(const TDataCore&) = delete;
  TDataCore& operator=(const TDataCore&) = delete;

  TConfigFile& Config() { return *FConfig; }
  TAppCore& Quillbox() { return *FQuillbox; }
  TAppCore& Morphant() { return *FMorphant; }
  // The converter's model for appMorphant, the main application's otherwise.
  TAppCore& GetApp(TAppType AAppType);

  // --- Configuration watch
  // Forgets the cached shared folder, sharing-disabled and access answers.
  void ResetSharedDirInfo();
  // The watched configuration file changed (or appeared or went) since the
  // last check; a change resets the cached answers.
  bool HasKeyFileChanged();

  // --- Shared folder
  std::string GetSharedDir();
  void SetSharedDir(const std::string& AValue);
  std::string SharedDir() override { return GetSharedDir(); }
  // Sharing switched off in the configuration, or a configured shared folder
  // that does not accept a test write. Always true in the converter
  // applications, never in the administration tool.
  bool GetSharedDisabled();
  void SetSharedDisabled(bool AValue);
  bool SharedDisabled() override { return GetSharedDisabled(); }
  // The database server chosen on this computer for the shared application
  // database (a libpq connection string); empty: the shared folder's file.
  std::string GetSharedServer();
  // Refuses (std::invalid_argument) a connection string holding a password
  // or one libpq cannot read; empty goes back to the shared folder's file.
  void SetSharedServer(const std::string& AValue);
  std::string SharedServer() override { return GetSharedServer(); }
  // Why the chosen server makes sharing count as disabled ("" when it does not).
  std::string SharedServerError();
  // The shared folder accepts a test write ("CanAccess.txt").
  bool GetCanAccessSharedDir();
  bool CanAccessSharedDir() { return GetCanAccessSharedDir(); }
  // S and a sub-folder when S names an existing folder, else empty.
  std::string SharedDirSettings();
  std::string SharedDirTransactions();
  std::string SharedDirSeparators();
  std::string SharedDirIndexes();
  std::string SharedDirRecycleBin();

  // --- Administration folder and administrators
  std::string GetAdminDir();
  // A folder that does not exist is stored as empty.
  void SetAdminDir(const std::string& AValue);
  std::string AdminDir() { return GetAdminDir(); }
  bool HasAdminDir();
  // S\"Administrators.ini" when S exists, else empty.
  std::string GetPathAdministratorsFile();
  // The administrators, trimmed, as comma text.
  std::string GetAdministrators();
  bool UpdateIsAdministrator();
  // Computed on first use and again after the configuration changed.
  bool IsAdministrator();
  void BecomeAdministrator();

  // --- Update notices and transactions
  // This computer is one of the named computers (comma text).
  bool GetIsTransactionComputer(const std::string& ANamesAsCommaText);
  // Writes an update notice into the folder (empty: S\Transactions\Local).
  // The result is always empty.
  std::string PostTransactionUpdateMessage(const std::string& APath);
  // The same, answering the file this call wrote (empty when none was).
  std::string PostUpdateNoticeFile(const std::string& APath);
  // The notices waiting in S\Transactions\Local, oldest first.
  std::vector<TUpdateNotice> GetTransactionUpdateMessages();
  void ClearTransactionsFolders();

  // --- Recycle bin, forms
  std::string GetRecyclePath();
  bool RecycleBinEnabled();
  void OpenRecycleBin();
  std::string GetFormsFolder(bool AIsAdmin);

  std::string OpenInCaption();
  TWriteToSplash& WriteToSplash() { return FWriteToSplash; }
  void WriteToStatusEx(const std::string& AStr);

  // --- Storage
  // The file-storage marker of an area ("Settings.txt"), or empty.
  std::string GetPathSettingsFile(bool AShared);
  // The version recorded for the main application or the converter reads 9
  // or more (see VersionMajor).
  bool IsVer9();

  // --- Data initialisation and storage conversions
  // Optionally the conversion to file storage, then the initialisation.
  void InitializeData(bool ARunConversion);
  // Opens the databases, finds the administrator, loads groups, users,
  // settings and every item list; converts the oldest files once per process.
  void InitializeDataCore();
  // Database data of the areas without a marker into file storage: bit 1 the
  // local area, bit 2 the shared one, for the areas that converted whole.
  int ConvertToVer9();
  // The areas ConvertToVer9 would convert now (file storage only).
  int GetVer9PendingAreas();
  bool ConvertToDB();
  bool ConvertSharedToDB();
  bool ConvertToDB_Core(bool AShared);
  void ConvertToDB_Settings();
  void ConvertToDB_ScanJobs();
  void ConvertToDB_OCRJobs();
  void ConvertToDB_Policy(int AGroupID, const std::string& ADir);
  void ConvertToDB_XLink();
  void ConvertToDB_GetOldInfo(const std::string& AFileName, utils::TStringList& ASections, std::string& AContents);
  // What the runs of this process did.
  const TDataInitReport& InitReport() const { return FInitReport; }
  TDataInitReport& InitReport() { return FInitReport; }
  // The sharing decisions of the last initial load, after its header lines.
  const std::string& SharingTrace() const { return FSharingTrace; }
  void AddSharingTrace(const std::string& ALine);

  // --- Shared database
  void UpdateCachedDB();
  // A consistent copy of S\"Application.mdb" into S\"Backups", the four
  // newest kept. The new backup's path, or empty when none was made.
  std::string BackupSharedDB();
  void ReInitSharedAppDB();
  void EnableKeepConnections(bool AEnable);
  void EnableKeepConnectionsSharedOnly(bool AEnable);
  // Refreshes DataRoot\"Shared"\AFolder from S\AFolder.
  void CopySharedFolder(const std::string& AFolder);
  void CopySharedFolders();

  // --- Feature switches
  bool AllowOutlook();
  bool AllowSearch();
  bool AllowAdvancedSearch();
  bool AllowDtSearchViewer();
  bool AllowIndexing();
  bool AllowPreview();
  bool AllowShredding();
  bool AllowEncryption();
  bool AllowSeparators();
  bool AllowSetupWizard();
  bool AllowUserGuide();
  bool AllowModiOCR();
  bool AllowOmniPageOCR();
  bool AllowOmniCaptureOCR();
  bool AllowTesseractOCR();
  bool AllowTransymOCR();
  bool AllowEnhancedThumbs();
  bool AllowOutsideInViewer();
  bool AllowAdobeViewer();
  bool AllowJAMViewer();
  bool AllowTips();
  bool AllowOCR() { return true; }
  bool AllowDropNaming() { return true; }
  bool AllowTransactions() { return true; }
  bool AllowWorkWithPDFPages() { return true; }
  bool AllowPDFEditing() { return true; }
  bool AllowQuillbox() { return true; }
  bool AllowProcessMonitor() { return true; }
  bool AllowMorphant() { return true; }
  bool AllowRunnel() { return true; }
  bool AllowOutlookIndexing() { return false; }
  bool AllowPaperPortOCR() { return false; }

  // --- State for the start-up sequence and the item lists
  const std::string& OldSharedGroupDir() const { return FOldSharedGroupDir; }
  void SetOldSharedGroupDir(const std::string& AValue) { FOldSharedGroupDir = AValue; }
  bool HasImports() const { return FHasImports; }
  void SetHasImports(bool AValue) { FHasImports = AValue; }
  bool IsSharedCached() override { return FIsSharedCached; }
  void SetIsSharedCached(bool AOn) override { FIsSharedCached = AOn; }
  bool DataInitializing() override;
  // After a damaged user database was replaced: the main window settings
  // say used once and the tips are off, both saved.
  void UserDBReplaced() override;

 private:
  // What the watch compares: the last write (full resolution), the size and
  // the file itself (a configuration file rewritten whole is a new file).
  struct TKeyFileStamp {
    platform::FileTime LastWrite;
    std::uint64_t Size = 0;
    std::uint64_t FileIndex = 0;
    platform::DWord Volume = 0;
    bool Exists = false;
    bool operator==(const TKeyFileStamp&) const = default;
  };
  TKeyFileStamp KeyFileStamp() const;
  std::string SharedSubDir(const char* AName);

  // The watched configuration file (the machine-wide "QBKey.ini").
  std::string FKeyFileName;
  TKeyFileStamp FLastKeyFileDate;
  std::unique_ptr<TConfigFile> FConfig;
  std::unique_ptr<TAppCore> FQuillbox;
  std::unique_ptr<TAppCore> FMorphant;
  std::string FAdminDirEx;
  std::string FSharedDirEx;
  std::string FSharedDisabledEx;
  std::string FCanAccessSharedDirEx;
  std::string FSharedServerError;
  bool FIsAdministrator = false;
  bool FIsAdministratorKnown = false;
  std::string FOldSharedGroupDir;
  bool FHasConvertedToVer8 = false;
  TWriteToSplash FWriteToSplash;
  bool FIsSharedCached = false;
  bool FHasImports = false;
  std::string FSharingTrace;
  bool FItemTracing = false;
  TDataInitReport FInitReport;
};

TDataCore& DataCore();

// Process-wide start-up state: the data initialisation is running (the
// database connections stay open for its span), the conversion to database
// storage is running.
bool DataInitializing();
void SetDataInitializing(bool AOn);
bool ConvertingToDB();
void SetConvertingToDB(bool AOn);
// The conversion to file storage is running.
bool ConvertingToFiles();
void SetConvertingToFiles(bool AOn);

// A group's two settings texts.
struct TGroupTexts {
  std::string COMDataText;
  std::string POLDataText;
};

// The group list as the settings store reaches it.
class TGroupsLink {
 public:
  virtual ~TGroupsLink() = default;
  virtual bool GetGroup(int AGroupID, TGroupTexts& ATexts) {
    (void)AGroupID;
    (void)ATexts;
    return false;
  }
  virtual void StoreGroup(int AGroupID, const TGroupTexts& ATexts) {
    (void)AGroupID;
    (void)ATexts;
  }
};
// The group list Groups() unless other answers are installed.
TGroupsLink& GroupsLink();
// Installs other answers (not owned); nullptr goes back to the group list.
void SetGroupsLink(TGroupsLink* ALink);
// The answers of the group list.
TGroupsLink& DefaultGroupsLink();

// Whether settings live in files (true) or in the settings databases.
bool FileStoreMode();
void SetFileStoreMode(bool AOn);
// The data core unit's start-up work: FileStoreMode from the version test.
void InitDataCoreUnit();

}  // namespace qb::data
