#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "../contract/registry_test_util.h"
#include "platform/emulated/host.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace qb::platform::reg {
namespace {

using win::kErrorSuccess;

class RegistryTest : public RegistryFixture {
 protected:
  // Runs fn in a forked child process and returns its exit code.
  static int InChild(const std::function<int()>& fn) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(fn());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(RegistryTest, HivesAreReadableRegistryExportText) {
  HKey key = Create(kHKeyCurrentUser, "Software\\Corel\\Shared Settings\\19");
  Put(key, "Use Explorer style file dialogs", 0x80000009u, Dword(0));
  Put(key, "Odd", kRegSz, Utf8ToUtf16LeBytes("no terminator"));
  Put(key, "", kRegSz, Sz("default"));
  CloseKey(key);

  const std::string file = test::ReadFile(root_ / "registry/HKCU" / (GetUserName() + ".reg"));
  EXPECT_NE(file.find("Windows Registry Editor Version 5.00"), std::string::npos);
  EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Corel\\Shared Settings\\19]"), std::string::npos);
  EXPECT_NE(file.find("\"Use Explorer style file dialogs\"=hex(80000009):00,00,00,00"),
            std::string::npos);
  EXPECT_NE(file.find("@=\"default\""), std::string::npos);

}

// Values list in the order they were made (a changed value keeps its place),
// from the cache and from the hive file alike, as Windows lists them in
// practice and as its exports write them.
TEST_F(RegistryTest, ValuesKeepTheOrderTheyWereMadeInAlsoAfterReloading) {
  HKey key = Create(kHKeyLocalMachine, "Software\\Order");
  for (const char* name : {"z", "y", "x"}) Put(key, name, kRegSz, Sz(name));
  ASSERT_EQ(DeleteValue(key, "y"), kErrorSuccess);
  Put(key, "y", kRegSz, Sz("again"));
  Put(key, "z", kRegSz, Sz("changed"));
  CloseKey(key);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "cached" : "reloaded from the file");
    ASSERT_EQ(OpenKey(kHKeyLocalMachine, "Software\\Order", kKeyRead, &key), kErrorSuccess);
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"z", "x", "y"}));
    CloseKey(key);
    ResetHostCaches();
  }
}

// Windows keeps a key's sub-keys sorted by their upper-cased names (its hive
// compares names upper-cased), so "_" sorts after the letters; full case
// folding would also make "ß" match "SS", which Windows does not.
TEST_F(RegistryTest, SubKeysSortByTheirCapitals) {
  HKey key = Create(kHKeyLocalMachine, "Software\\Caps");
  for (const char* name : {"b", "a_b", "a", "C", "AXB", "Stra\xC3\x9F" "e"}) CloseKey(Create(key, name));
  EXPECT_EQ(SubKeys(key), (std::vector<std::string>{"a", "AXB", "a_b", "b", "C", "Stra\xC3\x9F" "e"}));
  HKey other = Create(key, "STRASSE");
  EXPECT_EQ(SubKeys(key).size(), 7u);
  CloseKey(other);
  CloseKey(key);
}

TEST_F(RegistryTest, HivesAreSeparateAndCurrentUserFollowsTheLoginUser) {
  SetHostSetting("UserName", "Ann");
  HKey key = Create(kHKeyCurrentUser, "Software\\Classes\\.pdf");
  Put(key, "", kRegSz, Sz("ann"));
  CloseKey(key);
  EXPECT_EQ(Get(kHKeyClassesRoot, ".pdf", ""), "<no key>");
  EXPECT_EQ(Get(kHKeyLocalMachine, "Software\\Classes\\.pdf", ""), "<no key>");
  EXPECT_TRUE(std::filesystem::exists(root_ / "registry/HKCU/Ann.reg"));

  SetHostSetting("UserName", "Bob");
  EXPECT_EQ(Get(kHKeyCurrentUser, "Software\\Classes\\.pdf", ""), "<no key>");
  SetHostSetting("UserName", "Ann");
  EXPECT_EQ(Get(kHKeyCurrentUser, "Software\\Classes\\.pdf", ""), Sz("ann"));

  // Another host root is another machine.
  auto other = root_ / "other";
  SetHostRoot(other);
  EXPECT_EQ(Get(kHKeyCurrentUser, "Software\\Classes\\.pdf", ""), "<no key>");
  SetHostRoot(root_);
  EXPECT_EQ(Get(kHKeyCurrentUser, "Software\\Classes\\.pdf", ""), Sz("ann"));
}

