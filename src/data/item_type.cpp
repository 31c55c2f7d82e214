/*
 * Keeps one constant table with an entry for each item kind and answers lookups in both directions
 * from it. The forward accessors go through ItemTypeInfo, which takes the entry at the kind's
 * ordinal, so they are right only while the table follows the enum's order; a compile-time check
 * enforces that. The reverse lookups scan the table or test the range, and return nothing when no
 * kind fits.
 */
#include "data/item_type.h"

#include "platform/text.h"

namespace qb::data {

namespace {

constexpr std::array<TItemTypeInfo, kItemTypeCount> kInfos{{
    {itNone, "None", TItemCategory::icNone, 0, "Items"},
    {itIndexing, "Indexing", TItemCategory::icNone, 0, "Items"},
    {itUser, "User", TItemCategory::icItem, 0, "Users"},
    {itGroup, "Group", TItemCategory::icItem, 0, "Groups"},
    {itDrawer, "Drawer", TItemCategory::icItem, 0, "Drawers"},
    {itCabinet, "Cabinet", TItemCategory::icItem, 1, "Items"},
    {itTemplate, "Template", TItemCategory::icItem, 2, "Items"},
    {itNaming, "Naming", TItemCategory::icItem, 3, "Items"},
    {itFavorite, "Favorite", TItemCategory::icItem, 4, "Items"},
    {itScanJob, "ScanJob", TItemCategory::icItem, 5, "Items"},
    {itOCRJob, "OCRJob", TItemCategory::icItem, 6, "Items"},
    {itConvertJob, "ConvertJob", TItemCategory::icItem, 7, "Items"},
    {itCustomList, "CustomList", TItemCategory::icItem, 8, "Items"},
    {itCOMData, "COMData", TItemCategory::icSettings, 100, "Settings"},
    {itHUBData, "HUBData", TItemCategory::icSettings, 101, "Settings"},
    {itSAOData, "SAOData", TItemCategory::icSettings, 102, "Settings"},
    {itCVTData, "CVTData", TItemCategory::icSettings, 103, "Settings"},
    {itPOLData, "POLData", TItemCategory::icSettings, 104, "Settings"},
    {itADMData, "ADMData", TItemCategory::icSettings, 105, "Settings"},
    {itHL7PID, "HL7PID", TItemCategory::icRecordTextOnly, 0, "Items"},
}};

// The table is indexed by ordinal; keep it so.
constexpr bool InfosInOrder() {
  // An entry out of step stops the build: itUser at index 1 has ordinal 2 and fails the
  // comparison. A forgotten entry fails too, because the zero-filled last one reads as itNone.
  for (int i = 0; i < kItemTypeCount; ++i)
    if (static_cast<int>(kInfos[static_cast<std::size_t>(i)].type) != i) return false;
  return true;
}
static_assert(InfosInOrder());

}  // namespace

const std::array<TItemTypeInfo, kItemTypeCount>& ItemTypeInfos() { return kInfos; }

bool IsValidItemType(TItemType type) {
  int ordinal = static_cast<int>(type);
  return ordinal >= 0 && ordinal < kItemTypeCount;
}

const TItemTypeInfo& ItemTypeInfo(TItemType type) {
  // The range is tested before the cast; a negative value would otherwise become a huge index.
  return IsValidItemType(type) ? kInfos[static_cast<std::size_t>(type)] : kInfos[0];
}

std::string_view ItemTypeName(TItemType type) { return ItemTypeInfo(type).name; }
int ItemTypeID(TItemType type) { return ItemTypeInfo(type).typeID; }
std::string_view ItemTypeTable(TItemType type) { return ItemTypeInfo(type).table; }
TItemCategory ItemTypeCategory(TItemType type) { return ItemTypeInfo(type).category; }

bool IsSettingsType(TItemType type) {
  return ItemTypeCategory(type) == TItemCategory::icSettings;
}

bool IsItemListType(TItemType type) {
  // Depends on the enum's order: itDrawer sits just below itCabinet and so stays out of the range.
  return type == itUser || type == itGroup || (type >= itCabinet && type <= itCustomList);
}

std::optional<TItemType> ItemTypeFromName(std::string_view name) {
  // "None" matches the first entry and gives itNone, unlike an unknown name, which gives nothing.
  for (const auto& info : kInfos)
    if (platform::SameTextI(info.name, name)) return info.type;
  return std::nullopt;
}

std::optional<TItemType> ItemTypeFromTypeID(int typeID) {
  // Without this test, 0 would match the first entry and come back as itNone.
  if (typeID == 0) return std::nullopt;
  for (const auto& info : kInfos)
    if (info.typeID == typeID) return info.type;
  return std::nullopt;
}

std::optional<TItemType> ItemTypeFromOrdinal(int ordinal) {
  if (ordinal < 0 || ordinal >= kItemTypeCount) return std::nullopt;
  return static_cast<TItemType>(ordinal);
}

}  // namespace qb::data
