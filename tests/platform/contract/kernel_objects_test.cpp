#include "platform/kernel_objects.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "kernel_objects_test_util.h"

namespace qb::platform {
namespace {

using namespace std::chrono_literals;

// --- Roles played by a second process.

int HoldMutex(const std::vector<std::string>& args) {
  Handle h = CreateMutex(nullptr, false, args.at(0).c_str());
  if (h == 0 || WaitForSingleObject(h, 5000) != kWaitObject0) return 1;
  Say("holding");
  std::this_thread::sleep_for(60s);
  return 0;
}
const test::ChildRole kHoldMutex("hold-mutex", &HoldMutex);

int WaitEventRole(const std::vector<std::string>& args) {
  Handle h = OpenEvent(rights::kSynchronize, false, args.at(0).c_str());
  if (h == 0) return 1;
  Say("waiting");
  DWord result = WaitForSingleObject(h, 10000);
  Say("woke " + std::to_string(result));
  return 0;
}
const test::ChildRole kWaitEvent("wait-event", &WaitEventRole);

// Creates (or opens) a mapping, writes the text at its start, and stays.
int WriteMapping(const std::vector<std::string>& args) {
  Handle h = CreateFileMapping(kInvalidHandleValue, nullptr, page::kReadWrite, 0, 4096, args.at(0).c_str());
  if (h == 0) {
    Say("failed " + std::to_string(GetLastError()));
    return 1;
  }
  const bool existed = GetLastError() == static_cast<DWord>(win::kErrorAlreadyExists);
  char* view = static_cast<char*>(MapViewOfFile(h, rights::kFileMapAllAccess, 0, 0, 0));
  if (view == nullptr) return 1;
  std::string before(view);
  std::strcpy(view, args.at(1).c_str());
  Say(std::string("written ") + (existed ? "existed " : "created ") + before);
  std::this_thread::sleep_for(60s);
  return 0;
}
const test::ChildRole kWriteMapping("write-mapping", &WriteMapping);

TEST_F(KernelObjectsTest, NamesFindTheirObjectOrSayWhyNot) {
  Handle m = Keep(CreateMutex(nullptr, false, "Global\\QbTest"));
  ASSERT_NE(m, 0u);
  EXPECT_EQ(LastError(), 0u);
  Handle again = Keep(CreateMutex(nullptr, false, "Global\\QbTest"));
  ASSERT_NE(again, 0u);
  EXPECT_NE(again, m);
  EXPECT_EQ(LastError(), E(win::kErrorAlreadyExists));

  struct Case {
    const char* what;
    Handle handle;
    DWord error;
  };
  const Case cases[] = {
      {"open a missing mutex", OpenMutex(rights::kSynchronize, false, "Global\\Nobody"), E(win::kErrorFileNotFound)},
      {"names are case-sensitive", OpenMutex(rights::kSynchronize, false, "Global\\QBTEST"), E(win::kErrorFileNotFound)},
      {"the local namespace is another one", OpenMutex(rights::kSynchronize, false, "QbTest"), E(win::kErrorFileNotFound)},
      {"an event under a mutex's name", CreateEvent(nullptr, true, false, "Global\\QbTest"), E(win::kErrorInvalidHandle)},
      {"open a mutex as an event", OpenEvent(rights::kSynchronize, false, "Global\\QbTest"), E(win::kErrorInvalidHandle)},
      {"a backslash inside the name", CreateMutex(nullptr, false, "Global\\Qb\\Test"), E(win::kErrorPathNotFound)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.handle, 0u) << c.what;
    Keep(c.handle);
  }
  // The error of each call, asked right after it.
  EXPECT_EQ((Keep(OpenMutex(rights::kSynchronize, false, "Global\\Nobody")), LastError()), E(win::kErrorFileNotFound));
  EXPECT_EQ((Keep(CreateEvent(nullptr, true, false, "Global\\QbTest")), LastError()), E(win::kErrorInvalidHandle));
  EXPECT_EQ((Keep(CreateMutex(nullptr, false, "Global\\Qb\\Test")), LastError()), E(win::kErrorPathNotFound));
  EXPECT_EQ((Keep(CreateMutex(nullptr, false, std::string(261, 'x').c_str())), LastError()),
            E(win::kErrorFilenameExcedRange));
  // The limit counts UTF-16 units, not bytes.
  EXPECT_NE(Keep(CreateMutex(nullptr, false, std::string(260, 'x').c_str())), 0u);
  std::string accented;
  for (int i = 0; i < 260; ++i) accented += "\xC3\xA9";
  EXPECT_NE(Keep(CreateMutex(nullptr, false, accented.c_str())), 0u);
  // "Local\" is the unprefixed namespace.
  Handle local = Keep(CreateMutex(nullptr, false, "QbTest"));
  ASSERT_NE(local, 0u);
  EXPECT_EQ(LastError(), 0u);
  EXPECT_NE(Keep(OpenMutex(rights::kSynchronize, false, "Local\\QbTest")), 0u);
}

TEST_F(KernelObjectsTest, MutexIsRecursivePerThreadAndOnlyItsOwnerReleasesIt) {
  Handle m = Keep(CreateMutex(nullptr, true, "Global\\QbOwned"));
  ASSERT_NE(m, 0u);
  EXPECT_EQ(WaitForSingleObject(m, 0), kWaitObject0);  // owned twice now
  DWord otherWait = 0;
  bool otherRelease = true;
  DWord otherError = 0;
  std::thread([&] {
    otherRelease = ReleaseMutex(m);
    otherError = LastError();
    otherWait = WaitForSingleObject(m, 50);
  }).join();
  EXPECT_FALSE(otherRelease);
  EXPECT_EQ(otherError, E(win::kErrorNotOwner));
  EXPECT_EQ(otherWait, kWaitTimeout);

  EXPECT_TRUE(ReleaseMutex(m));
  std::thread([&] { otherWait = WaitForSingleObject(m, 0); }).join();
  EXPECT_EQ(otherWait, kWaitTimeout) << "still owned once";
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(LastError(), E(win::kErrorNotOwner));

  std::thread([&] {
    otherWait = WaitForSingleObject(m, 0);
    ReleaseMutex(m);
  }).join();
  EXPECT_EQ(otherWait, kWaitObject0);
}

TEST_F(KernelObjectsTest, MutexOfAThreadThatEndsIsAbandonedOnce) {
  Handle m = Keep(CreateMutex(nullptr, false, nullptr));
  ASSERT_NE(m, 0u);
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), kWaitObject0); }).join();
  EXPECT_EQ(WaitForSingleObject(m, 1000), kWaitAbandoned);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), kWaitObject0);
  EXPECT_TRUE(ReleaseMutex(m));
}

