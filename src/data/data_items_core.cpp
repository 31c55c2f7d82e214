// The data core's answers for the item lists.
#include "data/data_items_core.h"

#include "data/data_core.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/strings.h"

namespace qb::data::items_core {

namespace {

// The data core puts itself in as the link when it is made; making it first
// means the shared folder is its answer (or the one a test installed since).
TDataCoreLink& Link() {
  DataCore();
  return DataCoreLink();
}

}  // namespace

std::string SharedDir() { return Link().SharedDir(); }

bool SharedDisabled() { return Link().SharedDisabled(); }

std::string SharedDirSettings() {
  std::string settings = DataCore().SharedDirSettings();
  if (!settings.empty()) return settings;
  // The link's shared folder when another one is installed (tests).
  const std::string shared = utils::Trim(SharedDir());
  if (shared.empty() || !utils::DirExists(shared)) return {};
  return utils::AddBackslash(shared) + "Settings";
}

void SetIsSharedCached(bool AOn) { Link().SetIsSharedCached(AOn); }

void SetHasImports(bool AOn) { DataCore().SetHasImports(AOn); }

bool IsVer9() { return DataCore().IsVer9(); }

void PostUpdateNotice() { DataCore().PostTransactionUpdateMessage(""); }

std::string PathSettingsFile(bool AShared) { return DataCore().GetPathSettingsFile(AShared); }

bool ConvertingToDB() { return data::ConvertingToDB(); }

bool ConvertingToFiles() { return data::ConvertingToFiles(); }

bool DataInitializing() { return data::DataInitializing(); }

void AddSharingTrace(const std::string& ALine) { DataCore().AddSharingTrace(ALine); }

void NoteStoreFailure(bool AShared, const std::string& AWhat) { data::NoteStoreFailure(AShared, AWhat); }

}  // namespace qb::data::items_core
