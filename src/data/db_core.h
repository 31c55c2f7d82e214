#pragma once
// The database layer's core: one connection to one database file with
// retries and error reporting (TDBCore), a database file of the suite found
// by name, made from its blank template when missing, with the rows of its
// Settings table (TCustomDB), and the query set up for fast reading.
//
// No database error leaves this layer: reads end early with what they have,
// writes are rolled back, and failure shows only as an empty list, an empty
// record or 0.
#include <memory>
#include <string>
#include <vector>

#include "data/db_connection.h"
#include "data/db_records.h"
#include "data/item_type.h"

namespace qb::data {

// What the database layer asks of the data core (shared folder, whether
// sharing is off, the cached copy, the initialisation span) and of the
// settings store. The base answers for a machine without a shared folder
// outside the initialisation; the data core installs its own answers.
class TDataCoreLink {
 public:
  virtual ~TDataCoreLink() = default;
  // The shared folder (empty: none configured).
  virtual std::string SharedDir() { return {}; }
  virtual bool SharedDisabled() { return false; }
  // The database server holding the shared application database (a libpq
  // connection string); empty: the file in the shared folder.
  virtual std::string SharedServer() { return {}; }
  // Whether the shared database in use is the local cached copy.
  virtual bool IsSharedCached() { return isSharedCached_; }
  virtual void SetIsSharedCached(bool AOn) { isSharedCached_ = AOn; }
  // While the data core initialises, connections stay open between uses.
  virtual bool DataInitializing() { return false; }
  // The damaged user database was replaced by a blank one: the main window
  // settings are marked used once and the tips switched off, and both saved.
  virtual void UserDBReplaced() {}

 private:
  bool isSharedCached_ = false;
};

TDataCoreLink& DataCoreLink();
// Installs the data core's answers (not owned); nullptr goes back to the base.
void SetDataCoreLink(TDataCoreLink* ALink);

// A query with row-count mode total and fetch mode all.
class TMyADQuery {
 public:
  explicit TMyADQuery(TDBConnection& ACn);
  // Opens for one forward pass: rowsets of 250 rows without long texts and
  // detail data in the bulk fetch, every row fetched at once.
  void FastOpen();
  TDBQuery& Query() { return *query_; }
  TDBQuery* operator->() { return query_.get(); }

 private:
  std::unique_ptr<TDBQuery> query_;
};

class TDBCore {
 public:
  TDBCore();
  virtual ~TDBCore();
  TDBCore(const TDBCore&) = delete;
  TDBCore& operator=(const TDBCore&) = delete;

  // The file DBPath exists.
  bool DBExists() const;
  // 1 connected; 0 no file (or an unexpected failure); -1 every attempt
  // failed, with the last failure's text in CnErrors.
  int GetConnectionFromFile(const std::string& AFilePath);
  // 1, or 0 when closing raised.
  int CloseConnection();

  TDBConnection* Cn() { return FCn.get(); }
  const std::string& DBName() const { return FDBName; }
  const std::string& DBPath() const { return FDBPath; }
  const std::string& LastDBPath() const { return FLastDBPath; }
  const std::string& CnErrors() const { return FCnErrors; }
  // Why the file is taken as damaged (the engine's words), "" when it is not:
  // set when the last connection failed on the file's content, not on reaching it.
  const std::string& Damage() const { return FDamage; }
  // A connection is open and usable.
  bool CanConnect() const { return FCanConnect; }
  bool HasShownErrorMsg() const { return FHasShownErrorMsg; }
  // The database is on a server (DBPath is its connection string).
  bool IsServer() const { return FIsServer; }
  // Closed between uses when off.
  void SetKeepConnection(bool AOn);
  bool KeepConnection() const;

 protected:
  std::unique_ptr<TDBConnection> FCn;
  std::string FDBName;
  std::string FDBPath;
  std::string FLastDBPath;
  std::string FCnErrors;
  std::string FDamage;
  bool FCanConnect = false;
  bool FHasShownErrorMsg = false;
  bool FIsServer = false;

 private:
  int ConnectAttempt(const std::string& AFilePath);
};

inline constexpr int kConnectAttempts = 10;
// libpq waits a bounded time itself; one attempt keeps a stopped server's
// failure within that bound.
inline constexpr int kServerConnectAttempts = 1;
inline constexpr unsigned kConnectRetryPauseMs = 250;

class TCustomDB : public TDBCore {
 public:
  // CreateEx: located and connected at once.
  TCustomDB(const std::string& ADBName, bool AShared);

  // Locates the file (an empty path: by name), makes it from the blank
  // template when missing, and connects unless already connected to it.
  void Initialize(const std::string& ADBPath);

  // Settings rows of a kind (AID below 0: every ID). A row that cannot be
  // read is deleted, together with the rows of that kind and ID.
  TRecItems GetSettingsRecords(TItemType AType, int AID, bool ASkipLock = false);
  // The first of them, or an empty record.
  TRecItem GetSettingsRecord(TItemType AType, int AID);
  // Adds the row of R's type and ID or updates it; the row's ID, 0 on failure.
  int AddUpdateSettingsRecord(const TRecItem& R);
  int AddUpdateSettingsRecordEx(int AID, TItemType AType, const std::string& AText,
                                const std::string& ATextEx);
  // AID below 0: every row of the kind.
  void DeleteSettingsRecord(TItemType AType, int AID);
  void ClearSettingsRecords();

  bool IsNew() const { return FIsNew; }
  bool Shared() const { return FShared; }

  // The blank template of a database name beside the running executable.
  static std::string TemplatePath(const std::string& ADBName);
  // The suite's administration tool creates the shared database from its
  // template; another program that administers the suite (qbsuite) says so
  // once at its start.
  static void SetAdministersSharedDatabase(bool AValue);

 protected:
  // Runs one statement in its own transaction; false (rolled back) on failure.
  bool ExecInTransaction(const std::string& ASQL);

  bool FShared = false;
  bool FIsNew = false;

 private:
  std::string LocateByName();
  // The shared database on a chosen server: true when one is chosen (and
  // then connected unless sharing is disabled).
  bool InitializeOnServer();
};

// The full text of the suite's database schema (the file the templates are made from).
const char* DatabaseSchema();
// Its statements in order, comments and blank lines left out, each its lines
// joined by "\n" and ending ";\n".
std::vector<std::string> DatabaseSchemaStatements();

}  // namespace qb::data
