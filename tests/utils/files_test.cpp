// Whole text files, file and folder queries, attributes, access and shortcuts.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>

#include "files_test_holder.h"
#include "host_fixture.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/shell_link.h"
#include "utils/files.h"

namespace qb::utils {
namespace {

namespace fs = std::filesystem;
namespace pf = qb::platform;

class FilesTest : public test::HostFixture {
 protected:
  fs::path C(const std::string& rel) { return root_ / "drive_c" / rel; }
  void Make(const std::string& rel, const std::string& bytes = "x") { test::WriteFile(C(rel), bytes); }
  void SetMTime(const std::string& rel, std::int64_t seconds, long nanoseconds = 0) {
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, C(rel).c_str(), times, 0), 0);
  }
};

// --- Whole text files

TEST_F(FilesTest, LoadTextFileDetectsEveryByteOrderMark) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"utf8", "\xEF\xBB\xBF" "caf\xC3\xA9\r\nline2", "caf\xC3\xA9\r\nline2\r\n"},
      {"utf16le", std::string("\xFF\xFE" "c\0a\0f\0\xE9\0\n\0x\0", 14), "caf\xC3\xA9\r\nx\r\n"},
      {"utf16be", std::string("\xFE\xFF\0c\0a\0f\0\xE9\0\r\0\n\0x", 16), "caf\xC3\xA9\r\nx\r\n"},
      {"ansi", "caf\xE9 \x80\rnext", "caf\xC3\xA9 \xE2\x82\xAC\r\nnext\r\n"},
      {"utf8-without-mark-is-ansi", "caf\xC3\xA9", "caf\xC3\x83\xC2\xA9\r\n"},
      {"lf-only", "a\nb\n", "a\r\nb\r\n"},
      {"empty", "", ""},
      {"mark-only", "\xEF\xBB\xBF", ""},
      {"blank-lines", "a\r\n\r\nb", "a\r\n\r\nb\r\n"},
  };
  for (const auto& c : cases) {
    Make(std::string("t/") + c.name + ".txt", c.bytes);
    std::string text = "stale";
    ASSERT_TRUE(LoadTextFile(std::string("C:\\t\\") + c.name + ".txt", text)) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
}

TEST_F(FilesTest, LoadTextFileOfAMissingFileFailsWithAnEmptyText) {
  std::string text = "stale";
  EXPECT_FALSE(LoadTextFile("C:\\nowhere\\none.txt", text));
  EXPECT_EQ(text, "");
  fs::create_directories(C("folder.txt"));
  text = "stale";
  EXPECT_FALSE(LoadTextFile("C:\\folder.txt", text));
  EXPECT_EQ(text, "");
}

TEST_F(FilesTest, SaveTextFileWritesAnsiLinesEndedByCrLf) {
  fs::create_directories(C("out"));
  struct Case {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
      {"one\r\n", "one\r\n"},
      {"", ""},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80\r\n"},
      // Beyond the code page: UTF-8 with its mark rather than question marks.
      {"\xD0\xB4\xD0\xB0", "\xEF\xBB\xBF\xD0\xB4\xD0\xB0\r\n"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SaveTextFile("C:\\out\\f.txt", c.text));
    EXPECT_EQ(test::ReadFile(C("out/f.txt")), c.bytes);
    std::string back;
    ASSERT_TRUE(LoadTextFile("C:\\out\\f.txt", back));
    TStringList lines;
    lines.SetText(c.text);
    EXPECT_EQ(back, lines.Text());
  }
}

TEST_F(FilesTest, SaveTextFileRefusesBlankPathsAndMissingFolders) {
  EXPECT_FALSE(SaveTextFile("", "x"));
  EXPECT_FALSE(SaveTextFile("C:\\missing\\f.txt", "x"));
  EXPECT_FALSE(SaveTextFile("bare.txt", "x"));
  EXPECT_FALSE(fs::exists(C("missing")));
}

