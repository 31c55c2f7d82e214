#pragma once
// Whether an item file's text is a record of its kind; settings texts that are
// no text.
#include <string>
#include <string_view>

#include "data/item_type.h"

namespace qb::data {

// Why the text read from an item file is no record of the kind: "the file is
// empty", "bytes that are not text", "no [Cabinet] section"; "" when it is one.
std::string ItemFileProblem(TItemType AType, std::string_view AText);

// A settings text of file storage that holds bytes no text has reads as the
// defaults, and the next save replaces it: its bytes are kept first (once per
// process) and the replacement is logged.
void KeepDamagedSettingsFile(const std::string& AFileName);

}  // namespace qb::data
