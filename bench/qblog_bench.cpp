// Whole QbLog runs next to the start of a trivial process: the no-argument
// run (start-up work only) and "-CLOSEALL" with nothing running.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

void RunToEnd(const std::string& program, std::vector<std::string> args, benchmark::State& state) {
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
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("program failed");
}

void BM_TrivialProcess(benchmark::State& state) {
  Host();
  for (auto _ : state) RunToEnd("/bin/true", {}, state);
}

void BM_QbLogNoArguments(benchmark::State& state) {
  Host();
  const std::string qblog = (BinDir() / "QbLog").string();
  for (auto _ : state) RunToEnd(qblog, {}, state);
}

void BM_QbLogCloseAllNothingRunning(benchmark::State& state) {
  Host();
  const std::string qblog = (BinDir() / "QbLog").string();
  for (auto _ : state) RunToEnd(qblog, {"-CLOSEALL", "-S"}, state);
}

BENCHMARK(BM_TrivialProcess)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_QbLogNoArguments)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_QbLogCloseAllNothingRunning)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
