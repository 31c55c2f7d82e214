// Cabinets and drawers: kinds and path forms, adding, storing, sharing and
// deleting cabinets, drawers in both storages, the drawer map and the cabinet
// files shortcut, path lookups, default cabinets.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "data/app_db.h"
#include "organise/cabinets.h"
#include "organise_test_host.h"
#include "platform/emulated/host.h"
#include "platform/files.h"
#include "platform/kernel_objects.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "suite/suite_env.h"
#include "talk/talk_map.h"
#include "utils/registry_utils.h"
#include "utils/strings.h"

namespace qb::organise::test {
namespace {

using data::TRecCabinet;

// The fixture adds two helpers to the host that OrganiseTest sets up. Tests pass disk paths
// through TestPath or MakeDir when a real folder is involved, and use plain literals where only
// the text of a path matters.
class CabinetsTest : public OrganiseTest {
 protected:
  // A refused add is reported but does not stop the test, since EXPECT_NE carries on. Callers that
  // go on to use the pointer should guard it with ASSERT_NE where a refusal is possible. The
  // pointer is the list's own entry: Selected() returns the same one.
  TCabinet* Add(TCabinets& cabs, const std::string& name, const std::string& path, int type = kCabStandard,
                bool shared = false) {
    TCabinet* cab = cabs.AddCabinet(name, path, type, shared);
    EXPECT_NE(cab, nullptr) << name;
    return cab;
  }
  // The ID is padded to five digits, so ID 9 gives Cabinet-00009.ini. This holds for cabinets that
  // are not shared; a shared one has its file under SharedDir()\Settings\Cabinets.
  static std::string LocalFile(int id) {
    return suite::GetSettingsDir() + "\\Cabinets\\Cabinet-" + utils::ZeroPad(id, 5) + ".ini";
  }
};

TEST_F(CabinetsTest, KindsAndTheirTexts) {
  TCabinets cabs;
  struct Row {
    int type;
    const char* text;
    const char* shortText;
    bool standard, advanced, outlook, pub, email;
  };
  // The kinds overlap in one place only: type 3 answers to both IsOutlook and IsOutlookPub. Type 4
  // is not an Outlook cabinet in this sense, although its text begins with that word, and its
  // short text is the same dash as for a standard cabinet.
  const Row rows[] = {
      {0, "Standard", "-", true, false, false, false, false},
      {1, "Advanced", "Yes", false, true, false, false, false},
      {2, "Outlook", "Outlook", false, false, true, false, false},
      {3, "OutlookPub", "Outlook", false, false, true, true, false},
      {4, "Outlook Email", "-", false, false, false, false, true},
  };
  for (const Row& row : rows) {
    TCabinet cab(&cabs);
    cab.Data().TypeID = row.type;
    EXPECT_EQ(cab.TypeIDText(), row.text) << row.type;
    EXPECT_EQ(cab.GetTypeIDStr(), row.shortText) << row.type;
    EXPECT_EQ(cab.IsStandard(), row.standard) << row.type;
    EXPECT_EQ(cab.IsAdvanced(), row.advanced) << row.type;
    EXPECT_EQ(cab.IsOutlook(), row.outlook) << row.type;
    EXPECT_EQ(cab.IsOutlookPub(), row.pub) << row.type;
    EXPECT_EQ(cab.IsOutlookEmail(), row.email) << row.type;
  }
  TCabinet outlook(&cabs);
  outlook.Data().Name = "Mail";
  outlook.Data().FixedName = "Inbox";
  EXPECT_EQ(outlook.GetSection(), "Mail");
  // Changing the type alone switches the section from Name to FixedName, so the section of a
  // public Outlook cabinet does not depend on its display name.
  outlook.Data().TypeID = kCabOutlookPub;
  EXPECT_EQ(outlook.GetSection(), "Inbox");
}

TEST_F(CabinetsTest, PathForms) {
  TCabinets cabs;
  TCabinet cab(&cabs);
  // A value without a backslash gets one; any other loses its trailing one.
  const std::pair<const char*, const char*> cases[] = {
      {"C:", "C:\\"},
      {"C:\\", "C:"},
      {"C:\\Cab\\", "C:\\Cab"},
      {"C:\\Cab", "C:\\Cab"},
      {"\\\\server\\share\\Cab", "\\\\server\\share\\Cab"},
  };
  // The two getters share one rule, and it is not stable for a bare drive: "C:" reads as "C:\",
  // and "C:\" reads as "C:". Storing a value just read from GetPath would therefore flip the form
  // at the next read.
  for (const auto& [stored, read] : cases) {
    cab.Data().Path = stored;
    cab.Data().AltPath = stored;
    EXPECT_EQ(cab.GetPath(), read) << stored;
    EXPECT_EQ(cab.GetAltPath(), read) << stored;
  }
  cab.Data().Path = "\\\\server\\share\\Cab";
  EXPECT_TRUE(cab.IsNetwork());
  cab.Data().Path = "C:\\Cab";
  EXPECT_TRUE(cab.IsLocal());
}

TEST_F(CabinetsTest, AddingCompletesStoresAndRefusesBlankOrTakenNames) {
  TCabinets cabs;
  const std::string root = cabs.CabRootDir();
  // The system drive as the host names it ("C:" by default).
  EXPECT_TRUE(platform::SameTextI(root, TestPath("C:\\My Cabinets"))) << root;
  // A blank path and a lone backslash both count as no path given, and the folder becomes the
  // cabinet root plus the name.
  TCabinet* invoices = Add(cabs, "Invoices", "");
  TCabinet* slash = Add(cabs, "Receipts", "\\");
  ASSERT_TRUE(invoices && slash);
  EXPECT_EQ(invoices->Data().Path, root + "\\Invoices");
  EXPECT_EQ(slash->Data().Path, root + "\\Receipts");
  // With a start position of 0, rfind can match only at the beginning, so this tests for the
  // prefix. The rest of the name has to differ between cabinets, as the next check demands.
  EXPECT_EQ(invoices->IndexName().rfind("IDX", 0), 0u);
  EXPECT_NE(invoices->IndexName(), slash->IndexName());
  EXPECT_TRUE(Exists(LocalFile(invoices->ID())));

  EXPECT_EQ(cabs.AddCabinet("  ", TestPath("C:\\X"), 0, false), nullptr);
  // Names are compared without regard to case, so "INVOICES" collides with "Invoices" even though
  // the folder is different. Neither refused call may leave a trace in the count.
  EXPECT_EQ(cabs.AddCabinet("INVOICES", TestPath("C:\\Other"), 0, false), nullptr);
  EXPECT_EQ(cabs.Count(), 2);

  // A name that is no folder name does not lead outside the cabinet root.
  TCabinet* odd = Add(cabs, "..\\..\\Windows", "");
  ASSERT_NE(odd, nullptr);
  // The backslashes are dropped and the dots stay: "..\..\Windows" becomes "....Windows", one
  // harmless-looking folder name directly below the root. The cabinet itself is still accepted.
  EXPECT_EQ(odd->Data().Path, root + "\\....Windows");

  // Stored and read back by a fresh list.
  TCabinets again;
  // A second list shares no memory with the first, so whatever it finds must have come from the
  // stored files. Lookups by name ignore case, and an unknown name or an index out of range gives
  // null.
  again.LoadCabinets();
  ASSERT_NE(again.Get_Item("invoices"), nullptr);
  EXPECT_EQ(again.Get_Item("invoices")->Data().Path, root + "\\Invoices");
  EXPECT_EQ(again.GetPath("Receipts"), root + "\\Receipts");
  EXPECT_EQ(again.GetName(again.IndexOf("RECEIPTS")), "Receipts");
  EXPECT_EQ(again.Get_Item("Nothing"), nullptr);
  EXPECT_EQ(again.Get_Item(99), nullptr);
}

TEST_F(CabinetsTest, UniqueNamesAppendTheCounterToThePreviousCandidate) {
  TCabinets cabs;
  Add(cabs, "Inbox", TestPath("C:\\A"));
  Add(cabs, "Inbox2", TestPath("C:\\B"));
  EXPECT_EQ(cabs.GetUniqueName("Free"), "Free");
  // "inbox" is taken by "Inbox", so 2 is appended; "inbox2" is taken as well, and 3 is appended to
  // that candidate and not to the original name. The result is "inbox23", not "inbox3".
  EXPECT_EQ(cabs.GetUniqueName("inbox"), "inbox23");
}

TEST_F(CabinetsTest, LookupsByFixedNameEntryAndStore) {
  TCabinets cabs;
  TRecCabinet mail;
  mail.Name = "Mail";
  mail.Path = TestPath("C:\\Mail");
  mail.TypeID = kCabOutlook;
  mail.FixedName = "Inbox";
  mail.EntryID = "E1";
  mail.StoreID = "S1";
  // The whole record is passed because AddCabinet has no parameters for the fixed name, the entry
  // or the store.
  ASSERT_NE(cabs.AddCabinetEx(mail, false), nullptr);
  EXPECT_EQ(cabs.IndexOfFixedName("INBOX", kCabOutlook), 0);
  // The fixed name and the type must both match, so the same name under another Outlook kind is
  // not found.
  EXPECT_EQ(cabs.IndexOfFixedName("Inbox", kCabOutlookPub), -1);
  EXPECT_EQ(cabs.IndexOfFixedName(" ", kCabOutlook), -1);
  EXPECT_EQ(cabs.IndexOfEntryID("e1"), 0);
  EXPECT_EQ(cabs.IndexOfStoreID("s1"), 0);
  EXPECT_EQ(cabs.IndexOfEntryID(""), -1);
  EXPECT_TRUE(cabs.HasOutlookCabinet());
}

TEST_F(CabinetsTest, DrawerFoldersOfARecord) {
  TCabinets cabs;
  TCabinet cab(&cabs);
  cab.Data().Path = "C:\\Cab";
  struct Row {
    const char* path;
    const char* appID;
    int defaultPathID;
    const char* expected;
  };
  // The folder is chosen in steps. A path in the record wins outright. Without one, the AppID
  // names the sub-folder, but only if it is filled and DefaultPathID is 1. In the other cases
  // shown the drawer name is used, so "X1" with DefaultPathID 0 gives C:\Cab\Reports.
  const Row rows[] = {
      {"D:\\Elsewhere", "X1", 1, "D:\\Elsewhere"},
      {"", "X1", 1, "C:\\Cab\\X1"},
      {"", "X1", 0, "C:\\Cab\\Reports"},
      {"", "", 1, "C:\\Cab\\Reports"},
  };
  for (const Row& row : rows) {
    data::TRecDrawer drawer;
    drawer.Name = "Reports";
    drawer.Path = row.path;
    drawer.AppID = row.appID;
    drawer.DefaultPathID = row.defaultPathID;
    EXPECT_EQ(cab.GetDrawerPath(drawer), row.expected) << row.path << "|" << row.appID << "|" << row.defaultPathID;
  }
}

TEST_F(CabinetsTest, DrawersOfAnAdvancedCabinetInFileStorage) {
  TCabinets cabs;
  TCabinet* cab = Add(cabs, "Projects", TestPath("C:\\Projects"), kCabAdvanced);
  ASSERT_NE(cab, nullptr);
  // This folder has to exist before the next call, whose last argument makes AddDrawer accept
  // existing folders only.
  MakeDir(TestPath("C:\\Work\\Plans"));
  cab->AddDrawer("Plans", TestPath("C:\\Work\\Plans"), true);
  cab->AddDrawer("Ghost", TestPath("C:\\Work\\Missing"), true);  // forced: only an existing folder
  cab->AddDrawer("Later", TestPath("C:\\Work\\Later"), false);
  cab->AddDrawer(" ", TestPath("C:\\Work\\Blank"), false);      // no name, no drawer
  // Of the four calls two leave a drawer: "Ghost" fails for want of its folder and " " for want of
  // a name. "Later" thus sits at index 1, which the update below relies on.
  ASSERT_EQ(cab->Drawers().size(), 2u);
  EXPECT_EQ(cab->IndexOfDrawerName("PLANS"), 0);
  EXPECT_EQ(cab->IndexOfDrawerName("Ghost"), -1);
  EXPECT_EQ(cab->GetDrawerPathFromName("later"), TestPath("C:\\Work\\Later"));
  EXPECT_EQ(cab->GetDrawerPathFromName("none"), "");
  data::TRecDrawer replaced;
  replaced.Name = "Later";
  replaced.Path = TestPath("C:\\Work\\Now");
  // The index picks the entry to overwrite, so the number of drawers stays at two.
  cab->AddUpdateDrawer(replaced, 1);
  EXPECT_EQ(cab->Drawers()[1].Path, TestPath("C:\\Work\\Now"));

  // The drawers live in the cabinet's data file.
  EXPECT_NE(GetFile(LocalFile(cab->ID())).find("Plans|" + TestPath("C:\\Work\\Plans")), std::string::npos);
  {
    TCabinets again;
    again.LoadCabinets();
    ASSERT_NE(again.Get_Item("Projects"), nullptr);
    EXPECT_EQ(again.Get_Item("Projects")->Drawers().size(), 2u);
  }
  // Removal matches the name without regard to case, and an unknown name leaves the list as it is.
  cab->RemoveDrawer("plans");
  cab->RemoveDrawer("no such drawer");
  ASSERT_EQ(cab->Drawers().size(), 1u);
  EXPECT_EQ(cab->Drawers()[0].Name, "Later");
  utils::TStringList paths;
  cab->GetDrawerPaths(paths);
  EXPECT_EQ(paths.Strings(), std::vector<std::string>{TestPath("C:\\Work\\Now")});
  cab->RemoveAllDrawers();
  EXPECT_TRUE(cab->Drawers().empty());
  // With the last drawer gone the section header goes too, rather than staying behind empty.
  EXPECT_EQ(GetFile(LocalFile(cab->ID())).find("[Drawers]"), std::string::npos);

  // Named drawers without a folder get one in the cabinet folder; a name
  // that is no folder name gets none.
  cab->AddDrawer("Letters", "", false);
  cab->AddDrawer("..", "", false);
  // The folder is both recorded and created on disk. For ".." the joined path would be
  // C:\Projects\.., the parent of the cabinet, so that drawer keeps its blank path.
  cab->CreateDefaultVirtDrawerPaths();
  EXPECT_EQ(cab->Drawers()[0].Path, TestPath("C:\\Projects\\Letters"));
  EXPECT_TRUE(fs::is_directory(qb::test::FsPath(TestPath("C:\\Projects\\Letters"))));
  EXPECT_EQ(cab->Drawers()[1].Path, "");

  // A standard cabinet keeps no drawers in its record; its drawers are its sub-folders.
  TCabinet* standard = Add(cabs, "Plain", TestPath("C:\\Plain"));
  standard->AddDrawer("X", TestPath("C:\\X"), false);
  EXPECT_TRUE(standard->Drawers().empty());
  // These folders are never passed to AddDrawer; GetDrawerPaths finds them on disk. The drawer "X"
  // added above leaves nothing, even though the call itself is accepted.
  MakeDir(TestPath("C:\\Plain\\2015"));
  MakeDir(TestPath("C:\\Plain\\2016"));
  paths.Clear();
  standard->GetDrawerPaths(paths);
  std::vector<std::string> found = paths.Strings();
  // Sorting keeps the comparison independent of the order in which the sub-folders are listed.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{TestPath("C:\\Plain\\2015"), TestPath("C:\\Plain\\2016")}));
}

TEST_F(CabinetsTest, DrawersInDatabaseStorageAndFilteredViews) {
  // The mode is switched before the list exists, so that the cabinets and drawers below are stored
  // in the database from the start.
  data::SetFileStoreMode(false);
  TCabinets cabs;
  TCabinet* source = Add(cabs, "Clients", TestPath("C:\\Clients"), kCabAdvanced);
  ASSERT_NE(source, nullptr);
  // The ID must be a real one, because the view below refers to its source by this number.
  ASSERT_GT(source->ID(), 0);
  for (const char* name : {"Alpha", "Beta", "Alpine"}) source->AddDrawer(name, TestPath("C:\\D\\") + name, false);
  ASSERT_EQ(source->Drawers().size(), 3u);
  EXPECT_GT(source->Drawers()[0].ID, 0);

  // A view of the drawers whose name begins with "Al".
  TRecCabinet view;
  view.Name = "Al clients";
  view.Path = TestPath("C:\\View");
  view.TypeID = kCabAdvanced;
  // FilterCabID names the cabinet whose drawers are shown and Filter the beginning their names
  // must have. "Al" lets "Alpha" and "Alpine" through and leaves out "Beta", so two of the three
  // remain, in the order of the source.
  view.FilterCabID = source->ID();
  view.Filter = "Al";
  TCabinet* filtered = cabs.AddCabinetEx(view, false);
  ASSERT_NE(filtered, nullptr);
  ASSERT_EQ(filtered->Drawers().size(), 2u);
  EXPECT_EQ(filtered->Drawers()[0].Name, "Alpha");
  EXPECT_EQ(filtered->Drawers()[1].Name, "Alpine");

  // The view follows its source.
  source->AddDrawer("Alps", TestPath("C:\\D\\Alps"), false);
  // The argument is the source, not the view: the call refreshes what is built on that cabinet.
  // "Alps" begins with "Al" as well, which brings the view to three drawers.
  cabs.LoadFilterCabinetDrawers(source);
  EXPECT_EQ(filtered->Drawers().size(), 3u);

  cabs.LoadCabinets();
  // After a reload the cabinet is looked up again, and the earlier pointers are left alone. The
  // counts follow from the changes: three drawers plus "Alps" make four, less "Beta" three, and
  // then none.
  TCabinet* reloaded = cabs.Get_Item("Clients");
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->Drawers().size(), 4u);
  reloaded->RemoveDrawer("Beta");
  cabs.LoadCabinets();
  EXPECT_EQ(cabs.Get_Item("Clients")->Drawers().size(), 3u);
  cabs.Get_Item("Clients")->RemoveAllDrawers();
  cabs.LoadCabinets();
  EXPECT_TRUE(cabs.Get_Item("Clients")->Drawers().empty());
}

TEST_F(CabinetsTest, ANewAdvancedCabinetKeepsTheDrawersOfItsRecordInDatabaseStorage) {
  data::SetFileStoreMode(false);
  TCabinets cabs;
  TRecCabinet record;
  record.Name = "Given";
  record.TypeID = kCabAdvanced;
  data::TRecDrawer drawer;
  drawer.Name = "One";
  drawer.Path = TestPath("C:\\One");
  // The drawers arrive inside the record here, with no AddDrawer call. They are checked once in
  // memory and once after a reload, since a drawer kept only in memory would pass the first check
  // and be lost at the second.
  record.Drawers = {drawer};
  TCabinet* cab = cabs.AddCabinetEx(record, false);
  ASSERT_NE(cab, nullptr);
  ASSERT_EQ(cab->Drawers().size(), 1u);
  cabs.LoadCabinets();
  ASSERT_EQ(cabs.Get_Item("Given")->Drawers().size(), 1u);
  EXPECT_EQ(cabs.Get_Item("Given")->Drawers()[0].Path, TestPath("C:\\One"));
}

TEST_F(CabinetsTest, RemovingADrawerOfASharedCabinetPostsAnUpdateNoticeEvenWhenItIsNotThere) {
  // The notice depends on the name of the running program, so the host is told to be the main
  // application before the list is used.
  RunAs("Quillbox.exe");
  TCabinets cabs;
  TCabinet* cab = Add(cabs, "Team", TestPath("C:\\Team"), kCabAdvanced, true);
  ASSERT_NE(cab, nullptr);
  ASSERT_TRUE(cab->Shared());
  const std::string notices = MakeDir(SharedDir() + "\\Transactions\\Local");
  // The iterator is given an error code, so a folder that cannot be read counts as zero files
  // instead of throwing.
  auto count = [&] {
    std::error_code ec;
    int n = 0;
    for (const auto& e : fs::directory_iterator(qb::test::FsPath(notices), ec)) {
      (void)e;
      ++n;
    }
    return n;
  };
  // Only the difference matters, so notices already present, for instance from adding the cabinet,
  // do not disturb the check.
  const int before = count();
  cab->RemoveDrawer("Not there");
  EXPECT_EQ(count(), before + 1);
  // The same outside the main application: no notice.
  RunAs("QbLog.exe");
  cab->RemoveDrawer("Not there");
  EXPECT_EQ(count(), before + 1);
}

TEST_F(CabinetsTest, DrawerMap) {
  TCabinets cabs;
  // The folder is made first because the drawer map is a file inside the cabinet folder.
  TCabinet* cab = Add(cabs, "Mapped", MakeDir(TestPath("C:\\Mapped")));
  EXPECT_EQ(cab->GetDrawerFromMap("APP1"), "");
  cab->SetDrawerMap("APP1", "Letters");
  cab->SetDrawerMap("APP2", "Bills");
  // A pair with a blank ID or a blank drawer name is not recorded; "APP3" therefore still reads as
  // empty below.
  cab->SetDrawerMap("", "Ignored");
  cab->SetDrawerMap("APP3", " ");
  EXPECT_EQ(cab->GetDrawerFromMap("app1"), "Letters");
  EXPECT_EQ(cab->GetDrawerFromMap("APP2"), "Bills");
  EXPECT_EQ(cab->GetDrawerFromMap("APP3"), "");
  const std::string map = TestPath("C:\\Mapped\\$QuillboxDrawers$.ini");
  EXPECT_NE(GetFile(map).find("[Drawers]"), std::string::npos);
  // The map lies among the user's documents, so it carries the hidden attribute.
  EXPECT_NE(platform::GetFileAttributes(map) & platform::fa::kHidden, 0u);
}

TEST_F(CabinetsTest, CabinetFilesShortcutFollowsShowCabFiles) {
  TCabinets cabs;
  TCabinet* cab = Add(cabs, "Docs", MakeDir(TestPath("C:\\Docs")));
  const std::string link = TestPath("C:\\Docs\\CABINET FILES.lnk");
  EXPECT_FALSE(Exists(link));
  cab->Data().ShowCabFiles = 1;
  // With false the shortcut is brought in line with ShowCabFiles; with true it is removed whatever
  // the flag says, as the later call with the flag still at 1 shows.
  cab->UpdateLinkedDrawer(false);
  EXPECT_EQ(LinkTarget(link), TestPath("C:\\Docs"));

  // A shortcut elsewhere, or a file that is no shortcut, is made anew.
  platform::ShellLink other;
  other.SetPath(TestPath("C:\\Elsewhere"));
  // A result of 0 is success. The link must really point elsewhere at this stage, or the next
  // check would pass without any repair.
  ASSERT_EQ(platform::SaveShellLink(link, other), 0);
  cab->UpdateLinkedDrawer(false);
  EXPECT_EQ(LinkTarget(link), TestPath("C:\\Docs"));
  PutFile(link, "not a shell link");
  cab->UpdateLinkedDrawer(false);
  EXPECT_EQ(LinkTarget(link), TestPath("C:\\Docs"));

  cab->UpdateLinkedDrawer(true);
  EXPECT_FALSE(Exists(link));
  // The shortcut is made again before the flag is cleared. Without this step it would already be
  // absent, and the last check would prove nothing about the flag.
  cab->UpdateLinkedDrawer(false);
  cab->Data().ShowCabFiles = 0;
  cab->UpdateLinkedDrawer(false);
  EXPECT_FALSE(Exists(link));

  // A cabinet whose folder has gone: nothing to do, nothing raised.
  TCabinet* gone = Add(cabs, "Gone", TestPath("C:\\Gone"));
  gone->Data().ShowCabFiles = 1;
  // Adding the cabinet did not create its folder, and the update must not create one either just
  // to hold the shortcut.
  gone->UpdateLinkedDrawer(false);
  EXPECT_FALSE(Exists(TestPath("C:\\Gone")));

  // Advanced cabinets have no such shortcut.
  TCabinet* advanced = Add(cabs, "Adv", MakeDir(TestPath("C:\\Adv")), kCabAdvanced);
  advanced->Data().ShowCabFiles = 1;
  advanced->UpdateLinkedDrawer(false);
  EXPECT_FALSE(Exists(TestPath("C:\\Adv\\CABINET FILES.lnk")));
}

TEST_F(CabinetsTest, UpdateLinkedDrawersWithForceShowDropsOldShortcutsAndTheFlag) {
  TCabinets cabs;
  TCabinet* cab = Add(cabs, "Docs", MakeDir(TestPath("C:\\Docs")));
  // Renaming gives the cabinet a previous and a current name, "Docs" and "Papers". The old style
  // of shortcut may carry either, so both files are planted below.
  cab->Rename("Papers");
  cab->Data().ShowCabFiles = 1;
  // AddUpdateCabinet brings the shortcut up to date by itself; no separate UpdateLinkedDrawer call
  // is needed for the file to appear.
  cabs.AddUpdateCabinet(cab);
  ASSERT_TRUE(Exists(TestPath("C:\\Docs\\CABINET FILES.lnk")));
  PutFile(TestPath("C:\\Docs\\Files in Docs.lnk"), "old");
  PutFile(TestPath("C:\\Docs\\Files in Papers.lnk"), "old");
  // With true the call removes both old-style files and the current shortcut, and sets
  // ShowCabFiles back to 0. The flag has to be set again before the call with false can produce a
  // shortcut.
  cabs.UpdateLinkedDrawers(true);
  EXPECT_FALSE(Exists(TestPath("C:\\Docs\\Files in Docs.lnk")));
  EXPECT_FALSE(Exists(TestPath("C:\\Docs\\Files in Papers.lnk")));
  EXPECT_FALSE(Exists(TestPath("C:\\Docs\\CABINET FILES.lnk")));
  EXPECT_EQ(cab->Data().ShowCabFiles, 0);
  cab->Data().ShowCabFiles = 1;
  cabs.UpdateLinkedDrawers(false);
  EXPECT_TRUE(Exists(TestPath("C:\\Docs\\CABINET FILES.lnk")));
}

TEST_F(CabinetsTest, DeletingRemovesShortcutsIndexAndStoredDataButNeverTheDocuments) {
  TCabinets cabs;
  MakeDir(cabs.IndexRootDir());
  TCabinet* cab = Add(cabs, "Docs", MakeDir(TestPath("C:\\Docs")));
  cab->Data().ShowCabFiles = 1;
  cabs.AddUpdateCabinet(cab);
  PutFile(TestPath("C:\\Docs\\Drawer\\letter.pdf"), "%PDF");
  PutFile(TestPath("C:\\Docs\\memo.txt"), "memo");
  // indexlog.dat and the .ix file count as index remains inside the cabinet folder and go with the
  // cabinet. The PDF and the text file beside them are documents and must survive with their
  // contents.
  PutFile(TestPath("C:\\Docs\\indexlog.dat"), "old");
  PutFile(TestPath("C:\\Docs\\words.ix"), "old");
  cab->UpdateIndexInfoFile(false);
  const std::string index = cab->IndexPath();
  ASSERT_TRUE(Exists(index));
  // Both paths are worked out while the cabinet still exists, since they come from its own data
  // and it is gone from the list after the deletion.
  const std::string dataFile = LocalFile(cab->ID());
  ASSERT_TRUE(Exists(dataFile));

  cabs.DeleteCabinet("DOCS");
  EXPECT_EQ(cabs.Count(), 0);
  EXPECT_FALSE(Exists(dataFile));
  EXPECT_FALSE(Exists(index));
  EXPECT_FALSE(Exists(TestPath("C:\\Docs\\CABINET FILES.lnk")));
  EXPECT_FALSE(Exists(TestPath("C:\\Docs\\indexlog.dat")));
  EXPECT_FALSE(Exists(TestPath("C:\\Docs\\words.ix")));
  EXPECT_EQ(GetFile(TestPath("C:\\Docs\\Drawer\\letter.pdf")), "%PDF");
  EXPECT_EQ(GetFile(TestPath("C:\\Docs\\memo.txt")), "memo");
  EXPECT_TRUE(Exists(cabs.IndexRootDir()));

  // An index folder pointed at the cabinet folder itself is not deleted.
  TCabinet* inside = Add(cabs, "Inside", MakeDir(TestPath("C:\\Inside")));
  // Deleting a cabinet normally removes its index folder. Here that folder is also where the
  // documents are, so the deletion has to leave it alone.
  inside->Data().IndexCustomPath = TestPath("C:\\Inside");
  PutFile(TestPath("C:\\Inside\\keep.pdf"), "keep");
  // The first cabinet is already gone, so "Inside" is at index 0.
  cabs.DeleteCabinet(0);
  EXPECT_EQ(GetFile(TestPath("C:\\Inside\\keep.pdf")), "keep");
  cabs.DeleteCabinet(5);  // out of range: nothing
  cabs.DeleteCabinet("nobody");
}

TEST_F(CabinetsTest, SharingMovesACopyToTheSharedAreaAndShadowsTheLocalOne) {
  TCabinets cabs;
  TCabinet* local = Add(cabs, "Team", MakeDir(TestPath("C:\\Team")));
  ASSERT_NE(local, nullptr);
  EXPECT_TRUE(cabs.ShareCabinet(local));
  TCabinet* shared = cabs.Get_Item("Team");
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(shared->Shared());
  // The shared cabinet is a second object that takes over the name, not the local one with its
  // flag changed. Code that holds a cabinet pointer across ShareCabinet must therefore fetch it
  // again by name to reach the shared one.
  EXPECT_NE(shared, local);
  EXPECT_EQ(cabs.TempCount(), 1);
  EXPECT_TRUE(Exists(SharedDir() + "\\Settings\\Cabinets\\Cabinet-" + utils::ZeroPad(shared->ID(), 5) + ".ini"));
  EXPECT_FALSE(cabs.ShareCabinet(shared));  // already shared
  EXPECT_FALSE(cabs.ShareCabinet(nullptr));
  // The stored file is named after the plain ID, while IDEx adds a fixed offset for a shared
  // cabinet. The two numbers are not interchangeable.
  EXPECT_EQ(shared->IDEx(), shared->ID() + data::kSharedIDOffset);
}

TEST_F(CabinetsTest, SharedCabinetsDenyEditingToUsersWhoAreNoAdministrators) {
  TCabinets cabs;
  TCabinet cab(&cabs);
  cab.SetShared(true);
  // The account running the tests may or may not be an administrator, so the expected answer is
  // taken from the same source the rule uses. SharedEdit lifts the denial for either kind of user,
  // and a cabinet that is not shared is not denied even without it.
  const bool admin = data::DataCore().IsAdministrator();
  EXPECT_EQ(cab.SharedDenyEdit(), !admin);
  cab.Data().SharedEdit = true;
  EXPECT_FALSE(cab.SharedDenyEdit());
  cab.SetShared(false);
  cab.Data().SharedEdit = false;
  EXPECT_FALSE(cab.SharedDenyEdit());
}

TEST_F(CabinetsTest, DataStringBothWays) {
  TCabinets cabs;
  TCabinet cab(&cabs);
  TRecCabinet& r = cab.Data();
  r.Name = "Tax Files";
  r.Path = "C:\\Tax Files";
  r.NoDelete = true;
  r.DefaultIndexName = "IDX1";
  r.AutoIndex = true;
  r.AltPath = "D:\\Tax";
  r.TypeID = 1;
  r.StatusID = 2;
  r.Category = "Tax, Private";
  r.FixedName = "Fixed";
  const std::string text = cab.BuildDataString();
  // Items are separated by commas, and those containing a space or a comma are quoted; "Tax,
  // Private" would otherwise read back as two items. Flags are written as 1. The order is fixed,
  // because reading goes by position.
  EXPECT_EQ(text, "\"Tax Files\",\"C:\\Tax Files\",1,IDX1,1,D:\\Tax,1,2,\"Tax, Private\",Fixed");
  TCabinet back(&cabs);
  back.GetValuesFromDataString(text);
  // The whole records are compared, so a field the string carried wrongly, or one altered on the
  // way in, would show up here.
  EXPECT_EQ(back.Data(), r);

  // Items that are absent clear their fields; a blank index name gets a new one.
  back.GetValuesFromDataString("Short,C:\\Short");
  EXPECT_EQ(back.Data().Name, "Short");
  EXPECT_FALSE(back.Data().NoDelete);
  EXPECT_EQ(back.Data().TypeID, 0);
  EXPECT_EQ(back.Data().FixedName, "");
  EXPECT_EQ(back.IndexName().rfind("IDX", 0), 0u);
  // Without a path nothing is read.
  back.GetValuesFromDataString("OnlyAName");
  EXPECT_EQ(back.Data().Name, "Short");
}

TEST_F(CabinetsTest, CategoriesPerType) {
  TCabinets cabs;
  for (int type = 0; type <= 4; ++type) ASSERT_NE(cabs.GetCategories(type), nullptr) << type;
  EXPECT_EQ(cabs.GetCategories(7), nullptr);
  // The text is split at commas and each piece is trimmed. "tax" is dropped as a repeat of "Tax"
  // in another case, and the empty piece between two commas is dropped as well, which leaves three
  // in their first order.
  cabs.AddCategories(1, "Tax, Clients ,tax,,Private");
  EXPECT_EQ(cabs.GetCategories(1)->Strings(), (std::vector<std::string>{"Tax", "Clients", "Private"}));
  // The call is accepted for a standard cabinet but stores nothing, whereas the unknown type 7,
  // which had no list a moment ago, gets one on demand.
  cabs.AddCategories(0, "Ignored");
  EXPECT_TRUE(cabs.GetCategories(0)->Empty());
  cabs.AddCategories(7, "New");
  ASSERT_NE(cabs.GetCategories(7), nullptr);
  EXPECT_EQ(cabs.GetCategories(7)->Strings(), std::vector<std::string>{"New"});
}

TEST_F(CabinetsTest, LogString) {
  TCabinets cabs;
  TCabinet cab(&cabs);
  // Text written while the log is off is discarded, not held back: it does not turn up once the
  // log is enabled. Switching the log off empties it.
  cab.WriteToLogStr("off");
  EXPECT_EQ(cab.LogStr(), "");
  cab.EnableLogStr(true);
  cab.WriteToLogStr("one");
  cab.WriteToLogStr("two");
  EXPECT_EQ(cab.LogStr(), "one\ntwo\n");
  cab.EnableLogStr(false);
  EXPECT_EQ(cab.LogStr(), "");
}

TEST_F(CabinetsTest, CountsAndSelection) {
  TCabinets cabs;
  Add(cabs, "A", TestPath("C:\\A"));
  TCabinet* b = Add(cabs, "B", TestPath("C:\\B"), kCabAdvanced);
  // Status 1 takes "B" out of the visible count, yet it still counts as an advanced cabinet and
  // can be selected by name below.
  b->SetStatusID(1);
  EXPECT_EQ(cabs.VisibleCount(), 1);
  EXPECT_TRUE(cabs.HasVisibleCount());
  EXPECT_EQ(cabs.AdvancedCount(), 1);
  EXPECT_FALSE(cabs.HasSelCab());
  cabs.SetItemName("b");
  EXPECT_EQ(cabs.Selected(), b);
  EXPECT_EQ(cabs.ItemIndex(), 1);
  EXPECT_FALSE(cabs.SelCabNoDelete());
  b->Data().NoDelete = true;
  EXPECT_TRUE(cabs.SelCabNoDelete());
  cabs.SetItemName("A");
  // The last name is kept as it was passed in, "b", and not in the cabinet's own spelling "B".
  EXPECT_EQ(cabs.LastItemName(), "b");
  // Renaming leaves the selection at the old name.
  b->Rename("Bee");
  EXPECT_EQ(b->LastName(), "B");
  cabs.AddUpdateCabinet(b);
  // The cabinet is now called "Bee", so the old name matches nothing and the selection is empty.
  cabs.SetItemName("B");
  EXPECT_EQ(cabs.Selected(), nullptr);
}

// --- Paths

TEST_F(CabinetsTest, CabinetOfAPathLongestFolderFirst) {
  TCabinets cabs;
  Add(cabs, "Docs", "C:\\Docs");
  Add(cabs, "Projects", "C:\\Docs\\Projects");
  Add(cabs, "Ärzte", "D:\\Praxis\\Ärzte");
  Add(cabs, "Team", "\\\\server\\share\\Team");
  Add(cabs, "Root", "E:");
  struct Row {
    const char* path;
    const char* cabinet;  // "" for none
  };
  // Matching ignores case, including that of umlauts, and works on whole folders. The path of
  // plan.pdf lies in both "Docs" and "Projects", and the longer folder wins. "Projects2" is a
  // different folder, so x.pdf falls back to "Docs". The cabinet on "E:" takes the whole drive.
  const Row rows[] = {
      {"C:\\Docs\\a.pdf", "Docs"},
      {"C:\\Docs", "Docs"},
      {"c:\\docs\\PROJECTS\\2015\\plan.pdf", "Projects"},
      {"C:\\Docs\\Projects2\\x.pdf", "Docs"},  // a folder with a longer name is no match
      {"C:\\Documents\\x.pdf", ""},
      {"D:\\PRAXIS\\ÄRZTE\\Befund.pdf", "Ärzte"},
      {"d:\\praxis\\ärzte", "Ärzte"},
      {"\\\\SERVER\\Share\\team\\Minutes\\m.doc", "Team"},
      {"E:\\anything\\at\\all.txt", "Root"},
      {"F:\\Docs\\a.pdf", ""},
      {"", ""},
  };
  for (const Row& row : rows) {
    const TCabinet* cab = cabs.GetCabinetFromPath(row.path, "");
    EXPECT_EQ(cab ? cab->Name() : std::string(), row.cabinet) << row.path;
  }
  // A named cabinet wins over the path.
  EXPECT_EQ(cabs.GetCabinetFromPath("C:\\Docs\\a.pdf", "team")->Name(), "Team");
  // A name that is not in the list is ignored and the path decides, so a wrong name does not hide
  // a match.
  EXPECT_EQ(cabs.GetCabinetFromPath("C:\\Docs\\a.pdf", "nobody")->Name(), "Docs");
  TCabinets empty;
  EXPECT_EQ(empty.GetCabinetFromPath("C:\\Docs\\a.pdf", "Docs"), nullptr);
}

TEST_F(CabinetsTest, CabinetOfAPathFollowsChangesToTheList) {
  TCabinets cabs;
  Add(cabs, "B", "C:\\Same");
  Add(cabs, "A", "C:\\Same");
  // Equal folders: the first in list order (the list is sorted by name).
  EXPECT_EQ(cabs.GetCabinetFromPath("C:\\Same\\x", "")->Name(), "A");
  TCabinet* a = cabs.Get_Item("A");
  // The path is changed straight in the record, with no call that tells the list. The lookup must
  // still see it, so any prepared order of folders has to be checked against the current paths.
  a->Data().Path = "C:\\Moved";
  EXPECT_EQ(cabs.GetCabinetFromPath("C:\\Same\\x", "")->Name(), "B");
  EXPECT_EQ(cabs.GetCabinetFromPath("C:\\Moved\\x", "")->Name(), "A");
  cabs.DeleteCabinet("A");
  EXPECT_EQ(cabs.GetCabinetFromPath("C:\\Moved\\x", ""), nullptr);
  Add(cabs, "Deep", "C:\\Same\\Deep");
  EXPECT_EQ(cabs.GetCabinetFromPath("C:\\Same\\Deep\\x", "")->Name(), "Deep");
  // A cabinet without a folder holds nothing.
  TCabinet* blank = Add(cabs, "Blank", "C:\\Blank");
  // By the rule for stored paths, a lone backslash loses its trailing backslash and leaves
  // nothing. An empty folder would be the beginning of every path, so it must be left out of the
  // search.
  blank->Data().Path = "\\";
  EXPECT_EQ(cabs.GetCabinetFromPath("X:\\a\\b", ""), nullptr);
}

TEST_F(CabinetsTest, DrawerOfAPath) {
  TCabinets cabs;
  MakeDir(TestPath("C:\\Cab\\Folder"));
  // The last part of a path is taken as a file unless it exists as a folder or ends in a
  // backslash. That is why "Folder" is created first, while "NewDrawer\" needs nothing on disk and
  // a.pdf directly in the cabinet has no drawer.
  const std::pair<std::string, const char*> rows[] = {
      {TestPath("C:\\Cab\\Drawer\\Sub\\a.pdf"), "Drawer"},
      {TestPath("C:\\Cab\\a.pdf"), ""},
      {TestPath("C:\\Cab\\Folder"), "Folder"},  // an existing folder is a folder, not a file
      {TestPath("C:\\Cab\\NewDrawer\\"), "NewDrawer"},
      {TestPath("c:\\CAB\\Drawer\\a.pdf"), "Drawer"},
      {TestPath("C:\\Other\\Drawer\\a.pdf"), ""},
      {TestPath("C:\\Cabin\\Drawer\\a.pdf"), ""},
  };
  for (const auto& [path, drawer] : rows) EXPECT_EQ(cabs.GetDrawerFromPath(path, TestPath("C:\\Cab")), drawer) << path;
  EXPECT_EQ(cabs.GetDrawerFromPath(TestPath("C:\\Cab\\D\\a.pdf"), TestPath("C:\\Cab\\")), "D");
  EXPECT_EQ(cabs.GetDrawerFromPath(TestPath("C:\\Cab\\D\\a.pdf"), ""), "");
  EXPECT_EQ(cabs.GetDrawerFromPath("\\\\srv\\share\\Cab\\Ünter\\x.pdf", "\\\\SRV\\share\\cab"), "Ünter");
}

TEST_F(CabinetsTest, InfoFromPathCompletesEachOther) {
  TCabinets cabs;
  Add(cabs, "Docs", "C:\\Docs");
  std::string path = "C:\\Docs\\Letters\\x.pdf", cabinet, drawer;
  // All three arguments are both input and output: the blank ones are filled from the others. Here
  // the path supplies the cabinet and the drawer.
  cabs.GetInfoFromPath(path, cabinet, drawer);
  EXPECT_EQ(cabinet, "Docs");
  EXPECT_EQ(drawer, "Letters");
  path.clear();
  cabinet = "docs";
  drawer = "Bills";
  // The other direction: the path is built from the cabinet's folder and the drawer, and the
  // cabinet name comes back in its stored spelling, "Docs" for "docs".
  cabs.GetInfoFromPath(path, cabinet, drawer);
  EXPECT_EQ(path, "C:\\Docs\\Bills");
  EXPECT_EQ(cabinet, "Docs");
  path = "Z:\\nowhere";
  cabinet.clear();
  drawer.clear();
  cabs.GetInfoFromPath(path, cabinet, drawer);
  EXPECT_EQ(cabinet, "");
  EXPECT_EQ(path, "Z:\\nowhere");
}

TEST_F(CabinetsTest, SelectAndConvertStopAtFolderBoundaries) {
  TCabinets cabs;
  Add(cabs, "Cab", "C:\\Cab");
  Add(cabs, "Cabin", "C:\\Cabin");
  EXPECT_EQ(cabs.SelectCabinet("c:\\cabin\\x.pdf")->Name(), "Cabin");
  EXPECT_EQ(cabs.SelectCabinet("C:\\Cab\\x.pdf")->Name(), "Cab");
  EXPECT_EQ(cabs.SelectCabinet("C:\\Cabinet\\x.pdf"), nullptr);
  std::string path = "c:\\CABIN\\Drawer\\x.pdf";
  // The result is the cabinet's index, here 1 for "Cabin" after "Cab", or -1 with the path left
  // untouched. Only the cabinet folder is replaced by its name; the remainder of the path stays as
  // given.
  EXPECT_EQ(cabs.ConvertToCabinetPath(path), 1);
  EXPECT_EQ(path, "Cabin\\Drawer\\x.pdf");
  path = "D:\\x";
  EXPECT_EQ(cabs.ConvertToCabinetPath(path), -1);
  EXPECT_EQ(path, "D:\\x");
  utils::TStringList pairs;
  cabs.ReverseNVPairs(pairs);
  EXPECT_EQ(pairs.Strings(), (std::vector<std::string>{"C:\\Cab=Cab", "C:\\Cabin=Cabin"}));
}

TEST_F(CabinetsTest, LinkedDrawerOfAPath) {
  TCabinets cabs;
  Add(cabs, "Docs", MakeDir(TestPath("C:\\Docs")));
  MakeDir(TestPath("D:\\Shared\\Plans\\2015"));
  PutFile(TestPath("D:\\Shared\\Plans\\2015\\p.pdf"), "p");
  // The targets of the two shortcuts lie one inside the other, so p.pdf is below both. The deeper
  // target, Plans, has to win. The broken shortcut beside them must be passed over without ending
  // the search.
  utils::CreateShortcut(TestPath("C:\\Docs\\Plans.lnk"), TestPath("D:\\Shared\\Plans"));
  utils::CreateShortcut(TestPath("C:\\Docs\\Shared.lnk"), TestPath("D:\\Shared"));
  PutFile(TestPath("C:\\Docs\\Broken.lnk"), "no shell link");
  std::string cabinet, drawer;
  cabs.GetLinkInfoFromPath(TestPath("D:\\Shared\\Plans\\2015\\p.pdf"), cabinet, drawer);
  EXPECT_EQ(cabinet, "Docs");
  // The drawer is reported as the full path of the shortcut file, not as a name or as the folder
  // it points to.
  EXPECT_EQ(drawer, TestPath("C:\\Docs\\Plans.lnk"));
  cabinet.clear();
  drawer.clear();
  cabs.GetLinkInfoFromPath(TestPath("D:\\Shared\\"), cabinet, drawer);
  EXPECT_EQ(drawer, TestPath("C:\\Docs\\Shared.lnk"));
  cabinet.clear();
  drawer.clear();
  cabs.GetLinkInfoFromPath(TestPath("D:\\Missing\\x.pdf"), cabinet, drawer);
  EXPECT_EQ(cabinet, "");
  MakeDir(TestPath("D:\\SharedOther"));
  cabs.GetLinkInfoFromPath(TestPath("D:\\SharedOther"), cabinet, drawer);
  EXPECT_EQ(drawer, "") << "a longer folder name is no match";
}

TEST_F(CabinetsTest, LoadingSurvivesAMissingFolderAndABadDataFile) {
  {
    TCabinets cabs;
    Add(cabs, "Here", MakeDir(TestPath("C:\\Here")));
    Add(cabs, "Gone", TestPath("C:\\Gone"));
  }
  // The number in the file name is well formed but the content is not, so the file is read as a
  // candidate and must yield no cabinet without stopping the others from loading.
  PutFile(suite::GetSettingsDir() + "\\Cabinets\\Cabinet-00009.ini", "\x01\x02garbage without a section");
  TCabinets cabs;
  cabs.LoadCabinets();
  EXPECT_EQ(Names(cabs), (std::vector<std::string>{"Gone", "Here"}));
  EXPECT_EQ(cabs.GetCabinetFromPath(TestPath("C:\\Gone\\x.pdf"), "")->Name(), "Gone");
  EXPECT_FALSE(cabs.Get_Item("Gone")->HasIndex());
}

// --- Default cabinets

TEST_F(CabinetsTest, DefaultCabinetAndItsFolder) {
  TCabinets cabs;
  // With neither name nor path the cabinet is called "New Cabinet", lies below the root and gets a
  // first drawer with a first folder on disk.
  cabs.CreateDefaultCabinet("", "");
  TCabinet* fresh = cabs.Get_Item("New Cabinet");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Data().Path, cabs.CabRootDir() + "\\New Cabinet");
  EXPECT_TRUE(fs::is_directory(qb::test::FsPath(fresh->Data().Path + "\\Drawer 1\\Folder 1")));

