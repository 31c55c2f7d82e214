#include "platform/drives.h"

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/emulated/host_internal.h"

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

// The host declares drive types in its DriveTypes setting; a mapped drive is
// remote, C: and Z: are fixed, another letter is fixed when its folder exists.
TEST_F(DrivesTest, DriveTypesComeFromTheHostSettings) {
  SetHostSetting("DriveTypes", "D=cdrom, e=Removable,R=ramdisk,N=fixed");
  SetHostSetting("MappedDrive.M", "\\\\fileserver\\docs");
  SetHostSetting("MappedDrive.N", "\\\\fileserver\\more");
  std::filesystem::create_directories(HostRoot() / "drive_f");
  std::filesystem::create_directories(UncRoot() / "fileserver" / "docs");
  const struct {
    const char* root;
    unsigned type;
  } cases[] = {
      {"D:\\", drive::kCdRom},       {"d:", drive::kCdRom},         {"E:\\", drive::kRemovable},
      {"R:/", drive::kRamDisk},        {"M:\\", drive::kRemote},     {"N:\\", drive::kFixed},
      {"C:\\", drive::kFixed},        {"", drive::kFixed},          {"Z:\\", drive::kFixed},
      {"F:\\", drive::kFixed},        {"G:\\", drive::kNoRootDir}, {"C:\\Windows", drive::kNoRootDir},
      {"D:\\dir", drive::kNoRootDir}, {"1:\\", drive::kNoRootDir},
      {"\\\\fileserver\\docs\\", drive::kRemote},
      {"\\\\fileserver\\docs\\sub\\", drive::kNoRootDir},
      {"\\\\fileserver\\none\\", drive::kNoRootDir},
  };
  for (const auto& c : cases) EXPECT_EQ(GetDriveType(c.root), c.type) << c.root;

  // A value GetDriveType could not read is refused, and the old one stays.
  for (const char* bad : {"D=floppy", "D", "DD=cdrom", "D=cdrom,", "1=cdrom", "D:cdrom"}) {
    EXPECT_FALSE(emu::ValidHostSetting("DriveTypes", bad)) << bad;
    SetHostSetting("DriveTypes", bad);
    EXPECT_EQ(GetDriveType("D:\\"), drive::kCdRom) << bad;
  }
  EXPECT_TRUE(emu::ValidHostSetting("DriveTypes", ""));
  SetHostSetting("DriveTypes", "");
  EXPECT_EQ(GetDriveType("D:\\"), drive::kNoRootDir);
}

}  // namespace
}  // namespace qb::platform