TEST_F(KernelObjectsTest, MutexOfAKilledProcessIsAbandonedAndTheNextWaitGetsIt) {
  Handle m = Keep(CreateMutex(nullptr, false, "Global\\QbKilled"));
  ASSERT_NE(m, 0u);
  auto holder = test::StartRole("hold-mutex", {"Global\\QbKilled"});
  ASSERT_TRUE(holder.WaitForLine("holding", 20000)) << holder.Output();
  EXPECT_EQ(WaitForSingleObject(m, 20), kWaitTimeout);
  holder.Kill();
  EXPECT_EQ(WaitForSingleObject(m, 2000), kWaitAbandoned);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), kWaitObject0);
  EXPECT_TRUE(ReleaseMutex(m));
}

TEST_F(KernelObjectsTest, ManualAndAutoResetEvents) {
  Handle manual = Keep(CreateEvent(nullptr, true, false, "QbManual"));
  Handle automatic = Keep(CreateEvent(nullptr, false, true, "QbAuto"));
  ASSERT_NE(manual, 0u);
  ASSERT_NE(automatic, 0u);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(manual, 30), kWaitTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  EXPECT_TRUE(SetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), kWaitObject0) << "a manual-reset event stays set";
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), kWaitTimeout);

  EXPECT_EQ(WaitForSingleObject(automatic, 0), kWaitObject0) << "created set";
  EXPECT_EQ(WaitForSingleObject(automatic, 0), kWaitTimeout) << "an auto-reset event lets one waiter through";

  // A waiting thread wakes when another sets it.
  DWord woke = 0;
  std::thread waiter([&] { woke = WaitForSingleObject(automatic, 5000); });
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(SetEvent(automatic));
  waiter.join();
  EXPECT_EQ(woke, kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), kWaitTimeout);

  // Rights of the handle count.
  Handle syncOnly = Keep(OpenEvent(rights::kSynchronize, false, "QbManual"));
  ASSERT_NE(syncOnly, 0u);
  EXPECT_FALSE(SetEvent(syncOnly));
  EXPECT_EQ(LastError(), E(win::kErrorAccessDenied));
  Handle modifyOnly = Keep(OpenEvent(rights::kEventModifyState, false, "QbManual"));
  EXPECT_EQ(WaitForSingleObject(modifyOnly, 0), kWaitFailed);
  EXPECT_EQ(LastError(), E(win::kErrorAccessDenied));
  EXPECT_EQ(WaitForSingleObject(0x12345, 0), kWaitFailed);
  EXPECT_EQ(LastError(), E(win::kErrorInvalidHandle));
}