TEST_F(FilesTest, SaveTextFileKeepsAHiddenFileHidden) {
  Make("h.txt", "old");
  ASSERT_TRUE(HideFile("C:\\h.txt"));
  ASSERT_TRUE(SaveTextFile("C:\\h.txt", "new"));
  EXPECT_EQ(test::ReadFile(C("h.txt")), "new\r\n");
  EXPECT_TRUE(pf::GetFileAttributes("C:\\h.txt") & pf::fa::kHidden);
}

TEST_F(FilesTest, TextFilesHeldByAnotherProcessAreRetriedUntilReleased) {
  Make("shared.txt", "first\r\n");
  {
    test::FileHolder holder("C:\\shared.txt", pf::access::kGenericRead | pf::access::kGenericWrite,
                            pf::share::kNone, 700);
    ASSERT_TRUE(holder.Holding());
    EXPECT_TRUE(IsFileInUse("C:\\shared.txt"));
    std::string text;
    EXPECT_TRUE(LoadTextFile("C:\\shared.txt", text));
    EXPECT_EQ(text, "first\r\n");
  }
  {
    test::FileHolder holder("C:\\shared.txt", pf::access::kGenericRead, pf::share::kRead, 700);
    ASSERT_TRUE(holder.Holding());
    // A reader does not keep others from reading, but it keeps writers out.
    std::string text;
    EXPECT_TRUE(LoadTextFile("C:\\shared.txt", text));
    EXPECT_TRUE(IsFileInUse("C:\\shared.txt"));
    EXPECT_TRUE(SaveTextFile("C:\\shared.txt", "second"));
  }
  EXPECT_FALSE(IsFileInUse("C:\\shared.txt"));
  EXPECT_EQ(test::ReadFile(C("shared.txt")), "second\r\n");
}

// --- Queries

