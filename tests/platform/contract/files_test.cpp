#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "../../utils/files_test_holder.h"
#include "files_test_util.h"

namespace qb::platform {
namespace {

namespace fs = std::filesystem;

using namespace files_test;
using ChildHolder = test::FileHolder;

// Paths on C: lie in the test's own drive (see test::TestPath).
std::string W(std::string_view windowsPath) { return test::TestPath(windowsPath); }

TEST_F(FilesTest, EnumeratesWithDosWildcardsInNameOrder) {
  for (const char* name : {"b.txt", "A.TXT", "c.pdf", "README", "data.tar.gz", "x1.txt", "x22.txt"})
    Make(std::string("dir/") + name);
  fs::create_directories(C("dir/Sub.d"));
  struct Case {
    std::string pattern;
    Names expected;
  } cases[] = {
      {W("C:\\dir\\*.*"), {".", "..", "A.TXT", "b.txt", "c.pdf", "data.tar.gz", "README", "Sub.d", "x1.txt", "x22.txt"}},
      {W("C:\\dir\\*"), {".", "..", "A.TXT", "b.txt", "c.pdf", "data.tar.gz", "README", "Sub.d", "x1.txt", "x22.txt"}},
      {W("C:\\dir\\*.txt"), {"A.TXT", "b.txt", "x1.txt", "x22.txt"}},
      {W("c:\\DIR\\*.TXT"), {"A.TXT", "b.txt", "x1.txt", "x22.txt"}},
      {W("C:\\dir\\x?.txt"), {"x1.txt"}},
      {W("C:\\dir\\readme.*"), {"README"}},
      {W("C:\\dir\\*.gz"), {"data.tar.gz"}},
      {W("C:\\dir\\sub*.*"), {"Sub.d"}},
      {W("C:\\dir\\b.TXT"), {"b.txt"}},
      // A last "." or ".." is resolved first: the entry is the folder it names.
      {W("C:\\dir\\Sub.d\\.."), {"dir"}},
      {W("C:\\dir\\."), {"dir"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Enumerate(c.pattern), c.expected) << c.pattern;
}

// A search that asks for less finds the same entries in the same order, each
// with the bits it promises as a full search reports them.
TEST_F(FilesTest, ASearchForLessDetailFindsTheSameEntries) {
  for (const char* name : {"b.txt", "A.TXT", "h.txt", "s.txt", "r.txt"}) Make(std::string("dir/") + name, "12345");
  fs::create_directories(C("dir/Sub"));
  fs::create_directories(C("dir/Hidden Sub"));
  ASSERT_TRUE(SetFileAttributes(W("C:\\dir\\h.txt"), fa::kHidden));
  ASSERT_TRUE(SetFileAttributes(W("C:\\dir\\s.txt"), fa::kSystem | fa::kArchive));
  ASSERT_TRUE(SetFileAttributes(W("C:\\dir\\r.txt"), fa::kReadOnly));
  ASSERT_TRUE(SetFileAttributes(W("C:\\dir\\Hidden Sub"), fa::kHidden));
  const auto search = [](const std::string& pattern, FindDetail detail) {
    std::vector<FindData> found;
    FindData d;
    HFind h = FindFirstFileEx(pattern, detail, &d);
    if (h == kInvalidFindHandle) return found;
    do found.push_back(d);
    while (FindNextFile(h, &d));
    EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorNoMoreFiles));
    FindClose(h);
    return found;
  };
  const struct {
    FindDetail detail;
    DWord promised;
  } details[] = {
      {FindDetail::kKind, fa::kDirectory | fa::kHidden | fa::kSystem | fa::kArchive},
      {FindDetail::kNames, fa::kDirectory},
  };
  for (const char* pattern : {"C:\\dir\\*.*", "C:\\dir\\*.txt", "C:\\dir\\h.txt", "C:\\dir\\*sub"}) {
    const std::vector<FindData> full = search(W(pattern), FindDetail::kFull);
    ASSERT_FALSE(full.empty()) << pattern;
    for (const FindData& d : full) {
      if (!(d.attributes & fa::kDirectory)) {
        EXPECT_EQ(d.fileSize, 5u) << d.fileName;
      }
    }
    for (const auto& [detail, promised] : details) {
      const std::vector<FindData> less = search(W(pattern), detail);
      ASSERT_EQ(less.size(), full.size()) << pattern;
      for (std::size_t i = 0; i < full.size(); ++i) {
        EXPECT_EQ(less[i].fileName, full[i].fileName) << pattern;
        EXPECT_EQ(less[i].attributes & promised, full[i].attributes & promised) << pattern << " " << full[i].fileName;
        EXPECT_NE(less[i].attributes, 0u) << full[i].fileName;  // kNormal at least
      }
    }
  }
  EXPECT_EQ(search(W("C:\\dir\\*.pdf"), FindDetail::kNames).size(), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorFileNotFound));
  EXPECT_EQ(search(W("C:\\missing\\*.*"), FindDetail::kKind).size(), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorPathNotFound));
}

