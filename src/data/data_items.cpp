// The generic data item and item list: both areas and the import folder, in
// file and in database storage.
#include "data/data_items.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "data/app_db.h"
#include "data/data_core.h"
#include "data/data_items_core.h"
#include "data/data_utils.h"
#include "data/item_file_check.h"
#include "data/user_db.h"
#include "data/write_failures.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "suite/suite_env.h"
#include "utils/damaged_files.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/progress.h"
#include "utils/string_list.h"
#include "utils/strings.h"
#include "utils/system_utils.h"

namespace qb::data {

namespace {

// "Converting shared Cabinet items": the step a long load or conversion
// reports (built only when someone shows it).
std::string ProgressStep(const char* AVerb, TItemType AType, bool AShared, const char* ATail = "") {
  if (!utils::ProgressWanted()) return {};
  return std::string(AVerb) + (AShared ? " shared " : " ") + std::string(ItemTypeName(AType)) + " items" + ATail;
}

constexpr char kImportFolder[] = "Import";
constexpr char kSharedFolder[] = "Shared";
constexpr char kSettingsFolder[] = "Settings";
constexpr char kChangeSuffix[] = "_Change";

void RemoveAbandonedMarkers(const std::string& AFolder) {
  static std::mutex mutex;
  static std::set<std::string> done;
  {
    std::lock_guard lock(mutex);
    if (!done.insert(platform::UpperCase(AFolder)).second) return;
  }
  utils::RemoveAbandonedFiles(AFolder, std::string("*") + kChangeSuffix + ".txt");
}
constexpr int kFileNameDigits = 5;

// Makes the change marker and deletes it at once.
void TouchChangeMarker(const std::string& AMarker) {
  namespace pf = platform;
  // Markers of writers killed between making and deleting theirs go first
  // (once per folder and process): a live writer holds its marker open, a
  // dead one's is free.
  RemoveAbandonedMarkers(utils::ExtractFileDir(AMarker));
  // Held, without sharing reads, until it is deleted: no one takes it for
  // an abandoned one meanwhile.
  pf::HFile handle = pf::CreateFile(AMarker, pf::access::kGenericWrite, pf::share::kDelete,
                                    pf::disposition::kCreateAlways);
  if (handle == pf::kInvalidFileHandle) return;
  pf::DWord written = 0;
  static_cast<void>(pf::WriteFile(handle, " ", 1, &written));  // watchers see the file appear; its byte is a courtesy
  static_cast<void>(pf::DeleteFile(AMarker));  // shared for deletion: goes while held; a failure leaves it to the next writer
  pf::CloseFileHandle(handle);
}

std::string Join(const std::string& folder, std::string_view name) {
  return utils::AddBackslash(folder) + std::string(name);
}

std::string FoldName(std::string_view name) { return platform::FoldCase(name); }

bool SamePathI(std::string_view a, std::string_view b) { return platform::SameTextI(a, b); }

// "<kind>-<ID>.ini" in the folder.
std::string DataFileIn(const std::string& folder, TItemType type, int id) {
  return Join(folder, std::string(ItemTypeName(type)) + "-" + utils::ZeroPad(id, kFileNameDigits) + ".ini");
}

// The numbers of a comma text; what is no number reads 0.
std::vector<int> CommaNumbers(const std::string& text) {
  utils::TStringList list;
  list.SetCommaText(text);
  std::vector<int> numbers;
  for (const auto& s : list) {
    int n = 0;
    try {
      std::size_t used = 0;
      n = std::stoi(s, &used);
      if (used != s.size()) n = 0;
    } catch (...) {
      n = 0;
    }
    numbers.push_back(n);
  }
  return numbers;
}

// Many look-ups by ID at once (a list's settings name every item): each
// (area, ID) with the list positions of its items in list order, so that a
// look-up finds what GetItemFromID would, without a walk over the list.
class TIDIndex {
 public:
  explicit TIDIndex(const std::vector<TDataItem*>& AItems) {
    FSlots.reserve(AItems.size());
    for (std::size_t i = AItems.size(); i-- > 0;) FSlots[Key(AItems[i]->ID(), AItems[i]->Shared())].push_back(i);
  }
  // The position of the first item GetItemFromID(AID, AIsShared) finds; -1 for none.
  int Find(int AID, bool AIsShared) const {
    if (AID <= 0) return -1;
    const auto it = FSlots.find(LookupKey(AID, AIsShared));
    return it == FSlots.end() || it->second.empty() ? -1 : static_cast<int>(it->second.back());
  }
  // What Find(AID, AIsShared) gave has left the list: the next look-up finds
  // the next item of that ID.
  void Take(int AID, bool AIsShared) {
    if (AID <= 0) return;
    const auto it = FSlots.find(LookupKey(AID, AIsShared));
    if (it != FSlots.end() && !it->second.empty()) it->second.pop_back();
  }

