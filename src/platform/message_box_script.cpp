#include "platform/shared/message_box_script.h"

#include <algorithm>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace qb::platform::shared {
namespace {

std::mutex g_scriptMutex;
std::string g_script;  // the script the index counts in
std::size_t g_answerIndex = 0;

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
      {"ok", id::kOk},         {"cancel", id::kCancel}, {"abort", id::kAbort}, {"retry", id::kRetry},
      {"ignore", id::kIgnore}, {"yes", id::kYes},       {"no", id::kNo},
      {"notoall", 13},         {"yestoall", 14}};
  for (auto& [name, value] : names)
    if (word == name) return value;
  try {
    return std::stoi(word);
  } catch (...) {
    return 0;
  }
}

}  // namespace

int NextScriptedAnswer(bool* scripted) {
  const std::optional<std::string> script = GetEnv("QB_MSGBOX_ANSWERS");
  const bool set = script && !script->empty();
  if (scripted) *scripted = set;
  if (!set) return 0;
  std::lock_guard lock(g_scriptMutex);
  if (g_script != *script) {
    g_script = *script;
    g_answerIndex = 0;
  }
  std::vector<std::string> answers;
  std::stringstream in(g_script);
  std::string item;
  while (std::getline(in, item, ',')) answers.push_back(item);
  const std::size_t index = g_answerIndex++;
  return index < answers.size() ? ParseAnswer(answers[index]) : 0;
}

int SettleMessageBoxAnswer(DWord type, int answer) {
  const DWord buttons = type & mb::kTypeMask;
  const auto allowed = AllowedAnswers(buttons);
  return std::find(allowed.begin(), allowed.end(), answer) == allowed.end() ? DefaultAnswer(buttons) : answer;
}

std::string EscapeLogField(std::string_view text) {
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

std::string UnescapeLogField(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char n = text[++i];
      out.push_back(n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n);
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string MessageLogLine(std::string_view caption, std::string_view text) {
  return EscapeLogField(caption) + "\t" + EscapeLogField(text);
}

std::string MessageLogRecord(const LoggedMessage& message) {
  return MessageLogLine(message.caption, message.text) + "\t" + std::to_string(message.type) + "\t" +
         std::to_string(message.answer) + "\t" + std::to_string(message.owner) + "\n";
}

std::vector<LoggedMessage> ParseMessageLog(std::string_view content) {
  std::vector<LoggedMessage> result;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
      const std::size_t tab = line.find('\t', from);
      fields.emplace_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    LoggedMessage m;
    m.caption = UnescapeLogField(fields[0]);
    if (fields.size() > 1) m.text = UnescapeLogField(fields[1]);
    try {
      if (fields.size() > 2) m.type = static_cast<DWord>(std::stoul(fields[2]));
      if (fields.size() > 3) m.answer = std::stoi(fields[3]);
      if (fields.size() > 4) m.owner = static_cast<HWnd>(std::stoull(fields[4]));
    } catch (...) {
    }
    result.push_back(std::move(m));
  }
  return result;
}

DialogAnswer ChooseDialogAnswer(const std::vector<int>& buttonIds, int defaultId, int scripted) {
  if (scripted != 0 && std::find(buttonIds.begin(), buttonIds.end(), scripted) != buttonIds.end())
    return {DialogAnswer::kButton, scripted};
  if (scripted == id::kCancel || defaultId == 0) return {DialogAnswer::kEscape, id::kCancel};
  return {DialogAnswer::kEnter, defaultId};
}

DWord BoxTypeForButtons(const std::vector<int>& buttonIds) {
  auto has = [&](int id) { return std::find(buttonIds.begin(), buttonIds.end(), id) != buttonIds.end(); };
  if (has(id::kYes) && has(id::kCancel)) return mb::kYesNoCancel;
  if (has(id::kYes)) return mb::kYesNo;
  if (has(id::kOk) && has(id::kCancel)) return mb::kOkCancel;
  return mb::kOk;
}

}  // namespace qb::platform::shared
