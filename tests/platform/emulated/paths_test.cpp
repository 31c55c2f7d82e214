#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "host_fixture.h"
#include "platform/emulated/files_internal.h"
#include "platform/emulated/host.h"
#include "platform/files.h"

namespace qb::platform {
namespace {

class PathsTest : public test::HostFixture {};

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
      {"C:", (root_ / "drive_c").string()},
      {"C:rel\\x", (root_ / "drive_c/rel/x").string()},
      {"c:\\a\\\\b/\\", (root_ / "drive_c/a/b").string()},
      {"Z:\\", "/"},
      {"C:\\a\\b\\..", (root_ / "drive_c/a").string()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToHostPath(c.windows).string(), c.host) << c.windows;
    // Nothing of these exists, so the spelling taken as it stands is the same.
    EXPECT_EQ(emu::SpelledHostPath(c.windows), c.host) << c.windows;
  }
}

TEST_F(PathsTest, FollowsExistingNamesIgnoringCase) {
  std::filesystem::create_directories(root_ / "drive_c/Program Files/Quillbox");
  test::WriteFile(root_ / "drive_c/Program Files/Quillbox/QbLog.exe", "x");
  EXPECT_EQ(ToHostPath("C:\\PROGRAM FILES\\quillbox\\qblog.EXE"),
            root_ / "drive_c/Program Files/Quillbox/QbLog.exe");
  // A missing component keeps its spelling, and so does everything after it.
  EXPECT_EQ(ToHostPath("c:\\program files\\New\\Sub"), root_ / "drive_c/Program Files/New/Sub");
}

// A big folder's names are kept between lookups; each change to the folder,
// made by whoever, must show in the very next lookup.
TEST_F(PathsTest, BigFoldersFollowEveryChangeAtOnce) {
  namespace fs = std::filesystem;
  const fs::path big = root_ / "drive_c/Big";
  fs::create_directories(big);
  for (int i = 0; i < 300; ++i) test::WriteFile(big / ("Item-" + std::to_string(i) + ".ini"), "x");
  EXPECT_EQ(ToHostPath("C:\\BIG\\item-7.INI"), big / "Item-7.ini");
  EXPECT_EQ(ToHostPath("C:\\Big\\NEW.txt"), big / "NEW.txt");  // missing: kept as asked

  test::WriteFile(big / "new.TXT", "x");
  EXPECT_EQ(ToHostPath("C:\\Big\\NEW.txt"), big / "new.TXT");
  fs::rename(big / "new.TXT", big / "Other.txt");
  EXPECT_EQ(ToHostPath("C:\\Big\\NEW.txt"), big / "NEW.txt");
  EXPECT_EQ(ToHostPath("C:\\Big\\OTHER.TXT"), big / "Other.txt");
  fs::remove(big / "Item-7.ini");
  EXPECT_EQ(ToHostPath("C:\\BIG\\item-7.INI"), big / "item-7.INI");

  // The same path leading to another folder: its own names, not the old ones.
  fs::rename(big, root_ / "drive_c/Moved");
  fs::create_directories(big);
  test::WriteFile(big / "Mixed.txt", "x");
  EXPECT_EQ(ToHostPath("C:\\Big\\item-8.ini"), big / "item-8.ini");
  EXPECT_EQ(ToHostPath("C:\\Big\\MIXED.TXT"), big / "Mixed.txt");
  EXPECT_EQ(ToHostPath("C:\\moved\\ITEM-8.INI"), root_ / "drive_c/Moved/Item-8.ini");
}

TEST_F(PathsTest, RoundTripsToWindowsPaths) {
  EXPECT_EQ(ToWindowsPath(root_ / "drive_c/Users/Ann"), "C:\\Users\\Ann");
  EXPECT_EQ(ToWindowsPath(root_ / "drive_c"), "C:\\");
  EXPECT_EQ(ToWindowsPath(root_ / "unc/srv/share/a"), "\\\\srv\\share\\a");
  EXPECT_EQ(ToWindowsPath("/usr/bin"), "Z:\\usr\\bin");
  EXPECT_EQ(ToHostPath(ToWindowsPath("/usr/bin")), "/usr/bin");
}

}  // namespace
}  // namespace qb::platform

namespace qb::platform {
namespace {

// Two hosts, each with its own drives and settings, whose UNC trees are one
// folder: two computers seeing one share.
TEST_F(PathsTest, TwoHostsShareOneUncRoot) {
  const auto hostA = root_;
  const auto shared = root_ / "network";
  const auto hostB = root_ / "second-host";
  EXPECT_EQ(UncRoot(), hostA / "unc");
  SetHostSetting("UncRoot", shared.string());
  SetHostSetting("ComputerName", "DESK-A");
  test::WriteFile(ToHostPath("\\\\server\\share\\from-a.txt"), "A");
  EXPECT_EQ(ToHostPath("\\\\server\\share\\from-a.txt"), shared / "server/share/from-a.txt");
  EXPECT_EQ(ToWindowsPath(shared / "server/share/from-a.txt"), "\\\\server\\share\\from-a.txt");
  EXPECT_EQ(ToWindowsPath(hostA / "drive_c/x"), "C:\\x");

  SetHostRoot(hostB);
  EXPECT_EQ(HostSetting("ComputerName"), "");
  EXPECT_NE(ToHostPath("\\\\server\\share\\from-a.txt"), shared / "server/share/from-a.txt");
  // A relative setting is taken from the host root.
  SetHostSetting("UncRoot", "../network");
  EXPECT_EQ(UncRoot(), shared);
  EXPECT_EQ(test::ReadFile(ToHostPath("\\\\SERVER\\Share\\FROM-A.txt")), "A");
  EXPECT_EQ(ToHostPath("C:\\x"), hostB / "drive_c/x");
  SetHostRoot(hostA);
}

}  // namespace
}  // namespace qb::platform

