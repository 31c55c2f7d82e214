#include "talk/talk_map.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../../tools/qbfakeapp/fakeapp_client.h"
#include "host_fixture.h"
#include "platform/kernel_objects.h"
#include "platform/ui.h"
#include "platform/windows.h"

namespace qb::talk {
namespace {

using namespace std::chrono_literals;
namespace pf = platform;
using Clock = std::chrono::steady_clock;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Describe(const TRecTalk& data) {
  return std::to_string(data.Messages) + " " + std::to_string(data.ProcessIndex) + " " + data.TextString();
}

// Listens on a map and prints each wake-up: "got <bits> <index> <text>".
// args: kind, process index, number of wake-ups, and optionally how many
// milliseconds to let pass between waking and reading.
int Listen(const std::vector<std::string>& args) {
  TTalkMap map(*TalkAppFromText(args.at(0)), std::stoi(args.at(1)), true, true);
  const int count = std::stoi(args.at(2));
  const int delayMs = args.size() > 3 ? std::stoi(args[3]) : 0;
  Say("listening");
  for (int i = 0; i < count; ++i) {
    if (pf::WaitForSingleObject(map.EventHandle(), 10000) != pf::kWaitObject0) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    pf::ResetEvent(map.EventHandle());
    Say("got " + Describe(map.GetDataAndClear()));
  }
  return 0;
}
const test::ChildRole kListen("listen", &Listen);

// Sends messages through a talker: args kind, index, then message/text pairs.
int Talk(const std::vector<std::string>& args) {
  TTalker talker;
  for (std::size_t i = 2; i + 1 < args.size(); i += 2)
    talker.Talk(*TalkAppFromText(args[0]), *TalkMsgFromText(args[i]), args[i + 1], std::stoi(args[1]), true);
  Say("sent");
  return 0;
}
const test::ChildRole kTalk("talk", &Talk);

class TalkMapTest : public test::HostFixture {
 protected:
  // The block of a map as another process would see it; nothing when none exists.
  static std::optional<TRecTalk> Block(const std::string& name) {
    for (const std::string& full : {"Global\\" + name, name}) {
      pf::Handle h = pf::OpenFileMapping(pf::rights::kFileMapRead, false, full.c_str());
      if (!h) continue;
      TRecTalk data;
      const void* view = pf::MapViewOfFile(h, pf::rights::kFileMapRead, 0, 0, sizeof(TRecTalk));
      std::memcpy(&data, view, sizeof data);
      pf::UnmapViewOfFile(view);
      pf::CloseHandle(h);
      return data;
    }
    return std::nullopt;
  }
};

TEST_F(TalkMapTest, NamesOfKindsAndMessages) {
  EXPECT_EQ(GetTalkMapName(taQuillbox, 0), "Velmora_App_Quillbox_0");
  EXPECT_EQ(GetTalkMapName(taMorphantAgentEx, 12), "Velmora_App_MorphantAgentEx_12");
  EXPECT_EQ(GetTalkMapName(taListener, 1), "Velmora_App_Listener_1");
  struct Case {
    const char* text;
    std::optional<TTalkApp> app;
  };
  for (const Case& c : {Case{"Outlook", taOutlook}, Case{"taoutlook", taOutlook}, Case{"13", taOutlook},
                        Case{"16", std::nullopt}, Case{"Out", std::nullopt}})
    EXPECT_EQ(TalkAppFromText(c.text), c.app) << c.text;
  EXPECT_EQ(TalkMsgFromText("tmTest"), tmTest);
  EXPECT_EQ(TalkMsgFromText("refreshdata"), tmRefreshData);
  EXPECT_EQ(TalkMsgFromText("22"), tmTest);
  EXPECT_EQ(TalkMsgFromText("23"), std::nullopt);
  EXPECT_EQ(TalkMsgName(tmConvertAgentSysEnable), "tmConvertAgentSysEnable");
}

TEST_F(TalkMapTest, ListenerStartsAndEndsItsBlock) {
  {
    TTalkMap listener(taQuillbox, 0, true, true);
    ASSERT_TRUE(listener.Mapped());
    auto block = Block("Velmora_App_Quillbox_0");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->IsListening, 1);
    EXPECT_EQ(block->ProcessIndex, -1);
    EXPECT_EQ(block->Messages, 0);

    TTalkMap sender(taQuillbox, 0, false, false);
    sender.SendMessage(tmCloseApp, "bye");
    listener.EnableListening(true);  // clears the messages, keeps the text
    block = Block("Velmora_App_Quillbox_0");
    EXPECT_EQ(block->Messages, 0);
    EXPECT_EQ(block->TextString(), "bye");
    EXPECT_EQ(pf::WaitForSingleObject(listener.EventHandle(), 0), pf::kWaitTimeout) << "the event is reset";

    sender.SendMessage(tmTest, "t");
    TRecTalk taken = listener.GetDataAndClear();
    EXPECT_EQ(taken.Messages, 1 << tmTest);
    block = Block("Velmora_App_Quillbox_0");
    EXPECT_EQ(block->Messages, 0);
    EXPECT_EQ(block->ProcessIndex, -1);
    EXPECT_EQ(block->Text[0], 0);
    EXPECT_EQ(block->Text[1], 't') << "only the length byte is cleared";
    EXPECT_EQ(block->IsListening, 1);
    EXPECT_EQ(pf::WaitForSingleObject(listener.EventHandle(), 0), pf::kWaitObject0)
        << "taking the data leaves the event to the listener";

    // Once the listener has gone, messages are dropped.
    TTalkMap keeper(taQuillbox, 0, false, false);
    { TTalkMap second(taQuillbox, 0, true, false); }
    keeper.SendMessage(tmCloseApp, "dropped");
    block = Block("Velmora_App_Quillbox_0");
    EXPECT_EQ(block->IsListening, 0);
    EXPECT_EQ(block->Messages, 0);
  }
  EXPECT_FALSE(Block("Velmora_App_Quillbox_0")) << "the block goes with its last holder";
}

TEST_F(TalkMapTest, TwoMessagesBeforeAReadArriveAsTwoBitsWithTheSecondText) {
  // The listener reads a moment after waking, as a busy application would.
  auto listener = test::StartRole("listen", {"Runnel", "3", "1", "300"});
  ASSERT_TRUE(listener.WaitForLine("listening", 20000)) << listener.Output();
  auto sender = test::StartRole("talk", {"Runnel", "3", "tmTestSend", "first", "tmCloseApp", "second"});
  ASSERT_TRUE(sender.WaitForLine("sent", 20000)) << sender.Output();
  std::string line;
  ASSERT_TRUE(listener.WaitForLine("got", 5000, &line)) << listener.Output();
  EXPECT_EQ(line, "got " + std::to_string((1 << tmTestSend) | (1 << tmCloseApp)) + " 3 second");
}

TEST_F(TalkMapTest, ListenerInAnotherProcessWakesOnTheEvent) {
  auto listener = test::StartRole("listen", {"Outlook", "0", "2"});
  ASSERT_TRUE(listener.WaitForLine("listening", 20000)) << listener.Output();
  TTalker talker;
  for (int round = 0; round < 2; ++round) {
    // The listener waits on the event for 10 s at a time: an answer within 5 s
    // means the event woke it (the benchmark measures how fast).
    talker.Talk(taOutlook, tmOutlookSecurityDisable, "round " + std::to_string(round), 0, true);
    std::string line;
    ASSERT_TRUE(listener.WaitForLine("got", 5000, &line)) << listener.Output();
    EXPECT_EQ(line, "got " + std::to_string(1 << tmOutlookSecurityDisable) + " 0 round " + std::to_string(round));
  }
}

TEST_F(TalkMapTest, SenderTextIsCutAndConvertedToTheCodePage) {
  TTalkMap listener(taPagewell, 0, true, true);
  TTalker talker;
  talker.Talk(taPagewell, tmPagewellUpdated, std::string(300, 'a'), 0, true);
  TRecTalk data = listener.GetDataAndClear();
  EXPECT_EQ(data.Text[0], 255);
  EXPECT_EQ(data.TextString(), std::string(255, 'a'));
  talker.Talk(taPagewell, tmPagewellUpdated, "caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD", 0, true);  // café € 中
  data = listener.GetDataAndClear();
  EXPECT_EQ(data.TextString(), "caf\xC3\xA9 \xE2\x82\xAC ?");
  EXPECT_EQ(data.Text[0], 8);
}

TEST_F(TalkMapTest, TalkerKeepsTheFirstIndexAndLeavesBlocksOnlyWhereItMay) {
  TTalker talker;
  // Nobody listens: the message is dropped, a zero-filled block stays.
  talker.Talk(taQuillboxAdmin, tmRefreshData, "lost", 0, true);
  auto block = Block("Velmora_App_QuillboxAdmin_0");
  ASSERT_TRUE(block);
  TRecTalk zeros{};
  EXPECT_EQ(std::memcmp(&*block, &zeros, sizeof zeros), 0);
  // Never for the agent or the service.
  talker.Talk(taMorphantAgent, tmConvertAgentSysEnable, "", 0, true);
  talker.Talk(taMorphantService, tmConvertAgentSysEnable, "", 0, true);
  EXPECT_FALSE(Block("Velmora_App_MorphantAgent_0"));
  EXPECT_FALSE(Block("Velmora_App_MorphantService_0"));

  // The agent starts listening later: the talker's map finds the block now.
  TTalkMap agent(taMorphantAgent, 0, true, true);
  talker.Talk(taMorphantAgent, tmConvertAgentSysEnable, "", 0, true);
  EXPECT_EQ(agent.GetDataAndClear().Messages, 1 << tmConvertAgentSysEnable);

  // A later index for a known kind still goes to the first map.
  TTalkMap index1(taQuillboxAdmin, 1, true, true);
  TTalkMap index0(taQuillboxAdmin, 0, true, false);
  talker.Talk(taQuillboxAdmin, tmTest, "to one?", 1, true);
  EXPECT_EQ(index1.GetDataAndClear().Messages, 0);
  TRecTalk got = index0.GetDataAndClear();
  EXPECT_EQ(got.Messages, 1 << tmTest);
  EXPECT_EQ(got.ProcessIndex, 0);
}

TEST_F(TalkMapTest, NoBlockGivesBlankDataAndNoMessages) {
  TTalkMap map(taOcrina, 5, false, false);
  EXPECT_FALSE(map.Mapped());
  TRecTalk data = map.GetDataAndClear();
  TRecTalk zeros{};
  EXPECT_EQ(std::memcmp(&data, &zeros, sizeof zeros), 0);
  EXPECT_EQ(data.ProcessIndex, 0);
  map.SendMessage(tmTest, "nobody");
  map.SetData(zeros);
  EXPECT_FALSE(Block("Velmora_App_Ocrina_5"));
}

// Pumps messages like the main thread's loop, until the condition holds or
// the time is up.
template <typename Condition>
bool PumpUntil(Condition done, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    pf::ProcessMessages();
    if (done()) return true;
    pf::WaitMessage(20);
  }
  return done();
}

