// Item records as database rows: every kind goes into its table and comes
// back whole; the row's columns win over the text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/data_utils.h"
#include "db_test_host.h"

namespace qb::data {
namespace {

using test::RawDB;

// The tests write and read through TAppDB, then open the same database file with a RawDB handle,
// so the stored columns are checked without the record readers in between.
class ItemRowsTest : public test::DBHostTest {};

TEST_F(ItemRowsTest, EveryKindGoesIntoItsTableAndComesBackWhole) {
  TAppDB& db = AppDB(false);
  ASSERT_TRUE(db.CanConnect());
  const struct {
    TItemType type;
    const char* table;
    std::function<void(TRecRecord&)> fill;
    std::function<bool(const TRecRecord&, const TRecRecord&)> same;
  } kinds[] = {
      {itUser, "Users", [](TRecRecord& r) { r.RecUser.Name = "ann"; r.RecUser.TagID = 6; },
       [](const TRecRecord& a, const TRecRecord& b) { return a.RecUser == b.RecUser; }},
      {itGroup, "Groups",
       [](TRecRecord& r) {
         // The section header ends in a lone line feed while the keys are parted by CR LF. The
         // text is stored as it stands, so a step that evened out the line ends would break the
         // comparison with itmText.
         r.RecGroup.Name = "Staff";
         r.RecGroup.COMDataText = "[COMData]\nHasData=1\r\nForceRecyclePath=1";
         r.RecGroup.POLDataText = "[POLData]\nDenyZip=1";
       },
       [](const TRecRecord& a, const TRecRecord& b) { return a.RecGroup == b.RecGroup; }},
      {itCabinet, "Items",
       [](TRecRecord& r) { r.RecCabinet.Name = "Docs"; r.RecCabinet.Path = "C:\\Docs"; r.RecCabinet.Split = true; },
       [](const TRecRecord& a, const TRecRecord& b) { return a.RecCabinet == b.RecCabinet; }},
      {itTemplate, "Items", [](TRecRecord& r) { r.RecTemplate.Name = "T"; r.RecTemplate.TreeText = "A\r\n\tB"; },
       [](const TRecRecord& a, const TRecRecord& b) { return a.RecTemplate == b.RecTemplate; }},
      {itNaming, "Items",
       [](TRecRecord& r) { r.RecNaming.Name = "N"; r.RecNaming.IncrementID = 3; r.RecNaming.FoldersText = "Y"; },
       [](const TRecRecord& a, const TRecRecord& b) { return a.RecNaming == b.RecNaming; }},
      {itFavorite, "Items", [](TRecRecord& r) { r.RecFavorite.Name = "F"; r.RecFavorite.SplitExpMode = true; },
       [](const TRecRecord& a, const TRecRecord& b) { return a.RecFavorite == b.RecFavorite; }},
      {itScanJob, "Items",
       [](TRecRecord& r) {
         // Defaults are read in first because a scan job with an empty DefaultName reads back as
         // "New Scan" and would not equal what was stored. Reading as new resets the record, so
         // the name and timeout must be set afterwards.
         DataUtils().TextToRecScanJob("", r.RecScanJob, true);
         r.RecScanJob.Name = "S";
         r.RecScanJob.OCRJob.Timeout = 9;
       },
       [](const TRecRecord& a, const TRecRecord& b) { return a.RecScanJob == b.RecScanJob; }},
      {itOCRJob, "Items", [](TRecRecord& r) { r.RecOCRJob.Name = "O"; r.RecOCRJob.EmbedFormat = 2; },
       [](const TRecRecord& a, const TRecRecord& b) { return a.RecOCRJob == b.RecOCRJob; }},
      {itConvertJob, "Items",
       [](TRecRecord& r) {
         // Date-times count days, with the time as a fraction: 45000.25 is 6:00 and 45000.5 is
         // noon of the same day. These values fall on whole seconds, so a text that carries
         // seconds can give back the same number.
         r.RecConvertJob.Name = "C";
         r.RecConvertJob.ScheduleStartTime = 45000.25;
         r.RecConvertJob.ScheduleEndTime = 45000.5;
         r.RecConvertJob.ScheduleStartTime2 = 45001;
         r.RecConvertJob.ScheduleEndTime2 = 45001.5;
         // The first destination stays at its defaults and the second has a directory, so an
         // unfilled entry must neither be dropped nor end the list.
         r.RecConvertJob.Destinations.resize(2);
         r.RecConvertJob.Destinations[1].MainDir = "X:\\";
       },
       [](const TRecRecord& a, const TRecRecord& b) { return a.RecConvertJob == b.RecConvertJob; }},
      {itCustomList, "Items", [](TRecRecord& r) { r.RecCustomList.Name = "L"; r.RecCustomList.ListText = "a\r\nb"; },
       [](const TRecRecord& a, const TRecRecord& b) { return a.RecCustomList == b.RecCustomList; }},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(ItemTypeName(k.type));
    TRecRecord record;
    k.fill(record);
    // The text is written before the database gives the ID; the row's column carries it.
    const std::string text = DataUtils().PDataToText(k.type, RecordMember(k.type, record));
    const int id = db.AddUpdateRecord(k.type, record);
    ASSERT_GT(id, 0);
    // The call also writes the new ID into the caller's record. The comparison with rows[0]
    // depends on that, since the stored text still says ID=0.
    EXPECT_EQ(RecordID(k.type, record), id);
    const TRecRecords rows = db.GetRecords(k.type, id);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(k.same(rows[0], record));
    RawDB raw(AppDBFile());
    const std::string where = std::string(" FROM ") + k.table + " WHERE itmID=" + std::to_string(id);
    // Users and groups have tables of their own and store type 0. The other eight kinds share
    // Items, where the type number tells them apart.
    const int expectedType = k.type == itUser || k.type == itGroup ? 0 : ItemTypeID(k.type);
    EXPECT_EQ(raw.Int("SELECT itmTypeID" + where), expectedType);
    EXPECT_EQ(raw.Text("SELECT itmText" + where), text);
    EXPECT_EQ(raw.Text("SELECT itmTextEx" + where), "");
  }
}

TEST_F(ItemRowsTest, TheRowsColumnsWinOverTheText) {
  TAppDB& db = AppDB(false);
  TRecRecord record;
  record.RecFavorite.Name = "Old name";
  record.RecFavorite.TagID = 1;
  record.RecFavorite.Path = "C:\\Fav";
  const int id = db.AddUpdateRecord(itFavorite, record);
  {
    // The inner block ends the raw handle's life before the record is read again through TAppDB.
    RawDB raw(AppDBFile());
    // Just the columns change here; itmText still says Name=Old name, TagID=1 and StatusID=0.
    raw.Exec("UPDATE Items SET itmName='New name', itmTagID=6, itmStatusID=2 WHERE itmID=" + std::to_string(id));
  }
  const TRecFavorite back = db.GetRecord(itFavorite, id).RecFavorite;
  EXPECT_EQ(back.ID, id);
  EXPECT_EQ(back.Name, "New name");
  EXPECT_EQ(back.TagID, 6);
  EXPECT_EQ(back.StatusID, 2);
  // Path has no column among those updated, so its value must come from the text, which shows that
  // the text is still read.
  EXPECT_EQ(back.Path, "C:\\Fav");
}

}  // namespace
}  // namespace qb::data
