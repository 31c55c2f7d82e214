// qbsuite show KIND NAME|ID [--json]: an item's record text.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "cli.h"
#include "command.h"
#include "data/data_utils.h"
#include "item_kinds.h"

namespace qbsuite {
namespace {

using namespace qb::data;

// Finds one item by its kind and its name or ID and prints its record as text. Run turns the kind
// word into a type, starts the suite data, searches the list of that kind, and has DataUtils
// convert the item's data to text. That text goes out as it is or as one field of a JSON object.
constexpr char kName[] = "show";

int Run(const Args& given) {
  Args args = given;
  const bool json = TakeFlag(args, "--json");
  if (const std::string bad = UnknownOption(args); !bad.empty()) return UsageError(kName, "unknown option " + bad);
  if (args.size() != 2) return UsageError(kName, "usage: qbsuite show KIND NAME|ID [--json]");
  const auto type = ParseItemKind(args[0]);
  // Checked before the suite data is started, so a mistyped kind is answered without loading
  // anything.
  if (!type) return UsageError(kName, "unknown kind '" + args[0] + "' (kinds: " + ItemKindNames() + ")");

  StartSuiteData();
  // The item found below comes from this object's list and is used until the end, so the object
  // has to stay in scope as long.
  TKindList kind(*type);
  TDataItem* item = FindItem(kind.List(), args[1]);
  if (item == nullptr) return Failed(kName, "no " + args[0] + " '" + args[1] + "' that this user can see");
  const std::string text = DataUtils().PDataToText(*type, item->PData());
  if (json) {
    // Plain json sorts its keys, so the output starts with area and id, whatever the order here.
    const nlohmann::json out = {{"kind", std::string(ItemTypeName(*type))}, {"id", item->ID()},
                                {"idEx", item->IDEx()}, {"name", item->Name()},
                                {"area", AreaName(*item)}, {"text", text}};
    std::printf("%s\n", out.dump(2).c_str());
  } else {
    std::fputs(text.c_str(), stdout);
    // Adds a line end only where one is lacking: "a" gets one, "a" with a line break stays as it
    // is, and an empty record prints nothing.
    if (!text.empty() && text.back() != '\n') std::fputs("\n", stdout);
  }
  return kOk;
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Arg(c, "KIND", "the kind of item: " + ItemKindNames());
  Arg(c, "NAME|ID", "the item");
  Flag(c, "--json", "print the record as JSON");
  Example(c, "qbsuite show Cabinet Letters");
}

const Registrar registrar(kName, "show KIND NAME|ID [--json]  an item's record text", Run, Define);

}  // namespace
}  // namespace qbsuite
