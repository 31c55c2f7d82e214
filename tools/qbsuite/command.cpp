#include "command.h"

#include <algorithm>
#include <cstdio>

namespace qbsuite {

namespace {
std::map<std::string, Command>& Table() {
  static std::map<std::string, Command> table;
  return table;
}
}  // namespace

Registrar::Registrar(const char* name, const char* synopsis, RunFn run) {
  Table()[name] = Command{name, synopsis, run};
}

const std::map<std::string, Command>& Commands() { return Table(); }

int UsageError(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "qbsuite %s: %s\n", command.c_str(), message.c_str());
  return kUsage;
}

int Failed(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "qbsuite %s: %s\n", command.c_str(), message.c_str());
  return kFailed;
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
  for (const auto& a : args)
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) return a;
  return {};
}

namespace {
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
  std::size_t width = 0;
  for (const auto& [name, value] : record.items()) width = std::max(width, name.size());
  for (const auto& [name, value] : record.items())
    std::printf("%-*s  %s\n", static_cast<int>(width), name.c_str(), PlainValue(value).c_str());
}

}  // namespace qbsuite
