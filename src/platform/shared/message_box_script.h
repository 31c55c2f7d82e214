#pragma once
// Unattended message boxes, the same on every backend: QB_MSGBOX_ANSWERS
// holds a comma-separated script of answers ("yes,no,cancel" or "6,7,2"),
// taken one per box in this process; a changed script starts again from its
// first answer. A box is also written as one line (caption, tab, text).
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace qb::platform::shared {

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

}  // namespace qb::platform::shared
