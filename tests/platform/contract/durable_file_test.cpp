#include "platform/durable_file.h"

#include <gtest/gtest.h>

#include <chrono>

#include "../../utils/files_test_holder.h"
#include "files_test_util.h"
#include "platform/files.h"

namespace qb::platform {
namespace {

namespace fs = std::filesystem;
using namespace files_test;
using ChildHolder = test::FileHolder;

std::string W(std::string_view windowsPath) { return test::TestPath(windowsPath); }

class DurableFileTest : public FilesTest {
 protected:
  // The folder's names, "." and ".." left out.
  Names Folder(const std::string& windowsFolder) {
    Names names;
    for (const auto& name : Enumerate(windowsFolder + "\\*.*"))
      if (name != "." && name != "..") names.push_back(name);
    return names;
  }
};

TEST_F(DurableFileTest, ReplacesOrCreatesAndLeavesNothingBeside) {
  fs::create_directories(C("d"));
  const std::string target = W("C:\\d\\data.txt");
  ASSERT_TRUE(WriteFileDurably(target, "first"));
  EXPECT_EQ(test::ReadFile(C("d/data.txt")), "first");
  ASSERT_TRUE(WriteFileDurably(target, std::string(200000, 'x')));
  EXPECT_EQ(test::ReadFile(C("d/data.txt")), std::string(200000, 'x'));
  ASSERT_TRUE(WriteFileDurably(target, ""));
  EXPECT_EQ(test::ReadFile(C("d/data.txt")), "");
  EXPECT_EQ(Folder(W("C:\\d")), Names{"data.txt"});
  // A hidden file stays hidden.
  ASSERT_TRUE(SetFileAttributes(target, fa::kHidden));
  ASSERT_TRUE(WriteFileDurably(target, "again"));
  EXPECT_NE(GetFileAttributes(target) & fa::kHidden, 0u);
}

// Whatever fails, the old file stays whole, the temporary file goes and the
// last error says why, as Windows would.
TEST_F(DurableFileTest, AFailedWriteLeavesTheOldFileWhole) {
  fs::create_directories(C("d"));
  const std::string target = W("C:\\d\\data.txt");
  Make("d/data.txt", "old bytes");
  struct Case {
    const char* what;
    std::string path;
    DurableWrite mode;
    DWord error;
  } cases[] = {
      {"a read-only target", target, DurableWrite::kReplace, static_cast<DWord>(win::kErrorAccessDenied)},
      {"a target that exists, created new", target, DurableWrite::kCreateNew,
       static_cast<DWord>(win::kErrorFileExists)},
      {"a missing folder", W("C:\\d\\missing\\data.txt"), DurableWrite::kReplace,
       static_cast<DWord>(win::kErrorPathNotFound)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool readOnly = c.error == static_cast<DWord>(win::kErrorAccessDenied);
    if (readOnly) {
      ASSERT_TRUE(SetFileAttributes(target, fa::kReadOnly));
    }
    SetLastError(0);
    EXPECT_FALSE(WriteFileDurably(c.path, "new bytes", c.mode));
    EXPECT_EQ(GetLastError(), c.error);
    if (readOnly) {
      ASSERT_TRUE(SetFileAttributes(target, fa::kNormal));
    }
    EXPECT_EQ(test::ReadFile(C("d/data.txt")), "old bytes");
    EXPECT_EQ(Folder(W("C:\\d")), Names{"data.txt"});
  }
  // Created new where nothing stands: written whole.
  ASSERT_TRUE(WriteFileDurably(W("C:\\d\\new.txt"), "new bytes", DurableWrite::kCreateNew));
  EXPECT_EQ(test::ReadFile(C("d/new.txt")), "new bytes");
}

// A reader holding the whole file makes the writer wait, not fail.
TEST_F(DurableFileTest, WaitsForAReaderThatHoldsTheTarget) {
  fs::create_directories(C("d"));
  Make("d/data.txt", "old");
  ChildHolder reader(W("C:\\d\\data.txt"), access::kGenericRead, share::kRead, 700);
  ASSERT_TRUE(reader.Holding());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(WriteFileDurably(W("C:\\d\\data.txt"), "new"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(test::ReadFile(C("d/data.txt")), "new");
  EXPECT_EQ(Folder(W("C:\\d")), Names{"data.txt"});
}

// A writer holds its file until it is done: only what ended writers left is
// removed, and nothing else the mask does not name.
TEST_F(DurableFileTest, RemovesOnlyTheFilesNoWriterHolds) {
  fs::create_directories(C("d"));
  Make("d/data.txt.~qb999999-1-1.tmp", "left by a killed writer");
  Make("d/data.txt.~qb999999-2-2.tmp", "being written");
  Make("d/data.txt", "kept");
  Make("d/other.tmp", "kept");
  ChildHolder writer(W("C:\\d\\data.txt.~qb999999-2-2.tmp"), access::kGenericWrite, share::kDelete);
  ASSERT_TRUE(writer.Holding());
  EXPECT_EQ(RemoveUnheldFiles(W("C:\\d"), kDurableTempMask), 1);
  EXPECT_EQ(Folder(W("C:\\d")), (Names{"data.txt", "data.txt.~qb999999-2-2.tmp", "other.tmp"}));
  writer.Release();
  EXPECT_EQ(RemoveUnheldFiles(W("C:\\d"), kDurableTempMask), 1);
  EXPECT_EQ(Folder(W("C:\\d")), (Names{"data.txt", "other.tmp"}));
}

TEST(SystemErrorTextTest, GivesWindowsWords) {
  EXPECT_EQ(SystemErrorText(112), "There is not enough space on the disk.");
  EXPECT_EQ(SystemErrorText(5), "Access is denied.");
  EXPECT_EQ(SystemErrorText(32), "The process cannot access the file because it is being used by another process.");
}

}  // namespace
}  // namespace qb::platform
