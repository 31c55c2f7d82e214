/*
 * Answers where the shared folder is, whether sharing works and who administers it, and handles
 * update notices, backups and local copies of the shared data. The start-up questions first
 * compare a stamp of the configuration file with the one last seen; a difference clears the held
 * answers, and each is worked out again when next asked for. The answers build on one another:
 * sharing-disabled asks for the folder and its test write, and the administrator test asks for
 * sharing-disabled. Process-wide flags and the single core live in one State, which a host reset
 * returns to its defaults. Much of the file and database work swallows exceptions, so a failure
 * there shows as an empty result or as nothing done.
 */
#include "data/data_core.h"

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <sstream>

#include "data/app_db.h"
#include "data/config_writes.h"
#include "data/pg_connection.h"
#include "data/settings_store.h"
#include "data/user_db.h"
#include "data/write_failures.h"
#include "platform/durable_file.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "suite/outlook.h"
#include "suite/products.h"
#include "suite/suite_env.h"
#include "utils/damaged_files.h"
#include "utils/datetime.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/progress.h"
#include "utils/string_list.h"
#include "utils/strings.h"
#include "utils/system_utils.h"

namespace qb::data {

namespace {

// Nothing in groups is owned: whoever installs a link must keep it alive until it is replaced or
// the host is reset.
struct State {
  std::unique_ptr<TDataCore> core;
  TGroupsLink* groups = nullptr;
  bool fileStoreMode = false;
  bool dataInitializing = false;
  bool convertingToDB = false;
  bool convertingToFiles = false;
};

State& Current() {
  static State state;
  static std::once_flag registered;
  // The reset hook is registered once, at the first use of the state. It calls Current() again
  // when it runs, which is fine because the registration is finished by then.
  std::call_once(registered, [] {
    platform::OnHostReset([] {
      State& s = Current();
      // The database layer's link points at the core, so it is taken away before the core is
      // destroyed; the other order would leave it pointing at a dead object for a while.
      if (s.core) SetDataCoreLink(nullptr);
      s.core.reset();
      s.groups = nullptr;
      s.fileStoreMode = false;
      s.dataInitializing = false;
      s.convertingToDB = false;
      s.convertingToFiles = false;
    });
  });
  return state;
}

constexpr char kRecycleBinFolder[] = "::{645FF040-5081-101B-9F08-00AA002F954E}";
constexpr int kBackupTries = 10;
constexpr platform::DWord kBackupPauseMs = 250;
constexpr int kBackupsKept = 4;
constexpr platform::DWord kAdministratorsRetryMs = 1000;
// Notices racing for one name on several computers: give up after this many names.
constexpr int kNoticeNameTries = 100;

bool Blank(const std::string& text) { return utils::Trim(text).empty(); }

// The shared folder when it names an existing folder.
bool Usable(const std::string& folder) { return !Blank(folder) && utils::DirExists(folder); }

std::string LocalTime(const char* pattern) {
  return utils::FormatDateTime(pattern, platform::Now(), platform::EnglishUsFormatSettings());
}

bool UserListed(const utils::TStringList& lines, const std::string& user) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return platform::SameTextI(utils::Trim(line), user); });
}

// One empty element with its three attributes, on one line.
std::string NoticeXml() {
  // Building the element through pugixml escapes characters such as & or < in a computer or user
  // name, so that GetTransactionUpdateMessages can parse the text back.
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("QBUpdate");
  node.append_attribute("Computer") = utils::GetLocalComputerName().c_str();
  node.append_attribute("Username") = utils::GetLoginUserName().c_str();
  node.append_attribute("Application") = utils::ExtractFileName(platform::ExePath()).c_str();
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str() + "\r\n";
}

