#pragma once
// Data items: the named records of one kind each (users, groups, cabinets,
// templates, namings, favorites, custom lists, convert jobs, scan and OCR job
// profiles) and the typed lists that load, admit, store, share and delete
// them.
//
// Every list has two areas: the current user's local area and the shared
// area that all users of an installation see through the shared folder.
// Items are kept as one record text per item, either as data files in a
// settings folder per kind (file storage) or as rows of the area's item
// database (database storage); FileStoreMode() chooses, process-wide.
// Shared items carry the display ID IDEx = ID + 10000.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/data_ptr.h"
#include "data/db_records.h"
#include "data/item_records.h"
#include "data/item_type.h"
#include "data/settings_store.h"

namespace qb::data {

// Shared IDs are shown and referred to above this offset; local IDs stay at
// or below it.
inline constexpr int kSharedIDOffset = 10000;
// Group slots of an installation: IDs 1 to 16, slot 1 "All Users".
inline constexpr int kGroupSlots = 16;
inline constexpr char kAllUsersGroup[] = "All Users";
inline constexpr char kStandardProfile[] = "Standard Profile";

class TDataItems;

class TDataItem {
 public:
  // CreateEx: not shared, not hidden, no redo, no file name.
  explicit TDataItem(TDataItems* AOwner);
  virtual ~TDataItem() = default;
  TDataItem(const TDataItem&) = delete;
  TDataItem& operator=(const TDataItem&) = delete;

  TDataItems* Owner() const { return FOwner; }
  bool Shared() const { return FShared; }
  void SetShared(bool AOn) { FShared = AOn; }
  bool Hidden() const { return FHidden; }
  void SetHidden(bool AOn) { FHidden = AOn; }
  TDataPtr PData() const { return FPData; }
  // The file the item was read from, during a file load only.
  const std::string& FileName() const { return FFileName; }
  void SetFileName(std::string AFileName) { FFileName = std::move(AFileName); }
  bool Redo() const { return FRedo; }
  void SetRedo(bool AOn) { FRedo = AOn; }

  // The record's fields of these names, chosen by the owner's kind; 0 or
  // empty (writes ignored) without an owner or record of that kind. A
  // drawer has no TagID.
  int ID() const;
  void SetID(int AValue);
  int StatusID() const;
  void SetStatusID(int AValue);
  int TagID() const;
  void SetTagID(int AValue);
  std::string Name() const;
  void SetName(const std::string& AValue);
  int IDEx() const { return FShared ? ID() + kSharedIDOffset : ID(); }

  // "<kind>-<ID, five digits>.ini" in the settings folder of the item's area;
  // empty without an owner or when that folder cannot be resolved.
  std::string GetDataFileName() const;
  // "User-<kind>-<IDEx, five digits>.txt" in the local settings folder.
  std::string GetUserDataFileName() const;
  // Writes the record text as the data file (an item with ID 0 first gets
  // the next free ID of its area), then the change marker. A new ID never
  // overwrites a data file some other process wrote meanwhile: the file is
  // only created when it does not exist, else the next free ID is taken.
  void SaveDataToFile(bool AOnlyIfNotExists);
  // Creates and at once removes "<data file>_Change.txt" so that watchers
  // of the folder see a change.
  void TriggerFolderChange();
  // The per-user item settings (cabinets only carry any).
  void LoadUserSettings();
  void SaveUserSettings();

  // Group tags: bit n-1 of TagID stands for group n. For a user a set bit
  // means membership, for every other kind exclusion.
  void SetTagID(int AGroupID, int AValue);
  bool IsExcluded(int AGroupID) const;
  // Not excluded from at least one of the groups; false for none.
  bool CanShare(const TGroupIDArray& AGroupIDs) const;

  // Copies the record into the kind's member of a database record and back.
  virtual void PutRecord(TRecRecord& ARecord) const = 0;
  virtual void TakeRecord(const TRecRecord& ARecord) = 0;

 protected:
  TDataItems* FOwner = nullptr;
  TDataPtr FPData;
  std::string FFileName;
  bool FRedo = false;
  bool FShared = false;
  bool FHidden = false;

