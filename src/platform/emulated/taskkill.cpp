// TASKKILL, as the emulated host runs it: same arguments, output lines and
// exit codes as Windows' program, acting on the host's process table.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "platform/emulated/desktop_internal.h"
#include "platform/emulated/host_internal.h"
#include "platform/emulated/system_programs.h"
#include "platform/emulated/host.h"
#include "platform/processes.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/windows.h"

namespace qb::platform::emu {
namespace {

// The exit code Windows gives a process that TASKKILL /F ends.
constexpr DWord kKilledExitCode = 1;

enum class By { kImage, kPid };

struct Target {
  By by;
  std::string value;
};

// Accepts both separators, so "C:\Tools\a.exe" and "/opt/a.exe" both give "a.exe". A path without
// a separator comes back whole, and one ending in a separator gives an empty name.
std::string ImageName(const std::string& imagePath) {
  auto slash = imagePath.find_last_of("\\/");
  return slash == std::string::npos ? imagePath : imagePath.substr(slash + 1);
}

// '*' matches any run of characters; texts are already case-folded.
bool Glob(std::string_view pattern, std::string_view text) {
  // Greedy matching with one point of return: star is the latest '*' and mark the text position up
  // to which it has matched. Earlier stars need no memory, because whatever they could still
  // absorb the latest one can absorb too.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest '*' swallows one more character and matching resumes just after
      // it. With "*ab" against "aab", the first 'a' matches, 'b' fails on the second 'a', the star
      // takes the first 'a', and the rest then matches.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Stars left over at the end match the empty run, so "a*" accepts "a"; any other leftover
  // pattern character means no match.
  return p == pattern.size();
}

// Decimal digits only, at most ten of them, leading zeros counted. The caller treats a refused
// text like a pid nobody has, so it ends as "not found", not as a syntax error.
bool ParsePid(const std::string& text, DWord* pid) {
  if (text.empty() || text.size() > 10 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
    return false;
  unsigned long long value = std::stoull(text);
  // Ten digits can still exceed 32 bits: 4294967295 passes, 4294967296 is refused here instead of
  // being cut down to pid 0.
  if (value > 0xFFFFFFFFull) return false;
  *pid = static_cast<DWord>(value);
  return true;
}

void Usage(std::ostream& out) {
  out << "\nTASKKILL [/PID processid | /IM imagename] [/T] [/F]\n\n"
         "Description:\n"
         "    This tool is used to terminate tasks by process id (PID) or image name.\n\n"
         "Parameter List:\n"
         "    /PID  processid    Specifies the PID of the process to be terminated.\n"
         "    /IM   imagename    Specifies the image name of the process to be terminated.\n"
         "                      Wildcard '*' can be used to specify all tasks or image names.\n"
         "    /T                 Terminates the specified process and any child processes\n"
         "                      which were started by it.\n"
         "    /F                 Specifies to forcefully terminate the process(es).\n"
         "    /?                 Displays this help message.\n";
}

int SyntaxError(std::ostream& err, const std::string& message) {
  err << "ERROR: " << message << "\nType \"TASKKILL /?\" for usage.\n";
  return 1;
}

// The process and its descendants, deepest first; a child must have started
// after its parent, so a reused parent pid adopts nobody.
void CollectTree(const ProcessInfo& root, const std::vector<ProcessInfo>& all, std::set<DWord>& seen,
                 std::vector<ProcessInfo>& order) {
  // A process already collected is skipped with its whole subtree, which also ends the recursion
  // should parent pids form a loop.
  if (!seen.insert(root.pid).second) return;
  auto rootStamp = ProcessStartStamp(root.pid);
  for (const auto& p : all) {
    if (p.parentPid != root.pid || p.pid == root.pid) continue;
    auto stamp = ProcessStartStamp(p.pid);
    // The child is dropped only when both stamps are known and its own is older; with either stamp
    // missing, the parent pid alone decides.
    if (rootStamp && stamp && *stamp < *rootStamp) continue;
    CollectTree(p, all, seen, order);
  }
  // Added after the recursion, so descendants come before their parent: for 10 with child 20 and
  // grandchild 30 the order is 30, 20, 10.
  order.push_back(root);
}

}  // namespace

DWord RunTaskKill(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool force = false;
  bool tree = false;
  std::vector<Target> targets;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Switches are compared in upper case, while arg keeps the caller's spelling for the error
    // messages.
    const std::string upper = AsciiUpper(arg);
    const bool isOption = !arg.empty() && (arg[0] == '/' || arg[0] == '-');
    // A word without a leading '/' or '-' gets an empty name, matches no switch and ends in the
    // invalid-argument error below.
    const std::string name = isOption ? upper.substr(1) : std::string();
    if (name == "?") {
      Usage(out);
      return 0;
    } else if (name == "F") {
      force = true;
    } else if (name == "T") {
      tree = true;
    } else if (name == "IM" || name == "PID") {
      // A following word that starts with '/' counts as the next switch, so "/IM /F" reports a
      // missing value instead of looking for an image called "/F".
      if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1][0] == '/')
        return SyntaxError(err, "Invalid syntax. Value expected for '" + arg + "'.");
      targets.push_back({name == "IM" ? By::kImage : By::kPid, args[++i]});
    } else {
      return SyntaxError(err, "Invalid argument/option - '" + arg + "'.");
    }
  }
  if (targets.empty())
    return SyntaxError(err, "Invalid syntax. Neither /FI nor /PID nor /IM were specified.");

  // One snapshot serves every target, taken only once the whole command line has parsed, so a
  // syntax error ends no process.
  const auto processes = EnumProcesses();
  const DWord self = static_cast<DWord>(::getpid());
  bool notFound = false;
  bool failed = false;
  // Pids already tried, across all targets. A process named both by /IM and by /PID is acted on
  // and reported once, under the first target that reaches it.
  std::set<DWord> handled;

  // Ends one process the way the switches ask; false when it could not be.
  auto end = [&](const ProcessInfo& p, const Target& target, bool asTreeMember) {
    const std::string image = ImageName(p.imagePath);
    const std::string pidText = std::to_string(p.pid);
    const std::string parentText = std::to_string(p.parentPid);
    // Starts with a lower-case "the" for use inside a sentence; lines that open with it write "T"
    // followed by who.substr(1), giving "The process ...".
    const std::string who = asTreeMember || target.by == By::kPid
                                ? "the process with PID " + pidText
                                : "the process \"" + image + "\" with PID " + pidText;
    if (force) {
      if (TerminateProcessById(p.pid, kKilledExitCode)) {
        if (asTreeMember)
          out << "SUCCESS: The process with PID " << pidText << " (child process of PID " << parentText
              << ") has been terminated.\n";
        else
          out << "SUCCESS: T" << who.substr(1) << " has been terminated.\n";
        return true;
      }
      err << "ERROR: T" << who.substr(1) << " could not be terminated.\nReason: Access is denied.\n";
      return false;
    }
    // Without /F the process is asked to close: its top-level windows get WM_CLOSE.
    bool asked = false;
    // Every window of the process gets the message, and one successful post is enough. Success
    // therefore means that the request was posted, not that the process has ended.
    for (const auto& w : ListDesktopWindows())
      if (w.processId == p.pid && PostMessage(w.handle, wm::kClose, 0, 0)) asked = true;
    if (!asked) {
      err << "ERROR: T" << who.substr(1)
          << " could not be terminated.\nReason: This process can only be terminated forcefully (with /F "
             "option).\n";
      return false;
    }
    if (asTreeMember)
      out << "SUCCESS: Sent termination signal to the process with PID " << pidText << ", child of PID "
          << parentText << ".\n";
    else
      out << "SUCCESS: Sent termination signal to " << who << ".\n";
    return true;
  };

  for (const auto& target : targets) {
    std::vector<ProcessInfo> matched;
    if (target.by == By::kImage) {
      const std::string pattern = FoldCase(target.value);
      for (const auto& p : processes)
        if (Glob(pattern, FoldCase(ImageName(p.imagePath)))) matched.push_back(p);
    } else {
      DWord pid = 0;
      if (ParsePid(target.value, &pid))
        for (const auto& p : processes)
          if (p.pid == pid) matched.push_back(p);
    }
    if (matched.empty()) {
      // A pattern with '*' that matches nothing is only information and leaves the exit code
      // alone, whereas a plain name or a pid without a match leads to 128.
      if (target.by == By::kImage && target.value.find('*') != std::string::npos) {
        out << "INFO: No tasks running with the specified criteria.\n";
      } else {
        err << "ERROR: The process \"" << target.value << "\" not found.\n";
        notFound = true;
      }
      continue;
    }
    std::vector<ProcessInfo> order;
    if (tree) {
      // Shared by all roots of this target: when a parent and its child both match the image name,
      // the child is collected once, still ahead of the parent.
      std::set<DWord> seen;
      for (const auto& p : matched) CollectTree(p, processes, seen, order);
    } else {
      order = matched;
    }
    // The calling process stands in for TASKKILL's own: it goes last.
    std::stable_partition(order.begin(), order.end(), [&](const ProcessInfo& p) { return p.pid != self; });
    for (const auto& p : order) {
      if (!handled.insert(p.pid).second) continue;
      // A failure doesn't stop the run; the remaining processes are still tried. With /T the
      // matched roots are also reported in the child-process wording.
      if (!end(p, target, tree)) failed = true;
    }
  }
  out.flush();
  err.flush();
  // A process that could not be ended outweighs a missing one: if both happened the code is 1, not
  // 128.
  if (failed) return 1;
  return notFound ? 128 : 0;
}

// Output is collected in memory and appended in one go, all out lines before all err lines, so the
// log doesn't show how the two interleaved. Trouble with the folder or the log is ignored and
// leaves the exit code as it was.
DWord RunTaskKill(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  DWord code = RunTaskKill(args, out, err);
  std::error_code ec;
  std::filesystem::create_directories(HostRoot() / "processes", ec);
  std::ofstream log(HostRoot() / "processes" / "taskkill.log", std::ios::app | std::ios::binary);
  log << out.str() << err.str();
  return code;
}

void RegisterTaskKill() {
  // The lambda selects the overload that takes only the arguments; the bare name RunTaskKill would
  // be ambiguous.
  RegisterEmulatedProgram("taskkill", [](const std::vector<std::string>& args) { return RunTaskKill(args); });
}

}  // namespace qb::platform::emu
