#pragma once
// The PostgreSQL engine behind the database connection, for a shared
// application database kept on a database server.
//
// - "Database" is a libpq connection string: a URI ("postgresql://...") or
//   "key=value" pairs such as "service=office". Passwords come from libpq's
//   own places (~/.pgpass, PGPASSFILE, a service file), never from here.
// - Opening waits a bounded time for the server (connect_timeout, TCP
//   keepalives and a user timeout), and every statement is bounded by a
//   server-side statement timeout, so a server that stops answering fails
//   within kPGWaitBoundSeconds.
// - The first opening of an empty database makes the suite's tables (from
//   the same schema as the files) and a version row; a database of a newer
//   schema is refused.
// - Statements are the layer's: ":Name" and "?" become "$n" parameters; text
//   columns declared NOCASE compare in LIKE and sort in ORDER BY ignoring
//   letter case, as they do in the files.
// - Keys declared auto-number are identity columns numbered from sequences;
//   a row stored with a key of its own moves the sequence past it.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/db_connection.h"

namespace qb::data {

class EPGNativeException : public EDatabaseError {
 public:
  EPGNativeException(std::string ASqlState, const std::string& AMessage)
      : EDatabaseError(AMessage), sqlState_(std::move(ASqlState)) {}
  std::string ClassName() const override { return "EPGNativeException"; }
  // The server's SQLSTATE ("" when the failure is the connection's).
  const std::string& SqlState() const { return sqlState_; }

 private:
  std::string sqlState_;
};

// The schema version this program makes and reads on a server.
inline constexpr int kPGSchemaVersion = 1;
// How long any one wait for the server may last.
inline constexpr int kPGWaitBoundSeconds = 20;

// Whether libpq can be used in this process (on Windows it is loaded at run
// time); when not, why.
bool PGAvailable(std::string* AReason = nullptr);

// Whether a connection string holds a password (in a key=value pair, a URI's
// user information or its query); such strings are refused.
bool PGConnStrHasPassword(const std::string& AConnStr);
// The connection string with any password replaced by "****", for showing.
std::string PGMaskPassword(const std::string& AConnStr);
// Whether the text parses as a libpq connection string; when not, why.
bool PGConnStrValid(const std::string& AConnStr, std::string* AReason = nullptr);

class TPGQuery;
struct PGConnHandle;

class TPGConnection : public TDBConnection {
 public:
  TPGConnection();
  ~TPGConnection() override;
  TPGConnection(const TPGConnection&) = delete;
  TPGConnection& operator=(const TPGConnection&) = delete;

  utils::TStringList FileParams(const std::string& AConnStr) const override;
  void Open() override;
  void Close() override;
  bool Connected() const override;
  void SetKeepConnection(bool AOn) override;
  bool KeepConnection() const override { return keepConnection_; }

  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return inTransaction_; }

  int ExecSQL(const std::string& ASQL, const std::vector<TDBValue>& AParams = {}) override;
  // Other databases cannot be attached to a server's connection: raises.
  void AttachDatabase(const std::string& AFilePath, const std::string& AAlias) override;
  void DetachDatabase(const std::string& AAlias) override;
  // Writes the suite's tables, as one snapshot of the server's database,
  // into a database file of the share's format (made or replaced).
  void BackupTo(const std::string& ATargetPath) override;
  bool IsServer() const override { return true; }

  std::unique_ptr<TDBQuery> CreateQuery() override;

  // Moves the auto-number of the table's key past the highest key stored.
  void SyncAutoNumber(const std::string& ATable);

  // For the engine's queries.
  struct Result;
  std::unique_ptr<Result> Run(const std::string& ASQL, const std::vector<TDBValue>& AParams);
  void ReleaseIfIdle();
  void Register(TPGQuery* AQuery) { queries_.insert(AQuery); }
  void Unregister(TPGQuery* AQuery) { queries_.erase(AQuery); }
  // Name of a column's table and whether the column is an identity column.
  struct ColumnInfo {
    std::string table;
    std::string column;
    bool identity = false;
  };
  ColumnInfo DescribeColumn(unsigned ATableOid, int AColumn);
  std::vector<std::string> KeyColumns(unsigned ATableOid);
  std::string TableName(unsigned ATableOid);

 private:
  void Connect();
  void EnsureSchema();
  void Disconnect();

  std::unique_ptr<PGConnHandle> conn_;
  bool keepConnection_ = true;
  bool schemaChecked_ = false;
  // What the catalog told of the tables (a table dropped and made again,
  // as GroupsClean does, gets a new number).
  std::map<std::pair<unsigned, int>, ColumnInfo> columnInfo_;
  std::map<unsigned, std::vector<std::string>> keyColumns_;
  std::map<unsigned, std::string> tableNames_;
  bool inTransaction_ = false;
  std::set<TPGQuery*> queries_;
};

}  // namespace qb::data
