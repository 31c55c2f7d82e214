#include <gtest/gtest.h>

#include <cstdlib>

#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/ui.h"
#include "suite/suite_env.h"
#include "utils/files.h"
#include "utils/registry_utils.h"

namespace qb::suite {
namespace {

class SuiteEnvTest : public test::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    qb::test::SetTestExePath(test::TestPath("C:\\Program Files\\Quillbox\\Main\\QbLog.exe"));
    platform::SetApplicationTitle("");
  }
  void TearDown() override {
    qb::test::SetEnv("SYSTEMDRIVE", "C:");  // as the host starts every process
    HostFixture::TearDown();
  }
  static void Machine(const char* name, const std::string& value) {
    utils::WriteMachineString(kSuiteMachineKey, name, value);
  }
};

TEST_F(SuiteEnvTest, InstallTreeFromTheMachineKey) {
  const std::string root = test::TestPath("C:\\Program Files\\Quillbox");
  Machine("InstallRoot", "  " + root + "\\ ");
  EXPECT_EQ(GetInstallRoot(), root + "\\");
  EXPECT_EQ(GetMainDir(), root + "\\Main");
  EXPECT_EQ(GetHelpDir(), root + "\\Help");
  EXPECT_EQ(GetUserGuideFile(), root + "\\Help\\Quillbox-User-Guide.pdf");
  EXPECT_EQ(GetQuillboxExe(), root + "\\Main\\Quillbox.exe");
  EXPECT_EQ(GetMorphantExe(), root + "\\Main\\Morphant.exe");
  EXPECT_EQ(GetExeDir(), root + "\\Main");
  EXPECT_EQ(GetSiftwellExe(), root + "\\Main\\Siftwell.exe");
  EXPECT_FALSE(QuillboxExeExists());
  test::WriteFile(test::FsPath(root + "\\Main\\Quillbox.exe"), "x");
  EXPECT_TRUE(QuillboxExeExists());
  // Cached for the life of the process.
  Machine("InstallRoot", "D:\\Elsewhere");
  EXPECT_EQ(GetInstallRoot(), root + "\\");
}

TEST_F(SuiteEnvTest, NoInstallRootGivesTheRelativeMainFolder) {
  EXPECT_EQ(GetInstallRoot(), "");
  EXPECT_EQ(GetMainDir(), "\\Main");
  EXPECT_EQ(GetQuillboxExe(), "\\Main\\Quillbox.exe");
  EXPECT_FALSE(QuillboxExeExists());
  EXPECT_FALSE(MorphantExeExists());
}

TEST_F(SuiteEnvTest, DataRootChoices) {
  const std::string user = test::LogOnAs("Ann");
  const std::string common = test::TestPath("C:\\ProgramData\\Quillbox");
  const std::string roaming = test::TestPath("C:\\Users\\" + user + "\\AppData\\Roaming\\Quillbox");
  struct Case {
    const char* currentUser;
    const char* roaming;
    bool commonConfig;
    std::string expected;
  } cases[] = {
      {"", "", false, common},
      {"1", "", false, roaming},
      {"", "1", false, common},  // no common configuration file: not roaming
      {"", "1", true, roaming},
      {"1", "1", true, roaming},
      {"2", "0", true, common},
  };
  const auto commonConfig = test::FsPath(common + "\\QBKey.ini");
  for (const auto& c : cases) {
    ResetSuiteEnvironment();
    Machine("IsCurrentUser", c.currentUser);
    Machine("HasRoamingProfile", c.roaming);
    std::error_code ec;
    std::filesystem::remove(commonConfig, ec);
    if (c.commonConfig) test::WriteFile(commonConfig, "");
    EXPECT_EQ(GetDataRoot(), c.expected) << c.currentUser << "/" << c.roaming << "/" << c.commonConfig;
    EXPECT_TRUE(utils::DirExists(c.expected));
  }
  EXPECT_EQ(GetSettingsDir(), common + "\\Settings");
  EXPECT_EQ(GetConfigFileName(), common + "\\QBKey.ini");
  EXPECT_EQ(GetCommonConfigFileName(), common + "\\QBKey.ini");
  EXPECT_EQ(GetLogsDir(), common + "\\Logs");
  EXPECT_TRUE(utils::DirExists(common + "\\Logs"));
}

TEST_F(SuiteEnvTest, SystemDriveFolders) {
  // The host starts every process with SYSTEMDRIVE=C:, as Windows does.
  EXPECT_EQ(GetCabinetsDir(), "C:\\My Cabinets");
  qb::test::SetEnv("SYSTEMDRIVE", "D:");
  EXPECT_EQ(GetIndexesDir(), "D:\\My Indexes");
  EXPECT_EQ(GetBackupsDir(), "D:\\My Backups");
  EXPECT_EQ(GetMyJobsDir(), "D:\\My Jobs");
}

TEST_F(SuiteEnvTest, DeveloperSettingsCreatedWhenMissing) {
  TCustomSettings s = GetCustomSettings();
  EXPECT_FALSE(s.IsDev);
  EXPECT_EQ(s.FontDPI, 0);
  std::string text;
  ASSERT_TRUE(utils::LoadTextFile(test::TestPath("C:\\ProgramData\\Quillbox\\Settings-Custom.ini"), text));
  EXPECT_EQ(text, "[Custom]\r\n");
}