TEST_F(KernelObjectsTest, EventWakesAWaiterInAnotherProcess) {
  Handle e = Keep(CreateEvent(nullptr, true, false, "Global\\QbWake"));
  ASSERT_NE(e, 0u);
  auto waiter = test::StartRole("wait-event", {"Global\\QbWake"});
  ASSERT_TRUE(waiter.WaitForLine("waiting", 20000)) << waiter.Output();
  EXPECT_TRUE(SetEvent(e));
  std::string line;
  ASSERT_TRUE(waiter.WaitForLine("woke", 5000, &line));
  EXPECT_EQ(line, "woke 0");
}

TEST_F(KernelObjectsTest, MappingIsSharedBetweenProcessesAndChecksItsViews) {
  Handle h = Keep(CreateFileMapping(kInvalidHandleValue, nullptr, page::kReadWrite, 0, 4096, "Global\\QbBlock"));
  ASSERT_NE(h, 0u);
  auto* mine = static_cast<char*>(MapViewOfFile(h, rights::kFileMapAllAccess, 0, 0, 0));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(std::string(mine, 8), std::string(8, '\0')) << "a new mapping is zero-filled";
  std::strcpy(mine, "from the test");

  auto writer = test::StartRole("write-mapping", {"Global\\QbBlock", "from the child"});
  std::string line;
  ASSERT_TRUE(writer.WaitForLine("written", 20000, &line)) << writer.Output();
  EXPECT_EQ(line, "written existed from the test");
  EXPECT_STREQ(mine, "from the child");

  // A second view of the same mapping sees the same bytes.
  Handle opened = Keep(OpenFileMapping(rights::kFileMapRead, false, "Global\\QbBlock"));
  ASSERT_NE(opened, 0u);
  const char* second = static_cast<const char*>(MapViewOfFile(opened, rights::kFileMapRead, 0, 0, 16));
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second, "from the child");
  EXPECT_TRUE(UnmapViewOfFile(second));

  struct Case {
    const char* what;
    Handle mapping;
    DWord access;
    DWord offset;
    std::size_t bytes;
    Long error;
  };
  const Case cases[] = {
      {"beyond the end", h, rights::kFileMapAllAccess, 0, 8192, win::kErrorAccessDenied},
      {"an offset off the granularity", h, rights::kFileMapAllAccess, 4096, 0, win::kErrorMappedAlignment},
      {"writing through a read-only handle", opened, rights::kFileMapWrite, 0, 0, win::kErrorAccessDenied},
      {"not a mapping", 0x4444, rights::kFileMapRead, 0, 0, win::kErrorInvalidHandle},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapViewOfFile(c.mapping, c.access, 0, c.offset, c.bytes), nullptr) << c.what;
    EXPECT_EQ(LastError(), E(c.error)) << c.what;
  }
  EXPECT_EQ(CreateFileMapping(kInvalidHandleValue, nullptr, page::kReadWrite, 0, 0, "QbEmpty"), 0u);
  EXPECT_EQ(LastError(), E(win::kErrorInvalidParameter));
  // Any address inside a view unmaps the whole view, as on Windows; then
  // nothing is mapped there.
  EXPECT_TRUE(UnmapViewOfFile(mine + 100));
  EXPECT_FALSE(UnmapViewOfFile(mine));
  EXPECT_EQ(LastError(), E(win::kErrorInvalidAddress));
}

