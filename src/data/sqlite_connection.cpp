// The SQLite engine behind the database connection.
#include "data/sqlite_connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <utility>

#include "data/sqlite_file_sharing.h"
#include "platform/paths.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "utils/progress.h"
#include "utils/strings.h"

namespace qb::data {

namespace {

// Doubles quotes inside the name, so a"b becomes "a""b" and stays a single identifier in the
// INSERT and UPDATE texts built by Post.
std::string QuoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Guards names that go into SQL without quotes. "arch2" passes; an empty name, "2arch" and "a-b"
// do not.
bool IsPlainName(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

// Finalizes on scope exit.
class Statement {
 public:
  Statement() = default;
  ~Statement() { Reset(); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  sqlite3_stmt** out() { return &stmt_; }
  void Reset() {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  // Gives up ownership without finalizing; the destructor then finds null and does nothing.
  // TSQLiteQuery::Open uses this to keep its cursor beyond the call.
  sqlite3_stmt* Release() { return std::exchange(stmt_, nullptr); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Lets go of an idle connection when a use ends, also by an error. Declared
// before the statements of a use, so it runs after they are finalized.
class IdleRelease {
 public:
  explicit IdleRelease(TSQLiteConnection& cn) : cn_(cn) {}
  // ReleaseIfIdle decides for itself, so a use inside a transaction or beside another open cursor
  // leaves the connection open.
  ~IdleRelease() { cn_.ReleaseIfIdle(); }
  IdleRelease(const IdleRelease&) = delete;
  IdleRelease& operator=(const IdleRelease&) = delete;

 private:
  TSQLiteConnection& cn_;
};

// Prepares exactly one statement; more than one raises.
void Prepare(TSQLiteConnection& cn, const std::string& sql, Statement& stmt) {
  // Handle() opens the file on demand, so preparing a statement also brings back a connection that
  // was closed as idle.
  sqlite3* db = cn.Handle();
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()) + 1, stmt.out(), &tail);
  if (rc != SQLITE_OK) cn.Raise(rc);
  // Blank or comment-only text prepares without an error but yields no statement.
  if (!stmt.get()) throw EDatabaseError("The statement is empty");
  // Whitespace or one more semicolon may follow the statement. "SELECT 1; SELECT 2" leaves "
  // SELECT 2" as the tail and raises, instead of silently running only the first half.
  if (tail && !utils::Trim(std::string_view(tail)).empty() && utils::Trim(std::string_view(tail)) != ";")
    throw EDatabaseError("Only one statement can be run at a time");
}

// Parameter positions count from 1. Text is bound with SQLITE_TRANSIENT, so SQLite takes its own
// copy and the value may go away before the statement is stepped.
void Bind(TSQLiteConnection& cn, sqlite3_stmt* stmt, int index, const TDBValue& value) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::monostate>(value))
    rc = sqlite3_bind_null(stmt, index);
  else if (auto* i = std::get_if<std::int64_t>(&value))
    rc = sqlite3_bind_int64(stmt, index, *i);
  else if (auto* d = std::get_if<double>(&value))
    rc = sqlite3_bind_double(stmt, index, *d);
  else {
    const auto& s = std::get<std::string>(value);
    rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) cn.Raise(rc);
}

TDBValue ColumnValue(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      // Both arrive as bytes; whether they are readable text is decided on access.
      const void* data = sqlite3_column_blob(stmt, column);
      // The size is asked for after the bytes, as fetching them may convert the value and change
      // its length. The result is copied because SQLite's buffer lasts only until the next step or
      // finalize.
      const int size = sqlite3_column_bytes(stmt, column);
      return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
    }
    default:
      return std::monostate{};
  }
}

// Text columns declared NOCASE compare by the suite's case folding.
// SQLite's own wait sleeps up to 100 ms at a time: a process writing in a
// tight loop takes the lock back in every short gap, and the one waiting runs
// out of time without ever getting a turn. Short uneven sleeps catch the gaps.
int WaitForOtherProcess(void* since, int count) {
  auto& start = *static_cast<std::uint64_t*>(since);
  const std::uint64_t now = platform::GetTickCount64();
  // SQLite passes 0 on the first call of each wait, which restarts the clock; one timestamp per
  // connection is therefore enough.
  if (count == 0) start = now;
  // Returning 0 ends the wait, and the statement fails with SQLITE_BUSY.
  if (now - start >= static_cast<std::uint64_t>(kBusyTimeoutMs)) return 0;
  thread_local std::minstd_rand random(std::random_device{}());
  // Sleeps 1 to 4 ms; the random part keeps two waiting processes from staying in step.
  platform::Sleep(static_cast<platform::DWord>(1 + random() % 4));
  return 1;
}

// Registered under the name NOCASE, this replaces SQLite's ASCII-only collation. Indexes on NOCASE
// columns are stored in this order, so a change to the comparison would no longer fit the indexes
// in existing files.
int CompareNoCase(void*, int lengthA, const void* a, int lengthB, const void* b) {
  return platform::CompareTextI(
      std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lengthA)),
      std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lengthB)));
}

// --- LIKE ignoring letter case

struct PatternPart {
  enum Kind { kAny, kOne, kLiteral } kind;
  std::string literal;  // case-folded
};

