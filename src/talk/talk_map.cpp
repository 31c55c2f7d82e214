/*
 * Passes small event messages between processes through named shared blocks, each with a mutex and
 * an event. A sender opens the block of the target kind, adds a message bit under the mutex and
 * sets the event; the listener then takes the whole block and clears it in one step. TTalker keeps
 * one map per kind for sending, and TRefresher delays and merges refresh notices before sending
 * them through the process's talker. Delivery is best effort: a missing block, a busy mutex or an
 * absent listener means the message is dropped.
 */
#include "talk/talk_map.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <mutex>

#include "platform/host.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "suite/suite_windows.h"
#include "utils/pathnames.h"
#include "utils/strings.h"

namespace qb::talk {

namespace pf = platform;

namespace {

// The record is copied to and from shared memory as raw bytes, so its layout is that of the
// machine.
static_assert(std::endian::native == std::endian::little, "the block is little-endian");

// The longest wait for a block's mutex; after that the operation is given up, not repeated.
constexpr pf::DWord kWaitMs = 500;
// The kind number of "TfrmSAO" in the suite's window class table.
constexpr suite::TSuiteWindow kSAOWindow = 15;

// Indexed by TTalkApp. The names become part of the shared block names, so every process must use
// the same spelling.
constexpr std::array<const char*, kTalkAppCount> kAppNames = {
    "Quillbox",        "Runnel",        "QuillboxAdmin",   "QuillboxSAO",       "QuillboxTrans", "Morphant",
    "MorphantScheduler", "MorphantAgent", "MorphantAgentEx", "MorphantService", "Pagewell",      "Ocrina",
    "OcrinaThread",    "Outlook",       "Talker",          "Listener",
};

// Indexed by TTalkMsg, which is also the bit number. Each name must start with "tm", because
// TalkMsgFromText cuts off two characters.
constexpr std::array<const char*, kTalkMsgCount> kMsgNames = {
    "tmRefreshData",          "tmInterceptsUpdated",       "tmApplicationActivate",
    "tmApplicationDeactivate", "tmCloseApp",               "tmProgressCancelled",
    "tmPagewellUpdated",      "tmOutlookSecurityEnable",   "tmOutlookSecurityDisable",
    "tmConvertAgentUserEnable", "tmConvertAgentUserDisable", "tmConvertAgentSysEnable",
    "tmConvertAgentSysDisable", "tmConvertAgentShow",      "tmConvertAgentStatus",
    "tmConvertSchedulerShow", "tmQuillboxTransHide",       "tmQuillboxTransShow",
    "tmPreviewerPause",       "tmPreviewerUnpause",        "tmTestSend",
    "tmTestReceive",          "tmTest",
};

// Accepts a number only when it fills the whole text and lies below count. With a count of 16,
// "15" is taken, while "16", "-1", "5x" and empty text are not.
std::optional<int> Ordinal(std::string_view text, int count) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value >= count) return std::nullopt;
  return value;
}

}  // namespace

std::string TalkAppName(TTalkApp AApp) {
  return AApp >= 0 && AApp < kTalkAppCount ? kAppNames[static_cast<std::size_t>(AApp)] : std::string();
}

std::string TalkMsgName(TTalkMsg AMsg) {
  return AMsg >= 0 && AMsg < kTalkMsgCount ? kMsgNames[static_cast<std::size_t>(AMsg)] : std::string();
}

// Numbers are tried first: "1", "Runnel" and "tarunnel" all give taRunnel.
std::optional<TTalkApp> TalkAppFromText(std::string_view text) {
  if (auto n = Ordinal(text, kTalkAppCount)) return static_cast<TTalkApp>(*n);
  for (int i = 0; i < kTalkAppCount; ++i) {
    const std::string name = kAppNames[static_cast<std::size_t>(i)];
    if (pf::SameTextAscii(text, name) || pf::SameTextAscii(text, "ta" + name)) return static_cast<TTalkApp>(i);
  }
  return std::nullopt;
}

std::optional<TTalkMsg> TalkMsgFromText(std::string_view text) {
  if (auto n = Ordinal(text, kTalkMsgCount)) return static_cast<TTalkMsg>(*n);
  for (int i = 0; i < kTalkMsgCount; ++i) {
    const std::string_view name = kMsgNames[static_cast<std::size_t>(i)];
    if (pf::SameTextAscii(text, name) || pf::SameTextAscii(text, name.substr(2))) return static_cast<TTalkMsg>(i);
  }
  return std::nullopt;
}

