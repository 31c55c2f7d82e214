#pragma once
// Every benchmark program runs on a fresh emulated host in a temporary
// folder (also handed to the processes it starts), removed afterwards.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/emulated/host.h"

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