// Steps over one UTF-8 character by skipping continuation bytes (10xxxxxx), so a two-byte letter
// counts as one. It moves at least one byte, which keeps the callers' loops going forward on
// malformed text. The position must be inside the text.
std::size_t NextCodePoint(std::string_view text, std::size_t pos) {
  ++pos;
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return pos;
}

// Splits a pattern into literals and wildcards. "Ab%%_c" becomes the folded "Ab", one kAny, one
// kOne and the folded "c". With "!" as the escape, "5!%" is the single literal "5%".
std::vector<PatternPart> ParsePattern(std::string_view pattern, std::string_view escape) {
  std::vector<PatternPart> parts;
  std::string literal;
  auto flush = [&] {
    if (!literal.empty()) parts.push_back({PatternPart::kLiteral, platform::FoldCase(literal)});
    literal.clear();
  };
  std::size_t pos = 0;
  while (pos < pattern.size()) {
    const std::size_t next = NextCodePoint(pattern, pos);
    std::string_view ch = pattern.substr(pos, next - pos);
    if (!escape.empty() && ch == escape) {
      // The escape character takes the next character literally.
      if (next < pattern.size()) {
        const std::size_t after = NextCodePoint(pattern, next);
        literal += pattern.substr(next, after - next);
        pos = after;
        continue;
      }
      // An escape character at the very end has nothing to protect and stands for itself.
      literal += ch;
    } else if (ch == "%") {
      flush();
      // Neighbouring "%" signs match the same as one, so a run is stored once.
      if (parts.empty() || parts.back().kind != PatternPart::kAny) parts.push_back({PatternPart::kAny, {}});
    } else if (ch == "_") {
      flush();
      parts.push_back({PatternPart::kOne, {}});
    } else {
      literal += ch;
    }
    pos = next;
  }
  flush();
  return parts;
}

// Walks parts and text together and remembers only the latest "%", since an earlier one never
// needs to be tried again. For "a%b" against "acbb", "b" fails at "c", matches the first "b" with
// text left over, then matches the last "b" after the "%" has taken one more character. Both sides
// must already be case-folded.
bool MatchPattern(const std::vector<PatternPart>& parts, std::string_view text) {
  std::size_t part = 0, pos = 0;
  std::size_t starPart = std::string_view::npos, starPos = 0;
  for (;;) {
    if (part < parts.size()) {
      const auto& p = parts[part];
      if (p.kind == PatternPart::kAny) {
        starPart = part++;
        starPos = pos;
        continue;
      }
      if (p.kind == PatternPart::kOne && pos < text.size()) {
        pos = NextCodePoint(text, pos);
        ++part;
        continue;
      }
      if (p.kind == PatternPart::kLiteral && text.substr(pos, p.literal.size()) == p.literal) {
        pos += p.literal.size();
        ++part;
        continue;
      }
    } else if (pos == text.size()) {
      return true;
    }
    // Let the last "%" take one more character and try again from there.
    if (starPart == std::string_view::npos || starPos >= text.size()) return false;
    starPos = NextCodePoint(text, starPos);
    pos = starPos;
    part = starPart + 1;
  }
}

// The text is fetched before its size, because fetching may convert the value. The view points
// into SQLite's memory and is valid only during the function call.
std::string_view ValueText(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  const int size = sqlite3_value_bytes(value);
  return text ? std::string_view(text, static_cast<std::size_t>(size)) : std::string_view();
}

// like(pattern, text [, escape]): "text LIKE pattern [ESCAPE escape]".
void LikeFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    // As usual in SQL, a NULL among the arguments makes the result NULL rather than false.
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
      sqlite3_result_null(context);
      return;
    }
  }
  std::string_view escape;
  if (argc == 3) {
    escape = ValueText(argv[2]);
    // ESCAPE has to be exactly one character, which may take several bytes; an empty one is
    // refused as well.
    if (escape.empty() || NextCodePoint(escape, 0) != escape.size()) {
      sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
      return;
    }
  }
  // No C++ exception may pass through SQLite's C code, so whatever is thrown here is reported as
  // out of memory.
  try {
    const auto parts = ParsePattern(ValueText(argv[0]), escape);
    sqlite3_result_int(context, MatchPattern(parts, platform::FoldCase(ValueText(argv[1]))) ? 1 : 0);
  } catch (...) {
    sqlite3_result_error_nomem(context);
  }
}

// --- Field values

TFieldType TypeFromDeclaration(const char* declared, bool autoIncrement) {
  const std::string type = platform::AsciiUpper(declared ? declared : "");
  // Expressions and columns declared without a type have nothing to judge by.
  if (type.empty()) return TFieldType::ftUnknown;
  if (type.find("INT") != std::string::npos)
    return autoIncrement ? TFieldType::ftAutoInc : TFieldType::ftInteger;
  // Tested before the general text types, because LONGTEXT also contains TEXT and would otherwise
  // become ftString. VARCHAR(50) falls through to the next test.
  if (type.find("LONGTEXT") != std::string::npos || type.find("MEMO") != std::string::npos)
    return TFieldType::ftMemo;
  if (type.find("CHAR") != std::string::npos || type.find("TEXT") != std::string::npos ||
      type.find("CLOB") != std::string::npos)
    return TFieldType::ftString;
  if (type.find("REAL") != std::string::npos || type.find("FLOA") != std::string::npos ||
      type.find("DOUB") != std::string::npos)
    return TFieldType::ftFloat;
  if (type.find("BLOB") != std::string::npos) return TFieldType::ftBlob;
  return TFieldType::ftUnknown;
}

