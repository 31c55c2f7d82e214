#pragma once
// Files of the suite's data that could not be read whole. A reader that meets
// one reports it here (which file, what is wrong) instead of taking it as
// empty; writers refuse to replace a reported file with a smaller one, and
// the tools name every reported file and fail.
#include <string>
#include <string_view>
#include <vector>

namespace qb::utils {

struct TDamagedFile {
  std::string fileName;  // Windows path
  std::string problem;   // "no [Cabinet] section", "cut short", ...
};

// Records a damaged file for this process (once per file; a later report of
// the same file replaces its problem).
void ReportDamagedFile(const std::string& AFileName, const std::string& AProblem);
// The file was read whole again (repaired or replaced): no longer reported.
void ClearDamagedFile(const std::string& AFileName);
bool IsDamagedFile(const std::string& AFileName);
// What is wrong with a reported file; "" when it is not reported.
std::string DamagedFileProblem(const std::string& AFileName);
// Every file reported so far, in the order of their first report.
std::vector<TDamagedFile> DamagedFiles();
// Forgets every report (a new host, or a test).
void ResetDamagedFiles();

// Keeps the file's bytes beside it as "<file>.damaged.N" with the first N not
// taken, so that a later damage never overwrites an earlier copy. The copy's
// name, or "" when it could not be written.
std::string KeepDamagedCopy(const std::string& AFileName, std::string_view ABytes);
// As above with the file's current bytes; "" when it cannot be read.
std::string KeepDamagedCopy(const std::string& AFileName);

// Whether a text file holds bytes no text the suite writes has: NUL and the
// other control characters except tab, CR, LF and the end-of-file mark.
bool HasBinaryBytes(std::string_view ABytes);

// Reads a text list the suite writes. True with its text, or with none when
// the file is missing; false when it exists but cannot be read or holds bytes
// no text has: then it is reported here, and the caller neither takes it as
// empty nor writes over it.
bool LoadCheckedTextFile(const std::string& AFileName, std::string& AText);

}  // namespace qb::utils
