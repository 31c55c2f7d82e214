// Whole text files, file and folder queries, attributes, access and shortcuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "file_setup.h"
#include "files_test_holder.h"
#include "host_fixture.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/shell_link.h"
#include "platform/text.h"
#include "utils/damaged_files.h"
#include "utils/files.h"
#include "utils/string_list.h"

namespace qb::utils {
namespace {

namespace fs = std::filesystem;
namespace pf = qb::platform;

// A fixed path of the test machine (on its own fresh C:\).
std::string W(const std::string& windowsPath) { return test::TestPath(windowsPath); }

class FilesTest : public test::HostFixture {
 protected:
  // Where std::filesystem finds a path below C:\ ("dir/name").
  fs::path C(std::string rel) {
    std::replace(rel.begin(), rel.end(), '/', '\\');
    return test::FsPath(W("C:\\" + rel));
  }
  void Make(const std::string& rel, const std::string& bytes = "x") { test::WriteFile(C(rel), bytes); }
  void SetMTime(const std::string& rel, std::int64_t seconds, long nanoseconds = 0) {
    std::string windows = "C:\\" + rel;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    ASSERT_TRUE(test::SetLastWriteTime(W(windows), seconds, nanoseconds)) << rel;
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
    ASSERT_TRUE(LoadTextFile(W("C:\\t\\") + c.name + ".txt", text)) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
}

// The text read is byte for byte the decoded file's lines as a string list
// splits and joins them, whatever the mix of line breaks, and whole however
// many reads a big file takes.
TEST_F(FilesTest, LoadTextFileGivesTheLinesAStringListGives) {
  std::vector<std::string> corpus = {
      "a", "a\r\n", "a\r", "a\n", "\r", "\n", "\r\n", "\n\r", "\r\r\n", "\n\n", "a\r\rb\n\nc",
      "a\r\n\rb\n\r\nc\r", "x=1\r\ny=2\r\n", "x=1\r\ny=2", "caf\xE9\r\n\xFF\x80\n", " lead\r\ntrail \r\n",
      "\xEF\xBB\xBF" "a\nb\r\n",
      // Texts that end with CR LF but break a line otherwise somewhere.
      "\r\n\r\n", "a\r\nb\nc\r\n", "a\rb\r\n", "\na\r\n", "a\r\n\r\r\n", "a\n\r\n",
      // Breaks at the edges of the eight-byte steps the check takes.
      "1234567\r\n", "1234567\r\nabcdefg\n", "abcdefg\r\rxyz\r\n", "12345678\n\r\n", "123456\r\n\r\n1234567\r",
  };
  // Sizes about the reading buffer's and the line breaks at its edges.
  for (std::size_t size : {65535u, 65536u, 65537u, 65536u * 3 + 1}) {
    std::string big(size, 'x');
    for (std::size_t i = 37; i < size; i += 61) big[i] = i % 3 == 0 ? '\n' : '\r';
    big[size - 1] = '\r';
    corpus.push_back(big);
    big[size - 1] = 'y';
    corpus.push_back(big);
    // Lines of every length up to 80, each ended by CR LF, as the suite writes them.
    std::string lines;
    for (std::size_t line = 0; lines.size() + 82 < size; ++line) lines += std::string(line % 81, 'l') + "\r\n";
    corpus.push_back(lines);
  }
  fs::create_directories(C("corpus"));
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const std::string name = "corpus\\" + std::to_string(i) + ".txt";
    Make("corpus/" + std::to_string(i) + ".txt", corpus[i]);
    TStringList lines;
    lines.SetText(pf::DecodeTextFile(corpus[i]));
    std::string text = "stale";
    ASSERT_TRUE(LoadTextFile(W("C:\\" + name), text)) << i;
    EXPECT_EQ(text, lines.Text()) << "case " << i << " of " << corpus[i].size() << " bytes";
  }
}

// A text of binary bytes is told apart byte for byte, wherever the byte
// stands among the eight-byte steps the check takes.
TEST_F(FilesTest, BinaryBytesAreFoundWhereverTheyStand) {
  const auto binary = [](unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != 0x1A) || c == 0x7F;
  };
  for (int byte = 0; byte < 0x100; ++byte) {
    for (std::size_t at : {0u, 5u, 7u, 8u, 15u, 16u, 18u}) {
      std::string text = "line one\r\nline\ttwo";
      text.insert(at, 1, static_cast<char>(byte));
      EXPECT_EQ(HasBinaryBytes(text), binary(static_cast<unsigned char>(byte))) << "byte " << byte << " at " << at;
    }
  }
}

TEST_F(FilesTest, LoadTextFileOfAMissingFileFailsWithAnEmptyText) {
  std::string text = "stale";
  EXPECT_FALSE(LoadTextFile(W("C:\\nowhere\\none.txt"), text));
  EXPECT_EQ(text, "");
  fs::create_directories(C("folder.txt"));
  text = "stale";
  EXPECT_FALSE(LoadTextFile(W("C:\\folder.txt"), text));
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
    ASSERT_TRUE(SaveTextFile(W("C:\\out\\f.txt"), c.text));
    EXPECT_EQ(test::ReadFile(C("out/f.txt")), c.bytes);
    std::string back;
    ASSERT_TRUE(LoadTextFile(W("C:\\out\\f.txt"), back));
    TStringList lines;
    lines.SetText(c.text);
    EXPECT_EQ(back, lines.Text());
  }
}

