// What each backend's host fixture gives the code both share.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qb::test {

// A variable of this process's own environment; nullopt when unset or empty.
std::optional<std::string> TestEnvValue(const char* name);
// This test program, to start again in a child role.
std::filesystem::path SelfProgram();

}  // namespace qb::test
