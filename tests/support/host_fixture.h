#pragma once
// Every test gets its own emulated machine: a fresh host root in a temporary
// folder, also handed to child processes through QB_HOST_ROOT.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qb::test {

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path root_;
};

// Result of running a program to its end.
struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program with arguments; extra environment entries are added to the
// current environment (an empty value removes the variable).
ProcessResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env = {});

// A program built into the build's bin folder (QbLog, qbenv, ...).
std::filesystem::path BinPath(const std::string& name);

// Writes a file (creating folders) with the given bytes.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace qb::test
