#pragma once
// What file tests set up that the platform's calls do not offer (the suite
// never sets file times nor makes links or sparse files): the same helpers on
// both backends, so those tests build and run on both.
#include <cstdint>
#include <string_view>

namespace qb::test {

// Sets the last-write and last-access times of a file or folder of the test
// machine (a Windows path) to a moment given in Unix seconds and
// nanoseconds (kept to the file system's precision). False on failure.
bool SetLastWriteTime(std::string_view windowsPath, std::int64_t unixSeconds, long nanoseconds = 0);

// Makes linkPath a symbolic link to the folder targetPath (both Windows
// paths). False when it cannot.
bool MakeFolderLink(std::string_view linkPath, std::string_view targetPath);

// Makes an existing file this many bytes long without writing them (sparse
// where the file system can be), for sizes past what a test should write.
bool SetSparseFileSize(std::string_view windowsPath, std::uint64_t size);

}  // namespace qb::test
