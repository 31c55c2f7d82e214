// Cabinet indexes: index folders and their roots, the info file and its
// owner, the index state, the indexer's command lines.
#include <gtest/gtest.h>

#include <regex>

#include "data/settings_store.h"
#include "organise/cabinets.h"
#include "organise_test_host.h"
#include "platform/emulated/host.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "suite/suite_env.h"
#include "utils/ini_file.h"
#include "utils/system_utils.h"

namespace qb::organise::test {
namespace {

// Checks where a cabinet's index lives, who owns it, what state it is in and which command lines
// reach the indexer. An index path is a root folder plus the cabinet's index name, or an existing
// custom folder. The info file, the log and the busy marker lie in that folder, so tests set up a
// state by putting files there. SetUp points both roots into the test's folders through the
// settings that the cabinets read. Tests of launches clear the launch log first and put a recorder
// in the indexer's place.
class CabinetIndexTest : public OrganiseTest {
 protected:
  void SetUp() override {
    OrganiseTest::SetUp();
    data::COMData().IndexRootPath = TestPath("C:\\Indexes");
    data::COMData().IndexNetworkRootPath = TestPath("\\\\server\\share\\Indexes");
    // Only the local root is made here; a test that needs the network root makes it itself.
    MakeDir(TestPath("C:\\Indexes"));
  }
  TCabinet* Add(const std::string& name, const std::string& path, int type = kCabStandard) {
    // The checks of the ASSERT kind cannot be used in a method that returns a value, so a failed
    // add is reported and the null pointer still goes back to the caller.
    TCabinet* cab = cabs_.AddCabinet(name, path, type, false);
    EXPECT_NE(cab, nullptr) << name;
    return cab;
  }
  // The parameters of the last launch of the indexer.
  static std::string LastLaunch() {
    const auto log = platform::ReadLaunchLog();
    // An empty log has no last entry to read; the text makes such a test fail with a plain
    // difference.
    return log.empty() ? std::string("<none>") : log.back().parameters;
  }

