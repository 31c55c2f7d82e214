#pragma once
// Sub-commands of qbsuite. Each lives in its own file and registers itself
// with a static Registrar, so adding a command touches no other file. A
// command declares its options, arguments and actions for the command-line
// front (tools/cli) with a DefineFn: the front answers --help, names the
// nearest valid word for a typo and writes the completion from it, then hands
// the arguments to RunFn. A command registered without one gets its
// arguments unread and a --help made from its synopsis.
//
// Exit codes: 0 success, 1 the action failed, 2 bad usage (one line on stderr).
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace CLI {
class App;
}

namespace qbsuite {

using Args = std::vector<std::string>;
using RunFn = int (*)(const Args& args);
using DefineFn = void (*)(CLI::App& command);

struct Command {
  std::string name;
  std::string synopsis;  // one line for the overview: "products [--json]  outside products"
  RunFn run = nullptr;
  DefineFn define = nullptr;
};

class Registrar {
 public:
  Registrar(const char* name, const char* synopsis, RunFn run);
  Registrar(const char* name, const char* synopsis, RunFn run, DefineFn define);
};

const std::map<std::string, Command>& Commands();
// The command-line front built from every registered command.
CLI::App& Tool();

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Prints "qbsuite COMMAND: MESSAGE" on stderr and returns kUsage.
int UsageError(const std::string& command, const std::string& message);
// Prints "qbsuite COMMAND: MESSAGE" on stderr and returns kFailed.
int Failed(const std::string& command, const std::string& message);

// The longest name Windows keeps for a file or folder, and the width of the
// database's name columns; the longest path (MAX_PATH less its NUL).
constexpr std::size_t kNameLimit = 255;
constexpr std::size_t kPathLimit = 259;
// Why a name or text given on the command line cannot be kept whole ("" when
// it can): it is not UTF-8, or it is longer than `limit` characters (UTF-16
// units, as Windows counts them). `what` starts the message: "the job's name".
std::string TextProblem(const std::string& what, const std::string& text, std::size_t limit);

// Removes every occurrence of a flag ("--json") from args; true when one was there.
bool TakeFlag(Args& args, const std::string& flag);
// Removes "--name VALUE" from args into value; false when absent. A flag
// given without its value leaves `missing` true.
bool TakeOption(Args& args, const std::string& name, std::string& value, bool& missing);
// The first argument that starts with "--" (an option nobody took), or "".
std::string UnknownOption(const Args& args);

// Prints one record: with json one JSON object on a line; otherwise one
// "Name  value" line per field, aligned, Booleans as yes/no, lists joined
// with ", ".
void PrintRecord(const nlohmann::ordered_json& record, bool json);

}  // namespace qbsuite