TEST_F(FilesTest, SaveTextFileRefusesBlankPathsAndMissingFolders) {
  EXPECT_FALSE(SaveTextFile("", "x"));
  EXPECT_FALSE(SaveTextFile(W("C:\\missing\\f.txt"), "x"));
  EXPECT_FALSE(SaveTextFile("bare.txt", "x"));
  EXPECT_FALSE(fs::exists(C("missing")));
}

TEST_F(FilesTest, SaveTextFileKeepsAHiddenFileHidden) {
  Make("h.txt", "old");
  ASSERT_TRUE(HideFile(W("C:\\h.txt")));
  ASSERT_TRUE(SaveTextFile(W("C:\\h.txt"), "new"));
  EXPECT_EQ(test::ReadFile(C("h.txt")), "new\r\n");
  EXPECT_TRUE(pf::GetFileAttributes(W("C:\\h.txt")) & pf::fa::kHidden);
}

// Each save either replaces the file whole or leaves it as it was, and then
// says why with Windows' code and words.
TEST_F(FilesTest, AFailedSaveKeepsTheOldFileAndSaysWhy) {
  Make("d/f.txt", "old\r\n");
  ASSERT_TRUE(pf::SetFileAttributes(W("C:\\d\\f.txt"), pf::fa::kReadOnly));
  struct Case {
    const char* what;
    std::function<bool()> save;
  } cases[] = {
      {"SaveTextFile", [&] { return SaveTextFile(W("C:\\d\\f.txt"), "new"); }},
      {"SaveFileBytes", [&] { return SaveFileBytes(W("C:\\d\\f.txt"), "new"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.save());
    EXPECT_EQ(pf::GetLastError(), static_cast<pf::DWord>(pf::win::kErrorAccessDenied));
    EXPECT_EQ(LastErrorMessage(), "Access is denied.");
    EXPECT_EQ(test::ReadFile(C("d/f.txt")), "old\r\n");
  }
  ASSERT_TRUE(pf::SetFileAttributes(W("C:\\d\\f.txt"), pf::fa::kNormal));
  // Made new only where nothing stands.
  EXPECT_FALSE(CreateNewFile(W("C:\\d\\f.txt"), "new"));
  EXPECT_FALSE(SaveNewTextFile(W("C:\\d\\f.txt"), "new"));
  EXPECT_EQ(test::ReadFile(C("d/f.txt")), "old\r\n");
  EXPECT_TRUE(SaveNewTextFile(W("C:\\d\\g.txt"), "new"));
  EXPECT_EQ(test::ReadFile(C("d/g.txt")), "new\r\n");
  EXPECT_EQ(SysErrorMessage(112), "There is not enough space on the disk.");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(C("d"))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"f.txt", "g.txt"}));
}

// A writer killed half way leaves its temporary file; the next write into
// that folder removes it.
TEST_F(FilesTest, TheFirstSaveIntoAFolderRemovesAbandonedTemporaryFiles) {
  Make("left/f.txt.~qb4242-1-1.tmp", "half");
  Make("left/keep.tmp", "not ours");
  ASSERT_TRUE(SaveTextFile(W("C:\\left\\f.txt"), "whole"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(C("left"))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"f.txt", "keep.tmp"}));
}

