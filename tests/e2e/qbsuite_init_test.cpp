// The data initialisation end to end: qbsuite init --convert on emulated
// computers brings installations of older versions forward. What the
// installations held is compared, as records, with what the suite loads
// afterwards (this test reads host A through the library, as a suite
// application of that computer would).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/app_db.h"
#include "data/data_core.h"
#include "data/data_items.h"
#include "data/data_utils.h"
#include "data/settings_store.h"
#include "organise/cabinets.h"
#include "organise/data_init_lists.h"
#include "organise/templates.h"
#include "platform/emulated/host.h"
#include "platform/host.h"
#include "suite/suite_env.h"
#include "two_computers.h"

namespace qb::test {
namespace {

using namespace qb::data;

// Prefix for the program names passed to SuiteAs and StartOnA. The one qbsuite binary passes for
// different programs by what QB_EXE_PATH says, for example this folder plus QuillboxAdmin.exe.
constexpr char kMain[] = "C:\\Program Files\\Quillbox\\Main\\";

// Older settings files: the key lines, padded with comments to the count.
std::string OldFile(const std::vector<std::string>& keys, int lines) {
  std::string text;
  for (const auto& key : keys) text += key + "\r\n";
  for (int n = static_cast<int>(keys.size()); n < lines; ++n) text += "; line " + std::to_string(n + 1) + "\r\n";
  return text;
}

// One text feeds three old readers in the first test, each with its own settings record: Hub, Sao
// and Cvt. HubTheme and HubRecyclePath are looked up again in COMData after the conversion.
const std::string kSettingsIni = OldFile({"[Hub]", "HubAppHeight=640", "HubTheme=2", "HubRecyclePath=D:\\Bin",
                                          "[Sao]", "SaoPath=C:\\Docs", "[Cvt]", "CvtAppWidth=333"},
                                         60);
// The bracketed middle section repeats ScanDPI with 9, a value neither profile has. If it leaked
// into Invoices or were taken for a profile, the checks for 3, for 2 and for the missing job would
// show it.
const std::string kScanIni = "[Invoices]\r\nScanDPI=3\r\nScanDuplex=1\r\n[<Advanced_Scan>]\r\nScanDPI=9\r\n"
                             "[Letters]\r\nScanDPI=2\r\n";
// Two sections with different engines: the test expects a job with engine 7 from Standard Profile
// and no job at all from Other.
const std::string kOCRIni = "[Standard Profile]\r\nOCREngine=7\r\nOCRTimeout=30\r\n[Other]\r\nOCREngine=2\r\n";
// The two policies name different administration computers, and only the second has
// MessagesInterval. That lets the test tell which group folder the single shared setting came
// from.
const std::string kAccountsPolicy =
    OldFile({"[Policy]", "ScanIt=1", "Preview=1", "SeparatorsPath=\\\\srv\\sep", "AdminComputerName=DESK-A"}, 12);
const std::string kSalesPolicy = OldFile({"[Policy]", "Zip=1", "AdminComputerName=DESK-B", "MessagesInterval=5"}, 12);

// Tests membership without regard to the other entries. The test with two computers needs this,
// since a run may report one area or both depending on which computer came first.
bool Has(const nlohmann::json& array, const std::string& value) {
  return std::find(array.begin(), array.end(), value) != array.end();
}

// A kind of item list as a plain list: how to load it and make a new item.
struct Kind {
  // The type tag, the loading factory and the maker must describe the same record type. An item
  // from make is handed the address of its list, so the list has to outlive it.
  TItemType type;
  TOnLoadItems factory;
  std::function<std::unique_ptr<TDataItem>(TDataItems&)> make;
};

// Nothing in the signature ties R to the type argument, so a wrong pair would compile. Keep each
// pair in ItemKinds matched by hand.
template <class R>
Kind KindOf(TItemType type) {
  return {type, ItemFactory<TDataItemOf<R>>(), [](TDataItems& list) { return std::make_unique<TDataItemOf<R>>(&list); }};
}

// Both WriteVersion8Installation and Items walk this table, so a kind added here is written and
// compared without further code. The expected total in the version 8 test counts nine kinds and
// has to change with it.
std::vector<Kind> ItemKinds() {
  return {KindOf<TRecCabinet>(itCabinet),       KindOf<TRecTemplate>(itTemplate), KindOf<TRecNaming>(itNaming),
          KindOf<TRecFavorite>(itFavorite),     KindOf<TRecConvertJob>(itConvertJob),
          KindOf<TRecCustomList>(itCustomList), KindOf<TRecScanJob>(itScanJob),   KindOf<TRecOCRJob>(itOCRJob),
          KindOf<TRecUser>(itUser)};
}

// The tests act in two ways: SuiteAs runs qbsuite as a child process, while StartOnA turns the
// test process itself into an application of host A. The second way works on process-wide state,
// so call StartOnA again after the installation has been changed from outside, or the test may
// read what it loaded before.
class QbsuiteInitTest : public TwoComputersTest {
 protected:
  // StartOnA leaves QB_EXE_PATH in this process's environment and values in the host caches. Both
  // are cleared here so that the next test in the same process does not start as the last program
  // of this one.
  void TearDown() override {
    platform::ResetHostCaches();
    UnsetEnv("QB_EXE_PATH");
    TwoComputersTest::TearDown();
  }
  // The local area of one computer. The shared area is under ShareDir() and is the same for both
  // computers.
  static fs::path DataRoot(const fs::path& host) { return host / "drive_c/ProgramData/Quillbox"; }
  // The environment picks both the computer and the program it passes for. The program name
  // matters: the tests use QuillboxAdmin.exe where the shared database has to be made and
  // qbsuite.exe for an ordinary start.
  static ProcessResult SuiteAs(const fs::path& host, const std::string& exe, const std::vector<std::string>& args) {
    return RunProgram(BinPath("qbsuite"), args, {{"QB_HOST_ROOT", host.string()}, {"QB_EXE_PATH", kMain + exe}});
  }
  // For starts that should succeed. A wrong exit code is recorded and the output is still parsed,
  // and parse throws if that is not JSON. Tests that expect a failure call SuiteAs and check the
  // exit code themselves.
  static nlohmann::json InitJson(const fs::path& host, const std::string& exe = "qbsuite.exe") {
    const ProcessResult r = SuiteAs(host, exe, {"init", "--convert", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return nlohmann::json::parse(r.out);
  }
  // This process becomes a suite application of host A, started afresh.
  static void StartOnA(const std::string& exe = "QbSAO.exe") {
    // The path is set before the caches are dropped and the environment is initialised, so that
    // the steps after it work with the new program name and not with values kept from the last
    // start.
    SetEnv("QB_EXE_PATH", kMain + exe);
    platform::ResetHostCaches();
    suite::InitSuiteEnvironment();
    InitDataCoreUnit();
    organise::InstallDataInitLists();
  }

  // --- The installation of the oldest versions: settings files only.
  void WriteOldestInstallation() {
    // Local files go under the data root of host A and shared ones under the share. The same kinds
    // of data appear in both areas under different names, so the test can tell by name which area
    // an item came from.
    const fs::path root = DataRoot(hostA_);
    WriteFile(root / "Settings.ini", kSettingsIni);
    WriteFile(root / "SettingsScan.ini", kScanIni);
    WriteFile(root / "SettingsOCR.ini", kOCRIni);
    WriteFile(root / "Cabinets.cdef", "Invoices,C:\\Docs\\Invoices,1,IDX1501011,1,,0,0,,\r\nProjects,\\,0,,0,,1,0,,\r\n");
    WriteFile(root / "VirtualCabinets.ini", "[Projects]\r\nPlans=C:\\Plans,,0,Design\r\nSite=C:\\Site,,0,Build\r\n");
    WriteFile(root / "Templates/Clients.ini", "Clients\r\n\t2015\r\n");
    const fs::path accounts = ShareDir() / "Groups/Accounts";
    WriteFile(accounts / "Policy.ini", kAccountsPolicy);
    WriteFile(accounts / "Forms/Order.pdf", "%PDF order form");
    WriteFile(accounts / "Cabinets.xml",
              "<Cabinets.xml><NumCabinets>1</NumCabinets><Cabinet><Name>Archive</Name>"
              "<Path>\\\\server\\share\\Archive</Path></Cabinet></Cabinets.xml>");
    WriteFile(accounts / "Templates/Matters.ini", "Matters\r\n\tOpen\r\n\tClosed\r\n");
    WriteFile(ShareDir() / "Groups/Sales/Policy.ini", kSalesPolicy);
    WriteFile(ShareDir() / "XLink/XLink.xml",
              "<XLink><MsgDir>\\\\srv\\inbox</MsgDir><Cabinet>Archive</Cabinet><Template>Matters</Template>"
              "<Format>4</Format></XLink>");
    WriteFile(ShareDir() / "SharedOwner.ini", "Ann\r\n");
  }

  // --- A version 8 installation: items of every kind in both databases.
  void WriteVersion8Installation(const fs::path& host, bool withShared = true) {
    // The two-computer test calls this once per host on one share. The second call finds the
    // database of the first and must leave it alone; without skip_existing the copy would fail on
    // the existing file.
    fs::copy_file(BinPath("Application_Blank.mdb"), ShareDir() / "Application.mdb",
                  fs::copy_options::skip_existing);
    // Items are written through the library in this process, so the process has to become the
    // given host first. The last line of the method turns it back to host A, which later StartOnA
    // calls rely on.
    platform::SetHostRoot(host);
    StartOnA("QbSAO.exe");
    // Holds only if the caller set the computer up as version 8.0. A failed assertion leaves just
    // this method, not the calling test.
    ASSERT_FALSE(FileStoreMode());
    for (const Kind& kind : ItemKinds()) {
      TDataItems list(kind.type);
      list.LoadItems(kind.factory);
      for (bool shared : {false, true}) {
        // Users exist in the shared area alone, so they have no local pass. With withShared false
        // just the local items are written, which keeps a second host from adding the shared ones
        // again.
        if ((kind.type == itUser && !shared) || (shared && !withShared)) continue;
        for (int n = 1; n <= 2; ++n) {
          auto item = kind.make(list);
          item->SetShared(shared);
          item->SetName(std::string(ItemTypeName(kind.type)) + (shared ? " shared " : " local ") + std::to_string(n));
          // The two items of a pair differ in more than their names: the first gets status 5, the
          // second 6. A conversion that mixed up their records would change the compared texts.
          item->SetStatusID(n + 4);
          // The second shared item is kept from the group the users are in.
          if (shared && n == 2 && kind.type != itUser) item->SetTagID(1);
          list.AddUpdateItem(std::move(item));
        }
      }
    }
    // A setting that is not an item, so that the test also covers what Items() does not compare.
    // The version 8 test looks for this path after the conversion.
    COMData().RecyclePath = "E:\\Bin";
    Settings().SaveSettings(itCOMData);
    platform::SetHostRoot(hostA_);
  }

  // Every item of both areas as its record text ("kind|area|name" -> text),
  // those the user's groups may not see included.
  static std::map<std::string, std::string> Items() {
    // Keyed by kind, area and name, so the result does not depend on load order or on the numbers
    // items are stored under. Two items sharing all three would fall into one entry, which a check
    // of the map's size can reveal.
    std::map<std::string, std::string> items;
    SetConvertingToFiles(true);  // admits every shared item
    for (const Kind& kind : ItemKinds()) {
      TDataItems list(kind.type);
      list.LoadItems(kind.factory);
      // The texts of both storages are compared in the form of file storage
      // (a cabinet's text then carries its drawers).
      const bool files = FileStoreMode();
      // Switched after LoadItems, because loading has to use the storage the installation really
      // has. The mode is put back before the next kind is loaded; otherwise that kind would be
      // read as file storage.
      SetFileStoreMode(true);
      auto add = [&](TDataItem* item) {
        items[std::string(ItemTypeName(kind.type)) + "|" + (item->Shared() ? "shared" : "local") + "|" +
              item->Name()] = DataUtils().PDataToText(kind.type, item->PData());
      };
      for (int i = 0; i < list.Count(); ++i) add(list.Items(i));
      // The list keeps some items apart from the ordinary ones. Both sets are added so that a
      // comparison before and after does not depend on which set an item landed in.
      for (int i = 0; i < list.TempCount(); ++i) add(list.TempItems(i));
      SetFileStoreMode(files);
    }
    // The flag is process-wide. Left on, it would let later loads in the same test see shared
    // items that the user's groups are excluded from.
    SetConvertingToFiles(false);
    return items;
  }
  // Counts the .ini files directly in the folder, and gives 0 if the folder does not exist. Other
  // files there, such as text markers, do not count.
  static int FileCount(const fs::path& folder) {
    int n = 0;
    if (fs::exists(folder))
      for (const auto& entry : fs::directory_iterator(folder)) n += entry.path().extension() == ".ini";
    return n;
  }
};

// Runs the conversion from outside through qbsuite, then reads the result in this process.
// Expected records come from the old readers applied to the same texts that were written to disk,
// so the stored data is checked field by field.
TEST_F(QbsuiteInitTest, OldestInstallationConvertsIntoTheDatabasesOnce) {
  SetUpComputer(hostA_, "DESK-A", "Ann", unc_, "8.0");
  WriteOldestInstallation();
  // A dry run reports what a conversion would find. The check for a missing Application.mdb below
  // shows that neither this command nor the refused one after it started the work.
  const ProcessResult dry = SuiteAs(hostA_, "QuillboxAdmin.exe", {"convert", "--to-db", "--dry-run", "--json"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  const nlohmann::json would = nlohmann::json::parse(dry.out);
  EXPECT_EQ(would["WouldConvert"], nlohmann::json({"local", "shared"}));
  // The scan file has three sections but two profiles are expected; the one in angle brackets is
  // left out.
  EXPECT_EQ(would["OldScanProfiles"], nlohmann::json({"Invoices", "Letters"}));
  EXPECT_EQ(would["OldGroupFolders"], 2);
  EXPECT_EQ(SuiteAs(hostA_, "qbsuite.exe", {"convert", "--to-files"}).exitCode, 1);  // database storage
  EXPECT_FALSE(fs::exists(DataRoot(hostA_) / "Application.mdb"));
  // The administration tool makes the shared database, so it converts both areas.
  const nlohmann::json first = InitJson(hostA_, "QuillboxAdmin.exe");
  EXPECT_EQ(first["Storage"], "database");
  EXPECT_EQ(first["ToDBConverted"], nlohmann::json({"local", "shared"}));
  EXPECT_EQ(first["OldGroupFolders"], 2);
  EXPECT_EQ(first["Failures"], nlohmann::json::array());
  const nlohmann::json second = InitJson(hostA_, "QuillboxAdmin.exe");
  // An empty list on the second start shows that converted areas are recognised and not converted
  // again over the new data.
  EXPECT_EQ(second["ToDBConverted"], nlohmann::json::array());

  StartOnA();
  DataCore().InitializeDataCore();
  TDataUtils& du = DataUtils();
  // Settings: what the old readers make of the old files, field for field.
  THUBData hub;
  // The expected record goes through the current reader first and the old reader second, so fields
  // the old text does not mention keep what the current reader gave them. The Sao and Cvt records
  // below are built the same way.
  du.TextToHUBData("", hub);
  du.OldTextToHUBData(kSettingsIni, hub);
  // Comparing the written texts covers every field the writer knows in one check, and a mismatch
  // prints both texts.
  EXPECT_EQ(du.HUBDataToText(HUBData()), du.HUBDataToText(hub));
  TSAOData sao;
  du.TextToSAOData("", sao);
  du.OldTextToSAOData(kSettingsIni, sao);
  EXPECT_EQ(du.SAODataToText(Settings().SAOData()), du.SAODataToText(sao));
  TCVTData cvt;
  du.TextToCVTData("", cvt);
  du.OldTextToCVTData(kSettingsIni, cvt);
  EXPECT_EQ(du.CVTDataToText(Settings().CVTData()), du.CVTDataToText(cvt));
  EXPECT_EQ(COMData().RecyclePath, "D:\\Bin");
  EXPECT_EQ(COMData().Theme, 2);
  // Profiles.
  for (const auto& [name, dpi] : {std::pair<std::string, int>{"Invoices", 3}, {"Letters", 2}}) {
    TRecScanJob expected;
    du.TextToRecScanJob("", expected, true);
    // The old reader gets one section of the file, so ScanDPI of the other sections cannot end up
    // in this expected record.
    du.OldTextToRecScanJob(du.GetSectionText(kScanIni, "[" + name + "]", false), expected);
    const auto* job = dynamic_cast<TScanJob*>(ScanJobs().GetItem(std::string_view(name)));
    ASSERT_NE(job, nullptr) << name;
    // The number is given when the job is stored, and the name comes from the section heading.
    // Neither is in the section's own lines, so both are filled in before the texts are compared.
    expected.ID = job->Data().ID;
    expected.Name = name;
    EXPECT_EQ(du.RecScanJobToText(job->Data()), du.RecScanJobToText(expected)) << name;
    // A fixed number beside the text comparison. The expected record comes from the old reader as
    // well, so a fault there would alter both sides alike and the texts would still match.
    EXPECT_EQ(job->Data().DPI, dpi);
  }
  EXPECT_EQ(ScanJobs().GetItem(std::string_view("<Advanced_Scan>")), nullptr);
  const auto* standard = dynamic_cast<TOCRJob*>(OCRJobs().GetItem(std::string_view("Standard Profile")));
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->Data().Engine, 7);
  EXPECT_EQ(OCRJobs().GetItem(std::string_view("Other")), nullptr);
  // Group policies: group n is the n-th old group folder.
  for (const auto& [id, text] : {std::pair<int, std::string>{1, kAccountsPolicy}, {2, kSalesPolicy}}) {
    TGroupTexts texts;
    ASSERT_TRUE(GroupsLink().GetGroup(id, texts));
    TPOLData expected;
    du.TextToPOLData("", expected);
    du.OldTextToPOLData(text, expected);
    TPOLData stored;
    // The stored text is read into a record and written again, so both sides have the form of the
    // same writer and differ only where a value does.
    du.TextToPOLData(texts.POLDataText, stored);
    EXPECT_EQ(du.POLDataToText(stored), du.POLDataToText(expected)) << id;
  }
  // Cabinets and templates of both areas, and the XLink settings naming the shared ones.
  auto& cabinets = organise::Cabinets();
  ASSERT_NE(cabinets.Get_Item("Invoices"), nullptr);
  EXPECT_EQ(cabinets.Get_Item("Invoices")->Data().Path, "C:\\Docs\\Invoices");
  ASSERT_NE(cabinets.Get_Item("Projects"), nullptr);
  // Cabinets.cdef gives Projects a single line without drawers. The two come from the Plans and
  // Site lines of VirtualCabinets.ini, so this shows that the two files were joined.
  EXPECT_EQ(cabinets.Get_Item("Projects")->Drawers().size(), 2u);
  ASSERT_NE(cabinets.Get_Item("Archive"), nullptr);
  EXPECT_TRUE(cabinets.Get_Item("Archive")->Shared());
  auto& templates = organise::Templates();
  ASSERT_NE(templates.GetTemplate("Clients"), nullptr);
  // The old file ends with a line break and the stored tree does not; the lines and the tab that
  // sets the level are unchanged.
  EXPECT_EQ(templates.GetTemplate("Clients")->TreeText(), "Clients\r\n\t2015");
  ASSERT_NE(templates.GetTemplate("Matters"), nullptr);
  EXPECT_TRUE(templates.GetTemplate("Matters")->Shared());
  Settings().LoadSettings(itADMData);  // what the administration tool loads
  const TADMData& adm = Settings().ADMData();
  EXPECT_EQ(adm.HCInBox, "\\\\srv\\inbox");
  // The XLink file names its cabinet and template, while the new settings hold their numbers. The
  // shared cabinets and templates therefore have to be stored before the names can be resolved.
  EXPECT_EQ(adm.HCCabinetID, cabinets.GetSharedItemID("Archive"));
  // The equality above would also hold if both sides gave the same value for a cabinet that was
  // not found. A positive number rules that out.
  EXPECT_GT(adm.HCCabinetID, 0);
  EXPECT_EQ(adm.HCTemplateID, templates.GetSharedItemID("Matters"));
  EXPECT_EQ(adm.HCDrawerFormatID, 4);
  EXPECT_EQ(adm.TransComputerName, "DESK-B");  // the last group folder's
  EXPECT_EQ(adm.TransInterval, 5);
  // The form lay in the folder of one group and is now in the common Forms folder of the share.
  EXPECT_EQ(ReadFile(ShareDir() / "Forms/Order.pdf"), "%PDF order form");
  // The list came from SharedOwner.ini. Ann is the user logged on at host A, so the next check
  // finds her to be an administrator.
  EXPECT_EQ(ReadFile(ShareDir() / "Administrators.ini"), "Ann\r\n");
  EXPECT_TRUE(DataCore().IsAdministrator());
}

// The computer starts as version 8 with databases and is then raised to version 9, which uses file
// storage. The items are read before and after through the same method and must be equal.
TEST_F(QbsuiteInitTest, Version8ConvertsToFilesWithEveryItemAndOnce) {
  SetUpComputer(hostA_, "DESK-A", "Ann", unc_, "8.0");
  WriteVersion8Installation(hostA_);
  StartOnA();
  const auto before = Items();
  // Eight kinds have two local and two shared items, and users have two shared ones: 9 * 4 - 2 =
  // 34. This also proves that the comparison further down is not between two empty maps.
  ASSERT_EQ(before.size(), 9u * 4 - 2);
  // Raised only after the items were read, because a start as version 9 would look for them in
  // files that do not exist yet.
  SetUpComputer(hostA_, "DESK-A", "Ann", unc_, "9.0");

  const nlohmann::json dry = nlohmann::json::parse(SuiteAs(hostA_, "qbsuite.exe", {"convert", "--to-files", "--dry-run", "--json"}).out);
  EXPECT_EQ(dry["WouldConvert"], nlohmann::json({"local", "shared"}));
  EXPECT_FALSE(fs::exists(ShareDir() / "Settings/Settings.txt"));

  // No direction, both directions, a surplus argument and an unknown option. Each must end with
  // code 2 and one line of error text. The next start still reports both areas as converted, so
  // none of these commands did the work early.
  for (const auto& args : {std::vector<std::string>{"convert"}, {"convert", "--to-files", "--to-db"},
                           {"convert", "--to-files", "extra"}, {"init", "--bogus"}}) {
    const ProcessResult bad = SuiteAs(hostA_, "qbsuite.exe", args);
    EXPECT_EQ(bad.exitCode, 2) << args.back();
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
  }
  const nlohmann::json first = InitJson(hostA_);
  EXPECT_EQ(first["Storage"], "files");
  EXPECT_EQ(first["ToFilesConverted"], nlohmann::json({"local", "shared"}));
  EXPECT_EQ(first["Failures"], nlohmann::json::array());
  const nlohmann::json second = InitJson(hostA_);
  // Stricter than an empty list of conversions: the second start does not even find anything left
  // to convert.
  EXPECT_EQ(second["ToFilesFound"], nlohmann::json::array());

  StartOnA();
  ASSERT_TRUE(FileStoreMode());
  EXPECT_EQ(Items(), before);
  DataCore().InitializeDataCore();
  EXPECT_EQ(COMData().RecyclePath, "E:\\Bin");
}

// The outcome must not depend on which computer wins. Each converts its own local area, and
// exactly one of them converts the shared area.
TEST_F(QbsuiteInitTest, TwoComputersStartingAtOnceConvertTheSharedAreaOnce) {
  SetUpComputer(hostA_, "DESK-A", "Ann", unc_, "8.0");
  SetUpComputer(hostB_, "DESK-B", "Bob", unc_, "8.0");
  WriteVersion8Installation(hostA_);
  // Host B gets local items alone. The shared ones are already in the common database, and a
  // second set would change the counts below.
  WriteVersion8Installation(hostB_, false);
  StartOnA();
  const auto before = Items();
  SetUpComputer(hostA_, "DESK-A", "Ann", unc_, "9.0");
  SetUpComputer(hostB_, "DESK-B", "Bob", unc_, "9.0");

  // Both programs are created before either is waited for, so that their runs can overlap.
  std::vector<std::unique_ptr<SpawnedProgram>> runs;
  for (const fs::path& host : {hostA_, hostB_})
    runs.push_back(std::make_unique<SpawnedProgram>(
        BinPath("qbsuite"), std::vector<std::string>{"init", "--convert", "--json"},
        std::map<std::string, std::string>{{"QB_HOST_ROOT", host.string()}, {"QB_EXE_PATH", std::string(kMain) + "qbsuite.exe"}}));
  int sharedConversions = 0;
  for (auto& run : runs) {
    // The time limit turns two programs waiting for each other into a failed test and not a
    // hanging one.
    const auto result = run->Wait(std::chrono::seconds(60));
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->exitCode, 0) << result->err;
    const nlohmann::json report = nlohmann::json::parse(result->out);
    EXPECT_TRUE(Has(report["ToFilesConverted"], "local")) << result->out;
    // Adds 1 for a run that converted the shared area. A sum of 0 would mean that both left it to
    // the other, and 2 that it was done twice.
    sharedConversions += Has(report["ToFilesConverted"], "shared");
  }
  EXPECT_EQ(sharedConversions, 1);
  EXPECT_TRUE(fs::exists(ShareDir() / "Settings/Settings.txt"));
  // Each shared item once: one file per item, none doubled under a new number.
  EXPECT_EQ(FileCount(ShareDir() / "Settings/Cabinets"), 2);
  EXPECT_EQ(FileCount(ShareDir() / "Settings/Users"), 2);
  StartOnA();
  EXPECT_EQ(Items(), before);
}

TEST_F(QbsuiteInitTest, AFailedConversionKeepsTheDataAndTheNextStartCompletesIt) {
  SetUpComputer(hostA_, "DESK-A", "Ann", unc_, "8.0");
  WriteVersion8Installation(hostA_);
  StartOnA();
  const auto before = Items();
  SetUpComputer(hostA_, "DESK-A", "Ann", unc_, "9.0");
  // The shared database cannot be read at this start.
  const fs::path db = ShareDir() / "Application.mdb";
  // The real database is kept under another name and a file that is no database takes its place,
  // so that the program finds something there but cannot open it.
  fs::rename(db, ShareDir() / "Application.keep");
  WriteFile(db, "unreadable");
  const ProcessResult failed = SuiteAs(hostA_, "qbsuite.exe", {"init", "--convert", "--json"});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find("shared area: cannot open"), std::string::npos) << failed.err;
  const nlohmann::json report = nlohmann::json::parse(failed.out);
  // The areas are independent: the local one is finished although the shared one failed, and it is
  // not repeated at the next start.
  EXPECT_EQ(report["ToFilesConverted"], nlohmann::json({"local"}));
  // Settings.txt stands for a finished shared area in these tests. It must be missing after a
  // failure, or the next start would have no reason to try again.
  EXPECT_FALSE(fs::exists(ShareDir() / "Settings/Settings.txt"));
  EXPECT_NE(ReadFile(DataRoot(hostA_) / "Logs/DefaultLog.txt").find("shared data to file storage failed"),
            std::string::npos);

  fs::remove(db);
  fs::rename(ShareDir() / "Application.keep", db);
  const nlohmann::json mended = InitJson(hostA_);
  EXPECT_EQ(mended["ToFilesConverted"], nlohmann::json({"shared"}));
  StartOnA();
  EXPECT_EQ(Items(), before);
}

// Each old list that does not read whole fails its own step: it is named,
// kept as it is, nothing of it is stored, and the next start converts it once
// it reads.
TEST_F(QbsuiteInitTest, AnOldFileThatDoesNotReadFailsItsStepAndConvertsOnceItReads) {
  std::string cabinets = "<Cabinets.xml><NumCabinets>6</NumCabinets>";
  // The good file holds six complete cabinets. Cutting its last 40 characters removes the closing
  // tags and ends the text inside the opening Path tag of cabinet 6, so five readable cabinets
  // come before the damage.
  for (int n = 1; n <= 6; ++n)
    cabinets +=
        "<Cabinet><Name>Cabinet " + std::to_string(n) + "</Name><Path>C:\\Cab" + std::to_string(n) + "</Path></Cabinet>";
  cabinets += "</Cabinets.xml>";
  const std::string namings =
      "[General]\r\nSorted=0\r\n[Naming Options]\r\n0=Beta|01, 02|Beta 01|0\r\n1=Alpha|None|Alpha\r\n";
  // Eighteen bytes that are not text: two control characters and sixteen zeros. They are built by
  // count because a zero byte would end an ordinary C string.
  const std::string notText = std::string("\x01\x7F", 2) + std::string(16, '\0');
  const std::string virtualCabinets = "[Projects]\r\nPlans=C:\\Plans,,0,Design\r\nSite=C:\\Site,,0,Build\r\n";
  const std::string cdef = "Invoices,C:\\Docs\\Invoices,1,IDX1501011,1,,0,0,,\r\nLetters,C:\\Letters,0,,0,,0,0,,\r\n";
  // One row for each old file. The step letter is expected in the failure message and in the list
  // of pending parts; stored is the number of items once the good text is in place.
  const struct {
    const char* file;  // under the data root
    const char* kind;  // qbsuite items <kind>
    std::string good;
    std::string bad;
    const char* step;
    std::size_t stored;  // once it reads
    // Used by the VirtualCabinets row. Its step also reads Cabinets.xml, so the damage must hold
    // back the six good cabinets as well; after the repair there are 6 + 1 = 7.
    std::string beside = {};  // a good Cabinets.xml beside it
  } cases[] = {
      {"Cabinets.xml", "Cabinet", cabinets, cabinets.substr(0, cabinets.size() - 40), "B", 6},
      {"Cabinets.cdef", "Cabinet", cdef, cdef.substr(0, 30) + notText + cdef.substr(30), "B", 2},
      {"VirtualCabinets.ini", "Cabinet", virtualCabinets, "[Projects]\r\nPlans=C:\\Plans" + notText, "B", 7, cabinets},
      {"Templates/Clients.ini", "Template", "Clients\r\n\t2015\r\n", "Clients\r\n\t2015" + notText, "C", 1},
      {"NamingOptions.ini", "Naming", namings, namings.substr(0, 40) + notText + namings.substr(40), "D", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A fresh installation for each row.
    for (const fs::path& dir : {hostA_, ShareDir()})
      for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    // The folders were emptied just above, so the computer has to be set up again. A list of
    // pending parts or a database left by the last row would otherwise decide what this one
    // converts.
    SetUpComputer(hostA_, "DESK-A", "Ann", unc_, "8.0");
    const fs::path file = DataRoot(hostA_) / c.file;
    WriteFile(file, c.bad);
    if (!c.beside.empty()) WriteFile(DataRoot(hostA_) / "Cabinets.xml", c.beside);
    const ProcessResult failed = SuiteAs(hostA_, "QuillboxAdmin.exe", {"init", "--convert", "--json"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find(fs::path(c.file).filename().string() + " is damaged"), std::string::npos) << failed.err;
    const nlohmann::json report = nlohmann::json::parse(failed.out);
    // One damaged file gives one failure, so the other steps went through. The assertion stops the
    // row here because the first entry is read next.
    ASSERT_EQ(report["Failures"].size(), 1u) << failed.out;
    EXPECT_NE(report["Failures"][0].get<std::string>().find(std::string("local area, step ") + c.step),
              std::string::npos)
        << report["Failures"][0];
    // The failed step is written down for the next start, which then has just this part to do.
    EXPECT_EQ(ReadFile(DataRoot(hostA_) / "ConvertToDB.txt"), std::string("Files=") + c.step + "\r\n");
    // Compared inside EXPECT_TRUE because the text holds binary bytes that a failed EXPECT_EQ
    // would print.
    EXPECT_TRUE(ReadFile(file) == c.bad);
    // Asks a separate qbsuite process, so the count reflects what is stored on disk. Entries whose
    // number is not positive are listed but left out of the count.
    const auto stored = [&] {
      const ProcessResult r = SuiteAs(hostA_, "qbsuite.exe", {"items", c.kind, "--json"});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      std::size_t n = 0;
      for (const auto& item : nlohmann::json::parse(r.out)) n += item["id"].get<int>() > 0;
      return n;
    };
    EXPECT_EQ(stored(), 0u);

    WriteFile(file, c.good);
    const nlohmann::json mended = InitJson(hostA_, "QuillboxAdmin.exe");
    EXPECT_EQ(mended["Failures"], nlohmann::json::array());
    // The list of pending parts goes away once nothing is left to do.
    EXPECT_FALSE(fs::exists(DataRoot(hostA_) / "ConvertToDB.txt"));
    EXPECT_EQ(stored(), c.stored);
    // Converted once: another start stores none of them again.
    InitJson(hostA_, "QuillboxAdmin.exe");
    EXPECT_EQ(stored(), c.stored);
  }
}

// The list of what a conversion left undone is read whole or not at all: a
// damaged one is named and kept, and nothing is converted in its place.
TEST_F(QbsuiteInitTest, ADamagedListOfPendingPartsIsNamedAndKept) {
  SetUpComputer(hostA_, "DESK-A", "Ann", unc_, "8.0");
  const fs::path file = DataRoot(hostA_) / "Cabinets.xml";
  WriteFile(file, "<Cabinets.xml><Cabinet><Name>Kept</Name>");
  // The result is not looked at here. The content of the pending list, asserted below, shows that
  // the step failed as intended.
  SuiteAs(hostA_, "QuillboxAdmin.exe", {"init", "--convert", "--json"});
  const fs::path pending = DataRoot(hostA_) / "ConvertToDB.txt";
  ASSERT_EQ(ReadFile(pending), "Files=B\r\n");
  const std::string bad = std::string("Files=B\r\n\0\0\x01", 11);
  WriteFile(pending, bad);
  // The cabinet file is now whole, so the failure that follows can come only from the damaged
  // list.
  WriteFile(file, "<Cabinets.xml><Cabinet><Name>Kept</Name><Path>C:\\Kept</Path></Cabinet></Cabinets.xml>");
  const ProcessResult r = SuiteAs(hostA_, "QuillboxAdmin.exe", {"init", "--convert", "--json"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("ConvertToDB.txt is damaged: bytes that are not text"), std::string::npos) << r.err;
  EXPECT_TRUE(ReadFile(pending) == bad);
}

}  // namespace
}  // namespace qb::test
