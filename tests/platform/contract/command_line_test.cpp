#include <gtest/gtest.h>

#include "platform/shell.h"

namespace qb::platform {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLineTest, SplitsLikeWindows) {
  struct Case {
    const char* line;
    Args expected;
  } cases[] = {
      {"TASKKILL /F /T /IM Runnel.exe", {"TASKKILL", "/F", "/T", "/IM", "Runnel.exe"}},
      {"\"C:\\Program Files\\x.exe\" a  b", {"C:\\Program Files\\x.exe", "a", "b"}},
      {"p \"a b\" c", {"p", "a b", "c"}},
      {"p a\\\\\\\"b", {"p", "a\\\"b"}},          // 3 backslashes + quote: one backslash, literal quote
      {"p a\\\\\"b c\"", {"p", "a\\b c"}},         // 2 backslashes + quote: one backslash, quote opens
      {"p a\\b\\c", {"p", "a\\b\\c"}},              // backslashes alone stay
      {"p \"\"", {"p", ""}},                        // an empty quoted argument
      {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},  // doubled quote inside quotes
      {"C:\\dir\\p.exe", {"C:\\dir\\p.exe"}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.expected) << c.line;
}

TEST(CommandLineTest, ProgramNameKeepsBackslashesBeforeQuotes) {
  // The first token ends at the closing quote whatever precedes it.
  EXPECT_EQ(SplitCommandLine("\"C:\\dir\\\" x"), (Args{"C:\\dir\\", "x"}));
}

TEST(CommandLineTest, QuoteArgumentRoundTrips) {
  for (std::string arg : {"plain", "with space", "", "quote\"inside", "trailing\\", "dir with\\", "a\\\"b"}) {
    Args parsed = SplitArguments(QuoteArgument(arg));
    ASSERT_EQ(parsed.size(), 1u) << arg;
    EXPECT_EQ(parsed[0], arg);
  }
  EXPECT_EQ(SplitArguments("/s -u \"Quillbox PDF\""), (Args{"/s", "-u", "Quillbox PDF"}));
}

}  // namespace
}  // namespace qb::platform