  // Built with the fixture, before SetUp sets the roots, so the list has to read the roots when
  // asked and not in its constructor.
  TCabinets cabs_;
};

TEST_F(CabinetIndexTest, SectionsOfTheInfoFile) {
  TCabinet cab(&cabs_);
  // Types of 0 and below give General whatever the category. Above that the section is VC and the
  // type, then the category if there is one, with spaces as underscores: 2 and "A B C" give
  // VC2_A_B_C.
  const struct {
    int type;
    const char* category;
    const char* section;
  } rows[] = {{0, "Tax", "General"}, {-1, "", "General"}, {1, "Tax Files", "VC1_Tax_Files"},
              {1, "", "VC1"},        {2, "A B C", "VC2_A_B_C"}};
  for (const auto& row : rows) {
    cab.Data().TypeID = row.type;
    cab.Data().Category = row.category;
    EXPECT_EQ(cab.GetIndexSection(), row.section) << row.type << " " << row.category;
  }
}

TEST_F(CabinetIndexTest, IndexFoldersFollowTheCabinetsPlaceAndTheRoots) {
  MakeDir(TestPath("\\\\server\\share\\Indexes"));
  TCabinet* local = Add("Local", TestPath("C:\\Local"));
  TCabinet* network = Add("Net", TestPath("\\\\server\\share\\Net"));
  EXPECT_EQ(local->IndexPath(), TestPath("C:\\Indexes\\") + local->IndexName());
  EXPECT_EQ(network->IndexPath(), TestPath("\\\\server\\share\\Indexes\\") + network->IndexName());
  EXPECT_TRUE(local->IsValidIndexPath());
  EXPECT_TRUE(network->IsValidIndexPath());
  EXPECT_EQ(local->IndexLogFilePath(), local->IndexPath() + "\\indexlog.dat");
  // The old files lie in the cabinet's own folder and not in the index folder.
  EXPECT_EQ(local->OldIndexLogFilePath(), TestPath("C:\\Local\\indexlog.dat"));
  EXPECT_EQ(local->OldIndexInfoFilePath(), TestPath("C:\\Local\\$QuillboxIndex$.ini"));

  // A custom folder counts only when it exists.
  local->Data().IndexCustomPath = TestPath("D:\\MyIndex");
  EXPECT_FALSE(local->HasCustomIndexPath());
  EXPECT_EQ(local->IndexPath(), TestPath("C:\\Indexes\\") + local->IndexName());
  MakeDir(TestPath("D:\\MyIndex"));
  EXPECT_TRUE(local->HasCustomIndexPath());
  EXPECT_EQ(local->IndexPath(), TestPath("D:\\MyIndex"));

  // Without an index name there is no index folder (the root is none).
  network->Data().DefaultIndexName = "";
  EXPECT_EQ(network->IndexPath(), "");
  EXPECT_FALSE(network->IsValidIndexPath());
  EXPECT_EQ(network->IndexInfoFilePath(), "");
}

TEST_F(CabinetIndexTest, BlankRootsTakeTheDefaultsAndStoreThem) {
  // A single space counts as blank too. Asking for a root writes the default into the setting, so
  // these getters change COMData.
  data::COMData().IndexRootPath = " ";
  data::COMData().IndexNetworkRootPath = "";
  EXPECT_EQ(cabs_.IndexRootDir(), suite::GetIndexesDir());
  EXPECT_EQ(data::COMData().IndexRootPath, suite::GetIndexesDir());
  EXPECT_EQ(cabs_.NetworkIndexRootDir(), suite::GetIndexesDir());
  EXPECT_EQ(data::COMData().IndexNetworkRootPath, suite::GetIndexesDir());
  // Validity is worked out again only when the folder setting changes.
  EXPECT_FALSE(cabs_.IsValidIndexRootDir());
  MakeDir(suite::GetIndexesDir());
  // Still false although the folder now exists: the earlier answer is kept, so making the root is
  // not enough to turn it valid.
  EXPECT_FALSE(cabs_.IsValidIndexRootDir());
  data::COMData().IndexRootPath = TestPath("C:\\Indexes");
  EXPECT_TRUE(cabs_.IsValidIndexRootDir());
  data::COMData().IndexRootPath = TestPath("C:\\NoSuchFolder");
  EXPECT_FALSE(cabs_.IsValidIndexRootDir());
}

TEST_F(CabinetIndexTest, OwnerOfAnIndex) {
  TCabinet* cab = Add("Tax", TestPath("C:\\Tax"));
  const std::string me = utils::GetLocalComputerName();
  // No info file: nobody owns it.
  EXPECT_EQ(cab->IndexOwner(), "");
  // Only the name of another computer bars indexing. No info file, this computer's name and "-"
  // all allow it.
  EXPECT_TRUE(cab->CanIndex());
  EXPECT_EQ(cab->IndexOwnerCabPath(), TestPath("C:\\Tax"));

  // The argument says whether to skip the cabinet path; false writes it along with the owner.
  cab->UpdateIndexInfoFile(false);
  const std::string info = cab->IndexInfoFilePath();
  ASSERT_TRUE(Exists(info));
  EXPECT_EQ(cab->IndexOwner(), me);
  EXPECT_TRUE(cab->CanIndex());
  utils::TIniFile ini(info);
  EXPECT_EQ(ini.ReadString("General", "IndexOwnerCabPath", ""), TestPath("C:\\Tax"));

  // The owner's cabinet path is read once; a refresh reads it again.
  ini.WriteString("General", "IndexOwnerCabPath", "\\\\OTHER\\Tax");
  EXPECT_EQ(cab->IndexOwnerCabPath(), TestPath("C:\\Tax"));
  cab->RefreshIndexOwnerCabPath();
  EXPECT_EQ(cab->IndexOwnerCabPath(), "\\\\OTHER\\Tax");

  ini.WriteString("General", "IndexOwner", "OTHER-PC");
  EXPECT_EQ(cab->IndexOwner(), "OTHER-PC");
  EXPECT_FALSE(cab->CanIndex());
  ini.WriteString("General", "IndexOwner", "-");
  EXPECT_TRUE(cab->CanIndex());
  ini.DeleteKey("General", "IndexOwner");
  // A missing key in an existing info file reads as "-", while a missing file reads as empty.
  EXPECT_EQ(cab->IndexOwner(), "-");
  EXPECT_TRUE(cab->CanIndex());

  // Skipping the cabinet path leaves the stored one.
  cab->UpdateIndexInfoFile(true);
  EXPECT_EQ(cab->IndexOwner(), me);
  EXPECT_EQ(ini.ReadString("General", "IndexOwnerCabPath", ""), "\\\\OTHER\\Tax");
}

TEST_F(CabinetIndexTest, InfoFileOfAnEarlierVersionMovesOnceIntoTheIndexFolder) {
  TCabinet* cab = Add("Old", MakeDir(TestPath("C:\\Old")));
  PutFile(TestPath("C:\\Old\\$QuillboxIndex$.ini"), "[General]\r\nIndexOwner=OLD-PC\r\n");
  utils::HideFile(TestPath("C:\\Old\\$QuillboxIndex$.ini"));
  MakeDir(cab->IndexPath());
  // Asking for the path is what moves the old file, so this getter changes the disk. The index
  // folder has been made just before, to receive it.
  const std::string info = cab->IndexInfoFilePath();
  ASSERT_TRUE(Exists(info));
  // The old file was hidden, and the attribute must not come along with it.
  EXPECT_EQ(platform::GetFileAttributes(info) & platform::fa::kHidden, 0u);
  EXPECT_EQ(cab->IndexOwner(), "OLD-PC");
  // Once per cabinet object: a later old file is left alone.
  fs::remove(qb::test::FsPath(info));
  cab->IndexInfoFilePath();
  EXPECT_FALSE(Exists(info));
}

TEST_F(CabinetIndexTest, StateOfAnIndex) {
  TCabinet* cab = Add("Docs", TestPath("C:\\Docs"));
  EXPECT_FALSE(cab->HasIndex());
  EXPECT_EQ(cab->LastIndexed(), "");
  const std::string folder = MakeDir(cab->IndexPath());
  // A log of any kind makes HasIndex true, but a valid index also needs the line that says
  // indexing was completed.
  PutFile(folder + "\\indexlog.dat", "Started\r\n");
  EXPECT_TRUE(cab->HasIndex());
  EXPECT_FALSE(cab->HasValidIndex());
  EXPECT_NE(cab->LastIndexed(), "");
  PutFile(folder + "\\indexlog.dat", "Started\r\nIndexing completed\r\n");
  EXPECT_TRUE(cab->HasValidIndex());
  // The marker is empty, so its presence alone counts. While it is there a completed index is not
  // valid, yet IndexedCount still includes it.
  PutFile(folder + "\\Busy.ini", "");
  EXPECT_TRUE(cab->IndexIsBusy());
  EXPECT_FALSE(cab->HasValidIndex());
  EXPECT_EQ(cabs_.IndexedCount(), 1);
  // A root that has gone takes the index with it.
  data::COMData().IndexRootPath = TestPath("C:\\Elsewhere");
  EXPECT_FALSE(cab->HasIndex());
}

TEST_F(CabinetIndexTest, FoldersToIndex) {
  // The closing backslash is there to be removed from the result.
  TCabinet* standard = Add("Docs", TestPath("C:\\Docs\\"));
  EXPECT_EQ(standard->PathsToIndexAsText(), TestPath("C:\\Docs"));
  TCabinet* advanced = Add("Mixed", TestPath("C:\\Mixed"), kCabAdvanced);
  auto drawer = [](const char* name, const std::string& path, const char* categories) {
    data::TRecDrawer d;
    d.Name = name;
    d.Path = path;
    d.Categories = categories;
    return d;
  };
  // B has no path and is left out in both cases. Without a category on the cabinet, the other
  // three count whatever their own categories are.
  advanced->Data().Drawers = {drawer("A", TestPath("C:\\A"), "Tax, Private"), drawer("B", "", "Tax"),
                              drawer("C", TestPath("C:\\C"), "Work"), drawer("D", TestPath("C:\\D"), "tax")};
  EXPECT_EQ(advanced->PathsToIndexAsText(), TestPath("C:\\A") + "\r\n" + TestPath("C:\\C") + "\r\n" + TestPath("C:\\D"));
  // The drawer's categories are split at commas and compared without regard to case: "Tax,
  // Private" and "tax" match TAX, and "Work" does not.
  advanced->Data().Category = "TAX";
  EXPECT_EQ(advanced->PathsToIndexAsText(), TestPath("C:\\A") + "\r\n" + TestPath("C:\\D"));
}

TEST_F(CabinetIndexTest, IndexNamesAreFreshAndOfTheirForm) {
  const std::string name = cabs_.CreateDefaultIndexName();
  // IDX, six digits and at least one more: IDX1501011 fits as 150101 and 1.
  EXPECT_TRUE(std::regex_match(name, std::regex("IDX[0-9]{6}[1-9]?[0-9]+"))) << name;
  EXPECT_TRUE(cabs_.IsValidDefaultIndexName(name));
  TCabinet* cab = Add("Docs", TestPath("C:\\Docs"));
  // Unlike the names of cabinets, the form of an index name is strict about case.
  EXPECT_FALSE(cabs_.IsValidDefaultIndexName(platform::LowerCase(cab->IndexName())));
  // Many cabinets made at once still get names of their own.
  for (int i = 0; i < 20; ++i) Add("C" + std::to_string(i), TestPath("C:\\C") + std::to_string(i));
  std::set<std::string> names;
  for (int i = 0; i < cabs_.Count(); ++i) names.insert(cabs_.Get_Item(i)->IndexName());
  // A set drops duplicates, so equal sizes mean that no two cabinets share a name and with it an
  // index folder.
  EXPECT_EQ(names.size(), static_cast<std::size_t>(cabs_.Count()));
}

TEST_F(CabinetIndexTest, IndexerCommandLines) {
  qb::test::PutLaunchRecorder(suite::GetSiftwellExe());
  platform::ClearLaunchLog();
  utils::TStringList names;
  // With no names there is nothing to launch, and the result is false.
  EXPECT_FALSE(cabs_.LaunchIndexer(names, false));
  EXPECT_TRUE(platform::ReadLaunchLog().empty());

  names.Add("Invoices");
  names.Add("Tax 2014");
  EXPECT_TRUE(cabs_.LaunchIndexer(names, false));
  const auto log = platform::ReadLaunchLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].file, suite::GetSiftwellExe());
  // A name with a space is wrapped in asterisks, since double quotes already enclose the whole
  // list. The last number is 1 when the second argument is false and 0 when it is true.
  EXPECT_EQ(log[0].parameters, "-CABS \"Invoices,*Tax 2014*\" 1");
  EXPECT_EQ(cabs_.CabIndexer().Parameters, "-CABS \"Invoices,*Tax 2014*\" 1");
  cabs_.LaunchIndexer(names, true);
  EXPECT_EQ(LastLaunch(), "-CABS \"Invoices,*Tax 2014*\" 0");