TEST_F(TalkMapTest, RefresherFoldsABurstIntoOneBroadcastASecondAfterTheLast) {
  test::FakeApp sao(test::BinPath("qbfakeapp"), root_, {"--class", "TfrmSAO"});
  ASSERT_TRUE(sao.Ready());
  TTalkMap main(taQuillbox, 0, true, true);
  TTalkMap runnel(taRunnel, 0, true, true);
  TTalkMap admin(taQuillboxAdmin, 0, true, true);
  TTalkMap outlook(taOutlook, 0, true, true);

  // The calls must come closer together than the refresher's second to fold.
  // A machine that stalls for that long between two of them made no burst
  // (each call then broadcasts, as it should): that round is taken again.
  bool burst = false;
  for (int round = 0; round < 3 && !burst; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::size_t logFrom = sao.Log().size();
    auto previous = Clock::now();
    burst = true;
    for (int i = 0; i < 4; ++i) {
      RefreshSuite(true, "Other.exe");
      std::this_thread::sleep_for(100ms);
      pf::ProcessMessages();
      const auto now = Clock::now();
      burst = burst && now - previous < 800ms;
      previous = now;
    }
    const auto last = Clock::now();
    RefreshSuite(false, "Quillbox.exe");
    burst = burst && last - previous < 800ms;
    auto arrived = [&] { return pf::WaitForSingleObject(outlook.EventHandle(), 0) == pf::kWaitObject0; };
    ASSERT_TRUE(PumpUntil(arrived, 10s));
    if (!burst) {
      // Let whatever the stalled round still has due arrive, then start clean.
      PumpUntil([] { return false; }, 1500ms);
      for (TTalkMap* map : {&main, &runnel, &admin, &outlook}) map->GetDataAndClear();
      pf::ResetEvent(outlook.EventHandle());
      continue;
    }
    EXPECT_GE(Clock::now() - last, 1000ms);

    EXPECT_EQ(outlook.GetDataAndClear().Messages, 1 << tmRefreshData);
    EXPECT_EQ(runnel.GetDataAndClear().Messages, 1 << tmRefreshData);
    EXPECT_EQ(admin.GetDataAndClear().Messages, 1 << tmRefreshData);
    EXPECT_EQ(main.GetDataAndClear().Messages, 0) << "the last call named the main application";
    ASSERT_TRUE(PumpUntil([&] { return sao.Log().find("msg=1055", logFrom) != std::string::npos; }, 10s));

    // One broadcast only.
    pf::ResetEvent(outlook.EventHandle());
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(pf::WaitForSingleObject(outlook.EventHandle(), 0), pf::kWaitTimeout);
    const std::string log = sao.Log().substr(logFrom);
    EXPECT_EQ(log.find("msg=1055"), log.rfind("msg=1055")) << log;
  }
  EXPECT_TRUE(burst) << "no round of calls came within the refresher's second";
}

TEST_F(TalkMapTest, RefreshOfItselfNotifiesEveryApplication) {
  test::FakeApp sao(test::BinPath("qbfakeapp"), root_, {"--class", "TfrmSAO"});
  ASSERT_TRUE(sao.Ready());
  TTalkMap main(taQuillbox, 0, true, true);
  TTalkMap outlook(taOutlook, 0, true, true);
  TRefresher refresher;
  refresher.Refresh(true, "QbSAO.exe");
  refresher.DoRefresh();
  EXPECT_EQ(main.GetDataAndClear().Messages, 1 << tmRefreshData);
  EXPECT_EQ(outlook.GetDataAndClear().Messages, 1 << tmRefreshData);
  EXPECT_TRUE(sao.WaitForLog("msg=1055", 5s));
}

}  // namespace
}  // namespace qb::talk
