#pragma once
// Cabinets and their drawers. A cabinet is a named root folder in which the
// suite files documents; its drawers are the folders one level below it
// (standard, Outlook and e-mail cabinets) or an explicit list of folders
// anywhere (advanced cabinets). The process keeps one cabinet list,
// Cabinets(), a data-item list of kind itCabinet.
//
// Beside the items the list keeps each cabinet's full-text index (its folder,
// its owner computer, its state and the indexer's start), the cabinet files of
// earlier versions with their conversion forward, and the two Outlook folder
// lists.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_items.h"
#include "data/item_records.h"
#include "utils/string_list.h"

namespace qb::organise {

using data::TDataItem;
using data::TRecCabinet;
using data::TRecDrawer;
using data::TRecDrawers;

// Cabinet kinds by the record's TypeID.
inline constexpr int kCabStandard = 0;
inline constexpr int kCabAdvanced = 1;
inline constexpr int kCabOutlook = 2;
inline constexpr int kCabOutlookPub = 3;
inline constexpr int kCabOutlookEmail = 4;

// Files a cabinet keeps in its folder.
inline constexpr char kCabinetFilesLink[] = "CABINET FILES.lnk";
inline constexpr char kDrawerMapFile[] = "$QuillboxDrawers$.ini";
// Files of a cabinet's index.
inline constexpr char kIndexInfoFile[] = "$QuillboxIndex$.ini";
inline constexpr char kIndexLogFile[] = "indexlog.dat";
inline constexpr char kIndexBusyFile[] = "Busy.ini";
inline constexpr char kIndexCompleted[] = "Indexing completed";

// An Outlook store folder beside the cabinets.
struct TRecOutlookFolder {
  std::string Name;
  std::string Parent;
  int StatusID = 0;
  std::string EntryID;
  std::string StoreID;
  bool operator==(const TRecOutlookFolder&) const = default;
};
using TRecOutlookFolders = std::vector<TRecOutlookFolder>;

class TCabinets;

class TCabinet : public data::TDataItemOf<TRecCabinet> {
 public:
  explicit TCabinet(TCabinets* AOwner);  // CreateEx
  ~TCabinet() override;

  TCabinets* Cabs() const { return FCabs; }
  // Writable access to the record: the list's path lookups are rebuilt
  // before their next use.
  TRecCabinet& Data();
  const TRecCabinet& Data() const { return FData; }
  void TakeRecord(const data::TRecRecord& ARecord) override;

  // --- Kind
  int TypeID() const { return FData.TypeID; }
  // "Standard", "Advanced", "Outlook", "OutlookPub", "Outlook Email".
  std::string TypeIDText() const;
  // "Yes" for advanced cabinets, "Outlook" for types 2 and 3, "-" otherwise.
  std::string GetTypeIDStr() const;
  bool IsStandard() const { return FData.TypeID == kCabStandard; }
  bool IsAdvanced() const { return FData.TypeID == kCabAdvanced; }
  bool IsOutlook() const { return FData.TypeID == kCabOutlook || FData.TypeID == kCabOutlookPub; }
  bool IsOutlookPub() const { return FData.TypeID == kCabOutlookPub; }
  bool IsOutlookEmail() const { return FData.TypeID == kCabOutlookEmail; }

  // --- Places
  // The stored folder without a trailing backslash; a value without any
  // backslash gets one ("C:" reads "C:\").
  std::string GetPath() const;
  std::string GetAltPath() const;
  // FixedName for Outlook cabinets, otherwise the name.
  std::string GetSection() const;
  bool IsNetwork() const;
  bool IsLocal() const { return !IsNetwork(); }
  // A shared cabinet without SharedEdit, for a user who is no administrator.
  bool SharedDenyEdit() const;
  // Renames the cabinet, remembering the old name (old shortcuts carry it).
  void Rename(const std::string& ANewName);
  const std::string& LastName() const { return FLastName; }
  const std::string& LastNameSplit() const { return FLastNameSplit; }
  void SetLastNameSplit(std::string AName) { FLastNameSplit = std::move(AName); }
  utils::TStringList& LastFolderList() { return FLastFolderList; }
  int LoadID() const { return FLoadID; }
  void SetLoadID(int AID) { FLoadID = AID; }

