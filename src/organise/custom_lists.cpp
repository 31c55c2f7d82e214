// Custom lists: named lists of text lines offered as choices.
#include "organise/custom_lists.h"

#include <mutex>

#include "platform/host.h"
#include "utils/files.h"

namespace qb::organise {

using data::TDataItem;

// The list is set to sorted before anything is loaded, so a load already runs on a sorted list.
// With ASkipLoad true the list stays empty until LoadCustomLists is called.
TCustomLists::TCustomLists(bool ASkipLoad) : TDataItems(data::itCustomList) {
  SetSorted(true);
  if (!ASkipLoad) LoadCustomLists();
}

void TCustomLists::LoadCustomLists() { LoadItems(data::ItemFactory<TCustomList>()); }

TCustomList* TCustomLists::AddCustomList(const std::string& AName, const std::string& AText, bool AShared) {
  data::TRecCustomList record;
  record.Name = AName;
  record.ListText = AText;
  return AddCustomListEx(record, AShared);
}

TCustomList* TCustomLists::AddCustomListFromFile(const std::string& AName, const std::string& AFileName,
                                                 bool AShared) {
  std::string text;
  // A file that is missing or cannot be read gives nullptr, and no list is added under that name.
  if (!utils::FileExists(AFileName) || !utils::LoadTextFile(AFileName, text)) return nullptr;
  return AddCustomList(AName, text, AShared);
}

// AddCustomList and AddCustomListFromFile both end here. The ID is set to 0 after the record is
// copied, so the new item does not go in under an ID that came with AData.
TCustomList* TCustomLists::AddCustomListEx(const data::TRecCustomList& AData, bool AShared) {
  auto item = std::make_unique<TCustomList>(this);
  item->Data() = AData;
  item->SetID(0);
  item->SetShared(AShared);
  return static_cast<TCustomList*>(AddUpdateItem(std::move(item)));
}

void TCustomLists::AddUpdateCustomList(TCustomList* AItem) {
  if (AItem != nullptr) AddUpdateItem(*AItem);
}

void TCustomLists::DeleteCustomList(std::string_view AName) {
  // A failed delete is swallowed, so the caller is not told whether the name went away.
  try {
    DeleteItem(GetItem(AName));
  } catch (...) {
  }
}

bool TCustomLists::ShareCustomList(TCustomList* AItem) {
  if (AItem == nullptr) return false;
  auto copy = std::make_unique<TCustomList>(this);
  copy->Data() = AItem->Data();
  return ShareItem(AItem, std::move(copy));
}

TCustomList* TCustomLists::GetCustomList(std::string_view AName) const {
  return dynamic_cast<TCustomList*>(GetItem(AName));
}

int TCustomLists::GetCustomListIndex(std::string_view AName) const { return IndexOf(GetItem(AName)); }

std::string TCustomLists::GetCustomListName(int AIndex) const {
  const TDataItem* item = GetItem(AIndex);
  return item ? item->Name() : std::string();
}

TCustomList* TCustomLists::Get_CustomList(int AIndex) const { return dynamic_cast<TCustomList*>(GetItem(AIndex)); }

namespace {
std::unique_ptr<TCustomLists>& CustomListsSlot() {
  static std::unique_ptr<TCustomLists> list;
  static std::once_flag registered;
  // The slot is asked for on every access, so the reset hook is registered once only. The hook
  // empties the slot, and the next CustomLists() call makes a new list.
  std::call_once(registered, [] { platform::OnHostReset([] { FreeCustomLists(); }); });
  return list;
}
}  // namespace

TCustomLists& CustomLists() {
  auto& slot = CustomListsSlot();
  if (!slot) {
    // Made without loading, so the list is already in its slot when the load throws. The caller
    // then still gets a usable reference, and later calls do not try the load again;
    // ReloadCustomLists does.
    slot = std::make_unique<TCustomLists>(true);
    try {
      slot->LoadCustomLists();
    } catch (...) {
    }
  }
  return *slot;
}

void ReloadCustomLists() {
  auto& slot = CustomListsSlot();
  if (slot) slot->LoadCustomLists();
  else CustomLists();
}

// References handed out by CustomLists() are dead after this, so do not keep one across a host
// reset.
void FreeCustomLists() { CustomListsSlot().reset(); }

}  // namespace qb::organise
