// The data initialisation and the two storage conversions, in one process:
// each run is a fresh start of a suite application (ResetHostCaches drops
// every process-wide object, the files stay).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/app_db.h"
#include "data/data_core.h"
#include "data/data_items.h"
#include "data/data_utils.h"
#include "data/settings_store.h"
#include "host_fixture.h"
#include "platform/files.h"
#include "platform/emulated/host.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/ui.h"
#include "suite/log_files.h"
#include "suite/suite_env.h"
#include "utils/files.h"

namespace qb::data {
namespace {

namespace fs = std::filesystem;

// The suite's Main folder and its shared folder, on the test's own C:\.
std::string MainDir() { return qb::test::TestPath("C:\\Program Files\\Quillbox\\Main"); }
std::string SharedFolder() { return qb::test::TestPath("C:\\Shared"); }

// Common ground for the tests below. A typical run calls MakeDatabaseData to fill databases under
// version 8.0, then Install("9.0", ...) to switch the same machine to file storage, and then the
// conversion or InitializeDataCore. Results are read from the disk or after another Restart, so
// they don't depend on objects left in memory.
class DataInitTest : public qb::test::HostFixture {
 protected:
  // The base SetUp comes first, then the executable path. The blank databases go into the Main
  // folder, where that executable path also points; overwrite_existing keeps copy_file from
  // throwing when a copy is already there.
  void SetUp() override {
    HostFixture::SetUp();
    RunAs("QbLog.exe");
    platform::SetApplicationTitle("");
    // LogOnAs returns the name actually in use, which need not be "Ann". Expectations that involve
    // the user must therefore use user_, not the literal.
    user_ = qb::test::LogOnAs("Ann");
    for (const char* name : {"User_Blank.mdb", "Application_Blank.mdb"})
      fs::copy_file(qb::test::BinPath(name), MakeParent(MainDir() + "\\" + name),
                    fs::copy_options::overwrite_existing);
  }
  // Reverse order of SetUp: the process-wide objects go before the base class takes its
  // surroundings down.
  void TearDown() override {
    platform::ResetHostCaches();
    HostFixture::TearDown();
  }
  static void RunAs(const std::string& exe) { qb::test::SetTestExePath(MainDir() + "\\" + exe); }
  static fs::path Host(const std::string& windowsPath) { return qb::test::FsPath(windowsPath); }
  // Creates the missing parent folders but returns the host path of the file itself, so the call
  // can stand directly as the target of a copy or a write.
  static fs::path MakeParent(const std::string& windowsPath) {
    fs::create_directories(Host(windowsPath).parent_path());
    return Host(windowsPath);
  }
  static void Write(const std::string& windowsPath, const std::string& text) {
    qb::test::WriteFile(MakeParent(windowsPath), text);
  }
  // The installation's version and (optionally) its shared folder; the
  // storage follows the version as at a process start.
  static void Install(const std::string& version, bool shared) {
    // The shared folder is made even when sharing is off. What tells the two cases apart is
    // SharedDir in the ini file, which is then left empty.
    fs::create_directories(Host(SharedFolder()));
    Write(qb::test::TestPath("C:\\ProgramData\\Quillbox\\QBKey.ini"),
          "[General]\r\nSharedDir=" + (shared ? SharedFolder() : std::string()) + "\r\n[Quillbox]\r\nVersion=" +
              version + "\r\n");
    // Has to come after the ini file is written: objects made earlier may still hold the previous
    // version and shared folder.
    Restart();
  }
  // A new process of the suite on the same machine.
  static void Restart() {
    // The caches go first, so that the unit initialises against the files as they are now.
    // References such as the one from InitReport() must not be used across this call; fetch them
    // again afterwards.
    platform::ResetHostCaches();
    InitDataCoreUnit();
  }
  static std::string DataRoot() { return suite::GetDataRoot(); }
  // The file that marks the local area as converted; SharedMarker is its counterpart in the shared
  // folder. The tests delete it or look for it to tell whether an area is done.
  static std::string LocalMarker() { return suite::GetSettingsDir() + "\\Settings.txt"; }
  static std::string SharedMarker() { return SharedFolder() + "\\Settings\\Settings.txt"; }
  static bool Exists(const std::string& windowsPath) { return fs::exists(Host(windowsPath)); }
  static std::string LogText() {
    return suite::MyLogFile().GetLogFileText(suite::MyLogFile().GetFileName(suite::lfDefaultLog));
  }
  // Records made here differ in Name and DPI alone; the remaining fields are whatever
  // TextToRecScanJob sets for an empty text.
  static TRecScanJob ScanJob(const std::string& name, int dpi) {
    TRecScanJob r;
    DataUtils().TextToRecScanJob("", r, true);
    r.Name = name;
    r.DPI = dpi;
    return r;
  }
  // Version 8 data in the databases: scan profiles in the local and the
  // shared area, and the common settings.
  static void MakeDatabaseData(bool shared) {
    // Version 8.0 must be in force before the first item is added, or the data would not go to a
    // database. With shared set, the copy below has no overwrite option and throws if the target
    // exists, so a test can ask for shared data once unless it removes that file.
    Install("8.0", shared);
    ASSERT_FALSE(FileStoreMode());
    // The administration tool made the shared database when sharing began.
    if (shared)
      fs::copy_file(qb::test::BinPath("Application_Blank.mdb"), Host(SharedFolder() + "\\Application.mdb"));
    // The last argument picks the area: false for the local one, true for the shared one.
    ScanJobs().AddScanJob(ScanJob("Invoices", 300), false);
    ScanJobs().AddScanJob(ScanJob("Letters", 200), false);
    if (shared) {
      // One the current user's group may not see: it still belongs to the area.
      TRecScanJob hidden = ScanJob("Payroll", 600);
      hidden.TagID = 1;  // excluded from "All Users"
      ScanJobs().AddScanJob(ScanJob("Shared Forms", 150), true);
      ScanJobs().AddScanJob(hidden, true);
    }
    // Gives the conversion a settings record to carry besides the list items;
    // LocalDatabaseConvertsToFilesOnce looks for this path after the change to files.
    COMData().RecyclePath = "C:\\Bin";
    Settings().SaveSettings(itCOMData);
    ASSERT_TRUE(Exists(DataRoot() + "\\Application.mdb"));
  }
  // A missing folder gives an empty list instead of an exception from directory_iterator, so a
  // test fails on its size check.
  static std::vector<fs::path> Files(const std::string& windowsDir) {
    std::vector<fs::path> files;
    if (fs::exists(Host(windowsDir)))
      for (const auto& entry : fs::directory_iterator(Host(windowsDir))) files.push_back(entry.path());
    return files;
  }
  // The scan profiles of the area's files, by name and resolution.
  static std::vector<std::string> ScanJobFiles(const std::string& settingsDir) {
    // Each file is parsed back rather than compared as text: a profile "Invoices" with DPI 300
    // becomes "Invoices@300". A missing folder yields an empty list.
    std::vector<std::string> found;
    const fs::path dir = Host(settingsDir + "\\ScanJobs");
    if (!fs::exists(dir)) return found;
    for (const auto& entry : fs::directory_iterator(dir)) {
      TRecScanJob r;
      DataUtils().TextToRecScanJob(qb::test::ReadFile(entry.path()), r, false);
      found.push_back(r.Name + "@" + std::to_string(r.DPI));
    }
    // directory_iterator promises no order. Expected lists in the tests must be written in sorted
    // order too, as in "Payroll@600" before "Shared Forms@150".
    std::sort(found.begin(), found.end());
    return found;
  }

