// Loading a list of 1,000 and 10,000 items, in file storage and in
// database storage, next to the floor each competes with: reading the same
// files whole without parsing them, and reading the same rows' columns with a
// plain query.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/app_db.h"
#include "data/data_core.h"
#include "data/data_items.h"
#include "data/data_utils.h"
#include "data/settings_store.h"
#include "data/user_db.h"
#include "bench_host.h"
#include "platform/emulated/host.h"
#include "platform/paths.h"
#include "suite/suite_env.h"
#include "utils/files.h"
#include "utils/strings.h"

namespace {

namespace fs = std::filesystem;
namespace suite = qb::suite;
using namespace qb::data;

constexpr char kMainDir[] = "C:\\Program Files\\Quillbox\\Main";
using TCabinetItem = TDataItemOf<TRecCabinet>;

fs::path BinDir() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

// A cabinet as users have them: a name, paths and a few settings.
TRecCabinet Cabinet(int n) {
  TRecCabinet r;
  r.ID = n;
  r.Name = "Cabinet " + std::to_string(n);
  r.Path = "D:\\Shared\\Cabinets\\Client " + std::to_string(n);
  r.AutoIndex = n % 2 == 0;
  r.DefaultIndexName = "Index " + std::to_string(n % 17);
  r.LastPath = r.Path + "\\2024\\Invoices";
  r.LastDrawer = "2024";
  r.LayoutID = n % 3;
  return r;
}

// One host for the run, holding the same cabinets as files of the local
// area and as rows of the local application database; Resize adds or
// removes the last ones between measures.
struct BenchHost {
  BenchHost() {
    std::string templ = (fs::temp_directory_path() / "qbbench-items-XXXXXX").string();
    root = ::mkdtemp(templ.data());
    ::setenv("QB_HOST_ROOT", root.c_str(), 1);
    ::setenv("QB_EXE_PATH", (std::string(kMainDir) + "\\QbLog.exe").c_str(), 1);
    qb::platform::SetHostRoot(root);
    const fs::path main = qb::platform::ToHostPath(kMainDir);
    fs::create_directories(main);
    for (const char* name : {"User_Blank.mdb", "Application_Blank.mdb"})
      fs::copy_file(BinDir() / name, main / name, fs::copy_options::overwrite_existing);
    CurrentGroupIDs() = {1};

    SetFileStoreMode(true);
    TDataItems list(itCabinet);
    folder = list.GetSettingsDir(false, false);
    qb::utils::ForceDirectories(folder);
    hostFolder = qb::platform::ToHostPath(folder);
    SetFileStoreMode(false);
    AppDB(false);  // made from its template
    dbFile = qb::platform::ToHostPath(suite::GetDataRoot() + "\\Application.mdb").string();
    ResetDatabases();
  }
  ~BenchHost() {
    ResetDatabases();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void Resize(int items) {
    if (items == count) return;
    ResetDatabases();
    // Written straight to the host: the texts are ASCII, so these are the
    // bytes the suite's text-file writer gives (it would look each new name
    // up case-insensitively in a growing folder, which only slows the set-up).
    for (int n = count + 1; n <= items; ++n) {
      const fs::path file = hostFolder / ("Cabinet-" + qb::utils::ZeroPad(n, 5) + ".ini");
      std::ofstream(file, std::ios::binary) << DataUtils().RecCabinetToText(Cabinet(n));
      hostFiles.push_back(file.string());
    }
    for (int n = count; n > items; --n) {
      fs::remove(hostFiles.back());
      hostFiles.pop_back();
    }
    // The rows as the database layer writes them, put in with one transaction.
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Items (itmID, itmTypeID, itmStatusID, itmTagID, itmName, itmText, itmTextEx) "
                       "VALUES (?, 1, 0, 0, ?, ?, '')",
                       -1, &insert, nullptr);
    for (int n = count + 1; n <= items; ++n) {
      const TRecItem row = DataUtils().RecCabinetToRecItem(Cabinet(n));
      sqlite3_bind_int(insert, 1, n);
      sqlite3_bind_text(insert, 2, row.Name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, row.Text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const std::string drop = "DELETE FROM Items WHERE itmTypeID=1 AND itmID>" + std::to_string(items);
    sqlite3_exec(db, drop.c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    count = items;
  }

  fs::path root;
  std::string folder;
  fs::path hostFolder;
  std::vector<std::string> hostFiles;
  std::string dbFile;
  int count = 0;
};

BenchHost& Host(int items) {
  static BenchHost host;
  host.Resize(items);
  return host;
}

void LoadList(benchmark::State& state, bool files) {
  const int items = static_cast<int>(state.range(0));
  Host(items);
  SetFileStoreMode(files);
  const TOnLoadItems factory = ItemFactory<TCabinetItem>();
  for (auto _ : state) {
    TDataItems list(itCabinet);
    list.LoadItems(factory);
    if (list.Count() != items) state.SkipWithError("not every item loaded");
    benchmark::DoNotOptimize(list.Items(0));
  }
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_LoadItemsFromFiles(benchmark::State& state) { LoadList(state, true); }

// The floor: the same files read whole with the operating system's calls.
void BM_ReadSameFiles(benchmark::State& state) {
  const auto& files = Host(static_cast<int>(state.range(0))).hostFiles;
  for (auto _ : state) benchmark::DoNotOptimize(qb::bench::ReadFilesWhole(files));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadItemsFromDB(benchmark::State& state) { LoadList(state, false); }

// The floor: the same rows' columns read with a plain query.
void BM_ReadSameRows(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(Host(items).dbFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    state.SkipWithError("cannot open the database");
    return;
  }
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT itmID, itmTypeID, itmStatusID, itmTagID, itmName, itmText, itmTextEx FROM Items "
                       "WHERE itmTypeID=1",
                       -1, &stmt, nullptr);
    std::size_t rows = 0, bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      ++rows;
      for (int c = 0; c < 7; ++c) {
        const unsigned char* text = sqlite3_column_text(stmt, c);
        if (text) bytes += std::string(reinterpret_cast<const char*>(text)).size();
      }
    }
    sqlite3_finalize(stmt);
    if (rows != static_cast<std::size_t>(items)) state.SkipWithError("not every row read");
    benchmark::DoNotOptimize(bytes);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * items);
}

// Each size is measured next to its floor before the next size is made.
void Sizes(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(2.0); }
BENCHMARK(BM_LoadItemsFromFiles)->Arg(1000)->Apply(Sizes);
BENCHMARK(BM_ReadSameFiles)->Arg(1000)->Apply(Sizes);
BENCHMARK(BM_LoadItemsFromDB)->Arg(1000)->Apply(Sizes);
BENCHMARK(BM_ReadSameRows)->Arg(1000)->Apply(Sizes);
BENCHMARK(BM_LoadItemsFromFiles)->Arg(10000)->Apply(Sizes);
BENCHMARK(BM_ReadSameFiles)->Arg(10000)->Apply(Sizes);
BENCHMARK(BM_LoadItemsFromDB)->Arg(10000)->Apply(Sizes);
BENCHMARK(BM_ReadSameRows)->Arg(10000)->Apply(Sizes);
// An area numbers its items up to 10,000 only: past that, the files keep
// numbers no free ID can replace, and a load leaves them as they are.
BENCHMARK(BM_LoadItemsFromFiles)->Arg(100000)->Apply(Sizes);
BENCHMARK(BM_ReadSameFiles)->Arg(100000)->Apply(Sizes);
BENCHMARK(BM_LoadItemsFromDB)->Arg(100000)->Apply(Sizes);
BENCHMARK(BM_ReadSameRows)->Arg(100000)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  qb::bench::RunWithRatios(argc, argv, {{"BM_LoadItemsFromFiles", "BM_ReadSameFiles"}, {"BM_LoadItemsFromDB", "BM_ReadSameRows"}});
  return 0;
}
