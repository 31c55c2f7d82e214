#pragma once
// The floor of every durable write: what the suite's one way of writing a
// data file costs at the least, in plain system calls. A temporary file
// beside the target, its bytes, a flush, a rename over the target and a
// flush of the folder.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace qb::bench {

// The folder held open to flush it after each rename.
class DurableFolder {
 public:
  explicit DurableFolder(const std::string& APath)
      : path_(APath), fd_(::open(APath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~DurableFolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  DurableFolder(const DurableFolder&) = delete;
  DurableFolder& operator=(const DurableFolder&) = delete;

  bool Write(const std::string& AName, std::string_view ABytes) const {
    const std::string target = path_ + "/" + AName;
    const std::string temp = target + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = ::write(fd, ABytes.data(), ABytes.size()) == static_cast<ssize_t>(ABytes.size());
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    return ok && fd_ >= 0 && ::fsync(fd_) == 0;
  }

 private:
  std::string path_;
  int fd_;
};

}  // namespace qb::bench