  // The name is taken from the last folder of the path, with the trailing backslash ignored. A
  // drive root has no such folder, so further down "E:\" gives the name "E".
  cabs.CreateDefaultCabinet("", TestPath("D:\\Archive\\2015\\"));
  EXPECT_NE(cabs.Get_Item("2015"), nullptr);
  EXPECT_TRUE(fs::is_directory(qb::test::FsPath(TestPath("D:\\Archive\\2015"))));
  MakeDir(TestPath("E:\\"));
  cabs.CreateDefaultCabinet("", TestPath("E:\\"));
  EXPECT_NE(cabs.Get_Item("E"), nullptr);
  // A taken name changes nothing.
  cabs.CreateDefaultCabinet("new cabinet", TestPath("D:\\Else"));
  EXPECT_FALSE(Exists(TestPath("D:\\Else")));
  EXPECT_EQ(cabs.Count(), 3);
}

TEST_F(CabinetsTest, PaperPortDesktopsBecomeCabinets) {
  const std::string key = "Software\\ScanSoft\\PaperPort Desktop Group\\Desktops\\Desktop";
  utils::RegWriteString(utils::kHKeyCurrentUser, key + "0", "Name", "Scans");
  utils::RegWriteString(utils::kHKeyCurrentUser, key + "0", "Path", MakeDir(TestPath("C:\\PP\\Scans")));
  utils::RegWriteString(utils::kHKeyCurrentUser, key + "1", "Path", MakeDir(TestPath("C:\\PP\\Second")));
  // Number 2 is left out on purpose: the gap must not end the scan before 3. Key 1 has no name and
  // is called "PaperPort2", its number plus one. "Lost" is listed although its folder is missing,
  // but no cabinet is made for it.
  utils::RegWriteString(utils::kHKeyCurrentUser, key + "3", "Name", "Lost");
  utils::RegWriteString(utils::kHKeyCurrentUser, key + "3", "Path", TestPath("C:\\PP\\Missing"));
  TCabinets cabs;
  utils::TStringList desktops;
  cabs.GetPaperPortCabinets(desktops);
  EXPECT_EQ(desktops.Strings(), (std::vector<std::string>{"Scans=" + TestPath("C:\\PP\\Scans"),
                                                          "PaperPort2=" + TestPath("C:\\PP\\Second"),
                                                          "Lost=" + TestPath("C:\\PP\\Missing")}));
  cabs.CreatePaperPortCabinets();
  EXPECT_EQ(Names(cabs), (std::vector<std::string>{"PaperPort2", "Scans"}));
  EXPECT_EQ(cabs.Get_Item("Scans")->Data().ShowCabFiles, 0);
}

