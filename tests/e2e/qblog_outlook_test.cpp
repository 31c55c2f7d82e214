// The Outlook and converter switches of QbLog, run as a process against an
// emulated Outlook that another process keeps running.
#include <gtest/gtest.h>

#include <memory>

#include "../../tools/qbfakeapp/fakeapp_client.h"
#include "../platform/emulated/com_test_util.h"
#include "host_fixture.h"
#include "platform/com.h"
#include "platform/emulated/host.h"
#include "platform/shell.h"
#include "platform/ui.h"
#include "utils/registry_utils.h"

namespace qb::test {
namespace {

using namespace qb::test::com;

// Runs QbLog as its own process with the add-in, converter and Outlook security switches and
// checks the registry values and message boxes it leaves on the emulated host. A test first sets
// the scene with fake libraries, registry keys and, where needed, an Outlook window kept open by a
// second process. Run then launches the program and returns the messages of that launch, which
// ExpectMessages compares in order. Registry changes stay on the host between launches, so
// successive Run calls in one test build on each other.
constexpr char kExe[] = "C:\\Program Files\\Quillbox\\Main\\QbLog.exe";
constexpr char kAddin64[] = "C:\\Program Files\\Quillbox\\Main\\QuillboxAddin64.dll";
constexpr char kAddin32[] = "C:\\Program Files\\Quillbox\\Main\\QuillboxAddin.dll";
constexpr char kConverter[] = "C:\\Program Files\\Quillbox\\Main\\Allverter.dll";
constexpr char kProgId[] = "QuillboxAddin.CoQuillboxAddin";
constexpr char kAddinKey[] = "Software\\Microsoft\\Office\\Outlook\\Addins\\QuillboxAddin.CoQuillboxAddin";
constexpr char kConverterClsid[] = "{44444444-0000-0000-0000-000000000002}";

class QbLogOutlookTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // InstallRoot names the parent of the Main folder in which kExe, the add-in libraries and the
    // converter lie.
    utils::WriteMachineString("Software\\Wow6432Node\\Quillbox", "InstallRoot", "C:\\Program Files\\Quillbox");
  }
  std::vector<platform::LoggedMessage> Run(const std::vector<std::string>& args) {
    // Clearing first limits the returned list to this launch, so a test can call Run repeatedly
    // and compare each result from index 0.
    platform::ClearMessageLog();
    auto result = RunProgram(BinPath("QbLog"), args, {{"QB_EXE_PATH", kExe}});
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function. Tests that
    // expect a failure message come through here as well, so a failed registration must still end
    // with exit code 0.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return platform::ReadMessageLog();
  }
  void StartOutlook() {
    outlook_ = std::make_unique<FakeApp>(BinPath("qbfakeapp"), root_,
                                         std::vector<std::string>{"--class", platform::kOutlookMainWindowClass});
    // A failure here returns from this helper only; the calling test body carries on.
    ASSERT_TRUE(outlook_->Ready());
  }
  static void PlaceAddinLibrary(const char* path) {
    WriteHostFile(path, Declaration(64, kRegisterExports, AddinRegistry(kProgId, "{44444444-0000-0000-0000-000000000001}")));
  }
  static void PlaceConverterLibrary() {
    // Declares the class key and its InprocServer32 subkey. The tests look at the class key alone
    // to tell registered from unregistered.
    WriteHostFile(kConverter,
                  Declaration(64, kRegisterExports,
                              std::string("[HKEY_CLASSES_ROOT\\CLSID\\") + kConverterClsid +
                                  "]\r\n\r\n[HKEY_CLASSES_ROOT\\CLSID\\" + kConverterClsid +
                                  "\\InprocServer32]\r\n@=\"%MODULE%\"\r\n"));
  }
  // An empty optional never equals a number, so a comparison with 3u also fails when the value is
  // missing.
  static std::optional<platform::DWord> LoadBehavior() { return ReadDword(reg::kHKeyCurrentUser, kAddinKey, "LoadBehavior"); }
  static std::optional<platform::DWord> Warning(const char* name) {
    return ReadDword(reg::kHKeyCurrentUser, platform::kOutlookSecurityStateKey, name);
  }
  static void ExpectMessages(const std::vector<platform::LoggedMessage>& messages,
                             const std::vector<std::pair<std::string, std::string>>& expected) {
    // Has to be fatal: the loop indexes messages by the size of expected and would read past the
    // end of a shorter list.
    ASSERT_EQ(messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(messages[i].caption, expected[i].first);
      EXPECT_EQ(messages[i].text, expected[i].second);
    }
  }
  std::unique_ptr<FakeApp> outlook_;
};

