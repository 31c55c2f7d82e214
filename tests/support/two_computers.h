#pragma once
// Two computers on one network share: two emulated hosts with their own
// names, users, registries and drives whose UNC trees are one folder. Host A
// is the fixture's own root.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace qb::test {

namespace fs = std::filesystem;

inline constexpr char kShare[] = "\\\\server\\share\\Quillbox";

inline std::filesystem::path MakeTempDir(const char* prefix) {
  std::string templ = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp");
  return templ;
}

class TwoComputersTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    hostA_ = root_;
    hostB_ = MakeTempDir("qbhostB");
    unc_ = MakeTempDir("qbunc");
    SetUpComputer(hostA_, "DESK-A", "Ann", unc_);
    SetUpComputer(hostB_, "DESK-B", "Bob", unc_);
    fs::create_directories(ShareDir());
  }
  void TearDown() override {
    std::error_code ec;
    if (!std::getenv("QB_KEEP_TEST_HOSTS")) {
      fs::remove_all(hostB_, ec);
      fs::remove_all(unc_, ec);
    }
    HostFixture::TearDown();
  }
  // The suite installed (the blank database templates beside the programs),
  // sharing the one folder; file storage (version 9) unless another version
  // is recorded.
  static void SetUpComputer(const fs::path& root, const std::string& computer, const std::string& user,
                            const fs::path& unc, const std::string& version = "9.0") {
    LogOn(root, computer, user, unc);
    WriteFile(root / "drive_c/ProgramData/Quillbox/QBKey.ini",
              "[General]\r\nSharedDir=" + std::string(kShare) + "\r\n[Quillbox]\r\nVersion=" + version + "\r\n");
    const auto main = root / "drive_c/Program Files/Quillbox/Main";
    fs::create_directories(main);
    for (const char* name : {"User_Blank.mdb", "Application_Blank.mdb"})
      fs::copy_file(BinPath(name), main / name, fs::copy_options::overwrite_existing);
  }
  // Another user at a computer: its host settings change.
  static void LogOn(const fs::path& root, const std::string& computer, const std::string& user, const fs::path& unc) {
    WriteFile(root / "host.conf", "ComputerName=" + computer + "\nUserName=" + user + "\nUncRoot=" + unc.string() + "\n");
  }
  fs::path ShareDir() const { return unc_ / "server/share/Quillbox"; }
  static ProcessResult Suite(const fs::path& host, const std::vector<std::string>& args) {
    return RunProgram(BinPath("qbsuite"), args,
                      {{"QB_HOST_ROOT", host.string()},
                       {"QB_EXE_PATH", "C:\\Program Files\\Quillbox\\Main\\qbsuite.exe"}});
  }
  static nlohmann::json SuiteJson(const fs::path& host, std::vector<std::string> args) {
    args.push_back("--json");
    const ProcessResult r = Suite(host, args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return nlohmann::json::parse(r.out);
  }

  fs::path hostA_, hostB_, unc_;
};

}  // namespace qb::test
