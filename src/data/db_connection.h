#pragma once
// The database connection the database layer speaks to: connection
// parameters, open and close, keep-connection, transactions, statements, and
// a forward-only query with typed field access, edit and post. An engine (here
// SQLite) stands behind it; the layer never sees the engine's own API.
//
// Errors are raised as EDatabaseError (or an engine's subclass); the layer
// above catches them at its boundary.
//
// Statement texts hold only fixed table and column names and numbers; every
// outside value is a bound parameter (":Name" in a query, "?" in ExecSQL).
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "utils/string_list.h"

namespace qb::data {

class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // The class name the suite reports in its connection error texts.
  virtual std::string ClassName() const { return "EDatabaseError"; }
  // The database file itself is damaged (not a database, or its pages do
  // not hold together), as opposed to unreachable, locked or refused.
  virtual bool Damaged() const { return false; }
};

// A stored value that cannot be read as asked (not a whole number, not
// readable text, out of range): the row's content is at fault, not the
// engine or the connection.
class EFieldValueError : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
  std::string ClassName() const override { return "EFieldValueError"; }
};

// A column's data type as the layer distinguishes them.
enum class TFieldType {
  ftUnknown,
  ftInteger,  // whole numbers
  ftAutoInc,  // whole numbers assigned by the database (an auto-number column)
  ftFloat,
  ftString,   // short text
  ftMemo,     // long text
  ftBlob,
};

// A value handed to or read from a statement: null, whole number, real or text.
using TDBValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// How a query counts and fetches its rows.
enum class TRecordCountMode {
  cmFetched,  // RecordCount is the number of rows fetched so far
  cmTotal,    // RecordCount is the number of rows of the whole result
};
enum class TFetchMode {
  fmOnDemand,  // rows are fetched, a rowset at a time, as the query moves on
  fmAll,       // every row is fetched when the query opens
};
struct TFetchOptions {
  TRecordCountMode RecordCountMode = TRecordCountMode::cmFetched;
  TFetchMode Mode = TFetchMode::fmOnDemand;
  // Forward only: rows already passed are dropped and First cannot go back.
  bool Unidirectional = false;
  int RowsetSize = 50;
  // Whether long values and detail data come with each rowset (a client-server
  // driver fetches them separately otherwise). An engine that reads rows
  // from a local file gets them with the row either way.
  bool LargeTextWithRowset = true;
  bool DetailsWithRowset = true;
};

// The cursor shown while a statement runs (no effect without a screen).
enum class TWaitCursor { wcDefault, wcNone };

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDBQuery;

// One column of a query's current row (or of the row being edited).
class TField {
 public:
  virtual ~TField() = default;
  virtual const std::string& FieldName() const = 0;
  virtual TFieldType DataType() const = 0;
  virtual bool IsNull() const = 0;
  // Null reads as 0 or an empty text; a text that is not a whole number, a
  // number outside the 32-bit range or a binary value raises.
  virtual int AsInteger() const = 0;
  virtual std::int64_t AsLargeInt() const = 0;
  virtual std::string AsString() const = 0;
  virtual TDBValue Value() const = 0;
  // Only while the query is in edit or insert state.
  virtual void SetAsInteger(std::int64_t AValue) = 0;
  virtual void SetAsString(const std::string& AValue) = 0;
  virtual void Clear() = 0;  // null
};

class TDBQuery {
 public:
  virtual ~TDBQuery() = default;

  virtual void SetSQL(std::string ASQL) = 0;
  virtual const std::string& SQL() const = 0;
  // Binds ":Name" of the statement (names ignore letter case).
  virtual void SetParam(std::string_view AName, TDBValue AValue) = 0;
  virtual void ClearParams() = 0;
  TFetchOptions& FetchOptions() { return fetchOptions_; }
  const TFetchOptions& FetchOptions() const { return fetchOptions_; }

  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool Active() const = 0;
  virtual TDataSetState State() const = 0;

