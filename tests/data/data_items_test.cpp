// Data items and item lists: where items are kept, loading both areas,
// admission by group, storing, renaming, deleting and sharing, redo and IDs,
// list settings, in file and in database storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/data_items.h"
#include "data/data_utils.h"
#include "data/settings_store.h"
#include "db_test_host.h"
#include "folder_watch.h"
#include "platform/emulated/host.h"
#include "platform/sysinfo.h"
#include "record_text_test_util.h"
#include "suite/log_files.h"
#include "suite/suite_env.h"
#include "utils/damaged_files.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/strings.h"

namespace qb::data {
namespace {

namespace fs = std::filesystem;
using test::RawDB;

// The shared folder of the suite, on the test's own C:\.
std::string SharedFolder() { return qb::test::TestPath("C:\\Shared"); }

using TCabinetItem = TDataItemOf<TRecCabinet>;
using TFavoriteItem = TDataItemOf<TRecFavorite>;

// Fixture for lists in file storage. SetUp lays out a shared folder next to the user's own
// settings folder, and the static helpers write files behind a list's back, build items that no
// list holds yet, and read names back in list order.
class DataItemsTest : public test::DBHostTest {
 protected:
  void SetUp() override {
    DBHostTest::SetUp();
    core_.shared = SharedFolder();
    // create_directories makes every missing parent, so asking for the subfolder x brings the
    // shared folder itself into being. It has to exist, as a configured folder that is missing
    // sends the lists to the local copy instead.
    fs::create_directories(HostOf(SharedFolder() + "\\x"));
    CopyTemplate("Application_Blank.mdb", SharedFolder() + "\\Application.mdb");
    // File storage is switched on here for every test of this fixture; the database fixture below
    // switches it off again after this SetUp has run.
    SetFileStoreMode(true);
  }

