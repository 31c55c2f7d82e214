// Moving the shared database between a file and a server: every row of
// every kind there and back, equal field by field.
#include <gtest/gtest.h>

#include "data/db_transfer.h"
#include "data/item_type.h"
#include "data/pg_connection.h"
#include "db_test_host.h"
#include "pg_test_server.h"
#include "utils/progress.h"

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

// A stop requested part way through a copy (as Ctrl+C does) ends it between
// rows and rolls the target's transaction back: the target holds nothing, and
// a later copy is whole.
class DBTransferStopTest : public test::DBHostTest {
 protected:
  void TearDown() override {
    utils::SetProgressObserver(nullptr);
    utils::ClearStopRequest();
    DBHostTest::TearDown();
  }
};

// Asks to stop once the copy has reported `after` rows of Items.
class StopAfter : public utils::TProgressObserver {
 public:
  explicit StopAfter(std::int64_t after) : after_(after) {}
  void Progress(std::string_view step, std::int64_t done, std::int64_t total) override {
    last = std::string(step) + " " + std::to_string(done) + "/" + std::to_string(total);
    if (step == "Copying Items" && done == after_) utils::RequestStop();
  }
  std::string last;

 private:
  std::int64_t after_;
};

TEST_F(DBTransferStopTest, AStopBetweenRowsLeavesTheTargetWithNothing) {
  auto open = [](const std::string& name) {
    const std::string path = DataRoot() + "\\" + name;
    CopyTemplate("Application_Blank.mdb", path);
    auto cn = CreateDBConnection();
    cn->Params() = cn->FileParams(path);
    cn->Open();
    return cn;
  };
  auto source = open("Source.mdb");
  for (int n = 0; n < 50; ++n)
    source->ExecSQL("INSERT INTO Items (itmTypeID, itmName, itmText) VALUES (1, ?, 'text')",
                    {TDBValue{"item " + std::to_string(n)}});
  auto target = open("Target.mdb");
  const std::vector<std::string> empty = DumpSuiteTables(*target);
  StopAfter observer(20);
  utils::SetProgressObserver(&observer);
  EXPECT_THROW(CopySuiteTables(*source, *target), utils::EStopped);
  EXPECT_EQ(observer.last, "Copying Items 20/50");
  EXPECT_EQ(DumpSuiteTables(*target), empty);

  utils::SetProgressObserver(nullptr);
  utils::ClearStopRequest();
  const TTransferCounts counts = CopySuiteTables(*source, *target);
  EXPECT_EQ(counts[2], (std::pair<std::string, int>{"Items", 50}));
  EXPECT_EQ(DumpSuiteTables(*target), DumpSuiteTables(*source));
}

// A backup copies in slices and stops between them; the copy made after a
// stop holds every row.
TEST_F(DBTransferStopTest, ABackupStopsBetweenSlicesOfPages) {
  const std::string path = DataRoot() + "\\Big.mdb";
  CopyTemplate("Application_Blank.mdb", path);
  auto cn = CreateDBConnection();
  cn->Params() = cn->FileParams(path);
  cn->Open();
  for (int n = 0; n < 400; ++n)
    cn->ExecSQL("INSERT INTO Items (itmTypeID, itmName, itmText) VALUES (1, ?, ?)",
                {TDBValue{"item " + std::to_string(n)}, TDBValue{std::string(4000, 'x')}});
  struct StopAtFirst : utils::TProgressObserver {
    std::int64_t done = -1, total = -1;
    void Progress(std::string_view, std::int64_t d, std::int64_t t) override {
      if (done < 0) utils::RequestStop();
      done = d;
      total = t;
    }
  } observer;
  utils::SetProgressObserver(&observer);
  EXPECT_THROW(cn->BackupTo(DataRoot() + "\\Stopped.mdb"), utils::EStopped);
  EXPECT_GT(observer.done, 0);
  EXPECT_LT(observer.done, observer.total);

  utils::ClearStopRequest();
  cn->BackupTo(DataRoot() + "\\Whole.mdb");
  EXPECT_EQ(observer.done, observer.total);
  test::RawDB raw(HostOf(DataRoot() + "\\Whole.mdb"));
  EXPECT_EQ(raw.Int("SELECT count(*) FROM Items WHERE length(itmText) = 4000"), 400);
}

}  // namespace
}  // namespace qb::data