 private:
  friend class TDataItems;
  TRecHead* Head() const;
  TRecDrawer* Drawer() const;
  // AFreshID: the ID was just given, so the file must not exist yet. True
  // when the record is now in its data file.
  bool WriteDataFile(bool AOnlyIfNotExists, bool AFreshID);
};

// The kind's member of a database record.
template <class R>
R& RecordMemberOf(TRecRecord& ARecord);
template <class R>
const R& RecordMemberOf(const TRecRecord& ARecord) {
  return RecordMemberOf<R>(const_cast<TRecRecord&>(ARecord));
}

// An item holding one record of kind R, zeroed at creation.
template <class R>
class TDataItemOf : public TDataItem {
 public:
  using TRecord = R;
  explicit TDataItemOf(TDataItems* AOwner) : TDataItem(AOwner) { FPData = &FData; }
  R& Data() { return FData; }
  const R& Data() const { return FData; }
  void PutRecord(TRecRecord& ARecord) const override { RecordMemberOf<R>(ARecord) = FData; }
  void TakeRecord(const TRecRecord& ARecord) override { FData = RecordMemberOf<R>(ARecord); }

 protected:
  R FData{};
};

class TUser : public TDataItemOf<TRecUser> {
 public:
  using TDataItemOf::TDataItemOf;
};
class TGroup : public TDataItemOf<TRecGroup> {
 public:
  using TDataItemOf::TDataItemOf;
};
class TScanJob : public TDataItemOf<TRecScanJob> {
 public:
  using TDataItemOf::TDataItemOf;
};
class TOCRJob : public TDataItemOf<TRecOCRJob> {
 public:
  using TDataItemOf::TDataItemOf;
};

// The item factory of a list: a new item of the list's class owned by the
// list, holding a copy of the record at PData, in the given area.
using TOnLoadItems =
    std::function<std::unique_ptr<TDataItem>(TDataItems& AOwner, TDataPtr PData, bool AShared)>;

template <class TItem>
TOnLoadItems ItemFactory() {
  return [](TDataItems& owner, TDataPtr data, bool shared) -> std::unique_ptr<TDataItem> {
    auto* record = data.As<typename TItem::TRecord>();
    if (record == nullptr) return nullptr;
    auto item = std::make_unique<TItem>(&owner);
    item->Data() = *record;
    item->SetShared(shared);
    return item;
  };
}

class TDataItems {
 public:
  // CreateEx: an empty list of the kind. List settings are loaded and saved
  // only in the suite's main, SAO and Runnel applications; elsewhere lists
  // keep name order (groups slot order).
  explicit TDataItems(TItemType AItemType);
  virtual ~TDataItems();
  TDataItems(const TDataItems&) = delete;
  TDataItems& operator=(const TDataItems&) = delete;

  TItemType ItemType() const { return FItemType; }
  TRecDataItems& Data() { return FData; }
  bool Sorted() const { return FData.Sorted; }
  void SetSorted(bool AOn) { FData.Sorted = AOn; }
  const std::string& LastSelName() const { return FLastSelName; }
  void SetLastSelName(std::string AName) { FLastSelName = std::move(AName); }
  bool HasUpdated() const { return FHasUpdated; }
  bool IsUserSettingsEnabled() const { return FIsUserSettingsEnabled; }
  void SetUserSettingsEnabled(bool AOn) { FIsUserSettingsEnabled = AOn; }

  // The visible items, in list order.
  int Count() const { return static_cast<int>(FItems.size()); }
  TDataItem* Items(int AIndex) const { return GetItem(AIndex); }
  // The entry's name (normally its item's name).
  std::string EntryName(int AIndex) const;
  int IndexOf(const TDataItem* AItem) const;
  // Items whose name is taken by a visible item.
  int TempCount() const { return static_cast<int>(FTempItems.size()); }
  TDataItem* TempItems(int AIndex) const;

