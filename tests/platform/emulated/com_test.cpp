// Late-bound automation on the emulated host: class lookup, the emulated
// Outlook with its add-in collection, and the Outlook security component.
#include "platform/com.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "com_test_util.h"
#include "platform/emulated/host.h"
#include "platform/shell.h"
#include "platform/windows.h"

namespace qb::test {
namespace {

using namespace qb::test::com;
using platform::EOleException;
using platform::OleObject;
using platform::OleVariant;
namespace hr = platform::hr;

constexpr char kAddinsKey[] = "Software\\Microsoft\\Office\\Outlook\\Addins";
constexpr char kSecurityKey[] = "Software\\Microsoft\\Office\\Outlook\\Security";
constexpr platform::HResult kRpcUnavailable = static_cast<platform::HResult>(0x800706BA);

// Runs the call and answers the HRESULT it raised (S_OK when it did not raise).
template <typename Fn>
platform::HResult RaisedCode(Fn&& fn) {
  try {
    fn();
  } catch (const EOleException& e) {
    return e.ErrorCode();
  }
  return hr::kSOk;
}

class ComTest : public HostFixture {
 protected:
  void TearDown() override {
    for (platform::HWnd window : windows_) platform::DestroyWindow(window);
    HostFixture::TearDown();
  }
  platform::HWnd StartOutlookWindow() {
    platform::HWnd window = platform::CreateTopLevelWindow(platform::kOutlookMainWindowClass, "Inbox - Outlook");
    EXPECT_NE(window, 0u);
    windows_.push_back(window);
    return window;
  }
  static OleObject AddIns(const OleObject& app) { return app->Get("COMAddIns").AsObject(); }

  std::vector<platform::HWnd> windows_;
};

TEST_F(ComTest, UnknownClassesAreInvalidClassStrings) {
  for (const char* progId : {"No.Such.Class", "", "Outlook.Application"}) {
    SCOPED_TRACE(progId);
    try {
      platform::CreateOleObject(progId);
      ADD_FAILURE() << "no exception";
    } catch (const EOleException& e) {
      EXPECT_EQ(e.ErrorCode(), hr::kCoEClassString);
      EXPECT_STREQ(e.what(), "Invalid class string");
    }
    EXPECT_EQ(RaisedCode([&] { platform::GetActiveOleObject(progId); }), hr::kCoEClassString);
  }
  // A program identifier whose class id has no server.
  WriteString(reg::kHKeyClassesRoot, "Lonely.Class\\CLSID", "", "{22222222-0000-0000-0000-000000000000}");
  EXPECT_EQ(RaisedCode([] { platform::CreateOleObject("Lonely.Class"); }), hr::kRegDbEClassNotReg);
  EXPECT_EQ(RaisedCode([] { platform::GetActiveOleObject("Lonely.Class"); }), hr::kMkEUnavailable);
}

TEST_F(ComTest, InstalledOutlookStartsOnCreationAndRunsWhileReferenced) {
  InstallOutlook();
  try {
    platform::GetActiveOleObject("Outlook.Application");
    ADD_FAILURE() << "Outlook is not running";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.ErrorCode(), hr::kMkEUnavailable);
    EXPECT_STREQ(e.what(), "Operation unavailable");
  }
  {
    OleObject app = platform::CreateOleObject("outlook.application");
    EXPECT_EQ(app->Get("Name").AsString(), "Outlook");
    EXPECT_EQ(app->Get("version").AsString(), "16.0.0.0");
    EXPECT_EQ(platform::GetActiveOleObject("Outlook.Application"), app);
    EXPECT_EQ(platform::CreateOleObject("Outlook.Application"), app);
    EXPECT_EQ(RaisedCode([&] { app->Get("NoSuchMember"); }), hr::kDispEUnknownName);
    EXPECT_EQ(RaisedCode([&] { app->Set("Name", OleVariant("x")); }), hr::kDispEMemberNotFound);
  }
  // Released, the automation-started Outlook is gone again.
  EXPECT_EQ(RaisedCode([] { platform::GetActiveOleObject("Outlook.Application"); }), hr::kMkEUnavailable);

