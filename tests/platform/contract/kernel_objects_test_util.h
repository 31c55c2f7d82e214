#pragma once
// What the kernel-object tests of both kinds (the contract's and the emulated
// host's own) share: the fixture that closes what a test kept, and a second
// process's lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/kernel_objects.h"

namespace qb::platform {

inline void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// A second process opens the mutex and says whether it could, and why not.
inline int OpenMutexRole(const std::vector<std::string>& args) {
  Handle h = OpenMutex(rights::kSynchronize, false, args.at(0).c_str());
  Say("open " + std::to_string(h != 0) + " " + std::to_string(GetLastError()));
  return 0;
}
inline const test::ChildRole kOpenMutex("open-mutex", &OpenMutexRole);

class KernelObjectsTest : public test::HostFixture {
 protected:
  void TearDown() override {
    for (Handle h : handles_) CloseHandle(h);
    test::HostFixture::TearDown();
  }
  Handle Keep(Handle h) {
    if (h) handles_.push_back(h);
    return h;
  }
  std::vector<Handle> handles_;
};

inline DWord LastError() { return GetLastError(); }
constexpr DWord E(Long code) { return static_cast<DWord>(code); }

}  // namespace qb::platform
