#pragma once
// Column names of the suite's databases and the records exchanged with their
// rows: the generic item row, the drawer row, and the per-kind record a read
// fills.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_ptr.h"
#include "data/db_connection.h"
#include "data/item_records.h"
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

// One row read for a kind fills the member of that kind; loaders hand the
// member's address to the item factory.
struct TRecRecord {
  TRecUser RecUser;
  TRecGroup RecGroup;
  TRecCabinet RecCabinet;
  TRecDrawer RecDrawer;
  TRecTemplate RecTemplate;
  TRecNaming RecNaming;
  TRecFavorite RecFavorite;
  TRecScanJob RecScanJob;
  TRecOCRJob RecOCRJob;
  TRecConvertJob RecConvertJob;
  TRecCustomList RecCustomList;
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

// Fills the kind's member of entry AIndex of R (which must exist) from the
// current row: the generic item read from it (itmTypeID left out) through the
// kind's item-to-record converter; drawers by their name column. Kinds
// without an item record fill RecItem.
void QueryToRecord(TItemType AType, int AIndex, TDBQuery& Q, TRecRecords& R);
// Fills the current row from the kind's member of the record, through the
// kind's record-to-item converter.
void PDataToQuery(TItemType AType, const TRecRecord& PData, TDBQuery& Q);
// The kind's member of the record (RecItem for kinds without an item record).
TDataPtr RecordMember(TItemType AType, TRecRecord& PData);
// The key of the kind's member of the record.
int RecordID(TItemType AType, const TRecRecord& PData);
void SetRecordID(TItemType AType, TRecRecord& PData, int AID);

}  // namespace qb::data
