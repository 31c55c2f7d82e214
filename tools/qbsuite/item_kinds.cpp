/*
 * Gives the item commands one way to handle every kind. A kind name becomes a TItemType, TKindList
 * turns that into a loaded list, and the find functions search it. StartSuiteData has to run
 * before a TKindList is made, since the lists depend on the data it sets up.
 */
#include "item_kinds.h"

#include <cctype>

#include "data/data_core.h"
#include "platform/text.h"
#include "suite/suite_env.h"

namespace qbsuite {

using namespace qb::data;

namespace {

template <class R>
std::unique_ptr<TDataItem> MakeItem(TDataItems& list) {
  return std::make_unique<TDataItemOf<R>>(&list);
}

// These are the kinds that NewItem builds through MakeItem, with the same record types. A new kind
// of this sort needs a case in both places; any other type gets an empty factory here.
TOnLoadItems FactoryOf(TItemType type) {
  switch (type) {
    case itCabinet: return ItemFactory<TDataItemOf<TRecCabinet>>();
    case itTemplate: return ItemFactory<TDataItemOf<TRecTemplate>>();
    case itNaming: return ItemFactory<TDataItemOf<TRecNaming>>();
    case itFavorite: return ItemFactory<TDataItemOf<TRecFavorite>>();
    case itConvertJob: return ItemFactory<TDataItemOf<TRecConvertJob>>();
    case itCustomList: return ItemFactory<TDataItemOf<TRecCustomList>>();
    default: return {};
  }
}

bool IsNumber(const std::string& text) {
  // At most nine digits, so that std::stoi in FindItem cannot overflow: 999999999 fits an int,
  // 9999999999 would not. A longer run of digits is looked up as a name.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

void StartSuiteData() {
  qb::suite::InitSuiteEnvironment();
  InitDataCoreUnit();
}

std::optional<TItemType> ParseItemKind(const std::string& AName) {
  const auto type = ItemTypeFromName(AName);
  if (!type || !IsItemListType(*type)) return std::nullopt;
  return type;
}

std::string ItemKindNames() {
  std::string names;
  for (const auto& info : ItemTypeInfos()) {
    if (!IsItemListType(info.type)) continue;
    if (!names.empty()) names += ", ";
    names += std::string(info.name);
  }
  return names;
}

// For the first four kinds list_ borrows a list of the data core and own_ stays null. For the
// others own_ holds the list, so item pointers taken from it must not outlive this object.
TKindList::TKindList(TItemType AType) : type_(AType) {
  switch (AType) {
    case itUser: list_ = &Users(); break;
    case itGroup: list_ = &Groups(); break;
    case itScanJob: list_ = &ScanJobs(); break;
    case itOCRJob: list_ = &OCRJobs(); break;
    default:
      own_ = std::make_unique<TDataItems>(AType);
      own_->LoadItems(FactoryOf(AType));
      list_ = own_.get();
      break;
  }
}

// The item is tied to list_ but belongs to the caller; nothing here adds it to the list. The
// result is null for a type without a case.
std::unique_ptr<TDataItem> TKindList::NewItem() {
  switch (type_) {
    case itUser: return std::make_unique<TUser>(list_);
    case itGroup: return std::make_unique<TGroup>(list_);
    case itScanJob: return std::make_unique<TScanJob>(list_);
    case itOCRJob: return std::make_unique<TOCRJob>(list_);
    case itCabinet: return MakeItem<TRecCabinet>(*list_);
    case itTemplate: return MakeItem<TRecTemplate>(*list_);
    case itNaming: return MakeItem<TRecNaming>(*list_);
    case itFavorite: return MakeItem<TRecFavorite>(*list_);
    case itConvertJob: return MakeItem<TRecConvertJob>(*list_);
    case itCustomList: return MakeItem<TRecCustomList>(*list_);
    default: return nullptr;
  }
}

TDataItem* FindItem(TDataItems& AList, const std::string& ANameOrID) {
  if (IsNumber(ANameOrID)) {
    const int id = std::stoi(ANameOrID);
    if (TDataItem* item = AList.GetItemFromID(id, false)) return item;
    // "7" tries local ID 7 and then shared ID 7. An ID above the offset already names the shared
    // area, so it gets no second try.
    return id <= kSharedIDOffset ? AList.GetItemFromID(id, true) : nullptr;
  }
  return AList.GetItem(ANameOrID);
}

TDataItem* FindInArea(TDataItems& AList, const std::string& AName, bool AShared) {
  for (int i = 0; i < AList.Count(); ++i) {
    TDataItem* item = AList.Items(i);
    if (item->Shared() == AShared && qb::platform::SameTextI(item->Name(), AName)) return item;
  }
  // The temp items hold those that another item shadows, and are searched only when no visible one
  // matches.
  for (int i = 0; i < AList.TempCount(); ++i) {
    TDataItem* item = AList.TempItems(i);
    if (item->Shared() == AShared && qb::platform::SameTextI(item->Name(), AName)) return item;
  }
  return nullptr;
}

const char* AreaName(const TDataItem& AItem) { return AItem.Shared() ? "shared" : "local"; }

}  // namespace qbsuite