  OleObject quitting = platform::CreateOleObject("Outlook.Application");
  quitting->Call("Quit");
  EXPECT_EQ(RaisedCode([&] { quitting->Get("Name"); }), kRpcUnavailable);
  EXPECT_EQ(RaisedCode([] { platform::GetActiveOleObject("Outlook.Application"); }), hr::kMkEUnavailable);
}

TEST_F(ComTest, RunningOutlookIsItsMainWindow) {
  InstallOutlook();
  platform::HWnd window = StartOutlookWindow();
  OleObject app = platform::GetActiveOleObject("Outlook.Application");
  EXPECT_EQ(app->Get("Name").AsString(), "Outlook");
  OleObject addins = AddIns(app);

  ASSERT_TRUE(platform::DestroyWindow(window));
  windows_.clear();
  EXPECT_EQ(RaisedCode([&] { app->Get("Name"); }), kRpcUnavailable);
  EXPECT_EQ(RaisedCode([&] { addins->Get("Count"); }), kRpcUnavailable);
  EXPECT_EQ(RaisedCode([] { platform::GetActiveOleObject("Outlook.Application"); }), hr::kMkEUnavailable);
  // Creating starts a new one.
  EXPECT_EQ(platform::CreateOleObject("Outlook.Application")->Get("Name").AsString(), "Outlook");
}

TEST_F(ComTest, AddinCollectionFindsRegisteredAddinsOnly) {
  InstallOutlook();
  WriteString(reg::kHKeyCurrentUser, std::string(kAddinsKey) + "\\User.Addin", "FriendlyName", "User add-in");
  WriteDword(reg::kHKeyCurrentUser, std::string(kAddinsKey) + "\\User.Addin", "LoadBehavior", 3);
  WriteString(reg::kHKeyLocalMachine, std::string(kAddinsKey) + "\\Machine.Addin", "FriendlyName", "Machine add-in");
  WriteDword(reg::kHKeyLocalMachine, std::string(kAddinsKey) + "\\Machine.Addin", "LoadBehavior", 2);
  // The same add-in under both: the user's entry wins.
  WriteDword(reg::kHKeyLocalMachine, std::string(kAddinsKey) + "\\USER.ADDIN", "LoadBehavior", 0);

  OleObject addins = AddIns(platform::CreateOleObject("Outlook.Application"));
  EXPECT_EQ(addins->Get("Count").AsInt(), 2);
  OleObject user = addins->Call("Item", {OleVariant("user.addin")}).AsObject();
  EXPECT_EQ(user->Get("ProgId").AsString(), "User.Addin");
  EXPECT_EQ(user->Get("Description").AsString(), "User add-in");
  EXPECT_TRUE(user->Get("Connect").AsBool());
  OleObject machine = addins->Get("Item", {OleVariant(2)}).AsObject();
  EXPECT_EQ(machine->Get("ProgId").AsString(), "Machine.Addin");
  EXPECT_FALSE(machine->Get("connect").AsBool());

  for (const OleVariant& missing : {OleVariant("Unknown.Addin"), OleVariant(0), OleVariant(3)}) {
    SCOPED_TRACE(missing.AsString());
    EXPECT_EQ(RaisedCode([&] { addins->Call("Item", {missing}); }), hr::kDispEBadIndex);
  }
  EXPECT_EQ(RaisedCode([&] { addins->Call("Item"); }), hr::kDispEBadParamCount);
}

TEST_F(ComTest, ConnectIsTheAddinsLoadBehavior) {
  InstallOutlook();
  const std::string key = std::string(kAddinsKey) + "\\Test.Addin";
  WriteDword(reg::kHKeyCurrentUser, key, "LoadBehavior", 3);
  OleObject addin =
      AddIns(platform::CreateOleObject("Outlook.Application"))->Call("Item", {OleVariant("Test.Addin")}).AsObject();

  // Connecting loads the add-in, so its class has to be registered.
  addin->Set("Connect", OleVariant(false));
  EXPECT_EQ(ReadDword(reg::kHKeyCurrentUser, key, "LoadBehavior"), 2u);
  EXPECT_EQ(RaisedCode([&] { addin->Set("Connect", OleVariant(true)); }), hr::kRegDbEClassNotReg);
  EXPECT_EQ(ReadDword(reg::kHKeyCurrentUser, key, "LoadBehavior"), 2u);

  WriteString(reg::kHKeyClassesRoot, "Test.Addin\\CLSID", "", kTestClsid);
  addin->Set("Connect", OleVariant(true));
  EXPECT_EQ(ReadDword(reg::kHKeyCurrentUser, key, "LoadBehavior"), 3u);
  EXPECT_TRUE(addin->Get("Connect").AsBool());
  // A fresh add-in object reads the state kept in the host.
  OleObject again =
      AddIns(platform::CreateOleObject("Outlook.Application"))->Call("Item", {OleVariant("Test.Addin")}).AsObject();
  EXPECT_TRUE(again->Get("Connect").AsBool());

  ASSERT_EQ(reg::SetKeyReadOnly(reg::kHKeyCurrentUser, key, true), platform::win::kErrorSuccess);
  EXPECT_EQ(RaisedCode([&] { addin->Set("Connect", OleVariant(false)); }), hr::kEAccessDenied);
  EXPECT_TRUE(addin->Get("Connect").AsBool());
}

TEST_F(ComTest, InprocClassesComeFromTheirLibraries) {
  struct Case {
    const char* name;
    std::string library;  // empty: no file
    platform::HResult expected;
  };
  const Case cases[] = {
      {"plain automation class", Declaration(64, "DllGetClassObject", ""), hr::kSOk},
      {"32-bit library", Declaration(32, "DllGetClassObject", ""), hr::FromWin32(platform::win::kErrorBadExeFormat)},
      {"no class objects", Declaration(64, "DllRegisterServer", ""), static_cast<platform::HResult>(0x800401F9)},
      {"unknown served class", Declaration(64, "DllGetClassObject", "", "NoSuchClass"), hr::kClassENotAvailable},
      {"missing library", "", hr::FromWin32(platform::win::kErrorModNotFound)},
  };
  WriteString(reg::kHKeyClassesRoot, "Test.Class\\CLSID", "", kTestClsid);
  WriteString(reg::kHKeyClassesRoot, std::string("CLSID\\") + kTestClsid + "\\InprocServer32", "", "C:\\Libs\\class.dll");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    std::filesystem::remove(platform::ToHostPath("C:\\Libs\\class.dll"), ec);
    if (!c.library.empty()) WriteHostFile("C:\\Libs\\class.dll", c.library);
    OleObject object;
    EXPECT_EQ(RaisedCode([&] { object = platform::CreateOleObject("Test.Class"); }), c.expected);
    if (c.expected == hr::kSOk) {
      ASSERT_NE(object, nullptr);
      object->Set("Caption", OleVariant("x"));
      EXPECT_EQ(object->Get("caption").AsString(), "x");
    }
  }
}

