// qbsuite: the suite's data on this computer and its shared folder, for
// administrators and support. The host is the one in QB_HOST_ROOT.
#include "cli.h"
#include "command.h"
#include "damage_report.h"
#include "data/db_core.h"

int main(int argc, char** argv) {
  const qb::cli::Outcome outcome = qb::cli::Parse(qbsuite::Tool(), argc, argv);
  if (outcome.kind == qb::cli::Outcome::kExit) return outcome.exitCode;
  // qbsuite is this project's administration tool: the first command that
  // needs the shared database makes it from the template.
  qb::data::TCustomDB::SetAdministersSharedDatabase(true);
  // A store that could not be read whole fails every command that met it.
  return qbsuite::ReportDamagedFiles(outcome.command,
                                     qbsuite::Commands().at(outcome.command).run(outcome.args));
}
