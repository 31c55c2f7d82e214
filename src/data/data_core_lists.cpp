// The data core's own lists: users, groups, scan and OCR job profiles, and
// the group texts the settings store lays over the user's settings.
#include <memory>
#include <mutex>

#include "data/app_db.h"
#include "data/data_core.h"
#include "data/data_items.h"
#include "data/data_items_core.h"
#include "data/data_utils.h"
#include "platform/host.h"
#include "platform/sysinfo.h"
#include "utils/files.h"
#include "utils/strings.h"

namespace qb::data {

namespace {

// Keeps one process-wide instance each of four lists, built and loaded on first use and dropped by
// FreeDataCoreLists, which is also registered to run on a host reset. Loading the users also sets
// the current group IDs, which GetGroupNames later turns into text. Groups are held as a fixed
// number of numbered slots: loading repairs the numbering, fills up missing slots with
// placeholders, and AddGroup claims a placeholder rather than extending the list. Scan and OCR
// profiles share template helpers that supply a standard profile when the stored ones lack it.
std::string GroupSlotName(int AID) { return "<Group " + std::to_string(AID) + ">"; }

// The settings store reaches the group texts through the group list.
class TGroupsListLink : public TGroupsLink {
 public:
  bool GetGroup(int AGroupID, TGroupTexts& ATexts) override {
    // The cast gives null both for an unknown ID and for an item of another type; ATexts is then
    // left untouched. Going through Groups() means the first call may load the whole list.
    auto* group = dynamic_cast<TGroup*>(Groups().GetItemFromID(AGroupID, true));
    if (group == nullptr) return false;
    ATexts.COMDataText = group->Data().COMDataText;
    ATexts.POLDataText = group->Data().POLDataText;
    return true;
  }
  void StoreGroup(int AGroupID, const TGroupTexts& ATexts) override {
    auto* group = dynamic_cast<TGroup*>(Groups().GetItemFromID(AGroupID, true));
    if (group == nullptr) return;
    group->Data().COMDataText = ATexts.COMDataText;
    group->Data().POLDataText = ATexts.POLDataText;
    // Changing Data() alters only the item in memory; this call hands the changed group back to
    // the list for storing.
    Groups().AddUpdateItem(*group);
  }
};

struct Lists {
  std::unique_ptr<TUsers> users;
  std::unique_ptr<TGroups> groups;
  std::unique_ptr<TScanJobs> scanJobs;
  std::unique_ptr<TOCRJobs> ocrJobs;
};

Lists& State() {
  static Lists lists;
  static std::once_flag registered;
  // Registered once per process, however often the lists are freed and rebuilt afterwards.
  std::call_once(registered, [] { platform::OnHostReset([] { FreeDataCoreLists(); }); });
  return lists;
}

// Made first, loaded after: a load may ask for the list it belongs to.
template <class T>
T& Accessor(std::unique_ptr<T>& slot) {
  // A load that throws leaves the list in its slot with whatever it held by then. The slot is no
  // longer empty, so later calls return that list without loading again; the Reload functions do
  // load it again.
  if (!slot) {
    slot = std::make_unique<T>(true);
    T& list = *slot;
    try {
      if constexpr (std::is_same_v<T, TUsers>) list.LoadUsers();
      else if constexpr (std::is_same_v<T, TGroups>) list.LoadGroups();
      else if constexpr (std::is_same_v<T, TScanJobs>) list.LoadScanJobs();
      else list.LoadOCRJobs();
    } catch (...) {
    }
  }
  return *slot;
}

}  // namespace

TGroupsLink& DefaultGroupsLink() {
  static TGroupsListLink link;
  return link;
}

TUsers& Users() { return Accessor(State().users); }
TGroups& Groups() { return Accessor(State().groups); }
TScanJobs& ScanJobs() { return Accessor(State().scanJobs); }
TOCRJobs& OCRJobs() { return Accessor(State().ocrJobs); }

void ReloadUsers() {
  // An existing list is reloaded in place, so references to the list stay valid, though pointers
  // to its items do not survive the Clear. Without a list, the accessor's first load is enough,
  // and loading here too would do the work twice.
  if (State().users) State().users->LoadUsers();
  else Users();
}
void ReloadGroups() {
  if (State().groups) State().groups->LoadGroups();
  else Groups();
}
void ReloadScanJobs() {
  if (State().scanJobs) State().scanJobs->LoadScanJobs();
  else ScanJobs();
}
void ReloadOCRJobs() {
  if (State().ocrJobs) State().ocrJobs->LoadOCRJobs();
  else OCRJobs();
}

// References and item pointers obtained from the accessors dangle after this. The next accessor
// call builds a fresh list.
void FreeDataCoreLists() {
  Lists& s = State();
  s.ocrJobs.reset();
  s.scanJobs.reset();
  s.groups.reset();
  s.users.reset();
}

// --- Users

TUsers::TUsers(bool ASkipLoad) : TDataItems(itUser) {
  if (!ASkipLoad) LoadUsers();
}

void TUsers::LoadUsers() {
  Clear();
  LoadItems(ItemFactory<TUser>());
  const TGroupIDArray ids = GetGroupIDs(platform::GetUserName());
  CurrentGroupIDs() = ids;
  // The IDs come in ascending order, so the last is the highest: a user in groups 1, 3 and 5 gets
  // 5 as the current group.
  if (!ids.empty()) CurrentGroupID() = ids.back();
}

TUser* TUsers::AddUser(const std::string& AName, int AGroupID) {
  auto user = std::make_unique<TUser>(this);
  user->SetShared(true);
  user->SetName(AName);
  user->SetTagID(1, 1);
  user->SetTagID(AGroupID, 1);
  return static_cast<TUser*>(AddUpdateItem(std::move(user)));
}

TGroupIDArray TUsers::GetGroupIDs(const std::string& AUserName) const {
  // Group 1 is put in without looking at the user, so an unknown name still yields {1}. The others
  // are tested at n - 1, so group 3 is asked for as bit 2.
  TGroupIDArray ids{1};
  if (const TDataItem* user = GetItem(AUserName))
    for (int n = 2; n <= kGroupSlots; ++n)
      if (utils::IsBitSet(user->TagID(), n - 1)) ids.push_back(n);
  return ids;
}

// --- Groups

TGroups::TGroups(bool ASkipLoad) : TDataItems(itGroup) {
  if (!ASkipLoad) LoadGroups();
}

void TGroups::LoadGroups() {
  Clear();
  const std::string shared = utils::Trim(items_core::SharedDir());
  // Clear has already run, so without a usable shared folder the list stays empty and gets no
  // default groups either.
  if (items_core::SharedDisabled() || shared.empty() || !utils::DirExists(shared)) return;
  LoadItems(ItemFactory<TGroup>());
  CleanGroups();
  AddDefaultGroups();
}

void TGroups::CleanGroups() {
  // The flag is set before the work, so one list object tries the cleaning at most once, even if a
  // step throws or the list is reloaded.
  if (FHasCleaned || FileStoreMode()) return;
  FHasCleaned = true;
  const int count = Count();
  // Slot positions must match IDs: the first group has ID 1 and the one at kGroupSlots has that
  // ID. The count checks come first so that GetItem is not asked for a position the list lacks.
  const bool rebuild = count > kGroupSlots || (count >= 1 && GetItem(0)->ID() != 1) ||
                       (count >= kGroupSlots && GetItem(kGroupSlots - 1)->ID() != kGroupSlots) ||
                       !AppDB(true).GroupsIsAutoNumber();
  if (!rebuild) return;
  AppDB(true).GroupsClean();
  const std::vector<TDataItem*> listed = ListedItems();
  // The emptied table numbers them afresh, from 1.
  for (std::size_t i = 0; i < listed.size() && i < static_cast<std::size_t>(kGroupSlots); ++i)
    AddUpdateItem(*listed[i]);
}

void TGroups::AddDefaultGroups() {
  // With three groups loaded, filling starts at n = 4 with "<Group 4>". Status 1 marks a slot as
  // free for NextGroup; group 1 gets status 0 and so is not offered.
  for (int n = Count() + 1; n <= kGroupSlots; ++n) {
    auto group = std::make_unique<TGroup>(this);
    group->SetShared(true);
    group->SetName(n == 1 ? std::string(kAllUsersGroup) : GroupSlotName(n));
    group->SetStatusID(n == 1 ? 0 : 1);
    AddUpdateItem(std::move(group));
  }
  while (Count() > kGroupSlots) {
    const int last = Count() - 1;
    // The key is read from the last item, so its name entry must go before the item is popped.
    // This trims the list in memory only.
    FNameCount.erase(FItems[static_cast<std::size_t>(last)].key);
    FItems.pop_back();
  }
}

TGroup* TGroups::NextGroup() const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->StatusID() == 1) return static_cast<TGroup*>(GetItem(i));
  return nullptr;
}