TEST_F(FilesTest, FindReportsMissingFoldersAndNoMatch) {
  fs::create_directories(C("empty"));
  FindData d;
  EXPECT_EQ(FindFirstFile(W("C:\\empty\\*.txt"), &d), kInvalidFindHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorFileNotFound));
  EXPECT_EQ(FindFirstFile(W("C:\\missing\\*.*"), &d), kInvalidFindHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorPathNotFound));
  EXPECT_EQ(FindFirstFile(W("C:\\empty\\"), &d), kInvalidFindHandle);
}

TEST_F(FilesTest, AttributesAreSetAndReadBack) {
  Make("a.txt");
  fs::create_directories(C("folder"));
  EXPECT_EQ(GetFileAttributes(W("C:\\a.txt")), fa::kArchive);
  EXPECT_EQ(GetFileAttributes(W("C:\\folder")), fa::kDirectory);
  EXPECT_EQ(GetFileAttributes(W("C:\\folder\\")), fa::kDirectory);
  EXPECT_EQ(GetFileAttributes(W("C:\\a.txt\\")), fa::kInvalid);
  EXPECT_EQ(GetFileAttributes(W("C:\\nothing")), fa::kInvalid);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorFileNotFound));

  ASSERT_TRUE(SetFileAttributes(W("C:\\folder"), fa::kHidden));
  EXPECT_EQ(GetFileAttributes(W("C:\\folder")), fa::kDirectory | fa::kHidden);
  EXPECT_FALSE(SetFileAttributes(W("C:\\nothing"), fa::kHidden));
}

TEST_F(FilesTest, HiddenAndReadOnlyTogether) {
  Make("a.txt");
  ASSERT_TRUE(SetFileAttributes(W("C:\\A.TXT"), fa::kHidden | fa::kReadOnly));
  EXPECT_EQ(GetFileAttributes(W("C:\\a.txt")) & (fa::kHidden | fa::kSystem | fa::kReadOnly),
            fa::kHidden | fa::kReadOnly);
}

// The set given replaces the file's attributes, the archive mark included;
// a file without any reads back as FILE_ATTRIBUTE_NORMAL.
TEST_F(FilesTest, SetFileAttributesReplacesTheWholeSet) {
  Make("a.txt");
  ASSERT_TRUE(SetFileAttributes(W("C:\\a.txt"), fa::kHidden | fa::kSystem | fa::kReadOnly));
  EXPECT_EQ(GetFileAttributes(W("C:\\a.txt")), fa::kHidden | fa::kSystem | fa::kReadOnly);
  ASSERT_TRUE(SetFileAttributes(W("C:\\a.txt"), fa::kNormal));
  EXPECT_EQ(GetFileAttributes(W("C:\\a.txt")), fa::kNormal);
  ASSERT_TRUE(SetFileAttributes(W("C:\\a.txt"), fa::kArchive));
  EXPECT_EQ(GetFileAttributes(W("C:\\a.txt")), fa::kArchive);
}

TEST_F(FilesTest, ShareModesDecideWhichOpensMayMeet) {
  Make("s.txt", "data");
  const DWord r = access::kGenericRead, w = access::kGenericWrite, rw = r | w;
  struct Case {
    DWord access1, share1, access2, share2;
    bool second;
  } cases[] = {
      {r, share::kRead, r, share::kRead, true},
      {r, share::kRead, rw, share::kRead, false},       // first refuses writers
      {r, share::kRead | share::kWrite, rw, share::kRead, true},
      {rw, share::kNone, r, share::kRead | share::kWrite, false},
      {r, share::kRead | share::kWrite, w, share::kRead | share::kWrite, true},
      {w, share::kRead, r, share::kRead | share::kWrite, true},
      {w, share::kRead, r, share::kRead, false},         // second refuses the first's writing
      {0, share::kNone, r, share::kRead, true},          // an open without data access shares anything
      {rw, share::kRead | share::kWrite, 0, share::kNone, true},
  };
  for (const auto& c : cases) {
    HFile first = CreateFile(W("C:\\s.txt"), c.access1, c.share1, disposition::kOpenExisting);
    ASSERT_NE(first, kInvalidFileHandle);
    HFile second = CreateFile(W("C:\\s.txt"), c.access2, c.share2, disposition::kOpenExisting);
    EXPECT_EQ(second != kInvalidFileHandle, c.second)
        << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
    if (second != kInvalidFileHandle) CloseFileHandle(second);
    else EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorSharingViolation));
    CloseFileHandle(first);
  }
}