  // --- Drawers (every change is for advanced cabinets only)
  const TRecDrawers& Drawers() const { return FData.Drawers; }
  // Stores the drawer at AIndex (appends when negative or past the end).
  void AddUpdateDrawer(TRecDrawer& ADwrRec, int AIndex);
  // With AForcePath only when the folder exists.
  void AddDrawer(const std::string& ADwrName, const std::string& ADwrPath, bool AForcePath);
  void AddDrawers(const utils::TStringList& ANameList, const utils::TStringList& APathList,
                  bool AForcePath);
  void RemoveDrawer(const std::string& ADwrName);
  void RemoveAllDrawers();
  // Database storage: every drawer stored again as a new row (after sharing).
  void CreateNewDrawers();
  // Named drawers without a folder get the cabinet folder plus their name,
  // created on disk.
  void CreateDefaultVirtDrawerPaths();
  // Positions in Drawers, -1 when absent.
  int IndexOfDrawerName(std::string_view AName) const;
  int IndexOfDrawerID(int AID) const;
  int IndexOfDrawerAppID(std::string_view AAppID) const;
  std::string GetDrawerPath(const TRecDrawer& ARec) const;
  std::string GetDrawerPathFromName(std::string_view ADrawer) const;
  // Advanced cabinets: their drawers' folders; any other: the sub-folders
  // found in the cabinet folder.
  void GetDrawerPaths(utils::TStringList& AList) const;
  // The drawer map "$QuillboxDrawers$.ini" in the cabinet folder.
  std::string GetDrawerFromMap(std::string_view AAppID) const;
  void SetDrawerMap(const std::string& AAppID, const std::string& ADrawer);
  // Keeps "CABINET FILES.lnk" in step with ShowCabFiles (not for advanced
  // cabinets); failures are swallowed.
  void UpdateLinkedDrawer(bool AForceDelete);

  // --- The comma-separated data string of the oldest cabinet files
  std::string BuildDataString() const;
  void GetValuesFromDataString(std::string_view ACommaText);

  // --- Private trace
  void EnableLogStr(bool AEnable);
  void WriteToLogStr(const std::string& AStr);
  const std::string& LogStr() const { return FLogStr; }

  // --- Index
  std::string IndexName() const { return FData.DefaultIndexName; }
  const std::string& IndexCustomPath() const { return FData.IndexCustomPath; }
  // A custom index folder is set and exists.
  bool HasCustomIndexPath() const;
  // The custom folder, else the (network) index root and the index name;
  // empty for a cabinet without an index name.
  std::string IndexPath() const;
  bool IsValidIndexPath() const;
  // The index info file in the index folder; asking moves the info file of
  // earlier versions there first (once per object).
  std::string IndexInfoFilePath();
  std::string OldIndexInfoFilePath() const;
  std::string IndexLogFilePath() const;
  std::string OldIndexLogFilePath() const;
  // "General" for standard cabinets, "VC<type>[_<category>]" otherwise.
  std::string GetIndexSection() const;
  // Empty: no index folder or info file; "-": nobody owns the section.
  std::string IndexOwner();
  // Nobody owns the index, or this computer does.
  bool CanIndex();
  // The owner's cabinet folder, read once and cached.
  std::string IndexOwnerCabPath();
  void RefreshIndexOwnerCabPath();
  // Records this computer as the index's owner (and, unless skipped, its
  // cabinet folder). Failures are swallowed.
  void UpdateIndexInfoFile(bool ASkipCabPath);
  void MoveOldIndexInfoFile();
  // The file date of the index log as text; empty without an index.
  std::string LastIndexed() const;
  bool IndexIsBusy() const;
  bool HasIndex() const;
  bool HasValidIndex() const;
  // The folders the indexer works through, one per line.
  std::string PathsToIndexAsText() const;
  // Deletes the index folder and the index files of earlier versions in the
  // cabinet folder; never a folder that holds the cabinet's documents.
  void DeleteIndexDir();
  void DeleteOldIndexFiles();

