#pragma once
// The SQLite engine behind the database connection.
//
// - "Database" is a Windows path; the file must exist and be an SQLite
//   database (an empty or foreign file fails to open, as a damaged Access
//   file would).
// - Text columns declared NOCASE compare and sort ignoring letter case by
//   the suite's one case-folding rule, and LIKE ignores letter case the same
//   way (SQLite's own versions fold ASCII letters only).
// - Other processes are waited for up to kBusyTimeoutMs when they hold the
//   file locked; transactions take the write lock when they start.
// - Editing needs a query over one table with a primary key; rows are found
//   again by that key when they are posted.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/db_connection.h"

struct sqlite3;

namespace qb::data {

class ESQLiteNativeException : public EDatabaseError {
 public:
  ESQLiteNativeException(int AErrorCode, const std::string& AMessage)
      : EDatabaseError(AMessage), errorCode_(AErrorCode) {}
  std::string ClassName() const override { return "ESQLiteNativeException"; }
  // SQLite's (extended) result code.
  int ErrorCode() const { return errorCode_; }
  bool Damaged() const override;

 private:
  int errorCode_;
};

inline constexpr int kBusyTimeoutMs = 5000;

class TSQLiteQuery;

class TSQLiteConnection : public TDBConnection {
 public:
  TSQLiteConnection() = default;
  ~TSQLiteConnection() override;
  TSQLiteConnection(const TSQLiteConnection&) = delete;
  TSQLiteConnection& operator=(const TSQLiteConnection&) = delete;

  utils::TStringList FileParams(const std::string& ADatabasePath) const override;
  void Open() override;
  void Close() override;
  bool Connected() const override { return db_ != nullptr; }
  void SetKeepConnection(bool AOn) override;
  bool KeepConnection() const override { return keepConnection_; }

  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return inTransaction_; }

  int ExecSQL(const std::string& ASQL, const std::vector<TDBValue>& AParams = {}) override;
  void AttachDatabase(const std::string& AFilePath, const std::string& AAlias) override;
  void DetachDatabase(const std::string& AAlias) override;
  void BackupTo(const std::string& ATargetPath) override;
  std::string CheckIntegrity(bool AQuick) override;

  std::unique_ptr<TDBQuery> CreateQuery() override;

  // For the engine's queries.
  sqlite3* Handle();  // opens the connection when it is closed
  void ReleaseIfIdle();
  void StatementOpened() { ++liveStatements_; }
  void StatementClosed();
  void Register(TSQLiteQuery* AQuery) { queries_.insert(AQuery); }
  void Unregister(TSQLiteQuery* AQuery) { queries_.erase(AQuery); }
  [[noreturn]] void Raise(int AResult) const;

 private:
  void CloseHandle();

  sqlite3* db_ = nullptr;
  bool keepConnection_ = true;
  bool inTransaction_ = false;
  int liveStatements_ = 0;
  std::uint64_t busySince_ = 0;  // when the current wait for another process began
  std::vector<std::string> attached_;
  std::set<TSQLiteQuery*> queries_;
};

}  // namespace qb::data
