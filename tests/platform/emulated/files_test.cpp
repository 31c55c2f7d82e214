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
#include <map>

#include "../../utils/files_test_holder.h"
#include "../contract/files_test_util.h"
#include "host_fixture.h"
#include "platform/durable_file.h"
#include "platform/emulated/flushes.h"
#include "platform/files.h"
#include "platform/emulated/host.h"
#include "platform/shell_file_op.h"
#include "platform/ui.h"
#include "small_disk.h"

namespace qb::platform {
namespace {

namespace fs = std::filesystem;

using namespace files_test;
using ChildHolder = test::FileHolder;

// The root of a drive has no "." and "..".
TEST_F(FilesTest, TheDriveRootHasNoDotEntries) {
  Make("top.txt");
  auto names = Enumerate("C:\\*");
  EXPECT_EQ(std::count(names.begin(), names.end(), "."), 0);
  EXPECT_NE(std::find(names.begin(), names.end(), "top.txt"), names.end());
  // A path that resolves to the root names no entry either.
  fs::create_directories(C("dir"));
  FindData d;
  for (const char* pattern : {"C:\\dir\\..", "C:\\.", "C:\\dir\\..\\."}) {
    EXPECT_EQ(FindFirstFile(pattern, &d), kInvalidFindHandle) << pattern;
    EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorFileNotFound)) << pattern;
  }
}

TEST_F(FilesTest, FindDataCarriesAttributesSizeAndTimes) {
  Make("d/f.bin", std::string(1234, 'z'));
  struct timespec times[2] = {{1000000000, 0}, {1500000001, 500000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, C("d/f.bin").c_str(), times, 0), 0);
  FindData d;
  HFind h = FindFirstFile("C:\\d\\f.bin", &d);
  ASSERT_NE(h, kInvalidFindHandle);
  FindClose(h);
  EXPECT_EQ(d.fileSize, 1234u);
  EXPECT_EQ(d.attributes, fa::kArchive);
  EXPECT_EQ(FileTimeUnixSeconds(d.lastWriteTime), 1500000001);
  EXPECT_EQ(FileTimeNanoseconds(d.lastWriteTime), 500000000);
  EXPECT_EQ(FileTimeUnixSeconds(d.lastAccessTime), 1000000000);
  EXPECT_NE(d.creationTime.value, 0u);
  EXPECT_EQ(UnixTimeToFileTime(0).value, 116444736000000000ull);
}

// Links are what they lead to in every detail, a dangling one is itself;
// an entry that vanished between the walk and its report is left out.
TEST_F(FilesTest, ASearchForLessDetailFollowsLinksAsAFullOneDoes) {
  Make("d/target.txt");
  fs::create_directories(C("d/Folder"));
  fs::create_symlink(C("d/Folder"), C("d/to-folder"));
  fs::create_symlink(C("d/target.txt"), C("d/to-file"));
  fs::create_symlink(C("d/nowhere"), C("d/dangling"));
  const auto attributesOf = [](FindDetail detail) {
    std::map<std::string, DWord> seen;
    FindData d;
    HFind h = FindFirstFileEx("C:\\d\\*", detail, &d);
    if (h == kInvalidFindHandle) return seen;
    do seen[d.fileName] = d.attributes & (fa::kDirectory | fa::kReparsePoint | fa::kHidden);
    while (FindNextFile(h, &d));
    FindClose(h);
    return seen;
  };
  const std::map<std::string, DWord> full = attributesOf(FindDetail::kFull);
  EXPECT_EQ(full.at("to-folder"), fa::kDirectory);
  EXPECT_EQ(full.at("to-file"), 0u);
  EXPECT_EQ(full.at("dangling"), fa::kReparsePoint);
  EXPECT_EQ(attributesOf(FindDetail::kKind), full);
  std::map<std::string, DWord> folders;
  for (const auto& [name, attributes] : full) folders[name] = attributes & fa::kDirectory;
  std::map<std::string, DWord> names = attributesOf(FindDetail::kNames);
  for (auto& [name, attributes] : names) attributes &= fa::kDirectory;
  EXPECT_EQ(names, folders);

  // The kind's look at each entry finds one that went meanwhile.
  Make("v/stays.txt");
  Make("v/goes.txt");
  FindData d;
  HFind h = FindFirstFileEx("C:\\v\\*.txt", FindDetail::kKind, &d);
  ASSERT_NE(h, kInvalidFindHandle);
  EXPECT_EQ(d.fileName, "goes.txt");
  fs::remove(C("v/stays.txt"));
  EXPECT_FALSE(FindNextFile(h, &d));
  EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorNoMoreFiles));
  FindClose(h);
}