TEST_F(RegistryTest, ReadOnlyMarkStopsEveryWriteBelowItAndPersists) {
  const std::string leaf = "Software\\Corel\\Shared Settings\\19";
  const std::string value = "Use Explorer style file dialogs";
  HKey before = Create(kHKeyCurrentUser, leaf);  // opened for writing before the mark
  Put(before, value, 0x80000009u, Dword(1));
  ASSERT_EQ(SetKeyReadOnly(kHKeyCurrentUser, "software\\corel", true), kErrorSuccess);

  struct Case {
    const char* what;
    std::function<Long()> op;
  } cases[] = {
      {"open with KEY_WRITE",
       [&] { HKey k = 0; return OpenKey(kHKeyCurrentUser, leaf, kKeyRead | kKeyWrite, &k); }},
      {"open with KEY_ALL_ACCESS",
       [&] { HKey k = 0; return OpenKey(kHKeyCurrentUser, "Software\\Corel", kKeyAllAccess, &k); }},
      {"open with KEY_SET_VALUE",
       [&] { HKey k = 0; return OpenKey(kHKeyCurrentUser, leaf, kKeySetValue, &k); }},
      {"open with KEY_CREATE_SUB_KEY",
       [&] { HKey k = 0; return OpenKey(kHKeyCurrentUser, leaf, kKeyCreateSubKey, &k); }},
      {"create an existing key for writing",
       [&] { HKey k = 0; return CreateKey(kHKeyCurrentUser, leaf, kKeyWrite, &k); }},
      {"create a new sub-key",
       [&] { HKey k = 0; return CreateKey(kHKeyCurrentUser, leaf + "\\New", kKeyRead, &k); }},
      {"set a value through the older handle",
       [&] { return SetValue(before, value, 0x80000009u, "\0\0\0\0", 4); }},
      {"delete a value", [&] { return DeleteValue(before, value); }},
      {"delete the key", [&] { return DeleteKey(kHKeyCurrentUser, leaf); }},
  };
  for (const auto& c : cases) EXPECT_EQ(c.op(), win::kErrorAccessDenied) << c.what;
  CloseKey(before);
  // Reading works, also through CreateKey without write rights.
  EXPECT_EQ(Get(kHKeyCurrentUser, leaf, value), Dword(1));
  HKey k = 0;
  EXPECT_EQ(CreateKey(kHKeyCurrentUser, leaf, kKeyRead, &k), kErrorSuccess);
  CloseKey(k);
  EXPECT_NE(test::ReadFile(root_ / "registry/HKCU" / (GetUserName() + ".reg"))
                .find("; ReadOnly: HKEY_CURRENT_USER\\Software\\Corel\n"),
            std::string::npos);

  // The mark lives in the host: a fresh cache and another process respect it.
  SetHostRoot(root_);
  EXPECT_EQ(cases[0].op(), win::kErrorAccessDenied);
  EXPECT_EQ(cases[5].op(), win::kErrorAccessDenied);
  EXPECT_EQ(InChild([&] { return cases[0].op() == win::kErrorAccessDenied ? 0 : 1; }), 0);

  // Siblings are not protected.
  HKey other = Create(kHKeyCurrentUser, "Software\\Other");
  Put(other, "x", kRegDword, Dword(2));
  CloseKey(other);

  ASSERT_EQ(SetKeyReadOnly(kHKeyCurrentUser, "Software\\Corel", false), kErrorSuccess);
  HKey after = Create(kHKeyCurrentUser, leaf);
  Put(after, value, 0x80000009u, Dword(0));
  CloseKey(after);
  EXPECT_EQ(Get(kHKeyCurrentUser, leaf, value), Dword(0));
}

