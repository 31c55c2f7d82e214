#pragma once
// Unattended message boxes, the same on every backend: QB_MSGBOX_ANSWERS
// holds a comma-separated script of answers ("yes,no,cancel" or "6,7,2"),
// taken one per box in this process; a changed script starts again from its
// first answer. A box is also written as one line (caption, tab, text).
//
// The message log keeps the boxes a run answered, one record a line, UTF-8:
// caption, text, type, answer and owner window, separated by tabs (caption
// and text escaped as below). Records are only ever appended, so several
// processes can share one log.
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace qb::platform::shared {

// On Windows the file where a run keeps its message log (the emulated host
// keeps its own in the host root).
inline constexpr char kMessageLogVariable[] = "QB_MSGBOX_LOG";
// On Windows a run with no person at the machine (as on the emulated host,
// which has no screen): every box takes its scripted or default answer
// instead of waiting. Any value but "" and "0".
inline constexpr char kUnattendedVariable[] = "QB_UNATTENDED";

// The next scripted answer, 0 when the script is used up or the word is
// unknown; *scripted (optional) tells whether a script is set at all.
int NextScriptedAnswer(bool* scripted = nullptr);

// The answer a box of this type gives: the scripted one when the box has
// that button, else its default (OK for OK, No for Yes/No, Abort for
// Abort/Retry/Ignore, otherwise Cancel).
int SettleMessageBoxAnswer(DWord type, int answer);

// "caption<TAB>text" with backslash, tab and line breaks escaped, and back.
std::string MessageLogLine(std::string_view caption, std::string_view text);
std::string EscapeLogField(std::string_view text);
std::string UnescapeLogField(std::string_view text);

// One answered box of the message log.
struct LoggedMessage {
  std::string caption;
  std::string text;
  DWord type = 0;
  int answer = 0;
  HWnd owner = 0;
};

// The record of a box, with its line break.
std::string MessageLogRecord(const LoggedMessage& message);
// Every record of a log's content; a line cut short keeps what it has.
std::vector<LoggedMessage> ParseMessageLog(std::string_view content);

// How an unattended person answers a dialog of push buttons from the script:
// the button whose id is the scripted answer, else Escape for Cancel or
// when there is no default button, else Enter (the default button).
struct DialogAnswer {
  enum Key { kButton, kEscape, kEnter } key = kEscape;
  int result = 0;  // the button's id, id::kCancel for Escape, the default's id for Enter
};
DialogAnswer ChooseDialogAnswer(const std::vector<int>& buttonIds, int defaultId, int scripted);
// The message-box type closest to a dialog's buttons, for the message log.
DWord BoxTypeForButtons(const std::vector<int>& buttonIds);

}  // namespace qb::platform::shared
