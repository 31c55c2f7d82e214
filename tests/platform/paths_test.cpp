/*
 * Checks the translation between Windows paths and host paths in both directions. Drive letters,
 * driveless paths and UNC names map to folders below root_, while Z: stands for the host's own
 * root. One test feeds spellings that need no files on disk, one creates files first because the
 * case of existing names decides the result, and one goes back from host paths to Windows paths.
 */
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "platform/paths.h"

namespace qb::platform {
namespace {

class PathsTest : public test::HostFixture {};

// No case may leave its drive: the two ".." in C:\..\..\x stop at the top of drive_c. A path
// without a drive letter belongs to C:.
TEST_F(PathsTest, MapsDrivesUncAndDriveless) {
  struct Case {
    const char* windows;
    std::string host;
  } cases[] = {
      {"C:\\Users\\Ann", (root_ / "drive_c/Users/Ann").string()},
      {"c:/Users/Ann/", (root_ / "drive_c/Users/Ann").string()},
      {"D:\\data\\x.txt", (root_ / "drive_d/data/x.txt").string()},
      {"Z:\\tmp\\x", "/tmp/x"},
      {"\\\\server\\share\\f.txt", (root_ / "unc/server/share/f.txt").string()},
      {"\\Windows", (root_ / "drive_c/Windows").string()},
      {"C:\\a\\.\\b\\..\\c", (root_ / "drive_c/a/c").string()},
      {"C:\\..\\..\\x", (root_ / "drive_c/x").string()},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHostPath(c.windows).string(), c.host) << c.windows;
}

TEST_F(PathsTest, FollowsExistingNamesIgnoringCase) {
  std::filesystem::create_directories(root_ / "drive_c/Program Files/Quillbox");
  test::WriteFile(root_ / "drive_c/Program Files/Quillbox/QbLog.exe", "x");
  EXPECT_EQ(ToHostPath("C:\\PROGRAM FILES\\quillbox\\qblog.EXE"),
            root_ / "drive_c/Program Files/Quillbox/QbLog.exe");
  // A missing component keeps its spelling, and so does everything after it.
  EXPECT_EQ(ToHostPath("c:\\program files\\New\\Sub"), root_ / "drive_c/Program Files/New/Sub");
}

TEST_F(PathsTest, RoundTripsToWindowsPaths) {
  EXPECT_EQ(ToWindowsPath(root_ / "drive_c/Users/Ann"), "C:\\Users\\Ann");
  EXPECT_EQ(ToWindowsPath(root_ / "drive_c"), "C:\\");
  EXPECT_EQ(ToWindowsPath(root_ / "unc/srv/share/a"), "\\\\srv\\share\\a");
  EXPECT_EQ(ToWindowsPath("/usr/bin"), "Z:\\usr\\bin");
  // A host path outside root_ survives the trip through its Z: form unchanged.
  EXPECT_EQ(ToHostPath(ToWindowsPath("/usr/bin")), "/usr/bin");
}

}  // namespace
}  // namespace qb::platform
