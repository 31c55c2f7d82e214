/*
 * Checks the emulated Windows file calls and the shell's file operation against a host folder that
 * plays drive C:. A test usually prepares files straight on the host, acts through Windows-style
 * paths, then looks at the host again with std::filesystem or POSIX calls, so both views must
 * agree. Error codes are read right after the call that failed, since a later call may replace
 * them. The shell tests reuse the same helpers and add one that packs path lists and flags into a
 * request. The umask, the confirmation script and the logs outlive a single call, so tests that
 * use them reset them.
 */
#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "../utils/files_test_holder.h"
#include "host_fixture.h"
#include "platform/files.h"
#include "platform/emulated/host.h"
#include "platform/shell_file_op.h"
#include "platform/ui.h"

namespace qb::platform {
namespace {

namespace fs = std::filesystem;

using ChildHolder = test::FileHolder;

class FilesTest : public test::HostFixture {
 protected:
  // Gives the host path behind a path on C:. The host file system tells letter case apart, so rel
  // must be spelled exactly as on disk, while the Windows-style calls accept either case.
  fs::path C(const std::string& rel) { return root_ / "drive_c" / rel; }
  void Make(const std::string& rel, const std::string& bytes = "x") { test::WriteFile(C(rel), bytes); }
  // Returns the names in the order the calls deliver them, so callers can check the sorting as
  // well. A failed first call gives an empty list, whatever the reason; tests that care about the
  // reason call FindFirstFile themselves.
  std::vector<std::string> Enumerate(const std::string& pattern) {
    std::vector<std::string> names;
    FindData d;
    HFind h = FindFirstFile(pattern, &d);
    if (h == kInvalidFindHandle) return names;
    do names.push_back(d.fileName);
    while (FindNextFile(h, &d));
    // The loop also ends when a read fails, so the error code is what shows that the listing was
    // complete. It is read before FindClose, which could change it.
    EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorNoMoreFiles));
    FindClose(h);
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(FilesTest, EnumeratesWithDosWildcardsInNameOrder) {
  for (const char* name : {"b.txt", "A.TXT", "c.pdf", "README", "data.tar.gz", "x1.txt", "x22.txt"})
    Make(std::string("dir/") + name);
  fs::create_directories(C("dir/Sub.d"));
  // The table holds the less obvious DOS rules: "*.*" and "readme.*" match README although it has
  // no dot, "?" stands for one character so "x?.txt" takes x1.txt but not x22.txt, and "*.gz"
  // looks at the end of data.tar.gz. Sorting ignores case, which puts A.TXT before b.txt and
  // README after data.tar.gz.
  struct Case {
    const char* pattern;
    Names expected;
  } cases[] = {
      {"C:\\dir\\*.*", {".", "..", "A.TXT", "b.txt", "c.pdf", "data.tar.gz", "README", "Sub.d", "x1.txt", "x22.txt"}},
      {"C:\\dir\\*", {".", "..", "A.TXT", "b.txt", "c.pdf", "data.tar.gz", "README", "Sub.d", "x1.txt", "x22.txt"}},
      {"C:\\dir\\*.txt", {"A.TXT", "b.txt", "x1.txt", "x22.txt"}},
      {"c:\\DIR\\*.TXT", {"A.TXT", "b.txt", "x1.txt", "x22.txt"}},
      {"C:\\dir\\x?.txt", {"x1.txt"}},
      {"C:\\dir\\readme.*", {"README"}},
      {"C:\\dir\\*.gz", {"data.tar.gz"}},
      {"C:\\dir\\sub*.*", {"Sub.d"}},
      {"C:\\dir\\b.TXT", {"b.txt"}},
      {"C:\\dir\\..", {".."}},
  };
  for (const auto& c : cases) EXPECT_EQ(Enumerate(c.pattern), c.expected) << c.pattern;
}

TEST_F(FilesTest, FindReportsMissingFoldersAndNoMatch) {
  fs::create_directories(C("empty"));
  FindData d;
  // A folder that exists but has no match gives "file not found"; a folder that does not exist
  // gives "path not found". Callers can tell the two apart only by this code.
  EXPECT_EQ(FindFirstFile("C:\\empty\\*.txt", &d), kInvalidFindHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorFileNotFound));
  EXPECT_EQ(FindFirstFile("C:\\missing\\*.*", &d), kInvalidFindHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorPathNotFound));
  // A path ending in a backslash names no entry to look for, so it fails even though the folder
  // exists.
  EXPECT_EQ(FindFirstFile("C:\\empty\\", &d), kInvalidFindHandle);
  // The root of a drive has no "." and "..".
  Make("top.txt");
  auto names = Enumerate("C:\\*");
  EXPECT_EQ(std::count(names.begin(), names.end(), "."), 0);
  EXPECT_NE(std::find(names.begin(), names.end(), "top.txt"), names.end());
}

