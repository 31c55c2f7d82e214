#pragma once
// Every benchmark program runs on a fresh emulated host in a temporary
// folder (also handed to the processes it starts), removed afterwards.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/host.h"

namespace qb::bench {

inline int RunOnTemporaryHost(int argc, char** argv, const std::function<void()>& prepare = {}) {
  std::string templ = (std::filesystem::temp_directory_path() / "qbbench-XXXXXX").string();
  if (!::mkdtemp(templ.data())) return 1;
  const std::filesystem::path root = templ;
  ::setenv("QB_HOST_ROOT", root.c_str(), 1);
  qb::platform::SetHostRoot(root);
  if (prepare) prepare();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}

}  // namespace qb::bench
