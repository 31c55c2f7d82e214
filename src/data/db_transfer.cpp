// Copying the suite's tables from one database into another.
#include "data/db_transfer.h"

#include "data/db_records.h"
#include "data/pg_connection.h"
#include "utils/progress.h"

namespace qb::data {

namespace {

// The order text goes into ORDER BY as it stands. It is a const char* because a std::string takes
// one with +, which the string_view beside it does not offer.
struct TableKey {
  std::string_view table;
  const char* order;
};
// Tables are copied and dumped in this order. Settings sorts by two columns, so that rows sharing
// an itmID under different types still come out in a fixed order.
constexpr TableKey kTables[] = {{kTableUsers, "itmID"},
                                {kTableGroups, "itmID"},
                                {kTableItems, "itmID"},
                                {kTableDrawers, "dwrID"},
                                {kTableSettings, "itmTypeID, itmID"}};

}  // namespace

TTransferCounts CopySuiteTables(TDBConnection& ASource, TDBConnection& ATarget) {
  TTransferCounts counts;
  ATarget.StartTransaction();
  try {
    for (const auto& [table, order] : kTables) {
      const std::string name(table);
      auto existing = ATarget.CreateQuery();
      existing->SetSQL("SELECT count(*) FROM " + name);
      existing->Open();
      // Checked table by table inside the transaction: if Users is already copied and Drawers
      // turns out to hold rows, the rollback below takes the copied users out again.
      if (existing->Fields(0).AsInteger() != 0)
        throw EDatabaseError("The target already holds rows in " + name + "; nothing was copied");
      std::int64_t total = 0;
      const std::string step = "Copying " + name;
      // The extra count runs only when progress is wanted; otherwise total stays 0.
      if (utils::ProgressWanted()) {
        auto count = ASource.CreateQuery();
        count->SetSQL("SELECT count(*) FROM " + name);
        count->Open();
        total = count->Fields(0).AsInteger();
      }
      auto rows = ASource.CreateQuery();
      rows->SetSQL("SELECT * FROM " + name + " ORDER BY " + order);
      rows->FetchOptions().Mode = TFetchMode::fmOnDemand;
      rows->FetchOptions().Unidirectional = true;
      rows->FetchOptions().RowsetSize = 500;
      rows->Open();
      std::string columns, marks;
      // Columns are named from the source's result, so the target may order them differently but
      // must have each one. Three fields give three names and "?, ?, ?".
      for (int i = 0; i < rows->FieldCount(); ++i) {
        columns += (i ? ", " : "") + rows->Fields(i).FieldName();
        marks += i ? ", ?" : "?";
      }
      const std::string insert = "INSERT INTO " + name + " (" + columns + ") VALUES (" + marks + ")";
      int n = 0;
      std::vector<TDBValue> values;
      for (; !rows->Eof(); rows->Next()) {
        // Stopped on request: the transaction is rolled back below, the target keeps nothing.
        utils::ThrowIfStopped();
        values.clear();
        for (int i = 0; i < rows->FieldCount(); ++i) values.push_back(rows->Fields(i).Value());
        ATarget.ExecSQL(insert, values);
        utils::ReportProgress(step, ++n, total);
      }
      // Inserting explicit keys does not advance a PostgreSQL sequence; without this step a later
      // automatic key could collide with a copied one.
      if (auto* server = dynamic_cast<TPGConnection*>(&ATarget)) server->SyncAutoNumber(name);
      counts.emplace_back(name, n);
    }
    ATarget.Commit();
  } catch (...) {
    // A failing rollback is swallowed so that the caller gets the error that stopped the copy.
    try {
      ATarget.Rollback();
    } catch (...) {
    }
    throw;
  }
  return counts;
}

std::vector<std::string> DumpSuiteTables(TDBConnection& ACn) {
  std::vector<std::string> out;
  for (const auto& [table, order] : kTables) {
    auto q = ACn.CreateQuery();
    q->SetSQL("SELECT * FROM " + std::string(table) + " ORDER BY " + order);
    q->FetchOptions().Mode = TFetchMode::fmAll;
    for (q->Open(); !q->Eof(); q->Next()) {
      std::string row(table);
      // Builds text such as "Users|itmID=1|itmName=Ann". A null reads "<null>", which keeps it
      // apart from an empty string.
      for (int i = 0; i < q->FieldCount(); ++i)
        row += "|" + q->Fields(i).FieldName() + "=" + (q->Fields(i).IsNull() ? "<null>" : q->Fields(i).AsString());
      out.push_back(std::move(row));
    }
  }
  return out;
}

}  // namespace qb::data
