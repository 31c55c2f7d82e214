// Folder listings and walks next to the plain host directory walk they
// compete with: a tree of 10,000 files, and a folder of 10,000 numbered files.
// Two floors each: the names alone, and the names with the metadata a
// Windows listing gives per entry (status, hidden and system flags).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_host.h"
#include "platform/emulated/host.h"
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

// The floor that reads what a Windows listing gives per entry: the entry's
// status and, on this host, its hidden and system flags (an extended
// attribute), by plain system calls, recursively.
void PlainWalkWithAttributes(const std::string& folder, std::vector<std::string>* files, int* entries) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int fd = ::dirfd(dir);
  std::vector<std::string> subFolders;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
    struct statx stx;
    if (::statx(fd, e->d_name, AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME, &stx) != 0)
      continue;
    std::string path = folder + "/" + e->d_name;
    char attrs[64];
    benchmark::DoNotOptimize(::getxattr(path.c_str(), "user.DOSATTRIB", attrs, sizeof attrs));
    ++*entries;
    if (S_ISDIR(stx.stx_mode)) subFolders.push_back(std::move(path));
    else files->push_back(std::move(path));
  }
  ::closedir(dir);
  for (const auto& sub : subFolders) PlainWalkWithAttributes(sub, files, entries);
}

void BM_PlainWalkWithAttributes(benchmark::State& state) {
  const std::string host = qb::platform::ToHostPath(kTree).string();
  for (auto _ : state) {
    std::vector<std::string> files;
    int entries = 0;
    PlainWalkWithAttributes(host, &files, &entries);
    if (files.size() != static_cast<std::size_t>(kFiles)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(files);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_PlainWalkWithAttributes)->Unit(benchmark::kMillisecond);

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

// The floor with the same metadata per entry as a Windows listing gives.
void BM_PlainListingWithAttributes(benchmark::State& state) {
  const std::string host = qb::platform::ToHostPath(kNumbered).string();
  for (auto _ : state) {
    std::vector<std::string> files;
    int entries = 0;
    PlainWalkWithAttributes(host, &files, &entries);
    if (files.size() != static_cast<std::size_t>(kFiles - 1)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(files);
  }
  state.SetItemsProcessed(state.iterations() * (kFiles - 1));
}
BENCHMARK(BM_PlainListingWithAttributes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return qb::bench::RunOnTemporaryHost(argc, argv, [] {
    MakeTree(qb::platform::ToHostPath(kTree));
    MakeNumbered(qb::platform::ToHostPath(kNumbered));
  }, {{"BM_ListFilesRecursive", "BM_PlainWalkWithAttributes"}, {"BM_WalkFolderTree", "BM_PlainWalkWithAttributes"}, {"BM_GetNextNumbers", "BM_PlainListingWithAttributes"}});
}