// Why the server cannot be used from here, or "" when it can.
std::string ServerUnreachable(const std::string& AServer) {
  // The test is a real connection, opened and closed again, so it can take as long as a connection
  // attempt takes. GetSharedDisabled holds the outcome for that reason, and the exception's text
  // becomes the reason shown by SharedServerError.
  try {
    TPGConnection cn;
    cn.Params() = cn.FileParams(AServer);
    cn.Open();
    cn.Close();
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

// A copy of the whole database as it stood at one moment, while other
// processes and computers may go on writing it. A server's is written as a
// database file of the share's format.
bool CopyDatabase(const std::string& ASource, const std::string& ATarget, bool AServer) {
  // Any failure gives false and may leave a partial target behind; the caller removes it before
  // trying again. ASource is a connection string when AServer is set and a file path otherwise.
  try {
    std::unique_ptr<TDBConnection> cn = AServer ? std::make_unique<TPGConnection>() : CreateDBConnection();
    cn->SetLoginPrompt(false);
    cn->Params() = cn->FileParams(ASource);
    cn->Open();
    cn->BackupTo(ATarget);
    cn->Close();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

namespace {

// The questions' watch of each data core, kept beside the class.
struct TQuestionWatch {
  // A flag of its own is needed because an empty shared folder is a valid configured value and
  // cannot stand for "not read yet".
  bool sharedDirKnown = false;  // the core's held shared folder is the configuration's value
  std::uint64_t writes = 0;     // ConfigWrites() at the last look
  std::int64_t lookedAt = -1;   // steady clock, ns; -1: never
};
std::mutex g_watchMutex;
std::map<const TDataCore*, TQuestionWatch> g_watches;

// The first question of a core creates its entry with lookedAt at -1, which forces a look at the
// file. The lock covers only the lookup in the map; the fields behind the returned reference are
// read and written without it.
TQuestionWatch& WatchOf(const TDataCore* core) {
  std::lock_guard lock(g_watchMutex);
  return g_watches[core];  // a map's elements stay where they are
}

// The start-up questions come in bursts; one look at the file serves a
// burst, while a write of this process is seen at once.
bool KeyFileChangedForQuestion(TDataCore& core, TQuestionWatch& watch) {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  const std::uint64_t writes = ConfigWrites();
  // With a recheck time of 2 ms the limit is 2,000,000 ns: after a look at 10.0 ms a question at
  // 11.5 ms is answered false without touching the file, and one at 12.0 ms looks again. A changed
  // write count skips the wait. False therefore means "nothing new noticed", not that the file is
  // surely unchanged.
  if (watch.lookedAt >= 0 && writes == watch.writes &&
      now - watch.lookedAt < std::int64_t{kConfigRecheckMs} * 1000000)
    return false;
  watch.writes = writes;
  watch.lookedAt = now;
  return core.HasKeyFileChanged();
}

}  // namespace

// --- Creation

TDataCore::TDataCore()
    : FConfig(std::make_unique<TConfigFile>()),
      FQuillbox(std::make_unique<TAppCore>(TAppType::appQuillbox)),
      FMorphant(std::make_unique<TAppCore>(TAppType::appMorphant)) {
  FKeyFileName = suite::GetCommonConfigFileName();
  // The stamp of this moment is the baseline, so a change counts only from the construction on.
  FLastKeyFileDate = KeyFileStamp();
}

TDataCore::~TDataCore() {
  // The watches are keyed by address. Without this removal a later core built at the same address
  // would take over the old one's look time and sharedDirKnown, and could answer with a folder it
  // never read.
  std::lock_guard lock(g_watchMutex);
  g_watches.erase(this);
}

TAppCore& TDataCore::GetApp(TAppType AAppType) {
  return AAppType == TAppType::appMorphant ? *FMorphant : *FQuillbox;
}

// --- Configuration watch

TDataCore::TKeyFileStamp TDataCore::KeyFileStamp() const {
  TKeyFileStamp stamp;
  platform::FileInformation info;
  // A missing file, or a folder of that name, leaves the default stamp. Two such stamps are equal,
  // so a file that stays away is no change, while one that appears or goes is.
  if (platform::GetFileInformation(FKeyFileName, &info) && (info.data.attributes & platform::fa::kDirectory) == 0) {
    stamp.Exists = true;
    stamp.LastWrite = info.data.lastWriteTime;
    stamp.Size = info.data.fileSize;
    stamp.FileIndex = info.fileIndex;
    stamp.Volume = info.volumeSerialNumber;
  }
  return stamp;
}

// Empty text means "not known" for the two held answers, which otherwise are "1" or "0". The
// server's error text is left alone here; GetSharedDisabled clears it when it works its answer out
// again.
void TDataCore::ResetSharedDirInfo() {
  FSharedDirEx.clear();
  WatchOf(this).sharedDirKnown = false;
  FSharedDisabledEx.clear();
  FCanAccessSharedDirEx.clear();
  FIsAdministratorKnown = false;
}

bool TDataCore::HasKeyFileChanged() {
  // Not the two-second file date: a rewrite within the same second is seen,
  // and within the same clock tick too when the file was replaced or its
  // size changed.
  const TKeyFileStamp now = KeyFileStamp();
  if (now == FLastKeyFileDate) return false;
  // The new stamp is stored at once, so one change is reported to one caller only. The others
  // learn of it through the answers cleared here, which is why they must test for an empty answer
  // as well as for a change.
  FLastKeyFileDate = now;
  ResetSharedDirInfo();
  return true;
}

// --- Shared folder

std::string TDataCore::GetSharedDir() {
  // In the administration tool an existing administration folder takes the place of the configured
  // one, and the configuration watch is not consulted at all on this path.
  if (suite::IsQuillboxAdminApp() && HasAdminDir()) return GetAdminDir();
  // The configuration's value is held until the configuration file changes.
  TQuestionWatch& watch = WatchOf(this);
  // This has to run before sharedDirKnown is tested: a change found here clears that flag in the
  // same watch entry.
  const bool changed = KeyFileChangedForQuestion(*this, watch);
  if (!changed && watch.sharedDirKnown) return FSharedDirEx;
  FSharedDirEx = FConfig->SharedDir();
  watch.sharedDirKnown = true;
  return FSharedDirEx;
}

void TDataCore::SetSharedDir(const std::string& AValue) {
  FConfig->SetSharedDir(AValue);
  // The value is held as given, so the next question need not read it back. Once a look finds the
  // file's stamp changed, it is read from the configuration again.
  FSharedDirEx = AValue;
  WatchOf(this).sharedDirKnown = true;
}

bool TDataCore::GetSharedDisabled() {
  if (suite::IsMorphantApp() || suite::IsMorphantAgentApp()) return true;
  if (suite::IsQuillboxAdminApp()) return false;
  const bool changed = KeyFileChangedForQuestion(*this, WatchOf(this));
  // Another question may already have taken in the change, and then changed is false here; the
  // emptied answer still forces the work. The tests run from cheap to dear, and the first one that
  // disables sharing ends them. With the switch off and a folder that refuses the test write, the
  // answer is "1", the server is not contacted and its error text stays empty.
  if (changed || FSharedDisabledEx.empty()) {
    bool disabled = FConfig->SharedDisabled();
    // Having no shared folder configured does not disable sharing by itself; only a configured
    // folder that cannot be written does.
    if (!disabled && !GetSharedDir().empty()) disabled = !GetCanAccessSharedDir();
    FSharedServerError.clear();
    if (!disabled && !GetSharedServer().empty()) {
      // A computer that cannot reach the chosen server works alone.
      FSharedServerError = ServerUnreachable(GetSharedServer());
      disabled = !FSharedServerError.empty();
    }
    FSharedDisabledEx = disabled ? "1" : "0";
  }
  return FSharedDisabledEx == "1";
}

std::string TDataCore::GetSharedServer() { return utils::Trim(FConfig->SharedDatabase()); }

void TDataCore::SetSharedServer(const std::string& AValue) {
  const std::string value = utils::Trim(AValue);
  if (!value.empty()) {
    // Both checks come before anything is stored, so a refused string leaves the earlier server
    // and the held answers as they were.
    if (PGConnStrHasPassword(value))
      throw std::invalid_argument(
          "the connection string holds a password; keep passwords in ~/.pgpass, PGPASSFILE or a service file");
    std::string reason;
    if (!PGConnStrValid(value, &reason)) throw std::invalid_argument(reason);
  }
  FConfig->SetSharedDatabase(value);
  // Forgetting the answer makes the next GetSharedDisabled test the new server instead of
  // repeating the verdict on the old one.
  FSharedDisabledEx.clear();
  FSharedServerError.clear();
}

std::string TDataCore::SharedServerError() {
  // Called for its effect: it refreshes the error text when the held answer is out of date.
  GetSharedDisabled();
  return FSharedServerError;
}

void TDataCore::SetSharedDisabled(bool AValue) {
  // The answer is held as given, without a test of the folder or the server. Those tests come back
  // when the held answer is next cleared.
  FSharedDisabledEx = AValue ? "1" : "0";
  FConfig->SetSharedDisabled(AValue);
}

bool TDataCore::GetCanAccessSharedDir() {
  const bool changed = KeyFileChangedForQuestion(*this, WatchOf(this));
  if (changed || FCanAccessSharedDirEx.empty()) {
    const std::string dir = GetSharedDir();
    const bool writable = !Blank(dir) && utils::CanWriteToFolder(dir);
    FCanAccessSharedDirEx = writable ? "1" : "0";
    // A share whose disk is full says so (a share closed to this user is
    // simply out of reach, as before).
    if (!writable && !Blank(dir)) {
      // The code belongs to the test write above, so no call that can set the last error may be
      // put between the two.
      const platform::DWord code = platform::GetLastError();
      if (code == static_cast<platform::DWord>(platform::win::kErrorDiskFull) ||
          code == static_cast<platform::DWord>(platform::win::kErrorHandleDiskFull))
        NoteWriteFailure("cannot write into the shared folder " + dir, code);
    }
  }
  return FCanAccessSharedDirEx == "1";
}

std::string TDataCore::SharedSubDir(const char* AName) {
  const std::string shared = GetSharedDir();
  return Usable(shared) ? utils::JoinPath(shared, AName) : std::string();
}

std::string TDataCore::SharedDirSettings() { return SharedSubDir("Settings"); }
std::string TDataCore::SharedDirTransactions() { return SharedSubDir("Transactions"); }
std::string TDataCore::SharedDirSeparators() { return SharedSubDir("Separators"); }
std::string TDataCore::SharedDirIndexes() { return SharedSubDir("Indexes"); }
std::string TDataCore::SharedDirRecycleBin() { return SharedSubDir("Recycle Bin"); }

// --- Administration folder and administrators

std::string TDataCore::GetAdminDir() {
  // A folder set in this process counts only while it exists. Otherwise the first line of the file
  // is returned as it stands, without a check that the folder exists; HasAdminDir adds that check.
  if (!FAdminDirEx.empty() && utils::DirExists(FAdminDirEx)) return FAdminDirEx;
  const std::string file = suite::GetAdminIniFile();
  if (!utils::FileExists(file)) return {};
  std::string text;
  utils::LoadTextFile(file, text);
  utils::TStringList lines;
  lines.SetText(text);
  return lines.Empty() ? std::string() : lines[0];
}

void TDataCore::SetAdminDir(const std::string& AValue) {
  // A folder that does not exist is replaced by empty text both in memory and in the file, so a
  // mistyped path also wipes the earlier setting.
  const std::string value = utils::DirExists(AValue) ? AValue : std::string();
  FAdminDirEx = value;
  utils::SaveTextFile(suite::GetAdminIniFile(), value);
}

bool TDataCore::HasAdminDir() {
  const std::string dir = GetAdminDir();
  return !dir.empty() && utils::DirExists(dir);
}

std::string TDataCore::GetPathAdministratorsFile() {
  const std::string shared = GetSharedDir();
  return Usable(shared) ? utils::JoinPath(shared, "Administrators.ini") : std::string();
}

std::string TDataCore::GetAdministrators() {
  const std::string file = GetPathAdministratorsFile();
  std::string text;
  if (file.empty() || !utils::LoadCheckedTextFile(file, text)) return {};
  utils::TStringList lines;
  lines.SetText(text);
  utils::TStringList names;
  for (const auto& line : lines) names.Add(utils::Trim(line));
  return names.CommaText();
}

// Disabled sharing, no usable shared folder and a list that did not read whole all give "no
// administrator". The outcome is held either way, so a later edit of the list is not seen until
// the configuration changes or this is called again.
bool TDataCore::UpdateIsAdministrator() {
  bool result = false;
  if (!GetSharedDisabled()) {
    const std::string file = GetPathAdministratorsFile();
    std::string text;
    if (!file.empty() && utils::LoadCheckedTextFile(file, text)) {
      utils::TStringList lines;
      lines.SetText(text);
      result = UserListed(lines, utils::GetLoginUserName());
    }
  }
  FIsAdministrator = result;
  FIsAdministratorKnown = true;
  return result;
}

bool TDataCore::IsAdministrator() {
  // The result is not needed: a change clears FIsAdministratorKnown through ResetSharedDirInfo,
  // and the next line acts on that.
  KeyFileChangedForQuestion(*this, WatchOf(this));
  if (!FIsAdministratorKnown) UpdateIsAdministrator();
  return FIsAdministrator;
}

void TDataCore::BecomeAdministrator() {
  const std::string file = GetPathAdministratorsFile();
  if (file.empty() || !Usable(GetSharedDir())) return;
  utils::TStringList lines;
  std::string text;
  // A list that did not read whole is reported and kept: saving it with this
  // user alone would drop every other administrator.
  if (!utils::LoadCheckedTextFile(file, text)) {
    UpdateIsAdministrator();
    return;
  }
  lines.SetText(text);
  const std::string user = utils::GetLoginUserName();
  if (!UserListed(lines, user)) lines.Add(user);
  // The list lies on a share and may be held by another computer for a moment, so a failed save is
  // tried once more after a second.
  if (!utils::SaveTextFile(file, lines.Text())) {
    platform::Sleep(kAdministratorsRetryMs);
    utils::SaveTextFile(file, lines.Text());
  }
  // The file is read back rather than the right assumed, so the held answer follows what the list
  // really says after the save.
  UpdateIsAdministrator();
}

// --- Update notices and transactions

bool TDataCore::GetIsTransactionComputer(const std::string& ANamesAsCommaText) {
  utils::TStringList names;
  names.SetCommaText(ANamesAsCommaText);
  const std::string computer = utils::GetLocalComputerName();
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return platform::SameTextI(utils::Trim(name), computer); });
}

std::string TDataCore::PostTransactionUpdateMessage(const std::string& APath) {
  PostUpdateNoticeFile(APath);
  return {};
}

std::string TDataCore::PostUpdateNoticeFile(const std::string& APath) {
  try {
    std::string folder = APath;
    if (folder.empty()) {
      const std::string shared = GetSharedDir();
      if (Usable(shared)) folder = utils::JoinPath(shared, "Transactions\\Local");
    }
    if (folder.empty() || !utils::DirExists(folder)) return {};
    char name[64];
    // Posted on 5 March 2024 at 14:07:09.123 the name is UPDATE-20240305-140709123-001.txt. The
    // fixed width of its parts makes sorting by name the same as sorting by time, which
    // GetTransactionUpdateMessages relies on.
    std::snprintf(name, sizeof name, "UPDATE-%s-%.3d.txt", LocalTime("yyyymmdd-hhnnsszzz").c_str(), 1);
    const std::string base = utils::JoinPath(folder, name);
    const std::string xml = NoticeXml();
    // The file is made exclusively: a computer that picked the same free
    // name at the same moment makes this one move on to the next name
    // instead of overwriting its notice.
    for (int attempt = 0; attempt < kNoticeNameTries; ++attempt) {
      const std::string path = utils::GetUniqueFileName(base, "");
      if (utils::CreateNewFile(path, xml)) return path;
      // Only a name taken in the meantime is worth another round. Any other error would meet the
      // next name too, so it is noted and the loop ends, with an empty result.
      if (platform::GetLastError() != static_cast<platform::DWord>(platform::win::kErrorFileExists)) {
        NoteWriteFailure("cannot write " + path, platform::GetLastError());
        break;
      }
    }
  } catch (...) {
  }
  return {};
}

std::vector<TUpdateNotice> TDataCore::GetTransactionUpdateMessages() {
  std::vector<TUpdateNotice> result;
  const std::string transactions = SharedDirTransactions();
  if (transactions.empty()) return result;
  const std::string folder = utils::JoinPath(transactions, "Local");
  utils::TStringList names;
  utils::ListFileNames(names, folder, "UPDATE-", ".txt");
  names.Sort();
  for (const auto& name : names) {
    std::string bytes;
    // A notice that cannot be read, is not XML or has another root element is passed over, so one
    // bad file does not hide the rest. A missing attribute comes out as empty text.
    if (!utils::LoadFileBytes(utils::JoinPath(folder, name), bytes)) continue;
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size())) continue;
    pugi::xml_node node = doc.child("QBUpdate");
    if (!node) continue;
    result.push_back({name, node.attribute("Computer").as_string(), node.attribute("Username").as_string(),
                      node.attribute("Application").as_string()});
  }
  return result;
}

