/*
 * Private profile (INI) files are read and written through the emulated host, and the resulting
 * host files are checked down to their bytes, mode and extended attributes. The fixture's Put,
 * Read, Write and Bytes work on the one file named by ini_, whose host path the tests get from
 * ToHostPath when they need to touch it directly. The last test has forked processes and threads
 * write to that file at the same time.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "../contract/profile_test_util.h"
#include "host_fixture.h"
#include "platform/emulated/host.h"

namespace qb::platform {
namespace {

// A bare file name is a file of the Windows folder (the emulated host's own
// C:\\Windows); a path is not.
TEST_F(ProfileTest, BareFileNamesAreInTheWindowsFolder) {
  test::WriteFile(ToHostPath("C:\\Windows\\bare.ini"), "[w]\r\nk=windows\r\n");
  // Both files have the same section and key, so the value read tells which folder was used.
  test::WriteFile(ToHostPath("C:\\bare.ini"), "[w]\r\nk=root\r\n");
  std::string out;
  GetPrivateProfileString("w", "k", "", &out, 100, "bare.ini");
  EXPECT_EQ(out, "windows");
  GetPrivateProfileString("w", "k", "", &out, 100, "C:\\bare.ini");
  EXPECT_EQ(out, "root");
  // The name in capitals must reach the existing lower-case file and add to it, not create a
  // second one beside it.
  ASSERT_TRUE(WritePrivateProfileString("w", "n", "1", "BARE.INI"));
  EXPECT_EQ(test::ReadFile(ToHostPath("C:\\Windows\\bare.ini")), "[w]\r\nk=windows\r\nn=1\r\n");
}

TEST_F(ProfileTest, RefusesAReadOnlyFile) {
  Put("[S]\r\nk=v\r\n");
  ::chmod(ToHostPath(ini_).c_str(), 0444);
  EXPECT_FALSE(Write("S", "k", "w"));
  EXPECT_EQ(Read("S", "k"), "v");
}

TEST_F(ProfileTest, KeepsEncodingModeAndAttributesOnRewrite) {
  // This is UTF-16LE with a byte order mark; the length 22 is given because every second byte of
  // the text is NUL.
  Put(std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n\0", 22));
  auto host = ToHostPath(ini_);
  ::chmod(host.c_str(), 0640);
  ASSERT_EQ(::setxattr(host.c_str(), "user.DOSATTRIB", "0x2", 3, 0), 0);
  EXPECT_EQ(Read("S", "k"), "\xC3\xA9");
  ASSERT_TRUE(Write("S", "n", "\xE2\x82\xAC"));  // the euro sign
  // The new line is stored in the file's own encoding: U+20AC becomes the bytes AC 20, and the 10
  // added bytes bring 22 to 32.
  EXPECT_EQ(Bytes(), std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n\0n\0=\0\xAC\x20\r\0\n\0", 32));
  struct stat st {};
  ASSERT_EQ(::stat(host.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  char attr[8] = {};
  // The value is 3 bytes long without a terminator; the zeroed buffer supplies the one that the
  // string comparison needs.
  EXPECT_EQ(::getxattr(host.c_str(), "user.DOSATTRIB", attr, sizeof attr), 3);
  EXPECT_STREQ(attr, "0x2");
}

// Writers in several threads and processes, each with its own keys: every
// key must survive.
TEST_F(ProfileTest, ConcurrentWritersLoseNothing) {
  std::filesystem::create_directories(ToHostPath("C:\\Data"));
  constexpr int kProcesses = 3, kThreads = 3, kKeys = 15;
  std::vector<pid_t> children;
  // The children are forked before any thread below starts, because a fork copies only the calling
  // thread and could leave locks of the others held for good.
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A failed check in a child would not reach the parent's test result, so the outcome travels
      // in the exit status.
      bool ok = true;
      for (int k = 0; k < kKeys; ++k)
        ok &= Write("P" + std::to_string(k % 2), "p" + std::to_string(p) + "_" + std::to_string(k),
                    std::to_string(k));
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int k = 0; k < kKeys; ++k)
        Write("T" + std::to_string(k % 2), "t" + std::to_string(t) + "_" + std::to_string(k),
              std::to_string(k));
    });
  }
  for (auto& th : threads) th.join();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Writers share four sections, as k % 2 picks P0 or P1 and T0 or T1, and 6 writers with 15 keys
  // each make 90 keys to find.
  for (int k = 0; k < kKeys; ++k) {
    for (int p = 0; p < kProcesses; ++p)
      EXPECT_EQ(Read("P" + std::to_string(k % 2), "p" + std::to_string(p) + "_" + std::to_string(k)),
                std::to_string(k));
    for (int t = 0; t < kThreads; ++t)
      EXPECT_EQ(Read("T" + std::to_string(k % 2), "t" + std::to_string(t) + "_" + std::to_string(k)),
                std::to_string(k));
  }
  DWord n = 0;
  Read(std::nullopt, std::nullopt, std::nullopt, 2048, &n);
  // Four names of two characters, each followed by a NUL, make 4 * 3 = 12; a section written twice
  // would raise the count.
  EXPECT_EQ(n, 12u);  // "P0 P1 T0 T1" in some order, each once
}

}  // namespace
}  // namespace qb::platform
