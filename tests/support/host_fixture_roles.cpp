// What both backends' host fixtures share: test files and child roles.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "host_fixture.h"
#include "host_fixture_backend.h"

namespace qb::test {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

constexpr const char* kRoleVariable = "QB_TEST_ROLE";
constexpr const char* kRoleArgsVariable = "QB_TEST_ROLE_ARGS";
constexpr char kArgSeparator = '\x1f';

std::map<std::string, ChildRoleFn>& Roles() {
  static std::map<std::string, ChildRoleFn> roles;
  return roles;
}

// Runs the asked role before the first test, and ends the process with its
// exit code.
class RoleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    auto role = TestEnvValue(kRoleVariable);
    if (!role) return;
    std::vector<std::string> args;
    if (auto all = TestEnvValue(kRoleArgsVariable)) {
      std::size_t start = 0;
      while (true) {
        auto sep = all->find(kArgSeparator, start);
        args.push_back(all->substr(start, sep == std::string::npos ? sep : sep - start));
        if (sep == std::string::npos) break;
        start = sep + 1;
      }
    }
    auto it = Roles().find(*role);
    int code = 99;
    if (it == Roles().end()) {
      std::fprintf(stderr, "unknown test role %s\n", role->c_str());
    } else {
      code = it->second(args);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
  }
};

[[maybe_unused]] ::testing::Environment* const g_roleEnvironment =
    ::testing::AddGlobalTestEnvironment(new RoleEnvironment);

}  // namespace

ChildRole::ChildRole(const char* name, ChildRoleFn fn) { Roles()[name] = fn; }

ChildProcess StartRole(const std::string& role, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> all = env;
  all[kRoleVariable] = role;
  std::string joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) joined += kArgSeparator;
    joined += args[i];
  }
  all[kRoleArgsVariable] = joined;  // empty: no arguments
  // A role needs no test of its own: the environment runs it before the first one.
  return ChildProcess::Start(SelfProgram(), {"--gtest_brief=1"}, all);
}

}  // namespace qb::test
