#pragma once
// Talk maps: how the suite's applications tell each other about events. Each
// listening application owns one shared block per kind and process index
// ("Velmora_App_<kind>_<index>"), marks it as listening and waits on its
// event; a sender sets a message bit, stores a short text and its process
// index, and sets the event. Messages to a block nobody listens on are
// dropped. The talker keeps the blocks a process talks to; the refresher
// folds bursts of data-changed notices into one broadcast a second later.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/timer.h"
#include "utils/mapped_file.h"

namespace qb::talk {

enum TTalkApp : int {
  taQuillbox,
  taRunnel,
  taQuillboxAdmin,
  taQuillboxSAO,
  taQuillboxTrans,
  taMorphant,
  taMorphantScheduler,
  taMorphantAgent,
  taMorphantAgentEx,
  taMorphantService,
  taPagewell,
  taOcrina,
  taOcrinaThread,
  taOutlook,
  taTalker,
  taListener,
};
constexpr int kTalkAppCount = 16;

enum TTalkMsg : int {
  tmRefreshData,
  tmInterceptsUpdated,
  tmApplicationActivate,
  tmApplicationDeactivate,
  tmCloseApp,
  tmProgressCancelled,
  tmPagewellUpdated,
  tmOutlookSecurityEnable,
  tmOutlookSecurityDisable,
  tmConvertAgentUserEnable,
  tmConvertAgentUserDisable,
  tmConvertAgentSysEnable,
  tmConvertAgentSysDisable,
  tmConvertAgentShow,
  tmConvertAgentStatus,
  tmConvertSchedulerShow,
  tmQuillboxTransHide,
  tmQuillboxTransShow,
  tmPreviewerPause,
  tmPreviewerUnpause,
  tmTestSend,
  tmTestReceive,
  tmTest,
};
constexpr int kTalkMsgCount = 23;

// The kind's part of a map name ("Quillbox"); empty outside the range.
std::string TalkAppName(TTalkApp AApp);
// "tmRefreshData" ...; empty outside the range.
std::string TalkMsgName(TTalkMsg AMsg);
// Reads a kind as its map name part, its value name ("taQuillbox") or its
// ordinal; letter case is ignored.
std::optional<TTalkApp> TalkAppFromText(std::string_view text);
// Reads a message as its value name, the name without "tm", or its bit number.
std::optional<TTalkMsg> TalkMsgFromText(std::string_view text);

// The shared block, 268 bytes, little-endian.
struct TRecTalk {
  std::int32_t Messages = 0;      // bit n: message n pending
  std::int32_t ProcessIndex = 0;  // the last sender's; -1 after clearing
  unsigned char Text[256] = {};   // length byte, then up to 255 ANSI characters
  std::uint8_t IsListening = 0;
  std::uint8_t Fill[3] = {};

  // The text as UTF-8.
  std::string TextString() const;
};
using PRecTalk = TRecTalk*;
static_assert(sizeof(TRecTalk) == 268);
static_assert(offsetof(TRecTalk, ProcessIndex) == 4);
static_assert(offsetof(TRecTalk, Text) == 8);
static_assert(offsetof(TRecTalk, IsListening) == 264);

// "Velmora_App_<kind>_<index>".
std::string GetTalkMapName(TTalkApp AApp, int AProcessIndex);

class TTalkMap : public utils::TMappedFile {
 public:
  TTalkMap(TTalkApp AApp, int AProcessIndex, bool AIsListener, bool ACanCreate);
  ~TTalkMap() override;

  // Posts one message to the block's owner; dropped when nobody listens.
  // True when it reached a listening block (callers may ignore it).
  bool SendMessage(TTalkMsg AMsg, const std::string& AText);
  // Resets the event; marks the block as listening (or not) and clears it.
  void EnableListening(bool AEnable);
  // The block as it was, and its messages cleared; 268 zero bytes when
  // there is no block or its mutex was not obtained.
  TRecTalk GetDataAndClear();
  void SetData(const TRecTalk& AData);

 protected:
  bool OpenMap(bool ACanCreate) override;

 private:
  PRecTalk PData = nullptr;
  TRecTalk FDefaultData{};
  TRecTalk FBlankData{};
  bool FIsListener = false;
  std::int32_t FProcessIndex = 0;
};

class TTalker {
 public:
  TTalker() = default;
  ~TTalker();
  TTalker(const TTalker&) = delete;
  TTalker& operator=(const TTalker&) = delete;

  // The first call for a kind fixes the process index its map uses. True
  // when the message reached a listening block.
  bool Talk(TTalkApp AApp, TTalkMsg AMsg, const std::string& AText, int AProcessIndex, bool ACanCreate);

 private:
  // The decimal text of the kind's ordinal, and its map.
  std::vector<std::pair<std::string, std::unique_ptr<TTalkMap>>> FMaps;
};

class TRefresher {
 public:
  TRefresher();
  TRefresher(const TRefresher&) = delete;
  TRefresher& operator=(const TRefresher&) = delete;

  // DoRefresh runs 1000 ms after the last call, with its arguments.
  void Refresh(bool ADoSelf, const std::string& AAppName);
  // The timer's tick: tells every suite application but (unless ADoSelf) the
  // one named, and Outlook always.
  void DoRefresh();

 private:
  bool FDoSelf = false;
  std::string FAppName;
  platform::Timer FTimer;
};

// The process's talker and refresher, made on first use.
void SendTalk(TTalkApp AApp, TTalkMsg AMsg, int AProcessIndex, bool ACanCreate);
void RefreshSuite(bool ADoSelf, const std::string& AAppName);

// Window message the refresher posts to the SAO window (WM_USER + 31).
constexpr platform::DWord kRefreshWindowMessage = 1055;

}  // namespace qb::talk
