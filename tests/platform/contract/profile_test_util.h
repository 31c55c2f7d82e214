#pragma once
// The profile tests' file and how they read and write it (the contract's
// tests and the emulated host's own).
#include <gtest/gtest.h>

#include <string>

#include "host_fixture.h"
#include "platform/profile.h"

namespace qb::platform {

inline constexpr const char* kIni = "C:\\Data\\test.ini";

class ProfileTest : public test::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    ini_ = test::TestPath(kIni);
  }
  void Put(const std::string& bytes) { test::WriteFile(test::FsPath(ini_), bytes); }
  std::string Bytes() { return test::ReadFile(test::FsPath(ini_)); }

  std::string Read(ProfileArg section, ProfileArg key, ProfileArg def = std::nullopt,
                   DWord buffer = 2048, DWord* count = nullptr) {
    std::string out;
    DWord n = GetPrivateProfileString(section, key, def, &out, buffer, ini_);
    if (count) *count = n;
    return out;
  }
  bool Write(ProfileArg section, ProfileArg key, ProfileArg value) {
    return WritePrivateProfileString(section, key, value, ini_);
  }

  std::string ini_;
};

}  // namespace qb::platform