namespace qb::platform {
namespace {

// Runs fn in a forked child process: another process of the host.
int InChild(const std::function<bool()>& fn) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(fn() ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file about to be made in a folder spelled in another letter case: the
// folder's resolution is kept, and every change this process makes to the
// folders on the way must show in the very next mapping, exact names first.
TEST_F(PathsTest, KeptFolderResolutionsFollowThisProcesssChanges) {
  namespace fs = std::filesystem;
  const fs::path c = root_ / "drive_c";
  ASSERT_TRUE(CreateDirectory("C:\\Data"));
  ASSERT_TRUE(CreateDirectory("C:\\Data\\Sub"));
  const char* kNew = "C:\\DATA\\SUB\\new.txt";
  struct Step {
    const char* what;
    std::function<bool()> change;
    fs::path expected;
  } steps[] = {
      {"first mapping", [] { return true; }, c / "Data/Sub/new.txt"},
      {"mapped again", [] { return true; }, c / "Data/Sub/new.txt"},
      {"the file made", [] { return CloseFileHandle(CreateFile("C:\\Data\\Sub\\NEW.TXT", access::kGenericWrite, 0, disposition::kCreateNew)); },
       c / "Data/Sub/NEW.TXT"},
      {"the file deleted", [] { return DeleteFile("C:\\Data\\Sub\\NEW.TXT"); }, c / "Data/Sub/new.txt"},
      {"a folder above renamed", [] { return MoveFile("C:\\Data", "C:\\Elsewhere"); }, c / "DATA/SUB/new.txt"},
      {"renamed back", [] { return MoveFile("C:\\Elsewhere", "C:\\Data"); }, c / "Data/Sub/new.txt"},
      // Not through the host's calls: they would find "Data", as Windows does.
      {"the exact spelling made above", [&] { return fs::create_directory(c / "DATA"); }, c / "DATA/SUB/new.txt"},
      {"and below it", [] { return CreateDirectory("C:\\DATA\\SUB"); }, c / "DATA/SUB/new.txt"},
      {"both deleted", [] { return RemoveDirectory("C:\\DATA\\SUB") && RemoveDirectory("C:\\DATA"); },
       c / "Data/Sub/new.txt"},
      {"the folder deleted", [] { return RemoveDirectory("C:\\Data\\Sub"); }, c / "Data/SUB/new.txt"},
      {"made again in another case", [] { return CreateDirectory("C:\\Data\\sUB"); }, c / "Data/sUB/new.txt"},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(step.change()) << step.what;
    EXPECT_EQ(ToHostPath(kNew), step.expected) << step.what;
  }
}

// The same, with the changes made by another process: a second host whose
// UNC tree is the same folder.
TEST_F(PathsTest, KeptFolderResolutionsFollowAnotherHostsChanges) {
  namespace fs = std::filesystem;
  const fs::path shared = root_ / "network";
  const fs::path hostB = root_ / "second-host";
  SetHostSetting("UncRoot", shared.string());
  fs::create_directories(shared / "server/share/Docs/Year");
  const fs::path share = shared / "server/share";
  const char* kNew = "\\\\server\\share\\DOCS\\YEAR\\scan.pdf";
  EXPECT_EQ(ToHostPath(kNew), share / "Docs/Year/scan.pdf");
  const fs::path ownRoot = root_;
  // Each change is made by a child process mapping the paths on host B.
  const auto onHostB = [&](std::function<bool()> change) {
    return InChild([&] {
      SetHostRoot(hostB);
      SetHostSetting("UncRoot", shared.string());
      return change();
    });
  };
  struct Step {
    const char* what;
    std::function<bool()> change;
    fs::path expected;
  } steps[] = {
      {"a folder above renamed", [] { return MoveFile("\\\\server\\share\\Docs", "\\\\server\\share\\Old"); },
       share / "DOCS/YEAR/scan.pdf"},
      {"another made in its place, in the exact case",
       [] { return CreateDirectory("\\\\server\\share\\DOCS") && CreateDirectory("\\\\server\\share\\DOCS\\YEAR"); },
       share / "DOCS/YEAR/scan.pdf"},
      {"that one deleted, the first renamed back in another case",
       [] {
         return RemoveDirectory("\\\\server\\share\\DOCS\\YEAR") && RemoveDirectory("\\\\server\\share\\DOCS") &&
                MoveFile("\\\\server\\share\\Old", "\\\\server\\share\\docs");
       },
       share / "docs/Year/scan.pdf"},
      {"the last folder deleted", [] { return RemoveDirectory("\\\\server\\share\\docs\\Year"); },
       share / "docs/YEAR/scan.pdf"},
  };
  for (const auto& step : steps) {
    ASSERT_EQ(onHostB(step.change), 0) << step.what;
    ASSERT_EQ(HostRoot(), ownRoot);
    EXPECT_EQ(ToHostPath(kNew), step.expected) << step.what;
  }
}

}  // namespace
}  // namespace qb::platform