// Null counts as 0. Anything else has to be a whole number: 3.0 gives 3, while 3.5 raises.
std::int64_t ValueToInt64(const TDBValue& value, const std::string& field) {
  if (std::holds_alternative<std::monostate>(value)) return 0;
  if (auto* i = std::get_if<std::int64_t>(&value)) return *i;
  if (auto* d = std::get_if<double>(&value)) {
    // The bound stays a little below 2^63, so the cast cannot overflow; NaN and infinity fail the
    // tests too.
    if (std::trunc(*d) == *d && std::fabs(*d) < 9.2e18) return static_cast<std::int64_t>(*d);
  } else {
    const std::string text = utils::Trim(std::get<std::string>(value));
    std::int64_t result = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    // The whole trimmed text must be used up: " 42 " gives 42, while "42x", an empty text and a
    // number too large for 64 bits raise.
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) return result;
  }
  throw EFieldValueError("Field '" + field + "' does not hold a whole number");
}

std::string ValueToString(const TDBValue& value, const std::string& field) {
  if (std::holds_alternative<std::monostate>(value)) return {};
  if (auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&value)) {
    char buffer[32];
    // Writes the shortest digits that read back as the same double, so 0.1 gives "0.1"; 32 bytes
    // are enough for that form.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *d);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
  }
  const auto& text = std::get<std::string>(value);
  // Blobs arrive as strings too, so bytes that are not UTF-8 are stopped here. Value() still
  // returns them unchanged.
  if (!platform::IsValidUtf8(text)) throw EFieldValueError("Field '" + field + "' does not hold readable text");
  return text;
}

}  // namespace

// --- The query

class TSQLiteQuery final : public TDBQuery {
 public:
  // The connection keeps a list of its queries, so it can finalize their statements when it closes
  // and cut their pointer when it is destroyed.
  explicit TSQLiteQuery(TSQLiteConnection& cn) : cn_(&cn) { cn_->Register(this); }
  ~TSQLiteQuery() override {
    Close();
    if (cn_) cn_->Unregister(this);
  }

  // Parameter values outlive a change of the SQL text; ClearParams removes them.
  void SetSQL(std::string ASQL) override {
    Close();
    sql_ = std::move(ASQL);
  }
  const std::string& SQL() const override { return sql_; }
  void SetParam(std::string_view AName, TDBValue AValue) override {
    std::string name(AName);
    // The leading colon is optional and case is ignored, so ":ID" and "id" set the same parameter.
    if (!name.empty() && name[0] == ':') name.erase(0, 1);
    for (auto& p : params_) {
      if (platform::SameTextAscii(p.first, name)) {
        p.second = std::move(AValue);
        return;
      }
    }
    params_.emplace_back(std::move(name), std::move(AValue));
  }
  void ClearParams() override { params_.clear(); }

  void Open() override;
  void Close() override;
  bool Active() const override { return active_; }
  TDataSetState State() const override { return state_; }

  void First() override;
  void Next() override;
  bool Eof() const override { return !active_ || eof_; }
  bool IsEmpty() const override { return !active_ || (rows_.empty() && firstRowNo_ == 1); }
  int RecNo() const override {
    if (!active_ || rows_.empty()) return 0;
    // Counts from 1 and includes rows already dropped: with 100 rows gone, firstRowNo_ is 101 and
    // the first row held reports 101.
    return static_cast<int>(firstRowNo_ + cur_);
  }
  int RecordCount() override {
    if (!active_) return 0;
    // Only this mode reads the result to its end for a true total. Otherwise the count covers the
    // rows fetched so far and can grow as reading goes on.
    if (FetchOptions().RecordCountMode == TRecordCountMode::cmTotal) FetchAll();
    return static_cast<int>(firstRowNo_ - 1 + rows_.size());
  }
  void FetchAll() override {
    while (active_ && stmt_) FetchRowset();
  }

  int FieldCount() const override { return static_cast<int>(fields_.size()); }
  TField& Fields(int AIndex) override {
    if (AIndex < 0 || AIndex >= FieldCount()) throw EDatabaseError("Field index out of range");
    return *fields_[static_cast<std::size_t>(AIndex)];
  }
  TField& FieldByName(std::string_view AName) override {
    if (TField* f = FindField(AName)) return *f;
    throw EDatabaseError("Field '" + std::string(AName) + "' not found");
  }
  TField* FindField(std::string_view AName) override {
    // If two columns share a name, the first one wins; the other can be reached by index.
    for (auto& f : fields_)
      if (platform::SameTextAscii(f->FieldName(), AName)) return f.get();
    return nullptr;
  }