TEST_F(QbLogOutlookTest, RegisterAddinWithOutlookInstalled) {
  InstallOutlook();
  utils::RegWriteString(utils::kHKeyLocalMachine, "Software\\Microsoft\\Office\\16.0\\Outlook", "Bitness", "x64");
  // Only the kAddin64 path is filled, so with Bitness set to x64 the registration has to come from
  // that library.
  PlaceAddinLibrary(kAddin64);
  auto messages = Run({"-REGOL", "-MSG"});
  ExpectMessages(messages, {{"Register Addin",
                             "The Outlook Addin has been Registered with Outlook.\n\nIf Outlook is open, you must "
                             "close and reopen Outlook for this setting to take effect."}});
  EXPECT_EQ(LoadBehavior(), 3u);
  // Without "-MSG" the same work shows nothing.
  EXPECT_TRUE(Run({"-REGOL"}).empty());
}

TEST_F(QbLogOutlookTest, RegisterAddinWithoutOutlookReportsDllRegisterServer) {
  // InstallOutlook is not called here. The box reports a failure although the add-in key gets
  // written, so the message alone does not tell whether the registry changed.
  PlaceAddinLibrary(kAddin32);
  auto messages = Run({"-REGOL", "-MSG"});
  ExpectMessages(messages, {{"Register Addin",
                             "The call to DllRegisterServer failed. Make sure you have Administrator Rights and try "
                             "again."}});
  EXPECT_TRUE(KeyExists(reg::kHKeyCurrentUser, kAddinKey));  // the server ran all the same
}

TEST_F(QbLogOutlookTest, UnregisterAddinWithTheLibraryMissing) {
  auto messages = Run({"-UNREGOL", "-MSG"});
  ExpectMessages(messages, {{"Unregister Addin",
                             "Windows was unable to unregister the Outlook Addin. Make sure you have Administrator "
                             "Rights."}});
  // An empty launch log shows that no helper process was started for the absent library.
  EXPECT_TRUE(platform::ReadLaunchLog().empty());
}

TEST_F(QbLogOutlookTest, ConverterPairInOrder) {
  PlaceConverterLibrary();
  // Unregistering is written first but runs after registering.
  auto messages = Run({"-UNREGTC", "-REGTC", "-MSG"});
  ExpectMessages(messages, {{"Register Allverter", "The Allverter.dll has been Registered."},
                            {"Unregister Allverter", "The Allverter.dll has been Unregistered."}});
  // A missing key proves that unregistering ran last. The second launch, with "-REGTC" alone,
  // makes the key appear, which rules out a registration that never worked.
  EXPECT_FALSE(KeyExists(reg::kHKeyClassesRoot, std::string("CLSID\\") + kConverterClsid));
  messages = Run({"-REGTC", "-MSG"});
  ExpectMessages(messages, {{"Register Allverter", "The Allverter.dll has been Registered."}});
  EXPECT_TRUE(KeyExists(reg::kHKeyClassesRoot, std::string("CLSID\\") + kConverterClsid));
}

TEST_F(QbLogOutlookTest, ConverterMissingReportsFailure) {
  auto messages = Run({"-REGTC", "-MSG"});
  ExpectMessages(messages, {{"Register Allverter",
                             "Windows was unable to register the Allverter.dll. Make sure you have Administrator "
                             "Rights and try again."}});
}

