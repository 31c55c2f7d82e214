// QbLog's uninstall, profile-folder and start-up work, run as a process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../platform/emulated/com_test_util.h"
#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/shell.h"
#include "platform/ui.h"
#include "suite/associations.h"
#include "utils/registry_utils.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using utils::kHKeyCurrentUser;

// Each test prepares registry values and files on the temporary host, runs QbLog as a process of
// its own, and then reads the registry and the folders back. The two processes share no memory, so
// a check sees only what the run really stored.
class QbLogSuiteTest : public test::HostFixture {
 protected:
  // ASSERT_EQ leaves only this helper. After a bad exit code the failure is recorded, but the
  // calling test goes on to its next line.
  void Run(const std::vector<std::string>& args) {
    auto result = test::RunProgram(test::BinPath("QbLog"), args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  fs::path DataRoot() const { return root_ / "drive_c/ProgramData/Quillbox"; }
  static std::string Progid(const std::string& ext) {
    std::string text = "<none>";
    utils::RegReadString(kHKeyCurrentUser,
                         "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\" + ext + "\\UserChoice",
                         "Progid", text, false);
    return text;
  }
  // Looks at the permission bits for others, both read and write. A path that cannot be examined
  // gives false, so a missing file counts as not granted.
  static bool WorldReadWrite(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IROTH) && (st.st_mode & S_IWOTH);
  }
};

TEST_F(QbLogSuiteTest, NoArgumentRunCreatesOnlyTheDeveloperSettingsFile) {
  Run({});
  EXPECT_EQ(test::ReadFile(DataRoot() / "Settings-Custom.ini"), "[Custom]\r\n");
  // Comparing the whole list proves that the file is there and that nothing else was created
  // beside it.
  std::vector<std::string> entries;
  for (auto& e : fs::directory_iterator(DataRoot())) entries.push_back(e.path().filename().string());
  EXPECT_EQ(entries, std::vector<std::string>{"Settings-Custom.ini"});
}

// The parameter picks the Windows family: true keeps the host's default and its UserChoice key,
// false sets major version 5 and the older value.
class QbLogUninstallBranchTest : public QbLogSuiteTest, public ::testing::WithParamInterface<bool> {};

TEST_P(QbLogUninstallBranchTest, UninstallGivesBackTheSuitesExtensions) {
  if (!GetParam()) {
    // Before the version 6 family the choice is the extension key's "Application" value.
    platform::SetHostSetting("WindowsMajor", "5");
    for (const char* ext : {".pdf", ".tif"}) {
      const std::string key = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\") + ext;
      // The viewer's entry must be written before the suite takes the extension. In the other
      // order it would overwrite the suite's choice and there would be no earlier one to give
      // back.
      utils::RegWriteString(kHKeyCurrentUser, key, "Application", std::string("Viewer") + ext);
      suite::SetFileAssociation(ext, true);
    }
    Run({"-UNFC"});
    for (const char* ext : {".pdf", ".tif"}) {
      const std::string key = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\") + ext;
      std::string value;
      EXPECT_TRUE(utils::RegReadString(kHKeyCurrentUser, key, "Application", value, false));
      EXPECT_EQ(value, std::string("Viewer") + ext);
      // Once the earlier choice is back, no LastUserChoice value may stay behind in the
      // extension's key.
      EXPECT_FALSE(utils::RegValueExists(kHKeyCurrentUser, key, "LastUserChoice", false));
    }
    return;
  }
  for (const char* ext : {".pdf", ".tif"}) {
    utils::RegWriteString(kHKeyCurrentUser,
                          std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\") + ext +
                              "\\UserChoice",
                          "Progid", std::string("Viewer") + ext);
    suite::SetFileAssociation(ext, true);
    // Proves that the suite really took the extension. Without this the checks after the run would
    // also pass if neither the takeover nor the uninstall had done anything.
    ASSERT_EQ(Progid(ext), "Applications\\Quillbox.exe");
  }
  Run({"-UNFC"});
  EXPECT_EQ(Progid(".pdf"), "Viewer.pdf");
  EXPECT_EQ(Progid(".tif"), "Viewer.tif");
  EXPECT_EQ(Progid(".tiff"), "<none>");  // never taken: only the open-with list changed
  // The test never names .tiff in its set-up, so this entry comes from the suite's own work, and
  // it is expected to be there still after the uninstall.
  std::string listed;
  EXPECT_TRUE(utils::RegReadString(kHKeyCurrentUser,
                                   "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.tiff\\"
                                   "OpenWithList",
                                   "a", listed, false));
  EXPECT_EQ(listed, "Quillbox.exe");
}

// The lambda gives the two runs readable name endings, UserChoice for true and ApplicationValue
// for false, in place of 0 and 1.
INSTANTIATE_TEST_SUITE_P(BothBranches, QbLogUninstallBranchTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "UserChoice" : "ApplicationValue"; });