  void Edit() override;
  void Append() override;
  void Post() override;
  void Cancel() override {
    // Only the state changes. The edit buffer is no longer read, and the next Edit or Append fills
    // it anew.
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) state_ = TDataSetState::dsBrowse;
  }

  // The connection closes: finish reading without it.
  void ReleaseStatement() {
    if (stmt_) {
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
      cn_->StatementClosed();
    }
  }
  void ConnectionGone() {
    ReleaseStatement();
    cn_ = nullptr;
  }

 private:
  struct Column {
    std::string name;
    std::string table;   // origin table ("" for an expression)
    std::string origin;  // origin column
    std::string database;
    TFieldType type = TFieldType::ftUnknown;
  };

  // A field holds no value, only its query and index. It therefore follows the cursor and the edit
  // buffer, and a reference to it ends when the query is opened again or destroyed.
  class Field final : public TField {
   public:
    Field(TSQLiteQuery& q, int index) : q_(q), index_(index) {}
    const std::string& FieldName() const override { return q_.columns_[Index()].name; }
    TFieldType DataType() const override { return q_.columns_[Index()].type; }
    bool IsNull() const override { return std::holds_alternative<std::monostate>(Value()); }
    int AsInteger() const override {
      const std::int64_t v = AsLargeInt();
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EFieldValueError("Field '" + FieldName() + "' is out of the integer range");
      return static_cast<int>(v);
    }
    std::int64_t AsLargeInt() const override { return ValueToInt64(Value(), FieldName()); }
    // Read where the value is kept: a row's text is copied once, into the result.
    std::string AsString() const override { return ValueToString(q_.CurrentRef(Index()), FieldName()); }
    TDBValue Value() const override { return q_.CurrentValue(Index()); }
    void SetAsInteger(std::int64_t AValue) override { q_.SetValue(Index(), AValue); }
    void SetAsString(const std::string& AValue) override { q_.SetValue(Index(), AValue); }
    void Clear() override { q_.SetValue(Index(), std::monostate{}); }

   private:
    std::size_t Index() const { return static_cast<std::size_t>(index_); }
    TSQLiteQuery& q_;
    int index_;
  };

  TSQLiteConnection& Cn() {
    if (!cn_) throw EDatabaseError("The query has no connection");
    return *cn_;
  }
  void FetchRowset();
  void DropPassedRows();
  const TDBValue& CurrentRef(std::size_t index) const {
    static const TDBValue kNone;
    // While editing, fields show the buffer with the pending changes; otherwise the current row,
    // and null when the query is closed or empty.
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return edit_[index];
    if (!active_ || rows_.empty()) return kNone;
    return rows_[cur_][index];
  }
  TDBValue CurrentValue(std::size_t index) const { return CurrentRef(index); }
  void SetValue(std::size_t index, TDBValue value) {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
      throw EDatabaseError("The query is not in edit or insert mode");
    // An expression has no origin table, so there is nowhere to store a value for it.
    if (columns_[index].table.empty())
      throw EDatabaseError("Field '" + columns_[index].name + "' cannot be modified");
    edit_[index] = std::move(value);
    modified_[index] = true;
  }
  void ResolveUpdateTable();
  std::vector<TDBValue> RunReturning(const std::string& sql, const std::vector<TDBValue>& params);

  TSQLiteConnection* cn_;
  std::string sql_;
  std::vector<std::pair<std::string, TDBValue>> params_;
  bool active_ = false;
  bool eof_ = true;
  TDataSetState state_ = TDataSetState::dsInactive;
  sqlite3_stmt* stmt_ = nullptr;  // live while rows are still to be fetched
  std::vector<Column> columns_;
  std::vector<std::unique_ptr<Field>> fields_;
  std::deque<std::vector<TDBValue>> rows_;
  std::size_t firstRowNo_ = 1;  // RecNo of rows_[0]
  std::size_t cur_ = 0;
  std::vector<TDBValue> edit_;
  // Marks the fields that were assigned, so Post names only those and leaves the other columns to
  // the database.
  std::vector<bool> modified_;
  std::string updateTable_;
  std::vector<std::size_t> keyColumns_;
};

// Prepares and binds the statement, describes its columns, then hands the cursor to the query and
// fetches the first rows. The connection stays open while rows remain to be fetched.
void TSQLiteQuery::Open() {
  Close();
  TSQLiteConnection& cn = Cn();
  IdleRelease release(cn);
  Statement stmt;
  Prepare(cn, sql_, stmt);
  sqlite3_stmt* s = stmt.get();
  for (int i = 1; i <= sqlite3_bind_parameter_count(s); ++i) {
    const char* raw = sqlite3_bind_parameter_name(s, i);
    // Drops the prefix character. A bare "?" has no name and is refused below, as is a name for
    // which no value was set.
    std::string name = raw ? raw + 1 : "";
    auto it = std::find_if(params_.begin(), params_.end(),
                           [&](const auto& p) { return platform::SameTextAscii(p.first, name); });
    if (!raw || it == params_.end()) throw EDatabaseError("Parameter '" + name + "' has no value");
    Bind(cn, s, i, it->second);
  }
  columns_.clear();
  fields_.clear();
  sqlite3* db = cn.Handle();
  for (int i = 0; i < sqlite3_column_count(s); ++i) {
    Column c;
    c.name = sqlite3_column_name(s, i);
    const char* table = sqlite3_column_table_name(s, i);
    const char* origin = sqlite3_column_origin_name(s, i);
    const char* database = sqlite3_column_database_name(s, i);
    int autoIncrement = 0;
    if (table && origin && database) {
      c.table = table;
      // Name and origin differ under an alias: for "SELECT Name AS N" the field is called N, while
      // updates go to the column Name.
      c.origin = origin;
      c.database = database;
      const char* declared = nullptr;
      sqlite3_table_column_metadata(db, database, table, origin, &declared, nullptr, nullptr, nullptr,
                                    &autoIncrement);
    }
    c.type = TypeFromDeclaration(sqlite3_column_decltype(s, i), autoIncrement != 0);
    columns_.push_back(std::move(c));
    fields_.push_back(std::make_unique<Field>(*this, i));
  }
  stmt_ = stmt.Release();
  // Counted as soon as the query owns the statement; otherwise the release at the end of this
  // method would close the connection under a half-read cursor.
  cn.StatementOpened();
  active_ = true;
  state_ = TDataSetState::dsBrowse;
  rows_.clear();
  firstRowNo_ = 1;
  cur_ = 0;
  updateTable_.clear();
  keyColumns_.clear();
  try {
    if (FetchOptions().Mode == TFetchMode::fmAll)
      FetchAll();
    else
      FetchRowset();
  } catch (...) {
    // A failed first fetch leaves the query closed rather than active without rows.
    Close();
    throw;
  }
  eof_ = rows_.empty();
}

