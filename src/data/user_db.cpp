// The user database.
#include "data/user_db.h"

#include "platform/win_types.h"
#include "suite/log_files.h"
#include "utils/damaged_files.h"
#include "utils/files.h"

namespace qb::data {

TUserDB::TUserDB() : TCustomDB("User.mdb", false) {
  if (!DBExists() || CanConnect()) return;
  try {
    CloseConnection();
    // The user's settings may still be read from the old bytes: they are
    // kept under a name of their own first, and without that copy the file
    // stays as it is.
    const std::string copy = utils::KeepDamagedCopy(FDBPath);
    const std::string why = FDamage.empty() ? FCnErrors : FDamage;
    if (copy.empty()) {
      // Typically another program still has it open.
      const std::string copyError = utils::SysErrorMessage(platform::GetLastError());
      suite::MyLogFile().DefaultLogWrite("User database " + FDBPath + " cannot be opened (" + why +
                                         ") and could not be copied (" + copyError + "); it was left as it is");
      return;
    }
    suite::MyLogFile().DefaultLogWrite("User database " + FDBPath + " cannot be opened (" + why +
                                       "); replaced by a blank one, the old file kept as " + copy);
    utils::DeleteItem(FDBPath, false, false, true, false);
    Initialize("");
    FWasReplaced = true;
  } catch (...) {
  }
}

}  // namespace qb::data
