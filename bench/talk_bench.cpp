// A talk message from send to the listener's wake-up, next to a plain pipe
// ping-pong between two processes. Both are round trips to a second process
// that answers at once (half of one is a send-to-wake-up); the talk answer
// goes back through a talk map as well.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_host.h"
#include "platform/host.h"
#include "platform/kernel_objects.h"
#include "talk/talk_map.h"

extern char** environ;

namespace {

namespace pf = qb::platform;
using namespace qb::talk;

constexpr int kIndex = 7;
const char* g_self = nullptr;

pid_t Spawn(const std::string& role, const std::string& arg = {}) {
  std::string a0 = g_self, a1 = role, a2 = arg;
  char* argv[] = {a0.data(), a1.data(), arg.empty() ? nullptr : a2.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, g_self, nullptr, nullptr, argv, environ) != 0) return 0;
  return pid;
}

void Reap(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// The answering side: listens as taListener and answers every message on
// the benchmark's own map, until tmCloseApp.
int TalkEcho() {
  TTalkMap in(taListener, kIndex, true, true);
  TTalkMap out(taTalker, kIndex, false, false);
  out.SendMessage(tmTestReceive, "ready");
  while (true) {
    if (pf::WaitForSingleObject(in.EventHandle(), 10000) != pf::kWaitObject0) return 1;
    pf::ResetEvent(in.EventHandle());
    TRecTalk data = in.GetDataAndClear();
    if (data.Messages & (1 << tmCloseApp)) return 0;
    if (data.Messages) out.SendMessage(tmTestReceive, "");
  }
}

void WaitFor(TTalkMap& map) {
  pf::WaitForSingleObject(map.EventHandle(), 10000);
  pf::ResetEvent(map.EventHandle());
  map.GetDataAndClear();
}

void BM_TalkRoundTrip(benchmark::State& state) {
  TTalkMap mine(taTalker, kIndex, true, true);
  pid_t child = Spawn("--talk-echo");
  WaitFor(mine);  // the answering side is listening
  TTalkMap theirs(taListener, kIndex, false, false);
  const auto rounds = state.range(0);
  for (auto _ : state) {
    for (std::int64_t i = 0; i < rounds; ++i) {
      theirs.SendMessage(tmTestSend, "ping");
      if (pf::WaitForSingleObject(mine.EventHandle(), 10000) != pf::kWaitObject0) {
        state.SkipWithError("no answer");
        break;
      }
      pf::ResetEvent(mine.EventHandle());
      benchmark::DoNotOptimize(mine.GetDataAndClear());
    }
  }
  state.SetItemsProcessed(state.iterations() * rounds);
  theirs.SendMessage(tmCloseApp, "");
  Reap(child);
}
// Round trips in a row: 1,000, 10,000 and 100,000.
BENCHMARK(BM_TalkRoundTrip)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000);

int PipeEcho(int in, int out) {
  char c;
  while (::read(in, &c, 1) == 1)
    if (::write(out, &c, 1) != 1) return 1;
  return 0;
}

// A pipe end moved above the descriptors the child's ends go to (3 and 4),
// closed in any program the process starts: the echo child must hold no
// write end of its own input, or it never sees the end of it.
bool MoveHigh(int* fd) {
  const int high = ::fcntl(*fd, F_DUPFD_CLOEXEC, 10);
  ::close(*fd);
  *fd = high;
  return high >= 0;
}

// The floor: one byte each way through two pipes.
void BM_PipePingPong(benchmark::State& state) {
  int toChild[2], toParent[2];
  if (::pipe(toChild) != 0 || ::pipe(toParent) != 0 || !MoveHigh(&toChild[0]) || !MoveHigh(&toChild[1]) ||
      !MoveHigh(&toParent[0]) || !MoveHigh(&toParent[1])) {
    state.SkipWithError("pipe");
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 3);
  posix_spawn_file_actions_adddup2(&actions, toParent[1], 4);
  std::string a0 = g_self, a1 = "--pipe-echo";
  char* argv[] = {a0.data(), a1.data(), nullptr};
  pid_t child = 0;
  ::posix_spawn(&child, g_self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(toParent[1]);
  char c = 'x';
  const auto rounds = state.range(0);
  for (auto _ : state) {
    for (std::int64_t i = 0; i < rounds; ++i) {
      if (::write(toChild[1], &c, 1) != 1 || ::read(toParent[0], &c, 1) != 1) {
        state.SkipWithError("pipe broke");
        break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * rounds);
  ::close(toChild[1]);
  ::close(toParent[0]);
  Reap(child);
}
BENCHMARK(BM_PipePingPong)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
  g_self = "/proc/self/exe";
  if (argc > 1 && std::strcmp(argv[1], "--talk-echo") == 0) return TalkEcho();
  if (argc > 1 && std::strcmp(argv[1], "--pipe-echo") == 0) return PipeEcho(3, 4);
  return qb::bench::RunOnTemporaryHost(argc, argv, {}, {{"BM_TalkRoundTrip", "BM_PipePingPong"}});
}
