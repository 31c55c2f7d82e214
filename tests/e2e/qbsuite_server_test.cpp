// The shared application database on a PostgreSQL server, through qbsuite
// on two emulated computers: choosing the server per computer, many
// processes adding at once, a server that stops and comes back.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pg_test_server.h"
#include "two_computers.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class SharedServerTest : public TwoComputersTest {
 protected:
  void SetUp() override {
    TwoComputersTest::SetUp();
    QB_REQUIRE_PG_SERVER();
    fs::create_directories(ShareDir() / "Transactions/Local");
    // Database storage on both computers.
    SetUpComputer(hostA_, "DESK-A", "Ann", unc_, "8.0");
    SetUpComputer(hostB_, "DESK-B", "Bob", unc_, "8.0");
    conninfo_ = PgTestServer::Get().NewDatabase();
    database_ = conninfo_.substr(conninfo_.rfind('=') + 1);
    for (const auto& host : {hostA_, hostB_}) {
      const ProcessResult r = Suite(host, {"shared", "database", conninfo_});
      ASSERT_EQ(r.exitCode, 0) << r.err;
    }
  }
  std::string Input(const fs::path& host, const std::string& name, const std::string& text) {
    const fs::path file = host / "input" / name;
    WriteFile(file, text);
    return file.string();
  }
  std::string Cabinet(const fs::path& host, const std::string& name) {
    return Input(host, name + ".ini", "[Cabinet]\r\nName=" + name + "\r\nPath=C:\\" + name + "\r\n");
  }
  std::string Server(const std::string& sql) { return PgTestServer::Get().Admin(sql, database_); }

  std::string conninfo_;
  std::string database_;
};

TEST_F(SharedServerTest, TheChoiceIsShownMaskedAndPasswordsAreRefused) {
  const json shown = SuiteJson(hostA_, {"shared"});
  EXPECT_EQ(shown["SharedDatabase"], conninfo_);
  EXPECT_EQ(shown["SharedDatabaseError"], "");
  EXPECT_EQ(shown["SharedDisabled"], false);

  for (const char* withPassword : {"postgresql://ann:s3cret@db.example/office", "host=db password=s3cret"}) {
    const ProcessResult r = Suite(hostA_, {"shared", "database", withPassword});
    EXPECT_EQ(r.exitCode, 2) << withPassword;
    EXPECT_NE(r.err.find("pgpass"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
  }
  // Nothing of them was stored.
  EXPECT_EQ(ReadFile(hostA_ / "drive_c/ProgramData/Quillbox/QBKey.ini").find("s3cret"), std::string::npos);
  EXPECT_EQ(SuiteJson(hostA_, {"shared"})["SharedDatabase"], conninfo_);

  ASSERT_EQ(Suite(hostA_, {"shared", "database", "--clear"}).exitCode, 0);
  EXPECT_EQ(SuiteJson(hostA_, {"shared"})["SharedDatabase"], "");
}

TEST_F(SharedServerTest, FourProcessesOnTwoComputersAddingAtOnceKeepEveryItem) {
  constexpr int kProcesses = 4;
  constexpr int kEach = 500;
  std::vector<std::vector<std::string>> args(kProcesses);
  for (int p = 0; p < kProcesses; ++p) {
    const fs::path& host = p % 2 ? hostB_ : hostA_;
    args[p] = {"add", "Cabinet", "--shared"};
    for (int n = 1; n <= kEach; ++n) args[p].push_back(Cabinet(host, "P" + std::to_string(p) + "-" + std::to_string(n)));
  }
  std::vector<ProcessResult> results(kProcesses);
  std::vector<std::thread> threads;
  for (int p = 0; p < kProcesses; ++p)
    threads.emplace_back([&, p] { results[p] = Suite(p % 2 ? hostB_ : hostA_, args[p]); });
  for (auto& t : threads) t.join();
  std::set<std::string> printed;
  for (const auto& r : results) {
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    for (std::string id; std::getline(lines, id);) EXPECT_TRUE(printed.insert(id).second) << "ID given twice: " << id;
  }
  EXPECT_EQ(printed.size(), std::size_t{kProcesses * kEach});

  // Seen whole from both computers.
  for (const auto& host : {hostA_, hostB_}) {
    const json items = SuiteJson(host, {"items", "Cabinet", "--shared"});
    ASSERT_EQ(items.size(), std::size_t{kProcesses * kEach});
    std::set<int> ids;
    for (const auto& item : items) ids.insert(item["id"].get<int>());
    EXPECT_EQ(ids.size(), items.size());
  }
  // Every text intact on the server: each names itself and its own path.
  EXPECT_EQ(Server("SELECT count(*) FROM Items"), std::to_string(kProcesses * kEach));
  EXPECT_EQ(Server("SELECT count(*) FROM Items WHERE strpos(itmText, E'\\r\\nName=' || itmName || E'\\r\\n') = 0 "
                   "OR strpos(itmText, E'\\r\\nPath=C:\\\\' || itmName || E'\\r\\n') = 0"),
            "0");
  EXPECT_EQ(Server("SELECT count(DISTINCT itmName) FROM Items"), std::to_string(kProcesses * kEach));
  // The share holds no database file: the server is the shared database.
  EXPECT_FALSE(fs::exists(ShareDir() / "Application.mdb"));
}

TEST_F(SharedServerTest, AStoppedServerFailsCommandsClearlyAndSoonAndLosesNothing) {
  ASSERT_EQ(Suite(hostA_, {"add", "Cabinet", "--shared", Cabinet(hostA_, "Before")}).exitCode, 0);
  auto& server = PgTestServer::Get();
  ASSERT_TRUE(server.Stop());
  const auto started = std::chrono::steady_clock::now();
  const ProcessResult add = Suite(hostB_, {"add", "Cabinet", "--shared", Cabinet(hostB_, "During")});
  const ProcessResult shown = Suite(hostB_, {"shared", "--json"});
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(server.Start());
  EXPECT_EQ(add.exitCode, 1) << add.out;
  EXPECT_NE(add.err.find("shared"), std::string::npos) << add.err;
  EXPECT_LT(took, std::chrono::seconds(30));
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  const json record = json::parse(shown.out);
  EXPECT_EQ(record["SharedDisabled"], true);
  EXPECT_NE(record["SharedDatabaseError"].get<std::string>().find("PostgreSQL"), std::string::npos)
      << record["SharedDatabaseError"];

  // Back again: what was committed is there and the next command works.
  ASSERT_EQ(Suite(hostB_, {"add", "Cabinet", "--shared", Cabinet(hostB_, "After")}).exitCode, 0);
  std::vector<std::string> names;
  for (const auto& item : SuiteJson(hostA_, {"items", "Cabinet", "--shared"})) names.push_back(item["name"]);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"After", "Before"}));
}

