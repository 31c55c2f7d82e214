// qbsuite delete KIND NAME|ID: deletes an item and its stored data (a group
// slot is freed, never removed).
#include <cstdio>
#include <string>

#include "command.h"
#include "item_kinds.h"

namespace qbsuite {
namespace {

using namespace qb::data;

constexpr char kName[] = "delete";

int Run(const Args& given) {
  Args args = given;
  if (const std::string bad = UnknownOption(args); !bad.empty()) return UsageError(kName, "unknown option " + bad);
  if (args.size() != 2) return UsageError(kName, "usage: qbsuite delete KIND NAME|ID");
  const auto type = ParseItemKind(args[0]);
  if (!type) return UsageError(kName, "unknown kind '" + args[0] + "' (kinds: " + ItemKindNames() + ")");

  StartSuiteData();
  TKindList kind(*type);
  TDataItem* item = FindItem(kind.List(), args[1]);
  if (item == nullptr) return Failed(kName, "no " + args[0] + " '" + args[1] + "' that this user can see");
  const std::string name = item->Name();
  const std::string area = AreaName(*item);
  const int id = item->IDEx();
  kind.List().DeleteItem(item);
  std::printf("deleted %s %d '%s' (%s)\n", std::string(ItemTypeName(*type)).c_str(), id, name.c_str(),
              area.c_str());
  return kOk;
}

const Registrar registrar(kName, "delete KIND NAME|ID  deletes an item and its stored data", Run);

}  // namespace
}  // namespace qbsuite