std::string TRecTalk::TextString() const {
  // The length byte cannot exceed 255, so the text ends within the 256-byte array at the latest.
  return pf::AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(Text + 1), Text[0]));
}

std::string GetTalkMapName(TTalkApp AApp, int AProcessIndex) {
  return "Velmora_App_" + TalkAppName(AApp) + "_" + std::to_string(AProcessIndex);
}

// --- TTalkMap

TTalkMap::TTalkMap(TTalkApp AApp, int AProcessIndex, bool AIsListener, bool ACanCreate)
    : utils::TMappedFile(GetTalkMapName(AApp, AProcessIndex), ACanCreate) {
  // The index is also written into each block this map sends to, as the sender's index.
  FProcessIndex = AProcessIndex;
  FBlankData = TRecTalk{};
  // A block made during construction starts as zeros: the defaults below
  // are set only afterwards.
  OpenMapAtCreate(ACanCreate);
  // Must be set before EnableListening is called, which does nothing for a map that is not a
  // listener.
  FIsListener = AIsListener;
  FDefaultData = TRecTalk{};
  // A block created later starts with -1, meaning no sender yet.
  FDefaultData.ProcessIndex = -1;
  if (FIsListener) EnableListening(true);
}

TTalkMap::~TTalkMap() {
  // Marks the block as deaf while it is still mapped, so senders that hold it open stop
  // delivering.
  if (FIsListener) EnableListening(false);
}

bool TTalkMap::OpenMap(bool ACanCreate) {
  bool created = false;
  PData = static_cast<PRecTalk>(MapMemory(ACanCreate, sizeof(TRecTalk), created));
  // Only a newly made block gets the defaults; an existing one may hold pending messages. SetData
  // calls OpenMap again, but with creation switched off, so this does not repeat.
  if (PData && created) SetData(FDefaultData);
  return PData != nullptr;
}

void TTalkMap::SetData(const TRecTalk& AData) {
  if (!OpenMap(false) || !AcquireAccess(kWaitMs)) return;
  std::memcpy(PData, &AData, sizeof(TRecTalk));
  ReleaseAccess();
}

// Works on a private copy and writes it back whole, all under one hold of the mutex, so two
// senders cannot lose each other's bits.
bool TTalkMap::SendMessage(TTalkMsg AMsg, const std::string& AText) {
  if (!OpenMap(false) || !AcquireAccess(kWaitMs)) return false;
  bool delivered = false;
  try {
    TRecTalk data;
    std::memcpy(&data, PData, sizeof(TRecTalk));
    if (data.IsListening) {
      // Bits add up until the listener clears them: with tmRefreshData (1) pending, tmCloseApp
      // (16) makes 17. Text and sender index have room for one message only, so the latest
      // sender's replace the earlier ones. AMsg must be below 32 for the shift.
      data.Messages = static_cast<std::int32_t>(static_cast<std::uint32_t>(data.Messages) |
                                                (std::uint32_t{1} << static_cast<unsigned>(AMsg)));
      data.ProcessIndex = FProcessIndex;
      std::string ansi = pf::Utf8ToAnsi(AText);
      // The length has to fit in one byte, so 300 bytes are cut to 255.
      if (ansi.size() > 255) ansi.resize(255);
      data.Text[0] = static_cast<unsigned char>(ansi.size());
      std::memcpy(data.Text + 1, ansi.data(), ansi.size());
      std::memcpy(PData, &data, sizeof(TRecTalk));
      // Signalled after the data is in place. A listener that wakes at once still waits for the
      // mutex, so it reads the finished record.
      pf::SetEvent(EventHandle());
      delivered = true;
    }
  } catch (...) {
  }
  // Reached after an exception too, since the handler above swallows it; otherwise the mutex would
  // stay held.
  ReleaseAccess();
  return delivered;
}

void TTalkMap::EnableListening(bool AEnable) {
  // An old signal is dropped before the block is cleared, so the listener does not wake for
  // messages that are gone.
  pf::ResetEvent(EventHandle());
  if (!OpenMap(false) || !FIsListener || !AcquireAccess(kWaitMs)) return;
  PData->Messages = 0;
  PData->ProcessIndex = -1;
  PData->IsListening = AEnable ? 1 : 0;
  ReleaseAccess();
}

// Copying and clearing share one hold of the mutex, so a message sent in between cannot be wiped
// unread. The listening mark is left as it is.
TRecTalk TTalkMap::GetDataAndClear() {
  if (!OpenMap(false) || !AcquireAccess(kWaitMs)) return FBlankData;
  TRecTalk result;
  std::memcpy(&result, PData, sizeof(TRecTalk));
  PData->Messages = 0;
  PData->ProcessIndex = -1;
  PData->Text[0] = 0;
  ReleaseAccess();
  return result;
}

