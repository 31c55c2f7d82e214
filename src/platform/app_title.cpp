#include <mutex>
#include <string>

#include "platform/ui.h"

namespace qb::platform {
namespace {
std::mutex g_mutex;
std::string g_title;
}  // namespace

void SetApplicationTitle(std::string_view title) {
  std::lock_guard lock(g_mutex);
  g_title = std::string(title);
}

std::string ApplicationTitle() {
  std::lock_guard lock(g_mutex);
  return g_title;
}

}  // namespace qb::platform