void TDataCore::ClearTransactionsFolders() {
  // Every file, in sub-folders too (the notices live in "Local"); the
  // folders themselves stay, so that notices can be posted again at once.
  auto clear = [](const std::string& folder) {
    if (folder.empty() || !utils::DirExists(folder)) return;
    utils::TStringList files;
    utils::ListFilesRecursive(files, folder, "");
    for (const auto& file : files) {
      // Each file has its own guard, so one that cannot be deleted does not keep the others from
      // being cleared.
      try {
        utils::DeleteItem(file, false, false, true, false);
      } catch (...) {
      }
    }
  };
  try {
    clear(utils::JoinPath(suite::GetDataRoot(), "Transactions"));
    clear(SharedDirTransactions());
  } catch (...) {
  }
}

// --- Recycle bin, forms, captions

std::string TDataCore::GetRecyclePath() {
  // The single dot stands for "no recycle bin". RecycleBinEnabled treats it and an empty path
  // alike, so callers should ask there before using this as a folder.
  if (POLData().DenyRecycleBin) return ".";
  return utils::Trim(COMData().RecyclePath);
}

bool TDataCore::RecycleBinEnabled() {
  const std::string path = GetRecyclePath();
  return !path.empty() && path != ".";
}

void TDataCore::OpenRecycleBin() {
  try {
    // The person who asked sees whether a window opened.
    static_cast<void>(platform::ShellExecute(0, "Open", "explorer.exe", std::string("/N,") + kRecycleBinFolder, "",
                                             platform::win::kSwShowNormal));
  } catch (...) {
  }
}