TEST_F(RegistryTest, AProtectedMissingKeyCannotBeCreated) {
  ASSERT_EQ(SetKeyReadOnly(kHKeyLocalMachine, "", true), kErrorSuccess);  // the whole hive
  HKey key = 0;
  EXPECT_EQ(CreateKey(kHKeyLocalMachine, "Software\\Wow6432Node\\Quillbox", kKeyWrite, &key),
            win::kErrorAccessDenied);
  EXPECT_EQ(OpenKey(kHKeyLocalMachine, "Software", kKeyRead, &key), win::kErrorFileNotFound);
  ASSERT_EQ(SetKeyReadOnly(kHKeyLocalMachine, "", false), kErrorSuccess);
  EXPECT_EQ(CreateKey(kHKeyLocalMachine, "Software\\Wow6432Node\\Quillbox", kKeyWrite, &key),
            kErrorSuccess);
  CloseKey(key);
}

TEST_F(RegistryTest, AnotherProcessSeesEveryWrite) {
  HKey key = Create(kHKeyLocalMachine, "Software\\Shared");
  Put(key, "n", kRegDword, Dword(0));
  // Same-size rewrites in quick succession: the cache must not be fooled by a
  // reused inode with an unchanged size and clock tick.
  for (DWord round = 1; round <= 20; ++round) {
    EXPECT_EQ(Get(kHKeyLocalMachine, "Software\\Shared", "n"), Dword(round - 1));
    int rc = InChild([round] {
      HKey k = 0;
      if (OpenKey(kHKeyLocalMachine, "Software\\Shared", kKeyWrite | kKeyRead, &k)) return 2;
      std::string data;
      if (QueryValue(k, "n", nullptr, &data) || data != Dword(round - 1)) return 3;
      DWord v = round;
      return SetValue(k, "n", kRegDword, &v, 4) ? 4 : 0;
    });
    ASSERT_EQ(rc, 0) << "round " << round;
    EXPECT_EQ(Get(kHKeyLocalMachine, "Software\\Shared", "n"), Dword(round));
  }
  CloseKey(key);
}

// A host in memory: a thousand durable writes in a row take no disk's time.
class RegistryInMemoryTest : public RegistryTest {
 protected:
  bool HostInMemory() const override { return true; }
};

