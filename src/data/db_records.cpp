// Column names and the row forms of items and drawers.
#include "data/db_records.h"

#include "data/data_utils.h"

namespace qb::data {

namespace {

// Moves items and drawers between query rows and records, with column names taken from one table
// indexed by TDBField. QueryToRecord and PDataToQuery choose by item type: drawers have their own
// columns, while the other kinds share the item columns and pass through a TRecItem that DataUtils
// converts to or from the kind's record. RecordMember, RecordID and SetRecordID reach the same
// member through VisitMember. The three switches must agree on which member belongs to a type, or
// an ID would be read from a member that was not filled. The order of the names must follow the
// enum.
constexpr std::array<std::string_view, kDBFieldCount> kFieldNames = {
    "itmID",           "itmTypeID",        "itmStatusID",     "itmTagID",       "itmName",
    "itmText",         "itmTextEx",        "dwrID",           "dwrCabID",       "dwrStatusID",
    "dwrSourceCabID",  "dwrDefaultPathID", "dwrAppID",        "dwrName",        "dwrPath",
    "dwrAltName1",     "dwrAltName2",      "dwrAltName3",     "dwrAltName4",    "dwrAltName5",
    "dwrText",         "dwrNotes",         "sepID",           "sepTypeID",      "sepCode",
    "sepName",         "sepPaths",         "sepEnablePagesAsDoc", "sepPagesAsDoc", "sepEnableBarCode",
    "sepBarCode",      "destID",           "destSepID",       "destTypeID",     "destMainDir",
    "destBaseDir",     "destFileTypeID",   "destFileNameExp", "destFileNameInc", "destFolderNameExp",
    "destEmails",      "caSepType",        "caSepPaths"};

// These four helpers let the code below name columns by enum value, so the spelling stays in the
// table above. The query must contain the column asked for.
std::string Str(TDBQuery& Q, TDBField f) { return Q.FieldByName(DBFieldName(f)).AsString(); }
int Int(TDBQuery& Q, TDBField f) { return Q.FieldByName(DBFieldName(f)).AsInteger(); }
void SetStr(TDBQuery& Q, TDBField f, const std::string& v) { Q.FieldByName(DBFieldName(f)).SetAsString(v); }
void SetInt(TDBQuery& Q, TDBField f, int v) { Q.FieldByName(DBFieldName(f)).SetAsInteger(v); }

}  // namespace

std::string_view DBFieldName(TDBField AField) {
  const int index = static_cast<int>(AField);
  // A value outside the table gives an empty name instead of reading past the array.
  if (index < 0 || index >= kDBFieldCount) return {};
  return kFieldNames[static_cast<std::size_t>(index)];
}

std::string_view DBTableOf(TItemType AType) { return ItemTypeTable(AType); }

std::string_view DBKeyFieldOf(TItemType AType) {
  // Drawers are the one kind keyed by dwrID; every other type, known here or not, gets itmID.
  return DBFieldName(AType == itDrawer ? TDBField::dwrID : TDBField::itmID);
}

TRecItem QueryToRecItem(TDBQuery& Q) {
  TRecItem r;
  // All seven item columns have to be in the query's result, the type column included;
  // QueryToRowItem is the variant that does without it.
  r.ID = Int(Q, TDBField::itmID);
  r.TypeID = Int(Q, TDBField::itmTypeID);
  r.StatusID = Int(Q, TDBField::itmStatusID);
  r.TagID = Int(Q, TDBField::itmTagID);
  r.Name = Str(Q, TDBField::itmName);
  r.Text = Str(Q, TDBField::itmText);
  r.TextEx = Str(Q, TDBField::itmTextEx);
  return r;
}

void RecItemToQuery(TItemType AType, const TRecItem& R, TDBQuery& Q) {
  // Users and groups are written without the type column, which matches their reading through
  // QueryToRowItem. The ID is not written for any kind, and the caller has to put the query in
  // edit mode before and post it after.
  if (AType != itUser && AType != itGroup) SetInt(Q, TDBField::itmTypeID, R.TypeID);
  SetInt(Q, TDBField::itmStatusID, R.StatusID);
  SetInt(Q, TDBField::itmTagID, R.TagID);
  SetStr(Q, TDBField::itmName, R.Name);
  SetStr(Q, TDBField::itmText, R.Text);
  SetStr(Q, TDBField::itmTextEx, R.TextEx);
}

TRecDrawer QueryToRecDrawer(TDBQuery& Q, std::string_view AFilterField) {
  TRecDrawer r;
  r.ID = Int(Q, TDBField::dwrID);
  r.CabID = Int(Q, TDBField::dwrCabID);
  r.AppID = Str(Q, TDBField::dwrAppID);
  r.Path = Str(Q, TDBField::dwrPath);
  // The name comes from the column the caller picks: with "dwrAltName2" r.Name holds the second
  // alternative name, not dwrName. Members not set here, such as StatusID and the notes, keep
  // their initial values.
  r.Name = Q.FieldByName(AFilterField).AsString();
  return r;
}

void RecDrawerToQuery(const TRecDrawer& R, TDBQuery& Q) {
  // Writes every drawer column except the key dwrID. R should therefore be complete: a record from
  // QueryToRecDrawer carries just five members, and the rest would be stored with their initial
  // values.
  SetInt(Q, TDBField::dwrCabID, R.CabID);
  SetInt(Q, TDBField::dwrStatusID, R.StatusID);
  SetInt(Q, TDBField::dwrSourceCabID, R.SourceCabID);
  SetInt(Q, TDBField::dwrDefaultPathID, R.DefaultPathID);
  SetStr(Q, TDBField::dwrAppID, R.AppID);
  SetStr(Q, TDBField::dwrName, R.Name);
  SetStr(Q, TDBField::dwrPath, R.Path);
  SetStr(Q, TDBField::dwrAltName1, R.AltName1);
  SetStr(Q, TDBField::dwrAltName2, R.AltName2);
  SetStr(Q, TDBField::dwrAltName3, R.AltName3);
  SetStr(Q, TDBField::dwrAltName4, R.AltName4);
  SetStr(Q, TDBField::dwrAltName5, R.AltName5);
  SetStr(Q, TDBField::dwrText, R.Text);
  SetStr(Q, TDBField::dwrNotes, R.Notes);
}

namespace {

// Calls f with the kind's member of the record (RecItem for kinds without an
// item record of their own).
template <class Rec, class F>
decltype(auto) VisitMember(TItemType AType, Rec& r, F&& f) {
  // The return type is deduced from all cases together, so f must return the same type for every
  // member. A const record hands f const members. A type with its own record needs a case here and
  // in both switches below.
  switch (AType) {
    case itUser: return f(r.RecUser);
    case itGroup: return f(r.RecGroup);
    case itCabinet: return f(r.RecCabinet);
    case itDrawer: return f(r.RecDrawer);
    case itTemplate: return f(r.RecTemplate);
    case itNaming: return f(r.RecNaming);
    case itFavorite: return f(r.RecFavorite);
    case itScanJob: return f(r.RecScanJob);
    case itOCRJob: return f(r.RecOCRJob);
    case itConvertJob: return f(r.RecConvertJob);
    case itCustomList: return f(r.RecCustomList);
    default: return f(r.RecItem);
  }
}

// The item columns a record is read from; the type column is not.
TRecItem QueryToRowItem(TDBQuery& Q) {
  // TypeID keeps its initial value, so the conversions that take this item cannot tell the kind
  // from it; the caller picks the conversion by type instead.
  TRecItem r;
  r.ID = Int(Q, TDBField::itmID);
  r.StatusID = Int(Q, TDBField::itmStatusID);
  r.TagID = Int(Q, TDBField::itmTagID);
  r.Name = Str(Q, TDBField::itmName);
  r.Text = Str(Q, TDBField::itmText);
  r.TextEx = Str(Q, TDBField::itmTextEx);
  return r;
}

}  // namespace

void QueryToRecord(TItemType AType, int AIndex, TDBQuery& Q, TRecRecords& R) {
  // The list must already have the entry, as nothing is added here. at() throws std::out_of_range
  // for a bad index, and a negative one is caught too, since -1 turns into the largest size_t.
  TRecRecord& rec = R.at(static_cast<std::size_t>(AIndex));
  TDataUtils& du = DataUtils();
  switch (AType) {
    // Reads the main name; the alternative names are reached only by calling QueryToRecDrawer with
    // another column.
    case itDrawer: rec.RecDrawer = QueryToRecDrawer(Q, DBFieldName(TDBField::dwrName)); break;
    case itUser: rec.RecUser = du.RecItemToRecUser(QueryToRowItem(Q)); break;
    case itGroup: rec.RecGroup = du.RecItemToRecGroup(QueryToRowItem(Q)); break;
    case itCabinet: rec.RecCabinet = du.RecItemToRecCabinet(QueryToRowItem(Q)); break;
    case itTemplate: rec.RecTemplate = du.RecItemToRecTemplate(QueryToRowItem(Q)); break;
    case itNaming: rec.RecNaming = du.RecItemToRecNaming(QueryToRowItem(Q)); break;
    case itFavorite: rec.RecFavorite = du.RecItemToRecFavorite(QueryToRowItem(Q)); break;
    case itScanJob: rec.RecScanJob = du.RecItemToRecScanJob(QueryToRowItem(Q)); break;
    case itOCRJob: rec.RecOCRJob = du.RecItemToRecOCRJob(QueryToRowItem(Q)); break;
    case itConvertJob: rec.RecConvertJob = du.RecItemToRecConvertJob(QueryToRowItem(Q)); break;
    case itCustomList: rec.RecCustomList = du.RecItemToRecCustomList(QueryToRowItem(Q)); break;
    // Types without a record of their own keep the plain item, and this path alone reads the type
    // column from the row.
    default: rec.RecItem = QueryToRecItem(Q); break;
  }
}

void PDataToQuery(TItemType AType, const TRecRecord& PData, TDBQuery& Q) {
  // For the converted kinds the type column gets the TypeID that the conversion puts in the item,
  // not AType, which only decides whether the column is written.
  TDataUtils& du = DataUtils();
  switch (AType) {
    case itDrawer: RecDrawerToQuery(PData.RecDrawer, Q); return;
    case itUser: RecItemToQuery(AType, du.RecUserToRecItem(PData.RecUser), Q); return;
    case itGroup: RecItemToQuery(AType, du.RecGroupToRecItem(PData.RecGroup), Q); return;
    case itCabinet: RecItemToQuery(AType, du.RecCabinetToRecItem(PData.RecCabinet), Q); return;
    case itTemplate: RecItemToQuery(AType, du.RecTemplateToRecItem(PData.RecTemplate), Q); return;
    case itNaming: RecItemToQuery(AType, du.RecNamingToRecItem(PData.RecNaming), Q); return;
    case itFavorite: RecItemToQuery(AType, du.RecFavoriteToRecItem(PData.RecFavorite), Q); return;
    case itScanJob: RecItemToQuery(AType, du.RecScanJobToRecItem(PData.RecScanJob), Q); return;
    case itOCRJob: RecItemToQuery(AType, du.RecOCRJobToRecItem(PData.RecOCRJob), Q); return;
    case itConvertJob: RecItemToQuery(AType, du.RecConvertJobToRecItem(PData.RecConvertJob), Q); return;
    case itCustomList: RecItemToQuery(AType, du.RecCustomListToRecItem(PData.RecCustomList), Q); return;
    default: RecItemToQuery(AType, PData.RecItem, Q); return;
  }
}

TDataPtr RecordMember(TItemType AType, TRecRecord& PData) {
  // The result points into PData, so it must not be used after PData is gone or, for a list entry,
  // after the list has moved its entries.
  return VisitMember(AType, PData, [](auto& member) { return TDataPtr(&member); });
}

int RecordID(TItemType AType, const TRecRecord& PData) {
  // Compiles only while each member VisitMember can pick has an ID of one common type.
  return VisitMember(AType, PData, [](const auto& member) { return member.ID; });
}

void SetRecordID(TItemType AType, TRecRecord& PData, int AID) {
  // Changes the ID of the type's own member alone; the other members of PData keep theirs, so
  // AType must be the type the record was filled with.
  VisitMember(AType, PData, [AID](auto& member) { member.ID = AID; });
}

}  // namespace qb::data