TEST_F(FilesTest, AnExclusiveOpenInAnotherProcessIsRespected) {
  Make("held.txt", "data");
  {
    ChildHolder holder(W("C:\\held.txt"), access::kGenericRead | access::kGenericWrite, share::kNone);
    ASSERT_TRUE(holder.Holding());
    EXPECT_EQ(CreateFile(W("C:\\held.txt"), access::kGenericRead, share::kRead | share::kWrite,
                         disposition::kOpenExisting),
              kInvalidFileHandle);
    EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorSharingViolation));
    EXPECT_FALSE(DeleteFile(W("C:\\held.txt")));
    EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorSharingViolation));
    EXPECT_TRUE(IsFileLockedForDelete(W("C:\\held.txt")));
    holder.Release();
  }
  HFile f = CreateFile(W("C:\\held.txt"), access::kGenericRead, share::kNone, disposition::kOpenExisting);
  EXPECT_NE(f, kInvalidFileHandle);
  CloseFileHandle(f);
  // A holder that shares deletion does not stop a delete.
  ChildHolder sharing(W("C:\\held.txt"), access::kGenericRead, share::kRead | share::kDelete);
  ASSERT_TRUE(sharing.Holding());
  EXPECT_TRUE(DeleteFile(W("C:\\held.txt")));
}

TEST_F(FilesTest, CreateFileDispositionsAndRefusals) {
  const DWord rw = access::kGenericRead | access::kGenericWrite;
  HFile f = CreateFile(W("C:\\new.txt"), rw, share::kNone, disposition::kCreateNew);
  ASSERT_NE(f, kInvalidFileHandle);
  DWord put = 0;
  ASSERT_TRUE(WriteFile(f, "hello", 5, &put));
  EXPECT_EQ(put, 5u);
  std::int64_t size = 0;
  ASSERT_TRUE(GetFileSizeEx(f, &size));
  EXPECT_EQ(size, 5);
  CloseFileHandle(f);
  EXPECT_EQ(CreateFile(W("C:\\new.txt"), rw, share::kNone, disposition::kCreateNew), kInvalidFileHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorFileExists));
  EXPECT_EQ(CreateFile(W("C:\\none\\x.txt"), rw, share::kNone, disposition::kOpenExisting), kInvalidFileHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorPathNotFound));

  // Reading through a write-only handle and writing through a read-only one fail.
  f = CreateFile(W("C:\\new.txt"), access::kGenericRead, share::kRead, disposition::kOpenExisting);
  char buf[8];
  DWord got = 0;
  ASSERT_TRUE(ReadFile(f, buf, sizeof buf, &got));
  EXPECT_EQ(std::string(buf, got), "hello");
  EXPECT_FALSE(WriteFile(f, "x", 1, &put));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorAccessDenied));
  CloseFileHandle(f);

  // CREATE_ALWAYS truncates.
  f = CreateFile(W("C:\\new.txt"), rw, share::kNone, disposition::kCreateAlways);
  ASSERT_NE(f, kInvalidFileHandle);
  CloseFileHandle(f);
  EXPECT_EQ(fs::file_size(C("new.txt")), 0u);

  fs::create_directories(C("dir"));
  EXPECT_EQ(CreateFile(W("C:\\dir"), access::kGenericRead, share::kRead, disposition::kOpenExisting),
            kInvalidFileHandle);
}

// An open to read finds the file whatever the letter case of the path, and
// a miss names what is missing.
TEST_F(FilesTest, AReadOpenFindsTheFileInAnyLetterCase) {
  fs::create_directories(C("Sub Folder"));
  test::WriteFile(C("Sub Folder/Mixed.TXT"), "mixed");
  for (const char* spelling : {"C:\\Sub Folder\\Mixed.TXT", "C:\\SUB FOLDER\\mixed.txt", "c:\\sub folder\\MIXED.txt"}) {
    HFile f = CreateFile(W(spelling), access::kGenericRead, share::kRead, disposition::kOpenExisting);
    ASSERT_NE(f, kInvalidFileHandle) << spelling;
    char buf[16];
    DWord got = 0;
    EXPECT_TRUE(ReadFile(f, buf, sizeof buf, &got));
    EXPECT_EQ(std::string(buf, got), "mixed") << spelling;
    CloseFileHandle(f);
  }
  EXPECT_EQ(CreateFile(W("C:\\sub folder\\other.txt"), access::kGenericRead, share::kRead,
                       disposition::kOpenExisting),
            kInvalidFileHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorFileNotFound));
  EXPECT_EQ(CreateFile(W("C:\\SUB FOLDER"), access::kGenericRead, share::kRead, disposition::kOpenExisting),
            kInvalidFileHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorAccessDenied));
}