TEST_F(ComTest, LocalServersNeedTheirProgram) {
  WriteString(reg::kHKeyClassesRoot, "Ocr.Server\\CLSID", "", kTestClsid);
  WriteString(reg::kHKeyClassesRoot, std::string("CLSID\\") + kTestClsid + "\\LocalServer32", "",
              "\"C:\\Program Files\\Ocr\\ocr.exe\" /Automation");
  EXPECT_EQ(RaisedCode([] { platform::CreateOleObject("Ocr.Server"); }), hr::kCoEServerExecFailure);
  WriteHostFile("C:\\Program Files\\Ocr\\ocr.exe", "program");
  EXPECT_NE(platform::CreateOleObject("Ocr.Server"), nullptr);
}

class SecurityManagerTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    InstallOutlook();
  }
  static std::optional<platform::DWord> Flag(const char* name) {
    return ReadDword(reg::kHKeyCurrentUser, kSecurityKey, name);
  }
  static std::string NotFoundText(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const platform::EOlSecurityManagerError& e) {
      return e.what();
    }
    return "(no error)";
  }
  static bool ServerRegistered() {
    return KeyExists(reg::kHKeyClassesRoot, std::string("CLSID\\") + platform::kOlSecurityManagerClsid);
  }
};

TEST_F(SecurityManagerTest, WithoutItsServerTheComponentIsNotFound) {
  StartOutlookWindow();
  OleObject app = platform::GetActiveOleObject("Outlook.Application");
  platform::TOlSecurityManager security;
  EXPECT_FALSE(security.ServerAvailable());
  EXPECT_EQ(NotFoundText([&] { security.ConnectTo(app); }), "Outlook Security Manager is not found.");
  EXPECT_FALSE(security.Connected());
  // Setting the value it already has is no change, so nothing raises.
  EXPECT_EQ(NotFoundText([&] { security.SetDisableOOMWarnings(false); }), "(no error)");
  EXPECT_EQ(NotFoundText([&] { security.SetDisableOOMWarnings(true); }), "Outlook Security Manager is not found.");
  EXPECT_EQ(NotFoundText([&] { security.SetDisableSMAPIWarnings(true); }), "Outlook Security Manager is not found.");
  EXPECT_EQ(NotFoundText([&] { security.SetDisableCDOWarnings(true); }), "Outlook Security Manager is not found.");
  EXPECT_FALSE(security.DisableOOMWarnings());
  EXPECT_FALSE(Flag("DisableOOMWarnings").has_value());
}