 private:
  static std::int64_t Key(int AID, bool AShared) { return static_cast<std::int64_t>(AID) * 2 + (AShared ? 1 : 0); }
  // IDs above the offset name shared items, as in GetItemFromID.
  static std::int64_t LookupKey(int AID, bool AIsShared) {
    if (AID > kSharedIDOffset) return Key(AID - kSharedIDOffset, true);
    return Key(AID, AIsShared);
  }
  std::unordered_map<std::int64_t, std::vector<std::size_t>> FSlots;  // positions, last = first in the list
};

// The smallest free ID of each area while a load's problem items are written
// again: what GetNextID(area, true) gives up to the shared offset, kept up to
// date item by item instead of worked out from the whole list for each.
class TFreeIDs {
 public:
  explicit TFreeIDs(const std::vector<TDataItem*>& AItems) {
    for (const TDataItem* item : AItems) Use(item->Shared(), item->ID());
  }
  // 0 when every ID from 1 to the offset is taken in the area.
  int Next(bool AShared) {
    TArea& a = FAreas[AShared ? 1 : 0];
    if (!a.holes.empty()) return *a.holes.begin();
    while (a.cursor <= kSharedIDOffset && a.count[static_cast<std::size_t>(a.cursor)] > 0) ++a.cursor;
    return a.cursor <= kSharedIDOffset ? a.cursor : 0;
  }
  void Use(bool AShared, int AID) {
    if (AID < 1 || AID > kSharedIDOffset) return;
    TArea& a = FAreas[AShared ? 1 : 0];
    ++a.count[static_cast<std::size_t>(AID)];
    a.holes.erase(AID);
  }
  void Release(bool AShared, int AID) {
    if (AID < 1 || AID > kSharedIDOffset) return;
    TArea& a = FAreas[AShared ? 1 : 0];
    if (--a.count[static_cast<std::size_t>(AID)] == 0 && AID < a.cursor) a.holes.insert(AID);
  }

 private:
  struct TArea {
    std::vector<int> count = std::vector<int>(kSharedIDOffset + 1, 0);  // items per ID
    int cursor = 1;       // every ID below it is taken, or a hole
    std::set<int> holes;  // free IDs below the cursor
  };
  TArea FAreas[2];
};

// Switches file storage on or off for a span.
class TFileStoreSpan {
 public:
  explicit TFileStoreSpan(bool AOn) : old_(FileStoreMode()) { SetFileStoreMode(AOn); }
  ~TFileStoreSpan() { SetFileStoreMode(old_); }
  TFileStoreSpan(const TFileStoreSpan&) = delete;
  TFileStoreSpan& operator=(const TFileStoreSpan&) = delete;

