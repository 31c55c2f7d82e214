// The drive type as Windows answers it, on every backend.
#include "platform/drives.h"

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace qb::platform {
namespace {

class DriveTypeTest : public test::HostFixture {};

TEST_F(DriveTypeTest, TheSystemDriveIsFixedAndAnUnusedLetterHasNoRoot) {
  EXPECT_EQ(GetDriveType("C:\\"), drive::kFixed);
  EXPECT_EQ(GetDriveType("c:\\"), drive::kFixed);
  EXPECT_EQ(GetDriveType("Q:\\"), drive::kNoRootDir);
}

}  // namespace
}  // namespace qb::platform
