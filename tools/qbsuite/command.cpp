/*
 * Holds the table of sub-commands, builds the command-line front from it and gives the commands
 * shared helpers for arguments, errors and output. Registrars fill the table during static
 * initialisation. Tool reads it once, on its first call, so a command registered later would be
 * missing from the front. A command takes the flags and options it knows out of its arguments,
 * then looks for what is left with UnknownOption. Errors go to stderr and records to stdout.
 */
#include "command.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli.h"
#include "long_work.h"
#include "platform/text.h"

namespace qbsuite {

namespace {
std::map<std::string, Command>& Table() {
  // Made on first use, so registrars in other source files can run in any order.
  static std::map<std::string, Command> table;
  return table;
}
}  // namespace

Registrar::Registrar(const char* name, const char* synopsis, RunFn run) {
  // A second registration under the same name replaces the first.
  Table()[name] = Command{name, synopsis, run};
}

Registrar::Registrar(const char* name, const char* synopsis, RunFn run, DefineFn define) {
  Table()[name] = Command{name, synopsis, run, define};
}

const std::map<std::string, Command>& Commands() { return Table(); }

CLI::App& Tool() {
  static std::unique_ptr<CLI::App> tool;
  if (tool) return *tool;
  tool = std::make_unique<CLI::App>();
  qb::cli::SetUpTool(*tool, "qbsuite", "the suite's data on this computer and its shared folder");
  for (const auto& [name, cmd] : Table()) {
    if (cmd.define == nullptr) {
      qb::cli::RawCommand(*tool, name, cmd.synopsis, "usage: qbsuite " + cmd.synopsis);
      continue;
    }
    CLI::App* sub = tool->add_subcommand(name, cmd.synopsis);
    // Lets undeclared arguments through the parser, so the command can judge them itself.
    sub->allow_extras();
    cmd.define(*sub);
  }
  // Set last: a command takes its tool's footer when it is added.
  tool->footer(
      "qbsuite COMMAND --help shows a command's options and an example.\n"
      "Most commands take --json for output a script can parse.");
  return *tool;
}

int UsageError(const std::string& command, const std::string& message) {
  ClearProgressLine();
  std::fprintf(stderr, "qbsuite %s: %s\n", command.c_str(), message.c_str());
  return kUsage;
}

int Failed(const std::string& command, const std::string& message) {
  ClearProgressLine();
  std::fprintf(stderr, "qbsuite %s: %s\n", command.c_str(), message.c_str());
  return kFailed;
}

std::string TextProblem(const std::string& what, const std::string& text, std::size_t limit) {
  // Checked first, because the count below relies on well-formed lead bytes: a two-byte letter
  // counts 1, a four-byte character 2.
  if (!qb::platform::IsValidUtf8(text)) return what + " is not UTF-8 text; nothing was stored";
  std::size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    units += c >= 0xF0 ? 2 : 1;        // beyond the BMP: a surrogate pair
  }
  if (units > limit)
    return what + " has " + std::to_string(units) + " characters; at most " + std::to_string(limit) +
           " are kept, so nothing was stored";
  return {};
}

bool TakeFlag(Args& args, const std::string& flag) {
  bool found = false;
  for (auto it = args.begin(); it != args.end();) {
    if (*it == flag) {
      it = args.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found;
}

// Takes the first occurrence only and leaves value untouched when there is none. The next argument
// is the value even if it starts with "--".
bool TakeOption(Args& args, const std::string& name, std::string& value, bool& missing) {
  missing = false;
  for (auto it = args.begin(); it != args.end(); ++it) {
    if (*it != name) continue;
    if (it + 1 == args.end()) {
      missing = true;
      args.erase(it);
      return false;
    }
    value = *(it + 1);
    args.erase(it, it + 2);
    return true;
  }
  return false;
}

std::string UnknownOption(const Args& args) {
  // A bare "--" and single-dash words are not reported.
  for (const auto& a : args)
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) return a;
  return {};
}

namespace {
// Recursive for lists; numbers and objects come out as JSON text.
std::string PlainValue(const nlohmann::ordered_json& value) {
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    std::string text;
    for (const auto& item : value) text += (text.empty() ? "" : ", ") + PlainValue(item);
    return text;
  }
  if (value.is_null()) return "";
  return value.dump();
}
}  // namespace

void PrintRecord(const nlohmann::ordered_json& record, bool json) {
  if (json) {
    std::printf("%s\n", record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    return;
  }
  // The longest name sets the column: with "From" and "Copied" it is 6.
  std::size_t width = 0;
  for (const auto& [name, value] : record.items()) width = std::max(width, name.size());
  for (const auto& [name, value] : record.items())
    std::printf("%-*s  %s\n", static_cast<int>(width), name.c_str(), PlainValue(value).c_str());
}

}  // namespace qbsuite
