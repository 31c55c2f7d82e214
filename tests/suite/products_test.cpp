#include <gtest/gtest.h>

#include <cstdlib>

#include "host_fixture.h"
#include "platform/emulated/com_servers.h"
#include "platform/ui.h"
#include "suite/products.h"
#include "suite/suite_env.h"
#include "utils/registry_utils.h"

namespace qb::suite {
namespace {

constexpr char kMain[] = "drive_c/Program Files/Quillbox/Main";

class ProductsTest : public test::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    qb::test::SetEnv("QB_EXE_PATH", "C:\\Program Files\\Quillbox\\Main\\QbLog.exe");
    platform::SetApplicationTitle("");
    utils::WriteMachineString(kSuiteMachineKey, "InstallRoot", "C:\\Program Files\\Quillbox");
  }
  void TearDown() override {
    qb::test::UnsetEnv("QB_EXE_PATH");
    HostFixture::TearDown();
  }
  static void Reader(const char* version, const std::string& path) {
    utils::WriteMachineString(std::string("Software\\Adobe\\Acrobat Reader\\") + version + "\\InstallPath", "", path);
  }
  static void ClassKey(const std::string& key) {
    utils::WriteRegString(utils::kHKeyClassesRoot, key, "", "{00000000-0000-0000-0000-000000000001}");
  }
  void MainFile(const std::string& name) { test::WriteFile(root_ / kMain / name, "x"); }
};

TEST_F(ProductsTest, AcrobatReaderVersionIsTheLowestInstalledAndCached) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> keys;
    int version;
  };
  const Case cases[] = {
      {{}, 6},
      {{{"9.0", "C:\\Reader9"}, {"11.0", "C:\\Reader11"}}, 9},
      {{{"12.0", "C:\\Reader12"}}, 12},
      {{{"7.0", ""}, {"10.0", "C:\\Reader10"}}, 10},  // an empty value counts as absent
  };
  for (const auto& c : cases) {
    for (const char* version : {"7.0", "8.0", "9.0", "10.0", "11.0", "12.0"}) Reader(version, "");
    for (const auto& [version, path] : c.keys) Reader(version, path);
    ResetProductCaches();
    EXPECT_EQ(GetAcrobatReaderVersion(), c.version) << c.keys.size();
  }
  // Determined once: a Reader installed later is not seen by this process.
  Reader("8.0", "C:\\Reader8");
  EXPECT_EQ(GetAcrobatReaderVersion(), 10);
}

TEST_F(ProductsTest, ViewerControlsAndTheNewReaderFlag) {
  bool newReader = true;
  EXPECT_FALSE(HasAcrobatPDFControl(newReader));
  EXPECT_FALSE(newReader);
  // A control registered without any Reader keys: present, but not a new Reader.
  ClassKey("PDF.PdfCtrl.5\\CLSID");
  newReader = true;
  EXPECT_TRUE(HasAcrobatPDFControl(newReader));
  EXPECT_FALSE(newReader);
  EXPECT_FALSE(HasAcrobatDocument(newReader));
  ClassKey("AcroExch.AVDoc\\CLSID");
  Reader("8.0", "C:\\Reader8");
  ResetProductCaches();
  EXPECT_TRUE(HasAcrobatDocument(newReader));
  EXPECT_TRUE(newReader);
  // A class key whose default value is empty does not count.
  utils::WriteRegString(utils::kHKeyClassesRoot, "MODI.Document\\CLSID", "", "");
  EXPECT_FALSE(IsModiInstalled());
  ClassKey("MODI.Document\\CLSID");
  EXPECT_TRUE(IsModiInstalled());
}

