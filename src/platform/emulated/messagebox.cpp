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

std::filesystem::path LogPath() { return HostRoot() / "messages.log"; }

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    auto tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

void AppendRecord(const std::string& line, DWord type, int answer, HWnd owner) {
  std::string record = line + "\t" + std::to_string(type) + "\t" + std::to_string(answer) + "\t" +
                       std::to_string(owner) + "\n";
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
  AppendRecord(line, type, answer, owner);
}
}  // namespace emu

std::string FormatMessageLogLine(const LoggedMessage& message) {
  return shared::MessageLogLine(message.caption, message.text);
}

int MessageBox(HWnd owner, std::string_view text, std::string_view caption, DWord type) {
  const int answer = shared::SettleMessageBoxAnswer(type, shared::NextScriptedAnswer());

  LoggedMessage message{std::string(caption), std::string(text), type, answer, owner};
  std::string line = FormatMessageLogLine(message);
  std::fprintf(stderr, "MessageBox: %s\n", line.c_str());
  AppendRecord(line, type, answer, owner);
  return answer;
}

std::vector<LoggedMessage> ReadMessageLog() {
  std::vector<LoggedMessage> result;
  std::string content;
  {
    emu::FileLock lock(HostRoot() / "messages.log.lock", false);
    if (!emu::ReadWholeFile(LogPath(), &content)) return result;
  }
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    auto fields = SplitTabs(line);
    LoggedMessage m;
    m.caption = shared::UnescapeLogField(fields[0]);
    if (fields.size() > 1) m.text = shared::UnescapeLogField(fields[1]);
    try {
      if (fields.size() > 2) m.type = static_cast<DWord>(std::stoul(fields[2]));
      if (fields.size() > 3) m.answer = std::stoi(fields[3]);
      if (fields.size() > 4) m.owner = static_cast<HWnd>(std::stoul(fields[4]));
    } catch (...) {
    }
    result.push_back(std::move(m));
  }
  return result;
}

void ClearMessageLog() {
  emu::FileLock lock(HostRoot() / "messages.log.lock", true);
  std::error_code ec;
  std::filesystem::remove(LogPath(), ec);
}

}  // namespace qb::platform