// Reads up to RowsetSize rows, at least one. If the result ends exactly at that limit, the
// statement stays open until the next call sees the end.
void TSQLiteQuery::FetchRowset() {
  if (!stmt_) return;
  const int rowset = std::max(1, FetchOptions().RowsetSize);
  for (int n = 0; n < rowset; ++n) {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
      std::vector<TDBValue> row;
      row.reserve(columns_.size());
      for (int i = 0; i < static_cast<int>(columns_.size()); ++i) row.push_back(ColumnValue(stmt_, i));
      rows_.push_back(std::move(row));
      continue;
    }
    // The statement goes first, since a live one would keep ReleaseIfIdle from closing the
    // connection. This also holds when the step ended in an error.
    ReleaseStatement();
    if (rc != SQLITE_DONE) Cn().Raise(rc);
    Cn().ReleaseIfIdle();
    return;
  }
}

// Forward-only queries keep no rows behind the cursor, which bounds memory on long results.
// firstRowNo_ moves along so that RecNo stays right.
void TSQLiteQuery::DropPassedRows() {
  if (!FetchOptions().Unidirectional) return;
  while (cur_ > 0) {
    rows_.pop_front();
    --cur_;
    ++firstRowNo_;
  }
}

// Can be called at any time, even twice. Column descriptions and field objects remain until the
// next Open; their values read as null meanwhile.
void TSQLiteQuery::Close() {
  ReleaseStatement();
  const bool wasActive = active_;
  active_ = false;
  eof_ = true;
  state_ = TDataSetState::dsInactive;
  rows_.clear();
  edit_.clear();
  modified_.clear();
  if (wasActive && cn_) cn_->ReleaseIfIdle();
}

void TSQLiteQuery::First() {
  if (!active_) throw EDatabaseError("The query is not open");
  Cancel();
  // The first row has already been dropped from memory, so only a new Open can bring it back.
  if (firstRowNo_ != 1) throw EDatabaseError("A forward-only query cannot go back to its first row");
  cur_ = 0;
  eof_ = rows_.empty();
}

void TSQLiteQuery::Next() {
  if (!active_) throw EDatabaseError("The query is not open");
  Cancel();
  if (eof_) return;
  // More rows are fetched only when the cursor stands on the last one held. If none come, the
  // cursor stays there and only Eof turns true.
  if (cur_ + 1 >= rows_.size()) FetchRowset();
  if (cur_ + 1 < rows_.size()) {
    ++cur_;
    DropPassedRows();
  } else {
    eof_ = true;
  }
}

// Works out once per Open which table edits go to. All columns with an origin must come from one
// table of one database, and the query has to include that table's whole key.
void TSQLiteQuery::ResolveUpdateTable() {
  if (!updateTable_.empty()) return;
  std::string table, database;
  for (const auto& c : columns_) {
    if (c.table.empty()) continue;
    if (table.empty()) {
      table = c.table;
      database = c.database;
    } else if (!platform::SameTextAscii(table, c.table) || database != c.database) {
      throw EDatabaseError("A query over several tables cannot be edited");
    }
  }
  if (table.empty()) throw EDatabaseError("The query has no table to edit");
  // The key columns, in key order, found among the query's columns.
  IdleRelease release(Cn());
  Statement stmt;
  Prepare(Cn(), "SELECT name FROM pragma_table_info(?, ?) WHERE pk > 0 ORDER BY pk", stmt);
  Bind(Cn(), stmt.get(), 1, table);
  Bind(Cn(), stmt.get(), 2, database);
  std::vector<std::size_t> keys;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    // Compared by origin, so a key column is found under an alias as well.
    auto it = std::find_if(columns_.begin(), columns_.end(),
                           [&](const Column& c) { return platform::SameTextAscii(c.origin, key); });
    if (it == columns_.end()) throw EDatabaseError("The query lacks the key column '" + key + "' of its table");
    keys.push_back(static_cast<std::size_t>(it - columns_.begin()));
  }
  if (rc != SQLITE_DONE) Cn().Raise(rc);
  if (keys.empty()) throw EDatabaseError("Table '" + table + "' has no key, so its rows cannot be edited");
  updateTable_ = QuoteIdentifier(database) + "." + QuoteIdentifier(table);
  keyColumns_ = std::move(keys);
}

void TSQLiteQuery::Edit() {
  if (!active_) throw EDatabaseError("The query is not open");
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
  // Editing an empty result starts a new row, so a caller need not tell the two cases apart.
  if (rows_.empty()) {
    Append();
    return;
  }
  ResolveUpdateTable();
  // The buffer is a copy. The stored row keeps the old key values for Post's WHERE and is what
  // Cancel falls back to.
  edit_ = rows_[cur_];
  modified_.assign(columns_.size(), false);
  state_ = TDataSetState::dsEdit;
}

