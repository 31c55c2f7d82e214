// qbsuite backup: a consistent copy of the shared database into the shared
// folder's "Backups", the four newest kept. With a database server chosen,
// the copy is a snapshot of the server's tables in the share's file format.
#include "cli.h"
#include "command.h"
#include "data/data_core.h"
#include "data/pg_connection.h"
#include "long_work.h"
#include "utils/files.h"
#include "utils/pathnames.h"

namespace qbsuite {
namespace {

constexpr char kName[] = "backup";

int Run(const Args& input) {
  Args args = input;
  const bool json = TakeFlag(args, "--json");
  if (!args.empty()) return UsageError(kName, "unexpected argument '" + args.front() + "'");
  qb::data::TDataCore& core = qb::data::DataCore();
  const std::string shared = core.GetSharedDir();
  if (shared.empty() || !qb::utils::DirExists(shared))
    return Failed(kName, "no shared folder is reachable from this computer");
  const std::string server = core.GetSharedServer();
  const std::string source =
      server.empty() ? qb::utils::AddBackslash(shared) + "Application.mdb" : qb::data::PGMaskPassword(server);
  if (server.empty() && !qb::utils::FileExists(source)) return Failed(kName, "there is no shared database " + source);
  TLongWork work(kName, json);
  const std::string made = core.BackupSharedDB();
  if (made.empty() && work.StopRequested()) return work.Stopped("no partial backup was left; the older ones are kept");
  work.Line().Clear();
  if (made.empty()) return Failed(kName, "the backup of " + source + " failed");
  qb::utils::TStringList kept;
  qb::utils::ListFiles(kept, qb::utils::AddBackslash(shared) + "Backups", ".mdb");
  kept.Sort();
  nlohmann::ordered_json record;
  record["Backup"] = made;
  record["Kept"] = kept.Strings();
  PrintRecord(record, json);
  return kOk;
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Flag(c, "--json", "print the result as JSON");
  Note(c, kLongWorkNote);
  Example(c, "qbsuite backup");
}

const Registrar registrar(kName, "backup [--json]              back up the shared database", Run, Define);

}  // namespace
}  // namespace qbsuite
