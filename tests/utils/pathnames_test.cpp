#include "utils/pathnames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/sysinfo.h"

namespace qb::utils {
namespace {

TEST(PathPiecesTest, SplitAtTheLastBackslashOrColon) {
  struct Case {
    const char* path;
    const char* name;
    const char* folder;
    const char* dir;
    const char* ext;
  } cases[] = {
      {"C:\\a\\b.txt", "b.txt", "C:\\a\\", "C:\\a", ".txt"},
      {"C:\\b.txt", "b.txt", "C:\\", "C:\\", ".txt"},
      {"C:b.txt", "b.txt", "C:", "C:", ".txt"},
      {"C:\\a.b\\file", "file", "C:\\a.b\\", "C:\\a.b", ""},
      {"x.tar.gz", "x.tar.gz", "", "", ".gz"},
      {".profile", ".profile", "", "", ".profile"},
      {"\\\\srv\\share\\f", "f", "\\\\srv\\share\\", "\\\\srv\\share", ""},
      {"C:\\a\\", "", "C:\\a\\", "C:\\a", ""},
      {"name.", "name.", "", "", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(ExtractFileDir(c.path), c.dir) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
  }
  EXPECT_EQ(ChangeFileExt("C:\\a.b\\file", ".pdf"), "C:\\a.b\\file.pdf");
  EXPECT_EQ(ChangeFileExt("C:\\a\\x.tar.gz", ""), "C:\\a\\x.tar");
}

TEST(BackslashTest, AddsAndRemovesOne) {
  EXPECT_EQ(AddBackslash(""), "\\");
  EXPECT_EQ(AddBackslash("C:\\a"), "C:\\a\\");
  EXPECT_EQ(AddBackslash("C:\\a\\"), "C:\\a\\");
  EXPECT_EQ(RemoveBackslash("C:\\a\\"), "C:\\a");
  EXPECT_EQ(RemoveBackslash("C:\\a\\\\"), "C:\\a\\");
  EXPECT_EQ(RemoveBackslash("C:\\a"), "C:\\a");
  EXPECT_EQ(RemoveBackslash(""), "");
}

TEST(GetChildFolderNameTest, NamesTheFolderDirectlyBelowTheRoot) {
  struct Case {
    const char* path;
    const char* root;
    const char* expected;
  } cases[] = {
      {"C:\\Root\\Sub\\Deep\\f.txt", "C:\\Root", "Sub"},
      {"C:\\Root\\Sub\\Deep\\f.txt", "C:\\Root\\", "Sub"},
      {"C:\\Root", "C:\\Root", ""},
      {"C:\\Root\\", "C:\\Root", ""},
      {"C:\\Root\\f.txt", "C:\\Root", "f.txt"},
      {"C:\\Root\\Sub\\", "C:\\Root", "Sub"},
      {"C:\\Root\\S", "C:\\Root", "S"},
      // Only the root's length counts; the path is not checked to lie below it.
      {"D:\\Else\\Sub\\f.txt", "C:\\Root", "Sub"},
      {"C:\\R", "C:\\Root", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetChildFolderName(c.path, c.root), c.expected) << c.path << " below " << c.root;
}

TEST(SamePathTest, ComparesTrimmedPathsIgnoringAsciiCase) {
  struct Case {
    const char* a;
    const char* b;
    bool expected;
  } cases[] = {
      {"C:\\Data\\", " c:\\DATA ", true},
      {"C:\\Data", "C:\\Data\\\\", false},  // one trailing backslash only
      {"C:\\Data", "C:\\Data2", false},
      {"", "", true},
      {"  ", "", true},
      {"", "C:\\", false},
      {"\\", "", true},
      {"C:\\\xC3\x84", "C:\\\xC3\xA4", false},  // non-ASCII letters keep their case
      {"C:\\Data/x", "C:\\Data\\x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SamePath(c.a, c.b), c.expected) << "'" << c.a << "' vs '" << c.b << "'";
    EXPECT_EQ(SamePath(c.b, c.a), c.expected) << "'" << c.b << "' vs '" << c.a << "'";
  }
}

TEST(PathsOverlapTest, SameOrInsideAsTheFlagsAllow) {
  struct Case {
    const char* a;
    const char* b;
    bool bBelowA, aBelowB;
    bool expected;
  } cases[] = {
      {"C:\\Jobs", "c:\\jobs\\", false, false, true},
      {"C:\\Jobs", "C:\\Jobs\\Backup", true, false, true},
      {"C:\\Jobs", "C:\\Jobs\\Backup", false, true, false},
      {"C:\\Jobs\\Backup", "C:\\JOBS", false, true, true},
      {"C:\\Jobs\\Backup", "C:\\Jobs", true, false, false},
      {"C:\\Jobs", "C:\\JobsOld", true, true, false},  // a name prefix is not a parent
      {"C:\\Jobs", "D:\\Jobs\\x", true, true, false},
      {"", "", true, true, false},
      {"C:\\Jobs", "", true, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PathsOverlap(c.a, c.b, c.bBelowA, c.aBelowB), c.expected)
        << c.a << " / " << c.b << " flags " << c.bBelowA << c.aBelowB;
}

TEST(NameRulesTest, IsValidName) {
  struct Case {
    const char* name;
    bool allowBackslash;
    bool expected;
  } cases[] = {
      {"", false, true},         {"Report 2024", false, true}, {".", false, false},
      {" .. ", false, false},    {" . ", true, false},         {"...", false, true},
      {"a\\b", true, true},      {"a\\b", false, false},       {"a/b", true, false},
      {"a:b", false, false},     {"a*b", false, false},        {"a?b", false, false},
      {"a\"b", false, false},    {"a<b", false, false},        {"a>b", false, false},
      {"a|b", false, false},     {" name ", false, true},      {"caf\xC3\xA9", false, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsValidName(c.name, c.allowBackslash), c.expected)
        << "'" << c.name << "' allowBackslash=" << c.allowBackslash;
}

TEST(NameRulesTest, CleanNameAndExtensions) {
  EXPECT_EQ(CleanName(" a\\b/c:d*e?f\"g<h>i|j "), "abcdefghij");
  EXPECT_EQ(CleanName("  plain  "), "plain");
  EXPECT_EQ(CleanName("caf\xC3\xA9?"), "caf\xC3\xA9");

  EXPECT_EQ(NormalizeExt("pdf"), ".pdf");
  EXPECT_EQ(NormalizeExt(".pdf"), ".pdf");
  EXPECT_EQ(NormalizeExt(""), "");
  EXPECT_EQ(NormalizeExt("."), "");
  EXPECT_EQ(NormalizeExt("..x"), "..x");

  EXPECT_EQ(RemoveDots("a.b..c."), "abc");
  EXPECT_EQ(RemoveDots("none"), "none");
}

TEST(NameRulesTest, RemoveExt) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\a.b\\file", "C:\\a.b\\file"},
      {".profile", ".profile"},
      {" .profile", " .profile"},
      {"x.tar.gz", "x.tar"},
      {"C:\\In\\Scan.pdf", "C:\\In\\Scan"},
      {"noext", "noext"},
      {"name.", "name"},
      {"C:\\a.b\\c.d", "C:\\a.b\\c"},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveExt(c.path), c.expected) << c.path;
}

TEST(NameRulesTest, GetBareNameAndAddNameSuffix) {
  struct Case {
    const char* path;
    const char* bare;
    const char* suffixed;  // with "_2"
  } cases[] = {
      {"C:\\In\\Scan.pdf", "Scan", "C:\\In\\Scan_2.pdf"},
      {"C:\\In\\x.tar.gz", "x.tar", "C:\\In\\x.tar_2.gz"},
      {"C:\\a.b\\file", "file", "C:\\a.b\\file_2"},
      {"Doc0005.pdf", "Doc0005", "Doc0005_2.pdf"},
      {"C:\\In\\ Scan.pdf ", "Scan", "C:\\In\\Scan_2.pdf "},
      {"Scan.pdf ", "Scan", "Scan_2.pdf "},
      {" Scan.pdf", " Scan", " Scan_2.pdf"},
      {"C:\\In\\.profile", "", "C:\\In\\_2.profile"},
      {"plain", "plain", "plain_2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetBareName(c.path), c.bare) << "'" << c.path << "'";
    EXPECT_EQ(AddNameSuffix(c.path, "_2"), c.suffixed) << "'" << c.path << "'";
  }
}

TEST(NameRulesTest, IsFullPath) {
  EXPECT_TRUE(IsFullPath("C:\\x"));
  EXPECT_TRUE(IsFullPath("C:x"));
  EXPECT_TRUE(IsFullPath("\\\\srv\\share"));
  EXPECT_TRUE(IsFullPath("a\\\\b"));
  EXPECT_FALSE(IsFullPath("\\x\\y"));
  EXPECT_FALSE(IsFullPath("x.txt"));
  EXPECT_FALSE(IsFullPath(""));
}

class HostPathsTest : public test::HostFixture {};

TEST_F(HostPathsTest, NetworkPathsIncludeMappedDrives) {
  platform::SetHostSetting("MappedDrive.N", "\\\\fileserver\\docs");
  platform::SetHostSetting("MappedDrive.P", "\\\\fileserver\\public\\");
  struct Case {
    const char* path;
    bool expected;
  } cases[] = {
      {"\\\\srv\\share\\x.pdf", true},
      {"\\\\srv", true},
      {"N:\\Scans\\x.pdf", true},
      {"n:\\Scans", true},
      {"P:\\x", true},
      {"N:x\\y", true},
      {"C:\\Scans\\x.pdf", false},
      {"M:\\Scans\\x.pdf", false},     // not mapped
      {"C:\\a\\\\b", false},           // a doubled separator is not a share
      {"N:", false},                   // no backslash at all
      {"\\Scans\\x", false},
      {"//srv/share/x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNetworkPath(c.path), c.expected) << c.path;
}

TEST_F(HostPathsTest, WindowsFolderIsFoundAnywhereIgnoringCase) {
  EXPECT_TRUE(IsInWindowsFolder(test::TestPath("C:\\WINDOWS\\System32\\x.dll")));
  EXPECT_TRUE(IsInWindowsFolder(test::TestPath("c:\\windows")));
  EXPECT_FALSE(IsInWindowsFolder(test::TestPath("C:\\Program Files\\Quillbox")));
  EXPECT_FALSE(IsInWindowsFolder(test::TestPath("D:\\Windows\\x")));
  EXPECT_FALSE(IsInWindowsFolder(""));
}

class EnvTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = platform::GetEnv("SYSTEMDRIVE"); }
  void TearDown() override {
    if (saved_)
      platform::SetEnv("SYSTEMDRIVE", *saved_);
    else
      qb::test::UnsetEnv("SYSTEMDRIVE");
    qb::test::UnsetEnv("QB_TEST_ENV_VAR");
  }
  std::optional<std::string> saved_;
};

TEST_F(EnvTest, GetEnvVarRemovesTrailingBlanks) {
  qb::test::UnsetEnv("QB_TEST_ENV_VAR");
  EXPECT_EQ(GetEnvVar("QB_TEST_ENV_VAR"), "");
  platform::SetEnv("QB_TEST_ENV_VAR", "  value \t\r\n");
  EXPECT_EQ(GetEnvVar("QB_TEST_ENV_VAR"), "  value");
  platform::SetEnv("QB_TEST_ENV_VAR", "   ");
  EXPECT_EQ(GetEnvVar("QB_TEST_ENV_VAR"), "");
}

TEST_F(EnvTest, SystemDriveNeedsAColon) {
  qb::test::UnsetEnv("SYSTEMDRIVE");
  EXPECT_EQ(GetSystemDrive(), "c:");
  platform::SetEnv("SYSTEMDRIVE", "D: ");
  EXPECT_EQ(GetSystemDrive(), "D:");
  platform::SetEnv("SYSTEMDRIVE", "D");
  EXPECT_EQ(GetSystemDrive(), "c:");
}

TEST(PathnamesTest, ClimbsAboveRootOnlyWhenADotDotPassesTheDriveOrShare) {
  const struct {
    const char* path;
    bool climbs;
  } cases[] = {
      {"\\\\server\\share\\..\\..\\X", true}, {"\\\\server\\share\\..", true},
      {"\\\\server\\..\\X", true},                {"C:\\..\\X", true},
      {"a\\..\\..", true},                          {"\\\\server\\share\\a\\..\\X", false},
      {"C:\\a\\b\\..\\..\\X", false},           {"\\\\server\\share", false},
      {"C:\\..a\\b..", false},                      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ClimbsAboveRoot(c.path), c.climbs) << c.path;
}

}  // namespace
}  // namespace qb::utils
