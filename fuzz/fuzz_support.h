#pragma once
// Helpers for the fuzz targets.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/host.h"

namespace qb::fuzz {

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A property that must hold for every input: a finding when it does not.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

// A private emulated host for targets that read files, made once per process.
inline const std::filesystem::path& FuzzHost() {
  static const std::filesystem::path root = [] {
    // In memory where there is such a file system: hive writes flush to disk.
    std::error_code ec;
    const auto base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                    : std::filesystem::temp_directory_path();
    auto dir = base / ("qb-fuzz-host." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::SetHostRoot(dir);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(FuzzHost(), ec);
    });
    return dir;
  }();
  return root;
}

}  // namespace qb::fuzz
