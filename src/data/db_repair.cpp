// Salvaging the readable rows of a damaged SQLite database into a fresh copy
// of its blank template.
#include "data/db_repair.h"

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "data/sqlite_connection.h"
#include "data/sqlite_file_sharing.h"
#include "platform/paths.h"
#include "platform/win_types.h"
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

// The statement that writes a row of the table into the fresh file, for the
// columns of AColumns from AFirst on.
Stmt InsertFor(sqlite3* ATo, const std::string& ATable, sqlite3_stmt* AColumns, int AFirst) {
  const int columns = sqlite3_column_count(AColumns);
  std::string sql = "INSERT OR IGNORE INTO main." + Quoted(ATable) + " (";
  for (int i = AFirst; i < columns; ++i) sql += (i > AFirst ? ", " : "") + Quoted(sqlite3_column_name(AColumns, i));
  sql += ") VALUES (";
  for (int i = AFirst; i < columns; ++i) sql += i > AFirst ? ", ?" : "?";
  sql += ")";
  return Prepare(ATo, sql);
}

void CopyRow(sqlite3_stmt* ARead, sqlite3_stmt* AWrite, int AFirst, TDatabaseSalvage& AReport) {
  const int columns = sqlite3_column_count(ARead);
  sqlite3_reset(AWrite);
  for (int i = AFirst; i < columns; ++i) sqlite3_bind_value(AWrite, i - AFirst + 1, sqlite3_column_value(ARead, i));
  if (sqlite3_step(AWrite) == SQLITE_DONE)
    ++AReport.keptRows;
  else
    ++AReport.droppedRows;
}

// A table without row numbers: its rows in one pass, a read error ends it.
void CopyInOnePass(sqlite3* AFrom, sqlite3* ATo, const std::string& ATable, TDatabaseSalvage& AReport) {
  Stmt read = Prepare(AFrom, "SELECT * FROM " + Quoted(ATable));
  if (!read) {
    AReport.dropped.push_back(ATable + ": " + sqlite3_errmsg(AFrom));
    return;
  }
  Stmt write = InsertFor(ATo, ATable, read.get(), 0);
  if (!write) {
    AReport.dropped.push_back(ATable + ": " + sqlite3_errmsg(ATo));
    return;
  }
  const int before = AReport.keptRows;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) CopyRow(read.get(), write.get(), 0, AReport);
  if (rc != SQLITE_DONE) {
    AReport.dropped.push_back(ATable + ": the rows after row " + std::to_string(AReport.keptRows - before) +
                              " cannot be read (" + sqlite3_errmsg(AFrom) + ")");
    ++AReport.droppedRows;
  }
}

// How far AHigh lies above ALow (AHigh >= ALow), and the number that far on.
std::uint64_t Gap(sqlite3_int64 AHigh, sqlite3_int64 ALow) {
  return static_cast<std::uint64_t>(AHigh) - static_cast<std::uint64_t>(ALow);
}
sqlite3_int64 Advance(sqlite3_int64 AFrom, std::uint64_t ABy) {
  return static_cast<sqlite3_int64>(static_cast<std::uint64_t>(AFrom) + ABy);
}

// Copies every row that reads. The rows are read in row-number order; where
// a page cannot be read, the read starts again past it: row numbers further
// on are tried, the step doubling, until a read from one succeeds, and the
// first such number is then narrowed down so that no readable row is
// skipped.
void CopyTable(sqlite3* AFrom, sqlite3* ATo, const std::string& ATable, TDatabaseSalvage& AReport) {
  Stmt read = Prepare(AFrom, "SELECT rowid, * FROM " + Quoted(ATable) + " WHERE rowid >= ? ORDER BY rowid");
  if (!read) return CopyInOnePass(AFrom, ATo, ATable, AReport);
  Stmt write = InsertFor(ATo, ATable, read.get(), 1);
  if (!write) {
    AReport.dropped.push_back(ATable + ": " + sqlite3_errmsg(ATo));
    return;
  }
  constexpr sqlite3_int64 kLast = std::numeric_limits<sqlite3_int64>::max();
  // Whether a read from row number ARow on gets past the damage (a row, or the end).
  auto readsFrom = [&](sqlite3_int64 ARow) {
    sqlite3_reset(read.get());
    sqlite3_bind_int64(read.get(), 1, ARow);
    const int rc = sqlite3_step(read.get());
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  };
  sqlite3_int64 from = std::numeric_limits<sqlite3_int64>::min();
  for (;;) {
    sqlite3_reset(read.get());
    sqlite3_bind_int64(read.get(), 1, from);
    sqlite3_int64 last = from;
    bool any = false;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
      last = sqlite3_column_int64(read.get(), 0);
      any = true;
      CopyRow(read.get(), write.get(), 1, AReport);
    }
    if (rc == SQLITE_DONE) return;
    const std::string why = sqlite3_errmsg(AFrom);
    // The first unread number: past the last row read, or where this read began.
    sqlite3_int64 bad = any ? last : from;
    if (any && bad == kLast) return;
    if (any) ++bad;
    // Farther on until a read gets past the damage. Row numbers span the
    // whole 64-bit range, so distances are taken unsigned.
    std::uint64_t step = 1;
    sqlite3_int64 good = bad;
    bool found = false;
    while (!found) {
      if (Gap(kLast, bad) < step) {
        good = kLast;
        found = readsFrom(good);
        break;
      }
      good = Advance(bad, step);
      found = readsFrom(good);
      if (!found) {
        bad = good;
        if (step < Gap(kLast, 0)) step *= 2;
      }
    }
    ++AReport.droppedRows;
    if (!found) {
      AReport.dropped.push_back(ATable + ": the rows from row number " + std::to_string(bad) + " on cannot be read (" +
                                why + ")");
      return;
    }
    // The first number from which the read succeeds, between bad and good.
    while (Gap(good, bad) > 1) {
      const sqlite3_int64 mid = Advance(bad, Gap(good, bad) / 2);
      if (readsFrom(mid))
        good = mid;
      else
        bad = mid;
    }
    AReport.dropped.push_back(ATable + ": rows numbered up to " + std::to_string(bad) + " after row " +
                              (any ? std::to_string(last) : std::string("the first")) + " cannot be read (" + why + ")");
    from = good;
  }
}

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// The damaged file, read only. Its rows are only read, so SQLite's own
// collations do; and a file shorter than its header says, refused whole
// otherwise, gives the pages that are there.
std::unique_ptr<sqlite3, DbCloser> OpenDamaged(const std::string& AFileName, std::string& AError) {
  HoldDatabaseFilesAsWindows();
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
  // A file another connection holds cannot be copied whole nor replaced:
  // it stays as it is, and the error says why.
  AReport.savedCopy = utils::KeepDamagedCopy(AFileName);
  if (AReport.savedCopy.empty()) {
    AError = "cannot keep a copy of " + AFileName + ": " + utils::SysErrorMessage(platform::GetLastError());
    return false;
  }
  if (!utils::SaveFileBytes(AFileName, rebuilt)) {
    AError = "cannot write " + AFileName + ": " + utils::SysErrorMessage(platform::GetLastError());
    return false;
  }
  utils::ClearDamagedFile(AFileName);
  return true;
}

}  // namespace qb::data
