// qbenv reg, run as a separate program against the test's host.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

// Runs qbenv as a separate program and checks its exit code, its output and what it leaves in the
// emulated registry. Most tests write through qbenv reg and read back through the platform
// registry calls in this process, so they also prove that two processes see the same hive. The
// hives are text files below root_/registry, which some tests damage, compare byte for byte or
// search for leftovers. The later tests let several qbenv processes write at once, or kill them
// halfway, and then count the values that survived.
extern char** environ;

namespace qb::test {
namespace {

namespace reg = platform::reg;

// Compared with the whole standard output, so a command that also asked a question does not match.
constexpr const char* kOk = "The operation completed successfully.\n";
// Goes to standard error, with exit code 1, for a missing key as well as for a missing value.
constexpr const char* kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.\n";

class QbenvRegTest : public HostFixture {
 protected:
  // Takes the list by value because it puts "reg" in front of the caller's arguments.
  ProcessResult Reg(std::vector<std::string> args) {
    args.insert(args.begin(), "reg");
    return RunProgram(BinPath("qbenv"), args);
  }
  // Runs qbenv reg with text on standard input.
  ProcessResult RegWithInput(const std::string& input, const std::string& args) {
    // The input is printf's format string, so callers write "no\\n" and printf makes the line
    // break; a quote or a percent sign in it would change the command. The arguments are pasted in
    // as shell text, so a key path needs its own single quotes to keep its backslashes. The exit
    // code is that of qbenv, the last program in the pipe.
    return RunProgram("/bin/sh", {"-c", "printf '" + input + "' | '" + BinPath("qbenv").string() +
                                            "' reg " + args});
  }
  // Needs at least two arguments, as the failure message prints the first two.
  void ExpectOk(const std::vector<std::string>& args) {
    auto r = Reg(args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << " " << args[1] << ": " << r.err;
    EXPECT_EQ(r.out, kOk);
  }
  // Returns the raw stored bytes, terminators included, or a marker text in place of an error.
  // "<no key>" means the key did not open, "<no value>" that it opened but the name was not read.
  // Tests that accept either compare only the first four characters, "<no ". An empty name reads
  // the default value.
  std::string Value(reg::HKey root, const std::string& sub, const std::string& name,
                    platform::DWord* type = nullptr) {
    reg::HKey key = 0;
    if (reg::OpenKey(root, sub, reg::kKeyRead, &key)) return "<no key>";
    std::string data;
    platform::Long rc = reg::QueryValue(key, name, type, &data);
    reg::CloseKey(key);
    return rc ? "<no value>" : data;
  }
};

// Builds the bytes of a stored REG_SZ: UTF-16LE text and a two-byte terminator. Sz("a") is 61 00
// 00 00 and Sz("") is 00 00. The terminator is built by count, since a literal "\0\0" would
// convert to an empty string.
std::string Sz(const std::string& text) {
  return platform::Utf8ToUtf16LeBytes(text) + std::string(2, '\0');
}

TEST_F(QbenvRegTest, RoundTripsEveryValueTypeThroughAddQueryExportImport) {
  const std::string key = "HKCU\\Software\\RoundTrip";
  // Each case is stored by one add and must come back as one row of the query. The row shows the
  // normalized form: decimal 291 becomes 0x123, binary digits turn upper case, and strings split
  // at another separator are joined with \0 again. Data for REG_NONE is kept as UTF-16 text with
  // its terminator, so "n" prints as 6E000000. A type without a name takes hex bytes and prints
  // its number.
  struct Case {
    std::vector<std::string> add;  // after "/v NAME" or "/ve"
    std::string row;
  } cases[] = {
      {{"/v", "Text", "/d", "Hello, World"}, "    Text    REG_SZ    Hello, World\n"},
      {{"/ve", "/d", "C:\\Program Files\\\"Q\""}, "    (Default)    REG_SZ    C:\\Program Files\\\"Q\"\n"},
      {{"/v", "Ünïcode", "/t", "REG_SZ", "/d", "日本語"}, "    Ünïcode    REG_SZ    日本語\n"},
      {{"/v", "Path", "/t", "REG_EXPAND_SZ", "/d", "%WINDIR%\\x"},
       "    Path    REG_EXPAND_SZ    %WINDIR%\\x\n"},
      {{"/v", "List", "/t", "REG_MULTI_SZ", "/d", "a\\0b\\0c"}, "    List    REG_MULTI_SZ    a\\0b\\0c\n"},
      {{"/v", "Sep", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "x#y"}, "    Sep    REG_MULTI_SZ    x\\0y\n"},
      {{"/v", "Count", "/t", "REG_DWORD", "/d", "291"}, "    Count    REG_DWORD    0x123\n"},
      {{"/v", "Hex", "/t", "REG_DWORD", "/d", "0xFFFFFFFF"}, "    Hex    REG_DWORD    0xffffffff\n"},
      {{"/v", "Big", "/t", "REG_QWORD", "/d", "0x1122334455667788"},
       "    Big    REG_QWORD    0x1122334455667788\n"},
      {{"/v", "Bin", "/t", "REG_BINARY", "/d", "00ff10AB"}, "    Bin    REG_BINARY    00FF10AB\n"},
      {{"/v", "Nothing", "/t", "REG_BINARY"}, "    Nothing    REG_BINARY    \n"},
      {{"/v", "None", "/t", "REG_NONE", "/d", "n"}, "    None    REG_NONE    6E000000\n"},
      {{"/v", "Use Explorer style file dialogs", "/t", "0x80000009", "/d", "01000000"},
       "    Use Explorer style file dialogs    0x80000009    01000000\n"},
  };
  // The query prints a blank line first and spells out the root, although the key was given as
  // HKCU. Rows are collected in the order of the adds, so the comparison also pins that order.
  std::string expected = "\nHKEY_CURRENT_USER\\Software\\RoundTrip\n";
  for (const auto& c : cases) {
    std::vector<std::string> args{"add", key};
    args.insert(args.end(), c.add.begin(), c.add.end());
    args.push_back("/f");
    ExpectOk(args);
    expected += c.row;
  }
  expected += "\n";
  // No /f is needed here, because the value does not exist yet and nothing is asked. Without /s
  // the query lists this sub-key by name only, so "inner" does not appear in the expected text.
  ExpectOk({"add", key + "\\Sub", "/v", "inner", "/d", "x"});
  expected += "HKEY_CURRENT_USER\\Software\\RoundTrip\\Sub\n";

  auto query = Reg({"query", key});
  EXPECT_EQ(query.exitCode, 0);
  EXPECT_EQ(query.out, expected);

  platform::DWord type = 0;
  // The length is given because the literal holds NUL bytes; without it the string would end after
  // the first byte.
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\RoundTrip", "Use Explorer style file dialogs", &type),
            std::string("\x01\0\0\0", 4));
  EXPECT_EQ(type, 0x80000009u);
  // Every string carries its own terminator and one more closes the list: 4 + 4 + 4 + 2 = 14
  // bytes.
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\RoundTrip", "List", &type),
            Sz("a") + Sz("b") + Sz("c") + std::string(2, '\0'));
  EXPECT_EQ(type, reg::kRegMultiSz);