TEST_F(QbLogSuiteTest, ProfileAccessOnAFreshHost) {
  Run({"-CP"});
  // The test makes no folder itself. Stopping here tells a folder that is not there from one with
  // the wrong permissions, since WorldReadWrite is false for both.
  ASSERT_TRUE(fs::is_directory(DataRoot()));
  EXPECT_TRUE(WorldReadWrite(DataRoot()));
}

TEST_F(QbLogSuiteTest, ProfileAccessGrantsEveryFileAndEveryFolderBelow) {
  test::WriteFile(DataRoot() / "Settings-Custom.ini", "[Custom]\r\n");
  // The remainder spreads the files over Folder0 to Folder6; file 8, for example, becomes
  // Folder1/Deep/Deeper/f8.txt.
  for (int i = 0; i < 3000; ++i)
    test::WriteFile(DataRoot() / ("Folder" + std::to_string(i % 7)) / "Deep" / "Deeper" / ("f" + std::to_string(i) + ".txt"), "x");
  // Takes all rights of others away first, so that the grant found later must come from the run
  // and not from the way the files were created. The iterator does not visit the data folder
  // itself, whose bits stay as they were.
  for (auto& e : fs::recursive_directory_iterator(DataRoot()))
    fs::permissions(e.path(), fs::perms::others_all, fs::perm_options::remove);
  Run({"-CP"});
  int files = 0, folders = 0;
  for (auto& e : fs::recursive_directory_iterator(DataRoot())) {
    if (e.is_regular_file()) ++files;
    else ++folders;
    // Every file and every folder, three levels down too: the inheritable
    // Everyone entry passes on to what exists, as Windows passes it on.
    ASSERT_TRUE(WorldReadWrite(e.path())) << e.path();
  }
  // Seven top folders, each with Deep and Deeper, make 7 * 3 = 21. The files are the 3000 written
  // in the loop and Settings-Custom.ini. The counts show that the walk reached everything and that
  // the run added or lost nothing.
  EXPECT_EQ(folders, 21);
  EXPECT_EQ(files, 3001);
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(WorldReadWrite(DataRoot() / ("Folder" + std::to_string(i))));
}

// Sets up an installation with the converter Morphant.exe but without Quillbox.exe. A test that
// wants both programs adds the second one itself before the run.
class QbLogUninstallConverterTest : public QbLogSuiteTest {
 protected:
  void SetUp() override {
    QbLogSuiteTest::SetUp();
    utils::WriteMachineString("Software\\Wow6432Node\\Quillbox", "InstallRoot", "C:\\Program Files\\Quillbox");
    utils::WriteMachineString("Software\\Quillbox", "Edition", "Pro");
    for (const char* dir : {"Main", "Help", "Drivers", "Misc"}) test::WriteFile(Install() / dir / "readme.txt", "x");
    test::WriteFile(Install() / "Main/Morphant.exe", "x");
    // The marker lies outside the installation folders, so it can still be read after the
    // uninstall has deleted them.
    marker_ = root_ / "installer-args.txt";
    test::WriteFile(Install() / "Drivers/Install.exe",
                    "#!/bin/sh\nprintf '%s|' \"$@\" > '" + marker_.string() + "'\n");
    fs::permissions(Install() / "Drivers/Install.exe", fs::perms::owner_all);
  }
  fs::path Install() const { return root_ / "drive_c/Program Files/Quillbox"; }
  fs::path marker_;
};