 private:
  friend class TCabinets;
  // The drawer change is stored (file or database) and announced.
  void DrawersChanged();
  void PostDrawerNotice() const;
  void Touch();

  TCabinets* FCabs = nullptr;
  std::string FLastName;
  std::string FLastNameSplit;
  utils::TStringList FLastFolderList;
  std::string FIndexOwnerCabPath;
  bool FIndexOwnerCabPathCached = false;
  int FLoadID = 0;
  std::string FLogStr;
  bool FLogStrFlag = false;
  bool FMovedOld = false;
};

// The launcher of the indexer executable.
class TCabIndexer {
 public:
  std::string FileName;
  std::string Parameters;
  // Starts FileName with Parameters through the shell; true when it started.
  bool Launch();
};

class TCabinetPathIndex;

class TCabinets : public data::TDataItems {
 public:
  TCabinets();  // CreateEx: converts the oldest cabinet files; does not load
  ~TCabinets() override;
  using TDataItems::IndexOf;

  // --- Loading and storing
  void LoadCabinets();
  // The item factory of the load.
  std::unique_ptr<data::TDataItem> DoOnLoadItems(data::TDataPtr PData, bool AShared);
  // nullptr when the name is blank or taken.
  TCabinet* AddCabinet(const std::string& ACabinetName, const std::string& ACabinetPath, int ATypeID,
                       bool AShared);
  TCabinet* AddCabinetEx(const TRecCabinet& AData, bool AShared);
  // Completes and stores a listed cabinet.
  void AddUpdateCabinet(TCabinet* AItem);
  // Completes, lists and stores a new cabinet; the listed cabinet, or
  // nullptr when it has no name.
  TCabinet* AddUpdateCabinet(std::unique_ptr<TCabinet> AItem);
  bool ShareCabinet(TCabinet* AItem);
  // Deletes the cabinet, its shortcuts, its index and its stored data; the
  // documents in its folder stay. Failures are swallowed.
  void DeleteCabinet(std::string_view AName);
  void DeleteCabinet(int AIndex);
  // Database storage: advanced cabinets' drawers from the drawer rows.
  void LoadCabinetDrawers(TCabinet* ACab);
  // The drawers of every filtered view of ACab follow it.
  void LoadFilterCabinetDrawers(TCabinet* ACab);
  void UpdateLinkedDrawers(bool AForceShow);

  // --- Lookups (names and IDs ignore letter case; -1 or nullptr when absent)
  int IndexOf(std::string_view AName) const;
  int IndexOfFixedName(std::string_view AFixedName, int ATypeID) const;
  int IndexOfEntryID(std::string_view AEntryID) const;
  int IndexOfStoreID(std::string_view AStoreID) const;
  TCabinet* Get_Item(std::string_view AName) const;
  TCabinet* Get_Item(int AIndex) const;
  std::string GetPath(std::string_view AName) const;
  std::string GetPath(int AIndex) const;
  std::string GetName(std::string_view AName) const;
  std::string GetName(int AIndex) const;
  // AName when free, else AName2, AName23, AName234 ... (counter up to 300).
  std::string GetUniqueName(const std::string& AName) const;
  bool HasOutlookCabinet() const;
  // Every entry's name from its cabinet's current name.
  void SyncNames();

