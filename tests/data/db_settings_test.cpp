// Database files of the suite: locating, making from the template,
// connecting with retries and reporting, and the settings rows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "data/sqlite_connection.h"
#include "db_test_host.h"
#include "platform/emulated/host.h"
#include "platform/ui.h"
#include "suite/log_files.h"
#include "utils/files.h"
#include "utils/string_list.h"

namespace qb::data {
namespace {

using test::RawDB;

class DBSettingsTest : public test::DBHostTest {};

TEST_F(DBSettingsTest, AMissingUserDatabaseIsMadeFromTheTemplate) {
  TUserDB& db = UserDB();
  EXPECT_TRUE(db.IsNew());
  EXPECT_TRUE(db.CanConnect());
  EXPECT_EQ(db.DBPath(), DataRoot() + "\\User.mdb");
  EXPECT_EQ(db.LastDBPath(), db.DBPath());
  EXPECT_TRUE(std::filesystem::exists(UserDBFile()));
  EXPECT_EQ(TCustomDB::TemplatePath("User.mdb"), test::MainDir() + "\\User_Blank.mdb");

  utils::TStringList log;
  log.SetText(suite::MyLogFile().GetLogFileTextEx(suite::lfDocScanner, false));
  ASSERT_EQ(log.Count(), 3);
  EXPECT_EQ(log[0], "================= NEW APPLICATION DB: ");
  EXPECT_EQ(log[1], test::MainDir() + "\\QbLog.exe");
  EXPECT_EQ(log[2], "DBPath: " + DataRoot() + "\\User.mdb");

  // The next process finds it.
  ResetDatabases();
  EXPECT_FALSE(UserDB().IsNew());
  EXPECT_TRUE(UserDB().CanConnect());
  log.SetText(suite::MyLogFile().GetLogFileTextEx(suite::lfDocScanner, false));
  EXPECT_EQ(log.Count(), 3);
}

TEST_F(DBSettingsTest, WithoutATemplateNothingIsConnected) {
  std::filesystem::remove(HostOf(test::MainDir() + "\\User_Blank.mdb"));
  TUserDB& db = UserDB();
  EXPECT_TRUE(db.IsNew());
  EXPECT_FALSE(db.CanConnect());
  EXPECT_FALSE(db.DBExists());
  EXPECT_EQ(db.GetSettingsRecords(itCOMData, 0).size(), 0u);
  EXPECT_EQ(db.AddUpdateSettingsRecordEx(0, itCOMData, "[COMData]", ""), 0);
}

TEST_F(DBSettingsTest, SettingsRowsAreAddedOnceAndUpdated) {
  TUserDB& db = UserDB();
  EXPECT_TRUE(db.GetSettingsRecords(itCOMData, 0).empty());
  EXPECT_EQ(db.GetSettingsRecord(itCOMData, 0), TRecItem{});

  const std::string first = "[COMData]\r\nHasData=1\r\nName=O'Brien \"quoted\" Ünïcode\r\n";
  EXPECT_EQ(db.AddUpdateSettingsRecordEx(0, itCOMData, "old", ""), 0);
  EXPECT_EQ(db.AddUpdateSettingsRecordEx(0, itCOMData, first, "extra"), 0);
  EXPECT_EQ(db.AddUpdateSettingsRecordEx(12, itHUBData, "[HUBData]", ""), 12);

  RawDB raw(UserDBFile());
  EXPECT_EQ(raw.Int("SELECT count(*) FROM Settings WHERE itmTypeID=100"), 1);
  EXPECT_EQ(raw.Int("SELECT count(*) FROM Settings WHERE itmTypeID=100 AND itmID=0"), 1);
  const TRecItem row = db.GetSettingsRecord(itCOMData, 0);
  EXPECT_EQ(row.ID, 0);
  EXPECT_EQ(row.TypeID, 100);
  EXPECT_EQ(row.Text, first);
  EXPECT_EQ(row.TextEx, "extra");
  EXPECT_EQ(db.GetSettingsRecord(itHUBData, 12).Text, "[HUBData]");
  EXPECT_TRUE(db.GetSettingsRecords(itHUBData, 0).empty());
  EXPECT_EQ(db.GetSettingsRecords(itHUBData, -1).size(), 1u);
}

TEST_F(DBSettingsTest, DeletingByTypeAndID) {
  TUserDB& db = UserDB();
  for (int id : {0, 5, 10001}) {
    db.AddUpdateSettingsRecordEx(id, itCOMData, "c" + std::to_string(id), "");
    db.AddUpdateSettingsRecordEx(id, itCabinet, "k" + std::to_string(id), "");
  }
  db.DeleteSettingsRecord(itCabinet, 5);
  EXPECT_EQ(db.GetSettingsRecords(itCabinet, -1).size(), 2u);
  EXPECT_TRUE(db.GetSettingsRecords(itCabinet, 5).empty());
  // Below 0: every row of the kind, whatever its ID.
  db.DeleteSettingsRecord(itCOMData, -1);
  EXPECT_TRUE(db.GetSettingsRecords(itCOMData, -1).empty());
  EXPECT_EQ(db.GetSettingsRecords(itCabinet, -1).size(), 2u);
  db.ClearSettingsRecords();
  RawDB raw(UserDBFile());
  EXPECT_EQ(raw.Int("SELECT count(*) FROM Settings"), 0);
}

TEST_F(DBSettingsTest, UnreadableRowsAreDeleted) {
  struct Case {
    const char* row;  // values of (itmID, itmTypeID, itmText)
    TItemType type;
    int id;
    int left;  // rows of type 101 and 100 left afterwards
  } cases[] = {
      {"(0, 100, X'FF00')", itCOMData, 0, 2},        // text that is not UTF-8
      {"('abc', 100, 'x')", itCOMData, -1, 2},       // an ID that is no number
      {"(0, 100, X'C328')", itCOMData, -1, 2},       // every row of the kind goes
  };
  for (const auto& c : cases) {
    ResetDatabases();
    std::filesystem::remove(UserDBFile());
    TUserDB& db = UserDB();
    db.AddUpdateSettingsRecordEx(0, itHUBData, "hub", "");
    db.AddUpdateSettingsRecordEx(7, itHUBData, "hub7", "");
    {
      RawDB raw(UserDBFile());
      raw.Exec(std::string("INSERT INTO Settings (itmID, itmTypeID, itmText) VALUES ") + c.row);
    }
    EXPECT_TRUE(db.GetSettingsRecords(c.type, c.id).empty()) << c.row;
    RawDB raw(UserDBFile());
    EXPECT_EQ(raw.Int("SELECT count(*) FROM Settings WHERE itmTypeID=100"), 0) << c.row;
    EXPECT_EQ(raw.Int("SELECT count(*) FROM Settings"), c.left) << c.row;
    // The next save and load work again.
    db.AddUpdateSettingsRecordEx(0, itCOMData, "fresh", "");
    EXPECT_EQ(db.GetSettingsRecord(itCOMData, 0).Text, "fresh") << c.row;
  }
}

TEST_F(DBSettingsTest, ALockedFileDoesNotCostTheRows) {
  TUserDB& db = UserDB();
  db.AddUpdateSettingsRecordEx(0, itCOMData, "kept", "");
  {
    RawDB other(UserDBFile());
    other.Exec("BEGIN EXCLUSIVE");
    // Another process holds the file longer than the layer waits.
    EXPECT_TRUE(db.GetSettingsRecords(itCOMData, 0).empty());
    other.Exec("ROLLBACK");
  }
  EXPECT_EQ(db.GetSettingsRecord(itCOMData, 0).Text, "kept");
}

TEST_F(DBSettingsTest, AShortLockIsWaitedFor) {
  TUserDB& db = UserDB();
  db.AddUpdateSettingsRecordEx(0, itCOMData, "kept", "");
  RawDB other(UserDBFile());
  other.Exec("BEGIN EXCLUSIVE");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.Exec("COMMIT");
  });
  // Both the read and the write wait for the other process instead of failing.
  const auto records = db.GetSettingsRecords(itCOMData, 0);
  release.join();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text, "kept");
  other.Exec("BEGIN EXCLUSIVE");
  std::thread releaseAgain([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.Exec("COMMIT");
  });
  db.AddUpdateSettingsRecordEx(0, itCOMData, "changed", "");
  releaseAgain.join();
  EXPECT_EQ(other.Text("SELECT count(*) FROM Settings WHERE itmText='changed'"), "1");
}