TEST_F(CabinetsTest, MyDocumentsCabinetAndTheRefreshOfTheOtherApplications) {
  // Both maps must exist before the cabinet is created, as they stand in for the running
  // applications that receive the refresh.
  talk::TTalkMap main(talk::taQuillbox, 0, true, true);
  talk::TTalkMap outlook(talk::taOutlook, 0, true, true);
  TCabinets cabs;
  MakeDir(suite::GetMyDocumentsDir());
  cabs.CreateMyDocumentsCabinet();
  ASSERT_NE(cabs.Get_Item("My Documents"), nullptr);
  EXPECT_EQ(cabs.GetPath("My Documents"), suite::GetMyDocumentsDir());
  // The refresh goes out a second later, from the message loop.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
  // The messages have to be pumped here, or the delayed refresh would never be sent. The loop ends
  // when the Outlook map's event is set; the six seconds only limit the wait if it does not come.
  while (std::chrono::steady_clock::now() < until &&
         platform::WaitForSingleObject(outlook.EventHandle(), 0) != platform::kWaitObject0) {
    platform::ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Messages is a set of bits, so comparing for equality also rules out any other message having
  // arrived.
  EXPECT_EQ(outlook.GetDataAndClear().Messages, 1 << talk::tmRefreshData);
  EXPECT_EQ(main.GetDataAndClear().Messages, 1 << talk::tmRefreshData);
  // Once only.
  cabs.CreateMyDocumentsCabinet();
  EXPECT_EQ(cabs.Count(), 1);
}

}  // namespace
}  // namespace qb::organise::test