TEST_F(FilesTest, TextFilesHeldByAnotherProcessAreRetriedUntilReleased) {
  Make("shared.txt", "first\r\n");
  {
    test::FileHolder holder(W("C:\\shared.txt"), pf::access::kGenericRead | pf::access::kGenericWrite,
                            pf::share::kNone, 700);
    ASSERT_TRUE(holder.Holding());
    EXPECT_TRUE(IsFileInUse(W("C:\\shared.txt")));
    std::string text;
    EXPECT_TRUE(LoadTextFile(W("C:\\shared.txt"), text));
    EXPECT_EQ(text, "first\r\n");
  }
  {
    test::FileHolder holder(W("C:\\shared.txt"), pf::access::kGenericRead, pf::share::kRead, 700);
    ASSERT_TRUE(holder.Holding());
    // A reader does not keep others from reading, but it keeps writers out.
    std::string text;
    EXPECT_TRUE(LoadTextFile(W("C:\\shared.txt"), text));
    EXPECT_TRUE(IsFileInUse(W("C:\\shared.txt")));
    EXPECT_TRUE(SaveTextFile(W("C:\\shared.txt"), "second"));
  }
  EXPECT_FALSE(IsFileInUse(W("C:\\shared.txt")));
  EXPECT_EQ(test::ReadFile(C("shared.txt")), "second\r\n");
}

// --- Queries

TEST_F(FilesTest, ExistenceOfFilesAndFolders) {
  Make("d/f.txt");
  EXPECT_TRUE(DirExists(W("C:\\d")));
  EXPECT_TRUE(DirExists(W("c:\\D\\")));
  EXPECT_FALSE(DirExists(W("C:\\d\\f.txt")));
  EXPECT_FALSE(DirExists(W("C:\\none")));
  EXPECT_FALSE(DirExists(""));
  EXPECT_TRUE(FileExists(W("C:\\d\\F.TXT")));
  EXPECT_FALSE(FileExists(W("C:\\d")));
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(ForceDirectories(W("C:\\a\\b\\c\\")));
  EXPECT_TRUE(DirExists(W("C:\\a\\b\\c")));
  EXPECT_FALSE(ForceDirectories(W("C:\\d\\f.txt\\sub")));
}

TEST_F(FilesTest, ALinkToAFolderIsAFolder) {
  Make("d/f.txt");
  ASSERT_TRUE(test::MakeFolderLink(W("C:\\link"), W("C:\\d")));
  EXPECT_TRUE(DirExists(W("C:\\link")));
  EXPECT_TRUE(FileExists(W("C:\\link\\f.txt")));
  EXPECT_FALSE(FileExists(W("C:\\link")));
}

TEST_F(FilesTest, FileDatesAreLocalTimeToTwoSeconds) {
  Make("f.txt");
  fs::create_directories(C("folder"));
  const std::int64_t odd = 1700000001;  // an odd second
  SetMTime("f.txt", odd, 900000000);
  SetMTime("folder", odd, 0);
  const pf::TDateTime even = pf::UnixTimeToLocalDateTime(odd - 1, 0);
  EXPECT_DOUBLE_EQ(GetFileDate(W("C:\\f.txt")), even);
  EXPECT_DOUBLE_EQ(GetFolderDate(W("C:\\folder\\")), even);
  EXPECT_EQ(GetFileDate(W("C:\\folder")), 0);  // a folder is no file
  EXPECT_EQ(GetFileDate(W("C:\\none.txt")), 0);
  EXPECT_EQ(GetFolderDate(W("C:\\none")), 0);
  EXPECT_EQ(GetFolderDate(W("C:\\f.txt")), 0);
  ASSERT_TRUE(HideFile(W("C:\\folder")));
  EXPECT_EQ(GetFolderDate(W("C:\\folder")), 0);  // hidden entries have no date here
}

TEST_F(FilesTest, CreationDateTakesTheFirstMatchWithMilliseconds) {
  Make("c/a1.txt");
  pf::FileAttributeData data;
  ASSERT_TRUE(pf::GetFileAttributesEx(W("C:\\c\\a1.txt"), &data));
  const std::int64_t ms = pf::FileTimeNanoseconds(data.creationTime) / 1000000;
  const pf::TDateTime expected =
      pf::UnixTimeToLocalDateTime(pf::FileTimeUnixSeconds(data.creationTime), ms * 1000000);
  ASSERT_TRUE(HideFile(W("C:\\c\\a1.txt")));
  EXPECT_DOUBLE_EQ(GetFileCreationDate(W("C:\\c\\a?.txt")), expected);
  EXPECT_DOUBLE_EQ(GetFileCreationDate(W("C:\\c\\a1.txt")), expected);
  EXPECT_EQ(GetFileCreationDate(W("C:\\c\\b*.txt")), 0);
}

