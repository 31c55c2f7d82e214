#pragma once
// Stores the command met damaged: named on stderr, and the command fails.
#include <string>

namespace qbsuite {

// Prints "qbsuite COMMAND: FILE is damaged: PROBLEM" for every damaged file
// the command's reads met and returns kFailed when there was one; otherwise
// returns AResult.
int ReportDamagedFiles(const std::string& ACommand, int AResult);
// Whether any read so far met a damaged file.
bool AnyDamagedFile();

}  // namespace qbsuite
