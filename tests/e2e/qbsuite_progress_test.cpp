// Long qbsuite work on a terminal: a progress line on standard error that a
// pipe, a file or --json never sees, and Ctrl+C that stops between items with
// every file whole and a next run that finishes the job.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "two_computers.h"

namespace qb::test {
namespace {

using nlohmann::json;

struct TerminalRun {
  int exitCode = -1;
  std::string out;   // standard output (a pipe)
  std::string term;  // what the terminal on standard error showed
  bool interrupted = false;
};

// Runs qbsuite for `host` with standard error on a new pseudo-terminal and
// standard output on a pipe. With `interruptAt`, sends SIGINT once the
// terminal has shown that text.
TerminalRun RunOnTerminal(const fs::path& host, const std::vector<std::string>& args,
                          const std::string& interruptAt = "") {
  TerminalRun run;
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed";
    return run;
  }
  int out[2];
  if (::pipe(out) != 0) {
    ADD_FAILURE() << "pipe failed";
    return run;
  }
  const std::string program = BinPath("qbsuite").string();
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  // The environment is made before the fork: the child only calls what is safe there.
  std::vector<std::string> env = {"QB_HOST_ROOT=" + host.string(),
                                  "QB_EXE_PATH=C:\\Program Files\\Quillbox\\Main\\qbsuite.exe"};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).rfind("QB_HOST_ROOT=", 0) != 0 && std::string_view(*e).rfind("QB_EXE_PATH=", 0) != 0)
      env.emplace_back(*e);
  std::vector<char*> cenv;
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::dup2(slave, 2);
    ::close(master);
    ::close(out[0]);
    ::execve(program.c_str(), cargv.data(), cenv.data());
    ::_exit(127);
  }
  ::close(slave);
  ::close(out[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  bool termOpen = true, outOpen = true;
  while ((termOpen || outOpen) && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{master, POLLIN, 0}, {out[0], POLLIN, 0}};
    if (::poll(fds, 2, 200) < 0) break;
    char buffer[4096];
    // The terminal's end reads EIO once the program has closed its side.
    if (termOpen && fds[0].revents != 0) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) run.term.append(buffer, static_cast<std::size_t>(n));
      else termOpen = false;
    }
    if (outOpen && fds[1].revents != 0) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n > 0) run.out.append(buffer, static_cast<std::size_t>(n));
      else outOpen = false;
    }
    if (!interruptAt.empty() && !run.interrupted && run.term.find(interruptAt) != std::string::npos) {
      ::kill(pid, SIGINT);
      run.interrupted = true;
    }
  }
  if (termOpen || outOpen) {
    ADD_FAILURE() << "qbsuite did not end in time";
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::close(master);
  ::close(out[0]);
  return run;
}

