// Message boxes and the application object's message loop. A box is shown
// by Windows, unless the run is unattended: with QB_MSGBOX_ANSWERS set it is
// answered from that script (as on the emulated host: "yes,no,cancel" or
// "6,7,2"; OK, No or Cancel once the script is used up) and written as one
// line to standard error instead.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/win32/win32_internal.h"
#include "platform/windows.h"

namespace qb::platform {
namespace {

std::mutex g_scriptMutex;
std::string g_script;
std::size_t g_answerIndex = 0;
std::atomic<bool> g_terminated{false};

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
      {"ignore", id::kIgnore}, {"yes", id::kYes},       {"no", id::kNo}};
  for (auto& [name, value] : names)
    if (word == name) return value;
  try {
    return std::stoi(word);
  } catch (...) {
    return 0;
  }
}

// The next scripted answer (0 once the script is used up); nothing when the
// run is not unattended.
std::optional<int> ScriptedAnswer() {
  std::optional<std::string> script = GetEnv("QB_MSGBOX_ANSWERS");
  if (!script || script->empty()) return std::nullopt;
  std::lock_guard lock(g_scriptMutex);
  if (g_script != *script) {
    g_script = *script;
    g_answerIndex = 0;
  }
  std::vector<std::string> answers;
  std::stringstream in(g_script);
  std::string item;
  while (std::getline(in, item, ',')) answers.push_back(item);
  std::size_t index = g_answerIndex++;
  return index < answers.size() ? ParseAnswer(answers[index]) : 0;
}

}  // namespace

int MessageBox(HWnd owner, std::string_view text, std::string_view caption, DWord type) {
  std::optional<int> scripted = ScriptedAnswer();
  if (!scripted)
    return ::MessageBoxW(win32::ToHwnd(owner), win32::Wide(text).c_str(), win32::Wide(caption).c_str(), type);
  const DWord buttons = type & mb::kTypeMask;
  int answer = *scripted;
  auto allowed = AllowedAnswers(buttons);
  if (std::find(allowed.begin(), allowed.end(), answer) == allowed.end()) answer = DefaultAnswer(buttons);
  const std::string line = Escape(caption) + "\t" + Escape(text);
  std::fprintf(stderr, "MessageBox: %s\n", line.c_str());
  std::fflush(stderr);
  return answer;
}

void ProcessMessages() {
  Msg msg;
  while (PeekMessage(&msg, 0, 0, 0, pm::kRemove)) {
    if (msg.message == wm::kQuit) {
      g_terminated = true;
      break;
    }
    DispatchMessage(msg);
  }
}

void TerminateApplication() {
  g_terminated = true;
  PostQuitMessage(0);
}

bool ApplicationTerminated() { return g_terminated; }

}  // namespace qb::platform
