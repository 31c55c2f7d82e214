// qbsuite become-admin: adds the current Windows user to the administrators
// of the shared folder.
#include <string>

#include "cli.h"
#include "command.h"
#include "data/data_core.h"
#include "utils/damaged_files.h"
#include "utils/system_utils.h"

namespace qbsuite {
namespace {

// Has the data core make the change and then checks the outcome itself before reporting it. Run
// refuses leftover arguments and stops when there is no path for the administrators file; the
// registrar ties Run and Define to the command's name.
int Run(const Args& input) {
  Args args = input;
  const bool json = TakeFlag(args, "--json");
  if (!args.empty()) return UsageError("become-admin", "unexpected argument '" + args.front() + "'");
  qb::data::TDataCore& core = qb::data::DataCore();
  const std::string file = core.GetPathAdministratorsFile();
  if (file.empty()) return Failed("become-admin", "no shared folder is reachable from this computer");
  core.BecomeAdministrator();
  // Success is judged by asking again, which is why the record below can state true as a constant.
  if (!core.IsAdministrator()) {
    std::string why;
    // Only one reason is given, disabled sharing before a damaged list; with neither, the message
    // ends after the file.
    if (core.GetSharedDisabled()) why = " (sharing is disabled)";
    else if (qb::utils::IsDamagedFile(file)) why = " (the list is damaged and kept as it is)";
    return Failed("become-admin", "could not add " + qb::utils::GetLoginUserName() + " to " + file + why);
  }
  nlohmann::ordered_json record;
  record["UserName"] = qb::utils::GetLoginUserName();
  record["AdministratorsFile"] = file;
  record["IsAdministrator"] = true;
  PrintRecord(record, json);
  return kOk;
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Flag(c, "--json", "print the result as JSON");
  Example(c, "qbsuite become-admin");
}

const Registrar registrar("become-admin", "become-admin [--json]        add the current user to the administrators", Run, Define);

}  // namespace
}  // namespace qbsuite
