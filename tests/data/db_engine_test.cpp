// The database connection's behaviour, one table of cases run on both
// engines: the SQLite files and a PostgreSQL server (a throwaway cluster).
#include <gtest/gtest.h>

#include <functional>

#include "data/db_connection.h"
#include "data/pg_connection.h"
#include "db_test_host.h"
#include "pg_test_server.h"

namespace qb::data {
namespace {

using test::RawDB;

enum class Engine { SQLite, PostgreSQL };

std::string EngineName(const testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

class DBEngineTest : public test::DBHostTest, public testing::WithParamInterface<Engine> {
 protected:
  void SetUp() override {
    DBHostTest::SetUp();
    if (GetParam() == Engine::PostgreSQL) {
      QB_REQUIRE_PG_SERVER();
      target_ = qb::test::PgTestServer::Get().NewDatabase();
    } else {
      target_ = DataRoot() + "\\Application.mdb";
      CopyTemplate("Application_Blank.mdb", target_);
    }
    cn_ = NewConnection();
    cn_->Open();
  }
  void TearDown() override {
    cn_.reset();
    DBHostTest::TearDown();
  }
  std::unique_ptr<TDBConnection> NewConnection() {
    std::unique_ptr<TDBConnection> cn;
    if (GetParam() == Engine::PostgreSQL)
      cn = std::make_unique<TPGConnection>();
    else
      cn = CreateDBConnection();
    cn->Params() = cn->FileParams(target_);
    return cn;
  }
  std::unique_ptr<TDBQuery> Query(const std::string& sql) {
    auto q = cn_->CreateQuery();
    q->SetSQL(sql);
    return q;
  }
  // The first column of the first row, as text.
  std::string Scalar(const std::string& sql) {
    auto q = Query(sql);
    q->Open();
    return q->IsEmpty() ? std::string() : q->Fields(0).AsString();
  }
  std::vector<std::string> Names(TDBQuery& q, const char* column) {
    std::vector<std::string> names;
    for (q.Open(); !q.Eof(); q.Next()) names.push_back(q.FieldByName(column).AsString());
    return names;
  }

  std::string target_;
  std::unique_ptr<TDBConnection> cn_;
};

TEST_P(DBEngineTest, EditOnAnEmptyResultInsertsAndPostReadsBackTheKey) {
  auto q = Query("SELECT * FROM Items WHERE itmID=0");
  q->Open();
  EXPECT_TRUE(q->IsEmpty());
  EXPECT_EQ(q->FieldByName("itmID").DataType(), TFieldType::ftAutoInc);
  EXPECT_EQ(q->FieldByName("itmTypeID").DataType(), TFieldType::ftInteger);
  EXPECT_EQ(q->FieldByName("itmName").DataType(), TFieldType::ftString);
  EXPECT_EQ(q->FieldByName("itmText").DataType(), TFieldType::ftMemo);
  EXPECT_EQ(q->Fields(0).FieldName(), "itmID");  // the schema's spelling
  q->Edit();
  EXPECT_EQ(q->State(), TDataSetState::dsInsert);
  q->FieldByName("itmTypeID").SetAsInteger(1);
  q->FieldByName("itmName").SetAsString("It's \"quoted\"");
  q->Post();
  const int id = q->FieldByName("itmID").AsInteger();
  EXPECT_GT(id, 0);
  EXPECT_EQ(q->RecNo(), 1);

  auto again = Query("SELECT * FROM Items WHERE itmID=" + std::to_string(id));
  again->Open();
  ASSERT_FALSE(again->IsEmpty());
  EXPECT_EQ(again->FieldByName("itmName").AsString(), "It's \"quoted\"");
  again->Edit();
  EXPECT_EQ(again->State(), TDataSetState::dsEdit);
  again->FieldByName("itmText").SetAsString("Ünïcode\r\nlines");
  again->Post();
  EXPECT_EQ(again->FieldByName("itmID").AsInteger(), id);

  EXPECT_EQ(Scalar("SELECT count(*) FROM Items"), "1");
  EXPECT_EQ(Scalar("SELECT itmText FROM Items"), "Ünïcode\r\nlines");
  EXPECT_EQ(Scalar("SELECT itmName FROM Items"), "It's \"quoted\"");
}

TEST_P(DBEngineTest, AutoNumbersAreDistinctAcrossConnectionsAndPassOwnKeys) {
  auto other = NewConnection();
  std::vector<int> ids;
  for (int i = 0; i < 6; ++i) {
    TDBConnection& cn = i % 2 ? *other : *cn_;
    auto q = cn.CreateQuery();
    q->SetSQL("SELECT * FROM Groups WHERE itmID=0");
    q->Open();
    q->Append();
    q->FieldByName("itmName").SetAsString("g" + std::to_string(i));
    q->Post();
    ids.push_back(q->FieldByName("itmID").AsInteger());
  }
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);
  // A row stored with a key of its own moves the numbering past it.
  auto own = Query("SELECT * FROM Groups WHERE itmID=0");
  own->Open();
  own->Append();
  own->FieldByName("itmID").SetAsInteger(100);
  own->FieldByName("itmName").SetAsString("own");
  own->Post();
  auto next = Query("SELECT * FROM Groups WHERE itmID=0");
  next->Open();
  next->Append();
  next->FieldByName("itmName").SetAsString("after");
  next->Post();
  EXPECT_GT(next->FieldByName("itmID").AsInteger(), 100);
}

TEST_P(DBEngineTest, FieldsCanOnlyBeSetWhileEditing) {
  auto q = Query("SELECT * FROM Settings");
  q->Open();
  EXPECT_THROW(q->FieldByName("itmText").SetAsString("x"), EDatabaseError);
  EXPECT_THROW(q->FieldByName("noSuchColumn"), EDatabaseError);
  EXPECT_EQ(q->FindField("NOSUCH"), nullptr);
  EXPECT_NE(q->FindField("ITMTEXT"), nullptr);
}

TEST_P(DBEngineTest, QueriesOverSeveralTablesOrWithoutAKeyCannotBeEdited) {
  cn_->ExecSQL("CREATE TABLE Loose (a INTEGER, b TEXT)");
  for (const char* sql : {"SELECT * FROM Loose", "SELECT 1 AS x",
                          "SELECT Items.itmID, Users.itmName FROM Items, Users"}) {
    auto q = Query(sql);
    q->Open();
    EXPECT_THROW(q->Append(), EDatabaseError) << sql;
  }
}

TEST_P(DBEngineTest, TransactionsCommitOrRollBack) {
  cn_->StartTransaction();
  EXPECT_TRUE(cn_->InTransaction());
  EXPECT_THROW(cn_->StartTransaction(), EDatabaseError);
  cn_->ExecSQL("INSERT INTO Settings (itmID, itmTypeID, itmText) VALUES (0, 100, 'gone')");
  cn_->Rollback();
  cn_->StartTransaction();
  cn_->ExecSQL("INSERT INTO Settings (itmID, itmTypeID, itmText) VALUES (0, 101, 'kept')");
  cn_->Commit();
  EXPECT_FALSE(cn_->InTransaction());
  // A failed statement spoils the transaction: nothing of it is kept.
  cn_->StartTransaction();
  cn_->ExecSQL("INSERT INTO Settings (itmID, itmTypeID, itmText) VALUES (0, 102, 'spoiled')");
  EXPECT_THROW(cn_->ExecSQL("INSERT INTO Settings (itmID, itmTypeID) VALUES (0, 101)"), EDatabaseError);
  cn_->Rollback();
  EXPECT_EQ(Scalar("SELECT count(*) FROM Settings"), "1");
  EXPECT_EQ(Scalar("SELECT itmText FROM Settings"), "kept");
}

TEST_P(DBEngineTest, StatementsTakeValuesOnlyAsParameters) {
  const std::string hostile = "x'); DROP TABLE Users; --";
  EXPECT_EQ(cn_->ExecSQL("INSERT INTO Settings (itmID, itmTypeID, itmText) VALUES (?, ?, ?)",
                         {std::int64_t{3}, std::int64_t{100}, hostile}),
            1);
  EXPECT_THROW(cn_->ExecSQL("INSERT INTO Settings (itmID) VALUES (?)", {}), EDatabaseError);
  EXPECT_THROW(cn_->ExecSQL("DELETE FROM Settings; DROP TABLE Users"), EDatabaseError);
  auto q = Query("SELECT * FROM Settings WHERE itmText = :Text AND itmTypeID = :Type");
  EXPECT_THROW(q->Open(), EDatabaseError);
  q->SetParam("text", hostile);
  q->SetParam(":TYPE", std::int64_t{100});
  q->Open();
  ASSERT_FALSE(q->IsEmpty());
  EXPECT_EQ(q->FieldByName("itmID").AsInteger(), 3);
  EXPECT_EQ(q->FieldByName("itmText").AsString(), hostile);
  EXPECT_EQ(Scalar("SELECT count(*) FROM Users"), "0");  // still there
  // A question mark or colon inside a quoted text is text, not a parameter.
  EXPECT_EQ(cn_->ExecSQL("UPDATE Settings SET itmTextEx = 'a?b :c' WHERE itmID = ?", {std::int64_t{3}}), 1);
  EXPECT_EQ(Scalar("SELECT itmTextEx FROM Settings"), "a?b :c");
}

TEST_P(DBEngineTest, FieldValuesConvertOrRaise) {
  auto q = Query("SELECT 4294967296 AS big, ' 42 ' AS padded, 'abc' AS word, NULL AS none");
  q->Open();
  EXPECT_THROW(q->FieldByName("big").AsInteger(), EFieldValueError);
  EXPECT_EQ(q->FieldByName("big").AsLargeInt(), 4294967296LL);
  EXPECT_EQ(q->FieldByName("big").AsString(), "4294967296");
  EXPECT_EQ(q->FieldByName("padded").AsInteger(), 42);
  EXPECT_THROW(q->FieldByName("word").AsInteger(), EFieldValueError);
  EXPECT_TRUE(q->FieldByName("none").IsNull());
  EXPECT_EQ(q->FieldByName("none").AsString(), "");
  EXPECT_EQ(q->FieldByName("none").AsInteger(), 0);
}

TEST_P(DBEngineTest, RowsRunForwardInRowsets) {
  cn_->StartTransaction();
  for (int i = 1; i <= 600; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "d%03d", i);
    cn_->ExecSQL("INSERT INTO Drawers (dwrCabID, dwrName) VALUES (1, ?)", {std::string(name)});
  }
  cn_->Commit();
  struct Case {
    TFetchMode mode;
    bool unidirectional;
  } cases[] = {{TFetchMode::fmOnDemand, false}, {TFetchMode::fmOnDemand, true}, {TFetchMode::fmAll, true}};
  for (const auto& c : cases) {
    auto q = Query("SELECT * FROM Drawers ORDER BY dwrID");
    q->FetchOptions().Mode = c.mode;
    q->FetchOptions().Unidirectional = c.unidirectional;
    q->FetchOptions().RowsetSize = 250;
    q->Open();
    int rows = 0;
    for (; !q->Eof(); q->Next()) {
      ++rows;
      char name[16];
      std::snprintf(name, sizeof name, "d%03d", rows);
      ASSERT_EQ(q->RecNo(), rows);
      ASSERT_EQ(q->FieldByName("dwrName").AsString(), name);
    }
    EXPECT_EQ(rows, 600);
    if (c.unidirectional)
      EXPECT_THROW(q->First(), EDatabaseError);
    else {
      q->First();
      EXPECT_EQ(q->RecNo(), 1);
    }
  }
  auto counted = Query("SELECT * FROM Drawers");
  counted->FetchOptions().RecordCountMode = TRecordCountMode::cmTotal;
  counted->FetchOptions().RowsetSize = 10;
  counted->Open();
  EXPECT_EQ(counted->RecordCount(), 600);
}

TEST_P(DBEngineTest, LikeAndOrderIgnoreLetterCaseBeyondAscii) {
  for (const auto& [cab, name] : std::vector<std::pair<int, std::string>>{
           {1, "beta"}, {1, "Alpha"}, {1, "ÄRGER"}, {1, "charlie"}, {1, "a_b"}, {1, "axb"},
           {2, "Delta"}, {3, "Äb"}, {3, "äa"}})
    cn_->ExecSQL("INSERT INTO Drawers (dwrCabID, dwrName) VALUES (?, ?)", {std::int64_t{cab}, name});
  auto sorted = Query("SELECT * FROM Drawers WHERE dwrCabID=1 AND dwrName LIKE 'a%' ORDER BY dwrName ASC");
  EXPECT_EQ(Names(*sorted, "dwrName"), (std::vector<std::string>{"a_b", "Alpha", "axb"}));
  auto folded = Query("SELECT * FROM Drawers WHERE dwrName LIKE :P");
  folded->SetParam("P", "är%");
  EXPECT_EQ(Names(*folded, "dwrName"), (std::vector<std::string>{"ÄRGER"}));
  auto escaped = Query("SELECT * FROM Drawers WHERE dwrName LIKE :P ESCAPE '\\'");
  escaped->SetParam("P", "a\\_%");
  EXPECT_EQ(Names(*escaped, "dwrName"), (std::vector<std::string>{"a_b"}));
  auto ordered = Query("SELECT * FROM Drawers ORDER BY dwrName ASC");
  EXPECT_EQ(Names(*ordered, "dwrName"), (std::vector<std::string>{"a_b", "Alpha", "axb", "beta", "charlie",
                                                                  "Delta", "äa", "Äb", "ÄRGER"}));
}

TEST_P(DBEngineTest, WithoutKeepConnectionTheConnectionIsReleasedBetweenUses) {
  EXPECT_TRUE(cn_->KeepConnection());
  EXPECT_TRUE(cn_->Connected());
  cn_->SetKeepConnection(false);
  EXPECT_FALSE(cn_->Connected());
  cn_->ExecSQL("INSERT INTO Users (itmName) VALUES ('ann')");
  EXPECT_FALSE(cn_->Connected());
  cn_->StartTransaction();
  EXPECT_TRUE(cn_->Connected());
  cn_->ExecSQL("INSERT INTO Users (itmName) VALUES ('bob')");
  cn_->Commit();
  EXPECT_FALSE(cn_->Connected());
  auto q = Query("SELECT * FROM Users");
  q->FetchOptions().Mode = TFetchMode::fmOnDemand;
  q->FetchOptions().RowsetSize = 1;
  q->Open();
  q->FetchAll();
  EXPECT_FALSE(cn_->Connected());
  EXPECT_EQ(q->RecordCount(), 2);
}

TEST_P(DBEngineTest, BackupWritesAFileOfTheSharesFormatHoldingEveryRow) {
  cn_->ExecSQL("INSERT INTO Items (itmTypeID, itmName, itmText) VALUES (3, 'Cab', 'Ü\r\ntext')");
  cn_->ExecSQL("INSERT INTO Settings (itmID, itmTypeID, itmText) VALUES (0, 100, 'set')");
  cn_->ExecSQL("INSERT INTO Drawers (dwrCabID, dwrName) VALUES (1, 'D')");
  const std::string target = DataRoot() + "\\Backup.mdb";
  cn_->BackupTo(target);
  RawDB raw(HostOf(target));
  EXPECT_EQ(raw.Text("SELECT itmText FROM Items WHERE itmName='Cab'"), "Ü\r\ntext");
  EXPECT_EQ(raw.Int("SELECT count(*) FROM Settings"), 1);
  EXPECT_EQ(raw.Int("SELECT count(*) FROM Drawers"), 1);
  // The copy numbers on from the rows it holds.
  raw.Exec("INSERT INTO Items (itmName) VALUES ('next')");
  EXPECT_GT(raw.Int("SELECT itmID FROM Items WHERE itmName='next'"),
            raw.Int("SELECT itmID FROM Items WHERE itmName='Cab'"));
}

INSTANTIATE_TEST_SUITE_P(Engines, DBEngineTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

// What only a server has: its schema, its connection string and its waits.
class PGServerTest : public test::DBHostTest {
 protected:
  void SetUp() override {
    DBHostTest::SetUp();
    QB_REQUIRE_PG_SERVER();
  }
  static std::unique_ptr<TPGConnection> Connect(const std::string& conninfo) {
    auto cn = std::make_unique<TPGConnection>();
    cn->Params() = cn->FileParams(conninfo);
    return cn;
  }
};

TEST_F(PGServerTest, AnEmptyDatabaseGetsTheSchemaAndANewerSchemaIsRefused) {
  auto& server = qb::test::PgTestServer::Get();
  const std::string conninfo = server.NewDatabase();
  const std::string database = conninfo.substr(conninfo.rfind('=') + 1);
  Connect(conninfo)->Open();
  EXPECT_EQ(server.Admin("SELECT Value FROM SchemaInfo WHERE Name='Version'", database),
            std::to_string(kPGSchemaVersion));
  EXPECT_EQ(server.Admin("SELECT count(*) FROM information_schema.tables WHERE table_name IN "
                         "('users','groups','items','drawers','settings')",
                         database),
            "5");
  // Opening again leaves what is there.
  server.Admin("INSERT INTO Items (itmName) VALUES ('kept')", database);
  Connect(conninfo)->Open();
  EXPECT_EQ(server.Admin("SELECT count(*) FROM Items", database), "1");

  server.Admin("UPDATE SchemaInfo SET Value = " + std::to_string(kPGSchemaVersion + 1), database);
  try {
    Connect(conninfo)->Open();
    ADD_FAILURE() << "a newer schema was opened";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("newer than this program"), std::string::npos) << e.what();
  }
  // Tables of another program, without the version row, are not taken over.
  const std::string foreign = server.NewDatabase();
  server.Admin("CREATE TABLE items (x int)", foreign.substr(foreign.rfind('=') + 1));
  EXPECT_THROW(Connect(foreign)->Open(), EDatabaseError);
}

TEST_F(PGServerTest, ConnectionFailuresGiveLibpqsMessageWithoutAPasswordAndSoon) {
  struct Case {
    std::string conninfo;
    const char* expected;
  } cases[] = {
      {"host=/nonexistent-qb-socket-dir port=5432 dbname=x", "nonexistent-qb-socket-dir"},
      {qb::test::PgTestServer::Get().ConnStr("no_such_database"), "no_such_database"},
      {"postgresql://ann:s3cret@localhost/db", "password"},
      {"host=localhost password=s3cret dbname=x", "password"},
  };
  for (const auto& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    try {
      Connect(c.conninfo)->Open();
      ADD_FAILURE() << c.conninfo << " opened";
    } catch (const EDatabaseError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
      EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << c.conninfo;
  }
}

TEST(PGConnStrTest, PasswordsAreFoundAndMasked) {
  struct Case {
    const char* conninfo;
    bool hasPassword;
    const char* masked;
  } cases[] = {
      {"postgresql://ann@db.example/office", false, "postgresql://ann@db.example/office"},
      {"postgresql://ann:pw@db.example/office", true, "postgresql://ann:****@db.example/office"},
      {"postgresql://db.example/office?password=pw&sslmode=require", true,
       "postgresql://db.example/office?password=****&sslmode=require"},
      {"host=db dbname=office password = 'p w'", true, "host=db dbname=office password = ****"},
      {"service=office", false, "service=office"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PGConnStrHasPassword(c.conninfo), c.hasPassword) << c.conninfo;
    EXPECT_EQ(PGMaskPassword(c.conninfo), c.masked);
  }
  std::string reason;
  EXPECT_FALSE(PGConnStrValid("host='unclosed", &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_TRUE(PGConnStrValid("service=office"));
}

}  // namespace
}  // namespace qb::data