  static std::string LocalDir(const std::string& kindFolder) { return suite::GetSettingsDir() + "\\" + kindFolder; }
  static std::string SharedDir(const std::string& kindFolder) {
    return SharedFolder() + "\\Settings\\" + kindFolder;
  }
  static fs::path HostFile(const std::string& windowsPath) { return qb::test::FsPath(windowsPath); }
  // The error_code overload makes a missing folder read as an empty one instead of throwing, so an
  // empty result does not prove that the folder exists. The names are sorted because a directory
  // is walked in no fixed order.
  static std::vector<std::string> FileNames(const std::string& windowsFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(qb::test::FsPath(windowsFolder), ec))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A data file as another program (or another computer) wrote it.
  static void PutFile(const std::string& windowsPath, const std::string& text) {
    // The text goes straight to disk, past any list already in memory, so a list learns of it only
    // by looking at the folder.
    qb::test::WriteFile(HostOf(windowsPath), text);
  }
  // Local 1 to 3 and Shared 2 (ID 10002), for the tests of a list's settings.
  static void PutThreeLocalCabinetsAndOneShared() {
    // Puts the user in group 1 alone. The cabinets written here have TagID 0, which excludes no
    // group, so all four are admitted.
    CurrentGroupIDs() = {1};
    // The four fixed zeros give the five digits of a data file's name only while n has one digit.
    for (int n = 1; n <= 3; ++n) PutFile(LocalDir("Cabinets") + "\\Cabinet-0000" + std::to_string(n) + ".ini",
                                         CabinetText(n, "Local " + std::to_string(n)));
    PutFile(SharedDir("Cabinets") + "\\Cabinet-00002.ini", CabinetText(2, "Shared 2"));
  }
  // The path is made from the name, so a test can tell from it that a whole record moved, not just
  // its name and ID. The order and length of the lines matter too: one test cuts this text at a
  // fixed byte.
  static std::string CabinetText(int id, const std::string& name, int tag = 0) {
    return "[Cabinet]\r\nID=" + std::to_string(id) + "\r\nStatusID=0\r\nTagID=" + std::to_string(tag) +
           "\r\nName=" + name + "\r\nPath=C:\\" + name + "\r\n";
  }
  // Gives the visible items in list order. Local items shadowed by a shared one of the same name
  // are not among them; those are reached through TempItems.
  static std::vector<std::string> Names(const TDataItems& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Items(i)->Name());
    return names;
  }
  // The item knows the list as its owner, which its accessors need, but is not in it yet and has
  // no ID of its own. Ownership passes to the list when the caller hands the pointer to
  // AddUpdateItem, LoadItem or ShareItem.
  static std::unique_ptr<TCabinetItem> NewCabinet(TDataItems& list, const std::string& name, bool shared) {
    auto item = std::make_unique<TCabinetItem>(&list);
    item->Data().Name = name;
    item->Data().Path = "C:\\" + name;
    item->SetShared(shared);
    return item;
  }
};

// --- Where items are kept

TEST_F(DataItemsTest, SettingsFoldersOfTheAreas) {
  TDataItems list(itCabinet);
  EXPECT_EQ(list.GetSettingsDir(false, false), LocalDir("Cabinets"));
  EXPECT_EQ(list.GetSettingsDir(true, false), SharedDir("Cabinets"));
  EXPECT_EQ(list.GetItemsFileName(), LocalDir("Cabinets") + "\\User-Cabinets.txt");
  // No import folder yet; then the plain one, else the one below Settings.
  EXPECT_EQ(list.GetSettingsDir(false, true), "");
  const std::string import = suite::GetDataRoot() + "\\Import";
  fs::create_directories(HostFile(import + "\\Settings\\Cabinets"));
  EXPECT_EQ(list.GetSettingsDir(false, true), import + "\\Settings\\Cabinets");
  fs::create_directories(HostFile(import + "\\Cabinets"));
  EXPECT_EQ(list.GetSettingsDir(false, true), import + "\\Cabinets");

  // Two ways of having no shared area, the switch and a folder name of blanks, both give an empty
  // path rather than the local copy used further down.
  core_.disabled = true;
  EXPECT_EQ(list.GetSettingsDir(true, false), "");
  core_.disabled = false;
  core_.shared = "  ";
  EXPECT_EQ(list.GetSettingsDir(true, false), "");
  // Configured but not there: the local copy of the shared settings, and the
  // shared data counts as cached; not in the administration tool.
  core_.shared = qb::test::TestPath("C:\\Gone");
  // Asked before the folder is looked up, the answer is still no. The GetSettingsDir call that
  // follows finds the folder gone and turns it to yes, so the order of these three checks matters.
  EXPECT_FALSE(core_.IsSharedCached());
  EXPECT_EQ(list.GetSettingsDir(true, false), suite::GetDataRoot() + "\\Shared\\Settings\\Cabinets");
  EXPECT_TRUE(core_.IsSharedCached());
  RunAs("QuillboxAdmin.exe");
  EXPECT_EQ(list.GetSettingsDir(true, false), "");
}

TEST_F(DataItemsTest, FileNamesOfAnItem) {
  TDataItems list(itCabinet);
  auto cabinet = NewCabinet(list, "Docs", true);
  // The data file carries the plain ID, as each area has its own folder. The user's own settings
  // for both areas lie in one local folder, so that file name takes IDEx, which adds 10000 for a
  // shared item: 7 becomes 10007 and cannot meet local item 7.
  cabinet->SetID(7);
  EXPECT_EQ(cabinet->IDEx(), 10007);
  EXPECT_EQ(cabinet->GetDataFileName(), SharedDir("Cabinets") + "\\Cabinet-00007.ini");
  EXPECT_EQ(cabinet->GetUserDataFileName(), LocalDir("Cabinets") + "\\User-Cabinet-10007.txt");
  cabinet->SetShared(false);
  EXPECT_EQ(cabinet->GetDataFileName(), LocalDir("Cabinets") + "\\Cabinet-00007.ini");
  EXPECT_EQ(cabinet->IDEx(), 7);
  TCabinetItem orphan(nullptr);
  // The ID is written into the record directly, past the accessors. ID() goes by way of the owner
  // and so answers 0 although the record holds 3.
  orphan.Data().ID = 3;
  EXPECT_EQ(orphan.ID(), 0) << "without an owner the item reads nothing";
  EXPECT_EQ(orphan.GetDataFileName(), "");
  EXPECT_EQ(orphan.GetUserDataFileName(), "");
  // A record of another kind than the list's is not read as the list's.
  TDataItems favorites(itFavorite);
  TCabinetItem stray(&favorites);
  stray.Data().Name = "x";
  EXPECT_EQ(stray.Name(), "");
  // The setter is held back in the same way as the getter: with a record of the wrong kind it
  // changes nothing, and the name stays x.
  stray.SetName("y");
  EXPECT_EQ(stray.Data().Name, "x");
}

// --- IDs, names and group tags

TEST_F(DataItemsTest, IDsNamesAndLookups) {
  TDataItems list(itCabinet);
  // Local IDs 1, 2, 4 and 7 leave gaps at 3, 5 and 6, and ID 7 is used in both areas. The lookups
  // below depend on exactly these numbers.
  for (auto [id, name, shared] : {std::tuple{1, "Scan", false}, std::tuple{2, "Scan_1", false},
                                  std::tuple{4, "Four", false}, std::tuple{7, "Shared seven", true},
                                  std::tuple{7, "Local seven", false}}) {
    auto item = NewCabinet(list, name, shared);
    item->SetID(id);
    list.LoadItem(std::move(item));
  }
  // Each try adds its suffix to the name the last try ended with: Scan is taken, Scan_1 is taken
  // as well, so the next one is Scan_1_2 and not Scan_2. Case is ignored in the comparison but
  // kept in the result, as the next line shows.
  EXPECT_EQ(list.GetNextName("Scan"), "Scan_1_2");
  EXPECT_EQ(list.GetNextName("scan_1"), "scan_1_1");
  EXPECT_EQ(list.GetNextName("New"), "New");
  // With true as the second argument the smallest gap is taken: 3 for the local IDs 1, 2, 4, 7,
  // and 1 for the shared area, which holds just 7. With false it is one above the highest, 8 in
  // both areas.
  EXPECT_EQ(list.GetNextID(false, true), 3);
  EXPECT_EQ(list.GetNextID(false, false), 8);
  EXPECT_EQ(list.GetNextID(true, true), 1);
  EXPECT_EQ(list.GetNextID(true, false), 8);

  // Without the shared flag the number is read as an IDEx, so 10007 is shared item 7 and 7 is the
  // local one. With the flag it is a plain ID within the shared area, where 4 finds nothing
  // although a local item has it.
  EXPECT_EQ(list.GetItemFromID(10007, false)->Name(), "Shared seven");
  EXPECT_EQ(list.GetItemFromID(7, false)->Name(), "Local seven");
  EXPECT_EQ(list.GetItemFromID(7, true)->Name(), "Shared seven");
  EXPECT_EQ(list.GetItemFromID(4, true), nullptr);
  // Zero and negative numbers belong to no item and give null, so a caller may look up an unset ID
  // and test the result.
  EXPECT_EQ(list.GetItemFromID(0, false), nullptr);
  EXPECT_EQ(list.GetItemFromID(-3, false), nullptr);
  EXPECT_EQ(list.GetItemNameFromID(10007), "Shared seven");
  EXPECT_EQ(list.GetSharedItemNameFromID(7), "Shared seven");
  // Lookups by name ignore case, and an unknown name gives 0, which is no item's ID.
  EXPECT_EQ(list.GetItemID("FOUR"), 4);
  EXPECT_EQ(list.GetItemID("none"), 0);
  EXPECT_TRUE(list.NameExists("scan"));
  EXPECT_TRUE(list.SharedNameExists("shared SEVEN"));
  EXPECT_FALSE(list.SharedNameExists("Four"));
  EXPECT_EQ(list.GetSharedItemID("Shared seven"), 7);
  EXPECT_EQ(list.GetItem(99), nullptr);
  EXPECT_EQ(list.GetItem(-1), nullptr);
}

TEST_F(DataItemsTest, GroupTags) {
  TDataItems favorites(itFavorite);
  TFavoriteItem f(&favorites);
  // Group n is bit n - 1 of the mask: group 1 sets bit 0 and group 3 sets bit 2, together 0b101.
  // Group 33 would need a bit the mask does not have.
  f.SetTagID(1, 1);
  f.SetTagID(3, 1);
  f.SetTagID(33, 1);  // beyond the mask: nothing
  EXPECT_EQ(f.TagID(), 0b101);
  EXPECT_TRUE(f.IsExcluded(1));
  EXPECT_FALSE(f.IsExcluded(2));
  // A group beyond the mask cannot be excluded, so the answer is no rather than a shift out of
  // range.
  EXPECT_FALSE(f.IsExcluded(40));
  // One group that is not excluded is enough. Groups 1 and 3 are both excluded, so nothing is
  // left; in {1, 2} group 2 lets the item through; an empty list has no group that could.
  EXPECT_FALSE(f.CanShare({1, 3}));
  EXPECT_TRUE(f.CanShare({1, 2}));
  EXPECT_FALSE(f.CanShare({}));
  f.SetTagID(1, 0);
  EXPECT_EQ(f.TagID(), 0b100);

  TUsers users(true);
  TUser u(&users);
  // With one argument SetTagID replaces the whole mask. Bits 1 and 4 stand for groups 2 and 5, and
  // for a user a set bit means membership, the reverse of what it means for other items.
  u.SetTagID(0b10010);  // groups 2 and 5
  EXPECT_FALSE(u.IsExcluded(2));
  EXPECT_TRUE(u.IsExcluded(3)) << "a user is excluded from the groups it is not in";
}

// --- Loading, admission and the two areas

TEST_F(DataItemsTest, SharedItemsAreSeenByTheGroupsTheyAreNotExcludedFrom) {
  // Users: the current one in group 2 only; group 1 excludes nobody by default.
  const std::string me = platform::GetUserName();
  // TagID=3 has bits 0 and 1 set, which puts the user in groups 1 and 2.
  PutFile(SharedDir("Users") + "\\User-00001.ini", "[User]\r\nID=1\r\nTagID=3\r\nName=" + me + "\r\n");
  // Tag 1 excludes group 1, but the user is also in group 2 and still sees the item. Tag 3 on the
  // next one excludes both of the user's groups. The third has no TagID line and excludes nobody.
  PutFile(SharedDir("Favorites") + "\\Favorite-00001.ini", "[Favorite]\r\nID=1\r\nTagID=1\r\nName=Not for all\r\n");
  PutFile(SharedDir("Favorites") + "\\Favorite-00002.ini", "[Favorite]\r\nID=2\r\nTagID=3\r\nName=Nobody\r\n");
  PutFile(SharedDir("Favorites") + "\\Favorite-00003.ini", "[Favorite]\r\nID=3\r\nName=Everyone\r\n");
  TDataItems list(itFavorite);
  list.LoadItems(ItemFactory<TFavoriteItem>());
  EXPECT_EQ(CurrentGroupIDs(), (TGroupIDArray{1, 2})) << "loading shared items loads the users first";
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Everyone", "Not for all"}));
  // Invisible items are not touched.
  EXPECT_TRUE(fs::exists(HostFile(SharedDir("Favorites") + "\\Favorite-00002.ini")));

  // A user only in "All Users" does not see what is excluded from it.
  CurrentGroupIDs() = {1};
  list.LoadItems(ItemFactory<TFavoriteItem>());
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Everyone"}));
}

TEST_F(DataItemsTest, UsersAndTheirGroups) {
  const std::string me = platform::GetUserName();
  // 18 is 0b10010, that is groups 2 and 5. Group 1 is not in the mask, yet GetGroupIDs puts it in
  // front for everyone, even for a name without a user record.
  PutFile(SharedDir("Users") + "\\User-00001.ini", "[User]\r\nID=1\r\nTagID=18\r\nName=" + me + "\r\n");
  TUsers& users = Users();
  EXPECT_EQ(users.GetGroupIDs(me), (TGroupIDArray{1, 2, 5}));
  EXPECT_EQ(users.GetGroupIDs("stranger"), (TGroupIDArray{1}));
  // Nothing here sets the current groups: the first call of Users() loads the list and fills them
  // for the user who is logged on. Of 1, 2 and 5 the last one, 5, serves as the single current
  // group.
  EXPECT_EQ(CurrentGroupIDs(), (TGroupIDArray{1, 2, 5}));
  EXPECT_EQ(CurrentGroupID(), 5);
  // AddUser takes one group and adds group 1 by itself: bits 0 and 2 make 0b101. The new user is
  // shared, is stored at once and gets ID 2, since 1 is taken.
  TUser* bob = users.AddUser("bob", 3);
  ASSERT_NE(bob, nullptr);
  EXPECT_TRUE(bob->Shared());
  EXPECT_EQ(bob->TagID(), 0b101);
  EXPECT_EQ(bob->ID(), 2);
  EXPECT_TRUE(fs::exists(HostFile(SharedDir("Users") + "\\User-00002.ini")));
  EXPECT_EQ(users.GetGroupIDs("BOB"), (TGroupIDArray{1, 3}));
}

TEST_F(DataItemsTest, AShadowedItemComesBackWhenTheSharedOneGoes) {
  CurrentGroupIDs() = {1};
  PutFile(SharedDir("Cabinets") + "\\Cabinet-00001.ini", CabinetText(1, "Docs"));
  PutFile(LocalDir("Cabinets") + "\\Cabinet-00001.ini", CabinetText(1, "Apps"));
  // This name differs from the shared cabinet's in case alone, which is enough for a clash. The
  // shared item wins the place in the list, and the local one waits among the temporary items.
  PutFile(LocalDir("Cabinets") + "\\Cabinet-00002.ini", CabinetText(2, "docs"));
  PutFile(LocalDir("Cabinets") + "\\Cabinet-00003.ini", CabinetText(3, "Zoo"));
  TDataItems list(itCabinet);
  list.LoadItems(ItemFactory<TCabinetItem>());
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Apps", "Docs", "Zoo"}));
  ASSERT_EQ(list.TempCount(), 1);
  EXPECT_EQ(list.TempItems(0)->Name(), "docs");
  EXPECT_TRUE(list.GetItem("DOCS")->Shared());
  // Deleting the shared item removes its file and brings the waiting local item back to its place
  // in name order. The local file is not touched at any point.
  list.DeleteItem(list.GetItem("Docs"));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Apps", "docs", "Zoo"}));
  EXPECT_FALSE(list.GetItem("docs")->Shared());
  EXPECT_EQ(list.TempCount(), 0);
  EXPECT_FALSE(fs::exists(HostFile(SharedDir("Cabinets") + "\\Cabinet-00001.ini")));
  EXPECT_TRUE(fs::exists(HostFile(LocalDir("Cabinets") + "\\Cabinet-00002.ini")));
}

TEST_F(DataItemsTest, ProblemFilesAreWrittenAgainUnderAFreshID) {
  CurrentGroupIDs() = {1};
  const std::string dir = LocalDir("Cabinets");
  PutFile(dir + "\\Cabinet-00001.ini", CabinetText(1, "One"));
  // Each of the next four files breaks the link between file name and ID in its own way: the text
  // names another number, it has none, the number lies above the local range, or the file name
  // holds no number at all.
  PutFile(dir + "\\Cabinet-00003.ini", CabinetText(5, "Says five"));
  PutFile(dir + "\\Cabinet-00004.ini", CabinetText(0, "No ID"));
  PutFile(dir + "\\Cabinet-00006.ini", CabinetText(10006, "Too high"));
  PutFile(dir + "\\Odd name.ini", CabinetText(6, "Odd"));
  TDataItems list(itCabinet);
  list.LoadItems(ItemFactory<TCabinetItem>());
  ASSERT_EQ(list.Count(), 5);
  // Each gets the smallest free ID in list order (name order here), and its
  // old file goes. "Odd" would take 3, but Cabinet-00003.ini still holds
  // "Says five": writing there would lose it, so "Odd" takes the next ID and
  // "Says five" then gets 3, its own file.
  std::map<std::string, int> ids;
  for (int i = 0; i < list.Count(); ++i) {
    // The item's ID after the load is the one its file now carries; the old numbers survive only
    // in the texts written above.
    ids[list.Items(i)->Name()] = list.Items(i)->ID();
    EXPECT_EQ(list.Items(i)->FileName(), "") << "cleared after the load";
  }
  EXPECT_EQ(ids["One"], 1);
  EXPECT_EQ(ids["No ID"], 2);
  // Number 4 is free by now because "No ID", which comes earlier in name order, has already moved
  // from Cabinet-00004.ini to 2. The order in which items are redone therefore decides who gets
  // which number.
  EXPECT_EQ(ids["Odd"], 4);
  EXPECT_EQ(ids["Says five"], 3);
  // With 1 to 4 given out, 5 is the next free one, and the old Cabinet-00006.ini goes.
  EXPECT_EQ(ids["Too high"], 5);
  EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"Cabinet-00001.ini", "Cabinet-00002.ini", "Cabinet-00003.ini",
                                                      "Cabinet-00004.ini", "Cabinet-00005.ini"}));
  for (const auto& [name, id] : ids) {
    TRecCabinet r;
    std::string text;
    // The file is found by the new ID and must hold that same ID inside, together with the old
    // name and path.
    ASSERT_TRUE(utils::LoadTextFile(dir + "\\Cabinet-0000" + std::to_string(id) + ".ini", text));
    DataUtils().TextToRecCabinet(text, r, true);
    EXPECT_EQ(r.Name, name);
    EXPECT_EQ(r.ID, id);
    EXPECT_EQ(r.Path, "C:\\" + name) << "the rest of the record travels along";
  }
  // A second load finds nothing to redo.
  list.LoadItems(ItemFactory<TCabinetItem>());
  EXPECT_EQ(FileNames(dir).size(), 5u);
}

