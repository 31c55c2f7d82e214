// The data core's answers for the item lists. Where the data core does not
// offer an answer yet, the one for a machine without those spans is given.
#include "data/data_items_core.h"

#include "data/data_core.h"
#include "suite/suite_env.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/strings.h"

namespace qb::data::items_core {

std::string SharedDir() { return DataCoreLink().SharedDir(); }

bool SharedDisabled() { return DataCoreLink().SharedDisabled(); }

std::string SharedDirSettings() {
  std::string settings = DataCore().SharedDirSettings();
  if (!settings.empty()) return settings;
  const std::string shared = utils::Trim(SharedDir());
  if (shared.empty() || !utils::DirExists(shared)) return {};
  return utils::AddBackslash(shared) + "Settings";
}

void SetIsSharedCached(bool AOn) { DataCoreLink().SetIsSharedCached(AOn); }

void SetHasImports(bool /*AOn*/) {}

bool IsVer9() { return DataCore().IsVer9(); }

void PostUpdateNotice() {}

std::string PathSettingsFile(bool AShared) {
  if (!AShared) return utils::AddBackslash(suite::GetSettingsDir()) + "Settings.txt";
  if (SharedDisabled()) return {};
  const std::string settings = SharedDirSettings();
  return settings.empty() ? std::string() : utils::AddBackslash(settings) + "Settings.txt";
}

bool ConvertingToDB() { return false; }

bool DataInitializing() { return DataCoreLink().DataInitializing(); }

void AddSharingTrace(const std::string& /*ALine*/) {}

}  // namespace qb::data::items_core