  const auto file = root_ / "export.reg";
  ExpectOk({"export", key, file.string()});
  const std::string bytes = ReadFile(file);
  ASSERT_GE(bytes.size(), 2u);
  // FF FE is the byte order mark of UTF-16LE. It is cut off before the text is converted for the
  // checks below.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  const std::string text = platform::Utf16LeBytesToUtf8(bytes.substr(2));
  // Searching backwards from position 0 can match only at the start, so this tests what the text
  // begins with.
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\RoundTrip]\r\n", 0),
            0u);
  EXPECT_NE(text.find("\"Use Explorer style file dialogs\"=hex(80000009):01,00,00,00\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\"Count\"=dword:00000123\r\n"), std::string::npos);

  // The key has to be gone before the import, or the second query could pass on values that were
  // never removed.
  ExpectOk({"delete", key, "/f"});
  auto gone = Reg({"query", key});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_EQ(gone.err, kNotFound);

  ExpectOk({"import", file.string()});
  query = Reg({"query", key});
  EXPECT_EQ(query.exitCode, 0);
  // The same text as before the export: types, data, the order of the values and the sub-key all
  // survived.
  EXPECT_EQ(query.out, expected);
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\RoundTrip\\Sub", "inner"), Sz("x"));

  // Without /y an existing file is kept when nobody answers.
  auto again = Reg({"export", key, file.string()});
  // The question is printed, and with no answer it counts as a no: the file keeps its bytes.
  EXPECT_NE(again.out.find("(Yes/No)?"), std::string::npos);
  EXPECT_EQ(ReadFile(file), bytes);
}

TEST_F(QbenvRegTest, ImportAppliesDeletionsAndReadsUtf8AndAnsi) {
  // Creates Old on the way to Deep. The value x is in Deep only, so the lookup in Old below tells
  // the cases apart: a surviving Old would give "<no value>", a deleted one gives "<no key>".
  ExpectOk({"add", "HKLM\\Software\\Imp\\Old\\Deep", "/v", "x", "/d", "1", "/f"});
  ExpectOk({"add", "HKLM\\Software\\Imp", "/v", "drop", "/d", "1", "/f"});
  ExpectOk({"add", "HKLM\\Software\\Imp", "/ve", "/d", "default", "/f"});
  ExpectOk({"add", "HKLM\\Software\\Imp", "/v", "keep", "/d", "1", "/f"});
  const auto file = root_ / "changes.reg";
  // A minus sign before a key path deletes the key with everything below it, and a minus sign as
  // data deletes one value, with @ standing for the default value. The file has no byte order
  // mark, and E9 followed by a quote is not valid UTF-8, so the text has to be read as
  // Windows-1252.
  WriteFile(file,
            "Windows Registry Editor Version 5.00\n\n"
            "[-HKEY_LOCAL_MACHINE\\Software\\Imp\\Old]\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Imp]\n"
            "\"drop\"=-\n"
            "@=-\n"
            "\"caf\xE9\"=\"cr\xE8me\"\n");  // Windows-1252
  ExpectOk({"import", file.string()});
  EXPECT_EQ(Value(reg::kHKeyLocalMachine, "Software\\Imp\\Old", "x"), "<no key>");
  EXPECT_EQ(Value(reg::kHKeyLocalMachine, "Software\\Imp", "drop"), "<no value>");
  EXPECT_EQ(Value(reg::kHKeyLocalMachine, "Software\\Imp", ""), "<no value>");
  // Not named in the file, so the import leaves it as it was.
  EXPECT_EQ(Value(reg::kHKeyLocalMachine, "Software\\Imp", "keep"), Sz("1"));
  // Looked up by its UTF-8 name, which shows that the single bytes E9 and E8 were converted on the
  // way in.
  EXPECT_EQ(Value(reg::kHKeyLocalMachine, "Software\\Imp", "café"), Sz("crème"));

  // A file that opens but has no known header and a file that does not open both end with exit
  // code 1; only the message tells them apart.
  WriteFile(file, "not a registry file\n");
  auto bad = Reg({"import", file.string()});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("ERROR: Error accessing the registry."), std::string::npos);
  auto missing = Reg({"import", (root_ / "missing.reg").string()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("ERROR: Error opening the file."), std::string::npos);
}

