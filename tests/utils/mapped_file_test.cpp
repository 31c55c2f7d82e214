#include "utils/mapped_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "platform/emulated/kernel_namespace.h"
#include "platform/emulated/host.h"

namespace qb::utils {
namespace {

using namespace std::chrono_literals;
namespace pf = platform;

constexpr pf::DWord kBlockSize = 64;

// The smallest derived block: 64 bytes of text.
class TTextBlock : public TMappedFile {
 public:
  TTextBlock(const std::string& AName, bool ACanCreate) : TMappedFile(AName, ACanCreate) {
    OpenMapAtCreate(ACanCreate);
  }
  char* Data() { return FData; }
  bool Open(bool ACanCreate) { return OpenMap(ACanCreate); }
  bool WasCreated() const { return FCreated; }

  std::string Read() {
    if (!Open(false) || !AcquireAccess(500)) return "<unavailable>";
    std::string text(FData, strnlen(FData, kBlockSize));
    ReleaseAccess();
    return text;
  }
  bool Write(const std::string& text) {
    if (!Open(false) || !AcquireAccess(500)) return false;
    std::strncpy(FData, text.c_str(), kBlockSize - 1);
    ReleaseAccess();
    return true;
  }

 protected:
  bool OpenMap(bool ACanCreate) override {
    bool created = false;
    FData = static_cast<char*>(MapMemory(ACanCreate, kBlockSize, created));
    FCreated = FCreated || created;
    return FData != nullptr;
  }

 private:
  char* FData = nullptr;
  bool FCreated = false;
};

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int WriteBlock(const std::vector<std::string>& args) {
  TTextBlock block(args.at(0), true);
  if (!block.Write(args.at(1))) return 1;
  Say(std::string("written ") + (block.WasCreated() ? "created" : "opened"));
  std::this_thread::sleep_for(60s);
  return 0;
}
const test::ChildRole kWriteBlock("write-block", &WriteBlock);

int HoldBlock(const std::vector<std::string>& args) {
  TTextBlock block(args.at(0), true);
  if (!block.AcquireAccess(500)) return 1;
  Say("holding");
  std::this_thread::sleep_for(60s);
  return 0;
}
const test::ChildRole kHoldBlock("hold-block", &HoldBlock);

class MappedFileTest : public test::HostFixture {
 protected:
  static bool Exists(const std::string& name) {
    pf::Handle h = pf::OpenFileMapping(pf::rights::kFileMapRead, false, name.c_str());
    if (h) pf::CloseHandle(h);
    return h != 0;
  }
};

TEST_F(MappedFileTest, NamesFollowTheGivenName) {
  TTextBlock block("Velmora\\App_X", false);
  EXPECT_EQ(block.MapName(), "VelmoraApp_X");
  EXPECT_EQ(block.MutexName(), "Global\\Velmora\\App_X_Mutex");
  EXPECT_EQ(block.EventName(), "Global\\Velmora\\App_X_Event");
  EXPECT_FALSE(block.AcquireAccess(0)) << "a backslash inside a mutex name makes no mutex";
  EXPECT_FALSE(block.Mapped());
}

TEST_F(MappedFileTest, TwoProcessesShareOneMachineWideBlock) {
  auto writer = test::StartRole("write-block", {"QbShared", "hello from the child"});
  ASSERT_TRUE(writer.WaitForLine("written created", 20000)) << writer.Output();
  EXPECT_TRUE(Exists("Global\\QbShared"));
  EXPECT_FALSE(Exists("QbShared"));

  TTextBlock block("QbShared", true);
  ASSERT_TRUE(block.Mapped());
  EXPECT_FALSE(block.WasCreated());
  EXPECT_NE(block.EventHandle(), 0u);
  EXPECT_NE(block.MapHandle(), 0u);
  EXPECT_EQ(block.Read(), "hello from the child");
}

TEST_F(MappedFileTest, WithoutTheRightTheBlockLivesUnderTheLogonAndIsFoundThere) {
  pf::SetHostSetting(pf::emu::kDenyGlobalObjectsSetting, "1");
  auto writer = test::StartRole("write-block", {"QbLocal", "local text"});
  ASSERT_TRUE(writer.WaitForLine("written created", 20000)) << writer.Output();
  EXPECT_FALSE(Exists("Global\\QbLocal"));
  EXPECT_TRUE(Exists("QbLocal"));

  // This process may create machine-wide blocks, but finds the logon's first.
  pf::SetHostSetting(pf::emu::kDenyGlobalObjectsSetting, "0");
  TTextBlock block("QbLocal", true);
  ASSERT_TRUE(block.Mapped());
  EXPECT_FALSE(block.WasCreated());
  EXPECT_EQ(block.Read(), "local text");
  EXPECT_FALSE(Exists("Global\\QbLocal"));
}

TEST_F(MappedFileTest, BlockNobodyMadeStaysUnmappedUntilItExists) {
  TTextBlock reader("QbLater", false);
  EXPECT_FALSE(reader.Mapped());
  EXPECT_EQ(reader.Data(), nullptr);
  EXPECT_FALSE(reader.Open(false));
  EXPECT_FALSE(Exists("Global\\QbLater")) << "opening never creates";

  TTextBlock creator("QbLater", true);
  ASSERT_TRUE(creator.Mapped());
  EXPECT_TRUE(creator.WasCreated());
  ASSERT_TRUE(creator.Write("now here"));
  EXPECT_EQ(reader.Read(), "now here") << "every later open tries again";

  TTextBlock unnamed("", true);
  EXPECT_FALSE(unnamed.Mapped());
  EXPECT_FALSE(unnamed.AcquireAccess(0));
  EXPECT_EQ(unnamed.EventHandle(), 0u);
}

TEST_F(MappedFileTest, AccessWaitsForTheHolderAndSurvivesItsDeath) {
  TTextBlock block("QbGuarded", true);
  ASSERT_TRUE(block.Mapped());
  auto holder = test::StartRole("hold-block", {"QbGuarded"});
  ASSERT_TRUE(holder.WaitForLine("holding", 20000)) << holder.Output();
  EXPECT_FALSE(block.AcquireAccess(50));
  holder.Kill();
  ASSERT_TRUE(block.AcquireAccess(500)) << "an abandoned mutex is obtained";
  EXPECT_TRUE(block.AcquireAccess(0)) << "recursive for its owner";
  block.ReleaseAccess();
  block.ReleaseAccess();
  EXPECT_TRUE(block.Write("after the holder"));
}

}  // namespace
}  // namespace qb::utils