TEST_F(DBSettingsTest, ConnectionsCloseBetweenUsesOutsideTheInitialisation) {
  TUserDB& db = UserDB();
  EXPECT_FALSE(db.KeepConnection());
  EXPECT_FALSE(db.Cn()->Connected());
  db.AddUpdateSettingsRecordEx(0, itCOMData, "x", "");
  EXPECT_FALSE(db.Cn()->Connected());
  EXPECT_TRUE(db.CanConnect());

  ResetDatabases();
  core_.initializing = true;
  EXPECT_TRUE(UserDB().KeepConnection());
  EXPECT_TRUE(UserDB().Cn()->Connected());
  // Initializing again on the same file keeps the open connection.
  TDBConnection* before = UserDB().Cn();
  UserDB().Initialize("");
  EXPECT_EQ(UserDB().Cn(), before);
}

TEST_F(DBSettingsTest, ADamagedUserDatabaseIsReplaced) {
  RunAs("Quillbox.exe");  // the main application reports no failure of the user database
  qb::test::WriteFile(UserDBFile(), "not a database, just a damaged file" + std::string(2000, '#'));
  TUserDB& db = UserDB();
  EXPECT_TRUE(db.WasReplaced());
  EXPECT_TRUE(db.IsNew());
  EXPECT_TRUE(db.CanConnect());
  EXPECT_EQ(core_.replacedCalls, 1);
  EXPECT_EQ(db.AddUpdateSettingsRecordEx(0, itCOMData, "after repair", ""), 0);
  EXPECT_EQ(RawDB(UserDBFile()).Text("SELECT itmText FROM Settings"), "after repair");
  EXPECT_TRUE(platform::ReadMessageLog().empty());
  // The damaged bytes are kept beside it, and the replacement is logged.
  const std::string first = "not a database, just a damaged file" + std::string(2000, '#');
  EXPECT_EQ(qb::test::ReadFile(UserDBFile().string() + ".damaged.1"), first);
  std::string log;
  ASSERT_TRUE(utils::LoadTextFile(suite::MyLogFile().GetFileName(suite::lfDefaultLog), log));
  EXPECT_NE(log.find("replaced by a blank one, the old file kept as " + DataRoot() + "\\User.mdb.damaged.1"),
            std::string::npos)
      << log;
  // A later damage never overwrites the earlier copy.
  ResetDatabases();
  qb::test::WriteFile(UserDBFile(), "damaged again");
  EXPECT_TRUE(UserDB().WasReplaced());
  EXPECT_EQ(qb::test::ReadFile(UserDBFile().string() + ".damaged.1"), first);
  EXPECT_EQ(qb::test::ReadFile(UserDBFile().string() + ".damaged.2"), "damaged again");
  // One another program holds open can be neither copied whole nor replaced:
  // it stays as it is, and the log says why.
  ResetDatabases();
  {
    RawDB otherProgram(UserDBFile());
    qb::test::WriteFile(UserDBFile(), "damaged while in use");
    EXPECT_FALSE(UserDB().WasReplaced());
    EXPECT_EQ(qb::test::ReadFile(UserDBFile()), "damaged while in use");
    EXPECT_FALSE(std::filesystem::exists(UserDBFile().string() + ".damaged.3"));
    ASSERT_TRUE(utils::LoadTextFile(suite::MyLogFile().GetFileName(suite::lfDefaultLog), log));
    // The system's words for a sharing violation.
    const std::string inUse = utils::SysErrorMessage(static_cast<std::uint32_t>(platform::win::kErrorSharingViolation));
    EXPECT_NE(log.find("could not be copied (" + inUse + "); it was left as it is"), std::string::npos) << log;
    ResetDatabases();
  }
}

