// Reading a record text a person hands to qbsuite: a file on this machine, or
// "-" for standard input. UTF-8 (with or without its mark) is taken as it
// is; anything else as the suite's ANSI code page.
#pragma once
#include <string>

namespace qbsuite {

bool ReadInputText(const std::string& APath, std::string& AText);

}  // namespace qbsuite
