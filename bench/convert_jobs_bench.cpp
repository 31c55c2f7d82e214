// Convert-job queues: collecting a watched folder of 10,000 files into a
// job's queue next to a plain listing of that folder (the names alone, and
// with the metadata a Windows listing gives per entry), and taking the next
// input from 10 queues (nine empty ones ahead of one of 1,000, 10,000 or
// 100,000 lines) next to reading those queue files and durably rewriting the
// one taken from.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_host.h"
#include "durable_floor.h"
#include "data/data_core.h"
#include "organise/convert_jobs.h"
#include "platform/emulated/host.h"
#include "utils/files.h"

namespace {

namespace fs = std::filesystem;
using qb::organise::TConvertJob;
using qb::organise::TConvertJobs;

constexpr int kFiles = 10000;
constexpr int kQueues = 10;
constexpr int kLines = 1000;

struct Jobs {
  Jobs() {
    qb::data::SetFileStoreMode(false);
    // The watched folder.
    watched = MakeJob("Watched", "C:\\Watched", 1);
    const fs::path folder = qb::platform::ToHostPath("C:\\Watched");
    fs::create_directories(folder);
    for (int i = 0; i < kFiles; ++i) std::ofstream(folder / ("Scan " + std::to_string(i) + ".pdf")) << "%PDF";
    // Ten queues: the nine ahead of the last are empty (their jobs have
    // nothing waiting, as most have), so every take passes them, unchanged,
    // on its way to the last.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int q = 0; q < kQueues; ++q) {
      const std::string source = "C:\\Queue" + std::to_string(q);
      TConvertJob* job = MakeJob("Queue " + std::to_string(q), source, q == kQueues - 1 ? 1 : 2);
      const fs::path hostSource = qb::platform::ToHostPath(source);
      fs::create_directories(hostSource);
      std::string text;
      const std::string ext = ".pdf";
      for (int i = 0; i < (q == kQueues - 1 ? kLines : 0); ++i) {
        const fs::path file = hostSource / ("Input " + std::to_string(i) + ext);
        std::ofstream(file) << "%PDF";
        fs::last_write_time(file, old);
        text += source + "\\Input " + std::to_string(i) + ext + "\r\n";
      }
      qb::utils::SaveTextFile(job->GetPathQueueList(), text);
      queueFiles.push_back(qb::platform::ToHostPath(job->GetPathQueueList()).string());
      if (q == kQueues - 1) lastQueue = job->GetPathQueueList();
    }
    watched->Data().Enabled = false;  // its queue stays out of the takes
    lastLines = kLines;
  }
  // The last queue with the number of lines asked for. Only the first
  // kLines have files: a take stops at the first line it can take and puts
  // it back at the end, so fewer than kLines takes never reach the others.
  void SetLastQueueLines(int lines) {
    if (lines == lastLines) return;
    std::string text;
    for (int i = 0; i < lines; ++i) text += "C:\\Queue" + std::to_string(kQueues - 1) + "\\Input " + std::to_string(i) + ".pdf\r\n";
    qb::utils::SaveTextFile(lastQueue, text);
    lastLines = lines;
  }
  std::string lastQueue;
  int lastLines = 0;
  TConvertJob* MakeJob(const std::string& name, const std::string& source, int priority) {
    qb::organise::TRecConvertJob r = qb::organise::DefaultConvertJobRecord();
    r.Name = name;
    r.SourceDir = source;
    r.SourceFileExts = "PDF";
    r.PriorityID = priority;
    return list.AddJob(r);
  }
  TConvertJobs list;
  TConvertJob* watched = nullptr;
  std::vector<std::string> queueFiles;
};

Jobs& Host() {
  static Jobs jobs;
  return jobs;
}

