// One change of a locked line list (add a new line) next to a plain append of
// the same line to the same file, on lists of 100 and 1,000 lines. Every 100
// changes the file goes back to its starting size, outside the timing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_host.h"
#include "platform/emulated/host.h"
#include "platform/paths.h"
#include "suite/my_file.h"
#include "utils/files.h"

namespace {

constexpr const char* kList = "C:\\Bench\\List.txt";
constexpr int kReset = 100;

std::string StartText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "C:\\Data\\Queue\\Document" + std::to_string(i) + ".pdf\r\n";
  return text;
}

void BM_MyFileAdd(benchmark::State& state) {
  const std::string start = StartText(static_cast<int>(state.range(0)));
  qb::utils::ForceDirectories("C:\\Bench");
  qb::utils::SaveTextFile(kList, start);
  long n = 0;
  for (auto _ : state) {
    qb::suite::MyFile().Add(kList, "C:\\Data\\Queue\\New" + std::to_string(n) + ".pdf", false);
    if (!qb::suite::MyFile().Sucess()) state.SkipWithError("change failed");
    if (++n % kReset == 0) {
      state.PauseTiming();
      qb::utils::SaveTextFile(kList, start);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_MyFileAdd)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The floor: open for appending, write the line, close.
void BM_PlainAppend(benchmark::State& state) {
  const std::string start = StartText(static_cast<int>(state.range(0)));
  qb::utils::ForceDirectories("C:\\Bench");
  qb::utils::SaveTextFile(kList, start);
  const std::string host = qb::platform::ToHostPath(kList).string();
  long n = 0;
  for (auto _ : state) {
    const std::string line = "C:\\Data\\Queue\\New" + std::to_string(n) + ".pdf\r\n";
    int fd = ::open(host.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      state.SkipWithError("append failed");
    ::close(fd);
    if (++n % kReset == 0) {
      state.PauseTiming();
      qb::utils::SaveTextFile(kList, start);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_PlainAppend)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return qb::bench::RunOnTemporaryHost(argc, argv, {}, {{"BM_MyFileAdd", "BM_PlainAppend"}});
}