 private:
  bool old_;
};

}  // namespace

namespace {

// Trim without a copy: the same blanks (every byte up to the space).
std::string_view TrimmedView(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

bool StartsWithNameKey(std::string_view line) {
  static constexpr std::string_view kKey = "name=";
  if (line.size() < kKey.size()) return false;
  for (std::size_t i = 0; i < kKey.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kKey[i]) return false;
  }
  return true;
}

}  // namespace

std::string ItemFileProblem(TItemType AType, std::string_view AText) {
  // Looked at on every load: views, no copies of the text or its lines.
  if (TrimmedView(AText).empty()) return "the file is empty";
  if (utils::HasBinaryBytes(AText)) return "bytes that are not text";
  const std::string header = TDataUtils::GetDefaultSection(AType);
  const std::string body = DataUtils().GetSectionText(AText, header, false);
  if (TrimmedView(body).empty()) return "no " + header + " section";
  // Every record is written with its name; the texts of templates and custom
  // lists from older versions have none.
  if (AType == itTemplate || AType == itCustomList) return {};
  // The body's lines as a string list splits them.
  const std::string_view text = body;
  for (std::size_t p = 0; p < text.size();) {
    const std::size_t start = p;
    while (p < text.size() && text[p] != '\r' && text[p] != '\n') ++p;
    const std::string_view trimmed = TrimmedView(text.substr(start, p - start));
    if (StartsWithNameKey(trimmed) && !TrimmedView(trimmed.substr(5)).empty()) return {};
    if (p < text.size() && text[p] == '\r') ++p;
    if (p < text.size() && text[p] == '\n') ++p;
  }
  return "the record has no name";
}

template <class R>
R& RecordMemberOf(TRecRecord& r) {
  if constexpr (std::is_same_v<R, TRecUser>) return r.RecUser;
  else if constexpr (std::is_same_v<R, TRecGroup>) return r.RecGroup;
  else if constexpr (std::is_same_v<R, TRecCabinet>) return r.RecCabinet;
  else if constexpr (std::is_same_v<R, TRecDrawer>) return r.RecDrawer;
  else if constexpr (std::is_same_v<R, TRecTemplate>) return r.RecTemplate;
  else if constexpr (std::is_same_v<R, TRecNaming>) return r.RecNaming;
  else if constexpr (std::is_same_v<R, TRecFavorite>) return r.RecFavorite;
  else if constexpr (std::is_same_v<R, TRecScanJob>) return r.RecScanJob;
  else if constexpr (std::is_same_v<R, TRecOCRJob>) return r.RecOCRJob;
  else if constexpr (std::is_same_v<R, TRecConvertJob>) return r.RecConvertJob;
  else if constexpr (std::is_same_v<R, TRecCustomList>) return r.RecCustomList;
  else return r.RecItem;
}
template TRecUser& RecordMemberOf<TRecUser>(TRecRecord&);
template TRecGroup& RecordMemberOf<TRecGroup>(TRecRecord&);
template TRecCabinet& RecordMemberOf<TRecCabinet>(TRecRecord&);
template TRecDrawer& RecordMemberOf<TRecDrawer>(TRecRecord&);
template TRecTemplate& RecordMemberOf<TRecTemplate>(TRecRecord&);
template TRecNaming& RecordMemberOf<TRecNaming>(TRecRecord&);
template TRecFavorite& RecordMemberOf<TRecFavorite>(TRecRecord&);
template TRecScanJob& RecordMemberOf<TRecScanJob>(TRecRecord&);
template TRecOCRJob& RecordMemberOf<TRecOCRJob>(TRecRecord&);
template TRecConvertJob& RecordMemberOf<TRecConvertJob>(TRecRecord&);
template TRecCustomList& RecordMemberOf<TRecCustomList>(TRecRecord&);
template TRecItem& RecordMemberOf<TRecItem>(TRecRecord&);

std::string ItemKindFolder(TItemType AType) { return std::string(ItemTypeName(AType)) + "s"; }

// --- TDataItem

TDataItem::TDataItem(TDataItems* AOwner) : FOwner(AOwner) {}

TRecHead* TDataItem::Head() const {
  if (FOwner == nullptr || !FPData) return nullptr;
  switch (FOwner->ItemType()) {
    case itUser: return FPData.As<TRecUser>();
    case itGroup: return FPData.As<TRecGroup>();
    case itCabinet: return FPData.As<TRecCabinet>();
    case itTemplate: return FPData.As<TRecTemplate>();
    case itNaming: return FPData.As<TRecNaming>();
    case itFavorite: return FPData.As<TRecFavorite>();
    case itScanJob: return FPData.As<TRecScanJob>();
    case itOCRJob: return FPData.As<TRecOCRJob>();
    case itConvertJob: return FPData.As<TRecConvertJob>();
    case itCustomList: return FPData.As<TRecCustomList>();
    default: return nullptr;
  }
}

TRecDrawer* TDataItem::Drawer() const {
  if (FOwner == nullptr || FOwner->ItemType() != itDrawer) return nullptr;
  return FPData.As<TRecDrawer>();
}

int TDataItem::ID() const {
  if (const TRecHead* h = Head()) return h->ID;
  if (const TRecDrawer* d = Drawer()) return d->ID;
  return 0;
}
void TDataItem::SetID(int AValue) {
  if (TRecHead* h = Head()) h->ID = AValue;
  else if (TRecDrawer* d = Drawer()) d->ID = AValue;
}
int TDataItem::StatusID() const {
  if (const TRecHead* h = Head()) return h->StatusID;
  if (const TRecDrawer* d = Drawer()) return d->StatusID;
  return 0;
}
void TDataItem::SetStatusID(int AValue) {
  if (TRecHead* h = Head()) h->StatusID = AValue;
  else if (TRecDrawer* d = Drawer()) d->StatusID = AValue;
}
int TDataItem::TagID() const {
  const TRecHead* h = Head();
  return h ? h->TagID : 0;
}
void TDataItem::SetTagID(int AValue) {
  if (TRecHead* h = Head()) h->TagID = AValue;
}
std::string TDataItem::Name() const {
  if (const TRecHead* h = Head()) return h->Name;
  if (const TRecDrawer* d = Drawer()) return d->Name;
  return {};
}
void TDataItem::SetName(const std::string& AValue) {
  if (TRecHead* h = Head()) h->Name = AValue;
  else if (TRecDrawer* d = Drawer()) d->Name = AValue;
}

std::string TDataItem::GetDataFileName() const {
  if (FOwner == nullptr) return {};
  const std::string folder = FOwner->GetSettingsDir(FShared, false);
  if (folder.empty()) return {};
  return DataFileIn(folder, FOwner->ItemType(), ID());
}

std::string TDataItem::GetUserDataFileName() const {
  if (FOwner == nullptr) return {};
  const std::string folder = FOwner->GetSettingsDir(false, false);
  if (folder.empty()) return {};
  return Join(folder, "User-" + std::string(ItemTypeName(FOwner->ItemType())) + "-" +
                          utils::ZeroPad(IDEx(), kFileNameDigits) + ".txt");
}

void TDataItem::SaveDataToFile(bool AOnlyIfNotExists) {
  if (FOwner == nullptr || !FPData) return;
  bool fresh = false;
  if (ID() == 0) {
    SetID(FOwner->GetNextID(FShared, true));
    fresh = true;
  }
  WriteDataFile(AOnlyIfNotExists, fresh);
}

bool TDataItem::WriteDataFile(bool AOnlyIfNotExists, bool AFreshID) {
  std::string file = GetDataFileName();
  if (file.empty()) {
    items_core::NoteStoreFailure(FShared, "no folder for the file of " + Name());
    return false;
  }
  FOwner->MakeFolderOf(file);
  TDataUtils& du = DataUtils();
  const TItemType type = FOwner->ItemType();
  // The item's own file (a redo into the number it was read from) is rewritten in place.
  auto failed = [&](const std::string& AFile) {
    const platform::DWord code = platform::GetLastError();
    items_core::NoteStoreFailure(FShared, "cannot write " + AFile);
    NoteWriteFailure("cannot write " + AFile, code);
  };
  // Written whole beside it and moved into place: a failed write leaves the
  // file as it was.
  if (AOnlyIfNotExists) {
    // Made only when no file has the name: the rename into place tells, so
    // no look at the file goes before it.
    if (!utils::SaveNewTextFile(file, du.PDataToText(type, FPData))) {
      if (platform::GetLastError() != static_cast<platform::DWord>(platform::win::kErrorFileExists)) failed(file);
      return false;
    }
  } else if (!AFreshID || SamePathI(file, FFileName)) {
    if (!utils::SaveTextFile(file, du.PDataToText(type, FPData))) {
      failed(file);
      return false;
    }
  } else {
    // Another process (or another computer on the share) may have taken the
    // same ID meanwhile: its file is never overwritten, the next free ID is
    // taken instead.
    for (;;) {
      if (utils::SaveNewTextFile(file, du.PDataToText(type, FPData))) break;
      if (platform::GetLastError() != static_cast<platform::DWord>(platform::win::kErrorFileExists)) {
        failed(file);  // nothing could be written
        return false;
      }
      const int next = FOwner->NextUnusedID(FShared, ID());
      if (next > kSharedIDOffset) return false;
      SetID(next);
      file = GetDataFileName();
    }
  }
  TriggerFolderChange();
  return true;
}

void TDataItem::TriggerFolderChange() {
  const std::string file = GetDataFileName();
  if (file.empty()) return;
  const std::string marker = utils::ChangeFileExt(utils::AddNameSuffix(file, kChangeSuffix), ".txt");
  if (FOwner != nullptr && FOwner->DeferMarker(marker)) return;
  TouchChangeMarker(marker);
}

void TDataItem::LoadUserSettings() {
  if (FOwner == nullptr || !FPData) return;
  const TItemType type = FOwner->ItemType();
  std::string text;
  if (FileStoreMode()) {
    utils::LoadTextFile(GetUserDataFileName(), text);
    if (utils::HasBinaryBytes(text)) {
      KeepDamagedSettingsFile(GetUserDataFileName());
      text.clear();
    }
  } else {
    text = UserDB().GetSettingsRecord(type, IDEx()).Text;
  }
  if (!utils::Trim(text).empty()) DataUtils().UserTextToPData(type, text, FPData);
}

void TDataItem::SaveUserSettings() {
  if (FOwner == nullptr || !FPData || !FOwner->IsUserSettingsEnabled()) return;
  const TItemType type = FOwner->ItemType();
  const std::string text = DataUtils().PDataToUserText(type, FPData);
  if (text.empty()) return;
  if (FileStoreMode())
    utils::SaveTextFile(GetUserDataFileName(), text);
  else
    UserDB().AddUpdateSettingsRecordEx(IDEx(), type, text, "");
}

void TDataItem::SetTagID(int AGroupID, int AValue) { SetTagID(utils::SetBit(TagID(), AGroupID - 1, AValue)); }

bool TDataItem::IsExcluded(int AGroupID) const {
  const bool set = utils::IsBitSet(TagID(), AGroupID - 1);
  if (FOwner != nullptr && FOwner->ItemType() == itUser) return !set;
  return set;
}

bool TDataItem::CanShare(const TGroupIDArray& AGroupIDs) const {
  return std::any_of(AGroupIDs.begin(), AGroupIDs.end(), [this](int id) { return !IsExcluded(id); });
}

// --- TDataItems

TDataItems::TDataItems(TItemType AItemType) : FItemType(AItemType) {
  FIsUserSettingsEnabled = suite::IsQuillboxApp() || suite::IsQbSAOApp() || suite::IsRunnelApp();
  FData.Sorted = !FIsUserSettingsEnabled && AItemType != itGroup;
}

TDataItems::~TDataItems() { Clear(); }

std::string TDataItems::EntryName(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return {};
  return FItems[static_cast<std::size_t>(AIndex)].name;
}

int TDataItems::IndexOf(const TDataItem* AItem) const { return FindEntry(FItems, AItem); }

TDataItem* TDataItems::TempItems(int AIndex) const {
  if (AIndex < 0 || AIndex >= TempCount()) return nullptr;
  return FTempItems[static_cast<std::size_t>(AIndex)].item.get();
}

int TDataItems::FindEntry(const std::vector<TEntry>& AList, const TDataItem* AItem) const {
  if (AItem == nullptr) return -1;
  for (std::size_t i = 0; i < AList.size(); ++i)
    if (AList[i].item.get() == AItem) return static_cast<int>(i);
  return -1;
}

void TDataItems::Clear() {
  // Last first, as the items were made.
  while (!FItems.empty()) FItems.pop_back();
  while (!FTempItems.empty()) FTempItems.pop_back();
  FNameCount.clear();
}

void TDataItems::AddEntry(std::unique_ptr<TDataItem> AItem) {
  TEntry entry;
  entry.name = AItem->Name();
  entry.key = FoldName(entry.name);
  entry.item = std::move(AItem);
  ++FNameCount[entry.key];
  FItems.push_back(std::move(entry));
}

void TDataItems::RenameEntry(int AIndex, const std::string& AName) {
  TEntry& entry = FItems[static_cast<std::size_t>(AIndex)];
  if (entry.name == AName) return;
  if (--FNameCount[entry.key] <= 0) FNameCount.erase(entry.key);
  entry.name = AName;
  entry.key = FoldName(AName);
  ++FNameCount[entry.key];
}

void TDataItems::RemoveEntryAt(int AIndex) {
  auto it = FItems.begin() + AIndex;
  if (--FNameCount[it->key] <= 0) FNameCount.erase(it->key);
  FItems.erase(it);
}

void TDataItems::SortEntries() {
  // Folded names compare as the case-insensitive comparison does.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const TEntry& a, const TEntry& b) { return a.key < b.key; });
}

void TDataItems::Sort() {
  SortEntries();
  FData.Sorted = true;
}

void TDataItems::LoadItems(const TOnLoadItems& AOnLoadItems) {
  Clear();
  LoadItemsCore(true, AOnLoadItems, false);
  LoadItemsCore(false, AOnLoadItems, false);
  LoadUserSettings();
  ApplySortOrder();
  if (!FileStoreMode() && !FHasUpdated && items_core::IsVer9()) {
    TFileStoreSpan files(true);
    SaveUserSettings();
  }
  FHasUpdated = true;
}

void TDataItems::LoadItemsCore(bool AShared, const TOnLoadItems& AOnLoadItems, bool AImport) {
  if (!AOnLoadItems) return;
  FRedoItems = false;
  FDeferSort = true;
  try {
    if (FileStoreMode())
      LoadAreaFromFiles(AShared, AOnLoadItems, AImport);
    else
      LoadAreaFromDB(AShared, AOnLoadItems);
  } catch (...) {
    FDeferSort = false;
    throw;
  }
  FDeferSort = false;
  if (FData.Sorted) SortEntries();
  RedoProblemItems();
}

void TDataItems::LoadAreaFromFiles(bool AShared, const TOnLoadItems& AOnLoadItems, bool AImport) {
  const std::string folder = GetSettingsDir(AShared, AImport);
  if (folder.empty() || !utils::DirExists(folder)) return;
  utils::TStringList files;
  utils::ListFiles(files, folder, ".ini");
  // The area's own folder, where the item's data file belongs.
  const std::string home = AImport ? GetSettingsDir(AShared, false) : folder;
  TDataUtils& du = DataUtils();
  TRecRecord record;
  const TDataPtr data = RecordMember(FItemType, record);
  const std::string step = ProgressStep("Loading", FItemType, AShared);
  std::int64_t done = 0;
  for (const auto& file : files) {
    utils::ThrowIfStopped();
    utils::ReportProgress(step, done++, files.Count());
    std::string text;
    // An item file that cannot be read is reported and left as it is; the
    // list goes on with the others.
    if (!utils::LoadTextFile(file, text)) {
      utils::ReportDamagedFile(file, "the file cannot be read");
      continue;
    }
    if (const std::string problem = ItemFileProblem(FItemType, text); !problem.empty()) {
      utils::ReportDamagedFile(file, problem);
      continue;
    }
    utils::ClearDamagedFile(file);
    du.DataTextToPData(FItemType, text, data);
    std::unique_ptr<TDataItem> item = AOnLoadItems(*this, data, AShared);
    if (!item) continue;
    // Every record is written with its name: one without was cut short.
    if (utils::Trim(item->Name()).empty()) {
      utils::ReportDamagedFile(file, "the record has no name");
      continue;
    }
    item->SetFileName(file);
    if (AImport) {
      item->SetID(0);
      item->SetName(GetNextName(item->Name()));
      items_core::SetHasImports(true);
    }
    const int id = item->ID();
    if (id == 0 || id > kSharedIDOffset || home.empty() ||
        !SamePathI(file, DataFileIn(home, FItemType, id))) {
      item->SetRedo(true);
      FRedoItems = true;
    }
    LoadItem(std::move(item));
  }
}

void TDataItems::LoadAreaFromDB(bool AShared, const TOnLoadItems& AOnLoadItems) {
  const bool firstLoad = !FHasUpdated;
  AppDB(AShared).ForEachRecord(FItemType, -1, [&](TRecRecord& record) {
    std::unique_ptr<TDataItem> item = AOnLoadItems(*this, RecordMember(FItemType, record), AShared);
    if (!item) return;
    item->SetShared(AShared);
    LoadItem(std::move(item));
  });
  // An installation of version 9 or later that has not been converted to
  // file storage yet gets the data files of what it loaded.
  // Items whose name another item took are written too: the files are all
  // the area will have once it is marked converted.
  if (firstLoad && items_core::IsVer9() && !utils::FileExists(items_core::PathSettingsFile(AShared))) {
    TFileStoreSpan files(true);
    TSaveBatch batch(*this);
    std::int64_t total = 0, done = 0;
    for (auto* list : {&FItems, &FTempItems})
      for (auto& entry : *list) total += entry.item->Shared() == AShared ? 1 : 0;
    const std::string step = ProgressStep("Converting", FItemType, AShared);
    // A stop leaves the area without its marker: the next run writes the files still missing.
    for (auto* list : {&FItems, &FTempItems})
      for (auto& entry : *list) {
        if (entry.item->Shared() != AShared) continue;
        utils::ThrowIfStopped();
        entry.item->SaveDataToFile(true);
        utils::ReportProgress(step, ++done, total);
      }
  }
}

bool TDataItems::LoadItem(std::unique_ptr<TDataItem> AItem) {
  if (!AItem) return false;
  bool keep = true;
  if (AItem->Shared() && FItemType != itUser && FItemType != itGroup && !items_core::ConvertingToDB() &&
      !items_core::ConvertingToFiles()) {
    // The current user's groups come from the users list; load it first.
    if (CurrentGroupIDs().empty()) Users();
    keep = AItem->CanShare(CurrentGroupIDs());
    if (items_core::DataInitializing())
      items_core::AddSharingTrace(std::string(ItemTypeName(FItemType)) + " | " + AItem->Name() + " | " +
                                  (keep ? "1" : "0") + " | " + std::to_string(AItem->TagID()));
  }
  // A record without a name is no item. Its file stays: it may be one
  // another process is writing, or one this version cannot read.
  if (keep && AItem->Name().empty()) keep = false;
  if (!keep) return false;
  const std::string key = FoldName(AItem->Name());
  if (FNameCount.count(key) != 0) {
    TEntry entry;
    entry.name = AItem->Name();
    entry.key = key;
    entry.item = std::move(AItem);
    FTempItems.push_back(std::move(entry));
  } else {
    AddEntry(std::move(AItem));
    if (FData.Sorted && !FDeferSort) SortEntries();
  }
  return true;
}

void TDataItems::StoreItem(TDataItem& AItem) {
  if (FileStoreMode()) {
    AItem.SaveDataToFile(false);
  } else {
    TRecRecord record;
    AItem.PutRecord(record);
    if (AppDB(AItem.Shared()).AddUpdateRecord(FItemType, record) != 0)
      AItem.SetID(RecordID(FItemType, record));
    else if (!AppDB(AItem.Shared()).LastWriteError().empty())  // the database refused it (not merely unreachable)
      NoteWriteFailure("cannot store " + AItem.Name() + " in the " + (AItem.Shared() ? "shared" : "local") +
                           " database" + AppDB(AItem.Shared()).LastWriteError(),
                       AppDB(AItem.Shared()).LastWriteCode());
  }
}

void TDataItems::PostUpdateNotice(const TDataItem& AItem) const {
  if (AItem.Shared() && !suite::IsQuillboxAdminApp() && FItemType != itGroup) items_core::PostUpdateNotice();
}

void TDataItems::AddUpdateItem(TDataItem& AItem) {
  if (!AItem.PData()) return;
  const std::string name = AItem.Name();
  if (!name.empty()) {
    const int index = IndexOf(&AItem);
    if (index >= 0) RenameEntry(index, name);
    StoreItem(AItem);
    if (FData.Sorted) SortEntries();
  }
  PostUpdateNotice(AItem);
}

TDataItem* TDataItems::AddUpdateItem(std::unique_ptr<TDataItem> AItem) {
  if (!AItem || !AItem->PData()) return nullptr;
  TDataItem* item = AItem.get();
  if (item->Name().empty()) {
    PostUpdateNotice(*item);
    return nullptr;
  }
  AddEntry(std::move(AItem));
  AddUpdateItem(*item);
  return item;
}

void TDataItems::DeleteItem(TDataItem* AItem) {
  if (AItem == nullptr || !AItem->PData()) return;
  if (FItemType == itGroup) {
    AItem->SetName("<Group " + std::to_string(AItem->ID()) + ">");
    AItem->SetStatusID(1);
    AddUpdateItem(*AItem);
    return;
  }
  const bool shared = AItem->Shared();
  const int id = AItem->ID();
  const int idEx = AItem->IDEx();
  const std::string dataFile = AItem->GetDataFileName();
  const std::string userDataFile = AItem->GetUserDataFileName();
  const int index = IndexOf(AItem);
  if (index >= 0) {
    TEntry& entry = FItems[static_cast<std::size_t>(index)];
    // A shadowed item of the same name comes back in its place.
    auto shadow = std::find_if(FTempItems.begin(), FTempItems.end(),
                               [&](const TEntry& t) { return t.key == entry.key; });
    if (shadow != FTempItems.end()) {
      entry.item = std::move(shadow->item);
      FTempItems.erase(shadow);
      RenameEntry(index, entry.item->Name());
    } else {
      RemoveEntryAt(index);
    }
  } else {
    const int temp = FindEntry(FTempItems, AItem);
    if (temp >= 0) FTempItems.erase(FTempItems.begin() + temp);
  }
  // AItem is gone from here on when it was listed.
  if (FileStoreMode()) {
    if (!dataFile.empty()) utils::DeleteItem(dataFile, false, false, true, false);
    if (!userDataFile.empty() && utils::FileExists(userDataFile))
      utils::DeleteItem(userDataFile, false, false, true, false);
  } else {
    AppDB(shared).DeleteRecord(FItemType, id);
    UserDB().DeleteSettingsRecord(FItemType, idEx);
    if (FItemType == itCabinet) AppDB(shared).DeleteDrawers(id);
  }
  if (shared && !suite::IsQuillboxAdminApp() && FItemType != itGroup) items_core::PostUpdateNotice();
}

bool TDataItems::ShareItem(TDataItem* AItem, std::unique_ptr<TDataItem> ANewItem) {
  if (AItem == nullptr || !ANewItem || AItem->Shared()) return false;
  const std::string name = AItem->Name();
  if (TDataItem* existing = GetSharedItem(name)) {
    const std::string message =
        "An Item with the name \"" + name + "\" already exists.\n\nDo you want to replace it?";
    if (utils::ShowMessageBox(message, "Item Already Exists", 1) != platform::id::kYes) return false;
    DeleteItem(existing);
  }
  if (GetSharedItem(name) != nullptr) return false;
  ANewItem->SetID(0);
  ANewItem->SetShared(true);
  StoreItem(*ANewItem);
  const int index = IndexOf(AItem);
  if (index >= 0) {
    TEntry& entry = FItems[static_cast<std::size_t>(index)];
    TEntry shadow;
    shadow.name = entry.name;
    shadow.key = entry.key;
    shadow.item = std::move(entry.item);
    FTempItems.push_back(std::move(shadow));
    entry.item = std::move(ANewItem);
    RenameEntry(index, entry.item->Name());
  } else {
    AddEntry(std::move(ANewItem));
  }
  if (FData.Sorted) SortEntries();
  if (!suite::IsQuillboxAdminApp() && FItemType != itGroup) items_core::PostUpdateNotice();
  return true;
}

bool TDataItems::ConvertItemsToDB() {
  const bool enabled = FIsUserSettingsEnabled;
  FIsUserSettingsEnabled = false;
  try {
    const std::vector<TDataItem*> items = ListedItems();
    const std::string step = ProgressStep("Converting", FItemType, false, " to the database");
    std::int64_t done = 0;
    // Not stopped part way: a later run skips a kind the area already holds,
    // so a stop waits for the end of the kind.
    for (TDataItem* item : items) {
      AddUpdateItem(*item);
      utils::ReportProgress(step, ++done, static_cast<std::int64_t>(items.size()));
    }
  } catch (...) {
  }
  FIsUserSettingsEnabled = enabled;
  SaveUserSettings();
  return false;
}

void TDataItems::SaveDataToFile(bool AOnlyIfNotExists) {
  TSaveBatch batch(*this);
  for (auto& entry : FItems) entry.item->SaveDataToFile(AOnlyIfNotExists);
}

void TDataItems::RedoProblemItems() {
  if (!FileStoreMode() || !FRedoItems) return;
  FRedoItems = false;
  TFreeIDs ids(ListedItems());
  for (auto& entry : FItems) {
    TDataItem& item = *entry.item;
    if (item.Redo()) {
      item.SetRedo(false);
      // An area whose every ID is taken has none to give: the item stays as
      // it was read, file and all (a number above the offset would name a
      // shared item, and the next load would redo it again).
      if (const int id = ids.Next(item.Shared()); id != 0) {
        const int old = item.ID();
        item.SetID(id);
        const bool written = item.WriteDataFile(false, true);
        ids.Release(item.Shared(), old);
        ids.Use(item.Shared(), item.ID());
        // The file it came from goes only once the record is in its new one.
        const std::string now = item.GetDataFileName();
        if (written && !item.FileName().empty() && !now.empty() && !SamePathI(item.FileName(), now) &&
            utils::FileExists(now))
          utils::DeleteItem(item.FileName(), false, false, true, false);
      }
    }
    item.SetFileName({});
  }
  for (auto& entry : FTempItems) entry.item->SetFileName({});
}

// --- List settings

void TDataItems::LoadUserSettings() {
  if (!FIsUserSettingsEnabled) return;
  std::string text;
  if (FileStoreMode()) {
    utils::LoadTextFile(GetItemsFileName(), text);
    if (utils::HasBinaryBytes(text)) {
      KeepDamagedSettingsFile(GetItemsFileName());
      text.clear();
    }
  } else {
    text = UserDB().GetSettingsRecord(FItemType, 0).Text;
  }
  DataUtils().TextToRecDataItems(FItemType, text, FData);
  const std::vector<TDataItem*> items = ListedItems();
  const TIDIndex index(items);
  auto find = [&](int AID) -> TDataItem* {
    const int at = index.Find(AID, false);
    return at < 0 ? nullptr : items[static_cast<std::size_t>(at)];
  };
  for (int id : CommaNumbers(FData.HiddenIDs))
    if (TDataItem* item = find(id)) item->SetHidden(true);
  if (FItemType != itCabinet || !suite::IsQuillboxApp()) return;
  if (FileStoreMode()) {
    for (auto& entry : FItems) entry.item->LoadUserSettings();
  } else {
    for (const TRecItem& row : UserDB().GetSettingsRecords(FItemType, -1)) {
      if (row.ID <= 0) continue;
      if (TDataItem* item = find(row.ID))
        if (!utils::Trim(row.Text).empty()) DataUtils().UserTextToPData(FItemType, row.Text, item->PData());
    }
  }
}

void TDataItems::SaveUserSettings() {
  if (!FIsUserSettingsEnabled) return;
  try {
    if (FileStoreMode()) DeleteUserTxtFiles();
    if (FItemType == itCabinet && suite::IsQuillboxApp())
      for (auto& entry : FItems) entry.item->SaveUserSettings();
    utils::TStringList hidden;
    utils::TStringList order;
    for (auto& entry : FItems) {
      const std::string id = std::to_string(entry.item->IDEx());
      if (entry.item->Hidden()) hidden.Add(id);
      order.Add(id);
    }
    FData.HiddenIDs = hidden.CommaText();
    FData.SortOrderIDs = order.CommaText();
    const std::string text = DataUtils().RecDataItemsToText(FItemType, FData);
    if (FileStoreMode())
      utils::SaveTextFile(GetItemsFileName(), text);
    else
      UserDB().AddUpdateSettingsRecordEx(0, FItemType, text, "");
  } catch (...) {
  }
}

void TDataItems::ApplySortOrder() {
  if (!FIsUserSettingsEnabled) return;
  if (FData.Sorted) {
    Sort();
    return;
  }
  std::vector<TEntry> ordered;
  ordered.reserve(FItems.size());
  // An item moved up leaves the list: a later number of the same ID finds
  // the next item that has it, or none.
  TIDIndex index(ListedItems());
  for (int id : CommaNumbers(FData.SortOrderIDs)) {
    const int at = index.Find(id, false);
    if (at < 0) continue;
    TEntry& entry = FItems[static_cast<std::size_t>(at)];
    index.Take(id, false);
    ordered.push_back(std::move(entry));
  }
  // Items the order does not name keep their relative order after them.
  for (auto& entry : FItems)
    if (entry.item) ordered.push_back(std::move(entry));
  FItems = std::move(ordered);
}

void TDataItems::DeleteUserTxtFiles() {
  const std::string folder = GetSettingsDir(false, false);
  if (!folder.empty()) utils::DeleteFilesInFolder(folder, ".txt");
}

void TDataItems::ExchangeEx(std::string_view AName1, std::string_view AName2) {
  const int a = IndexOf(GetItem(AName1));
  const int b = IndexOf(GetItem(AName2));
  if (a < 0 || b < 0) return;
  std::swap(FItems[static_cast<std::size_t>(a)], FItems[static_cast<std::size_t>(b)]);
}

void TDataItems::MoveEx(TDataItem* AItem1, TDataItem* AItem2) {
  const int from = IndexOf(AItem1);
  const int to = IndexOf(AItem2);
  if (from < 0 || to < 0 || from == to) return;
  TEntry moving = std::move(FItems[static_cast<std::size_t>(from)]);
  FItems.erase(FItems.begin() + from);
  FItems.insert(FItems.begin() + to, std::move(moving));
}

// --- IDs, names, folders

int TDataItems::GetNextID(bool AShared, bool AFillGaps) const {
  std::set<int> area;
  std::set<int> shared;
  for (const auto& entry : FItems) {
    if (entry.item->Shared() == AShared) area.insert(entry.item->ID());
    if (entry.item->Shared()) shared.insert(entry.item->ID());
  }
  if (!AFillGaps) return area.empty() ? 1 : std::max(*area.rbegin(), 0) + 1;
  // As GetItemFromID(n, AShared) sees it: numbers above the offset name shared items.
  for (int n = 1;; ++n) {
    const bool used = n > kSharedIDOffset ? shared.count(n - kSharedIDOffset) != 0 : area.count(n) != 0;
    if (!used) return n;
  }
}

int TDataItems::NextUnusedID(bool AShared, int AID) const {
  for (int n = AID + 1;; ++n)
    if (GetItemFromID(n, AShared) == nullptr) return n;
}

std::string TDataItems::GetNextName(const std::string& AName) const {
  std::string candidate = AName;
  for (int counter = 1; GetItem(candidate) != nullptr; ++counter)
    candidate += "_" + std::to_string(counter);
  return candidate;
}

TDataItems::TSaveBatch::TSaveBatch(TDataItems& AList) : FList(AList) { ++FList.FSaveBatch; }

TDataItems::TSaveBatch::~TSaveBatch() {
  if (--FList.FSaveBatch > 0) return;
  std::vector<std::string> markers;
  markers.swap(FList.FBatchMarkers);
  FList.FBatchFolders.clear();
  FList.FBatchDirs[0].reset();
  FList.FBatchDirs[1].reset();
  for (const std::string& marker : markers) {
    try {
      TouchChangeMarker(marker);
    } catch (...) {  // a marker is a courtesy to watchers; the files are written
    }
  }
}

void TDataItems::MakeFolderOf(const std::string& AFile) {
  const std::string folder = utils::ExtractFileDir(AFile);
  if (FSaveBatch > 0) {
    for (const std::string& made : FBatchFolders)
      if (SamePathI(made, folder)) return;
    if (utils::ForceDirectories(folder)) FBatchFolders.push_back(folder);
    return;
  }
  utils::ForceDirectories(folder);
}

bool TDataItems::DeferMarker(const std::string& AMarker) {
  if (FSaveBatch == 0) return false;
  const std::string folder = utils::ExtractFileDir(AMarker);
  for (std::string& pending : FBatchMarkers)
    if (SamePathI(utils::ExtractFileDir(pending), folder)) {
      pending = AMarker;
      return true;
    }
  FBatchMarkers.push_back(AMarker);
  return true;
}

std::string TDataItems::GetSettingsDir(bool AShared, bool AImport) const {
  if (FSaveBatch > 0 && !AImport) {
    std::optional<std::string>& known = FBatchDirs[AShared ? 1 : 0];
    if (!known) known = ResolveSettingsDir(AShared, false);
    return *known;
  }
  return ResolveSettingsDir(AShared, AImport);
}

std::string TDataItems::ResolveSettingsDir(bool AShared, bool AImport) const {
  const std::string kind = ItemKindFolder(FItemType);
  const std::string dataRoot = suite::GetDataRoot();
  if (AImport) {
    const std::string import = Join(Join(dataRoot, kImportFolder), kind);
    if (utils::DirExists(import)) return import;
    const std::string importSettings = Join(Join(Join(dataRoot, kImportFolder), kSettingsFolder), kind);
    if (utils::DirExists(importSettings)) return importSettings;
    return {};
  }
  if (!AShared) return Join(suite::GetSettingsDir(), kind);
  if (items_core::SharedDisabled() || utils::Trim(items_core::SharedDir()).empty()) return {};
  const std::string sharedSettings = items_core::SharedDirSettings();
  if (!sharedSettings.empty()) return Join(sharedSettings, kind);
  // The shared folder cannot be reached: the local copy of its settings,
  // except in the administration tool, which works on the share only.
  if (suite::IsQuillboxAdminApp()) return {};
  items_core::SetIsSharedCached(true);
  return Join(Join(Join(dataRoot, kSharedFolder), kSettingsFolder), kind);
}

std::string TDataItems::GetItemsFileName() const {
  const std::string folder = GetSettingsDir(false, false);
  if (folder.empty()) return {};
  return Join(folder, "User-" + ItemKindFolder(FItemType) + ".txt");
}

// --- Lookups

TDataItem* TDataItems::GetItem(std::string_view AName) const {
  const std::string key = FoldName(AName);
  if (FNameCount.count(key) == 0) return nullptr;
  for (const auto& entry : FItems)
    if (entry.key == key && entry.item) return entry.item.get();
  return nullptr;
}

TDataItem* TDataItems::GetItem(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return nullptr;
  return FItems[static_cast<std::size_t>(AIndex)].item.get();
}

TDataItem* TDataItems::GetItemFromID(int AID, bool AIsShared) const {
  if (AID <= 0) return nullptr;
  bool shared = AIsShared;
  if (AID > kSharedIDOffset) {
    AID -= kSharedIDOffset;
    shared = true;
  }
  for (const auto& entry : FItems)
    if (entry.item->ID() == AID && entry.item->Shared() == shared) return entry.item.get();
  return nullptr;
}

std::string TDataItems::GetItemNameFromID(int AID) const {
  const TDataItem* item = GetItemFromID(AID, false);
  return item ? item->Name() : std::string();
}

std::string TDataItems::GetSharedItemNameFromID(int AID) const {
  const TDataItem* item = GetItemFromID(AID, true);
  return item ? item->Name() : std::string();
}

int TDataItems::GetItemID(std::string_view AName) const {
  const TDataItem* item = GetItem(AName);
  return item ? item->ID() : 0;
}

bool TDataItems::NameExists(std::string_view AName) const { return FNameCount.count(FoldName(AName)) != 0; }

TDataItem* TDataItems::GetSharedItem(std::string_view AName) const {
  const std::string key = FoldName(AName);
  for (const auto& entry : FItems)
    if (entry.key == key && entry.item->Shared()) return entry.item.get();
  return nullptr;
}

int TDataItems::GetSharedItemID(std::string_view AName) const {
  const TDataItem* item = GetSharedItem(AName);
  return item ? item->ID() : 0;
}

void TDataItems::ReSetTagIDs(int AGroupID) {
  for (TDataItem* item : ListedItems()) {
    if (!item->Shared()) continue;
    item->SetTagID(AGroupID, 0);
    AddUpdateItem(*item);
  }
}

std::vector<TDataItem*> TDataItems::ListedItems() const {
  std::vector<TDataItem*> items;
  for (const auto& entry : FItems) items.push_back(entry.item.get());
  return items;
}

}  // namespace qb::data
