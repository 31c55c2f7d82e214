/*
 * Reads the whole input as bytes, drops a leading UTF-8 mark and converts the rest only if it is
 * not valid UTF-8. AText is left untouched when a file cannot be read.
 */
#include "item_text_input.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "platform/text.h"

namespace qbsuite {

bool ReadInputText(const std::string& APath, std::string& AText) {
  std::string bytes;
  if (APath == "-") {
    std::ostringstream in;
    in << std::cin.rdbuf();
    bytes = in.str();
  } else {
    std::ifstream in(APath, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
  }
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  AText = qb::platform::IsValidUtf8(bytes) ? bytes : qb::platform::AnsiToUtf8(bytes);
  return true;
}

}  // namespace qbsuite