TEST_F(DataItemsTest, AnAreaWithEveryIDTakenLeavesItsProblemFilesAsTheyAre) {
  CurrentGroupIDs() = {1};
  const std::string dir = LocalDir("Cabinets");
  const fs::path host = HostOf(dir + "\\x").parent_path();
  fs::create_directories(host);
  // One file for each number a local item may have, 1 to 10000, so that looking for a free one
  // finds nothing.
  for (int n = 1; n <= kSharedIDOffset; ++n)
    qb::test::WriteFile(host / ("Cabinet-" + utils::ZeroPad(n, 5) + ".ini"), CabinetText(n, "C" + std::to_string(n)));
  // Numbers above the offset name shared items: no local file may keep them,
  // and no free number is left to give them.
  PutFile(dir + "\\Cabinet-10001.ini", CabinetText(10001, "High one"));
  PutFile(dir + "\\Cabinet-10002.ini", CabinetText(10002, "High two"));
  PutFile(dir + "\\Misnamed.ini", CabinetText(10003, "High three"));
  TDataItems list(itCabinet);
  list.LoadItems(ItemFactory<TCabinetItem>());
  // The three problem items are still loaded and usable under the numbers in their texts; what
  // they do not get is a new file.
  ASSERT_EQ(list.Count(), kSharedIDOffset + 3);
  EXPECT_EQ(list.GetItem("High one")->ID(), 10001);
  EXPECT_EQ(list.GetItem("High two")->ID(), 10002);
  EXPECT_EQ(list.GetItem("High three")->ID(), 10003);
  EXPECT_EQ(FileNames(dir).size(), static_cast<std::size_t>(kSharedIDOffset + 3)) << "no file deleted or added";
  // The bytes are compared, not just the names, because rewriting a file in place would leave the
  // folder's listing unchanged.
  EXPECT_EQ(qb::test::ReadFile(HostFile(dir + "\\Cabinet-10002.ini")), CabinetText(10002, "High two"));
  EXPECT_EQ(qb::test::ReadFile(HostFile(dir + "\\Misnamed.ini")), CabinetText(10003, "High three"));
  EXPECT_EQ(qb::test::ReadFile(HostFile(dir + "\\Cabinet-10000.ini")), CabinetText(10000, "C10000"));

  // Once a number is free, the first problem file in list order takes it
  // and the others still wait.
  fs::remove(host / "Cabinet-00007.ini");
  list.LoadItems(ItemFactory<TCabinetItem>());
  EXPECT_EQ(list.GetItem("High one")->ID(), 7);
  TRecCabinet moved;
  DataUtils().TextToRecCabinet(qb::test::ReadFile(HostFile(dir + "\\Cabinet-00007.ini")), moved, true);
  EXPECT_EQ(moved.Name, "High one");
  EXPECT_EQ(moved.ID, 7);
  // The old file goes only for the item that was moved. Number 10001 falls free with it, but it
  // lies above the local range and is no use to the other two, which stay as they are.
  EXPECT_FALSE(fs::exists(HostFile(dir + "\\Cabinet-10001.ini")));
  EXPECT_EQ(qb::test::ReadFile(HostFile(dir + "\\Cabinet-10002.ini")), CabinetText(10002, "High two"));
  EXPECT_TRUE(fs::exists(HostFile(dir + "\\Misnamed.ini")));
}