TEST_F(FilesTest, FileAgesAreWholeUnitsAndMinusOneWhenMissing) {
  Make("old.txt");
  const std::int64_t now = ::time(nullptr);
  SetMTime("old.txt", now - (3 * 86400 + 2 * 3600 + 10));
  EXPECT_EQ(GetFileAgeDays(W("C:\\old.txt")), 3);
  const std::int64_t minutes = GetFileAgeMinutes(W("C:\\old.txt"));
  EXPECT_GE(minutes, 3 * 1440 + 120);
  EXPECT_LE(minutes, 3 * 1440 + 121);
  const std::int64_t seconds = GetFileAgeSeconds(W("C:\\old.txt"));
  EXPECT_GE(seconds, 3 * 86400 + 7200 + 8);
  EXPECT_LE(seconds, 3 * 86400 + 7200 + 70);
  // A date in the future counts as far away.
  Make("future.txt");
  SetMTime("future.txt", now + 2 * 86400 + 3600);
  EXPECT_EQ(GetFileAgeDays(W("C:\\future.txt")), 2);
  for (auto f : {GetFileAgeSeconds, GetFileAgeMinutes, GetFileAgeDays}) EXPECT_EQ(f(W("C:\\none.txt")), -1);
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
    EXPECT_EQ(GetFileSize(std::string(W("C:\\")) + c.name), c.bytes) << c.name;
    EXPECT_EQ(GetFileSizeKB(std::string(W("C:\\")) + c.name), c.kb) << c.name;
  }
  EXPECT_EQ(GetFileSize(W("C:\\none")), -1);
  EXPECT_EQ(GetFileSizeKB(W("C:\\none")), -1);
  // Past the signed 32-bit range (a sparse file): the largest number, not a wrap.
  Make("big");
  ASSERT_TRUE(test::SetSparseFileSize(W("C:\\big"), 5ULL * 1024 * 1024 * 1024));
  EXPECT_EQ(GetFileSize(W("C:\\big")), 2147483647);
}

TEST_F(FilesTest, FileInUseAndSignatures) {
  Make("sig.bin", std::string("\x25\x50\x44\x46\x2D\x00\xFF", 7));
  EXPECT_FALSE(IsFileInUse(W("C:\\sig.bin")));
  EXPECT_FALSE(IsFileInUse(W("C:\\none.bin")));
  EXPECT_EQ(GetFileSignature(W("C:\\sig.bin"), 4), "25504446");
  EXPECT_EQ(GetFileSignature(W("C:\\sig.bin"), 100), "255044462D00FF");
  EXPECT_EQ(GetFileSignature(W("C:\\sig.bin"), 0), "");
  EXPECT_EQ(GetFileSignature(W("C:\\none.bin"), 4), "");
}

// A read-only file cannot be opened for writing: in use, as on Windows.
TEST_F(FilesTest, AReadOnlyFileIsInUseButReadable) {
  Make("sig.bin", std::string("\x25\x50\x44\x46", 4));
  ASSERT_TRUE(pf::SetFileAttributes(W("C:\\sig.bin"), pf::fa::kReadOnly));
  EXPECT_TRUE(IsFileInUse(W("C:\\sig.bin")));
  EXPECT_EQ(GetFileSignature(W("C:\\sig.bin"), 2), "2550");
}

// --- Attributes, access and shortcuts

TEST_F(FilesTest, HideAndUnhideReportOnlyAChange) {
  Make("h.txt");
  EXPECT_FALSE(UnhideFile(W("C:\\h.txt")));
  EXPECT_TRUE(HideFile(W("C:\\h.txt")));
  EXPECT_FALSE(HideFile(W("C:\\h.txt")));
  EXPECT_EQ(pf::GetFileAttributes(W("C:\\h.txt")), pf::fa::kHidden | pf::fa::kArchive);
  EXPECT_TRUE(UnhideFile(W("C:\\h.txt")));
  EXPECT_EQ(pf::GetFileAttributes(W("C:\\h.txt")), pf::fa::kArchive);
  EXPECT_FALSE(HideFile(W("C:\\none.txt")));
  EXPECT_FALSE(HideFile(""));
}

// Everyone's rights on a path: what its allowing entries grant (0: none).
pf::DWord EveryoneRights(const std::string& path, pf::DWord* inheritance = nullptr) {
  pf::Sid everyone;
  EXPECT_TRUE(pf::AllocateAndInitializeSid(pf::kSecurityWorldAuthority, {pf::kSecurityWorldRid}, &everyone));
  pf::Acl acl;
  EXPECT_EQ(pf::GetNamedSecurityInfo(path, pf::kSeFileObject, pf::kDaclSecurityInformation, &acl),
            pf::win::kErrorSuccess)
      << path;
  pf::DWord rights = 0;
  for (const auto& e : acl.entries) {
    if (!e.allow || e.trustee != everyone) continue;
    rights |= e.mask;
    if (inheritance) *inheritance |= e.inheritance;
  }
  return rights;
}