  // A long list travels through IndexList.ini.
  utils::TStringList many;
  // With asterisks and commas these names come to 589 characters. The command line then carries
  // only -INI, with the list under key A and the closing number under key B.
  for (int i = 0; i < 30; ++i) many.Add("Cabinet number " + std::to_string(i));
  cabs_.LaunchIndexer(many, false);
  EXPECT_EQ(LastLaunch(), "-CABS \"-INI\" 1");
  utils::TIniFile list(suite::GetIndexListFile());
  EXPECT_EQ(list.ReadString("General", "A", ""), utils::ToDelimitedText(many.Strings(), ',', '*', false));
  EXPECT_EQ(list.ReadString("General", "B", ""), "1");

  // A name that would end the quoted argument goes the same way.
  utils::TStringList odd;
  // On the command line the quote would end the -CABS argument, and the rest would be read as a
  // -FILE option.
  odd.Add("x\" -FILE \"C:\\secret");
  cabs_.LaunchIndexer(odd, true);
  EXPECT_EQ(LastLaunch(), "-CABS \"-INI\" 0");
  // The INI object was made before this launch and still sees the new value, so it reads the file
  // again.
  EXPECT_EQ(list.ReadString("General", "A", ""), "*x\" -FILE \"C:\\secret*");
}

TEST_F(CabinetIndexTest, AutoIndexerStartsWithTheCabinetsThatAskForIt) {
  qb::test::PutLaunchRecorder(suite::GetSiftwellExe());
  platform::ClearLaunchLog();
  Add("Auto", TestPath("C:\\Auto"))->Data().AutoIndex = true;
  Add("Manual", TestPath("C:\\Manual"));
  Add("Also Auto", TestPath("C:\\Also"))->Data().AutoIndex = true;
  EXPECT_TRUE(cabs_.RunAutoIndexer(false));
  // The names come in the sorted order of the list and not in the order of adding; Manual is left
  // out.
  EXPECT_EQ(LastLaunch(), "-CABS \"*Also Auto*,Auto\" 1");
}

