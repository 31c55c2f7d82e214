// The application databases: item rows, drawers, the Groups table, where the
// shared database is found and its cached copy.
#include <gtest/gtest.h>

#include "data/data_utils.h"
#include "db_test_host.h"

namespace qb::data {
namespace {

using test::RawDB;

// The shared folder of the suite, on the test's own C:\.
std::string SharedFolder() { return qb::test::TestPath("C:\\Shared"); }

class DBItemsTest : public test::DBHostTest {
 protected:
  // A record of the kind, named.
  static TRecRecord Item(TItemType kind, const std::string& name) {
    TRecRecord r;
    switch (kind) {
      case itCabinet: r.RecCabinet.Name = name; break;
      case itNaming: r.RecNaming.Name = name; break;
      case itUser: r.RecUser.Name = name; break;
      case itGroup: r.RecGroup.Name = name; break;
      default: ADD_FAILURE() << "no test record for this kind";
    }
    return r;
  }
  static TRecDrawer Drawer(const std::string& name, const std::string& alt2 = "", int source = 0) {
    TRecDrawer d;
    d.Name = name;
    d.AltName2 = alt2;
    d.SourceCabID = source;
    d.Path = "C:\\Cabinets\\" + name;
    d.AppID = "app";
    d.Notes = "notes";
    return d;
  }
  static std::vector<std::string> Names(const TRecDrawers& drawers) {
    std::vector<std::string> names;
    for (const auto& d : drawers) names.push_back(d.Name);
    return names;
  }
  // A shared folder holding a copy of the blank application database.
  void MakeShared() {
    core_.shared = SharedFolder();
    CopyTemplate("Application_Blank.mdb", SharedFolder() + "\\Application.mdb");
  }
};

TEST_F(DBItemsTest, ItemRowsGetTheirIDsFromTheDatabase) {
  TAppDB& db = AppDB(false);
  ASSERT_TRUE(db.CanConnect());
  TRecRecord cabinet = Item(itCabinet, "Cab");
  TRecRecord naming = Item(itNaming, "Naming");
  const int cabID = db.AddUpdateRecord(itCabinet, cabinet);
  const int namingID = db.AddUpdateRecord(itNaming, naming);
  EXPECT_GT(cabID, 0);
  EXPECT_GT(namingID, cabID);  // one numbering for the Items table
  EXPECT_EQ(cabinet.RecCabinet.ID, cabID);

  // Updating keeps the row and its ID.
  cabinet.RecCabinet.Name = "Cabinet 'One'";
  EXPECT_EQ(db.AddUpdateRecord(itCabinet, cabinet), cabID);
  const TRecRecords cabinets = db.GetRecords(itCabinet, -1);
  ASSERT_EQ(cabinets.size(), 1u);
  EXPECT_EQ(cabinets[0].RecCabinet.Name, "Cabinet 'One'");
  EXPECT_EQ(cabinets[0].RecCabinet.ID, cabID);
  {
    RawDB raw(AppDBFile());
    const std::string row = " FROM Items WHERE itmID=" + std::to_string(cabID);
    EXPECT_EQ(raw.Int("SELECT itmTypeID" + row), 1);
    EXPECT_EQ(raw.Text("SELECT itmText" + row), DataUtils().RecCabinetToText(cabinets[0].RecCabinet));
  }
  EXPECT_EQ(db.GetRecord(itNaming, namingID).RecNaming.Name, "Naming");
  EXPECT_TRUE(db.GetRecords(itCabinet, namingID).empty());  // rows are told apart by type

  // Users and groups have their own tables; their type column is not written.
  TRecRecord user = Item(itUser, "ann");
  const int userID = db.AddUpdateRecord(itUser, user);
  EXPECT_EQ(userID, 1);
  EXPECT_EQ(db.GetRecord(itUser, userID).RecUser.Name, "ann");
  EXPECT_EQ(RawDB(AppDBFile()).Int("SELECT itmTypeID FROM Users"), 0);

  db.DeleteRecord(itCabinet, cabID);
  EXPECT_TRUE(db.GetRecords(itCabinet, -1).empty());
  EXPECT_EQ(db.GetRecords(itNaming, -1).size(), 1u);
  EXPECT_EQ(db.GetRecord(itCabinet, cabID).RecCabinet, TRecCabinet{});
}

TEST_F(DBItemsTest, DrawersAreListedByTheirFilterColumn) {
  TAppDB& db = AppDB(false);
  for (const char* name : {"beta", "Alpha", "", "O'Brien", "100%_x", "1000", "charlie", "Ärger"}) {
    TRecDrawer d = Drawer(name, std::string("alt ") + name);
    EXPECT_GT(db.AddUpdateDrawer(d, 5), 0) << name;
    EXPECT_EQ(d.CabID, 5);
  }
  TRecDrawer elsewhere = Drawer("Alpha in 6");
  const int otherID = db.AddUpdateDrawer(elsewhere, 6);
  EXPECT_EQ(elsewhere.ID, otherID);

  // No filter: every named drawer of the cabinet, sorted ignoring case.
  EXPECT_EQ(Names(db.GetDrawers(5, "", 0)),
            (std::vector<std::string>{"100%_x", "1000", "Alpha", "beta", "charlie", "O'Brien", "Ärger"}));
  struct Case {
    const char* filter;
    int field;
    std::vector<std::string> names;
  } cases[] = {
      {"o'b", 0, {"O'Brien"}},                      // a quote is matched literally, case ignored
      {"100%", 0, {"100%_x"}},                      // so are the wildcard characters
      {"ä", 0, {"Ärger"}},                          // beyond ASCII
      {"x' OR '1'='1", 0, {}},
      {"alt b", 2, {"alt beta"}},                   // by an alternative name, which becomes the name
      {"alt", 1, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(db.GetDrawers(5, c.filter, c.field)), c.names) << c.filter;

  const TRecDrawers one = db.GetDrawers(5, "O'", 0);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].CabID, 5);
  EXPECT_EQ(one[0].Path, "C:\\Cabinets\\O'Brien");
  EXPECT_EQ(one[0].AppID, "app");
  EXPECT_EQ(one[0].Notes, "");  // only the listed columns are read
  EXPECT_EQ(db.GetDrawer(one[0].ID).Name, "O'Brien");
  RawDB raw(AppDBFile());
  EXPECT_EQ(raw.Int("SELECT count(*) FROM Drawers"), 9);
}

TEST_F(DBItemsTest, ADrawerStandingForAnotherIsListedAsThatOne) {
  TAppDB& db = AppDB(false);
  TRecDrawer source = Drawer("Source");
  const int sourceID = db.AddUpdateDrawer(source, 6);
  TRecDrawer link = Drawer("a link", "", sourceID);
  TRecDrawer dangling = Drawer("b dangling", "", 9999);
  TRecDrawer own = Drawer("c own");
  db.AddUpdateDrawer(link, 5);
  db.AddUpdateDrawer(dangling, 5);
  db.AddUpdateDrawer(own, 5);
  const TRecDrawers drawers = db.GetDrawers(5, "", 0);
  ASSERT_EQ(drawers.size(), 2u);
  EXPECT_EQ(drawers[0].ID, sourceID);
  EXPECT_EQ(drawers[0].Name, "Source");
  EXPECT_EQ(drawers[0].CabID, 6);
  EXPECT_EQ(drawers[1].Name, "c own");

  db.DeleteDrawers(5);
  EXPECT_TRUE(db.GetDrawers(5, "", 0).empty());
  EXPECT_EQ(db.GetDrawers(6, "", 0).size(), 1u);
  db.DeleteDrawer(sourceID);
  EXPECT_TRUE(db.GetDrawers(6, "", 0).empty());
}

TEST_F(DBItemsTest, TheSharedDatabaseIsFoundOrLeftAlone) {
  struct Case {
    const char* name;
    const char* exe;
    bool sharedFolder;     // the configured shared folder exists
    bool sharedFile;       // ... with its database
    bool cachedCopy;       // a cached copy exists locally
    bool disabled;
    std::string path;      // where the shared database is found ("" none)
    bool cached;
  } cases[] = {
      {"none configured", "QbLog.exe", false, false, false, false, "", false},
      {"folder without database", "QbLog.exe", true, false, false, false, "", false},
      {"administration tool makes it", "QuillboxAdmin.exe", true, false, false, false, SharedFolder() + "\\Application.mdb", false},
      {"in the shared folder", "QbLog.exe", true, true, true, false, SharedFolder() + "\\Application.mdb", false},
      {"unreachable: the cached copy", "QbLog.exe", false, false, true, false, "<cached>", true},
      {"unreachable, no copy", "QbLog.exe", false, false, false, false, "", false},
      {"unreachable in the administration tool", "QuillboxAdmin.exe", false, false, true, false, "", false},
      {"sharing disabled", "QbLog.exe", true, true, false, true, "", false},
  };
  for (const auto& c : cases) {
    ResetDatabases();
    std::filesystem::remove_all(HostOf(SharedFolder() + "\\x").parent_path());
    std::filesystem::remove_all(HostOf(DataRoot() + "\\Shared\\x").parent_path());
    RunAs(c.exe);
    core_.shared = c.name == std::string("none configured") ? "" : SharedFolder();
    core_.disabled = c.disabled;
    core_.SetIsSharedCached(!c.cached);
    if (c.sharedFolder) std::filesystem::create_directories(HostOf(SharedFolder() + "\\x").parent_path());
    if (c.sharedFile) CopyTemplate("Application_Blank.mdb", SharedFolder() + "\\Application.mdb");
    if (c.cachedCopy) CopyTemplate("Application_Blank.mdb", DataRoot() + "\\Shared\\Application.mdb");
    const std::string expected = c.path == "<cached>" ? DataRoot() + "\\Shared\\Application.mdb" : c.path;

    TAppDB& shared = AppDB(true);
    EXPECT_FALSE(AppDB(false).Shared()) << c.name;
    EXPECT_EQ(shared.DBPath(), expected) << c.name;
    EXPECT_EQ(shared.CanConnect(), !expected.empty()) << c.name;
    EXPECT_EQ(core_.IsSharedCached(), c.cached) << c.name;
    if (c.sharedFolder && !c.sharedFile) {
      EXPECT_EQ(std::filesystem::exists(HostOf(SharedFolder() + "\\Application.mdb")), !expected.empty())
          << c.name;
    }
  }
}

TEST_F(DBItemsTest, GroupsAreRenumberedOnlyInTheSharedDatabase) {
  MakeShared();
  for (bool shared : {false, true}) {
    TAppDB& db = AppDB(shared);
    ASSERT_TRUE(db.CanConnect());
    EXPECT_TRUE(db.GroupsIsAutoNumber());
    for (const char* name : {"one", "two", "three"}) {
      TRecRecord g = Item(itGroup, name);
      db.AddUpdateRecord(itGroup, g);
    }
    db.GroupsClean();
    const TRecRecords left = db.GetRecords(itGroup, -1);
    EXPECT_EQ(left.size(), shared ? 0u : 3u);
    TRecRecord next = Item(itGroup, "four");
    EXPECT_EQ(db.AddUpdateRecord(itGroup, next), shared ? 1 : 4);
  }
}

TEST_F(DBItemsTest, GroupsCleanRestoresTheAutoNumber) {
  MakeShared();
  {
    RawDB raw(HostOf(SharedFolder() + "\\Application.mdb"));
    raw.Exec("DROP TABLE Groups");
    raw.Exec("CREATE TABLE Groups (itmID INTEGER NOT NULL, itmTypeID INTEGER, itmStatusID INTEGER, "
             "itmTagID INTEGER, itmName TEXT, itmText TEXT, itmTextEx TEXT)");
    raw.Exec("INSERT INTO Groups (itmID, itmName) VALUES (7, 'seven'), (9, 'nine')");
  }
  TAppDB& db = AppDB(true);
  EXPECT_FALSE(db.GroupsIsAutoNumber());
  EXPECT_EQ(db.GetRecords(itGroup, -1).size(), 2u);
  db.GroupsClean();
  EXPECT_TRUE(db.GroupsIsAutoNumber());
  EXPECT_TRUE(db.GetRecords(itGroup, -1).empty());
  TRecRecord g = Item(itGroup, "first");
  EXPECT_EQ(db.AddUpdateRecord(itGroup, g), 1);
}

TEST_F(DBItemsTest, TheCachedCopyHoldsTheSharedRows) {
  MakeShared();
  TAppDB& shared = AppDB(true);
  ASSERT_TRUE(shared.CanConnect());
  TRecRecord cabinet = Item(itCabinet, "Shared cabinet");
  TRecRecord user = Item(itUser, "ann");
  TRecRecord group = Item(itGroup, "staff");
  TRecDrawer drawer = Drawer("Inbox");
  shared.AddUpdateRecord(itCabinet, cabinet);
  shared.AddUpdateRecord(itUser, user);
  shared.AddUpdateRecord(itGroup, group);
  shared.AddUpdateDrawer(drawer, cabinet.RecCabinet.ID);
  shared.AddUpdateSettingsRecordEx(0, itADMData, "[ADMData]", "");

  const auto cachedFile = HostOf(DataRoot() + "\\Shared\\Application.mdb");
  // The copy is only refreshed from the real shared database.
  core_.SetIsSharedCached(true);
  shared.UpdateCachedDB();
  EXPECT_FALSE(std::filesystem::exists(cachedFile));
  core_.SetIsSharedCached(false);
  AppDB(false).UpdateCachedDB();
  EXPECT_FALSE(std::filesystem::exists(cachedFile));

  for (int round = 0; round < 2; ++round) {  // a second refresh replaces the copy
    shared.UpdateCachedDB();
    ASSERT_TRUE(std::filesystem::exists(cachedFile));
    RawDB raw(cachedFile);
    for (const char* table : {"Items", "Users", "Groups", "Drawers", "Settings"})
      EXPECT_EQ(raw.Int(std::string("SELECT count(*) FROM ") + table), 1) << table;
    EXPECT_EQ(raw.Text("SELECT dwrName FROM Drawers"), "Inbox");
    EXPECT_EQ(raw.Int("SELECT itmID FROM Items"), cabinet.RecCabinet.ID);
  }
  // The shared database works on afterwards.
  EXPECT_EQ(shared.GetRecords(itCabinet, -1).size(), 1u);
}

TEST_F(DBItemsTest, ChangesCloseTheSharedConnection) {
  MakeShared();
  core_.initializing = true;  // connections stay open between uses
  TAppDB& shared = AppDB(true);
  TAppDB& local = AppDB(false);
  ASSERT_TRUE(shared.Cn()->Connected());
  ASSERT_TRUE(local.Cn()->Connected());
  TRecRecord a = Item(itCabinet, "a"), b = Item(itCabinet, "b");
  shared.AddUpdateRecord(itCabinet, a);
  local.AddUpdateRecord(itCabinet, b);
  EXPECT_FALSE(shared.Cn()->Connected());
  EXPECT_TRUE(local.Cn()->Connected());
  EXPECT_TRUE(shared.CanConnect());
  EXPECT_EQ(shared.GetRecords(itCabinet, -1).size(), 1u);  // the next use reconnects
}

TEST_F(DBItemsTest, NothingHappensWithoutAConnection) {
  core_.shared = SharedFolder();  // configured, but the folder does not exist
  TAppDB& shared = AppDB(true);
  ASSERT_FALSE(shared.CanConnect());
  TRecRecord r = Item(itCabinet, "x");
  EXPECT_EQ(shared.AddUpdateRecord(itCabinet, r), 0);
  EXPECT_EQ(r.RecCabinet.ID, 0);
  EXPECT_TRUE(shared.GetRecords(itCabinet, -1).empty());
  EXPECT_TRUE(shared.GetDrawers(1, "", 0).empty());
  EXPECT_FALSE(shared.GroupsIsAutoNumber());
  shared.DeleteRecord(itCabinet, 1);
  shared.UpdateCachedDB();
  EXPECT_FALSE(std::filesystem::exists(HostOf(DataRoot() + "\\Shared\\Application.mdb")));
}

}  // namespace
}  // namespace qb::data