TEST_F(DataItemsTest, BadFilesAreSkippedAndKept) {
  CurrentGroupIDs() = {1};
  const std::string dir = LocalDir("Cabinets");
  PutFile(dir + "\\Cabinet-00001.ini", CabinetText(1, "Good"));
  // An empty file, which must be told apart from one whose record lacks something: each case below
  // has its own message.
  PutFile(dir + "\\Cabinet-00002.ini", "");
  // The text breaks off inside the TagID line, before any name, and an item without a name cannot
  // be listed.
  PutFile(dir + "\\Cabinet-00003.ini", "[Cabinet]\r\nID=3\r\nStatusID=0\r\nTa");
  // The length has to be given. The literal begins with a zero byte, and without a length the
  // string would end there and be empty, leaving just the Name line after it.
  PutFile(dir + "\\Cabinet-00004.ini", std::string("\x00\x01\xFF\xFE[Cab\x00inet]\x9C\x80", 12) + "Name=x");
  PutFile(dir + "\\Cabinet-00005.ini", "[Naming]\r\nID=5\r\nName=Wrong kind\r\n");
  // The first 54 bytes reach to the end of the name line: 11 for the section, 6 for the ID, 12 for
  // the status, 9 for the tag and 16 for the name. Cut at 60, the text ends in "Path=C".
  PutFile(dir + "\\Cabinet-00006.ini", CabinetText(6, "Also good").substr(0, 60));  // cut after the name
  const auto before = FileNames(dir);
  TDataItems list(itCabinet);
  list.LoadItems(ItemFactory<TCabinetItem>());
  // The cut record counts as good because its name and ID are complete; a broken path alone does
  // not make a file damaged.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Also good", "Good"}));
  EXPECT_EQ(list.GetItem("Also good")->ID(), 6);
  EXPECT_EQ(FileNames(dir), before) << "nothing deleted, nothing rewritten";
  EXPECT_EQ(qb::test::ReadFile(HostFile(dir + "\\Cabinet-00002.ini")), "");
  // Each file that did not read is reported by name, with what is wrong.
  std::map<std::string, std::string> reported;
  // Keyed by bare file name, so that the comparison does not depend on where the test's folders
  // lie.
  for (const auto& d : utils::DamagedFiles()) reported[utils::ExtractFileName(d.fileName)] = d.problem;
  EXPECT_EQ(reported, (std::map<std::string, std::string>{{"Cabinet-00002.ini", "the file is empty"},
                                                          {"Cabinet-00003.ini", "the record has no name"},
                                                          {"Cabinet-00004.ini", "bytes that are not text"},
                                                          {"Cabinet-00005.ini", "no [Cabinet] section"}}));
  // Mended, it loads and is no longer reported.
  PutFile(dir + "\\Cabinet-00002.ini", CabinetText(2, "Mended"));
  list.LoadItems(ItemFactory<TCabinetItem>());
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Also good", "Good", "Mended"}));
  EXPECT_FALSE(utils::IsDamagedFile(dir + "\\Cabinet-00002.ini"));
  // The three files not mended are still reported after the second load, once each.
  EXPECT_EQ(utils::DamagedFiles().size(), 3u);
}

TEST_F(DataItemsTest, ImportsComeInUnderFreeNamesAndIDs) {
  CurrentGroupIDs() = {1};
  PutFile(LocalDir("Cabinets") + "\\Cabinet-00001.ini", CabinetText(1, "Docs"));
  const std::string import = suite::GetDataRoot() + "\\Import\\Cabinets";
  PutFile(import + "\\Cabinet-00001.ini", CabinetText(1, "Docs"));
  PutFile(import + "\\Cabinet-00009.ini", CabinetText(9, "New"));
  TDataItems list(itCabinet);
  // The local items are loaded first, so that the import sees which names and IDs are taken.
  // Importing adds to the list and does not replace it.
  list.LoadItems(ItemFactory<TCabinetItem>());
  list.LoadItemsCore(false, ItemFactory<TCabinetItem>(), true);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Docs", "Docs_1", "New"}));
  // ID 1 is taken, so the imported Docs gets 2. "New" does not keep the 9 of its file either but
  // takes the next free number, 3.
  EXPECT_EQ(list.GetItem("Docs_1")->ID(), 2);
  EXPECT_EQ(list.GetItem("New")->ID(), 3);
  // An import moves: once an item is stored in the local area its source file is gone, so the next
  // import does not bring it in twice.
  EXPECT_TRUE(FileNames(import).empty());
  EXPECT_EQ(FileNames(LocalDir("Cabinets")),
            (std::vector<std::string>{"Cabinet-00001.ini", "Cabinet-00002.ini", "Cabinet-00003.ini"}));
}

// --- Storing, renaming, deleting

TEST_F(DataItemsTest, ANewIDNeverOverwritesAFileAnotherProcessWrote) {
  CurrentGroupIDs() = {1};
  TDataItems list(itCabinet);
  // Loaded while the shared folder holds no cabinets, so by the list's own knowledge the next
  // shared ID would be 1.
  list.LoadItems(ItemFactory<TCabinetItem>());
  // Another computer added shared cabinets 1 and 2 after this list loaded.
  const std::string dir = SharedDir("Cabinets");
  PutFile(dir + "\\Cabinet-00001.ini", CabinetText(1, "Theirs"));
  PutFile(dir + "\\Cabinet-00002.ini", CabinetText(2, "Theirs too"));
  TDataItem* mine = list.AddUpdateItem(NewCabinet(list, "Mine", true));
  ASSERT_NE(mine, nullptr);
  // The files on disk are checked as well as the list: 1 and 2 exist there, so the new item moves
  // on to 3 instead of writing over either.
  EXPECT_EQ(mine->ID(), 3);
  EXPECT_EQ(qb::test::ReadFile(HostFile(dir + "\\Cabinet-00001.ini")), CabinetText(1, "Theirs"));
  std::string text;
  ASSERT_TRUE(utils::LoadTextFile(dir + "\\Cabinet-00003.ini", text));
  // The ID is set before the text is made, so file name, text and the record in memory agree.
  EXPECT_EQ(text, DataUtils().RecCabinetToText(static_cast<TCabinetItem*>(mine)->Data()));
  EXPECT_NE(text.find("ID=3\r\n"), std::string::npos);
}

