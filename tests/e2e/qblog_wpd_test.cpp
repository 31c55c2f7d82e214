// QbLog run as a process against a temporary host: the dispatcher and the
// word-processor dialog switches.
#include <gtest/gtest.h>

#include <chrono>

#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/ui.h"
#include "utils/registry_utils.h"

namespace qb {
namespace {

namespace reg = platform::reg;
using utils::kHKeyCurrentUser;

const char kSetting[] = "Use Explorer style file dialogs";
// The switch-off keeps the earlier setting under this machine key, while the setting itself
// belongs to the current user.
const char kSavedKey[] = "Software\\Wow6432Node\\Quillbox";

// Version 19 gives "Software\\Corel\\Shared Settings\\19".
std::string WpKey(int version) { return "Software\\Corel\\Shared Settings\\" + std::to_string(version); }

// Tests put word-processor keys on the host with Install, run QbLog once or several times, and
// read the outcome with Setting and Saved. The host keeps its registry and logs between the runs
// of one test, so a later run builds on what an earlier one stored.
class QbLogTest : public test::HostFixture {
 protected:
  test::ProcessResult Run(const std::vector<std::string>& args) {
    auto result = test::RunProgram(test::BinPath("QbLog"), args);
    // EXPECT is needed here because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result;
  }

  // Installs a version's key, with the setting when value >= 0.
  static void Install(int version, int value) {
    reg::HKey h = 0;
    // Installing the same version again opens the key that is there and replaces the number, which
    // some tests use to act as the user changing the setting.
    ASSERT_EQ(reg::CreateKey(kHKeyCurrentUser, WpKey(version), reg::kKeyAllAccess, &h), 0);
    if (value >= 0) {
      std::uint32_t v = static_cast<std::uint32_t>(value);
      ASSERT_EQ(reg::SetValue(h, kSetting, reg::kRegDword, &v, 4), 0);
    }
    reg::CloseKey(h);
  }

  // The setting's number, or -1 when missing; checks the type code it was written with.
  static long Setting(int version, platform::DWord* type = nullptr) {
    reg::HKey h = 0;
    // A missing key, a missing value and data of the wrong size all give -1, and the caller's type
    // is then left untouched.
    if (reg::OpenKey(kHKeyCurrentUser, WpKey(version), reg::kKeyRead, &h) != 0) return -1;
    platform::DWord t = 0;
    std::string data;
    platform::Long rc = reg::QueryValue(h, kSetting, &t, &data);
    reg::CloseKey(h);
    if (rc != 0 || data.size() != 4) return -1;
    if (type) *type = t;
    // Puts the number together from the lowest byte up: bytes 05 00 00 00 give 5. The unsigned
    // casts keep a byte of 80 or more from spreading its sign, and the last one is widened before
    // the shift by 24 so that it cannot overflow an int.
    return static_cast<std::int32_t>(static_cast<unsigned char>(data[0]) | static_cast<unsigned char>(data[1]) << 8 |
                                     static_cast<unsigned char>(data[2]) << 16 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(data[3])) << 24);
  }