  void Clear();
  // Both areas, shared first (so shared items win a name clash), then the
  // list settings.
  void LoadItems(const TOnLoadItems& AOnLoadItems);
  // One area, or the import folder.
  void LoadItemsCore(bool AShared, const TOnLoadItems& AOnLoadItems, bool AImport);
  // Admits a loaded item; false when it was dropped (and freed).
  bool LoadItem(std::unique_ptr<TDataItem> AItem);
  // Stores the item; an item of the visible list is also renamed there. An
  // item with an empty name is not stored.
  void AddUpdateItem(TDataItem& AItem);
  // Adds a new item to the list and stores it; the listed item, or nullptr
  // when its name is empty (it is then freed).
  TDataItem* AddUpdateItem(std::unique_ptr<TDataItem> AItem);
  // Removes and frees the item (when listed) and deletes its stored data.
  // Groups are never removed: the slot is renamed "<Group n>" and freed.
  void DeleteItem(TDataItem* AItem);
  // Moves a local item's fresh copy into the shared area: the copy takes the
  // local item's place and the local item is shadowed. Asks before replacing
  // a shared item of the same name. The copy is freed when this fails.
  bool ShareItem(TDataItem* AItem, std::unique_ptr<TDataItem> ANewItem);
  // A run of saves (a conversion, every item written again): each area's
  // settings folder is resolved once, and watchers get one change marker
  // per folder, after the run's last file is in place, not one per item.
  class TSaveBatch {
   public:
    explicit TSaveBatch(TDataItems& AList);
    ~TSaveBatch();
    TSaveBatch(const TSaveBatch&) = delete;
    TSaveBatch& operator=(const TSaveBatch&) = delete;

   private:
    TDataItems& FList;
  };

  // Stores every item and the list settings again; always false.
  bool ConvertItemsToDB();
  void SaveDataToFile(bool AOnlyIfNotExists);
  // File storage: items marked for redo get a fresh ID and are written
  // again; the file they came from goes.
  void RedoProblemItems();

  void LoadUserSettings();
  void SaveUserSettings();
  void SaveSortOrder() { SaveUserSettings(); }
  void ApplySortOrder();
  void DeleteUserTxtFiles();
  // By name ignoring letter case (stable); sets Sorted. Unsort only clears it.
  void Sort();
  void Unsort() { FData.Sorted = false; }
  void ExchangeEx(std::string_view AName1, std::string_view AName2);
  void MoveEx(TDataItem* AItem1, TDataItem* AItem2);

  int GetNextID(bool AShared, bool AFillGaps) const;
  // The name itself when free, else N_1, N_1_2, N_1_2_3 ... until one is free.
  std::string GetNextName(const std::string& AName) const;
  // Empty when the area has no settings folder.
  std::string GetSettingsDir(bool AShared, bool AImport) const;
  std::string GetItemsFileName() const;

  // The first visible item of that name (ignoring letter case), or nullptr.
  TDataItem* GetItem(std::string_view AName) const;
  // The visible item at the position, or nullptr.
  TDataItem* GetItem(int AIndex) const;
  // IDs above 10000 name shared items; nullptr for 0 and below.
  TDataItem* GetItemFromID(int AID, bool AIsShared) const;
  std::string GetItemNameFromID(int AID) const;
  std::string GetSharedItemNameFromID(int AID) const;
  int GetItemID(std::string_view AName) const;
  bool NameExists(std::string_view AName) const;
  TDataItem* GetSharedItem(std::string_view AName) const;
  bool SharedNameExists(std::string_view AName) const { return GetSharedItem(AName) != nullptr; }
  int GetSharedItemID(std::string_view AName) const;
  // Clears the group's bit in every shared item and stores each.
  void ReSetTagIDs(int AGroupID);

 protected:
  struct TEntry {
    std::string name;
    std::string key;  // the name folded for comparisons
    std::unique_ptr<TDataItem> item;
  };

  // Stores without touching the list.
  void StoreItem(TDataItem& AItem);
  void PostUpdateNotice(const TDataItem& AItem) const;
  int FindEntry(const std::vector<TEntry>& AList, const TDataItem* AItem) const;
  void AddEntry(std::unique_ptr<TDataItem> AItem);
  void RenameEntry(int AIndex, const std::string& AName);
  void RemoveEntryAt(int AIndex);
  void SortEntries();
  // The visible items as they stand now (storing may re-sort the list).
  std::vector<TDataItem*> ListedItems() const;

