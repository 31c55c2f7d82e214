#pragma once
// Checking and salvaging a database file of the suite (SQLite files only).
#include <string>
#include <vector>

namespace qb::data {

// What SQLite's full integrity check says of the file: "" when it is whole,
// otherwise what is wrong (a file that is no database says so).
std::string CheckDatabaseFile(const std::string& AFileName);

struct TDatabaseSalvage {
  std::string savedCopy;             // the damaged original, kept beside it
  int keptRows = 0;
  int droppedRows = 0;               // rows that could not be read (a guess where pages are lost)
  std::vector<std::string> dropped;  // "table: what" for what could not be read
};

// Rebuilds the file from the blank template with every row that can still be
// read, table by table, after keeping the original as "<file>.damaged.N".
// False (the file untouched) when the copy or the new file cannot be made;
// AError says why.
bool SalvageDatabaseFile(const std::string& AFileName, const std::string& ATemplate, TDatabaseSalvage& AReport,
                         std::string& AError);

}  // namespace qb::data
