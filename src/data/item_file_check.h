#pragma once
// Whether an item file's text is a record of its kind.
#include <string>
#include <string_view>

#include "data/item_type.h"

namespace qb::data {

// Why the text read from an item file is no record of the kind: "the file is
// empty", "bytes that are not text", "no [Cabinet] section"; "" when it is one.
std::string ItemFileProblem(TItemType AType, std::string_view AText);

}  // namespace qb::data
