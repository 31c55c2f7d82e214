#pragma once
// Moving the shared application database between the share's file and a
// database server: every row of the suite's tables copied, keys included.
#include <string>
#include <utility>
#include <vector>

#include "data/db_connection.h"

namespace qb::data {

// Rows copied, by table.
using TTransferCounts = std::vector<std::pair<std::string, int>>;

// Copies every row of the suite's tables from ASource into ATarget in one
// transaction of the target; the target's tables must be empty (raises
// otherwise, copying nothing). The auto-numbers of the target go on past the
// copied keys. Raises on failure, with the target rolled back.
TTransferCounts CopySuiteTables(TDBConnection& ASource, TDBConnection& ATarget);

// The rows of every suite table, each as its fields' texts joined, in key
// order: for comparing two databases field by field.
std::vector<std::string> DumpSuiteTables(TDBConnection& ACn);

}  // namespace qb::data
