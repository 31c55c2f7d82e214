#pragma once
// Helpers for the fuzz targets.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/emulated/host.h"
#include "platform/text.h"

namespace qb::fuzz {

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Bytes as the core sees text: files and columns are decoded to UTF-8 before
// any parser reads them, so bytes that are not UTF-8 are taken as the ANSI
// code page, as a text file without a byte-order mark would be.
inline std::string AsText(std::string_view bytes) {
  return platform::IsValidUtf8(bytes) ? std::string(bytes) : platform::AnsiToUtf8(bytes);
}

// A property that must hold for every input: a finding when it does not,
// reported with the line that states it.
// (The compiler's line built-ins: clang 14 has no std::source_location.)
inline void Require(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "property failed at %s:%d\n", file, line);
  std::abort();
}

// read(text) -> write -> read -> write: from the text of the first reload on,
// writing and reading change nothing. (A section's body is trimmed as a whole,
// so a last value that ends in blanks or control characters loses them when
// the first saved text is read; the same value on another line keeps them.)
// Records are compared too where the writers leave them as read.
template <class R, bool kCompareRecords, class Read, class Write>
void RequireSettles(std::string_view text, Read read, Write write) {
  R first{};
  read(text, first);
  R second{};
  read(write(first), second);
  const std::string written = write(second);
  R third{};
  read(written, third);
  Require(write(third) == written);
  if constexpr (kCompareRecords) Require(third == second);
}

// A private emulated host for targets that read files, made once per process
// and removed at exit. The path is never destroyed: the exit handler runs
// after the destructors of statics made before it was registered.
inline const std::filesystem::path& FuzzHost() {
  static const std::filesystem::path* root = [] {
    // In memory where there is such a file system: hive writes flush to disk.
    std::error_code ec;
    const auto base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                    : std::filesystem::temp_directory_path();
    auto* dir = new std::filesystem::path(base / ("qb-fuzz-host." + std::to_string(::getpid())));
    std::filesystem::create_directories(*dir);
    platform::SetHostRoot(*dir);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(FuzzHost(), ec);
    });
    return dir;
  }();
  return *root;
}

}  // namespace qb::fuzz