TEST_F(SuiteEnvTest, DeveloperSettingsAndResolution) {
  struct Case {
    const char* text;
    bool isDev;
    int dpi;
  } cases[] = {
      {"[Custom]\r\nIsDev=True\r\nFontDPI=150\r\n", true, 100},  // out of range: the screen's value stays
      {"[Other]\r\nisdev=1\r\nFontDPI=144\r\nShellNotify=3\r\n", true, 144},
      {"FontDPI=96\r\nIsDev=no\r\n", false, 96},
      {"FontDPI=120\r\n", false, 120},
      {"FontDPI=95\r\n", false, 100},
  };
  platform::SetHostSetting("ScreenDPI", "100");
  for (const auto& c : cases) {
    ResetSuiteEnvironment();
    test::WriteFile(root_ / "drive_c/ProgramData/Quillbox/Settings-Custom.ini", c.text);
    InitSuiteEnvironment();
    EXPECT_EQ(GetCustomSettings().IsDev, c.isDev) << c.text;
    EXPECT_EQ(ScreenDPI(), c.dpi) << c.text;
  }
}

TEST_F(SuiteEnvTest, ApplicationIdentity) {
  EXPECT_FALSE(IsQuillboxApp());
  qb::test::SetEnv("QB_EXE_PATH", "C:\\X\\QUILLBOX.EXE");
  EXPECT_TRUE(IsQuillboxApp());
  EXPECT_FALSE(IsRunnelApp());
  qb::test::SetEnv("QB_EXE_PATH", "C:\\X\\other.exe");
  platform::SetApplicationTitle("runnel");
  EXPECT_TRUE(IsRunnelApp());
  EXPECT_FALSE(IsMorphantAgentApp());
}

TEST_F(SuiteEnvTest, FileTypesText) {
  struct Case {
    std::int32_t mask;
    bool bare;
    const char* expected;
  } cases[] = {
      {1, false, ".tif,.tiff"}, {1, true, "TIF,TIFF"},       {192, false, ".pdf,.pdf"},
      {0, false, ""},           {64 | 4096, true, "PDF,DOC"}, {2097152 | 2, false, ".bmp,.eml"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetFileTypesText(c.mask, c.bare), c.expected) << c.mask;
}

TEST_F(SuiteEnvTest, FileKindsByExtensionAndSignature) {
  const auto dir = test::FsPath(test::TestPath("C:\\docs"));
  test::WriteFile(dir / "little", std::string("\x49\x49\x2A\x00rest", 8));
  test::WriteFile(dir / "big", std::string("\x4D\x4D\x00\x2A", 4));
  test::WriteFile(dir / "pdf", "%PDF-1.7");
  test::WriteFile(dir / "fake.txt", "%PDF-1.7");
  EXPECT_TRUE(IsTIFFFile(test::TestPath("C:\\docs\\little")));
  EXPECT_FALSE(IsTIFFFile(test::TestPath("C:\\docs\\big")));
  EXPECT_TRUE(IsTIFFFile(test::TestPath("C:\\docs\\missing.TIFF")));  // by name, never read
  EXPECT_TRUE(IsPDFFile(test::TestPath("C:\\docs\\pdf")));
  EXPECT_FALSE(IsPDFFile(test::TestPath("C:\\docs\\fake.txt")));
  EXPECT_FALSE(IsPDFFile(test::TestPath("C:\\docs\\missing")));
  EXPECT_TRUE(IsImageFile(test::TestPath("C:\\docs\\photo.JPeg")));
  EXPECT_TRUE(IsImageFile(test::TestPath("C:\\docs\\little")));
  EXPECT_FALSE(IsImageFile(test::TestPath("C:\\docs\\pdf")));
}

TEST_F(SuiteEnvTest, DayNames) {
  EXPECT_EQ(GetDayName(1), "Monday");
  EXPECT_EQ(GetDayName(7), "Sunday");
  EXPECT_EQ(GetDayName(0), "");
  EXPECT_EQ(GetDayName(8), "");
}

TEST_F(SuiteEnvTest, IndexListFile) {
  WriteIndexListFile(GetIndexListFile(), "a,b", "C:\\a,C:\\b");
  std::string text;
  ASSERT_TRUE(utils::LoadTextFile(test::TestPath("C:\\ProgramData\\Quillbox\\IndexList.ini"), text));
  EXPECT_NE(text.find("[General]"), std::string::npos);
  EXPECT_NE(text.find("A=a,b"), std::string::npos);
  EXPECT_NE(text.find("B=C:\\a,C:\\b"), std::string::npos);
}

TEST_F(SuiteEnvTest, SharedStampsSync) {
  const std::string user = test::LogOnAs("Ann");
  const auto shared = test::FsPath(test::TestPath("C:\\ProgramData\\Quillbox\\Shared\\Stamps"));
  test::WriteFile(shared / "Approved.pdf", "new");
  test::WriteFile(shared / "notes.txt", "x");
  const auto viewer = test::FsPath(
      test::TestPath("C:\\Users\\" + user + "\\AppData\\Roaming\\Tracker Software\\PDF-XChange Viewer\\2.0\\Stamps"));
  test::WriteFile(viewer / "Shared_Old.pdf", "stale");
  test::WriteFile(viewer / "Mine.pdf", "mine");
  SyncSharedStamps();
  EXPECT_FALSE(std::filesystem::exists(viewer / "Shared_Old.pdf"));
  EXPECT_EQ(test::ReadFile(viewer / "Shared_Approved.pdf"), "new");
  EXPECT_TRUE(std::filesystem::exists(viewer / "Mine.pdf"));
  EXPECT_FALSE(std::filesystem::exists(viewer / "Shared_notes.txt"));
}

}  // namespace
}  // namespace qb::suite
