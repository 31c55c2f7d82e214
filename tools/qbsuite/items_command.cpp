// qbsuite items KIND [--shared] [--json]: a kind's items as the current user
// sees them.
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli.h"
#include "command.h"
#include "item_kinds.h"

namespace qbsuite {
namespace {

using namespace qb::data;

// Loads the list of one kind, optionally narrows it to the shared area, and prints it as a JSON
// array or as a table with aligned columns. Both forms use the same selection and get the group
// numbers from GroupsOf, whose meaning depends on the kind.
constexpr char kName[] = "items";

// For a user the groups it is in, for any other item the groups it is excluded from.
std::vector<int> GroupsOf(TDataItems& AList, const TDataItem& AItem) {
  // The cast holds because TKindList uses Users() for itUser. A list of users built in another way
  // would break it.
  if (AList.ItemType() == itUser) return static_cast<TUsers&>(AList).GetGroupIDs(AItem.Name());
  std::vector<int> groups;
  // Group numbers start at 1, and kGroupSlots itself is included.
  for (int n = 1; n <= kGroupSlots; ++n)
    if (AItem.IsExcluded(n)) groups.push_back(n);
  return groups;
}

// The numbers 1 and 3 become "1, 3". An empty list becomes "-", so that the last column is not
// blank.
std::string JoinGroups(const std::vector<int>& groups) {
  if (groups.empty()) return "-";
  std::string text;
  for (int g : groups) text += (text.empty() ? "" : ", ") + std::to_string(g);
  return text;
}

int Run(const Args& given) {
  Args args = given;
  const bool json = TakeFlag(args, "--json");
  const bool sharedOnly = TakeFlag(args, "--shared");
  if (const std::string bad = UnknownOption(args); !bad.empty()) return UsageError(kName, "unknown option " + bad);
  if (args.size() != 1) return UsageError(kName, "usage: qbsuite items KIND [--shared] [--json]");
  const auto type = ParseItemKind(args[0]);
  if (!type) return UsageError(kName, "unknown kind '" + args[0] + "' (kinds: " + ItemKindNames() + ")");

  StartSuiteData();
  TKindList kind(*type);
  TDataItems& list = kind.List();
  // The pointers are borrowed from the list, which kind keeps available until Run returns.
  std::vector<TDataItem*> items;
  for (int i = 0; i < list.Count(); ++i)
    if (!sharedOnly || list.Items(i)->Shared()) items.push_back(list.Items(i));

  const char* groupsTitle = *type == itUser ? "Groups" : "Excluded groups";
  if (json) {
    nlohmann::json out = nlohmann::json::array();
    for (TDataItem* item : items) {
      // JSON carries both the plain ID and IDEx, while the table shows only IDEx.
      nlohmann::json entry = {{"id", item->ID()},          {"idEx", item->IDEx()},
                              {"name", item->Name()},      {"area", AreaName(*item)},
                              {"statusID", item->StatusID()}, {"tagID", item->TagID()}};
      // The key differs because the numbers mean opposite things: membership for a user, exclusion
      // for any other item.
      entry[*type == itUser ? "groups" : "excludedGroups"] = GroupsOf(list, *item);
      out.push_back(std::move(entry));
    }
    std::printf("%s\n", out.dump(2).c_str());
    return kOk;
  }
  // Starts at 4, the length of the heading "Name", and grows to the longest name. Names of 3 and
  // 11 bytes give a width of 11. Bytes are the right measure, as printf pads by bytes too.
  std::size_t width = 4;
  for (TDataItem* item : items) width = std::max(width, item->Name().size());
  std::printf("%-6s  %-6s  %-*s  %s\n", "ID", "Area", static_cast<int>(width), "Name", groupsTitle);
  // An item with no stored row (its area's database could not be reached
  // or made) has no ID that show or delete could find: say so, not 10000.
  bool unstored = false;
  for (TDataItem* item : items) {
    // A stored row has an ID above 0. A single item without one is enough to bring up the note
    // below the table.
    const bool stored = item->ID() > 0;
    unstored = unstored || !stored;
    std::printf("%-6s  %-6s  %-*s  %s\n", stored ? std::to_string(item->IDEx()).c_str() : "-", AreaName(*item),
                static_cast<int>(width), item->Name().c_str(), JoinGroups(GroupsOf(list, *item)).c_str());
  }
  if (unstored) std::printf("(-: not stored; its area's database cannot be reached or made, see qbsuite shared)\n");
  return kOk;
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Arg(c, "KIND", "the kind of item: " + ItemKindNames());
  Flag(c, "--shared", "only the shared area's items");
  Flag(c, "--json", "one JSON object per item");
  Note(c, "Items live in the settings store (the database or the settings files). The converter's own\n"
          "jobs are in its jobs file: see qbsuite jobs, not items ConvertJob.");
  Example(c, "qbsuite items Cabinet --json");
}

const Registrar registrar(kName, "items KIND [--shared] [--json]  a kind's items as this user sees them", Run, Define);

}  // namespace
}  // namespace qbsuite
