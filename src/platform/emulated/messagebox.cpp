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
#include "platform/text.h"
#include "platform/ui.h"

namespace qb::platform {
namespace {

std::mutex g_scriptMutex;
std::string g_script;  // the script the index counts in; a new script starts over
std::size_t g_answerIndex = 0;

std::filesystem::path LogPath() { return HostRoot() / "messages.log"; }

std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char n = text[++i];
      out.push_back(n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n);
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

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

std::vector<int> AllowedAnswers(DWord buttons) {
  switch (buttons) {
    case mb::kOkCancel: return {id::kOk, id::kCancel};
    case mb::kAbortRetryIgnore: return {id::kAbort, id::kRetry, id::kIgnore};
    case mb::kYesNoCancel: return {id::kYes, id::kNo, id::kCancel};
    case mb::kYesNo: return {id::kYes, id::kNo};
    case mb::kRetryCancel: return {id::kRetry, id::kCancel};
    default: return {id::kOk};
  }
}

int DefaultAnswer(DWord buttons) {
  switch (buttons) {
    case mb::kOk: return id::kOk;
    case mb::kYesNo: return id::kNo;
    case mb::kAbortRetryIgnore: return id::kAbort;
    default: return id::kCancel;
  }
}

int ParseAnswer(std::string word) {
  word = AsciiLower(word);
  static const std::pair<const char*, int> names[] = {
      {"ok", id::kOk},       {"cancel", id::kCancel}, {"abort", id::kAbort}, {"retry", id::kRetry},
      {"ignore", id::kIgnore}, {"yes", id::kYes},     {"no", id::kNo},
      {"notoall", 13},         {"yestoall", 14}};
  for (auto& [name, value] : names)
    if (word == name) return value;
  try {
    return std::stoi(word);
  } catch (...) {
    return 0;
  }
}

// The next scripted answer from QB_MSGBOX_ANSWERS, or 0 when the script is used up.
int ScriptedAnswer(bool* scripted = nullptr) {
  const char* script = std::getenv("QB_MSGBOX_ANSWERS");
  if (scripted) *scripted = script && *script;
  if (!script || !*script) return 0;
  std::lock_guard lock(g_scriptMutex);
  if (g_script != script) {
    g_script = script;
    g_answerIndex = 0;
  }
  std::vector<std::string> answers;
  std::stringstream in(g_script);
  std::string item;
  while (std::getline(in, item, ',')) answers.push_back(item);
  std::size_t index = g_answerIndex++;
  if (index >= answers.size()) return 0;
  return ParseAnswer(answers[index]);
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
int NextScriptedAnswer(bool* scripted) { return ScriptedAnswer(scripted); }

void AppendMessageLog(std::string_view caption, std::string_view text, DWord type, int answer, HWnd owner) {
  LoggedMessage message{std::string(caption), std::string(text), type, answer, owner};
  std::string line = FormatMessageLogLine(message);
  std::fprintf(stderr, "Dialog: %s\n", line.c_str());
  AppendRecord(line, type, answer, owner);
}
}  // namespace emu

std::string FormatMessageLogLine(const LoggedMessage& message) {
  return Escape(message.caption) + "\t" + Escape(message.text);
}

int MessageBox(HWnd owner, std::string_view text, std::string_view caption, DWord type) {
  const DWord buttons = type & mb::kTypeMask;
  int answer = ScriptedAnswer();
  auto allowed = AllowedAnswers(buttons);
  if (std::find(allowed.begin(), allowed.end(), answer) == allowed.end()) answer = DefaultAnswer(buttons);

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
    m.caption = Unescape(fields[0]);
    if (fields.size() > 1) m.text = Unescape(fields[1]);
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
