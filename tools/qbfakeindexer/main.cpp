// qbfakeindexer: the indexer as the cabinets see it, for tests. Placed as
// "Siftwell.exe" beside a suite program it is started with
//   -CABS "NAME,*NAME WITH BLANKS*" MODE   (or "-INI": the names in IndexList.ini)
//   -FILE "FILE" "INDEXFOLDER"  |  -FOLDER "FOLDER\" "INDEXFOLDER"
// For each cabinet it puts "Busy.ini" into the index folder, holds it for
// QB_INDEXER_HOLD_MS milliseconds, writes "indexlog.dat" ending in
// "Indexing completed" and removes the busy marker again. A file or folder
// sent to an index is added as one line of that index's log.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/data_core.h"
#include "organise/cabinets.h"
#include "platform/sysinfo.h"
#include "suite/suite_env.h"
#include "utils/files.h"
#include "utils/ini_file.h"
#include "utils/pathnames.h"
#include "utils/strings.h"

namespace {

using namespace qb;

void AppendLog(const std::string& AIndexFolder, const std::string& ALine) {
  const std::string log = utils::AddBackslash(AIndexFolder) + organise::kIndexLogFile;
  std::string text;
  if (utils::FileExists(log)) utils::LoadTextFile(log, text);
  utils::SaveTextFile(log, text + ALine + "\r\n");
}

int IndexCabinets(std::string ANames, const std::string& AMode) {
  if (ANames == "-INI") {
    utils::TIniFile ini(suite::GetIndexListFile());
    ANames = ini.ReadString("General", "A", "");
  }
  const long hold = std::getenv("QB_INDEXER_HOLD_MS") ? std::atol(std::getenv("QB_INDEXER_HOLD_MS")) : 0;
  organise::TCabinets& cabs = organise::Cabinets();
  cabs.LoadCabinets();
  int missing = 0;
  for (const std::string& name : utils::FromDelimitedText(ANames, ',', '*', true)) {
    organise::TCabinet* cab = cabs.Get_Item(name);
    if (cab == nullptr || cab->IndexPath().empty()) {
      std::fprintf(stderr, "qbfakeindexer: no cabinet %s\n", name.c_str());
      ++missing;
      continue;
    }
    const std::string folder = cab->IndexPath();
    utils::ForceDirectories(folder);
    const std::string busy = utils::AddBackslash(folder) + organise::kIndexBusyFile;
    utils::SaveTextFile(busy, "[General]\r\nMode=" + AMode + "\r\n");
    if (hold > 0) platform::Sleep(static_cast<platform::DWord>(hold));
    AppendLog(folder, "Indexed " + cab->Name() + " (" + (AMode == "0" ? "full" : "changes") + ")");
    AppendLog(folder, organise::kIndexCompleted);
    utils::RemoveItem(busy, true);
  }
  return missing == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  suite::InitSuiteEnvironment();
  data::InitDataCoreUnit();
  if (args.size() == 3 && args[0] == "-CABS") return IndexCabinets(args[1], args[2]);
  if (args.size() == 3 && (args[0] == "-FILE" || args[0] == "-FOLDER")) {
    AppendLog(args[2], "Added " + args[1]);
    return 0;
  }
  std::fprintf(stderr, "usage: qbfakeindexer -CABS NAMES MODE | -FILE FILE INDEX | -FOLDER FOLDER INDEX\n");
  return 2;
}
