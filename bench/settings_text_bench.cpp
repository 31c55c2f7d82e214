// Reading and writing the common settings text (the largest settings record)
// next to the plain floor: copying the same bytes in memory and writing and
// reading them as a file; 1,000, 10,000 and 100,000 records for growth.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "data/com_data.h"
#include "bench_host.h"
#include "data/data_utils.h"

namespace {

using qb::data::DataUtils;
using qb::data::TCOMData;

// A record as a user would have it: non-default values in a share of the fields.
TCOMData SampleRecord() {
  TCOMData record;
  // The parse comes before the assignments because it takes the whole record as its output: run
  // after them, it could overwrite the sample values.
  DataUtils().TextToCOMData("", record);
  record.DefaultPDF = true;
  record.SearchLimit = 1200;
  record.CabRootPath = "D:\\Shared\\My Cabinets";
  record.IndexExcludes = "*.tmp;*.bak;~*";
  record.ScanDefaultProfile = "Office scanner, duplex";
  record.RecyclePath = "D:\\Shared\\Recycle";
  return record;
}

// Built on the first call and kept until the program ends, so the returned reference stays valid
// and the benchmarks that use it work on the same bytes. Callers take it before their timing loop,
// or after it, which keeps the one-time build out of the measured time.
const std::string& SampleText() {
  static const std::string text = [] {
    TCOMData record = SampleRecord();
    return DataUtils().COMDataToText(record);
  }();
  return text;
}

void BM_COMDataToText(benchmark::State& state) {
  TCOMData record = SampleRecord();
  for (auto _ : state) {
    std::string text = DataUtils().COMDataToText(record);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(SampleText().size()));
}
BENCHMARK(BM_COMDataToText);

void BM_TextToCOMData(benchmark::State& state) {
  const std::string& text = SampleText();
  // One record is reused by all iterations, so its construction is not timed and each parse after
  // the first writes over fields that are already filled.
  TCOMData record;
  for (auto _ : state) {
    DataUtils().TextToCOMData(text, record);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextToCOMData);

void BM_PlainStringCopy(benchmark::State& state) {
  const std::string& text = SampleText();
  for (auto _ : state) {
    // The copy lives for one iteration, so its allocation and release are timed along with the
    // copying of the bytes.
    std::string copy = text;
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PlainStringCopy);

// Growth: a number of records written and read back, next to copying as
// many texts of the same size.
void BM_COMDataToTextRounds(benchmark::State& state) {
  TCOMData record = SampleRecord();
  // One iteration is a whole batch, so the reported time is per batch: with an argument of 1000, 3
  // iterations count as 3000 items.
  for (auto _ : state)
    for (int64_t i = 0; i < state.range(0); ++i) benchmark::DoNotOptimize(DataUtils().COMDataToText(record));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_COMDataToTextRounds)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TextToCOMDataRounds(benchmark::State& state) {
  const std::string& text = SampleText();
  TCOMData record;
  for (auto _ : state)
    for (int64_t i = 0; i < state.range(0); ++i) {
      DataUtils().TextToCOMData(text, record);
      // Placed inside the inner loop so that the result of each parse counts as used, not just the
      // last one of the batch.
      benchmark::DoNotOptimize(record);
    }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextToCOMDataRounds)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PlainStringCopyRounds(benchmark::State& state) {
  const std::string& text = SampleText();
  for (auto _ : state)
    for (int64_t i = 0; i < state.range(0); ++i) {
      std::string copy = text;
      benchmark::DoNotOptimize(copy);
    }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainStringCopyRounds)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The write and read benchmarks share this path. Each creates the file itself and removes it at
// the end, so they can run alone or in either order.
std::filesystem::path BenchFile() {
  return std::filesystem::temp_directory_path() / "qb_settings_text_bench.ini";
}

void BM_PlainFileWrite(benchmark::State& state) {
  const std::string& text = SampleText();
  const auto path = BenchFile();
  for (auto _ : state) {
    // The stream is closed at the end of each iteration, so opening, truncating, writing and
    // closing are all timed. Nothing here forces the data to disk.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_PlainFileWrite);

void BM_PlainFileRead(benchmark::State& state) {
  const std::string& text = SampleText();
  const auto path = BenchFile();
  {
    // The inner block closes the stream before the loop starts: bytes still in its buffer would
    // otherwise be missing from the file being read.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration. The iterators take the text one character at a time, and that cost is part of
    // the measured read.
    std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_PlainFileRead);

}  // namespace

int main(int argc, char** argv) {
  // Each pair names a conversion and then the in-memory copy it is set against, single with single
  // and rounds with rounds. The file write and read are in no pair.
  qb::bench::RunWithRatios(argc, argv, {{"BM_COMDataToText", "BM_PlainStringCopy"},
                                   {"BM_TextToCOMData", "BM_PlainStringCopy"},
                                   {"BM_COMDataToTextRounds", "BM_PlainStringCopyRounds"},
                                   {"BM_TextToCOMDataRounds", "BM_PlainStringCopyRounds"}});
  return 0;
}
