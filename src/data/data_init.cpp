// The data initialisation every suite application runs at start, and the two
// conversions of older data: the settings files of the oldest versions into
// the databases, and the databases into file storage for version 9 on.
//
// A conversion is recognised by what it leaves behind (a database made from
// its template in this process, or a marker file), so it must leave that only
// when it really converted: a conversion to file storage whose stores failed
// writes no marker for that area and says so in the suite's log; the data
// stays in the database and the next start tries again.
#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>

#include "data/app_db.h"
#include "data/data_core.h"
#include "data/data_items.h"
#include "data/data_utils.h"
#include "data/settings_store.h"
#include "platform/host.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "suite/log_files.h"
#include "suite/my_file.h"
#include "suite/suite_env.h"
#include "utils/damaged_files.h"
#include "utils/files.h"
#include "utils/ini_file.h"
#include "utils/pathnames.h"
#include "utils/progress.h"
#include "utils/strings.h"
#include "utils/system_utils.h"

namespace qb::data {

namespace {

// Old group folders converted at most.
constexpr int kMaxOldGroupFolders = 16;
// An old settings file shorter than this holds nothing worth converting.
constexpr int kMinOldSettingsLines = 51;
constexpr int kMinOldPolicyLines = 11;
// How long a computer waits while another one converts the shared area.
constexpr platform::DWord kSharedConvertWaitMs = 120000;

struct InitState {
  TDataInitLists* lists = nullptr;
  // Stores that failed while a conversion to file storage runs.
  bool watching = false;
  int failedAreas = 0;
  std::vector<std::string> failures;
};

InitState& Init() {
  static InitState state;
  static std::once_flag registered;
  std::call_once(registered, [] {
    platform::OnHostReset([] {
      InitState& s = Init();
      s.lists = nullptr;
      s.watching = false;
      s.failedAreas = 0;
      s.failures.clear();
    });
  });
  return state;
}

bool Usable(const std::string& folder) { return !utils::Trim(folder).empty() && utils::DirExists(folder); }

const char* AreaName(int AArea) { return AArea == kSharedArea ? "shared" : "local"; }

// The whole text of an old file; one that exists but cannot be read fails
// the step rather than passing for empty.
std::string ReadOldFile(const std::string& AFileName) {
  std::string text;
  if (!utils::LoadCheckedTextFile(AFileName, text))
    throw std::runtime_error("cannot read " + AFileName + " whole: " + utils::DamagedFileProblem(AFileName));
  return text;
}

int LineCount(const std::string& AText) {
  utils::TStringList lines;
  lines.SetText(AText);
  return lines.Count();
}

void LogLine(const std::string& AText) {
  try {
    suite::MyLogFile().DefaultLogWrite(AText);
  } catch (...) {
  }
}

// The stores of a conversion run are watched for its span.
class TStoreWatch {
 public:
  TStoreWatch() {
    InitState& s = Init();
    s.watching = true;
    s.failedAreas = 0;
    s.failures.clear();
  }
  ~TStoreWatch() { Init().watching = false; }
  TStoreWatch(const TStoreWatch&) = delete;
  TStoreWatch& operator=(const TStoreWatch&) = delete;
};

class TFlagSpan {
 public:
  TFlagSpan(bool (*AGet)(), void (*ASet)(bool), bool AOn) : set_(ASet), old_(AGet()) { set_(AOn); }
  ~TFlagSpan() { set_(old_); }
  TFlagSpan(const TFlagSpan&) = delete;
  TFlagSpan& operator=(const TFlagSpan&) = delete;

