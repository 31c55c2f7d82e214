// qbsuite convert --to-files|--to-db [--dry-run]: one storage conversion of
// this computer's installation, or what it would do. --to-server URI and
// --to-share move the shared application database between the share's file
// and a database server, and record the choice on this computer.
#include <algorithm>

#include "cli.h"
#include "command.h"
#include "data/app_db.h"
#include "data/data_core.h"
#include "data/db_transfer.h"
#include "data/pg_connection.h"
#include "platform/files.h"
#include "utils/datetime.h"
#include "init_report.h"
#include "item_kinds.h"
#include "long_work.h"
#include "organise/data_init_lists.h"
#include "suite/suite_env.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/string_list.h"
#include "utils/strings.h"

namespace qbsuite {
namespace {

using namespace qb::data;

constexpr char kName[] = "convert";

// AddBackslash supplies the separator, so folder may come with or without one at its end.
std::string Join(const std::string& folder, const std::string& name) { return qb::utils::AddBackslash(folder) + name; }

// "ScanJob 2" for every item kind the area's database holds.
std::vector<std::string> DatabaseItems(bool AShared) {
  std::vector<std::string> counts;
  for (const auto& info : ItemTypeInfos()) {
    // Only kinds kept as item lists are counted, and a kind without records is left out instead of
    // being shown with 0.
    if (!IsItemListType(info.type)) continue;
    const std::size_t n = AppDB(AShared).GetRecords(info.type, -1).size();
    if (n > 0) counts.push_back(std::string(info.name) + " " + std::to_string(n));
  }
  return counts;
}

// Moves the areas still pending from the databases into files, or with ADryRun only says which
// areas and items those are. It refuses an installation that does not store in files, just as ToDB
// refuses one that does.
int ToFiles(bool ADryRun, bool AJson, TLongWork& AWork) {
  TDataCore& core = DataCore();
  if (!FileStoreMode())
    return Failed(kName, "this installation keeps its data in the databases (a version before 9); nothing goes to files");
  nlohmann::ordered_json record;
  // A set of bits, one per area, so both areas can be pending at once. It is read before the
  // conversion, because the result is compared with it afterwards.
  const int pending = core.GetVer9PendingAreas();
  if (ADryRun) {
    record["WouldConvert"] = AreaNames(pending);
    if (pending & kLocalArea) {
      record["LocalMarker"] = core.GetPathSettingsFile(false);
      record["LocalItems"] = DatabaseItems(false);
    }
    if (pending & kSharedArea) {
      record["SharedMarker"] = core.GetPathSettingsFile(true);
      record["SharedItems"] = DatabaseItems(true);
    }
    PrintRecord(record, AJson);
    return kOk;
  }
  // Returns the areas that were converted. A stop that comes after the last of them leaves
  // converted equal to pending, and the run then ends as a normal one.
  const int converted = core.ConvertToVer9();
  // Stopped: the area keeps no marker, so the next run writes the files still missing.
  if (AWork.StopRequested() && converted != pending) return AWork.Stopped();
  AWork.Line().Clear();
  AddToFilesReport(record);
  PrintRecord(record, AJson);
  // The record is printed before this test, so a run that failed in part still shows what it did.
  // Only the first failure goes into the message, and the exit code is 1.
  const auto& failures = core.InitReport().Ver9Failures;
  if (!failures.empty()) return Failed(kName, failures.front());
  return kOk;
}

// The old files a conversion to the databases would read.
void AddOldFiles(nlohmann::ordered_json& ARecord) {
  // Fills in what the dry run of ToDB shows. It does not look at which areas would be converted,
  // so old files are listed even when WouldConvert is empty.
  TDataCore& core = DataCore();
  const std::string root = qb::suite::GetDataRoot();
  std::string text;
  const std::string settings = Join(root, "Settings.ini");
  qb::utils::TStringList lines;
  if (qb::utils::LoadTextFile(settings, text)) lines.SetText(text);
  // A settings file of 50 lines gives false, one of 51 true. A file that could not be loaded
  // leaves lines empty and gives false as well.
  ARecord["OldSettings"] = lines.Count() > 50;
  for (const auto& [key, file] : {std::pair<const char*, const char*>{"OldScanProfiles", "SettingsScan.ini"},
                                  std::pair<const char*, const char*>{"OldOCRProfiles", "SettingsOCR.ini"}}) {
    qb::utils::TStringList sections;
    std::string contents;
    // A file that cannot be read must not end the dry run; its key is still written, with the
    // sections gathered until then.
    try {
      core.ConvertToDB_GetOldInfo(Join(root, file), sections, contents);
    } catch (...) {
    }
    ARecord[key] = sections.Strings();
  }
  const std::string shared = core.GetSharedDir();
  // Without a reachable shared folder the three keys below are absent from the record, not false.
  if (qb::utils::Trim(shared).empty() || !qb::utils::DirExists(shared)) return;
  qb::utils::TStringList folders;
  qb::utils::ListSubFolders(folders, Join(shared, "Groups"));
  // Capped: 20 group folders are shown as 16.
  ARecord["OldGroupFolders"] = std::min(folders.Count(), 16);
  ARecord["OldXLink"] = qb::utils::FileExists(Join(Join(shared, "XLink"), "XLink.xml"));
  ARecord["OldAdministrators"] = qb::utils::FileExists(Join(shared, "SharedOwner.ini")) &&
                                 !qb::utils::FileExists(Join(shared, "Administrators.ini"));
}

int ToDB(bool ADryRun, bool AJson, TLongWork& AWork) {
  TDataCore& core = DataCore();
  if (FileStoreMode())
    return Failed(kName, "this installation keeps its data in files (version 9 or later); nothing goes to the databases");
  nlohmann::ordered_json record;
  if (ADryRun) {
    // Only a database made now from its template takes the old data.
    std::vector<std::string> areas;
    // An area is named only if its Application.mdb does not exist yet. The shared one also needs
    // the administrator application, sharing not disabled and a folder that can be reached.
    if (!qb::utils::FileExists(Join(qb::suite::GetDataRoot(), "Application.mdb"))) areas.push_back("local");
    const std::string shared = core.GetSharedDir();
    if (qb::suite::IsQuillboxAdminApp() && !core.GetSharedDisabled() && !qb::utils::Trim(shared).empty() &&
        qb::utils::DirExists(shared) && !qb::utils::FileExists(Join(shared, "Application.mdb")))
      areas.push_back("shared");
    record["WouldConvert"] = areas;
    AddOldFiles(record);
    PrintRecord(record, AJson);
    return kOk;
  }
  // The conversion runs inside the initialisation, on the databases it opens.
  core.InitializeDataCore();
  // Stopped: ConvertToDB.txt lists the parts the next run converts.
  if (AWork.StopRequested()) return AWork.Stopped();
  AWork.Line().Clear();
  AddToDBReport(record);
  PrintRecord(record, AJson);
  // Looked up after the record is printed, as in ToFiles: the report comes first, then the first
  // failure and exit code 1.
  const std::vector<std::string> failures = InitFailures();
  if (!failures.empty()) return Failed(kName, failures.front());
  return kOk;
}

// Adds the row count of each table under "Copied", after the From and To the caller has set, and
// prints the whole record. Without AJson the counts appear as JSON text on that one line.
void PrintCounts(const TTransferCounts& ACounts, nlohmann::ordered_json& ARecord, bool AJson) {
  nlohmann::ordered_json copied;
  for (const auto& [table, rows] : ACounts) copied[table] = rows;
  ARecord["Copied"] = copied;
  PrintRecord(ARecord, AJson);
}

// The share's file into the server, in one transaction of the server; the
// file stays as it was.
int ToServer(const std::string& AServer, bool AJson, TLongWork& AWork) {
  // Everything that can be refused beforehand is tested before a connection is opened. A bad
  // connection string is a usage error (2); a missing client library, shared folder or database
  // file is a failure (1).
  TDataCore& core = DataCore();
  if (std::string reason; !PGAvailable(&reason)) return Failed(kName, reason);
  if (PGConnStrHasPassword(AServer))
    return UsageError(kName, "the connection string holds a password; keep it in ~/.pgpass, PGPASSFILE or a service file");
  if (std::string reason; !PGConnStrValid(AServer, &reason)) return UsageError(kName, "not a connection string: " + reason);
  const std::string shared = core.GetSharedDir();
  if (qb::utils::Trim(shared).empty() || !qb::utils::DirExists(shared))
    return Failed(kName, "no shared folder is reachable from this computer");
  const std::string file = Join(shared, "Application.mdb");
  if (!qb::utils::FileExists(file)) return Failed(kName, "there is no shared database " + file);
  try {
    auto source = CreateDBConnection();
    source->Params() = source->FileParams(file);
    source->Open();
    TPGConnection target;
    target.Params() = target.FileParams(AServer);
    target.Open();
    const TTransferCounts counts = CopySuiteTables(*source, target);
    // Comes after the copy has returned: if CopySuiteTables throws, this line is skipped and the
    // computer keeps the database it used before.
    core.SetSharedServer(AServer);
    nlohmann::ordered_json record;
    record["From"] = file;
    record["To"] = PGMaskPassword(AServer);
    AWork.Line().Clear();
    PrintCounts(counts, record, AJson);
  } catch (const std::exception& e) {
    // An exception that arrives once a stop was asked for is reported as the stop; any other is a
    // failure with its own text.
    if (AWork.StopRequested()) return AWork.Stopped("the server's transaction was rolled back: it holds nothing of the copy");
    return Failed(kName, std::string("the shared database was not copied to the server: ") + e.what());
  }
  return kOk;
}

// The server's tables into the share's file, made whole under another name
// first; an older file there goes into "Backups". The server stays as it was.
int ToShare(bool AJson, TLongWork& AWork) {
  // Builds the copy beside the target from the blank database, moves an older file into "Backups",
  // gives the copy its final name and only then drops the server from this computer's settings.
  // The order matters: until the copy is complete, the share's file is not touched.
  TDataCore& core = DataCore();
  const std::string server = core.GetSharedServer();
  if (server.empty()) return Failed(kName, "no database server is chosen on this computer");
  const std::string shared = core.GetSharedDir();
  if (qb::utils::Trim(shared).empty() || !qb::utils::DirExists(shared))
    return Failed(kName, "no shared folder is reachable from this computer");
  const std::string file = Join(shared, "Application.mdb");
  // Lies in the same folder as the final file, so putting it in place is a move within one folder
  // and not another copy across drives.
  const std::string partial = Join(shared, "Application.copying.mdb");
  const std::string blank = TCustomDB::TemplatePath("Application.mdb");
  if (!qb::utils::FileExists(blank)) return Failed(kName, "the blank database " + blank + " is missing");
  TTransferCounts counts;
  try {
    // Clears away what an interrupted run may have left under this name before the blank database
    // is copied there.
    qb::utils::DeleteItem(partial, false, false, true, false);
    if (!qb::platform::CopyFile(blank, partial, false)) throw EDatabaseError("cannot write " + partial);
    {
      // The inner block ends both connections before the file is moved; Windows can refuse to move
      // a file that is still open.
      TPGConnection source;
      source.Params() = source.FileParams(server);
      source.Open();
      auto target = CreateDBConnection();
      target->Params() = target->FileParams(partial);
      target->Open();
      counts = CopySuiteTables(source, *target);
    }
    if (qb::utils::FileExists(file)) {
      const std::string backups = Join(shared, "Backups");
      qb::utils::ForceDirectories(backups);
      const std::string stamp = "Application" + qb::utils::FormatDateTime("[yyyy-mm-dd hh.nn.ss]", qb::platform::Now(),
                                                                          qb::platform::EnglishUsFormatSettings());
      // A backup of the same second keeps its name; the older file takes the next free one.
      std::string old = Join(backups, stamp + ".mdb");
      // Tries the endings _2 to _99. With stamp.mdb and stamp_2.mdb taken, the older file becomes
      // stamp_3.mdb.
      for (int n = 2; qb::utils::FileExists(old) && n < 100; ++n) old = Join(backups, stamp + "_" + std::to_string(n) + ".mdb");
      if (!qb::platform::MoveFile(file, old)) throw EDatabaseError("cannot move the older " + file + " aside");
    }
    // The older file had to leave first, since the copy takes over its name.
    if (!qb::platform::MoveFile(partial, file)) throw EDatabaseError("cannot put the copy in place as " + file);
    // An empty string means that no server is chosen, which is how the start of this method reads
    // it too. It is set last, when the share's file is in place.
    core.SetSharedServer("");
  } catch (const std::exception& e) {
    // Removes the unfinished copy, whether the cause was a stop or an error.
    qb::utils::DeleteItem(partial, false, false, true, false);
    if (AWork.StopRequested()) return AWork.Stopped("the partial copy was removed; the share's file is as it was");
    return Failed(kName, std::string("the shared database was not copied to the share: ") + e.what());
  }
  AWork.Line().Clear();
  nlohmann::ordered_json record;
  record["From"] = PGMaskPassword(server);
  record["To"] = file;
  PrintCounts(counts, record, AJson);
  return kOk;
}

int Run(const Args& input) {
  Args args = input;
  const bool json = TakeFlag(args, "--json");
  const bool dryRun = TakeFlag(args, "--dry-run");
  const bool toFiles = TakeFlag(args, "--to-files");
  const bool toDB = TakeFlag(args, "--to-db");
  const bool toShare = TakeFlag(args, "--to-share");
  std::string server;
  // Taken out by hand so that a missing value and an empty one both end in the same usage error.
  // Only the first --to-server is taken; a second one stays in args and is refused as an
  // unexpected argument.
  if (auto it = std::find(args.begin(), args.end(), "--to-server"); it != args.end()) {
    if (it + 1 == args.end()) return UsageError(kName, "--to-server needs a connection string (URI or service=NAME)");
    server = *(it + 1);
    args.erase(it, it + 2);
    // Must be refused here, because below an empty server stands for an option that was not given.
    if (server.empty()) return UsageError(kName, "--to-server needs a connection string (URI or service=NAME)");
  }
  if (!server.empty() || toShare) {
    // The two transfers branch off before UnknownOption is asked, so a leftover option is called
    // an unexpected argument here.
    if (!args.empty()) return UsageError(kName, "unexpected argument '" + args.front() + "'");
    if (toFiles || toDB || dryRun || (!server.empty() && toShare))
      return UsageError(kName, "--to-server and --to-share stand alone");
    // Reached only when the arguments are in order, so a usage error does not start the suite's
    // data at all.
    StartSuiteData();
    TLongWork work(kName, json);
    return toShare ? ToShare(json, work) : ToServer(server, json, work);
  }
  if (const std::string option = UnknownOption(args); !option.empty())
    return UsageError(kName, "unknown option '" + option + "'");
  if (!args.empty()) return UsageError(kName, "unexpected argument '" + args.front() + "'");
  // Equal means both or neither, and one test refuses the two cases.
  if (toFiles == toDB) return UsageError(kName, "name one conversion: --to-files or --to-db");
  StartSuiteData();
  // Installed for these two conversions only; the transfers above have returned by now.
  qb::organise::InstallDataInitLists();
  TLongWork work(kName, json);
  return toFiles ? ToFiles(dryRun, json, work) : ToDB(dryRun, json, work);
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Flag(c, "--to-files", "keep the items in files");
  Flag(c, "--to-db", "keep the items in the database");
  Flag(c, "--dry-run", "only say what it would convert");
  Value(c, "--to-server", "URI", "copy the shared database to this server and use it there");
  Flag(c, "--to-share", "copy the server's shared database back into the share's file");
  Flag(c, "--json", "print the result as JSON");
  Note(c, kLongWorkNote);
  Example(c, "qbsuite convert --to-db --dry-run");
}

// One command with two lines of synopsis, one for each pair of conversions that Run tells apart.
const Registrar registrar("convert",
                          "convert --to-files|--to-db [--dry-run] [--json]  one storage conversion, or what it would do\n"
                          "convert --to-server URI | --to-share [--json]  move the shared database to a server or back",
                          Run, Define);

}  // namespace
}  // namespace qbsuite