std::string TDataCore::GetFormsFolder(bool AIsAdmin) {
  if (AIsAdmin) return SharedSubDir("Forms");
  // This is the local copy that CopySharedFolder fills, not the share: suite::GetSharedDir() names
  // a folder on this computer, while the member GetSharedDir() gives the configured one.
  return utils::JoinPath(suite::GetSharedDir(), "Forms");
}

std::string TDataCore::OpenInCaption() { return "Open In " + FQuillbox->Branding().ShortName(); }

void TDataCore::WriteToStatusEx(const std::string& AStr) {
  if (FWriteToSplash) FWriteToSplash(AStr);
}

// --- Storage

std::string TDataCore::GetPathSettingsFile(bool AShared) {
  if (!AShared) return utils::JoinPath(suite::GetSettingsDir(), "Settings.txt");
  if (GetSharedDisabled() || !Usable(GetSharedDir())) return {};
  return utils::JoinPath(SharedDirSettings(), "Settings.txt");
}

bool TDataCore::IsVer9() {
  // One of the two applications at version 9 is enough, since InitDataCoreUnit picks a single
  // storage mode for both.
  return VersionMajor(FQuillbox->GetVersion()) >= 9 || VersionMajor(FMorphant->GetVersion()) >= 9;
}

// --- Shared database