  // The user the suite runs for (asked for: Ann).
  std::string user_;
};

TEST_F(DataInitTest, LocalDatabaseConvertsToFilesOnce) {
  MakeDatabaseData(false);
  Install("9.0", false);
  ASSERT_TRUE(FileStoreMode());
  // The result is a set of area bits naming what this call converted; 0 means that nothing was
  // converted.
  EXPECT_EQ(DataCore().ConvertToVer9(), kLocalArea);
  EXPECT_TRUE(Exists(LocalMarker()));
  // The marker has no content; its presence alone carries the meaning.
  EXPECT_EQ(qb::test::ReadFile(Host(LocalMarker())), "");
  EXPECT_EQ(ScanJobFiles(suite::GetSettingsDir()), (std::vector<std::string>{"Invoices@300", "Letters@200"}));
  EXPECT_TRUE(FileStoreMode());
  EXPECT_EQ(DataCore().ConvertToVer9(), 0);

  // The next start reads the files.
  Restart();
  // Zero again in a new process shows that the finished conversion is remembered on disk and not
  // just in an object of the first run.
  EXPECT_EQ(DataCore().ConvertToVer9(), 0);
  DataCore().InitializeDataCore();
  ASSERT_NE(ScanJobs().GetItem(std::string_view("Invoices")), nullptr);
  EXPECT_EQ(static_cast<TScanJob*>(ScanJobs().GetItem(std::string_view("Invoices")))->Data().DPI, 300);
  EXPECT_EQ(COMData().RecyclePath, "C:\\Bin");
}

// Two reasons for a result of 0: the version still calls for database storage, or version 9 finds
// no Application.mdb. Neither may leave a marker, since no data has been moved.
TEST_F(DataInitTest, ConversionToFilesDoesNothingInDatabaseStorageOrWithoutData) {
  MakeDatabaseData(false);
  EXPECT_EQ(DataCore().ConvertToVer9(), 0);  // version 8: database storage
  EXPECT_FALSE(Exists(LocalMarker()));
  Install("9.0", false);
  fs::remove(Host(DataRoot() + "\\Application.mdb"));
  EXPECT_EQ(DataCore().ConvertToVer9(), 0);
  EXPECT_FALSE(Exists(LocalMarker()));
}

TEST_F(DataInitTest, BothAreasConvertWithEveryItemOfTheSharedArea) {
  MakeDatabaseData(true);
  Install("9.0", true);
  // Both bits come back from one call, so the two areas are handled in the same run.
  EXPECT_EQ(DataCore().ConvertToVer9(), kLocalArea | kSharedArea);
  EXPECT_TRUE(Exists(LocalMarker()));
  EXPECT_TRUE(Exists(SharedMarker()));
  // The profile the user's group may not see is converted as well.
  EXPECT_EQ(ScanJobFiles(SharedFolder() + "\\Settings"),
            (std::vector<std::string>{"Payroll@600", "Shared Forms@150"}));
  EXPECT_EQ(ScanJobFiles(suite::GetSettingsDir()), (std::vector<std::string>{"Invoices@300", "Letters@200"}));
  EXPECT_EQ(DataCore().ConvertToVer9(), 0);
}

TEST_F(DataInitTest, FailedConversionWritesNoMarkerAndTheNextStartCompletesIt) {
  MakeDatabaseData(true);
  Install("9.0", true);
  // Files stand where the item files' folders must go (an unreadable
  // database fails the same way; the end-to-end tests show that one).
  const fs::path localBlock = Host(suite::GetSettingsDir() + "\\ScanJobs");
  const fs::path sharedBlock = Host(SharedFolder() + "\\Settings\\ScanJobs");
  // A plain file under the folder's name keeps that folder from being created, so both areas fail
  // as soon as scan profiles have to be written.
  qb::test::WriteFile(localBlock, "in the way");
  qb::test::WriteFile(sharedBlock, "in the way");

  // No area finished, so no bit is set. The absent markers are what leaves the work open for the
  // next start.
  EXPECT_EQ(DataCore().ConvertToVer9(), 0);
  EXPECT_FALSE(Exists(LocalMarker()));
  EXPECT_FALSE(Exists(SharedMarker()));
  const std::string log = LogText();
  EXPECT_NE(log.find("local area: cannot write"), std::string::npos) << log;
  EXPECT_NE(log.find("shared area: cannot write"), std::string::npos) << log;
  EXPECT_NE(log.find("the data stays in the database"), std::string::npos) << log;

  // Mended: the next start converts both areas whole.
  fs::remove(localBlock);
  fs::remove(sharedBlock);
  Restart();
  // The failed attempt must not cost any item: the lists below are the same as in a conversion
  // that succeeds the first time.
  EXPECT_EQ(DataCore().ConvertToVer9(), kLocalArea | kSharedArea);
  EXPECT_EQ(ScanJobFiles(suite::GetSettingsDir()), (std::vector<std::string>{"Invoices@300", "Letters@200"}));
  EXPECT_EQ(ScanJobFiles(SharedFolder() + "\\Settings"),
            (std::vector<std::string>{"Payroll@600", "Shared Forms@150"}));
}

// Areas succeed or fail independently. With only the shared folder blocked, the result holds the
// local bit alone, and just the local marker is written.
TEST_F(DataInitTest, OneAreaFailingLeavesTheOtherConverted) {
  MakeDatabaseData(true);
  Install("9.0", true);
  qb::test::WriteFile(Host(SharedFolder() + "\\Settings\\ScanJobs"), "in the way");
  EXPECT_EQ(DataCore().ConvertToVer9(), kLocalArea);
  EXPECT_TRUE(Exists(LocalMarker()));
  EXPECT_FALSE(Exists(SharedMarker()));
  ASSERT_FALSE(DataCore().InitReport().Ver9Failures.empty());
  // rfind with position 0 can match only at the start, so this is a prefix test: the failure text
  // has to begin with the area's name.
  EXPECT_EQ(DataCore().InitReport().Ver9Failures[0].rfind("shared area: ", 0), 0u)
      << DataCore().InitReport().Ver9Failures[0];
}

TEST_F(DataInitTest, KindsWithoutAListConvertAndCabinetsWaitForTheirs) {
  MakeDatabaseData(false);
  // TRecRecord carries a separate member for each kind of item; the kind passed to AddUpdateRecord
  // must match the member filled here. The records go straight to the database, without a list
  // object.
  TRecRecord naming;
  naming.RecNaming.Name = "Invoice names";
  TRecRecord job;
  job.RecConvertJob.Name = "Nightly";
  ASSERT_NE(AppDB(false).AddUpdateRecord(itNaming, naming), 0);
  ASSERT_NE(AppDB(false).AddUpdateRecord(itConvertJob, job), 0);
  Install("9.0", false);
  EXPECT_EQ(DataCore().ConvertToVer9(), kLocalArea);
  const std::vector<fs::path> namings = Files(suite::GetSettingsDir() + "\\Namings");
  ASSERT_EQ(namings.size(), 1u);
  TRecNaming readNaming;
  DataUtils().TextToRecNaming(qb::test::ReadFile(namings[0]), readNaming, false);
  EXPECT_EQ(readNaming.Name, "Invoice names");
  EXPECT_EQ(Files(suite::GetSettingsDir() + "\\ConvertJobs").size(), 1u);

  // A cabinet cannot go without the cabinet list: the area waits for it.
  MakeDatabaseData(false);
  TRecRecord cabinet;
  cabinet.RecCabinet.Name = "Clients";
  ASSERT_NE(AppDB(false).AddUpdateRecord(itCabinet, cabinet), 0);
  Install("9.0", false);
  // The first half of the test left this marker behind. Without removing it, the 0 below could
  // simply mean "already converted" instead of showing that the cabinet holds the area back.
  fs::remove(Host(LocalMarker()));
  EXPECT_EQ(DataCore().ConvertToVer9(), 0);
  EXPECT_FALSE(Exists(LocalMarker()));
  EXPECT_NE(LogText().find("cabinets need the cabinet list"), std::string::npos);
}

// --- The sequence

class ThrowingLists : public TDataInitLists {
 public:
  void LoadTemplates() override { throw std::runtime_error("templates unreadable"); }
};

TEST_F(DataInitTest, StatusTextsInOrderAndNoNestedRun) {
  Install("9.0", false);
  std::vector<std::string> status;
  // The callback runs inside InitializeDataCore and captures the local vector by reference, so it
  // may be called only while this test is running.
  DataCore().WriteToSplash() = [&](const std::string& text) {
    status.push_back(text);
    // A nested run does nothing.
    if (status.size() == 3) DataCore().InitializeDataCore();
  };
  DataCore().InitializeDataCore();
  // Also the proof that the nested call did nothing: a second pass started at the third text would
  // add its own texts to these eleven, and InitRuns would exceed 1.
  EXPECT_EQ(status, (std::vector<std::string>{"Initializing Data A", "Initializing Data B", "Initializing Data C",
                                              "Initializing Data D", "Initializing Data E", "Initializing Data F",
                                              "Initializing Data G", "Initializing Data H", "Initializing Data I",
                                              "Initializing Data J", "Initializing Data K"}));
  EXPECT_EQ(DataCore().InitReport().InitRuns, 1);
  EXPECT_FALSE(DataInitializing());
  // Compares just the beginning of the trace. SharedDir is empty there because the installation
  // was made without sharing.
  EXPECT_EQ(DataCore().SharingTrace().rfind("SharedDir=\nUsername=" + user_ + "\nGroups=All Users\n", 0), 0u)
      << DataCore().SharingTrace();
}

TEST_F(DataInitTest, AFailedStepIsShownOnlyInTheMainApplication) {
  struct Case {
    const char* exe;
    bool shown;
  };
  // Both programs go through the same failure; the report must be alike, and only the message to
  // the user differs.
  for (const Case& c : {Case{"QbSAO.exe", false}, Case{"Quillbox.exe", true}}) {
    SCOPED_TRACE(c.exe);
    RunAs(c.exe);
    Install("9.0", false);
    ThrowingLists lists;
    // The core receives a pointer to a local object, so it has to be reset to nullptr before this
    // pass of the loop ends.
    SetDataInitLists(&lists);
    const fs::path messages = root_ / "messages.log";
    // Clears the messages of an earlier pass. A file that is still missing afterwards counts as
    // "nothing shown".
    fs::remove(messages);
    DataCore().InitializeDataCore();
    SetDataInitLists(nullptr);
    EXPECT_EQ(DataCore().InitReport().FailedStep, 'H');
    EXPECT_NE(DataCore().InitReport().FailedReason.find("H1"), std::string::npos);
    // The flag must be cleared on the failure path too, or the application would seem to be
    // initialising for good.
    EXPECT_FALSE(DataInitializing());
    const std::string shown = fs::exists(messages) ? qb::test::ReadFile(messages) : "";
    EXPECT_EQ(shown.find("Error in InitializeData: Line H1") != std::string::npos, c.shown) << shown;
  }
}

// --- Conversion to database storage

// An old settings file: the given key lines padded with comments to the
// number of lines.
std::string OldFile(const std::vector<std::string>& keys, int lines) {
  std::string text;
  for (const auto& key : keys) text += key + "\r\n";
  for (int n = static_cast<int>(keys.size()); n < lines; ++n) text += "; line " + std::to_string(n + 1) + "\r\n";
  return text;
}

TEST_F(DataInitTest, OldLocalFilesConvertIntoTheNewDatabaseOnce) {
  Install("8.0", false);
  Write(DataRoot() + "\\SettingsScan.ini",
        "[Invoices]\r\nScanDPI=3\r\nScanDuplex=1\r\n[<Advanced_Scan>]\r\nScanDPI=9\r\n[Letters]\r\nScanDPI=2\r\n");
  Write(DataRoot() + "\\SettingsOCR.ini",
        "[standard profile]\r\nOCREngine=7\r\nOCRTimeout=30\r\n[Other]\r\nOCREngine=2\r\n");
  Write(DataRoot() + "\\Settings.ini",
        OldFile({"[Hub]", "HubRecyclePath=D:\\Bin", "HubAppHeight=640", "SaoPath=C:\\Docs", "CvtAppWidth=333"}, 51));
  // The conversion happens inside this call, so the old files must be in place before it.
  DataCore().InitializeDataCore();
  const TDataInitReport& report = DataCore().InitReport();
  EXPECT_TRUE(report.ConvertedLocalToDB);
  EXPECT_FALSE(report.ConvertedSharedToDB);
  EXPECT_TRUE(report.ToDBFailures.empty());

  Restart();  // what the database holds now
  DataCore().InitializeDataCore();
  EXPECT_FALSE(DataCore().InitReport().ConvertedLocalToDB);  // the database is not new any more
  auto* invoices = dynamic_cast<TScanJob*>(ScanJobs().GetItem(std::string_view("Invoices")));
  auto* letters = dynamic_cast<TScanJob*>(ScanJobs().GetItem(std::string_view("Letters")));
  // Covers two failures at once: dynamic_cast yields null both for a missing item and for one of
  // another type.
  ASSERT_NE(invoices, nullptr);
  ASSERT_NE(letters, nullptr);
  EXPECT_EQ(invoices->Data().DPI, 3);
  EXPECT_TRUE(invoices->Data().Duplex);
  EXPECT_EQ(letters->Data().DPI, 2);
  // This section stood between two ordinary profiles in the old file and must not become a profile
  // itself.
  EXPECT_EQ(ScanJobs().GetItem(std::string_view("<Advanced_Scan>")), nullptr);
  // Only the standard OCR profile comes over.
  auto* standard = dynamic_cast<TOCRJob*>(OCRJobs().GetItem(std::string_view(kStandardProfile)));
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->Data().Engine, 7);
  EXPECT_EQ(standard->Data().Timeout, 30);
  EXPECT_EQ(OCRJobs().GetItem(std::string_view("Other")), nullptr);
  // One old file feeds several settings records, and the key prefix doesn't name the target:
  // HubRecyclePath ends up in COMData, while HubAppHeight goes to HUBData.
  EXPECT_EQ(COMData().RecyclePath, "D:\\Bin");
  EXPECT_EQ(HUBData().AppHeight, 640);
  EXPECT_EQ(Settings().SAOData().Path, "C:\\Docs");
  EXPECT_EQ(Settings().CVTData().AppWidth, 333);
}

TEST_F(DataInitTest, AnOldSettingsFileOfFiftyLinesOrFewerIsIgnored) {
  // The two sides of the limit: 50 lines are ignored, 51 are read.
  for (int lines : {50, 51}) {
    SCOPED_TRACE(lines);
    Install("8.0", false);
    // Conversion runs only for a new database, so the one from the previous pass has to go. On the
    // first pass there may be none; fs::remove then just returns false.
    fs::remove(Host(DataRoot() + "\\Application.mdb"));
    Write(DataRoot() + "\\Settings.ini", OldFile({"HubRecyclePath=D:\\Bin"}, lines));
    Restart();
    DataCore().InitializeDataCore();
    // True for both lengths: a Settings.ini that is too short is left out, but the conversion as a
    // whole still takes place.
    EXPECT_TRUE(DataCore().InitReport().ConvertedLocalToDB);
    EXPECT_EQ(DataCore().InitReport().OldSettings, lines == 51);
    EXPECT_EQ(COMData().RecyclePath == "D:\\Bin", lines == 51);
  }
}

TEST_F(DataInitTest, AnUnreadableOldFileIsReportedAndConvertedAtTheNextStart) {
  Install("8.0", false);
  // Sixty lines, above the limit of fifty, so the file counts as soon as it can be read.
  Write(DataRoot() + "\\Settings.ini", OldFile({"HubRecyclePath=D:\\Bin"}, 60));
  Write(DataRoot() + "\\SettingsScan.ini", "[Invoices]\r\nScanDPI=3\r\n");
  // A file no one may read: held open by another process with no sharing.
  platform::HFile holder = platform::CreateFile(DataRoot() + "\\Settings.ini", platform::access::kGenericRead,
                                               platform::share::kNone, platform::disposition::kOpenExisting);
  // Without a held handle the file would be readable and the test would prove nothing.
  ASSERT_NE(holder, platform::kInvalidFileHandle);
  DataCore().InitializeDataCore();
  // Must be closed before the next start, which has to be able to read the file.
  platform::CloseFileHandle(holder);
  ASSERT_EQ(DataCore().InitReport().ToDBFailures.size(), 1u);
  EXPECT_NE(DataCore().InitReport().ToDBFailures[0].find("local area, step A: cannot read"), std::string::npos)
      << DataCore().InitReport().ToDBFailures[0];
  EXPECT_NE(qb::test::ReadFile(root_ / "messages.log").find("Error in ConvertToDB at Line: A 0"), std::string::npos);
  EXPECT_NE(LogText().find("Conversion to database storage: local area, step A"), std::string::npos);
  // Records the steps still to be done. The database is no longer new at the next start, so this
  // file is what makes the conversion resume; it is gone once step A succeeds.
  EXPECT_EQ(qb::test::ReadFile(Host(DataRoot() + "\\ConvertToDB.txt")), "Files=A\r\n");

  // Readable again: the next start converts what was left, once.
  Restart();
  DataCore().InitializeDataCore();
  EXPECT_TRUE(DataCore().InitReport().ToDBFailures.empty());
  EXPECT_TRUE(DataCore().InitReport().OldSettings);
  EXPECT_FALSE(Exists(DataRoot() + "\\ConvertToDB.txt"));
  Restart();
  DataCore().InitializeDataCore();
  EXPECT_FALSE(DataCore().InitReport().ConvertedLocalToDB);
  EXPECT_EQ(COMData().RecyclePath, "D:\\Bin");
  // Counts names that begin with "Invoices", so a second copy under an extended name would be
  // noticed as well. The scan file was already converted in the first run and must not be taken
  // again when step A is repeated.
  int invoices = 0;
  for (int i = 0; i < ScanJobs().Count(); ++i) invoices += ScanJobs().Items(i)->Name().rfind("Invoices", 0) == 0;
  EXPECT_EQ(invoices, 1);
}

// Same ground as DataInitTest, but run as the administration tool. RunAs follows the base SetUp
// because that one selects QbLog.exe.
class SharedToDBTest : public DataInitTest {
 protected:
  void SetUp() override {
    DataInitTest::SetUp();
    RunAs("QuillboxAdmin.exe");  // only the administration tool makes the shared database
  }
  // Two digits keep the names in numeric order when sorted as text: Group02 comes before Group10.
  // The tests rely on group n matching the n-th folder.
  static std::string Group(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "Group%02d", n);
    return SharedFolder() + "\\Groups\\" + name;
  }
};

