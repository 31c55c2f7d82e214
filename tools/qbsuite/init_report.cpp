/*
 * Turns the data core's initialisation report into record fields and a list of failures. Each
 * function reads the report afresh when called and stores nothing, so call them after the run they
 * are to describe.
 */
#include "init_report.h"

#include "data/data_core.h"

namespace qbsuite {

using namespace qb::data;

// The bits are tested one by one: both set gives local, then shared; none set gives an empty list.
std::vector<std::string> AreaNames(int AAreas) {
  std::vector<std::string> names;
  if (AAreas & kLocalArea) names.push_back("local");
  if (AAreas & kSharedArea) names.push_back("shared");
  return names;
}

void AddToFilesReport(nlohmann::ordered_json& ARecord) {
  const TDataInitReport& r = DataCore().InitReport();
  ARecord["ToFilesFound"] = AreaNames(r.Ver9Found);
  ARecord["ToFilesConverted"] = AreaNames(r.Ver9Converted);
  ARecord["ToFilesConvertedElsewhere"] = AreaNames(r.Ver9Busy);
  ARecord["ToFilesFailures"] = r.Ver9Failures;
}

void AddToDBReport(nlohmann::ordered_json& ARecord) {
  const TDataInitReport& r = DataCore().InitReport();
  std::vector<std::string> areas;
  if (r.ConvertedLocalToDB) areas.push_back("local");
  if (r.ConvertedSharedToDB) areas.push_back("shared");
  ARecord["ToDBConverted"] = areas;
  ARecord["OldSettings"] = r.OldSettings;
  ARecord["OldScanJobs"] = r.OldScanJobs;
  ARecord["OldOCRJobs"] = r.OldOCRJobs;
  ARecord["OldGroupFolders"] = r.OldGroupFolders;
  ARecord["OldXLink"] = r.OldXLink;
  ARecord["CopiedAdministrators"] = r.CopiedAdministrators;
  ARecord["ToDBFailures"] = r.ToDBFailures;
}

// Failures of the conversion to files come first, then those of the conversion to the database,
// then the failed step. The order matters to callers that show only the first.
std::vector<std::string> InitFailures() {
  const TDataInitReport& r = DataCore().InitReport();
  std::vector<std::string> failures = r.Ver9Failures;
  failures.insert(failures.end(), r.ToDBFailures.begin(), r.ToDBFailures.end());
  // A FailedStep of 0 means that no step failed.
  if (r.FailedStep != 0) failures.push_back("initialisation failed at " + r.FailedReason);
  return failures;
}

bool InitFailed() { return !InitFailures().empty(); }

}  // namespace qbsuite