void TDataCore::UpdateCachedDB() {
  try {
    AppDB(true).UpdateCachedDB();
  } catch (...) {
  }
}

std::string TDataCore::BackupSharedDB() {
  std::string target;
  try {
    const std::string shared = GetSharedDir();
    if (!Usable(shared)) return {};
    const std::string folder = utils::JoinPath(shared, "Backups");
    utils::ForceDirectories(folder);
    const std::string source = utils::JoinPath(shared, "Application.mdb");
    // The time is written with dots because a colon is not allowed in a Windows file name, as in
    // Application[2024-03-05 14.07.09].mdb.
    target = utils::JoinPath(folder, "Application" + LocalTime("[yyyy-mm-dd hh.nn.ss]") + ".mdb");
    const std::string server = GetSharedServer();
    // With a server chosen the file on the share need not exist. With neither, no copy is made,
    // but the older backups are still thinned out below.
    if (!server.empty() || utils::FileExists(source)) {
      // A backup of the same second is replaced.
      if (utils::FileExists(target)) utils::DeleteItem(target, false, false, true, false);
      for (int attempt = 1; attempt <= kBackupTries; ++attempt) {
        if (CopyDatabase(server.empty() ? source : server, target, !server.empty())) break;
        // A failed try may have left part of a file, which would stand in the way of the next try
        // or pass for a backup.
        utils::DeleteItem(target, false, false, true, false);
        // Stopped on request: no partial copy is left and none is tried again.
        if (utils::StopRequested()) break;
        // No pause follows the last try, so ten failures add at most nine pauses of 250 ms, or
        // 2.25 seconds, to the time of the copies themselves.
        if (attempt < kBackupTries) platform::Sleep(kBackupPauseMs);
      }
    }
    if (utils::FileExists(target)) {
      // The copy counts only if it opens as a database. The test connection is closed first,
      // because an open file could not be deleted.
      TDBCore check;
      const bool opens = check.GetConnectionFromFile(target) == 1;
      check.CloseConnection();
      if (!opens) {
        platform::Sleep(kBackupPauseMs);
        utils::DeleteItem(target, false, false, true, false);
      }
    }
    // The names sort by time: the newest stay.
    utils::TStringList backups;
    utils::ListFiles(backups, folder, ".mdb");
    backups.Sort();
    // With six files i takes 0 and 1, so the two oldest go and four stay; with four or fewer the
    // loop does nothing. Every .mdb file in the folder counts, so a foreign one put there can be
    // deleted as well.
    for (int i = 0; i + kBackupsKept < backups.Count(); ++i) utils::DeleteItem(backups[i], false, false, true, false);
  } catch (...) {
  }
  // Looking at the disk rather than at a flag means that a failure while thinning out old backups
  // still returns the new one.
  return utils::FileExists(target) ? target : std::string();
}

