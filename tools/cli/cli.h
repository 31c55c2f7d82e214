#pragma once
// The command-line front of qbsuite and qbenv. Each command is declared once
// as a CLI11 sub-app (options, arguments, actions, one example); the same
// declaration answers --help, names the nearest valid word for a typo, checks
// that every option has its value, and writes the bash completion. Commands
// still read their own arguments after the front has accepted them, so their
// usage messages and exit codes stay as scripts know them.
//
// Exit codes: 0 success, 1 the action failed, 2 bad usage (one line on stderr,
// "TOOL COMMAND: MESSAGE").
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace qb::cli {

// Declaration helpers: the names in help and completion.
CLI::Option* Flag(CLI::App& app, const std::string& name, const std::string& help);
// An option with a value; `repeat` lets it be given more than once.
CLI::Option* Value(CLI::App& app, const std::string& name, const std::string& type, const std::string& help,
                   bool repeat = false);
// A positional argument for help and completion; the command checks the count.
CLI::Option* Arg(CLI::App& app, const std::string& name, const std::string& help);
// An action (sub-command) of a command.
CLI::App& Action(CLI::App& app, const std::string& name, const std::string& help);
// One example line shown under the help.
void Example(CLI::App& app, const std::string& line);
// A paragraph shown under the help (before or after the example, in order).
void Note(CLI::App& app, const std::string& text);

// A tool's top-level app with the shared help and error conventions.
void SetUpTool(CLI::App& tool, const std::string& name, const std::string& description);
// A command whose arguments are passed through unread (its own syntax);
// --help prints `usage`.
CLI::App& RawCommand(CLI::App& tool, const std::string& name, const std::string& help, const std::string& usage);

struct Outcome {
  enum Kind { kRun, kExit } kind = kRun;
  int exitCode = 0;
  std::string command;            // the command to run (first word after the tool)
  std::vector<std::string> args;  // its arguments, "--opt=value" split in two
};

// Parses argv against the tool. --help prints help (exit 0); bad usage
// prints one line (exit 2); otherwise the command and its arguments to run.
Outcome Parse(CLI::App& tool, int argc, const char* const* argv);

// The valid word nearest to `word` (edit distance at most a third of its
// length, at least 2), or "".
std::string Nearest(const std::string& word, const std::vector<std::string>& candidates);

// A bash completion script for the tool, from its declarations.
std::string BashCompletion(const CLI::App& tool);

// Every command of the tool, in help order.
std::vector<std::string> CommandNames(const CLI::App& tool);

}  // namespace qb::cli