// Reads answer from the process's copy while no writer raised the hive's
// shared counter: a write in one process must reach the very next read in
// another, round after round, with both copies warm.
TEST_F(RegistryInMemoryTest, AWriteInOneProcessIsSeenByTheNextReadInAnother) {
  constexpr DWord kRounds = 1000;
  HKey key = Create(kHKeyLocalMachine, "Software\\PingPong");
  Put(key, "n", kRegDword, Dword(0));
  CloseKey(key);
  ASSERT_EQ(Get(kHKeyLocalMachine, "Software\\PingPong", "n"), Dword(0));
  int toChild[2], toParent[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(toParent), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(toChild[1]);
    ::close(toParent[0]);
    // Each round: sees the parent's even value, answers with the odd one after it.
    for (DWord round = 0;; ++round) {
      char token = 0;
      if (::read(toChild[0], &token, 1) != 1) ::_exit(0);
      HKey k = 0;
      std::string data;
      if (OpenKey(kHKeyLocalMachine, "Software\\PingPong", kKeyAllAccess, &k) ||
          QueryValue(k, "n", nullptr, &data) || data != Dword(2 * round))
        ::_exit(10);
      const DWord next = 2 * round + 1;
      if (SetValue(k, "n", kRegDword, &next, 4) || CloseKey(k)) ::_exit(11);
      if (::write(toParent[1], &token, 1) != 1) ::_exit(12);
    }
  }
  ::close(toChild[0]);
  ::close(toParent[1]);
  DWord seen = 0;
  for (DWord round = 0; round < kRounds; ++round) {
    if (round > 0) {
      HKey k = Create(kHKeyLocalMachine, "Software\\PingPong");
      Put(k, "n", kRegDword, Dword(2 * round));
      CloseKey(k);
    }
    char token = 'x';
    if (::write(toChild[1], &token, 1) != 1 || ::read(toParent[0], &token, 1) != 1) break;
    if (Get(kHKeyLocalMachine, "Software\\PingPong", "n") != Dword(2 * round + 1)) break;
    seen = round + 1;
  }
  ::close(toChild[1]);
  ::close(toParent[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(seen, kRounds);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child stopped in round " << seen;
}

// A hive edited by hand raises no counter; a process that holds it cached
// still sees the edit within a bounded time.
TEST_F(RegistryTest, AHiveEditedByHandIsSeenSoonByAProcessThatHoldsItCached) {
  HKey key = Create(kHKeyLocalMachine, "Software\\Hand");
  Put(key, "v", kRegSz, Sz("before"));
  CloseKey(key);
  ASSERT_EQ(Get(kHKeyLocalMachine, "Software\\Hand", "v"), Sz("before"));
  const auto file = root_ / "registry/HKLM.reg";
  const std::string text = test::ReadFile(file);
  const auto at = text.find("\"before\"");
  ASSERT_NE(at, std::string::npos);
  test::WriteFile(file, text.substr(0, at) + "\"edited\"" + text.substr(at + 8));
  std::string now;
  for (int tries = 0; tries < 100 && (now = Get(kHKeyLocalMachine, "Software\\Hand", "v")) != Sz("edited"); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(now, Sz("edited"));
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  CloseKey(Create(kHKeyCurrentUser, "Software\\Busy"));
  auto writer = [](const std::string& prefix) {
    HKey k = 0;
    if (OpenKey(kHKeyCurrentUser, "Software\\Busy", kKeyAllAccess, &k)) return 1;
    for (int i = 0; i < 50; ++i) {
      std::string name = prefix + std::to_string(i);
      if (SetValue(k, name, kRegSz, "\0\0", 2)) return 2;
    }
    CloseKey(k);
    return 0;
  };
  pid_t child = ::fork();
  if (child == 0) ::_exit(writer("child"));
  std::thread thread([&] { EXPECT_EQ(writer("thread"), 0); });
  EXPECT_EQ(writer("main"), 0);
  thread.join();
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  HKey key = 0;
  ASSERT_EQ(OpenKey(kHKeyCurrentUser, "Software\\Busy", kKeyRead, &key), kErrorSuccess);
  DWord values = 0;
  EXPECT_EQ(QueryInfoKey(key, nullptr, &values), kErrorSuccess);
  EXPECT_EQ(values, 150u);
  CloseKey(key);
}

// A hive that does not load whole is neither used nor replaced; the repair
// keeps every value that can be read and the original under a name of its own.
TEST_F(RegistryTest, ADamagedHiveIsNeverReplacedAndRepairKeepsWhatCanBeRead) {
  const std::string head = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Hand]\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t line;  // the line the error names (0: none)
    std::vector<std::string> kept;  // values of Software\Hand after the repair
  };
  const std::vector<Case> cases = {
      {"a line the reader cannot place", head + "\"a\"=\"1\"\nthis line is broken\n\"b\"=\"2\"\n\n", 5,
       {"a", "b"}},
      {"cut at a line end inside a block", head + "\"a\"=\"1\"\n\"b\"=\"2\"\n", 5, {"a", "b"}},
      {"cut inside a value", head + "\"a\"=\"1\"\n\"b\"=\"2", 5, {"a"}},
      {"cut inside hex data", head + "\"a\"=\"1\"\n\"h\"=hex:01,02,\\\n", 5, {"a"}},
      {"a misspelt header", "Windows Registry Editor Version 5.0\n\n[HKEY_LOCAL_MACHINE\\Software\\Hand]\n"
                            "\"a\"=\"1\"\n\n", 1, {"a"}},
      {"a name that is not UTF-8", head + "\"a\"=\"1\"\n\"bad\xE9\"=\"x\"\n\"b\"=\"2\"\n\n", 5, {"a", "b"}},
      {"a key of another hive", head + "\"a\"=\"1\"\n\n[HKEY_CURRENT_USER\\Software\\X]\n\"x\"=\"1\"\n\n", 6, {"a"}},
      {"an empty file", "", 0, {}},
      {"random bytes", std::string("\x13\x9f\x00\xff\xfe\x80 random", 14), 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root_ / "registry");
    const auto file = root_ / "registry/HKLM.reg";
    test::WriteFile(file, c.bytes);
    ResetHostCaches();
    std::string problem;
    EXPECT_EQ(CheckHive(kHKeyLocalMachine, &problem), win::kErrorRegistryCorrupt);
    const std::string where = file.string() + (c.line ? ":" + std::to_string(c.line) + ":" : ":");
    EXPECT_EQ(problem.rfind(where, 0), 0u) << problem;
    // Neither read nor written: every call fails, the file stays as it is.
    HKey key = 0;
    EXPECT_EQ(OpenKey(kHKeyLocalMachine, "Software\\Hand", kKeyRead, &key), win::kErrorRegistryCorrupt);
    EXPECT_EQ(CreateKey(kHKeyLocalMachine, "Software\\New", kKeyAllAccess, &key), win::kErrorRegistryCorrupt);
    EXPECT_EQ(test::ReadFile(file), c.bytes);

    HiveRepair report;
    ASSERT_EQ(RepairHive(kHKeyLocalMachine, &report), kErrorSuccess);
    EXPECT_EQ(test::ReadFile(report.savedCopy), c.bytes);
    EXPECT_FALSE(report.dropped.empty());
    EXPECT_EQ(CheckHive(kHKeyLocalMachine, nullptr), kErrorSuccess);
    std::vector<std::string> kept;
    if (OpenKey(kHKeyLocalMachine, "Software\\Hand", kKeyRead, &key) == kErrorSuccess) {
      kept = ValueNames(key);
      CloseKey(key);
    }
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(report.values, c.kept.size());
  }
  // A later damage never overwrites the copy of an earlier one.
  const auto file = root_ / "registry/HKLM.reg";
  test::WriteFile(file, head + "second damage\n");
  ResetHostCaches();
  HiveRepair again;
  ASSERT_EQ(RepairHive(kHKeyLocalMachine, &again), kErrorSuccess);
  EXPECT_EQ(again.savedCopy, file.string() + ".damaged.2");
  EXPECT_NE(test::ReadFile(file.string() + ".damaged.1"), test::ReadFile(again.savedCopy));
  // Nothing to do for a whole hive.
  HiveRepair none;
  EXPECT_EQ(RepairHive(kHKeyLocalMachine, &none), kErrorSuccess);
  EXPECT_TRUE(none.savedCopy.empty());
}

// A hive cut at any point is refused: the writer ends every hive with a
// closing line, so a cut between two key blocks is seen too. A hand-written
// hive without it is judged by its blocks and loads.
TEST_F(RegistryTest, AHiveCutAnywhereIsRefused) {
  for (int k = 0; k < 4; ++k) {
    HKey key = Create(kHKeyLocalMachine, "Software\\Cut\\K" + std::to_string(k));
    for (int v = 0; v < 3; ++v) Put(key, "v" + std::to_string(v), kRegBinary, std::string(30, 'a' + v));
    CloseKey(key);
  }
  const auto file = root_ / "registry/HKLM.reg";
  const std::string whole = test::ReadFile(file);
  int betweenBlocks = 0;
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    const std::string part = whole.substr(0, cut);
    test::WriteFile(file, part);
    ResetHostCaches();
    EXPECT_NE(CheckHive(kHKeyLocalMachine, nullptr), kErrorSuccess) << "cut at " << cut;
    if (cut >= 2 && part.substr(cut - 2) == "\n\n") ++betweenBlocks;
  }
  EXPECT_GE(betweenBlocks, 5);  // the cuts the blocks alone cannot tell were among them
  test::WriteFile(file, whole);
  ResetHostCaches();
  EXPECT_EQ(CheckHive(kHKeyLocalMachine, nullptr), kErrorSuccess);
  // Hand-written, without the closing line: loads whole.
  test::WriteFile(file, "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Hand]\n\"a\"=\"1\"\n\n");
  ResetHostCaches();
  EXPECT_EQ(CheckHive(kHKeyLocalMachine, nullptr), kErrorSuccess);
  HKey key = 0;
  ASSERT_EQ(OpenKey(kHKeyLocalMachine, "Software\\Hand", kKeyRead, &key), kErrorSuccess);
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"a"});
  CloseKey(key);
}

