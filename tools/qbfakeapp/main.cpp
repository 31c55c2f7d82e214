// qbfakeapp: a program with top-level windows of a given class on the
// emulated desktop, answering the suite's close request (1049) and WM_CLOSE
// the way a test asks, and logging every message it receives.
#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include "platform/emulated/host.h"
#endif
#include "platform/processes.h"
#include "platform/sysinfo.h"
#include "platform/windows.h"

#ifndef _WIN32
// Plays the part of an application under test on a single thread. main turns the command line into
// g_options, fixes the deadline, enters itself in the emulated host's process table, starts the
// child if asked, opens the windows, announces them and pumps messages. DispatchMessage leads from
// that loop into WindowProc, which handles a close by the chosen mode and shrinks g_windows. The
// exit code tells how it ended: 0 after a quit, 1 for bad arguments, 2 at the deadline, 3 when the
// child or a window could not be made.
extern char** environ;
#endif

namespace {

namespace platform = qb::platform;

constexpr platform::DWord kCloseRequest = platform::wm::kUser + 25;

// kClose destroys the window and quits after the last one, kIgnore answers but leaves it open,
// kHang stops pumping messages, and kKeepRunning destroys it while the process lives on to its
// deadline.
enum class OnClose { kClose, kIgnore, kHang, kKeepRunning };

struct Options {
  std::string className;
  std::string title;
  int windows = 1;
  OnClose onClose = OnClose::kClose;
  // The text form of onClose, kept so that SpawnChild can pass the mode on; the two defaults have
  // to agree.
  std::string modeName = "close";
  std::string log;
  std::string ready;
  std::string image;
  bool spawnChild = false;
  std::string childClass;
  std::string childImage;
  int lifetimeSeconds = 300;
};

Options g_options;
std::vector<platform::HWnd> g_windows;
std::chrono::steady_clock::time_point g_deadline;

void Usage() {
  std::fputs(
      "usage: qbfakeapp --class NAME [--title T] [--windows N]\n"
      "                 [--on-close close|ignore|hang|keep-running]\n"
      "                 [--log FILE] [--ready FILE] [--image WINPATH]\n"
      "                 [--spawn-child [--child-class NAME] [--child-image WINPATH]]\n"
      "                 [--lifetime SECONDS]\n"
      "Opens the windows, prints \"ready ...\" (and writes it to --ready FILE), then\n"
      "pumps messages, logging each one, until its windows are closed or the\n"
      "lifetime (default 300 s) is over.\n",
      stderr);
}

void Log(const std::string& line) {
  if (g_options.log.empty()) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    return;
  }
  // Opened and closed for each line, so a test can read the log while the program runs and the
  // abrupt exit in HangUntilDeadline leaves no line in a buffer.
  std::ofstream out(g_options.log, std::ios::app | std::ios::binary);
  out << line << '\n';
}

std::string Hex(platform::HWnd value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", value);
  return buf;
}

// Control characters would break the one-line-per-message log.
std::string Printable(std::string_view bytes) {
  std::string out;
  // Unsigned, because as a signed char a byte such as 0xE9 would be negative, fall below 0x20 and
  // be written as hex.
  for (unsigned char c : bytes) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Blocks inside WindowProc, so main's loop fetches no further message. _Exit skips destructors and
// stdio flushing and gives the same code 2 as an expired lifetime in main.
[[noreturn]] void HangUntilDeadline() {
  while (std::chrono::steady_clock::now() < g_deadline) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::_Exit(2);
}

void ForgetWindow(platform::HWnd window) { std::erase(g_windows, window); }

platform::LResult WindowProc(platform::HWnd window, platform::DWord message, platform::WParam wParam,
                             platform::LParam lParam, const platform::CopyData* copyData) {
  if (message == platform::wm::kCopyData && copyData) {
    Log("copydata hwnd=" + Hex(window) + " from=" + Hex(static_cast<platform::HWnd>(wParam)) +
        " dwData=" + std::to_string(copyData->dwData) + " text=" + Printable(copyData->Bytes()));
    return 1;
  }
  // Answered ahead of the log line, so a destroyed window adds no entry of its own.
  if (message == platform::wm::kDestroy) return 0;
  Log("message hwnd=" + Hex(window) + " msg=" + std::to_string(message) + " wParam=" + std::to_string(wParam) +
      " lParam=" + std::to_string(lParam));
  if (message != kCloseRequest && message != platform::wm::kClose)
    return platform::DefWindowProc(window, message, wParam, lParam);
  switch (g_options.onClose) {
    case OnClose::kClose:
      platform::DestroyWindow(window);
      ForgetWindow(window);
      // With three windows the first two closes only shrink the list; the third posts the quit
      // that main turns into exit code 0.
      if (g_windows.empty()) platform::PostQuitMessage(0);
      return 1;
    case OnClose::kIgnore:
      return 1;
    case OnClose::kHang:
      Log("hanging");
      HangUntilDeadline();
    case OnClose::kKeepRunning:
      // No quit is posted even for the last window, so main pumps on until the deadline and
      // returns 2.
      platform::DestroyWindow(window);
      ForgetWindow(window);
      return 1;
  }
  return 0;
}

bool ParseArgs(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the argument after the option and moves i past it, or returns false at the end of the
    // line. The value is not examined: "--title --log" makes "--log" the title.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--class") {
      if (!value(&g_options.className)) return false;
    } else if (arg == "--title") {
      if (!value(&g_options.title)) return false;
    } else if (arg == "--windows") {
      if (!value(&text)) return false;
      // atoi gives 0 for text that is no number, which the range check then refuses; "3x" counts
      // as 3.
      g_options.windows = std::atoi(text.c_str());
      if (g_options.windows < 1) return false;
    } else if (arg == "--on-close") {
      if (!value(&g_options.modeName)) return false;
      const std::string& m = g_options.modeName;
      if (m == "close") g_options.onClose = OnClose::kClose;
      else if (m == "ignore") g_options.onClose = OnClose::kIgnore;
      else if (m == "hang") g_options.onClose = OnClose::kHang;
      else if (m == "keep-running") g_options.onClose = OnClose::kKeepRunning;
      else return false;
    } else if (arg == "--log") {
      if (!value(&g_options.log)) return false;
    } else if (arg == "--ready") {
      if (!value(&g_options.ready)) return false;
    } else if (arg == "--image") {
      if (!value(&g_options.image)) return false;
    } else if (arg == "--spawn-child") {
      g_options.spawnChild = true;
    } else if (arg == "--child-class") {
      if (!value(&g_options.childClass)) return false;
    } else if (arg == "--child-image") {
      if (!value(&g_options.childImage)) return false;
    } else if (arg == "--lifetime") {
      if (!value(&text)) return false;
      g_options.lifetimeSeconds = std::atoi(text.c_str());
      if (g_options.lifetimeSeconds < 1) return false;
    } else {
      return false;
    }
  }
  return !g_options.className.empty();
}

