#pragma once
// The data core as far as the settings store and the database layer need it
// now: the version test behind the storage mode, and the shared-folder,
// administrator and group answers. The shared folder, the administrator test
// and the group list come with the rest of the data core; until then they
// answer "no shared folder, sharing not disabled, not an administrator, no
// groups".
#include <memory>
#include <string>

#include "data/app_model.h"
#include "data/db_core.h"

namespace qb::data {

class TDataCore : public TDataCoreLink {
 public:
  TDataCore();

  // True when the version recorded for the main application or for the
  // converter in the configuration file reads 9 or more (see VersionMajor).
  bool IsVer9();
  // The shared folder's "Settings" folder; empty without a shared folder.
  virtual std::string SharedDirSettings() { return {}; }
  virtual bool IsAdministrator() { return false; }

  TAppCore& App(TAppType AAppType);

 private:
  std::unique_ptr<TAppCore> FQuillbox;
  std::unique_ptr<TAppCore> FMorphant;
};

TDataCore& DataCore();

// A group's two settings texts.
struct TGroupTexts {
  std::string COMDataText;
  std::string POLDataText;
};

// The group list as the settings store reaches it.
class TGroupsLink {
 public:
  virtual ~TGroupsLink() = default;
  virtual bool GetGroup(int AGroupID, TGroupTexts& ATexts) {
    (void)AGroupID;
    (void)ATexts;
    return false;
  }
  virtual void StoreGroup(int AGroupID, const TGroupTexts& ATexts) {
    (void)AGroupID;
    (void)ATexts;
  }
};
TGroupsLink& GroupsLink();
// Installs the group list's answers (not owned); nullptr goes back to "no groups".
void SetGroupsLink(TGroupsLink* ALink);

// Whether settings live in files (true) or in the settings databases.
bool FileStoreMode();
void SetFileStoreMode(bool AOn);
// The data core unit's start-up work: FileStoreMode from the version test.
void InitDataCoreUnit();

}  // namespace qb::data
