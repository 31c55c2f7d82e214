// Shared items between the users and computers of one installation, through
// qbsuite: who sees what by group, replacing and deleting without leftovers,
// the change marker, and two computers adding at the same moment. In file
// storage and in database storage.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "two_computers.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test runs twice, with the parameter true for file storage and false for database storage.
// The steps through qbsuite are the same for both; the direct looks into the storage branch on
// FileStorage().
class SharedItemsTest : public TwoComputersTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    TwoComputersTest::SetUp();
    // The shared folders the data initialisation makes; update notices go
    // only into a folder that exists.
    fs::create_directories(ShareDir() / "Transactions/Local");
    // Both computers are set up again as version 8.0, which works with the databases. The blank
    // shared database has to be there before the first shared item is added.
    if (!FileStorage()) {
      // Database storage; the administration tool made the shared database.
      SetUpComputer(hostA_, "DESK-A", "Ann", unc_, "8.0");
      SetUpComputer(hostB_, "DESK-B", "Bob", unc_, "8.0");
      fs::copy_file(BinPath("Application_Blank.mdb"), ShareDir() / "Application.mdb");
    }
  }
  bool FileStorage() const { return GetParam(); }
  fs::path SharedCabinets() const { return ShareDir() / "Settings/Cabinets"; }

  // The file lies under host A, but the returned path is a real one, so commands run for host B
  // can read it too.
  std::string Input(const std::string& name, const std::string& text) {
    const fs::path file = hostA_ / "input" / name;
    WriteFile(file, text);
    return file.string();
  }
  // Keeps the order of the output, so comparing with a list of names checks the sorting as well.
  static std::vector<std::string> Names(const json& items) {
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(item["name"]);
    return names;
  }
  // A folder that does not exist counts as empty, since the error code takes the place of an
  // exception. Names are sorted because a directory is read in no fixed order, and every entry
  // counts, so a leftover marker would show up.
  std::vector<std::string> FilesIn(const fs::path& folder) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The shared database's rows of a query's first column.
  std::vector<std::string> SharedRows(const std::string& sql) const {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // Read-only, so that looking at the database neither creates nor changes it. If it does not
    // open or the query does not compile, the list comes back empty; a NULL column becomes an
    // empty string.
    if (sqlite3_open_v2((ShareDir() / "Application.mdb").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
          rows.push_back(sqlite3_column_text(stmt, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                                                      : "");
      sqlite3_finalize(stmt);
    }
    // SQLite can hand out a connection even when opening fails, so it is closed on both paths.
    sqlite3_close(db);
    return rows;
  }
  // Users of the installation: Ann and Bob in group 2, Carol in group 3.
  void AddUsers() {
    // Group n is the bit 2^(n-1) in TagID: 2 stands for group 2 and 4 for group 3. Users go to the
    // shared area without --shared being given.
    const ProcessResult r = Suite(hostA_, {"add", "User", Input("ann.ini", "[User]\r\nName=Ann\r\nTagID=2\r\n"),
                                           Input("bob.ini", "[User]\r\nName=Bob\r\nTagID=2\r\n"),
                                           Input("carol.ini", "[User]\r\nName=Carol\r\nTagID=4\r\n")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.out, "10001\n10002\n10003\n");
  }
};

// For an item TagID says which groups are shut out, while for a user it says which groups he is
// in. The value 5 = 1 + 4 shuts out groups 1 and 3. Bob is also in group 2, and one group that is
// not shut out is enough to see the item.
TEST_P(SharedItemsTest, ASharedItemIsSeenByTheGroupsItIsNotExcludedFrom) {
  AddUsers();
  // Excluded from "All Users" (1) and from group 3: only group 2 sees it.
  const ProcessResult added = Suite(
      hostA_, {"add", "Cabinet", "--shared", Input("team.ini", "[Cabinet]\r\nName=Team\r\nTagID=5\r\nPath=\\\\server\\docs\r\n")});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  EXPECT_EQ(added.out, "10001\n");
  ASSERT_EQ(Suite(hostA_, {"add", "Cabinet", Input("mine.ini", "[Cabinet]\r\nName=Ann's own\r\n")}).exitCode, 0);

  EXPECT_EQ(Names(SuiteJson(hostA_, {"items", "Cabinet"})), (std::vector<std::string>{"Ann's own", "Team"}));
  // Bob, on the other computer, sees the shared one only.
  const json bob = SuiteJson(hostB_, {"items", "Cabinet"});
  ASSERT_EQ(Names(bob), (std::vector<std::string>{"Team"}));
  EXPECT_EQ(bob[0]["area"], "shared");
  EXPECT_EQ(bob[0]["idEx"], 10001);
  EXPECT_EQ(bob[0]["excludedGroups"], json::array({1, 3}));
  EXPECT_NE(Suite(hostB_, {"show", "Cabinet", "10001"}).out.find("Path=\\\\server\\docs\r\n"), std::string::npos);
  // Carol, at Bob's computer, is in "All Users" and group 3: excluded from both.
  LogOn(hostB_, "DESK-B", "Carol", unc_);
  EXPECT_TRUE(SuiteJson(hostB_, {"items", "Cabinet"}).empty());
  EXPECT_EQ(Suite(hostB_, {"show", "Cabinet", "Team"}).exitCode, 1);
  // Whoever may not see it leaves it alone.
  if (FileStorage()) {
    // Number 10001 in the shared area is file 00001: the file name carries the number without the
    // 10000 that marks shared items.
    EXPECT_EQ(FilesIn(SharedCabinets()), (std::vector<std::string>{"Cabinet-00001.ini"}));
  } else {
    EXPECT_EQ(SharedRows("SELECT itmName FROM Items"), (std::vector<std::string>{"Team"}));
  }
}

TEST_P(SharedItemsTest, ReplacingAndDeletingLeaveNothingBehind) {
  AddUsers();
  ASSERT_EQ(Suite(hostA_, {"add", "Cabinet", "--shared", Input("a.ini", "[Cabinet]\r\nName=Alpha\r\n"),
                           Input("b.ini", "[Cabinet]\r\nName=Beta\r\n")})
                .exitCode,
            0);
  // Bob renames Alpha; it keeps its ID.
  const ProcessResult renamed =
      Suite(hostB_, {"add", "Cabinet", "--replace", "Alpha", Input("g.ini", "[Cabinet]\r\nName=Gamma\r\nPath=D:\\G\r\n")});
  ASSERT_EQ(renamed.exitCode, 0) << renamed.err;
  EXPECT_EQ(renamed.out, "10001\n");
  EXPECT_EQ(Names(SuiteJson(hostA_, {"items", "Cabinet"})), (std::vector<std::string>{"Beta", "Gamma"}));
  // Beta already belongs to item 10002, so giving the name to 10001 is refused. The storage checks
  // that follow also show that the refused command changed nothing.
  EXPECT_EQ(Suite(hostB_, {"add", "Cabinet", "--replace", "Gamma", Input("b2.ini", "[Cabinet]\r\nName=Beta\r\n")}).exitCode,
            1)
      << "no second item of a name";
  if (FileStorage()) {
    EXPECT_EQ(FilesIn(SharedCabinets()), (std::vector<std::string>{"Cabinet-00001.ini", "Cabinet-00002.ini"}));
  } else {
    // Sorted by number, so Gamma in first place shows that the renamed item kept the row of Alpha.
    EXPECT_EQ(SharedRows("SELECT itmName FROM Items ORDER BY itmID"), (std::vector<std::string>{"Gamma", "Beta"}));
  }

  const ProcessResult deleted = Suite(hostB_, {"delete", "Cabinet", "Gamma"});
  ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
  EXPECT_EQ(deleted.out, "deleted Cabinet 10001 'Gamma' (shared)\n");
  // The first deletion went by name from host B and this one goes by number from host A, so both
  // ways of naming an item are covered.
  ASSERT_EQ(Suite(hostA_, {"delete", "Cabinet", "10002"}).exitCode, 0);
  EXPECT_TRUE(SuiteJson(hostB_, {"items", "Cabinet"}).empty());
  if (FileStorage()) {
    EXPECT_TRUE(FilesIn(SharedCabinets()).empty());
    // The computer that deleted must not keep a local copy of the shared item either.
    EXPECT_TRUE(FilesIn(hostB_ / "drive_c/ProgramData/Quillbox/Settings/Cabinets").empty());
  } else {
    EXPECT_TRUE(SharedRows("SELECT itmID FROM Items").empty());
    EXPECT_TRUE(SharedRows("SELECT dwrID FROM Drawers").empty());
  }
  // Every change to a shared item left an update notice for the other computers:
  // three users, two cabinets, one rename, two deletes (the refused one none).
  EXPECT_EQ(SuiteJson(hostA_, {"notices", "list"}).size(), 8u);
}

TEST_P(SharedItemsTest, TwoComputersAddingAtOnceGetDistinctIDs) {
  // Enough items for the two runs to overlap for a good while, so that both ask for new numbers
  // again and again.
  constexpr int kEach = 200;
  std::vector<std::string> filesA{"add", "Cabinet", "--shared"}, filesB = filesA;
  for (int n = 1; n <= kEach; ++n) {
    for (auto [files, who] : {std::pair{&filesA, "A"}, std::pair{&filesB, "B"}}) {
      const std::string name = std::string(who) + "-" + std::to_string(n);
      // All input files are written before the threads start, so the two programs compete just for
      // the shared storage. The letter in the name keeps the items of A and B apart.
      files->push_back(Input(name + ".ini", "[Cabinet]\r\nName=" + name + "\r\nPath=C:\\" + name + "\r\n"));
    }
  }
  ProcessResult resultA, resultB;
  // Each thread writes its own result, and both are read after the joins, so no lock is needed.
  std::thread a([&] { resultA = Suite(hostA_, filesA); });
  std::thread b([&] { resultB = Suite(hostB_, filesB); });
  a.join();
  b.join();
  ASSERT_EQ(resultA.exitCode, 0) << resultA.err;
  ASSERT_EQ(resultB.exitCode, 0) << resultB.err;

  // Each process printed one ID per item, and no ID twice over both.
  std::set<std::string> printed;
  for (const auto* out : {&resultA.out, &resultB.out}) {
    std::istringstream lines(*out);
    // insert reports false for a number already present, whether the same program or the other one
    // printed it. The size check below catches numbers that are missing.
    for (std::string id; std::getline(lines, id);) EXPECT_TRUE(printed.insert(id).second) << "ID given twice: " << id;
  }
  EXPECT_EQ(printed.size(), 2u * kEach);

  const json items = SuiteJson(hostA_, {"items", "Cabinet", "--shared"});
  ASSERT_EQ(items.size(), 2u * kEach);
  std::set<int> ids;
  for (const auto& item : items) ids.insert(item["id"].get<int>());
  EXPECT_EQ(ids.size(), 2u * kEach);
  // Every text intact: the record names itself and its own path, under its own ID.
  std::map<std::string, std::string> texts;
  if (FileStorage()) {
    const auto files = FilesIn(SharedCabinets());
    ASSERT_EQ(files.size(), 2u * kEach);
    for (const auto& file : files) texts[file] = ReadFile(SharedCabinets() / file);
  } else {
    // In database storage the number serves as map key and trace label. The ID line inside the
    // text is checked for file storage alone.
    const auto ids = SharedRows("SELECT itmID FROM Items");
    const auto rows = SharedRows("SELECT itmText FROM Items");
    ASSERT_EQ(rows.size(), 2u * kEach);
    for (std::size_t i = 0; i < rows.size(); ++i) texts[ids[i]] = rows[i];
  }
  std::set<std::string> names;
  for (const auto& [where, text] : texts) {
    SCOPED_TRACE(where);
    const auto nameAt = text.find("\r\nName=");
    ASSERT_NE(nameAt, std::string::npos);
    // The searched text with its line break is 7 characters long, so the name starts 7 past the
    // match and runs to the next line break.
    const std::string name = text.substr(nameAt + 7, text.find("\r\n", nameAt + 7) - nameAt - 7);
    // The line break at the end matters: without it the path of A-1 would also be found in the
    // record of A-10.
    EXPECT_NE(text.find("\r\nPath=C:\\" + name + "\r\n"), std::string::npos);
    if (FileStorage()) {
      // The prefix is 8 characters long and the number 5. Passing it through stoi drops the zeros,
      // so 00012 has to match the line ID=12.
      const std::string id = where.substr(8, 5);  // Cabinet-NNNNN.ini
      EXPECT_NE(text.find("\r\nID=" + std::to_string(std::stoi(id)) + "\r\n"), std::string::npos);
    }
    names.insert(name);
  }
  // As many different names as items: none was lost to an overwrite and none was stored twice.
  EXPECT_EQ(names.size(), 2u * kEach);
}

// The suffixes Files and Database appear in the test names, so a failure tells which storage it
// concerns.
INSTANTIATE_TEST_SUITE_P(Storage, SharedItemsTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Files" : "Database"; });

// Without a parameter, because the change marker is a file beside the item's file and has no
// counterpart to watch in the database.
class SharedFilesTest : public TwoComputersTest {};

TEST_F(SharedFilesTest, EveryWriteShowsAndRemovesTheChangeMarker) {
  const fs::path folder = ShareDir() / "Settings/Favorites";
  // A watch can be placed only on a folder that exists, so it is made before the program would
  // need it.
  fs::create_directories(folder);
  // Non-blocking, because the events are read after the program has ended. Once the queue is
  // empty, read returns an error and the loop stops; a blocking read would wait forever.
  const int fd = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(fd, 0);
  // Placed before the item is added. The marker exists for a short time only, and a look at the
  // folder afterwards would miss it.
  ASSERT_GE(inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_DELETE), 0);
  WriteFile(hostA_ / "fav.ini", "[Favorite]\r\nName=Recent\r\n");
  ASSERT_EQ(Suite(hostA_, {"add", "Favorite", "--shared", (hostA_ / "fav.ini").string()}).exitCode, 0);
  std::vector<std::string> events;
  // The bytes are read as inotify_event records, so the buffer needs their alignment.
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    for (char* p = buffer; p < buffer + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      events.push_back(std::string(e->mask & IN_CREATE ? "+" : "-") + e->name);
      // Events differ in length: a fixed head is followed by len bytes for the name, padding
      // included. A step of just the head's size would land inside the name.
      p += sizeof(inotify_event) + e->len;
    }
  }
  close(fd);
  EXPECT_NE(std::find(events.begin(), events.end(), "+Favorite-00001_Change.txt"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "-Favorite-00001_Change.txt"), events.end());
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
  // The item's file is all that remains, so neither the marker nor any temporary file stays
  // behind.
  EXPECT_EQ(left, (std::vector<std::string>{"Favorite-00001.ini"}));
}

}  // namespace
}  // namespace qb::test
