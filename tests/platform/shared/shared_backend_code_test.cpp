// Code every backend shares: security identifiers as text, access entries,
// root key names and the unattended message box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shared/acl_entries.h"
#include "platform/shared/launch_log.h"
#include "platform/shared/message_box_script.h"
#include "platform/sysinfo.h"
#include "platform/ui.h"

namespace qb::test {
namespace {

namespace pf = qb::platform;
namespace shared = qb::platform::shared;

// An authority has up to 48 bits. 0xFFFFFFFF is the last one printed in decimal; one more,
// 0x100000000, switches to hexadecimal padded to 12 digits, giving 0x000100000000.
TEST(SidTextTest, AuthorityIsDecimalUpTo32BitsAndHexadecimalBeyond) {
  struct Case {
    std::uint64_t authority;
    std::vector<pf::DWord> subs;
    const char* text;
  } cases[] = {
      {1, {0}, "S-1-1-0"},
      {5, {21, 1, 2, 3, 1001}, "S-1-5-21-1-2-3-1001"},
      {0xFFFFFFFFull, {4294967295u}, "S-1-4294967295-4294967295"},
      {0x100000000ull, {7}, "S-1-0x000100000000-7"},
      {0xFFFFFFFFFFFFull, {1}, "S-1-0xFFFFFFFFFFFF-1"},
  };
  for (const Case& c : cases) {
    pf::Sid sid;
    ASSERT_TRUE(pf::AllocateAndInitializeSid(c.authority, c.subs, &sid)) << c.text;
    EXPECT_EQ(pf::SidToString(sid), c.text);
  }
}

// A SID takes one to eight sub-authorities and an authority below 2^48. None, nine, 1 << 48 and a
// null output are all refused, and eight is the largest count accepted.
TEST(SidTextTest, AllocationRefusesWhatASidCannotHold) {
  pf::Sid sid;
  // Cleared first, so the error code checked next must come from the refused call and not from
  // earlier work.
  pf::SetLastError(0);
  EXPECT_FALSE(pf::AllocateAndInitializeSid(1, {}, &sid));
  EXPECT_EQ(pf::GetLastError(), pf::win::kErrorInvalidParameter);
  EXPECT_FALSE(pf::AllocateAndInitializeSid(1, std::vector<pf::DWord>(9, 1), &sid));
  EXPECT_FALSE(pf::AllocateAndInitializeSid(1ull << 48, {0}, &sid));
  EXPECT_FALSE(pf::AllocateAndInitializeSid(1, {0}, nullptr));
  EXPECT_TRUE(pf::AllocateAndInitializeSid(1, std::vector<pf::DWord>(8, 1), &sid));
}

// Each generic bit is replaced by its set of file rights, and several generic bits are combined.
// Bits that are not generic pass through, like the 0x0001 in the last check.
TEST(AclEntriesTest, GenericRightsMapToFileRights) {
  EXPECT_EQ(shared::MapGenericFileRights(0x10000000), pf::ace::kFileAllAccess);
  EXPECT_EQ(shared::MapGenericFileRights(0x80000000 | 0x40000000),
            pf::ace::kFileGenericRead | pf::ace::kFileGenericWrite);
  EXPECT_EQ(shared::MapGenericFileRights(0x20000000 | 0x0001), pf::ace::kFileGenericExecute | 0x0001);
}

TEST(AclEntriesTest, DenyGoesFirstAndSetReplacesTheTrusteesEntries) {
  const pf::Sid everyone{1, {0}}, owner{3, {0}};
  pf::Acl start;
  // The same trustee starts with one allow and one deny entry, so the test can show that a set
  // request removes both kinds.
  start.entries = {{true, pf::ace::kFileGenericRead, 0, everyone}, {false, 0x1, 0, everyone}};
  pf::ExplicitAccess set;
  set.mode = pf::ace::kSetAccess;
  set.permissions = pf::ace::kFileAllAccess;
  set.trustee = everyone;
  pf::ExplicitAccess deny;
  deny.mode = pf::ace::kDenyAccess;
  // Generic write here; the merged entry must hold the mapped file rights instead.
  deny.permissions = 0x40000000;
  deny.trustee = owner;
  pf::Acl out;
  ASSERT_EQ(shared::MergeAclEntries({set, deny}, start, &out), pf::win::kErrorSuccess);
  // Both old entries for everyone are gone and each request left one. The deny entry leads
  // although its request came second, because Windows reads a list from the top and an earlier
  // allow could grant the right before the deny is reached.
  ASSERT_EQ(out.entries.size(), 2u);
  EXPECT_FALSE(out.entries[0].allow);
  EXPECT_EQ(out.entries[0].trustee, owner);
  EXPECT_EQ(out.entries[0].mask, pf::ace::kFileGenericWrite);
  EXPECT_TRUE(out.entries[1].allow);
  EXPECT_EQ(out.entries[1].mask, pf::ace::kFileAllAccess);

  // A mode the merge does not know is an error, not an entry that is silently skipped.
  pf::ExplicitAccess unknownMode = set;
  unknownMode.mode = 9;
  EXPECT_EQ(shared::MergeAclEntries({unknownMode}, start, &out), pf::win::kErrorInvalidParameter);
}

// Only whole root names are recognised, so a name with a subkey behind it gives 0, as do
// HKEY_USERS and the empty string.
TEST(RootKeyNamesTest, LongAndShortNamesIgnoringCase) {
  struct Case {
    const char* name;
    pf::reg::HKey key;
  } cases[] = {
      {"HKEY_CLASSES_ROOT", pf::reg::kHKeyClassesRoot}, {"hkcr", pf::reg::kHKeyClassesRoot},
      {"HKEY_CURRENT_USER", pf::reg::kHKeyCurrentUser}, {"HKCU", pf::reg::kHKeyCurrentUser},
      {"hkey_local_machine", pf::reg::kHKeyLocalMachine}, {"HKLM", pf::reg::kHKeyLocalMachine},
      {"HKEY_USERS", 0}, {"", 0}, {"HKLM\\Software", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pf::reg::RootKeyFromName(c.name), c.key) << c.name;
    if (c.key) {
      // Whichever form RootKeyName returns must be one that RootKeyFromName takes back. Key 0 is
      // left out because its name is empty.
      EXPECT_EQ(pf::reg::RootKeyFromName(pf::reg::RootKeyName(c.key)), c.key);
    }
  }
  EXPECT_EQ(pf::reg::RootKeyName(0), "");
}

TEST(MessageBoxScriptTest, AnAnswerTheBoxDoesNotOfferGivesItsDefault) {
  namespace mb = pf::mb;
  namespace id = pf::id;
  // A scripted answer counts only if the box has that button, and 0 means there is none. Otherwise
  // the box type decides: Cancel where it is offered, No for yes/no, Abort for abort/retry/ignore
  // and OK for a lone OK. So a scripted Cancel on a yes/no box becomes No.
  struct Case {
    pf::DWord type;
    int scripted, answer;
  } cases[] = {
      {mb::kOk, id::kYes, id::kOk},
      {mb::kYesNo, id::kYes, id::kYes},
      {mb::kYesNo, 0, id::kNo},
      {mb::kYesNo, id::kCancel, id::kNo},
      {mb::kYesNoCancel, 0, id::kCancel},
      {mb::kYesNoCancel | 0x30, id::kNo, id::kNo},  // the icon bits do not count
      {mb::kAbortRetryIgnore, id::kOk, id::kAbort},
      {mb::kRetryCancel, id::kRetry, id::kRetry},
      {mb::kOkCancel, id::kNo, id::kCancel},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shared::SettleMessageBoxAnswer(c.type, c.scripted), c.answer) << c.type << " " << c.scripted;
}

TEST(MessageBoxScriptTest, TheScriptIsTakenInOrderAndStartsOverWhenItChanges) {
  // The variable belongs to the whole process, so its value is kept and put back at the end for
  // later tests.
  const std::optional<std::string> saved = pf::GetEnv("QB_MSGBOX_ANSWERS");
  // Starts as true so that the false for an empty script is seen to be written by the call.
  bool scripted = true;
  pf::SetEnv("QB_MSGBOX_ANSWERS", "");
  EXPECT_EQ(shared::NextScriptedAnswer(&scripted), 0);
  EXPECT_FALSE(scripted);

  // Entries may be names in any case or plain numbers: 7 is the value of kNo. The unknown word
  // gives 0 but still uses up its turn, so notoall is the fourth answer and not the third.
  pf::SetEnv("QB_MSGBOX_ANSWERS", "Yes,7,bogus,notoall");
  EXPECT_EQ(shared::NextScriptedAnswer(&scripted), pf::id::kYes);
  EXPECT_TRUE(scripted);
  EXPECT_EQ(shared::NextScriptedAnswer(), pf::id::kNo);
  EXPECT_EQ(shared::NextScriptedAnswer(), 0);
  EXPECT_EQ(shared::NextScriptedAnswer(), 13);
  EXPECT_EQ(shared::NextScriptedAnswer(), 0);  // used up

  // The position in the script is kept between calls. A changed text resets it, otherwise this
  // script would already count as used up.
  pf::SetEnv("QB_MSGBOX_ANSWERS", "cancel");
  EXPECT_EQ(shared::NextScriptedAnswer(), pf::id::kCancel);
  pf::SetEnv("QB_MSGBOX_ANSWERS", saved.value_or(""));
}

TEST(MessageBoxScriptTest, LogLineEscapesWhatWouldBreakTheLine) {
  // The one real tab in the result separates caption from text. Tabs and line breaks inside a
  // field become backslash pairs, and backslashes are doubled.
  EXPECT_EQ(shared::MessageLogLine("Cap\ttion", "a\\b\r\nc"), "Cap\\ttion\ta\\\\b\\r\\nc");
  // "\t literal" holds a backslash and a t, not a tab. Without doubling the backslash it would
  // come back as a tab.
  for (std::string text : {"", "plain", "tab\there", "back\\slash\\", "lines\r\n\n", "\\t literal"})
    EXPECT_EQ(shared::UnescapeLogField(shared::EscapeLogField(text)), text);
}

TEST(MessageBoxScriptTest, LogRecordsReadBackAsWritten) {
  // The first box has a tab, a line break and a backslash in its fields, the second has empty
  // strings, and the third has text outside ASCII. The first owner does not fit a signed 32-bit
  // number and must still come back unchanged.
  const std::vector<shared::LoggedMessage> boxes = {
      {"Cap\ttion", "line one\r\nline \\two\t", pf::mb::kYesNoCancel, pf::id::kYes, 0xFFFF0012u},
      {"", "", pf::mb::kOk, pf::id::kOk, 0},
      {"Ünïcödé", "€ 5", pf::mb::kYesNo, pf::id::kNo, 7},
  };
  std::string content;
  for (const auto& box : boxes) content += shared::MessageLogRecord(box);
  // Three records give exactly three newlines, so the line break inside the first text was
  // escaped.
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 3);
  auto read = shared::ParseMessageLog(content);
  ASSERT_EQ(read.size(), boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(read[i].caption, boxes[i].caption) << i;
    EXPECT_EQ(read[i].text, boxes[i].text) << i;
    EXPECT_EQ(read[i].type, boxes[i].type) << i;
    EXPECT_EQ(read[i].answer, boxes[i].answer) << i;
    EXPECT_EQ(read[i].owner, boxes[i].owner) << i;
  }
  // A line cut short (a writer that died) keeps what it has; CRLF and blank lines are no records.
  read = shared::ParseMessageLog("A\tB\t4\r\n\r\n\nC\tD\t1\tx");
  // Fields run caption, text, type, answer. The first record ends after type 4, so its answer is
  // 0. The second has x where a number belongs, which also reads as 0, and it counts although no
  // newline ends it.
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].text, "B");
  EXPECT_EQ(read[0].type, pf::mb::kYesNo);
  EXPECT_EQ(read[0].answer, 0);
  EXPECT_EQ(read[1].caption, "C");
  EXPECT_EQ(read[1].type, pf::mb::kOkCancel);
  EXPECT_EQ(read[1].answer, 0);
}

