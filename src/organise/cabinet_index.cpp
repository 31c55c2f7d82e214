// Cabinet indexes: where a cabinet's index lives, which computer owns it,
// its state, and the start of the indexer.
#include <algorithm>

#include "data/settings_store.h"
#include "organise/cabinets.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "suite/suite_env.h"
#include "suite/suite_windows.h"
#include "utils/datetime.h"
#include "utils/files.h"
#include "utils/ini_file.h"
#include "utils/pathnames.h"
#include "utils/strings.h"
#include "utils/system_utils.h"

namespace qb::organise {

namespace {

constexpr char kOwnerKey[] = "IndexOwner";
constexpr char kOwnerCabPathKey[] = "IndexOwnerCabPath";
constexpr char kNoOwner[] = "-";
// Above this the cabinet names travel through "IndexList.ini".
constexpr std::size_t kMaxIndexerNames = 200;

std::string TwoDigits(int n) { return utils::ZeroPad(n, 2); }

}  // namespace

// --- TCabinet: places

bool TCabinet::HasCustomIndexPath() const {
  return !utils::Trim(FData.IndexCustomPath).empty() && utils::DirExists(FData.IndexCustomPath);
}

std::string TCabinet::IndexPath() const {
  if (HasCustomIndexPath()) return FData.IndexCustomPath;
  // Without an index name the root itself would be taken for the index.
  if (utils::Trim(IndexName()).empty() || FCabs == nullptr) return {};
  const std::string root = IsNetwork() ? FCabs->NetworkIndexRootDir() : FCabs->IndexRootDir();
  return utils::JoinPath(root, IndexName());
}

bool TCabinet::IsValidIndexPath() const {
  if (HasCustomIndexPath()) return true;
  if (FCabs == nullptr || utils::Trim(IndexName()).empty()) return false;
  return IsNetwork() ? FCabs->IsValidNetworkIndexRootDir() : FCabs->IsValidIndexRootDir();
}

std::string TCabinet::IndexInfoFilePath() {
  MoveOldIndexInfoFile();
  const std::string path = IndexPath();
  return path.empty() ? std::string() : utils::JoinPath(path, kIndexInfoFile);
}

std::string TCabinet::OldIndexInfoFilePath() const { return utils::JoinPath(GetPath(), kIndexInfoFile); }

std::string TCabinet::IndexLogFilePath() const {
  const std::string path = IndexPath();
  return path.empty() ? std::string() : utils::JoinPath(path, kIndexLogFile);
}

std::string TCabinet::OldIndexLogFilePath() const { return utils::JoinPath(GetPath(), kIndexLogFile); }

std::string TCabinet::GetIndexSection() const {
  if (FData.TypeID <= 0) return "General";
  std::string section = "VC" + std::to_string(FData.TypeID);
  if (FData.Category.empty()) return section;
  std::string category = FData.Category;
  std::replace(category.begin(), category.end(), ' ', '_');
  return section + "_" + category;
}

// --- TCabinet: ownership

std::string TCabinet::IndexOwner() {
  if (!IsValidIndexPath()) return {};
  const std::string info = IndexInfoFilePath();
  if (info.empty() || !utils::FileExists(info)) return {};
  try {
    const std::string owner = utils::TIniFile(info).ReadString(GetIndexSection(), kOwnerKey, "");
    return owner.empty() ? std::string(kNoOwner) : owner;
  } catch (...) {
    return kNoOwner;
  }
}

bool TCabinet::CanIndex() {
  const std::string owner = IndexOwner();
  if (owner.empty() || owner == kNoOwner) return true;
  return platform::SameTextI(owner, utils::GetLocalComputerName());
}

std::string TCabinet::IndexOwnerCabPath() {
  if (FIndexOwnerCabPathCached) return FIndexOwnerCabPath;
  FIndexOwnerCabPath = FData.Path;
  if (IsValidIndexPath()) {
    const std::string info = IndexInfoFilePath();
    if (!info.empty() && utils::FileExists(info)) {
      try {
        FIndexOwnerCabPath = utils::TIniFile(info).ReadString(GetIndexSection(), kOwnerCabPathKey, FData.Path);
      } catch (...) {
      }
    }
  }
  FIndexOwnerCabPathCached = true;
  return FIndexOwnerCabPath;
}

void TCabinet::RefreshIndexOwnerCabPath() {
  FIndexOwnerCabPathCached = false;
  FIndexOwnerCabPath.clear();
}

void TCabinet::UpdateIndexInfoFile(bool ASkipCabPath) {
  try {
    if (!IsValidIndexPath()) return;
    const std::string folder = IndexPath();
    if (folder.empty()) return;
    if (!utils::DirExists(folder)) utils::ForceDirectories(folder);
    if (!utils::DirExists(folder)) return;
    utils::TIniFileEx ini(IndexInfoFilePath());
    std::lock_guard lock(ini);
    ini.WriteStringEx(GetIndexSection(), kOwnerKey, utils::GetLocalComputerName());
    if (!ASkipCabPath) ini.WriteStringEx(GetIndexSection(), kOwnerCabPathKey, FData.Path);
  } catch (...) {
  }
}

void TCabinet::MoveOldIndexInfoFile() {
  if (FMovedOld) return;
  FMovedOld = true;
  try {
    if (!IsValidIndexPath()) return;
    const std::string folder = IndexPath();
    if (folder.empty() || !utils::DirExists(folder)) return;
    const std::string now = utils::JoinPath(folder, kIndexInfoFile);
    const std::string old = OldIndexInfoFilePath();
    if (utils::FileExists(now) || !utils::FileExists(old)) return;
    if (platform::CopyFile(old, now, true)) utils::UnhideFile(now);
  } catch (...) {
  }
}

// --- TCabinet: state

std::string TCabinet::LastIndexed() const {
  if (!IsValidIndexPath()) return {};
  const std::string log = IndexLogFilePath();
  if (log.empty() || !utils::FileExists(log)) return {};
  return utils::DateTimeToText(utils::GetFileDate(log), true);
}

bool TCabinet::IndexIsBusy() const {
  const std::string path = IndexPath();
  return !path.empty() && utils::FileExists(utils::JoinPath(path, kIndexBusyFile));
}

bool TCabinet::HasIndex() const {
  if (!IsValidIndexPath()) return false;
  const std::string log = IndexLogFilePath();
  return !log.empty() && utils::FileExists(log);
}

bool TCabinet::HasValidIndex() const {
  try {
    if (!HasIndex() || IndexIsBusy()) return false;
    std::string text;
    if (!utils::LoadTextFile(IndexLogFilePath(), text)) return false;
    return text.find(kIndexCompleted) != std::string::npos;
  } catch (...) {
    return false;
  }
}

std::string TCabinet::PathsToIndexAsText() const {
  utils::TStringList folders;
  if (IsAdvanced()) {
    const std::string category = platform::LowerCase(utils::Trim(FData.Category));
    for (const TRecDrawer& drawer : FData.Drawers) {
      if (drawer.Path.empty()) continue;
      if (!category.empty()) {
        bool inCategory = false;
        for (const std::string& entry : utils::FromDelimitedText(drawer.Categories, ',', '"', true))
          if (platform::LowerCase(utils::Trim(entry)) == category) inCategory = true;
        if (!inCategory) continue;
      }
      folders.Add(drawer.Path);
    }
  } else {
    folders.Add(GetPath());
  }
  return utils::Trim(folders.Text());
}

// --- TCabinet: deleting

void TCabinet::DeleteIndexDir() {
  try {
    const std::string folder = IndexPath();
    bool safe = !utils::Trim(folder).empty() && utils::DirExists(folder);
    // Never a drive, an index root or a folder above one, nor a folder that
    // holds a cabinet's documents: a custom index folder that lies in a
    // cabinet folder may be one of its drawers.
    const bool custom = HasCustomIndexPath();
    if (safe && utils::RemoveBackslash(folder).find('\\') == std::string::npos) safe = false;
    if (safe && FCabs != nullptr) {
      if (utils::PathsOverlap(folder, FCabs->IndexRootDir(), true, false) ||
          utils::PathsOverlap(folder, FCabs->NetworkIndexRootDir(), true, false))
        safe = false;
      for (int i = 0; safe && i < FCabs->Count(); ++i)
        if (const TCabinet* cab = FCabs->Get_Item(i))
          if (utils::PathsOverlap(folder, cab->GetPath(), true, custom)) safe = false;
    }
    if (safe && utils::PathsOverlap(folder, GetPath(), true, custom)) safe = false;
    if (safe) utils::DeleteItem(folder, false, false, true, false);
  } catch (...) {
  }
  DeleteOldIndexFiles();
}

void TCabinet::DeleteOldIndexFiles() {
  try {
    const std::string folder = GetPath();
    const std::string log = utils::JoinPath(folder, kIndexLogFile);
    if (utils::FileExists(log)) utils::RemoveItem(log, true);
    utils::TStringList files;
    utils::ListFiles(files, folder, ".ix");
    for (const std::string& file : files) utils::RemoveItem(file, true);
  } catch (...) {
  }
}

// --- TCabinets: index roots

std::string TCabinets::IndexRootDir() {
  data::TCOMData& settings = data::COMData();
  std::string root = utils::Trim(settings.IndexRootPath);
  if (root.empty()) {
    root = suite::GetIndexesDir();
    settings.IndexRootPath = root;
  }
  return root;
}

bool TCabinets::IsValidIndexRootDir() {
  const std::string root = IndexRootDir();
  if (!FIndexRootDirKnown || !platform::SameTextI(root, FLastIndexRootDir)) {
    FLastIndexRootDir = root;
    FIsValidIndexRootDir = !root.empty() && utils::DirExists(root);
    FIndexRootDirKnown = true;
  }
  return FIsValidIndexRootDir;
}

std::string TCabinets::NetworkIndexRootDir() {
  data::TCOMData& settings = data::COMData();
  std::string root = utils::Trim(settings.IndexNetworkRootPath);
  if (root.empty()) {
    root = IndexRootDir();
    settings.IndexNetworkRootPath = root;
  }
  return root;
}

bool TCabinets::IsValidNetworkIndexRootDir() {
  const std::string root = NetworkIndexRootDir();
  if (!FNetworkIndexRootDirKnown || !platform::SameTextI(root, FLastNetworkIndexRootDir)) {
    FLastNetworkIndexRootDir = root;
    FIsValidNetworkIndexRootDir = !root.empty() && utils::DirExists(root);
    FNetworkIndexRootDirKnown = true;
  }
  return FIsValidNetworkIndexRootDir;
}

// --- TCabinets: index names and the indexer

std::string TCabinets::CreateDefaultIndexName() const {
  for (;;) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    const platform::TDateTime now = platform::Now();
    utils::DecodeDate(now, &year, &month, &day);
    utils::DecodeTime(now, &hour, &minute, &second, &millisecond);
    const long long ofDay = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    const std::string name = "IDX" + TwoDigits(year - 2000) + TwoDigits(month) + TwoDigits(day) + std::to_string(ofDay);
    if (IsValidDefaultIndexName(name)) return name;
    // Taken: the clock gives the next one.
    platform::Sleep(1);
  }
}

