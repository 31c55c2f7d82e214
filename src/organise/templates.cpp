// Folder templates: the template list, its working tree and the folders it
// creates, and the template files of an earlier version.
#include "organise/templates.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "data/data_core.h"
#include "platform/host.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "suite/suite_env.h"
#include "utils/damaged_files.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/string_list.h"
#include "utils/strings.h"

namespace qb::organise {

using data::TDataItem;

namespace {

// Turns tab-indented text into a tree of folder nodes and creates that tree on disk. The list
// keeps each template as text; loading one parses it into a single working tree, which
// CreateFoldersFromNode then walks, so a load replaces whatever the tree held before. Templates
// live in two areas, the user's and the shared one, and older .ini files of either area can be
// brought into the database. One list serves the process, made on first use and dropped by a host
// reset.
constexpr char kTemplatesFolder[] = "Templates";

// Whether any listed or shadowed item belongs to the area.
bool AreaHasItems(const data::TDataItems& AList, bool AShared) {
  for (int i = 0; i < AList.Count(); ++i)
    if (AList.Items(i)->Shared() == AShared) return true;
  // Shadowed items count too: if an area's items were all shadowed, ConvertToDB would otherwise
  // take it for unconverted and read its files again.
  for (int i = 0; i < AList.TempCount(); ++i)
    if (AList.TempItems(i)->Shared() == AShared) return true;
  return false;
}

}  // namespace

// --- TFolderNode, TFolderTree

TFolderNode* TFolderNode::NextSibling() const {
  // Siblings points to the vector that owns this node, either the parent's Children or the tree's
  // roots. The position is searched for on each call, because a later Add can shift it.
  if (Siblings == nullptr) return nullptr;
  auto it = std::find_if(Siblings->begin(), Siblings->end(), [this](const auto& n) { return n.get() == this; });
  if (it == Siblings->end() || ++it == Siblings->end()) return nullptr;
  return it->get();
}

void TFolderTree::Clear() {
  FRoots.clear();
  // The selected node was owned by FRoots and is gone by now, so the pointer must go with it.
  FSelected = nullptr;
}

TFolderNode* TFolderTree::Add(TFolderNode* AParent, const std::string& AName) {
  auto& list = AParent ? AParent->Children : FRoots;
  auto node = std::make_unique<TFolderNode>();
  node->Name = AName;
  node->Parent = AParent;
  node->Siblings = &list;
  // Folders of one parent stay in name order.
  auto at = std::upper_bound(list.begin(), list.end(), AName, [](const std::string& name, const auto& n) {
    // upper_bound puts a name that compares equal after those already there, so duplicates are
    // kept in the order they were added.
    return platform::CompareTextI(name, n->Name) < 0;
  });
  return list.insert(at, std::move(node))->get();
}

// Depth is the number of leading tabs, and path holds the chain of parents for the next line. With
// the lines "Work", two tabs and "Mail", one tab and "Bills", then "Home", Mail is clamped to
// depth 1 under Work, Bills cuts path back to Work and becomes Mail's sibling, and Home starts a
// new root. Sorting then puts Home before Work and Bills before Mail.
void TFolderTree::SetText(std::string_view AText) {
  Clear();
  utils::TStringList lines;
  lines.SetText(AText);
  // The last folder made at each depth.
  std::vector<TFolderNode*> path;
  for (const std::string& line : lines) {
    std::size_t depth = 0;
    while (depth < line.size() && line[depth] == '\t') ++depth;
    const std::string name = utils::Trim(std::string_view(line).substr(depth));
    // A blank line is skipped before path is touched, so it does not end the branch above it.
    if (name.empty()) continue;
    // A line goes at most one level below the one before it.
    depth = std::min(depth, path.size());
    // Dropping the entries at this depth and below leaves the parent last. The raw pointers stay
    // good while siblings are inserted, since the vectors move only the unique_ptrs and not the
    // nodes.
    path.resize(depth);
    TFolderNode* parent = depth == 0 ? nullptr : path.back();
    path.push_back(Add(parent, name));
  }
}

namespace {
// Writes each parent before its children, in the form SetText reads. The break goes before every
// line but the first, so the text has no trailing line end.
void AppendText(const std::vector<std::unique_ptr<TFolderNode>>& ANodes, int ADepth, std::string& AText) {
  for (const auto& node : ANodes) {
    if (!AText.empty()) AText += "\r\n";
    AText += std::string(static_cast<std::size_t>(ADepth), '\t') + node->Name;
    AppendText(node->Children, ADepth + 1, AText);
  }
}
int CountNodes(const std::vector<std::unique_ptr<TFolderNode>>& ANodes) {
  int count = 0;
  for (const auto& node : ANodes) count += 1 + CountNodes(node->Children);
  return count;
}
void ExpandAll(const std::vector<std::unique_ptr<TFolderNode>>& ANodes) {
  for (const auto& node : ANodes) {
    if (!node->Children.empty()) {
      node->Expanded = true;
      node->ImageIndex = 0;
    }
    ExpandAll(node->Children);
  }
}
}  // namespace

std::string TFolderTree::Text() const {
  std::string text;
  AppendText(FRoots, 0, text);
  return text;
}

int TFolderTree::NodeCount() const { return CountNodes(FRoots); }

// --- TTemplates

TTemplates::TTemplates(bool ASkipLoad) : TDataItems(data::itTemplate) {
  // Set before loading, so the order is in force when the items arrive.
  SetSorted(true);
  FRootDir = suite::GetDataRoot();
  if (!ASkipLoad) LoadTemplates();
}

void TTemplates::LoadTemplates() { LoadItems(data::ItemFactory<TFolderTemplate>()); }

TFolderTemplate* TTemplates::AddTemplate(const std::string& AName, const std::string& AText, bool AShared) {
  data::TRecTemplate record;
  record.Name = AName;
  record.TreeText = AText;
  return AddTemplateEx(record, AShared);
}

TFolderTemplate* TTemplates::AddTemplateFromFile(const std::string& AName, const std::string& AFileName,
                                                 bool AShared) {
  std::string text;
  if (!utils::FileExists(AFileName) || !utils::LoadTextFile(AFileName, text)) return nullptr;
  return AddTemplate(AName, text, AShared);
}

TFolderTemplate* TTemplates::AddTemplateEx(const data::TRecTemplate& AData, bool AShared) {
  auto item = std::make_unique<TFolderTemplate>(this);
  item->Data() = AData;
  // ID and area are set after the record is copied, so values in AData cannot override them.
  item->SetID(0);
  item->SetShared(AShared);
  return static_cast<TFolderTemplate*>(AddUpdateItem(std::move(item)));
}

void TTemplates::AddUpdateTemplate(TFolderTemplate* AItem) {
  if (AItem != nullptr) AddUpdateItem(*AItem);
}

void TTemplates::DeleteTemplate(std::string_view AName) {
  try {
    DeleteItem(GetItem(AName));
  } catch (...) {
  }
}

bool TTemplates::ShareTemplate(TFolderTemplate* AItem) {
  if (AItem == nullptr) return false;
  auto copy = std::make_unique<TFolderTemplate>(this);
  copy->Data() = AItem->Data();
  return ShareItem(AItem, std::move(copy));
}

TFolderTemplate* TTemplates::GetTemplate(std::string_view AName) const {
  return dynamic_cast<TFolderTemplate*>(GetItem(AName));
}

int TTemplates::GetTemplateIndex(std::string_view AName) const { return IndexOf(GetItem(AName)); }

std::string TTemplates::GetTemplateName(int AIndex) const {
  const TDataItem* item = GetItem(AIndex);
  return item ? item->Name() : std::string();
}

TFolderTemplate* TTemplates::Get_Template(int AIndex) const { return dynamic_cast<TFolderTemplate*>(GetItem(AIndex)); }

std::string TTemplates::AreaDir(bool AShared) const {
  return AShared ? data::DataCore().OldSharedGroupDir() : FRootDir;
}

std::string TTemplates::GetTemplatePath(const std::string& AName, bool AShared) const {
  const std::string area = AreaDir(AShared);
  if (utils::Trim(area).empty()) return {};
  // A user template "Project" maps to Project.ini in the Templates folder under FRootDir;
  // LoadOldTemplates takes the name back from the file name.
  return utils::JoinPath(utils::JoinPath(area, kTemplatesFolder), AName + ".ini");
}

void TTemplates::SaveTextToFile(const TFolderTemplate* AItem) {
  if (AItem == nullptr) return;
  const std::string file = GetTemplatePath(AItem->Name(), AItem->Shared());
  if (file.empty()) return;
  utils::ForceDirectories(utils::ExtractFileDir(file));
  utils::SaveTextFile(file, AItem->TreeText());
}

// --- The working tree

TFolderTree& TTemplates::GetTreeView() {
  // A tree set from outside takes precedence over the list's own, which is made only when needed.
  // Loading, expanding and applying all come through here and so work on the same tree.
  if (FTreeViewEx != nullptr) return *FTreeViewEx;
  if (!FTempTreeView) FTempTreeView = std::make_unique<TFolderTree>();
  return *FTempTreeView;
}

void TTemplates::LoadTreeView(const TFolderTemplate* AItem) {
  if (AItem != nullptr) LoadTreeViewEx(AItem->TreeText());
}

void TTemplates::LoadTreeViewEx(std::string_view ATreeText) {
  TFolderTree& tree = GetTreeView();
  // The text stays as it is: folder names outside the ANSI code page are
  // kept, not turned into question marks.
  tree.SetText(ATreeText);
  ExpandNodes();
  tree.Select(tree.First());
  tree.Select(nullptr);
}

void TTemplates::ExpandNodes() { ExpandAll(GetTreeView().Roots()); }

// Makes AStartNode and the siblings after it, going down into each one's children before the next
// sibling. AErrors is only added to, so the caller must start it at 0.
void TTemplates::CreateFoldersFromNode(const TFolderNode* AStartNode, const std::string& APath, int& AErrors) {
  const std::string base = utils::AddBackslash(APath);
  for (const TFolderNode* node = AStartNode; node != nullptr; node = node->NextSibling()) {
    // A name that would leave its parent folder is not made.
    if (!utils::IsValidName(node->Name, false) || utils::Trim(node->Name).empty()) {
      // The whole branch is skipped with the name, yet it counts as one error however many folders
      // lie below.
      ++AErrors;
      continue;
    }
    const std::string folder = base + node->Name;
    if (!utils::ForceDirectories(folder)) {
      platform::Sleep(FRetryPause);
      // One more try after the pause; only a second failure counts. The children are still tried
      // after it, and each can add its own error.
      if (!utils::ForceDirectories(folder)) ++AErrors;
    }
    if (const TFolderNode* child = node->FirstChild()) CreateFoldersFromNode(child, folder, AErrors);
  }
}

// The target folder must exist already. An empty ATemplateName applies the working tree as it
// stands. False can also mean a partial result: folders made before or after an error are left in
// place.
bool TTemplates::ApplyFolderTemplate(const std::string& AApplyToFolder, const std::string& ATemplateName) {
  if (!utils::DirExists(AApplyToFolder)) return false;
  if (!ATemplateName.empty())
    if (const TFolderTemplate* item = GetTemplate(ATemplateName)) LoadTreeView(item);
  TFolderTree& tree = GetTreeView();
  if (tree.Empty()) return false;
  int errors = 0;
  CreateFoldersFromNode(tree.First(), utils::AddBackslash(AApplyToFolder), errors);
  return errors == 0;
}

bool TTemplates::ApplyFolderTemplateFromFile(const std::string& AApplyToFolder, const std::string& AFileName) {
  if (!utils::FileExists(AFileName)) return false;
  std::string text;
  if (!utils::LoadTextFile(AFileName, text)) return false;
  LoadTreeViewEx(text);
  // The empty name makes it use the tree just loaded from the file.
  return ApplyFolderTemplate(AApplyToFolder, "");
}

// --- Earlier template files

bool TTemplates::LoadOldTemplates(bool AShared) {
  const std::string area = AreaDir(AShared);
  // An area without a folder has nothing to read, which counts as whole.
  if (utils::Trim(area).empty()) return true;
  bool whole = true;
  utils::TStringList files;
  utils::ListFiles(files, utils::JoinPath(area, kTemplatesFolder), ".ini");
  for (const std::string& file : files) {
    std::string text;
    // Reported, and no template made of it.
    if (!utils::LoadCheckedTextFile(file, text)) {
      // The loop goes on, so one pass checks every file even though the result is already false.
      whole = false;
      continue;
    }
    auto item = std::make_unique<TFolderTemplate>(this);
    item->Data().Name = utils::GetBareName(file);
    item->Data().TreeText = utils::TrimRight(text);
    item->SetShared(AShared);
    // This only lists the item; ConvertToDB stores the list afterwards, once all files have been
    // read.
    LoadItem(std::move(item));
  }
  return whole;
}

void TTemplates::ConvertToDB(bool AShared) {
  const std::string area = AreaDir(AShared);
  if (utils::Trim(area).empty() || !utils::DirExists(utils::JoinPath(area, kTemplatesFolder))) return;
  // Converted once: the area's templates are there already.
  LoadTemplates();
  if (AreaHasItems(*this, AShared)) return;
  // The load above may have listed items of the other area. They are dropped here so that only
  // those made from files go into the conversion, and the second load brings them back.
  Clear();
  // Nothing is stored while a file does not read whole: the step fails and
  // is tried again at the next start.
  if (!LoadOldTemplates(AShared))
    throw std::runtime_error("a template file of " + utils::JoinPath(area, kTemplatesFolder) + " cannot be read whole");
  ConvertItemsToDB();
  LoadTemplates();
  if (!AShared) SaveUserSettings();
}

// --- The process's list

namespace {
std::unique_ptr<TTemplates>& TemplatesSlot() {
  static std::unique_ptr<TTemplates> list;
  static std::once_flag registered;
  // FreeTemplates empties the slot but leaves the handler registered, so a list made after a reset
  // must not register it again.
  std::call_once(registered, [] { platform::OnHostReset([] { FreeTemplates(); }); });
  return list;
}
}  // namespace

TTemplates& Templates() {
  auto& slot = TemplatesSlot();
  if (!slot) {
    // Built without loading, so that a failed load still leaves a list in the slot. Later calls
    // return that list without trying again; ReloadTemplates does try again.
    slot = std::make_unique<TTemplates>(true);
    try {
      slot->LoadTemplates();
    } catch (...) {
    }
  }
  return *slot;
}

void ReloadTemplates() {
  auto& slot = TemplatesSlot();
  // Unlike the first load in Templates, an exception from this one reaches the caller.
  if (slot) slot->LoadTemplates();
  else Templates();
}

void FreeTemplates() { TemplatesSlot().reset(); }

}  // namespace qb::organise