TEST_F(FilesTest, ExistenceOfFilesAndFolders) {
  Make("d/f.txt");
  fs::create_directory_symlink(C("d"), C("link"));
  EXPECT_TRUE(DirExists("C:\\d"));
  EXPECT_TRUE(DirExists("c:\\D\\"));
  EXPECT_TRUE(DirExists("C:\\link"));
  EXPECT_FALSE(DirExists("C:\\d\\f.txt"));
  EXPECT_FALSE(DirExists("C:\\none"));
  EXPECT_FALSE(DirExists(""));
  EXPECT_TRUE(FileExists("C:\\d\\F.TXT"));
  EXPECT_FALSE(FileExists("C:\\d"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(ForceDirectories("C:\\a\\b\\c\\"));
  EXPECT_TRUE(DirExists("C:\\a\\b\\c"));
  EXPECT_FALSE(ForceDirectories("C:\\d\\f.txt\\sub"));
}

TEST_F(FilesTest, FileDatesAreLocalTimeToTwoSeconds) {
  Make("f.txt");
  fs::create_directories(C("folder"));
  const std::int64_t odd = 1700000001;  // an odd second
  SetMTime("f.txt", odd, 900000000);
  SetMTime("folder", odd, 0);
  const pf::TDateTime even = pf::UnixTimeToLocalDateTime(odd - 1, 0);
  EXPECT_DOUBLE_EQ(GetFileDate("C:\\f.txt"), even);
  EXPECT_DOUBLE_EQ(GetFolderDate("C:\\folder\\"), even);
  EXPECT_EQ(GetFileDate("C:\\folder"), 0);  // a folder is no file
  EXPECT_EQ(GetFileDate("C:\\none.txt"), 0);
  EXPECT_EQ(GetFolderDate("C:\\none"), 0);
  EXPECT_EQ(GetFolderDate("C:\\f.txt"), 0);
  ASSERT_TRUE(HideFile("C:\\folder"));
  EXPECT_EQ(GetFolderDate("C:\\folder"), 0);  // hidden entries have no date here
}

TEST_F(FilesTest, CreationDateTakesTheFirstMatchWithMilliseconds) {
  Make("c/a1.txt");
  pf::FileAttributeData data;
  ASSERT_TRUE(pf::GetFileAttributesEx("C:\\c\\a1.txt", &data));
  const std::int64_t ms = pf::FileTimeNanoseconds(data.creationTime) / 1000000;
  const pf::TDateTime expected =
      pf::UnixTimeToLocalDateTime(pf::FileTimeUnixSeconds(data.creationTime), ms * 1000000);
  ASSERT_TRUE(HideFile("C:\\c\\a1.txt"));
  EXPECT_DOUBLE_EQ(GetFileCreationDate("C:\\c\\a?.txt"), expected);
  EXPECT_DOUBLE_EQ(GetFileCreationDate("C:\\c\\a1.txt"), expected);
  EXPECT_EQ(GetFileCreationDate("C:\\c\\b*.txt"), 0);
}

TEST_F(FilesTest, FileAgesAreWholeUnitsAndMinusOneWhenMissing) {
  Make("old.txt");
  const std::int64_t now = ::time(nullptr);
  SetMTime("old.txt", now - (3 * 86400 + 2 * 3600 + 10));
  EXPECT_EQ(GetFileAgeDays("C:\\old.txt"), 3);
  const std::int64_t minutes = GetFileAgeMinutes("C:\\old.txt");
  EXPECT_GE(minutes, 3 * 1440 + 120);
  EXPECT_LE(minutes, 3 * 1440 + 121);
  const std::int64_t seconds = GetFileAgeSeconds("C:\\old.txt");
  EXPECT_GE(seconds, 3 * 86400 + 7200 + 8);
  EXPECT_LE(seconds, 3 * 86400 + 7200 + 70);
  // A date in the future counts as far away.
  Make("future.txt");
  SetMTime("future.txt", now + 2 * 86400 + 3600);
  EXPECT_EQ(GetFileAgeDays("C:\\future.txt"), 2);
  for (auto f : {GetFileAgeSeconds, GetFileAgeMinutes, GetFileAgeDays}) EXPECT_EQ(f("C:\\none.txt"), -1);
}

TEST_F(FilesTest, FileSizesInBytesAndThousands) {
  struct Case {
    const char* name;
    int size;
    std::int32_t bytes;
    std::int32_t kb;
  } cases[] = {{"e", 0, 0, 0}, {"one", 1, 1, 1}, {"n999", 999, 999, 1},
               {"n1000", 1000, 1000, 1}, {"n1500", 1500, 1500, 1}, {"n2000", 2000, 2000, 2}};
  for (const auto& c : cases) {
    Make(c.name, std::string(static_cast<std::size_t>(c.size), 'b'));
    EXPECT_EQ(GetFileSize(std::string("C:\\") + c.name), c.bytes) << c.name;
    EXPECT_EQ(GetFileSizeKB(std::string("C:\\") + c.name), c.kb) << c.name;
  }
  EXPECT_EQ(GetFileSize("C:\\none"), -1);
  EXPECT_EQ(GetFileSizeKB("C:\\none"), -1);
  // Past the signed 32-bit range (a sparse file): the largest number, not a wrap.
  Make("big");
  ASSERT_EQ(::truncate(C("big").c_str(), 5LL * 1024 * 1024 * 1024), 0);
  EXPECT_EQ(GetFileSize("C:\\big"), 2147483647);
}

TEST_F(FilesTest, FileInUseAndSignatures) {
  Make("sig.bin", std::string("\x25\x50\x44\x46\x2D\x00\xFF", 7));
  EXPECT_FALSE(IsFileInUse("C:\\sig.bin"));
  EXPECT_FALSE(IsFileInUse("C:\\none.bin"));
  EXPECT_EQ(GetFileSignature("C:\\sig.bin", 4), "25504446");
  EXPECT_EQ(GetFileSignature("C:\\sig.bin", 100), "255044462D00FF");
  EXPECT_EQ(GetFileSignature("C:\\sig.bin", 0), "");
  EXPECT_EQ(GetFileSignature("C:\\none.bin", 4), "");
  // A read-only file cannot be opened for writing: in use, as on Windows.
  ASSERT_TRUE(pf::SetFileAttributes("C:\\sig.bin", pf::fa::kReadOnly));
  EXPECT_TRUE(IsFileInUse("C:\\sig.bin"));
  EXPECT_EQ(GetFileSignature("C:\\sig.bin", 2), "2550");
}

// --- Attributes, access and shortcuts

TEST_F(FilesTest, HideAndUnhideReportOnlyAChange) {
  Make("h.txt");
  EXPECT_FALSE(UnhideFile("C:\\h.txt"));
  EXPECT_TRUE(HideFile("C:\\h.txt"));
  EXPECT_FALSE(HideFile("C:\\h.txt"));
  EXPECT_EQ(pf::GetFileAttributes("C:\\h.txt"), pf::fa::kHidden | pf::fa::kArchive);
  EXPECT_TRUE(UnhideFile("C:\\h.txt"));
  EXPECT_EQ(pf::GetFileAttributes("C:\\h.txt"), pf::fa::kArchive);
  EXPECT_FALSE(HideFile("C:\\none.txt"));
  EXPECT_FALSE(HideFile(""));
}

TEST_F(FilesTest, GrantEveryoneAccessOpensFilesAndFoldersToAll) {
  Make("data/doc.txt");
  ASSERT_EQ(::chmod(C("data").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(C("data/doc.txt").c_str(), 0600), 0);
  EXPECT_TRUE(GrantEveryoneAccess("C:\\data"));
  EXPECT_TRUE(GrantEveryoneAccess("C:\\data\\doc.txt"));
  struct stat st;
  ASSERT_EQ(::stat(C("data").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0007, 0007u);
  ASSERT_EQ(::stat(C("data/doc.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0006, 0006u);
  EXPECT_FALSE(GrantEveryoneAccess("C:\\none"));
  EXPECT_FALSE(GrantEveryoneAccess("  "));
}

TEST_F(FilesTest, ShortcutsRoundTripThroughLinkFiles) {
  Make("Docs/report.pdf");
  CreateShortcut("C:\\Links\\report.lnk", "C:\\Docs\\report.pdf");  // folder missing: ignored
  EXPECT_FALSE(fs::exists(C("Links")));
  fs::create_directories(C("Links"));
  CreateShortcut("C:\\Links\\report.LNK", "C:\\Docs\\report.pdf");
  EXPECT_EQ(GetShortcutTarget("C:\\Links\\report.lnk"), "C:\\Docs\\report.pdf");
  pf::ShellLink link;
  ASSERT_EQ(pf::LoadShellLink("C:\\Links\\report.lnk", &link), pf::win::kErrorSuccess);
  EXPECT_EQ(link.workingDirectory, "C:\\Docs\\");
  // Replaced, and the target need not exist.
  CreateShortcut("C:\\Links\\report.lnk", "\\\\server\\share\\gone.doc");
  EXPECT_EQ(GetShortcutTarget("C:\\Links\\report.lnk"), "\\\\server\\share\\gone.doc");
  // Only ".lnk" names.
  CreateShortcut("C:\\Links\\report.txt", "C:\\Docs\\report.pdf");
  EXPECT_FALSE(fs::exists(C("Links/report.txt")));
  fs::copy_file(C("Links/report.LNK"), C("Links/copy.dat"));  // named as first written
  EXPECT_EQ(GetShortcutTarget("C:\\Links\\copy.dat"), "");
  EXPECT_EQ(GetShortcutTarget("C:\\Links\\none.lnk"), "");
  Make("Links/broken.lnk", "garbage");
  EXPECT_EQ(GetShortcutTarget("C:\\Links\\broken.lnk"), "");
}

TEST_F(FilesTest, ShortcutTargetsFitAWindowsPathBuffer) {
  fs::create_directories(C("L"));
  const std::string longTarget = "C:\\" + std::string(300, 'x') + ".txt";
  CreateShortcut("C:\\L\\long.lnk", longTarget);
  EXPECT_EQ(GetShortcutTarget("C:\\L\\long.lnk"), longTarget.substr(0, 259));
}

}  // namespace
}  // namespace qb::utils
