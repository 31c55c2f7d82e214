// What the item commands share: the kind named on the command line, its list
// as the current user sees it, and finding an item by name or ID.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "data/data_items.h"

namespace qbsuite {

// The suite's start-up work that the data needs (storage form, data root).
void StartSuiteData();

// Item-list kinds only ("User", "Group", "Cabinet", ...; letter case ignored).
std::optional<qb::data::TItemType> ParseItemKind(const std::string& AName);
// The kind names, comma-separated, for messages.
std::string ItemKindNames();

// The kind's list, loaded: the data core's own lists for users, groups and
// job profiles, a plain list of the kind otherwise.
class TKindList {
 public:
  explicit TKindList(qb::data::TItemType AType);
  qb::data::TDataItems& List() { return *list_; }
  qb::data::TItemType Type() const { return type_; }
  // A fresh item of the kind for this list.
  std::unique_ptr<qb::data::TDataItem> NewItem();

 private:
  qb::data::TItemType type_;
  std::unique_ptr<qb::data::TDataItems> own_;
  qb::data::TDataItems* list_ = nullptr;
};

// A number finds the item of that ID (above 10000 a shared one; otherwise
// the local one, else the shared one); anything else the item of that name.
qb::data::TDataItem* FindItem(qb::data::TDataItems& AList, const std::string& ANameOrID);
// The item of that name in one area, visible or shadowed.
qb::data::TDataItem* FindInArea(qb::data::TDataItems& AList, const std::string& AName, bool AShared);

// "local" or "shared".
const char* AreaName(const qb::data::TDataItem& AItem);

}  // namespace qbsuite