TEST_F(FilesTest, FindDataCarriesAttributesSizeAndTimes) {
  Make("d/f.bin", std::string(1234, 'z'));
  // The first entry is the access time, the second the modification time. They differ so that a
  // mix-up of the two would show.
  struct timespec times[2] = {{1000000000, 0}, {1500000001, 500000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, C("d/f.bin").c_str(), times, 0), 0);
  FindData d;
  HFind h = FindFirstFile("C:\\d\\f.bin", &d);
  ASSERT_NE(h, kInvalidFindHandle);
  FindClose(h);
  EXPECT_EQ(d.fileSize, 1234u);
  EXPECT_EQ(d.attributes, fa::kArchive);
  EXPECT_EQ(FileTimeUnixSeconds(d.lastWriteTime), 1500000001);
  // File times count steps of 100 ns, and half a second is a whole number of them, so the value
  // comes back without rounding.
  EXPECT_EQ(FileTimeNanoseconds(d.lastWriteTime), 500000000);
  EXPECT_EQ(FileTimeUnixSeconds(d.lastAccessTime), 1000000000);
  EXPECT_NE(d.creationTime.value, 0u);
  // File times start in 1601 and Unix time in 1970. The gap is 11644473600 seconds, times 10000000
  // steps per second.
  EXPECT_EQ(UnixTimeToFileTime(0).value, 116444736000000000ull);
}

