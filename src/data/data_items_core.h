#pragma once
// What the item lists ask of the data core: where the shared folder is,
// whether sharing is off, the update notices, the file-storage markers and
// the spans of the start-up and conversion runs. Internal to the data layer.
#include <string>

namespace qb::data::items_core {

std::string SharedDir();
bool SharedDisabled();
// The shared folder's "Settings" folder; empty when the shared folder does not exist.
std::string SharedDirSettings();
void SetIsSharedCached(bool AOn);
void SetHasImports(bool AOn);
bool IsVer9();
// The data core's update notice after a change to a shared item.
void PostUpdateNotice();
// The file-storage marker of an area ("Settings.txt"), or empty.
std::string PathSettingsFile(bool AShared);
// While data is converted to database storage every item is admitted.
bool ConvertingToDB();
// So does the conversion to file storage: what the current user may not see
// still belongs to the shared area.
bool ConvertingToFiles();
// While the data core's start-up load runs, each sharing decision is traced.
bool DataInitializing();
void AddSharingTrace(const std::string& ALine);
// An item file of the area could not be written (counts during a conversion).
void NoteStoreFailure(bool AShared, const std::string& AWhat);

}  // namespace qb::data::items_core