// Whether rights let a reader read and a writer write (full control, as the
// generic right or mapped to the file rights, does).
bool ReadAndWrite(pf::DWord rights) {
  const pf::DWord both = pf::ace::kFileGenericRead | pf::ace::kFileGenericWrite;
  return (rights & pf::access::kGenericAll) || (rights & both) == both;
}

TEST_F(FilesTest, GrantEveryoneAccessOpensFilesAndFoldersToAll) {
  Make("data/doc.txt");
  // Everyone's own entries go first; what the folder holding the test
  // passes on may stay, but it must not let everyone write yet.
  for (const char* path : {"C:\\data", "C:\\data\\doc.txt"}) {
    pf::Acl acl;
    ASSERT_EQ(pf::GetNamedSecurityInfo(W(path), pf::kSeFileObject, pf::kDaclSecurityInformation, &acl),
              pf::win::kErrorSuccess);
    std::erase_if(acl.entries,
                  [](const pf::AccessEntry& e) { return e.trustee.authority == pf::kSecurityWorldAuthority; });
    ASSERT_EQ(pf::SetNamedSecurityInfo(W(path), pf::kSeFileObject, pf::kDaclSecurityInformation, acl),
              pf::win::kErrorSuccess);
    ASSERT_FALSE(ReadAndWrite(EveryoneRights(W(path)))) << path;
  }
  EXPECT_TRUE(GrantEveryoneAccess(W("C:\\data")));
  EXPECT_TRUE(GrantEveryoneAccess(W("C:\\data\\doc.txt")));
  pf::DWord inheritance = 0;
  EXPECT_TRUE(ReadAndWrite(EveryoneRights(W("C:\\data"), &inheritance)));
  // What is made in the folder later opens to everyone too.
  EXPECT_EQ(inheritance & pf::ace::kSubContainersAndObjectsInherit, pf::ace::kSubContainersAndObjectsInherit);
  EXPECT_TRUE(ReadAndWrite(EveryoneRights(W("C:\\data\\doc.txt"))));
  EXPECT_FALSE(GrantEveryoneAccess(W("C:\\none")));
  EXPECT_FALSE(GrantEveryoneAccess("  "));
}

TEST_F(FilesTest, ShortcutsRoundTripThroughLinkFiles) {
  Make("Docs/report.pdf");
  CreateShortcut(W("C:\\Links\\report.lnk"), W("C:\\Docs\\report.pdf"));  // folder missing: ignored
  EXPECT_FALSE(fs::exists(C("Links")));
  fs::create_directories(C("Links"));
  CreateShortcut(W("C:\\Links\\report.LNK"), W("C:\\Docs\\report.pdf"));
  EXPECT_EQ(GetShortcutTarget(W("C:\\Links\\report.lnk")), W("C:\\Docs\\report.pdf"));
  pf::ShellLink link;
  ASSERT_EQ(pf::LoadShellLink(W("C:\\Links\\report.lnk"), &link), pf::win::kErrorSuccess);
  EXPECT_EQ(link.workingDirectory, W("C:\\Docs\\"));
  // Replaced, and the target need not exist.
  CreateShortcut(W("C:\\Links\\report.lnk"), "\\\\server\\share\\gone.doc");
  EXPECT_EQ(GetShortcutTarget(W("C:\\Links\\report.lnk")), "\\\\server\\share\\gone.doc");
  // Only ".lnk" names.
  CreateShortcut(W("C:\\Links\\report.txt"), W("C:\\Docs\\report.pdf"));
  EXPECT_FALSE(fs::exists(C("Links/report.txt")));
  fs::copy_file(C("Links/report.LNK"), C("Links/copy.dat"));  // named as first written
  EXPECT_EQ(GetShortcutTarget(W("C:\\Links\\copy.dat")), "");
  EXPECT_EQ(GetShortcutTarget(W("C:\\Links\\none.lnk")), "");
  Make("Links/broken.lnk", "garbage");
  EXPECT_EQ(GetShortcutTarget(W("C:\\Links\\broken.lnk")), "");
}

TEST_F(FilesTest, ShortcutTargetsFitAWindowsPathBuffer) {
  fs::create_directories(C("L"));
  const std::string longTarget = W("C:\\") + std::string(300, 'x') + ".txt";
  CreateShortcut(W("C:\\L\\long.lnk"), longTarget);
  EXPECT_EQ(GetShortcutTarget(W("C:\\L\\long.lnk")), longTarget.substr(0, 259));
}

}  // namespace
}  // namespace qb::utils
