// One change of a locked line list (add a new line) next to reading,
// checking and durably rewriting the same file, on lists of 100, 1,000 and
// 10,000 lines. Every 100
// changes the file goes back to its starting size, outside the timing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_host.h"
#include "durable_floor.h"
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
BENCHMARK(BM_MyFileAdd)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The floor: what a change of the list must do at the least, in plain
// system calls: read the file, check the line is not in it, and write the
// whole text again durably (temporary file, flush, rename, folder flush).
void BM_ReadCheckRewrite(benchmark::State& state) {
  const std::string start = StartText(static_cast<int>(state.range(0)));
  qb::utils::ForceDirectories("C:\\Bench");
  qb::utils::SaveTextFile(kList, start);
  const std::filesystem::path host = qb::platform::ToHostPath(kList);
  const qb::bench::DurableFolder folder(host.parent_path().string());
  long n = 0;
  std::string text;
  for (auto _ : state) {
    const std::string line = "C:\\Data\\Queue\\New" + std::to_string(n) + ".pdf";
    text.clear();
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[65536];
    for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    if (fd >= 0) ::close(fd);
    if (text.find(line + "\r\n") != std::string::npos) state.SkipWithError("line present");
    text += line + "\r\n";
    if (!folder.Write(host.filename().string(), text)) state.SkipWithError("rewrite failed");
    if (++n % kReset == 0) {
      state.PauseTiming();
      qb::utils::SaveTextFile(kList, start);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ReadCheckRewrite)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return qb::bench::RunOnTemporaryHost(argc, argv, {}, {{"BM_MyFileAdd", "BM_ReadCheckRewrite"}});
}
