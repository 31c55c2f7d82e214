// qbsuite never reports a change it did not make, and refuses a name or text
// the store or Windows cannot keep before anything is written; the shared
// database is made where the administration tool makes it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "host_fixture.h"
#include "two_computers.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class QbsuiteRefusalsTest : public TwoComputersTest {
 protected:
  ProcessResult A(const std::vector<std::string>& args) const { return Suite(hostA_, args); }
  // Every file below the host and the share, with its bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const fs::path& root : {hostA_, unc_})
      for (const auto& e : fs::recursive_directory_iterator(root))
        // The host's own logs and process table change with every program run.
        if (e.is_regular_file() && e.path().extension() != ".log" && e.path().filename() != "processes.lock" &&
            e.path().parent_path().filename() != "processes")
          files[e.path().string()] = ReadFile(e.path());
    return files;
  }
  static std::set<std::string> Tables(const fs::path& db) {
    std::set<std::string> names;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* q = nullptr;
      sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_master WHERE type='table'", -1, &q, nullptr);
      while (q != nullptr && sqlite3_step(q) == SQLITE_ROW)
        names.insert(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
      sqlite3_finalize(q);
    }
    sqlite3_close(handle);
    return names;
  }
};

TEST_F(QbsuiteRefusalsTest, NamesTheStoreCannotKeepAreRefusedBeforeAnythingIsWritten) {
  fs::create_directories(hostA_ / "drive_c/Letters");
  ASSERT_EQ(A({"init"}).exitCode, 0);
  const std::string longName(5000, 'n');
  const std::string longPath = "C:\\" + std::string(300, 'p');
  // Two record texts: the first fine, the second's name too long; neither is stored.
  const std::string favorite = (root_ / "fine.ini").string(), longFavorite = (root_ / "long.ini").string();
  WriteFile(favorite, "[Favorite]\r\nName=Fine\r\n");
  WriteFile(longFavorite, "[Favorite]\r\nName=" + std::string(300, 'f') + "\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"cabinets", "add", "Bad\xFF\xFEName", "C:\\Letters"}, "the cabinet's name is not UTF-8 text"},
      {{"cabinets", "add", longName, "C:\\Letters"}, "the cabinet's name has 5000 characters; at most 255"},
      {{"cabinets", "add", "Fine", longPath}, "the cabinet's folder has 303 characters; at most 259"},
      {{"cabinets", "add", "Fine", "C:\\Letters", "--advanced", "--drawer", "D\xC3=C:\\Letters"},
       "the drawer's name is not UTF-8"},
      {{"jobs", "add", "J\xFFob", "C:\\In"}, "the job's name is not UTF-8 text"},
      {{"jobs", "add", std::string(256, 'j'), "C:\\In"}, "the job's name has 256 characters"},
      {{"jobs", "add", "Job", "C:\\In", "--dest", "C:\\\xE9t\xE9"}, "a destination folder is not UTF-8"},
      {{"jobs", "add", "Job", "C:\\In", "--types"}, "--types needs a value"},
      {{"shared", "set", "\\\\server\\\xFF"}, "the shared folder is not UTF-8"},
      {{"add", "Favorite", favorite, longFavorite}, "long.ini: the name has 300 characters; at most 255"},
  };
  const auto before = Files();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ProcessResult r = A(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  const auto after = Files();
  for (const auto& [path, bytes] : after) {
    const auto was = before.find(path);
    EXPECT_TRUE(was != before.end() && was->second == bytes) << path << " written";
  }
  for (const auto& [path, bytes] : before) EXPECT_TRUE(after.count(path)) << path << " removed";
  EXPECT_EQ(SuiteJson(hostA_, {"cabinets"}), json::array());
  EXPECT_EQ(SuiteJson(hostA_, {"jobs"}), json::array());
  EXPECT_EQ(SuiteJson(hostA_, {"items", "Favorite"}), json::array());
  // Exactly at the limits is kept: a 255-character name (a 4-byte character counts two).
  std::string atLimit = std::string(253, 'x') + "\xF0\x9F\x93\x81";
  EXPECT_EQ(A({"cabinets", "add", atLimit, "C:\\Letters"}).exitCode, 0);
  EXPECT_EQ(SuiteJson(hostA_, {"cabinets"})[0]["Name"], atLimit);
}

TEST_F(QbsuiteRefusalsTest, ChangesThatDoNotHappenExitOneAndSayWhy) {
  ASSERT_EQ(A({"init"}).exitCode, 0);
  fs::create_directories(hostA_ / "drive_c/Letters");
  ASSERT_EQ(A({"cabinets", "add", "Letters", "C:\\Letters"}).exitCode, 0);

  // A shared folder that is not there: kept as asked, but said, with exit 1.
  const ProcessResult set = A({"shared", "set", "C:\\DoesNotExist"});
  EXPECT_EQ(set.exitCode, 1);
  EXPECT_EQ(set.err.rfind("qbsuite shared: C:\\DoesNotExist does not exist or this user cannot write to it", 0), 0u)
      << set.err;
  EXPECT_EQ(SuiteJson(hostA_, {"shared"})["SharedDisabled"], true);

  // The shared area cannot take the cabinet: it stays local, and it is said.
  const ProcessResult share = A({"cabinets", "share", "Letters"});
  EXPECT_EQ(share.exitCode, 1);
  EXPECT_NE(share.err.find("could not share 'Letters'"), std::string::npos) << share.err;
  EXPECT_NE(share.err.find("it stays local"), std::string::npos) << share.err;
  EXPECT_EQ(SuiteJson(hostA_, {"cabinets"})[0]["Shared"], false);

  // With the share back, sharing works and says nothing.
  ASSERT_EQ(A({"shared", "set", kShare}).exitCode, 0);
  const ProcessResult shared = A({"cabinets", "share", "Letters"});
  EXPECT_EQ(shared.exitCode, 0) << shared.err;
  EXPECT_EQ(SuiteJson(hostA_, {"cabinets"})[0]["Shared"], true);
}

TEST_F(QbsuiteRefusalsTest, InitMakesTheSharedDatabaseFromTheTemplateThenBackupWorks) {
  const fs::path db = ShareDir() / "Application.mdb";
  ASSERT_FALSE(fs::exists(db));
  const ProcessResult init = A({"init"});
  EXPECT_EQ(init.exitCode, 0) << init.err;
  ASSERT_TRUE(fs::exists(db));
  const auto tables = Tables(db);
  EXPECT_EQ(tables, Tables(BinPath("Application_Blank.mdb")));
  EXPECT_TRUE(tables.count("Items")) << "the template's tables";
  const ProcessResult backup = A({"backup"});
  EXPECT_EQ(backup.exitCode, 0) << backup.err;

  // Shared groups each have their own ID, and show finds each by it.
  const json groups = SuiteJson(hostA_, {"items", "Group"});
  std::set<long long> ids;
  ASSERT_EQ(groups.size(), 16u);
  for (const json& g : groups) {
    const std::string id = std::to_string(g["idEx"].get<long long>());
    EXPECT_TRUE(ids.insert(g["idEx"].get<long long>()).second) << "ID " << id << " twice";
    const ProcessResult show = A({"show", "Group", id});
    EXPECT_EQ(show.exitCode, 0) << id << ": " << show.err;
  }
}

TEST_F(QbsuiteRefusalsTest, JobsNextSaysWhichRuleHoldsAnInputBack) {
  fs::create_directories(hostA_ / "drive_c/Watch");
  ASSERT_EQ(A({"jobs", "add", "Watch", "C:\\Watch", "--dest", "C:\\Out"}).exitCode, 0);
  WriteFile(hostA_ / "drive_c/Watch/new.pdf", "%PDF");
  ASSERT_EQ(A({"jobs", "collect", "Watch"}).out, "1\n");
  const ProcessResult next = A({"jobs", "next"});
  EXPECT_EQ(next.exitCode, 1);
  EXPECT_EQ(next.err, "qbsuite jobs: no input is waiting (1 queued, not ready)\n");
  EXPECT_NE(next.out.find("C:\\Watch\\new.pdf\tWatch\twaits: it is "), std::string::npos) << next.out;
  EXPECT_NE(next.out.find("a watched folder's files wait until they are 30 s old"), std::string::npos);
  // A script asking for JSON gets nothing extra.
  EXPECT_EQ(A({"jobs", "next", "--json"}).out, "");
}

}  // namespace
}  // namespace qb::test
