#pragma once
// A small tmpfs the test mounts and fills, to meet a full disk for real.
// Mounting needs root (as CI runs); elsewhere, or where the sandbox refuses
// the mount, Why() says so and the test skips.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace qb::test {

class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes) {
    std::string templ = (std::filesystem::temp_directory_path() / "qb-small-disk-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) {
      why_ = std::string("no temporary folder: ") + std::strerror(errno);
      return;
    }
    path_ = templ;
    if (::geteuid() != 0) {
      why_ = "mounting a small tmpfs needs root (CI runs the tests as root)";
      return;
    }
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why_ = std::string("this system refuses to mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  const std::filesystem::path& Path() const { return path_; }

  // Writes a filler file until the disk refuses more; true when it did.
  bool Fill() {
    std::FILE* f = std::fopen((path_ / "filler").c_str(), "wb");
    if (f == nullptr) return false;
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::string chunk(4096, 'f');
    bool full = false;
    for (int i = 0; i < 1 << 20 && !full; ++i) full = std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size();
    // Then byte by byte into what a page left.
    for (int i = 0; i < 4096 && full; ++i)
      if (std::fwrite("f", 1, 1, f) != 1) break;
    std::fclose(f);
    return full;
  }
  void Free() {
    std::error_code ec;
    std::filesystem::remove(path_ / "filler", ec);
  }

 private:
  std::filesystem::path path_;
  std::string why_;
  bool mounted_ = false;
};

}  // namespace qb::test