 private:
  void (*set_)(bool);
  bool old_;
};

}  // namespace

TDataInitLists& DataInitLists() {
  static TDataInitLists none;
  TDataInitLists* lists = Init().lists;
  return lists ? *lists : none;
}

void SetDataInitLists(TDataInitLists* ALists) { Init().lists = ALists; }

void NoteStoreFailure(bool AShared, const std::string& AWhat) {
  InitState& s = Init();
  if (!s.watching) return;
  s.failedAreas |= AShared ? kSharedArea : kLocalArea;
  s.failures.push_back(std::string(AShared ? "shared" : "local") + " area: " + AWhat);
}

void TDataCore::AddSharingTrace(const std::string& ALine) {
  if (FItemTracing) FSharingTrace += ALine + "\n";
}

// --- The sequence

void TDataCore::InitializeData(bool ARunConversion) {
  if (ARunConversion) ConvertToVer9();
  // A conversion stopped on request is not followed by the load it prepares.
  if (utils::StopRequested()) return;
  InitializeDataCore();
}

void TDataCore::InitializeDataCore() {
  if (data::DataInitializing()) return;
  SetDataInitializing(true);
  std::string letter;
  auto step = [&](const char* AStatus, const char* ALetter) {
    WriteToStatusEx(AStatus);
    letter = ALetter;
  };
  try {
    step("Initializing Data A", "A");
    EnableKeepConnections(true);
    step("Initializing Data B", "B");
    ReInitSharedAppDB();
    step("Initializing Data C", "C");
    UpdateIsAdministrator();
    step("Initializing Data D", "D");
    ReloadGroups();
    step("Initializing Data E", "E");
    ReloadUsers();
    step("Initializing Data F", "F");
    Settings().LoadAllUserSettings(false);
    step("Initializing Data G", "G");
    if (suite::IsQuillboxAdminApp()) Settings().LoadSettings(itADMData);
    step("Initializing Data H", "G");
    if (!FHasConvertedToVer8) {
      const bool shared = ConvertSharedToDB();
      if (shared) ReInitSharedAppDB();
      const bool local = ConvertToDB();
      if (shared || local) Settings().LoadAllUserSettings(false);
    }
    FSharingTrace = "SharedDir=" + GetSharedDir() + "\nUsername=" + platform::GetUserName() +
                    "\nGroups=" + Groups().GetGroupNames() + "\n";
    FItemTracing = true;
    step("Initializing Data I", "H");
    TDataInitLists& lists = DataInitLists();
    lists.LoadCabinets();
    letter = "H1";
    lists.LoadTemplates();
    letter = "H2";
    lists.LoadNamings();
    letter = "H3";
    lists.LoadCustomListsAndFavorites();
    letter = "H4";
    ReloadScanJobs();
    letter = "H5";
    ReloadOCRJobs();
    letter = "H6";
    lists.LoadConvertJobs();
    letter = "H7";
    FItemTracing = false;
    step("Initializing Data J", "I");
    step("Initializing Data K", "J");
    if (!suite::IsQuillboxApp()) EnableKeepConnections(false);
    EnableKeepConnectionsSharedOnly(COMData().KeepSharedDBCn);
    if (FHasImports) {
      utils::TStringList files;
      utils::ListFiles(files, suite::GetImportDir(), "");
      for (const auto& file : files) utils::DeleteItem(file, false, false, false, false);
    }
    ++FInitReport.InitRuns;
  } catch (const std::exception& e) {
    FInitReport.FailedStep = letter.empty() ? '?' : letter[0];
    FInitReport.FailedReason = "Line " + letter + ": " + e.what();
    if (suite::IsQuillboxApp()) utils::ShowMessageBox("Error in InitializeData: Line " + letter, "Error", 0);
  } catch (...) {
    FInitReport.FailedStep = letter.empty() ? '?' : letter[0];
    FInitReport.FailedReason = "Line " + letter;
    if (suite::IsQuillboxApp()) utils::ShowMessageBox("Error in InitializeData: Line " + letter, "Error", 0);
  }
  FItemTracing = false;
  FHasConvertedToVer8 = true;
  SetDataInitializing(false);
}

// --- Conversion to file storage

namespace {

template <class R>
TOnLoadItems RecordFactory() {
  return ItemFactory<TDataItemOf<R>>();
}

// The item kinds no installed list loads still go to file storage: each is
// loaded once as a plain list, which writes the files the area lacks.
// Cabinets are not written without their list: a plain cabinet has no
// drawers, and advanced cabinets keep theirs in the database.
template <class TFail>
void WriteUnlistedKinds(int AAreas, TFail& AFail) {
  const std::pair<TItemType, TOnLoadItems> kinds[] = {
      {itCabinet, RecordFactory<TRecCabinet>()},       {itTemplate, RecordFactory<TRecTemplate>()},
      {itNaming, RecordFactory<TRecNaming>()},         {itFavorite, RecordFactory<TRecFavorite>()},
      {itConvertJob, RecordFactory<TRecConvertJob>()}, {itCustomList, RecordFactory<TRecCustomList>()},
  };
  for (const auto& [kind, factory] : kinds) {
    if (DataInitLists().HasList(kind)) continue;
    if (kind == itCabinet) {
      for (int area : {kLocalArea, kSharedArea})
        if ((AAreas & area) != 0 && AppDBExists(area == kSharedArea) &&
            !AppDB(area == kSharedArea).GetRecords(itCabinet, -1).empty())
          AFail(area, "cabinets need the cabinet list to convert");
      continue;
    }
    try {
      TDataItems list(kind);
      list.LoadItems(factory);
    } catch (const std::exception& e) {
      for (int area : {kLocalArea, kSharedArea})
        if ((AAreas & area) != 0) AFail(area, std::string(ItemTypeName(kind)) + ": " + e.what());
    }
  }
}

// Loads the areas in database storage, which writes the settings and item
// files of every area without a marker; then marks the areas whose stores
// all succeeded. The converted areas' bits.
int RunVer9Conversion(TDataCore& ACore, int AAreas) {
  if (AAreas == 0) return 0;
  TDataInitReport& report = ACore.InitReport();
  int failed = 0;
  auto fail = [&](int AArea, const std::string& AWhat) {
    failed |= AArea;
    report.Ver9Failures.push_back(std::string(AreaName(AArea)) + " area: " + AWhat);
  };

  const char previousStep = report.FailedStep;
  const std::string previousReason = report.FailedReason;
  report.FailedStep = 0;
  {
    TStoreWatch watch;
    // Fresh lists: only a list's first load writes the files.
    DataInitLists().FreeLists();
    FreeDataCoreLists();
    {
      TFlagSpan files(FileStoreMode, SetFileStoreMode, false);
      TFlagSpan everything(ConvertingToFiles, SetConvertingToFiles, true);
      try {
        ACore.InitializeDataCore();
      } catch (...) {
        report.FailedStep = '?';
      }
      if (report.FailedStep == 0) WriteUnlistedKinds(AAreas, fail);
    }
    InitState& s = Init();
    for (const auto& what : s.failures) report.Ver9Failures.push_back(what);
    failed |= s.failedAreas;
    // Stopped on request: some lists wrote only part of their files (a list
    // may have caught the stop and gone on), so no area is marked and the
    // next run writes what is still missing.
    if (utils::StopRequested())
      for (int area : {kLocalArea, kSharedArea})
        if ((AAreas & area) != 0) fail(area, "stopped on request before every file was written");
    // An area whose database could not be read found nothing to write.
    for (int area : {kLocalArea, kSharedArea}) {
      const bool shared = area == kSharedArea;
      if ((AAreas & area) != 0 && (!AppDBExists(shared) || !AppDB(shared).CanConnect()))
        fail(area, "cannot open " + (AppDBExists(shared) ? AppDB(shared).DBPath() : std::string("its database")));
    }
    DataInitLists().FreeLists();
    FreeDataCoreLists();
  }
  if (report.FailedStep != 0) {
    // Which area the failed step was reading cannot be told apart.
    failed |= AAreas;
    report.Ver9Failures.push_back("initialisation failed at " + report.FailedReason);
  } else {
    report.FailedStep = previousStep;
    report.FailedReason = previousReason;
  }

  int converted = 0;
  for (int area : {kLocalArea, kSharedArea}) {
    if ((AAreas & area) == 0) continue;
    if ((failed & area) == 0) {
      const std::string marker = ACore.GetPathSettingsFile(area == kSharedArea);
      if (!marker.empty() && utils::SaveTextFile(marker, "")) {
        converted |= area;
        LogLine(std::string("Converted the ") + AreaName(area) + " data to file storage");
        continue;
      }
      fail(area, "cannot write the marker " + marker);
    }
    LogLine(std::string("Conversion of the ") + AreaName(area) +
            " data to file storage failed; the data stays in the database and the next start tries again");
  }
  for (const auto& what : report.Ver9Failures) LogLine("Conversion to file storage: " + what);
  return converted;
}

}  // namespace

int TDataCore::GetVer9PendingAreas() {
  if (!FileStoreMode()) return 0;
  int areas = 0;
  if (utils::FileExists(utils::JoinPath(suite::GetDataRoot(), "Application.mdb")) && !utils::FileExists(GetPathSettingsFile(false)))
    areas |= kLocalArea;
  const std::string sharedMarker = GetPathSettingsFile(true);
  if (!sharedMarker.empty() && utils::FileExists(utils::JoinPath(GetSharedDir(), "Application.mdb")) &&
      !utils::FileExists(sharedMarker))
    areas |= kSharedArea;
  return areas;
}

int TDataCore::ConvertToVer9() {
  if (!FileStoreMode()) return 0;
  int converted = 0;
  try {
    const int areas = GetVer9PendingAreas();
    const std::string sharedMarker = GetPathSettingsFile(true);
    FInitReport.Ver9Found |= areas;
    if ((areas & kSharedArea) == 0) {
      converted = RunVer9Conversion(*this, areas);
    } else {
      // Computers on one share convert the shared area one at a time: the
      // marker's lock file is held for the run, and a computer that got it
      // after another one looks for the marker again.
      // The lock file needs its folder, which a database installation lacks.
      utils::ForceDirectories(utils::ExtractFileDir(sharedMarker));
      suite::TMyFile lock;
      lock.SetLockWaitLimit(kSharedConvertWaitMs);
      bool ran = false;
      lock.Update(sharedMarker, [&](utils::TStringList&) {
        ran = true;
        int now = areas;
        if (utils::FileExists(sharedMarker)) {
          now &= ~kSharedArea;
          FInitReport.Ver9Busy |= kSharedArea;
        }
        converted = RunVer9Conversion(*this, now);
        // The lock's holder saves the file afterwards: the empty marker, or
        // nothing at all when the shared area did not convert.
        if ((converted & kSharedArea) == 0 && (now & kSharedArea) != 0) throw std::runtime_error("not converted");
      });
      if (!ran) {
        FInitReport.Ver9Busy |= kSharedArea;
        LogLine("Conversion to file storage: the shared area is being converted by another computer");
        converted = RunVer9Conversion(*this, areas & ~kSharedArea);
      }
    }
  } catch (...) {
  }
  FInitReport.Ver9Converted |= converted;
  return converted;
}

// --- Conversion to database storage

namespace {

// A stored local item of the name (the standard profile a list admits on its
// own is not stored: ID 0).
bool LocalItemExists(const TDataItems& AList, const std::string& AName) {
  for (int i = 0; i < AList.Count(); ++i) {
    const TDataItem* item = AList.Items(i);
    if (!item->Shared() && platform::SameTextI(item->Name(), AName) && item->ID() > 0) return true;
  }
  return false;
}

// Cabinets, templates, namings and favorites of an area (and first the local
// settings), from the step of that letter on; a failure is shown and ends
// the step. The letter of the step that failed, or empty.
std::string ConvertCommonStep(TDataCore& ACore, bool AShared, const std::string& AFrom) {
  std::string letter = "A";
  auto due = [&](const char* ALetter) {
    letter = ALetter;
    if (AFrom > letter) return false;
    // Stopped on request: this step and the ones after it wait for the next run.
    utils::ThrowIfStopped();
    return true;
  };
  try {
    if (due("A") && !AShared) ACore.ConvertToDB_Settings();
    TDataInitLists& lists = DataInitLists();
    if (due("B")) lists.ConvertCabinetsToDB(AShared);
    if (due("C")) lists.ConvertTemplatesToDB(AShared);
    if (due("D")) lists.ConvertNamingsToDB(AShared);
    if (due("E")) lists.ConvertFavoritesToDB(AShared);
    letter = "F";
    return {};
  } catch (const utils::EStopped&) {
    return letter;
  } catch (const std::exception& e) {
    ACore.InitReport().ToDBFailures.push_back(std::string(AShared ? "shared" : "local") + " area, step " + letter +
                                              ": " + e.what());
  } catch (...) {
    ACore.InitReport().ToDBFailures.push_back(std::string(AShared ? "shared" : "local") + " area, step " + letter);
  }
  utils::ShowMessageBox("Error in ConvertToDB at Line: " + letter + " " + (AShared ? "-1" : "0"), "Convert Error", 0);
  return letter;
}

// What a conversion to database storage left undone: one line per part
// ("<part>=<letter to resume at>"), in a file beside the area's database.
// While it exists the next start converts those parts again.
using TPendingParts = std::map<std::string, std::string>;

std::string PendingFile(TAppDB& ADB) { return utils::JoinPath(utils::ExtractFileDir(ADB.DBPath()), "ConvertToDB.txt"); }

// False when the list did not read whole: it is reported and kept.
bool ReadPending(const std::string& AFileName, TPendingParts& parts) {
  std::string text;
  if (!utils::LoadCheckedTextFile(AFileName, text)) return false;
  utils::TStringList lines;
  lines.SetText(text);
  for (int i = 0; i < lines.Count(); ++i)
    if (!lines.Name(i).empty()) parts[lines.Name(i)] = lines.ValueFromIndex(i);
  return true;
}

void WritePending(const std::string& AFileName, const TPendingParts& AParts) {
  if (AParts.empty()) {
    if (utils::FileExists(AFileName)) utils::DeleteItem(AFileName, false, false, true, false);
    return;
  }
  std::string text;
  for (const auto& [part, letter] : AParts) text += part + "=" + letter + "\r\n";
  if (!utils::SaveTextFile(AFileName, text)) LogLine("Conversion to database storage: cannot write " + AFileName);
}

}  // namespace

bool TDataCore::ConvertToDB() {
  TFlagSpan converting(data::ConvertingToDB, SetConvertingToDB, true);
  bool result = false;
  try {
    result = ConvertToDB_Core(false);
  } catch (...) {
    result = false;
  }
  if (result) FInitReport.ConvertedLocalToDB = true;
  return result;
}

bool TDataCore::ConvertSharedToDB() {
  TFlagSpan converting(data::ConvertingToDB, SetConvertingToDB, true);
  bool result = false;
  try {
    result = ConvertToDB_Core(true);
  } catch (...) {
    result = false;
  }
  if (result) FInitReport.ConvertedSharedToDB = true;
  return result;
}

bool TDataCore::ConvertToDB_Core(bool AShared) {
  if (FileStoreMode()) return false;
  TAppDB& db = AppDB(AShared);
  if (!db.CanConnect()) return false;
  // A database made now takes every old file; an older one only the parts an
  // earlier run could not convert.
  const std::string pendingFile = PendingFile(db);
  TPendingParts retry;
  const bool retrying = !db.IsNew();
  if (retrying) {
    if (!utils::FileExists(pendingFile)) return false;
    // Which parts wait is unknown: none is converted, and the list is not
    // written over, until it reads whole again.
    if (!ReadPending(pendingFile, retry)) {
      LogLine("Conversion to database storage: " + pendingFile + " cannot be read whole; nothing is converted");
      return false;
    }
  }
  auto from = [&](const std::string& APart) -> std::string {
    if (!retrying) return "A";
    auto it = retry.find(APart);
    return it == retry.end() ? std::string() : it->second;
  };
  TPendingParts failed;
  const size_t failuresBefore = FInitReport.ToDBFailures.size();
  const std::string shared = GetSharedDir();
  if (AShared && Usable(shared)) {
    try {
      const std::string groupsDir = utils::JoinPath(shared, "Groups");
      utils::TStringList folders;
      utils::ListSubFolders(folders, groupsDir);
      // The order Windows lists them in on its own disks.
      folders.Sort();
      int position = 0;
      for (int i = 0; i < std::min(folders.Count(), kMaxOldGroupFolders); ++i) {
        const std::string folder = utils::JoinPath(groupsDir, folders[i]);
        if (!utils::DirExists(folder)) continue;
        ++position;
        const std::string part = "Groups\\" + folders[i];
        FOldSharedGroupDir = folder;
        if (utils::StopRequested()) {
          // Stopped on request: every part of this folder waits for the next run.
          for (const std::string& p : {part, part + "\\Policy.ini", part + "\\Forms"})
            if (const std::string letter = from(p); !letter.empty()) failed[p] = letter;
          continue;
        }
        if (const std::string letter = from(part); !letter.empty()) {
          const std::string failedAt = ConvertCommonStep(*this, true, letter);
          if (!failedAt.empty()) failed[part] = failedAt;
        }
        if (utils::StopRequested()) {
          for (const std::string& p : {part + "\\Policy.ini", part + "\\Forms"})
            if (!from(p).empty()) failed[p] = "A";
          continue;
        }
        if (!from(part + "\\Policy.ini").empty()) {
          try {
            ConvertToDB_Policy(position, folder);
          } catch (const std::exception& e) {
            FInitReport.ToDBFailures.push_back("policy of " + folder + ": " + e.what());
            failed[part + "\\Policy.ini"] = "A";
          }
        }
        if (i == 0 && !from(part + "\\Forms").empty() && utils::DirExists(utils::JoinPath(folder, "Forms")) &&
            !utils::CopyItem(utils::JoinPath(folder, "Forms"), utils::JoinPath(shared, "Forms"), false, false, false)) {
          FInitReport.ToDBFailures.push_back("cannot copy the forms of " + folder);
          failed[part + "\\Forms"] = "A";
        }
      }
      FInitReport.OldGroupFolders = position;
      FOldSharedGroupDir.clear();
      if (utils::StopRequested()) {
        for (const char* p : {"XLink", "SharedOwner.ini"})
          if (!from(p).empty()) failed[p] = "A";
      } else if (!from("XLink").empty()) {
        const size_t before = FInitReport.ToDBFailures.size();
        ConvertToDB_XLink();
        if (FInitReport.ToDBFailures.size() != before) failed["XLink"] = "A";
      }
      const std::string admins = utils::JoinPath(shared, "Administrators.ini");
      const std::string owners = utils::JoinPath(shared, "SharedOwner.ini");
      if (!utils::StopRequested() && !from("SharedOwner.ini").empty() && !utils::FileExists(admins) &&
          utils::FileExists(owners)) {
        if (utils::CopyItem(owners, admins, false, false, false)) {
          FInitReport.CopiedAdministrators = true;
        } else {
          FInitReport.ToDBFailures.push_back("cannot copy " + owners + " to " + admins);
          failed["SharedOwner.ini"] = "A";
        }
        UpdateIsAdministrator();
      }
    } catch (...) {
      FOldSharedGroupDir.clear();
      throw;
    }
    FOldSharedGroupDir.clear();
  } else if (const std::string letter = from("Files"); !letter.empty()) {
    const std::string failedAt = ConvertCommonStep(*this, AShared, letter);
    if (!failedAt.empty()) failed["Files"] = failedAt;
  }
  WritePending(pendingFile, failed);
  for (size_t i = failuresBefore; i < FInitReport.ToDBFailures.size(); ++i)
    LogLine("Conversion to database storage: " + FInitReport.ToDBFailures[i]);
  if (!failed.empty())
    LogLine("Conversion to database storage: what failed is listed in " + pendingFile +
            " and converted at the next start");
  return true;
}

void TDataCore::ConvertToDB_Settings() {
  ConvertToDB_ScanJobs();
  ConvertToDB_OCRJobs();
  const std::string file = utils::JoinPath(suite::GetDataRoot(), "Settings.ini");
  if (!utils::FileExists(file)) return;
  const std::string text = ReadOldFile(file);
  if (LineCount(text) < kMinOldSettingsLines) return;
  TSettings& settings = Settings();
  TDataUtils& du = DataUtils();
  du.OldTextToCOMData(text, settings.COMData());
  du.OldTextToHUBData(text, settings.HUBData());
  du.OldTextToSAOData(text, settings.SAOData());
  du.OldTextToCVTData(text, settings.CVTData());
  for (TItemType kind : {itCOMData, itHUBData, itSAOData, itCVTData}) settings.SaveSettings(kind);
  FInitReport.OldSettings = true;
}

void TDataCore::ConvertToDB_ScanJobs() {
  utils::TStringList sections;
  std::string contents;
  ConvertToDB_GetOldInfo(utils::JoinPath(suite::GetDataRoot(), "SettingsScan.ini"), sections, contents);
  if (sections.Count() == 0) return;
  TDataUtils& du = DataUtils();
  for (const auto& section : sections) {
    // The profile of an empty text, with what the old file says laid over it.
    TRecScanJob rec;
    du.TextToRecScanJob("", rec, true);
    du.OldTextToRecScanJob(du.GetSectionText(contents, "[" + section + "]", false), rec);
    // The old text holds no name: a profile is known by its section.
    rec.Name = section;
    // Converted by an earlier run that failed further on.
    if (LocalItemExists(ScanJobs(), section)) continue;
    if (ScanJobs().AddScanJob(rec, false)) ++FInitReport.OldScanJobs;
  }
  ScanJobs().LoadScanJobs();
}

void TDataCore::ConvertToDB_OCRJobs() {
  utils::TStringList sections;
  std::string contents;
  ConvertToDB_GetOldInfo(utils::JoinPath(suite::GetDataRoot(), "SettingsOCR.ini"), sections, contents);
  if (sections.Count() == 0) return;
  TDataUtils& du = DataUtils();
  for (const auto& section : sections) {
    if (!platform::SameTextI(section, kStandardProfile)) continue;
    TRecOCRJob rec;
    du.TextToRecOCRJob("", rec, false, true);
    du.OldTextToRecOCRJob(du.GetSectionText(contents, "[" + section + "]", false), rec, false);
    rec.Name = section;
    if (LocalItemExists(OCRJobs(), section)) continue;
    if (OCRJobs().AddOCRJob(rec, false)) ++FInitReport.OldOCRJobs;
  }
  OCRJobs().LoadOCRJobs();
}

void TDataCore::ConvertToDB_Policy(int AGroupID, const std::string& ADir) {
  const std::string file = utils::JoinPath(ADir, "Policy.ini");
  if (!utils::FileExists(file)) return;
  const std::string text = ReadOldFile(file);
  if (LineCount(text) < kMinOldPolicyLines) return;
  TSettings& settings = Settings();
  TDataUtils& du = DataUtils();
  du.OldTextToPOLData(text, settings.POLData());
  settings.SaveGroupPOLData(AGroupID);
  du.OldTextToGroupCOMData(text, settings.COMData());
  settings.SaveGroupCOMData(AGroupID);
  du.OldTextToADMData(text, settings.ADMData());
  settings.SaveSettings(itADMData);
}

void TDataCore::ConvertToDB_XLink() {
  const std::string file = utils::JoinPath(utils::JoinPath(GetSharedDir(), "XLink"), "XLink.xml");
  if (!utils::FileExists(file)) return;
  TDataInitLists& lists = DataInitLists();
  lists.LoadCabinets();
  lists.LoadTemplates();
  std::string text;
  if (!utils::LoadTextFile(file, text)) {
    FInitReport.ToDBFailures.push_back("cannot read " + file);
    return;
  }
  pugi::xml_document doc;
  if (!doc.load_string(text.c_str())) {
    FInitReport.ToDBFailures.push_back("not XML: " + file);
    return;
  }
  const pugi::xml_node root = doc.document_element();
  TADMData& adm = Settings().ADMData();
  adm.HCInBox = root.child("MsgDir").text().as_string();
  adm.HCCabinetID = lists.SharedCabinetID(root.child("Cabinet").text().as_string());
  adm.HCTemplateID = lists.SharedTemplateID(root.child("Template").text().as_string());
  adm.HCDrawerFormatID = root.child("Format").text().as_int(0);
  // Kept: otherwise the converted integration settings last only as long
  // as this process.
  Settings().SaveSettings(itADMData);
  FInitReport.OldXLink = true;
}

void TDataCore::ConvertToDB_GetOldInfo(const std::string& AFileName, utils::TStringList& ASections,
                                       std::string& AContents) {
  if (!utils::FileExists(AFileName)) return;
  AContents = ReadOldFile(AFileName);
  utils::TIniFileEx ini(AFileName);
  ini.ReadSectionsEx(ASections);
  for (const char* skipped : {"<Advanced_Scan>", "<Advanced_OCR>"}) {
    const int index = ASections.IndexOf(skipped);
    if (index >= 0) ASections.Delete(index);
  }
}

}  // namespace qb::data