  // --- Paths
  // Replaces the cabinet folder in the path by the cabinet's name; the index
  // of the last cabinet that matched, -1 when none.
  int ConvertToCabinetPath(std::string& AWindowsPath) const;
  // The first cabinet whose folder begins the path.
  TCabinet* SelectCabinet(std::string_view AWindowsPath) const;
  // "folder=name" for every cabinet.
  void ReverseNVPairs(utils::TStringList& AList) const;
  // The listed cabinet named ACabinet, else the one whose folder the path
  // lies in (the longest folder; the first in list order on equal length).
  TCabinet* GetCabinetFromPath(std::string_view APath, std::string_view ACabinet) const;
  // The first folder below the cabinet folder on the path; empty when the
  // path names nothing below it.
  std::string GetDrawerFromPath(std::string_view APath, std::string_view ACabPath) const;
  void GetInfoFromPath(std::string& APath, std::string& ACabinet, std::string& ADrawer) const;
  // The linked drawer (a shortcut in a cabinet folder) whose target holds
  // the path; ADrawer gets the shortcut file.
  void GetLinkInfoFromPath(std::string_view APath, std::string& ACabinet, std::string& ADrawer) const;

  // --- Drawer categories per type
  void AddCategories(int ATypeID, std::string_view ACategories);
  const utils::TStringList* GetCategories(int ATypeID) const;

  // --- Default cabinets (each creation asks the other suite applications
  // to refresh)
  void CreateMyDocumentsCabinet();
  void CreateDefaultCabinet(const std::string& AName, const std::string& APath);
  // "name=folder" per PaperPort desktop of the current user.
  void GetPaperPortCabinets(utils::TStringList& AList) const;
  void CreatePaperPortCabinets();

  // --- Counts and selection
  int VisibleCount() const;
  bool HasVisibleCount() const { return VisibleCount() > 0; }
  int AdvancedCount() const;
  int IndexedCount() const;
  const std::string& ItemName() const { return FItemName; }
  void SetItemName(const std::string& AName);
  const std::string& LastItemName() const { return FLastItemName; }
  int ItemIndex() const { return IndexOf(FItemName); }
  TCabinet* Selected() const { return Get_Item(FItemName); }
  bool HasSelCab() const { return Selected() != nullptr; }
  bool SelCabNoDelete() const;
  const std::string& VirtualItemName() const { return FVirtualItemName; }
  void SetVirtualItemName(const std::string& AName) { FVirtualItemName = AName; }
  TCabinet* SelVirtual() const { return Get_Item(FVirtualItemName); }

  // --- Folders
  // The per-user data folder, where the cabinet files of earlier versions live.
  const std::string& RootDir() const { return FRootDir; }
  void SetRootDir(const std::string& ADir) { FRootDir = ADir; }
  // The common settings' CabRootPath, else "My Cabinets" on the system drive.
  std::string CabRootDir() const;
  // Stores the folder into the common settings.
  void SetCabRootDir(const std::string& AValue);
  // The common settings' IndexRootPath, else "My Indexes" (stored back).
  std::string IndexRootDir();
  bool IsValidIndexRootDir();
  // IndexNetworkRootPath, else the index root (stored back).
  std::string NetworkIndexRootDir();
  bool IsValidNetworkIndexRootDir();

  // --- Index
  // "IDX" yymmdd and the millisecond of the day, not used by a listed cabinet.
  std::string CreateDefaultIndexName() const;
  bool IsValidDefaultIndexName(std::string_view AName) const;
  bool LaunchIndexer(const utils::TStringList& AIndexList, bool AFullIndex);
  bool RunAutoIndexer(bool AFullIndex);
  void SendPathToIndexer(std::string_view ACabName, const std::string& APath);
  void DeleteAllIndexDirs();
  TCabIndexer& CabIndexer() { return FCabIndexer; }