TEST_F(DataItemsTest, StoringRenamingAndDeletingLeaveNoStrayFiles) {
  CurrentGroupIDs() = {1};
  TDataItems list(itCabinet);
  // Each area counts for itself, so both items get ID 1. The list keeps the objects, and this
  // pointer stays good when another item is added and sorted in ahead of it.
  TDataItem* a = list.AddUpdateItem(NewCabinet(list, "Beta", false));
  TDataItem* b = list.AddUpdateItem(NewCabinet(list, "Alpha", true));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Alpha", "Beta"})) << "other applications keep name order";
  EXPECT_EQ(list.AddUpdateItem(NewCabinet(list, "", false)), nullptr) << "no name, no item";
  EXPECT_EQ(list.Count(), 2);
  // SetName changes the item's record; passing the item to AddUpdateItem is what brings the list's
  // names up to date and stores it.
  a->SetName("Gamma");
  list.AddUpdateItem(*a);
  EXPECT_EQ(list.EntryName(1), "Gamma");
  EXPECT_TRUE(list.NameExists("gamma"));
  EXPECT_FALSE(list.NameExists("Beta"));
  // Files are named by ID, so a rename writes to the same file and leaves no second one behind.
  EXPECT_EQ(FileNames(LocalDir("Cabinets")), (std::vector<std::string>{"Cabinet-00001.ini"}));
  EXPECT_EQ(FileNames(SharedDir("Cabinets")), (std::vector<std::string>{"Cabinet-00001.ini"}));
  // The user's own settings for shared item 1, kept in the local folder under 10001. Deleting the
  // shared item has to take this file along, or a later item with that ID would inherit it.
  PutFile(LocalDir("Cabinets") + "\\User-Cabinet-10001.txt", "[Cabinet]\r\nLayoutID=2\r\n");
  list.DeleteItem(b);
  list.DeleteItem(a);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(FileNames(LocalDir("Cabinets")).empty());
  EXPECT_TRUE(FileNames(SharedDir("Cabinets")).empty());
}

TEST_F(DataItemsTest, EveryWriteShowsAndRemovesTheChangeMarker) {
  const std::string dir = LocalDir("Favorites");
  // The folder must exist before it can be watched, and the watch must run before the save: the
  // marker is there just for a moment and cannot be found afterwards.
  fs::create_directories(HostFile(dir));
  qb::test::FolderWatch watch(HostFile(dir));
  ASSERT_TRUE(watch.Watching());
  TDataItems list(itFavorite);
  auto f = std::make_unique<TFavoriteItem>(&list);
  f->Data().Name = "Fav";
  list.AddUpdateItem(std::move(f));
  const std::vector<std::string> events = watch.Events();
  // A plus stands for a file that appeared, a minus for one that went. Both are needed: the marker
  // must have been shown, and it must be gone again.
  EXPECT_NE(std::find(events.begin(), events.end(), "+Favorite-00001_Change.txt"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "-Favorite-00001_Change.txt"), events.end());
  EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"Favorite-00001.ini"}));
}

// A run of saves tells watchers once per folder, after the run's last file
// is in place: a reader woken by it sees every file of the run.
TEST_F(DataItemsTest, ARunOfSavesShowsOneMarkerPerFolderAfterItsLastFile) {
  TDataItems list(itFavorite);
  for (const char* name : {"A", "B", "C"}) {
    auto f = std::make_unique<TFavoriteItem>(&list);
    f->Data().Name = name;
    list.AddUpdateItem(std::move(f));
  }
  // The shared item gets ID 1 in its own folder, which is why its marker below has the number
  // 00001 although three local items came first.
  auto s = std::make_unique<TFavoriteItem>(&list);
  s->Data().Name = "S";
  s->SetShared(true);
  list.AddUpdateItem(std::move(s));
  const std::string local = LocalDir("Favorites"), shared = SharedDir("Favorites");
  // Only the markers: a file's write shows as its temporary name.
  auto markersOf = [](const std::vector<std::string>& events) {
    std::vector<std::string> markers;
    for (const std::string& e : events)
      if (e.find("_Change.txt") != std::string::npos) markers.push_back(e);
    return markers;
  };
  struct Expect {
    bool onlyIfNotExists;
    std::string localMarker;  // after the last file the run writes there
    bool sharedMarker;
  };
  // The full run writes all four files, so the last local one is number 3 and the shared folder
  // gets its marker too. The run for missing files writes just number 2, and nothing in the shared
  // folder.
  for (const Expect& run : {Expect{false, "Favorite-00003_Change.txt", true}, Expect{true, "Favorite-00002_Change.txt", false}}) {
    SCOPED_TRACE(run.onlyIfNotExists);
    // Only the missing file is made again; one another program changed stays as it is.
    fs::remove(HostFile(local + "\\Favorite-00002.ini"));
    PutFile(local + "\\Favorite-00003.ini", "[Favorite]\r\nName=C\r\nPath=edited\r\n");
    // The watches start after the test's own changes to the folder, so those do not show up among
    // the events.
    qb::test::FolderWatch watchLocal(HostFile(local)), watchShared(HostFile(shared));
    ASSERT_TRUE(watchLocal.Watching() && watchShared.Watching());
    list.SaveDataToFile(run.onlyIfNotExists);
    const std::vector<std::string> events = watchLocal.Events();
    EXPECT_EQ(markersOf(events), (std::vector<std::string>{"+" + run.localMarker, "-" + run.localMarker}));
    ASSERT_GE(events.size(), 2u);
    // The last event is the marker's removal, and the one before it is its appearance. With both
    // at the very end, every write of data files lies before them.
    EXPECT_EQ(events[events.size() - 2], "+" + run.localMarker) << "the marker after the last file";
    EXPECT_EQ(markersOf(watchShared.Events()),
              run.sharedMarker ? (std::vector<std::string>{"+Favorite-00001_Change.txt", "-Favorite-00001_Change.txt"})
                               : std::vector<std::string>{})
        << "the shared folder's own marker, only when a file was written there";
    EXPECT_EQ(FileNames(local), (std::vector<std::string>{"Favorite-00001.ini", "Favorite-00002.ini", "Favorite-00003.ini"}));
    const std::string third = qb::test::ReadFile(HostFile(local + "\\Favorite-00003.ini"));
    // The edit made from outside survives the run that fills in missing files and is overwritten
    // by the full one.
    EXPECT_EQ(third.find("edited") != std::string::npos, run.onlyIfNotExists);
    EXPECT_NE(qb::test::ReadFile(HostFile(local + "\\Favorite-00002.ini")).find("Name=B"), std::string::npos);
  }
  // Outside a run every save has its own marker again.
  qb::test::FolderWatch watch(HostFile(local));
  // The same two items saved by separate calls give two pairs of events, one complete pair before
  // the next begins.
  list.AddUpdateItem(*list.GetItem(std::string_view("A")));
  list.AddUpdateItem(*list.GetItem(std::string_view("B")));
  EXPECT_EQ(markersOf(watch.Events()), (std::vector<std::string>{"+Favorite-00001_Change.txt", "-Favorite-00001_Change.txt",
                                               "+Favorite-00002_Change.txt", "-Favorite-00002_Change.txt"}));
}