TEST(LaunchLogTest, RecordsReadBackAsWrittenEmptyFieldsIncluded) {
  // An empty field must keep its place between the tabs, or the later ones would move up. The
  // second record has its last text fields empty, just before the numbers, and the third ends in a
  // negative result.
  const std::vector<shared::LaunchRecord> launches = {
      {"ShellExecuteEx", "runas", "C:\\Program Files\\A.exe", "-X \"two words\"", "", 1, 42},
      {"Started", "", "C:\\B.exe", "", "", 10, 0},  // the last text fields empty
      {"WinExec", "", "TASKKILL /F /IM Ünï.exe", "", "C:\\", 0, -3},
  };
  std::string content;
  for (const auto& r : launches) content += shared::LaunchLogLine(r);
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 3);
  const auto read = shared::ParseLaunchLog(content);
  ASSERT_EQ(read.size(), launches.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].api, launches[i].api) << i;
    EXPECT_EQ(read[i].verb, launches[i].verb) << i;
    EXPECT_EQ(read[i].file, launches[i].file) << i;
    EXPECT_EQ(read[i].parameters, launches[i].parameters) << i;
    EXPECT_EQ(read[i].directory, launches[i].directory) << i;
    EXPECT_EQ(read[i].show, launches[i].show) << i;
    EXPECT_EQ(read[i].result, launches[i].result) << i;
  }
  // Tabs and line breaks inside a field cannot split the record.
  const auto odd = shared::ParseLaunchLog(shared::LaunchLogLine({"ShellExecute", "", "a\tb", "x\ny\rz", "", 1, 0}));
  // Unlike the message log, this log does not escape: each tab, CR or LF in a field is replaced by
  // one space and cannot be recovered.
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].file, "a b");
  EXPECT_EQ(odd[0].parameters, "x y z");
  // A line cut short is no record; a number that is not one reads as 0.
  const auto cut = shared::ParseLaunchLog("Started\t\tC:\\a.exe\n\nStarted\t\tC:\\b.exe\t\t\tx\t1\n");
  // The first line has three fields and is dropped, where the message log would keep such a piece.
  // The last one has all seven, two of them empty, so it counts even though its show field is x.
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].file, "C:\\b.exe");
  EXPECT_EQ(cut[0].show, 0);
}

