#pragma once
// Holds a file open in a child process, as another suite process would.
#include <chrono>
#include <string>
#include <thread>

#include "host_fixture.h"
#include "platform/files.h"

namespace qb::test {

// The child: opens the file, says whether it could, and holds it for the
// given milliseconds (-1: until it is ended).
inline int HoldFileRole(const std::vector<std::string>& args) {
  if (args.size() != 4) return 2;
  platform::HFile f = platform::CreateFile(args[0], static_cast<platform::DWord>(std::stoul(args[1])),
                                           static_cast<platform::DWord>(std::stoul(args[2])),
                                           platform::disposition::kOpenExisting);
  std::printf("opened %d\n", f == platform::kInvalidFileHandle ? 0 : 1);
  std::fflush(stdout);
  const int holdMs = std::stoi(args[3]);
  std::this_thread::sleep_for(std::chrono::milliseconds(holdMs >= 0 ? holdMs : 600000));
  if (f != platform::kInvalidFileHandle) platform::CloseFileHandle(f);
  return 0;
}
inline const ChildRole kHoldFileRole("hold-file", &HoldFileRole);

class FileHolder {
 public:
  // Returns once the child has opened the file (or failed to). With holdMs
  // the child lets go by itself after that long, otherwise on Release().
  FileHolder(const std::string& path, platform::DWord desiredAccess, platform::DWord shareMode,
             int holdMs = -1)
      : child_(StartRole("hold-file", {path, std::to_string(desiredAccess), std::to_string(shareMode),
                                       std::to_string(holdMs)})),
        timed_(holdMs >= 0) {
    std::string line;
    holding_ = child_.WaitForLine("opened ", 30000, &line) && line == "opened 1";
  }
  ~FileHolder() { Release(); }
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  bool Holding() const { return holding_; }
  // Lets go and waits for the child to end: a timed holder ends by itself,
  // any other one is ended (its handles close with it).
  void Release() {
    if (timed_ && child_.Wait(30000) != -1) return;
    child_.Kill();
  }

 private:
  ChildProcess child_;
  bool timed_ = false;
  bool holding_ = false;
};

}  // namespace qb::test
