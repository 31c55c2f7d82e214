// The emulated host's logs as a test on Windows reads them: the message log
// is the file the fixture names in QB_MSGBOX_LOG, where every process of the
// test appends the boxes it answered; the launch log is the file the fixture
// names in QB_LAUNCH_LOG, where the stand-in programs of the test
// (qblaunchrecorder, see PutLaunchRecorder) write how they were started.
#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/shared/message_box_script.h"
#include "platform/sysinfo.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/windows_sdk.h"

namespace qb::platform {

namespace {

std::filesystem::path MessageLogPath() {
  const auto path = GetEnv(shared::kMessageLogVariable);
  return path ? std::filesystem::path(win32::WidePath(*path)) : std::filesystem::path();
}

}  // namespace

std::vector<LoggedMessage> ReadMessageLog() {
  const auto path = MessageLogPath();
  if (path.empty()) {
    ADD_FAILURE() << "no message log: the host fixture names one";
    return {};
  }
  return shared::ParseMessageLog(test::ReadFile(path));
}

void ClearMessageLog() {
  const auto path = MessageLogPath();
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove(path, ec);
}

namespace {

std::filesystem::path LaunchLogPath() {
  const auto path = GetEnv(test::kLaunchLogVariable);
  return path ? std::filesystem::path(win32::WidePath(*path)) : std::filesystem::path();
}

// A stand-in that was started but has not written its record yet is still
// running from the test's folder: wait for those to end.
void WaitForStandIns(const std::filesystem::path& folder) {
  const std::wstring prefix = folder.native() + L"\\";
  win32::HandleGuard snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
    win32::HandleGuard process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                             entry.th32ProcessID));
    if (!process.valid()) continue;
    std::wstring image(32768, L'\0');
    DWORD size = static_cast<DWORD>(image.size());
    if (!::QueryFullProcessImageNameW(process.get(), 0, image.data(), &size)) continue;
    image.resize(size);
    if (image.size() > prefix.size() && ::CompareStringOrdinal(image.data(), static_cast<int>(prefix.size()),
                                                               prefix.data(), static_cast<int>(prefix.size()),
                                                               TRUE) == CSTR_EQUAL)
      ::WaitForSingleObject(process.get(), 30000);
  }
}

}  // namespace

std::vector<LaunchRecord> ReadLaunchLog() {
  const auto path = LaunchLogPath();
  if (path.empty()) {
    ADD_FAILURE() << "no launch log: the host fixture names one";
    return {};
  }
  WaitForStandIns(path.parent_path());
  return shared::ParseLaunchLog(test::ReadFile(path));
}

void ClearLaunchLog() {
  const auto path = LaunchLogPath();
  if (path.empty()) return;
  WaitForStandIns(path.parent_path());
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace qb::platform
