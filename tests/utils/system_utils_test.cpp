#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/shell.h"
#include "platform/sysinfo.h"
#include "platform/ui.h"
#include "utils/registry_utils.h"
#include "utils/system_utils.h"

namespace qb::utils {
namespace {

class SystemUtilsTest : public test::HostFixture {};

TEST_F(SystemUtilsTest, WindowsVersionFromHost) {
  EXPECT_TRUE(IsWindowsVersion6());  // the default host is Windows 10
  EXPECT_FALSE(IsWow64());  // the 64-bit tool never runs under WOW64
  // The host's real version, and what Windows tells a program without a
  // newer-Windows manifest.
  struct Case {
    const char* major;
    const char* minor;  // "" = not set
    platform::DWord toldMajor, toldMinor;
    bool version6;
  };
  const Case cases[] = {
      {"10", "0", 6, 2, true},  {"11", "", 6, 2, true}, {"6", "3", 6, 2, true},
      {"6", "2", 6, 2, true},   {"6", "1", 6, 1, true}, {"6", "0", 6, 0, true},
      {"5", "1", 5, 1, false},  {"5", "", 5, 1, false},
  };
  for (const auto& c : cases) {
    platform::SetHostSetting("WindowsMajor", c.major);
    platform::SetHostSetting("WindowsMinor", c.minor);
    const auto told = platform::GetWindowsVersion();
    EXPECT_EQ(told.major, c.toldMajor) << c.major << "." << c.minor;
    EXPECT_EQ(told.minor, c.toldMinor) << c.major << "." << c.minor;
    EXPECT_EQ(IsWindowsVersion6(), c.version6) << c.major << "." << c.minor;
  }
  EXPECT_FALSE(IsWow64());
}

TEST_F(SystemUtilsTest, ShellFolders) {
  const std::string user = test::LogOnAs("Ann");
  const std::string profile = test::TestPath("C:\\Users\\" + user);
  EXPECT_EQ(GetAppDataFolder(), profile + "\\AppData\\Roaming");
  EXPECT_EQ(GetAppDataParentFolder(), profile + "\\AppData");
  EXPECT_EQ(GetCommonAppDataFolder(), test::TestPath("C:\\ProgramData"));
  EXPECT_EQ(GetPersonalFolder(), profile + "\\Documents");
  EXPECT_EQ(GetLoginUserName(), user);
  const std::string computer = test::NameComputer("DESK-7");
  EXPECT_EQ(GetLocalComputerName(), computer);
}

TEST_F(SystemUtilsTest, ShowMessageBoxModesAndCaption) {
  struct Case {
    int mode;
    const char* answers;
    int expected;
    platform::DWord buttons;
  } cases[] = {
      {1, "yes", 6, platform::mb::kYesNoCancel}, {1, "no", 7, platform::mb::kYesNoCancel},
      {1, "", 2, platform::mb::kYesNoCancel},    {2, "yes", 6, platform::mb::kYesNo},
      {2, "", 7, platform::mb::kYesNo},          {0, "", 1, platform::mb::kOk},
      {5, "yes", 1, platform::mb::kOk},  // only OK exists: a scripted Yes cannot be pressed
  };
  for (const auto& c : cases) {
    platform::ClearMessageLog();
    qb::test::SetEnv("QB_MSGBOX_ANSWERS", c.answers);
    EXPECT_EQ(ShowMessageBox("Body", "", c.mode), c.expected) << c.mode << c.answers;
    auto log = platform::ReadMessageLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caption, "Message");
    EXPECT_EQ(log[0].text, "Body");
    EXPECT_EQ(log[0].type, c.buttons);
    EXPECT_EQ(log[0].answer, c.expected);
  }
  qb::test::UnsetEnv("QB_MSGBOX_ANSWERS");
  EXPECT_EQ(ShowMessageBox(42, "Numbers", 0), 1);
  EXPECT_EQ(platform::ReadMessageLog().back().text, "42");
}

// Shows a Yes/No box for each argument in a process of its own.
int ShowBoxes(const std::vector<std::string>& args) {
  for (const auto& text : args) ShowMessageBox(text, "Child", 2);
  return 0;
}
const test::ChildRole kShowBoxes("show-boxes", &ShowBoxes);

TEST_F(SystemUtilsTest, BoxesOfEveryProcessLandInOneLogInOrder) {
  // Each process takes the script from its start.
  qb::test::SetEnv("QB_MSGBOX_ANSWERS", "yes,yes");
  EXPECT_EQ(ShowMessageBox("first", "", 2), 6);
  auto child = test::StartRole("show-boxes", {"second", "third\tand\nmore", "fourth"});
  ASSERT_EQ(child.Wait(60000), 0);
  EXPECT_EQ(ShowMessageBox("fifth", "", 2), 6);
  EXPECT_EQ(ShowMessageBox("sixth", "", 2), 7);  // used up: the default
  const auto log = platform::ReadMessageLog();
  ASSERT_EQ(log.size(), 6u);
  const struct {
    const char* caption;
    const char* text;
    int answer;
  } expected[] = {{"Message", "first", 6},          {"Child", "second", 6}, {"Child", "third\tand\nmore", 6},
                  {"Child", "fourth", 7},           {"Message", "fifth", 6}, {"Message", "sixth", 7}};
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].caption, expected[i].caption) << i;
    EXPECT_EQ(log[i].text, expected[i].text) << i;
    EXPECT_EQ(log[i].type, platform::mb::kYesNo) << i;
    EXPECT_EQ(log[i].answer, expected[i].answer) << i;
  }
  platform::ClearMessageLog();
  EXPECT_TRUE(platform::ReadMessageLog().empty());
}