bool TCabinets::IsValidDefaultIndexName(std::string_view AName) const {
  for (const TCabinet* cab : AllCabinets(true))
    if (platform::SameTextI(cab->IndexName(), AName)) return false;
  return true;
}

bool TCabinets::LaunchIndexer(const utils::TStringList& AIndexList, bool AFullIndex) {
  if (AIndexList.Empty()) return false;
  const std::string mode = AFullIndex ? "0" : "1";
  std::string names = utils::ToDelimitedText(AIndexList.Strings(), ',', '*', false);
  const std::string listFile = suite::GetIndexListFile();
  // A name with a double quote, or a list ending in a backslash, would end
  // the quoted argument early and could smuggle in switches: such lists go
  // through the file as well.
  const bool unsafe = names.find('"') != std::string::npos || names.back() == '\\';
  if (platform::Utf16Length(listFile + names) > kMaxIndexerNames || unsafe) {
    suite::WriteIndexListFile(listFile, names, mode);
    names = "-INI";
  }
  const std::string parameters = "-CABS \"" + names + "\" " + mode;
  suite::SendDebugText("INDEXER: " + parameters);
  FCabIndexer.FileName = suite::GetSiftwellExe();
  FCabIndexer.Parameters = parameters;
  FCabIndexer.Launch();
  return true;
}