class DBConnectionFailureTest : public test::DBHostTest,
                                public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(DBConnectionFailureTest, TheFailureIsReportedOnceInTheMainApplications) {
  const auto [exe, reported] = GetParam();
  RunAs(exe);
  qb::test::WriteFile(AppDBFile(), "SQLite format 2" + std::string(3000, 'z'));
  TAppDB local(false);
  EXPECT_FALSE(local.CanConnect());
  EXPECT_FALSE(local.IsNew());
  EXPECT_EQ(local.CnErrors(), "ESQLiteNativeException - [SQLite] file is not a database - Line: C");
  EXPECT_EQ(local.GetConnectionFromFile(local.DBPath()), -1);
  EXPECT_EQ(local.GetConnectionFromFile(DataRoot() + "\\Nothing.mdb"), 0);

  const auto boxes = platform::ReadMessageLog();
  ASSERT_EQ(boxes.size(), reported ? 1u : 0u);
  EXPECT_EQ(local.HasShownErrorMsg(), reported);
  if (!reported) return;
  EXPECT_EQ(boxes[0].caption, std::string("DB Connection Error: ") + exe);
  EXPECT_EQ(boxes[0].text,
            "DBPath=" + DataRoot() + "\\Application.mdb\n\n"
            "Error=ESQLiteNativeException - [SQLite] file is not a database - Line: C\n\n"
            "(1) Make sure the above path is excluded from your syncronization software.\n\n"
            "(2) Make sure you can open an Access database on this computer. If needed, go to "
            "https://www.microsoft.com/download and install the MS Access 2007 Runtime Library.");
  // The damaged application database is left alone.
  EXPECT_EQ(qb::test::ReadFile(AppDBFile()).substr(0, 15), "SQLite format 2");
}

TEST_F(DBSettingsTest, AServerThatCannotBeReachedIsReportedWithTheServersHints) {
  RunAs("Quillbox.exe");
  // No server listens in a folder that does not exist: the connection fails at once.
  core_.server = "postgresql://office@/suite?host=/nonexistent-qb-server&connect_timeout=2";
  TAppDB shared(true);
  EXPECT_FALSE(shared.CanConnect());
  const auto boxes = platform::ReadMessageLog();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string& text = boxes[0].text;
  EXPECT_EQ(text.rfind("DBPath=" + core_.server + "\n\nError=", 0), 0u) << text;
  EXPECT_NE(text.find("(1) Make sure the database server is running and this computer can reach it."),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Access"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Applications, DBConnectionFailureTest,
                         ::testing::Values(std::make_pair("Quillbox.exe", true), std::make_pair("Morphant.exe", true),
                                           std::make_pair("QbLog.exe", false)));

}  // namespace
}  // namespace qb::data
