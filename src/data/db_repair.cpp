// Salvaging the readable rows of a damaged SQLite database into a fresh copy
// of its blank template.
#include "data/db_repair.h"

#include <sqlite3.h>

#include <memory>

#include "data/sqlite_connection.h"
#include "platform/paths.h"
#include "utils/damaged_files.h"
#include "utils/files.h"

namespace qb::data {

namespace {

struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Through the engine's own connection, so that the suite's collation orders
// the indexes as it did when the rows were written.
std::unique_ptr<TSQLiteConnection> OpenFile(const std::string& AFileName, std::string& AError) {
  auto cn = std::make_unique<TSQLiteConnection>();
  try {
    cn->Params() = cn->FileParams(AFileName);
    cn->SetKeepConnection(true);
    cn->Open();
  } catch (const std::exception& e) {
    AError = e.what();
    return nullptr;
  }
  return cn;
}

Stmt Prepare(sqlite3* ADb, const std::string& ASql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(ADb, ASql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return nullptr;
  return Stmt(raw);
}

std::string Quoted(const std::string& AName) {
  std::string out = "\"";
  for (char c : AName) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::vector<std::string> Tables(sqlite3* ADb) {
  std::vector<std::string> names;
  Stmt stmt = Prepare(ADb, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  while (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW)
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
  return names;
}

// Copies the table's readable rows; a read error ends the table there.
void CopyTable(sqlite3* AFrom, sqlite3* ATo, const std::string& ATable, TDatabaseSalvage& AReport) {
  Stmt read = Prepare(AFrom, "SELECT * FROM " + Quoted(ATable));
  if (!read) {
    AReport.dropped.push_back(ATable + ": " + sqlite3_errmsg(AFrom));
    return;
  }
  const int columns = sqlite3_column_count(read.get());
  std::string sql = "INSERT OR IGNORE INTO main." + Quoted(ATable) + " (";
  for (int i = 0; i < columns; ++i) sql += (i ? ", " : "") + Quoted(sqlite3_column_name(read.get(), i));
  sql += ") VALUES (";
  for (int i = 0; i < columns; ++i) sql += i ? ", ?" : "?";
  sql += ")";
  Stmt write = Prepare(ATo, sql);
  if (!write) {
    AReport.dropped.push_back(ATable + ": " + sqlite3_errmsg(ATo));
    return;
  }
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
    sqlite3_reset(write.get());
    for (int i = 0; i < columns; ++i) sqlite3_bind_value(write.get(), i + 1, sqlite3_column_value(read.get(), i));
    if (sqlite3_step(write.get()) == SQLITE_DONE) {
      ++AReport.keptRows;
    } else {
      ++AReport.droppedRows;
    }
  }
  if (rc != SQLITE_DONE) {
    AReport.dropped.push_back(ATable + ": the rows after row " + std::to_string(AReport.keptRows) +
                              " cannot be read (" + sqlite3_errmsg(AFrom) + ")");
    ++AReport.droppedRows;
  }
}

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// The damaged file, read only. Its rows are only read, so SQLite's own
// collations do; and a file shorter than its header says, refused whole
// otherwise, gives the pages that are there.
std::unique_ptr<sqlite3, DbCloser> OpenDamaged(const std::string& AFileName, std::string& AError) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(platform::NativeFileName(AFileName).c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  std::unique_ptr<sqlite3, DbCloser> db(raw);
  if (rc != SQLITE_OK) {
    AError = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    return nullptr;
  }
  sqlite3_exec(raw, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
  return db;
}

}  // namespace

std::string CheckDatabaseFile(const std::string& AFileName) {
  std::string error;
  auto cn = OpenFile(AFileName, error);
  if (!cn) return error;
  try {
    std::string problems = cn->CheckIntegrity(false);
    if (problems.empty() && Tables(cn->Handle()).empty()) problems = "the database holds no tables";
    return problems;
  } catch (const std::exception& e) {
    return e.what();
  }
}

bool SalvageDatabaseFile(const std::string& AFileName, const std::string& ATemplate, TDatabaseSalvage& AReport,
                         std::string& AError) {
  std::string blank;
  if (!utils::LoadFileBytes(ATemplate, blank)) {
    AError = "the blank template " + ATemplate + " cannot be read";
    return false;
  }
  const std::string work = AFileName + ".repairing";
  utils::RemoveItem(work, true);
  if (!utils::CreateNewFile(work, blank)) {
    AError = "cannot write " + work;
    return false;
  }
  {
    auto fresh = OpenFile(work, AError);
    if (!fresh) {
      utils::RemoveItem(work, true);
      return false;
    }
    std::string openError;
    auto old = OpenDamaged(AFileName, openError);
    sqlite3* to = fresh->Handle();
    sqlite3_exec(to, "BEGIN", nullptr, nullptr, nullptr);
    if (old) {
      for (const std::string& table : Tables(to)) CopyTable(old.get(), to, table, AReport);
      if (Tables(old.get()).empty()) AReport.dropped.push_back("every row: no table can be read");
    } else {
      AReport.dropped.push_back("every row: " + openError);
    }
    if (sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      AError = sqlite3_errmsg(to);
      fresh.reset();
      utils::RemoveItem(work, true);
      return false;
    }
  }
  std::string rebuilt;
  const bool read = utils::LoadFileBytes(work, rebuilt);
  utils::RemoveItem(work, true);
  if (!read) {
    AError = "cannot read " + work;
    return false;
  }
  AReport.savedCopy = utils::KeepDamagedCopy(AFileName);
  if (AReport.savedCopy.empty()) {
    AError = "cannot keep a copy of " + AFileName;
    return false;
  }
  if (!utils::SaveFileBytes(AFileName, rebuilt)) {
    AError = "cannot write " + AFileName;
    return false;
  }
  utils::ClearDamagedFile(AFileName);
  return true;
}

}  // namespace qb::data