TEST_F(ProductsTest, WindowsSearchThroughItsKeysOrTheOldToolbarFolder) {
  EXPECT_FALSE(IsWindowsSearchInstalled());
  // Only the old toolbar's install folder, and it does not exist: not installed.
  utils::WriteMachineString("Software\\Microsoft\\MSN Apps\\MSN Toolbar", "InstallDir", "C:\\Program Files\\MSN Toolbar");
  EXPECT_FALSE(IsWindowsSearchInstalled());
  test::WriteFile(root_ / "drive_c/Program Files/MSN Toolbar/toolbar.dll", "x");
  EXPECT_TRUE(IsWindowsSearchInstalled());
  EXPECT_EQ(GetWindowsSearchDir(), "C:\\Program Files\\MSN Toolbar");
  // Kept once found.
  utils::WriteMachineString("Software\\Microsoft\\Windows Desktop Search", "InstallDir", "C:\\WDS");
  EXPECT_EQ(GetWindowsSearchDir(), "C:\\Program Files\\MSN Toolbar");
  ResetProductCaches();
  EXPECT_EQ(GetWindowsSearchDir(), "C:\\WDS");
  EXPECT_FALSE(OtherSearchAvailable());
}

TEST_F(ProductsTest, WindowsSearchKeyAloneCountsAsInstalled) {
  ASSERT_TRUE(utils::RegWriteString(utils::kHKeyLocalMachine, "Software\\Microsoft\\Windows Search", "Version", "4"));
  EXPECT_TRUE(IsWindowsSearchInstalled());
  EXPECT_EQ(GetWindowsSearchDir(), "");
}

TEST_F(ProductsTest, FilesBesideTheExecutableAndInTheMainFolder) {
  struct Case {
    const char* file;
    bool (*test)();
  };
  const Case cases[] = {
      {"TOCRRDll.dll", IsTransymInstalled},     {"Omni/KernelAPI.dll", IsOmniCaptureInstalled},
      {"Filters/sccvw.dll", IsOutsideInInstalled}, {"dten600.dll", IsPDFPrinterInstalled},
      {kDtSearchEngineFile, IsDtSearchEngineInstalled},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.test()) << c.file;
    MainFile(c.file);
    EXPECT_TRUE(c.test()) << c.file;
  }
  // Tesseract needs its data folder beside the library.
  MainFile("Ocr.dll");
  EXPECT_FALSE(IsTesseractInstalled());
  MainFile("tessdata/eng.traineddata");
  EXPECT_TRUE(IsTesseractInstalled());
}

TEST_F(ProductsTest, PDFPrinterLooksInTheMainFolderNotBesideTheExecutable) {
  qb::test::SetEnv("QB_EXE_PATH", "C:\\Tools\\QbLog.exe");
  test::WriteFile(root_ / "drive_c/Tools/dten600.dll", "x");
  EXPECT_FALSE(IsPDFPrinterInstalled());
  MainFile("dten600.dll");
  EXPECT_TRUE(IsPDFPrinterInstalled());
}

TEST_F(ProductsTest, OmniPageAnswersOnlyWhenItsServerStarts) {
  EXPECT_FALSE(IsOmniPageInstalled());
  ASSERT_TRUE(platform::emu::RegisterAutomationServer("OmniPage16", true));
  EXPECT_TRUE(IsOmniPageInstalled());
  // The newest registered version is the one tried: 18 failing to start
  // answers false even though 16 would start.
  ASSERT_TRUE(platform::emu::RegisterAutomationServer("OmniPage18", false));
  EXPECT_FALSE(IsOmniPageInstalled());
  ASSERT_TRUE(platform::emu::RegisterAutomationServer("OmniPage18", true));
  EXPECT_TRUE(IsOmniPageInstalled());
  // Registered, but its program is gone.
  std::filesystem::remove(root_ / "drive_c/Program Files/Emulated Servers/OmniPage18.exe");
  EXPECT_FALSE(IsOmniPageInstalled());
  ASSERT_TRUE(platform::emu::UnregisterAutomationServer("OmniPage18"));
  EXPECT_TRUE(IsOmniPageInstalled());
  // Versions outside 11..24 are not looked for.
  ASSERT_TRUE(platform::emu::UnregisterAutomationServer("OmniPage16"));
  ASSERT_TRUE(platform::emu::RegisterAutomationServer("OmniPage25", true));
  ASSERT_TRUE(platform::emu::RegisterAutomationServer("OmniPage10", true));
  EXPECT_FALSE(IsOmniPageInstalled());
}

}  // namespace
}  // namespace qb::suite
