// qbsuite add KIND [--shared] [--json] FILE...: adds an item from each record
// text (FILE "-": standard input), or updates the item of that name in that
// area, as the suite's applications do; prints each item's ID (shared items:
// ID + 10000). With --replace NAME|ID the one text goes to that item, which
// keeps its ID and area (and is renamed when the text names it otherwise).
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli.h"
#include "command.h"
#include "damage_report.h"
#include "data/data_core.h"
#include "data/data_utils.h"
#include "data/write_failures.h"
#include "item_kinds.h"
#include "item_text_input.h"
#include "utils/files.h"

namespace qbsuite {
namespace {

using namespace qb::data;

constexpr char kName[] = "add";
constexpr char kUsage[] = "usage: qbsuite add KIND [--shared] [--json] [--replace NAME|ID] FILE...";

// Whether the item reached its storage.
bool IsStored(const TDataItem& AItem) {
  if (AItem.ID() <= 0) return false;
  return !FileStoreMode() || qb::utils::FileExists(AItem.GetDataFileName());
}

// The record of AFrom put into AInto, which keeps its ID and area.
void CopyRecordKeepingID(TItemType AType, const TDataItem& AFrom, TDataItem& AInto) {
  TRecRecord record;
  AFrom.PutRecord(record);
  SetRecordID(AType, record, AInto.ID());
  AInto.TakeRecord(record);
}

int Run(const Args& given) {
  Args args = given;
  const bool json = TakeFlag(args, "--json");
  bool shared = TakeFlag(args, "--shared");
  std::string replace;
  bool missingReplace = false;
  const bool replacing = TakeOption(args, "--replace", replace, missingReplace);
  if (missingReplace) return UsageError(kName, "--replace needs the NAME or ID of the item to replace");
  if (const std::string bad = UnknownOption(args); !bad.empty()) return UsageError(kName, "unknown option " + bad);
  if (args.size() < 2) return UsageError(kName, kUsage);
  if (replacing && (args.size() != 2 || shared))
    return UsageError(kName, "--replace takes one FILE and keeps the item's area (no --shared)");
  const auto type = ParseItemKind(args[0]);
  if (!type) return UsageError(kName, "unknown kind '" + args[0] + "' (kinds: " + ItemKindNames() + ")");
  std::vector<std::string> texts;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string text;
    if (!ReadInputText(args[i], text)) return Failed(kName, "cannot read " + args[i]);
    texts.push_back(std::move(text));
  }
  // Users and groups belong to the whole installation.
  if (*type == itUser || *type == itGroup) shared = true;

  TakeWriteFailure();
  StartSuiteData();
  // Not this add's failure, but it may tell why an area cannot be used.
  const auto startFailure = TakeWriteFailure();
  TKindList kind(*type);
  TDataItems& list = kind.List();
  // Nothing is written beside a store that could not be read whole.
  if (AnyDamagedFile())
    return Failed(kName, "nothing stored: a store of " + args[0] + " is damaged (qbsuite check --repair keeps what reads)");
  TDataItem* target = nullptr;
  if (replacing) {
    target = FindItem(list, replace);
    if (target == nullptr) return Failed(kName, "no " + args[0] + " '" + replace + "' that this user can see");
    shared = target->Shared();
  }
  // Every name is checked before the first item is written.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::unique_ptr<TDataItem> item = kind.NewItem();
    DataUtils().DataTextToPData(*type, texts[i], item->PData());
    if (const std::string problem = TextProblem(args[i + 1] + ": the name", item->Name(), kNameLimit);
        !problem.empty())
      return UsageError(kName, problem);
  }
  nlohmann::json out = nlohmann::json::array();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& source = args[i + 1];
    std::unique_ptr<TDataItem> item = kind.NewItem();
    DataUtils().DataTextToPData(*type, texts[i], item->PData());
    const std::string name = item->Name();
    if (name.empty())
      return Failed(kName, source + ": no " + args[0] + " with a name in it (a [" +
                               std::string(ItemTypeName(*type)) + "] section with Name=)");
    TDataItem* stored = target != nullptr ? target : FindInArea(list, name, shared);
    if (target != nullptr) {
      if (TDataItem* other = FindInArea(list, name, shared); other != nullptr && other != target)
        return Failed(kName, "another " + args[0] + " is named '" + name + "' already");
    }
    const bool updated = stored != nullptr;
    if (*type == itGroup && stored == nullptr) {
      // A new group takes the first free slot.
      if (list.Count() == 0) return Failed(kName, "groups need a reachable shared folder");
      stored = static_cast<TGroups&>(list).NextGroup();
      if (stored == nullptr) return Failed(kName, "every group slot is in use");
    }
    if (stored != nullptr) {
      CopyRecordKeepingID(*type, *item, *stored);
      if (*type == itGroup) stored->SetStatusID(0);
      list.AddUpdateItem(*stored);
    } else {
      item->SetID(0);
      item->SetShared(shared);
      stored = list.AddUpdateItem(std::move(item));
    }
    // A damaged store is named by the caller, not taken for a missing share.
    if ((stored == nullptr || !IsStored(*stored)) && AnyDamagedFile())
      return Failed(kName, "could not store '" + name + "': its store is damaged");
    // A write that did not happen (a full disk, no access) is never reported as done.
    if (const auto failure = TakeWriteFailure())
      return Failed(kName, "could not store '" + name + "': " + failure->Message());
    if (stored == nullptr || !IsStored(*stored))
      return Failed(kName, "could not store '" + name + "': " +
                               (startFailure ? startFailure->Message()
                                             : std::string("the ") + (shared ? "shared" : "local") +
                                                   " area cannot be reached"));
    if (json) {
      out.push_back({{"id", stored->ID()}, {"idEx", stored->IDEx()}, {"name", stored->Name()},
                     {"area", AreaName(*stored)}, {"updated", updated}});
    } else {
      std::printf("%d\n", stored->IDEx());
    }
  }
  if (json) std::printf("%s\n", out.dump(2).c_str());
  return kOk;
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Arg(c, "KIND", "the kind of item: " + ItemKindNames());
  Arg(c, "FILE", "record-text files, one item each (more than one may be given)");
  Flag(c, "--shared", "add to the shared area instead of this computer's");
  Value(c, "--replace", "NAME|ID", "update this item from one FILE, keeping its area");
  Flag(c, "--json", "one JSON object per item added");
  Example(c, "qbsuite add Favorite favorite.ini");
}

const Registrar registrar(kName,
                          "add KIND [--shared] [--json] [--replace NAME|ID] FILE...  adds or updates items "
                          "from record texts",
                          Run, Define);

}  // namespace
}  // namespace qbsuite
