#pragma once
// Every benchmark program runs on a fresh emulated host in a temporary
// folder (also handed to the processes it starts), removed afterwards.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/emulated/host.h"

namespace qb::bench {

// A measure and the floor it competes with: the ratio of their CPU times
// (or of a counter both report, such as a child's CPU time) is printed for
// every argument the two share ("BM_X/1000" next to "BM_Floor/1000").
struct FloorPair {
  FloorPair(std::string m, std::string f, std::string c = {})
      : measure(std::move(m)), floor(std::move(f)), counter(std::move(c)) {}
  std::string measure;
  std::string floor;
  std::string counter;  // empty: the CPU time column
};

// The console's table, then one line per ratio. With repetitions the
// medians are compared.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<FloorPair> pairs)
      : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || (!run.aggregate_name.empty() && run.aggregate_name != "median")) continue;
      const std::string name = Plain(run.run_name.str());
      if (run.aggregate_name.empty() && medians_.count(name)) continue;
      if (!run.aggregate_name.empty()) medians_[name] = true;
      auto& values = values_[name];
      values[""] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      for (const auto& [counter, value] : run.counters) values[counter] = value.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const FloorPair& pair : pairs_) {
      for (const auto& [name, values] : values_) {
        if (name.compare(0, pair.measure.size(), pair.measure) != 0) continue;
        const std::string args = name.substr(pair.measure.size());
        if (!args.empty() && args[0] != '/') continue;
        const auto floor = values_.find(pair.floor + args);
        if (floor == values_.end()) continue;
        const auto mine = values.find(pair.counter);
        const auto theirs = floor->second.find(pair.counter);
        if (mine == values.end() || theirs == floor->second.end() || theirs->second <= 0) continue;
        std::printf("ratio %s to %s%s: %.2f\n", name.c_str(), floor->first.c_str(),
                    pair.counter.empty() ? "" : (" (" + pair.counter + ")").c_str(), mine->second / theirs->second);
      }
    }
    std::fflush(stdout);
  }

 private:
  // The name without the run's settings ("/iterations:20", "/min_time:2.000"),
  // which a measure and its floor need not share.
  static std::string Plain(const std::string& name) {
    std::string out;
    std::size_t start = 0;
    while (start <= name.size()) {
      std::size_t slash = name.find('/', start);
      if (slash == std::string::npos) slash = name.size();
      const std::string part = name.substr(start, slash - start);
      if (out.empty() || part.find(':') == std::string::npos) out += (out.empty() ? "" : "/") + part;
      start = slash + 1;
    }
    return out;
  }

  std::vector<FloorPair> pairs_;
  std::map<std::string, std::map<std::string, double>> values_;
  std::map<std::string, bool> medians_;
};

// Runs the registered benchmarks and prints each measure's ratio to its floor.
inline void RunWithRatios(int argc, char** argv, std::vector<FloorPair> pairs) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

inline int RunOnTemporaryHost(int argc, char** argv, const std::function<void()>& prepare = {},
                              std::vector<FloorPair> pairs = {}) {
  std::string templ = (std::filesystem::temp_directory_path() / "qbbench-XXXXXX").string();
  if (!::mkdtemp(templ.data())) return 1;
  const std::filesystem::path root = templ;
  ::setenv("QB_HOST_ROOT", root.c_str(), 1);
  qb::platform::SetHostRoot(root);
  if (prepare) prepare();
  RunWithRatios(argc, argv, std::move(pairs));
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}

// The floor of every load from files: the files read whole with the
// operating system's calls; the bytes read.
inline std::size_t ReadFilesWhole(const std::vector<std::string>& files) {
  static std::string buffer(1 << 16, '\0');
  std::size_t total = 0;
  for (const auto& file : files) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::size_t>(n);
    ::close(fd);
  }
  return total;
}

}  // namespace qb::bench
