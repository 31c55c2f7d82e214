// The process-wide database objects.
#include <memory>
#include <mutex>

#include "data/app_db.h"
#include "data/user_db.h"
#include "platform/host.h"

namespace qb::data {

namespace {

// A null pointer means not created yet, which the Exists functions test without creating a
// database object.
struct Databases {
  std::unique_ptr<TUserDB> user;
  std::unique_ptr<TAppDB> local;
  std::unique_ptr<TAppDB> shared;
};

Databases& State() {
  static Databases databases;
  static std::once_flag registered;
  std::call_once(registered, [] {
    platform::OnHostReset([] {
      ResetDatabases();
      SetDataCoreLink(nullptr);
    });
  });
  return databases;
}

}  // namespace

TUserDB& UserDB() {
  Databases& s = State();
  if (!s.user) {
    s.user = std::make_unique<TUserDB>();
    // Told only now, so that saving settings finds the user database in place.
    if (s.user->WasReplaced()) {
      // A failing notice is swallowed so that the caller still gets the database, which is already
      // stored in s.user.
      try {
        DataCoreLink().UserDBReplaced();
      } catch (...) {
      }
    }
  }
  return *s.user;
}

bool UserDBExists() { return State().user != nullptr; }

// Asking for either one creates both, so after AppDB(false) AppDBExists(true) is true as well.
TAppDB& AppDB(bool AShared) {
  Databases& s = State();
  if (!s.local) {
    s.local = std::make_unique<TAppDB>(false);
    s.shared = std::make_unique<TAppDB>(true);
  }
  return AShared ? *s.shared : *s.local;
}

bool AppDBExists(bool AShared) {
  Databases& s = State();
  return AShared ? s.shared != nullptr : s.local != nullptr;
}

// References handed out earlier are dead after this; the next UserDB or AppDB call creates new
// objects.
void ResetDatabases() {
  Databases& s = State();
  s.user.reset();
  s.shared.reset();
  s.local.reset();
}

}  // namespace qb::data
