// qbsuite's command line: the overview, unknown commands and usage errors.
#include <gtest/gtest.h>

#include "host_fixture.h"

namespace qb::test {
namespace {

// Checks how qbsuite answers help, an empty command line and an unknown command, by exit code and
// output stream.
class QbsuiteCliTest : public HostFixture {};

TEST_F(QbsuiteCliTest, HelpListsCommandsAndBadUsageExitsTwo) {
  auto help = RunProgram(BinPath("qbsuite"), {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: qbsuite COMMAND"), std::string::npos);

  auto none = RunProgram(BinPath("qbsuite"), {});
  // An empty command line is an error, so the usage goes to the error stream, while --help prints
  // it as normal output.
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_NE(none.err.find("usage: qbsuite"), std::string::npos);

  auto unknown = RunProgram(BinPath("qbsuite"), {"no-such-command"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("unknown command 'no-such-command'"), std::string::npos);
  // One line only.
  EXPECT_EQ(unknown.err.find('\n'), unknown.err.size() - 1);
}

}  // namespace
}  // namespace qb::test
