// qbsuite talk: a listener and a sender as two real processes.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <string>

#include "host_fixture.h"

namespace qb::test {
namespace {

// Runs the qbsuite program in child processes and checks exit codes, printed text and the passage
// of messages between them. Listen hands back a listener that is still running, while Send returns
// a finished result. A test has to see the listening line before it sends, because a message sent
// while nobody listens is dropped with exit code 1.
class QbsuiteTalkTest : public HostFixture {
 protected:
  static ChildProcess Listen(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"talk", "listen"};
    all.insert(all.end(), args.begin(), args.end());
    return ChildProcess::Start(BinPath("qbsuite"), all);
  }
  static ProcessResult Send(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"talk", "send"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(BinPath("qbsuite"), all);
  }
};

TEST_F(QbsuiteTalkTest, SendReachesTheListenerWithBitsTextAndIndex) {
  auto listener = Listen({"Quillbox", "2", "--count", "1"});
  ASSERT_TRUE(listener.WaitForLine("listening on Velmora_App_Quillbox_2", 20000)) << listener.Output();

  // The listener was started as Quillbox and the sender says taQuillbox; both forms meet on
  // Velmora_App_Quillbox_2, the 2 coming from --index.
  auto sent = Send({"taQuillbox", "tmCloseApp", "line one\nline two", "--index", "2"});
  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_EQ(sent.out, "sent tmCloseApp to Velmora_App_Quillbox_2\n");
  std::string line;
  ASSERT_TRUE(listener.WaitForLine("tmCloseApp", 5000, &line)) << listener.Output();
  // The line break in the text is printed as a backslash and an n, so one message stays one line.
  EXPECT_EQ(line, "tmCloseApp  bits=0x00000010  index=2  text=\"line one\\nline two\"");
  EXPECT_EQ(listener.Wait(5000), 0) << "--count 1 ends after one message";
}

TEST_F(QbsuiteTalkTest, JsonListenerEndsOnInterruptAndStopsListening) {
  auto listener = Listen({"Outlook", "--json"});
  ASSERT_TRUE(listener.WaitForLine("{\"listening\":\"Velmora_App_Outlook_0\"}", 20000)) << listener.Output();
  // A number stands for a message by its bit position: 7 gives 1 shifted left by 7, the 128
  // expected below, and the listener prints the name.
  ASSERT_EQ(Send({"Outlook", "7", "caf\xC3\xA9"}).exitCode, 0);
  std::string line;
  ASSERT_TRUE(listener.WaitForLine("{", 5000, &line)) << listener.Output();
  auto json = nlohmann::json::parse(line);
  EXPECT_EQ(json["messages"], nlohmann::json::array({"tmOutlookSecurityEnable"}));
  EXPECT_EQ(json["bits"], 128);
  EXPECT_EQ(json["text"], "caf\xC3\xA9");
  EXPECT_EQ(json["index"], 0);

  // Without --count the listener runs until interrupted. Waiting for its end also keeps the next
  // send from still finding it.
  listener.Interrupt();
  EXPECT_EQ(listener.Wait(5000), 0);
  auto dropped = Send({"Outlook", "tmRefreshData"});
  EXPECT_EQ(dropped.exitCode, 1);
  EXPECT_EQ(dropped.err, "qbsuite talk: nobody listens on Velmora_App_Outlook_0; tmRefreshData was dropped\n");
}

TEST_F(QbsuiteTalkTest, BadUsageExitsTwoWithOneLine) {
  const std::vector<std::vector<std::string>> cases = {
      {"talk"},
      {"talk", "shout"},
      {"talk", "listen"},
      {"talk", "listen", "Nobody"},
      {"talk", "listen", "Quillbox", "x"},
      {"talk", "listen", "Quillbox", "--count", "0"},
      {"talk", "send", "Quillbox"},
      {"talk", "send", "Quillbox", "tmNothing"},
      {"talk", "send", "Quillbox", "23"},
      {"talk", "send", "Quillbox", "tmTest", "text", "extra"},
      {"talk", "send", "Quillbox", "tmTest", "--loud"},
  };
  for (const auto& args : cases) {
    auto result = RunProgram(BinPath("qbsuite"), args);
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(result.exitCode, 2) << shown;
    EXPECT_EQ(result.out, "") << shown;
    EXPECT_EQ(result.err.find("qbsuite talk: "), 0u) << shown << result.err;
    // The first line break must be the last character. An empty error text would pass here (npos
    // equals 0 - 1), but the prefix check above catches it.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << shown;
  }
}

}  // namespace
}  // namespace qb::test