TEST_F(QbenvRegTest, QueryLayoutFollowsReg) {
  ExpectOk({"add", "HKCU\\Software\\Lay", "/v", "Test1", "/d", "Hello, World", "/f"});
  ExpectOk({"add", "HKCU\\Software\\Lay", "/v", "Wine", "/d", "First instance", "/f"});
  ExpectOk({"add", "HKCU\\Software\\Lay\\subkey", "/v", "Wine", "/d", "Second instance", "/f"});
  // An add without /v or /ve stores an empty default value. That is why the recursive query below
  // shows a (Default) row under a key called empty.
  ExpectOk({"add", "HKCU\\Software\\Lay\\subkey\\empty"});
  // The cases run against the four adds above and change nothing, so their order is free. Root
  // names and value names match without regard to case, and the row prints the name as stored:
  // test1 finds Test1. A search with /f looks in the data too, /k limits it to key names, and /c
  // makes it case-sensitive, so "Instance" finds nothing. An unset default value is not an error,
  // but a missing named value is.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
  } cases[] = {
      {{"query", "HKCU\\Software\\Lay\\"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\n"
       "    Test1    REG_SZ    Hello, World\n"
       "    Wine    REG_SZ    First instance\n\n"
       "HKEY_CURRENT_USER\\Software\\Lay\\subkey\n"},
      {{"query", "HKEY_CURRENT_USER\\Software\\Lay", "/s"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\n"
       "    Test1    REG_SZ    Hello, World\n"
       "    Wine    REG_SZ    First instance\n\n"
       "HKEY_CURRENT_USER\\Software\\Lay\\subkey\n"
       "    Wine    REG_SZ    Second instance\n\n"
       "HKEY_CURRENT_USER\\Software\\Lay\\subkey\\empty\n"
       "    (Default)    REG_SZ    \n\n"},
      {{"query", "hkcu\\Software\\Lay", "/v", "test1"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\n    Test1    REG_SZ    Hello, World\n\n"},
      {{"query", "HKCU\\Software\\Lay\\subkey"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\\subkey\n    Wine    REG_SZ    Second instance\n\n"
       "HKEY_CURRENT_USER\\Software\\Lay\\subkey\\empty\n"},
      {{"query", "HKCU\\Software\\Lay", "/ve"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\n    (Default)    REG_SZ    (value not set)\n\n"},
      {{"query", "HKCU\\Software\\Lay", "/v", "Wine", "/s"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\n    Wine    REG_SZ    First instance\n\n"
       "HKEY_CURRENT_USER\\Software\\Lay\\subkey\n    Wine    REG_SZ    Second instance\n\n"
       "End of search: 2 match(es) found.\n"},
      {{"query", "HKCU\\Software\\Lay", "/f", "instance", "/s"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\n    Wine    REG_SZ    First instance\n\n"
       "HKEY_CURRENT_USER\\Software\\Lay\\subkey\n    Wine    REG_SZ    Second instance\n\n"
       "End of search: 2 match(es) found.\n"},
      {{"query", "HKCU\\Software\\Lay", "/f", "EMPTY", "/s", "/k"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\\subkey\\empty\nEnd of search: 1 match(es) found.\n"},
      {{"query", "HKCU\\Software\\Lay", "/f", "Instance", "/c"}, 1, "\nEnd of search: 0 match(es) found.\n"},
      {{"query", "HKCU\\Software\\Lay", "/v", "missing"}, 1, ""},
      {{"query", "HKCU\\Software\\Nope"}, 1, ""},
  };
  for (const auto& c : cases) {
    auto r = Reg(c.args);
    std::string what = c.args[0] + " " + c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : "");
    EXPECT_EQ(r.exitCode, c.exitCode) << what;
    EXPECT_EQ(r.out, c.out) << what;
    // Two kinds of failure share exit code 1. A search without a match still prints its summary on
    // standard output; a missing key or value prints nothing there and explains itself on standard
    // error.
    if (c.exitCode && c.out.empty()) {
      EXPECT_EQ(r.err, kNotFound) << what;
    }
  }
}

TEST_F(QbenvRegTest, AsksBeforeOverwritingOrDeleting) {
  // Without /f, yet nothing is asked, because there is no earlier value to overwrite.
  ExpectOk({"add", "HKCU\\Software\\Ask", "/v", "v", "/d", "old"});
  auto noAnswer = Reg({"add", "HKCU\\Software\\Ask", "/v", "v", "/d", "new"});
  // Only the start is compared, so what follows an unanswered question is left open.
  EXPECT_EQ(noAnswer.out.rfind("Value v exists, overwrite(Yes/No)? ", 0), 0u) << noAnswer.out;
  // The stored data decides, not the output: without an answer the old value stays, the same as
  // after an explicit no.
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Ask", "v"), Sz("old"));
  auto no = RegWithInput("no\\n", "add 'HKCU\\Software\\Ask' /v v /d new");
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Ask", "v"), Sz("old")) << no.out;
  auto yes = RegWithInput("yes\\n", "add 'HKCU\\Software\\Ask' /v v /d new");
  EXPECT_EQ(yes.exitCode, 0);
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Ask", "v"), Sz("new")) << yes.out;

  // Without /v the whole key is at stake, and the question names it with the root spelled out.
  auto keep = Reg({"delete", "HKCU\\Software\\Ask"});
  EXPECT_NE(keep.out.find("Permanently delete the registry key HKEY_CURRENT_USER\\Software\\Ask (Yes/No)?"),
            std::string::npos);
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Ask", "v"), Sz("new"));
  // No answer again, this time for a single value; it must still be there for the yes that
  // follows.
  Reg({"delete", "HKCU\\Software\\Ask", "/v", "v"});
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Ask", "v"), Sz("new"));
  // One letter is accepted as well as the full word.
  auto y = RegWithInput("y\\n", "delete 'HKCU\\Software\\Ask' /v v");
  EXPECT_EQ(y.exitCode, 0);
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Ask", "v"), "<no value>");
  // /f drops the question but not the check: the value is already gone, so the delete fails.
  auto missing = Reg({"delete", "HKCU\\Software\\Ask", "/v", "v", "/f"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, kNotFound);
}

TEST_F(QbenvRegTest, ProtectMakesAKeyReadOnlyForEveryProcess) {
  ExpectOk({"add", "HKCU\\Software\\Corel\\Shared Settings\\19", "/v", "Use Explorer style file dialogs",
            "/t", "0x80000009", "/d", "01000000"});
  // The mark is set two levels above the key that holds the value, so the refusals below show that
  // it covers the whole subtree.
  ExpectOk({"protect", "HKCU\\Software\\Corel"});
  // Neither /f nor an existing value helps; changing data, deleting the key and creating a new
  // sub-key are all refused, while reading goes on working.
  auto denied = Reg({"add", "HKCU\\Software\\Corel\\Shared Settings\\19", "/v",
                     "Use Explorer style file dialogs", "/t", "0x80000009", "/d", "00000000", "/f"});
  EXPECT_EQ(denied.exitCode, 1);
  EXPECT_EQ(denied.err, "ERROR: Access is denied.\n");
  EXPECT_EQ(Reg({"delete", "HKCU\\Software\\Corel", "/f"}).exitCode, 1);
  EXPECT_EQ(Reg({"add", "HKCU\\Software\\Corel\\New"}).exitCode, 1);
  EXPECT_EQ(Reg({"query", "HKCU\\Software\\Corel", "/s"}).exitCode, 0);
  // This process sees the mark too.
  reg::HKey key = 0;
  // The mark was set by a qbenv process that has already ended, so it is kept with the shared
  // registry and not in the process. Asking for write access is enough to be refused.
  EXPECT_EQ(reg::OpenKey(reg::kHKeyCurrentUser, "Software\\Corel\\Shared Settings\\19", reg::kKeyWrite, &key),
            platform::win::kErrorAccessDenied);

  ExpectOk({"unprotect", "HKCU\\Software\\Corel"});
  ExpectOk({"add", "HKCU\\Software\\Corel\\Shared Settings\\19", "/v", "Use Explorer style file dialogs",
            "/t", "0x80000009", "/d", "00000000", "/f"});
  // Four zero bytes differ from the 01 00 00 00 stored first, so this write really took effect
  // after the unprotect.
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Corel\\Shared Settings\\19",
                  "Use Explorer style file dialogs"),
            std::string(4, '\0'));
}

TEST_F(QbenvRegTest, RejectsBadArguments) {
  // Each case breaks one rule. Among them are an option without its operand, options that exclude
  // each other or come twice, a key on another machine, and the deletion of a whole root. The
  // number 4294967296 is 2 to the power of 32, one more than a DWORD can hold, and 0x12 is not
  // binary data because x is no hex digit.
  const std::vector<std::vector<std::string>> cases = {
      {"query"},
      {"query", "HKXX\\Software"},
      {"query", "\\\\server\\HKLM\\Software"},
      {"query", "HKCU\\Software", "/v"},
      {"query", "HKCU\\Software", "/v", "a", "/ve"},
      {"query", "HKCU\\Software", "/s", "/s"},
      {"add", "HKCU\\Software\\Bad", "/t", "REG_DWORD", "/d", "12abc"},
      {"add", "HKCU\\Software\\Bad", "/t", "REG_DWORD", "/d", "4294967296"},
      {"add", "HKCU\\Software\\Bad", "/t", "REG_BINARY", "/d", "0x12"},
      {"add", "HKCU\\Software\\Bad", "/t", "REG_WHATEVER"},
      {"add", "HKCU\\Software\\Bad", "/v", "a", "/ve"},
      {"add", "HKCU\\Software\\Bad", "extra"},
      {"delete", "HKCU", "/f"},
      {"export", "HKCU\\Software"},
      {"frobnicate"},
  };
  // Bad usage: exit code 1 as Windows' reg gives it, and one line on standard error.
  for (const auto& args : cases) {
    auto r = Reg(args);
    EXPECT_EQ(r.exitCode, 1) << args[0] << (args.size() > 1 ? " " + args[1] : "");
    EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
    // The first line break is also the last character, so the message is a single line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // Usage errors of qbenv itself give exit code 2, while the reg command gives 1 for its own. The
  // unknown word frobnicate is tried at both levels to show the difference.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"frobnicate"}, {"host", "set", "WindowsMajor"}, {"path"}}) {
    auto r = RunProgram(BinPath("qbenv"), args);
    EXPECT_EQ(r.exitCode, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // The refused adds all named this key. It must not exist, so arguments are checked before a key
  // is created.
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Bad", ""), "<no key>");
  auto help = Reg({"add", "/?"});
  EXPECT_EQ(help.exitCode, 0);
  // The help goes to standard output and mentions numeric types, which this reg accepts in place
  // of a type name.
  EXPECT_NE(help.out.find("0x80000009"), std::string::npos);
}

// Takes ints so that values above 127 can be written plainly and zero bytes count as data: {0xc8,
// 1, 0, 0} gives the four bytes of 456.
std::string Bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

// reg add as Windows' reg does it (the cases of Wine's reg tests).
TEST_F(QbenvRegTest, AddStoresWhatWindowsRegStores) {
  const std::string key = "HKCU\\Software\\Add";
  // One add and what it must leave behind. Refused cases set ok to false and leave type and data
  // unused.
  struct Case {
    std::vector<std::string> args;  // after "add KEY"
    std::string name;
    // Compared with the stored type, not the name on the command line: REG_DWORD_LITTLE_ENDIAN is
    // stored as a plain REG_DWORD, and REG_DWORD_BIG_ENDIAN is type 5.
    platform::DWord type;
    std::string data;  // "" with ok == false: refused, nothing stored
    bool ok = true;
  };
  // Two zero bytes are one UTF-16 NUL. As the data of a REG_MULTI_SZ they mean an empty list.
  const std::string nul2(2, '\0');
  // A leading zero does not mean octal: 0123 is stored as 123. 456 is 0x1C8 and is stored as C8 01
  // 00 00, with the same byte order for the big-endian type. An odd number of binary digits gets a
  // zero in front, so DeAdBeEf0DD becomes 0D EA DB EE F0 DD. Missing data means zero for a
  // REG_QWORD but is refused for a REG_DWORD. In a list one trailing separator is dropped, an
  // empty string before another one is refused, and with /s # a \0 stays ordinary text.
  const std::vector<Case> cases = {
      {{"/f"}, "", reg::kRegSz, Sz("")},  // no value named: the default value, empty
      {{"/t", "REG_DWORD", "/d", "0x5", "/f"}, "", reg::kRegDword, Bytes({5, 0, 0, 0})},
      {{"/v", "dw", "/t", "REG_DWORD", "/d", "0123", "/f"}, "dw", reg::kRegDword, Bytes({123, 0, 0, 0})},
      {{"/v", "dwx", "/t", "REG_DWORD", "/d", "0X123", "/f"}, "dwx", reg::kRegDword, Bytes({0x23, 1, 0, 0})},
      {{"/v", "nodata", "/t", "REG_DWORD", "/f"}, "nodata", 0, "", false},
      {{"/v", "neg", "/t", "REG_DWORD", "/d", "-1", "/f"}, "neg", 0, "", false},
      {{"/v", "big", "/t", "REG_DWORD", "/d", "0x01ffffffff", "/f"}, "big", 0, "", false},
      {{"/v", "00x", "/t", "REG_DWORD", "/d", "00x123", "/f"}, "00x", 0, "", false},
      {{"/v", "le", "/t", "REG_DWORD_LITTLE_ENDIAN", "/d", "456", "/f"}, "le", reg::kRegDword, Bytes({0xc8, 1, 0, 0})},
      {{"/v", "be", "/t", "REG_DWORD_BIG_ENDIAN", "/d", "456", "/f"}, "be", 5, Bytes({0xc8, 1, 0, 0})},
      {{"/v", "benodata", "/t", "REG_DWORD_BIG_ENDIAN", "/f"}, "benodata", 0, "", false},
      {{"/v", "q", "/t", "REG_QWORD", "/f"}, "q", reg::kRegQword, std::string(8, '\0')},
      {{"/v", "qm1", "/t", "REG_QWORD", "/d", "-1", "/f"}, "qm1", reg::kRegQword, std::string(8, '\xff')},
      {{"/v", "qmx", "/t", "REG_QWORD", "/d", "-0x1", "/f"}, "qmx", 0, "", false},
      {{"/v", "bin", "/t", "REG_BINARY", "/d", "DeAdBeEf0DD", "/f"}, "bin", reg::kRegBinary,
       Bytes({0x0d, 0xea, 0xdb, 0xee, 0xf0, 0xdd})},
      {{"/v", "bin0x", "/t", "REG_BINARY", "/d", "0xDeAdBeEf", "/f"}, "bin0x", 0, "", false},
      {{"/v", "none", "/t", "REG_NONE", "/f"}, "none", reg::kRegNone, nul2},
      {{"/v", "m0", "/t", "REG_MULTI_SZ", "/d", "three\\0little\\0strings", "/f"}, "m0", reg::kRegMultiSz,
       Sz("three") + Sz("little") + Sz("strings") + nul2},
      {{"/v", "m1", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "a#", "/f"}, "m1", reg::kRegMultiSz, Sz("a") + nul2},
      {{"/v", "m2", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "#", "/f"}, "m2", reg::kRegMultiSz, nul2 + nul2},
      {{"/v", "m3", "/t", "REG_MULTI_SZ", "/d", "", "/f"}, "m3", reg::kRegMultiSz, nul2},
      {{"/v", "m4", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "two\\0#strings", "/f"}, "m4", reg::kRegMultiSz,
       Sz("two\\0") + Sz("strings") + nul2},
      {{"/v", "m5", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "two##strings", "/f"}, "m5", 0, "", false},
      {{"/v", "m6", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "#a", "/f"}, "m6", 0, "", false},
      {{"/v", "m7", "/t", "REG_MULTI_SZ", "/d", "\\0a", "/f"}, "m7", 0, "", false},
      {{"/v", "m8", "/t", "REG_MULTI_SZ", "/s", "##", "/d", "a##b", "/f"}, "m8", 0, "", false},
      {{"/v", "bad\xE9", "/d", "x", "/f"}, "bad\xE9", 0, "", false},
      {{"/v", std::string(16384, 'n'), "/d", "x", "/f"}, std::string(16384, 'n'), 0, "", false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"add", key};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = Reg(args);
    // Labels a failure with the second argument, cut to 20 characters; the first case has only one
    // argument and uses that.
    const std::string what = c.args.size() > 1 ? c.args[1].substr(0, 20) : c.args[0];
    EXPECT_EQ(r.exitCode, c.ok ? 0 : 1) << what << ": " << r.err;
    // A refused add has to leave no value behind. The prefix matches a missing value as well as a
    // missing key.
    if (!c.ok) {
      EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Add", c.name).substr(0, 4), "<no ") << what;
      continue;
    }
    // A type no case expects, so a read that fails to set it is noticed.
    platform::DWord type = 99;
    EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Add", c.name, &type), c.data) << what;
    EXPECT_EQ(type, c.type) << what;
  }
  // Key paths: one trailing backslash is allowed, two are not, nor one after a root alone.
  EXPECT_EQ(Reg({"add", "HKCU\\Software\\Add\\k3\\", "/f"}).exitCode, 0);
  // The path without its trailing backslash finds the key, so the backslash did not become part of
  // the name.
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Add\\k3", ""), Sz(""));
  EXPECT_EQ(Reg({"add", "HKCU\\Software\\Add\\k2\\\\", "/f"}).exitCode, 1);
  EXPECT_EQ(Reg({"add", "HKCU\\", "/v", "v", "/d", "x", "/f"}).exitCode, 1);
  // The refused path must not leave the key behind under a shortened name either.
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Add\\k2", ""), "<no key>");
}

// A text with every comment and continuation form imports with all its
// values, exports, and the export imports to the same hive.
TEST_F(QbenvRegTest, ImportKeepsEveryValueAroundCommentsAndRoundTrips) {
  const auto file = root_ / "forms.reg";
  // In a REGEDIT4 file hex(7) holds one byte per character, so 61,00,62,00,00 is the list a, b and
  // grows from 5 to 10 bytes when stored as UTF-16. The data goes on after a backslash even past a
  // comment line, a blank line and a comment behind the backslash. Key b stands before A, so a
  // sorted export cannot simply repeat the order of this file.
  WriteFile(file,
            "  REGEDIT4\r\n\r\n"
            "; a comment\r\n# another\r\n"
            "[HKEY_CURRENT_USER\\Software\\Forms] ;comment after the key\r\n"
            "\"after\"=\"value\" ;comment\r\n"
            "\"dword\"=dword:00000010;comment\r\n"
            "\"multi\"=hex(7):61,00,\\\r\n"
            "  ; a comment inside the data\r\n"
            "\r\n"
            "  62,00,\\ ;after the backslash\r\n"
            "  00\r\n"
            "@=\"default\"\r\n"
            "[HKEY_CURRENT_USER\\Software\\Forms\\b]\r\n\"x\"=dword:1\r\n"
            "[HKEY_CURRENT_USER\\Software\\Forms\\A]\r\n\"y\"=dword:2\r\n");
  ExpectOk({"import", file.string()});
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Forms", "after"), Sz("value"));
  // The digits after dword: are hex, so 00000010 is 16.
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Forms", "dword"), Bytes({16, 0, 0, 0}));
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Forms", "multi"), Sz("a") + Sz("b") + std::string(2, '\0'));
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Forms", ""), Sz("default"));

  const auto exported = root_ / "out.reg";
  ExpectOk({"export", "HKCU\\Software\\Forms", exported.string(), "/y"});
  // Skips the two bytes of the byte order mark.
  const std::string text = platform::Utf16LeBytesToUtf8(ReadFile(exported).substr(2));
  // Sub-keys in Windows' order: sorted, ignoring case.
  EXPECT_LT(text.find("[HKEY_CURRENT_USER\\Software\\Forms\\A]"), text.find("[HKEY_CURRENT_USER\\Software\\Forms\\b]"));
  // The hive is read before the delete and compared as a whole file at the end. That is stricter
  // than comparing values, since a different order of keys or values would show as well.
  const std::string hive = ReadFile(root_ / "registry/HKCU" / (platform::GetUserName() + ".reg"));
  ExpectOk({"delete", "HKCU\\Software\\Forms", "/f"});
  ExpectOk({"import", exported.string()});
  EXPECT_EQ(ReadFile(root_ / "registry/HKCU" / (platform::GetUserName() + ".reg")), hive);
}

// Through qbenv: a damaged hive is reported with its file and line, left as
// it is by every write, and repaired on request.
TEST_F(QbenvRegTest, ADamagedHiveIsReportedLeftAloneAndRepaired) {
  const auto file = root_ / "registry/HKLM.reg";
  std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Forty]\n";
  // The digit is i modulo 10, which keeps each number at eight digits.
  for (int i = 0; i < 40; ++i) text += "\"v" + std::to_string(i) + "\"=dword:0000000" + std::to_string(i % 10) + "\n";
  text += "\n";
  // Cut at 60 %, at a line end.
  const std::string cut = text.substr(0, text.rfind('\n', text.size() * 6 / 10) + 1);
  WriteFile(file, cut);
  auto query = Reg({"query", "HKLM\\Software\\Forty"});
  EXPECT_EQ(query.exitCode, 1);
  // The message starts the position with the file's path and a colon.
  EXPECT_NE(query.err.find(file.string() + ":"), std::string::npos) << query.err;
  EXPECT_NE(query.err.find("cut short"), std::string::npos) << query.err;
  // A write to a damaged hive would store only what could be read and lose the rest for good. It
  // has to fail and leave every byte in place.
  auto add = Reg({"add", "HKLM\\Software\\Forty", "/v", "new", "/d", "x", "/f"});
  EXPECT_EQ(add.exitCode, 1);
  EXPECT_EQ(ReadFile(file), cut);
  // Names a different key of the same hive: the whole file is off limits for writing, not just the
  // damaged key.
  WriteFile(root_ / "imp.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"a\"=\"b\"\n");
  EXPECT_EQ(Reg({"import", (root_ / "imp.reg").string()}).exitCode, 1);
  EXPECT_EQ(ReadFile(file), cut);

  auto repair = Reg({"repair", "HKLM"});
  EXPECT_EQ(repair.exitCode, 0) << repair.err;
  EXPECT_NE(repair.out.find("cut short"), std::string::npos) << repair.out;
  // The repair keeps the damaged text beside the hive before it writes a new one, so nothing is
  // lost by repairing.
  EXPECT_EQ(ReadFile(file.string() + ".damaged.1"), cut);
  reg::HKey key = 0;
  ASSERT_EQ(reg::OpenKey(reg::kHKeyLocalMachine, "Software\\Forty", reg::kKeyRead, &key), 0);
  platform::DWord values = 0;
  EXPECT_EQ(reg::QueryInfoKey(key, nullptr, &values), 0);
  reg::CloseKey(key);
  // Three of the line breaks belong to the header, the blank line and the key, and each of the
  // others ends one value: 25 - 3 = 22 values must be readable.
  const auto linesKept = static_cast<platform::DWord>(std::count(cut.begin(), cut.end(), '\n') - 3);
  EXPECT_EQ(values, linesKept);
  // After the repair the hive takes writes again, including the very add that was refused before.
  ExpectOk({"add", "HKLM\\Software\\Forty", "/v", "new", "/d", "x", "/f"});
}

// Writers killed at random moments: every value whose writer finished is
// kept, and the next writer removes the temporary files the killed ones left.
// They run in batches that contend for the hive, so a kill also lands while
// another writer waits for the lock or holds it.
// In memory: a killed writer's flush is no wait for the disk.
class QbenvRegKilledWritersTest : public QbenvRegTest {
 protected:
  // Applies only to tests on this fixture; QbenvRegTest itself keeps the inherited setting.
  bool HostInMemory() const override { return true; }
};

TEST_F(QbenvRegKilledWritersTest, KilledWritersLoseNothingFinishedAndLeaveNoTemporaryFile) {
  // 10 batches of 30 give 300 writers. In each batch numbers 0, 10 and 20 are not killed, so 30
  // writers run to their end.
  constexpr int kBatches = 10;
  constexpr int kBatch = 30;
  constexpr auto kKillWithin = std::chrono::microseconds(100000);
  std::vector<std::string> finished;
  int killed = 0;
  // A fixed seed repeats the same delays on each run; where in its work a writer is hit still
  // depends on the machine.
  std::mt19937 random(17);
  const std::string exe = BinPath("qbenv").string();
  for (int b = 0; b < kBatches; ++b) {
    struct Writer {
      pid_t pid;
      std::chrono::steady_clock::time_point killAt;
      std::string name;
    };
    std::vector<Writer> writers;
    for (int i = 0; i < kBatch; ++i) {
      // Unique over all batches, for example w65 for number 5 of batch 2, so each writer's value
      // can be looked up by itself.
      const std::string name = "w" + std::to_string(b * kBatch + i);
      std::vector<std::string> args = {exe, "reg", "add", "HKCU\\Software\\Killed", "/v", name,
                                       "/t", "REG_DWORD", "/d", "1", "/f"};
      // posix_spawn wants a list of char pointers ended by a null pointer. The pointers lead into
      // args, which must stay unchanged until the call returns.
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      pid_t pid = 0;
      // Spawned, not forked: a copy of this large process would cost more than the writer.
      ASSERT_EQ(::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ), 0);
      // Every tenth writer is left to finish, however slow the machine.
      const auto killAt = i % 10 == 0 ? std::chrono::steady_clock::time_point::max()
                                      : std::chrono::steady_clock::now() +
                                            std::chrono::microseconds(random() % kKillWithin.count());
      writers.push_back({pid, killAt, name});
    }
    // In order of their deadlines, so that one loop can sleep from kill to kill. The writers that
    // are spared carry the largest time point and end up last.
    std::sort(writers.begin(), writers.end(), [](const Writer& a, const Writer& x) { return a.killAt < x.killAt; });
    for (const auto& w : writers) {
      // Sleeping until the largest time point would not end.
      if (w.killAt == std::chrono::steady_clock::time_point::max()) continue;
      std::this_thread::sleep_until(w.killAt);
      ::kill(w.pid, SIGKILL);
    }
    // Waiting starts only after the last kill. A pid stays reserved until its exit is collected,
    // so a kill cannot reach an unrelated process that was given the same number.
    for (const auto& w : writers) {
      int status = 0;
      ::waitpid(w.pid, &status, 0);
      // A writer may finish before its signal arrives and then counts as finished, since its value
      // was promised. One that exits with an error counts on neither side.
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) finished.push_back(w.name);
      else if (WIFSIGNALED(status)) ++killed;
    }
  }
  // This writer is not disturbed and cleans up what the killed ones left, so it has to run before
  // the search for temporary files.
  ExpectOk({"add", "HKCU\\Software\\Killed", "/v", "last", "/d", "x", "/f"});
  for (const auto& name : finished)
    EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Killed", name), std::string("\1\0\0\0", 4)) << name;
  // Searches all the hives' directories, as a temporary file is recognized by .tmp. in its name.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_ / "registry"))
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
  // Both outcomes happened, or the test showed nothing.
  EXPECT_GT(killed, 0);
  EXPECT_FALSE(finished.empty());
}

TEST_F(QbenvRegTest, HostSettingsAreOneLineEach) {
  // Settings are stored one to a line, so a line break in the value would smuggle in a second
  // setting, here UserName. The call is refused as a whole, and the two reads below print an empty
  // line because neither name was set.
  auto r = RunProgram(BinPath("qbenv"), {"host", "set", "WindowsMajor", "5\nUserName=x"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(RunProgram(BinPath("qbenv"), {"host", "get", "WindowsMajor"}).out, "\n");  // nothing written
  EXPECT_EQ(RunProgram(BinPath("qbenv"), {"host", "get", "UserName"}).out, "\n");
  // The equals sign divides name from value, so it cannot be part of a name.
  EXPECT_EQ(RunProgram(BinPath("qbenv"), {"host", "set", "A=B", "1"}).exitCode, 2);
  EXPECT_EQ(RunProgram(BinPath("qbenv"), {"host", "set", "WindowsMajor", "5"}).exitCode, 0);
  // Read in this process, which shows that the setting reached the shared host.
  EXPECT_EQ(platform::HostSetting("WindowsMajor"), "5");
}

TEST_F(QbenvRegTest, ParallelImportsLoseNoWrite) {
  // Each import writes value after value, so the two processes' writes interleave.
  constexpr int kProcesses = 2;
  constexpr int kValues = 150;
  std::vector<std::filesystem::path> files;
  for (int p = 0; p < kProcesses; ++p) {
    // The names begin with p0_ or p1_, so the two files share a key but no value. A write that
    // overwrote the other process's work would therefore lower the final count.
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Mass]\n";
    for (int i = 0; i < kValues; ++i)
      text += "\"p" + std::to_string(p) + "_" + std::to_string(i) + "\"=dword:00000001\n";
    files.push_back(root_ / ("mass" + std::to_string(p) + ".reg"));
    WriteFile(files.back(), text);
  }
  std::vector<std::thread> importers;
  // Starts at -1, which is no success, and each thread writes only its own element, so no lock is
  // needed.
  std::vector<int> exitCodes(kProcesses, -1);
  for (int p = 0; p < kProcesses; ++p)
    importers.emplace_back([&, p] { exitCodes[p] = Reg({"import", files[p].string()}).exitCode; });
  // The exit codes may be read only after the threads have been joined.
  for (auto& t : importers) t.join();
  for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(exitCodes[p], 0);
  reg::HKey key = 0;
  ASSERT_EQ(reg::OpenKey(reg::kHKeyCurrentUser, "Software\\Mass", reg::kKeyRead, &key), 0);
  platform::DWord values = 0;
  EXPECT_EQ(reg::QueryInfoKey(key, nullptr, &values), 0);
  // 2 files with 150 values each make 300.
  EXPECT_EQ(values, static_cast<platform::DWord>(kProcesses * kValues));
  reg::CloseKey(key);
}

TEST_F(QbenvRegTest, ParallelProcessesLoseNoWrite) {
  constexpr int kWriters = 2;
  constexpr int kAdds = 50;
  std::vector<std::thread> writers;
  std::vector<int> failures(kWriters, 0);
  for (int w = 0; w < kWriters; ++w) {
    // Each thread runs its adds one after the other, so at most two qbenv processes compete at a
    // time. Here every value is written by a process of its own, 100 in all, unlike the imports
    // above.
    writers.emplace_back([&, w] {
      for (int i = 0; i < kAdds; ++i) {
        auto r = RunProgram(BinPath("qbenv"), {"reg", "add", "HKCU\\Software\\Parallel", "/v",
                                               "w" + std::to_string(w) + "_" + std::to_string(i),
                                               "/t", "REG_DWORD", "/d", std::to_string(i), "/f"});
        // Counted here and checked after the join, with the writer's number in the message.
        if (r.exitCode != 0) ++failures[w];
      }
    });
  }
  for (auto& t : writers) t.join();
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(failures[w], 0) << "writer " << w;

  reg::HKey key = 0;
  ASSERT_EQ(reg::OpenKey(reg::kHKeyCurrentUser, "Software\\Parallel", reg::kKeyRead, &key), 0);
  platform::DWord values = 0;
  EXPECT_EQ(reg::QueryInfoKey(key, nullptr, &values), 0);
  EXPECT_EQ(values, static_cast<platform::DWord>(kWriters * kAdds));
  reg::CloseKey(key);
  for (int w = 0; w < kWriters; ++w) {
    // The count alone would not notice wrong data, so each writer's last value is compared too: 49
    // is stored as 31 00 00 00. Taking the bytes from memory relies on a little-endian machine.
    platform::DWord last = kAdds - 1;
    const std::string name = "w" + std::to_string(w) + "_" + std::to_string(kAdds - 1);
    EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Parallel", name),
              std::string(reinterpret_cast<const char*>(&last), 4));
  }
}

// reg import as Windows' reg does it, on the cases of Wine's reg tests: the
// header variants it reads, accepts without reading and refuses, and the lines
// it skips (exit 0) while applying the rest.
TEST_F(QbenvRegTest, ImportFollowsWindowsRegOnHeadersAndBadLines) {
  const std::string key = "HKEY_CURRENT_USER\\Software\\Wine\\reg_test";
  const std::string k = "[" + key + "]\n";
  // What the case of hex(7) in REGEDIT4 must give. Its bytes are split over three lines inside a
  // word, and a comment follows the second backslash, yet they join into one string.
  const std::string multi = Sz("Line concatenation") + std::string(2, '\0');
  // The text Value in UTF-16 with its terminator, 12 bytes. Case H5 expects only the first 8: its
  // second line ends in a comma without a backslash, so the data stops after "Valu" and the line
  // after that is skipped.
  const std::string value = std::string("V\0a\0l\0u\0e\0\0\0", 12);
  using Values = std::vector<std::pair<std::string, std::optional<std::string>>>;  // nullopt: absent
  // A bad line costs only itself, and the import still succeeds. A semicolon after the data starts
  // a comment, but a # there spoils the line, unless it is inside quotes. A dword takes one to
  // eight hex digits, so 123456789 is skipped and 1 is not. A backslash continues hex data only
  // after a comma. After W40e it therefore swallows W40f, and both are lost, while W40c without
  // the comma loses only itself.
  struct Case {
    const char* what;
    std::string text;
    int exitCode;
    // Names to look up after the import; an empty list checks the exit code and the message only.
    Values values;
  };
  // Headers fall into three groups, and case matters. REGEDIT4 and version 5.00 are read, and
  // blanks before REGEDIT4 do no harm. Others beginning with REGEDIT, such as REGEDIT3 or
  // REGEDIT4FOO, are accepted with exit code 0, but nothing is applied. Anything else fails with
  // exit code 1, for instance regedit4, version 4.00, or a blank line before the header.
  const std::vector<Case> cases = {
      // Headers.
      {"lower case regedit", "regedit\n", 1, {}},
      {"lower case regedit4", "regedit4\n" + k + "\"T\"=\"V\"\n", 1, {{"T", std::nullopt}}},
      {"Regedit4", "Regedit4\n\n" + k + "\"T\"=\"V\"\n", 1, {{"T", std::nullopt}}},
      {"REGEDIT alone", "REGEDIT", 0, {}},
      {"REGEDIT4 and nothing else", "REGEDIT4\n", 0, {}},
      {"blanks before the header", " \tREGEDIT4\n" + k + "\"T\"=\"V\"\n", 0, {{"T", Sz("V")}}},
      {"a blank line before the header", "\nREGEDIT4\n" + k + "\"T\"=\"V\"\n", 1, {{"T", std::nullopt}}},
      {"AREGEDIT4", "AREGEDIT4\n" + k + "\"T\"=\"V\"\n", 1, {{"T", std::nullopt}}},
      {"REGEDIT3", "REGEDIT3\n\n" + k + "\"T\"=\"V\"\n", 0, {{"T", std::nullopt}}},
      {"REGEDIT 4", "REGEDIT 4\n\n" + k + "\"T\"=\"V\"\n", 0, {{"T", std::nullopt}}},
      {"REGEDIT4FOO", "REGEDIT4FOO\n\n" + k + "\"T\"=\"V\"\n", 0, {{"T", std::nullopt}}},
      {"REGEDIT4 FOO", "REGEDIT4 FOO\n\n" + k + "\"T\"=\"V\"\n", 0, {{"T", std::nullopt}}},
      {"REGEDIT9", "REGEDIT9\n\n" + k + "\"T\"=\"V\"\n", 0, {{"T", std::nullopt}}},
      {"version 4.00", "Windows Registry Editor Version 4.00\n\n" + k + "\"T\"=\"V\"\n", 1,
       {{"T", std::nullopt}}},
      {"version 5", "Windows Registry Editor Version 5\n\n" + k + "\"T\"=\"V\"\n", 1, {{"T", std::nullopt}}},
      {"upper case version 5.00", "WINDOWS REGISTRY EDITOR VERSION 5.00\n\n" + k + "\"T\"=\"V\"\n", 1,
       {{"T", std::nullopt}}},
      {"lower case version", "Windows Registry Editor version 5.00\n\n" + k + "\"T\"=\"V\"\n", 1,
       {{"T", std::nullopt}}},
      {"version 5.00 without a blank line", "Windows Registry Editor Version 5.00\n" + k + "\"T\"=\"V\"\n",
       0, {{"T", Sz("V")}}},
      // Lines skipped, the rest applied.
      {"comments after data",
       "REGEDIT4\n" + k + "\"W10\"=\"Value 1\"#comment\n\"W11\"=\"Value 2\";comment\n"
           "\"W12\"=dword:01020304 #comment\n\"W13\"=dword:02040608 ;comment\n",
       0, {{"W10", std::nullopt}, {"W11", Sz("Value 2")}, {"W12", std::nullopt}, {"W13", Bytes({8, 6, 4, 2})}}},
      {"comments in place of data",
       "REGEDIT4\n" + k + "\"W20\"=#\"Value 8\"\n\"W21\"=;\"Value 9\"\n\"W22\"=\"#comment1\"\n"
           "\"W30\"=dword:00000003#comment\n\"W31\"=dword:00000004;comment\n",
       0, {{"W20", std::nullopt}, {"W21", std::nullopt}, {"W22", Sz("#comment1")}, {"W30", std::nullopt},
           {"W31", Bytes({4, 0, 0, 0})}}},
      {"bad dwords",
       "REGEDIT4\n" + k + "\"D1\"=dword:\n\"D2\"=dword:hello\n\"D3\"=dword:123456789\n"
           "\"D4\"=dword:0x123\n\"D5\"=dword:1234 5678\n\"D6\"=dword:1\n",
       0, {{"D1", std::nullopt}, {"D2", std::nullopt}, {"D3", std::nullopt}, {"D4", std::nullopt},
           {"D5", std::nullopt}, {"D6", Bytes({1, 0, 0, 0})}}},
      {"bad quotes",
       "REGEDIT4\n" + k + "\"Q1\"=\"foo\"bar\"\n\"Q2\"=Asdffdsa\"\n\"Q3\"=\"Asdffdsa\n"
           "NameNoQuotes=\"x\"\n\"NameNoEndQuote=\"x\"\n\"Q4\"=\n\"Q5\"=\"\"\n",
       0, {{"Q1", std::nullopt}, {"Q2", std::nullopt}, {"Q3", std::nullopt}, {"NameNoQuotes", std::nullopt},
           {"Q4", std::nullopt}, {"Q5", Sz("")}}},
      {"a backslash without a comma ends a value; after a comma the next line continues it",
       "REGEDIT4\n" + k + "\"W40a\"=hex(2):4c,69,6e,65,00\n\"W40b\"=\"Value 1\"\n"
           "\"W40c\"=hex(2):4c,69,6e,65\\\n\"W40d\"=\"Value 2\"\n"
           "\"W40e\"=hex(2):4c,69,6e,65,\\\n\"W40f\"=\"Value 3\"\n\"W40g\"=\"Value 4\"\n",
       0, {{"W40a", Sz("Line")}, {"W40b", Sz("Value 1")}, {"W40c", std::nullopt}, {"W40d", Sz("Value 2")},
           {"W40e", std::nullopt}, {"W40f", std::nullopt}, {"W40g", Sz("Value 4")}}},
      {"hex continuations",
       "REGEDIT4\n" + k + "\"H1\"=hex(0):56,00,61,00,6c,00,\\\n  75,00,65,00,00,00\n"
           "\"H2\"=hex(0):56,00,61,00,6c,00\\\n,75,00,65,00,00,00\n"
           "\"H3\"=hex(0):56,00,61,00,6c,00\\\n  75,00,65,00,00,00\n"
           "\"H4\"=hex(0):56,00,61,00,6c,00,7\\\n  5,00,65,00,00,00\n"
           "\"H5\"=hex(0):56,00,61,00,\\;comment\n  6c,00,75,00,\n  65,00,00,00\n"
           "\"H6\"=hex(0):56,00,61,00,\\;comment\n  6c,00,75,00,\\#comment\n  65,00,00,00\n"
           "\"H7\"=hex(0):56,00,61,00,\\\n  ;comment\n\n  6c,00,75,00,65,00,00,00\n"
           "\"H8\"=hex(7):4c,69,6e,65,20,\\\n  #comment\n  63,6f,6e,63,61,74,65,6e,61,74,69,6f,6e,00,00\n"
           "\"H9\"=\"A valid line\"\n",
       0, {{"H1", value}, {"H2", std::nullopt}, {"H3", std::nullopt}, {"H4", std::nullopt},
           {"H5", value.substr(0, 8)}, {"H6", std::nullopt}, {"H7", value}, {"H8", std::nullopt},
           {"H9", Sz("A valid line")}}},
      {"hex(7) in REGEDIT4 is ANSI text",
       "REGEDIT4\n" + k + "\"M\"=hex(7):4c,69,6e,65,20,\\\n  63,6f,6e,\\;comment\n  63,61,74,65,6e,61,74,69,6f,6e,00,00\n",
       0, {{"M", multi}}},
      {"a key that cannot be read takes its values with it",
       "REGEDIT4\n\n" + k + "\n[HKEY_CURRENT_USERS\\Software\\Wine\\reg_test\\Sub]\n\"K1\"=dword:12345678\n"
           "[ " + key + "\\Sub]\n\"K2\"=\"x\"\n[" + key + "\\NoClose\n\"K3\"=\"x\"\n" + k + "\"K4\"=\"y\"\n",
       0, {{"K1", std::nullopt}, {"K2", std::nullopt}, {"K3", std::nullopt}, {"K4", Sz("y")}}},
  };
  const auto file = root_ / "test.reg";
  for (const auto& c : cases) {
    (void)Reg({"delete", key, "/f"});
    // The key was deleted just before, so values of an earlier case cannot answer for this one.
    // That delete may fail when there is no key yet, and its result is ignored.
    WriteFile(file, c.text);
    auto r = Reg({"import", file.string()});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.err;
    // Skipped lines do not change the success message.
    if (c.exitCode == 0) {
      EXPECT_EQ(r.out, kOk) << c.what;
    }
    for (const auto& [name, data] : c.values) {
      const std::string got = Value(reg::kHKeyCurrentUser, "Software\\Wine\\reg_test", name);
      if (data) {
        EXPECT_EQ(got, *data) << c.what << ": " << name;
      } else {
        // Matches both markers: after a refused header there is no key at all, after a skipped
        // line only the value is missing.
        EXPECT_EQ(got.substr(0, 4), "<no ") << c.what << ": " << name;
      }
    }
  }
  // Each skipped line gets a warning of its own, with its line number.
  WriteFile(file, "REGEDIT4\n" + k + "\"a\"=dword:x\n\"b\"=\"ok\"\nnonsense\n");
  auto r = Reg({"import", file.string()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("test.reg:3: warning"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("test.reg:5: warning"), std::string::npos) << r.err;
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Wine\\reg_test", "b"), Sz("ok"));
}

// reg export as Windows writes it: a REG_SZ as the text before its first NUL
// (an empty one as ""), empty data of other types as hex(N):, and long hex
// data wrapped at the same column counted in characters, not bytes.
TEST_F(QbenvRegTest, ExportWritesStringsAndWrapsHexAsWindowsReg) {
  reg::HKey key = 0;
  // The values are set through the platform calls, because reg add cannot store strings without a
  // terminator or with text behind it.
  ASSERT_EQ(reg::CreateKey(reg::kHKeyCurrentUser, "Software\\Exp", reg::kKeyRead | reg::kKeyWrite, &key), 0);
  struct Case {
    std::string name;
    platform::DWord type;
    std::string data;
    std::string line;  // as exported, without the line break
  };
  // The data is 26 bytes: two strings of 12 and the closing NUL. The name part takes 22 columns,
  // 19 bytes with their commas take 57 and the backslash one more, which makes 80. Counted in
  // bytes the name part would be 24, and the nineteenth would no longer fit.
  const std::string wrapped = std::string("\"\u00c9crit\u00e9 multi\"=hex(7):") +
                              "4c,00,69,00,6e,00,65,00,31,00,00,00,4c,00,69,00,6e,00,65,\\\r\n" +
                              "  00,32,00,00,00,00,00";
  // A string ends at its first NUL, so one that begins with a NUL exports as empty and "def" is
  // dropped from Inner. An empty REG_DWORD has no number to print and falls back to hex(4):. The
  // bytes 40 30 20 10 are little-endian and come out as dword:10203040.
  const std::vector<Case> cases = {
      {"Empty", reg::kRegSz, "", "\"Empty\"=\"\""},
      {"Nuls", reg::kRegSz, std::string(8, '\0'), "\"Nuls\"=\"\""},
      {"LeadingNul", reg::kRegSz, std::string("\0\0a\0b\0c\0", 8), "\"LeadingNul\"=\"\""},
      {"Inner", reg::kRegSz, Sz("abc") + Sz("def"), "\"Inner\"=\"abc\""},
      {"NoNul", reg::kRegSz, platform::Utf8ToUtf16LeBytes("xyz"), "\"NoNul\"=\"xyz\""},
      {"EmptyDword", reg::kRegDword, "", "\"EmptyDword\"=hex(4):"},
      {"EmptyExpand", reg::kRegExpandSz, "", "\"EmptyExpand\"=hex(2):"},
      {"EmptyBinary", reg::kRegBinary, "", "\"EmptyBinary\"=hex:"},
      {"Dword", reg::kRegDword, Bytes({0x40, 0x30, 0x20, 0x10}), "\"Dword\"=dword:10203040"},
      // 22 characters before the data (24 bytes): 19 bytes fit on the first line, not 18.
      {"\u00c9crit\u00e9 multi", reg::kRegMultiSz, Sz("Line1") + Sz("Line2") + std::string(2, '\0'), wrapped},
  };
  // The size is passed separately, so data is stored with its inner NULs or without a terminator
  // exactly as the table has it.
  for (const auto& c : cases)
    ASSERT_EQ(reg::SetValue(key, c.name, c.type, c.data.data(), static_cast<platform::DWord>(c.data.size())), 0)
        << c.name;
  reg::CloseKey(key);
  const auto file = root_ / "exp.reg";
  ExpectOk({"export", "HKCU\\Software\\Exp", file.string(), "/y"});
  const std::string text = platform::Utf16LeBytesToUtf8(ReadFile(file).substr(2));
  // With the line breaks on both sides only a complete line matches; otherwise an empty hex(4):
  // would also be found in front of unexpected data.
  for (const auto& c : cases)
    EXPECT_NE(text.find("\r\n" + c.line + "\r\n"), std::string::npos) << c.name << "\n" << text;
}

}  // namespace
}  // namespace qb::test
