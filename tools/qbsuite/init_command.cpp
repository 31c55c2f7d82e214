// qbsuite init: the data initialisation a suite application runs at start,
// with its status lines as it goes, then what was loaded and converted.
#include <cstdio>

#include "cli.h"
#include "command.h"
#include "data/data_core.h"
#include "data/data_items.h"
#include "init_report.h"
#include "item_kinds.h"
#include "long_work.h"
#include "organise/cabinets.h"
#include "organise/custom_lists.h"
#include "organise/data_init_lists.h"
#include "organise/favorites.h"
#include "organise/templates.h"

namespace qbsuite {
namespace {

// Runs the data core's initialisation and prints its outcome as one record. Status texts arrive
// through a callback while InitializeData works, and are printed at once or, with --json, kept for
// the record. Counts and conversion results are read only after that call, and a stop request ends
// the command before a record is made.
constexpr char kName[] = "init";

int Run(const Args& input) {
  Args args = input;
  const bool json = TakeFlag(args, "--json");
  const bool convert = TakeFlag(args, "--convert");
  if (const std::string option = UnknownOption(args); !option.empty())
    return UsageError(kName, "unknown option '" + option + "'");
  if (!args.empty()) return UsageError(kName, "unexpected argument '" + args.front() + "'");
  StartSuiteData();
  qb::organise::InstallDataInitLists();
  qb::data::TDataCore& core = qb::data::DataCore();
  TLongWork work(kName, json);
  std::vector<std::string> status;
  // The lambda refers to locals of Run, while the data core outlives it. The callback is therefore
  // cleared as soon as InitializeData returns.
  core.WriteToSplash() = [&](const std::string& AText) {
    status.push_back(AText);
    if (!json) {
      work.Line().Clear();
      std::printf("%s\n", AText.c_str());
      // Flushed so that each status shows while the work goes on, even when the output is
      // buffered.
      std::fflush(stdout);
    }
  };
  core.InitializeData(convert);
  core.WriteToSplash() = nullptr;
  if (work.StopRequested()) return work.Stopped();
  work.Line().Clear();

  nlohmann::ordered_json record;
  if (json) record["Status"] = status;
  record["Storage"] = qb::data::FileStoreMode() ? "files" : "database";
  record["SharedDir"] = core.GetSharedDir();
  record["IsAdministrator"] = core.IsAdministrator();
  record["Groups"] = qb::data::Groups().Count();
  record["Users"] = qb::data::Users().Count();
  record["ScanJobs"] = qb::data::ScanJobs().Count();
  record["OCRJobs"] = qb::data::OCRJobs().Count();
  record["Cabinets"] = qb::organise::Cabinets().Count();
  record["Templates"] = qb::organise::Templates().Count();
  record["CustomLists"] = qb::organise::CustomLists().Count();
  record["Favorites"] = qb::organise::Favorites().Count();
  // The fields about file storage appear only with --convert; those about the database are in
  // every record.
  if (convert) AddToFilesReport(record);
  AddToDBReport(record);
  const std::vector<std::string> failures = InitFailures();
  record["Failures"] = failures;
  PrintRecord(record, json);
  // The record is printed first, so a failed run still shows what was loaded. The message repeats
  // only the first failure.
  if (!failures.empty()) return Failed(kName, failures.front());
  return kOk;
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Flag(c, "--convert", "also run the storage conversions the data asks for");
  Flag(c, "--json", "print the result as JSON");
  Note(c, kLongWorkNote);
  Example(c, "qbsuite init");
}

const Registrar registrar("init", "init [--convert] [--json]    the data initialisation of a suite application",
                          Run, Define);

}  // namespace
}  // namespace qbsuite