TEST_F(SharedToDBTest, TheFirstSixteenOldGroupFoldersConvert) {
  Install("8.0", true);
  // Twenty folders, four more than are converted, each with values carrying its own number so that
  // a mix-up between groups shows.
  for (int n = 1; n <= 20; ++n)
    Write(Group(n) + "\\Policy.ini",
          OldFile({"[Policy]", "ScanIt=1", "SeparatorsPath=\\\\srv\\sep" + std::to_string(n),
                   "AdminComputerName=DESK-" + std::to_string(n)},
                  12));
  Write(Group(1) + "\\Forms\\Order.pdf", "form");
  Write(Group(2) + "\\Forms\\Other.pdf", "form");
  // The old owner list; its text is expected unchanged in Administrators.ini, and its first name
  // makes the current user an administrator.
  Write(SharedFolder() + "\\SharedOwner.ini", user_ + "\r\nBob\r\n");
  Write(SharedFolder() + "\\XLink\\XLink.xml",
        "<XLink><MsgDir>\\\\srv\\inbox</MsgDir><Cabinet>Clients</Cabinet><Format>4</Format></XLink>");
  DataCore().InitializeDataCore();
  const TDataInitReport& report = DataCore().InitReport();
  EXPECT_TRUE(report.ConvertedSharedToDB);
  EXPECT_EQ(report.OldGroupFolders, 16);
  EXPECT_TRUE(report.ToDBFailures.empty());
  EXPECT_TRUE(DataCore().OldSharedGroupDir().empty());
  // Group n holds the n-th folder's policy; the last four folders are left.
  for (int n : {1, 9, 16}) {
    SCOPED_TRACE(n);
    TGroupTexts texts;
    ASSERT_TRUE(GroupsLink().GetGroup(n, texts));
    TPOLData pol;
    DataUtils().TextToPOLData(texts.POLDataText, pol);
    EXPECT_TRUE(pol.DenyScanning);
    TCOMData com;
    DataUtils().TextToCOMData(texts.COMDataText, com);
    EXPECT_EQ(com.SeparatorsPath, "\\\\srv\\sep" + std::to_string(n));
    EXPECT_TRUE(com.ForceSeparatorsPath);
  }
  // The administration settings are the last folder's, plus the XLink settings.
  EXPECT_EQ(Settings().ADMData().TransComputerName, "DESK-16");
  EXPECT_EQ(Settings().ADMData().HCInBox, "\\\\srv\\inbox");
  EXPECT_EQ(Settings().ADMData().HCDrawerFormatID, 4);
  TADMData saved;
  // Reads the settings back from the file, which shows that they were saved and not merely set in
  // memory.
  DataUtils().TextToADMData(qb::test::ReadFile(Host(SharedFolder() + "\\Settings\\ADMData.ini")), saved);
  EXPECT_EQ(saved.HCInBox, "\\\\srv\\inbox");
  // The first folder's forms become the shared forms.
  EXPECT_TRUE(Exists(SharedFolder() + "\\Forms\\Order.pdf"));
  EXPECT_FALSE(Exists(SharedFolder() + "\\Forms\\Other.pdf"));
  EXPECT_EQ(qb::test::ReadFile(Host(SharedFolder() + "\\Administrators.ini")), user_ + "\r\nBob\r\n");
  EXPECT_TRUE(DataCore().IsAdministrator());
}

// The existing file names somebody other than the old owner list does, so overwriting or merging
// would change its text. The rest of the shared conversion still goes ahead.
TEST_F(SharedToDBTest, AnExistingAdministratorsFileIsKept) {
  Install("8.0", true);
  Write(SharedFolder() + "\\SharedOwner.ini", user_ + "\r\n");
  Write(SharedFolder() + "\\Administrators.ini", "Bob\r\n");
  DataCore().InitializeDataCore();
  EXPECT_TRUE(DataCore().InitReport().ConvertedSharedToDB);
  EXPECT_FALSE(DataCore().InitReport().CopiedAdministrators);
  EXPECT_EQ(qb::test::ReadFile(Host(SharedFolder() + "\\Administrators.ini")), "Bob\r\n");
}

}  // namespace
}  // namespace qb::data
