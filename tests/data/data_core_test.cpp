/*
 * Checks what TDataCore answers about the shared folder, administrators, transaction notices, the
 * recycle bin, feature switches and backups, on a test machine with its own drives and network. A
 * test typically changes the configuration file, the running program's name, a policy flag or a
 * file on disk and then asks the same core object again, since much of its state is cached between
 * questions. DataCoreTest supplies the user, computer and program name, and DataCoreDBTest adds
 * the blank databases. Tests that need sharing call UseShare first, as the machine starts without
 * a shared folder.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/app_db.h"
#include "data/config_writes.h"
#include "data/data_core.h"
#include "data/settings_store.h"
#include "data/user_db.h"
#include "db_test_host.h"
#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "suite/products.h"
#include "suite/suite_env.h"
#include "utils/files.h"
#include "utils/registry_utils.h"

namespace qb::data {
namespace {

namespace fs = std::filesystem;

// A fixed path of the test machine (its own drives and network).
std::string P(const std::string& windowsPath) { return qb::test::TestPath(windowsPath); }
// The suite's shared folder, on the test's network.
std::string Share() { return P("\\\\server\\share\\Quillbox"); }

// Runs each test as QbLog.exe for a known user and computer. The static helpers act on the test
// machine: Host turns a Windows path into a real one for std::filesystem, while the core is given
// the Windows form.
class DataCoreTest : public qb::test::HostFixture {
 protected:
  void SetUp() override {
    // The base class goes first, because the program path, user and computer names set below
    // belong to the test machine it prepares.
    HostFixture::SetUp();
    RunAs("QbLog.exe");
    platform::SetApplicationTitle("");
    // The names returned are kept, and the tests compare with them and not with "Ann" or "DESK-A",
    // since the names in force may differ from those asked for.
    user_ = qb::test::LogOnAs("Ann");
    computer_ = qb::test::NameComputer("DESK-A");
  }
  // The core looks at the program's name for several answers, so a test can switch roles in the
  // middle by calling this again with another exe name.
  static void RunAs(const std::string& exe) { qb::test::SetTestExePath(test::MainDir() + "\\" + exe); }
  static fs::path Host(const std::string& windowsPath) { return qb::test::FsPath(windowsPath); }
  static fs::path MakeDir(const std::string& windowsPath) {
    fs::create_directories(Host(windowsPath));
    return Host(windowsPath);
  }
  // The configured shared folder, made to exist.
  static void UseShare() {
    // The folder is made before the configuration names it. In the other order, a question asked
    // in between could cache the folder as unreachable.
    MakeDir(Share());
    DataCore().Config().SetSharedDir(Share());
  }
  // Another process rewrites the configuration file: the same file through
  // an object of its own, as the other process would.
  static void OtherProcessSetsSharedDir(const std::string& dir) { TConfigFile().SetSharedDir(dir); }
  static std::string Shared(const std::string& name) { return Share() + "\\" + name; }

  // Who and where the test runs (asked for: Ann at DESK-A).
  std::string user_, computer_;
};

// No shared folder is not the same as a disabled one: GetSharedDisabled stays false, yet access is
// denied, the shared paths are empty and nobody is an administrator. The local settings path still
// works.
TEST_F(DataCoreTest, WithoutASharedFolderNothingIsSharedOrDisabled) {
  TDataCore& core = DataCore();
  EXPECT_EQ(core.GetSharedDir(), "");
  EXPECT_FALSE(core.GetSharedDisabled());
  EXPECT_FALSE(core.GetCanAccessSharedDir());
  EXPECT_EQ(core.SharedDirSettings(), "");
  EXPECT_EQ(core.SharedDirTransactions(), "");
  EXPECT_EQ(core.GetPathAdministratorsFile(), "");
  EXPECT_EQ(core.GetPathSettingsFile(true), "");
  EXPECT_EQ(core.GetPathSettingsFile(false), P("C:\\ProgramData\\Quillbox\\Settings\\Settings.txt"));
  EXPECT_FALSE(core.IsAdministrator());
}

TEST_F(DataCoreTest, SharedFolderAndItsSubFolders) {
  UseShare();
  TDataCore& core = DataCore();
  EXPECT_EQ(core.GetSharedDir(), Share());
  EXPECT_FALSE(core.GetSharedDisabled());
  EXPECT_TRUE(core.GetCanAccessSharedDir());
  // Checking access must leave no file of this name behind in the shared folder.
  EXPECT_FALSE(fs::exists(Host(Shared("CanAccess.txt"))));
  EXPECT_EQ(core.SharedDirSettings(), Shared("Settings"));
  EXPECT_EQ(core.SharedDirTransactions(), Shared("Transactions"));
  EXPECT_EQ(core.SharedDirSeparators(), Shared("Separators"));
  EXPECT_EQ(core.SharedDirIndexes(), Shared("Indexes"));
  EXPECT_EQ(core.SharedDirRecycleBin(), Shared("Recycle Bin"));
  EXPECT_EQ(core.GetPathAdministratorsFile(), Shared("Administrators.ini"));
  EXPECT_EQ(core.GetPathSettingsFile(true), Shared("Settings\\Settings.txt"));
  // The argument chooses between the shared folder and its local copy under ProgramData, which
  // CopySharedFolders fills.
  EXPECT_EQ(core.GetFormsFolder(true), Shared("Forms"));
  EXPECT_EQ(core.GetFormsFolder(false), P("C:\\ProgramData\\Quillbox\\Shared\\Forms"));
  // Switched off in the configuration: disabled without any test write.
  core.SetSharedDisabled(true);
  EXPECT_TRUE(core.GetSharedDisabled());
  // The folder is still configured, but once sharing is switched off its paths come back empty, as
  // if there were none.
  EXPECT_EQ(core.GetPathSettingsFile(true), "");
}

// A failed access check is remembered so that an absent server is not tried at each question. The
// price is that a returning server goes unnoticed until the configuration file is written again.
TEST_F(DataCoreTest, UnreachableSharedFolderStaysDisabledUntilTheConfigurationChanges) {
  DataCore().Config().SetSharedDir(Share());  // the folder does not exist
  TDataCore& core = DataCore();
  EXPECT_TRUE(core.GetSharedDisabled());
  EXPECT_EQ(core.SharedDirSettings(), "");
  EXPECT_FALSE(core.IsAdministrator());
  // The server comes back: the cached answer holds ...
  MakeDir(Share());
  EXPECT_TRUE(core.GetSharedDisabled());
  // ... until the configuration file changes, within the same second too
  // (here sharing is switched on explicitly).
  TConfigFile().SetSharedDisabled(false);
  EXPECT_FALSE(core.GetSharedDisabled());
  EXPECT_EQ(core.SharedDirSettings(), Shared("Settings"));
}

// The core compares the configuration file with what it last saw before it answers, so a second
// TConfigFile object writing the file is enough to change the next answer.
TEST_F(DataCoreTest, AChangeByAnotherProcessIsSeenAtTheNextQuestion) {
  UseShare();
  MakeDir(P("\\\\server\\other"));
  TDataCore& core = DataCore();
  core.SetSharedDir(Share());
  EXPECT_EQ(core.GetSharedDir(), Share());
  EXPECT_FALSE(core.HasKeyFileChanged());
  // The middle folder does not exist and the last one does, so the disabled state has to turn on
  // and then off again along with the path.
  for (const std::string& dir : {P("\\\\server\\other"), P("\\\\server\\gone"), Share()}) {
    OtherProcessSetsSharedDir(dir);
    EXPECT_EQ(core.GetSharedDir(), dir);
    EXPECT_EQ(core.GetSharedDisabled(), dir == P("\\\\server\\gone")) << dir;
  }
  // A file that goes away is a change as well.
  fs::remove(Host(P("C:\\ProgramData\\Quillbox\\QBKey.ini")));
  // Asking also records the new state. The first call reports the removed file, and the second has
  // nothing left to report.
  EXPECT_TRUE(core.HasKeyFileChanged());
  EXPECT_FALSE(core.HasKeyFileChanged());
  EXPECT_EQ(core.GetSharedDir(), "");
}

// The other process of the next test: points the configuration at a folder.
int SetSharedDirRole(const std::vector<std::string>& args) {
  // An exit code other than 0 makes the waiting test fail, so a wrong call of the role is not
  // mistaken for a change that went unnoticed.
  if (args.size() != 1) return 2;
  TConfigFile().SetSharedDir(args[0]);
  return 0;
}
// An object at namespace scope is constructed when the program starts, so the role name can be
// registered before a test asks StartRole for it.
const qb::test::ChildRole kSetSharedDirRole("set-shared-dir", &SetSharedDirRole);

// The questions' answers are held between looks at the configuration file,
// yet a change another process made is seen once the re-check time passed.
TEST_F(DataCoreTest, AnotherProcesssChangeIsSeenWithinTheRecheckTime) {
  // Here the change comes from a real second process, unlike the tests above, which use a second
  // object in the same one.
  UseShare();
  TDataCore& core = DataCore();
  ASSERT_EQ(core.GetSharedDir(), Share());
  for (int round = 0; round < 12; ++round) {
    // Each round uses a new folder name, so a stale answer cannot pass by chance. Only even rounds
    // create the folder, which makes the disabled state flip each time as well.
    const std::string dir = P("\\\\server\\round" + std::to_string(round));
    if (round % 2 == 0) MakeDir(dir);
    qb::test::ChildProcess child = qb::test::StartRole("set-shared-dir", {dir});
    ASSERT_EQ(child.Wait(60000), 0) << child.Output();
    // The child has finished by now, so the file is already written. Sleeping one millisecond
    // longer than the re-check time makes sure that the next question looks at the file again.
    std::this_thread::sleep_for(std::chrono::milliseconds(kConfigRecheckMs + 1));
    EXPECT_EQ(core.GetSharedDir(), dir) << "round " << round;
    EXPECT_EQ(core.GetSharedDisabled(), round % 2 != 0) << "round " << round;
  }
}

// The program's name can override the state of the folder. QuillboxAdmin.exe is never told here
// that sharing is disabled, even with the folder missing, while the two Morphant programs are told
// so although it exists. For Quillbox.exe the reachable folder decides.
TEST_F(DataCoreTest, TheApplicationDecidesWhetherSharingCanBeDisabled) {
  DataCore().Config().SetSharedDir(Share());  // unreachable
  RunAs("QuillboxAdmin.exe");
  EXPECT_FALSE(DataCore().GetSharedDisabled());
  UseShare();
  RunAs("Morphant.exe");
  EXPECT_TRUE(DataCore().GetSharedDisabled());
  RunAs("MorphantAgent.exe");
  EXPECT_TRUE(DataCore().GetSharedDisabled());
  RunAs("Quillbox.exe");
  EXPECT_FALSE(DataCore().GetSharedDisabled());
}

// The chosen folder is held in memory and in QuillboxAdmin.ini. The one in memory wins as long as
// it exists on disk, and the file is consulted again once it is gone.
TEST_F(DataCoreTest, AdministrationFolder) {
  TDataCore& core = DataCore();
  EXPECT_EQ(core.GetAdminDir(), "");
  EXPECT_FALSE(core.HasAdminDir());
  // A folder that does not exist is stored as empty.
  core.SetAdminDir(P("C:\\Admin"));
  EXPECT_EQ(core.GetAdminDir(), "");
  EXPECT_EQ(qb::test::ReadFile(Host(P("C:\\ProgramData\\Quillbox\\QuillboxAdmin.ini"))), "");
  MakeDir(P("C:\\Admin"));
  core.SetAdminDir(P("C:\\Admin"));
  EXPECT_TRUE(core.HasAdminDir());
  EXPECT_EQ(qb::test::ReadFile(Host(P("C:\\ProgramData\\Quillbox\\QuillboxAdmin.ini"))), P("C:\\Admin") + "\r\n");
  // Another process's choice is read from the file (its first line).
  qb::test::WriteFile(Host(P("C:\\ProgramData\\Quillbox\\QuillboxAdmin.ini")), P("C:\\Other") + "\r\nignored\r\n");
  // The file now names another folder, but C:\Admin still exists, so the answer does not change
  // yet.
  EXPECT_EQ(core.GetAdminDir(), P("C:\\Admin"));
  fs::remove_all(Host(P("C:\\Admin")));
  // The folder read from the file is returned although it has not been created at this point; it
  // is made further down.
  EXPECT_EQ(core.GetAdminDir(), P("C:\\Other"));
  // In the administration tool the administration folder is the shared folder.
  UseShare();
  MakeDir(P("C:\\Other"));
  RunAs("QuillboxAdmin.exe");
  EXPECT_EQ(core.GetSharedDir(), P("C:\\Other"));
  RunAs("Quillbox.exe");
  EXPECT_EQ(core.GetSharedDir(), Share());
}

// The administrators are kept as a list of names in the shared folder. Reading trims blanks,
// adding appends after a comma, and names are compared without regard to letter case. Whether the
// user is one of them is cached until it is recomputed.
TEST_F(DataCoreTest, BecomingAdministrator) {
  UseShare();
  qb::test::WriteFile(Host(Shared("Administrators.ini")), " Bob \r\n");
  TDataCore& core = DataCore();
  EXPECT_FALSE(core.IsAdministrator());
  EXPECT_EQ(core.GetAdministrators(), "Bob");
  core.BecomeAdministrator();
  EXPECT_TRUE(core.IsAdministrator());
  EXPECT_EQ(core.GetAdministrators(), "Bob," + user_);
  // Listed already, in other letters: not added twice.
  qb::test::LogOnAs(platform::UpperCase(user_));
  core.BecomeAdministrator();
  EXPECT_TRUE(core.IsAdministrator());
  EXPECT_EQ(core.GetAdministrators(), "Bob," + user_);
  // Someone else edits the file: the answer is recomputed on request.
  qb::test::WriteFile(Host(Shared("Administrators.ini")), "Bob\r\n");
  // The user has just been taken off the list, but the cached answer holds until
  // UpdateIsAdministrator reads the file again.
  EXPECT_TRUE(core.IsAdministrator());
  EXPECT_FALSE(core.UpdateIsAdministrator());
  EXPECT_FALSE(core.IsAdministrator());
  // Sharing switched off: nobody is an administrator.
  core.BecomeAdministrator();
  EXPECT_TRUE(core.IsAdministrator());
  core.SetSharedDisabled(true);
  EXPECT_FALSE(core.IsAdministrator());
}

// The request fails silently: no file and no folder is created at the unreachable place, and the
// user does not count as an administrator in memory either.
TEST_F(DataCoreTest, BecomingAdministratorWithoutASharedFolderChangesNothing) {
  DataCore().Config().SetSharedDir(Share());  // unreachable
  DataCore().BecomeAdministrator();
  EXPECT_FALSE(DataCore().IsAdministrator());
  EXPECT_FALSE(fs::exists(Host(Shared("Administrators.ini"))));
}

// The names are separated by commas and compared whole, ignoring letter case, outer blanks and
// quotation marks. The last case adds a "B" to the computer's name, so a match on the beginning
// alone would give the wrong answer.
TEST_F(DataCoreTest, TransactionComputer) {
  struct Case {
    std::string names;
    bool expected;
  };
  // The computer's own name in other letters, or quoted, among others.
  const Case cases[] = {
      {"DESK-B, " + platform::LowerCase(computer_) + " ", true}, {"DESK-B", false}, {"", false},
      {"\"" + computer_ + "\"", true}, {computer_ + "B", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DataCore().GetIsTransactionComputer(c.names), c.expected) << c.names;
}

// A notice is a small file dropped into Transactions\Local. Names contain the time to the
// millisecond and a running number, so posting many at once must neither overwrite nor lose one. A
// missing folder is no error and is not created.
TEST_F(DataCoreTest, UpdateNoticesAreSeparateFiles) {
  UseShare();
  TDataCore& core = DataCore();
  // No notices folder: nothing is written.
  EXPECT_EQ(core.PostTransactionUpdateMessage(""), "");
  EXPECT_TRUE(core.GetTransactionUpdateMessages().empty());
  const fs::path local = MakeDir(Shared("Transactions\\Local"));
  // Posted in a burst, several within one millisecond: every one its own file.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(core.PostTransactionUpdateMessage(""), "");
  const auto notices = core.GetTransactionUpdateMessages();
  ASSERT_EQ(notices.size(), 20u);
  for (const auto& n : notices) {
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ(n.FileName.rfind("UPDATE-", 0), 0u) << n.FileName;
    EXPECT_EQ(n.Computer, computer_);
    EXPECT_EQ(n.Username, user_);
    EXPECT_EQ(n.Application, "QbLog.exe");
  }
  // "UPDATE-yyyymmdd-hhnnsszzz-001.txt": 8 + 1 + 9 digits.
  EXPECT_EQ(notices[0].FileName.size(), std::string("UPDATE-20261215-194501123-001.txt").size());
  const std::string text = qb::test::ReadFile(local / notices[0].FileName);
  EXPECT_EQ(text,
            "<QBUpdate Computer=\"" + computer_ + "\" Username=\"" + user_ + "\" Application=\"QbLog.exe\"/>\r\n");
  // An explicit folder; a name already taken gets "_2" before the extension.
  const fs::path other = MakeDir(P("C:\\Notices"));
  core.PostTransactionUpdateMessage(P("C:\\Notices"));
  // The folder was empty before, so the one entry is the new notice and the next line may simply
  // take the first one.
  ASSERT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1);
  const std::string first = fs::directory_iterator(other)->path().filename().string();
  // Cutting four characters removes ".txt". The "_2" name is still free, so creating it succeeds,
  // while the name in use is refused.
  EXPECT_TRUE(utils::CreateNewFile(P("C:\\Notices\\") + first.substr(0, first.size() - 4) + "_2.txt", "taken"));
  EXPECT_FALSE(utils::CreateNewFile(P("C:\\Notices\\") + first, "again"));
  // The refused call must not have touched the file: the notice still begins with "<", followed by
  // "QBUpdate" at position 1.
  EXPECT_EQ(qb::test::ReadFile(other / first).find("QBUpdate"), 1u);
}

// Clears the shared and the local transaction folders, including subfolders, but leaves the
// folders in place. Without Transactions\Local the next notice would quietly not be written, as
// the final check shows.
TEST_F(DataCoreTest, ClearingTransactionsKeepsTheFolders) {
  UseShare();
  qb::test::WriteFile(Host(Shared("Transactions\\Local\\UPDATE-1.txt")), "x");
  qb::test::WriteFile(Host(Shared("Transactions\\job.txt")), "x");
  qb::test::WriteFile(Host(P("C:\\ProgramData\\Quillbox\\Transactions\\local.txt")), "x");
  DataCore().ClearTransactionsFolders();
  EXPECT_TRUE(fs::is_empty(Host(Shared("Transactions\\Local"))));
  EXPECT_FALSE(fs::exists(Host(Shared("Transactions\\job.txt"))));
  EXPECT_TRUE(fs::is_empty(Host(P("C:\\ProgramData\\Quillbox\\Transactions"))));
  // Posting works again at once.
  DataCore().PostTransactionUpdateMessage("");
  EXPECT_EQ(DataCore().GetTransactionUpdateMessages().size(), 1u);
}

// A single dot means that no recycle bin is set. Blanks around a path are trimmed, and the policy
// flag wins over a path that is set. An empty path also counts as not enabled, even when the
// policy allows the bin.
TEST_F(DataCoreTest, RecycleBinAnswers) {
  TDataCore& core = DataCore();
  EXPECT_EQ(core.GetRecyclePath(), ".");
  EXPECT_FALSE(core.RecycleBinEnabled());
  COMData().RecyclePath = "  C:\\Recycled  ";
  EXPECT_EQ(core.GetRecyclePath(), "C:\\Recycled");
  EXPECT_TRUE(core.RecycleBinEnabled());
  POLData().DenyRecycleBin = true;
  EXPECT_EQ(core.GetRecyclePath(), ".");
  EXPECT_FALSE(core.RecycleBinEnabled());
  COMData().RecyclePath = "";
  POLData().DenyRecycleBin = false;
  EXPECT_FALSE(core.RecycleBinEnabled());
}

TEST_F(DataCoreTest, OpenRecycleBinStartsExplorerOnIt) {
  TDataCore& core = DataCore();
  // Emptied first so that the count below covers just the one launch this test causes.
  platform::ClearLaunchLog();
  core.OpenRecycleBin();
  const auto launches = platform::ReadLaunchLog();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].verb, "Open");
  EXPECT_EQ(launches[0].file, "explorer.exe");
  EXPECT_EQ(launches[0].parameters, "/N,::{645FF040-5081-101B-9F08-00AA002F954E}");
  EXPECT_EQ(launches[0].directory, "");
}

// Copying replaces each local folder as a whole, it does not merge: stale.pdf disappears from
// Forms, and Stamps goes because the share has none. A disabled share leaves the copies as they
// are, while having no shared folder removes them.
TEST_F(DataCoreTest, LocalCopiesOfSharedFolders) {
  UseShare();
  qb::test::WriteFile(Host(Shared("Forms\\invoice.pdf")), "form");
  qb::test::WriteFile(Host(Shared("Settings\\Cabinet.xml")), "cabinets");
  const fs::path local = Host(P("C:\\ProgramData\\Quillbox\\Shared"));
  qb::test::WriteFile(local / "Forms/stale.pdf", "old");
  qb::test::WriteFile(local / "Stamps/stale.pdf", "old");
  DataCore().CopySharedFolders();
  EXPECT_EQ(qb::test::ReadFile(local / "Forms/invoice.pdf"), "form");
  EXPECT_FALSE(fs::exists(local / "Forms/stale.pdf"));
  EXPECT_EQ(qb::test::ReadFile(local / "Settings/Cabinet.xml"), "cabinets");
  // No "Stamps" in the shared folder: the old copy goes.
  EXPECT_FALSE(fs::exists(local / "Stamps"));
  // With sharing disabled nothing is refreshed.
  qb::test::WriteFile(Host(Shared("Forms\\new.pdf")), "new");
  DataCore().SetSharedDisabled(true);
  DataCore().CopySharedFolders();
  EXPECT_FALSE(fs::exists(local / "Forms/new.pdf"));
  // Without a shared folder a copy is removed.
  DataCore().SetSharedDir("");
  DataCore().CopySharedFolder("Forms");
  EXPECT_FALSE(fs::exists(local / "Forms"));
}

// The steps build on one another: policy flags, files, the program name and registry values set
// earlier stay in force unless a line puts them back. Moving a step can therefore change the
// answers of those after it.
TEST_F(DataCoreTest, FeatureSwitches) {
  TDataCore& core = DataCore();
  // Always and never.
  EXPECT_TRUE(core.AllowOCR() && core.AllowTransactions() && core.AllowRunnel() && core.AllowMorphant());
  EXPECT_FALSE(core.AllowOutlookIndexing() || core.AllowPaperPortOCR());
  // Policy only.
  EXPECT_TRUE(core.AllowPreview());
  EXPECT_TRUE(core.AllowIndexing());
  POLData().DenyPreview = true;
  POLData().DenyDtSearch = true;
  EXPECT_FALSE(core.AllowPreview());
  EXPECT_FALSE(core.AllowIndexing());
  // Cleared again so that the search checks below start by depending on the engine file alone.
  POLData().DenyDtSearch = false;
  // Products and policy.
  EXPECT_FALSE(core.AllowAdvancedSearch());
  EXPECT_FALSE(core.AllowSearch());
  // The file's presence is what counts, so one letter of content is enough to make the product
  // appear installed.
  qb::test::WriteFile(Host(test::MainDir() + "\\" + suite::kDtSearchEngineFile), "x");
  EXPECT_TRUE(core.AllowAdvancedSearch());
  EXPECT_TRUE(core.AllowSearch());
  EXPECT_TRUE(core.AllowDtSearchViewer());
  POLData().DenyDtSearch = true;
  EXPECT_FALSE(core.AllowAdvancedSearch());
  // The same policy flag turns searching off but leaves the viewer available, so the two switches
  // must not be merged.
  EXPECT_TRUE(core.AllowDtSearchViewer());
  EXPECT_FALSE(core.AllowEncryption());
  qb::test::WriteFile(Host(test::MainDir() + "\\Lockwell.exe"), "x");
  EXPECT_TRUE(core.AllowEncryption());
  EXPECT_TRUE(core.AllowShredding());
  POLData().DenyShred = true;
  EXPECT_FALSE(core.AllowShredding());
  EXPECT_FALSE(core.AllowAdobeViewer());
  utils::WriteRegString(utils::kHKeyClassesRoot, "AcroPDF.PDF\\CLSID", "", "{CA8A9780-280D-11CF-A24D-444553540000}");
  EXPECT_TRUE(core.AllowAdobeViewer());
  // The process.
  EXPECT_FALSE(core.AllowSeparators());
  // Separators depend on the running program: refused under QbLog.exe, allowed under this name,
  // and then refused again by policy.
  RunAs("Morphant.exe");
  EXPECT_TRUE(core.AllowSeparators());
  POLData().DenySeparators = true;
  EXPECT_FALSE(core.AllowSeparators());
  // Partner and branding.
  EXPECT_TRUE(core.AllowSetupWizard());
  core.Config().SetPartnerID("55619");
  EXPECT_FALSE(core.AllowSetupWizard());
  utils::WriteMachineString(suite::kSuiteMachineKey, "InstallRoot", P("C:\\Program Files\\Quillbox"));
  // The guide has to exist below the InstallRoot just written. It is allowed with the first
  // partner number still set and refused with the second, so the file is needed but not
  // sufficient.
  qb::test::WriteFile(Host(P("C:\\Program Files\\Quillbox\\Help\\Quillbox-User-Guide.pdf")), "guide");
  EXPECT_TRUE(core.AllowUserGuide());
  core.Config().SetPartnerID("65743");
  EXPECT_FALSE(core.AllowUserGuide());
  EXPECT_TRUE(core.AllowTips());
  // Tips disappear when the branded product name does not contain the word Quillbox. The next name
  // has it in small letters, which shows that letter case does not matter.
  utils::WriteMachineString("Software\\Quillbox\\Branding", "ProductName", "Dealer Docs");
  EXPECT_FALSE(core.AllowTips());
  utils::WriteMachineString("Software\\Quillbox\\Branding", "ProductName", "Dealer quillbox");
  EXPECT_TRUE(core.AllowTips());
  EXPECT_EQ(core.OpenInCaption(), "Open In Quillbox");
  EXPECT_FALSE(core.AllowJAMViewer());
  core.Morphant().SetVersion("9.1");
  EXPECT_TRUE(core.AllowJAMViewer());
}

// Text written before a receiver is set is dropped, not stored for later, so "lost" never reaches
// the list.
TEST_F(DataCoreTest, StatusTextGoesToTheSplashWhenOneIsSet) {
  std::vector<std::string> seen;
  DataCore().WriteToStatusEx("lost");
  DataCore().WriteToSplash() = [&](const std::string& text) { seen.push_back(text); };
  DataCore().WriteToStatusEx("Initializing Data A");
  EXPECT_EQ(seen, std::vector<std::string>{"Initializing Data A"});
}

// --- Backups and the repaired user database need the built templates.

class DataCoreDBTest : public DataCoreTest {
 protected:
  // The base class has to run first, because the blank databases are copied into the program
  // folder of the test machine. The test databases are created from these templates.
  void SetUp() override {
    DataCoreTest::SetUp();
    for (const char* name : {"User_Blank.mdb", "Application_Blank.mdb"})
      fs::copy_file(qb::test::BinPath(name), MakeDir(test::MainDir()) / name, fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    // Databases are let go before the base class takes down the machine on which their files lie.
    ResetDatabases();
    DataCoreTest::TearDown();
  }
  // Puts a fresh blank database into the shared folder, replacing any there. It does not configure
  // sharing, so tests call UseShare as well.
  static fs::path SharedDB() {
    const fs::path path = MakeDir(Share()) / "Application.mdb";
    fs::copy_file(qb::test::BinPath("Application_Blank.mdb"), path, fs::copy_options::overwrite_existing);
    return path;
  }
  static std::vector<std::string> Backups() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Host(Shared("Backups")))) names.push_back(e.path().filename().string());
    // Directory order is unspecified. The names carry the date from year to second, so sorting
    // them as text also sorts them by age.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Six old backups, dated the 10th to the 15th, and the new one make seven. Keeping four leaves the
// 13th, 14th and 15th plus the new one, which is why kept[0] is the 13th and kept[3] the file just
// made.
TEST_F(DataCoreDBTest, BackupIsAConsistentCopyAndTheFourNewestStay) {
  UseShare();
  const fs::path source = SharedDB();
  // A known row lets the test show that the backup carries the data and is not just a valid empty
  // database.
  data::test::RawDB(source).Exec("INSERT INTO Items (itmID, itmTypeID, itmName) VALUES (7, 1, 'Invoices')");
  for (int day = 10; day < 16; ++day)
    fs::copy_file(source, MakeDir(Shared("Backups")) / ("Application[2020-01-" + std::to_string(day) + " 10.00.00].mdb"));
  const std::string made = DataCore().BackupSharedDB();
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made.rfind(Shared("Backups\\Application["), 0), 0u) << made;
  // "[yyyy-mm-dd hh.nn.ss]"
  EXPECT_EQ(made.size(), Shared("Backups\\Application[2026-12-15 19.45.01].mdb").size());
  const auto kept = Backups();
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0], "Application[2020-01-13 10.00.00].mdb");
  EXPECT_EQ(Shared("Backups\\") + kept[3], made);
  data::test::RawDB copy(Host(made));
  EXPECT_EQ(copy.Text("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(copy.Text("SELECT itmName FROM Items WHERE itmID=7"), "Invoices");
}

// A backup that cannot be completed gives an empty name and leaves no partial file that could
// later count as one of the four kept.
TEST_F(DataCoreDBTest, ABackupThatDoesNotOpenIsRemoved) {
  UseShare();
  // A shared "database" that is not one: the copy fails and nothing is left.
  qb::test::WriteFile(Host(Shared("Application.mdb")), "not a database");
  EXPECT_EQ(DataCore().BackupSharedDB(), "");
  // Listing a folder that does not exist would throw, so this also shows that the Backups folder
  // itself has been made.
  EXPECT_TRUE(Backups().empty());
  // No shared folder: nothing at all.
  DataCore().SetSharedDir("");
  EXPECT_EQ(DataCore().BackupSharedDB(), "");
}

// Loading the settings finds a damaged user database and replaces it with a blank one. The user is
// not new, however, so TipsOff and UsedOnce are set to keep first-run behaviour away.
TEST_F(DataCoreDBTest, ARepairedUserDatabaseSkipsTheFirstRunBehaviour) {
  SetFileStoreMode(false);
  qb::test::WriteFile(Host(P("C:\\ProgramData\\Quillbox\\User.mdb")), "this is not a database");
  Settings().LoadSettings(itCOMData);
  EXPECT_TRUE(UserDB().WasReplaced());
  EXPECT_TRUE(COMData().TipsOff);
  EXPECT_TRUE(HUBData().UsedOnce);
  data::test::RawDB db(Host(P("C:\\ProgramData\\Quillbox\\User.mdb")));
  // The flags must also be stored in the new database, not just held in memory. In these rows type
  // 100 holds the common settings and type 101 the HUB settings.
  EXPECT_NE(db.Text("SELECT itmText FROM Settings WHERE itmTypeID=100").find("TipsOff=1"), std::string::npos);
  EXPECT_NE(db.Text("SELECT itmText FROM Settings WHERE itmTypeID=101").find("UsedOnce=1"), std::string::npos);
  std::string hub;
  // UsedOnce is written to the settings file too, although database storage is in use.
  ASSERT_TRUE(utils::LoadTextFile(P("C:\\ProgramData\\Quillbox\\Settings\\HUBData.ini"), hub));
  EXPECT_NE(hub.find("UsedOnce=1"), std::string::npos);
}

// In file storage the administration settings go to the shared Settings folder. If the share
// cannot be reached the file name is empty, and no local file takes its place.
TEST_F(DataCoreDBTest, SettingsStoreUsesTheSharedSettingsFolder) {
  SetFileStoreMode(true);
  UseShare();
  Settings().ADMData().RCVendorUserName = "vendor";
  Settings().SaveSettings(itADMData);
  std::string text;
  ASSERT_TRUE(utils::LoadTextFile(Shared("Settings\\ADMData.ini"), text));
  EXPECT_NE(text.find("vendor"), std::string::npos);
  // Sharing unreachable: no administration settings file anywhere.
  DataCore().SetSharedDir(P("\\\\server\\gone"));
  EXPECT_EQ(Settings().GetSettingsFileName(itADMData), "");
}

// The open database object keeps its old path even after the configuration names another folder.
// ReInitSharedAppDB is the step that makes it follow, so it has to be called after a move.
TEST_F(DataCoreDBTest, TheSharedDatabaseFollowsAMovedSharedFolder) {
  SetFileStoreMode(false);
  UseShare();
  SharedDB();
  EXPECT_EQ(AppDB(true).DBPath(), Shared("Application.mdb"));
  const fs::path moved = MakeDir(P("\\\\server\\moved"));
  fs::copy_file(qb::test::BinPath("Application_Blank.mdb"), moved / "Application.mdb");
  OtherProcessSetsSharedDir(P("\\\\server\\moved"));
  EXPECT_EQ(AppDB(true).DBPath(), Shared("Application.mdb"));
  DataCore().ReInitSharedAppDB();
  EXPECT_EQ(AppDB(true).DBPath(), P("\\\\server\\moved\\Application.mdb"));
  EXPECT_TRUE(AppDB(true).CanConnect());
  // Unreachable: the shared database is not used at all (no cached copy here).
  OtherProcessSetsSharedDir(P("\\\\server\\gone"));
  DataCore().ReInitSharedAppDB();
  EXPECT_FALSE(AppDB(true).CanConnect());
  EXPECT_FALSE(DataCore().IsSharedCached());
}

// A kept connection stays open between uses. Switching it off must also close it, and in file
// storage the request to keep connections is ignored.
TEST_F(DataCoreDBTest, KeepConnectionsOnlyInDatabaseStorage) {
  SetFileStoreMode(false);
  UseShare();
  SharedDB();
  TAppDB& shared = AppDB(true);
  ASSERT_TRUE(shared.CanConnect());
  DataCore().EnableKeepConnectionsSharedOnly(true);
  EXPECT_TRUE(shared.KeepConnection());
  EXPECT_TRUE(shared.Cn()->Connected());
  DataCore().EnableKeepConnections(false);
  EXPECT_FALSE(shared.KeepConnection());
  EXPECT_FALSE(shared.Cn()->Connected());
  EXPECT_FALSE(AppDB(false).KeepConnection());
  SetFileStoreMode(true);
  DataCore().EnableKeepConnections(true);
  // The call above asked for kept connections, but file storage is on, so the flag stays off.
  EXPECT_FALSE(shared.KeepConnection());
}

}  // namespace
}  // namespace qb::data
