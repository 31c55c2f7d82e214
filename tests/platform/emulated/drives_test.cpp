#include "platform/drives.h"

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "platform/emulated/host.h"

namespace qb::platform {
namespace {

class DrivesTest : public test::HostFixture {};

TEST_F(DrivesTest, MappedDrivesComeFromTheHostSettings) {
  SetHostSetting("MappedDrive.N", "\\\\fileserver\\docs");
  std::string remote = "stale";
  EXPECT_EQ(WNetGetConnection("N:", &remote), win::kErrorSuccess);
  EXPECT_EQ(remote, "\\\\fileserver\\docs");
  EXPECT_EQ(WNetGetConnection("n:", &remote), win::kErrorSuccess);
  EXPECT_EQ(remote, "\\\\fileserver\\docs");

  EXPECT_EQ(WNetGetConnection("M:", &remote), win::kErrorNotConnected);
  EXPECT_EQ(remote, "");
  for (const char* bad : {"", "N", "N:\\", "1:", "NN"})
    EXPECT_EQ(WNetGetConnection(bad, &remote), win::kErrorBadDevice) << bad;
}

}  // namespace
}  // namespace qb::platform
