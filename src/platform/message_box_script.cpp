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

}  // namespace qb::platform::shared
