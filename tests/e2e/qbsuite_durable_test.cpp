// The suite's data written as an unlucky office meets it: a full disk,
// writers killed at random moments, two computers posting at once, a shared
// folder named above its share. Run as processes against hosts.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "small_disk.h"
#include "two_computers.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::ProcessResult;

constexpr char kDiskFull[] = "There is not enough space on the disk.";

std::string CabinetText(const std::string& name, const std::string& path) {
  return "[Cabinet]\r\nName=" + name + "\r\nPath=" + path + "\r\n";
}

// The leftovers a writer that ended half way could leave.
std::vector<std::string> Leftovers(const fs::path& tree) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(tree, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find(".~qb") != std::string::npos || name.ends_with("_Change.txt") || name.starts_with(".qbnew-"))
      found.push_back(it->path().string());
  }
  return found;
}

// --- A full disk

// The whole machine and its share on one small disk, filled up: no command
// reports a write that did not happen, and everything stored before stays.
class QbsuiteDiskFullTest : public test::TwoComputersTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool FileStorage() const { return GetParam(); }
};

TEST_P(QbsuiteDiskFullTest, NoCommandReportsAWriteThatDidNotHappen) {
  test::SmallDisk disk(6 * 1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const fs::path host = disk.Path() / "host";
  const fs::path unc = disk.Path() / "unc";
  SetUpComputer(host, "DESK-A", "Ann", unc, FileStorage() ? "9.0" : "8.0");
  fs::create_directories(unc / "server/share/Quillbox/Transactions/Local");
  // Database storage: the administration tool made the shared database.
  if (!FileStorage()) fs::copy_file(test::BinPath("Application_Blank.mdb"), unc / "server/share/Quillbox/Application.mdb");
  auto input = [&](const std::string& name, const std::string& text) {
    const fs::path file = root_ / "input" / name;
    test::WriteFile(file, text);
    return file.string();
  };
  auto ok = [&](const std::vector<std::string>& args) {
    const ProcessResult r = Suite(host, args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    return r.out;
  };
  ok({"add", "Cabinet", "--shared", input("a", CabinetText("Letters", "C:\\Letters")),
      input("b", CabinetText("Bills", "C:\\Bills"))});
  ok({"add", "Cabinet", input("c", CabinetText("Mine", "C:\\Mine"))});
  ok({"jobs", "add", "Scan", "C:\\In"});
  ok({"jobs", "add", "Hourly", "C:\\In", "--every", "15"});
  // One cabinet to share and one to delete once the disk is full.
  ok({"cabinets", "add", "Lent", "C:\\Lent"});
  ok({"cabinets", "add", "Old", "C:\\Old"});
  // One input queued and ready (older than a watched folder's wait), one
  // not yet queued.
  auto inFolder = [&](const std::string& name) {
    const fs::path file = host / "drive_c/In" / name;
    test::WriteFile(file, "%PDF");
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
  };
  inFolder("one.pdf");
  inFolder("three.pdf");
  EXPECT_EQ(ok({"jobs", "collect", "Scan"}), "2\n");
  inFolder("two.pdf");
  fs::path queue;
  for (const auto& entry : fs::recursive_directory_iterator(disk.Path()))
    if (entry.path().filename().string().ends_with("-Queue.txt")) queue = entry.path();
  ASSERT_FALSE(queue.empty());
  const std::string queueBefore = test::ReadFile(queue);
  ASSERT_NE(queueBefore.find("one.pdf"), std::string::npos) << queueBefore;
  const std::string itemsBefore = ok({"items", "Cabinet", "--json"});
  const std::string lettersBefore = ok({"show", "Cabinet", "Letters"});
  const std::string jobsBefore = ok({"jobs", "--json"});
  const std::string cabinetsBefore = ok({"cabinets", "--json"});

  ASSERT_TRUE(disk.Fill());
  const std::string longPath = "C:\\" + std::string(60000, 'p');
  struct Action {
    const char* what;
    std::vector<std::string> args;
  };
  std::vector<Action> actions = {
      {"an update of a shared item", {"add", "Cabinet", "--shared", input("u", CabinetText("Letters", longPath))}},
      {"an update of a local item", {"add", "Cabinet", input("v", CabinetText("Mine", longPath))}},
      {"a new item", {"add", "Cabinet", "--shared", input("n", CabinetText("New", longPath))}},
      {"jobs add", {"jobs", "add", "Second", "C:\\In2"}},
      {"cabinets add --advanced", {"cabinets", "add", "Adv", "C:\\Adv", "--advanced"}},
      // The lists a Part lets fail in silence: the command that asked for the write says so.
      {"jobs collect", {"jobs", "collect", "Scan"}},
      {"jobs next", {"jobs", "next"}},
      {"jobs due", {"jobs", "due", "--minutes", "30"}},
  };
  actions.push_back({"cabinets share", {"cabinets", "share", "Lent"}});
  // In file storage a job or a cabinet is a file of its own, and deleting it
  // needs no room.
  if (!FileStorage()) {
    actions.push_back({"jobs delete", {"jobs", "delete", "Hourly"}});
    actions.push_back({"cabinets delete", {"cabinets", "delete", "Old"}});
  }
  std::vector<std::string> failed;
  for (const auto& a : actions) {
    SCOPED_TRACE(a.what);
    const ProcessResult r = Suite(host, a.args);
    if (r.exitCode == 0) continue;  // then it must be stored: checked below
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(kDiskFull), std::string::npos) << r.err;
    failed.push_back(a.what);
  }
  disk.Free();
  // Whatever failed left the data as it was; whatever said done is there.
  const bool updateFailed = std::count(failed.begin(), failed.end(), std::string("an update of a shared item")) > 0;
  if (updateFailed) {
    EXPECT_EQ(ok({"show", "Cabinet", "Letters"}), lettersBefore);
  } else {
    EXPECT_NE(ok({"show", "Cabinet", "Letters"}).find(longPath), std::string::npos);
  }
  const json items = json::parse(ok({"items", "Cabinet", "--json"}));
  std::set<std::string> names;
  for (const auto& item : items) names.insert(item["name"].get<std::string>());
  for (const char* kept : {"Letters", "Bills", "Mine"}) EXPECT_TRUE(names.count(kept)) << kept;
  const bool newFailed = std::count(failed.begin(), failed.end(), std::string("a new item")) > 0;
  EXPECT_EQ(names.count("New") == 0, newFailed);
  if (std::count(failed.begin(), failed.end(), std::string("jobs add")) > 0 &&
      std::count(failed.begin(), failed.end(), std::string("jobs delete")) > 0) {
    EXPECT_EQ(ok({"jobs", "--json"}), jobsBefore);
  }
  // The queue as it was: neither the collect nor the take happened.
  EXPECT_EQ(test::ReadFile(queue), queueBefore);
  if (std::count(failed.begin(), failed.end(), std::string("cabinets add --advanced")) > 0) {
    EXPECT_EQ(ok({"cabinets", "--json"}), cabinetsBefore);
  }
  // A share that failed leaves the cabinet local and whole; a delete that
  // failed leaves it listed.
  std::map<std::string, json> cabinets;
  for (const auto& cab : json::parse(ok({"cabinets", "--json"}))) cabinets[cab["Name"].get<std::string>()] = cab;
  for (const char* name : {"Lent", "Old", "Letters", "Bills", "Mine"}) EXPECT_TRUE(cabinets.count(name)) << name;
  if (cabinets.count("Lent")) {
    EXPECT_EQ(cabinets["Lent"]["Shared"], false);
    EXPECT_EQ(cabinets["Lent"]["Path"], "C:\\Lent");
  }
  // Nothing fits on a full disk: every write failed, and said so.
  EXPECT_EQ(failed.size(), actions.size());
  if (FileStorage()) {
    EXPECT_EQ(itemsBefore, ok({"items", "Cabinet", "--json"}));
  }
  EXPECT_EQ(Leftovers(disk.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Storage, QbsuiteDiskFullTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "FileStorage" : "DatabaseStorage"; });

// --- Writers killed at random moments

// In memory: a killed writer's flush is no wait for the disk.
class QbsuiteKilledWritersTest : public test::TwoComputersTest {
 protected:
  bool HostInMemory() const override { return true; }
};

// How many writers of each kind; QB_KILLED_WRITERS changes it.
int KilledWriterCount() {
  const char* value = std::getenv("QB_KILLED_WRITERS");
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 200;
}

TEST_F(QbsuiteKilledWritersTest, EveryFinishedWriteIsKeptAndTheNextWriterLeavesNoLeftovers) {
  const int total = KilledWriterCount();
  constexpr int kBatch = 20;
  constexpr auto kKillWithin = std::chrono::microseconds(400000);
  const std::string exe = test::BinPath("qbsuite").string();
  const fs::path inputs = root_ / "input";
  fs::create_directories(inputs);
  std::vector<std::string> env = {"QB_HOST_ROOT=" + hostA_.string(),
                                  "QB_EXE_PATH=C:\\Program Files\\Quillbox\\Main\\qbsuite.exe"};
  for (char** e = environ; *e != nullptr; ++e)
    if (!std::string(*e).starts_with("QB_HOST_ROOT=") && !std::string(*e).starts_with("QB_EXE_PATH="))
      env.push_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Their output (IDs) is of no interest here.
  posix_spawn_file_actions_t quiet;
  ::posix_spawn_file_actions_init(&quiet);
  ::posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  // The suite's data made once, before the writers race.
  ASSERT_EQ(Suite(hostA_, {"items", "Cabinet"}).exitCode, 0);

  std::vector<std::string> addsDone, jobsDone;
  int killed = 0;
  std::mt19937 random(29);
  for (int b = 0; b * kBatch < 2 * total; ++b) {
    struct Writer {
      pid_t pid;
      std::chrono::steady_clock::time_point killAt;
      std::string name;
      bool job;
    };
    std::vector<Writer> writers;
    for (int i = 0; i < kBatch; ++i) {
      const int n = b * kBatch + i;
      const bool job = n % 2 == 1;
      const std::string name = (job ? "Job" : "Cab") + std::to_string(n);
      std::vector<std::string> args;
      if (job) {
        args = {exe, "jobs", "add", name, "C:\\In\\" + name};
      } else {
        const fs::path file = inputs / (name + ".ini");
        test::WriteFile(file, CabinetText(name, "C:\\" + name));
        args = {exe, "add", "Cabinet", "--shared", file.string()};
      }
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      pid_t pid = 0;
      ASSERT_EQ(::posix_spawn(&pid, exe.c_str(), &quiet, nullptr, argv.data(), envp.data()), 0);
      // Every fifth writer is left to finish, however slow the machine.
      const auto killAt = i % 5 == 0 ? std::chrono::steady_clock::time_point::max()
                                     : std::chrono::steady_clock::now() +
                                           std::chrono::microseconds(random() % kKillWithin.count());
      writers.push_back({pid, killAt, name, job});
    }
    std::sort(writers.begin(), writers.end(), [](const Writer& a, const Writer& x) { return a.killAt < x.killAt; });
    for (const auto& w : writers) {
      if (w.killAt == std::chrono::steady_clock::time_point::max()) continue;
      std::this_thread::sleep_until(w.killAt);
      ::kill(w.pid, SIGKILL);
    }
    for (const auto& w : writers) {
      int status = 0;
      ::waitpid(w.pid, &status, 0);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) (w.job ? jobsDone : addsDone).push_back(w.name);
      else if (WIFSIGNALED(status)) ++killed;
    }
  }
  ::posix_spawn_file_actions_destroy(&quiet);
  // The next writers of each kind.
  test::WriteFile(inputs / "last.ini", CabinetText("Last", "C:\\Last"));
  ASSERT_EQ(Suite(hostA_, {"add", "Cabinet", "--shared", (inputs / "last.ini").string()}).exitCode, 0);
  ASSERT_EQ(Suite(hostA_, {"jobs", "add", "LastJob", "C:\\In\\Last"}).exitCode, 0);

  std::set<std::string> cabinets, jobs;
  for (const auto& item : SuiteJson(hostA_, {"items", "Cabinet"})) cabinets.insert(item["name"].get<std::string>());
  for (const auto& job : SuiteJson(hostA_, {"jobs"})) jobs.insert(job["Name"].get<std::string>());
  for (const auto& name : addsDone) EXPECT_TRUE(cabinets.count(name)) << name;
  for (const auto& name : jobsDone) EXPECT_TRUE(jobs.count(name)) << name;
  EXPECT_EQ(Leftovers(hostA_), std::vector<std::string>{});
  EXPECT_EQ(Leftovers(unc_), std::vector<std::string>{});
  // Both outcomes happened, or the test showed nothing.
  EXPECT_GT(killed, 0);
  EXPECT_FALSE(addsDone.empty());
  EXPECT_FALSE(jobsDone.empty());
}

// --- Two computers posting at once

class QbsuiteTwoComputersTest : public test::TwoComputersTest {};

TEST_F(QbsuiteTwoComputersTest, EachPostPrintsItsOwnNotice) {
  constexpr int kPosts = 40;
  auto post = [](const fs::path& host) {
    std::vector<std::string> printed;
    for (int i = 0; i < kPosts; ++i) {
      const ProcessResult r = Suite(host, {"notices", "post"});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      printed.push_back(r.out);
    }
    return printed;
  };
  auto a = std::async(std::launch::async, post, hostA_);
  auto b = std::async(std::launch::async, post, hostB_);
  const std::vector<std::pair<std::string, std::vector<std::string>>> posted = {{"DESK-A", a.get()},
                                                                                {"DESK-B", b.get()}};
  std::map<std::string, std::string> computerOf;
  for (const auto& notice : SuiteJson(hostA_, {"notices", "list"}))
    computerOf[notice["File"].get<std::string>()] = notice["Computer"].get<std::string>();
  EXPECT_EQ(computerOf.size(), 2u * kPosts);
  std::set<std::string> seen;
  for (const auto& [computer, lines] : posted) {
    for (const auto& line : lines) {
      const auto slash = line.find_last_of('\\');
      ASSERT_NE(slash, std::string::npos) << line;
      const std::string file = line.substr(slash + 1, line.size() - slash - 2);  // without the line end
      EXPECT_EQ(computerOf[file], computer) << line;
      EXPECT_TRUE(seen.insert(file).second) << "printed twice: " << file;
    }
  }
}

// --- A shared folder above its share

TEST_F(QbsuiteTwoComputersTest, DotDotNeverClimbsAboveTheShare) {
  const ProcessResult path =
      test::RunProgram(test::BinPath("qbenv"), {"path", "\\\\server\\share\\..\\..\\X"}, {{"QB_HOST_ROOT", hostA_.string()}});
  ASSERT_EQ(path.exitCode, 0) << path.err;
  EXPECT_EQ(path.out, (unc_ / "server/share/X").string() + "\n");
  const ProcessResult inside =
      test::RunProgram(test::BinPath("qbenv"), {"path", "\\\\server\\share\\a\\..\\X"}, {{"QB_HOST_ROOT", hostA_.string()}});
  EXPECT_EQ(inside.out, (unc_ / "server/share/X").string() + "\n");

  for (const char* above : {"\\\\server\\share\\..\\..\\X", "\\\\server\\share\\..", "C:\\..\\X"}) {
    const ProcessResult set = Suite(hostA_, {"shared", "set", above});
    EXPECT_EQ(set.exitCode, 1) << above;
    EXPECT_NE(set.err.find("climbs above"), std::string::npos) << set.err;
  }
  // The configuration still names the share it named.
  EXPECT_EQ(SuiteJson(hostA_, {"shared"})["SharedDir"], test::kShare);
  EXPECT_EQ(Suite(hostA_, {"shared", "set", "\\\\server\\share\\a\\..\\Quillbox"}).exitCode, 0);
}

}  // namespace
}  // namespace qb
