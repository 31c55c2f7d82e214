#pragma once
// Taking a file extension for the suite in the current user's Explorer
// settings, and giving it back to the previous choice.
#include <string>

namespace qb::suite {

void SetFileAssociation(const std::string& AExt, bool AOn);

}  // namespace qb::suite
