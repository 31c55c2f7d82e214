// Column names and the row forms of items and drawers.
#include "data/db_records.h"

namespace qb::data {

namespace {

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

std::string Str(TDBQuery& Q, TDBField f) { return Q.FieldByName(DBFieldName(f)).AsString(); }
int Int(TDBQuery& Q, TDBField f) { return Q.FieldByName(DBFieldName(f)).AsInteger(); }
void SetStr(TDBQuery& Q, TDBField f, const std::string& v) { Q.FieldByName(DBFieldName(f)).SetAsString(v); }
void SetInt(TDBQuery& Q, TDBField f, int v) { Q.FieldByName(DBFieldName(f)).SetAsInteger(v); }

}  // namespace

std::string_view DBFieldName(TDBField AField) {
  const int index = static_cast<int>(AField);
  if (index < 0 || index >= kDBFieldCount) return {};
  return kFieldNames[static_cast<std::size_t>(index)];
}

std::string_view DBTableOf(TItemType AType) { return ItemTypeTable(AType); }

std::string_view DBKeyFieldOf(TItemType AType) {
  return DBFieldName(AType == itDrawer ? TDBField::dwrID : TDBField::itmID);
}

TRecItem QueryToRecItem(TDBQuery& Q) {
  TRecItem r;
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
  r.Name = Q.FieldByName(AFilterField).AsString();
  return r;
}

void RecDrawerToQuery(const TRecDrawer& R, TDBQuery& Q) {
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

void QueryToRecord(TItemType AType, int AIndex, TDBQuery& Q, TRecRecords& R) {
  TRecRecord& rec = R.at(static_cast<std::size_t>(AIndex));
  if (AType == itDrawer)
    rec.RecDrawer = QueryToRecDrawer(Q, DBFieldName(TDBField::dwrName));
  else
    rec.RecItem = QueryToRecItem(Q);
}

void PDataToQuery(TItemType AType, const TRecRecord& PData, TDBQuery& Q) {
  if (AType == itDrawer)
    RecDrawerToQuery(PData.RecDrawer, Q);
  else
    RecItemToQuery(AType, PData.RecItem, Q);
}

int RecordID(TItemType AType, const TRecRecord& PData) {
  return AType == itDrawer ? PData.RecDrawer.ID : PData.RecItem.ID;
}

void SetRecordID(TItemType AType, TRecRecord& PData, int AID) {
  if (AType == itDrawer)
    PData.RecDrawer.ID = AID;
  else
    PData.RecItem.ID = AID;
}

}  // namespace qb::data