TEST_F(DataItemsTest, SharingALocalItem) {
  CurrentGroupIDs() = {1};
  TDataItems list(itCabinet);
  TDataItem* shared = list.AddUpdateItem(NewCabinet(list, "Docs", true));
  list.LoadItem(NewCabinet(list, "Docs", false));  // shadowed at once
  // "Mine" has no shared namesake and stays visible, so the one item in the temporary list is the
  // local "Docs".
  TDataItem* local = list.AddUpdateItem(NewCabinet(list, "Mine", false));
  ASSERT_EQ(list.TempCount(), 1);
  // Sharing a local item: the copy takes its place, the local one is shadowed.
  ASSERT_TRUE(list.ShareItem(local, NewCabinet(list, "Mine", false)));
  EXPECT_TRUE(list.GetItem("Mine")->Shared());
  EXPECT_EQ(list.GetItem("Mine")->ID(), 2);
  EXPECT_EQ(list.TempCount(), 2);
  EXPECT_TRUE(fs::exists(HostFile(SharedDir("Cabinets") + "\\Cabinet-00002.ini")));
  EXPECT_FALSE(list.ShareItem(list.GetItem("Mine"), NewCabinet(list, "Mine", false))) << "already shared";

  // A shared item of that name: the user is asked; only Yes replaces it.
  auto docs = std::make_unique<TCabinetItem>(&list);
  docs->Data().Name = "Docs";
  docs->Data().Path = "C:\\Local docs";
  // The call returns the local item even though the shared "Docs" keeps the place in the list, and
  // this pointer is what ShareItem needs: given a shared item it refuses at once.
  TDataItem* localDocs = list.AddUpdateItem(std::move(docs));
  // Message boxes take their answer from this variable, so the test runs without anyone to click.
  qb::test::SetEnv("QB_MSGBOX_ANSWERS", "no");
  EXPECT_FALSE(list.ShareItem(localDocs, NewCabinet(list, "Docs", false)));
  // Comparing pointers shows that after No the shared item is the very same object, not an equal
  // one made anew.
  EXPECT_EQ(list.GetSharedItem("Docs"), shared);
  qb::test::SetEnv("QB_MSGBOX_ANSWERS", "yes");
  EXPECT_TRUE(list.ShareItem(localDocs, NewCabinet(list, "Docs", false)));
  // Checked for being there and not against the old pointer, as a replaced item need not be the
  // same object.
  EXPECT_NE(list.GetSharedItem("Docs"), nullptr);
  // Taken back, so that a message box in a later test does not get this answer.
  qb::test::UnsetEnv("QB_MSGBOX_ANSWERS");
  const auto boxes = platform::ReadMessageLog();
  // Two boxes for the two attempts with "Docs". Sharing "Mine" met no shared namesake, and the
  // refused attempt ended before any question.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Item Already Exists");
  EXPECT_EQ(boxes[0].text, "An Item with the name \"Docs\" already exists.\n\nDo you want to replace it?");
}

TEST_F(DataItemsTest, GroupsAreSlotsThatAreNeverRemoved) {
  // Ten groups already on the share.
  for (int n = 1; n <= 10; ++n)
    PutFile(SharedDir("Groups") + "\\Group-" + utils::ZeroPad(n, 5) + ".ini",
            "[Group]\r\nID=" + std::to_string(n) + "\r\nName=" + (n == 1 ? "All Users" : "G" + std::to_string(n)) +
                "\r\n");
  TGroups& groups = Groups();
  // The six numbers missing on the share are filled with placeholders, named after their number
  // and with status 1, which marks a slot as unused.
  ASSERT_EQ(groups.Count(), 16);
  for (int n = 11; n <= 16; ++n) {
    TDataItem* g = groups.GetItemFromID(n, true);
    ASSERT_NE(g, nullptr) << n;
    EXPECT_EQ(g->Name(), "<Group " + std::to_string(n) + ">");
    EXPECT_EQ(g->StatusID(), 1);
  }
  // The lowest unused slot is next. AddGroup fills it by giving it a name and setting its status
  // back to 0, without adding an item.
  EXPECT_EQ(groups.NextGroup()->ID(), 11);
  groups.AddGroup("Sales");
  EXPECT_EQ(groups.GetItemFromID(11, true)->Name(), "Sales");
  EXPECT_EQ(groups.GetItemFromID(11, true)->StatusID(), 0);
  // Deleting empties the slot and keeps it: the name falls back to the placeholder and the status
  // to 1. Group numbers are bits in the tags of users and items, so closing the gap would give the
  // later groups other members.
  groups.DeleteItem(groups.GetItem("G4"));
  EXPECT_EQ(groups.Count(), 16);
  EXPECT_EQ(groups.GetItemFromID(4, true)->Name(), "<Group 4>");
  EXPECT_EQ(groups.GetItemFromID(4, true)->StatusID(), 1);
  EXPECT_EQ(groups.NextGroup()->ID(), 4);
  CurrentGroupIDs() = {1, 11};
  EXPECT_EQ(groups.GetGroupNames(), "All Users, Sales");
  // Without any current group the names still begin with "All Users", since everyone belongs to
  // it.
  CurrentGroupIDs() = {};
  EXPECT_EQ(groups.GetGroupNames(), "All Users");

  // Without a shared folder there are no groups.
  FreeDataCoreLists();
  core_.shared = "";
  EXPECT_EQ(Groups().Count(), 0);
}

TEST_F(DataItemsTest, AnEmptyShareGetsTheSixteenSlots) {
  TGroups& groups = Groups();
  ASSERT_EQ(groups.Count(), 16);
  // The first slot is in use from the start, because every user is in group 1; the other fifteen
  // are placeholders. All sixteen are written to the share.
  EXPECT_EQ(groups.Items(0)->Name(), "All Users");
  EXPECT_EQ(groups.Items(0)->StatusID(), 0);
  EXPECT_EQ(groups.Items(15)->Name(), "<Group 16>");
  EXPECT_EQ(FileNames(SharedDir("Groups")).size(), 16u);
}

TEST_F(DataItemsTest, TheSettingsStoreLaysTheGroupsOverTheUsersSettings) {
  const std::string me = platform::GetUserName();
  // TagID=2 has just bit 1 set, which is group 2. With group 1 added for everyone the current
  // groups are 1 and 2, and 2 becomes the current one.
  PutFile(SharedDir("Users") + "\\User-00001.ini", "[User]\r\nID=1\r\nTagID=2\r\nName=" + me + "\r\n");
  TCOMData forced;
  DataUtils().TextToCOMData("", forced);
  forced.ForceRecyclePath = true;
  forced.RecyclePath = "S:\\Recycle";
  TPOLData policy;
  policy.DenyScanning = true;
  // One group file carries three parts: the group's own record, then the settings it lays over the
  // user's, then its policies.
  PutFile(SharedDir("Groups") + "\\Group-00002.ini",
          "[Group]\r\nID=2\r\nName=Staff\r\n\r\n" + DataUtils().COMDataToText(forced) + "\r\n" +
              DataUtils().POLDataToText(policy));
  // Called for its effect: loading the users sets the current groups, and the settings loaded next
  // depend on them.
  Users();
  ASSERT_EQ(CurrentGroupID(), 2);
  Settings().LoadSettings(itPOLData);
  Settings().LoadSettings(itCOMData);
  EXPECT_EQ(COMData().RecyclePath, "S:\\Recycle");
  EXPECT_TRUE(POLData().DenyScanning);
  // Saving a group's settings goes through the group list to its file.
  COMData().Theme = 7;
  Settings().SaveGroupCOMData(2);
  TRecGroup stored;
  std::string text;
  ASSERT_TRUE(utils::LoadTextFile(SharedDir("Groups") + "\\Group-00002.ini", text));
  // Read back in two steps, as the group's record keeps the settings as a text of their own, which
  // is then parsed by itself.
  DataUtils().TextToRecGroup(text, stored, true);
  TCOMData back;
  DataUtils().TextToCOMData(stored.COMDataText, back);
  EXPECT_EQ(back.Theme, 7);
}