// A read-only file opens for reading only and is not deleted, whoever the
// user is.
TEST_F(FilesTest, AReadOnlyFileOpensForReadingOnly) {
  Make("ro.txt", "data");
  ASSERT_TRUE(SetFileAttributes(W("C:\\ro.txt"), fa::kReadOnly));
  HFile f = CreateFile(W("C:\\ro.txt"), access::kGenericRead | access::kGenericWrite, share::kRead,
                       disposition::kOpenExisting);
  EXPECT_EQ(f, kInvalidFileHandle);
  if (f != kInvalidFileHandle) CloseFileHandle(f);
  else EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorAccessDenied));
  f = CreateFile(W("C:\\ro.txt"), access::kGenericRead, share::kRead, disposition::kOpenExisting);
  EXPECT_NE(f, kInvalidFileHandle);
  if (f != kInvalidFileHandle) CloseFileHandle(f);
  EXPECT_FALSE(DeleteFile(W("C:\\ro.txt")));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorAccessDenied));
  EXPECT_EQ(test::ReadFile(C("ro.txt")), "data");
}

// CREATE_ALWAYS does not replace a hidden or system file unless the caller
// asks for the same attributes.
TEST_F(FilesTest, CreateAlwaysReplacesAHiddenFileOnlyWhenAskedHidden) {
  const DWord rw = access::kGenericRead | access::kGenericWrite;
  Make("hidden.txt", "data");
  ASSERT_TRUE(SetFileAttributes(W("C:\\hidden.txt"), fa::kHidden));
  HFile f = CreateFile(W("C:\\hidden.txt"), rw, share::kNone, disposition::kCreateAlways);
  EXPECT_EQ(f, kInvalidFileHandle);
  if (f != kInvalidFileHandle) CloseFileHandle(f);
  else EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorAccessDenied));
  EXPECT_EQ(test::ReadFile(C("hidden.txt")), "data");
  f = CreateFile(W("C:\\hidden.txt"), rw, share::kNone, disposition::kCreateAlways, fa::kHidden);
  ASSERT_NE(f, kInvalidFileHandle);
  CloseFileHandle(f);
  EXPECT_EQ(fs::file_size(C("hidden.txt")), 0u);
  EXPECT_TRUE(GetFileAttributes(W("C:\\hidden.txt")) & fa::kHidden);
}

TEST_F(FilesTest, FolderOperations) {
  EXPECT_TRUE(CreateDirectory(W("C:\\one")));
  EXPECT_FALSE(CreateDirectory(W("C:\\one")));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorAlreadyExists));
  EXPECT_FALSE(CreateDirectory(W("C:\\two\\three")));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorPathNotFound));
  Make("one/f.txt");
  EXPECT_FALSE(RemoveDirectory(W("C:\\one")));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorDirNotEmpty));
  EXPECT_FALSE(DeleteFile(W("C:\\one")));
  EXPECT_TRUE(DeleteFile(W("C:\\ONE\\F.TXT")));
  EXPECT_TRUE(RemoveDirectory(W("C:\\one")));
  EXPECT_FALSE(fs::exists(C("one")));
}