// A refused name leaves the hive's file as it was, byte for byte.
TEST_F(RegistryTest, RefusedNamesLeaveTheHiveFileAsItWas) {
  const auto file = root_ / "registry/HKLM.reg";
  HKey key = Create(kHKeyLocalMachine, "Software\\Names");
  Put(key, "caf\xC3\xA9", kRegSz, Sz("cr\xC3\xA8me"));
  const std::string before = test::ReadFile(file);
  HKey out = 0;
  EXPECT_EQ(SetValue(key, "bad\xE9", kRegSz, "a\0\0", 4), win::kErrorInvalidParameter);
  EXPECT_EQ(CreateKey(key, std::string(kMaxKeyNameLength + 1, 'k'), kKeyAllAccess, &out),
            win::kErrorInvalidParameter);
  EXPECT_EQ(test::ReadFile(file), before);
  CloseKey(key);
}

TEST_F(RegistryTest, ImportAppliesEachHiveInOneWriteOrNothing) {
  HKey key = Create(kHKeyLocalMachine, "Software\\Imp");
  Put(key, "old", kRegDword, Dword(1));
  CloseKey(key);
  ASSERT_EQ(SetKeyReadOnly(kHKeyCurrentUser, "Software\\Locked", true), kErrorSuccess);
  const auto hklm = root_ / "registry/HKLM.reg";
  const std::string before = test::ReadFile(hklm);

  std::vector<ImportKey> keys(1);
  keys[0].root = kHKeyLocalMachine;
  keys[0].subKey = "Software\\Imp";
  for (int i = 0; i < 5000; ++i) keys[0].values.push_back({"v" + std::to_string(i), false, kRegDword, Dword(i)});
  ImportKey locked;
  locked.root = kHKeyCurrentUser;
  locked.subKey = "Software\\Locked\\Below";
  locked.line = 42;
  locked.values.push_back({"x", false, kRegSz, Sz("x")});
  keys.push_back(locked);
  std::string problem;
  EXPECT_EQ(Import(keys, &problem), win::kErrorAccessDenied);
  EXPECT_EQ(problem.rfind("line 42:", 0), 0u) << problem;
  EXPECT_EQ(test::ReadFile(hklm), before);  // nothing applied

  keys.pop_back();
  keys.push_back({kHKeyLocalMachine, "Software\\Imp", false, {{"old", true, 0, ""}}, 7});
  struct stat st {};
  ASSERT_EQ(::stat(hklm.c_str(), &st), 0);
  const ino_t inode = st.st_ino;
  EXPECT_EQ(Import(keys, &problem), kErrorSuccess) << problem;
  EXPECT_EQ(Get(kHKeyLocalMachine, "Software\\Imp", "v4999"), Dword(4999));
  EXPECT_EQ(Get(kHKeyLocalMachine, "Software\\Imp", "old"), "<no value>");
  // One replacement of the file: one new inode, and no temporary file left.
  ASSERT_EQ(::stat(hklm.c_str(), &st), 0);
  EXPECT_NE(st.st_ino, inode);
  for (const auto& entry : std::filesystem::directory_iterator(root_ / "registry"))
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace qb::platform::reg
