// qbsuite index [--full] [NAME...]: starts the indexer for the named cabinets
// (none named: every cabinet that takes part in automatic indexing), as the
// suite's main application does. This computer becomes the owner of each
// index first; a cabinet whose index another computer owns is left out and
// makes the exit code 1.
#include <cstdio>
#include <string>

#include "cli.h"
#include "command.h"
#include "item_kinds.h"
#include "long_work.h"
#include "organise/cabinets.h"
#include "utils/files.h"
#include "utils/string_list.h"

namespace qbsuite {
namespace {

using qb::organise::TCabinet;

constexpr char kName[] = "index";

int Run(const Args& given) {
  Args args = given;
  const bool full = TakeFlag(args, "--full");
  if (const std::string bad = UnknownOption(args); !bad.empty()) return UsageError(kName, "unknown option " + bad);
  StartSuiteData();
  qb::organise::TCabinets& cabs = qb::organise::Cabinets();
  cabs.LoadCabinets();
  Args names = args;
  if (names.empty())
    for (int i = 0; i < cabs.Count(); ++i)
      if (cabs.Get_Item(i)->Data().AutoIndex) names.push_back(cabs.Get_Item(i)->Name());
  if (names.empty()) return Failed(kName, "no cabinet takes part in automatic indexing; name the cabinets");
  // The local index root is the suite's own folder; made on first use.
  qb::utils::ForceDirectories(cabs.IndexRootDir());
  int result = kOk;
  qb::utils::TStringList list;
  TLongWork work(kName, false);
  std::int64_t done = 0;
  for (const std::string& name : names) {
    // Stopped: the indexer is not started; a cabinet prepared so far only
    // names this computer as its index's owner, as the next run would.
    if (work.StopRequested()) return work.Stopped("the indexer was not started");
    qb::utils::ReportProgress("Preparing the cabinets' indexes", done++, static_cast<std::int64_t>(names.size()));
    TCabinet* cab = cabs.Get_Item(name);
    if (cab == nullptr) {
      result = Failed(kName, "no cabinet named '" + name + "'");
      continue;
    }
    if (!cab->IsValidIndexPath()) {
      result = Failed(kName, "the index folder of '" + cab->Name() + "' cannot be reached: " + cab->IndexPath());
      continue;
    }
    if (!cab->CanIndex()) {
      result = Failed(kName, "the index of '" + cab->Name() + "' belongs to " + cab->IndexOwner());
      continue;
    }
    cab->UpdateIndexInfoFile(false);
    list.Add(cab->Name());
  }
  if (work.StopRequested()) return work.Stopped("the indexer was not started");
  work.Line().Clear();
  if (list.Empty()) return result;
  cabs.LaunchIndexer(list, full);
  std::printf("%s\n", cabs.CabIndexer().Parameters.c_str());
  return result;
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Arg(c, "NAME", "cabinets to index (more than one may be given; none: every one that takes part)");
  Flag(c, "--full", "rebuild the index from scratch");
  Note(c, kLongWorkNote);
  Example(c, "qbsuite index Letters");
}

const Registrar registrar(kName, "index [--full] [NAME...]  starts the indexer for cabinets this computer may index",
                          Run, Define);

}  // namespace
}  // namespace qbsuite
