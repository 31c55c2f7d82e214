// Folder listings and walks next to the plain host directory walk they
// compete with: trees of 1,000, 10,000 and 100,000 files, and folders of as
// many numbered files.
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

constexpr int kSizes[] = {1000, 10000, 100000};

// The tree and the numbered folder of each size.
std::string Tree(std::int64_t files) { return "C:\\Bench\\Tree" + std::to_string(files); }
std::string Numbered(std::int64_t files) { return "C:\\Bench\\Numbered" + std::to_string(files); }

void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

// 10 folders of 10 sub-folders of a hundredth of the files each.
void MakeTree(const fs::path& host, int files) {
  for (int a = 0; a < 10; ++a) {
    for (int b = 0; b < 10; ++b) {
      const fs::path dir = host / ("Folder" + std::to_string(a)) / ("Sub" + std::to_string(b));
      fs::create_directories(dir);
      for (int f = 0; f < files / 100; ++f) Touch(dir / ("Document" + std::to_string(f) + ".pdf"));
    }
  }
}

std::string Number(std::int64_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(n));
  return text;
}

// Numbered 1 to files, with one gap (the middle) for the gap filler to find.
void MakeNumbered(const fs::path& host, int files) {
  fs::create_directories(host);
  for (int i = 1; i <= files; ++i)
    if (i != files / 2) Touch(host / ("Doc" + Number(i) + ".pdf"));
}

void BM_ListFilesRecursive(benchmark::State& state) {
  const std::int64_t kFiles = state.range(0);
  for (auto _ : state) {
    TStringList list;
    qb::utils::ListFilesRecursive(list, Tree(kFiles), "");
    if (list.Count() != kFiles) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ListFilesRecursive)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WalkFolderTree(benchmark::State& state) {
  const std::int64_t kFiles = state.range(0);
  for (auto _ : state) {
    int files = 0;
    qb::utils::WalkFolderTree(Tree(kFiles), nullptr, [&](const std::string&, bool isFolder, bool&) {
      if (!isFolder) ++files;
    });
    if (files != kFiles) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_WalkFolderTree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: the host's own recursive walk collecting the same paths.
void BM_StdRecursiveDirectoryIterator(benchmark::State& state) {
  const std::int64_t kFiles = state.range(0);
  const fs::path host = qb::platform::ToHostPath(Tree(kFiles));
  for (auto _ : state) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(host))
      if (entry.is_regular_file()) paths.push_back(entry.path().string());
    if (paths.size() != static_cast<std::size_t>(kFiles)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(paths);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_StdRecursiveDirectoryIterator)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
  const std::int64_t kFiles = state.range(0);
  const std::string host = qb::platform::ToHostPath(Tree(kFiles)).string();
  for (auto _ : state) {
    std::vector<std::string> files;
    int entries = 0;
    PlainWalkWithAttributes(host, &files, &entries);
    if (files.size() != static_cast<std::size_t>(kFiles)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(files);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_PlainWalkWithAttributes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GetNextNumbers(benchmark::State& state) {
  const std::int64_t kFiles = state.range(0);
  const bool fillGaps = state.range(1) != 0;
  const std::string expected =
      fillGaps ? Number(kFiles / 2) + "," + Number(kFiles + 1) : Number(kFiles + 1) + "," + Number(kFiles + 2);
  for (auto _ : state) {
    std::string next = qb::utils::GetNextNumbers("Doc", Numbered(kFiles), "pdf", 6, fillGaps, false, 2);
    if (next != expected) state.SkipWithError(next.c_str());
    benchmark::DoNotOptimize(next);
  }
  state.SetItemsProcessed(state.iterations() * (kFiles - 1));
}
BENCHMARK(BM_GetNextNumbers)->ArgsProduct({{1000, 10000, 100000}, {1, 0}})->Unit(benchmark::kMillisecond);

// The floor: listing the same folder's names.
void BM_PlainDirectoryListing(benchmark::State& state) {
  const std::int64_t kFiles = state.range(0);
  const fs::path host = qb::platform::ToHostPath(Numbered(kFiles));
  for (auto _ : state) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(host)) names.push_back(entry.path().filename().string());
    if (names.size() != static_cast<std::size_t>(kFiles - 1)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(names);
  }
  state.SetItemsProcessed(state.iterations() * (kFiles - 1));
}
BENCHMARK(BM_PlainDirectoryListing)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor with the same metadata per entry as a Windows listing gives.
void BM_PlainListingWithAttributes(benchmark::State& state) {
  const std::int64_t kFiles = state.range(0);
  const std::string host = qb::platform::ToHostPath(Numbered(kFiles)).string();
  for (auto _ : state) {
    std::vector<std::string> files;
    int entries = 0;
    PlainWalkWithAttributes(host, &files, &entries);
    if (files.size() != static_cast<std::size_t>(kFiles - 1)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(files);
  }
  state.SetItemsProcessed(state.iterations() * (kFiles - 1));
}
// The second argument only pairs it with each of the gap filler's two modes.
BENCHMARK(BM_PlainListingWithAttributes)->ArgsProduct({{1000, 10000, 100000}, {1, 0}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return qb::bench::RunOnTemporaryHost(argc, argv, [] {
    for (int files : kSizes) {
      MakeTree(qb::platform::ToHostPath(Tree(files)), files);
      MakeNumbered(qb::platform::ToHostPath(Numbered(files)), files);
    }
  }, {{"BM_ListFilesRecursive", "BM_PlainWalkWithAttributes"}, {"BM_WalkFolderTree", "BM_PlainWalkWithAttributes"}, {"BM_GetNextNumbers", "BM_PlainListingWithAttributes"}});
}