TEST_F(FilesTest, AttributesLiveInDosAttribAndWriteBits) {
  Make("a.txt");
  fs::create_directories(C("folder"));
  EXPECT_EQ(GetFileAttributes("C:\\a.txt"), fa::kArchive);
  EXPECT_EQ(GetFileAttributes("C:\\folder"), fa::kDirectory);
  EXPECT_EQ(GetFileAttributes("C:\\folder\\"), fa::kDirectory);
  // A trailing backslash asks for a folder: it is accepted after a folder's name and makes a plain
  // file's name invalid.
  EXPECT_EQ(GetFileAttributes("C:\\a.txt\\"), fa::kInvalid);
  EXPECT_EQ(GetFileAttributes("C:\\nothing"), fa::kInvalid);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorFileNotFound));

  ASSERT_TRUE(SetFileAttributes("C:\\A.TXT", fa::kHidden | fa::kSystem | fa::kReadOnly));
  EXPECT_EQ(GetFileAttributes("C:\\a.txt"), fa::kHidden | fa::kSystem | fa::kReadOnly);
  char buf[32] = {};
  // getxattr writes no terminating zero. The zeroed buffer and the size reduced by one leave room
  // for it, so the string comparison below stays within bounds.
  ssize_t n = ::getxattr(C("a.txt").c_str(), "user.DOSATTRIB", buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  // Only hidden (2) and system (4) are in the attribute, giving 6. Read-only is not stored there
  // but shown by the missing write bits, which the mode check below confirms.
  EXPECT_STREQ(buf, "0x6");
  struct stat st;
  ASSERT_EQ(::stat(C("a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);

  ASSERT_TRUE(SetFileAttributes("C:\\a.txt", fa::kNormal));
  // Setting kNormal clears the other marks, so the file now reads as normal and not as kArchive,
  // which a file without a stored attribute reports.
  EXPECT_EQ(GetFileAttributes("C:\\a.txt"), fa::kNormal);
  ASSERT_EQ(::stat(C("a.txt").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  EXPECT_FALSE(SetFileAttributes("C:\\nothing", fa::kHidden));
}

TEST_F(FilesTest, ShareModesDecideWhichOpensMayMeet) {
  Make("s.txt", "data");
  const DWord r = access::kGenericRead, w = access::kGenericWrite, rw = r | w;
  // Two opens can meet when each one's share mode covers the access of the other, so the check
  // runs both ways. With {w, kRead, r, kRead} the first open allows the second to read, but the
  // second does not allow the writing already going on, so it is refused.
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
    HFile first = CreateFile("C:\\s.txt", c.access1, c.share1, disposition::kOpenExisting);
    ASSERT_NE(first, kInvalidFileHandle);
    HFile second = CreateFile("C:\\s.txt", c.access2, c.share2, disposition::kOpenExisting);
    EXPECT_EQ(second != kInvalidFileHandle, c.second)
        << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
    if (second != kInvalidFileHandle) CloseFileHandle(second);
    else EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorSharingViolation));
    // Both handles must be closed before the next row, or the old share modes would decide its
    // outcome too.
    CloseFileHandle(first);
  }
}

TEST_F(FilesTest, AnExclusiveOpenInAnotherProcessIsRespected) {
  Make("held.txt", "data");
  {
    // The holder opens the file with no sharing at all, so every later open that wants data, and
    // every delete, must fail until Release.
    ChildHolder holder("C:\\held.txt", access::kGenericRead | access::kGenericWrite, share::kNone);
    ASSERT_TRUE(holder.Holding());
    EXPECT_EQ(CreateFile("C:\\held.txt", access::kGenericRead, share::kRead | share::kWrite,
                         disposition::kOpenExisting),
              kInvalidFileHandle);
    EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorSharingViolation));
    EXPECT_FALSE(DeleteFile("C:\\held.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorSharingViolation));
    // The question agrees with what DeleteFile just did: locked for deletion means that somebody
    // holds the file without sharing deletion.
    EXPECT_TRUE(IsFileLockedForDelete("C:\\held.txt"));
    holder.Release();
  }
  // Asking for an exclusive open after the release also proves that the failed attempts above left
  // no open of their own behind.
  HFile f = CreateFile("C:\\held.txt", access::kGenericRead, share::kNone, disposition::kOpenExisting);
  EXPECT_NE(f, kInvalidFileHandle);
  CloseFileHandle(f);
  // A holder that shares deletion does not stop a delete.
  ChildHolder sharing("C:\\held.txt", access::kGenericRead, share::kRead | share::kDelete);
  ASSERT_TRUE(sharing.Holding());
  EXPECT_TRUE(DeleteFile("C:\\held.txt"));
}

TEST_F(FilesTest, CreateFileDispositionsAndRefusals) {
  const DWord rw = access::kGenericRead | access::kGenericWrite;
  HFile f = CreateFile("C:\\new.txt", rw, share::kNone, disposition::kCreateNew);
  ASSERT_NE(f, kInvalidFileHandle);
  DWord put = 0;
  ASSERT_TRUE(WriteFile(f, "hello", 5, &put));
  EXPECT_EQ(put, 5u);
  std::int64_t size = 0;
  ASSERT_TRUE(GetFileSizeEx(f, &size));
  EXPECT_EQ(size, 5);
  CloseFileHandle(f);
  // kCreateNew insists on making the file, so the one left by the first step is now a reason to
  // fail.
  EXPECT_EQ(CreateFile("C:\\new.txt", rw, share::kNone, disposition::kCreateNew), kInvalidFileHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorFileExists));
  // The missing folder is reported, not the missing file, although the caller asked only to open
  // the file.
  EXPECT_EQ(CreateFile("C:\\none\\x.txt", rw, share::kNone, disposition::kOpenExisting), kInvalidFileHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorPathNotFound));

  // Reading through a write-only handle and writing through a read-only one fail.
  f = CreateFile("C:\\new.txt", access::kGenericRead, share::kRead, disposition::kOpenExisting);
  char buf[8];
  DWord got = 0;
  ASSERT_TRUE(ReadFile(f, buf, sizeof buf, &got));
  EXPECT_EQ(std::string(buf, got), "hello");
  EXPECT_FALSE(WriteFile(f, "x", 1, &put));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorAccessDenied));
  CloseFileHandle(f);

  // CREATE_ALWAYS truncates, but not a hidden file unless the caller says hidden.
  ASSERT_TRUE(SetFileAttributes("C:\\new.txt", fa::kHidden));
  // The file is hidden but the call passes no attributes, so it is refused. The next call names
  // kHidden, which lets the truncation go ahead and keeps the mark.
  EXPECT_EQ(CreateFile("C:\\new.txt", rw, share::kNone, disposition::kCreateAlways), kInvalidFileHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorAccessDenied));
  f = CreateFile("C:\\new.txt", rw, share::kNone, disposition::kCreateAlways, fa::kHidden);
  ASSERT_NE(f, kInvalidFileHandle);
  CloseFileHandle(f);
  EXPECT_EQ(fs::file_size(C("new.txt")), 0u);
  EXPECT_TRUE(GetFileAttributes("C:\\new.txt") & fa::kHidden);

  // A read-only file opens for reading only, whoever the host user is.
  ASSERT_TRUE(SetFileAttributes("C:\\new.txt", fa::kReadOnly));
  // The refusal must come from the attribute and not from the host's permission check, because
  // root could write the file in spite of its mode bits.
  EXPECT_EQ(CreateFile("C:\\new.txt", rw, share::kRead, disposition::kOpenExisting), kInvalidFileHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorAccessDenied));
  EXPECT_FALSE(DeleteFile("C:\\new.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorAccessDenied));
  fs::create_directories(C("dir"));
  EXPECT_EQ(CreateFile("C:\\dir", access::kGenericRead, share::kRead, disposition::kOpenExisting),
            kInvalidFileHandle);
}

TEST_F(FilesTest, FolderOperations) {
  EXPECT_TRUE(CreateDirectory("C:\\one"));
  EXPECT_FALSE(CreateDirectory("C:\\one"));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorAlreadyExists));
  // Only the last folder of a path is made; a missing parent is an error and is not created on the
  // way.
  EXPECT_FALSE(CreateDirectory("C:\\two\\three"));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorPathNotFound));
  Make("one/f.txt");
  // A folder must be empty before it can go, so the file inside is deleted first. DeleteFile in
  // turn refuses a folder, which keeps the two calls apart.
  EXPECT_FALSE(RemoveDirectory("C:\\one"));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorDirNotEmpty));
  EXPECT_FALSE(DeleteFile("C:\\one"));
  EXPECT_TRUE(DeleteFile("C:\\ONE\\F.TXT"));
  EXPECT_TRUE(RemoveDirectory("C:\\one"));
  EXPECT_FALSE(fs::exists(C("one")));
}

