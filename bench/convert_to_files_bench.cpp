// Converting an installation of 10,000 cabinets from database storage to file
// storage (the start of a suite application after the update to version 9),
// next to the floor it competes with: writing the same item files directly
// durably with the operating system's calls. 1,000 cabinets show how the
// time grows; 100,000 durable writes take a quarter of an hour of flushes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_host.h"
#include "durable_floor.h"
#include "data/app_db.h"
#include "data/data_core.h"
#include "data/data_items.h"
#include "data/data_utils.h"
#include "data/user_db.h"
#include "organise/data_init_lists.h"
#include "platform/emulated/host.h"
#include "platform/paths.h"
#include "suite/suite_env.h"
#include "utils/files.h"
#include "utils/strings.h"

namespace {

namespace fs = std::filesystem;
using namespace qb::data;

constexpr char kMainDir[] = "C:\\Program Files\\Quillbox\\Main";

fs::path BinDir() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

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

// A version 9 installation whose local data is still in its database.
struct BenchHost {
  explicit BenchHost(int AItems) : items(AItems) {
    std::string templ = (fs::temp_directory_path() / "qbbench-convert-XXXXXX").string();
    root = ::mkdtemp(templ.data());
    ::setenv("QB_HOST_ROOT", root.c_str(), 1);
    ::setenv("QB_EXE_PATH", (std::string(kMainDir) + "\\QbSAO.exe").c_str(), 1);
    qb::platform::SetHostRoot(root);
    const fs::path main = qb::platform::ToHostPath(kMainDir);
    fs::create_directories(main);
    for (const char* name : {"User_Blank.mdb", "Application_Blank.mdb"})
      fs::copy_file(BinDir() / name, main / name, fs::copy_options::overwrite_existing);

    SetFileStoreMode(false);
    AppDB(false);  // made from its template
    const std::string dbFile = qb::platform::ToHostPath(qb::suite::GetDataRoot() + "\\Application.mdb").string();
    ResetDatabases();
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Items (itmID, itmTypeID, itmStatusID, itmTagID, itmName, itmText, itmTextEx) "
                       "VALUES (?, ?, 0, 0, ?, ?, '')",
                       -1, &insert, nullptr);
    for (int n = 1; n <= items; ++n) {
      const TRecItem row = DataUtils().RecCabinetToRecItem(Cabinet(n));
      sqlite3_bind_int(insert, 1, n);
      sqlite3_bind_int(insert, 2, ItemTypeID(itCabinet));
      sqlite3_bind_text(insert, 3, row.Name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 4, row.Text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    qb::utils::SaveTextFile(qb::suite::GetDataRoot() + "\\QBKey.ini", "[Quillbox]\r\nVersion=9.0\r\n");
    settingsDir = qb::platform::ToHostPath(qb::suite::GetSettingsDir());
    // What the conversion writes for each cabinet: its text in file storage.
    SetFileStoreMode(true);
    for (int n = 1; n <= items; ++n) texts.push_back(DataUtils().RecCabinetToText(Cabinet(n)));
    ResetDatabases();
  }
  ~BenchHost() {
    ResetDatabases();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // The installation as it stood before its first start as version 9.
  void Unconvert() {
    qb::platform::ResetHostCaches();
    std::error_code ec;
    fs::remove_all(settingsDir / "Cabinets", ec);
    fs::remove(settingsDir / "Settings.txt", ec);
    qb::suite::InitSuiteEnvironment();
    InitDataCoreUnit();
    qb::organise::InstallDataInitLists();
  }
  int items;
  fs::path root;
  fs::path settingsDir;
  std::vector<std::string> texts;
};

// One host at a time: the one of the size asked for. It goes before the
// program's exit, while the database objects it closes still exist.
std::unique_ptr<BenchHost> host;

BenchHost& Host(int AItems) {
  if (!host || host->items != AItems) {
    host.reset();
    host = std::make_unique<BenchHost>(AItems);
  }
  return *host;
}

void BM_ConvertToFiles(benchmark::State& state) {
  BenchHost& host = Host(static_cast<int>(state.range(0)));
  const int kItems = host.items;
  for (auto _ : state) {
    state.PauseTiming();
    host.Unconvert();
    state.ResumeTiming();
    const int converted = DataCore().ConvertToVer9();
    state.PauseTiming();
    if (converted != kLocalArea) state.SkipWithError("the local area did not convert");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(host.settingsDir / "Cabinets"))
      files += entry.path().extension() == ".ini";
    if (files != kItems) state.SkipWithError("not every item was written");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

// The floor: the same item files written durably with the operating
// system's calls, as the suite must write each of them.
void BM_WriteSameFiles(benchmark::State& state) {
  BenchHost& host = Host(static_cast<int>(state.range(0)));
  const int kItems = host.items;
  const fs::path folder = host.root / "floor";
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(folder, ec);
    state.ResumeTiming();
    fs::create_directories(folder);
    const qb::bench::DurableFolder out(folder.string());
    for (int n = 1; n <= kItems; ++n) {
      const std::string& text = host.texts[static_cast<std::size_t>(n - 1)];
      if (!out.Write("Cabinet-" + qb::utils::ZeroPad(n, 5) + ".ini", text)) state.SkipWithError("cannot write");
    }
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

// Each size's conversion next to its floor, while that size's host stands.
BENCHMARK(BM_ConvertToFiles)->Unit(benchmark::kMillisecond)->Arg(1000)->Iterations(3);
BENCHMARK(BM_WriteSameFiles)->Unit(benchmark::kMillisecond)->Arg(1000)->Iterations(3);
BENCHMARK(BM_ConvertToFiles)->Unit(benchmark::kMillisecond)->Arg(10000)->Iterations(1);
BENCHMARK(BM_WriteSameFiles)->Unit(benchmark::kMillisecond)->Arg(10000)->Iterations(1);


}  // namespace

int main(int argc, char** argv) {
  qb::bench::RunWithRatios(argc, argv, {{"BM_ConvertToFiles", "BM_WriteSameFiles"}});
  host.reset();
  return 0;
}
