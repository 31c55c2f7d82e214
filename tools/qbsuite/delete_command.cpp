// qbsuite delete KIND NAME|ID: deletes an item and its stored data (a group
// slot is freed, never removed).
#include <cstdio>
#include <string>

#include "cli.h"
#include "command.h"
#include "data/app_db.h"
#include "data/data_core.h"
#include "item_kinds.h"
#include "utils/files.h"

namespace qbsuite {
namespace {

using namespace qb::data;

// Resolves the kind and the item, deletes it through the kind's list, then probes the store,
// because the delete call itself gives no result. The exit code rests on that probe for every kind
// but groups.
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
  // These values are copied before the delete, so that nothing below reads item after DeleteItem
  // has taken it.
  const std::string name = item->Name();
  const std::string area = AreaName(*item);
  const int id = item->IDEx();
  // The plain ID is what the database lookup takes; IDEx is the one printed to the user.
  const int rowID = item->ID();
  const bool shared = item->Shared();
  const std::string dataFile = item->GetDataFileName();
  kind.List().DeleteItem(item);
  // Deleting reports nothing itself: look whether the stored data went. A
  // group keeps its slot, freed.
  if (*type != itGroup) {
    // With file storage the item's data file is the evidence; with a database it is a row of this
    // kind and ID in the item's own area.
    const bool left = FileStoreMode() ? qb::utils::FileExists(dataFile)
                                      : !AppDB(shared).GetRecords(*type, rowID).empty();
    if (left) return Failed(kName, "could not delete " + args[0] + " '" + name + "': its stored data is still there");
  }
  std::printf("deleted %s %d '%s' (%s)\n", std::string(ItemTypeName(*type)).c_str(), id, name.c_str(),
              area.c_str());
  return kOk;
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Arg(c, "KIND", "the kind of item: " + ItemKindNames());
  Arg(c, "NAME|ID", "the item");
  Example(c, "qbsuite delete Favorite 'My letters'");
}

const Registrar registrar(kName, "delete KIND NAME|ID  deletes an item and its stored data", Run, Define);

}  // namespace
}  // namespace qbsuite