TEST_F(CabinetIndexTest, PathsGoToTheIndexerOnlyWhenEverythingAllowsIt) {
  platform::ClearLaunchLog();
  TCabinet* cab = Add("Docs", MakeDir(TestPath("C:\\Docs")));
  PutFile(TestPath("C:\\Docs\\Letters\\a.pdf"), "a");
  const std::string index = MakeDir(cab->IndexPath());
  // A completed index without an info file lets this computer index, so a refusal further down
  // comes from the one condition changed there.
  PutFile(index + "\\indexlog.dat", "Indexing completed");
  // No indexer installed.
  cabs_.SendPathToIndexer("Docs", TestPath("C:\\Docs\\Letters\\a.pdf"));
  EXPECT_TRUE(platform::ReadLaunchLog().empty());
  qb::test::PutLaunchRecorder(suite::GetSiftwellExe());

  cabs_.SendPathToIndexer("docs", TestPath("C:\\Docs\\Letters\\a.pdf"));
  EXPECT_EQ(LastLaunch(), "-FILE \"" + TestPath("C:\\Docs\\Letters\\a.pdf") + "\" \"" + index + "\"");
  cabs_.SendPathToIndexer("Docs", TestPath("C:\\Docs\\Letters"));
  // A folder goes with -FOLDER and gains a closing backslash, a file with -FILE; the second
  // argument is the index folder.
  EXPECT_EQ(LastLaunch(), "-FOLDER \"" + TestPath("C:\\Docs\\Letters\\") + "\" \"" + index + "\"");
  const std::size_t sent = platform::ReadLaunchLog().size();

  // Five calls that must launch nothing. Each setting is put back before the next call, or it
  // would hide the case that follows.
  cabs_.SendPathToIndexer("Docs", TestPath("C:\\Docs\\Missing.pdf"));
  cabs_.SendPathToIndexer("Nobody", TestPath("C:\\Docs\\Letters\\a.pdf"));
  data::POLData().DenyDtSearch = true;
  cabs_.SendPathToIndexer("Docs", TestPath("C:\\Docs\\Letters\\a.pdf"));
  data::POLData().DenyDtSearch = false;
  data::COMData().IndexAutoDisabled = true;
  cabs_.SendPathToIndexer("Docs", TestPath("C:\\Docs\\Letters\\a.pdf"));
  data::COMData().IndexAutoDisabled = false;
  utils::TIniFile(index + "\\$QuillboxIndex$.ini").WriteString("General", "IndexOwner", "OTHER-PC");
  cabs_.SendPathToIndexer("Docs", TestPath("C:\\Docs\\Letters\\a.pdf"));
  EXPECT_EQ(platform::ReadLaunchLog().size(), sent);
}

