// The cabinet files of earlier versions and their way forward: data-string
// files (".cdef") and INI files, then XML files, then the data items; the
// XML files that are still read and written; the Outlook folder lists.
#include <algorithm>

#include "data/app_db.h"
#include "data/data_core.h"
#include "organise/cabinets.h"
#include "organise/xml_files.h"
#include "platform/text.h"
#include "suite/suite_env.h"
#include "suite/suite_windows.h"
#include "utils/damaged_files.h"
#include "utils/files.h"
#include "utils/ini_file.h"
#include "utils/pathnames.h"
#include "utils/strings.h"
#include "utils/system_utils.h"

namespace qb::organise {

namespace {

constexpr char kCabinetsXML[] = "Cabinets.xml";
constexpr char kCabinetsOrder[] = "CabinetsOrder.txt";
constexpr char kMailFolders[] = "OutlookMailFolders.xml";
constexpr char kContactFolders[] = "OutlookContactFolders.xml";
constexpr char kUserPath[] = "\xC2\xABUSERPATH\xC2\xBB";  // «USERPATH»
constexpr char kUserName[] = "\xC2\xABUSERNAME\xC2\xBB";  // «USERNAME»
constexpr int kAdvancedVersion = 2;

void ReplaceAll(std::string& AText, std::string_view AFrom, std::string_view ATo) {
  for (std::size_t at = AText.find(AFrom); at != std::string::npos; at = AText.find(AFrom, at + ATo.size()))
    AText.replace(at, AFrom.size(), ATo);
}

// The variables of a cabinet list, in every text and attribute of the document.
void SubstituteVariables(pugi::xml_node ANode, const std::string& AUserPath, const std::string& AUserName) {
  for (pugi::xml_node node = ANode; node; node = node.next_sibling()) {
    for (pugi::xml_attribute attribute : node.attributes()) {
      std::string value = attribute.value();
      if (value.find("\xC2\xAB") == std::string::npos) continue;
      ReplaceAll(value, kUserPath, AUserPath);
      ReplaceAll(value, kUserName, AUserName);
      attribute.set_value(value.c_str());
    }
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      std::string value = node.value();
      if (value.find("\xC2\xAB") != std::string::npos) {
        ReplaceAll(value, kUserPath, AUserPath);
        ReplaceAll(value, kUserName, AUserName);
        node.set_value(value.c_str());
      }
    }
    if (node.first_child()) SubstituteVariables(node.first_child(), AUserPath, AUserName);
  }
}

// A drawer of the typed lists: attributes from version 2 on, trimmed
// element values before.
TRecDrawer ReadDrawer(const pugi::xml_node& ANode, int AVersion) {
  TRecDrawer drawer;
  if (AVersion >= kAdvancedVersion) {
    drawer.Name = xml::Attribute(ANode, "Name");
    drawer.Path = xml::Attribute(ANode, "Path");
    drawer.AppID = xml::Attribute(ANode, "EntryID");
  } else {
    drawer.Name = utils::Trim(xml::Value(ANode, "Name"));
    drawer.Path = utils::Trim(xml::Value(ANode, "Path"));
    drawer.AppID = utils::Trim(xml::Value(ANode, "EntryID"));
    drawer.StatusID = xml::IntValue(ANode, "StatusID", 0);
    drawer.Categories = utils::Trim(xml::Value(ANode, "Categories"));
  }
  return drawer;
}

const char* TypedFileTag(int ATypeID) {
  switch (ATypeID) {
    case kCabAdvanced: return "Advanced";
    case kCabOutlook: return "Outlook";
    case kCabOutlookPub: return "OutlookPub";
    default: return nullptr;
  }
}

}  // namespace

// --- File names

std::string TCabinets::AreaDir(bool AShared) const {
  return AShared ? data::DataCore().OldSharedGroupDir() : FRootDir;
}

std::string TCabinets::GetDataFileName(int ATypeID, bool AShared) const {
  const std::string folder = AreaDir(AShared);
  if (utils::Trim(folder).empty()) return {};
  const char* tag = TypedFileTag(ATypeID);
  return utils::JoinPath(folder, tag ? "Cabinets" + std::string(tag) + ".xml" : std::string(kCabinetsXML));
}

