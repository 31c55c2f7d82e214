// Shell file operations with the suite's option sets, and removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "file_setup.h"
#include "files_test_holder.h"
#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/files.h"
#include "platform/shell_file_op.h"
#include "utils/files.h"

namespace qb::utils {
namespace {

namespace fs = std::filesystem;
namespace pf = qb::platform;

// A fixed path of the test machine (on its own fresh C:\).
std::string W(const std::string& windowsPath) { return test::TestPath(windowsPath); }

// "dir/name" below C:\ as a Windows path.
std::string OnC(std::string rel) {
  std::replace(rel.begin(), rel.end(), '/', '\\');
  return W("C:\\" + rel);
}

class ShellOpsTest : public test::HostFixture {
 protected:
  fs::path C(const std::string& rel) { return test::FsPath(OnC(rel)); }
  void Make(const std::string& rel, const std::string& bytes = "x") { test::WriteFile(C(rel), bytes); }
  pf::ShellFileOpRecord LastRequest() {
    auto log = pf::ReadShellFileOpLog();
    // ASSERT can't be used in a function that returns a value, so an empty log is recorded as a
    // failure and a blank record is returned instead of calling back() on an empty vector.
    EXPECT_FALSE(log.empty());
    return log.empty() ? pf::ShellFileOpRecord{} : log.back();
  }
  void Age(const std::string& rel, double days) {
    // Fractions of a day count: 1.5 days is 129600 seconds before now.
    const std::int64_t t = ::time(nullptr) - static_cast<std::int64_t>(days * 86400);
    ASSERT_TRUE(test::SetLastWriteTime(OnC(rel), t)) << rel;
  }
};

TEST_F(ShellOpsTest, DeleteItemOptionFlags) {
  // The flags can be read off the rows bit by bit. 0x0200 is in each row; hiding errors adds
  // 0x0400, hiding progress 0x0004, a delete that isn't permanent 0x0040, and no confirmation
  // 0x0010. The first row is thus 0x0200 + 0x0400 + 0x0004 + 0x0010 = 0x0614.
  struct Case {
    bool showErrors, showProgress, permanent, confirm;
    std::uint16_t flags;
  } cases[] = {
      {false, false, true, false, 0x0614},  // the uninstall's delete
      {true, true, false, true, 0x0240},
      {true, false, true, true, 0x0204},
      {false, true, false, false, 0x0650},
      {true, true, true, false, 0x0210},
  };
  for (const auto& c : cases) {
    // Each pass deletes the file, so it has to be made again for the next row.
    Make("victim.txt");
    DeleteItem(W("C:\\victim.txt"), c.showErrors, c.showProgress, c.permanent, c.confirm);
    const auto r = LastRequest();
    EXPECT_EQ(r.func, pf::fo::kDelete);
    EXPECT_EQ(r.flags, c.flags) << std::hex << c.flags;
    EXPECT_EQ(r.from, std::vector<std::string>{W("C:\\victim.txt")});
    EXPECT_FALSE(fs::exists(C("victim.txt")));
  }
}

TEST_F(ShellOpsTest, CopyAndMoveOptionFlags) {
  Make("src/a.txt", "A");
  // The three options are switched together, so the rows pin only their sum. With all three on a
  // copy has 0x0240; switching them off adds 0x0414, giving 0x0654. A move adds 0x0800 to either
  // value.
  struct Case {
    bool move, showErrors, showProgress, confirm;
    std::uint16_t flags;
  } cases[] = {
      {false, false, false, false, 0x0654},
      {false, true, true, true, 0x0240},
      {true, false, false, false, 0x0E54},
      {true, true, true, true, 0x0A40},
  };
  for (const auto& c : cases) {
    const std::string from = W("C:\\src\\a.txt"), to = W("C:\\dst\\a.txt");
    const bool ok = c.move ? MoveItem(from, to, c.showErrors, c.showProgress, c.confirm)
                           : CopyItem(from, to, c.showErrors, c.showProgress, c.confirm);
    EXPECT_TRUE(ok);
    const auto r = LastRequest();
    EXPECT_EQ(r.func, c.move ? pf::fo::kMove : pf::fo::kCopy);
    EXPECT_EQ(r.flags, c.flags) << std::hex << c.flags;
    EXPECT_EQ(test::ReadFile(C("dst/a.txt")), "A");
    // The next row needs its source back. Copies leave dst/a.txt in place, so the second copy and
    // the first move also cover a target that already exists.
    if (c.move) fs::rename(C("dst/a.txt"), C("src/a.txt"));
  }
}

TEST_F(ShellOpsTest, OneTrailingBackslashGoesExceptForCopies) {
  Make("tree/a.txt");
  // The steps form a chain: tree is copied to copy, copy is moved to moved, and moved is deleted.
  // Reordering them would leave a step without its source. The copy leaves tree in place for the
  // rename at the end.
  EXPECT_TRUE(CopyItem(W("C:\\tree\\"), W("C:\\copy"), false, false, false));
  EXPECT_EQ(LastRequest().from, std::vector<std::string>{W("C:\\tree\\")});
  EXPECT_TRUE(fs::exists(C("copy/a.txt")));
  EXPECT_TRUE(MoveItem(W("C:\\copy\\"), W("C:\\moved"), false, false, false));
  EXPECT_EQ(LastRequest().from, std::vector<std::string>{W("C:\\copy")});
  EXPECT_TRUE(DeleteItem(W("C:\\moved\\"), false, false, true, false));
  EXPECT_EQ(LastRequest().from, std::vector<std::string>{W("C:\\moved")});
  EXPECT_FALSE(fs::exists(C("moved")));
  EXPECT_TRUE(ShellFileOperation(W("C:\\tree\\a.txt"), W("C:\\tree\\b.txt"), kFofNoErrorUi, kFoRename));
  EXPECT_TRUE(fs::exists(C("tree/b.txt")));
}

TEST_F(ShellOpsTest, DeleteToTheRecycleBinUnlessPermanent) {
  Make("docs/keep.txt", "K");
  Make("docs/gone.txt", "G");
  EXPECT_TRUE(DeleteItem(W("C:\\docs\\keep.txt"), false, false, false, false));
  EXPECT_TRUE(DeleteItem(W("C:\\docs\\gone.txt"), false, false, true, false));
  const auto bin = pf::ListRecycleBin();
  // Only the file deleted without the permanent option reaches the bin; the other leaves no entry.
  ASSERT_EQ(bin.size(), 1u);
  EXPECT_EQ(bin[0].originalPath, W("C:\\docs\\keep.txt"));
  EXPECT_EQ(test::ReadFile(bin[0].storedPath), "K");
  // Deleting a file that doesn't exist is a failure here, whereas RemoveItem counts it as success.
  EXPECT_FALSE(DeleteItem(W("C:\\docs\\none.txt"), false, false, true, false));
  // A refused confirmation is an aborted operation.
  Make("docs/asked.txt");
  // The variable answers the confirmation in place of a user. It is cleared right after the call
  // because the environment lasts as long as the process, and EXPECT lets that line run even if
  // the check fails.
  qb::test::SetEnv("QB_SHELL_CONFIRM", "no");
  EXPECT_FALSE(DeleteItem(W("C:\\docs\\asked.txt"), false, false, true, true));
  qb::test::UnsetEnv("QB_SHELL_CONFIRM");
  EXPECT_TRUE(fs::exists(C("docs/asked.txt")));
}

TEST_F(ShellOpsTest, RemoveItemTellsWhetherThePathIsGone) {
  Make("r/file.txt");
  Make("r/tree/deep/f.txt");
  EXPECT_FALSE(RemoveItem("", true));
  EXPECT_FALSE(RemoveItem("   ", true));
  // The result tells whether the path is gone, so one that was never there gives true. Blank paths
  // are refused before that rule applies.
  EXPECT_TRUE(RemoveItem(W("C:\\r\\none.txt"), true));
  EXPECT_TRUE(RemoveItem(W("C:\\r\\file.txt"), true));
  EXPECT_FALSE(fs::exists(C("r/file.txt")));
  EXPECT_TRUE(RemoveItem(W("C:\\r\\tree"), false));
  EXPECT_FALSE(fs::exists(C("r/tree")));
  // Only the tree, removed with false as the second argument, went to the bin, and it counts as
  // one entry for the whole folder.
  EXPECT_EQ(pf::ListRecycleBin().size(), 1u);

  Make("r/held.txt");
  // The holder shares reading but not deletion, so Windows sharing rules refuse the delete for as
  // long as it lives.
  test::FileHolder holder(W("C:\\r\\held.txt"), pf::access::kGenericRead, pf::share::kRead);
  ASSERT_TRUE(holder.Holding());
  EXPECT_FALSE(RemoveItem(W("C:\\r\\held.txt"), true));
  // A negative retry count must still come back with false while the file is there.
  EXPECT_FALSE(RemoveItemWithRetries(W("C:\\r\\held.txt"), -1, true));
  EXPECT_TRUE(fs::exists(C("r/held.txt")));
}

TEST_F(ShellOpsTest, RemoveItemWithRetriesOutwaitsAShortHolder) {
  Make("log.txt");
  // The last argument makes the holder let go by itself. The three retries below have to wait
  // longer than this hold, so the two numbers must be changed together.
  test::FileHolder holder(W("C:\\log.txt"), pf::access::kGenericRead | pf::access::kGenericWrite,
                          pf::share::kRead, 1200);
  ASSERT_TRUE(holder.Holding());
  EXPECT_TRUE(RemoveItemWithRetries(W("C:\\log.txt"), 3, true));
  EXPECT_FALSE(fs::exists(C("log.txt")));
}

TEST_F(ShellOpsTest, DeleteOldFilesCountsWhatWentAway) {
  for (const char* f : {"o/new.log", "o/day.log", "o/old.log", "o/older.log", "o/old.txt", "o/hidden.log"}) Make(f);
  Age("o/day.log", 1.5);
  Age("o/old.log", 2.5);
  Age("o/older.log", 30);
  Age("o/old.txt", 30);
  // Old enough and with the right extension, so only its hidden attribute can save it.
  Age("o/hidden.log", 30);
  ASSERT_TRUE(HideFile(W("C:\\o\\hidden.log")));
  // With a limit of 1, the file aged 1.5 days stays and the one aged 2.5 goes. That fits a
  // comparison of whole days, 1 and 2, where only 2 exceeds the limit.
  EXPECT_EQ(DeleteOldFiles(W("C:\\o"), "log", 0), 2);  // 0 days count as 1
  EXPECT_TRUE(fs::exists(C("o/new.log")));
  EXPECT_TRUE(fs::exists(C("o/day.log")));
  EXPECT_FALSE(fs::exists(C("o/old.log")));
  EXPECT_FALSE(fs::exists(C("o/older.log")));
  EXPECT_TRUE(fs::exists(C("o/old.txt")));
  EXPECT_TRUE(fs::exists(C("o/hidden.log")));
  EXPECT_EQ(DeleteOldFiles(W("C:\\none"), "log", 1), 0);
  // A file that cannot go is not counted.
  Age("o/old.txt", 30);
  test::FileHolder holder(W("C:\\o\\old.txt"), pf::access::kGenericRead, pf::share::kRead);
  ASSERT_TRUE(holder.Holding());
  EXPECT_EQ(DeleteOldFiles(W("C:\\o"), "txt", 5), 0);
}

TEST_F(ShellOpsTest, DeleteFilesInFolderReportsAFileThatStays) {
  for (const char* f : {"d/a.tmp", "d/b.tmp", "d/c.txt", "d/sub/e.tmp"}) Make(f);
  EXPECT_TRUE(DeleteFilesInFolder(W("C:\\d"), "tmp"));
  EXPECT_FALSE(fs::exists(C("d/a.tmp")));
  EXPECT_FALSE(fs::exists(C("d/b.tmp")));
  EXPECT_TRUE(fs::exists(C("d/c.txt")));
  // The sweep doesn't go down into sub-folders.
  EXPECT_TRUE(fs::exists(C("d/sub/e.tmp")));
  Make("d/x.tmp");
  Make("d/y.tmp");
  test::FileHolder holder(W("C:\\d\\x.tmp"), pf::access::kGenericRead, pf::share::kRead);
  ASSERT_TRUE(holder.Holding());
  EXPECT_FALSE(DeleteFilesInFolder(W("C:\\d"), "tmp"));
  EXPECT_FALSE(fs::exists(C("d/y.tmp")));  // the loop went on
  // A missing folder has no file that could stay, so it counts as success.
  EXPECT_TRUE(DeleteFilesInFolder(W("C:\\none"), "tmp"));
}

TEST_F(ShellOpsTest, CanWriteToFolderLeavesNothingBehind) {
  fs::create_directories(C("w"));
  EXPECT_TRUE(CanWriteToFolder(W("C:\\w")));
  EXPECT_TRUE(CanWriteToFolder(W("C:\\w\\")));
  EXPECT_TRUE(fs::is_empty(C("w")));
  // The last entry comes from the call with the trailing backslash, and its path shows a single
  // separator before the file name. The flags are those of a silent, permanent delete, so the test
  // file doesn't end up in the recycle bin.
  const auto log = pf::ReadShellFileOpLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().from, std::vector<std::string>{W("C:\\w\\CanAccess.txt")});
  EXPECT_EQ(log.back().flags, 0x0614);
  EXPECT_FALSE(CanWriteToFolder(W("C:\\missing")));
  EXPECT_FALSE(CanWriteToFolder(""));
}

// Another computer testing the same share holds the test file for a moment:
// the folder is still writable. One that keeps it open makes the test fail
// without taking the file from it.
TEST_F(ShellOpsTest, CanWriteToFolderWaitsForAnotherComputersTest) {
  fs::create_directories(C("w"));
  Make("w/CanAccess.txt", "Test\r\n");
  {
    // With no sharing at all, another open of the file fails until the holder lets go. The inner
    // block destroys this holder before the same file is made and held again.
    test::FileHolder brief(W("C:\\w\\CanAccess.txt"), pf::access::kGenericRead | pf::access::kGenericWrite,
                           pf::share::kNone, 100);
    ASSERT_TRUE(brief.Holding());
    EXPECT_TRUE(CanWriteToFolder(W("C:\\w")));
  }
  EXPECT_TRUE(fs::is_empty(C("w")));
  // The successful check above removed the file, so the second holder needs a new one to open.
  Make("w/CanAccess.txt", "Test\r\n");
  test::FileHolder lasting(W("C:\\w\\CanAccess.txt"), pf::access::kGenericRead | pf::access::kGenericWrite,
                           pf::share::kNone);
  ASSERT_TRUE(lasting.Holding());
  EXPECT_FALSE(CanWriteToFolder(W("C:\\w")));
  EXPECT_TRUE(fs::exists(C("w/CanAccess.txt")));
}

}  // namespace
}  // namespace qb::utils
