#pragma once
// The application databases "Application.mdb": the local one in the data root
// and the shared one in the shared folder (or its cached copy). Besides the
// settings rows they hold the item rows (users, groups, items) and drawers.
#include <cstdint>
#include <functional>
#include <string>

#include "data/db_core.h"

namespace qb::data {

class TAppDB : public TCustomDB {
 public:
  // CreateEx.
  explicit TAppDB(bool AShared);

  // Rows of a kind (AID below 0: every row of the kind), each filling the
  // kind's member of a record. Failures end the list.
  TRecRecords GetRecords(TItemType AType, int AID, bool ASkipLock = false);
  // The same rows one at a time, each read into the one record handed to
  // the callback (a list of 10,000 rows need not be held whole). Failures
  // end the reading.
  void ForEachRecord(TItemType AType, int AID, const std::function<void(TRecRecord&)>& AOnRecord);
  // The first of them, or an empty record.
  TRecRecord GetRecord(TItemType AType, int AID);
  // Adds the record's row (its ID not found) or updates it; the row's key,
  // stored back into the record; 0 on failure.
  int AddUpdateRecord(TItemType AType, TRecRecord& PData);
  // Why the last AddUpdateRecord failed (": " and the engine's words, empty
  // after a success) and Windows' code for it (112 for a full disk, else 0).
  const std::string& LastWriteError() const { return FLastWriteError; }
  std::uint32_t LastWriteCode() const { return FLastWriteCode; }
  void DeleteRecord(TItemType AType, int AID);

  // The drawers of a cabinet whose filter column (dwrName, or dwrAltName1..5
  // for AFilterFieldID 1..5) begins with AFilter, ignoring letter case, or is
  // not empty when AFilter is; sorted by that column. A drawer that stands
  // for another one (dwrSourceCabID above 0) is listed as that drawer, and
  // left out when it no longer exists.
  TRecDrawers GetDrawers(int ACabID, const std::string& AFilter, int AFilterFieldID);
  TRecDrawer GetDrawer(int AID, bool ASkipLock = false);
  int AddUpdateDrawer(TRecDrawer& ARec, int ACabID);
  void DeleteDrawer(int AID);
  void DeleteDrawers(int ACabID);

  // Whether the Groups table numbers its rows itself.
  bool GroupsIsAutoNumber();
  // Shared database only: empties Groups and restarts its numbering at 1.
  void GroupsClean();
  // Shared database only: rebuilds the local cached copy from it.
  void UpdateCachedDB();
  // Shared database only: closes the connection after a change, so the next
  // use reconnects and other computers see the file unlocked.
  void MarkSharedAsModified();

  // The filter column of a drawer listing.
  static std::string_view DrawerFilterField(int AFilterFieldID);

 private:
  std::string FLastWriteError;
  std::uint32_t FLastWriteCode = 0;
};

// The application databases, made on first use: the first call makes the
// local one and then the shared one.
TAppDB& AppDB(bool AShared);
bool AppDBExists(bool AShared);

}  // namespace qb::data