std::string TCabinets::GetOldVirtualPath(int ATypeID, bool AShared) const {
  const std::string folder = AreaDir(AShared);
  if (utils::Trim(folder).empty()) return {};
  const std::string prefix = AShared ? "Sys" : "";
  switch (ATypeID) {
    case kCabAdvanced: return utils::JoinPath(folder, prefix + "VirtualCabinets.ini");
    case kCabOutlook: return utils::JoinPath(folder, prefix + "Outlook.ini");
    case kCabOutlookPub: return utils::JoinPath(folder, prefix + "OutlookPub.ini");
    default: return {};
  }
}

bool TCabinets::IsSharedCabinetsXML(const std::string& AFileName) const {
  const std::string shared = GetDataFileName(kCabStandard, true);
  return !shared.empty() && platform::SameTextI(AFileName, shared);
}

// --- From ".cdef" and INI files to XML

void TCabinets::WriteCdefAsXML(const std::string& ACdefPath, const std::string& AXmlPath) {
  std::string text;
  // A file that did not read whole is reported and goes forward to nothing.
  if (!utils::LoadCheckedTextFile(ACdefPath, text)) return;
  utils::TStringList lines;
  lines.SetText(text);
  pugi::xml_document doc;
  pugi::xml_node root = xml::AddRoot(doc, utils::ExtractFileName(AXmlPath));
  xml::AddInt(root, "NumCabinets", lines.Count());
  // The data string's fields after name and path, in their order there.
  static const char* const kFields[] = {"NoDelete", "DefaultIndexName", "AutoIndex", "AltPath",
                                        "TypeID",   "StatusID",         "Category",  "FixedName"};
  for (const std::string& line : lines) {
    if (utils::Trim(line).empty()) continue;
    utils::TStringList items;
    items.SetCommaText(line);
    pugi::xml_node cab = root.append_child("Cabinet");
    xml::Add(cab, "Name", items.Count() > 0 ? items[0] : std::string());
    xml::Add(cab, "Path", items.Count() > 1 ? items[1] : std::string());
    for (int i = 2; i < items.Count() && i - 2 < static_cast<int>(std::size(kFields)); ++i)
      xml::Add(cab, kFields[i - 2], items[i]);
  }
  xml::SaveFile(doc, AXmlPath);
}

void TCabinets::ConvertToXML(const std::string& APath) {
  try {
    const std::string target = utils::ChangeFileExt(APath, ".xml");
    if (utils::FileExists(APath) && !utils::FileExists(target)) {
      std::lock_guard lock(FLock);
      WriteCdefAsXML(APath, target);
    }
  } catch (...) {
  }
  for (int type : {kCabOutlook, kCabOutlookPub, kCabAdvanced}) ConvertToXMLAdvanced(type);
}

void TCabinets::ConvertToXMLAdvanced(int ATypeID) {
  try {
    const std::string source = GetOldVirtualPath(ATypeID, false);
    const std::string target = GetDataFileName(ATypeID, false);
    if (source.empty() || !utils::FileExists(source) || utils::FileExists(target)) return;
    // As a ".cdef": reported, and no XML made of it.
    if (std::string text; !utils::LoadCheckedTextFile(source, text)) return;
    std::lock_guard lock(FLock);
    utils::TIniFile ini(source);
    utils::TStringList sections;
    ini.ReadSections(sections);
    pugi::xml_document doc;
    pugi::xml_node root = xml::AddRoot(doc, utils::ExtractFileName(target));
    static const char* const kFields[] = {"Path", "Email", "StatusID", "Categories", "EntryID"};
    for (const std::string& section : sections) {
      pugi::xml_node cab = root.append_child("Cabinet");
      xml::Add(cab, "FixedName", section);
      utils::TStringList keys;
      ini.ReadSection(section, keys);
      for (int k = 0; k < keys.Count(); ++k) {
        utils::TStringList items;
        items.SetCommaText(ini.ReadString(section, keys[k], ""));
        pugi::xml_node drawer = cab.append_child("Drawer");
        xml::Add(drawer, "Name", keys[k]);
        for (int i = 0; i < items.Count() && i < static_cast<int>(std::size(kFields)); ++i)
          xml::Add(drawer, kFields[i], items[i]);
        // The store of an Outlook folder rides on its first drawer.
        if (k == 0 && items.Count() > 5) xml::Add(cab, "StoreID", items[5]);
      }
    }
    xml::SaveFile(doc, target);
  } catch (...) {
  }
}

