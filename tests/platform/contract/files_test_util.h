#pragma once
// What the file and shell-operation tests of both kinds (the contract and
// the emulated host's own) make files and run operations with.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/files.h"
#include "platform/shell_file_op.h"

namespace qb::platform::files_test {

using Names = std::vector<std::string>;

class FilesTest : public test::HostFixture {
 protected:
  // Where std::filesystem finds a path below the test machine's C:\.
  std::filesystem::path C(const std::string& rel) { return test::FsPath(test::TestPath("C:\\" + rel)); }
  void Make(const std::string& rel, const std::string& bytes = "x") { test::WriteFile(C(rel), bytes); }
  // The names a search hands out, in its order.
  Names Enumerate(const std::string& pattern) {
    Names names;
    FindData d;
    HFind h = FindFirstFile(pattern, &d);
    if (h == kInvalidFindHandle) return names;
    do names.push_back(d.fileName);
    while (FindNextFile(h, &d));
    EXPECT_EQ(GetLastError(), static_cast<DWord>(win::kErrorNoMoreFiles));
    FindClose(h);
    return names;
  }
};

class ShellFileOpTest : public FilesTest {
 protected:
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
  static constexpr std::uint16_t kQuiet = fof::kSilent | fof::kNoConfirmation | fof::kNoErrorUi;
};

}  // namespace qb::platform::files_test
