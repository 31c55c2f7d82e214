// Whole QbLog runs next to the start of a trivial process: the no-argument
// run (start-up work only) and "-CLOSEALL" with nothing running.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_host.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path BinDir() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

// A host of its own for the whole run.
struct BenchHost {
  BenchHost() {
    std::string templ = (fs::temp_directory_path() / "qbbench-XXXXXX").string();
    root = ::mkdtemp(templ.data());
    ::setenv("QB_HOST_ROOT", root.c_str(), 1);
  }
  ~BenchHost() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
};

BenchHost& Host() {
  static BenchHost host;
  return host;
}

// Runs the program to its end; its CPU time (user and system) is added to *cpu.
void RunToEnd(const std::string& program, std::vector<std::string> args, benchmark::State& state,
              double* cpu) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    state.SkipWithError("cannot start the program");
    return;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  *cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("program failed");
}

// The CPU column counts this process, which only waits: the child's own CPU
// time per run is the "child_cpu_ms" column.
template <class F>
void Measure(benchmark::State& state, F run) {
  Host();
  double cpu = 0;
  for (auto _ : state) run(&cpu);
  state.counters["child_cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}

void BM_TrivialProcess(benchmark::State& state) {
  Measure(state, [&](double* cpu) { RunToEnd("/bin/true", {}, state, cpu); });
}

void BM_QbLogNoArguments(benchmark::State& state) {
  const std::string qblog = (BinDir() / "QbLog").string();
  Measure(state, [&](double* cpu) { RunToEnd(qblog, {}, state, cpu); });
}

void BM_QbLogCloseAllNothingRunning(benchmark::State& state) {
  const std::string qblog = (BinDir() / "QbLog").string();
  Measure(state, [&](double* cpu) { RunToEnd(qblog, {"-CLOSEALL", "-S"}, state, cpu); });
}

BENCHMARK(BM_TrivialProcess)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_QbLogNoArguments)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_QbLogCloseAllNothingRunning)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qb::bench::RunWithRatios(argc, argv, {{"BM_QbLogNoArguments", "BM_TrivialProcess", "child_cpu_ms"}, {"BM_QbLogCloseAllNothingRunning", "BM_TrivialProcess", "child_cpu_ms"}});
  return 0;
}
