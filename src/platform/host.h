#pragma once
// Process-wide caches keyed on the machine the process runs on. A test that
// gives the process a fresh machine (a new emulated host, redirected registry
// roots) drops them all at once.
#include <functional>

namespace qb::platform {

// Drops every cache keyed on the current machine.
void ResetHostCaches();
// Registers a cache reset for ResetHostCaches; layers above the platform use
// it for their process-wide caches and singletons.
void OnHostReset(std::function<void()> hook);

}  // namespace qb::platform
