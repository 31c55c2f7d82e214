#pragma once
// WordPerfect's choice between its own and the Explorer-style file dialogs.

namespace qb::app {

// Switches the Explorer-style dialogs of the highest installed version off
// (keeping the previous value) or back on. True when a setting was written.
bool SetWPDialogs(bool AOn);

}  // namespace qb::app