// Writes beside the target and renames, so whoever polls for the path finds the whole line once
// the file exists. The inner block closes the stream before the rename.
bool WriteReadyFile(const std::string& path, const std::string& line) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << line << '\n';
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

#ifdef _WIN32
// Windows tests start their own processes; a child is the emulated host's concern.
int SpawnChild() { return 0; }
#else
// Starts a copy of this program as a child and waits until its window exists.
pid_t SpawnChild() {
  const std::string ready = "/tmp/qbfakeapp-child-" + std::to_string(::getpid()) + ".ready";
  // A file left by an earlier process with the same pid would end the wait below at once.
  std::remove(ready.c_str());
  // Neither --spawn-child nor --windows is passed on, so the child opens one window and starts no
  // child itself.
  std::vector<std::string> args = {"qbfakeapp",
                                   "--class",
                                   g_options.childClass.empty() ? g_options.className : g_options.childClass,
                                   "--on-close",
                                   g_options.modeName,
                                   "--ready",
                                   ready,
                                   "--lifetime",
                                   std::to_string(g_options.lifetimeSeconds)};
  const std::string image = g_options.childImage.empty() ? g_options.image : g_options.childImage;
  if (!image.empty()) args.insert(args.end(), {"--image", image});
  args.insert(args.end(), {"--log", g_options.log.empty() ? "/dev/null" : g_options.log + ".child"});
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must be complete by now and outlive the
  // spawn call.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Keeps the child's own "ready" line out of this program's standard output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The child writes this file only after creating its window; after 20 seconds without it the
  // start counts as failed.
  while (!std::filesystem::exists(ready)) {
    if (std::chrono::steady_clock::now() > until) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::remove(ready.c_str());
  return pid;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (!ParseArgs(argc, argv)) {
    Usage();
    return 1;
  }
  // Taken before the child starts, so waiting for it uses up part of this program's lifetime.
  g_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(g_options.lifetimeSeconds);
  const auto self = platform::GetCurrentProcessId();
#ifndef _WIN32
  // The emulated host lists and terminates only the processes its table holds.
  if (!g_options.image.empty())
    platform::RegisterProcess(self, static_cast<platform::DWord>(::getppid()), g_options.image);
  else
    platform::RegisterCurrentProcess();
#endif

  std::string readyLine = "ready pid=" + std::to_string(self);
  if (g_options.spawnChild) {
    auto child = SpawnChild();
    if (child == 0) {
      std::fputs("qbfakeapp: the child did not start\n", stderr);
      return 3;
    }
    readyLine += " child=" + std::to_string(child);
  }
  const std::string title = g_options.title.empty() ? g_options.className : g_options.title;
  readyLine += " windows=";
  for (int i = 0; i < g_options.windows; ++i) {
    platform::HWnd window = platform::CreateTopLevelWindow(g_options.className, title, WindowProc);
    if (window == 0) {
      std::fputs("qbfakeapp: cannot create a window\n", stderr);
      return 3;
    }
    platform::ShowWindow(window, platform::win::kSwShowNormal);
    g_windows.push_back(window);
    readyLine += (i ? "," : "") + Hex(window);
  }
  std::fprintf(stdout, "%s\n", readyLine.c_str());
  // Standard output is usually buffered when it is a pipe, and a test waiting for this line would
  // not see it without the flush.
  std::fflush(stdout);
  if (!g_options.ready.empty()) WriteReadyFile(g_options.ready, readyLine);

  while (true) {
    platform::Msg msg;
    // Empties the queue before the deadline is looked at, so messages already waiting are still
    // handled. The quit message is caught here and never dispatched.
    while (platform::PeekMessage(&msg, 0, 0, 0, platform::pm::kRemove)) {
      if (msg.message == platform::wm::kQuit) {
        Log("quit");
        return static_cast<int>(msg.wParam);
      }
      platform::DispatchMessage(msg);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(g_deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      Log("lifetime over");
      return 2;
    }
    // Waits at most a second at a time before checking the deadline again: with 2500 ms left the
    // limits are 1000, 1000 and 500.
    platform::WaitMessage(static_cast<platform::DWord>(std::min<long long>(left.count(), 1000)));
  }
}
