// Outlook detection, add-in and converter registration, the add-in's
// connection and Outlook's security warnings.
#include "suite/outlook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "../platform/emulated/com_test_util.h"
#include "platform/com.h"
#include "platform/emulated/host.h"
#include "platform/shell.h"
#include "platform/ui.h"
#include "platform/windows.h"
#include "utils/registry_utils.h"

namespace qb::suite {
namespace {

using namespace qb::test::com;

constexpr char kMain[] = "C:\\Program Files\\Quillbox\\Main";
constexpr char kAddin32[] = "C:\\Program Files\\Quillbox\\Main\\QuillboxAddin.dll";
constexpr char kAddin64[] = "C:\\Program Files\\Quillbox\\Main\\QuillboxAddin64.dll";
constexpr char kConverter[] = "C:\\Program Files\\Quillbox\\Main\\Allverter.dll";
constexpr char kAddinKey[] = "Software\\Microsoft\\Office\\Outlook\\Addins\\QuillboxAddin.CoQuillboxAddin";
constexpr char kAddinClsid[] = "{33333333-0000-0000-0000-000000000001}";
constexpr char kConverterClsid[] = "{33333333-0000-0000-0000-000000000002}";

constexpr char kRegisteredText[] =
    "The Outlook Addin has been Registered with Outlook.\n\nIf Outlook is open, you must close and reopen Outlook "
    "for this setting to take effect.";
constexpr char kDllRegisterServerText[] =
    "The call to DllRegisterServer failed. Make sure you have Administrator Rights and try again.";
constexpr char kUnableToRegisterText[] =
    "Windows was unable to register the Outlook Addin. Make sure you have Administrator Rights and try again.";

std::string OutlookKey(int version) {
  return "Software\\Microsoft\\Office\\" + std::to_string(version) + ".0\\Outlook";
}

std::string AddinLibrary() { return Declaration(64, kRegisterExports, AddinRegistry(kAddinProgId, kAddinClsid)); }

std::string ConverterLibrary() {
  return Declaration(64, kRegisterExports,
                     std::string("[HKEY_CLASSES_ROOT\\Allverter.Converter]\r\n\r\n") +
                         "[HKEY_CLASSES_ROOT\\Allverter.Converter\\CLSID]\r\n@=\"" + kConverterClsid +
                         "\"\r\n\r\n[HKEY_CLASSES_ROOT\\CLSID\\" + kConverterClsid + "]\r\n\r\n" +
                         "[HKEY_CLASSES_ROOT\\CLSID\\" + kConverterClsid + "\\InprocServer32]\r\n@=\"%MODULE%\"\r\n");
}

class OutlookTest : public test::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    qb::test::SetEnv("QB_EXE_PATH", "C:\\Program Files\\Quillbox\\Main\\QbLog.exe");
    utils::WriteMachineString("Software\\Wow6432Node\\Quillbox", "InstallRoot", "C:\\Program Files\\Quillbox");
  }
  void TearDown() override {
    for (platform::HWnd window : windows_) platform::DestroyWindow(window);
    qb::test::UnsetEnv("QB_EXE_PATH");
    HostFixture::TearDown();
  }

  static void SetBitness(int version, const std::string& bitness) {
    utils::RegWriteString(utils::kHKeyLocalMachine, OutlookKey(version), "Bitness", bitness);
  }
  void StartOutlookWindow() {
    platform::HWnd window = platform::CreateTopLevelWindow(platform::kOutlookMainWindowClass, "Inbox - Outlook");
    ASSERT_NE(window, 0u);
    windows_.push_back(window);
  }
  static bool AddinKnown() { return KeyExists(reg::kHKeyCurrentUser, kAddinKey); }
  static bool ConverterRegistered() {
    return KeyExists(reg::kHKeyClassesRoot, std::string("CLSID\\") + kConverterClsid);
  }
  // The one box shown since the log was last cleared.
  static void ExpectOneMessage(const std::string& text, const std::string& caption) {
    auto messages = platform::ReadMessageLog();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, text);
    EXPECT_EQ(messages[0].caption, caption);
    EXPECT_EQ(messages[0].type, platform::mb::kOk);
    platform::ClearMessageLog();
  }
  static std::vector<platform::LaunchRecord> TakeLaunches() {
    auto launches = platform::ReadLaunchLog();
    platform::ClearLaunchLog();
    return launches;
  }

  std::vector<platform::HWnd> windows_;
};