TEST_F(FilesTest, MoveAndCopyFollowWindowsRules) {
  Make("a.txt", "AAA");
  Make("b.txt", "BBB");
  EXPECT_FALSE(MoveFile(W("C:\\a.txt"), W("C:\\b.txt")));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorAlreadyExists));
  EXPECT_TRUE(MoveFileEx(W("C:\\a.txt"), W("C:\\b.txt"), movefile::kReplaceExisting));
  EXPECT_EQ(test::ReadFile(C("b.txt")), "AAA");
  EXPECT_FALSE(fs::exists(C("a.txt")));
  ASSERT_TRUE(MoveFile(W("C:\\b.txt"), W("C:\\B.TXT")));

  ASSERT_TRUE(SetFileAttributes(W("C:\\B.TXT"), fa::kHidden | fa::kArchive));
  FileAttributeData source;
  ASSERT_TRUE(GetFileAttributesEx(W("C:\\B.TXT"), &source));
  EXPECT_TRUE(CopyFile(W("C:\\B.TXT"), W("C:\\copy.txt"), true));
  EXPECT_EQ(test::ReadFile(C("copy.txt")), "AAA");
  EXPECT_EQ(GetFileAttributes(W("C:\\copy.txt")), fa::kHidden | fa::kArchive);
  FileAttributeData data;
  ASSERT_TRUE(GetFileAttributesEx(W("C:\\copy.txt"), &data));
  EXPECT_EQ(data.lastWriteTime.value, source.lastWriteTime.value);
  EXPECT_FALSE(CopyFile(W("C:\\B.TXT"), W("C:\\copy.txt"), true));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorFileExists));
  Make("other.txt", "O");
  EXPECT_TRUE(CopyFile(W("C:\\other.txt"), W("C:\\copy.txt"), false));
  EXPECT_EQ(test::ReadFile(C("copy.txt")), "O");
  EXPECT_FALSE(CopyFile(W("C:\\missing.txt"), W("C:\\x.txt"), false));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorFileNotFound));
}

// A change of letter case is a rename of the same entry.
TEST_F(FilesTest, ACaseOnlyRenameTakesTheNewSpelling) {
  Make("b.txt", "B");
  EXPECT_TRUE(MoveFile(W("C:\\b.txt"), W("C:\\B.TXT")));
  EXPECT_EQ(Enumerate(W("C:\\b.txt")), Names{"B.TXT"});
  EXPECT_TRUE(MoveFileEx(W("C:\\B.TXT"), W("C:\\b.Txt"), movefile::kReplaceExisting));
  EXPECT_EQ(Enumerate(W("C:\\*.txt")), Names{"b.Txt"});
  EXPECT_EQ(test::ReadFile(C("b.Txt")), "B");
}

TEST_F(FilesTest, SetEntriesInAclMergesRevokesAndChecksTrustees) {
  Sid everyone{1, {0}};
  Sid owner{3, {0}};
  Acl start{{{true, ace::kFileGenericRead, 0, owner}}};
  ExplicitAccess grant{access::kGenericWrite, ace::kGrantAccess, 0, ace::kTrusteeIsSid, 0, owner};
  ExplicitAccess everyoneRead{access::kGenericRead, ace::kGrantAccess, 0, ace::kTrusteeIsSid, 0, everyone};
  Acl out;
  ASSERT_EQ(SetEntriesInAcl({grant, everyoneRead}, start, &out), win::kErrorSuccess);
  ASSERT_EQ(out.entries.size(), 2u);
  EXPECT_EQ(out.entries[0].mask, ace::kFileGenericRead | ace::kFileGenericWrite);
  ExplicitAccess revoke{0, ace::kRevokeAccess, 0, ace::kTrusteeIsSid, 0, everyone};
  ASSERT_EQ(SetEntriesInAcl({revoke}, out, &out), win::kErrorSuccess);
  EXPECT_EQ(out.entries.size(), 1u);
  ExplicitAccess byName = grant;
  byName.trusteeForm = 1;  // TRUSTEE_IS_NAME is not supported here
  EXPECT_EQ(SetEntriesInAcl({byName}, out, &out), win::kErrorInvalidParameter);
}

// --- The shell's file operation

TEST_F(ShellFileOpTest, PathListsAreNulSeparatedAndDoubleNulTerminated) {
  EXPECT_EQ(MakeShellPathList({"a", "b"}), std::string("a\0b\0\0", 5));
  EXPECT_EQ(SplitShellPathList(std::string("a\0b\0\0", 5)), (Names{"a", "b"}));
  EXPECT_TRUE(SplitShellPathList(MakeShellPathList({})).empty());
  EXPECT_EQ(SplitShellPathList("single"), Names{"single"});
}

TEST_F(ShellFileOpTest, PermanentDeleteRemovesTreesAndSeveralSources) {
  Make("t/a/b/c.txt");
  Make("t/a/d.txt");
  Make("one.txt");
  ASSERT_TRUE(SetFileAttributes(W("C:\\t\\a\\d.txt"), fa::kReadOnly | fa::kHidden));
  bool aborted = true;
  EXPECT_EQ(Run(fo::kDelete, {W("C:\\t"), W("C:\\one.txt")}, {}, kQuiet, &aborted), 0);
  EXPECT_FALSE(aborted);
  EXPECT_FALSE(fs::exists(C("t")));
  EXPECT_FALSE(fs::exists(C("one.txt")));
  EXPECT_EQ(Run(fo::kDelete, {W("C:\\t")}, {}, kQuiet), win::kErrorFileNotFound);
}