TEST_F(DataItemsTest, ScanAndOCRProfiles) {
  TScanJobs& scans = ScanJobs();
  // The standard profile is put into the list when nothing is stored, so the list has an entry to
  // fall back on without a file behind it.
  ASSERT_EQ(scans.Count(), 1);
  EXPECT_EQ(scans.Items(0)->Name(), "Standard Profile");
  EXPECT_TRUE(FileNames(LocalDir("ScanJobs")).empty()) << "the standard profile is not stored";
  // An unknown name gives the standard profile's data, including its name, so the caller has to
  // set the new name before storing.
  TRecScanJob office = scans.GetDefaultData("Office");
  EXPECT_EQ(office.Name, "Standard Profile");
  EXPECT_EQ(office.DPI, 2);
  office.Name = "Office";
  // The number in the record passed in is not kept: the new profile gets the first free ID, 1.
  office.ID = 44;
  office.OCRJob.SendToWord = true;
  office.Duplex = true;
  TScanJob* added = scans.AddScanJob(office, false);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->ID(), 1);
  // Now that "Office" is stored the same call finds it, whatever the case. Duplex comes back as
  // set, while the nested SendToWord does not.
  EXPECT_TRUE(scans.GetDefaultData("office").Duplex);
  EXPECT_FALSE(scans.GetDefaultData("Office").OCRJob.SendToWord);
  ASSERT_TRUE(scans.ShareScanJob(added));
  EXPECT_TRUE(scans.GetItem("Office")->Shared());
  EXPECT_TRUE(fs::exists(HostFile(SharedDir("ScanJobs") + "\\ScanJob-00001.ini")));

  TOCRJobs& ocrs = OCRJobs();
  const TRecOCRJob standard = ocrs.GetDefaultData("x");
  EXPECT_EQ(standard.Name, "Standard Profile");
  EXPECT_TRUE(standard.EmbedText) << "a stand-alone profile's defaults";
  TRecOCRJob mine = standard;
  mine.Name = "Mine";
  ocrs.AddOCRJob(mine, true);
  // Dropping the lists forces the next call to read from storage, so "Mine" can be there only if
  // it was written. The references scans and ocrs end here.
  FreeDataCoreLists();
  EXPECT_EQ(Names(OCRJobs()), (std::vector<std::string>{"Mine", "Standard Profile"}));
}

// --- List settings (only the suite's own applications keep them)

TEST_F(DataItemsTest, ListSettingsOrderAndHideItems) {
  // The program's name decides whether list settings are used, so it is set before the list is
  // made.
  RunAs("Quillbox.exe");
  PutThreeLocalCabinetsAndOneShared();
  PutFile(LocalDir("Cabinets") + "\\User-Cabinets.txt",
          "[Cabinet]\r\nSorted=0\r\nSortOrderIDs=3,10002\r\nHiddenIDs=3,10002,x\r\nWidth=640\r\n");
  PutFile(LocalDir("Cabinets") + "\\User-Cabinet-00001.txt", "[Cabinet]\r\nLayoutID=4\r\nLastDrawer=2024\r\n");
  TDataItems list(itCabinet);
  ASSERT_TRUE(list.IsUserSettingsEnabled());
  list.LoadItems(ItemFactory<TCabinetItem>());
  // The items named in the order come first, as listed: local 3, then shared 2 by its IDEx. The
  // rest follow in name order. The x among the hidden IDs is no number and is passed over.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Local 3", "Shared 2", "Local 1", "Local 2"}));
  EXPECT_TRUE(list.GetItem("Local 3")->Hidden());
  EXPECT_TRUE(list.GetItem("Shared 2")->Hidden());
  EXPECT_FALSE(list.GetItem("Local 2")->Hidden());
  EXPECT_EQ(list.Data().Width, 640);
  EXPECT_EQ(static_cast<TCabinetItem*>(list.GetItem("Local 1"))->Data().LastDrawer, "2024");

  // MoveEx puts "Local 2" in front of "Local 3", giving 2, 3, shared 2, 1. Exchanging the last two
  // then gives 2, 3, 1, shared 2.
  list.MoveEx(list.GetItem("Local 2"), list.GetItem("Local 3"));
  list.ExchangeEx("Local 1", "Shared 2");
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Local 2", "Local 3", "Local 1", "Shared 2"}));
  list.SaveUserSettings();
  TRecDataItems saved;
  std::string text;
  ASSERT_TRUE(utils::LoadTextFile(LocalDir("Cabinets") + "\\User-Cabinets.txt", text));
  DataUtils().TextToRecDataItems(itCabinet, text, saved);
  // The order is saved for the whole list, not just for the items moved, and shared items appear
  // under their IDEx. The hidden IDs follow the list's order, and the x is gone.
  EXPECT_EQ(saved.SortOrderIDs, "2,3,1,10002");
  EXPECT_EQ(saved.HiddenIDs, "3,10002");
  // The cabinets' own settings are written again for every cabinet.
  EXPECT_TRUE(fs::exists(HostFile(LocalDir("Cabinets") + "\\User-Cabinet-10002.txt")));
  ASSERT_TRUE(utils::LoadTextFile(LocalDir("Cabinets") + "\\User-Cabinet-00001.txt", text));
  EXPECT_NE(text.find("LastDrawer=2024"), std::string::npos);

  // Other applications keep name order and leave the settings alone.
  RunAs("QbLog.exe");
  TDataItems plain(itCabinet);
  EXPECT_FALSE(plain.IsUserSettingsEnabled());
  plain.LoadItems(ItemFactory<TCabinetItem>());
  EXPECT_EQ(Names(plain), (std::vector<std::string>{"Local 1", "Local 2", "Local 3", "Shared 2"}));
  EXPECT_FALSE(plain.GetItem("Local 3")->Hidden());
}

// The list's and an item's settings texts that are no text read as the
// defaults and the next save replaces them: their bytes are kept first and
// the log says so.
TEST_F(DataItemsTest, SettingsTextsOfBytesThatAreNoTextAreKeptBeforeTheyAreReplaced) {
  RunAs("Quillbox.exe");
  PutFile(LocalDir("Cabinets") + "\\Cabinet-00001.ini", CabinetText(1, "Local 1"));
  // The length keeps the zero byte in the string, where a plain C string would end: 11 bytes for
  // the section line, 7 for "Width=6", then the 1 and the zero make 20.
  const std::string bad("[Cabinet]\r\nWidth=6\x01\x00\x02", 20);
  const std::string files[] = {LocalDir("Cabinets") + "\\User-Cabinets.txt",
                               LocalDir("Cabinets") + "\\User-Cabinet-00001.txt"};
  for (const auto& file : files) PutFile(file, bad);
  TDataItems list(itCabinet);
  list.LoadItems(ItemFactory<TCabinetItem>());
  // Bad settings do not keep the cabinet itself from loading, as its record is in a file of its
  // own.
  ASSERT_EQ(list.Count(), 1);
  list.SaveUserSettings();
  std::string log;
  ASSERT_TRUE(utils::LoadTextFile(suite::MyLogFile().GetFileName(suite::lfDefaultLog), log));
  for (const auto& file : files) {
    SCOPED_TRACE(file);
    std::string copy;
    // Read as raw bytes, because the kept copy is still no text; it has to match the old content
    // byte for byte, the zero included.
    ASSERT_TRUE(utils::LoadFileBytes(file + ".damaged.1", copy));
    EXPECT_EQ(copy, bad);
    std::string text;
    ASSERT_TRUE(utils::LoadTextFile(file, text));
    EXPECT_FALSE(utils::HasBinaryBytes(text)) << "replaced by the defaults";
    EXPECT_NE(log.find("the old file is kept as " + file + ".damaged.1"), std::string::npos) << log;
  }
}