  TItemType FItemType;
  std::string FLastSelName;
  bool FIsUserSettingsEnabled = false;
  TRecDataItems FData;
  bool FRedoItems = false;
  bool FHasUpdated = false;
  std::vector<TEntry> FItems;
  std::vector<TEntry> FTempItems;
  // How many visible entries carry each folded name.
  std::unordered_map<std::string, int> FNameCount;
  // While an area loads, sorting waits for its end.
  bool FDeferSort = false;

 private:
  friend class TDataItem;
  void LoadAreaFromFiles(bool AShared, const TOnLoadItems& AOnLoadItems, bool AImport);
  void LoadAreaFromDB(bool AShared, const TOnLoadItems& AOnLoadItems);
  // The ID after AID that no listed item of the area has.
  int NextUnusedID(bool AShared, int AID) const;
  // Inside a save batch: the marker waits for the batch's end (the latest
  // one per folder); false outside one.
  bool DeferMarker(const std::string& AMarker);
  std::string ResolveSettingsDir(bool AShared, bool AImport) const;
  // Creates the file's folder when missing; once per folder in a batch.
  void MakeFolderOf(const std::string& AFile);

  int FSaveBatch = 0;
  // Each area's settings folder while a batch runs (local, shared).
  mutable std::optional<std::string> FBatchDirs[2];
  std::vector<std::string> FBatchMarkers;
  std::vector<std::string> FBatchFolders;
};

class TUsers : public TDataItems {
 public:
  explicit TUsers(bool ASkipLoad);
  // Loads the users and works out the current Windows user's groups.
  void LoadUsers();
  // A new shared user in group 1 and the given group, stored.
  TUser* AddUser(const std::string& AName, int AGroupID);
  // 1 ("All Users"), then the groups 2..16 the named user belongs to.
  TGroupIDArray GetGroupIDs(const std::string& AUserName) const;
};

class TGroups : public TDataItems {
 public:
  explicit TGroups(bool ASkipLoad);
  // Only with sharing on and the shared folder there: load, clean, fill the
  // 16 slots.
  void LoadGroups();
  // Database storage, once per list: rebuilds a group table that is out of
  // shape (too many rows, numbering off, not numbering itself).
  void CleanGroups();
  void AddDefaultGroups();
  // Names the first free slot; nothing when all are used.
  void AddGroup(const std::string& AName);
  TGroup* NextGroup() const;
  // The current user's group names, ", "-joined; "All Users" when none.
  std::string GetGroupNames() const;

 private:
  bool FHasCleaned = false;
};

class TScanJobs : public TDataItems {
 public:
  explicit TScanJobs(bool ASkipLoad);
  void LoadScanJobs();
  // Admits an unsaved local "Standard Profile" when there is none.
  void AddStandard();
  TScanJob* AddScanJob(const TRecScanJob& AData, bool AShared);
  // The named profile, else "Standard Profile", else the defaults; never
  // sends to Word.
  TRecScanJob GetDefaultData(std::string_view AName) const;
  bool ShareScanJob(TScanJob* AItem);
};

class TOCRJobs : public TDataItems {
 public:
  explicit TOCRJobs(bool ASkipLoad);
  void LoadOCRJobs();
  void AddStandard();
  TOCRJob* AddOCRJob(const TRecOCRJob& AData, bool AShared);
  TRecOCRJob GetDefaultData(std::string_view AName) const;
};

// The process's lists, made and loaded on first use; dropped by a host reset.
TUsers& Users();
TGroups& Groups();
TScanJobs& ScanJobs();
TOCRJobs& OCRJobs();
// Frees the four lists (the data core's shutdown, or a test).
void FreeDataCoreLists();
// Loads the list again, or makes it (which loads it) on first use.
void ReloadUsers();
void ReloadGroups();
void ReloadScanJobs();
void ReloadOCRJobs();

// The kind folder of item files: the kind name and "s".
std::string ItemKindFolder(TItemType AType);

}  // namespace qb::data