  // --- Cabinet files of earlier versions
  bool SkipVarSub() const { return FSkipVarSub; }
  void SetSkipVarSub(bool AOn) { FSkipVarSub = AOn; }
  // The XML file of a type (1 CabinetsAdvanced.xml, 2 CabinetsOutlook.xml,
  // 3 CabinetsOutlookPub.xml, else Cabinets.xml) in the area's folder.
  std::string GetDataFileName(int ATypeID, bool AShared) const;
  // The INI file of types 1 to 3; empty for other types.
  std::string GetOldVirtualPath(int ATypeID, bool AShared) const;
  // ".cdef" to ".xml" (when the XML file is missing), then the typed INI
  // files of types 2, 3 and 1.
  void ConvertToXML(const std::string& APath);
  void ConvertToXMLAdvanced(int ATypeID);
  void LoadFromXML(const std::string& AFileName);
  void LoadAdvancedFromXML(bool AShared);
  void LoadAdvancedFromXMLCore(TRecCabinet AData, bool AShared);
  void AddCabinetToList(std::unique_ptr<TCabinet> ACab);
  // An empty name means the local Cabinets.xml. No cabinet: the file goes.
  void SaveToXML(const std::string& AFileName);
  void SaveAdvancedCabinets(bool AShared);
  // Brings the area's XML cabinet files into database storage; nothing when
  // the area's database already holds cabinets.
  void ConvertToDB(bool AShared);
  void SaveOldSortOrder();
  void ApplyOldSortOrder();

  // --- Outlook folder lists
  const TRecOutlookFolders& ContactFolders() const { return FContactFolders; }
  const TRecOutlookFolders& MailFolders() const { return FMailFolders; }
  TRecOutlookFolders& ContactFoldersRef() { return FContactFolders; }
  TRecOutlookFolders& MailFoldersRef() { return FMailFolders; }
  void LoadOutlookFolders();
  void LoadMailFolders();
  void SaveMailFolders();
  void LoadContactFolders();
  void SaveContactFolders();
  void GetContactFolderIDs(utils::TStringList& AList) const;
  int GetContactFolderIndex(std::string_view AEntryID, std::string_view AStoreID) const;

 private:
  friend class TCabinet;
  // A cabinet's record changed: path lookups are rebuilt on next use.
  void PathsChanged() { ++FPathsGeneration; }
  const TCabinetPathIndex& PathIndex() const;
  std::string AreaDir(bool AShared) const;
  bool IsSharedCabinetsXML(const std::string& AFileName) const;
  // Every cabinet of the list, the shadowed ones too when asked.
  std::vector<TCabinet*> AllCabinets(bool AWithShadowed) const;
  bool AreaHoldsCabinets(bool AShared) const;
  void RefreshOthers() const;
  void WriteCdefAsXML(const std::string& ACdefPath, const std::string& AXmlPath);
  void LoadFolders(const std::string& AFileName, TRecOutlookFolders& AFolders);
  void SaveFolders(const std::string& AFileName, const TRecOutlookFolders& AFolders);

  std::string FRootDir;
  TCabIndexer FCabIndexer;
  mutable std::recursive_mutex FLock;
  std::string FItemName;
  std::string FVirtualItemName;
  std::string FLastItemName;
  std::vector<std::pair<int, utils::TStringList>> FCategoryList;
  bool FSkipVarSub = false;
  TRecOutlookFolders FContactFolders;
  TRecOutlookFolders FMailFolders;
  std::string FLastIndexRootDir;
  bool FIsValidIndexRootDir = false;
  bool FIndexRootDirKnown = false;
  std::string FLastNetworkIndexRootDir;
  bool FIsValidNetworkIndexRootDir = false;
  bool FNetworkIndexRootDirKnown = false;
  // The path lookups, rebuilt when the cabinets or their records changed.
  unsigned FPathsGeneration = 0;
  mutable std::unique_ptr<TCabinetPathIndex> FPathIndex;
};

// The process's cabinet list, made on first use (not loaded); dropped by a
// host reset.
TCabinets& Cabinets();
void FreeCabinets();

}  // namespace qb::organise
