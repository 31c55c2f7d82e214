#pragma once
// Sees the files created in and deleted from one folder while it watches,
// even those that were gone again at once: "+name" and "-name" in order.
#include <filesystem>
#include <string>
#include <vector>

namespace qb::test {

class FolderWatch {
 public:
  explicit FolderWatch(const std::filesystem::path& folder);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  bool Watching() const { return watching_; }
  // The events since the watch began (or the last call).
  std::vector<std::string> Events();

 private:
  bool watching_ = false;
  struct State;
  State* state_ = nullptr;
};

}  // namespace qb::test