void TDataCore::ReInitSharedAppDB() {
  try {
    AppDB(true).Initialize("");
  } catch (...) {
  }
}

void TDataCore::EnableKeepConnections(bool AEnable) {
  // In file storage there are no settings databases to hold open. The existence tests below keep
  // this from touching a database that is not there.
  if (FileStoreMode()) return;
  auto apply = [AEnable](TDBCore& db) {
    try {
      // Switching it off closes the idle connection; the next use reopens it.
      db.SetKeepConnection(AEnable);
    } catch (...) {
    }
  };
  if (UserDBExists()) apply(UserDB());
  if (AppDBExists(true)) apply(AppDB(true));
  if (AppDBExists(false)) apply(AppDB(false));
}

void TDataCore::EnableKeepConnectionsSharedOnly(bool AEnable) {
  if (FileStoreMode() || !AppDBExists(true)) return;
  try {
    TAppDB& shared = AppDB(true);
    shared.SetKeepConnection(AEnable);
    // Unlike EnableKeepConnections, which leaves the opening to the next use, this opens the
    // shared database at once when it can be reached.
    if (AEnable && shared.CanConnect()) shared.Cn()->Open();
  } catch (...) {
  }
}

void TDataCore::CopySharedFolder(const std::string& AFolder) {
  try {
    const std::string local = suite::GetSharedDir();
    const std::string target = utils::JoinPath(local, AFolder);
    const std::string shared = GetSharedDir();
    // No configured folder means sharing was given up, so the local copy goes. A configured folder
    // that is merely out of reach returns further down before anything is deleted, and the last
    // copy stays usable offline.
    if (Blank(shared)) {
      utils::DeleteItem(target, false, false, true, false);
      return;
    }
    if (!utils::DirExists(shared)) return;
    if (!utils::DirExists(local)) utils::ForceDirectories(local);
    if (!utils::DirExists(local)) return;
    if (utils::DirExists(target) || utils::FileExists(target)) utils::DeleteItem(target, false, false, true, false);
    const std::string source = utils::JoinPath(shared, AFolder);
    // The old copy is already gone here, so a sub-folder removed from the share disappears locally
    // too, and files deleted there do not linger.
    if (utils::DirExists(source)) utils::CopyItem(source, target, false, false, false);
  } catch (...) {
  }
}