TEST_F(FilesTest, MoveAndCopyFollowWindowsRules) {
  Make("a.txt", "AAA");
  Make("b.txt", "BBB");
  // MoveFile never replaces a target; that takes MoveFileEx with kReplaceExisting.
  EXPECT_FALSE(MoveFile("C:\\a.txt", "C:\\b.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorAlreadyExists));
  EXPECT_TRUE(MoveFileEx("C:\\a.txt", "C:\\b.txt", movefile::kReplaceExisting));
  EXPECT_EQ(test::ReadFile(C("b.txt")), "AAA");
  EXPECT_FALSE(fs::exists(C("a.txt")));
  // A change of letter case is a rename of the same entry.
  EXPECT_TRUE(MoveFile("C:\\b.txt", "C:\\B.TXT"));
  // Both spellings are checked on the host, where they would be two different entries. This shows
  // that the entry was renamed, not found to exist already or copied.
  EXPECT_TRUE(fs::exists(C("B.TXT")));
  EXPECT_FALSE(fs::exists(C("b.txt")));

  ASSERT_TRUE(SetFileAttributes("C:\\B.TXT", fa::kHidden | fa::kArchive));
  struct timespec times[2] = {{1400000000, 0}, {1400000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, C("B.TXT").c_str(), times, 0), 0);
  // The last argument, true, means fail if the target exists. The first copy finds no target; the
  // same call a few lines down finds one and is refused.
  EXPECT_TRUE(CopyFile("C:\\B.TXT", "C:\\copy.txt", true));
  EXPECT_EQ(test::ReadFile(C("copy.txt")), "AAA");
  EXPECT_EQ(GetFileAttributes("C:\\copy.txt"), fa::kHidden | fa::kArchive);
  FileAttributeData data;
  ASSERT_TRUE(GetFileAttributesEx("C:\\copy.txt", &data));
  // A copy keeps the source's write time, so it shows the time set above and not the moment of
  // copying.
  EXPECT_EQ(FileTimeUnixSeconds(data.lastWriteTime), 1400000000);
  EXPECT_FALSE(CopyFile("C:\\B.TXT", "C:\\copy.txt", true));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorFileExists));
  Make("other.txt", "O");
  EXPECT_TRUE(CopyFile("C:\\other.txt", "C:\\copy.txt", false));
  EXPECT_EQ(test::ReadFile(C("copy.txt")), "O");
  EXPECT_FALSE(CopyFile("C:\\missing.txt", "C:\\x.txt", false));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorFileNotFound));
}

