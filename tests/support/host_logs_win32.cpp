// The emulated host's logs as a test on Windows reads them: the message log
// is the file the fixture names in QB_MSGBOX_LOG, where every process of the
// test appends the boxes it answered.
#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/shared/message_box_script.h"
#include "platform/sysinfo.h"
#include "platform/win32/win32_internal.h"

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

}  // namespace qb::platform