TEST_F(OutlookTest, SixtyFourBitOutlookFromTheNewestVersionThatSaysSo) {
  struct Case {
    const char* name;
    std::map<int, std::string> bitness;  // "-" = key without a Bitness value
    bool expected;
  };
  const Case cases[] = {
      {"nothing installed", {}, false},
      {"16 x64", {{16, "x64"}}, true},
      {"16 x86 does not stop the search", {{16, "x86"}, {15, "x64"}}, true},
      {"16 x86 only", {{16, "x86"}}, false},
      {"key without a value", {{16, "-"}, {15, "x64"}}, true},
      {"trimmed", {{14, " x64 "}}, true},
      {"exact letters", {{16, "X64"}}, false},
      {"20 is the newest looked at", {{20, "x64"}}, true},
      {"21 is not looked at", {{21, "x64"}}, false},
      {"13 is not looked at", {{13, "x64"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    utils::RegRemoveKey(utils::kHKeyLocalMachine, "Software\\Microsoft\\Office", false);
    for (const auto& [version, bitness] : c.bitness) {
      if (bitness == "-")
        utils::RegWriteString(utils::kHKeyLocalMachine, OutlookKey(version), "Other", "1");
      else
        SetBitness(version, bitness);
    }
    ResetOutlookCaches();
    EXPECT_EQ(IsOutlook64Bit(), c.expected);
    EXPECT_EQ(GetAddinFileName(), c.expected ? kAddin64 : kAddin32);
  }
}

TEST_F(OutlookTest, InstalledFromTheUsersVersionKeys) {
  struct Case {
    int version;
    bool expected;
  };
  const Case cases[] = {{9, true}, {8, false}, {16, true}, {20, true}, {21, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    utils::RegRemoveKey(utils::kHKeyCurrentUser, "Software\\Microsoft\\Office", false);
    utils::RegWriteString(utils::kHKeyCurrentUser, OutlookKey(c.version), "x", "1");
    ResetOutlookCaches();
    EXPECT_EQ(IsOutlookInstalled(), c.expected);
  }
  // The machine's keys do not count.
  utils::RegRemoveKey(utils::kHKeyCurrentUser, "Software\\Microsoft\\Office", false);
  SetBitness(16, "x86");
  ResetOutlookCaches();
  EXPECT_FALSE(IsOutlookInstalled());
}

TEST_F(OutlookTest, AnswersAreCachedUntilTheHostIsReset) {
  EXPECT_FALSE(IsOutlookInstalled());
  EXPECT_FALSE(IsOutlook64Bit());
  utils::RegWriteString(utils::kHKeyCurrentUser, OutlookKey(16), "x", "1");
  SetBitness(16, "x64");
  EXPECT_FALSE(IsOutlookInstalled());
  EXPECT_FALSE(IsOutlook64Bit());
  platform::ResetHostCaches();
  EXPECT_TRUE(IsOutlookInstalled());
  EXPECT_TRUE(IsOutlook64Bit());
}

TEST_F(OutlookTest, AddinFileOfTheDetectedBitness) {
  SetBitness(16, "x64");
  WriteHostFile(kAddin32, AddinLibrary());
  EXPECT_FALSE(AddinFileExists());
  WriteHostFile(kAddin64, AddinLibrary());
  EXPECT_TRUE(AddinFileExists());
}

TEST_F(OutlookTest, ConnectStateThroughOutlook) {
  EXPECT_EQ(GetAddinConnectState(), -1);  // Outlook not installed
  EXPECT_EQ(SetAddinConnected(true), -1);
  InstallOutlook();
  EXPECT_EQ(GetAddinConnectState(), -1);  // add-in unknown to Outlook
  EXPECT_EQ(SetAddinConnected(false), -1);

  WriteHostFile(kAddin32, AddinLibrary());
  ASSERT_GT(platform::ShellExecute(0, "", "regsvr32", std::string("/s \"") + kAddin32 + "\"", "", 1), 32);
  EXPECT_EQ(GetAddinConnectState(), 1);
  EXPECT_EQ(SetAddinConnected(false), 0);
  EXPECT_EQ(ReadDword(reg::kHKeyCurrentUser, kAddinKey, "LoadBehavior"), 2u);
  EXPECT_EQ(GetAddinConnectState(), 0);
  // The same through a running Outlook.
  StartOutlookWindow();
  EXPECT_EQ(SetAddinConnected(true), 1);
  EXPECT_EQ(ReadDword(reg::kHKeyCurrentUser, kAddinKey, "LoadBehavior"), 3u);
  EXPECT_EQ(GetAddinConnectState(), 1);
  // A state Outlook cannot store is a failure.
  ASSERT_EQ(reg::SetKeyReadOnly(reg::kHKeyCurrentUser, kAddinKey, true), platform::win::kErrorSuccess);
  EXPECT_EQ(SetAddinConnected(false), -1);
  EXPECT_EQ(GetAddinConnectState(), 1);
}

TEST_F(OutlookTest, RegisterAddinSucceedsWhenOutlookKnowsTheAddin) {
  InstallOutlook();
  WriteHostFile(kAddin32, AddinLibrary());
  EXPECT_TRUE(RegisterAddin(true));
  EXPECT_TRUE(AddinKnown());
  ExpectOneMessage(kRegisteredText, "Register Addin");
  auto launches = TakeLaunches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].file, "regsvr32");
  EXPECT_EQ(launches[0].parameters, std::string("/s \"") + kAddin32 + "\"");
}

TEST_F(OutlookTest, RegisterAddinWithoutOutlookReportsDllRegisterServer) {
  WriteHostFile(kAddin32, AddinLibrary());
  EXPECT_FALSE(RegisterAddin(true));
  EXPECT_TRUE(AddinKnown());  // the server ran; Outlook was not there to ask
  ExpectOneMessage(kDllRegisterServerText, "Register Addin");
  EXPECT_EQ(TakeLaunches().size(), 1u);
}

TEST_F(OutlookTest, RegisterAddinFailuresBeforeOutlookIsAsked) {
  InstallOutlook();
  // No library: nothing starts.
  EXPECT_FALSE(RegisterAddin(false));
  EXPECT_TRUE(platform::ReadMessageLog().empty());
  EXPECT_FALSE(RegisterAddin(true));
  ExpectOneMessage(kUnableToRegisterText, "Register Addin");
  EXPECT_TRUE(TakeLaunches().empty());

  // The server runs but cannot write Outlook's add-in key.
  WriteHostFile(kAddin32, AddinLibrary());
  utils::RegWriteString(utils::kHKeyCurrentUser, "Software\\Microsoft\\Office\\Outlook\\Addins", "x", "1");
  ASSERT_EQ(reg::SetKeyReadOnly(reg::kHKeyCurrentUser, "Software\\Microsoft\\Office\\Outlook\\Addins", true),
            platform::win::kErrorSuccess);
  EXPECT_FALSE(RegisterAddin(true));
  ExpectOneMessage(kUnableToRegisterText, "Register Addin");
  EXPECT_EQ(TakeLaunches().size(), 1u);
}

TEST_F(OutlookTest, UnregisterAddin) {
  SetBitness(16, "x64");
  WriteHostFile(kAddin32, AddinLibrary());  // the other bitness's library is not used
  EXPECT_FALSE(UnregisterAddin(true));
  ExpectOneMessage("Windows was unable to unregister the Outlook Addin. Make sure you have Administrator Rights.",
                   "Unregister Addin");
  EXPECT_TRUE(TakeLaunches().empty());

  WriteHostFile(kAddin64, AddinLibrary());
  ASSERT_GT(platform::ShellExecute(0, "", "regsvr32", std::string("/s \"") + kAddin64 + "\"", "", 1), 32);
  ASSERT_TRUE(AddinKnown());
  TakeLaunches();
  EXPECT_TRUE(UnregisterAddin(true));
  EXPECT_FALSE(AddinKnown());
  ExpectOneMessage(
      "The Outlook Addin has been Unregistered from Outlook.\n\nIf Outlook is open, you must close and reopen "
      "Outlook for this setting to take effect.",
      "Unregister Addin");
  auto launches = TakeLaunches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].parameters, std::string("/s /u \"") + kAddin64 + "\"");
  EXPECT_TRUE(UnregisterAddin(false));
  EXPECT_TRUE(platform::ReadMessageLog().empty());
}