void TDataCore::CopySharedFolders() {
  // Disabled sharing leaves the local copies as they are. The deletion for a blank shared folder
  // in CopySharedFolder is therefore reached only by calling that method directly.
  if (GetSharedDisabled() || Blank(GetSharedDir())) return;
  for (const char* folder : {"Forms", "Stamps", "Settings"}) CopySharedFolder(folder);
  try {
    suite::SyncSharedStamps();
  } catch (...) {
  }
}

// --- Feature switches

bool TDataCore::AllowOutlook() { return suite::AddinFileExists() && suite::IsOutlookInstalled(); }
// Either engine is enough, so a policy that denies the advanced search still leaves the Windows
// one.
bool TDataCore::AllowSearch() { return AllowAdvancedSearch() || suite::IsWindowsSearchInstalled(); }
bool TDataCore::AllowAdvancedSearch() { return !POLData().DenyDtSearch && suite::IsDtSearchEngineInstalled(); }
bool TDataCore::AllowDtSearchViewer() { return suite::IsDtSearchEngineInstalled(); }
bool TDataCore::AllowIndexing() { return !POLData().DenyIndexing && !POLData().DenyDtSearch; }
bool TDataCore::AllowPreview() { return !POLData().DenyPreview; }
bool TDataCore::AllowShredding() { return suite::LockwellExeExists() && !POLData().DenyShred; }
bool TDataCore::AllowEncryption() { return suite::LockwellExeExists() && !POLData().DenyEncryption; }