TEST_F(DataItemsTest, ASortOrderMovesEachItemOnceWhateverItNames) {
  RunAs("Quillbox.exe");
  PutThreeLocalCabinetsAndOneShared();
  // Repeated numbers, numbers no item has and the first listed item named
  // first: each item moves up once, the rest keep their order after them.
  PutFile(LocalDir("Cabinets") + "\\User-Cabinets.txt",
          "[Cabinet]\r\nSorted=0\r\nSortOrderIDs=10002,3,3,10002,99,0,x,1\r\n");
  TDataItems list(itCabinet);
  list.LoadItems(ItemFactory<TCabinetItem>());
  // Shared 2 moves to the front, local 3 goes behind it, and the repeats of both change nothing.
  // 99 and 0 name no item and x is no number; 1 then comes third, and local 2, which is not named,
  // stays last.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Shared 2", "Local 3", "Local 1", "Local 2"}));
}

// --- Database storage

class DataItemsDBTest : public DataItemsTest {
 protected:
  void SetUp() override {
    DataItemsTest::SetUp();
    // This has to follow the inherited SetUp, which switches file storage on.
    SetFileStoreMode(false);
  }
  static fs::path SharedDBFile() { return HostOf(SharedFolder() + "\\Application.mdb"); }
};

TEST_F(DataItemsDBTest, ItemsAreRowsOfTheirAreasDatabase) {
  CurrentGroupIDs() = {1};
  TDataItems list(itCabinet);
  TDataItem* local = list.AddUpdateItem(NewCabinet(list, "Local", false));
  TDataItem* shared = list.AddUpdateItem(NewCabinet(list, "Shared", true));
  ASSERT_NE(local, nullptr);
  EXPECT_GT(local->ID(), 0);
  EXPECT_GT(shared->ID(), 0);
  // The rows are read past the list, straight from each database. One row in each shows that the
  // area decides the database and that nothing is stored twice.
  EXPECT_EQ(RawDB(AppDBFile()).Int("SELECT count(*) FROM Items"), 1);
  EXPECT_EQ(RawDB(SharedDBFile()).Text("SELECT itmName FROM Items"), "Shared");
  EXPECT_FALSE(fs::exists(HostFile(LocalDir("Cabinets")))) << "no files in database storage";
  shared->SetName("Renamed");
  // The item already has an ID, so its row is updated; the count below stays at 1.
  list.AddUpdateItem(*shared);
  EXPECT_EQ(RawDB(SharedDBFile()).Text("SELECT itmName FROM Items"), "Renamed");
  EXPECT_EQ(RawDB(SharedDBFile()).Int("SELECT count(*) FROM Items"), 1);

  // A second list starts empty, so what it shows has come from the databases.
  TDataItems again(itCabinet);
  again.LoadItems(ItemFactory<TCabinetItem>());
  EXPECT_EQ(Names(again), (std::vector<std::string>{"Local", "Renamed"}));
  EXPECT_TRUE(again.GetItem("Renamed")->Shared());
  EXPECT_EQ(static_cast<TCabinetItem*>(again.GetItem("Local"))->Data().Path, "C:\\Local");

  // Deleting takes the row, the user's settings row and a cabinet's drawers.
  UserDB().AddUpdateSettingsRecordEx(shared->IDEx(), itCabinet, "[Cabinet]\r\nLayoutID=1\r\n", "");
  TRecDrawer drawer;
  drawer.Name = "Inbox";
  AppDB(true).AddUpdateDrawer(drawer, shared->ID());
  again.DeleteItem(again.GetItem("Renamed"));
  EXPECT_EQ(RawDB(SharedDBFile()).Int("SELECT count(*) FROM Items"), 0);
  EXPECT_EQ(RawDB(SharedDBFile()).Int("SELECT count(*) FROM Drawers"), 0);
  EXPECT_EQ(RawDB(UserDBFile()).Int("SELECT count(*) FROM Settings WHERE itmTypeID=1"), 0);
  // The local cabinet's row is still there, so deleting in one area leaves the other alone.
  EXPECT_EQ(RawDB(AppDBFile()).Int("SELECT count(*) FROM Items"), 1);
}

TEST_F(DataItemsDBTest, GroupsAreCleanedOnceAndFilled) {
  // A group table that lost its numbering, with a stray row.
  {
    // The block closes this connection before the group list opens the same database.
    RawDB raw(SharedDBFile());
    raw.Exec("DROP TABLE Groups");
    // The table is made again with a plain itmID column, no key and no automatic numbering, which
    // is the state the group list has to repair.
    raw.Exec("CREATE TABLE Groups (itmID INTEGER NOT NULL, itmTypeID INTEGER, itmStatusID INTEGER, "
             "itmTagID INTEGER, itmName TEXT, itmText TEXT, itmTextEx TEXT)");
    raw.Exec("INSERT INTO Groups (itmID, itmName, itmText) VALUES (5, 'Sales', '[Group]\r\nName=Sales\r\n')");
  }
  TGroups& groups = Groups();
  ASSERT_EQ(groups.Count(), 16);
  EXPECT_EQ(groups.Items(0)->Name(), "Sales");
  // Slots go by number from 1 to 16, so the single row moves from 5 to 1 and fifteen placeholders
  // fill the rest.
  EXPECT_EQ(groups.Items(0)->ID(), 1) << "renumbered from 1";
  EXPECT_EQ(groups.Items(1)->Name(), "<Group 2>");
  EXPECT_EQ(groups.Items(15)->ID(), 16);
  EXPECT_TRUE(AppDB(true).GroupsIsAutoNumber());
  EXPECT_EQ(RawDB(SharedDBFile()).Int("SELECT count(*) FROM Groups"), 16);
}

TEST_F(DataItemsDBTest, ListSettingsAreSettingsRows) {
  RunAs("Quillbox.exe");
  CurrentGroupIDs() = {1};
  TDataItems list(itCabinet);
  TDataItem* a = list.AddUpdateItem(NewCabinet(list, "A", false));
  TDataItem* b = list.AddUpdateItem(NewCabinet(list, "B", true));
  // Set in the record alone; SaveUserSettings is what writes it, together with the hidden flag.
  static_cast<TCabinetItem*>(b)->Data().LastPath = "C:\\B\\2024";
  b->SetHidden(true);
  list.SaveUserSettings();
  RawDB raw(UserDBFile());
  // The list's own settings are the row with itmID 0, which no item has; the hidden items are
  // listed there by IDEx.
  EXPECT_NE(raw.Text("SELECT itmText FROM Settings WHERE itmTypeID=1 AND itmID=0").find("HiddenIDs=" +
                                                                                        std::to_string(b->IDEx())),
            std::string::npos);
  // An item's settings have a row of their own with the IDEx as itmID, so a local and a shared
  // item of the same ID do not share one.
  EXPECT_NE(raw.Text("SELECT itmText FROM Settings WHERE itmTypeID=1 AND itmID=" + std::to_string(b->IDEx()))
                .find("LastPath=C:\\B\\2024"),
            std::string::npos);
  TDataItems again(itCabinet);
  again.LoadItems(ItemFactory<TCabinetItem>());
  EXPECT_TRUE(again.GetItem("B")->Hidden());
  EXPECT_FALSE(again.GetItem("A")->Hidden());
  EXPECT_EQ(static_cast<TCabinetItem*>(again.GetItem("B"))->Data().LastPath, "C:\\B\\2024");
  (void)a;
}

}  // namespace
}  // namespace qb::data