void TSQLiteQuery::Append() {
  if (!active_) throw EDatabaseError("The query is not open");
  Cancel();
  ResolveUpdateTable();
  edit_.assign(columns_.size(), std::monostate{});
  modified_.assign(columns_.size(), false);
  state_ = TDataSetState::dsInsert;
}

// Runs an INSERT or UPDATE with RETURNING * and gives back the stored row in the query's column
// order, or an empty vector if no row was touched. Defaults and generated keys are picked up this
// way.
std::vector<TDBValue> TSQLiteQuery::RunReturning(const std::string& sql, const std::vector<TDBValue>& params) {
  TSQLiteConnection& cn = Cn();
  IdleRelease release(cn);
  Statement stmt;
  Prepare(cn, sql, stmt);
  for (std::size_t i = 0; i < params.size(); ++i) Bind(cn, stmt.get(), static_cast<int>(i) + 1, params[i]);
  std::vector<TDBValue> row;
  int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    // The table's own columns, matched to the query's by name.
    const int count = sqlite3_column_count(stmt.get());
    row.assign(columns_.size(), std::monostate{});
    for (std::size_t q = 0; q < columns_.size(); ++q) {
      for (int i = 0; i < count; ++i) {
        // Expressions have no origin and stay null in the returned row.
        if (!columns_[q].origin.empty() &&
            platform::SameTextAscii(columns_[q].origin, sqlite3_column_name(stmt.get(), i))) {
          row[q] = ColumnValue(stmt.get(), i);
          break;
        }
      }
    }
    // The second step has to reach the end: only then is the statement complete and, outside a
    // transaction, committed. A second row would raise.
    rc = sqlite3_step(stmt.get());
  }
  if (rc != SQLITE_DONE) cn.Raise(rc);
  return row;
}

void TSQLiteQuery::Post() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
    throw EDatabaseError("The query is not in edit or insert mode");
  std::vector<TDBValue> params;
  std::string columns, values;
  std::vector<TDBValue> stored;
  // Only assigned fields are named, so the database fills the others with their defaults or a
  // generated key. With none assigned, DEFAULT VALUES is used, as an empty column list is not
  // valid SQL.
  if (state_ == TDataSetState::dsInsert) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (!modified_[i]) continue;
      if (!columns.empty()) {
        columns += ", ";
        values += ", ";
      }
      columns += QuoteIdentifier(columns_[i].origin);
      values += "?";
      params.push_back(edit_[i]);
    }
    const std::string sql = columns.empty()
                                ? "INSERT INTO " + updateTable_ + " DEFAULT VALUES RETURNING *"
                                : "INSERT INTO " + updateTable_ + " (" + columns + ") VALUES (" + values +
                                      ") RETURNING *";
    stored = RunReturning(sql, params);
    if (stored.empty()) throw EDatabaseError("The new row was not stored");
    // The new row is placed after the rows held so far and becomes the current one, whatever order
    // the query asked for.
    rows_.push_back(std::move(stored));
    cur_ = rows_.size() - 1;
    DropPassedRows();
  } else {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (!modified_[i]) continue;
      if (!columns.empty()) columns += ", ";
      columns += QuoteIdentifier(columns_[i].origin) + " = ?";
      params.push_back(edit_[i]);
    }
    // An edit without assignments writes nothing and simply ends.
    if (!columns.empty()) {
      std::string where;
      for (std::size_t k : keyColumns_) {
        if (!where.empty()) where += " AND ";
        where += QuoteIdentifier(columns_[k].origin) + " = ?";
        // The key is taken from the row as it was read, not from the buffer, so a changed key
        // still finds its row: "SET ID = ? WHERE ID = ?" gets the new value, then the old one.
        params.push_back(rows_[cur_][k]);
      }
      stored = RunReturning("UPDATE " + updateTable_ + " SET " + columns + " WHERE " + where + " RETURNING *",
                            params);
      // No row with that key exists any more. The query stays in edit mode, so the caller can
      // still cancel.
      if (stored.empty()) throw EDatabaseError("The row was changed or deleted by another user");
      rows_[cur_] = std::move(stored);
    }
  }
  eof_ = false;
  state_ = TDataSetState::dsBrowse;
  edit_.clear();
  modified_.clear();
}

// --- The connection

TSQLiteConnection::~TSQLiteConnection() {
  try {
    Close();
  } catch (...) {
  }
  // Queries may outlive the connection. With their pointer cut they do not call back into it, and
  // a later Open raises.
  for (TSQLiteQuery* q : queries_) q->ConnectionGone();
}

utils::TStringList TSQLiteConnection::FileParams(const std::string& ADatabasePath) const {
  return utils::TStringList{"DriverID=SQLite", "Database=" + ADatabasePath};
}

[[noreturn]] void TSQLiteConnection::Raise(int AResult) const {
  // The text belongs to the latest error on the handle, so nothing else should use the connection
  // between the failure and this call.
  std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(AResult);
  throw ESQLiteNativeException(AResult, "[SQLite] " + message);
}

