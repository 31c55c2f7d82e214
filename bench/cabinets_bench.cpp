// Cabinets: loading 1,000 and 10,000 cabinets next to reading their files whole, and
// finding the cabinet of 10,000 file paths among 1,000 cabinets next to a
// plain prefix match of each path against every cabinet folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/data_core.h"
#include "data/data_items.h"
#include "data/data_utils.h"
#include "organise/cabinets.h"
#include "bench_host.h"
#include "platform/emulated/host.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "utils/files.h"
#include "utils/strings.h"

namespace {

namespace fs = std::filesystem;
using namespace qb::data;

constexpr int kCabinets = 1000;
constexpr int kPaths = 10000;

std::string Folder(int n) { return "D:\\Shared\\Cabinets\\Client " + std::to_string(n); }

TRecCabinet Cabinet(int n) {
  TRecCabinet r;
  r.ID = n;
  r.Name = "Cabinet " + std::to_string(n);
  r.Path = Folder(n);
  r.AutoIndex = n % 2 == 0;
  r.DefaultIndexName = "IDX2401010" + std::to_string(n);
  r.TypeID = n % 10 == 0 ? 1 : 0;
  r.LastPath = r.Path + "\\2024";
  return r;
}

struct BenchHost {
  explicit BenchHost(int ACabinets) : cabinets(ACabinets) {
    std::string templ = (fs::temp_directory_path() / "qbbench-cabinets-XXXXXX").string();
    root = ::mkdtemp(templ.data());
    ::setenv("QB_HOST_ROOT", root.c_str(), 1);
    qb::platform::SetHostRoot(root);
    CurrentGroupIDs() = {1};
    SetFileStoreMode(true);
    TDataItems list(itCabinet);
    const std::string folder = list.GetSettingsDir(false, false);
    qb::utils::ForceDirectories(folder);
    const fs::path hostFolder = qb::platform::ToHostPath(folder);
    for (int n = 1; n <= cabinets; ++n) {
      const fs::path file = hostFolder / ("Cabinet-" + qb::utils::ZeroPad(n, 5) + ".ini");
      std::ofstream(file, std::ios::binary) << DataUtils().RecCabinetToText(Cabinet(n));
      files.push_back(file.string());
    }
    // File paths at several depths, spread over the cabinets, some in
    // another letter case and some in no cabinet at all.
    for (int i = 0; i < kPaths; ++i) {
      const int n = 1 + (i * 7919) % kCabinets;
      std::string path = Folder(n);
      if (i % 3 == 1) path = qb::platform::UpperCase(path);
      for (int depth = 0; depth < i % 4; ++depth) path += "\\Folder " + std::to_string(depth);
      if (i % 50 == 0) path = "E:\\Elsewhere\\" + std::to_string(i);
      paths.push_back(path + "\\Document " + std::to_string(i) + ".pdf");
    }
    for (int n = 1; n <= kCabinets; ++n) folders.push_back(Folder(n));
  }
  ~BenchHost() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  int cabinets;
  fs::path root;
  std::vector<std::string> files;
  std::vector<std::string> paths;
  std::vector<std::string> folders;
};

// One host at a time, of the number of cabinets asked for.
std::unique_ptr<BenchHost> host;

BenchHost& Host(int ACabinets = kCabinets) {
  if (!host || host->cabinets != ACabinets) {
    host.reset();
    host = std::make_unique<BenchHost>(ACabinets);
  }
  return *host;
}

void BM_LoadCabinets(benchmark::State& state) {
  const int count = Host(static_cast<int>(state.range(0))).cabinets;
  for (auto _ : state) {
    qb::organise::TCabinets cabs;
    cabs.LoadCabinets();
    if (cabs.Count() != count) state.SkipWithError("not every cabinet loaded");
    benchmark::DoNotOptimize(cabs.Items(0));
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// The floor: the same files read whole with the operating system's calls.
void BM_ReadSameFiles(benchmark::State& state) {
  const auto& files = Host(static_cast<int>(state.range(0))).files;
  for (auto _ : state) benchmark::DoNotOptimize(qb::bench::ReadFilesWhole(files));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}

void BM_CabinetOfPath(benchmark::State& state) {
  const auto& paths = Host().paths;
  qb::organise::TCabinets cabs;
  cabs.LoadCabinets();
  for (auto _ : state) {
    int found = 0;
    for (const auto& path : paths) found += cabs.GetCabinetFromPath(path, "") != nullptr;
    if (found == 0) state.SkipWithError("no path found its cabinet");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kPaths);
}

// The floor: each path compared byte for byte with the start of every
// cabinet folder (no letter case, no folder boundary), the longest winning.
void BM_PlainPrefixMatch(benchmark::State& state) {
  const auto& paths = Host().paths;
  const auto& folders = Host().folders;
  for (auto _ : state) {
    int found = 0;
    for (const auto& path : paths) {
      std::size_t best = 0;
      for (const auto& folder : folders)
        if (folder.size() > best && path.compare(0, folder.size(), folder) == 0) best = folder.size();
      found += best > 0;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kPaths);
}

// Growth: each size's load next to its floor while that size's host stands.
// 100,000 is left out while loading that many items grows worse than linearly.
BENCHMARK(BM_LoadCabinets)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Arg(1000);
BENCHMARK(BM_ReadSameFiles)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Arg(1000);
BENCHMARK(BM_LoadCabinets)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Arg(10000);
BENCHMARK(BM_ReadSameFiles)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Arg(10000);
BENCHMARK(BM_CabinetOfPath)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainPrefixMatch)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  qb::bench::RunWithRatios(argc, argv, {{"BM_LoadCabinets", "BM_ReadSameFiles"}, {"BM_CabinetOfPath", "BM_PlainPrefixMatch"}});
  host.reset();
  return 0;
}
