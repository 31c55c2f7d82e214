// The database layer's core: connections, database files and settings rows.
#include "data/db_core.h"

#include "data/pg_connection.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <typeinfo>

#include "platform/paths.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "suite/log_files.h"
#include "suite/suite_env.h"
#include "utils/damaged_files.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/strings.h"
#include "utils/system_utils.h"

namespace qb::data {

namespace {

// Opens a database file or a server connection with retries and keeps the outcome in flags and
// texts, so callers test CanConnect instead of catching errors. TCustomDB settles the path or
// server string, makes a missing file from its template and hands the result to
// GetConnectionFromFile, which repeats ConnectAttempt until it succeeds, finds damage or runs out
// of tries. The settings methods come after that: they do nothing without FCanConnect, and their
// writes run in transactions. Answers about the shared folder or server come from one process-wide
// link.
TDataCoreLink g_defaultLink;
// Null means g_defaultLink answers. The pointer is not owned, so an installed link has to outlive
// its use or be taken out with nullptr first.
TDataCoreLink* g_link = nullptr;

constexpr char kSchema[] =
#include "data/db_schema.inc"
    ;

// A trailing backslash is not doubled: "C:\Data\" and "C:\Data" both give "C:\Data\User.mdb" for
// "User.mdb".
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

std::string ExceptionClassName(const std::exception& e) {
  if (const auto* db = dynamic_cast<const EDatabaseError*>(&e)) return db->ClassName();
  int status = 0;
  // The demangled name is allocated with malloc, so it is copied into result and then released
  // with free, which also accepts the null of a failed call.
  char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name ? name : typeid(e).name();
  std::free(name);
  return result;
}

std::string ConnectionErrorText(const std::string& path, const std::string& errors, bool server) {
  // A server's path is a connection string that may hold a password, so it is masked before it
  // reaches the message box.
  const std::string head = "DBPath=" + (server ? PGMaskPassword(path) : path) + "\n\n" + "Error=" + errors + "\n\n";
  // The file hints mean nothing for a server; an office that moved to one
  // needs to know what to check there instead.
  if (server)
    return head +
           "(1) Make sure the database server is running and this computer can reach it.\n\n"
           "(2) Make sure this Windows user can log in to it: a password belongs in the PostgreSQL "
           "password file or a service file on this computer.";
  return head +
         "(1) Make sure the above path is excluded from your syncronization software.\n\n"
         "(2) Make sure you can open an Access database on this computer. If needed, go to "
         "https://www.microsoft.com/download and install the MS Access 2007 Runtime Library.";
}

// A database whose quick check found faults.
class EDatabaseDamaged : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
  // ConnectAttempt reads this to fill FDamage, and a filled FDamage ends the retries.
  bool Damaged() const override { return true; }
};

}  // namespace

TDataCoreLink& DataCoreLink() { return g_link ? *g_link : g_defaultLink; }

void SetDataCoreLink(TDataCoreLink* ALink) {
  g_link = ALink;
  // The base link starts afresh at each change, so a cached-copy flag set on it earlier does not
  // come back when the installed link is removed.
  g_defaultLink = TDataCoreLink();
}

const char* DatabaseSchema() { return kSchema; }

std::vector<std::string> DatabaseSchemaStatements() {
  std::vector<std::string> result;
  utils::TStringList lines;
  lines.SetText(DatabaseSchema());
  std::string statement;
  for (const auto& raw : lines) {
    const std::string line = utils::Trim(raw);
    if (line.empty() || line.rfind("--", 0) == 0) continue;
    statement += line + "\n";
    // Only a semicolon at the end of a trimmed line closes a statement: "CREATE TABLE a (" and "x
    // INT);" become one entry, "CREATE TABLE a (\nx INT);\n". Text after the last such line is not
    // returned.
    if (line.back() != ';') continue;
    result.push_back(std::move(statement));
    // A moved-from string has no guaranteed content, so it is emptied before the next statement is
    // gathered.
    statement.clear();
  }
  return result;
}

// --- TMyADQuery

TMyADQuery::TMyADQuery(TDBConnection& ACn) : query_(ACn.CreateQuery()) {
  query_->FetchOptions().RecordCountMode = TRecordCountMode::cmTotal;
  query_->FetchOptions().Mode = TFetchMode::fmAll;
}

