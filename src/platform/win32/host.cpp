// Process-wide caches keyed on the machine: tests that redirect the
// registry and the special folders drop them all at once.
#include <functional>
#include <mutex>
#include <vector>

#include "platform/host.h"

namespace qb::platform {
namespace {

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}

std::vector<std::function<void()>>& Hooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

}  // namespace

void ResetHostCaches() {
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(HookMutex());
    hooks = Hooks();
  }
  for (auto& hook : hooks) hook();
}

void OnHostReset(std::function<void()> hook) {
  std::lock_guard lock(HookMutex());
  Hooks().push_back(std::move(hook));
}

}  // namespace qb::platform