// --- Reading XML

void TCabinets::LoadFromXML(const std::string& AFileName) {
  if (!utils::FileExists(AFileName)) return;
  pugi::xml_document doc;
  {
    std::lock_guard lock(FLock);
    if (!xml::LoadFile(AFileName, doc)) return;
  }
  if (!FSkipVarSub)
    SubstituteVariables(doc.document_element(), utils::GetAppDataParentFolder(), utils::GetLoginUserName());
  const pugi::xml_node root = doc.document_element();
  SetSorted(xml::BoolValue(root, "Sorted", true));
  const bool shared = IsSharedCabinetsXML(AFileName);
  for (pugi::xml_node node : root.children("Cabinet")) {
    auto cab = std::make_unique<TCabinet>(this);
    TRecCabinet& data = cab->Data();
    data.Name = xml::Value(node, "Name");
    data.Path = xml::Value(node, "Path");
    data.AltPath = xml::Value(node, "AltPath");
    data.DefaultIndexName = xml::Value(node, "DefaultIndexName");
    data.NoDelete = xml::BoolValue(node, "NoDelete", false);
    data.SharedEdit = xml::BoolValue(node, "SystemEdit", false);
    data.AutoIndex = xml::BoolValue(node, "AutoIndex", false);
    data.TypeID = xml::IntValue(node, "TypeID", 0);
    data.LayoutID = xml::IntValue(node, "LayoutID", 0);
    data.StatusID = xml::IntValue(node, "StatusID", 0);
    data.IsInbox = xml::BoolValue(node, "IsInbox", false);
    data.Split = xml::BoolValue(node, "Split", false);
    data.SplitCabinet = xml::Value(node, "SplitCabinet");
    data.FixedName = xml::Value(node, "FixedName");
    data.Category = xml::Value(node, "Category");
    data.EntryID = xml::Value(node, "EntryID");
    data.StoreID = xml::Value(node, "StoreID");
    // The old status meant hidden.
    if (data.StatusID != 0) {
      cab->SetHidden(true);
      data.StatusID = 0;
    }
    cab->SetShared(shared);
    AddCabinetToList(std::move(cab));
  }
  PathsChanged();
}

void TCabinets::AddCabinetToList(std::unique_ptr<TCabinet> ACab) {
  if (!ACab) return;
  TRecCabinet& data = ACab->Data();
  if (ACab->IsAdvanced() && (utils::Trim(data.Path).empty() || data.Path == "\\"))
    data.Path = utils::JoinPath(CabRootDir(), data.Name);
  LoadItem(std::move(ACab));
}

void TCabinets::LoadAdvancedFromXML(bool AShared) {
  const std::string file = GetDataFileName(kCabAdvanced, AShared);
  if (file.empty() || !utils::FileExists(file)) return;
  pugi::xml_document doc;
  {
    std::lock_guard lock(FLock);
    if (!xml::LoadFile(file, doc)) return;
  }
  const pugi::xml_node root = doc.document_element();
  const int version = xml::IntValue(root, "Version", 0);
  for (pugi::xml_node node : root.children("Cabinet")) {
    TRecCabinet data;
    data.FixedName = xml::Value(node, "FixedName");
    if (!data.FixedName.empty()) {
      data.EntryID = xml::Value(node, "EntryID");
      data.StoreID = xml::Value(node, "StoreID");
      data.Path = xml::Value(node, "Path");
    } else {
      data.FixedName = xml::Attribute(node, "FixedName");
      data.EntryID = xml::Attribute(node, "EntryID");
      data.StoreID = xml::Attribute(node, "StoreID");
      data.Path = xml::Attribute(node, "Path");
    }
    for (pugi::xml_node drawer : node.children("Drawer")) data.Drawers.push_back(ReadDrawer(drawer, version));
    data.TypeID = kCabAdvanced;
    LoadAdvancedFromXMLCore(std::move(data), AShared);
  }
}

