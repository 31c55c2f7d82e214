// qbsuite shared: the shared folder as this computer and user see it, and
// every feature switch; "set DIR", "disable", "enable" and "database URI |
// --clear" change this computer's configuration.
#include <exception>
#include <stdexcept>

#include "cli.h"
#include "command.h"
#include "data/data_core.h"
#include "data/pg_connection.h"
#include "utils/pathnames.h"
#include "utils/string_list.h"
#include "utils/system_utils.h"

namespace qbsuite {
namespace {

// Shows or changes how this computer takes part in sharing. Without an action, Run prints a record
// of the shared folder, the administrators and the feature switches. Change handles set, disable
// and enable, and Database chooses where the shared database lives. Both check their arguments
// before they touch the data core, and both turn an exception while saving into a failure that
// names the configuration file.
constexpr char kName[] = "shared";

// Run calls this only when the first argument is set, disable or enable, so args[0] exists and
// whatever is neither set nor disable means enable.
int Change(const Args& args) {
  const std::string& action = args[0];
  // An empty folder still counts as an argument, so set "" passes this test, while set alone does
  // not.
  if (action == "set" && args.size() != 2) return UsageError(kName, "set needs the shared folder (\"\" for none)");
  // The list is never empty here, so a size other than 1 means that args[1] exists.
  if (action != "set" && args.size() != 1) return UsageError(kName, "unexpected argument '" + args[1] + "'");
  // Windows keeps \\server\share\..\.. at the share: such a folder is not what was meant.
  if (action == "set" && qb::utils::ClimbsAboveRoot(args[1]))
    return Failed(kName, "'" + args[1] + "' climbs above its drive or share with \"..\"");
  // Text that does not pass as a path within kPathLimit is refused before anything is stored.
  if (action == "set")
    if (const std::string problem = TextProblem("the shared folder", args[1], kPathLimit); !problem.empty())
      return UsageError(kName, problem);
  qb::data::TDataCore& core = qb::data::DataCore();
  try {
    // For the other two actions the comparison is the new value itself: disable stores true,
    // enable stores false.
    if (action == "set") core.SetSharedDir(args[1]);
    else core.SetSharedDisabled(action == "disable");
  } catch (const std::exception& e) {
    return Failed(kName, "cannot write " + core.Config().FileName() + ": " + e.what());
  }
  // A folder this computer cannot write to turns sharing off: kept as asked
  // (the share may come back), but never reported as a plain success.
  const std::string dir = core.GetSharedDir();
  // The folder is read back from the core because enable has no folder argument of its own.
  // Disable needs no reachable folder, and an empty one means none was wanted, so neither is
  // tested for access.
  if (action != "disable" && !dir.empty() && !core.GetCanAccessSharedDir())
    return Failed(kName, dir + " does not exist or this user cannot write to it; the setting is kept but "
                             "sharing stays disabled until it can be reached (then: qbsuite shared enable)");
  return kOk;
}

// "database URI" chooses the server of the shared application database on
// this computer; "database --clear" goes back to the shared folder's file.
int Database(const Args& args) {
  // The word database is itself args[0], so two arguments mean exactly one value.
  if (args.size() != 2) return UsageError(kName, "database needs a connection string (URI or service=NAME) or --clear");
  const bool clear = args[1] == "--clear";
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix. A mistyped "--claer" is thus reported as an option and not tried as a connection
  // string.
  if (!clear && args[1].rfind("--", 0) == 0) return UsageError(kName, "unknown option '" + args[1] + "'");
  qb::data::TDataCore& core = qb::data::DataCore();
  // Going back to the file needs none of these checks, so --clear works even where PGAvailable
  // says no.
  if (!clear) {
    if (std::string reason; !qb::data::PGAvailable(&reason)) return Failed(kName, reason);
    // Refused before the string is stored, and the message does not repeat it, so the password
    // gets into neither the configuration nor this output.
    if (qb::data::PGConnStrHasPassword(args[1]))
      return UsageError(kName,
                        "the connection string holds a password; keep it in ~/.pgpass, PGPASSFILE or a "
                        "service file (pg_service.conf) instead");
    if (std::string reason; !qb::data::PGConnStrValid(args[1], &reason))
      return UsageError(kName, "not a connection string: " + reason);
  }
  try {
    // Clearing passes an empty string in place of a server.
    core.SetSharedServer(clear ? std::string() : args[1]);
  } catch (const std::invalid_argument& e) {
    return UsageError(kName, e.what());
  } catch (const std::exception& e) {
    return Failed(kName, "cannot write " + core.Config().FileName() + ": " + e.what());
  }
  return kOk;
}

int Run(const Args& input) {
  Args args = input;
  // Taken off before the actions are told apart, so they accept the flag as well, though only the
  // record below uses it.
  const bool json = TakeFlag(args, "--json");
  // This branch must stay ahead of the unknown option check, which would not let --clear through.
  // Database tests its own options.
  if (!args.empty() && args[0] == "database") return Database(args);
  if (!args.empty()) {
    // Looks at all the arguments, so an option after set, disable or enable is refused here and
    // does not reach Change.
    if (const std::string option = UnknownOption(args); !option.empty())
      return UsageError(kName, "unknown option '" + option + "'");
    if (args[0] == "set" || args[0] == "disable" || args[0] == "enable") return Change(args);
    return UsageError(kName, "unexpected argument '" + args.front() + "'");
  }
  qb::data::TDataCore& core = qb::data::DataCore();
  nlohmann::ordered_json record;
  record["ComputerName"] = qb::utils::GetLocalComputerName();
  record["UserName"] = qb::utils::GetLoginUserName();
  record["SharedDir"] = core.GetSharedDir();
  record["SharedDisabled"] = core.GetSharedDisabled();
  record["CanAccessSharedDir"] = core.GetCanAccessSharedDir();
  // Masked first, so a password in the stored connection string is not printed.
  record["SharedDatabase"] = qb::data::PGMaskPassword(core.GetSharedServer());
  record["SharedDatabaseError"] = core.SharedServerError();
  record["AdminDir"] = core.GetAdminDir();
  record["HasAdminDir"] = core.HasAdminDir();
  record["IsAdministrator"] = core.UpdateIsAdministrator();
  // Splits the comma text into separate names, which gives a list in the record instead of one
  // long string.
  qb::utils::TStringList administrators;
  administrators.SetCommaText(core.GetAdministrators());
  record["Administrators"] = administrators.Strings();
  record["IsVer9"] = core.IsVer9();
  // Pairs each output name with the member function that answers it. A new switch needs only a new
  // row, and the rows set the order in the output. The name on the left is what readers of the
  // JSON look for, so renaming it changes the output format.
  const std::pair<const char*, bool (qb::data::TDataCore::*)()> switches[] = {
      {"AllowOutlook", &qb::data::TDataCore::AllowOutlook},
      {"AllowSearch", &qb::data::TDataCore::AllowSearch},
      {"AllowAdvancedSearch", &qb::data::TDataCore::AllowAdvancedSearch},
      {"AllowDtSearchViewer", &qb::data::TDataCore::AllowDtSearchViewer},
      {"AllowIndexing", &qb::data::TDataCore::AllowIndexing},
      {"AllowPreview", &qb::data::TDataCore::AllowPreview},
      {"AllowShredding", &qb::data::TDataCore::AllowShredding},
      {"AllowEncryption", &qb::data::TDataCore::AllowEncryption},
      {"AllowSeparators", &qb::data::TDataCore::AllowSeparators},
      {"AllowSetupWizard", &qb::data::TDataCore::AllowSetupWizard},
      {"AllowUserGuide", &qb::data::TDataCore::AllowUserGuide},
      {"AllowModiOCR", &qb::data::TDataCore::AllowModiOCR},
      {"AllowOmniPageOCR", &qb::data::TDataCore::AllowOmniPageOCR},
      {"AllowOmniCaptureOCR", &qb::data::TDataCore::AllowOmniCaptureOCR},
      {"AllowTesseractOCR", &qb::data::TDataCore::AllowTesseractOCR},
      {"AllowTransymOCR", &qb::data::TDataCore::AllowTransymOCR},
      {"AllowEnhancedThumbs", &qb::data::TDataCore::AllowEnhancedThumbs},
      {"AllowOutsideInViewer", &qb::data::TDataCore::AllowOutsideInViewer},
      {"AllowAdobeViewer", &qb::data::TDataCore::AllowAdobeViewer},
      {"AllowJAMViewer", &qb::data::TDataCore::AllowJAMViewer},
      {"AllowTips", &qb::data::TDataCore::AllowTips},
      {"AllowOCR", &qb::data::TDataCore::AllowOCR},
      {"AllowDropNaming", &qb::data::TDataCore::AllowDropNaming},
      {"AllowTransactions", &qb::data::TDataCore::AllowTransactions},
      {"AllowWorkWithPDFPages", &qb::data::TDataCore::AllowWorkWithPDFPages},
      {"AllowPDFEditing", &qb::data::TDataCore::AllowPDFEditing},
      {"AllowQuillbox", &qb::data::TDataCore::AllowQuillbox},
      {"AllowProcessMonitor", &qb::data::TDataCore::AllowProcessMonitor},
      {"AllowMorphant", &qb::data::TDataCore::AllowMorphant},
      {"AllowRunnel", &qb::data::TDataCore::AllowRunnel},
      {"AllowOutlookIndexing", &qb::data::TDataCore::AllowOutlookIndexing},
      {"AllowPaperPortOCR", &qb::data::TDataCore::AllowPaperPortOCR},
  };
  // The inner parentheses are needed because a call binds more tightly than the .* operator.
  for (const auto& [name, test] : switches) record[name] = (core.*test)();
  PrintRecord(record, json);
  return kOk;
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Flag(c, "--json", "print the result as JSON");
  CLI::App& set = Action(c, "set", "set this computer's shared folder (\"\" for none)");
  Arg(set, "DIR", "the shared folder");
  // After C++ has halved the backslashes, the help shows \\server\share\Quillbox.
  Example(set, "qbsuite shared set '\\\\server\\share\\Quillbox'");
  Example(Action(c, "disable", "stop using the shared folder on this computer"), "qbsuite shared disable");
  Example(Action(c, "enable", "use the shared folder again"), "qbsuite shared enable");
  CLI::App& database = Action(c, "database", "keep the shared database on a PostgreSQL server (--clear: the share's file)");
  Arg(database, "URI", "a libpq connection URI or service=NAME, without a password");
  // Declared for the help and the parser; Database recognises it by comparing its one value with
  // this text.
  Flag(database, "--clear", "go back to the share's Application.mdb");
  Example(database, "qbsuite shared database service=quillbox");
  Example(c, "qbsuite shared --json");
}

const Registrar registrar(kName,
                          "shared [--json] | set DIR | disable | enable | database URI|--clear\n"
                          "                               shared folder, access, administrators, feature switches",
                          Run, Define);

}  // namespace
}  // namespace qbsuite
