#include "platform/kernel_objects.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../contract/kernel_objects_test_util.h"
#include "host_fixture.h"
#include "platform/emulated/kernel_namespace.h"
#include "platform/emulated/host.h"

namespace qb::platform {
namespace {

// --- What only the emulated host decides: the right to create machine-wide
// objects, users and logon sessions.

TEST_F(KernelObjectsTest, WithoutTheGlobalRightOnlyMachineWideMappingsAreRefused) {
  Handle existing = Keep(CreateFileMapping(kInvalidHandleValue, nullptr, page::kReadWrite, 0, 64, "Global\\QbOld"));
  ASSERT_NE(existing, 0u);
  SetHostSetting(emu::kDenyGlobalObjectsSetting, "1");
  EXPECT_EQ(CreateFileMapping(kInvalidHandleValue, nullptr, page::kReadWrite, 0, 64, "Global\\QbNew"), 0u);
  EXPECT_EQ(LastError(), E(win::kErrorAccessDenied));
  EXPECT_NE(Keep(CreateFileMapping(kInvalidHandleValue, nullptr, page::kReadWrite, 0, 64, "QbNew")), 0u);
  EXPECT_NE(Keep(CreateFileMapping(kInvalidHandleValue, nullptr, page::kReadWrite, 0, 64, "Global\\QbOld")), 0u)
      << "an existing machine-wide mapping still opens";
  EXPECT_EQ(LastError(), E(win::kErrorAlreadyExists));
  EXPECT_NE(Keep(CreateMutex(nullptr, false, "Global\\QbNewMutex")), 0u);
  EXPECT_NE(Keep(CreateEvent(nullptr, true, false, "Global\\QbNewEvent")), 0u);
}

TEST_F(KernelObjectsTest, ANullListOpensTheObjectToEveryUser) {
  SecurityDescriptor descriptor;
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, kSecurityDescriptorRevision));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, true, nullptr, false));
  SecurityAttributes everyone;
  everyone.lpSecurityDescriptor = &descriptor;
  SetHostSetting("UserName", "alice");
  Keep(CreateMutex(&everyone, false, "Global\\QbOpen"));
  Keep(CreateMutex(nullptr, false, "Global\\QbPrivate"));

  SetHostSetting("UserName", "bob");
  EXPECT_NE(Keep(OpenMutex(rights::kSynchronize, false, "Global\\QbOpen")), 0u);
  EXPECT_EQ(OpenMutex(rights::kSynchronize, false, "Global\\QbPrivate"), 0u);
  EXPECT_EQ(LastError(), E(win::kErrorAccessDenied));
}

TEST_F(KernelObjectsTest, LocalNamesBelongToTheLogonSession) {
  Keep(CreateMutex(nullptr, false, "QbSession"));
  Keep(CreateMutex(nullptr, false, "Global\\QbSession"));
  struct Case {
    const char* session;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"1", "QbSession", "open 1 0"},
      {"2", "QbSession", "open 0 2"},
      {"2", "Global\\QbSession", "open 1 0"},
  };
  for (const auto& c : cases) {
    auto child = test::StartRole("open-mutex", {c.name}, {{emu::kLogonSessionVariable, c.session}});
    std::string line;
    ASSERT_TRUE(child.WaitForLine("open", 20000, &line)) << child.Output();
    EXPECT_EQ(line, c.expected) << "session " << c.session << ", " << c.name;
  }
}

}  // namespace
}  // namespace qb::platform