TEST_F(ShellFileOpTest, WildcardsInTheLastComponent) {
  for (const char* n : {"w/a.tmp", "w/b.tmp", "w/keep.txt", "w/d.tmp/inner.txt"}) Make(n);
  EXPECT_EQ(Run(fo::kDelete, {W("C:\\w\\*.tmp")}, {}, kQuiet | fof::kFilesOnly), 0);
  EXPECT_FALSE(fs::exists(C("w/a.tmp")));
  EXPECT_FALSE(fs::exists(C("w/b.tmp")));
  EXPECT_TRUE(fs::exists(C("w/keep.txt")));
  EXPECT_TRUE(fs::exists(C("w/d.tmp/inner.txt")));  // files only
  EXPECT_EQ(Run(fo::kDelete, {W("C:\\w\\*.none")}, {}, kQuiet), 0);
}

TEST_F(ShellFileOpTest, AFileInUseIsNotDeleted) {
  Make("busy/held.txt");
  ChildHolder holder(W("C:\\busy\\held.txt"), access::kGenericRead, share::kRead);
  ASSERT_TRUE(holder.Holding());
  EXPECT_EQ(Run(fo::kDelete, {W("C:\\busy")}, {}, kQuiet), win::kErrorSharingViolation);
  EXPECT_TRUE(fs::exists(C("busy/held.txt")));
  holder.Release();
  EXPECT_EQ(Run(fo::kDelete, {W("C:\\busy")}, {}, kQuiet), 0);
}

// Nor is it moved to the Recycle Bin.
TEST_F(ShellFileOpTest, AFileInUseIsNotRecycled) {
  Make("busy/held.txt");
  ChildHolder holder(W("C:\\busy\\held.txt"), access::kGenericRead, share::kRead);
  ASSERT_TRUE(holder.Holding());
  EXPECT_EQ(Run(fo::kDelete, {W("C:\\busy")}, {}, kQuiet | fof::kAllowUndo), win::kErrorSharingViolation);
  EXPECT_TRUE(fs::exists(C("busy/held.txt")));
}

TEST_F(ShellFileOpTest, CopyIntoFoldersOntoNamesAndWholeTrees) {
  Make("src/a.txt", "A");
  Make("src/sub/b.txt", "B");
  fs::create_directories(C("dst"));
  EXPECT_EQ(Run(fo::kCopy, {W("C:\\src\\a.txt")}, {W("C:\\dst")}, kQuiet), 0);
  EXPECT_EQ(test::ReadFile(C("dst/a.txt")), "A");
  EXPECT_EQ(Run(fo::kCopy, {W("C:\\src\\a.txt")}, {W("C:\\dst\\renamed.txt")}, kQuiet), 0);
  EXPECT_EQ(test::ReadFile(C("dst/renamed.txt")), "A");
  EXPECT_EQ(Run(fo::kCopy, {W("C:\\src")}, {W("C:\\tree")}, kQuiet), 0);
  EXPECT_EQ(test::ReadFile(C("tree/sub/b.txt")), "B");
  // New folders on the way are made.
  EXPECT_EQ(Run(fo::kCopy, {W("C:\\src\\a.txt")}, {W("C:\\deep\\er\\x.txt")}, kQuiet | fof::kNoConfirmMkDir), 0);
  EXPECT_EQ(test::ReadFile(C("deep/er/x.txt")), "A");
  EXPECT_TRUE(fs::exists(C("src/a.txt")));
  EXPECT_EQ(Run(fo::kCopy, {W("C:\\src\\a.txt")}, {W("C:\\src\\a.txt")}, kQuiet), de::kSameFile);
}

// A folder is not copied into its own subtree; a file copied onto itself
// with rename-on-collision gets the name Windows gives a copy.
TEST_F(ShellFileOpTest, CopyIntoItsOwnSubtreeOrOntoItself) {
  Make("src/a.txt", "A");
  Make("src/sub/b.txt", "B");
  EXPECT_EQ(Run(fo::kCopy, {W("C:\\src")}, {W("C:\\src\\sub\\inner")}, kQuiet), de::kDestSubtree);
  EXPECT_FALSE(fs::exists(C("src/sub/inner")));
  EXPECT_EQ(Run(fo::kCopy, {W("C:\\src\\a.txt")}, {W("C:\\src\\a.txt")}, kQuiet | fof::kRenameOnCollision), 0);
  EXPECT_EQ(test::ReadFile(C("src/a - Copy.txt")), "A");
}