void TCabinets::LoadAdvancedFromXMLCore(TRecCabinet AData, bool AShared) {
  if (utils::Trim(AData.FixedName).empty()) return;
  if (AData.TypeID != kCabOutlook && AData.TypeID != kCabOutlookPub) {
    TCabinet* cab = Get_Item(AData.FixedName);
    if (cab == nullptr) {
      AData.Name = AData.FixedName;
      AddCabinetEx(AData, AShared);
    } else if (!(cab->IsAdvanced() && !cab->Drawers().empty())) {
      TRecCabinet& data = cab->Data();
      data.EntryID = AData.EntryID;
      data.StoreID = AData.StoreID;
      data.Drawers = AData.Drawers;
    }
    return;
  }
  TCabinet* cab = Get_Item(IndexOfEntryID(AData.EntryID));
  if (cab == nullptr) {
    TCabinet* named = Get_Item(IndexOfFixedName(AData.FixedName, AData.TypeID));
    if (named != nullptr && named->Data().EntryID.empty()) cab = named;
  }
  if (cab == nullptr) {
    const std::string prefix = AData.TypeID == kCabOutlookPub ? "Public " : "";
    AData.Name = GetUniqueName(prefix + AData.FixedName);
    AddCabinetEx(AData, AShared);
    return;
  }
  TRecCabinet& data = cab->Data();
  data.EntryID = AData.EntryID;
  data.StoreID = AData.StoreID;
  data.Drawers = AData.Drawers;
}

// --- Writing XML

void TCabinets::SaveToXML(const std::string& AFileName) {
  const std::string file = AFileName.empty() ? GetDataFileName(kCabStandard, false) : AFileName;
  // A file this list could not read is neither replaced nor removed.
  if (file.empty() || utils::IsDamagedFile(file)) return;
  const bool shared = IsSharedCabinetsXML(file);
  pugi::xml_document doc;
  pugi::xml_node root = xml::AddRoot(doc, utils::ExtractFileName(file));
  xml::AddBool(root, "Sorted", Sorted());
  int written = 0;
  for (const TCabinet* cab : AllCabinets(true)) {
    if (cab->Shared() != shared) continue;
    const TRecCabinet& data = cab->Data();
    pugi::xml_node node = root.append_child("Cabinet");
    xml::Add(node, "Name", data.Name);
    xml::Add(node, "Path", data.Path);
    xml::AddIfNotEmpty(node, "AltPath", data.AltPath);
    xml::Add(node, "DefaultIndexName", data.DefaultIndexName);
    xml::AddBool(node, "NoDelete", data.NoDelete);
    xml::AddBool(node, "SystemEdit", data.SharedEdit);
    xml::AddBool(node, "AutoIndex", data.AutoIndex);
    xml::AddInt(node, "TypeID", data.TypeID);
    xml::AddInt(node, "LayoutID", data.LayoutID);
    // Files of this kind keep a hidden cabinet as a non-zero status.
    xml::AddInt(node, "StatusID", cab->Hidden() && data.StatusID == 0 ? 1 : data.StatusID);
    xml::AddBool(node, "IsInbox", data.IsInbox);
    if (data.Split) xml::AddBool(node, "Split", true);
    xml::AddIfNotEmpty(node, "SplitCabinet", data.SplitCabinet);
    xml::AddIfNotEmpty(node, "FixedName", data.FixedName);
    xml::AddIfNotEmpty(node, "Category", data.Category);
    xml::AddIfNotEmpty(node, "EntryID", data.EntryID);
    xml::AddIfNotEmpty(node, "StoreID", data.StoreID);
    ++written;
  }
  std::lock_guard lock(FLock);
  if (written == 0) {
    if (utils::FileExists(file)) utils::RemoveItem(file, true);
    return;
  }
  xml::SaveFile(doc, file);
}