  // Rows run from first to last; RecNo counts from 1 (0 on an empty result).
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;
  virtual bool IsEmpty() const = 0;
  virtual int RecNo() const = 0;
  virtual int RecordCount() = 0;
  // Fetches every row still waiting (fetch mode all does this on opening).
  virtual void FetchAll() = 0;

  virtual int FieldCount() const = 0;
  virtual TField& Fields(int AIndex) = 0;
  // Raises when the query has no such column (names ignore letter case).
  virtual TField& FieldByName(std::string_view AName) = 0;
  virtual TField* FindField(std::string_view AName) = 0;

  // Edits the current row, or starts a new row when the result is empty.
  virtual void Edit() = 0;
  // Starts a new row.
  virtual void Append() = 0;
  // Writes the edited or new row to its table; afterwards the current row
  // holds what the table stored (numbers the database assigned included).
  virtual void Post() = 0;
  virtual void Cancel() = 0;

 private:
  TFetchOptions fetchOptions_;
};

class TDBConnection {
 public:
  virtual ~TDBConnection() = default;

  // "Name=Value" lines; "Database" names the file (a Windows path).
  utils::TStringList& Params() { return params_; }
  const utils::TStringList& Params() const { return params_; }
  // The engine's parameter lines for a database file.
  virtual utils::TStringList FileParams(const std::string& ADatabasePath) const = 0;
  bool LoginPrompt() const { return loginPrompt_; }
  void SetLoginPrompt(bool AOn) { loginPrompt_ = AOn; }
  TWaitCursor WaitCursor() const { return waitCursor_; }
  void SetWaitCursor(TWaitCursor ACursor) { waitCursor_ = ACursor; }

  // Open raises when the file is missing or is not a database of the engine.
  virtual void Open() = 0;
  virtual void Close() = 0;
  // Whether the connection to the file is open now. Any use of a closed
  // connection opens it again.
  virtual bool Connected() const = 0;
  // Off: the connection is closed whenever nothing uses it (no open
  // statement, transaction or attached file), so other processes and
  // computers see the file unlocked between uses.
  virtual void SetKeepConnection(bool AOn) = 0;
  virtual bool KeepConnection() const = 0;

  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;

  // Runs one statement, binding the values to its "?" parameters in order.
  // Returns the number of rows it changed.
  virtual int ExecSQL(const std::string& ASQL, const std::vector<TDBValue>& AParams = {}) = 0;
  // Makes another database file reachable in statements as "<AAlias>.<table>"
  // (the alias is a plain name); it stays attached until DetachDatabase.
  virtual void AttachDatabase(const std::string& AFilePath, const std::string& AAlias) = 0;
  virtual void DetachDatabase(const std::string& AAlias) = 0;
  // Writes a copy of the whole database into the file (made or replaced) as
  // it stood at one moment, while other connections, processes and
  // computers may go on writing. Raises on failure, leaving the target
  // unfinished.
  virtual void BackupTo(const std::string& ATargetPath) = 0;
  // A database server rather than a file: nothing to attach, and a backup
  // is a snapshot written into a file of the suite's format.
  virtual bool IsServer() const { return false; }

  // What is wrong inside the database ("" when nothing): the quick form
  // checks the pages' structure, the full one every index as well. Raises
  // when the file cannot be opened at all.
  virtual std::string CheckIntegrity(bool AQuick) {
    (void)AQuick;
    return {};
  }

  // A query bound to this connection; it must not outlive it.
  virtual std::unique_ptr<TDBQuery> CreateQuery() = 0;

 private:
  utils::TStringList params_;
  bool loginPrompt_ = true;
  TWaitCursor waitCursor_ = TWaitCursor::wcDefault;
};

// A new connection object of the engine the suite's database files use.
std::unique_ptr<TDBConnection> CreateDBConnection();

}  // namespace qb::data
