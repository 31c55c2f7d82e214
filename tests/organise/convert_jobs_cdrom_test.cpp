// A convert job's folder on a drive the host declares as a CD-ROM or DVD is
// refused by the verification, before any other folder check.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "organise/convert_jobs.h"
#include "organise_test_host.h"
#include "platform/emulated/host.h"
#include "platform/ui.h"

namespace qb::organise::test {
namespace {

// Runs the job verification against an emulated CD-ROM drive and checks the message it gives. The
// host settings declare the drive and a folder is put on it, then a table places the source, the
// backup or a destination there in turn. Each row gets a fresh list with one job, verified with
// messages on, and the logged caption and text are compared.
class ConvertJobsCdRomTest : public OrganiseTest {};

TEST_F(ConvertJobsCdRomTest, VerificationRefusesFoldersOnACdRomDrive) {
  qb::test::SetEnv("QB_MSGBOX_ANSWERS", "ok,ok,ok,ok");  // the message dialog takes its answers from here
  // Drive E is backed by the drive_e folder under the host root. Scans is really created there, so
  // a refusal can't come from a missing folder.
  platform::SetHostSetting("DriveTypes", "E=cdrom");
  fs::create_directories(platform::HostRoot() / "drive_e" / "Scans");
  MakeDir(TestPath("C:\\In"));
  MakeDir(TestPath("C:\\Out"));
  struct Case {
    const char* what;
    std::string source, backup, destination;
    std::string text, caption;  // the message shown; empty: passes
  };
  // The backup row spells the drive with a small e: it is still recognised, and the message
  // repeats the path as given. The last row is the control, with no folder on the drive.
  const std::vector<Case> cases = {
      {"source on the CD-ROM", "E:\\Scans", "", TestPath("C:\\Out"),
       "E:\\Scans is located on a CD-ROM or DVD-ROM drive and can not be selected. Please select another folder.",
       "Source Folder Not Accessible"},
      {"backup on the CD-ROM", TestPath("C:\\In"), "e:\\Scans", TestPath("C:\\Out"),
       "e:\\Scans is located on a CD-ROM or DVD-ROM drive and can not be selected. Please select another folder.",
       "Backup Folder Not Accessible"},
      {"destination on the CD-ROM's root", TestPath("C:\\In"), "", "E:\\",
       "E:\\ is located on a CD-ROM or DVD-ROM drive and can not be selected. Please select another folder.",
       "Destination Folder Not Accessible"},
      {"nothing on it", TestPath("C:\\In"), "", TestPath("C:\\Out"), "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TConvertJobs jobs;
    TRecConvertJob r = DefaultConvertJobRecord();
    r.Name = "Job";
    r.SourceDir = c.source;
    r.SourceFileExts = "PDF";
    r.Recurse = false;
    r.BackupDir = c.backup;
    TRecDestination d;
    d.MainDir = c.destination;
    d.FileTypeID = 8;
    r.Destinations = {d};
    jobs.AddUpdateItem(std::make_unique<TConvertJob>(r, &jobs));
    // Cleared for each row, or messages of earlier rows would upset the count of one below.
    platform::ClearMessageLog();
    bool warnings = true;
    const TVerifyResults result = jobs.Verify(false, false, false, warnings, false);
    const auto log = platform::ReadMessageLog();
    if (c.caption.empty()) {
      EXPECT_TRUE(result.empty());
      EXPECT_TRUE(log.empty());
      continue;
    }
    EXPECT_EQ(result, TVerifyResults{vrError});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caption, c.caption);
    EXPECT_EQ(log[0].text, c.text);
  }
}

}  // namespace
}  // namespace qb::organise::test