void BM_CollectFolderIntoQueue(benchmark::State& state) {
  TConvertJob& job = *Host().watched;
  for (auto _ : state) {
    state.PauseTiming();
    qb::utils::RemoveItem(job.GetPathQueueList(), true);
    state.ResumeTiming();
    const int added = job.AddFilesToQueue(nullptr, 2 * kFiles, false, false);
    if (added != kFiles) state.SkipWithError("not every file was queued");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

// The floor: the folder's names listed with the operating system's calls.
void BM_ListFolder(benchmark::State& state) {
  Host();
  const std::string folder = qb::platform::ToHostPath("C:\\Watched").string();
  for (auto _ : state) {
    int count = 0;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
    ::closedir(dir);
    if (count != kFiles) state.SkipWithError("listing incomplete");
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

// The floor with what a Windows listing gives per entry: its status and, on
// this host, its hidden and system flags (an extended attribute).
void BM_ListFolderWithAttributes(benchmark::State& state) {
  Host();
  const std::string folder = qb::platform::ToHostPath("C:\\Watched").string();
  for (auto _ : state) {
    int count = 0;
    DIR* dir = ::opendir(folder.c_str());
    const int fd = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      struct statx stx;
      if (::statx(fd, entry->d_name, AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME, &stx) != 0)
        continue;
      char attrs[64];
      benchmark::DoNotOptimize(::getxattr((folder + "/" + entry->d_name).c_str(), "user.DOSATTRIB", attrs, sizeof attrs));
      ++count;
    }
    ::closedir(dir);
    if (count != kFiles) state.SkipWithError("listing incomplete");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_TakeNextInput(benchmark::State& state) {
  Host().SetLastQueueLines(static_cast<int>(state.range(0)));
  TConvertJobs& jobs = Host().list;
  for (auto _ : state) {
    int count = 0;
    bool modified = false;
    const qb::data::TRecInput input = jobs.GetNextInput(false, count, modified);
    state.PauseTiming();
    if (input.Path.empty() || input.Path.find("Queue9") == std::string::npos) state.SkipWithError("not taken from the last queue");
    jobs.ReturnInputToQueue(input);  // keeps the last queue at 1,000 lines
    state.ResumeTiming();
  }
}

// The floor: the ten queue files read whole.
void BM_ReadQueueFiles(benchmark::State& state) {
  Host().SetLastQueueLines(static_cast<int>(state.range(0)));
  const auto& files = Host().queueFiles;
  for (auto _ : state) benchmark::DoNotOptimize(qb::bench::ReadFilesWhole(files));
}

// The floor of a take: the ten queue files read whole and the one taken
// from written again durably, one line shorter.
void BM_ReadQueuesRewriteOne(benchmark::State& state) {
  Host().SetLastQueueLines(static_cast<int>(state.range(0)));
  const auto& files = Host().queueFiles;
  const fs::path last = files.back();
  const qb::bench::DurableFolder folder(last.parent_path().string());
  std::string text;
  text.assign(std::istreambuf_iterator<char>(std::ifstream(last, std::ios::binary).rdbuf()), {});
  text.erase(0, text.find('\n') + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(qb::bench::ReadFilesWhole(files));
    if (!folder.Write(last.filename().string() + ".floor", text)) state.SkipWithError("rewrite failed");
  }
}

BENCHMARK(BM_CollectFolderIntoQueue)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ListFolderWithAttributes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// Each queue size's take next to its floors; a fixed number of takes, fewer
// than the lines that have files.
BENCHMARK(BM_TakeNextInput)->Unit(benchmark::kMillisecond)->Arg(1000)->Iterations(400);
BENCHMARK(BM_ReadQueueFiles)->Unit(benchmark::kMillisecond)->Arg(1000)->Iterations(400);
BENCHMARK(BM_ReadQueuesRewriteOne)->Unit(benchmark::kMillisecond)->Arg(1000)->Iterations(400);
BENCHMARK(BM_TakeNextInput)->Unit(benchmark::kMillisecond)->Arg(10000)->Iterations(200);
BENCHMARK(BM_ReadQueueFiles)->Unit(benchmark::kMillisecond)->Arg(10000)->Iterations(200);
BENCHMARK(BM_ReadQueuesRewriteOne)->Unit(benchmark::kMillisecond)->Arg(10000)->Iterations(200);
BENCHMARK(BM_TakeNextInput)->Unit(benchmark::kMillisecond)->Arg(100000)->Iterations(40);
BENCHMARK(BM_ReadQueueFiles)->Unit(benchmark::kMillisecond)->Arg(100000)->Iterations(40);
BENCHMARK(BM_ReadQueuesRewriteOne)->Unit(benchmark::kMillisecond)->Arg(100000)->Iterations(40);

}  // namespace

int main(int argc, char** argv) { return qb::bench::RunOnTemporaryHost(argc, argv, {}, {{"BM_CollectFolderIntoQueue", "BM_ListFolderWithAttributes"}, {"BM_TakeNextInput", "BM_ReadQueueFiles"}, {"BM_TakeNextInput", "BM_ReadQueuesRewriteOne"}}); }