void TGroups::AddGroup(const std::string& AName) {
  TGroup* group = NextGroup();
  // With no free slot left the name is dropped silently. Otherwise status 0 takes the slot, and
  // the group keeps its ID.
  if (group == nullptr) return;
  group->SetName(AName);
  group->SetStatusID(0);
  AddUpdateItem(*group);
}

std::string TGroups::GetGroupNames() const {
  std::string names;
  for (int id : CurrentGroupIDs()) {
    const std::string name = GetSharedItemNameFromID(id);
    // IDs without a shared group name are skipped, so no stray comma appears; if none has a name,
    // the all-users name is returned.
    if (name.empty()) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names.empty() ? std::string(kAllUsersGroup) : names;
}

// --- Job profiles

namespace {

// The defaults of an empty text (a stand-alone OCR profile's for OCR
// profiles), named "Standard Profile".
template <class R>
R StandardRecord() {
  R r;
  if constexpr (std::is_same_v<R, TRecOCRJob>)
    DataUtils().TextToRecOCRJob("", r, false, true);
  else
    DataUtils().TextToRecScanJob("", r, true);
  // Set after the text is read, so it replaces whatever name the reading left.
  r.Name = kStandardProfile;
  return r;
}

template <class TItem, class R>
void AdmitStandard(TDataItems& AList) {
  if (AList.GetItem(std::string_view(kStandardProfile)) != nullptr) return;
  auto item = std::make_unique<TItem>(&AList);
  item->Data() = StandardRecord<R>();
  // LoadItem rather than AddUpdateItem: the profile joins the list without being stored and keeps
  // ID 0, which LocalItemExists relies on.
  AList.LoadItem(std::move(item));
}

template <class TItem, class R>
TItem* AddProfile(TDataItems& AList, const R& AData, bool AShared) {
  auto item = std::make_unique<TItem>(&AList);
  item->Data() = AData;
  // Data copied from an existing profile would otherwise carry that profile's ID into the new
  // item. The caller's record is not changed.
  item->Data().ID = 0;
  item->SetShared(AShared);
  return static_cast<TItem*>(AList.AddUpdateItem(std::move(item)));
}

template <class TItem, class R>
R DefaultProfile(const TDataItems& AList, std::string_view AName) {
  const TDataItem* item = AList.GetItem(AName);
  // An unknown name falls back to the listed standard profile, whose own name is then returned
  // with the data. Only if that is missing too, or the item is of another type, is a record built
  // here, with its name cleared.
  if (item == nullptr) item = AList.GetItem(std::string_view(kStandardProfile));
  if (const auto* profile = dynamic_cast<const TItem*>(item)) return profile->Data();
  R r = StandardRecord<R>();
  r.Name.clear();
  return r;
}

}  // namespace

TScanJobs::TScanJobs(bool ASkipLoad) : TDataItems(itScanJob) {
  if (!ASkipLoad) LoadScanJobs();
}

void TScanJobs::LoadScanJobs() {
  Clear();
  LoadItems(ItemFactory<TScanJob>());
  AddStandard();
}

void TScanJobs::AddStandard() { AdmitStandard<TScanJob, TRecScanJob>(*this); }

TScanJob* TScanJobs::AddScanJob(const TRecScanJob& AData, bool AShared) {
  return AddProfile<TScanJob>(*this, AData, AShared);
}

TRecScanJob TScanJobs::GetDefaultData(std::string_view AName) const {
  TRecScanJob r = DefaultProfile<TScanJob, TRecScanJob>(*this, AName);
  // Applies whichever profile supplied the data, and only to the returned copy; the listed profile
  // keeps its setting.
  r.OCRJob.SendToWord = false;
  return r;
}

bool TScanJobs::ShareScanJob(TScanJob* AItem) {
  if (AItem == nullptr) return false;
  auto copy = std::make_unique<TScanJob>(this);
  // The whole record is copied, ID included, unlike in AddProfile. ShareItem takes ownership of
  // the copy and decides the result.
  copy->Data() = AItem->Data();
  copy->SetShared(true);
  return ShareItem(AItem, std::move(copy));
}

TOCRJobs::TOCRJobs(bool ASkipLoad) : TDataItems(itOCRJob) {
  if (!ASkipLoad) LoadOCRJobs();
}

void TOCRJobs::LoadOCRJobs() {
  Clear();
  LoadItems(ItemFactory<TOCRJob>());
  // Comes after the load, so a stored profile of the standard name wins over the built-in one.
  AddStandard();
}

void TOCRJobs::AddStandard() { AdmitStandard<TOCRJob, TRecOCRJob>(*this); }

TOCRJob* TOCRJobs::AddOCRJob(const TRecOCRJob& AData, bool AShared) {
  return AddProfile<TOCRJob>(*this, AData, AShared);
}

TRecOCRJob TOCRJobs::GetDefaultData(std::string_view AName) const {
  return DefaultProfile<TOCRJob, TRecOCRJob>(*this, AName);
}

}  // namespace qb::data