TEST_F(FilesTest, EveryoneGrantOpensModeBitsAndInheritsThroughDefaultAcl) {
  fs::create_directories(C("data/sub"));
  Make("data/doc.txt");
  // The modes start without any rights for group and others, so the bits found later can come only
  // from the grant.
  ASSERT_EQ(::chmod(C("data").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(C("data/doc.txt").c_str(), 0600), 0);

  Sid everyone;
  ASSERT_TRUE(AllocateAndInitializeSid(kSecurityWorldAuthority, {kSecurityWorldRid}, &everyone));
  EXPECT_EQ(SidToString(everyone), "S-1-1-0");
  // The order matters: the folder comes first, and its inheritable grant already reaches the file
  // below. In the second round the file therefore has an entry for Everyone before its own grant
  // is set.
  for (const char* path : {"C:\\data", "C:\\data\\doc.txt"}) {
    Acl old;
    ASSERT_EQ(GetNamedSecurityInfo(path, kSeFileObject, kDaclSecurityInformation, &old), win::kErrorSuccess);
    // Nothing for Everyone yet on the folder; the file below already has it,
    // passed on by the folder's inheritable grant as Windows passes it on.
    bool has = false;
    for (const auto& e : old.entries) has = has || e.trustee == everyone;
    EXPECT_EQ(has, std::string(path) != "C:\\data") << path;
    ExplicitAccess ea;
    ea.permissions = access::kGenericAll;
    ea.inheritance = ace::kSubContainersAndObjectsInherit;
    ea.trustee = everyone;
    Acl updated;
    // The new entry is merged into the list just read, so entries of other trustees survive.
    // Setting a list with this entry alone would drop them.
    ASSERT_EQ(SetEntriesInAcl({ea}, old, &updated), win::kErrorSuccess);
    ASSERT_EQ(SetNamedSecurityInfo(path, kSeFileObject, kDaclSecurityInformation, updated),
              win::kErrorSuccess);
  }
  struct stat st;
  ASSERT_EQ(::stat(C("data").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0777u);
  ASSERT_EQ(::stat(C("data/doc.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);  // files gain reading and writing, not running

  // The default ACL is what new entries below the folder take their rights from. The libacl
  // objects are owned by the caller, hence the two acl_free calls after the text has been checked.
  acl_t def = ::acl_get_file(C("data").c_str(), ACL_TYPE_DEFAULT);
  ASSERT_NE(def, nullptr);
  char* text = ::acl_to_any_text(def, nullptr, ',', 0);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find("other::rwx"), std::string::npos) << text;
  ::acl_free(text);
  ::acl_free(def);
  // What is made below now opens to everyone too, whatever the umask.
  mode_t old = ::umask(077);
  test::WriteFile(C("data/new.txt"), "n");
  ::umask(old);
  ASSERT_EQ(::stat(C("data/new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0006, 0006u);

  Acl read;
  ASSERT_EQ(GetNamedSecurityInfo("C:\\data", kSeFileObject, kDaclSecurityInformation, &read), win::kErrorSuccess);
  auto it = std::find_if(read.entries.begin(), read.entries.end(),
                         [&](const AccessEntry& e) { return e.trustee == everyone; });
  ASSERT_NE(it, read.entries.end());
  // The grant asked for kGenericAll, but the list read back holds the concrete file rights that it
  // stands for.
  EXPECT_EQ(it->mask, ace::kFileAllAccess);
  EXPECT_EQ(it->inheritance, ace::kSubContainersAndObjectsInherit);
  Acl dummy;
  EXPECT_EQ(GetNamedSecurityInfo("C:\\missing", kSeFileObject, kDaclSecurityInformation, &dummy),
            win::kErrorFileNotFound);
}

TEST_F(FilesTest, SetEntriesInAclMergesRevokesAndChecksTrustees) {
  Sid everyone{1, {0}};
  Sid owner{3, {0}};
  Acl start{{{true, ace::kFileGenericRead, 0, owner}}};
  ExplicitAccess grant{access::kGenericWrite, ace::kGrantAccess, 0, ace::kTrusteeIsSid, 0, owner};
  ExplicitAccess everyoneRead{access::kGenericRead, ace::kGrantAccess, 0, ace::kTrusteeIsSid, 0, everyone};
  Acl out;
  // The grant to owner meets an entry that is already there, so its rights are added to that
  // entry's mask. Everyone has none yet and gets a new one, which makes two entries in all.
  ASSERT_EQ(SetEntriesInAcl({grant, everyoneRead}, start, &out), win::kErrorSuccess);
  ASSERT_EQ(out.entries.size(), 2u);
  EXPECT_EQ(out.entries[0].mask, ace::kFileGenericRead | ace::kFileGenericWrite);
  ExplicitAccess revoke{0, ace::kRevokeAccess, 0, ace::kTrusteeIsSid, 0, everyone};
  // The old list and the result are the same object here, so the call has to cope with that. A
  // revoke removes the trustee's entry and needs no rights in its own mask.
  ASSERT_EQ(SetEntriesInAcl({revoke}, out, &out), win::kErrorSuccess);
  EXPECT_EQ(out.entries.size(), 1u);
  ExplicitAccess byName = grant;
  byName.trusteeForm = 1;  // TRUSTEE_IS_NAME is not supported here
  EXPECT_EQ(SetEntriesInAcl({byName}, out, &out), win::kErrorInvalidParameter);
}

// --- The shell's file operation

class ShellFileOpTest : public FilesTest {
 protected:
  // Runs one request and returns the shell's result code. An empty vector still becomes a valid
  // empty list, which is how the tests pass "no target". The aborted flag is reported apart from
  // the code, for callers that ask for it.
  int Run(unsigned func, const std::vector<std::string>& from, const std::vector<std::string>& to,
          std::uint16_t flags, bool* aborted = nullptr) {
    ShFileOpStruct op;
    op.func = func;
    op.from = MakeShellPathList(from);
    op.to = MakeShellPathList(to);
    op.flags = flags;
    int rc = SHFileOperation(op);
    if (aborted) *aborted = op.anyOperationsAborted;
    return rc;
  }
  // Shows no progress, asks nothing and reports no error. Tests about questions or error messages
  // must leave out the flag concerned.
  static constexpr std::uint16_t kQuiet = fof::kSilent | fof::kNoConfirmation | fof::kNoErrorUi;
};

TEST_F(ShellFileOpTest, PathListsAreNulSeparatedAndDoubleNulTerminated) {
  // The length is given because the string holds zeros: 'a', 0, 'b', 0 and the closing 0 make 5
  // bytes. Built without a length it would end after "a".
  EXPECT_EQ(MakeShellPathList({"a", "b"}), std::string("a\0b\0\0", 5));
  EXPECT_EQ(SplitShellPathList(std::string("a\0b\0\0", 5)), (Names{"a", "b"}));
  EXPECT_TRUE(SplitShellPathList(MakeShellPathList({})).empty());
  // A plain path without any terminator is still read as a list of one.
  EXPECT_EQ(SplitShellPathList("single"), Names{"single"});
}

TEST_F(ShellFileOpTest, PermanentDeleteRemovesTreesAndSeveralSources) {
  Make("t/a/b/c.txt");
  Make("t/a/d.txt");
  Make("one.txt");
  // A read-only file inside a tree does not stop the shell's delete, whereas DeleteFile refuses
  // such a file.
  ASSERT_TRUE(SetFileAttributes("C:\\t\\a\\d.txt", fa::kReadOnly | fa::kHidden));
  // Starts as true so that the check below proves the operation reported false itself.
  bool aborted = true;
  EXPECT_EQ(Run(fo::kDelete, {"C:\\t", "C:\\one.txt"}, {}, kQuiet, &aborted), 0);
  EXPECT_FALSE(aborted);
  EXPECT_FALSE(fs::exists(C("t")));
  EXPECT_FALSE(fs::exists(C("one.txt")));
  EXPECT_TRUE(ListRecycleBin().empty());
  EXPECT_EQ(Run(fo::kDelete, {"C:\\t"}, {}, kQuiet), win::kErrorFileNotFound);
}

TEST_F(ShellFileOpTest, WildcardsInTheLastComponent) {
  for (const char* n : {"w/a.tmp", "w/b.tmp", "w/keep.txt", "w/d.tmp/inner.txt"}) Make(n);
  // The folder d.tmp matches the pattern too, but kFilesOnly leaves it and its contents alone.
  EXPECT_EQ(Run(fo::kDelete, {"C:\\w\\*.tmp"}, {}, kQuiet | fof::kFilesOnly), 0);
  EXPECT_FALSE(fs::exists(C("w/a.tmp")));
  EXPECT_FALSE(fs::exists(C("w/b.tmp")));
  EXPECT_TRUE(fs::exists(C("w/keep.txt")));
  EXPECT_TRUE(fs::exists(C("w/d.tmp/inner.txt")));  // files only
  // A pattern that matches nothing counts as success, unlike a plain name that is missing, which
  // gives kErrorFileNotFound.
  EXPECT_EQ(Run(fo::kDelete, {"C:\\w\\*.none"}, {}, kQuiet), 0);
}

TEST_F(ShellFileOpTest, AllowUndoMovesIntoTheRecycleBin) {
  Make("docs/letter.txt", "Dear");
  // Both files are called letter.txt, so the bin must store the second under another name and
  // still remember where each came from.
  Make("again/letter.txt", "Second");
  EXPECT_EQ(Run(fo::kDelete, {"C:\\docs\\letter.txt"}, {}, kQuiet | fof::kAllowUndo), 0);
  EXPECT_EQ(Run(fo::kDelete, {"C:\\again\\letter.txt"}, {}, kQuiet | fof::kAllowUndo), 0);
  EXPECT_FALSE(fs::exists(C("docs/letter.txt")));
  auto items = ListRecycleBin();
  ASSERT_EQ(items.size(), 2u);
  // The bin's listing order is not relied on; sorting by original path puts "again" before "docs"
  // for the checks below.
  std::sort(items.begin(), items.end(), [](auto& a, auto& b) { return a.originalPath < b.originalPath; });
  EXPECT_EQ(items[0].originalPath, "C:\\again\\letter.txt");
  EXPECT_EQ(items[1].originalPath, "C:\\docs\\letter.txt");
  EXPECT_EQ(test::ReadFile(items[0].storedPath), "Second");
  EXPECT_EQ(test::ReadFile(items[1].storedPath), "Dear");
  EXPECT_NE(items[0].storedPath, items[1].storedPath);
  // A date and time in the form YYYY-MM-DDThh:mm:ss has 19 characters.
  EXPECT_EQ(items[0].deletionDate.size(), 19u);
  const std::string info = test::ReadFile(RecycleBinFolder() / "info" / (items[1].storedPath.filename().string() + ".trashinfo"));
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=/", 0), 0u) << info;
}

TEST_F(ShellFileOpTest, AFileInUseIsNotDeleted) {
  Make("busy/held.txt");
  ChildHolder holder("C:\\busy\\held.txt", access::kGenericRead, share::kRead);
  ASSERT_TRUE(holder.Holding());
  // The holder shares reading but not deletion. One such file deep in the folder makes the whole
  // request fail, and with kAllowUndo the folder must not end up in the bin either.
  EXPECT_EQ(Run(fo::kDelete, {"C:\\busy"}, {}, kQuiet), win::kErrorSharingViolation);
  EXPECT_EQ(Run(fo::kDelete, {"C:\\busy"}, {}, kQuiet | fof::kAllowUndo), win::kErrorSharingViolation);
  EXPECT_TRUE(fs::exists(C("busy/held.txt")));
  EXPECT_TRUE(ListRecycleBin().empty());
  holder.Release();
  EXPECT_EQ(Run(fo::kDelete, {"C:\\busy"}, {}, kQuiet), 0);
}

TEST_F(ShellFileOpTest, CopyIntoFoldersOntoNamesAndWholeTrees) {
  Make("src/a.txt", "A");
  Make("src/sub/b.txt", "B");
  fs::create_directories(C("dst"));
  // What the target means depends on what exists: dst is a folder, so the file goes into it under
  // its own name. A target that does not exist is taken as the new name, as with renamed.txt, and
  // with tree, which becomes the copy of src itself.
  EXPECT_EQ(Run(fo::kCopy, {"C:\\src\\a.txt"}, {"C:\\dst"}, kQuiet), 0);
  EXPECT_EQ(test::ReadFile(C("dst/a.txt")), "A");
  EXPECT_EQ(Run(fo::kCopy, {"C:\\src\\a.txt"}, {"C:\\dst\\renamed.txt"}, kQuiet), 0);
  EXPECT_EQ(test::ReadFile(C("dst/renamed.txt")), "A");
  EXPECT_EQ(Run(fo::kCopy, {"C:\\src"}, {"C:\\tree"}, kQuiet), 0);
  EXPECT_EQ(test::ReadFile(C("tree/sub/b.txt")), "B");
  // New folders on the way are made.
  EXPECT_EQ(Run(fo::kCopy, {"C:\\src\\a.txt"}, {"C:\\deep\\er\\x.txt"}, kQuiet | fof::kNoConfirmMkDir), 0);
  EXPECT_EQ(test::ReadFile(C("deep/er/x.txt")), "A");
  EXPECT_TRUE(fs::exists(C("src/a.txt")));
  // A folder cannot be copied to a place below itself, as the copy would become part of its own
  // source.
  EXPECT_EQ(Run(fo::kCopy, {"C:\\src"}, {"C:\\src\\sub\\inner"}, kQuiet), de::kDestSubtree);
  EXPECT_EQ(Run(fo::kCopy, {"C:\\src\\a.txt"}, {"C:\\src\\a.txt"}, kQuiet), de::kSameFile);
  // With kRenameOnCollision a copy onto itself is no longer an error: the new file gets " - Copy"
  // before its extension.
  EXPECT_EQ(Run(fo::kCopy, {"C:\\src\\a.txt"}, {"C:\\src\\a.txt"}, kQuiet | fof::kRenameOnCollision), 0);
  EXPECT_EQ(test::ReadFile(C("src/a - Copy.txt")), "A");
}

// The answers Windows gives for odd requests; nothing changes on disk.
TEST_F(ShellFileOpTest, OddRequestsGetWindowsAnswers) {
  Make("odd/a.txt", "A");
  fs::create_directories(C("odd/dir"));
  // Each row is one request with its expected result. The code depends on the operation as well as
  // on the fault: an empty source is "access denied" for delete, copy and move but kManySrc1Dest
  // for rename, and a target equal to the source is kSameFile for a file but kDestSubtree for a
  // folder.
  const struct {
    const char* what;
    unsigned func;
    std::vector<std::string> from, to;
    int result;
  } cases[] = {
      {"delete nothing", fo::kDelete, {}, {}, win::kErrorAccessDenied},
      {"copy nothing", fo::kCopy, {}, {"C:\\odd\\dir"}, win::kErrorAccessDenied},
      {"move nothing", fo::kMove, {}, {"C:\\odd\\dir"}, win::kErrorAccessDenied},
      {"rename nothing", fo::kRename, {}, {"C:\\odd\\b.txt"}, de::kManySrc1Dest},
      {"rename to no name", fo::kRename, {"C:\\odd\\a.txt"}, {}, de::kDiffDir},
      {"delete a missing file", fo::kDelete, {"C:\\odd\\none.txt"}, {}, win::kErrorFileNotFound},
      {"copy a missing file", fo::kCopy, {"C:\\odd\\none.txt"}, {"C:\\odd\\new"}, win::kErrorFileNotFound},
      {"rename a missing file", fo::kRename, {"C:\\odd\\none.txt"}, {"C:\\odd\\n.txt"}, win::kErrorFileNotFound},
      {"copy a file onto itself", fo::kCopy, {"C:\\odd\\a.txt"}, {"C:\\odd\\a.txt"}, de::kSameFile},
      {"move a file onto itself", fo::kMove, {"C:\\odd\\a.txt"}, {"C:\\odd\\a.txt"}, de::kSameFile},
      {"copy a folder onto itself", fo::kCopy, {"C:\\odd\\dir"}, {"C:\\odd\\dir"}, de::kDestSubtree},
      {"move a folder onto itself", fo::kMove, {"C:\\odd\\dir"}, {"C:\\odd\\dir"}, de::kDestSubtree},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.func, c.from, c.to, kQuiet), c.result);
  }
  // The rows share one set of files, so these checks cover all of them at once: the sources are
  // untouched and none of the targets was made.
  EXPECT_EQ(test::ReadFile(C("odd/a.txt")), "A");
  EXPECT_TRUE(fs::is_directory(C("odd/dir")));
  EXPECT_FALSE(fs::exists(C("odd/new")));
  EXPECT_FALSE(fs::exists(C("odd/b.txt")));
}

TEST_F(ShellFileOpTest, CopySecurityUnlessTold) {
  Make("p/secret.txt");
  fs::create_directories(C("q"));
  ASSERT_EQ(::chmod(C("p/secret.txt").c_str(), 0600), 0);
  EXPECT_EQ(Run(fo::kCopy, {"C:\\p\\secret.txt"}, {"C:\\q\\kept.txt"}, kQuiet), 0);
  EXPECT_EQ(fs::status(C("q/kept.txt")).permissions() & fs::perms::all, fs::perms(0600));
  // The umask is fixed because the second copy takes its mode from it: 0666 without 022 gives
  // 0644. The first copy kept the source's 0600.
  mode_t old = ::umask(022);
  EXPECT_EQ(Run(fo::kCopy, {"C:\\p\\secret.txt"}, {"C:\\q\\inherited.txt"}, kQuiet | fof::kNoCopySecurityAttribs), 0);
  ::umask(old);
  EXPECT_EQ(fs::status(C("q/inherited.txt")).permissions() & fs::perms::all, fs::perms(0644));
}

TEST_F(ShellFileOpTest, MoveMergesFoldersAndRenameStaysInItsFolder) {
  Make("from/a.txt", "A");
  Make("from/sub/b.txt", "B");
  Make("to/from/old.txt", "O");
  // The target folder exists, so the source goes in as to/from. That folder exists as well, so the
  // two are merged and old.txt stays beside the files that were moved in.
  EXPECT_EQ(Run(fo::kMove, {"C:\\from"}, {"C:\\to"}, kQuiet), 0);
  EXPECT_FALSE(fs::exists(C("from")));
  EXPECT_EQ(test::ReadFile(C("to/from/a.txt")), "A");
  EXPECT_EQ(test::ReadFile(C("to/from/sub/b.txt")), "B");
  EXPECT_EQ(test::ReadFile(C("to/from/old.txt")), "O");

  EXPECT_EQ(Run(fo::kRename, {"C:\\to\\from\\a.txt"}, {"C:\\to\\from\\z.txt"}, kQuiet), 0);
  EXPECT_EQ(test::ReadFile(C("to/from/z.txt")), "A");
  // A rename may change only the last part of the path; another folder gives kDiffDir. It does not
  // replace an existing file either, as the next call shows.
  EXPECT_EQ(Run(fo::kRename, {"C:\\to\\from\\z.txt"}, {"C:\\elsewhere\\z.txt"}, kQuiet), de::kDiffDir);
  EXPECT_EQ(Run(fo::kRename, {"C:\\to\\from\\z.txt"}, {"C:\\to\\from\\old.txt"}, kQuiet),
            win::kErrorAlreadyExists);
}

TEST_F(ShellFileOpTest, ConfirmationFollowsTheScriptAndErrorsShowUnlessSuppressed) {
  Make("c/a.txt");
  Make("c/b.txt");
  // The log may hold messages from earlier work, and the counts below need it to start empty.
  ClearMessageLog();
  ::setenv("QB_SHELL_CONFIRM", "no", 1);
  bool aborted = false;
  // kNoConfirmation is left out so that the question is asked; the scripted "no" cancels the
  // request and sets the aborted flag.
  EXPECT_EQ(Run(fo::kDelete, {"C:\\c\\a.txt"}, {}, fof::kSilent | fof::kNoErrorUi, &aborted),
            win::kErrorCancelled);
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(fs::exists(C("c/a.txt")));
  // The script is used up: the next question is answered Yes.
  EXPECT_EQ(Run(fo::kDelete, {"C:\\c\\a.txt"}, {}, fof::kSilent | fof::kNoErrorUi, &aborted), 0);
  EXPECT_FALSE(aborted);
  EXPECT_FALSE(fs::exists(C("c/a.txt")));
  ::unsetenv("QB_SHELL_CONFIRM");
  // The log is still empty, so neither the question nor its answer counts as a message.
  EXPECT_TRUE(ReadMessageLog().empty());

  // This time questions are off but kNoErrorUi is missing, so the failure is logged as a message
  // that names the path.
  EXPECT_EQ(Run(fo::kDelete, {"C:\\c\\missing.txt"}, {}, fof::kSilent | fof::kNoConfirmation),
            win::kErrorFileNotFound);
  auto log = ReadMessageLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].caption, "Error Deleting File or Folder");
  EXPECT_NE(log[0].text.find("C:\\c\\missing.txt"), std::string::npos);
  EXPECT_EQ(Run(fo::kDelete, {"C:\\c\\missing.txt"}, {}, kQuiet), win::kErrorFileNotFound);
  // The same failure with kQuiet returns the same code but adds no message, so the count stays at
  // one.
  EXPECT_EQ(ReadMessageLog().size(), 1u);
}

TEST_F(ShellFileOpTest, EveryRequestIsLogged) {
  Make("l/a.txt");
  ClearShellFileOpLog();
  Run(fo::kCopy, {"C:\\l\\a.txt"}, {"C:\\l\\b.txt"}, 0x0614);
  // The second request has two sources yet makes a single log entry, with its paths in the order
  // given. The flags are logged as they were passed: 0x0240 together with kNoConfirmation reads
  // back as 0x0250.
  Run(fo::kDelete, {"C:\\l\\a.txt", "C:\\l\\b.txt"}, {}, 0x0240 | fof::kNoConfirmation);
  auto log = ReadShellFileOpLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].func, fo::kCopy);
  EXPECT_EQ(log[0].flags, 0x0614);
  EXPECT_EQ(log[0].from, Names{"C:\\l\\a.txt"});
  EXPECT_EQ(log[0].to, Names{"C:\\l\\b.txt"});
  EXPECT_EQ(log[0].result, 0);
  EXPECT_EQ(log[1].func, fo::kDelete);
  EXPECT_EQ(log[1].flags, 0x0250);
  EXPECT_EQ(log[1].from, (Names{"C:\\l\\a.txt", "C:\\l\\b.txt"}));
  EXPECT_TRUE(log[1].to.empty());
}

}  // namespace
}  // namespace qb::platform
