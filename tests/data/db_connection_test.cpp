// The SQLite engine behind the database connection, on files made from the
// built templates.
#include <gtest/gtest.h>

#include "data/db_connection.h"
#include "data/sqlite_connection.h"
#include "db_test_host.h"

namespace qb::data {
namespace {

using test::RawDB;

class DBConnectionTest : public test::DBHostTest {
 protected:
  void SetUp() override {
    DBHostTest::SetUp();
    path_ = DataRoot() + "\\Application.mdb";
    CopyTemplate("Application_Blank.mdb", path_);
    cn_ = CreateDBConnection();
    cn_->Params() = cn_->FileParams(path_);
    cn_->Open();
  }
  void TearDown() override {
    cn_.reset();
    DBHostTest::TearDown();
  }
  std::unique_ptr<TDBQuery> Query(const std::string& sql) {
    auto q = cn_->CreateQuery();
    q->SetSQL(sql);
    return q;
  }
  std::vector<std::string> Names(TDBQuery& q, const char* column) {
    std::vector<std::string> names;
    for (q.Open(); !q.Eof(); q.Next()) names.push_back(q.FieldByName(column).AsString());
    return names;
  }

  std::string path_;
  std::unique_ptr<TDBConnection> cn_;
};

TEST_F(DBConnectionTest, OpeningFailsForAnythingButADatabase) {
  struct Case {
    const char* name;
    bool exists;
    std::string bytes;
    const char* message;
  } cases[] = {{"Missing.mdb", false, "", "unable to open database file"},
               {"Empty.mdb", true, "", "file is not a database"},
               {"Garbage.mdb", true, "Standard Jet DB" + std::string(4096, 'x'), "file is not a database"}};
  for (const auto& c : cases) {
    const std::string path = DataRoot() + "\\" + c.name;
    if (c.exists) qb::test::WriteFile(HostOf(path), c.bytes);
    auto cn = CreateDBConnection();
    cn->Params() = cn->FileParams(path);
    try {
      cn->Open();
      ADD_FAILURE() << c.name << " opened";
    } catch (const ESQLiteNativeException& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
      EXPECT_EQ(e.ClassName(), "ESQLiteNativeException");
    }
    EXPECT_FALSE(cn->Connected());
  }
  // Nothing was created for the missing file.
  EXPECT_FALSE(std::filesystem::exists(HostOf(DataRoot() + "\\Missing.mdb")));
}

TEST_F(DBConnectionTest, EditOnAnEmptyResultInsertsAndPostReadsBackTheKey) {
  auto q = Query("SELECT * FROM Items WHERE itmID=0");
  q->Open();
  EXPECT_TRUE(q->IsEmpty());
  EXPECT_EQ(q->FieldByName("itmID").DataType(), TFieldType::ftAutoInc);
  EXPECT_EQ(q->FieldByName("itmTypeID").DataType(), TFieldType::ftInteger);
  EXPECT_EQ(q->FieldByName("itmName").DataType(), TFieldType::ftString);
  EXPECT_EQ(q->FieldByName("itmText").DataType(), TFieldType::ftMemo);
  q->Edit();
  EXPECT_EQ(q->State(), TDataSetState::dsInsert);
  q->FieldByName("itmTypeID").SetAsInteger(1);
  q->FieldByName("itmName").SetAsString("It's \"quoted\"");
  q->Post();
  const int id = q->FieldByName("itmID").AsInteger();
  EXPECT_GT(id, 0);
  EXPECT_EQ(q->RecNo(), 1);

  // Editing the row found by its key updates it in place.
  auto again = Query("SELECT * FROM Items WHERE itmID=" + std::to_string(id));
  again->Open();
  ASSERT_FALSE(again->IsEmpty());
  EXPECT_EQ(again->FieldByName("itmName").AsString(), "It's \"quoted\"");
  again->Edit();
  EXPECT_EQ(again->State(), TDataSetState::dsEdit);
  again->FieldByName("itmText").SetAsString("Ünïcode\r\nlines");
  again->Post();
  EXPECT_EQ(again->FieldByName("itmID").AsInteger(), id);

  RawDB raw(HostOf(path_));
  EXPECT_EQ(raw.Int("SELECT count(*) FROM Items"), 1);
  EXPECT_EQ(raw.Text("SELECT itmText FROM Items"), "Ünïcode\r\nlines");
  EXPECT_EQ(raw.Text("SELECT itmName FROM Items"), "It's \"quoted\"");
}

TEST_F(DBConnectionTest, FieldsCanOnlyBeSetWhileEditing) {
  auto q = Query("SELECT * FROM Settings");
  q->Open();
  EXPECT_THROW(q->FieldByName("itmText").SetAsString("x"), EDatabaseError);
  EXPECT_THROW(q->FieldByName("noSuchColumn"), EDatabaseError);
  EXPECT_EQ(q->FindField("NOSUCH"), nullptr);
  EXPECT_NE(q->FindField("ITMTEXT"), nullptr);  // names ignore letter case
}

TEST_F(DBConnectionTest, QueriesOverSeveralTablesOrWithoutAKeyCannotBeEdited) {
  cn_->ExecSQL("CREATE TABLE Loose (a INTEGER, b TEXT)");
  for (const char* sql : {"SELECT * FROM Loose", "SELECT 1 AS x",
                          "SELECT Items.itmID, Users.itmName FROM Items, Users"}) {
    auto q = Query(sql);
    q->Open();
    EXPECT_THROW(q->Append(), EDatabaseError) << sql;
  }
}

TEST_F(DBConnectionTest, TransactionsCommitOrRollBack) {
  cn_->StartTransaction();
  EXPECT_TRUE(cn_->InTransaction());
  EXPECT_THROW(cn_->StartTransaction(), EDatabaseError);
  cn_->ExecSQL("INSERT INTO Settings (itmID, itmTypeID, itmText) VALUES (0, 100, 'gone')");
  cn_->Rollback();
  cn_->StartTransaction();
  cn_->ExecSQL("INSERT INTO Settings (itmID, itmTypeID, itmText) VALUES (0, 101, 'kept')");
  cn_->Commit();
  EXPECT_FALSE(cn_->InTransaction());
  RawDB raw(HostOf(path_));
  EXPECT_EQ(raw.Int("SELECT count(*) FROM Settings"), 1);
  EXPECT_EQ(raw.Text("SELECT itmText FROM Settings"), "kept");
}

TEST_F(DBConnectionTest, StatementsTakeValuesOnlyAsParameters) {
  const std::string hostile = "x'); DROP TABLE Users; --";
  EXPECT_EQ(cn_->ExecSQL("INSERT INTO Settings (itmID, itmTypeID, itmText) VALUES (?, ?, ?)",
                         {std::int64_t{3}, std::int64_t{100}, hostile}),
            1);
  EXPECT_THROW(cn_->ExecSQL("INSERT INTO Settings (itmID) VALUES (?)", {}), EDatabaseError);
  // One statement at a time: a second one is refused, not run.
  EXPECT_THROW(cn_->ExecSQL("DELETE FROM Settings; DROP TABLE Users"), EDatabaseError);
  auto q = Query("SELECT * FROM Settings WHERE itmText = :Text");
  EXPECT_THROW(q->Open(), EDatabaseError);  // no value for :Text
  q->SetParam("text", hostile);
  q->Open();
  ASSERT_FALSE(q->IsEmpty());
  EXPECT_EQ(q->FieldByName("itmID").AsInteger(), 3);
  RawDB raw(HostOf(path_));
  EXPECT_EQ(raw.Int("SELECT count(*) FROM sqlite_master WHERE name='Users'"), 1);
}

TEST_F(DBConnectionTest, FieldValuesConvertOrRaise) {
  RawDB raw(HostOf(path_));
  raw.Exec("INSERT INTO Settings (itmID, itmTypeID, itmStatusID, itmText, itmTextEx) "
           "VALUES (1, 100, 'abc', X'C328', NULL)");
  raw.Exec("INSERT INTO Settings (itmID, itmTypeID, itmStatusID, itmText) VALUES (2, 100, 4294967296, ' 42 ')");
  auto q = Query("SELECT * FROM Settings ORDER BY itmID");
  q->Open();
  EXPECT_THROW(q->FieldByName("itmStatusID").AsInteger(), EFieldValueError);
  EXPECT_THROW(q->FieldByName("itmText").AsString(), EFieldValueError);  // not UTF-8
  EXPECT_TRUE(q->FieldByName("itmTextEx").IsNull());
  EXPECT_EQ(q->FieldByName("itmTextEx").AsString(), "");
  EXPECT_EQ(q->FieldByName("itmTextEx").AsInteger(), 0);
  q->Next();
  EXPECT_THROW(q->FieldByName("itmStatusID").AsInteger(), EFieldValueError);  // beyond 32 bits
  EXPECT_EQ(q->FieldByName("itmStatusID").AsLargeInt(), 4294967296LL);
  EXPECT_EQ(q->FieldByName("itmStatusID").AsString(), "4294967296");
  EXPECT_EQ(q->FieldByName("itmText").AsInteger(), 42);
}

TEST_F(DBConnectionTest, RowsRunForwardInRowsets) {
  RawDB raw(HostOf(path_));
  raw.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
           "INSERT INTO Drawers (dwrCabID, dwrName) SELECT 1, printf('d%03d', i) FROM n");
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
      ASSERT_EQ(q->RecNo(), rows);
      ASSERT_EQ(q->FieldByName("dwrName").AsString(), "d" + std::string(rows < 10 ? "00" : rows < 100 ? "0" : "") +
                                                           std::to_string(rows));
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

TEST_F(DBConnectionTest, LikeAndOrderIgnoreLetterCaseBeyondAscii) {
  RawDB raw(HostOf(path_));
  raw.Exec("INSERT INTO Drawers (dwrCabID, dwrName) VALUES (1, 'beta'), (1, 'Alpha'), (1, 'ÄRGER'), "
           "(1, 'charlie'), (1, 'a_b'), (1, 'axb'), (2, 'Delta'), (3, 'Äb'), (3, 'äa')");
  auto sorted = Query("SELECT * FROM Drawers WHERE dwrCabID=1 AND dwrName LIKE 'a%' ORDER BY dwrName ASC");
  EXPECT_EQ(Names(*sorted, "dwrName"), (std::vector<std::string>{"a_b", "Alpha", "axb"}));
  auto folded = Query("SELECT * FROM Drawers WHERE dwrName LIKE :P");
  folded->SetParam("P", "är%");
  EXPECT_EQ(Names(*folded, "dwrName"), (std::vector<std::string>{"ÄRGER"}));
  auto escaped = Query("SELECT * FROM Drawers WHERE dwrName LIKE :P ESCAPE '\\'");
  escaped->SetParam("P", "a\\_%");
  EXPECT_EQ(Names(*escaped, "dwrName"), (std::vector<std::string>{"a_b"}));
  // Byte order would put capitals first; folding ASCII letters only would
  // still put "Äb" before "äa".
  auto ordered = Query("SELECT * FROM Drawers ORDER BY dwrName ASC");
  EXPECT_EQ(Names(*ordered, "dwrName"), (std::vector<std::string>{"a_b", "Alpha", "axb", "beta", "charlie",
                                                                  "Delta", "äa", "Äb", "ÄRGER"}));
}

TEST_F(DBConnectionTest, WithoutKeepConnectionTheFileIsReleasedBetweenUses) {
  EXPECT_TRUE(cn_->KeepConnection());
  EXPECT_TRUE(cn_->Connected());
  cn_->SetKeepConnection(false);
  EXPECT_FALSE(cn_->Connected());
  // Any use reconnects, and lets go again afterwards.
  cn_->ExecSQL("INSERT INTO Users (itmName) VALUES ('ann')");
  EXPECT_FALSE(cn_->Connected());
  cn_->StartTransaction();
  EXPECT_TRUE(cn_->Connected());
  cn_->ExecSQL("INSERT INTO Users (itmName) VALUES ('bob')");
  EXPECT_TRUE(cn_->Connected());
  cn_->Commit();
  EXPECT_FALSE(cn_->Connected());
  {
    auto q = Query("SELECT * FROM Users");
    q->FetchOptions().Mode = TFetchMode::fmOnDemand;
    q->FetchOptions().RowsetSize = 1;
    q->Open();
    EXPECT_TRUE(cn_->Connected());  // rows still to come
    q->FetchAll();
    EXPECT_FALSE(cn_->Connected());
    EXPECT_EQ(q->RecordCount(), 2);
  }
  // Replacing the file between uses is seen by the next use.
  std::filesystem::copy_file(qb::test::BinPath("Application_Blank.mdb"), HostOf(path_),
                             std::filesystem::copy_options::overwrite_existing);
  auto q = Query("SELECT * FROM Users");
  q->Open();
  EXPECT_TRUE(q->IsEmpty());
}

TEST_F(DBConnectionTest, AttachedFilesTakePartInOneTransaction) {
  const std::string other = DataRoot() + "\\Other.mdb";
  CopyTemplate("Application_Blank.mdb", other);
  cn_->ExecSQL("INSERT INTO Users (itmName) VALUES ('ann')");
  cn_->SetKeepConnection(false);
  cn_->AttachDatabase(other, "Other");
  EXPECT_TRUE(cn_->Connected());
  EXPECT_THROW(cn_->AttachDatabase(other, "x; DROP TABLE Users"), EDatabaseError);
  cn_->StartTransaction();
  cn_->ExecSQL("INSERT INTO Other.Users SELECT * FROM main.Users");
  cn_->Commit();
  cn_->DetachDatabase("Other");
  EXPECT_FALSE(cn_->Connected());
  RawDB raw(HostOf(other));
  EXPECT_EQ(raw.Text("SELECT itmName FROM Users"), "ann");
}

}  // namespace
}  // namespace qb::data
