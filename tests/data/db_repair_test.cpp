// A damaged database file: told from an unreachable one, checked whole, and
// salvaged row by row into a fresh copy of its template.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "data/app_db.h"
#include "data/db_repair.h"
#include "db_test_host.h"
#include "platform/emulated/host.h"
#include "utils/damaged_files.h"
#include "utils/files.h"

namespace qb::data {
namespace {

using test::RawDB;

class DBRepairTest : public test::DBHostTest {
 protected:
  // An application database with ASettings rows of 400 bytes each, closed.
  std::string FilledAppDB(int ASettings) {
    CopyTemplate("Application_Blank.mdb", DataRoot() + "\\Application.mdb");
    RawDB raw(AppDBFile());
    raw.Exec("BEGIN");
    for (int i = 1; i <= ASettings; ++i)
      raw.Exec("INSERT INTO Settings (itmID, itmTypeID, itmName, itmText) VALUES (" + std::to_string(i) +
               ", 100, 'Row " + std::to_string(i) + "', '" + std::string(400, 'x') + "')");
    raw.Exec("COMMIT");
    return DataRoot() + "\\Application.mdb";
  }
};

TEST_F(DBRepairTest, ADamagedFileIsReportedAtOnceAndAnUnreachableOneIsNot) {
  const std::string file = FilledAppDB(200);
  const std::string good = qb::test::ReadFile(AppDBFile());
  EXPECT_EQ(CheckDatabaseFile(file), "");
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"emptied", ""},
      {"bad header", "SQLite format 2" + good.substr(15)},
      {"cut", good.substr(0, good.size() / 2)},
      {"random page", good.substr(0, 4096) + std::string(4096, '\x5A') + good.substr(8192)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    utils::ResetDamagedFiles();
    qb::test::WriteFile(AppDBFile(), c.bytes);
    EXPECT_NE(CheckDatabaseFile(file), "");
    const auto started = std::chrono::steady_clock::now();
    TAppDB db(false);
    EXPECT_FALSE(db.CanConnect());
    EXPECT_NE(db.Damage(), "");
    // No waiting for a damaged file to mend.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(kConnectAttempts * kConnectRetryPauseMs / 2));
    EXPECT_EQ(utils::DamagedFileProblem(file).rfind("the database is damaged: ", 0), 0u) << utils::DamagedFileProblem(file);
    EXPECT_EQ(qb::test::ReadFile(AppDBFile()), c.bytes) << "left as it is";
  }
  utils::ResetDamagedFiles();
  qb::test::WriteFile(AppDBFile(), good);
  TAppDB whole(false);
  EXPECT_TRUE(whole.CanConnect());
  EXPECT_EQ(whole.Damage(), "");
  EXPECT_TRUE(utils::DamagedFiles().empty());
}

TEST_F(DBRepairTest, SalvageKeepsTheRowsThatReadAndTheOriginal) {
  const std::string file = FilledAppDB(300);
  const std::string good = qb::test::ReadFile(AppDBFile());
  const std::string cut = good.substr(0, good.size() * 6 / 10);
  qb::test::WriteFile(AppDBFile(), cut);
  TDatabaseSalvage report;
  std::string error;
  ASSERT_TRUE(SalvageDatabaseFile(file, TCustomDB::TemplatePath("Application.mdb"), report, error)) << error;
  EXPECT_EQ(report.savedCopy, file + ".damaged.1");
  EXPECT_EQ(qb::test::ReadFile(AppDBFile().string() + ".damaged.1"), cut);
  EXPECT_EQ(CheckDatabaseFile(file), "");
  {
    RawDB raw(AppDBFile());
    const long long kept = raw.Int("SELECT count(*) FROM Settings");
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 300);
    EXPECT_GE(report.keptRows, kept);  // and the rows of the other tables
    EXPECT_FALSE(report.dropped.empty());
    // The rows kept are the rows as they were.
    EXPECT_EQ(raw.Text("SELECT itmText FROM Settings WHERE itmID = 1"), std::string(400, 'x'));
  }