  static std::string Saved() { return utils::ReadMachineString(kSavedKey, "WPDialogs"); }
};

TEST_F(QbLogTest, NoArgumentsEndsAtOnceWithoutWindowOrMessage) {
  auto result = Run({});
  EXPECT_TRUE(result.err.empty()) << result.err;
  EXPECT_TRUE(platform::ReadMessageLog().empty());
  EXPECT_TRUE(platform::ReadLaunchLog().empty());
}

TEST_F(QbLogTest, UnknownArgumentsAreIgnored) {
  Install(19, 1);
  // "-WPDOFFX" begins like a real switch, so this would fail if the dispatcher compared only the
  // beginning of an argument.
  Run({"/S", "-S1", "hello", "-WPDOFFX"});
  EXPECT_EQ(Setting(19), 1);
  EXPECT_EQ(Saved(), "");
}

TEST_F(QbLogTest, SwitchOffChangesOnlyTheHighestVersion) {
  Install(17, 1);
  Install(19, 1);
  Run({"-wpdoff"});  // lower case selects the switch too
  // Starts at 0 and is filled only when the setting is read, so the code expected below must come
  // from the registry.
  platform::DWord type = 0;
  EXPECT_EQ(Setting(19, &type), 0);
  EXPECT_EQ(type, 0x80000009u);
  EXPECT_EQ(Setting(17), 1);
  EXPECT_EQ(Saved(), "1");
}

TEST_F(QbLogTest, SavedValueIsNeverOverwritten) {
  Install(19, 1);
  Run({"-WPDOFF"});
  ASSERT_EQ(Saved(), "1");
  Install(19, 5);  // the user changes the setting after the switch-off
  Run({"-WPDOFF"});
  // Saving again would have stored 5 and lost the value from before the first switch-off.
  EXPECT_EQ(Saved(), "1");
  EXPECT_EQ(Setting(19), 0);
}

TEST_F(QbLogTest, OffOnOffEndsSwitchedOff) {
  Install(19, 1);
  Run({"-WPDOFF"});
  Run({"-WPDON"});
  // The saved 1 replaces the 0, and the second round must work exactly like the first.
  EXPECT_EQ(Setting(19), 1);
  Run({"-WPDOFF"});
  EXPECT_EQ(Setting(19), 0);
  EXPECT_EQ(Saved(), "1");
  Run({"-WPDON"});
  EXPECT_EQ(Setting(19), 1);
}

TEST_F(QbLogTest, SwitchOnWithoutSavedValueWritesOne) {
  Install(20, 0);
  Run({"-WPDON"});
  // With nothing saved the switch-on falls back to 1, and it saves nothing of its own.
  EXPECT_EQ(Setting(20), 1);
  EXPECT_EQ(Saved(), "");
}

TEST_F(QbLogTest, SwitchOffWithoutSettingSavesNothingAndCreatesIt) {
  // The key exists without the setting, so a version counts as installed by its key alone.
  Install(12, -1);
  Run({"-WPDOFF"});
  EXPECT_EQ(Setting(12), 0);
  EXPECT_EQ(Saved(), "");
}

TEST_F(QbLogTest, NoInstalledVersionChangesNothing) {
  Install(8, 1);  // below the versions looked at
  Install(21, 1);
  Run({"-WPDOFF"});
  EXPECT_EQ(Setting(8), 1);
  EXPECT_EQ(Setting(21), 1);
  EXPECT_EQ(Saved(), "");
}

TEST_F(QbLogTest, ProtectedVersionFallsToTheNextLower) {
  Install(19, 1);
  Install(17, 3);
  // The key can still be read but not written, so the switch-off has to go on to version 17.
  ASSERT_EQ(reg::SetKeyReadOnly(kHKeyCurrentUser, WpKey(19), true), 0);
  Run({"-WPDOFF"});
  EXPECT_EQ(Setting(19), 1);
  EXPECT_EQ(Setting(17), 0);
  // The differing start values show where the saved number came from: 3 belongs to version 17, and
  // 1 would be the protected version's.
  EXPECT_EQ(Saved(), "3");
}

TEST_F(QbLogTest, OnRunsBeforeOffWhateverTheOrder) {
  // On first (no saved value: 1), then off (saves that 1, writes 0). The other
  // order would have saved 3 and ended at 3.
  for (auto args : {std::vector<std::string>{"-WPDOFF", "-WPDON"}, std::vector<std::string>{"-WPDON", "-WPDOFF"}}) {
    // The second round must start without a saved value too. The "1" left by the first would
    // otherwise be kept, and the check on Saved would prove nothing.
    utils::RegRemoveKey(utils::kHKeyLocalMachine, kSavedKey, false);
    Install(19, 3);
    Run(args);
    EXPECT_EQ(Setting(19), 0) << args[0];
    EXPECT_EQ(Saved(), "1") << args[0];
  }
}

TEST_F(QbLogTest, UninstallRestoresTheDialogStyle) {
  // 2 differs from the fallback of 1, so finding it again after the uninstall proves that the
  // saved value was used.
  Install(19, 2);
  Run({"-WPDOFF"});
  ASSERT_EQ(Setting(19), 0);
  Run({"-UNFC"});
  EXPECT_EQ(Setting(19), 2);
}

TEST_F(QbLogTest, RunAsLaunchesTheSecondArgumentOnce) {
  // The switch itself counts as the first argument. Its repeat in lower case neither starts a
  // second launch nor reaches the program as a parameter.
  Run({"-RUNAS", "C:\\Tools\\setup.exe", "-runas"});
  auto launches = platform::ReadLaunchLog();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].api, "ShellExecuteEx");
  EXPECT_EQ(launches[0].verb, "runas");
  EXPECT_EQ(launches[0].file, "C:\\Tools\\setup.exe");
  EXPECT_EQ(launches[0].parameters, "");
  EXPECT_EQ(launches[0].show, 1);
  EXPECT_TRUE(platform::ReadMessageLog().empty());
}

TEST_F(QbLogTest, RunAsTakesTheSecondArgumentWhateverItIs) {
  Install(19, 1);
  Run({"-WPDOFF", "-RUNAS"});  // the second argument is "-RUNAS" itself
  Run({"-RUNAS"});             // no second argument: an empty launch that fails silently
  auto launches = platform::ReadLaunchLog();
  // The log runs on over both processes, so it holds one launch from each, in order.
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0].file, "-RUNAS");
  // The Windows shell reports success with a value above 32, so this launch failed.
  EXPECT_LE(launches[0].result, 32);
  EXPECT_EQ(launches[1].file, "");
  EXPECT_TRUE(platform::ReadMessageLog().empty());
  EXPECT_EQ(Setting(19), 0);  // the failed launch did not stop the later steps
}

TEST_F(QbLogTest, RunAsOnOlderWindowsFallsBackToShellOpenWithItsMessage) {
  platform::SetHostSetting("WindowsMajor", "5");
  Run({"-RUNAS", "C:\\missing.exe"});
  auto messages = platform::ReadMessageLog();
  // Here the failure is shown to the user, while the same kind of failure on the default host
  // stays silent.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Cannot Open");
  EXPECT_EQ(messages[0].text, "Unable to open 'C:\\missing.exe'.");
}

}  // namespace
}  // namespace qb