// The SQL must be set before this call, as GetSettingsRecords does, because Open runs what the
// query holds at that moment.
void TMyADQuery::FastOpen() {
  query_->Open();
  auto& options = query_->FetchOptions();
  options.Unidirectional = true;
  options.RowsetSize = 250;
  options.LargeTextWithRowset = false;
  options.DetailsWithRowset = false;
  query_->FetchAll();
}

// --- TDBCore

TDBCore::TDBCore() : FCn(CreateDBConnection()) { FCn->SetLoginPrompt(false); }

TDBCore::~TDBCore() {
  // An exception leaving a destructor would end the program.
  try {
    CloseConnection();
    FCn.reset();
  } catch (...) {
  }
}

// For a server this only says that a connection string is set, not that the server answers.
bool TDBCore::DBExists() const { return FIsServer ? !FDBPath.empty() : utils::FileExists(FDBPath); }

int TDBCore::CloseConnection() {
  // Cleared before Close, so the connection counts as unusable even when closing raises and 0 is
  // returned.
  FCanConnect = false;
  try {
    if (FCn) FCn->Close();
  } catch (...) {
    return 0;
  }
  return 1;
}

void TDBCore::SetKeepConnection(bool AOn) {
  try {
    // FCn can be null: ConnectAttempt drops the old connection first, and creating the new one may
    // fail.
    if (FCn) FCn->SetKeepConnection(AOn);
  } catch (...) {
  }
}

bool TDBCore::KeepConnection() const { return FCn && FCn->KeepConnection(); }

int TDBCore::ConnectAttempt(const std::string& AFilePath) {
  // The letter tells how far the attempt got when it failed.
  std::string step;
  try {
    FCn.reset();
    step = "A";
    // Every attempt gets a new connection object, which also lets the same database object change
    // between a file and a server.
    FCn = FIsServer ? std::make_unique<TPGConnection>() : CreateDBConnection();
    step = "B";
    FCn->SetLoginPrompt(false);
    FCn->Params() = FCn->FileParams(AFilePath);
    step = "C";
    FCn->Open();
    // A file cut short or overwritten in its middle still opens; its pages
    // tell. Checked once per connection, not on every use.
    if (const std::string problem = FCn->CheckIntegrity(true); !problem.empty())
      throw EDatabaseDamaged(problem);
    // Set only after the integrity check, so a failed Open and a failed check both end in "Line:
    // C" in FCnErrors; FDamage tells them apart when the error counts as damage.
    step = "D";
    FCn->SetKeepConnection(true);
    step = "E";
    FCn->SetWaitCursor(TWaitCursor::wcDefault);
    step = "F";
    // Raised last, once every step has passed. A failed attempt does not lower an older true value
    // itself; GetConnectionFromFile does so through CloseConnection.
    FCanConnect = true;
    return 1;
  } catch (const std::exception& e) {
    FCnErrors = ExceptionClassName(e) + " - " + e.what() + " - Line: " + step;
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&e); db != nullptr && db->Damaged()) FDamage = e.what();
  } catch (...) {
    FCnErrors = "Exception - unknown - Line: " + step;
  }
  return -1;
}

int TDBCore::GetConnectionFromFile(const std::string& AFilePath) {
  // A missing file returns before the error texts are cleared and leaves the present connection
  // alone, so the caller decides whether to close it.
  if (!FIsServer && !utils::FileExists(AFilePath)) return 0;
  int result = 0;
  try {
    FCnErrors.clear();
    FDamage.clear();
    const int attempts = FIsServer ? kServerConnectAttempts : kConnectAttempts;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
      result = ConnectAttempt(AFilePath);
      if (result == 1) break;
      CloseConnection();
      // Waiting does not mend a damaged file.
      if (!FDamage.empty()) break;
      // No pause follows the last attempt: ten failed file attempts wait nine times 250 ms, 2.25
      // seconds, on top of the time the opens take.
      if (attempt < attempts) {
        platform::Sleep(kConnectRetryPauseMs);
        platform::ProcessMessages();
      }
    }
  } catch (...) {
    result = 0;
  }
  // A failure without damage, such as a locked file, neither clears nor reports the file as
  // damaged.
  if (result == 1)
    utils::ClearDamagedFile(AFilePath);
  else if (!FDamage.empty())
    utils::ReportDamagedFile(AFilePath, "the database is damaged: " + FDamage);
  if (result != 1 && !FHasShownErrorMsg && (suite::IsQuillboxApp() || suite::IsMorphantApp()) &&
      !platform::SameTextI(FDBName, "User.mdb")) {
    // Set before the box is shown, so each object tries to show it once, even if showing it
    // raises.
    FHasShownErrorMsg = true;
    try {
      utils::ShowMessageBox(ConnectionErrorText(AFilePath, FCnErrors, FIsServer),
                            "DB Connection Error: " + utils::ExtractFileName(platform::ExePath()), 0);
    } catch (...) {
    }
  }
  return result;
}

