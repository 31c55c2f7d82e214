// The questions every suite application asks the data core at start: where
// the shared folder is, whether sharing is disabled, whether the user is an
// administrator. With the answers cached a burst of questions costs at most
// one look at the configuration file's stamp; after a change the answers are
// computed again (configuration read, test write into the shared folder,
// administrators file). The floor is a plain stat of the configuration file;
// beside it the emulated Windows call the watch makes (GetFileInformation on
// the Windows path: the emulated host looks up every path component, ignoring
// case) and the configuration value read that every GetSharedDir makes.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "data/config_writes.h"
#include "data/data_core.h"
#include "bench_host.h"
#include "platform/emulated/host.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

constexpr char kShare[] = "\\\\server\\share\\Quillbox";
constexpr char kConfig[] = "C:\\ProgramData\\Quillbox\\QBKey.ini";

// A host of its own for the whole run: a reachable shared folder listing the user.
struct BenchHost {
  BenchHost() {
    std::string templ = (fs::temp_directory_path() / "qbbench-XXXXXX").string();
    root = ::mkdtemp(templ.data());
    ::setenv("QB_HOST_ROOT", root.c_str(), 1);
    // The asking process is the suite's main application.
    ::setenv("QB_EXE_PATH", "C:\\Program Files\\Quillbox\\Main\\Quillbox.exe", 1);
    qb::platform::SetHostRoot(root);
    qb::platform::SetHostSetting("UserName", "Ann");
    fs::create_directories(qb::platform::ToHostPath(kShare));
    std::ofstream(qb::platform::ToHostPath(std::string(kShare) + "\\Administrators.ini")) << "Bob\r\nAnn\r\n";
    qb::data::DataCore().Config().SetSharedDir(kShare);
    config = qb::platform::ToHostPath(kConfig);
  }
  ~BenchHost() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
  fs::path config;
};

BenchHost& Host() {
  static BenchHost host;
  return host;
}

void AskStartQuestions(benchmark::State& state) {
  qb::data::TDataCore& core = qb::data::DataCore();
  benchmark::DoNotOptimize(core.GetSharedDir());
  benchmark::DoNotOptimize(core.GetSharedDisabled());
  const bool admin = core.IsAdministrator();
  if (!admin) state.SkipWithError("the user should be an administrator");
}

// The floor: what the watch itself must do, one stat of the file.
void BM_StatConfigFile(benchmark::State& state) {
  const std::string path = Host().config.string();
  struct stat st;
  for (auto _ : state) benchmark::DoNotOptimize(::stat(path.c_str(), &st));
}

void BM_PlatformFileInformation(benchmark::State& state) {
  Host();
  qb::platform::FileInformation info;
  for (auto _ : state) benchmark::DoNotOptimize(qb::platform::GetFileInformation(kConfig, &info));
}

void BM_ConfigSharedDirRead(benchmark::State& state) {
  Host();
  qb::data::TConfigFile config;
  for (auto _ : state) benchmark::DoNotOptimize(config.SharedDir());
}

void BM_StartQuestionsCached(benchmark::State& state) {
  Host();
  AskStartQuestions(state);
  for (auto _ : state) AskStartQuestions(state);
}

// Another process rewrote the configuration before each round (its time
// stamp moves; the rewrite itself, and the wait until the data core looks at
// the file again, are left out of the timing).
void BM_StartQuestionsAfterConfigChange(benchmark::State& state) {
  const fs::path config = Host().config;
  AskStartQuestions(state);
  long long tick = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto stamp = fs::last_write_time(config) + std::chrono::milliseconds(++tick);
    fs::last_write_time(config, stamp);
    std::this_thread::sleep_for(std::chrono::milliseconds(qb::data::kConfigRecheckMs + 1));
    state.ResumeTiming();
    AskStartQuestions(state);
  }
}

// Growth: 1,000 to 100,000 bursts of the three questions in a row, next to
// as many stats of the file.
void BM_StatConfigFileRounds(benchmark::State& state) {
  const std::string path = Host().config.string();
  struct stat st;
  for (auto _ : state)
    for (std::int64_t i = 0; i < state.range(0); ++i) benchmark::DoNotOptimize(::stat(path.c_str(), &st));
}

void BM_StartQuestionsRounds(benchmark::State& state) {
  Host();
  AskStartQuestions(state);
  for (auto _ : state)
    for (std::int64_t i = 0; i < state.range(0); ++i) AskStartQuestions(state);
}

BENCHMARK(BM_StatConfigFile);
BENCHMARK(BM_StatConfigFileRounds)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartQuestionsRounds)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlatformFileInformation);
BENCHMARK(BM_ConfigSharedDirRead);
BENCHMARK(BM_StartQuestionsCached);
BENCHMARK(BM_StartQuestionsAfterConfigChange);

}  // namespace

int main(int argc, char** argv) {
  qb::bench::RunWithRatios(argc, argv, {{"BM_StartQuestionsCached", "BM_StatConfigFile"}, {"BM_StartQuestionsRounds", "BM_StatConfigFileRounds"}, {"BM_PlatformFileInformation", "BM_StatConfigFile"}, {"BM_ConfigSharedDirRead", "BM_StatConfigFile"}});
  return 0;
}
