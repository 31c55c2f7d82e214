#pragma once
// What qbsuite init and qbsuite convert print after a run: what was loaded
// and what each conversion did, as one record.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qbsuite {

// "local", "shared" for the area bits of a conversion to file storage.
std::vector<std::string> AreaNames(int AAreas);
// The conversion to file storage as the data core reports it.
void AddToFilesReport(nlohmann::ordered_json& ARecord);
// The conversion to database storage.
void AddToDBReport(nlohmann::ordered_json& ARecord);
// Something failed in the runs: a conversion step or the initialisation.
bool InitFailed();
// The failures, one line each.
std::vector<std::string> InitFailures();

}  // namespace qbsuite