TEST_F(SharedServerTest, ConvertMovesTheShareToTheServerAndBackAndBackupIsAShareFile) {
  // Computer A starts on the share's file.
  ASSERT_EQ(Suite(hostA_, {"shared", "database", "--clear"}).exitCode, 0);
  fs::copy_file(BinPath("Application_Blank.mdb"), ShareDir() / "Application.mdb");
  ASSERT_EQ(Suite(hostA_, {"add", "Cabinet", "--shared", Cabinet(hostA_, "One"), Cabinet(hostA_, "Two")}).exitCode, 0);
  const json before = SuiteJson(hostA_, {"items", "Cabinet", "--shared"});
  ASSERT_EQ(before.size(), 2u);
  const auto fileBefore = ReadFile(ShareDir() / "Application.mdb");

  const ProcessResult there = Suite(hostA_, {"convert", "--to-server", conninfo_, "--json"});
  ASSERT_EQ(there.exitCode, 0) << there.err;
  EXPECT_EQ(json::parse(there.out)["Copied"]["Items"], 2);
  EXPECT_EQ(ReadFile(ShareDir() / "Application.mdb"), fileBefore);  // the source stays as it was
  EXPECT_EQ(SuiteJson(hostA_, {"shared"})["SharedDatabase"], conninfo_);
  EXPECT_EQ(SuiteJson(hostA_, {"items", "Cabinet", "--shared"}), before);
  EXPECT_EQ(SuiteJson(hostB_, {"items", "Cabinet", "--shared"}), before);
  // A second copy into the server that now holds rows is refused.
  EXPECT_EQ(Suite(hostA_, {"convert", "--to-server", conninfo_}).exitCode, 1);

  // The backup is a file of the share's format holding every shared item.
  const ProcessResult backup = Suite(hostB_, {"backup", "--json"});
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  std::vector<fs::path> backups;
  for (const auto& e : fs::directory_iterator(ShareDir() / "Backups")) backups.push_back(e.path());
  ASSERT_EQ(backups.size(), 1u);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(backups[0].c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT itmName FROM Items ORDER BY itmName", -1, &stmt, nullptr), SQLITE_OK);
  std::vector<std::string> names;
  while (sqlite3_step(stmt) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  EXPECT_EQ(names, (std::vector<std::string>{"One", "Two"}));

  // Added on the server, then back to the share: the file holds it all.
  ASSERT_EQ(Suite(hostB_, {"add", "Cabinet", "--shared", Cabinet(hostB_, "Three")}).exitCode, 0);
  const json onServer = SuiteJson(hostA_, {"items", "Cabinet", "--shared"});
  ASSERT_EQ(onServer.size(), 3u);
  const ProcessResult home = Suite(hostA_, {"convert", "--to-share", "--json"});
  ASSERT_EQ(home.exitCode, 0) << home.err;
  EXPECT_EQ(json::parse(home.out)["Copied"]["Items"], 3);
  EXPECT_EQ(SuiteJson(hostA_, {"shared"})["SharedDatabase"], "");
  EXPECT_EQ(SuiteJson(hostA_, {"items", "Cabinet", "--shared"}), onServer);
  EXPECT_EQ(Server("SELECT count(*) FROM Items"), "3");  // the server stays as it was
}

}  // namespace
}  // namespace qb::test