TEST_F(SystemUtilsTest, OpenWithShellReportsFailures) {
  const std::string file = test::TestPath("C:\\docs\\file.qqq");
  const std::string missing = test::TestPath("C:\\docs\\missing.txt");
  test::WriteFile(test::FsPath(file), "x");
  EXPECT_EQ(OpenWithShell(file, "", ""), 31);
  EXPECT_LE(OpenWithShell(missing, "", ""), 32);
  auto log = platform::ReadMessageLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].caption, "Unknown File Extension");
  EXPECT_EQ(log[0].text, "No application is specified to open this file.");
  EXPECT_EQ(log[1].caption, "Cannot Open");
  EXPECT_EQ(log[1].text, "Unable to open '" + missing + "'.");
}

TEST_F(SystemUtilsTest, OpenWithShellRunsTheTypesProgram) {
  // A document type whose open command is a host script that leaves a mark.
  const auto mark = root_ / "opened.txt";
  test::WriteFile(root_ / "drive_c/Tools/viewer.exe", "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + mark.string() + "'\n");
  std::filesystem::permissions(root_ / "drive_c/Tools/viewer.exe", std::filesystem::perms::owner_all);
  ASSERT_TRUE(RegWriteString(kHKeyClassesRoot, ".qqq", "", "Qqq.Doc"));
  ASSERT_TRUE(RegWriteString(kHKeyClassesRoot, "Qqq.Doc\\shell\\open\\command", "",
                             "\"C:\\Tools\\viewer.exe\" \"%1\""));
  test::WriteFile(root_ / "drive_c/docs/file.qqq", "x");
  EXPECT_GT(OpenWithShell("C:\\docs\\file.qqq", "", ""), 32);
  EXPECT_TRUE(platform::ReadMessageLog().empty());
  // The script makes the file before it writes the line: wait for the line.
  for (int i = 0; i < 500 && test::ReadFile(mark).find('\n') == std::string::npos; ++i) platform::Sleep(10);
  EXPECT_EQ(test::ReadFile(mark), "C:\\docs\\file.qqq\n");
}

TEST_F(SystemUtilsTest, RunElevatedUsesRunasOnVersion6AndFallsBackOtherwise) {
  EXPECT_FALSE(RunElevated(0, "", ""));
  EXPECT_TRUE(platform::ReadMessageLog().empty());  // no user interface on failure
  auto launches = platform::ReadLaunchLog();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].api, "ShellExecuteEx");
  EXPECT_EQ(launches[0].verb, "runas");
  EXPECT_EQ(launches[0].show, 1);

  platform::SetHostSetting("WindowsMajor", "5");
  RunElevated(0, "C:\\nothing.exe", "");
  launches = platform::ReadLaunchLog();
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[1].api, "ShellExecute");
  EXPECT_EQ(launches[1].verb, "");
  auto log = platform::ReadMessageLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].caption, "Cannot Open");
}

TEST_F(SystemUtilsTest, KillProcessByNameBuildsTheTaskkillCommandLine) {
  KillProcessByName("Runnel.exe", true);
  KillProcessByName("Other.exe", false);
  auto launches = platform::ReadLaunchLog();
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0].api, "WinExec");
  EXPECT_EQ(launches[0].file, "TASKKILL /F /T /IM Runnel.exe");
  EXPECT_EQ(launches[0].show, 0);
  EXPECT_EQ(launches[1].file, "TASKKILL /F /IM Other.exe");
  EXPECT_TRUE(platform::ReadMessageLog().empty());
}

}  // namespace
}  // namespace qb::utils