void TCabinets::SaveAdvancedCabinets(bool AShared) {
  const std::string file = GetDataFileName(kCabAdvanced, AShared);
  if (file.empty() || utils::IsDamagedFile(file)) return;
  suite::SendDebugText("SaveAdvancedCabinets: " + file);
  pugi::xml_document doc;
  pugi::xml_node root = xml::AddRoot(doc, utils::ExtractFileName(file));
  xml::AddInt(root, "Version", kAdvancedVersion);
  int written = 0;
  for (const TCabinet* cab : AllCabinets(false)) {
    // The area's own advanced cabinets.
    if (!cab->IsAdvanced() || cab->Shared() != AShared) continue;
    const TRecCabinet& data = cab->Data();
    pugi::xml_node node = root.append_child("Cabinet");
    xml::Add(node, "FixedName", data.FixedName.empty() ? data.Name : data.FixedName);
    xml::AddIfNotEmpty(node, "Path", data.Path);
    xml::AddIfNotEmpty(node, "StoreID", data.StoreID);
    xml::AddIfNotEmpty(node, "EntryID", data.EntryID);
    xml::AddInt(node, "NumDrawers", static_cast<int>(data.Drawers.size()));
    for (const TRecDrawer& drawer : data.Drawers) {
      pugi::xml_node d = node.append_child("Drawer");
      d.append_attribute("Name").set_value(drawer.Name.c_str());
      d.append_attribute("Path").set_value(drawer.Path.c_str());
      d.append_attribute("EntryID").set_value(drawer.AppID.c_str());
    }
    ++written;
  }
  std::lock_guard lock(FLock);
  if (written == 0) {
    if (utils::FileExists(file)) utils::RemoveItem(file, true);
    return;
  }
  xml::SaveFile(doc, file);
}

// --- Into database storage

bool TCabinets::AreaHoldsCabinets(bool AShared) const {
  try {
    return !data::AppDB(AShared).GetRecords(data::itCabinet, -1).empty();
  } catch (...) {
    return false;
  }
}

void TCabinets::ConvertToDB(bool AShared) {
  if (data::FileStoreMode()) return;
  const std::string file = GetDataFileName(kCabStandard, AShared);
  // The oldest version's file that could not go forward to XML fails the
  // step as a damaged XML file does.
  if (!file.empty()) xml::ThrowIfDamaged(utils::ChangeFileExt(file, ".cdef"));
  if (const std::string old = GetOldVirtualPath(kCabAdvanced, AShared); !old.empty()) xml::ThrowIfDamaged(old);
  if (file.empty() || !utils::FileExists(file)) return;
  // Converted once: a second run would store every cabinet again.
  if (AreaHoldsCabinets(AShared)) return;
  Clear();
  LoadFromXML(file);
  LoadAdvancedFromXML(AShared);
  // Nothing is stored from a file that did not read whole: the step fails
  // and is tried again at the next start.
  xml::ThrowIfDamaged(file);
  if (const std::string advanced = GetDataFileName(kCabAdvanced, AShared); !advanced.empty())
    xml::ThrowIfDamaged(advanced);
  ConvertItemsToDB();
  for (TCabinet* cab : AllCabinets(false)) {
    if (cab->Shared() != AShared) continue;
    try {
      for (TRecDrawer drawer : cab->Drawers()) data::AppDB(AShared).AddUpdateDrawer(drawer, cab->ID());
    } catch (...) {
    }
  }
  LoadCabinets();
  if (!AShared) {
    ApplyOldSortOrder();
    SaveUserSettings();
  }
}

// --- The display order of earlier versions

void TCabinets::SaveOldSortOrder() {
  try {
    if (!platform::SameTextI(utils::RemoveBackslash(FRootDir), utils::RemoveBackslash(suite::GetDataRoot()))) return;
    utils::TStringList names;
    for (int i = 0; i < Count(); ++i) names.Add(EntryName(i));
    std::lock_guard lock(FLock);
    utils::SaveTextFile(utils::JoinPath(FRootDir, kCabinetsOrder), names.Text());
  } catch (...) {
  }
}

