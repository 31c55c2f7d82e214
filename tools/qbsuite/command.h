#pragma once
// Sub-commands of qbsuite. Each lives in its own file and registers itself
// with a static Registrar, so adding a command touches no other file.
//
// Exit codes: 0 success, 1 the action failed, 2 bad usage (one line on stderr).
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qbsuite {

using Args = std::vector<std::string>;
using RunFn = int (*)(const Args& args);

struct Command {
  std::string name;
  std::string synopsis;  // one line for the overview: "products [--json]  outside products"
  RunFn run = nullptr;
};

class Registrar {
 public:
  Registrar(const char* name, const char* synopsis, RunFn run);
};

const std::map<std::string, Command>& Commands();

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Prints "qbsuite COMMAND: MESSAGE" on stderr and returns kUsage.
int UsageError(const std::string& command, const std::string& message);
// Prints "qbsuite COMMAND: MESSAGE" on stderr and returns kFailed.
int Failed(const std::string& command, const std::string& message);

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
