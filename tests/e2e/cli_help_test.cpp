// qbsuite's and qbenv's command-line front: every command answers --help,
// the README shows every command the help lists, typos are answered with the
// nearest valid word, and the bash completion comes from the same
// declarations.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host_fixture.h"

namespace qb::test {
namespace {

// The first word of each entry of an overview or of a "Subcommands:" block.
std::vector<std::string> ListedWords(const std::string& text, const std::string& after) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string line;
  bool inside = after.empty();
  while (std::getline(in, line)) {
    if (!after.empty() && line == after) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    // Two blanks, then the word; a deeper indent continues the line above.
    if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') {
      if (!after.empty() && !words.empty()) break;
      continue;
    }
    const auto start = line.find_first_not_of(' ');
    // For "  items  List" start is 2 and the next blank is at 7, so 5 characters are taken. If no
    // blank follows, the count becomes huge and substr stops at the end of the line.
    words.push_back(line.substr(start, line.find(' ', start) - start));
  }
  return words;
}

// A file that cannot be opened gives an empty string, which the caller has to check for.
std::string Readme() {
  std::ifstream in(QB_SOURCE_DIR "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class CliHelpTest : public HostFixture {};

TEST_F(CliHelpTest, EveryCommandAndActionAnswersHelpAndTheReadmeShowsEveryCommand) {
  const std::string readme = Readme();
  ASSERT_FALSE(readme.empty());
  for (const std::string tool : {"qbsuite", "qbenv"}) {
    const ProcessResult overview = RunProgram(BinPath(tool), {"--help"});
    ASSERT_EQ(overview.exitCode, 0) << tool;
    const auto commands = ListedWords(overview.out, "");
    // Guards against an empty pass: if the overview's layout changed and no words were found, the
    // loop below would check nothing.
    ASSERT_GE(commands.size(), 10u) << overview.out;
    for (const std::string& command : commands) {
      SCOPED_TRACE(tool + " " + command);
      EXPECT_NE(readme.find(tool + " " + command), std::string::npos) << "missing from the README";
      const ProcessResult help = RunProgram(BinPath(tool), {command, "--help"});
      EXPECT_EQ(help.exitCode, 0) << help.err;
      EXPECT_EQ(help.err, "");
      // The first letter is left out so that both "Usage" and "usage" match.
      EXPECT_NE(help.out.find("sage: " + tool + " " + command), std::string::npos) << help.out;
      EXPECT_NE(help.out.find("Example:\n  "), std::string::npos) << help.out;
      // A command without a "Subcommands:" line yields no words, so this loop is simply skipped
      // for it.
      for (const std::string& action : ListedWords(help.out, "Subcommands:")) {
        SCOPED_TRACE(action);
        const ProcessResult sub = RunProgram(BinPath(tool), {command, action, "--help"});
        EXPECT_EQ(sub.exitCode, 0) << sub.err;
        EXPECT_NE(sub.out.find("Usage: " + tool + " " + command + " " + action), std::string::npos) << sub.out;
        EXPECT_NE(sub.out.find("Example:\n  " + tool + " " + command + " " + action), std::string::npos)
            << sub.out;
      }
    }
  }
  // The item kinds are in the help of the commands that take one.
  for (const char* command : {"items", "show", "add", "delete"}) {
    const std::string out = RunProgram(BinPath("qbsuite"), {command, "--help"}).out;
    for (const char* kind : {"Cabinet", "Favorite", "Naming", "ConvertJob"})
      EXPECT_NE(out.find(kind), std::string::npos) << command << " " << kind;
  }
  // The naming syntax is documented with its field markers.
  const std::string name = RunProgram(BinPath("qbsuite"), {"name", "--help"}).out;
  // The bytes C2 AB and C2 BB are the UTF-8 forms of the angle quotes around a field. A hex escape
  // swallows every hex digit after it, so a field name starting with A to F would need its literal
  // split after \xAB.
  for (const char* field : {"\xC2\xABORIGINAL Name\xC2\xBB", "\xC2\xABUSER\xC2\xBB", "\xC2\xABINC N\xC2\xBB"})
    EXPECT_NE(name.find(field), std::string::npos) << field;
}

TEST_F(CliHelpTest, BadUsageIsOneLineNamingTheNearestValidWord) {
  struct Case {
    std::string tool;
    std::vector<std::string> args;
    // The expected start of the error text; a case may leave out the tail.
    std::string err;
  } cases[] = {
      {"qbsuite", {"cabinet"}, "qbsuite: unknown command 'cabinet' (did you mean 'cabinets'?)"},
      {"qbsuite", {"items", "Cabinet", "--jsno"}, "qbsuite items: unknown option --jsno (did you mean --json?)"},
      {"qbsuite", {"jobs", "ad", "X"}, "qbsuite jobs: unknown action 'ad' (did you mean 'add'?)"},
      {"qbsuite", {"jobs", "add", "X", "C:\\In", "--dst", "C:\\Out"},
       "qbsuite jobs: unknown option --dst (did you mean --dest?)"},
      {"qbsuite", {"jobs", "add", "X", "C:\\In", "--types"}, "qbsuite jobs: --types needs a value"},
      {"qbsuite", {"jobs", "add", "X", "C:\\In", "--types", "--dest", "C:\\Out"}, "qbsuite jobs: --types needs a value"},
      {"qbsuite", {"cabinets", "zzz"}, "qbsuite cabinets: unknown action 'zzz' (add, share, delete)"},
      {"qbenv", {"hots"}, "qbenv: unknown command 'hots' (did you mean 'host'?)"},
      {"qbenv", {"messages", "--clr"}, "qbenv messages: unknown option --clr (did you mean --clear?)"},
      {"qbenv", {"host", "st", "A", "1"}, "qbenv host: unknown action 'st' (did you mean 'set'?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.args[0]);
    const ProcessResult r = RunProgram(BinPath(c.tool), c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    // Together these two checks demand one line: the text starts as expected, and its first line
    // break is also its last character.
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // Nothing was stored by the refused job.
  EXPECT_EQ(RunProgram(BinPath("qbsuite"), {"jobs", "--json"}).out, "[]\n");
}

TEST_F(CliHelpTest, BashCompletionComesFromTheDeclarations) {
  for (const std::string tool : {"qbsuite", "qbenv"}) {
    const ProcessResult script = RunProgram(BinPath(tool), {"completion", "bash"});
    ASSERT_EQ(script.exitCode, 0) << script.err;
    const auto file = root_ / (tool + "-completion.bash");
    WriteFile(file, script.out);
    struct Case {
      std::string line;  // the words typed; the last is completed
      // The only candidate allowed; a second one would add a line to the output and fail the
      // comparison.
      std::string want;
    };
    const std::vector<Case> cases =
        tool == "qbsuite"
            ? std::vector<Case>{{"qbsuite cabin", "cabinets"},
                                {"qbsuite jobs a", "add"},
                                {"qbsuite jobs add X --ty", "--types"},
                                {"qbsuite cabinets add --dr", "--drawer"}}
            : std::vector<Case>{{"qbenv ho", "host"}, {"qbenv host s", "set"}, {"qbenv com register --f", "--fails"}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.line);
      // Plays the part of the shell's completion: loads the script, fills COMP_WORDS with the
      // typed words, points COMP_CWORD at the last one, calls the tool's function and prints the
      // candidates one per line. For "qbsuite jobs a" there are three words, so COMP_CWORD is 2.
      // The words are not quoted, so a case must not contain characters special to the shell.
      const std::string bash = "source '" + file.string() + "'; COMP_WORDS=(" + c.line +
                               "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _" + tool +
                               "; printf '%s\\n' \"${COMPREPLY[@]}\"";
      const ProcessResult r = RunProgram("/bin/bash", {"-c", bash});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.out, c.want + "\n");
    }
  }
}

TEST_F(CliHelpTest, HostSettingsAreCheckedAndListedWithTheirDefaults) {
  const auto qbenv = [](const std::vector<std::string>& args) { return RunProgram(BinPath("qbenv"), args); };
  ASSERT_EQ(qbenv({"host", "set", "ComputerName", "DESK-1"}).exitCode, 0);
  // Taken after one accepted set, so the file has content that the refused calls below could
  // damage.
  const std::string conf = ReadFile(root_ / "host.conf");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"host", "set", "NoSuchKey", "5"}, "qbenv host: unknown host setting 'NoSuchKey'"},
      {{"host", "set", "WindowsMajr", "6"}, "qbenv host: unknown host setting 'WindowsMajr' (did you mean 'WindowsMajor'?)"},
      {{"host", "set", "WindowsMajor", "abc"}, "qbenv host: WindowsMajor takes a number from 5 to 10, not 'abc'"},
      {{"host", "set", "WindowsMajor", "11"}, "qbenv host: WindowsMajor takes a number"},
      {{"host", "set", "DenyGlobalObjects", "yes"}, "qbenv host: DenyGlobalObjects takes 0 or 1"},
      {{"host", "set", "MappedDrive.N", "C:\\x"}, "qbenv host: MappedDrive.N takes a share"},
      {{"host", "get", "Nope"}, "qbenv host: unknown host setting 'Nope'"},
  };
  for (const auto& c : cases) {
    // The third argument is the setting's name in each case, so a new case needs at least three
    // arguments.
    SCOPED_TRACE(c.args[2]);
    const ProcessResult r = qbenv(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
  }
  EXPECT_EQ(ReadFile(root_ / "host.conf"), conf) << "nothing stored";
  // Setting names are matched without regard to case; the list below must still show the declared
  // spelling, WindowsMajor=6.
  EXPECT_EQ(qbenv({"host", "set", "windowsmajor", "6"}).exitCode, 0);
  EXPECT_EQ(qbenv({"host", "set", "MappedDrive.N", "\\\\server\\share"}).exitCode, 0);

  const ProcessResult list = qbenv({"host"});
  EXPECT_EQ(list.exitCode, 0);
  // The list opens with the host's root folder on a line of its own.
  EXPECT_EQ(list.out.rfind(root_.string() + "\n", 0), 0u) << list.out;
  // Each piece is looked for separately, so the spacing between a value and its default is free to
  // change.
  for (const char* line : {"ComputerName=DESK-1", "(default: QBHOST)", "WindowsMajor=6", "(default: 10)",
                           "ScreenDPI=", "(default: 96)", "UncRoot=" , "MappedDrive.N=\\\\server\\share",
                           "HungAppTimeout=", "(default: 5000)"})
    EXPECT_NE(list.out.find(line), std::string::npos) << line << "\n" << list.out;
}

}  // namespace
}  // namespace qb::test
