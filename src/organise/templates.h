#pragma once
// Folder templates: a named tree of folder names that is created below any
// folder in one step. A data-item list of kind itTemplate that also reads the
// template files an earlier version kept in its "Templates" folders.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_items.h"
#include "data/item_records.h"

namespace qb::organise {

// --- The working tree of a template

// One folder of a tree; its sub-folders stay in name order.
struct TFolderNode {
  std::string Name;
  std::vector<std::unique_ptr<TFolderNode>> Children;
  TFolderNode* Parent = nullptr;
  // The list this folder is in (its parent's children or the top folders).
  std::vector<std::unique_ptr<TFolderNode>>* Siblings = nullptr;
  bool Expanded = false;
  int ImageIndex = -1;

  // The next folder of the same parent, or nullptr.
  TFolderNode* NextSibling() const;
  TFolderNode* FirstChild() const { return Children.empty() ? nullptr : Children.front().get(); }
};

// A tree of folder names with their depth, as the template editor holds it.
class TFolderTree {
 public:
  void Clear();
  bool Empty() const { return FRoots.empty(); }
  // The first top folder, or nullptr.
  TFolderNode* First() const { return FRoots.empty() ? nullptr : FRoots.front().get(); }
  const std::vector<std::unique_ptr<TFolderNode>>& Roots() const { return FRoots; }
  // A tree text: one folder per line, its depth in leading tabs; a line is
  // at most one level below the one before it. Blank lines are skipped.
  void SetText(std::string_view AText);
  // Lines separated by CR LF.
  std::string Text() const;
  // Adds a folder below the parent (a top folder for nullptr) in name order.
  TFolderNode* Add(TFolderNode* AParent, const std::string& AName);
  int NodeCount() const;
  TFolderNode* Selected() const { return FSelected; }
  void Select(TFolderNode* ANode) { FSelected = ANode; }

 private:
  std::vector<std::unique_ptr<TFolderNode>> FRoots;
  TFolderNode* FSelected = nullptr;
};

// --- Templates

class TFolderTemplate : public data::TDataItemOf<data::TRecTemplate> {
 public:
  using TDataItemOf::TDataItemOf;
  const std::string& TreeText() const { return FData.TreeText; }
};

class TTemplates : public data::TDataItems {
 public:
  explicit TTemplates(bool ASkipLoad);  // CreateEx

  const std::string& RootDir() const { return FRootDir; }
  void SetRootDir(const std::string& ADir) { FRootDir = ADir; }
  const std::string& MRUTemplate() const { return FMRUTemplate; }
  void SetMRUTemplate(const std::string& AName) { FMRUTemplate = AName; }

  void LoadTemplates();
  TFolderTemplate* AddTemplate(const std::string& AName, const std::string& AText, bool AShared);
  // nullptr when the file does not exist or cannot be read.
  TFolderTemplate* AddTemplateFromFile(const std::string& AName, const std::string& AFileName, bool AShared);
  TFolderTemplate* AddTemplateEx(const data::TRecTemplate& AData, bool AShared);
  void AddUpdateTemplate(TFolderTemplate* AItem);
  void DeleteTemplate(std::string_view AName);
  bool ShareTemplate(TFolderTemplate* AItem);
  TFolderTemplate* GetTemplate(std::string_view AName) const;
  int GetTemplateIndex(std::string_view AName) const;
  std::string GetTemplateName(int AIndex) const;
  TFolderTemplate* Get_Template(int AIndex) const;

  // The file of an earlier version: the area's "Templates" folder, the name, ".ini".
  std::string GetTemplatePath(const std::string& AName, bool AShared) const;
  void SaveTextToFile(const TFolderTemplate* AItem);

  // The working tree: the attached one, else a hidden one of the list's own.
  void SetTreeView(TFolderTree* ATree) { FTreeViewEx = ATree; }
  TFolderTree& GetTreeView();
  void ClearTreeView() { GetTreeView().Clear(); }
  void LoadTreeView(const TFolderTemplate* AItem);
  // Replaces the tree by the text's folders, expands every folder with
  // sub-folders and selects the first folder and deselects it again.
  void LoadTreeViewEx(std::string_view ATreeText);
  std::string TreeViewToText() { return GetTreeView().Text(); }
  void TextToTreeView(std::string_view AText) { GetTreeView().SetText(AText); }
  void ExpandNodes();

  // Creates the folders of the start folder's level and of every level
  // below, with base APath; a folder that cannot be created twice counts
  // one error. A name that is no folder name (a separator, "..") is an error
  // and is not created, nor anything below it.
  void CreateFoldersFromNode(const TFolderNode* AStartNode, const std::string& APath, int& AErrors);
  // False unless the folder exists and the tree has folders and every
  // folder could be made.
  bool ApplyFolderTemplate(const std::string& AApplyToFolder, const std::string& ATemplateName);
  bool ApplyFolderTemplateFromFile(const std::string& AApplyToFolder, const std::string& AFileName);

  // The earlier version's template files of an area into the current storage;
  // nothing when the area holds templates already.
  void ConvertToDB(bool AShared);
  // Reads the area's "Templates" folder into the list; false when a file of
  // it did not read whole (it is reported and left out).
  bool LoadOldTemplates(bool AShared);

  // The pause before the one retry of a folder that could not be made.
  void SetRetryPause(unsigned AMilliseconds) { FRetryPause = AMilliseconds; }

 private:
  std::string AreaDir(bool AShared) const;

  std::string FRootDir;
  std::string FMRUTemplate;
  TFolderTree* FTreeViewEx = nullptr;
  std::unique_ptr<TFolderTree> FTempTreeView;
  unsigned FRetryPause = 1000;
};

// The process's template list, made and loaded on first use; dropped by a
// host reset.
TTemplates& Templates();
// Loads the list again, or makes it (which loads it) on first use.
void ReloadTemplates();
void FreeTemplates();

}  // namespace qb::organise
