// Folder listings and walks next to the plain host directory walk they
// compete with: a tree of 10,000 files, and a folder of 10,000 numbered files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_host.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "utils/files.h"

namespace {

namespace fs = std::filesystem;
using qb::utils::TStringList;

constexpr const char* kTree = "C:\\Bench\\Tree";
constexpr const char* kNumbered = "C:\\Bench\\Numbered";
constexpr int kFiles = 10000;

void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

// 10 folders of 10 sub-folders of 100 files each.
void MakeTree(const fs::path& host) {
  for (int a = 0; a < 10; ++a) {
    for (int b = 0; b < 10; ++b) {
      const fs::path dir = host / ("Folder" + std::to_string(a)) / ("Sub" + std::to_string(b));
      fs::create_directories(dir);
      for (int f = 0; f < 100; ++f) Touch(dir / ("Document" + std::to_string(f) + ".pdf"));
    }
  }
}

void MakeNumbered(const fs::path& host) {
  fs::create_directories(host);
  char name[32];
  for (int i = 1; i <= kFiles; ++i) {
    if (i == 5000) continue;  // one gap for the gap filler to find
    std::snprintf(name, sizeof name, "Doc%05d.pdf", i);
    Touch(host / name);
  }
}

void BM_ListFilesRecursive(benchmark::State& state) {
  for (auto _ : state) {
    TStringList list;
    qb::utils::ListFilesRecursive(list, kTree, "");
    if (list.Count() != kFiles) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ListFilesRecursive)->Unit(benchmark::kMillisecond);

void BM_WalkFolderTree(benchmark::State& state) {
  for (auto _ : state) {
    int files = 0;
    qb::utils::WalkFolderTree(kTree, nullptr, [&](const std::string&, bool isFolder, bool&) {
      if (!isFolder) ++files;
    });
    if (files != kFiles) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_WalkFolderTree)->Unit(benchmark::kMillisecond);

// The floor: the host's own recursive walk collecting the same paths.
void BM_StdRecursiveDirectoryIterator(benchmark::State& state) {
  const fs::path host = qb::platform::ToHostPath(kTree);
  for (auto _ : state) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(host))
      if (entry.is_regular_file()) paths.push_back(entry.path().string());
    if (paths.size() != static_cast<std::size_t>(kFiles)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(paths);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_StdRecursiveDirectoryIterator)->Unit(benchmark::kMillisecond);

void BM_GetNextNumbers(benchmark::State& state) {
  const bool fillGaps = state.range(0) != 0;
  for (auto _ : state) {
    std::string next = qb::utils::GetNextNumbers("Doc", kNumbered, "pdf", 5, fillGaps, false, 2);
    if (next != (fillGaps ? "05000,10001" : "10001,10002")) state.SkipWithError(next.c_str());
    benchmark::DoNotOptimize(next);
  }
  state.SetItemsProcessed(state.iterations() * (kFiles - 1));
}
BENCHMARK(BM_GetNextNumbers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The floor: listing the same folder's names.
void BM_PlainDirectoryListing(benchmark::State& state) {
  const fs::path host = qb::platform::ToHostPath(kNumbered);
  for (auto _ : state) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(host)) names.push_back(entry.path().filename().string());
    if (names.size() != static_cast<std::size_t>(kFiles - 1)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(names);
  }
  state.SetItemsProcessed(state.iterations() * (kFiles - 1));
}
BENCHMARK(BM_PlainDirectoryListing)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return qb::bench::RunOnTemporaryHost(argc, argv, [] {
    MakeTree(qb::platform::ToHostPath(kTree));
    MakeNumbered(qb::platform::ToHostPath(kNumbered));
  });
}