TEST_F(OutlookTest, ConverterRegistrationPair) {
  // The boxes are owned by the process's active window.
  platform::HWnd form = platform::CreateTopLevelWindow("TfrmLog", "QbLog");
  ASSERT_NE(form, 0u);
  windows_.push_back(form);
  platform::ShowWindow(form, platform::win::kSwShow);

  EXPECT_FALSE(RegisterConverter(true));
  ExpectOneMessage(
      "Windows was unable to register the Allverter.dll. Make sure you have Administrator Rights and try again.",
      "Register Allverter");
  EXPECT_FALSE(UnregisterConverter(true));
  ExpectOneMessage("Windows was unable to unregister the Allverter.dll. Make sure you have Administrator Rights.",
                   "Unregister Allverter");
  EXPECT_TRUE(TakeLaunches().empty());

  WriteHostFile(kConverter, ConverterLibrary());
  EXPECT_TRUE(RegisterConverter(true));
  EXPECT_TRUE(ConverterRegistered());
  EXPECT_EQ(ReadString(reg::kHKeyClassesRoot, std::string("CLSID\\") + kConverterClsid + "\\InprocServer32", ""),
            kConverter);
  auto messages = platform::ReadMessageLog();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].owner, form);
  ExpectOneMessage("The Allverter.dll has been Registered.", "Register Allverter");
  EXPECT_TRUE(UnregisterConverter(true));
  EXPECT_FALSE(ConverterRegistered());
  ExpectOneMessage("The Allverter.dll has been Unregistered.", "Unregister Allverter");
  auto launches = TakeLaunches();
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0].parameters, std::string("/s \"") + kConverter + "\"");
  EXPECT_EQ(launches[1].parameters, std::string("/s /u \"") + kConverter + "\"");
}

