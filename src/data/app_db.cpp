// The application databases: item rows, drawers, the Groups table and the
// cached copy of the shared database.
#include "data/app_db.h"

#include <array>

#include "data/sqlite_connection.h"
#include "platform/files.h"
#include "suite/suite_env.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/strings.h"

namespace qb::data {

namespace {

constexpr char kCachedAlias[] = "CachedDB";
// Copied into the cached copy in this order.
constexpr std::array<std::string_view, 5> kCachedTables = {kTableDrawers, kTableGroups, kTableItems,
                                                          kTableSettings, kTableUsers};

// A LIKE pattern matching texts that begin with the text, its own wildcard
// characters taken literally.
std::string PrefixPattern(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  return out + "%";
}

// The schema's statements that make a table (its CREATE TABLE and the
// indexes on it), comments left out.
std::vector<std::string> SchemaStatementsOf(std::string_view table) {
  std::vector<std::string> result;
  const std::string tableStart = "CREATE TABLE " + std::string(table) + " ";
  const std::string indexOn = " ON " + std::string(table) + " ";
  for (const std::string& statement : DatabaseSchemaStatements())
    if (statement.rfind(tableStart, 0) == 0 ||
        (statement.rfind("CREATE INDEX ", 0) == 0 && statement.find(indexOn) != std::string::npos))
      result.push_back(statement);
  return result;
}

}  // namespace

TAppDB::TAppDB(bool AShared) : TCustomDB("Application.mdb", AShared) {}

std::string_view TAppDB::DrawerFilterField(int AFilterFieldID) {
  static constexpr std::array<TDBField, 6> fields = {TDBField::dwrName,     TDBField::dwrAltName1,
                                                     TDBField::dwrAltName2, TDBField::dwrAltName3,
                                                     TDBField::dwrAltName4, TDBField::dwrAltName5};
  if (AFilterFieldID < 1 || AFilterFieldID > 5) return DBFieldName(TDBField::dwrName);
  return DBFieldName(fields[static_cast<std::size_t>(AFilterFieldID)]);
}

TRecRecords TAppDB::GetRecords(TItemType AType, int AID, bool /*ASkipLock*/) {
  TRecRecords result;
  ForEachRecord(AType, AID, [&result](TRecRecord& record) { result.push_back(std::move(record)); });
  return result;
}

void TAppDB::ForEachRecord(TItemType AType, int AID, const std::function<void(TRecRecord&)>& AOnRecord) {
  if (!FCanConnect) return;
  const std::string table(DBTableOf(AType));
  const std::string key(DBKeyFieldOf(AType));
  std::string sql;
  if (table == kTableItems) {
    sql = "SELECT * FROM Items WHERE itmTypeID=" + std::to_string(ItemTypeID(AType));
    if (AID >= 0) sql += " AND " + key + "=" + std::to_string(AID);
  } else {
    sql = "SELECT * FROM " + table;
    if (AID >= 0) sql += " WHERE " + key + "=" + std::to_string(AID);
  }
  try {
    TMyADQuery q(*FCn);
    q->SetSQL(sql);
    q.FastOpen();
    // One record reused for every row; a row that cannot be read ends the list.
    TRecRecords row(1);
    while (!q->Eof()) {
      QueryToRecord(AType, 0, q.Query(), row);
      AOnRecord(row[0]);
      q->Next();
    }
  } catch (...) {
  }
}

TRecRecord TAppDB::GetRecord(TItemType AType, int AID) {
  TRecRecords rows = GetRecords(AType, AID);
  return rows.empty() ? TRecRecord{} : rows.front();
}

namespace {
constexpr int kSqliteFull = 13;  // SQLITE_FULL, whatever its extended code
}  // namespace

int TAppDB::AddUpdateRecord(TItemType AType, TRecRecord& PData) {
  FLastWriteError.clear();
  FLastWriteCode = 0;
  if (!FCanConnect) return 0;
  int result = 0;
  auto note = [this](const EDatabaseError& e) {
    FLastWriteError = std::string(": ") + e.what();
    // SQLite's "database or disk is full" is Windows' full disk.
    if (const auto* native = dynamic_cast<const ESQLiteNativeException*>(&e);
        native != nullptr && (native->ErrorCode() & 0xFF) == kSqliteFull)
      FLastWriteCode = static_cast<std::uint32_t>(platform::win::kErrorDiskFull);
  };
  try {
    const std::string table(DBTableOf(AType));
    const std::string key(DBKeyFieldOf(AType));
    TMyADQuery q(*FCn);
    q->SetSQL("SELECT * FROM " + table + " WHERE " + key + "=" + std::to_string(RecordID(AType, PData)));
    q->Open();
    FCn->StartTransaction();
    try {
      q->Edit();
      PDataToQuery(AType, PData, q.Query());
      q->Post();
      result = q->FieldByName(key).AsInteger();
      FCn->Commit();
      // Only a stored row gives the record its ID.
      SetRecordID(AType, PData, result);
    } catch (const EDatabaseError& e) {
      note(e);
      result = 0;
      FCn->Rollback();
    } catch (...) {
      result = 0;
      FCn->Rollback();
    }
  } catch (const EDatabaseError& e) {
    note(e);
  } catch (...) {
  }
  if (result == 0 && FLastWriteError.empty()) FLastWriteError = ": the row was not stored";
  MarkSharedAsModified();
  return result;
}

void TAppDB::DeleteRecord(TItemType AType, int AID) {
  ExecInTransaction("DELETE FROM " + std::string(DBTableOf(AType)) + " WHERE " +
                    std::string(DBKeyFieldOf(AType)) + "=" + std::to_string(AID));
  MarkSharedAsModified();
}

TRecDrawers TAppDB::GetDrawers(int ACabID, const std::string& AFilter, int AFilterFieldID) {
  TRecDrawers result;
  if (!FCanConnect) return result;
  const std::string field(DrawerFilterField(AFilterFieldID));
  std::string sql = "SELECT * FROM Drawers WHERE dwrCabID=" + std::to_string(ACabID);
  if (!AFilter.empty())
    sql += " AND " + field + " LIKE :Filter ESCAPE '\\'";
  else
    sql += " AND " + field + " <> ''";
  sql += "\nORDER BY " + field + " ASC";
  try {
    TMyADQuery q(*FCn);
    q->SetSQL(sql);
    if (!AFilter.empty()) q->SetParam("Filter", PrefixPattern(AFilter));
    q.FastOpen();
    while (!q->Eof()) {
      const int source = q->FieldByName(DBFieldName(TDBField::dwrSourceCabID)).AsInteger();
      if (source <= 0) {
        result.push_back(QueryToRecDrawer(q.Query(), field));
      } else {
        // The row stands for another drawer; gone drawers leave no gap.
        TRecRecords linked = GetRecords(itDrawer, source);
        if (!linked.empty()) result.push_back(linked.front().RecDrawer);
      }
      q->Next();
    }
  } catch (...) {
  }
  return result;
}

TRecDrawer TAppDB::GetDrawer(int AID, bool /*ASkipLock*/) { return GetRecord(itDrawer, AID).RecDrawer; }

int TAppDB::AddUpdateDrawer(TRecDrawer& ARec, int ACabID) {
  // The drawer is stored with the cabinet it is given for.
  ARec.CabID = ACabID;
  TRecRecord record;
  record.RecDrawer = ARec;
  const int id = AddUpdateRecord(itDrawer, record);
  if (id != 0) ARec.ID = id;
  return id;
}

void TAppDB::DeleteDrawer(int AID) { DeleteRecord(itDrawer, AID); }

void TAppDB::DeleteDrawers(int ACabID) {
  ExecInTransaction("DELETE FROM Drawers WHERE dwrCabID=" + std::to_string(ACabID));
  MarkSharedAsModified();
}

bool TAppDB::GroupsIsAutoNumber() {
  if (!FCanConnect) return false;
  try {
    TMyADQuery q(*FCn);
    q->SetSQL("SELECT * FROM Groups");
    q->Open();
    return q->FieldByName(DBFieldName(TDBField::itmID)).DataType() == TFieldType::ftAutoInc;
  } catch (...) {
    return false;
  }
}

void TAppDB::GroupsClean() {
  if (!FShared || !FCanConnect) return;
  ExecInTransaction("DELETE FROM Groups");
  // Making the key a plain number and then an auto-number again restarts the
  // numbering; here the emptied table is made anew from the schema, which
  // also turns a key that lost its auto-numbering back into one.
  const std::vector<std::string> create = SchemaStatementsOf(kTableGroups);
  if (create.empty()) return;
  try {
    FCn->StartTransaction();
    try {
      FCn->ExecSQL("DELETE FROM Groups");
      FCn->ExecSQL("DROP TABLE Groups");
      for (const auto& statement : create) FCn->ExecSQL(statement);
      FCn->Commit();
    } catch (...) {
      FCn->Rollback();
    }
  } catch (...) {
  }
}

void TAppDB::UpdateCachedDB() {
  if (!FShared || DataCoreLink().IsSharedCached()) return;
  try {
    const std::string folder = suite::GetSharedDir();
    utils::ForceDirectories(folder);
    const std::string cached = utils::JoinPath(folder, FDBName);
    utils::DeleteItem(cached, false, false, true, false);
    if (!FCanConnect) return;
    if (FCn->IsServer()) {
      // A snapshot of the server's tables, written as the share's file.
      FCn->BackupTo(cached);
      return;
    }
    const std::string blank = TemplatePath(FDBName);
    if (utils::FileExists(blank)) utils::CopyItem(blank, cached, false, false, false);
    if (!utils::FileExists(cached)) return;
    FCn->AttachDatabase(cached, kCachedAlias);
    try {
      FCn->StartTransaction();
      try {
        for (std::string_view table : kCachedTables) {
          const std::string name(table);
          FCn->ExecSQL("INSERT INTO " + std::string(kCachedAlias) + "." + name + " SELECT * FROM main." + name);
        }
        FCn->Commit();
      } catch (...) {
        FCn->Rollback();
      }
    } catch (...) {
    }
    FCn->DetachDatabase(kCachedAlias);
  } catch (...) {
  }
}

void TAppDB::MarkSharedAsModified() {
  // A server shows each commit to every computer at once.
  if (!FShared || FIsServer) return;
  try {
    if (FCn && FCn->Connected()) FCn->Close();
  } catch (...) {
  }
}

}  // namespace qb::data
