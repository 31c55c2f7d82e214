#pragma once
// Column names of the suite's databases and the records exchanged with their
// rows: the generic item row, the drawer row, and the per-kind record a read
// fills.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "data/db_connection.h"
#include "data/item_type.h"

namespace qb::data {

// The order is the suite's: a column may be chosen by its ordinal.
enum class TDBField : int {
  itmID,
  itmTypeID,
  itmStatusID,
  itmTagID,
  itmName,
  itmText,
  itmTextEx,
  dwrID,
  dwrCabID,
  dwrStatusID,
  dwrSourceCabID,
  dwrDefaultPathID,
  dwrAppID,
  dwrName,
  dwrPath,
  dwrAltName1,
  dwrAltName2,
  dwrAltName3,
  dwrAltName4,
  dwrAltName5,
  dwrText,
  dwrNotes,
  // Columns of the separators database (no operation here opens it).
  sepID,
  sepTypeID,
  sepCode,
  sepName,
  sepPaths,
  sepEnablePagesAsDoc,
  sepPagesAsDoc,
  sepEnableBarCode,
  sepBarCode,
  destID,
  destSepID,
  destTypeID,
  destMainDir,
  destBaseDir,
  destFileTypeID,
  destFileNameExp,
  destFileNameInc,
  destFolderNameExp,
  destEmails,
  caSepType,
  caSepPaths,
};

inline constexpr int kDBFieldCount = 43;

// The column name of a member ("itmID" ...); empty for an out-of-range value.
std::string_view DBFieldName(TDBField AField);

// Table names.
inline constexpr std::string_view kTableUsers = "Users";
inline constexpr std::string_view kTableGroups = "Groups";
inline constexpr std::string_view kTableItems = "Items";
inline constexpr std::string_view kTableDrawers = "Drawers";
inline constexpr std::string_view kTableSettings = "Settings";
inline constexpr std::string_view kTableSeparators = "Separators";
inline constexpr std::string_view kTableDestinations = "Destinations";

// The table a kind's rows live in, and its key column.
std::string_view DBTableOf(TItemType AType);
std::string_view DBKeyFieldOf(TItemType AType);

// One row of the item columns.
struct TRecItem {
  int ID = 0;
  int TypeID = 0;
  int StatusID = 0;
  int TagID = 0;
  std::string Name;
  std::string Text;
  std::string TextEx;
  bool operator==(const TRecItem&) const = default;
};
using TRecItems = std::vector<TRecItem>;

// A drawer of a cabinet; Categories is not stored in its row.
struct TRecDrawer {
  int ID = 0;
  int CabID = 0;
  int StatusID = 0;
  int SourceCabID = 0;
  int DefaultPathID = 0;
  std::string AppID;
  std::string Name;
  std::string Path;
  std::string AltName1;
  std::string AltName2;
  std::string AltName3;
  std::string AltName4;
  std::string AltName5;
  std::string Text;
  std::string Notes;
  std::string Categories;
  bool operator==(const TRecDrawer&) const = default;
};
using TRecDrawers = std::vector<TRecDrawer>;

// One row read for a kind fills the member of that kind. The item record
// formats add a member per item kind (RecUser, RecCabinet, ...) and extend
// QueryToRecord, PDataToQuery, RecordID and SetRecordID below; until then an
// item row travels as its generic item and a drawer row as its drawer.
struct TRecRecord {
  TRecDrawer RecDrawer;
  TRecItem RecItem;
};
using TRecRecords = std::vector<TRecRecord>;

// --- Rows and records (the query is open and on a row)

// Every item column into a generic item.
TRecItem QueryToRecItem(TDBQuery& Q);
// The item columns of a kind's row; the ID column is never written and
// itmTypeID is left alone for users and groups.
void RecItemToQuery(TItemType AType, const TRecItem& R, TDBQuery& Q);
// ID, CabID, AppID, Path, and Name from the named column (dwrName, or an
// alternative name when drawers are listed by one); nothing else.
TRecDrawer QueryToRecDrawer(TDBQuery& Q, std::string_view AFilterField);
// Every stored drawer column but dwrID, which the database assigns.
void RecDrawerToQuery(const TRecDrawer& R, TDBQuery& Q);

// Fills entry AIndex of R (which must exist) from the current row.
void QueryToRecord(TItemType AType, int AIndex, TDBQuery& Q, TRecRecords& R);
// Fills the current row from the kind's member of the record.
void PDataToQuery(TItemType AType, const TRecRecord& PData, TDBQuery& Q);
// The key of the kind's member of the record.
int RecordID(TItemType AType, const TRecRecord& PData);
void SetRecordID(TItemType AType, TRecRecord& PData, int AID);

}  // namespace qb::data