void TSQLiteConnection::Open() {
  if (db_) return;
  const std::string path = Params().Value("Database");
  if (utils::Trim(path).empty()) throw EDatabaseError("No database file is named");
  const std::string fileName = platform::NativeFileName(path);
  HoldDatabaseFilesAsWindows();
  sqlite3* db = nullptr;
  // Without the create flag, a wrong path fails instead of leaving a new empty file behind.
  int rc = sqlite3_open_v2(fileName.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    // The message is copied before the close, because it lives in the handle; SQLite can return
    // one even when opening fails.
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw ESQLiteNativeException(rc, "[SQLite] " + message + ": " + path);
  }
  db_ = db;
  try {
    // Error codes now carry details in their upper bits, so comparisons with a primary code must
    // mask them as Damaged() does.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_handler(db_, WaitForOtherProcess, &busySince_);
    rc = sqlite3_create_collation_v2(db_, "NOCASE", SQLITE_UTF8, nullptr, CompareNoCase, nullptr);
    if (rc != SQLITE_OK) Raise(rc);
    // LIKE calls the function with two arguments, or with three when ESCAPE is given; each form
    // has to be replaced separately.
    for (int args : {2, 3}) {
      rc = sqlite3_create_function_v2(db_, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      LikeFunction, nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) Raise(rc);
    }
    // Reading the first page tells a database from any other file; a file
    // of no pages is not a database of the suite either.
    Statement stmt;
    Prepare(*this, "PRAGMA page_count", stmt);
    rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) Raise(rc);
    if (sqlite3_column_int64(stmt.get(), 0) <= 0)
      throw ESQLiteNativeException(SQLITE_NOTADB, "[SQLite] file is not a database");
  } catch (...) {
    // The handle was already set, so it must be closed here; otherwise the next Open would return
    // early on a half-prepared connection.
    CloseHandle();
    throw;
  }
}

void TSQLiteConnection::CloseHandle() {
  // Queries that are still reading lose their statement here but keep the rows they hold.
  for (TSQLiteQuery* q : queries_) q->ReleaseStatement();
  liveStatements_ = 0;
  attached_.clear();
  inTransaction_ = false;
  if (db_) sqlite3_close_v2(db_);  // an open transaction is rolled back
  db_ = nullptr;
}

void TSQLiteConnection::Close() { CloseHandle(); }

void TSQLiteConnection::SetKeepConnection(bool AOn) {
  keepConnection_ = AOn;
  ReleaseIfIdle();
}

sqlite3* TSQLiteConnection::Handle() {
  if (!db_) Open();
  return db_;
}

void TSQLiteConnection::ReleaseIfIdle() {
  // Each condition is something closing would destroy: a transaction, a cursor still being read,
  // or an attached database, which exists only on this handle.
  if (!keepConnection_ && db_ && !inTransaction_ && liveStatements_ == 0 && attached_.empty()) CloseHandle();
}

void TSQLiteConnection::StatementClosed() {
  if (liveStatements_ > 0) --liveStatements_;
}

void TSQLiteConnection::StartTransaction() {
  if (inTransaction_) throw EDatabaseError("A transaction is already active");
  Handle();
  // Set before BEGIN runs; otherwise ExecSQL would find the connection idle on its way out and
  // close it, ending the new transaction.
  inTransaction_ = true;
  try {
    // The write lock is taken now, so two writers wait for each other here
    // instead of failing when the second one writes.
    ExecSQL("BEGIN IMMEDIATE");
  } catch (...) {
    inTransaction_ = false;
    ReleaseIfIdle();
    throw;
  }
}

void TSQLiteConnection::Commit() {
  if (!inTransaction_) throw EDatabaseError("No transaction is active");
  // If COMMIT fails, the flag stays set and the caller can still roll back.
  ExecSQL("COMMIT");
  inTransaction_ = false;
  ReleaseIfIdle();
}

void TSQLiteConnection::Rollback() {
  // Does nothing without a transaction, so an error path may call it without checking first.
  if (!inTransaction_) return;
  inTransaction_ = false;
  // An error may already have ended the transaction inside SQLite.
  if (db_ && !sqlite3_get_autocommit(db_)) {
    const int rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      // The transaction is still open in SQLite, so the flag is restored; that also keeps the
      // connection from being closed as idle.
      inTransaction_ = true;
      Raise(rc);
    }
  }
  ReleaseIfIdle();
}

int TSQLiteConnection::ExecSQL(const std::string& ASQL, const std::vector<TDBValue>& AParams) {
  IdleRelease release(*this);
  Statement stmt;
  Prepare(*this, ASQL, stmt);
  // Fewer values would leave parameters as NULL without notice, so the counts must agree exactly.
  if (sqlite3_bind_parameter_count(stmt.get()) != static_cast<int>(AParams.size()))
    throw EDatabaseError("The statement's parameters and values do not match");
  for (std::size_t i = 0; i < AParams.size(); ++i) Bind(*this, stmt.get(), static_cast<int>(i) + 1, AParams[i]);
  int rc;
  // Rows are stepped over and discarded, so a statement that returns some still runs to its end.
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) Raise(rc);
  // Read before the release on scope exit can close the handle. The number is meaningful after
  // INSERT, UPDATE or DELETE; other statements leave SQLite's earlier count in place.
  return sqlite3_changes(db_);
}

