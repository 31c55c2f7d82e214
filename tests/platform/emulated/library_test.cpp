// Library loading, the registration entry points and the emulated regsvr32.
#include "platform/emulated/host.h"
#include "platform/library.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "com_test_util.h"
#include "platform/shell.h"
#include "platform/ui.h"

namespace qb::test {
namespace {

using namespace qb::test::com;
using platform::HModule;

// Both the folder and the file name contain blanks, so a command line must quote this path to pass
// it as one argument. "C:\\Libs\\plain.dll" in Regsvr32Test is the counterpart that works without
// quotes.
constexpr char kLib[] = "C:\\Program Files\\Test\\Test Addin.dll";
constexpr char kClsidKey[] = "CLSID\\{11111111-2222-3333-4444-555555555555}";
constexpr char kAddinKey[] = "Software\\Microsoft\\Office\\Outlook\\Addins\\Test.Addin";

class LibraryTest : public HostFixture {};

TEST_F(LibraryTest, LoadsOnlyDeclarationsOfTheProcessWidth) {
  struct Case {
    const char* name;
    std::string content;
    platform::DWord error;  // 0 = loads
  };
  // The explicit length is needed because the literal holds NUL bytes. Built from the pointer
  // alone, the string would end after its third byte, before the first NUL.
  const std::string binary("MZ\x90\x00\x03\x00\x00\x00\x04\x00PE\x00\x00", 14);
  // Only a 64-bit declaration loads. Having the right width somewhere in the text is not enough:
  // the "width not first" row says 64 on its second line and is still refused with the same error
  // as plain text or an empty file.
  const Case cases[] = {
      {"64-bit declaration", Declaration(64, kRegisterExports, ""), 0},
      {"64-bit with registry", Declaration(64, kRegisterExports, AddinRegistry("Test.Addin", kTestClsid)), 0},
      {"32-bit declaration", Declaration(32, kRegisterExports, ""), platform::win::kErrorBadExeFormat},
      {"real PE file", binary, platform::win::kErrorBadExeFormat},
      {"plain text", "hello\r\n", platform::win::kErrorBadExeFormat},
      {"width not first", "Exports: DllRegisterServer\r\nEmulatedLibrary: 64\r\n", platform::win::kErrorBadExeFormat},
      {"unknown width", "EmulatedLibrary: 16\r\n", platform::win::kErrorBadExeFormat},
      {"registry only", "Windows Registry Editor Version 5.00\r\n", platform::win::kErrorBadExeFormat},
      {"empty file", "", platform::win::kErrorBadExeFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same path, so a module that loaded must be freed before the next
    // pass. While a reference is held, loading the path again answers the existing handle, as
    // LoadingAgainCountsReferencesOnOneHandle shows.
    WriteHostFile(kLib, c.content);
    HModule module = platform::LoadLibrary(kLib);
    if (c.error == 0) {
      ASSERT_NE(module, 0u);
      EXPECT_EQ(platform::LibraryFileName(module), kLib);
      EXPECT_TRUE(platform::FreeLibrary(module));
    } else {
      EXPECT_EQ(module, 0u);
      EXPECT_EQ(platform::GetLastError(), c.error);
    }
  }
  // A file that is not there gives a different error from a file that is there but cannot be
  // loaded.
  EXPECT_EQ(platform::LoadLibrary("C:\\Program Files\\Test\\Missing.dll"), 0u);
  EXPECT_EQ(platform::GetLastError(), static_cast<platform::DWord>(platform::win::kErrorModNotFound));
}

// Two loads bring the count to 2 on one handle. The first free leaves 1 and the exports still
// answer; the second leaves 0 and the handle is dead, so the export query and a third free both
// answer false.
TEST_F(LibraryTest, LoadingAgainCountsReferencesOnOneHandle) {
  WriteHostFile(kLib, Declaration(64, kRegisterExports, ""));
  HModule first = platform::LoadLibrary(kLib);
  // The path differs from kLib only in letter case and must be recognised as the same library.
  HModule second = platform::LoadLibrary("c:\\program files\\TEST\\test addin.DLL");
  ASSERT_NE(first, 0u);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(platform::FreeLibrary(first));
  EXPECT_TRUE(platform::LibraryExports(first, "DllRegisterServer"));  // one reference left
  EXPECT_TRUE(platform::FreeLibrary(second));
  EXPECT_FALSE(platform::LibraryExports(first, "DllRegisterServer"));
  EXPECT_FALSE(platform::FreeLibrary(first));
}

TEST_F(LibraryTest, ExportsAreMatchedExactly) {
  WriteHostFile(kLib, Declaration(64, "DllRegisterServer,DllGetClassObject", ""));
  HModule module = platform::LoadLibrary(kLib);
  ASSERT_NE(module, 0u);
  EXPECT_TRUE(platform::LibraryExports(module, "DllRegisterServer"));
  EXPECT_TRUE(platform::LibraryExports(module, "DllGetClassObject"));
  // Export names are case-sensitive, unlike the paths of the libraries that hold them.
  EXPECT_FALSE(platform::LibraryExports(module, "dllregisterserver"));
  EXPECT_FALSE(platform::LibraryExports(module, "DllUnregisterServer"));
  // Calling an entry point that the library does not declare answers a failing HRESULT. The test
  // does not pin down which one.
  EXPECT_TRUE(platform::hr::Failed(platform::CallLibraryEntryPoint(module, "DllUnregisterServer")));
  platform::FreeLibrary(module);
}

TEST_F(LibraryTest, BareNamesAreSearchedBesideTheExecutableFirst) {
  ::setenv("QB_EXE_PATH", "C:\\App\\QbLog.exe", 1);
  // Nothing lies in C:\\App yet, so the search has to go on to System32 to find the bare name.
  WriteHostFile("C:\\Windows\\System32\\lib.dll", Declaration(64, "DllRegisterServer", ""));
  HModule system = platform::LoadLibrary("lib.dll");
  ASSERT_NE(system, 0u);
  EXPECT_EQ(platform::LibraryFileName(system), "C:\\Windows\\System32\\lib.dll");
  platform::FreeLibrary(system);

  // The System32 file is still there. With both present, the one in the folder named by
  // QB_EXE_PATH must win, which proves the order of the search and not just its reach.
  WriteHostFile("C:\\App\\lib.dll", Declaration(64, "DllRegisterServer", ""));
  HModule beside = platform::LoadLibrary("lib.dll");
  ASSERT_NE(beside, 0u);
  EXPECT_EQ(platform::LibraryFileName(beside), "C:\\App\\lib.dll");
  platform::FreeLibrary(beside);
  ::unsetenv("QB_EXE_PATH");
}

TEST_F(LibraryTest, RegisterWritesAndUnregisterRemovesTheDeclaredKeys) {
  WriteHostFile(kLib, Declaration(64, kRegisterExports, AddinRegistry("Test.Addin", kTestClsid)));
  // These two keys sit beside the ones the library declares, under the same parents. They must
  // outlive DllUnregisterServer, so removal may take the declared keys with their subtrees but
  // never clear a shared parent.
  WriteString(reg::kHKeyClassesRoot, "CLSID\\{99999999-0000-0000-0000-000000000000}", "", "neighbour");
  WriteString(reg::kHKeyCurrentUser, "Software\\Microsoft\\Office\\Outlook\\Addins\\Other.Addin", "FriendlyName", "x");
  HModule module = platform::LoadLibrary(kLib);
  ASSERT_NE(module, 0u);

  ASSERT_EQ(platform::CallLibraryEntryPoint(module, "DllRegisterServer"), platform::hr::kSOk);
  EXPECT_EQ(ReadString(reg::kHKeyClassesRoot, std::string(kClsidKey) + "\\InprocServer32", ""), kLib);
  EXPECT_EQ(ReadString(reg::kHKeyClassesRoot, std::string(kClsidKey) + "\\InprocServer32", "ThreadingModel"),
            "Apartment");
  EXPECT_EQ(ReadString(reg::kHKeyClassesRoot, "Test.Addin\\CLSID", ""), kTestClsid);
  EXPECT_EQ(ReadDword(reg::kHKeyCurrentUser, kAddinKey, "LoadBehavior"), 3u);
  EXPECT_EQ(ReadString(reg::kHKeyCurrentUser, kAddinKey, "FriendlyName"), "Test add-in");

  // Whatever grew below a registered key goes with it.
  WriteString(reg::kHKeyClassesRoot, std::string(kClsidKey) + "\\Extra\\Deeper", "", "x");
  // The extra subkeys were not written by the library, so removal has to be recursive: deleting
  // just the declared keys one by one would stop at a key that still has children.
  ASSERT_EQ(platform::CallLibraryEntryPoint(module, "DllUnregisterServer"), platform::hr::kSOk);
  EXPECT_FALSE(KeyExists(reg::kHKeyClassesRoot, kClsidKey));
  EXPECT_FALSE(KeyExists(reg::kHKeyClassesRoot, "Test.Addin"));
  EXPECT_FALSE(KeyExists(reg::kHKeyCurrentUser, kAddinKey));
  EXPECT_TRUE(KeyExists(reg::kHKeyClassesRoot, "CLSID\\{99999999-0000-0000-0000-000000000000}"));
  EXPECT_TRUE(KeyExists(reg::kHKeyCurrentUser, "Software\\Microsoft\\Office\\Outlook\\Addins\\Other.Addin"));
  // Unregistering what is already gone succeeds.
  EXPECT_EQ(platform::CallLibraryEntryPoint(module, "DllUnregisterServer"), platform::hr::kSOk);
  platform::FreeLibrary(module);
}

TEST_F(LibraryTest, RegistrationFailsWhereTheRegistryCannotBeWritten) {
  WriteHostFile(kLib, Declaration(64, kRegisterExports, AddinRegistry("Test.Addin", kTestClsid)));
  // Writing an empty default value creates the Addins key, which is then made read-only.
  // Registration has to create the add-in's key below it, and the refusal must come back as an
  // HRESULT made from the Win32 error, not as success with a key left out.
  WriteString(reg::kHKeyCurrentUser, "Software\\Microsoft\\Office\\Outlook\\Addins", "", "");
  ASSERT_EQ(reg::SetKeyReadOnly(reg::kHKeyCurrentUser, "Software\\Microsoft\\Office\\Outlook\\Addins", true),
            platform::win::kErrorSuccess);
  HModule module = platform::LoadLibrary(kLib);
  ASSERT_NE(module, 0u);
  EXPECT_EQ(platform::CallLibraryEntryPoint(module, "DllRegisterServer"), platform::hr::FromWin32(platform::win::kErrorAccessDenied));
  platform::FreeLibrary(module);
}

// regsvr32 as the shell starts it; answers its exit code.
platform::DWord RunRegsvr32(const std::string& parameters) {
  platform::ShellExecuteInfo info;
  // Without this flag ShellExecuteEx hands back no process handle, and there would be nothing to
  // ask for the exit code.
  info.mask = platform::see::kMaskNoCloseProcess;
  info.file = "regsvr32";
  info.parameters = parameters;
  EXPECT_TRUE(platform::ShellExecuteEx(info));
  // The starting value is one that no test expects, so a query that fails to fill it in cannot
  // pass for exit code 0.
  platform::DWord code = 0xFFFF;
  // Nothing waits for the process here, so the helper relies on the run being over once
  // ShellExecuteEx returns.
  EXPECT_TRUE(platform::GetExitCodeProcess(info.process, &code));
  platform::CloseProcessHandle(info.process);
  return code;
}

// Both libraries written here declare the same add-in and class, so Registered() gives the answer
// for either of them, and one can remove what the other registered.
class Regsvr32Test : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    WriteHostFile(kLib, Declaration(64, kRegisterExports, AddinRegistry("Test.Addin", kTestClsid)));
    WriteHostFile("C:\\Libs\\plain.dll", Declaration(64, kRegisterExports, AddinRegistry("Test.Addin", kTestClsid)));
  }
  bool Registered() { return KeyExists(reg::kHKeyCurrentUser, kAddinKey); }
};

TEST_F(Regsvr32Test, RegistersAndUnregistersWithEveryFlagSpelling) {
  struct Case {
    std::string parameters;
    bool registeredAfter;
  };
  const std::string quoted = std::string("\"") + kLib + "\"";
  // The rows share one registry and run in order, alternating between registering and
  // unregistering. Each false row therefore removes what the row before it wrote; reordered, a
  // false could hold merely because nothing was registered.
  const Case cases[] = {
      {"/s " + quoted, true},          {"/s /u " + quoted, false},
      {"-s " + quoted, true},          {"/s -u " + quoted, false},
      {"/S C:\\Libs\\plain.dll", true}, {"/U /S C:\\Libs\\plain.dll", false},
      {quoted + " /s", true},          {"-u -s " + quoted, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    EXPECT_EQ(RunRegsvr32(c.parameters), 0u);
    EXPECT_EQ(Registered(), c.registeredAfter);
  }
  // Silent runs show nothing.
  EXPECT_TRUE(platform::ReadMessageLog().empty());
  auto launches = platform::ReadLaunchLog();
  ASSERT_EQ(launches.size(), std::size(cases));
  EXPECT_EQ(launches[1].file, "regsvr32");
  // The log keeps the parameters as they were passed, quotes included. Index 1 is the second row
  // of the table.
  EXPECT_EQ(launches[1].parameters, "/s /u " + quoted);
}

TEST_F(Regsvr32Test, FailuresGiveRegsvr32ExitCodes) {
  WriteHostFile("C:\\Libs\\x86.dll", Declaration(32, kRegisterExports, AddinRegistry("Test.Addin", kTestClsid)));
  // This library declares registry content but exports neither registration function. Exit code 4
  // with nothing registered shows that the exports decide, not the content.
  WriteHostFile("C:\\Libs\\noentry.dll", Declaration(64, "DllGetClassObject", AddinRegistry("Test.Addin", kTestClsid)));
  WriteHostFile("C:\\Libs\\text.dll", "not a library");
  WriteHostFile("C:\\Libs\\locked.dll", Declaration(64, kRegisterExports, AddinRegistry("Test.Addin", kTestClsid)));
  struct Case {
    std::string parameters;
    platform::DWord exitCode;
    bool registeredAfter;
  };
  // The codes fall into groups: 1 for a command line without a file or with a refused flag, 3 for
  // a library that does not load, 4 for a missing entry point. The x86 row must stay last, since
  // it leaves the add-in registered and the rows before it expect it absent.
  const Case cases[] = {
      {"/s \"C:\\Libs\\missing.dll\"", 3, false},
      {"/s \"C:\\Libs\\text.dll\"", 3, false},
      {"/s \"C:\\Libs\\noentry.dll\"", 4, false},
      {"/s /u \"C:\\Libs\\noentry.dll\"", 4, false},
      {"/s", 1, false},
      {"/s /x \"C:\\Libs\\plain.dll\"", 1, false},
      {"/s /n \"C:\\Libs\\plain.dll\"", 1, false},
      // Unquoted, a path with blanks names two files that do not exist.
      {"/s C:\\Program Files\\Test\\Test Addin.dll", 3, false},
      // The 32-bit library goes through the 32-bit registration, as on 64-bit Windows.
      {"/s \"C:\\Libs\\x86.dll\"", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    EXPECT_EQ(RunRegsvr32(c.parameters), c.exitCode);
    EXPECT_EQ(Registered(), c.registeredAfter);
  }
  EXPECT_TRUE(platform::ReadMessageLog().empty());

  // The key left by the x86 row is made read-only, so locked.dll loads and has its entry point,
  // but the removal itself fails. That gives exit code 5, and the key stays.
  ASSERT_EQ(reg::SetKeyReadOnly(reg::kHKeyCurrentUser, kAddinKey, true), platform::win::kErrorSuccess);
  EXPECT_EQ(RunRegsvr32("/s /u \"C:\\Libs\\locked.dll\""), 5u);
  EXPECT_TRUE(Registered());
}

TEST_F(Regsvr32Test, WithoutSilenceTheOutcomeIsShown) {
  EXPECT_EQ(RunRegsvr32(std::string("\"") + kLib + "\""), 0u);
  EXPECT_EQ(RunRegsvr32("/u \"C:\\Libs\\missing.dll\""), 3u);
  auto messages = platform::ReadMessageLog();
  // Each run without /s leaves exactly one message, whether it succeeded or failed.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].caption, "RegSvr32");
  EXPECT_EQ(messages[0].text, std::string("DllRegisterServer in ") + kLib + " succeeded.");
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test; whatever follows the first sentence is left open.
  EXPECT_EQ(messages[1].text.rfind("The module \"C:\\Libs\\missing.dll\" failed to load.", 0), 0u);
}

}  // namespace
}  // namespace qb::test
