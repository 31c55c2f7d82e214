// Moving the shared database between a file and a server: every row of
// every kind there and back, equal field by field.
#include <gtest/gtest.h>

#include "data/db_transfer.h"
#include "data/item_type.h"
#include "data/pg_connection.h"
#include "db_test_host.h"
#include "pg_test_server.h"

namespace qb::data {
namespace {

using test::RawDB;

class DBTransferTest : public test::DBHostTest {
 protected:
  void SetUp() override {
    DBHostTest::SetUp();
    QB_REQUIRE_PG_SERVER();
  }
  std::unique_ptr<TDBConnection> File(const std::string& name) {
    const std::string path = DataRoot() + "\\" + name;
    CopyTemplate("Application_Blank.mdb", path);
    auto cn = CreateDBConnection();
    cn->Params() = cn->FileParams(path);
    cn->Open();
    return cn;
  }
  static std::unique_ptr<TPGConnection> Server(const std::string& conninfo) {
    auto cn = std::make_unique<TPGConnection>();
    cn->Params() = cn->FileParams(conninfo);
    cn->Open();
    return cn;
  }
};

TEST_F(DBTransferTest, EveryKindGoesToTheServerAndBackFieldByField) {
  auto share = File("Share.mdb");
  share->ExecSQL("INSERT INTO Users (itmID, itmName, itmText, itmTagID) VALUES (10001, 'Ann', 'u\r\ntext', 2)");
  share->ExecSQL("INSERT INTO Groups (itmName, itmText) VALUES ('Office', 'Ä \"quoted\" ''text''')");
  int n = 0;
  for (TItemType type : {itCabinet, itTemplate, itNaming, itFavorite, itScanJob, itOCRJob, itConvertJob, itCustomList}) {
    share->ExecSQL("INSERT INTO Items (itmTypeID, itmStatusID, itmName, itmText, itmTextEx) VALUES (?, ?, ?, ?, ?)",
                   {std::int64_t{ItemTypeID(type)}, std::int64_t{n}, "item " + std::to_string(n),
                    "[Item]\r\nName=ünï " + std::to_string(n) + "\r\n", n % 2 ? TDBValue{} : TDBValue{"ex"}});
    ++n;
  }
  share->ExecSQL("DELETE FROM Items WHERE itmStatusID = 3");  // a gap in the numbering stays a gap
  share->ExecSQL("INSERT INTO Drawers (dwrCabID, dwrName, dwrAltName1, dwrPath, dwrAppID) VALUES (1, 'D', 'alt', "
                 "'C:\\Docs', 'app')");
  share->ExecSQL("INSERT INTO Settings (itmID, itmTypeID, itmText, itmTextEx) VALUES (0, 100, 'settings', '')");
  share->ExecSQL("INSERT INTO Settings (itmID, itmTypeID, itmText) VALUES (7, 3, 'per user')");
  const auto original = DumpSuiteTables(*share);
  ASSERT_EQ(original.size(), 1u + 1u + 7u + 1u + 2u);

  const std::string conninfo = qb::test::PgTestServer::Get().NewDatabase();
  auto server = Server(conninfo);
  const TTransferCounts there = CopySuiteTables(*share, *server);
  EXPECT_EQ(there, (TTransferCounts{{"Users", 1}, {"Groups", 1}, {"Items", 7}, {"Drawers", 1}, {"Settings", 2}}));
  EXPECT_EQ(DumpSuiteTables(*server), original);
  // A second copy into a server that holds rows is refused and changes nothing.
  EXPECT_THROW(CopySuiteTables(*share, *server), EDatabaseError);
  EXPECT_EQ(DumpSuiteTables(*server), original);
  // New rows on the server number on past the copied keys.
  server->ExecSQL("INSERT INTO Items (itmName) VALUES ('new')");
  server->ExecSQL("INSERT INTO Users (itmName) VALUES ('new')");
  auto q = server->CreateQuery();
  q->SetSQL("SELECT max(itmID) FROM Items WHERE itmName <> 'new'");
  q->Open();
  const int highest = q->Fields(0).AsInteger();
  q->SetSQL("SELECT itmID FROM Items WHERE itmName = 'new'");
  q->Open();
  EXPECT_GT(q->Fields(0).AsInteger(), highest);
  q->SetSQL("SELECT itmID FROM Users WHERE itmName = 'new'");
  q->Open();
  EXPECT_GT(q->Fields(0).AsInteger(), 10001);
  server->ExecSQL("DELETE FROM Items WHERE itmName = 'new'");
  server->ExecSQL("DELETE FROM Users WHERE itmName = 'new'");

  auto back = File("Back.mdb");
  const TTransferCounts home = CopySuiteTables(*server, *back);
  EXPECT_EQ(home, there);
  EXPECT_EQ(DumpSuiteTables(*back), original);
}

}  // namespace
}  // namespace qb::data
