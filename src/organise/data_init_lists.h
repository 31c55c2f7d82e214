#pragma once
// The document-organisation lists as the data initialisation reaches them:
// their start-up loads, their conversions of older files to the database and
// the shared IDs the old XLink settings name.

namespace qb::organise {

// Installs the lists' answers for the process's data initialisation (once;
// again after a host reset).
void InstallDataInitLists();

}  // namespace qb::organise
