// Cabinets and drawers: the cabinet, its drawers and shortcuts, the list's
// load, add, share and delete, path lookups and the default cabinets.
#include "organise/cabinets.h"

#include <algorithm>

#include "data/app_db.h"
#include "data/data_core.h"
#include "data/settings_store.h"
#include "organise/cabinet_path_index.h"
#include "platform/host.h"
#include "platform/shell.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "suite/suite_env.h"
#include "talk/talk_map.h"
#include "utils/convert.h"
#include "utils/files.h"
#include "utils/ini_file.h"
#include "utils/pathnames.h"
#include "utils/registry_utils.h"
#include "utils/strings.h"

namespace qb::organise {

namespace {

constexpr char kDrawersSection[] = "Drawers";
constexpr char kOldLinkFormat[] = "Files in %s.lnk";
constexpr int kDrawerMapTries = 5;
constexpr platform::DWord kDrawerMapPause = 250;
constexpr int kUniqueNameLimit = 300;
constexpr int kPaperPortDesktops = 50;
constexpr char kPaperPortKey[] = "Software\\ScanSoft\\PaperPort Desktop Group\\Desktops\\Desktop";

std::string OldLinkName(const std::string& AName) {
  std::string name = kOldLinkFormat;
  name.replace(name.find("%s"), 2, AName);
  return name;
}

// A folder name made from a display name: no separators or other forbidden
// characters, never "." or "..", so that it stays inside its parent.
std::string FolderNameOf(std::string_view AName) {
  std::string name = utils::CleanName(AName);
  if (name.empty() || !utils::IsValidName(name, false)) return {};
  return name;
}

// The path's folders and file, split at backslashes.
std::vector<std::string> Components(std::string_view APath) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = APath.find('\\', start);
    parts.emplace_back(APath.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

// Whether the text begins with the folder (letter case ignored) and goes on
// with a backslash or ends there, so that "C:\Cab" does not begin "C:\Cabin".
bool BeginsWithFolder(std::string_view AText, std::string_view AFolder, bool AUpper) {
  if (AFolder.empty() || AText.size() < AFolder.size()) return false;
  const std::string_view head = AText.substr(0, AFolder.size());
  const bool same = AUpper ? platform::UpperCase(head) == platform::UpperCase(AFolder)
                           : platform::LowerCase(head) == platform::LowerCase(AFolder);
  if (!same) return false;
  return AText.size() == AFolder.size() || AText[AFolder.size()] == '\\' || AFolder.back() == '\\';
}

}  // namespace

// --- TCabinet

TCabinet::TCabinet(TCabinets* AOwner) : TDataItemOf(AOwner), FCabs(AOwner) {}

TCabinet::~TCabinet() = default;

void TCabinet::Touch() {
  if (FCabs != nullptr) FCabs->PathsChanged();
}

TRecCabinet& TCabinet::Data() {
  Touch();
  return FData;
}

void TCabinet::TakeRecord(const data::TRecRecord& ARecord) {
  TDataItemOf::TakeRecord(ARecord);
  Touch();
}

std::string TCabinet::TypeIDText() const {
  switch (FData.TypeID) {
    case kCabStandard: return "Standard";
    case kCabAdvanced: return "Advanced";
    case kCabOutlook: return "Outlook";
    case kCabOutlookPub: return "OutlookPub";
    case kCabOutlookEmail: return "Outlook Email";
    default: return {};
  }
}

std::string TCabinet::GetTypeIDStr() const {
  if (IsAdvanced()) return "Yes";
  if (IsOutlook()) return "Outlook";
  return "-";
}

namespace {
std::string PathForm(const std::string& AValue) {
  if (AValue.find('\\') == std::string::npos) return AValue + "\\";
  return utils::RemoveBackslash(AValue);
}
}  // namespace

std::string TCabinet::GetPath() const { return PathForm(FData.Path); }
std::string TCabinet::GetAltPath() const { return PathForm(FData.AltPath); }

std::string TCabinet::GetSection() const { return IsOutlook() ? FData.FixedName : FData.Name; }

bool TCabinet::IsNetwork() const { return utils::IsNetworkPath(GetPath()); }

bool TCabinet::SharedDenyEdit() const {
  return Shared() && !FData.SharedEdit && !data::DataCore().IsAdministrator();
}

void TCabinet::Rename(const std::string& ANewName) {
  FLastName = Name();
  SetName(ANewName);
}

// --- Drawers

void TCabinet::PostDrawerNotice() const {
  if (Shared() && suite::IsQuillboxApp()) data::DataCore().PostTransactionUpdateMessage("");
}

void TCabinet::DrawersChanged() {
  // File storage keeps the drawers in the cabinet's data file.
  if (data::FileStoreMode()) SaveDataToFile(false);
  PostDrawerNotice();
}

void TCabinet::AddUpdateDrawer(TRecDrawer& ADwrRec, int AIndex) {
  if (!IsAdvanced() || utils::Trim(ADwrRec.Name).empty()) return;
  if (!data::FileStoreMode()) data::AppDB(Shared()).AddUpdateDrawer(ADwrRec, ID());
  auto& drawers = FData.Drawers;
  if (AIndex < 0 || AIndex >= static_cast<int>(drawers.size()))
    drawers.push_back(ADwrRec);
  else
    drawers[static_cast<std::size_t>(AIndex)] = ADwrRec;
  DrawersChanged();
}

void TCabinet::AddDrawer(const std::string& ADwrName, const std::string& ADwrPath, bool AForcePath) {
  if (AForcePath && !utils::DirExists(ADwrPath)) return;
  TRecDrawer drawer;
  drawer.Name = ADwrName;
  drawer.Path = ADwrPath;
  AddUpdateDrawer(drawer, -1);
}

void TCabinet::AddDrawers(const utils::TStringList& ANameList, const utils::TStringList& APathList,
                          bool AForcePath) {
  const int count = std::min(ANameList.Count(), APathList.Count());
  for (int i = 0; i < count; ++i) AddDrawer(ANameList[i], APathList[i], AForcePath);
}

void TCabinet::RemoveDrawer(const std::string& ADwrName) {
  if (!IsAdvanced()) return;
  const int index = IndexOfDrawerName(ADwrName);
  if (index >= 0) {
    auto& drawers = FData.Drawers;
    if (!data::FileStoreMode()) data::AppDB(Shared()).DeleteDrawer(drawers[static_cast<std::size_t>(index)].ID);
    drawers.erase(drawers.begin() + index);
    if (data::FileStoreMode()) SaveDataToFile(false);
  }
  // The other computers hear of it whether or not the drawer was there.
  PostDrawerNotice();
}

void TCabinet::RemoveAllDrawers() {
  if (!IsAdvanced()) return;
  FData.Drawers.clear();
  if (data::FileStoreMode())
    SaveDataToFile(false);
  else
    data::AppDB(Shared()).DeleteDrawers(ID());
  PostDrawerNotice();
}

void TCabinet::CreateNewDrawers() {
  if (!IsAdvanced() || data::FileStoreMode()) return;
  for (TRecDrawer& drawer : FData.Drawers) {
    drawer.ID = 0;
    data::AppDB(Shared()).AddUpdateDrawer(drawer, ID());
  }
}

void TCabinet::CreateDefaultVirtDrawerPaths() {
  if (!IsAdvanced()) return;
  bool changed = false;
  for (TRecDrawer& drawer : FData.Drawers) {
    if (!drawer.Path.empty() || utils::Trim(drawer.Name).empty()) continue;
    // A drawer name that is no folder name gets no folder of its own.
    const std::string folder = FolderNameOf(drawer.Name);
    if (folder.empty() || folder != drawer.Name) continue;
    drawer.Path = utils::JoinPath(GetPath(), folder);
    utils::ForceDirectories(drawer.Path);
    if (!data::FileStoreMode()) data::AppDB(Shared()).AddUpdateDrawer(drawer, ID());
    changed = true;
  }
  if (changed) DrawersChanged();
}

int TCabinet::IndexOfDrawerName(std::string_view AName) const {
  const auto& drawers = FData.Drawers;
  for (std::size_t i = 0; i < drawers.size(); ++i)
    if (platform::SameTextI(drawers[i].Name, AName)) return static_cast<int>(i);
  return -1;
}

int TCabinet::IndexOfDrawerID(int AID) const {
  if (AID <= 0) return -1;
  const auto& drawers = FData.Drawers;
  for (std::size_t i = 0; i < drawers.size(); ++i)
    if (drawers[i].ID == AID) return static_cast<int>(i);
  return -1;
}

int TCabinet::IndexOfDrawerAppID(std::string_view AAppID) const {
  if (utils::Trim(AAppID).empty()) return -1;
  const auto& drawers = FData.Drawers;
  for (std::size_t i = 0; i < drawers.size(); ++i)
    if (platform::SameTextI(drawers[i].AppID, AAppID)) return static_cast<int>(i);
  return -1;
}

std::string TCabinet::GetDrawerPath(const TRecDrawer& ARec) const {
  if (!ARec.Path.empty()) return ARec.Path;
  if (!ARec.AppID.empty() && ARec.DefaultPathID == 1) return utils::JoinPath(GetPath(), ARec.AppID);
  return utils::JoinPath(GetPath(), ARec.Name);
}

std::string TCabinet::GetDrawerPathFromName(std::string_view ADrawer) const {
  const int index = IndexOfDrawerName(ADrawer);
  return index < 0 ? std::string() : GetDrawerPath(FData.Drawers[static_cast<std::size_t>(index)]);
}

void TCabinet::GetDrawerPaths(utils::TStringList& AList) const {
  if (IsAdvanced()) {
    for (const TRecDrawer& drawer : FData.Drawers) AList.Add(GetDrawerPath(drawer));
    return;
  }
  utils::TStringList names;
  utils::ListSubFolders(names, GetPath());
  for (const std::string& name : names) AList.Add(utils::JoinPath(GetPath(), name));
}

std::string TCabinet::GetDrawerFromMap(std::string_view AAppID) const {
  const std::string file = utils::JoinPath(GetPath(), kDrawerMapFile);
  if (!utils::FileExists(file)) return {};
  std::string text;
  if (!utils::LoadTextFile(file, text)) return {};
  utils::TStringList lines;
  lines.SetText(text);
  return lines.Value(AAppID);
}

void TCabinet::SetDrawerMap(const std::string& AAppID, const std::string& ADrawer) {
  if (utils::Trim(AAppID).empty() || utils::Trim(ADrawer).empty()) return;
  const std::string file = utils::JoinPath(GetPath(), kDrawerMapFile);
  for (int attempt = 1; attempt <= kDrawerMapTries; ++attempt) {
    try {
      utils::TIniFileEx ini(file);
      ini.WriteStringEx(kDrawersSection, AAppID, ADrawer);
      break;
    } catch (...) {
      platform::Sleep(kDrawerMapPause);
    }
  }
  utils::HideFile(file);
}

void TCabinet::UpdateLinkedDrawer(bool AForceDelete) {
  if (IsAdvanced()) return;
  try {
    const std::string link = utils::JoinPath(GetPath(), kCabinetFilesLink);
    const bool exists = utils::FileExists(link);
    if (AForceDelete || FData.ShowCabFiles == 0) {
      if (exists) utils::RemoveItem(link, true);
      return;
    }
    bool present = exists;
    if (exists) {
      // A shortcut to another folder, or a file that is no shortcut at all.
      const std::string target = utils::GetShortcutTarget(link);
      if (!platform::SameTextI(utils::RemoveBackslash(target), utils::RemoveBackslash(FData.Path))) {
        utils::RemoveItem(link, true);
        present = utils::FileExists(link);
      }
    }
    if (!present) utils::CreateShortcut(link, FData.Path);
  } catch (...) {
  }
}

// --- Data string

std::string TCabinet::BuildDataString() const {
  utils::TStringList items;
  items.Add(FData.Name);
  items.Add(FData.Path);
  items.Add(FData.NoDelete ? "1" : "0");
  items.Add(FData.DefaultIndexName);
  items.Add(FData.AutoIndex ? "1" : "0");
  items.Add(FData.AltPath);
  items.Add(std::to_string(FData.TypeID));
  items.Add(std::to_string(FData.StatusID));
  items.Add(FData.Category);
  items.Add(FData.FixedName);
  return items.CommaText();
}

void TCabinet::GetValuesFromDataString(std::string_view ACommaText) {
  utils::TStringList items;
  items.SetCommaText(ACommaText);
  if (items.Count() < 2) return;
  auto item = [&](int i) { return i < items.Count() ? items[i] : std::string(); };
  TRecCabinet& data = Data();
  data.Name = item(0);
  data.Path = item(1);
  data.NoDelete = utils::StrToBoolDef(item(2), false);
  data.DefaultIndexName = item(3);
  data.AutoIndex = utils::StrToBoolDef(item(4), false);
  data.AltPath = item(5);
  data.TypeID = utils::StrToIntDef(item(6), 0);
  data.StatusID = utils::StrToIntDef(item(7), 0);
  data.Category = item(8);
  data.FixedName = item(9);
  if (data.DefaultIndexName.empty() && FCabs != nullptr) data.DefaultIndexName = FCabs->CreateDefaultIndexName();
}

// --- Trace

void TCabinet::EnableLogStr(bool AEnable) {
  FLogStrFlag = AEnable;
  if (!AEnable) FLogStr.clear();
}

void TCabinet::WriteToLogStr(const std::string& AStr) {
  if (FLogStrFlag) FLogStr += AStr + "\n";
}

// --- TCabIndexer

bool TCabIndexer::Launch() {
  const std::intptr_t result =
      platform::ShellExecute(0, "open", FileName, Parameters, utils::ExtractFileDir(FileName),
                             platform::win::kSwShowNormal);
  return result > 32;
}

// --- TCabinets

TCabinets::TCabinets() : TDataItems(data::itCabinet) {
  for (int type = kCabStandard; type <= kCabOutlookEmail; ++type) FCategoryList.emplace_back(type, utils::TStringList());
  FRootDir = suite::GetDataRoot();
  FCabIndexer.FileName = suite::GetSiftwellExe();
  // The cabinet files of the oldest version go forward to XML once.
  ConvertToXML(utils::JoinPath(FRootDir, "Cabinets.cdef"));
  ConvertToXML(utils::JoinPath(FRootDir, "SysCabinets.cdef"));
}

TCabinets::~TCabinets() { Clear(); }

std::vector<TCabinet*> TCabinets::AllCabinets(bool AWithShadowed) const {
  std::vector<TCabinet*> cabs;
  for (int i = 0; i < Count(); ++i)
    if (auto* cab = dynamic_cast<TCabinet*>(Items(i))) cabs.push_back(cab);
  if (AWithShadowed)
    for (int i = 0; i < TempCount(); ++i)
      if (auto* cab = dynamic_cast<TCabinet*>(TempItems(i))) cabs.push_back(cab);
  return cabs;
}

void TCabinets::LoadCabinets() {
  Clear();
  LoadItems([this](data::TDataItems&, data::TDataPtr PData, bool AShared) { return DoOnLoadItems(PData, AShared); });
  for (TCabinet* cab : AllCabinets(false)) LoadCabinetDrawers(cab);
  LoadOutlookFolders();
  PathsChanged();
}

std::unique_ptr<data::TDataItem> TCabinets::DoOnLoadItems(data::TDataPtr PData, bool AShared) {
  const TRecCabinet* record = PData.As<TRecCabinet>();
  if (record == nullptr) return nullptr;
  auto cab = std::make_unique<TCabinet>(this);
  cab->Data() = *record;
  cab->SetShared(AShared);
  LoadCabinetDrawers(cab.get());
  return cab;
}

TCabinet* TCabinets::AddCabinet(const std::string& ACabinetName, const std::string& ACabinetPath, int ATypeID,
                                bool AShared) {
  const std::string name = utils::Trim(ACabinetName);
  if (name.empty() || NameExists(name)) return nullptr;
  auto cab = std::make_unique<TCabinet>(this);
  TRecCabinet& data = cab->Data();
  data.Name = name;
  data.Path = ACabinetPath;
  data.TypeID = ATypeID;
  cab->SetShared(AShared);
  return AddUpdateCabinet(std::move(cab));
}

TCabinet* TCabinets::AddCabinetEx(const TRecCabinet& AData, bool AShared) {
  if (utils::Trim(AData.Name).empty() || NameExists(AData.Name)) return nullptr;
  auto cab = std::make_unique<TCabinet>(this);
  cab->Data() = AData;
  // A new cabinet takes a fresh ID: the record's may be another cabinet's.
  cab->SetID(0);
  cab->SetShared(AShared);
  return AddUpdateCabinet(std::move(cab));
}

void TCabinets::AddUpdateCabinet(TCabinet* AItem) {
  if (AItem == nullptr) return;
  if (TDataItems::IndexOf(AItem) < 0) return;
  AddUpdateItem(*AItem);
  LoadCabinetDrawers(AItem);
  LoadFilterCabinetDrawers(AItem);
  AItem->UpdateLinkedDrawer(false);
  PathsChanged();
}

TCabinet* TCabinets::AddUpdateCabinet(std::unique_ptr<TCabinet> AItem) {
  if (!AItem) return nullptr;
  TRecCabinet& data = AItem->Data();
  if (utils::Trim(data.Path).empty() || data.Path == "\\") {
    const std::string folder = FolderNameOf(data.Name);
    data.Path = utils::JoinPath(CabRootDir(), folder.empty() ? std::string("Cabinet") : folder);
  }
  data.DefaultIndexName = CreateDefaultIndexName();
  TCabinet* cab = AItem.get();
  if (AddUpdateItem(std::move(AItem)) == nullptr) return nullptr;
  // A new advanced cabinet's drawers get their rows, so that reading them
  // back below does not drop them.
  if (cab->IsAdvanced() && !data::FileStoreMode())
    for (TRecDrawer& drawer : cab->FData.Drawers)
      if (!utils::Trim(drawer.Name).empty()) data::AppDB(cab->Shared()).AddUpdateDrawer(drawer, cab->ID());
  LoadCabinetDrawers(cab);
  LoadFilterCabinetDrawers(cab);
  cab->UpdateLinkedDrawer(false);
  PathsChanged();
  return cab;
}

bool TCabinets::ShareCabinet(TCabinet* AItem) {
  if (AItem == nullptr || AItem->Shared()) return false;
  auto copy = std::make_unique<TCabinet>(this);
  copy->Data() = AItem->Data();
  copy->SetShared(true);
  TCabinet* shared = copy.get();
  const bool ok = ShareItem(AItem, std::move(copy));
  PathsChanged();
  if (!ok) return false;
  if (shared->IsAdvanced()) shared->CreateNewDrawers();
  return true;
}

void TCabinets::DeleteCabinet(std::string_view AName) { DeleteCabinet(IndexOf(AName)); }

void TCabinets::DeleteCabinet(int AIndex) {
  TCabinet* cab = Get_Item(AIndex);
  if (cab == nullptr) return;
  try {
    // Its shortcuts go with it; the documents in its folder stay.
    if (!cab->IsAdvanced()) {
      cab->UpdateLinkedDrawer(true);
      for (const std::string& name : {cab->LastName(), cab->Name()}) {
        if (name.empty()) continue;
        const std::string link = utils::JoinPath(cab->GetPath(), OldLinkName(name));
        if (utils::FileExists(link)) utils::RemoveItem(link, true);
      }
    }
    cab->DeleteIndexDir();
  } catch (...) {
  }
  try {
    DeleteItem(cab);
  } catch (...) {
  }
  PathsChanged();
}

void TCabinets::LoadCabinetDrawers(TCabinet* ACab) {
  if (ACab == nullptr || !ACab->IsAdvanced() || data::FileStoreMode()) return;
  const TRecCabinet& data = ACab->FData;
  bool shared = ACab->Shared();
  int source = ACab->ID();
  if (data.FilterCabID > 0) {
    shared = data.FilterCabID > data::kSharedIDOffset;
    source = shared ? data.FilterCabID - data::kSharedIDOffset : data.FilterCabID;
  }
  try {
    ACab->FData.Drawers = data::AppDB(shared).GetDrawers(source, data.Filter, data.FilterFieldID);
  } catch (...) {
  }
}

void TCabinets::LoadFilterCabinetDrawers(TCabinet* ACab) {
  if (ACab == nullptr) return;
  // Views name their source by its display ID (above 10000 for a shared one).
  const int id = ACab->IDEx();
  if (ACab->ID() <= 0) return;
  for (TCabinet* cab : AllCabinets(false))
    if (cab != ACab && cab->FData.FilterCabID == id) LoadCabinetDrawers(cab);
}

void TCabinets::UpdateLinkedDrawers(bool AForceShow) {
  for (TCabinet* cab : AllCabinets(false)) {
    if (cab->IsAdvanced()) continue;
    try {
      if (AForceShow && !cab->IsNetwork()) {
        for (const std::string& name : {cab->LastName(), cab->Name()}) {
          if (name.empty()) continue;
          const std::string link = utils::JoinPath(cab->GetPath(), OldLinkName(name));
          if (utils::FileExists(link)) utils::RemoveItem(link, true);
        }
        cab->Data().ShowCabFiles = 0;
        AddUpdateCabinet(cab);
      } else {
        cab->UpdateLinkedDrawer(false);
      }
    } catch (...) {
    }
  }
}

// --- Lookups

int TCabinets::IndexOf(std::string_view AName) const { return TDataItems::IndexOf(GetItem(AName)); }

int TCabinets::IndexOfFixedName(std::string_view AFixedName, int ATypeID) const {
  if (utils::Trim(AFixedName).empty()) return -1;
  for (int i = 0; i < Count(); ++i) {
    const TCabinet* cab = Get_Item(i);
    if (cab != nullptr && cab->TypeID() == ATypeID && platform::SameTextI(cab->Data().FixedName, AFixedName))
      return i;
  }
  return -1;
}

int TCabinets::IndexOfEntryID(std::string_view AEntryID) const {
  if (utils::Trim(AEntryID).empty()) return -1;
  for (int i = 0; i < Count(); ++i) {
    const TCabinet* cab = Get_Item(i);
    if (cab != nullptr && platform::SameTextI(cab->Data().EntryID, AEntryID)) return i;
  }
  return -1;
}

int TCabinets::IndexOfStoreID(std::string_view AStoreID) const {
  if (utils::Trim(AStoreID).empty()) return -1;
  for (int i = 0; i < Count(); ++i) {
    const TCabinet* cab = Get_Item(i);
    if (cab != nullptr && platform::SameTextI(cab->Data().StoreID, AStoreID)) return i;
  }
  return -1;
}

TCabinet* TCabinets::Get_Item(std::string_view AName) const { return dynamic_cast<TCabinet*>(GetItem(AName)); }

TCabinet* TCabinets::Get_Item(int AIndex) const { return dynamic_cast<TCabinet*>(GetItem(AIndex)); }

std::string TCabinets::GetPath(std::string_view AName) const {
  const TCabinet* cab = Get_Item(AName);
  return cab ? cab->GetPath() : std::string();
}

std::string TCabinets::GetPath(int AIndex) const {
  const TCabinet* cab = Get_Item(AIndex);
  return cab ? cab->GetPath() : std::string();
}

std::string TCabinets::GetName(std::string_view AName) const {
  const TCabinet* cab = Get_Item(AName);
  return cab ? cab->Name() : std::string();
}

std::string TCabinets::GetName(int AIndex) const {
  const TCabinet* cab = Get_Item(AIndex);
  return cab ? cab->Name() : std::string();
}

std::string TCabinets::GetUniqueName(const std::string& AName) const {
  std::string candidate = AName;
  // The counter goes onto the previous candidate: N, N2, N23, N234 ...
  for (int counter = 2; NameExists(candidate) && counter <= kUniqueNameLimit; ++counter)
    candidate += std::to_string(counter);
  return candidate;
}

bool TCabinets::HasOutlookCabinet() const {
  for (const TCabinet* cab : AllCabinets(false))
    if (cab->IsOutlook()) return true;
  return false;
}

void TCabinets::SyncNames() {
  for (int i = 0; i < Count(); ++i)
    if (const TDataItem* item = Items(i)) RenameEntry(i, item->Name());
}

// --- Paths

namespace {
// The cabinet's folder as the lookups compare it: no trailing backslash.
std::string FolderOf(const TCabinet& ACab) { return utils::RemoveBackslash(ACab.GetPath()); }
}  // namespace

int TCabinets::ConvertToCabinetPath(std::string& AWindowsPath) const {
  int result = -1;
  std::size_t previous = 0;
  for (int i = 0; i < Count(); ++i) {
    const TCabinet* cab = Get_Item(i);
    if (cab == nullptr) continue;
    const std::string folder = FolderOf(*cab);
    if (utils::Trim(folder).empty() || folder.size() <= previous) continue;
    // Later cabinets are compared with the path as it has become.
    if (!BeginsWithFolder(AWindowsPath, folder, true)) continue;
    AWindowsPath.replace(0, folder.size(), cab->Name());
    previous = folder.size();
    result = i;
  }
  return result;
}

TCabinet* TCabinets::SelectCabinet(std::string_view AWindowsPath) const {
  for (int i = 0; i < Count(); ++i) {
    TCabinet* cab = Get_Item(i);
    if (cab == nullptr) continue;
    const std::string folder = FolderOf(*cab);
    if (!utils::Trim(folder).empty() && BeginsWithFolder(AWindowsPath, folder, true)) return cab;
  }
  return nullptr;
}

void TCabinets::ReverseNVPairs(utils::TStringList& AList) const {
  AList.Clear();
  for (const TCabinet* cab : AllCabinets(false)) AList.Add(FolderOf(*cab) + "=" + cab->Name());
}

const TCabinetPathIndex& TCabinets::PathIndex() const {
  std::vector<const void*> items;
  items.reserve(static_cast<std::size_t>(Count()));
  for (const auto& entry : FItems) items.push_back(entry.item.get());
  if (FPathIndex && FPathIndex->Generation == FPathsGeneration && FPathIndex->Items == items) return *FPathIndex;
  std::vector<std::string> folders;
  folders.reserve(items.size());
  for (const auto& entry : FItems) {
    const auto* cab = dynamic_cast<const TCabinet*>(entry.item.get());
    const std::string folder = cab ? FolderOf(*cab) : std::string();
    // A cabinet without a folder holds no path.
    folders.push_back(utils::Trim(folder).empty() ? std::string() : platform::LowerCase(folder) + "\\");
  }
  auto index = std::make_unique<TCabinetPathIndex>();
  index->Build(folders);
  index->Items = std::move(items);
  index->Generation = FPathsGeneration;
  FPathIndex = std::move(index);
  return *FPathIndex;
}

TCabinet* TCabinets::GetCabinetFromPath(std::string_view APath, std::string_view ACabinet) const {
  if (Count() == 0) return nullptr;
  if (!utils::Trim(ACabinet).empty())
    if (TCabinet* named = Get_Item(ACabinet)) return named;
  const int position = PathIndex().Find(platform::LowerCase(utils::AddBackslash(APath)));
  return position < 0 ? nullptr : Get_Item(position);
}

std::string TCabinets::GetDrawerFromPath(std::string_view APath, std::string_view ACabPath) const {
  const std::string cabFolder = utils::RemoveBackslash(ACabPath);
  if (utils::Trim(cabFolder).empty() || APath.empty()) return {};
  // The folder the path names: the path itself for a folder, else the
  // folder the file is in.
  const bool isFolder = APath.back() == '\\' || utils::DirExists(APath);
  const std::string folder = isFolder ? utils::RemoveBackslash(APath) : utils::ExtractFileDir(APath);
  const std::vector<std::string> path = Components(folder);
  const std::vector<std::string> cab = Components(cabFolder);
  std::vector<std::string> pathKeys;
  pathKeys.reserve(path.size());
  for (const std::string& part : path) pathKeys.push_back(platform::LowerCase(part));
  std::vector<std::string> cabKeys;
  for (const std::string& part : cab) cabKeys.push_back(platform::LowerCase(part));
  for (std::size_t start = 0; start + cabKeys.size() <= pathKeys.size(); ++start) {
    if (!std::equal(cabKeys.begin(), cabKeys.end(), pathKeys.begin() + static_cast<std::ptrdiff_t>(start)))
      continue;
    const std::size_t drawer = start + cabKeys.size();
    return drawer < path.size() ? path[drawer] : std::string();
  }
  return {};
}

void TCabinets::GetInfoFromPath(std::string& APath, std::string& ACabinet, std::string& ADrawer) const {
  const TCabinet* cab = GetCabinetFromPath(APath, ACabinet);
  if (cab == nullptr) return;
  ACabinet = cab->Name();
  if (APath.empty()) APath = utils::JoinPath(cab->GetPath(), ADrawer);
  if (utils::Trim(ADrawer).empty()) ADrawer = GetDrawerFromPath(APath, cab->GetPath());
}

void TCabinets::GetLinkInfoFromPath(std::string_view APath, std::string& ACabinet, std::string& ADrawer) const {
  if (!utils::FileExists(APath) && !utils::DirExists(APath)) return;
  const std::string path = utils::RemoveBackslash(APath);
  const std::string pathKey = platform::LowerCase(path) + "\\";
  std::size_t best = 0;
  for (const TCabinet* cab : AllCabinets(false)) {
    utils::TStringList links;
    utils::ListFiles(links, cab->GetPath(), ".lnk");
    for (const std::string& link : links) {
      // A file that is no shell link has no target and links nothing.
      const std::string target = utils::RemoveBackslash(utils::GetShortcutTarget(link));
      if (utils::Trim(target).empty()) continue;
      if (platform::SameTextI(target, path)) {
        ACabinet = cab->Name();
        ADrawer = link;
        return;
      }
      const std::string targetKey = platform::LowerCase(target) + "\\";
      if (targetKey.size() > best && pathKey.find(targetKey) != std::string::npos) {
        best = targetKey.size();
        ACabinet = cab->Name();
        ADrawer = link;
      }
    }
  }
}

// --- Categories

void TCabinets::AddCategories(int ATypeID, std::string_view ACategories) {
  if (ATypeID <= 0) return;
  auto it = std::find_if(FCategoryList.begin(), FCategoryList.end(), [&](const auto& e) { return e.first == ATypeID; });
  if (it == FCategoryList.end()) {
    FCategoryList.emplace_back(ATypeID, utils::TStringList());
    it = std::prev(FCategoryList.end());
  }
  for (const std::string& entry : utils::FromDelimitedText(ACategories, ',', '"', true)) {
    const std::string category = utils::Trim(entry);
    if (category.empty()) continue;
    const auto& list = it->second.Strings();
    if (std::none_of(list.begin(), list.end(), [&](const std::string& s) { return platform::SameTextI(s, category); }))
      it->second.Add(category);
  }
}

const utils::TStringList* TCabinets::GetCategories(int ATypeID) const {
  for (const auto& [type, list] : FCategoryList)
    if (type == ATypeID) return &list;
  return nullptr;
}

// --- Default cabinets

void TCabinets::RefreshOthers() const { talk::RefreshSuite(false, ""); }

void TCabinets::CreateMyDocumentsCabinet() {
  const std::string name = "My Documents";
  if (NameExists(name)) return;
  const std::string documents = suite::GetMyDocumentsDir();
  if (documents.empty() || !utils::DirExists(documents)) return;
  if (AddCabinet(name, documents, kCabStandard, false) != nullptr) RefreshOthers();
}

void TCabinets::CreateDefaultCabinet(const std::string& AName, const std::string& APath) {
  std::string name = utils::Trim(AName);
  const std::string given = utils::Trim(APath);
  if (name.empty()) {
    name = utils::ExtractFileName(utils::RemoveBackslash(given));
    if (name.empty()) {
      for (char c : given)
        if (c != '\\' && c != ':') name += c;
    }
    if (name.empty()) name = "New Cabinet";
  }
  if (NameExists(name)) return;
  std::string path = given;
  if (path.empty()) {
    const std::string folder = FolderNameOf(name);
    path = utils::JoinPath(CabRootDir(), folder.empty() ? std::string("New Cabinet") : folder);
    // A new cabinet folder starts with one drawer holding one folder.
    utils::ForceDirectories(utils::JoinPath(utils::JoinPath(path, "Drawer 1"), "Folder 1"));
  }
  utils::ForceDirectories(path);
  if (!utils::DirExists(path)) return;
  if (AddCabinet(name, path, kCabStandard, false) != nullptr) RefreshOthers();
}

void TCabinets::GetPaperPortCabinets(utils::TStringList& AList) const {
  for (int n = 0; n <= kPaperPortDesktops; ++n) {
    const std::string key = kPaperPortKey + std::to_string(n);
    if (!utils::RegKeyExists(utils::kHKeyCurrentUser, key, false)) continue;
    std::string name;
    std::string path;
    utils::RegReadString(utils::kHKeyCurrentUser, key, "Name", name, false);
    utils::RegReadString(utils::kHKeyCurrentUser, key, "Path", path, false);
    if (utils::Trim(name).empty()) name = "PaperPort" + std::to_string(n + 1);
    AList.Add(name + "=" + path);
  }
}

void TCabinets::CreatePaperPortCabinets() {
  utils::TStringList desktops;
  GetPaperPortCabinets(desktops);
  bool created = false;
  for (int i = 0; i < desktops.Count(); ++i) {
    const std::string name = desktops.Name(i);
    const std::string path = desktops.ValueFromIndex(i);
    if (NameExists(name) || !utils::DirExists(path)) continue;
    TCabinet* cab = AddCabinet(name, path, kCabStandard, false);
    if (cab == nullptr) continue;
    cab->Data().ShowCabFiles = 0;
    AddUpdateCabinet(cab);
    created = true;
  }
  if (created) RefreshOthers();
}

// --- Counts and selection

int TCabinets::VisibleCount() const {
  int count = 0;
  for (const TCabinet* cab : AllCabinets(false))
    if (cab->StatusID() == 0) ++count;
  return count;
}

int TCabinets::AdvancedCount() const {
  int count = 0;
  for (const TCabinet* cab : AllCabinets(false))
    if (cab->IsAdvanced()) ++count;
  return count;
}

int TCabinets::IndexedCount() const {
  int count = 0;
  for (const TCabinet* cab : AllCabinets(false))
    if (cab->HasIndex()) ++count;
  return count;
}

void TCabinets::SetItemName(const std::string& AName) {
  FLastItemName = FItemName;
  FItemName = AName;
}

bool TCabinets::SelCabNoDelete() const {
  const TCabinet* cab = Selected();
  return cab != nullptr && cab->Data().NoDelete;
}

// --- Folders

std::string TCabinets::CabRootDir() const {
  const std::string root = utils::Trim(data::COMData().CabRootPath);
  return root.empty() ? suite::GetCabinetsDir() : root;
}

void TCabinets::SetCabRootDir(const std::string& AValue) {
  data::COMData().CabRootPath = AValue;
  data::Settings().SaveSettings(data::itCOMData);
}

// --- The process's list

namespace {

std::unique_ptr<TCabinets>& Slot() {
  static std::unique_ptr<TCabinets> cabinets;
  static std::once_flag registered;
  std::call_once(registered, [] { platform::OnHostReset([] { FreeCabinets(); }); });
  return cabinets;
}

}  // namespace

TCabinets& Cabinets() {
  auto& slot = Slot();
  if (!slot) slot = std::make_unique<TCabinets>();
  return *slot;
}

void FreeCabinets() { Slot().reset(); }

}  // namespace qb::organise