class QbsuiteProgressTest : public TwoComputersTest {
 protected:
  static fs::path DataRoot() { return "drive_c/ProgramData/Quillbox"; }
  ProcessResult A(const std::vector<std::string>& args) const { return Suite(hostA_, args); }
  // A version 8 installation whose local database holds `count` favorites,
  // then the version 9 update that converts them to files.
  void WriteVersion8Favorites(int count) {
    SetUpComputer(hostA_, "DESK-A", "Ann", unc_, "8.0");
    std::vector<std::string> args = {"add", "Favorite"};
    for (int n = 1; n <= count; ++n) {
      const fs::path file = root_ / "texts" / ("f" + std::to_string(n) + ".ini");
      WriteFile(file, "[Favorite]\r\nName=Favorite " + std::to_string(n) + "\r\nPath=C:\\Docs\\" + std::to_string(n) +
                          "\r\n");
      args.push_back(file.string());
    }
    const ProcessResult added = A(args);
    ASSERT_EQ(added.exitCode, 0) << added.err;
    SetUpComputer(hostA_, "DESK-A", "Ann", unc_, "9.0");
  }
  // The favorites' item files written so far, with their bytes.
  std::vector<std::string> FavoriteFiles() const {
    std::vector<std::string> texts;
    for (const auto& e : fs::recursive_directory_iterator(hostA_ / DataRoot()))
      if (e.is_regular_file() && e.path().extension() == ".ini") {
        const std::string text = ReadFile(e.path());
        if (text.rfind("[Favorite]", 0) == 0) texts.push_back(text);
      }
    return texts;
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

// The line is redrawn in place ('\r', no line feed between updates), names
// its step and counts "N of M"; it is erased before the command's own output,
// which is the same bytes a pipe gets.
TEST_F(QbsuiteProgressTest, ATerminalSeesTheLineAndAPipeOrJsonDoesNot) {
  WriteVersion8Favorites(300);
  const TerminalRun init = RunOnTerminal(hostA_, {"init", "--convert"});
  EXPECT_EQ(init.exitCode, 0) << init.term;
  EXPECT_NE(init.term.find("\rConverting Favorite items: "), std::string::npos) << init.term;
  EXPECT_NE(init.term.find(" of 300"), std::string::npos) << init.term;
  // Erased: the terminal's last bytes are a carriage return after blanks.
  ASSERT_FALSE(init.term.empty());
  EXPECT_EQ(init.term.back(), '\r');
  EXPECT_EQ(init.term.find('\n'), std::string::npos) << "the progress line never ends a row: " << init.term;
  EXPECT_NE(init.out.find("ToFilesConverted"), std::string::npos) << init.out;
  EXPECT_EQ(FavoriteFiles().size(), 300u);

  // check, on the terminal and on pipes: the same output, the line only on the terminal.
  const TerminalRun check = RunOnTerminal(hostA_, {"check"});
  const ProcessResult piped = A({"check"});
  EXPECT_EQ(check.exitCode, 0);
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(check.out, piped.out);
  EXPECT_EQ(check.out, "Nothing is damaged.\n");
  EXPECT_NE(check.term.find("\rChecking files: "), std::string::npos) << check.term;
  EXPECT_EQ(piped.err, "");

  // --json on a terminal, and every other long command on pipes: nothing but their output.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"check", "--json"}, {"init", "--json"}}) {
    const TerminalRun run = RunOnTerminal(hostA_, args);
    EXPECT_EQ(run.exitCode, 0) << run.term;
    EXPECT_EQ(run.term, "") << args.front();
    EXPECT_NO_THROW(json::parse(run.out)) << run.out;
  }
  const ProcessResult init2 = A({"init"});
  EXPECT_EQ(init2.exitCode, 0);
  EXPECT_EQ(init2.err, "");
  EXPECT_EQ(init2.out.find('\r'), std::string::npos);
}

// Ctrl+C during a conversion to file storage: it stops between items with a
// message and exit 130; the files written are whole and nothing is damaged;
// the area is not marked converted, and the next run writes the rest.
TEST_F(QbsuiteProgressTest, CtrlCStopsAConversionBetweenItemsAndTheNextRunFinishesIt) {
  constexpr int kItems = 1500;
  WriteVersion8Favorites(kItems);
  const TerminalRun stopped = RunOnTerminal(hostA_, {"init", "--convert"}, "\rConverting Favorite items: ");
  ASSERT_TRUE(stopped.interrupted) << stopped.term;
  EXPECT_EQ(stopped.exitCode, 130) << stopped.term;
  EXPECT_NE(stopped.term.find("qbsuite init: Stopped: "), std::string::npos) << stopped.term;
  EXPECT_NE(stopped.term.find(" done (Converting Favorite items); what was finished is kept"), std::string::npos)
      << stopped.term;
  // Between items: some files written, not all, each one whole.
  const std::vector<std::string> some = FavoriteFiles();
  EXPECT_GT(some.size(), 0u);
  EXPECT_LT(some.size(), static_cast<std::size_t>(kItems));
  for (const std::string& text : some) {
    EXPECT_NE(text.find("\r\nName=Favorite "), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nPath=C:\\Docs\\"), std::string::npos) << text;
  }
  EXPECT_FALSE(fs::exists(hostA_ / DataRoot() / "Settings/Settings.txt")) << "marked converted after a stop";
  const ProcessResult check = A({"check"});
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_EQ(check.out, "Nothing is damaged.\n");

  const ProcessResult again = A({"init", "--convert", "--json"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  const json report = json::parse(again.out);
  EXPECT_EQ(report["ToFilesConverted"], report["ToFilesFound"]);
  EXPECT_NE(report["ToFilesConverted"].dump().find("local"), std::string::npos) << again.out;
  EXPECT_EQ(report["Failures"], json::array());
  EXPECT_EQ(FavoriteFiles().size(), static_cast<std::size_t>(kItems));
  const ProcessResult items = A({"items", "Favorite", "--json"});
  ASSERT_EQ(items.exitCode, 0) << items.err;
  EXPECT_EQ(Count(items.out, "\"Favorite "), kItems);
  EXPECT_EQ(A({"check"}).out, "Nothing is damaged.\n");
}

}  // namespace
}  // namespace qb::test
