#pragma once
// How many flushes to disk this process has made on the emulated host: a
// file's data (FlushFileBuffers) or a folder after a write-through move. Lets
// a test see that a write reached the disk.
#include <cstdint>

namespace qb::platform {

struct FlushCounts {
  std::uint64_t files = 0;
  std::uint64_t folders = 0;
};
FlushCounts HostFlushCounts();

}  // namespace qb::platform