TEST_F(OutlookTest, ConverterThatRegsvr32RejectsIsNotReportedAsRegistered) {
  WriteHostFile(kConverter, "not a library");
  EXPECT_FALSE(RegisterConverter(false));
  EXPECT_FALSE(UnregisterConverter(false));
  EXPECT_EQ(TakeLaunches().size(), 2u);
}

class OutlookWarningsTest : public OutlookTest {
 protected:
  void SetUp() override {
    OutlookTest::SetUp();
    InstallOutlook();
  }
  static std::optional<platform::DWord> Flag(const char* name) {
    return ReadDword(reg::kHKeyCurrentUser, platform::kOutlookSecurityStateKey, name);
  }
  static bool ServerRegistered() {
    return KeyExists(reg::kHKeyClassesRoot, std::string("CLSID\\") + platform::kOlSecurityManagerClsid);
  }
};

TEST_F(OutlookWarningsTest, OutlookClosedCreatesNoComponent) {
  WriteHostFile("C:\\Windows\\System32\\secman64.dll", SecurityServerLibrary());
  SetOutlookWarnings(true);
  // The component would have registered its server library on creation.
  EXPECT_FALSE(ServerRegistered());
  EXPECT_FALSE(Flag("DisableOOMWarnings").has_value());
  EXPECT_TRUE(platform::ReadMessageLog().empty());
}

TEST_F(OutlookWarningsTest, RunningOutlookGetsAllThreeSwitches) {
  WriteHostFile("C:\\Windows\\System32\\secman64.dll", SecurityServerLibrary());
  StartOutlookWindow();
  SetOutlookWarnings(true);
  EXPECT_TRUE(ServerRegistered());
  for (const char* name : {"DisableOOMWarnings", "DisableSMAPIWarnings", "DisableCDOWarnings"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Flag(name), 1u);
  }
  SetOutlookWarnings(false);
  for (const char* name : {"DisableOOMWarnings", "DisableSMAPIWarnings", "DisableCDOWarnings"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Flag(name), 0u);
  }
  EXPECT_TRUE(platform::ReadMessageLog().empty());
}

TEST_F(OutlookWarningsTest, MissingSecurityServerIsSwallowed) {
  StartOutlookWindow();
  SetOutlookWarnings(true);
  EXPECT_FALSE(Flag("DisableOOMWarnings").has_value());
  EXPECT_TRUE(platform::ReadMessageLog().empty());
}

}  // namespace
}  // namespace qb::suite