bool TDataCore::AllowSeparators() {
  return (suite::IsQuillboxApp() || suite::IsMorphantApp()) && !POLData().DenySeparators;
}

bool TDataCore::AllowSetupWizard() {
  return !POLData().DenySetupWizard && utils::Trim(FConfig->PartnerID()) != "55619";
}

bool TDataCore::AllowUserGuide() {
  return utils::FileExists(suite::GetUserGuideFile()) && utils::Trim(FConfig->PartnerID()) != "65743";
}

bool TDataCore::AllowModiOCR() { return suite::IsModiInstalled(); }
bool TDataCore::AllowOmniPageOCR() { return suite::IsOmniPageInstalled(); }
bool TDataCore::AllowOmniCaptureOCR() { return suite::IsOmniCaptureInstalled(); }
bool TDataCore::AllowTesseractOCR() { return suite::IsTesseractInstalled(); }
bool TDataCore::AllowTransymOCR() { return suite::IsTransymInstalled(); }
bool TDataCore::AllowEnhancedThumbs() { return suite::IsOutsideInInstalled(); }
bool TDataCore::AllowOutsideInViewer() { return suite::IsOutsideInInstalled(); }

bool TDataCore::AllowAdobeViewer() {
  // The call needs somewhere to put this second answer, which plays no part here.
  bool newReader = false;
  return suite::HasAcrobatPDFControl(newReader);
}

bool TDataCore::AllowJAMViewer() { return IsVer9(); }
bool TDataCore::AllowTips() { return platform::SameTextI(FQuillbox->Branding().ShortName(), "Quillbox"); }

// --- Hooks of the database layer

bool TDataCore::DataInitializing() { return data::DataInitializing(); }

void TDataCore::UserDBReplaced() {
  // Without this the suite would greet the user as on a first run after
  // every repair.
  try {
    // Each flag is saved right after it is set, so a failure on the second leaves the first one
    // stored.
    HUBData().UsedOnce = true;
    Settings().SaveSettings(itHUBData);
    COMData().TipsOff = true;
    Settings().SaveSettings(itCOMData);
  } catch (...) {
  }
}

// --- Process-wide objects and state

TDataCore& DataCore() {
  State& s = Current();
  if (!s.core) {
    s.core = std::make_unique<TDataCore>();
    // The database layer gets the link only once the core is fully built; the constructor must not
    // count on it.
    SetDataCoreLink(s.core.get());
  }
  return *s.core;
}

bool DataInitializing() { return Current().dataInitializing; }
void SetDataInitializing(bool AOn) { Current().dataInitializing = AOn; }
bool ConvertingToDB() { return Current().convertingToDB; }
void SetConvertingToDB(bool AOn) { Current().convertingToDB = AOn; }
bool ConvertingToFiles() { return Current().convertingToFiles; }
void SetConvertingToFiles(bool AOn) { Current().convertingToFiles = AOn; }

TGroupsLink& GroupsLink() {
  State& s = Current();
  return s.groups ? *s.groups : DefaultGroupsLink();
}

void SetGroupsLink(TGroupsLink* ALink) { Current().groups = ALink; }

bool FileStoreMode() { return Current().fileStoreMode; }
void SetFileStoreMode(bool AOn) { Current().fileStoreMode = AOn; }

// Until this has run FileStoreMode answers false, so it belongs ahead of code that chooses between
// files and databases. It creates the core if nothing has asked for it yet.
void InitDataCoreUnit() { SetFileStoreMode(DataCore().IsVer9()); }

}  // namespace qb::data