// FOF_MULTIDESTFILES as Windows takes it when the numbers of sources and
// targets differ (the cases of Wine's shell32 tests): one source goes to the
// first target, several each into the folder their target names.
TEST_F(ShellFileOpTest, MultiDestCopiesFollowTheNumbersOfSourcesAndTargets) {
  struct Case {
    const char* what;
    Names from;  // below C:\ms
    Names to;    // below C:\md<n>
    int result;
    Names files;  // below C:\md<n>: files that hold their source's bytes
    Names folders;
    Names absent;
  };
  const std::vector<Case> cases = {
      {"more targets than sources", {"test1.txt", "test2.txt", "test3.txt"}, {"a.txt", "b.txt", "c.txt", "d.txt"},
       0, {"a.txt\\test1.txt", "b.txt\\test2.txt", "c.txt\\test3.txt"}, {}, {"d.txt"}},
      {"more sources than targets", {"test1.txt", "test2.txt", "test3.txt"}, {"e.txt", "f.txt"}, de::kSameFile,
       {"e.txt\\test1.txt", "f.txt\\test2.txt"}, {}, {"test3.txt"}},
      {"as many targets as sources", {"test1.txt", "test2.txt", "test4.txt"}, {"a.txt", "b.txt", "c.txt"}, 0,
       {}, {"c.txt"}, {"a.txt\\test1.txt"}},
      {"one source, two targets", {"test1.txt"}, {"b.txt", "c.txt"}, 0, {}, {}, {"c.txt", "b.txt\\test1.txt"}},
      {"a file and a folder, three targets", {"test1.txt", "test4.txt"}, {"b.txt", "c.txt", "d.txt"}, 0,
       {"b.txt\\test1.txt"}, {"c.txt\\test4.txt"}, {"d.txt"}},
      {"a wildcard goes into the first target", {"test?.txt"}, {"a.txt", "b.txt", "c.txt", "d.txt"}, 0,
       {"a.txt\\test1.txt", "a.txt\\test2.txt", "a.txt\\test3.txt"}, {"a.txt\\test4.txt"}, {"b.txt"}},
  };
  for (const char* name : {"test1.txt", "test2.txt", "test3.txt"}) Make(std::string("ms/") + name, name);
  fs::create_directories(C("ms/test4.txt"));
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dest = "C:\\md" + std::to_string(++n) + "\\";
    Names from, to;
    for (const auto& f : c.from) from.push_back(W("C:\\ms\\" + f));
    for (const auto& t : c.to) to.push_back(W(dest + t));
    EXPECT_EQ(Run(fo::kCopy, from, to, kQuiet | fof::kNoConfirmMkDir | fof::kMultiDestFiles), c.result);
    auto host = [&](const std::string& rel) {
      std::string p = rel;
      for (auto& ch : p)
        if (ch == '\\') ch = '/';
      return C("md" + std::to_string(n) + "/" + p);
    };
    for (const auto& f : c.files) {
      EXPECT_TRUE(fs::is_regular_file(host(f))) << f;
      EXPECT_EQ(test::ReadFile(host(f)), f.substr(f.rfind('\\') + 1)) << f;
    }
    for (const auto& f : c.folders) EXPECT_TRUE(fs::is_directory(host(f))) << f;
    for (const auto& f : c.absent) EXPECT_FALSE(fs::exists(host(f))) << f;
  }
  // The one-to-one case copies onto the names themselves, and one source onto the first name.
  EXPECT_EQ(test::ReadFile(C("md3/a.txt")), "test1.txt");
  EXPECT_EQ(test::ReadFile(C("md3/b.txt")), "test2.txt");
  EXPECT_EQ(test::ReadFile(C("md4/b.txt")), "test1.txt");
}

// The answers Windows gives for odd requests; nothing changes on disk.
struct OddRequest {
  const char* what;
  unsigned func;
  std::vector<std::string> from, to;
  int result;
};

