/*
 * Turns inotify's queue for one folder into "+name" and "-name" strings; the kernel queues the
 * changes and Events drains them.
 */
#include <sys/inotify.h>
#include <unistd.h>

#include "folder_watch.h"

namespace qb::test {

struct FolderWatch::State {
  int fd = -1;
};

FolderWatch::FolderWatch(const std::filesystem::path& folder) : state_(new State) {
  // Non-blocking, so that the read in Events fails once the queue is empty and ends its loop
  // instead of hanging.
  state_->fd = ::inotify_init1(IN_NONBLOCK);
  watching_ = state_->fd >= 0 && ::inotify_add_watch(state_->fd, folder.c_str(), IN_CREATE | IN_DELETE) >= 0;
}

FolderWatch::~FolderWatch() {
  if (state_->fd >= 0) ::close(state_->fd);
  delete state_;
}

std::vector<std::string> FolderWatch::Events() {
  std::vector<std::string> events;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(state_->fd, buffer, sizeof buffer)) > 0;) {
    for (char* p = buffer; p < buffer + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      events.push_back(std::string(e->mask & IN_CREATE ? "+" : "-") + e->name);
      // len counts the name with its padding zeros.
      p += sizeof(inotify_event) + e->len;
    }
  }
  return events;
}

}  // namespace qb::test
