// Convert jobs end to end: qbsuite on an emulated host adds jobs, collects a
// source folder into its queue (the converter agent hears of it), hands the
// inputs out in priority and queue order, empties a batch folder's list files
// into its Log folder, and answers bad jobs files and namings clearly.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "host_fixture.h"
#include "platform/files.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The fixture writes no QBKey.ini, so jobs are kept in MorphantJobs.xml unless a test chooses file
// storage itself. Every command is a separate process, and jobs and queues pass from one to the
// next on disk.
class QbsuiteJobsTest : public HostFixture {
 protected:
  ProcessResult Suite(const std::vector<std::string>& args) { return RunProgram(BinPath("qbsuite"), args); }
  // A failure is recorded with the first two arguments as a label, but the test goes on and the
  // output is returned all the same.
  std::string Ok(const std::vector<std::string>& args) {
    const ProcessResult r = Suite(args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << " " << (args.size() > 1 ? args[1] : "") << ": " << r.err;
    return r.out;
  }
  // The Linux path behind a C: path.
  fs::path C(std::string windows) const {
    for (char& c : windows)
      if (c == '\\') c = '/';
    // The first three characters are dropped as the drive: C:\Low\a.pdf becomes drive_c/Low/a.pdf
    // under root_. The drive letter is not checked, and a shorter text makes substr throw.
    return root_ / "drive_c" / windows.substr(3);
  }
  void Put(const std::string& windows, const std::string& bytes, bool old = true) {
    WriteFile(C(windows), bytes);
    // Files are backdated by an hour by default, which puts them well past the 30 seconds a
    // watched file has to wait. Pass false for a file that should count as just written.
    if (old) fs::last_write_time(C(windows), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  fs::path DataRoot() const { return root_ / "drive_c" / "ProgramData" / "Quillbox"; }
  // The queue file is named after the job's ID, not its name, so tests have to keep the ID that
  // "jobs add" prints.
  std::string Queue(const std::string& id) { return ReadFile(DataRoot() / "Jobs" / (id + "-Queue.txt")); }
  static std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
};

TEST_F(QbsuiteJobsTest, SourceFolderIsQueuedTheAgentHearsAndNextHandsOutInOrder) {
  // Low is added first and High second, so an answer that merely followed the order of adding
  // would fail the checks below.
  const std::string low = Trimmed(Ok({"jobs", "add", "Low", "C:\\Low", "--dest", "C:\\Out", "--priority", "1"}));
  const std::string high = Trimmed(Ok({"jobs", "add", "High", "C:\\High", "--dest", "C:\\Out", "--priority", "3"}));
  // The .doc file is not collected, so each job gets two inputs from this loop. The file in Sub
  // brings High to three, which shows that subfolders are searched too.
  for (const char* name : {"b.pdf", "a.pdf", "skip.doc"}) {
    Put(std::string("C:\\Low\\") + name, "%PDF");
    Put(std::string("C:\\High\\") + name, "%PDF");
  }
  Put("C:\\High\\Sub\\c.tif", "II*");
  auto agent = ChildProcess::Start(BinPath("qbsuite"), {"talk", "listen", "MorphantAgent", "0", "--count", "1"});
  // The agent has to be listening before the first collect, or the message could be sent with
  // nobody there to receive it. With a count of 1 it is done after one message.
  ASSERT_TRUE(agent.WaitForLine("listening on Velmora_App_MorphantAgent_0", 20000)) << agent.Output();

  // This collect names the job and the ones below use the ID; both are accepted.
  EXPECT_EQ(Trimmed(Ok({"jobs", "collect", "High"})), "3");
  ASSERT_TRUE(agent.WaitForLine("tmConvertAgentSysEnable", 5000)) << agent.Output();
  EXPECT_EQ(Trimmed(Ok({"jobs", "collect", low})), "2");
  EXPECT_EQ(Trimmed(Ok({"jobs", "collect", low})), "0");  // already queued
  EXPECT_NE(Queue(low).find("C:\\Low\\a.pdf"), std::string::npos);

  const json list = json::parse(Ok({"jobs", "--json"}));
  ASSERT_EQ(list.size(), 2u);
  // High comes first in the list although it was added last.
  EXPECT_EQ(list[0]["Name"], "High");
  EXPECT_EQ(list[0]["Queue"], 3);
  EXPECT_EQ(list[1]["Queue"], 2);

  // The high-priority job's queue first, each queue in its own order.
  std::vector<std::string> taken;
  // Inputs are taken one process at a time until "jobs next" has nothing left. Exit code 1 with 0
  // queued is the expected end of the loop.
  for (;;) {
    const ProcessResult r = Suite({"jobs", "next", "--json"});
    if (r.exitCode != 0) {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.err, "qbsuite jobs: no input is waiting (0 queued, not ready)\n");
      break;
    }
    const json input = json::parse(r.out);
    taken.push_back(input["Path"].get<std::string>());
    // If an input were handed out without leaving its queue, the loop would never end; this stops
    // it well above the five inputs expected.
    ASSERT_LE(taken.size(), 10u);
  }
  // The split below reaches three elements into the vector, so the count has to be certain first.
  ASSERT_EQ(taken.size(), 5u);
  std::vector<std::string> highFirst(taken.begin(), taken.begin() + 3);
  for (const auto& p : highFirst) EXPECT_EQ(p.rfind("C:\\High\\", 0), 0u) << p;
  std::vector<std::string> lowAfter(taken.begin() + 3, taken.end());
  for (const auto& p : lowAfter) EXPECT_EQ(p.rfind("C:\\Low\\", 0), 0u) << p;
  EXPECT_EQ(Trimmed(Queue(high)), "");
}

TEST_F(QbsuiteJobsTest, BatchListFileMovesToTheLogFolderAndYoungFilesWait) {
  Ok({"jobs", "add", "Batch", "C:\\In", "--batch", "C:\\Batch"});
  // The documents are left with their fresh time on purpose, while the list file is backdated.
  Put("C:\\Docs\\one.pdf", "%PDF", false);
  Put("C:\\Docs\\two.pdf", "%PDF", false);
  Put("C:\\Batch\\list.txt", "C:\\Docs\\one.pdf\r\nC:\\Docs\\gone.pdf\r\nC:\\Docs\\two.pdf\r\n");
  // The list has three lines, but gone.pdf does not exist, so two inputs are queued.
  EXPECT_EQ(Trimmed(Ok({"jobs", "collect", "Batch"})), "2");
  EXPECT_FALSE(fs::exists(C("C:\\Batch\\list.txt")));
  // The list is moved with its bytes unchanged, including the line whose file was missing.
  EXPECT_EQ(ReadFile(C("C:\\Batch\\Log\\list.txt")), "C:\\Docs\\one.pdf\r\nC:\\Docs\\gone.pdf\r\nC:\\Docs\\two.pdf\r\n");
  // Batch inputs go at once although they were just written.
  EXPECT_EQ(Trimmed(Ok({"jobs", "next"})), "C:\\Docs\\one.pdf\tBatch");

  // A watched folder's files wait until they are 30 seconds old.
  Ok({"jobs", "add", "Watch", "C:\\Watch", "--dest", "C:\\Out"});
  Put("C:\\Watch\\new.pdf", "%PDF", false);
  // A young file is queued at once; its age only matters when an input is handed out.
  EXPECT_EQ(Trimmed(Ok({"jobs", "collect", "Watch"})), "1");
  // The batch document goes out although the watched file is queued as well, which leaves that one
  // alone for the next call.
  EXPECT_EQ(Trimmed(Ok({"jobs", "next"})), "C:\\Docs\\two.pdf\tBatch");
  const ProcessResult waiting = Suite({"jobs", "next"});
  EXPECT_EQ(waiting.exitCode, 1);
  EXPECT_EQ(waiting.err, "qbsuite jobs: no input is waiting (1 queued, not ready)\n");
}

// The list of scheduled ranges run is read as the other lists are: one
// holding bytes no list has is named, and not written over.
TEST_F(QbsuiteJobsTest, ADamagedRangeListIsNamedAndKept) {
  Ok({"jobs", "add", "One", "C:\\A", "--every", "15"});
  const fs::path list = DataRoot() / "ConvertJobs_LastRangeIDs.ini";
  // The first part is eight bytes long: five of proper text with its line end, then three control
  // bytes. Forty zero bytes follow, which need a std::string of given length.
  const std::string damaged = std::string("1=2\r\n\x01\x7F\x02", 8) + std::string(40, '\0');
  WriteFile(list, damaged);
  const ProcessResult r = Suite({"jobs", "due", "--minutes", "30"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("ConvertJobs_LastRangeIDs.ini is damaged: bytes that are not text"), std::string::npos) << r.err;
  // The whole content is compared, so even a partial rewrite of the list would show.
  EXPECT_EQ(ReadFile(list), damaged);
}

TEST_F(QbsuiteJobsTest, VerifyAndDueReport) {
  // create_directories makes C:\A and C:\Out on the way to the x folders, so the folders named by
  // the jobs exist when verify runs.
  fs::create_directories(C("C:\\A\\x"));
  fs::create_directories(C("C:\\Out\\x"));
  Ok({"jobs", "add", "One", "C:\\A", "--dest", "C:\\Out", "--every", "15"});
  EXPECT_EQ(Trimmed(Ok({"jobs", "verify"})), "passed");
  // With One alone verify passed. Two uses the same source and destination, and adding it brings
  // exactly one message.
  Ok({"jobs", "add", "Two", "C:\\A", "--dest", "C:\\Out", "--types", "PDF"});
  const ProcessResult bad = Suite({"jobs", "verify", "--json"});
  EXPECT_EQ(bad.exitCode, 1);
  const json report = json::parse(bad.out);
  EXPECT_EQ(report["Result"], "errors");
  ASSERT_EQ(report["Messages"].size(), 1u);
  EXPECT_EQ(report["Messages"][0]["Caption"], "Error");
  // Two is removed so that the counts below speak of One alone.
  Ok({"jobs", "delete", "Two"});

  // One runs every 15 minutes: minute 30 is a multiple of 15 and lists it, minute 31 is not and
  // gives an empty list.
  EXPECT_EQ(json::parse(Ok({"jobs", "due", "--minutes", "30", "--json"})).size(), 1u);
  EXPECT_EQ(json::parse(Ok({"jobs", "due", "--minutes", "31", "--json"})).size(), 0u);
}

// In file storage a job is a file of its own. Another process holding it (no
// delete sharing) keeps the job: the delete is reported failed, and goes
// through once it lets go.
TEST_F(QbsuiteJobsTest, ADeleteThatDoesNotGoThroughIsReported) {
  // Version 9 selects file storage and must be written before the job is added, or there would be
  // no ConvertJob file to hold.
  WriteFile(DataRoot() / "QBKey.ini", "[Quillbox]\r\nVersion=9\r\n");
  Ok({"jobs", "add", "One", "C:\\In", "--dest", "C:\\Out"});
  // The file has to exist under this very name, since the next step opens it by its full path.
  ASSERT_TRUE(fs::exists(DataRoot() / "Settings/ConvertJobs/ConvertJob-00001.ini"));
  platform::HFile held =
      platform::CreateFile("C:\\ProgramData\\Quillbox\\Settings\\ConvertJobs\\ConvertJob-00001.ini",
                           platform::access::kGenericRead, platform::share::kRead | platform::share::kWrite,
                           platform::disposition::kOpenExisting);
  ASSERT_NE(held, platform::kInvalidFileHandle);
  const ProcessResult refused = Suite({"jobs", "delete", "One"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("could not delete the job One"), std::string::npos) << refused.err;
  // The handle is released before the second delete; the listing in between shows that the refused
  // one left the job in place.
  platform::CloseFileHandle(held);
  EXPECT_NE(Ok({"jobs"}).find("One"), std::string::npos);
  Ok({"jobs", "delete", "One"});
  EXPECT_EQ(Ok({"jobs"}).find("One"), std::string::npos);
  EXPECT_FALSE(fs::exists(DataRoot() / "Settings/ConvertJobs/ConvertJob-00001.ini"));
}

TEST_F(QbsuiteJobsTest, NamingsForAFile) {
  Put("C:\\Docs\\Scan.pdf", "%PDF");
  // This file takes the number 01, so the increment of two digits has to move on to 02.
  Put("C:\\Docs\\Scan 01.pdf", "%PDF");
  EXPECT_EQ(Trimmed(Ok({"name", "\xC2\xAB" "ORIGINAL Name\xC2\xBB ", "--file", "C:\\Docs\\Scan.pdf", "--increment", "2"})),
            "Scan 02");
  // The bytes C2 AB and C2 BB are the UTF-8 quotation marks around a field. The literals are split
  // after them because the B of BARCODE and the F of FOLDER would otherwise be read as part of the
  // hex escape. The slash in A/7 is dropped, and the first parent folder is Docs.
  const json out = json::parse(Ok({"name", "\xC2\xAB" "BARCODE\xC2\xBB-\xC2\xAB" "FOLDER Parent 1\xC2\xBB", "--file",
                                   "C:\\Docs\\Scan.pdf", "--barcode", "A/7", "--json"}));
  EXPECT_EQ(out["Name"], "A7-Docs");
  EXPECT_EQ(out["Path"], "C:\\Docs\\A7-Docs.pdf");
  // No barcode is given, so the naming comes out empty, which is a failure and not an empty name.
  const ProcessResult empty = Suite({"name", "\xC2\xAB" "BARCODE\xC2\xBB", "--file", "C:\\Docs\\Scan.pdf"});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_EQ(empty.out, "");
}

TEST_F(QbsuiteJobsTest, BadInputGetsAClearAnswerAndNothingIsLost) {
  Ok({"jobs", "add", "Kept", "C:\\In", "--dest", "C:\\Out"});
  const fs::path file = DataRoot() / "MorphantJobs.xml";
  ASSERT_TRUE(fs::exists(file));
  const std::string good = ReadFile(file);
  // The first text is the real file with its last 40 bytes cut off, the second has elements that
  // are never closed.
  for (const std::string& bad : {good.substr(0, good.size() - 40), std::string("<ConvertJobs><ConvertJob>")}) {
    WriteFile(file, bad);
    // No jobs listed, but no answer of "none" either: the file is named.
    const ProcessResult listed = Suite({"jobs"});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_EQ(listed.out, "");
    EXPECT_NE(listed.err.find("MorphantJobs.xml is damaged"), std::string::npos) << listed.err;
    EXPECT_EQ(ReadFile(file), bad);  // read, never rewritten
  }
  // Putting the good bytes back is enough to bring the job back, so the failed listings did no
  // harm elsewhere.
  WriteFile(file, good);
  EXPECT_NE(Ok({"jobs"}).find("Kept"), std::string::npos);

  // Each line is wrong in the command itself and must give 2: an unknown command, missing
  // arguments, a priority or minute value that is not accepted, field marks that do not pair up,
  // and a naming without a file.
  const std::vector<std::vector<std::string>> usage = {
      {"jobs", "shout"},
      {"jobs", "collect"},
      {"jobs", "add", "OnlyName"},
      {"jobs", "add", "X", "C:\\In", "--priority", "9"},
      {"jobs", "due", "--minutes", "x"},
      {"name", "\xC2\xAB" "USER", "--file", "C:\\a.pdf"},
      {"name", "\xC2\xAB" "USER\xC2\xBB\xC2\xBB", "--file", "C:\\a.pdf"},
      {"name", "x"},
  };
  for (const auto& args : usage) {
    const ProcessResult r = Suite(args);
    EXPECT_EQ(r.exitCode, 2) << args[0] << " " << args[1];
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // Names are compared without regard to case, so "kept" clashes with Kept. The command line is
  // proper, hence 1 and not 2.
  const ProcessResult twice = Suite({"jobs", "add", "kept", "C:\\Other"});
  EXPECT_EQ(twice.exitCode, 1);
  EXPECT_EQ(Suite({"jobs", "collect", "Nobody"}).exitCode, 1);
}

}  // namespace
}  // namespace qb::test
