// Favorites: the list, and the XML favorites file of an earlier version.
#include "organise/favorites.h"

#include "data/data_core.h"
#include "organise/cabinets.h"
#include "organise/xml_files.h"
#include "platform/host.h"
#include "platform/text.h"
#include "suite/suite_env.h"
#include "utils/damaged_files.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/strings.h"

namespace qb::organise {

using data::TDataItem;

namespace {

constexpr char kFavoritesXML[] = "Favorites.xml";
constexpr int kFavoritesVersion = 6;

// Points at the five fields of one place inside a favorite's record, so that the same read and
// write code serves the main and the split place. It owns nothing and is valid only as long as the
// record is.
struct TPlace {
  std::string* CabName;
  std::string* CabPath;
  std::string* DrawerName;
  std::string* Path;
  bool* ExpMode;
};

TPlace MainPlace(data::TRecFavorite& R) { return {&R.CabName, &R.CabPath, &R.DrawerName, &R.Path, &R.ExpMode}; }
TPlace SplitPlace(data::TRecFavorite& R) {
  return {&R.SplitCabName, &R.SplitCabPath, &R.SplitDrawerName, &R.SplitPath, &R.SplitExpMode};
}

void ReadPlace(const pugi::xml_node& ANode, const TPlace& APlace) {
  *APlace.CabName = xml::Value(ANode, "CabName");
  *APlace.CabPath = xml::Value(ANode, "CabPath");
  *APlace.DrawerName = xml::Value(ANode, "DrawerName");
  *APlace.Path = xml::Value(ANode, "Path");
  *APlace.ExpMode = xml::BoolValue(ANode, "ExpMode", false);
}

void WritePlace(pugi::xml_node& AParent, const TPlace& APlace) {
  pugi::xml_node node = AParent.append_child("Location");
  xml::Add(node, "CabName", *APlace.CabName);
  xml::Add(node, "CabPath", *APlace.CabPath);
  xml::Add(node, "DrawerName", *APlace.DrawerName);
  xml::Add(node, "Path", *APlace.Path);
  xml::AddBool(node, "ExpMode", *APlace.ExpMode);
}

}  // namespace

// A cabinet that is not in ACabinets does not count as hidden, so a favorite whose cabinet is gone
// gives false.
bool TFavorite::HasHiddenCabinet(const TCabinets& ACabinets) const {
  const TCabinet* cab = ACabinets.Get_Item(FData.CabName);
  return cab != nullptr && cab->StatusID() == 1;
}

TFavorites::TFavorites(bool ASkipLoad) : TDataItems(data::itFavorite) {
  // FRootDir only decides where the user's own XML file is looked for. A caller that needs another
  // place sets it with SetRootDir before converting or saving.
  FRootDir = suite::GetDataRoot();
  if (!ASkipLoad) LoadFavorites();
}

int TFavorites::UserCount() const {
  int count = 0;
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->Shared()) ++count;
  return count;
}

void TFavorites::LoadFavorites() {
  LoadItems(data::ItemFactory<TFavorite>());
  ++FInitCount;
}

// The ID is set to 0 after the copy, so a record taken from another favorite does not bring that
// one's ID along.
TFavorite* TFavorites::AddFavorite(const data::TRecFavorite& AData, bool AShared) {
  auto item = std::make_unique<TFavorite>(this);
  item->Data() = AData;
  item->SetID(0);
  item->SetShared(AShared);
  return static_cast<TFavorite*>(AddUpdateItem(std::move(item)));
}

void TFavorites::AddUpdateFavorite(TFavorite* AItem) {
  if (AItem != nullptr) AddUpdateItem(*AItem);
}

void TFavorites::DeleteFavorite(std::string_view AName) {
  try {
    DeleteItem(GetItem(AName));
  } catch (...) {
  }
}

bool TFavorites::ShareFavorite(TFavorite* AItem) {
  if (AItem == nullptr) return false;
  auto copy = std::make_unique<TFavorite>(this);
  copy->Data() = AItem->Data();
  return ShareItem(AItem, std::move(copy));
}

bool TFavorites::RenameFavorite(std::string_view AOldName, const std::string& ANewName) {
  TDataItem* item = GetItem(AOldName);
  const int index = IndexOf(item);
  // This test has to come before item is used, since a name that is not listed leaves no item to
  // rename.
  if (index < 0) return false;
  item->SetName(ANewName);
  // The name is kept by the item and by the list's entry, so both have to change together.
  RenameEntry(index, ANewName);
  return true;
}

int TFavorites::GetFavoriteIndex(std::string_view AName) const { return IndexOf(GetItem(AName)); }

TFavorite* TFavorites::GetFavorite(std::string_view AName) const { return dynamic_cast<TFavorite*>(GetItem(AName)); }

TFavorite* TFavorites::Get_Favorite(int AIndex) const { return dynamic_cast<TFavorite*>(GetItem(AIndex)); }

// An empty result means the area has no folder. SaveFavorites and ConvertToDB then do nothing, and
// IsSharedFile answers false.
std::string TFavorites::GetFavoritesFileName(bool AShared) const {
  const std::string area = AShared ? data::DataCore().OldSharedGroupDir() : FRootDir;
  if (utils::Trim(area).empty()) return {};
  return utils::AddBackslash(area) + kFavoritesXML;
}

bool TFavorites::IsSharedFile(const std::string& AFileName) const {
  const std::string shared = GetFavoritesFileName(true);
  return !shared.empty() && platform::SameTextI(AFileName, shared);
}

