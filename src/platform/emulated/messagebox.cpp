// Message boxes on a host without a screen: logged, and answered from a script.
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/emulated/controls_internal.h"
#include "platform/emulated/host_internal.h"
#include "platform/emulated/host.h"
#include "platform/shared/message_box_script.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace qb::platform {
namespace {

// Answers message boxes without showing them: MessageBox settles a scripted answer, prints a line
// to stderr, appends a record to messages.log and returns the answer. AppendMessageLog leaves the
// same trace for a dialog whose answer its caller already has. The log can be read back as
// LoggedMessage values or removed, and each access to it goes through a FileLock on
// messages.log.lock, a separate file that stays when the log is removed.
std::filesystem::path LogPath() { return HostRoot() / "messages.log"; }

void AppendRecord(const LoggedMessage& message) {
  const std::string record = shared::MessageLogRecord(message);
  emu::FileLock lock(HostRoot() / "messages.log.lock", true);
  if (FILE* f = std::fopen(LogPath().c_str(), "ab")) {
    std::fwrite(record.data(), 1, record.size(), f);
    std::fclose(f);
  }
}

}  // namespace

namespace emu {
void AppendMessageLog(std::string_view caption, std::string_view text, DWord type, int answer, HWnd owner) {
  LoggedMessage message{std::string(caption), std::string(text), type, answer, owner};
  std::string line = FormatMessageLogLine(message);
  std::fprintf(stderr, "Dialog: %s\n", line.c_str());
  AppendRecord(message);
}
}  // namespace emu

std::string FormatMessageLogLine(const LoggedMessage& message) {
  return shared::MessageLogLine(message.caption, message.text);
}

int MessageBox(HWnd owner, std::string_view text, std::string_view caption, DWord type) {
  // Settled before anything is logged, so that the record holds the very answer the caller gets.
  const int answer = shared::SettleMessageBoxAnswer(type, shared::NextScriptedAnswer());

  LoggedMessage message{std::string(caption), std::string(text), type, answer, owner};
  std::string line = FormatMessageLogLine(message);
  std::fprintf(stderr, "MessageBox: %s\n", line.c_str());
  AppendRecord(message);
  return answer;
}

std::vector<LoggedMessage> ReadMessageLog() {
  std::string content;
  {
    // Held only while the file is read; parsing then works on the copy in content.
    emu::FileLock lock(HostRoot() / "messages.log.lock", false);
    if (!emu::ReadWholeFile(LogPath(), &content)) return {};
  }
  return shared::ParseMessageLog(content);
}

void ClearMessageLog() {
  emu::FileLock lock(HostRoot() / "messages.log.lock", true);
  std::error_code ec;
  // With an error_code, clearing when there is no log does nothing instead of throwing.
  std::filesystem::remove(LogPath(), ec);
}

}  // namespace qb::platform