bool TCabinets::RunAutoIndexer(bool AFullIndex) {
  utils::TStringList names;
  for (const TCabinet* cab : AllCabinets(false))
    if (cab->Data().AutoIndex) names.Add(cab->Name());
  return LaunchIndexer(names, AFullIndex);
}

void TCabinets::SendPathToIndexer(std::string_view ACabName, const std::string& APath) {
  try {
    if (data::POLData().DenyDtSearch || data::COMData().IndexAutoDisabled) return;
    const std::string indexer = suite::GetSiftwellExe();
    if (!utils::FileExists(indexer)) return;
    TCabinet* cab = Get_Item(ACabName);
    if (cab == nullptr || !cab->HasIndex() || !cab->CanIndex()) return;
    std::string parameters;
    if (utils::FileExists(APath))
      parameters = "-FILE \"" + APath + "\" \"" + cab->IndexPath() + "\"";
    else if (utils::DirExists(APath))
      parameters = "-FOLDER \"" + utils::AddBackslash(APath) + "\" \"" + cab->IndexPath() + "\"";
    else
      return;
    // Indexing on request is a favour: the cabinet's next full index catches up.
    static_cast<void>(platform::ShellExecute(0, "", indexer, parameters, "", platform::win::kSwShowNormal));
  } catch (...) {
  }
}

void TCabinets::DeleteAllIndexDirs() {
  for (TCabinet* cab : AllCabinets(false)) cab->DeleteIndexDir();
}

}  // namespace qb::organise
