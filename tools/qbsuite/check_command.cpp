// qbsuite check [--repair] [--json]: every store of this computer and of the
// shared area read whole (both databases, item files, XML files, queues and
// lists, the list files waiting in the jobs' batch folders, the registry
// hives); what is damaged is listed. --repair keeps what can be read of each,
// saves the original beside it and says what it dropped.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli.h"
#include "command.h"
#include "data/data_core.h"
#include "data/db_core.h"
#include "data/db_repair.h"
#include "data/item_file_check.h"
#include "long_work.h"
#include "organise/xml_files.h"
#include "platform/emulated/host.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "suite/log_files.h"
#include "suite/suite_env.h"
#include "utils/damaged_files.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/strings.h"

namespace qbsuite {
namespace {

namespace reg = qb::platform::reg;
namespace utils = qb::utils;

constexpr char kName[] = "check";

// The kind picks the branch in Repair and the store word in both outputs. An item file is told
// from a list by its name alone, in ItemKindOfFile.
enum class TStore { kDatabase, kItem, kXml, kList, kHive };

const char* StoreName(TStore AStore) {
  switch (AStore) {
    case TStore::kDatabase: return "database";
    case TStore::kItem: return "item";
    case TStore::kXml: return "xml";
    case TStore::kList: return "list";
    case TStore::kHive: return "hive";
  }
  return "";
}

// One damaged store on its way through the command: the check fills store, file and problem,
// Repair fills the rest, and the output reads both. Without --repair the second half keeps its
// defaults, which is why repaired is false then.
struct TFinding {
  TStore store = TStore::kList;
  std::string file;  // a hive: its root key's name
  std::string problem;
  // Set for hives only. RepairHive needs the key itself, as file holds just its name.
  reg::HKey root = 0;
  // --repair
  bool repaired = false;
  std::string savedCopy;
  // -1 means not counted, which differs from 0: ToJson leaves a negative count out but prints a
  // zero.
  int kept = -1;
  int dropped = -1;
  std::vector<std::string> droppedParts;
  std::string error;
};

std::string Lower(std::string_view AText) { return qb::platform::AsciiLower(AText); }

// Compares case as it stands, so callers pass a lowered name and a lowercase ending.
bool EndsWith(const std::string& AText, std::string_view AEnd) {
  return AText.size() >= AEnd.size() && AText.compare(AText.size() - AEnd.size(), AEnd.size(), AEnd) == 0;
}

// "<Kind>-00012.ini": the item kind of an item file's name.
std::optional<qb::data::TItemType> ItemKindOfFile(const std::string& AName) {
  // The last dash counts, so a dash inside the kind's name would do no harm. For
  // "ScanJob-00012.ini" the dash is at 7 and the length is 17, so 17 - 7 - 5 = 5 digits are cut
  // out, the 5 taken off being the dash and ".ini". The name ends in ".ini", so the dash lies
  // before those four characters and the subtraction cannot go below zero.
  const std::size_t dash = AName.rfind('-');
  if (dash == std::string::npos || !EndsWith(Lower(AName), ".ini")) return std::nullopt;
  const std::string digits = AName.substr(dash + 1, AName.size() - dash - 5);
  // "Notes-.ini" and "Notes-a1.ini" both end here; CheckFile then treats them as plain lists.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  auto kind = qb::data::ItemTypeFromName(AName.substr(0, dash));
  if (!kind || !qb::data::IsItemListType(*kind)) return std::nullopt;
  return kind;
}

// What is wrong with one file ("" when it reads whole), and its kind of store;
// files that are none of the suite's stores are left out.
std::optional<TFinding> CheckFile(const std::string& AFile) {
  const std::string name = utils::ExtractFileName(AFile);
  const std::string lower = Lower(name);
  // Kept copies, the engine's side files and work files are no stores.
  if (lower.find(".damaged.") != std::string::npos || EndsWith(lower, ".repairing") ||
      EndsWith(lower, "-journal") || EndsWith(lower, "-wal") || EndsWith(lower, "-shm") || EndsWith(lower, ".log"))
    return std::nullopt;
  // From here an empty problem is the sign of a whole file. The branches below only choose the
  // store and fill in the problem, and the test at the end turns an empty one into no finding.
  TFinding f;
  f.file = AFile;
  if (EndsWith(lower, ".mdb")) {
    f.store = TStore::kDatabase;
    f.problem = qb::data::CheckDatabaseFile(AFile);
  } else if (EndsWith(lower, ".xml")) {
    f.store = TStore::kXml;
    std::string bytes;
    // Parse reports through the problem text, so its return value is not looked at here.
    pugi::xml_document doc;
    if (!utils::LoadFileBytes(AFile, bytes)) f.problem = "the file cannot be read";
    else qb::organise::xml::Parse(bytes, doc, &f.problem);
  } else if (EndsWith(lower, ".ini") || EndsWith(lower, ".txt")) {
    std::string text;
    const auto kind = ItemKindOfFile(name);
    // An .ini or .txt file whose name gives no item kind is a list. It only has to be text, while
    // an item must also pass the check of its own kind.
    f.store = kind ? TStore::kItem : TStore::kList;
    if (!utils::LoadTextFile(AFile, text)) f.problem = "the file cannot be read";
    else if (kind) f.problem = qb::data::ItemFileProblem(*kind, text);
    else if (utils::HasBinaryBytes(text)) f.problem = "bytes that are not text";
  } else {
    return std::nullopt;
  }
  if (f.problem.empty()) return std::nullopt;
  return f;
}

// Adds the damaged files below one folder to AFindings. An empty or absent folder adds nothing, so
// Run can pass the shared folder without testing it. A stop returns quietly with part of the files
// read; Run has to ask for the stop itself before it trusts the findings.
void CheckFolder(const std::string& AFolder, std::set<std::string>& ASeen, std::vector<TFinding>& AFindings) {
  if (AFolder.empty() || !utils::DirExists(AFolder)) return;
  utils::TStringList files;
  utils::ListFilesRecursive(files, AFolder, "");
  std::int64_t done = 0;
  for (const auto& file : files) {
    // Reading only: a stop here changes nothing.
    if (utils::StopRequested()) return;
    utils::ReportProgress("Checking files", done++, files.Count());
    // The path goes in before the check and whatever its outcome, lowered because Windows paths
    // ignore case. A shared folder that lies inside the data root is therefore read once, and Run
    // can tell later which files were already judged.
    if (!ASeen.insert(Lower(file)).second) continue;
    if (auto f = CheckFile(file)) AFindings.push_back(std::move(*f));
  }
}

// The batch folders of this computer's convert jobs, from the jobs file and
// from the jobs' own files in file storage. Their list files are lists a
// converter reads and empties, so they are checked as the suite's own.
std::vector<std::string> BatchFolders(const std::string& ADataRoot) {
  std::vector<std::string> folders;
  // Keeps a folder only if its job uses it, it is not blank and it is not yet in the list,
  // ignoring case; several jobs may share one batch folder.
  auto add = [&](const std::string& AFolder, bool AUsed) {
    if (!AUsed || utils::Trim(AFolder).empty()) return;
    for (const auto& f : folders)
      if (qb::platform::SameTextI(f, AFolder)) return;
    folders.push_back(AFolder);
  };
  std::string bytes;
  pugi::xml_document doc;
  // A jobs file that cannot be read or parsed just gives no folders here. Its damage is not lost,
  // since it lies in the data root that CheckFolder walks.
  if (utils::LoadFileBytes(utils::JoinPath(ADataRoot, "MorphantJobs.xml"), bytes) &&
      qb::organise::xml::Parse(bytes, doc, nullptr))
    for (pugi::xml_node job : doc.document_element().children("ConvertJob"))
      add(job.child_value("BatchDir"), qb::platform::SameTextI(job.child_value("UseBatchDir"), "True"));
  utils::TStringList files;
  utils::ListFiles(files, utils::JoinPath(ADataRoot, "Settings\\ConvertJobs"), ".ini");
  for (const auto& file : files) {
    std::string text;
    if (!utils::LoadTextFile(file, text) || utils::HasBinaryBytes(text)) continue;  // listed as an item
    utils::TStringList lines;
    lines.SetText(text);
    // The two sources write the same switch differently: "True" in the XML file, "1" in a job's
    // own file.
    add(lines.Value("BatchDir"), lines.Value("UseBatchDir") == "1");
  }
  return folders;
}

// Shares ASeen with CheckFolder, so a batch folder inside the data root or the shared folder does
// not list its files a second time.
void CheckBatchFolders(const std::string& ADataRoot, std::set<std::string>& ASeen, std::vector<TFinding>& AFindings) {
  for (const auto& folder : BatchFolders(ADataRoot)) {
    // The list files waiting; those already read are kept in its "Log" folder.
    utils::TStringList files;
    utils::ListFiles(files, folder, ".txt");
    for (const auto& file : files) {
      if (!ASeen.insert(Lower(file)).second) continue;
      if (auto f = CheckFile(file)) AFindings.push_back(std::move(*f));
    }
  }
}

// The original moved aside: nothing of it can be read as a record.
void MoveAside(TFinding& f) {
  // The copy comes before the removal, so a failed copy leaves the original where it was. If only
  // the removal fails, savedCopy is already set while repaired stays false.
  f.savedCopy = utils::KeepDamagedCopy(f.file);
  if (f.savedCopy.empty()) {
    f.error = "cannot keep a copy of " + f.file;
    return;
  }
  if (!utils::RemoveItem(f.file, true)) {
    f.error = "cannot remove " + f.file;
    return;
  }
  f.repaired = true;
}

void RepairXml(TFinding& f) {
  std::string bytes;
  utils::LoadFileBytes(f.file, bytes);
  qb::organise::xml::TSalvage salvage;
  // A salvage that succeeds but keeps no element is treated like one that fails: the file is moved
  // aside instead of being replaced by an empty document.
  if (!qb::organise::xml::Salvage(bytes, salvage) || salvage.kept == 0) {
    f.kept = 0;
    f.dropped = salvage.dropped;
    f.droppedParts.push_back("the whole file: no element can be read");
    MoveAside(f);
    return;
  }
  f.kept = salvage.kept;
  f.dropped = salvage.dropped;
  if (salvage.dropped > 0)
    f.droppedParts.push_back(std::to_string(salvage.dropped) + " element(s) that could not be read");
  // The damaged bytes must be kept before the salvaged text overwrites the file; without a copy
  // the method gives up and writes nothing.
  f.savedCopy = utils::KeepDamagedCopy(f.file, bytes);
  if (f.savedCopy.empty()) {
    f.error = "cannot keep a copy of " + f.file;
    return;
  }
  if (!utils::SaveFileBytes(f.file, qb::organise::xml::ToText(salvage.doc))) {
    f.error = "cannot write " + f.file;
    return;
  }
  f.repaired = true;
}

// Works line by line: a line with binary bytes is dropped whole, the others are written back in
// their order. Of five lines with one damaged, kept is 4 and dropped is 1.
void RepairList(TFinding& f) {
  std::string text;
  utils::LoadTextFile(f.file, text);
  utils::TStringList lines;
  lines.SetText(text);
  utils::TStringList readable;
  // Both leave -1 here, because the loop counts up from zero.
  f.kept = f.dropped = 0;
  for (const auto& line : lines) {
    if (utils::HasBinaryBytes(line)) {
      ++f.dropped;
    } else {
      readable.Add(line);
      ++f.kept;
    }
  }
  if (f.dropped > 0) f.droppedParts.push_back(std::to_string(f.dropped) + " line(s) that are not text");
  // Taken from the file on disk, so it has to happen before SaveTextFile replaces the content.
  f.savedCopy = utils::KeepDamagedCopy(f.file);
  if (f.savedCopy.empty()) {
    f.error = "cannot keep a copy of " + f.file;
    return;
  }
  if (!utils::SaveTextFile(f.file, readable.Text())) {
    f.error = "cannot write " + f.file;
    return;
  }
  f.repaired = true;
}

void RepairDatabase(TFinding& f) {
  // The blank database is chosen by the damaged file's own name and handed to the salvage together
  // with it.
  const std::string blank = qb::data::TCustomDB::TemplatePath(utils::ExtractFileName(f.file));
  qb::data::TDatabaseSalvage salvage;
  // On failure the salvage has filled f.error, and the counts stay at -1, so the JSON shows the
  // error without them.
  if (!qb::data::SalvageDatabaseFile(f.file, blank, salvage, f.error)) return;
  f.repaired = true;
  f.savedCopy = salvage.savedCopy;
  f.kept = salvage.keptRows;
  f.dropped = salvage.droppedRows;
  f.droppedParts = salvage.dropped;
}

void RepairHive(TFinding& f) {
  reg::HiveRepair report;
  const auto rc = reg::RepairHive(f.root, &report);
  // Copied before rc is looked at, so a hive that could not be written back still shows what the
  // repair found. Here dropped is the number of entries in the report's list and kept the number
  // of values.
  f.savedCopy = report.savedCopy;
  f.droppedParts = report.dropped;
  f.dropped = static_cast<int>(report.dropped.size());
  f.kept = static_cast<int>(report.values);
  if (rc != 0) {
    f.error = "the hive could not be written back (error " + std::to_string(rc) + ")";
    return;
  }
  f.repaired = true;
}

// Sends a finding to the repair of its store. Each branch reports through f: repaired on success,
// error otherwise.
void Repair(TFinding& f) {
  switch (f.store) {
    case TStore::kDatabase: RepairDatabase(f); break;
    case TStore::kItem:
      // An item is one record, so a damaged one is not salvaged in part: it counts as 0 kept and 1
      // dropped.
      f.kept = 0;
      f.dropped = 1;
      f.droppedParts.push_back("the item: its file is moved aside");
      MoveAside(f);
      break;
    case TStore::kXml: RepairXml(f); break;
    case TStore::kList: RepairList(f); break;
    case TStore::kHive: RepairHive(f); break;
  }
  if (f.repaired) {
    // Only a repaired store is taken off the list of damaged files and logged; a failed one shows
    // up in the command's output alone.
    utils::ClearDamagedFile(f.file);
    qb::suite::MyLogFile().DefaultLogWrite("Repaired " + f.file + " (" + f.problem + "): " + std::to_string(f.kept) +
                                           " kept, " + std::to_string(f.dropped) + " dropped; the original is kept as " +
                                           f.savedCopy);
  }
}

// The repair fields appear only with --repair, and there droppedParts is written even when empty.
// The keys keep the order in which they are set here.
nlohmann::ordered_json ToJson(const TFinding& f, bool repair) {
  nlohmann::ordered_json j;
  j["store"] = StoreName(f.store);
  j["file"] = f.file;
  j["problem"] = f.problem;
  if (repair) {
    j["repaired"] = f.repaired;
    if (!f.savedCopy.empty()) j["savedCopy"] = f.savedCopy;
    if (f.kept >= 0) j["kept"] = f.kept;
    if (f.dropped >= 0) j["dropped"] = f.dropped;
    j["droppedParts"] = f.droppedParts;
    if (!f.error.empty()) j["error"] = f.error;
  }
  return j;
}

int Run(const Args& given) {
  Args args = given;
  // Flags are taken out first; whatever is left in args is then either an unknown option or an
  // unexpected argument, and both are usage errors.
  const bool json = TakeFlag(args, "--json");
  const bool repair = TakeFlag(args, "--repair");
  if (const std::string bad = UnknownOption(args); !bad.empty()) return UsageError(kName, "unknown option " + bad);
  if (!args.empty()) return UsageError(kName, "usage: qbsuite check [--repair] [--json]");

  TLongWork work(kName, json);
  std::vector<TFinding> findings;
  std::set<std::string> seen;
  CheckFolder(qb::suite::GetDataRoot(), seen, findings);
  std::string shared;
  // If the shared folder cannot be found out, shared stays empty and CheckFolder skips it, so the
  // local stores are still checked.
  try {
    shared = qb::data::DataCore().GetSharedDir();
  } catch (...) {
  }
  CheckFolder(shared, seen, findings);
  CheckBatchFolders(qb::suite::GetDataRoot(), seen, findings);
  // The walks end early without a word when stopped. Without this test a partial list would be
  // repaired, or printed as if it were complete.
  if (work.StopRequested()) return work.Stopped("nothing was repaired; run it again to check everything");
  for (const reg::HKey root : {reg::kHKeyLocalMachine, reg::kHKeyCurrentUser,
                               reg::kHKeyClassesRoot}) {
    std::string problem;
    if (reg::CheckHive(root, &problem) == 0) continue;
    TFinding f;
    f.store = TStore::kHive;
    f.root = root;
    f.file = reg::RootKeyName(root);
    f.problem = problem;
    findings.push_back(std::move(f));
  }
  // What the reads above met on their own is listed once, by the check.
  for (const auto& d : utils::DamagedFiles())
    if (seen.insert(Lower(d.fileName)).second) {
      // Only files that no walk visited get here, as the walks put a path into seen even when the
      // file was whole.
      TFinding f;
      f.file = d.fileName;
      f.problem = d.problem;
      findings.push_back(std::move(f));
    }
  // Emptied only now that the loop above has copied its entries into findings.
  utils::ResetDamagedFiles();

  bool failed = false;
  std::int64_t done = 0;
  for (auto& f : findings) {
    // Each repair is whole: a stop lets the current one finish and starts no other.
    if (repair && work.StopRequested())
      return work.Stopped("the stores repaired so far are kept; run it again for the rest");
    if (repair) utils::ReportProgress("Repairing", done++, static_cast<std::int64_t>(findings.size()));
    if (repair) Repair(f);
    // Without --repair nothing is repaired, so one finding is enough for exit code 1. With it the
    // code is 0 only if each finding was repaired: two out of three still gives 1.
    failed = failed || !f.repaired;
  }
  work.Line().Clear();
  if (json) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& f : findings) out.push_back(ToJson(f, repair));
    // The replace handler matters for paths and problems holding bytes that are not UTF-8; by
    // default dump throws on them.
    std::printf("%s\n", out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  } else if (findings.empty()) {
    std::printf("Nothing is damaged.\n");
  } else {
    for (const auto& f : findings) {
      std::printf("damaged %s %s: %s\n", StoreName(f.store), f.file.c_str(), f.problem.c_str());
      if (!repair) continue;
      if (!f.repaired) {
        std::printf("  not repaired: %s\n", f.error.c_str());
        continue;
      }
      for (const auto& d : f.droppedParts) std::printf("  dropped %s\n", d.c_str());
      std::printf("  repaired: %d kept, %d dropped; the original is kept as %s\n", f.kept, f.dropped,
                  f.savedCopy.c_str());
    }
  }
  return failed ? kFailed : kOk;
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Flag(c, "--repair", "keep what reads of each damaged store; the originals are saved as .damaged.N");
  Flag(c, "--json", "print the result as JSON");
  Note(c, kLongWorkNote);
  Example(c, "qbsuite check --repair");
}

Registrar registrar(kName, "check [--repair] [--json]  find (and repair) damaged stores", Run, Define);

}  // namespace
}  // namespace qbsuite