// Adds to what the list already holds and does not clear it first; ConvertToDB calls Clear for
// that reason. Whether the favorites are shared is decided by the path of the file, not by
// anything written in it.
void TFavorites::LoadFromXML(const std::string& AFileName) {
  if (!utils::FileExists(AFileName)) return;
  std::lock_guard lock(FLock);
  pugi::xml_document doc;
  if (!xml::LoadFile(AFileName, doc)) return;
  const bool shared = IsSharedFile(AFileName);
  for (pugi::xml_node node : doc.document_element().children("Favorite")) {
    auto item = std::make_unique<TFavorite>(this);
    data::TRecFavorite& data = item->Data();
    data.Name = xml::Value(node, "Name");
    // Counts the places of this favorite. With three Location nodes the first fills the main
    // place, the second the split place, and the third overwrites the split place.
    int n = 0;
    // The first place is the main one; any later one is the split place.
    for (pugi::xml_node location : node.children("Location"))
      ReadPlace(location, n++ == 0 ? MainPlace(data) : SplitPlace(data));
    item->SetShared(shared);
    LoadItem(std::move(item));
  }
}

void TFavorites::SaveToXML(const std::string& AFileName) {
  std::lock_guard lock(FLock);
  // A file this list could not read is neither replaced nor removed.
  if (utils::IsDamagedFile(AFileName)) return;
  // The file goes away only when the list is empty for both areas. If just this file's area is
  // empty, a file without Favorite nodes is written instead.
  if (Count() == 0 && TempCount() == 0) {
    if (utils::FileExists(AFileName)) utils::RemoveItem(AFileName, true);
    return;
  }
  // Only the favorites of the area the file belongs to are written. With 3 user and 2 shared
  // favorites listed and no temporary ones, the user's file gets 3 Favorite nodes and a Count of
  // 5.
  const bool shared = IsSharedFile(AFileName);
  std::vector<TFavorite*> favorites;
  for (int i = 0; i < Count(); ++i)
    if (auto* item = dynamic_cast<TFavorite*>(Items(i)); item && item->Shared() == shared) favorites.push_back(item);
  for (int i = 0; i < TempCount(); ++i)
    if (auto* item = dynamic_cast<TFavorite*>(TempItems(i)); item && item->Shared() == shared)
      favorites.push_back(item);
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Favorites");
  xml::AddInt(root, "Version", kFavoritesVersion);
  // The number listed, of both areas, though the file holds one area's.
  xml::AddInt(root, "Count", Count());
  for (TFavorite* item : favorites) {
    data::TRecFavorite& data = item->Data();
    pugi::xml_node node = root.append_child("Favorite");
    xml::Add(node, "Name", data.Name);
    // The main place must be written first, because LoadFromXML tells the two apart by their order
    // alone. The split place is written even when it is empty.
    WritePlace(node, MainPlace(data));
    WritePlace(node, SplitPlace(data));
  }
  xml::SaveFile(doc, AFileName);
}

void TFavorites::SaveFavorites(bool AShared) {
  const std::string file = GetFavoritesFileName(AShared);
  if (!file.empty()) SaveToXML(file);
}

// Moves one area's XML file into the current storage. The list is loaded from storage first to see
// whether the area already has favorites there, then emptied, filled from the file, stored and
// loaded again. The XML file itself is left in place by this code.
void TFavorites::ConvertToDB(bool AShared) {
  const std::string file = GetFavoritesFileName(AShared);
  if (file.empty() || !utils::FileExists(file)) return;
  // Converted once: the area's favorites are there already.
  LoadFavorites();
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Shared() == AShared) return;
  for (int i = 0; i < TempCount(); ++i)
    if (TempItems(i)->Shared() == AShared) return;
  // Drops what the load above brought in, such as the other area's favorites, so that
  // ConvertItemsToDB works on the file's favorites alone.
  Clear();
  LoadFromXML(file);
  // Nothing is stored from a file that did not read whole: the step fails
  // and is tried again at the next start.
  xml::ThrowIfDamaged(file);
  ConvertItemsToDB();
  // The list still holds the items as read from XML; loading again replaces them with what the
  // storage now has.
  LoadFavorites();
  if (!AShared) SaveUserSettings();
}

// --- The process's list

namespace {
std::unique_ptr<TFavorites>& FavoritesSlot() {
  static std::unique_ptr<TFavorites> list;
  static std::once_flag registered;
  // Registered once per process, however often the slot is asked for; the hook empties the slot.
  std::call_once(registered, [] { platform::OnHostReset([] { FreeFavorites(); }); });
  return list;
}
}  // namespace

TFavorites& Favorites() {
  auto& slot = FavoritesSlot();
  if (!slot) {
    // Made without loading and put in the slot first, so a load that throws still leaves a list to
    // return. It is not loaded again by later calls, only by ReloadFavorites.
    slot = std::make_unique<TFavorites>(true);
    try {
      slot->LoadFavorites();
    } catch (...) {
    }
  }
  return *slot;
}

void ReloadFavorites() {
  auto& slot = FavoritesSlot();
  // On a list that exists, an exception from the load reaches the caller, unlike on first use,
  // where Favorites() swallows it.
  if (slot) slot->LoadFavorites();
  else Favorites();
}

// Ends the life of the list, so a reference taken from Favorites() earlier must not be used after
// this.
void FreeFavorites() { FavoritesSlot().reset(); }

}  // namespace qb::organise
