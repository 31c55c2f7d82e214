#pragma once
// Custom lists: named lists of text lines that the user interface offers as
// choices. A data-item list of kind itCustomList.
#include <string>
#include <string_view>

#include "data/data_items.h"
#include "data/item_records.h"

namespace qb::organise {

class TCustomList : public data::TDataItemOf<data::TRecCustomList> {
 public:
  using TDataItemOf::TDataItemOf;
  const std::string& ListText() const { return FData.ListText; }
  int LastIndex() const { return FLastIndex; }
  void SetLastIndex(int AIndex) { FLastIndex = AIndex; }

 private:
  int FLastIndex = -1;
};

class TCustomLists : public data::TDataItems {
 public:
  explicit TCustomLists(bool ASkipLoad);  // CreateEx

  void LoadCustomLists();
  TCustomList* AddCustomList(const std::string& AName, const std::string& AText, bool AShared);
  TCustomList* AddCustomListFromFile(const std::string& AName, const std::string& AFileName, bool AShared);
  TCustomList* AddCustomListEx(const data::TRecCustomList& AData, bool AShared);
  void AddUpdateCustomList(TCustomList* AItem);
  void DeleteCustomList(std::string_view AName);
  bool ShareCustomList(TCustomList* AItem);
  TCustomList* GetCustomList(std::string_view AName) const;
  int GetCustomListIndex(std::string_view AName) const;
  std::string GetCustomListName(int AIndex) const;
  TCustomList* Get_CustomList(int AIndex) const;
};

// The process's custom lists, made and loaded on first use; dropped by a
// host reset.
TCustomLists& CustomLists();
// Loads the list again, or makes it (which loads it) on first use.
void ReloadCustomLists();
void FreeCustomLists();

}  // namespace qb::organise
