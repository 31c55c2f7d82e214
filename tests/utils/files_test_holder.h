#pragma once
// Holds a file open in a child process, as another suite process would.
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"

namespace qb::test {

class FileHolder {
 public:
  // Returns once the child has opened the file (or failed to). With holdMs
  // the child lets go by itself after that long, otherwise on Release().
  FileHolder(const std::string& path, platform::DWord desiredAccess, platform::DWord shareMode,
             int holdMs = -1) {
    int ready[2], release[2];
    if (::pipe(ready) != 0) return;
    if (::pipe(release) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      platform::HFile f = platform::CreateFile(path, desiredAccess, shareMode,
                                               platform::disposition::kOpenExisting);
      char ok = f == platform::kInvalidFileHandle ? '0' : '1';
      (void)!::write(ready[1], &ok, 1);
      if (holdMs >= 0) {
        ::usleep(static_cast<useconds_t>(holdMs) * 1000);
      } else {
        char c;
        (void)!::read(release[0], &c, 1);
      }
      if (f != platform::kInvalidFileHandle) platform::CloseFileHandle(f);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char ok = '0';
    if (pid_ < 0 || ::read(ready[0], &ok, 1) != 1) ok = '0';
    ::close(ready[0]);
    holding_ = ok == '1';
  }
  ~FileHolder() { Release(); }
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  bool Holding() const { return holding_; }
  // Lets go and waits for the child to end.
  void Release() {
    if (release_ >= 0) {
      ::close(release_);
      release_ = -1;
    }
    if (pid_ > 0) {
      int status;
      while (::waitpid(pid_, &status, 0) == -1 && errno == EINTR) {
      }
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

}  // namespace qb::test