// --- TCustomDB

TCustomDB::TCustomDB(const std::string& ADBName, bool AShared) : FShared(AShared) {
  // The name has to be set before Initialize, which looks the file up by it. A failed connection
  // does not raise here; CanConnect tells.
  FDBName = ADBName;
  FIsNew = false;
  Initialize("");
}

namespace {
std::atomic<bool> g_administersSharedDatabase{false};
}  // namespace

void TCustomDB::SetAdministersSharedDatabase(bool AValue) { g_administersSharedDatabase = AValue; }

std::string TCustomDB::TemplatePath(const std::string& ADBName) {
  return Join(suite::GetExeDir(), utils::AddNameSuffix(ADBName, "_Blank"));
}

std::string TCustomDB::LocateByName() {
  if (!FShared) return Join(suite::GetDataRoot(), FDBName);
  TDataCoreLink& link = DataCoreLink();
  // Reset first, so each early return leaves the flag false and only the cached copy at the end
  // sets it.
  link.SetIsSharedCached(false);
  const std::string shared = link.SharedDir();
  if (link.SharedDisabled() || utils::Trim(shared).empty()) return {};
  // Only the administration tool creates the shared database.
  const bool admin = suite::IsQuillboxAdminApp();
  if (utils::DirExists(shared)) {
    std::string path = Join(shared, FDBName);
    // An empty answer keeps Initialize from making a shared database out of the template in a
    // program that does not administer the suite.
    if (!admin && !g_administersSharedDatabase && !utils::FileExists(path)) return {};
    return path;
  }
  // With the shared folder out of reach, other programs may fall back on the cached copy; the
  // administration tool gets no path instead.
  if (admin) return {};
  std::string cached = Join(suite::GetSharedDir(), FDBName);
  if (!utils::FileExists(cached)) return {};
  link.SetIsSharedCached(true);
  return cached;
}

void TCustomDB::Initialize(const std::string& ADBPath) {
  try {
    // An explicit path skips the server even for a shared database.
    if (FShared && ADBPath.empty() && InitializeOnServer()) return;
    FIsServer = false;
    FDBPath = ADBPath.empty() ? LocateByName() : ADBPath;
    // The empty answer of LocateByName ends here too. Closing matters, because otherwise the file
    // connected before would stay in use under a new path.
    if (!utils::IsFullPath(FDBPath) || !utils::DirExists(utils::ExtractFileDir(FDBPath))) {
      CloseConnection();
      return;
    }
    if (!utils::FileExists(FDBPath)) {
      // Says that the file was missing, not that the copy succeeded. Later calls do not clear it.
      FIsNew = true;
      const std::string blank = TemplatePath(FDBName);
      if (utils::FileExists(blank)) utils::CopyItem(blank, FDBPath, false, false, false);
      suite::MyLogFile().DocScannerWrite("================= NEW APPLICATION DB: \n" + platform::ExePath() +
                                         "\nDBPath: " + FDBPath);
    }
    if (!utils::FileExists(FDBPath)) {
      // No template either: nothing to work on, and no older file stays in use.
      CloseConnection();
      return;
    }
    // FLastDBPath changes only on success. If a switch from one file to another fails, FCanConnect
    // is false as well, so the next call tries again.
    if (!FCanConnect || FDBPath != FLastDBPath) {
      if (GetConnectionFromFile(FDBPath) == 1) FLastDBPath = FDBPath;
    }
    if (!DataCoreLink().DataInitializing()) SetKeepConnection(false);
  } catch (...) {
  }
}

bool TCustomDB::InitializeOnServer() {
  TDataCoreLink& link = DataCoreLink();
  const std::string server = utils::Trim(link.SharedServer());
  // False sends Initialize on to the file lookup. After this point the answer is true even when
  // connecting fails, so an unreachable server does not lead to the shared file.
  if (server.empty()) return false;
  link.SetIsSharedCached(false);
  FIsServer = true;
  if (link.SharedDisabled()) {
    // With the path empty, DBExists also answers false while sharing is disabled.
    FDBPath.clear();
    CloseConnection();
    return true;
  }
  FDBPath = server;
  // A server holds no file lock for an open connection: it stays open, and
  // is not paid for again at every use.
  if (!FCanConnect || FDBPath != FLastDBPath) {
    if (GetConnectionFromFile(FDBPath) == 1) FLastDBPath = FDBPath;
  }
  return true;
}