TEST_F(CabinetIndexTest, DeletingEveryIndex) {
  TCabinet* a = Add("A", TestPath("C:\\A"));
  TCabinet* b = Add("B", TestPath("C:\\B"));
  MakeDir(a->IndexPath());
  MakeDir(b->IndexPath());
  cabs_.DeleteAllIndexDirs();
  EXPECT_FALSE(Exists(a->IndexPath()));
  EXPECT_FALSE(Exists(b->IndexPath()));
  // The root stays; only the folders of the cabinets below it go.
  EXPECT_TRUE(Exists(TestPath("C:\\Indexes")));
  // A custom index folder above the index root (a drive) is never deleted.
  MakeDir(TestPath("D:\\Keep"));
  // (The drive roots themselves, not folders of the test: the guard is for them.)
  a->Data().IndexCustomPath = "D:\\";
  a->DeleteIndexDir();
  EXPECT_TRUE(Exists(TestPath("D:\\Keep")));
  a->Data().IndexCustomPath = "C:\\";
  a->DeleteIndexDir();
  EXPECT_TRUE(Exists(TestPath("C:\\Indexes")));
  // Nor a custom index folder that holds a cabinet's documents.
  PutFile(TestPath("C:\\B\\Drawer\\letter.pdf"), "%PDF");
  // A's own folder, a folder inside B and B's folder itself: the check has to look at the other
  // cabinets too, not just at the one whose index is deleted.
  for (const std::string& custom : {TestPath("C:\\A"), TestPath("C:\\B\\Drawer"), TestPath("C:\\B")}) {
    MakeDir(custom);
    a->Data().IndexCustomPath = custom;
    a->DeleteIndexDir();
    EXPECT_TRUE(Exists(custom)) << custom;
  }
  EXPECT_EQ(GetFile(TestPath("C:\\B\\Drawer\\letter.pdf")), "%PDF");
}

}  // namespace
}  // namespace qb::organise::test