// Creating the name makes a mapping of its own (no "already exists"), zero-filled.
void ExpectANewEmptyMapping(const char* name) {
  Handle h = CreateFileMapping(kInvalidHandleValue, nullptr, page::kReadWrite, 0, 64, name);
  ASSERT_NE(h, 0u) << name;
  EXPECT_EQ(LastError(), 0u) << name;
  const char* data = static_cast<const char*>(MapViewOfFile(h, rights::kFileMapRead, 0, 0, 0));
  EXPECT_NE(data, nullptr) << name;
  if (data != nullptr) {
    EXPECT_EQ(data[0], '\0') << name;
    EXPECT_TRUE(UnmapViewOfFile(data));
  }
  EXPECT_TRUE(CloseHandle(h));
}

// Windows drops a name with the last handle of its object; a view keeps only
// its memory.
TEST_F(KernelObjectsTest, NameLivesWhileAHandleHoldsItAndAViewKeepsItsMemory) {
  Handle h = CreateFileMapping(kInvalidHandleValue, nullptr, page::kReadWrite, 0, 64, "QbLifetime");
  ASSERT_NE(h, 0u);
  auto* view = static_cast<char*>(MapViewOfFile(h, rights::kFileMapAllAccess, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  view[0] = 'x';
  Handle second = OpenFileMapping(rights::kFileMapAllAccess, false, "QbLifetime");
  ASSERT_NE(second, 0u);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(LastError(), E(win::kErrorInvalidHandle));
  Handle third = OpenFileMapping(rights::kFileMapAllAccess, false, "QbLifetime");
  EXPECT_NE(third, 0u) << "the second handle keeps the name";
  EXPECT_TRUE(CloseHandle(third));
  EXPECT_TRUE(CloseHandle(second));

  EXPECT_EQ(OpenFileMapping(rights::kFileMapAllAccess, false, "QbLifetime"), 0u) << "a view keeps no name";
  EXPECT_EQ(LastError(), E(win::kErrorFileNotFound));
  view[1] = 'y';
  EXPECT_EQ(std::string(view, 2), "xy");
  // A new mapping of that name is another one.
  ExpectANewEmptyMapping("QbLifetime");
  EXPECT_EQ(view[0], 'x');
  EXPECT_TRUE(UnmapViewOfFile(view));

  // A killed process's handles are released: its mapping goes with it, and
  // the next one of that name starts empty.
  auto writer = test::StartRole("write-mapping", {"QbOrphan", "left behind"});
  ASSERT_TRUE(writer.WaitForLine("written created", 20000)) << writer.Output();
  Handle seen = OpenFileMapping(rights::kFileMapRead, false, "QbOrphan");
  ASSERT_NE(seen, 0u);
  EXPECT_TRUE(CloseHandle(seen));
  writer.Kill();
  EXPECT_EQ(OpenFileMapping(rights::kFileMapRead, false, "QbOrphan"), 0u);
  EXPECT_EQ(LastError(), E(win::kErrorFileNotFound));
  ExpectANewEmptyMapping("QbOrphan");
}

}  // namespace
}  // namespace qb::platform