class OddRequestTest : public ShellFileOpTest {
 protected:
  void Check(const std::vector<OddRequest>& cases) {
    Make("odd/a.txt", "A");
    fs::create_directories(C("odd/dir"));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(Run(c.func, c.from, c.to, kQuiet), c.result);
    }
    EXPECT_EQ(test::ReadFile(C("odd/a.txt")), "A");
    EXPECT_TRUE(fs::is_directory(C("odd/dir")));
    EXPECT_FALSE(fs::exists(C("odd/new")));
    EXPECT_FALSE(fs::exists(C("odd/b.txt")));
    EXPECT_FALSE(fs::exists(C("odd/dir/dir")));
    EXPECT_FALSE(fs::exists(C("odd/dir/a.txt")));
  }
};

TEST_F(OddRequestTest, AnswersOfEveryWindows) {
  Check({
      {"delete nothing", fo::kDelete, {}, {}, win::kErrorAccessDenied},
      {"copy nothing", fo::kCopy, {}, {W("C:\\odd\\dir")}, win::kErrorAccessDenied},
      {"move nothing", fo::kMove, {}, {W("C:\\odd\\dir")}, win::kErrorAccessDenied},
      {"copy a file onto itself", fo::kCopy, {W("C:\\odd\\a.txt")}, {W("C:\\odd\\a.txt")}, de::kSameFile},
  });
}

// Where Windows XP answered otherwise (access denied, cancelled, 1026, or
// success doing something else), Vista and later answer these.
TEST_F(OddRequestTest, AnswersOfVistaAndLater) {
  Check({
      {"rename nothing", fo::kRename, {}, {W("C:\\odd\\b.txt")}, de::kManySrc1Dest},
      {"rename to no name", fo::kRename, {W("C:\\odd\\a.txt")}, {}, de::kDiffDir},
      {"rename into another folder", fo::kRename, {W("C:\\odd\\a.txt")}, {W("C:\\odd\\dir\\a.txt")}, de::kDiffDir},
      {"delete a missing file", fo::kDelete, {W("C:\\odd\\none.txt")}, {}, win::kErrorFileNotFound},
      {"copy a missing file", fo::kCopy, {W("C:\\odd\\none.txt")}, {W("C:\\odd\\new")}, win::kErrorFileNotFound},
      {"rename a missing file", fo::kRename, {W("C:\\odd\\none.txt")}, {W("C:\\odd\\n.txt")}, win::kErrorFileNotFound},
      {"move a file onto itself", fo::kMove, {W("C:\\odd\\a.txt")}, {W("C:\\odd\\a.txt")}, de::kSameFile},
      {"copy a folder onto itself", fo::kCopy, {W("C:\\odd\\dir")}, {W("C:\\odd\\dir")}, de::kDestSubtree},
      {"move a folder onto itself", fo::kMove, {W("C:\\odd\\dir")}, {W("C:\\odd\\dir")}, de::kDestSubtree},
  });
}

// A folder moved where one of its name exists is merged into it.
TEST_F(ShellFileOpTest, MoveMergesFolders) {
  Make("from/a.txt", "A");
  Make("from/sub/b.txt", "B");
  Make("to/from/old.txt", "O");
  EXPECT_EQ(Run(fo::kMove, {W("C:\\from")}, {W("C:\\to")}, kQuiet), 0);
  EXPECT_FALSE(fs::exists(C("from")));
  EXPECT_EQ(test::ReadFile(C("to/from/a.txt")), "A");
  EXPECT_EQ(test::ReadFile(C("to/from/sub/b.txt")), "B");
  EXPECT_EQ(test::ReadFile(C("to/from/old.txt")), "O");
}

TEST_F(ShellFileOpTest, RenameRenamesInPlace) {
  Make("dir/a.txt", "A");
  Make("dir/old.txt", "O");
  EXPECT_EQ(Run(fo::kRename, {W("C:\\dir\\a.txt")}, {W("C:\\dir\\z.txt")}, kQuiet), 0);
  EXPECT_EQ(test::ReadFile(C("dir/z.txt")), "A");
  EXPECT_FALSE(fs::exists(C("dir/a.txt")));
  // Onto a name in use: Windows XP refuses, Vista and later replace it; no
  // content may be lost either way.
  const int onto = Run(fo::kRename, {W("C:\\dir\\z.txt")}, {W("C:\\dir\\old.txt")}, kQuiet);
  if (onto == 0) {
    EXPECT_FALSE(fs::exists(C("dir/z.txt")));
    EXPECT_EQ(test::ReadFile(C("dir/old.txt")), "A");
  } else {
    EXPECT_EQ(onto, win::kErrorAlreadyExists);
    EXPECT_EQ(test::ReadFile(C("dir/z.txt")), "A");
    EXPECT_EQ(test::ReadFile(C("dir/old.txt")), "O");
  }
}

}  // namespace
}  // namespace qb::platform