TEST_F(SecurityManagerTest, ARegisteredServerSwitchesTheWarningsOfTheConnectedOutlook) {
  WriteHostFile("C:\\Tools\\secman64.dll", SecurityServerLibrary());
  ASSERT_GT(platform::ShellExecute(0, "", "regsvr32", "/s \"C:\\Tools\\secman64.dll\"", "", 0), 32);
  ASSERT_TRUE(ServerRegistered());
  StartOutlookWindow();
  {
    platform::TOlSecurityManager security;
    ASSERT_TRUE(security.ServerAvailable());
    // Not connected yet: a change is refused.
    EXPECT_EQ(RaisedCode([&] { security.SetDisableOOMWarnings(true); }), hr::kEFail);
    security.ConnectTo(platform::GetActiveOleObject("Outlook.Application"));
    EXPECT_TRUE(security.Connected());
    security.SetDisableOOMWarnings(true);
    security.SetDisableSMAPIWarnings(true);
    EXPECT_TRUE(security.DisableOOMWarnings());
    EXPECT_FALSE(security.DisableCDOWarnings());
  }
  EXPECT_EQ(Flag("DisableOOMWarnings"), 1u);
  EXPECT_EQ(Flag("DisableSMAPIWarnings"), 1u);
  EXPECT_FALSE(Flag("DisableCDOWarnings").has_value());

  platform::TOlSecurityManager later;
  EXPECT_TRUE(later.DisableOOMWarnings());  // the state stayed with Outlook
  later.ConnectTo(platform::GetActiveOleObject("Outlook.Application"));
  later.SetDisableOOMWarnings(false);
  EXPECT_EQ(Flag("DisableOOMWarnings"), 0u);
  EXPECT_EQ(RaisedCode([&] { later.ConnectTo(platform::CreateOleObject("Outlook.Application")->Get("COMAddIns").AsObject()); }),
            hr::kEInvalidArg);
}

TEST_F(SecurityManagerTest, AnUnregisteredServerLibraryRegistersItselfOnCreation) {
  ::setenv("QB_EXE_PATH", "C:\\App\\QbLog.exe", 1);
  WriteHostFile("C:\\Windows\\System32\\secman64.dll", SecurityServerLibrary());
  WriteHostFile("C:\\App\\secman64.dll", SecurityServerLibrary());
  ASSERT_FALSE(ServerRegistered());
  platform::TOlSecurityManager security;
  EXPECT_TRUE(security.ServerAvailable());
  EXPECT_EQ(ReadString(reg::kHKeyClassesRoot,
                       std::string("CLSID\\") + platform::kOlSecurityManagerClsid + "\\InprocServer32", ""),
            "C:\\App\\secman64.dll");
  ::unsetenv("QB_EXE_PATH");
}

TEST_F(SecurityManagerTest, AServerLibraryOfTheOtherWidthIsNotFound) {
  WriteHostFile("C:\\Windows\\System32\\secman64.dll", SecurityServerLibrary(32));
  platform::TOlSecurityManager security;
  EXPECT_FALSE(security.ServerAvailable());
  EXPECT_FALSE(ServerRegistered());
  StartOutlookWindow();
  EXPECT_EQ(NotFoundText([&] { security.ConnectTo(platform::GetActiveOleObject("Outlook.Application")); }),
            "Outlook Security Manager is not found.");
}

TEST_F(SecurityManagerTest, AnOutlookThatWentAwayCannotBeSwitched) {
  WriteHostFile("C:\\Windows\\System32\\secman64.dll", SecurityServerLibrary());
  platform::HWnd window = StartOutlookWindow();
  platform::TOlSecurityManager security;
  security.ConnectTo(platform::GetActiveOleObject("Outlook.Application"));
  platform::DestroyWindow(window);
  windows_.clear();
  EXPECT_EQ(RaisedCode([&] { security.SetDisableCDOWarnings(true); }), kRpcUnavailable);
  EXPECT_FALSE(Flag("DisableCDOWarnings").has_value());
}

}  // namespace
}  // namespace qb::test
