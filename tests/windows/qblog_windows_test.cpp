// QbLog.exe run as a process on Windows (under Wine in CI): the test side
// sets up and checks the real registry, files and processes through the
// Windows API, inside the fixture's test registry and folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "host_fixture.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/win32/win32_internal.h"
#include "utils/registry_utils.h"
#include "utils/string_list.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::reg;
namespace win32 = platform::win32;
using utils::kHKeyCurrentUser;
using utils::kHKeyLocalMachine;

const char kSuiteKey[] = "Software\\Wow6432Node\\Quillbox";

class QbLogWindowsTest : public test::HostFixture {
 protected:
  test::ProcessResult Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
    auto result = test::RunProgram(test::BinPath("QbLog"), args, env);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result;
  }

  static std::vector<std::string> Lines(const std::string& text) {
    utils::TStringList list;
    list.SetText(text);
    return list.Strings();
  }

  // The setting's number and type code; -1 when missing.
  static long Dword(reg::HKey root, const std::string& key, const std::string& name, platform::DWord* type = nullptr) {
    reg::HKey h = 0;
    if (reg::OpenKey(root, key, reg::kKeyRead, &h) != 0) return -1;
    platform::DWord t = 0;
    std::string data;
    platform::Long rc = reg::QueryValue(h, name, &t, &data);
    reg::CloseKey(h);
    if (rc != 0 || data.size() != 4) return -1;
    if (type) *type = t;
    std::uint32_t v = 0;
    std::copy(data.begin(), data.end(), reinterpret_cast<char*>(&v));
    return static_cast<long>(v);
  }

  fs::path DataRoot() const { return test::FsPath(test::TestPath("C:\\ProgramData\\Quillbox")); }
};

TEST_F(QbLogWindowsTest, WordPerfectDialogsOffAndBackOn) {
  const std::string key = "Software\\Corel\\Shared Settings\\19";
  const std::string setting = "Use Explorer style file dialogs";
  reg::HKey h = 0;
  ASSERT_EQ(reg::CreateKey(kHKeyCurrentUser, key, reg::kKeyAllAccess, &h), 0);
  std::uint32_t one = 1;
  ASSERT_EQ(reg::SetValue(h, setting, reg::kRegDword, &one, 4), 0);
  reg::CloseKey(h);

  Run({"-WPDOFF"});
  platform::DWord type = 0;
  EXPECT_EQ(Dword(kHKeyCurrentUser, key, setting, &type), 0);
  EXPECT_EQ(type, 0x80000009u);  // WordPerfect's own type code, kept by the real registry
  EXPECT_EQ(utils::ReadMachineString(kSuiteKey, "WPDialogs"), "1");

  Run({"-wpdon"});
  EXPECT_EQ(Dword(kHKeyCurrentUser, key, setting), 1);
}

TEST_F(QbLogWindowsTest, PdfOnWritesTheSettingsFileAndTakesPdf) {
  test::WriteFile(DataRoot() / "QBKey.ini", "[Quillbox]\r\nVersion=9.0.3\r\n");
  Run({"-PDFON"});
  auto lines = Lines(test::ReadFile(DataRoot() / "Settings" / "COMData.ini"));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[COMData]");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "DefaultPDF=1"), lines.end());
  std::string progid = "<none>";
  utils::RegReadString(kHKeyCurrentUser,
                       "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.pdf\\UserChoice", "Progid",
                       progid, false);
  EXPECT_EQ(progid, "Applications\\Quillbox.exe");
  EXPECT_FALSE(fs::exists(DataRoot() / "User.mdb"));  // file storage
}

// A suite window that ignores the close request: asked, waited for, then
// its process is terminated.
TEST_F(QbLogWindowsTest, CloseAllTerminatesAWindowThatIgnoresTheRequest) {
  const fs::path ready = root_ / "fakeapp.ready";
  const fs::path log = root_ / "fakeapp.log";
  std::string line;
  for (const std::string& arg : {win32::Narrow(test::BinPath("qbfakeapp").native()), std::string("--class"),
                                 std::string("TfrmQuillbox"), std::string("--on-close"), std::string("ignore"),
                                 std::string("--lifetime"), std::string("60"), std::string("--ready"),
                                 win32::Narrow(ready.native()), std::string("--log"), win32::Narrow(log.native())})
    line += (line.empty() ? "" : " ") + platform::QuoteArgument(arg);
  std::wstring wide = win32::Wide(line);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(::CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  win32::HandleGuard process(pi.hProcess);
  ::CloseHandle(pi.hThread);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(ready) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(ready)) << "qbfakeapp did not start";
  HWND window = ::FindWindowW(L"TfrmQuillbox", nullptr);
  ASSERT_NE(window, nullptr);

  const auto start = std::chrono::steady_clock::now();
  Run({"-CLOSEALL"});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(::WaitForSingleObject(process.get(), 5000), WAIT_OBJECT_0) << "the ignoring application still runs";
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_GE(took, std::chrono::seconds(4)) << "terminated before its time to close was over";
  EXPECT_NE(test::ReadFile(log).find("msg=1049"), std::string::npos) << test::ReadFile(log);
}

// Outlook is not installed under Wine: regsvr32 registers the library, the
// add-in cannot be reached, and the box says so; its answer is scripted.
TEST_F(QbLogWindowsTest, RegisterAddinWithMessage) {
  const fs::path install = test::FsPath(test::TestPath("C:\\Program Files\\Quillbox"));
  fs::create_directories(install / "Main");
  fs::copy_file(test::BinPath("QbTestAddin").replace_extension(".dll"), install / "Main" / "QuillboxAddin.dll");
  utils::RegWriteString(kHKeyLocalMachine, kSuiteKey, "InstallRoot", win32::Narrow(install.native()));

  auto result = Run({"-REGOL", "-MSG"}, {{"QB_MSGBOX_ANSWERS", "ok"}});
  EXPECT_NE(result.err.find("MessageBox: Register Addin\tThe call to DllRegisterServer failed. Make sure you have "
                            "Administrator Rights and try again."),
            std::string::npos)
      << result.err;
  // The server ran all the same.
  EXPECT_EQ(Dword(kHKeyCurrentUser, "Software\\Microsoft\\Office\\Outlook\\Addins\\QuillboxAddin.CoQuillboxAddin",
                  "LoadBehavior"),
            3);
}

}  // namespace
}  // namespace qb
