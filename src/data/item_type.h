#pragma once
// The kinds of items and settings records the suite stores. The kind name is
// the section name of the kind's text and the base name of its files; the
// type ID and the table say where the kind's rows live in a database.
#include <array>
#include <optional>
#include <string_view>

namespace qb::data {

// The order is stored (ordinals) and must not change.
enum TItemType : int {
  itNone,
  itIndexing,
  itUser,
  itGroup,
  itDrawer,
  itCabinet,
  itTemplate,
  itNaming,
  itFavorite,
  itScanJob,
  itOCRJob,
  itConvertJob,
  itCustomList,
  itCOMData,
  itHUBData,
  itSAOData,
  itCVTData,
  itPOLData,
  itADMData,
  itHL7PID,
};

inline constexpr int kItemTypeCount = 20;

enum class TItemCategory {
  icNone,            // itNone, itIndexing
  icItem,            // users, groups, drawers and the item-table kinds
  icSettings,        // the six settings records
  icRecordTextOnly,  // itHL7PID: a record text, never stored as a row
};

struct TItemTypeInfo {
  TItemType type;
  std::string_view name;
  TItemCategory category;
  int typeID;
  std::string_view table;
};

// Indexed by ordinal.
const std::array<TItemTypeInfo, kItemTypeCount>& ItemTypeInfos();

bool IsValidItemType(TItemType type);
// Out-of-range values give the entry of itNone, so callers never index past the table.
const TItemTypeInfo& ItemTypeInfo(TItemType type);
std::string_view ItemTypeName(TItemType type);
int ItemTypeID(TItemType type);
std::string_view ItemTypeTable(TItemType type);
TItemCategory ItemTypeCategory(TItemType type);

bool IsSettingsType(TItemType type);  // itCOMData .. itADMData
// The kinds kept in item lists and converted by the item record formats:
// users, groups and itCabinet .. itCustomList (drawers live inside cabinets).
bool IsItemListType(TItemType type);

// Kind names are compared ignoring letter case.
std::optional<TItemType> ItemTypeFromName(std::string_view name);
// Only non-zero type IDs name one kind; 0 is shared by several and gives nothing.
std::optional<TItemType> ItemTypeFromTypeID(int typeID);
// By ordinal, as stored in files and rows; out of range gives nothing.
std::optional<TItemType> ItemTypeFromOrdinal(int ordinal);

}  // namespace qb::data