TEST_F(QbLogOutlookTest, ConnectAndDisconnectWithOutlookRunning) {
  InstallOutlook();
  PlaceAddinLibrary(kAddin32);
  Run({"-REGOL"});
  StartOutlook();
  Run({"-OLOFF"});
  // In Office's LoadBehavior, 3 means load at startup and connected, 2 the same but currently
  // disconnected. The value goes from 3 after "-REGOL" to 2, back to 3 with "-OLON", and ends at
  // 2.
  EXPECT_EQ(LoadBehavior(), 2u);
  Run({"-OLON", "-MSG"});  // "-MSG" adds nothing here
  EXPECT_EQ(LoadBehavior(), 3u);
  EXPECT_TRUE(platform::ReadMessageLog().empty());
  Run({"-OLOFF", "-OLON"});  // on first, then off
  // Run in the order written, off then on, the pair would leave 3; ending at 2 shows that the off
  // step came last.
  EXPECT_EQ(LoadBehavior(), 2u);
}

TEST_F(QbLogOutlookTest, ConnectWithoutOutlookDoesNothing) {
  // The key is written by hand as no library is registered here. With Outlook running "-OLOFF"
  // would turn the 3 into 2; without it the 3 has to survive.
  WriteString(reg::kHKeyCurrentUser, kAddinKey, "FriendlyName", "Quillbox");
  WriteDword(reg::kHKeyCurrentUser, kAddinKey, "LoadBehavior", 3);
  Run({"-OLOFF"});
  EXPECT_EQ(LoadBehavior(), 3u);
}

TEST_F(QbLogOutlookTest, SecurityWarningsNeedARunningOutlook) {
  InstallOutlook();
  // The library is in place before the first launch, so the missing Outlook window is what keeps
  // the warning values from being written.
  WriteHostFile("C:\\Windows\\System32\\secman64.dll", SecurityServerLibrary());
  Run({"-OLSECOFF"});
  EXPECT_FALSE(Warning("DisableOOMWarnings").has_value());
  StartOutlook();
  Run({"-OLSECOFF", "-WPDOFF"});
  for (const char* name : {"DisableOOMWarnings", "DisableSMAPIWarnings", "DisableCDOWarnings"})
    EXPECT_EQ(Warning(name), 1u) << name;
  Run({"-OLSECON"});
  // Switching the warnings back on stores 0 over the earlier 1; a deleted value would fail this
  // check.
  EXPECT_EQ(Warning("DisableCDOWarnings"), 0u);
  EXPECT_TRUE(platform::ReadMessageLog().empty());
}

TEST_F(QbLogOutlookTest, MissingSecurityServerDoesNotStopLaterSteps) {
  InstallOutlook();
  // Outlook runs but secman64.dll was never placed, so "-OLSECOFF" cannot set its values. The
  // single expected message shows two things: the converter step still ran, and the security step
  // reported nothing despite "-MSG".
  StartOutlook();
  PlaceConverterLibrary();
  auto messages = Run({"-OLSECOFF", "-REGTC", "-MSG"});
  EXPECT_FALSE(Warning("DisableOOMWarnings").has_value());
  ExpectMessages(messages, {{"Register Allverter", "The Allverter.dll has been Registered."}});
}

}  // namespace
}  // namespace qb::test

namespace qb::test {
namespace {

TEST_F(QbLogOutlookTest, MessageBoxesHaveTheFormAsOwnerUnlessSilent) {
  auto shown = Run({"-UNREGTC", "-MSG"});
  // Fatal, since the next line reads element 0.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].owner, 0u);
  // "-s" does not suppress the box when "-MSG" is given: one message is still logged, but its
  // owner is 0 instead of a window handle.
  auto silent = Run({"-UNREGTC", "-MSG", "-s"});
  ASSERT_EQ(silent.size(), 1u);
  EXPECT_EQ(silent[0].owner, 0u);
}

}  // namespace
}  // namespace qb::test