bool TCustomDB::ExecInTransaction(const std::string& ASQL) {
  if (!FCanConnect) return false;
  try {
    // Outside the inner try, so a transaction that did not start is not rolled back. The outer
    // handler also takes a failure of Rollback itself.
    FCn->StartTransaction();
    try {
      FCn->ExecSQL(ASQL);
      FCn->Commit();
      return true;
    } catch (...) {
      FCn->Rollback();
    }
  } catch (...) {
  }
  return false;
}

TRecItems TCustomDB::GetSettingsRecords(TItemType AType, int AID, bool /*ASkipLock*/) {
  TRecItems result;
  if (!FCanConnect) return result;
  std::string sql = "SELECT * FROM Settings WHERE itmTypeID=" + std::to_string(ItemTypeID(AType));
  // 0 is an ID like others; only a negative value leaves the condition out.
  if (AID >= 0) sql += " AND itmID=" + std::to_string(AID);
  bool unreadable = false;
  try {
    TMyADQuery q(*FCn);
    q->SetSQL(sql);
    q.FastOpen();
    while (!q->Eof()) {
      TRecItem r;
      r.ID = q->FieldByName("itmID").AsInteger();
      r.TypeID = q->FieldByName("itmTypeID").AsInteger();
      r.Text = q->FieldByName("itmText").AsString();
      r.TextEx = q->FieldByName("itmTextEx").AsString();
      result.push_back(std::move(r));
      q->Next();
    }
  } catch (const EFieldValueError&) {
    // Only noted here: q is already destroyed when the delete runs on the same connection. Rows
    // read before the bad one are still returned, though the delete covers them too.
    unreadable = true;
  } catch (...) {
    // The engine failed (locked, unreachable): the rows may be fine.
  }
  // A row that cannot be read would fail every load; it goes, so the next
  // load gives the defaults.
  if (unreadable) DeleteSettingsRecord(AType, AID);
  return result;
}

TRecItem TCustomDB::GetSettingsRecord(TItemType AType, int AID) {
  // The SELECT has no ORDER BY, so with a negative AID the database decides which row comes first.
  TRecItems rows = GetSettingsRecords(AType, AID);
  return rows.empty() ? TRecItem{} : rows.front();
}

int TCustomDB::AddUpdateSettingsRecordEx(int AID, TItemType AType, const std::string& AText,
                                         const std::string& ATextEx) {
  TRecItem r;
  r.ID = AID;
  r.TypeID = ItemTypeID(AType);
  r.Text = AText;
  r.TextEx = ATextEx;
  return AddUpdateSettingsRecord(r);
}

int TCustomDB::AddUpdateSettingsRecord(const TRecItem& R) {
  if (!FCanConnect) return 0;
  int result = 0;
  try {
    TMyADQuery q(*FCn);
    // Only the ID, type and two texts of R are stored; its name, status and tag are ignored.
    q->SetSQL("SELECT * FROM Settings WHERE itmID=" + std::to_string(R.ID) +
              " AND itmTypeID=" + std::to_string(R.TypeID));
    q->Open();
    FCn->StartTransaction();
    try {
      q->Edit();
      q->FieldByName("itmID").SetAsInteger(R.ID);
      q->FieldByName("itmTypeID").SetAsInteger(R.TypeID);
      q->FieldByName("itmText").SetAsString(R.Text);
      q->FieldByName("itmTextEx").SetAsString(R.TextEx);
      q->Post();
      result = q->FieldByName("itmID").AsInteger();
      FCn->Commit();
    } catch (...) {
      // Commit can fail after the ID was read back, so the result is reset to keep 0 as the sign
      // of failure.
      result = 0;
      FCn->Rollback();
    }
  } catch (...) {
  }
  return result;
}

void TCustomDB::DeleteSettingsRecord(TItemType AType, int AID) {
  std::string sql = "DELETE FROM Settings WHERE itmTypeID=" + std::to_string(ItemTypeID(AType));
  if (AID >= 0) sql += " AND itmID=" + std::to_string(AID);
  // The outcome is dropped, so a failed delete leaves the rows in place without a word to the
  // caller.
  ExecInTransaction(sql);
}

void TCustomDB::ClearSettingsRecords() { ExecInTransaction("DELETE FROM Settings"); }

}  // namespace qb::data
