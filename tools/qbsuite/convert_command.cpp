// qbsuite convert --to-files|--to-db [--dry-run]: one storage conversion of
// this computer's installation, or what it would do.
#include "cli.h"
#include "command.h"
#include "data/app_db.h"
#include "data/data_core.h"
#include "init_report.h"
#include "item_kinds.h"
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

std::string Join(const std::string& folder, const std::string& name) { return qb::utils::AddBackslash(folder) + name; }

// "ScanJob 2" for every item kind the area's database holds.
std::vector<std::string> DatabaseItems(bool AShared) {
  std::vector<std::string> counts;
  for (const auto& info : ItemTypeInfos()) {
    if (!IsItemListType(info.type)) continue;
    const std::size_t n = AppDB(AShared).GetRecords(info.type, -1).size();
    if (n > 0) counts.push_back(std::string(info.name) + " " + std::to_string(n));
  }
  return counts;
}

int ToFiles(bool ADryRun, bool AJson) {
  TDataCore& core = DataCore();
  if (!FileStoreMode())
    return Failed(kName, "this installation keeps its data in the databases (a version before 9); nothing goes to files");
  nlohmann::ordered_json record;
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
  core.ConvertToVer9();
  AddToFilesReport(record);
  PrintRecord(record, AJson);
  const auto& failures = core.InitReport().Ver9Failures;
  if (!failures.empty()) return Failed(kName, failures.front());
  return kOk;
}

// The old files a conversion to the databases would read.
void AddOldFiles(nlohmann::ordered_json& ARecord) {
  TDataCore& core = DataCore();
  const std::string root = qb::suite::GetDataRoot();
  std::string text;
  const std::string settings = Join(root, "Settings.ini");
  qb::utils::TStringList lines;
  if (qb::utils::LoadTextFile(settings, text)) lines.SetText(text);
  ARecord["OldSettings"] = lines.Count() > 50;
  for (const auto& [key, file] : {std::pair<const char*, const char*>{"OldScanProfiles", "SettingsScan.ini"},
                                  std::pair<const char*, const char*>{"OldOCRProfiles", "SettingsOCR.ini"}}) {
    qb::utils::TStringList sections;
    std::string contents;
    try {
      core.ConvertToDB_GetOldInfo(Join(root, file), sections, contents);
    } catch (...) {
    }
    ARecord[key] = sections.Strings();
  }
  const std::string shared = core.GetSharedDir();
  if (qb::utils::Trim(shared).empty() || !qb::utils::DirExists(shared)) return;
  qb::utils::TStringList folders;
  qb::utils::ListSubFolders(folders, Join(shared, "Groups"));
  ARecord["OldGroupFolders"] = std::min(folders.Count(), 16);
  ARecord["OldXLink"] = qb::utils::FileExists(Join(Join(shared, "XLink"), "XLink.xml"));
  ARecord["OldAdministrators"] = qb::utils::FileExists(Join(shared, "SharedOwner.ini")) &&
                                 !qb::utils::FileExists(Join(shared, "Administrators.ini"));
}

int ToDB(bool ADryRun, bool AJson) {
  TDataCore& core = DataCore();
  if (FileStoreMode())
    return Failed(kName, "this installation keeps its data in files (version 9 or later); nothing goes to the databases");
  nlohmann::ordered_json record;
  if (ADryRun) {
    // Only a database made now from its template takes the old data.
    std::vector<std::string> areas;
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
  AddToDBReport(record);
  PrintRecord(record, AJson);
  const std::vector<std::string> failures = InitFailures();
  if (!failures.empty()) return Failed(kName, failures.front());
  return kOk;
}

int Run(const Args& input) {
  Args args = input;
  const bool json = TakeFlag(args, "--json");
  const bool dryRun = TakeFlag(args, "--dry-run");
  const bool toFiles = TakeFlag(args, "--to-files");
  const bool toDB = TakeFlag(args, "--to-db");
  if (const std::string option = UnknownOption(args); !option.empty())
    return UsageError(kName, "unknown option '" + option + "'");
  if (!args.empty()) return UsageError(kName, "unexpected argument '" + args.front() + "'");
  if (toFiles == toDB) return UsageError(kName, "name one conversion: --to-files or --to-db");
  StartSuiteData();
  qb::organise::InstallDataInitLists();
  return toFiles ? ToFiles(dryRun, json) : ToDB(dryRun, json);
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Flag(c, "--to-files", "keep the items in files");
  Flag(c, "--to-db", "keep the items in the database");
  Flag(c, "--dry-run", "only say what it would convert");
  Flag(c, "--json", "print the result as JSON");
  Example(c, "qbsuite convert --to-db --dry-run");
}

const Registrar registrar("convert",
                          "convert --to-files|--to-db [--dry-run] [--json]  one storage conversion, or what it would do",
                          Run, Define);

}  // namespace
}  // namespace qbsuite