// --- TTalker

TTalker::~TTalker() {
  while (!FMaps.empty()) FMaps.pop_back();
}

// Looks for the kind's map and makes one if there is none. AProcessIndex and ACanCreate count only
// at that moment; later calls for the same kind reuse the map as it was made.
bool TTalker::Talk(TTalkApp AApp, TTalkMsg AMsg, const std::string& AText, int AProcessIndex, bool ACanCreate) {
  const std::string key = std::to_string(static_cast<int>(AApp));
  TTalkMap* map = nullptr;
  for (auto& [name, existing] : FMaps)
    if (name == key) map = existing.get();
  if (map == nullptr) {
    // The agent and the service make their own blocks; a talker never does.
    if (AApp == taMorphantAgent || AApp == taMorphantService) ACanCreate = false;
    // The map is kept even when its block could not be opened, and each SendMessage tries to open
    // it again.
    FMaps.emplace_back(key, std::make_unique<TTalkMap>(AApp, AProcessIndex, false, ACanCreate));
    map = FMaps.back().second.get();
  }
  return map->SendMessage(AMsg, AText);
}

// --- TRefresher

TRefresher::TRefresher() {
  // The timer stays off until Refresh is called.
  FTimer.SetEnabled(false);
  FTimer.SetInterval(1000);
  FTimer.SetOnTimer([this] { DoRefresh(); });
}

void TRefresher::Refresh(bool ADoSelf, const std::string& AAppName) {
  FDoSelf = ADoSelf;
  FAppName = AAppName;
  // Off and on again restarts the full second. Calls at 0, 400 and 900 ms lead to one broadcast at
  // about 1900 ms, with the last call's arguments.
  FTimer.SetEnabled(false);
  FTimer.SetEnabled(true);
}

void TRefresher::DoRefresh() {
  // Makes the timer fire once per Refresh instead of every second.
  FTimer.SetEnabled(false);
  // A blank name means this process, so its own executable is the one left out.
  if (utils::Trim(FAppName).empty()) FAppName = utils::ExtractFileName(pf::ExePath());
  // With FDoSelf set everyone is told; otherwise the named executable is skipped. The name is
  // compared with its ".exe", ignoring ASCII case.
  auto notify = [this](const char* exe) { return FDoSelf || !pf::SameTextAscii(FAppName, exe); };
  const std::pair<const char*, TTalkApp> targets[] = {
      {"Quillbox.exe", taQuillbox}, {"Runnel.exe", taRunnel}, {"QuillboxAdmin.exe", taQuillboxAdmin}};
  for (const auto& [exe, app] : targets)
    if (notify(exe)) SendTalk(app, tmRefreshData, 0, true);
  // The SAO application is refreshed through its window.
  if (notify("QbSAO.exe")) suite::PostToSuiteWindows(kSAOWindow, kRefreshWindowMessage, 0, 0);
  SendTalk(taOutlook, tmRefreshData, 0, true);
}

// --- The process's objects

namespace {

// Members are destroyed in reverse order, so the refresher, whose tick uses the talker, goes
// first.
struct ProcessObjects {
  std::unique_ptr<TTalker> talker;
  std::unique_ptr<TRefresher> refresher;
};

ProcessObjects& Objects() {
  static ProcessObjects objects;
  static std::once_flag once;
  // A new host is another machine: its maps are other maps.
  std::call_once(once, [] {
    pf::OnHostReset([] {
      // The same order as at process end: the refresher and its timer before the talker.
      objects.refresher.reset();
      objects.talker.reset();
    });
  });
  return objects;
}

}  // namespace

void SendTalk(TTalkApp AApp, TTalkMsg AMsg, int AProcessIndex, bool ACanCreate) {
  auto& talker = Objects().talker;
  if (!talker) talker = std::make_unique<TTalker>();
  // The text is empty, so it also replaces a text still waiting in the block. Whether the message
  // arrived is not reported.
  talker->Talk(AApp, AMsg, "", AProcessIndex, ACanCreate);
}

void RefreshSuite(bool ADoSelf, const std::string& AAppName) {
  auto& refresher = Objects().refresher;
  if (!refresher) refresher = std::make_unique<TRefresher>();
  // Only starts the delay; the messages go out later, from the timer.
  refresher->Refresh(ADoSelf, AAppName);
}

}  // namespace qb::talk
