// Registry reads next to the floor they compete with: the value looked up in
// memory plus one stat of the hive file per read. A read keeps the parsed hive
// in the process and, while no writer raised the hive's shared change counter,
// answers from it without the lock file or a stat.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>

#include "platform/emulated/host.h"
#include "bench_host.h"
#include "platform/registry.h"
#include "platform/registry_file.h"

namespace {

namespace fs = std::filesystem;
namespace reg = qb::platform::reg;
namespace regfile = qb::platform::regfile;

constexpr int kKeys = 200;     // each with 10 values: a hive of about 120 KB
constexpr int kValues = 10;

// A setup call that fails would leave nothing to measure.
void Require(qb::platform::Long rc, const char* what) {
  if (rc != 0) {
    std::fprintf(stderr, "registry_bench: %s failed with %ld\n", what, static_cast<long>(rc));
    std::exit(1);
  }
}

struct Host {
  fs::path root;
  fs::path hive;
  Host() {
    char pattern[] = "/tmp/qb-registry-bench-XXXXXX";
    root = ::mkdtemp(pattern);
    qb::platform::SetHostRoot(root);
    for (int k = 0; k < kKeys; ++k) {
      reg::HKey key = 0;
      Require(reg::CreateKey(reg::kHKeyLocalMachine, "Software\\Bench\\Key" + std::to_string(k), reg::kKeyAllAccess,
                             &key),
              "CreateKey");
      for (int v = 0; v < kValues; ++v) {
        const std::string data = "value number " + std::to_string(v);
        Require(reg::SetValue(key, "Value" + std::to_string(v), reg::kRegBinary, data.data(),
                              static_cast<qb::platform::DWord>(data.size())),
                "SetValue");
      }
      reg::CloseKey(key);
    }
    hive = root / "registry" / "HKLM.reg";
  }
  ~Host() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Host& TheHost() {
  static Host host;
  return host;
}

// N reads of one value through the registry calls (open, query, close).
void BM_ReadOneValue(benchmark::State& state) {
  TheHost();
  const auto reads = state.range(0);
  std::string data;
  for (auto _ : state) {
    for (std::int64_t i = 0; i < reads; ++i) {
      reg::HKey key = 0;
      if (reg::OpenKey(reg::kHKeyLocalMachine, "Software\\Bench\\Key100", reg::kKeyRead, &key) != 0 ||
          reg::QueryValue(key, "Value5", nullptr, &data) != 0) {
        state.SkipWithError("the value could not be read");
        return;
      }
      reg::CloseKey(key);
    }
    benchmark::DoNotOptimize(data);
  }
  state.SetItemsProcessed(state.iterations() * reads);
}
BENCHMARK(BM_ReadOneValue)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000);

// The floor of a read: the value looked up in memory (the hive's values by
// key and name) and one stat of the hive file, N times.
void BM_FloorLookupAndStat(benchmark::State& state) {
  const fs::path hive = TheHost().hive;
  std::unordered_map<std::string, std::string> values;
  for (int k = 0; k < kKeys; ++k)
    for (int v = 0; v < kValues; ++v)
      values["SOFTWARE\\BENCH\\KEY" + std::to_string(k) + "\\VALUE" + std::to_string(v)] =
          "value number " + std::to_string(v);
  const auto reads = state.range(0);
  std::string data;
  struct stat st {};
  for (auto _ : state) {
    for (std::int64_t i = 0; i < reads; ++i) {
      benchmark::DoNotOptimize(::stat(hive.c_str(), &st));
      data = values.find("SOFTWARE\\BENCH\\KEY100\\VALUE5")->second;
    }
    benchmark::DoNotOptimize(data);
  }
  state.SetItemsProcessed(state.iterations() * reads);
}
BENCHMARK(BM_FloorLookupAndStat)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000);

// The floor of reading the whole hive: the file read once.
void BM_FloorReadHiveFileOnce(benchmark::State& state) {
  const fs::path hive = TheHost().hive;
  for (auto _ : state) {
    std::ifstream in(hive, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    benchmark::DoNotOptimize(bytes.str());
  }
}
BENCHMARK(BM_FloorReadHiveFileOnce)->Unit(benchmark::kMillisecond);

// What each read would cost if it parsed the hive again.
void BM_ParseHiveOnce(benchmark::State& state) {
  std::ifstream in(TheHost().hive, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  for (auto _ : state) {
    regfile::Document doc;
    benchmark::DoNotOptimize(regfile::Parse(text, &doc));
  }
}
BENCHMARK(BM_ParseHiveOnce)->Unit(benchmark::kMillisecond);

// An import of 5,000 values in one write, next to writing the same text to a file.
void BM_Import5000Values(benchmark::State& state) {
  TheHost();
  std::vector<reg::ImportKey> keys(1);
  keys[0].root = reg::kHKeyCurrentUser;
  keys[0].subKey = "Software\\Import";
  for (int i = 0; i < 5000; ++i) {
    const std::string data = "data " + std::to_string(i);
    keys[0].values.push_back({"v" + std::to_string(i), false, reg::kRegBinary, data});
  }
  for (auto _ : state) benchmark::DoNotOptimize(reg::Import(keys));
}
BENCHMARK(BM_Import5000Values)->Unit(benchmark::kMillisecond);

void BM_FloorWrite5000ValuesText(benchmark::State& state) {
  regfile::Document doc;
  doc.sections.push_back({"HKEY_CURRENT_USER\\Software\\Import", false, {}});
  for (int i = 0; i < 5000; ++i) {
    const std::string data = "data " + std::to_string(i);
    doc.sections[0].entries.push_back({"v" + std::to_string(i), false, reg::kRegBinary, data});
  }
  const fs::path file = TheHost().root / "floor.reg";
  for (auto _ : state) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << regfile::Write(doc, "\n");
  }
}
BENCHMARK(BM_FloorWrite5000ValuesText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qb::bench::RunWithRatios(argc, argv, {{"BM_ReadOneValue", "BM_FloorLookupAndStat"}, {"BM_Import5000Values", "BM_FloorWrite5000ValuesText"}});
  return 0;
}
