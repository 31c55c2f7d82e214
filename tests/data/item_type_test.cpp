/*
 * Pins the item kinds to values written out by hand: one table holds a row per kind, and the tests
 * hold the lookups and the default section text against it. Forward lookups start from a row's
 * type, while names, type IDs and ordinals are also turned back into a kind, where input that fits
 * none must give nullopt. The last test works out group membership from the same rows, so a new
 * kind needs its row before anything else here can cover it.
 */
#include "data/item_type.h"

#include <gtest/gtest.h>

#include <string>

#include "data/data_utils.h"

namespace qb::data {
namespace {

struct KindRow {
  TItemType type;
  int ordinal;
  const char* name;
  TItemCategory category;
  int typeID;
  const char* table;
};

// Stored ordinals, names, type IDs and tables must never move.
const KindRow kKinds[] = {
    {itNone, 0, "None", TItemCategory::icNone, 0, "Items"},
    {itIndexing, 1, "Indexing", TItemCategory::icNone, 0, "Items"},
    {itUser, 2, "User", TItemCategory::icItem, 0, "Users"},
    {itGroup, 3, "Group", TItemCategory::icItem, 0, "Groups"},
    {itDrawer, 4, "Drawer", TItemCategory::icItem, 0, "Drawers"},
    {itCabinet, 5, "Cabinet", TItemCategory::icItem, 1, "Items"},
    {itTemplate, 6, "Template", TItemCategory::icItem, 2, "Items"},
    {itNaming, 7, "Naming", TItemCategory::icItem, 3, "Items"},
    {itFavorite, 8, "Favorite", TItemCategory::icItem, 4, "Items"},
    {itScanJob, 9, "ScanJob", TItemCategory::icItem, 5, "Items"},
    {itOCRJob, 10, "OCRJob", TItemCategory::icItem, 6, "Items"},
    {itConvertJob, 11, "ConvertJob", TItemCategory::icItem, 7, "Items"},
    {itCustomList, 12, "CustomList", TItemCategory::icItem, 8, "Items"},
    {itCOMData, 13, "COMData", TItemCategory::icSettings, 100, "Settings"},
    {itHUBData, 14, "HUBData", TItemCategory::icSettings, 101, "Settings"},
    {itSAOData, 15, "SAOData", TItemCategory::icSettings, 102, "Settings"},
    {itCVTData, 16, "CVTData", TItemCategory::icSettings, 103, "Settings"},
    {itPOLData, 17, "POLData", TItemCategory::icSettings, 104, "Settings"},
    {itADMData, 18, "ADMData", TItemCategory::icSettings, 105, "Settings"},
    {itHL7PID, 19, "HL7PID", TItemCategory::icRecordTextOnly, 0, "Items"},
};

TEST(ItemTypeTest, EveryKindHasItsOrdinalNameTypeIDAndTable) {
  // Stops the test when a kind has been added without a row, since the loop below would pass
  // without ever looking at it.
  ASSERT_EQ(std::size(kKinds), static_cast<std::size_t>(kItemTypeCount));
  for (const auto& row : kKinds) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(static_cast<int>(row.type), row.ordinal);
    EXPECT_EQ(ItemTypeName(row.type), row.name);
    EXPECT_EQ(ItemTypeCategory(row.type), row.category);
    EXPECT_EQ(ItemTypeID(row.type), row.typeID);
    EXPECT_EQ(ItemTypeTable(row.type), row.table);
    // The info table is indexed by ordinal, so its entries must stand in enum order: index 13 has
    // to hold itCOMData.
    EXPECT_EQ(ItemTypeInfos()[static_cast<std::size_t>(row.ordinal)].type, row.type);
    EXPECT_EQ(ItemTypeFromOrdinal(row.ordinal), row.type);
    EXPECT_EQ(TDataUtils::GetDefaultSection(row.type), "[" + std::string(row.name) + "]");
  }
}

// The whole name must match: the trailing blank in "COMData " and the prefix in "itCOMData" both
// make it fail, and empty text gives nullopt rather than itNone.
TEST(ItemTypeTest, NamesAreFoundIgnoringLetterCase) {
  const struct {
    const char* text;
    std::optional<TItemType> expected;
  } cases[] = {
      {"COMData", itCOMData}, {"comdata", itCOMData},   {"COMDATA", itCOMData},
      {"scanjob", itScanJob}, {"hl7pid", itHL7PID},     {"None", itNone},
      {"customLIST", itCustomList}, {"Cabinets", std::nullopt}, {"", std::nullopt},
      {"COMData ", std::nullopt}, {"itCOMData", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ItemTypeFromName(c.text), c.expected);
  }
}

// Type ID 0 is shared by six kinds, so it cannot be turned back into one of them and gives
// nullopt, as do 9, 99 and 106 just outside the used ranges 1 to 8 and 100 to 105.
TEST(ItemTypeTest, OnlyUniqueTypeIDsNameAKind) {
  const struct {
    int id;
    std::optional<TItemType> expected;
  } cases[] = {
      {1, itCabinet},   {5, itScanJob},   {8, itCustomList}, {100, itCOMData},
      {104, itPOLData}, {105, itADMData}, {0, std::nullopt}, {9, std::nullopt},
      {99, std::nullopt}, {106, std::nullopt}, {-1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ItemTypeFromTypeID(c.id), c.expected);
  }
}

TEST(ItemTypeTest, OutOfRangeValuesAreRefusedNotIndexed) {
  EXPECT_EQ(ItemTypeFromOrdinal(-1), std::nullopt);
  EXPECT_EQ(ItemTypeFromOrdinal(kItemTypeCount), std::nullopt);
  // 57 lies past the last ordinal, 19. Name and ID then fall back to those of itNone.
  const auto bogus = static_cast<TItemType>(57);
  EXPECT_FALSE(IsValidItemType(bogus));
  EXPECT_EQ(ItemTypeName(bogus), "None");
  EXPECT_EQ(ItemTypeID(bogus), 0);
  EXPECT_FALSE(IsSettingsType(bogus));
  EXPECT_FALSE(IsItemListType(bogus));
}

TEST(ItemTypeTest, KindGroupsUsedByTheConversions) {
  for (const auto& row : kKinds) {
    SCOPED_TRACE(row.name);
    const bool settings = row.typeID >= 100;
    // Users and groups share type ID 0 with kinds outside this group, such as itDrawer, so they
    // are named directly instead of being found by ID.
    const bool itemList = row.type == itUser || row.type == itGroup ||
                          (row.typeID >= 1 && row.typeID <= 8);
    EXPECT_EQ(IsSettingsType(row.type), settings);
    EXPECT_EQ(IsItemListType(row.type), itemList);
  }
}

}  // namespace
}  // namespace qb::data