void TSQLiteConnection::AttachDatabase(const std::string& AFilePath, const std::string& AAlias) {
  // The alias becomes part of the SQL text unquoted, hence the check. The file name is bound as a
  // value and may hold any characters.
  if (!IsPlainName(AAlias)) throw EDatabaseError("'" + AAlias + "' is not a plain name");
  const std::string fileName = platform::NativeFileName(AFilePath);
  Handle();
  // Pinned first, so the connection stays open between the two calls.
  attached_.push_back(AAlias);
  try {
    ExecSQL("ATTACH DATABASE ? AS " + AAlias, {fileName});
  } catch (...) {
    // A failed attach must not stay on the list, or the connection would never count as idle
    // again.
    attached_.pop_back();
    ReleaseIfIdle();
    throw;
  }
}

void TSQLiteConnection::DetachDatabase(const std::string& AAlias) {
  auto it = std::find(attached_.begin(), attached_.end(), AAlias);
  if (it == attached_.end()) return;
  // The alias stays listed until the detach has succeeded, which also keeps the connection open
  // during the call. An unknown alias is ignored above.
  if (db_) ExecSQL("DETACH DATABASE " + AAlias);
  attached_.erase(std::find(attached_.begin(), attached_.end(), AAlias));
  ReleaseIfIdle();
}

bool ESQLiteNativeException::Damaged() const {
  // The low byte is the primary code: 267 & 0xFF is 11, which is SQLITE_CORRUPT, so its extended
  // forms count as damage too.
  const int primary = errorCode_ & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Returns the findings joined by "; ", and an empty string when there are none. The quick form
// skips comparing indexes with their tables. A failure to prepare the check raises instead of
// being listed.
std::string TSQLiteConnection::CheckIntegrity(bool AQuick) {
  IdleRelease release(*this);
  Statement stmt;
  // At most 20 findings: enough to say what is wrong, bounded for a wreck.
  Prepare(*this, AQuick ? "PRAGMA quick_check(20)" : "PRAGMA integrity_check(20)", stmt);
  std::string problems;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    const std::string line = text ? text : "";
    if (line == "ok") continue;
    if (!problems.empty()) problems += "; ";
    problems += line;
  }
  if (rc != SQLITE_DONE) {
    // The check itself met pages it cannot read.
    if (!problems.empty()) problems += "; ";
    problems += sqlite3_errmsg(db_);
  }
  return problems;
}

void TSQLiteConnection::BackupTo(const std::string& ATargetPath) {
  // BackupTo begins and ends its own transaction on this connection, which SQLite does not allow
  // inside another.
  if (inTransaction_) throw EDatabaseError("A transaction is active");
  const std::string fileName = platform::NativeFileName(ATargetPath);
  sqlite3* source = Handle();
  // A read transaction pins one state of the file (waiting, like any reader,
  // for a writer to commit) and keeps writers from committing until the
  // copy is done; the backup then reads under it.
  inTransaction_ = true;
  sqlite3* target = nullptr;
  std::uint64_t targetBusySince = 0;
  // Runs on success and on error alike: closes the copy, ends the read transaction and clears the
  // flag. The flag goes before ReleaseIfIdle, which would otherwise keep the connection open.
  auto finish = [&] {
    if (target) sqlite3_close_v2(target);
    if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    inTransaction_ = false;
    ReleaseIfIdle();
  };
  try {
    // BEGIN alone takes no lock; the SELECT that follows makes SQLite start reading and so fixes
    // the state to be copied.
    int rc = sqlite3_exec(source, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Raise(rc);
    rc = sqlite3_open_v2(fileName.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) throw ESQLiteNativeException(rc, "[SQLite] cannot create " + ATargetPath);
    sqlite3_busy_handler(target, WaitForOtherProcess, &targetBusySince);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) throw ESQLiteNativeException(sqlite3_errcode(target), std::string("[SQLite] ") + sqlite3_errmsg(target));
    // In slices, to show how far it is and to stop between them on request;
    // the read transaction keeps the source still meanwhile.
    constexpr int kPagesPerStep = 256;
    bool stopped = false;
    do {
      // Each step returns SQLITE_OK while pages remain and SQLITE_DONE with the last. A database
      // of 1000 pages takes four steps, reported as 256, 512, 768 and 1000.
      rc = sqlite3_backup_step(backup, kPagesPerStep);
      const int total = sqlite3_backup_pagecount(backup);
      utils::ReportProgress("Copying the database's pages", total - sqlite3_backup_remaining(backup), total);
      // A stop request counts only while pages remain; once the last slice is copied, the backup
      // is complete and is kept.
      stopped = rc == SQLITE_OK && utils::StopRequested();
    } while (rc == SQLITE_OK && !stopped);
    // The backup object is released before anything is thrown, so the target can be closed
    // afterwards. Its result is checked last, as errors in completing the copy can show up here.
    const int finished = sqlite3_backup_finish(backup);
    if (stopped) throw utils::EStopped();
    if (rc != SQLITE_DONE) throw ESQLiteNativeException(rc, std::string("[SQLite] backup: ") + sqlite3_errstr(rc));
    if (finished != SQLITE_OK) throw ESQLiteNativeException(finished, std::string("[SQLite] backup: ") + sqlite3_errstr(finished));
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

std::unique_ptr<TDBQuery> TSQLiteConnection::CreateQuery() { return std::make_unique<TSQLiteQuery>(*this); }

std::unique_ptr<TDBConnection> CreateDBConnection() { return std::make_unique<TSQLiteConnection>(); }

}  // namespace qb::data
