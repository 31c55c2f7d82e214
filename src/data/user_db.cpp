// The user database.
#include "data/user_db.h"

#include "utils/files.h"

namespace qb::data {

TUserDB::TUserDB() : TCustomDB("User.mdb", false) {
  if (!DBExists() || CanConnect()) return;
  try {
    CloseConnection();
    utils::DeleteItem(FDBPath, false, false, true, false);
    Initialize("");
    FWasReplaced = true;
  } catch (...) {
  }
}

}  // namespace qb::data