TEST(MessageBoxScriptTest, ADialogIsAnsweredByItsButtonsEscapeOrEnter) {
  using A = shared::DialogAnswer;
  const std::vector<int> yesNoCancel = {pf::id::kYes, pf::id::kNo, pf::id::kCancel};
  const std::vector<int> okOnly = {pf::id::kOk};
  // The choice goes in steps. A scripted button the dialog has is pressed; a scripted Cancel
  // without such a button becomes Escape; anything else presses Enter for the default button, or
  // Escape when there is none. The result is the id the dialog then reports: a scripted Yes on an
  // OK-only box gives Enter and kOk.
  struct Case {
    std::vector<int> buttons;
    int defaultId;
    int scripted;
    A::Key key;
    int result;
  } cases[] = {
      {yesNoCancel, pf::id::kYes, pf::id::kNo, A::kButton, pf::id::kNo},
      {yesNoCancel, pf::id::kYes, pf::id::kCancel, A::kButton, pf::id::kCancel},
      {yesNoCancel, pf::id::kYes, 0, A::kEnter, pf::id::kYes},             // script used up
      {okOnly, pf::id::kOk, pf::id::kCancel, A::kEscape, pf::id::kCancel},  // no such button: Escape
      {okOnly, pf::id::kOk, pf::id::kYes, A::kEnter, pf::id::kOk},
      {okOnly, 0, pf::id::kYes, A::kEscape, pf::id::kCancel},  // no default button
      {{}, 0, 0, A::kEscape, pf::id::kCancel},
  };
  for (const Case& c : cases) {
    const A answer = shared::ChooseDialogAnswer(c.buttons, c.defaultId, c.scripted);
    EXPECT_EQ(answer.key, c.key) << c.scripted << " " << c.buttons.size();
    EXPECT_EQ(answer.result, c.result) << c.scripted << " " << c.buttons.size();
  }
  // The set of buttons decides and not their order, so No before Yes is still a yes/no box. Ids
  // that fit no known set fall back to kOk.
  EXPECT_EQ(shared::BoxTypeForButtons(yesNoCancel), pf::mb::kYesNoCancel);
  EXPECT_EQ(shared::BoxTypeForButtons({pf::id::kNo, pf::id::kYes}), pf::mb::kYesNo);
  EXPECT_EQ(shared::BoxTypeForButtons({pf::id::kCancel, pf::id::kOk}), pf::mb::kOkCancel);
  EXPECT_EQ(shared::BoxTypeForButtons({13, 14}), pf::mb::kOk);
}

}  // namespace
}  // namespace qb::test