void TCabinets::ApplyOldSortOrder() {
  try {
    const std::string file = utils::JoinPath(FRootDir, kCabinetsOrder);
    if (!utils::FileExists(file) || Sorted()) return;
    std::string text;
    {
      std::lock_guard lock(FLock);
      if (!utils::LoadTextFile(file, text)) return;
    }
    utils::TStringList lines;
    lines.SetText(text);
    int position = 0;
    for (const std::string& line : lines) {
      if (position >= Count()) break;
      TDataItem* item = GetItem(line);
      const int at = TDataItems::IndexOf(item);
      if (at >= 0 && at != position) MoveEx(item, Items(position));
      ++position;
    }
    PathsChanged();
  } catch (...) {
  }
}

// --- Outlook folder lists

void TCabinets::LoadFolders(const std::string& AFileName, TRecOutlookFolders& AFolders) {
  if (!utils::FileExists(AFileName)) return;
  pugi::xml_document doc;
  std::lock_guard lock(FLock);
  if (!xml::LoadFile(AFileName, doc)) return;
  TRecOutlookFolders folders;
  for (pugi::xml_node node : doc.document_element().children("Folder")) {
    TRecOutlookFolder folder;
    folder.Name = xml::Value(node, "Name");
    folder.Parent = xml::Value(node, "Parent");
    folder.StatusID = xml::IntValue(node, "StatusID", 0);
    folder.EntryID = xml::Value(node, "EntryID");
    folder.StoreID = xml::Value(node, "StoreID");
    folders.push_back(std::move(folder));
  }
  AFolders = std::move(folders);
}

void TCabinets::SaveFolders(const std::string& AFileName, const TRecOutlookFolders& AFolders) {
  pugi::xml_document doc;
  pugi::xml_node root = xml::AddRoot(doc, utils::ExtractFileName(AFileName));
  for (const TRecOutlookFolder& folder : AFolders) {
    pugi::xml_node node = root.append_child("Folder");
    xml::Add(node, "Name", folder.Name);
    xml::Add(node, "Parent", folder.Parent);
    xml::AddInt(node, "StatusID", folder.StatusID);
    xml::Add(node, "EntryID", folder.EntryID);
    xml::Add(node, "StoreID", folder.StoreID);
  }
  std::lock_guard lock(FLock);
  xml::SaveFile(doc, AFileName);
}

void TCabinets::LoadOutlookFolders() {
  LoadContactFolders();
  LoadMailFolders();
}

void TCabinets::LoadMailFolders() { LoadFolders(utils::JoinPath(FRootDir, kMailFolders), FMailFolders); }
void TCabinets::SaveMailFolders() { SaveFolders(utils::JoinPath(FRootDir, kMailFolders), FMailFolders); }
void TCabinets::LoadContactFolders() { LoadFolders(utils::JoinPath(FRootDir, kContactFolders), FContactFolders); }
void TCabinets::SaveContactFolders() { SaveFolders(utils::JoinPath(FRootDir, kContactFolders), FContactFolders); }

void TCabinets::GetContactFolderIDs(utils::TStringList& AList) const {
  for (int type : {kCabOutlook, kCabOutlookPub}) {
    const std::string file = GetDataFileName(type, false);
    if (file.empty() || !utils::FileExists(file)) continue;
    pugi::xml_document doc;
    {
      std::lock_guard lock(FLock);
      if (!xml::LoadFile(file, doc)) continue;
    }
    for (pugi::xml_node node : doc.document_element().children("Cabinet")) {
      const std::string entry = xml::Value(node, "EntryID");
      if (utils::Trim(entry).empty()) continue;
      AList.Add(entry + "=" + xml::Value(node, "StoreID"));
    }
  }
}

int TCabinets::GetContactFolderIndex(std::string_view AEntryID, std::string_view /*AStoreID*/) const {
  for (std::size_t i = 0; i < FContactFolders.size(); ++i)
    if (platform::SameTextI(FContactFolders[i].EntryID, AEntryID)) return static_cast<int>(i);
  return -1;
}

}  // namespace qb::organise
