// qbsuite talk: listen on a talk map like a suite application would, or send
// one message to one.
#include <csignal>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "cli.h"
#include "command.h"
#include "platform/kernel_objects.h"
#include "talk/talk_map.h"

namespace qbsuite {
namespace {

namespace pf = qb::platform;
namespace talk = qb::talk;

// Listens on a talk map or sends one message to it. Listen opens the map for a kind and an index,
// waits on its event, takes the pending data out and gives it to Print; Send has a TTalker deliver
// its message. Both get the kind from ParseKind, and a message reaches a listener only where kind
// and index agree. The signal handler and the listening loop share g_stop.
constexpr const char* kName = "talk";
// The loop looks at g_stop only between waits, so this bounds how long a stop request goes
// unnoticed.
constexpr pf::DWord kWaitSliceMs = 200;

// The handler does no more than set this flag; volatile sig_atomic_t is the type that the language
// lets a signal handler write.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// Accepts a text only if all of it is a number that fits an int, and leaves value alone otherwise.
// "12x" stops after 2 of its 3 characters and fails, "3000000000" is read as a long long but fails
// the range test, and an empty text makes stoll throw, which is caught.
bool ParseInt(const std::string& text, int& value) {
  try {
    std::size_t used = 0;
    long long n = std::stoll(text, &used);
    if (used != text.size() || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
      return false;
    value = static_cast<int>(n);
    return true;
  } catch (...) {
    return false;
  }
}

std::string KindList() {
  std::string list;
  for (int i = 0; i < talk::kTalkAppCount; ++i)
    list += (i ? ", " : "") + talk::TalkAppName(static_cast<talk::TTalkApp>(i));
  return list;
}

// On failure kind keeps what it held, which in both callers is nothing yet, so they must test the
// result before using it.
bool ParseKind(const std::string& text, talk::TTalkApp& kind) {
  auto found = talk::TalkAppFromText(text);
  if (found) kind = *found;
  return found.has_value();
}

void Print(const talk::TRecTalk& data, bool json) {
  // Unsigned, so that bit 31 can be tested and printed like the others.
  const auto bits = static_cast<std::uint32_t>(data.Messages);
  nlohmann::json names = nlohmann::json::array();
  std::string plain;
  for (int i = 0; i < 32; ++i) {
    // One record can carry several messages, one per bit: 0x00000005 stands for messages 0 and 2,
    // and both names are printed. A bit beyond the known messages appears as "bit" and its number.
    if ((bits & (std::uint32_t{1} << i)) == 0) continue;
    std::string name = i < talk::kTalkMsgCount ? talk::TalkMsgName(static_cast<talk::TTalkMsg>(i))
                                               : "bit" + std::to_string(i);
    plain += (plain.empty() ? "" : ",") + name;
    names.push_back(name);
  }
  if (json) {
    nlohmann::json line = {{"messages", names},
                           {"bits", bits},
                           {"text", data.TextString()},
                           {"index", data.ProcessIndex}};
    std::printf("%s\n", line.dump().c_str());
  } else {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", bits);
    // Quoted and escaped, so a text with line breaks stays on its line.
    std::printf("%s  bits=%s  index=%d  text=%s\n", plain.c_str(), hex, data.ProcessIndex,
                nlohmann::json(data.TextString()).dump().c_str());
  }
  // Output to a pipe is normally buffered in blocks; the flush lets a reader see each message as
  // it comes.
  std::fflush(stdout);
}

int Listen(Args args) {
  const bool json = TakeFlag(args, "--json");
  std::string countText;
  bool missing = false;
  int count = 0;
  // Zero is refused as a value because a count of 0 means no limit in the loop below.
  if (TakeOption(args, "--count", countText, missing) && (!ParseInt(countText, count) || count < 1))
    return UsageError(kName, "--count needs a number above 0");
  if (missing) return UsageError(kName, "--count needs a number above 0");
  if (auto unknown = UnknownOption(args); !unknown.empty()) return UsageError(kName, "unknown option " + unknown);
  if (args.empty() || args.size() > 2) return UsageError(kName, "usage: talk listen KIND [INDEX] [--count N] [--json]");
  talk::TTalkApp kind;
  if (!ParseKind(args[0], kind)) return UsageError(kName, "unknown kind '" + args[0] + "' (" + KindList() + ")");
  int index = 0;
  if (args.size() == 2 && !ParseInt(args[1], index)) return UsageError(kName, "INDEX must be a number");

  // Installed before the map is opened, so a signal during the setup also ends in an orderly
  // return.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  talk::TTalkMap map(kind, index, true, true);
  const std::string name = talk::GetTalkMapName(kind, index);
  if (!map.Mapped() || map.EventHandle() == 0)
    return Failed(kName, "cannot open the talk map " + name);
  // Printed only once the map is open, so a script can wait for this line before it sends.
  if (json) std::printf("%s\n", nlohmann::json({{"listening", name}}).dump().c_str());
  else std::printf("listening on %s\n", name.c_str());
  std::fflush(stdout);

  int received = 0;
  // Ends on a signal or after count messages; reaching either one returns success.
  while (!g_stop && (count == 0 || received < count)) {
    const pf::DWord result = pf::WaitForSingleObject(map.EventHandle(), kWaitSliceMs);
    // Nothing came within this slice; going round again is what tests g_stop.
    if (result == pf::kWaitTimeout) continue;
    if (result != pf::kWaitObject0) return Failed(kName, "waiting on " + name + " failed");
    // Reset before reading: a message that comes meanwhile sets it again.
    pf::ResetEvent(map.EventHandle());
    talk::TRecTalk data = map.GetDataAndClear();
    // A message that arrives between the reset and the read is taken by that read, yet leaves the
    // event set. The next round then finds no messages, and such a round must not count towards
    // --count.
    if (data.Messages == 0) continue;
    Print(data, json);
    ++received;
  }
  return kOk;
}

int Send(Args args) {
  std::string indexText;
  bool missing = false;
  int index = 0;
  // Without the option the index stays 0, the same default that Listen uses.
  if (TakeOption(args, "--index", indexText, missing) && !ParseInt(indexText, index))
    return UsageError(kName, "--index needs a number");
  if (missing) return UsageError(kName, "--index needs a number");
  if (auto unknown = UnknownOption(args); !unknown.empty()) return UsageError(kName, "unknown option " + unknown);
  if (args.size() < 2 || args.size() > 3) return UsageError(kName, "usage: talk send KIND MSG [TEXT] [--index N]");
  talk::TTalkApp kind;
  if (!ParseKind(args[0], kind)) return UsageError(kName, "unknown kind '" + args[0] + "' (" + KindList() + ")");
  auto msg = talk::TalkMsgFromText(args[1]);
  if (!msg) return UsageError(kName, "unknown message '" + args[1] + "' (tmRefreshData .. tmTest, or 0 .. 22)");
  talk::TTalker talker;
  const std::string name = talk::GetTalkMapName(kind, index);
  // The text is optional and goes out empty when left off. A false result means the message was
  // not delivered; nothing here tries again.
  if (!talker.Talk(kind, *msg, args.size() == 3 ? args[2] : std::string(), index, true))
    return Failed(kName, "nobody listens on " + name + "; " + talk::TalkMsgName(*msg) + " was dropped");
  std::printf("sent %s to %s\n", talk::TalkMsgName(*msg).c_str(), name.c_str());
  return kOk;
}

int Run(const Args& all) {
  if (all.empty()) return UsageError(kName, "usage: talk listen KIND [INDEX] | talk send KIND MSG [TEXT]");
  // Skips the action word. The list was found not to be empty, so begin() + 1 is valid.
  Args rest(all.begin() + 1, all.end());
  if (all[0] == "listen") return Listen(rest);
  if (all[0] == "send") return Send(rest);
  return UsageError(kName, "unknown action '" + all[0] + "' (listen, send)");
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  CLI::App& listen = Action(c, "listen", "listen on a talk map as the suite application does");
  // The help and the error messages both take their kinds from KindList, so they cannot differ.
  Arg(listen, "KIND", KindList());
  Arg(listen, "INDEX", "which of the application's processes");
  Value(listen, "--count", "N", "stop after N messages");
  Flag(listen, "--json", "one JSON object per message");
  Example(listen, "qbsuite talk listen Quillbox --count 1");
  CLI::App& send = Action(c, "send", "send a talk message (exit 1 when nobody listens)");
  Arg(send, "KIND", KindList());
  Arg(send, "MSG", "tmRefreshData .. tmTest, or 0 .. 22");
  Arg(send, "TEXT", "the message's text");
  Value(send, "--index", "N", "which of the application's processes");
  Example(send, "qbsuite talk send Quillbox tmRefreshData");
  Example(c, "qbsuite talk send Quillbox tmRefreshData");
}

const Registrar kRegistrar(kName, "talk listen KIND [INDEX] | send KIND MSG [TEXT]  talk maps between suite processes",
                           &Run, Define);

}  // namespace
}  // namespace qbsuite