TEST_F(FilesTest, AttributesLiveInDosAttribAndWriteBits) {
  Make("a.txt");
  ASSERT_TRUE(SetFileAttributes("C:\\A.TXT", fa::kHidden | fa::kSystem | fa::kReadOnly));
  char buf[32] = {};
  ssize_t n = ::getxattr(C("a.txt").c_str(), "user.DOSATTRIB", buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  EXPECT_STREQ(buf, "0x6");
  struct stat st;
  ASSERT_EQ(::stat(C("a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);

  ASSERT_TRUE(SetFileAttributes("C:\\a.txt", fa::kNormal));
  ASSERT_EQ(::stat(C("a.txt").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
}

TEST_F(FilesTest, EveryoneGrantOpensModeBitsAndInheritsThroughDefaultAcl) {
  fs::create_directories(C("data/sub"));
  Make("data/doc.txt");
  ASSERT_EQ(::chmod(C("data").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(C("data/doc.txt").c_str(), 0600), 0);

  Sid everyone;
  ASSERT_TRUE(AllocateAndInitializeSid(kSecurityWorldAuthority, {kSecurityWorldRid}, &everyone));
  EXPECT_EQ(SidToString(everyone), "S-1-1-0");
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
    ASSERT_EQ(SetEntriesInAcl({ea}, old, &updated), win::kErrorSuccess);
    ASSERT_EQ(SetNamedSecurityInfo(path, kSeFileObject, kDaclSecurityInformation, updated),
              win::kErrorSuccess);
  }
  struct stat st;
  ASSERT_EQ(::stat(C("data").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0777u);
  ASSERT_EQ(::stat(C("data/doc.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);  // files gain reading and writing, not running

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
  EXPECT_EQ(it->mask, ace::kFileAllAccess);
  EXPECT_EQ(it->inheritance, ace::kSubContainersAndObjectsInherit);
  Acl dummy;
  EXPECT_EQ(GetNamedSecurityInfo("C:\\missing", kSeFileObject, kDaclSecurityInformation, &dummy),
            win::kErrorFileNotFound);
}

// --- The shell's file operation

// Only an operation told to allow undo fills the Recycle Bin.
TEST_F(ShellFileOpTest, TheRecycleBinStaysEmptyWithoutAllowUndo) {
  Make("t/a/b/c.txt");
  Make("one.txt");
  EXPECT_EQ(Run(fo::kDelete, {"C:\\t", "C:\\one.txt"}, {}, kQuiet), 0);
  EXPECT_TRUE(ListRecycleBin().empty());
  Make("busy/held.txt");
  ChildHolder holder("C:\\busy\\held.txt", access::kGenericRead, share::kRead);
  ASSERT_TRUE(holder.Holding());
  EXPECT_EQ(Run(fo::kDelete, {"C:\\busy"}, {}, kQuiet | fof::kAllowUndo), win::kErrorSharingViolation);
  EXPECT_TRUE(ListRecycleBin().empty());
}

TEST_F(ShellFileOpTest, AllowUndoMovesIntoTheRecycleBin) {
  Make("docs/letter.txt", "Dear");
  Make("again/letter.txt", "Second");
  EXPECT_EQ(Run(fo::kDelete, {"C:\\docs\\letter.txt"}, {}, kQuiet | fof::kAllowUndo), 0);
  EXPECT_EQ(Run(fo::kDelete, {"C:\\again\\letter.txt"}, {}, kQuiet | fof::kAllowUndo), 0);
  EXPECT_FALSE(fs::exists(C("docs/letter.txt")));
  auto items = ListRecycleBin();
  ASSERT_EQ(items.size(), 2u);
  std::sort(items.begin(), items.end(), [](auto& a, auto& b) { return a.originalPath < b.originalPath; });
  EXPECT_EQ(items[0].originalPath, "C:\\again\\letter.txt");
  EXPECT_EQ(items[1].originalPath, "C:\\docs\\letter.txt");
  EXPECT_EQ(test::ReadFile(items[0].storedPath), "Second");
  EXPECT_EQ(test::ReadFile(items[1].storedPath), "Dear");
  EXPECT_NE(items[0].storedPath, items[1].storedPath);
  EXPECT_EQ(items[0].deletionDate.size(), 19u);
  const std::string info = test::ReadFile(RecycleBinFolder() / "info" / (items[1].storedPath.filename().string() + ".trashinfo"));
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=/", 0), 0u) << info;
}

TEST_F(ShellFileOpTest, CopySecurityUnlessTold) {
  Make("p/secret.txt");
  fs::create_directories(C("q"));
  ASSERT_EQ(::chmod(C("p/secret.txt").c_str(), 0600), 0);
  EXPECT_EQ(Run(fo::kCopy, {"C:\\p\\secret.txt"}, {"C:\\q\\kept.txt"}, kQuiet), 0);
  EXPECT_EQ(fs::status(C("q/kept.txt")).permissions() & fs::perms::all, fs::perms(0600));
  mode_t old = ::umask(022);
  EXPECT_EQ(Run(fo::kCopy, {"C:\\p\\secret.txt"}, {"C:\\q\\inherited.txt"}, kQuiet | fof::kNoCopySecurityAttribs), 0);
  ::umask(old);
  EXPECT_EQ(fs::status(C("q/inherited.txt")).permissions() & fs::perms::all, fs::perms(0644));
}

TEST_F(ShellFileOpTest, ConfirmationFollowsTheScriptAndErrorsShowUnlessSuppressed) {
  Make("c/a.txt");
  Make("c/b.txt");
  ClearMessageLog();
  ::setenv("QB_SHELL_CONFIRM", "no", 1);
  bool aborted = false;
  EXPECT_EQ(Run(fo::kDelete, {"C:\\c\\a.txt"}, {}, fof::kSilent | fof::kNoErrorUi, &aborted),
            win::kErrorCancelled);
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(fs::exists(C("c/a.txt")));
  // The script is used up: the next question is answered Yes.
  EXPECT_EQ(Run(fo::kDelete, {"C:\\c\\a.txt"}, {}, fof::kSilent | fof::kNoErrorUi, &aborted), 0);
  EXPECT_FALSE(aborted);
  EXPECT_FALSE(fs::exists(C("c/a.txt")));
  ::unsetenv("QB_SHELL_CONFIRM");
  EXPECT_TRUE(ReadMessageLog().empty());

  EXPECT_EQ(Run(fo::kDelete, {"C:\\c\\missing.txt"}, {}, fof::kSilent | fof::kNoConfirmation),
            win::kErrorFileNotFound);
  auto log = ReadMessageLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].caption, "Error Deleting File or Folder");
  EXPECT_NE(log[0].text.find("C:\\c\\missing.txt"), std::string::npos);
  EXPECT_EQ(Run(fo::kDelete, {"C:\\c\\missing.txt"}, {}, kQuiet), win::kErrorFileNotFound);
  EXPECT_EQ(ReadMessageLog().size(), 1u);
}

TEST_F(ShellFileOpTest, EveryRequestIsLogged) {
  Make("l/a.txt");
  ClearShellFileOpLog();
  Run(fo::kCopy, {"C:\\l\\a.txt"}, {"C:\\l\\b.txt"}, 0x0614);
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

// One flush of the data, one of the folder after the move: the write is on
// disk when the call returns.
TEST_F(FilesTest, ADurableWriteFlushesTheFileAndThenItsFolder) {
  fs::create_directories(C("d"));
  for (const DurableWrite mode : {DurableWrite::kCreateNew, DurableWrite::kReplace}) {
    const FlushCounts before = HostFlushCounts();
    ASSERT_TRUE(WriteFileDurably("C:\\d\\a.txt", "bytes", mode));
    const FlushCounts after = HostFlushCounts();
    EXPECT_EQ(after.files - before.files, 1u);
    EXPECT_EQ(after.folders - before.folders, 1u);
  }
  // A plain move flushes nothing.
  const FlushCounts before = HostFlushCounts();
  ASSERT_TRUE(MoveFileEx("C:\\d\\a.txt", "C:\\d\\b.txt", 0));
  EXPECT_EQ(HostFlushCounts().folders, before.folders);
}

// A full disk (a small tmpfs, filled): the write fails with Windows' code,
// the old file stays whole and no temporary file is left.
TEST_F(FilesTest, ADurableWriteOnAFullDiskLeavesTheOldFileWhole) {
  test::SmallDisk disk(256 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const std::string folder = ToWindowsPath(disk.Path());
  const std::string target = folder + "\\data.txt";
  const std::string old(3000, 'o');
  ASSERT_TRUE(WriteFileDurably(target, old));
  ASSERT_TRUE(disk.Fill());
  for (const DurableWrite mode : {DurableWrite::kReplace, DurableWrite::kCreateNew}) {
    const std::string path = mode == DurableWrite::kReplace ? target : folder + "\\new.txt";
    SetLastError(0);
    EXPECT_FALSE(WriteFileDurably(path, std::string(20000, 'n'), mode));
    EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorDiskFull));
  }
  EXPECT_EQ(test::ReadFile(disk.Path() / "data.txt"), old);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(disk.Path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"data.txt", "filler"}));
  disk.Free();
  EXPECT_TRUE(WriteFileDurably(target, "fits again"));
}

}  // namespace
}  // namespace qb::platform
