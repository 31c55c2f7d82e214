// qbsuite cabinets [--json]: the cabinets this user sees, with their kind,
// folder, area and index state.
// qbsuite cabinets add NAME FOLDER [--advanced] [--shared] [--drawer NAME=FOLDER]...
// qbsuite cabinets share NAME | delete NAME
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "command.h"
#include "data/write_failures.h"
#include "damage_report.h"
#include "item_kinds.h"
#include "data/data_core.h"
#include "organise/cabinets.h"
#include "utils/files.h"
#include "utils/strings.h"

namespace qbsuite {
namespace {

using qb::organise::Cabinets;
using qb::organise::TCabinet;
using qb::organise::TCabinets;

// Lists and changes cabinets through one TCabinets object, which Run loads before any action.
// Without an action Run lists them; otherwise it strips the action word and passes the rest to
// Add, Share or Delete. These three clear any pending write failure, make the change, take the
// failure again and then examine the result too, since a change can also fail without a recorded
// failure. Share and Delete print nothing when they succeed, so --json matters only for the list
// and for Add.
constexpr char kName[] = "cabinets";
constexpr char kAddUsage[] =
    "qbsuite cabinets add NAME FOLDER [--advanced] [--shared] [--show-files] [--index-path DIR] "
    "[--drawer NAME=FOLDER]...";

// "none", "busy", "complete" or "incomplete" (a log without its last line).
std::string IndexState(const TCabinet& ACab) {
  // Tested first, so a cabinet being indexed is "busy" whatever index it already has;
  // HasValidIndex is asked only once an index is known to exist.
  if (ACab.IndexIsBusy()) return "busy";
  if (!ACab.HasIndex()) return "none";
  return ACab.HasValidIndex() ? "complete" : "incomplete";
}

nlohmann::ordered_json CabinetJson(TCabinet& ACab) {
  nlohmann::ordered_json item;
  item["Name"] = ACab.Name();
  item["Kind"] = ACab.TypeIDText();
  item["Path"] = ACab.GetPath();
  item["Shared"] = ACab.Shared();
  item["Index"] = IndexState(ACab);
  item["IndexPath"] = ACab.IndexPath();
  item["IndexOwner"] = ACab.IndexOwner();
  nlohmann::ordered_json drawers = nlohmann::ordered_json::array();
  // Other kinds of cabinet still get the key, with an empty array, so a reader of the JSON can
  // count on "Drawers" being there. Each inner list of two-element pairs starting with a string
  // becomes a JSON object.
  if (ACab.IsAdvanced())
    for (const auto& drawer : ACab.Drawers()) drawers.push_back({{"Name", drawer.Name}, {"Path", ACab.GetDrawerPath(drawer)}});
  item["Drawers"] = drawers;
  return item;
}

int List(TCabinets& cabs, bool json) {
  if (json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < cabs.Count(); ++i) list.push_back(CabinetJson(*cabs.Get_Item(i)));
    // By default dump throws on bytes that are not valid UTF-8; with replace, one odd name or path
    // does not cost the whole list.
    std::printf("%s\n", list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    return kOk;
  }
  for (int i = 0; i < cabs.Count(); ++i) {
    TCabinet& cab = *cabs.Get_Item(i);
    std::printf("%s  %s  %s  %s  index: %s\n", cab.Name().c_str(), cab.TypeIDText().c_str(), cab.GetPath().c_str(),
                cab.Shared() ? "shared" : "local", IndexState(cab).c_str());
    if (cab.IsAdvanced())
      for (const auto& drawer : cab.Drawers())
        std::printf("  drawer %s  %s\n", drawer.Name.c_str(), cab.GetDrawerPath(drawer).c_str());
  }
  return kOk;
}

// Works in three stages: take the options out of args, refuse bad input, and only then write. args
// is a copy, so the Take calls can remove what they find without touching the caller's list.
int Add(TCabinets& cabs, Args args, bool json) {
  const bool advanced = TakeFlag(args, "--advanced");
  const bool shared = TakeFlag(args, "--shared");
  const bool showFiles = TakeFlag(args, "--show-files");
  std::string indexPath;
  bool indexMissing = false;
  // The result is not needed: an empty indexPath stands for "not given", and indexMissing reports
  // an option without its value.
  TakeOption(args, "--index-path", indexPath, indexMissing);
  if (indexMissing) return UsageError(kName, "--index-path needs a folder");
  std::vector<std::pair<std::string, std::string>> drawers;
  // The option may be repeated, so each round takes one --drawer. The loop ends when none is left,
  // unless the last one found had no value.
  for (;;) {
    std::string drawer;
    bool missing = false;
    if (!TakeOption(args, "--drawer", drawer, missing)) {
      if (missing) return UsageError(kName, "--drawer needs NAME=FOLDER");
      break;
    }
    // Splits at the first equals sign, so "Mail=C:\a=b" gives the drawer "Mail" and the folder
    // "C:\a=b". A position of 0 would mean an empty name and is refused.
    const auto equals = drawer.find('=');
    if (equals == std::string::npos || equals == 0) return UsageError(kName, "--drawer needs NAME=FOLDER");
    drawers.emplace_back(drawer.substr(0, equals), drawer.substr(equals + 1));
  }
  // Has to follow all the Take calls, since an option still in args at this point is one that none
  // of them knows.
  if (const std::string bad = UnknownOption(args); !bad.empty()) return UsageError(kName, "unknown option " + bad);
  if (args.size() != 2) return UsageError(kName, "usage: " + std::string(kAddUsage));
  if (!drawers.empty() && !advanced) return UsageError(kName, "only an advanced cabinet keeps a list of drawers");
  const std::string& name = args[0];
  // Trimming serves this test only; the name is stored as it was typed.
  if (qb::utils::Trim(name).empty()) return UsageError(kName, "a cabinet needs a name");
  // Refused before anything is written: a name or folder the store or
  // Windows cannot keep whole would be lost after the ID was printed.
  std::string problem = TextProblem("the cabinet's name", name, kNameLimit);
  // The first problem found is the one reported, as every later check is skipped once problem
  // holds text.
  if (problem.empty()) problem = TextProblem("the cabinet's folder", args[1], kPathLimit);
  if (problem.empty()) problem = TextProblem("the index folder", indexPath, kPathLimit);
  for (const auto& [drawerName, folder] : drawers) {
    if (problem.empty()) problem = TextProblem("the drawer's name", drawerName, kNameLimit);
    if (problem.empty()) problem = TextProblem("the drawer's folder", folder, kPathLimit);
  }
  if (!problem.empty()) return UsageError(kName, problem);
  if (cabs.NameExists(name)) return Failed(kName, "a cabinet named '" + name + "' exists already");
  // Nothing is written beside a store that could not be read whole.
  if (AnyDamagedFile()) return Failed(kName, "nothing stored: a store of cabinets is damaged (qbsuite check --repair keeps what reads)");
  if (!indexPath.empty() && !qb::utils::DirExists(indexPath)) return Failed(kName, "no folder " + indexPath);
  qb::organise::TRecCabinet record;
  record.Name = name;
  record.Path = args[1];
  record.TypeID = advanced ? qb::organise::kCabAdvanced : qb::organise::kCabStandard;
  record.ShowCabFiles = showFiles ? 1 : 0;
  record.IndexCustomPath = indexPath;
  qb::data::TakeWriteFailure();  // what loading could not write is not this add's
  TCabinet* cab = cabs.AddCabinetEx(record, shared);
  // Looked at before cab, because a recorded failure carries its own message while a missing
  // cabinet or ID leaves only a general reason to give.
  if (const auto failure = qb::data::TakeWriteFailure())
    return Failed(kName, "could not store '" + name + "': " + failure->Message());
  if (cab == nullptr || cab->ID() <= 0)
    return Failed(kName, "could not store '" + name + "': " +
                             (AnyDamagedFile() ? std::string("its store is damaged")
                                               : std::string("the ") + (shared ? "shared" : "local") + " area cannot be reached"));
  // Drawers are added to the cabinet just stored, and its own failure has been taken above, so one
  // found after this loop concerns the drawers. For a standard cabinet the list is empty, as
  // checked earlier.
  for (const auto& [drawerName, folder] : drawers) cab->AddDrawer(drawerName, folder, false);
  if (const auto failure = qb::data::TakeWriteFailure())
    return Failed(kName, "could not store the drawers of '" + name + "': " + failure->Message());
  if (json) {
    PrintRecord(CabinetJson(*cab), true);
  } else {
    std::printf("%d\n", cab->IDEx());
  }
  return kOk;
}

int Share(TCabinets& cabs, const Args& args) {
  if (args.size() != 1) return UsageError(kName, "usage: qbsuite cabinets share NAME");
  TCabinet* cab = cabs.Get_Item(args[0]);
  if (cab == nullptr) return Failed(kName, "no cabinet named '" + args[0] + "'");
  if (cab->Shared()) return Failed(kName, "'" + cab->Name() + "' is shared already");
  // Copied before the cabinet is moved, so the messages and the lookup after ShareCabinet do not
  // read through cab.
  const std::string name = cab->Name();
  qb::data::TakeWriteFailure();
  const bool shared = cabs.ShareCabinet(cab);
  if (const auto failure = qb::data::TakeWriteFailure())
    return Failed(kName, "could not share '" + name + "': " + failure->Message());
  if (!shared) return Failed(kName, "could not share '" + args[0] + "'");
  // The shared area may have refused it silently; read the lists back.
  TCabinets reread;
  // A separate object loads the lists anew, so the answer does not come from what cabs holds in
  // memory.
  reread.LoadCabinets();
  const auto* now = reread.GetSharedItem(name);
  // As in Add, an entry without a positive ID counts as not stored.
  if (now == nullptr || now->ID() <= 0) {
    qb::data::TDataCore& core = qb::data::DataCore();
    const std::string dir = core.GetSharedDir();
    // Goes from the broadest cause to the narrowest: no folder at all, then sharing disabled, and
    // the database itself only when neither applies.
    std::string why = dir.empty() ? "no shared folder is set (qbsuite shared set DIR)"
                      : core.GetSharedDisabled() ? "sharing is disabled or " + dir + " cannot be written"
                                                 : "the shared database in " + dir + " cannot be written";
    return Failed(kName, "could not share '" + name + "': " + why + "; it stays local");
  }
  return kOk;
}

int Delete(TCabinets& cabs, const Args& args) {
  if (args.size() != 1) return UsageError(kName, "usage: qbsuite cabinets delete NAME");
  const int index = cabs.IndexOf(args[0]);
  if (index < 0) return Failed(kName, "no cabinet named '" + args[0] + "'");
  qb::data::TakeWriteFailure();  // what loading could not write is not this delete's
  cabs.DeleteCabinet(index);
  if (const auto failure = qb::data::TakeWriteFailure())
    return Failed(kName, "could not delete '" + args[0] + "': " + failure->Message());
  // The name is looked up again, so a cabinet that is still listed is reported even when no write
  // failure was recorded.
  if (cabs.IndexOf(args[0]) >= 0) return Failed(kName, "could not delete '" + args[0] + "'");
  return kOk;
}

int Run(const Args& given) {
  Args args = given;
  // Taken before the action is read, so --json may stand ahead of the action word as well as after
  // it.
  const bool json = TakeFlag(args, "--json");
  StartSuiteData();
  TCabinets& cabs = Cabinets();
  cabs.LoadCabinets();
  if (args.empty()) return List(cabs, json);
  // A copy, because the erase below shifts the arguments and a reference would then show the next
  // one.
  const std::string action = args[0];
  args.erase(args.begin());
  // Add goes ahead of the check for unknown options because it has options of its own; share and
  // delete have none, so for them any option left is an error.
  if (action == "add") return Add(cabs, args, json);
  if (const std::string bad = UnknownOption(args); !bad.empty()) return UsageError(kName, "unknown option " + bad);
  if (action == "share") return Share(cabs, args);
  if (action == "delete") return Delete(cabs, args);
  return UsageError(kName, "unknown action '" + action + "' (add, share, delete)");
}

// Run parses its Args by itself and reads nothing from this App, so a new option needs an entry
// here as well as the code that takes it.
void Define(CLI::App& c) {
  using namespace qb::cli;
  Flag(c, "--json", "one JSON object per cabinet");
  CLI::App& add = Action(c, "add", "create a cabinet over a folder");
  Arg(add, "NAME", "the cabinet's name (a folder name: at most 255 characters)");
  Arg(add, "FOLDER", "the folder that holds its documents");
  Flag(add, "--advanced", "an advanced cabinet (a list of drawers)");
  Flag(add, "--shared", "in the shared area");
  Flag(add, "--show-files", "show files that are not documents");
  Value(add, "--index-path", "DIR", "where its index lives");
  Value(add, "--drawer", "NAME=FOLDER", "a drawer of an advanced cabinet", true);
  Example(add, "qbsuite cabinets add Letters 'C:\\Letters' --shared");
  CLI::App& share = Action(c, "share", "move a cabinet to the shared area");
  Arg(share, "NAME", "the cabinet");
  Example(share, "qbsuite cabinets share Letters");
  CLI::App& del = Action(c, "delete", "delete a cabinet (its documents stay in its folder)");
  Arg(del, "NAME", "the cabinet");
  Example(del, "qbsuite cabinets delete Letters");
  Example(c, "qbsuite cabinets --json");
}

const Registrar registrar(kName,
                          "cabinets [add NAME FOLDER [options] | share NAME | delete NAME] [--json]  cabinets, "
                          "their folders and index state",
                          Run, Define);

}  // namespace
}  // namespace qbsuite
