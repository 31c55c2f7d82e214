#pragma once
// The user database "User.mdb" in the data root: the user's settings rows.
#include "data/db_core.h"

namespace qb::data {

class TUserDB : public TCustomDB {
 public:
  // CreateEx. A file that exists but cannot be opened is taken as damaged
  // and replaced by a fresh copy of the blank template.
  TUserDB();
  // The damaged file was replaced while this object was made.
  bool WasReplaced() const { return FWasReplaced; }

 private:
  bool FWasReplaced = false;
};

// The process-wide user database, made on first use. After replacing a
// damaged file it tells the data core (TDataCoreLink::UserDBReplaced) once
// the object is in place, so that saving settings can reach it.
TUserDB& UserDB();
// Whether UserDB() has been made (callers that must not create it ask first).
bool UserDBExists();

// Frees the user and application databases (a new host, or a test).
void ResetDatabases();

}  // namespace qb::data