  // Nothing of a file that is no database reads: a blank database, the copy beside the first.
  qb::test::WriteFile(AppDBFile(), "no database");
  TDatabaseSalvage blank;
  ASSERT_TRUE(SalvageDatabaseFile(file, TCustomDB::TemplatePath("Application.mdb"), blank, error)) << error;
  EXPECT_EQ(blank.savedCopy, file + ".damaged.2");
  EXPECT_EQ(blank.keptRows, 0);
  EXPECT_EQ(qb::test::ReadFile(AppDBFile().string() + ".damaged.1"), cut);
  EXPECT_EQ(CheckDatabaseFile(file), "");
}

// A page lost in the middle of a table: the rows before it and every row
// after it are kept.
TEST_F(DBRepairTest, SalvageReadsPastAnUnreadablePage) {
  const std::string file = FilledAppDB(300);
  std::string bytes = qb::test::ReadFile(AppDBFile());
  const std::size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
  ASSERT_GE(pageSize, 512u);
  // The page holding row 150 (its name is stored in the row), overwritten.
  const std::size_t at = bytes.find("Row 150");
  ASSERT_NE(at, std::string::npos);
  const std::size_t page = at / pageSize;
  ASSERT_GT(page, 1u);
  bytes.replace(page * pageSize, pageSize, std::string(pageSize, '\x5A'));
  ASSERT_EQ(bytes.find("Row 150"), std::string::npos);
  qb::test::WriteFile(AppDBFile(), bytes);

  TDatabaseSalvage report;
  std::string error;
  ASSERT_TRUE(SalvageDatabaseFile(file, TCustomDB::TemplatePath("Application.mdb"), report, error)) << error;
  EXPECT_EQ(CheckDatabaseFile(file), "");
  ASSERT_FALSE(report.dropped.empty());
  RawDB raw(AppDBFile());
  // Only the rows of the lost page are gone (a page holds fewer than
  // pageSize / 400 of them).
  const long long kept = raw.Int("SELECT count(*) FROM Settings");
  EXPECT_EQ(raw.Int("SELECT count(*) FROM Settings WHERE itmName = 'Row 150'"), 0);
  EXPECT_EQ(raw.Int("SELECT count(*) FROM Settings WHERE itmID = 1"), 1);
  EXPECT_EQ(raw.Int("SELECT count(*) FROM Settings WHERE itmID = 300"), 1);
  EXPECT_EQ(raw.Int("SELECT count(*) FROM Settings WHERE itmID = 151 + " + std::to_string(pageSize / 400)), 1);
  EXPECT_GE(kept, 300 - static_cast<long long>(pageSize / 400) - 1);
  EXPECT_LT(kept, 300);
  EXPECT_EQ(raw.Text("SELECT itmText FROM Settings WHERE itmID = 300"), std::string(400, 'x'));
}

// Windows lets nobody copy whole or replace a database another connection
// holds open: the damaged file stays as it is, no copy is left, and the error
// says why.
TEST_F(DBRepairTest, AFileAnotherConnectionHoldsIsLeftAsItIs) {
  const std::string file = FilledAppDB(50);
  const std::string good = qb::test::ReadFile(AppDBFile());
  const std::string cut = good.substr(0, good.size() * 6 / 10);
  {
    RawDB otherProgram(AppDBFile());
    qb::test::WriteFile(AppDBFile(), cut);
    TDatabaseSalvage report;
    std::string error;
    EXPECT_FALSE(SalvageDatabaseFile(file, TCustomDB::TemplatePath("Application.mdb"), report, error));
    EXPECT_EQ(error, "cannot keep a copy of " + file + ": " +
                         utils::SysErrorMessage(static_cast<std::uint32_t>(platform::win::kErrorSharingViolation)));
    EXPECT_EQ(qb::test::ReadFile(AppDBFile()), cut);
    EXPECT_FALSE(std::filesystem::exists(AppDBFile().string() + ".damaged.1"));
  }
  // Let go, it is salvaged.
  TDatabaseSalvage report;
  std::string error;
  ASSERT_TRUE(SalvageDatabaseFile(file, TCustomDB::TemplatePath("Application.mdb"), report, error)) << error;
  EXPECT_EQ(qb::test::ReadFile(AppDBFile().string() + ".damaged.1"), cut);
  EXPECT_EQ(CheckDatabaseFile(file), "");
}

}  // namespace
}  // namespace qb::data