TEST_F(QbLogUninstallConverterTest, BothExecutablesPresentRemovesNothing) {
  // This one file is the whole difference from the set-up in which everything is removed.
  test::WriteFile(Install() / "Main/Quillbox.exe", "x");
  Run({"-UNCVT"});
  for (const char* dir : {"Main", "Help", "Drivers", "Misc"}) EXPECT_TRUE(fs::exists(Install() / dir)) << dir;
  EXPECT_TRUE(utils::MachineKeyExists("Software\\Quillbox"));
  // The script writes the marker whenever it runs, so a missing marker means that the printer
  // installer was not started.
  EXPECT_FALSE(fs::exists(marker_));
}

TEST_F(QbLogUninstallConverterTest, ConverterAloneRemovesItsComponents) {
  // Two of the printer libraries are installed and registered; a 32-bit one
  // cannot be loaded by the tool and is left to the folder deletion.
  const std::string clsid[] = {"{55555555-0000-0000-0000-000000000001}", "{55555555-0000-0000-0000-000000000002}"};
  const char* names[] = {"dten600.dll", "acpdfcrext.dll"};
  for (int i = 0; i < 2; ++i) {
    const std::string path = std::string("C:\\Program Files\\Quillbox\\Main\\") + names[i];
    test::com::WriteHostFile(path, test::com::Declaration(64, test::com::kRegisterExports,
                                                          "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid[i] + "]\r\n@=\"x\"\r\n"));
    // Writing the library file registers nothing, so its class key is added by hand. Otherwise the
    // check that the key is gone would pass without any unregistering.
    auto reg = test::RunProgram(test::BinPath("qbenv"), {"reg", "add", "HKCR\\CLSID\\" + clsid[i], "/ve", "/d", "x", "/f"});
    ASSERT_EQ(reg.exitCode, 0);
  }
  test::com::WriteHostFile("C:\\Program Files\\Quillbox\\Main\\pdfcreactivex.dll",
                           test::com::Declaration(32, test::com::kRegisterExports, ""));
  Run({"-UNCVT"});
  for (const auto& id : clsid) EXPECT_FALSE(utils::RegKeyExists(utils::kHKeyClassesRoot, "CLSID\\" + id, false)) << id;
  // Comparing the full list also checks the order of the two calls and that the 32-bit library was
  // not handed to regsvr32.
  std::vector<std::string> unregistered;
  for (const auto& launch : platform::ReadLaunchLog())
    if (launch.file == "regsvr32") unregistered.push_back(launch.parameters);
  EXPECT_EQ(unregistered, (std::vector<std::string>{
                              "/s -u \"C:\\Program Files\\Quillbox\\Main\\dten600.dll\"",
                              "/s -u \"C:\\Program Files\\Quillbox\\Main\\acpdfcrext.dll\""}));
  // The printer installer ran to its end with its parameters.
  EXPECT_EQ(test::ReadFile(marker_), "-s|-u|Quillbox PDF|");
  for (const char* dir : {"Main", "Help", "Drivers", "Misc"}) EXPECT_FALSE(fs::exists(Install() / dir)) << dir;
  EXPECT_FALSE(utils::MachineKeyExists("Software\\Quillbox"));
  // Only the key without Wow6432Node goes; the one that holds InstallRoot stays.
  EXPECT_TRUE(utils::MachineKeyExists("Software\\Wow6432Node\\Quillbox"));
  auto launches = platform::ReadLaunchLog();
  ASSERT_FALSE(launches.empty());
  // The printer installer must be the last launch, after both libraries were unregistered. The log
  // holds the quoted command text, while the marker shows the arguments as the script received
  // them.
  EXPECT_EQ(launches.back().api, "ShellExecuteEx");
  EXPECT_EQ(launches.back().parameters, "-s -u \"Quillbox PDF\"");
  EXPECT_EQ(launches.back().show, 0);
}

}  // namespace
}  // namespace qb
