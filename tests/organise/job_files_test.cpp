// The working files of convert jobs: schedules, queues and taking inputs,
// collecting files (source and batch folders), skip lists, backups, history,
// range IDs, leftovers of deleted jobs, and several processes taking inputs
// from the same queues at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "data/data_utils.h"
#include "organise/convert_jobs.h"
#include "organise_test_host.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "suite/suite_env.h"
#include "talk/talk_map.h"
#include "utils/datetime.h"
#include "utils/pathnames.h"
#include "utils/strings.h"

namespace qb::organise::test {
namespace {

using utils::EncodeDateTime;
using utils::EncodeTime;

class JobFilesTest : public OrganiseTest {
 protected:
  // A job of the list, stored, for the source folder (made).
  TConvertJob& AddJob(TConvertJobs& jobs, const std::string& name, const std::string& source, int id,
                      const std::string& exts = "PDF,TIF,TIFF") {
    TRecConvertJob r = DefaultConvertJobRecord();
    r.Name = name;
    r.JobID = id;
    r.SourceDir = source;
    r.SourceFileExts = exts;
    if (!source.empty()) MakeDir(source);
    TConvertJob* job = jobs.AddJob(r);
    EXPECT_NE(job, nullptr);
    return *job;
  }
  // Makes the file look written that many seconds ago.
  static void Age(const std::string& windowsPath, int seconds) {
    const auto host = qb::test::FsPath(windowsPath);
    fs::last_write_time(host, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
  }
  static void PutOld(const std::string& windowsPath, const std::string& bytes = "%PDF-1.4") {
    PutFile(windowsPath, bytes);
    Age(windowsPath, 3600);
  }
  static std::vector<std::string> Lines(const std::string& windowsPath) {
    utils::TStringList list;
    list.SetText(Exists(windowsPath) ? GetFile(windowsPath) : std::string());
    return list.Strings();
  }
  static void PutLines(const std::string& windowsPath, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    PutFile(windowsPath, text);
  }
};

TEST_F(JobFilesTest, DailyAndWeeklyWindows) {
  struct Daily {
    TDateTime t, s, e;
    bool inside;
  };
  const TDateTime day = utils::EncodeDate(2024, 1, 10);
  for (const Daily& c : {Daily{EncodeTime(23, 0, 0), EncodeTime(22, 0, 0), EncodeTime(6, 0, 0), true},
                         Daily{EncodeTime(5, 59, 0), EncodeTime(22, 0, 0), EncodeTime(6, 0, 0), true},
                         Daily{EncodeTime(6, 0, 0), EncodeTime(22, 0, 0), EncodeTime(6, 0, 0), false},
                         Daily{EncodeTime(12, 0, 0), EncodeTime(22, 0, 0), EncodeTime(6, 0, 0), false},
                         Daily{EncodeTime(9, 0, 0), EncodeTime(9, 0, 0), EncodeTime(9, 0, 0), false},
                         Daily{EncodeTime(9, 0, 0), EncodeTime(9, 0, 0), EncodeTime(17, 0, 0), true},
                         Daily{EncodeTime(17, 0, 0), EncodeTime(9, 0, 0), EncodeTime(17, 0, 0), false}})
    EXPECT_EQ(TConvertJob::TimeWithinDailyRange(day + c.t, c.s, c.e), c.inside) << c.t;

  // 5 January 2024 is a Friday.
  auto at = [](int dayOfMonth, int hour) { return EncodeDateTime(2024, 1, dayOfMonth, hour, 0, 0); };
  struct Weekly {
    TDateTime t;
    int sd, ed;
    TDateTime s, e;
    bool inside;
  };
  const TDateTime six = EncodeTime(18, 0, 0), eight = EncodeTime(8, 0, 0);
  const TDateTime five = EncodeTime(17, 0, 0), nine = EncodeTime(9, 0, 0);
  for (const Weekly& c : {Weekly{at(6, 12), 5, 1, six, eight, true},     // Saturday noon, over the week's end
                          Weekly{at(8, 8), 5, 1, six, eight, false},     // Monday 08:00
                          Weekly{at(8, 7), 5, 1, six, eight, true},      // Monday 07:00
                          Weekly{at(10, 12), 5, 1, six, eight, false},   // Wednesday noon
                          Weekly{at(5, 18), 5, 1, six, eight, true},     // Friday 18:00
                          Weekly{at(9, 12), 1, 5, eight, six, true},     // Tuesday inside Monday-Friday
                          Weekly{at(6, 12), 1, 5, eight, six, false},    // Saturday outside it
                          Weekly{at(11, 0), 3, 3, five, nine, true},     // Thursday: every moment
                          Weekly{at(11, 23), 3, 3, five, nine, true},
                          Weekly{at(10, 12), 3, 3, five, nine, false},   // Wednesday noon: the daily test
                          Weekly{at(10, 18), 3, 3, five, nine, true},
                          Weekly{at(11, 12), 3, 3, nine, five, false}})  // same day, ordinary times: other days out
    EXPECT_EQ(TConvertJob::TimeWithinWeeklyRange(c.t, c.s, c.e, c.sd, c.ed), c.inside) << c.t << " " << c.sd;

  // The second window decides only when the first says no.
  TConvertJobs jobs;
  TConvertJob job(&jobs);
  job.Data().SchedulePeriod = 2;
  job.Data().ScheduleStartTime = EncodeTime(8, 0, 0);
  job.Data().ScheduleEndTime = EncodeTime(12, 0, 0);
  job.Data().SchedulePeriod2 = 2;
  job.Data().ScheduleStartTime2 = EncodeTime(14, 0, 0);
  job.Data().ScheduleEndTime2 = EncodeTime(16, 0, 0);
  EXPECT_TRUE(job.TimeWithinRange(at(10, 9)));
  EXPECT_TRUE(job.TimeWithinRange(at(10, 15)));
  EXPECT_FALSE(job.TimeWithinRange(at(10, 13)));
  job.Data().SchedulePeriod2 = 1;  // not a window: no
  EXPECT_FALSE(job.TimeWithinRange(at(10, 15)));
  job.Data().SchedulePeriod = 1;  // every n minutes: always inside
  EXPECT_TRUE(job.TimeWithinRange(at(10, 13)));
}

TEST_F(JobFilesTest, SchedulerRunsOnItsIntervalAndAtTheFirstCheckInItsWindow) {
  TConvertJobs jobs;
  TConvertJob& job = AddJob(jobs, "Sched", TestPath("C:\\In"), 21);
  const TDateTime now = platform::Now();
  const TDateTime inFrom = utils::TimeOf(utils::IncHour(now, -1)), inTo = utils::TimeOf(utils::IncHour(now, 1));
  const TDateTime outFrom = utils::TimeOf(utils::IncHour(now, 1)), outTo = utils::TimeOf(utils::IncHour(now, 2));
  struct Case {
    const char* what;
    int period, interval;
    bool inWindow;
    int minutes, rangeBefore;
    bool runs;
    int rangeAfter;
  };
  const Case cases[] = {
      {"every 30, at 60", 1, 30, true, 60, 0, true, 0},
      {"every 30, at 45", 1, 30, true, 45, 0, false, 0},
      // A stored job without an interval counts every 30 minutes instead of dividing by zero.
      {"interval 0, at 60", 1, 0, true, 60, 0, true, 0},
      {"interval 0, at 45", 1, 0, true, 45, 0, false, 0},
      {"daily, inside, on the interval", 2, 15, true, 30, 0, true, 0},
      {"daily, inside, first check", 2, 15, true, 7, 1, true, 0},
      {"daily, inside, later check", 2, 15, true, 7, 0, false, 0},
      {"daily, outside", 2, 15, false, 30, 0, false, 1},
      {"daily, outside, already marked", 2, 15, false, 7, 1, false, 1},
      {"weekly, interval 0, outside", 3, 0, false, 30, 0, false, 1},
      {"manual", 0, 30, true, 60, 0, false, 0},
  };
  for (const Case& c : cases) {
    job.Data().SchedulePeriod = c.period;
    job.Data().ScheduleInterval = c.interval;
    job.Data().ScheduleStartTime = c.inWindow ? inFrom : outFrom;
    job.Data().ScheduleEndTime = c.inWindow ? inTo : outTo;
    if (c.period == 3) {  // the whole week, or no day of it
      job.Data().ScheduleStartDay = job.Data().ScheduleEndDay = 1;
      job.Data().ScheduleStartTime = job.Data().ScheduleEndTime = EncodeTime(9, 0, 0);
    }
    int range = c.rangeBefore;
    EXPECT_EQ(job.CanRunScheduler(c.minutes, range), c.runs) << c.what;
    EXPECT_EQ(range, c.rangeAfter) << c.what;
  }
  // The scanning marker holds every run back until it is older than 1800 minutes.
  job.Data().SchedulePeriod = 1;
  job.Data().ScheduleInterval = 30;
  PutFile(job.GetPathScanningFile(), "");
  int range = 0;
  EXPECT_FALSE(job.CanRunScheduler(60, range));
  Age(job.GetPathScanningFile(), 1799 * 60);
  EXPECT_FALSE(job.CanRunScheduler(60, range));
  Age(job.GetPathScanningFile(), 1802 * 60);
  EXPECT_TRUE(job.CanRunScheduler(60, range));
  EXPECT_FALSE(Exists(job.GetPathScanningFile()));
}

TEST_F(JobFilesTest, TakingTheNextInputFromAQueue) {
  const std::string in = TestPath("C:\\In");
  PutOld(in + "\\held.pdf");
  PutOld(in + "\\ready.pdf");
  PutOld(in + "\\third.pdf");
  PutOld(in + "\\Sub\\rel.pdf");
  PutOld(in + "\\notes.txt", "text");
  PutFile(in + "\\young.pdf", "%PDF");
  PutFile(in + "\\young2.pdf", "%PDF");
  struct Case {
    const char* what;
    std::vector<std::string> queue;
    bool batch, singleThread;
    std::string taken;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"a file in use is kept back and marked", {in + "\\held.pdf", in + "\\ready.pdf", in + "\\third.pdf"}, false,
       false, in + "\\ready.pdf", {in + "\\held.pdf|1", in + "\\third.pdf"}},
      {"too young", {in + "\\young.pdf", in + "\\young2.pdf"}, false, false, "", {in + "\\young.pdf", in + "\\young2.pdf"}},
      {"batch takes at once", {in + "\\young.pdf", in + "\\young2.pdf"}, true, false, in + "\\young.pdf",
       {in + "\\young2.pdf"}},
      {"missing files drop out", {in + "\\gone.pdf", "", in + "\\third.pdf", in + "\\ready.pdf"}, false, false,
       in + "\\third.pdf", {in + "\\ready.pdf"}},
      {"relative to the source folder", {"Sub\\rel.pdf", in + "\\ready.pdf"}, false, false, in + "\\Sub\\rel.pdf",
       {in + "\\ready.pdf"}},
      {"odd separators", {"  " + in + "\\ready.pdf  | opts.txt |1|x", in + "\\third.pdf"}, false, false,
       in + "\\ready.pdf", {in + "\\third.pdf"}},
      {"a lone separator", {"|", "||", in + "\\third.pdf"}, false, false, in + "\\third.pdf", {}},
      {"single-thread converter: PDF and images only", {in + "\\notes.txt", in + "\\ready.pdf"}, false, true,
       in + "\\ready.pdf", {in + "\\notes.txt"}},
      {"nothing eligible", {in + "\\young.pdf", in + "\\gone.pdf"}, false, false, "", {in + "\\young.pdf"}},
  };
  platform::HFile held = platform::CreateFile(in + "\\held.pdf", platform::access::kGenericRead,
                                              platform::share::kNone, platform::disposition::kOpenExisting);
  ASSERT_NE(held, platform::kInvalidFileHandle);
  ASSERT_TRUE(utils::IsFileInUse(in + "\\held.pdf"));
  for (const Case& c : cases) {
    TConvertJobs jobs;
    TConvertJob& job = AddJob(jobs, "Take", in, 31, "PDF,TXT");
    if (c.batch) {
      job.Data().UseBatchDir = true;
      job.Data().BatchDir = MakeDir(TestPath("C:\\Batch"));
    }
    PutLines(job.GetPathQueueList(), c.queue);
    int count = -1;
    bool modified = true;
    const TRecInput input = job.GetNextInputInQueue(c.singleThread, count, modified);
    EXPECT_EQ(input.Path, c.taken) << c.what;
    EXPECT_EQ(Lines(job.GetPathQueueList()), c.after) << c.what;
    EXPECT_EQ(count, static_cast<int>(c.after.size())) << c.what;
    EXPECT_FALSE(modified);
    EXPECT_EQ(input.JobID, 31);
    EXPECT_EQ(input.JobName, "Take");
    EXPECT_EQ(input.StatusID, 1);
    EXPECT_EQ(input.Size, c.taken.empty() ? 0 : 1);
  }
  platform::CloseFileHandle(held);
}

TEST_F(JobFilesTest, OptionsFileOfAQueuedInputAndReturningIt) {
  TConvertJobs jobs;
  TConvertJob& job = AddJob(jobs, "Opts", TestPath("C:\\In"), 41);
  PutOld(TestPath("C:\\In\\a.pdf"));
  const std::string options = job.History().OptionsDir() + "\\2024-01-01-120000000.txt";
  PutFile(options, "[ProcessOptions]\r\n");
  PutLines(job.GetPathQueueList(), {TestPath("C:\\In\\a.pdf") + "|2024-01-01-120000000.txt"});
  int count = 0;
  bool modified = false;
  TRecInput input = jobs.GetNextInput(false, count, modified);
  EXPECT_EQ(input.Path, TestPath("C:\\In\\a.pdf"));
  EXPECT_EQ(input.OptionsFile, options);
  EXPECT_TRUE(Lines(job.GetPathQueueList()).empty());
  // Put back once, however often it is returned.
  jobs.ReturnInputToQueue(input);
  jobs.ReturnInputToQueue(input);
  EXPECT_EQ(Lines(job.GetPathQueueList()), std::vector<std::string>{TestPath("C:\\In\\a.pdf")});
  input.Path = TestPath("C:\\In\\gone.pdf");
  jobs.ReturnInputToQueue(input);
  EXPECT_EQ(Lines(job.GetPathQueueList()).size(), 1u);
}

TEST_F(JobFilesTest, NextInputComesFromTheHighestPriorityEnabledJob) {
  TConvertJobs jobs;
  TConvertJob& low = AddJob(jobs, "A low", TestPath("C:\\Low"), 51);
  TConvertJob& high = AddJob(jobs, "B high", TestPath("C:\\High"), 52);
  TConvertJob& off = AddJob(jobs, "C off", TestPath("C:\\Off"), 53);
  low.Data().PriorityID = 1;
  high.Data().PriorityID = 3;
  off.Data().PriorityID = 3;
  off.Data().Enabled = false;
  for (const char* name : {"1.pdf", "2.pdf"}) {
    PutOld(TestPath("C:\\Low\\") + name);
    PutOld(TestPath("C:\\High\\") + name);
    PutOld(TestPath("C:\\Off\\") + name);
  }
  PutLines(low.GetPathQueueList(), {TestPath("C:\\Low\\1.pdf"), TestPath("C:\\Low\\2.pdf")});
  PutLines(high.GetPathQueueList(), {TestPath("C:\\High\\1.pdf"), TestPath("C:\\High\\2.pdf")});
  PutLines(off.GetPathQueueList(), {TestPath("C:\\Off\\1.pdf")});
  std::vector<std::string> taken;
  for (;;) {
    int count = 0;
    bool modified = false;
    const TRecInput input = jobs.GetNextInput(false, count, modified);
    if (input.Path.empty()) break;
    taken.push_back(input.Path);
  }
  EXPECT_EQ(taken, (std::vector<std::string>{TestPath("C:\\High\\1.pdf"), TestPath("C:\\High\\2.pdf"), TestPath("C:\\Low\\1.pdf"), TestPath("C:\\Low\\2.pdf")}));
  EXPECT_EQ(Lines(off.GetPathQueueList()), std::vector<std::string>{TestPath("C:\\Off\\1.pdf")});
}

TEST_F(JobFilesTest, CollectingFromTheSourceFolder) {
  const std::string in = TestPath("C:\\In");
  TConvertJobs jobs;
  TConvertJob& job = AddJob(jobs, "Collect", in, 61, "PDF,TIF");
  for (const char* name : {"a.pdf", "b.TIF", "c.doc", "#SKIPPED#scan.pdf", "queued.pdf", "failed.pdf", "active.pdf",
                           "Sub\\d.pdf", "Excluded\\e.pdf", "x=y.pdf"})
    PutFile(in + "\\" + name, "x");
  PutFile(in + "\\noext", "%PDF-1.4");
  PutFile(in + "\\plain", "hello");
  PutLines(job.GetPathQueueList(), {in + "\\queued.pdf|1"});
  PutLines(job.GetPathSkipList(), {"Excluded=100", "failed.pdf=4", "b.tif=0"});
  data::TRecProcessOptions active;
  active.Input.Path = in + "\\active.pdf";
  ASSERT_TRUE(data::DataUtils().ProcessOptionsToTextFile(active, job.History().ActiveDir() + "\\7.txt"));

  utils::TStringList files;
  utils::TStringList removed;
  EXPECT_EQ(job.GetFilesForQueue(files, &removed, 100, false), 5);
  std::set<std::string> got(files.begin(), files.end());
  EXPECT_EQ(got, (std::set<std::string>{in + "\\a.pdf", in + "\\b.TIF", in + "\\noext", in + "\\Sub\\d.pdf",
                                        in + "\\x=y.pdf"}));
  std::set<std::string> gone(removed.begin(), removed.end());
  EXPECT_EQ(gone, (std::set<std::string>{in + "\\queued.pdf=1", in + "\\failed.pdf=0", in + "\\active.pdf=1"}));
  EXPECT_GT(job.TotalFolders(), 0);
  EXPECT_EQ(job.TotalItems(), job.TotalFiles() + job.TotalFolders());
  EXPECT_TRUE(job.SkipList().Empty());  // working lists are empty between operations

  // The limit counts the queue's lines; a cancel from the progress call stops the walk.
  EXPECT_EQ(job.GetFilesForQueue(files, nullptr, 3, false), 2);
  EXPECT_EQ(job.GetFilesForQueue(files, nullptr, 1, false), 0);
  job.OnCheckCancelEx = [](int, int, int, int good, int, const std::string&, bool& cancel) { cancel = good >= 1; };
  EXPECT_EQ(job.GetFilesForQueue(files, nullptr, 100, false), 1);
  job.OnCheckCancelEx = nullptr;
  // Without Recurse only the folder's own files.
  job.Data().Recurse = false;
  EXPECT_EQ(job.GetFilesForQueue(files, nullptr, 100, true), 4);
}

TEST_F(JobFilesTest, AddingToTheQueueSignalsTheAgentAndLogsTheRun) {
  talk::TTalkMap agent(talk::taMorphantAgent, 0, true, true);
  agent.EnableListening(true);
  TConvertJobs jobs;
  TConvertJob& job = AddJob(jobs, "Queue", TestPath("C:\\In"), 71);
  PutFile(TestPath("C:\\In\\a.pdf"), "x");
  PutFile(TestPath("C:\\In\\b.pdf"), "x");
  EXPECT_EQ(job.AddFilesToQueue(nullptr, 100, false, false), 2);
  EXPECT_EQ(Lines(job.GetPathQueueList()).size(), 2u);
  const talk::TRecTalk got = agent.GetDataAndClear();
  EXPECT_TRUE(got.Messages & (1 << talk::tmConvertAgentSysEnable));
  // Again: nothing new; the scheduler list grows at the top either way.
  EXPECT_EQ(job.AddFilesToQueue(nullptr, 100, false, true), 0);
  EXPECT_EQ(agent.GetDataAndClear().Messages, 0);
  const auto runs = Lines(job.GetPathSchedulerList());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(utils::GetToken(runs[0], 1, "|"), "0");
  EXPECT_EQ(utils::GetToken(runs[0], 5, "|"), "Yes");
  EXPECT_EQ(utils::GetToken(runs[1], 1, "|"), "2");
  EXPECT_EQ(utils::GetToken(runs[1], 5, "|"), "-");
  EXPECT_EQ(utils::GetToken(runs[1], 4, "|").size(), 8u);  // hh:mm:ss
  // One file with its own options and output.
  PutFile(TestPath("C:\\In\\c.pdf"), "x");
  EXPECT_EQ(job.AddFileToQueue(TestPath("C:\\In\\c.pdf"), TestPath("C:\\Out\\Named.pdf"), {}), 1);
  const std::string line = Lines(job.GetPathQueueList()).back();
  const std::string options = job.History().OptionsDir() + "\\" + utils::GetToken(line, 2, "|");
  const data::TRecProcessOptions read = data::DataUtils().TextFileToRecProcessOptions(options);
  EXPECT_EQ(read.Input.Path, TestPath("C:\\In\\c.pdf"));
  ASSERT_EQ(read.Destinations.size(), 1u);
  EXPECT_EQ(read.Destinations[0].MainDir, TestPath("C:\\Out"));
  EXPECT_EQ(read.Destinations[0].FileNameExp, "Named");
  EXPECT_EQ(read.Destinations[0].FileTypeID, 8);
}

TEST_F(JobFilesTest, BatchListFilesGoToTheLogFolderOnceQueued) {
  TConvertJobs jobs;
  TConvertJob& job = AddJob(jobs, "Batch", TestPath("C:\\In"), 81);
  job.Data().UseBatchDir = true;
  job.Data().BatchDir = MakeDir(TestPath("C:\\Batch"));
  PutFile(TestPath("C:\\Docs\\one.pdf"), "x");
  PutFile(TestPath("C:\\Docs\\two.tif"), "x");
  PutLines(TestPath("C:\\Batch\\list1.txt"), {TestPath("C:\\Docs\\one.pdf"), TestPath("C:\\Docs\\missing.pdf"), "", TestPath("C:\\Docs\\two.tif")});
  EXPECT_EQ(job.AddFilesToQueue(nullptr, 1, false, false), 2);  // no limit in batch mode
  EXPECT_EQ(Lines(job.GetPathQueueList()), (std::vector<std::string>{TestPath("C:\\Docs\\one.pdf"), TestPath("C:\\Docs\\two.tif")}));
  EXPECT_FALSE(Exists(TestPath("C:\\Batch\\list1.txt")));
  EXPECT_TRUE(Exists(TestPath("C:\\Batch\\Log\\list1.txt")));
  // Batch inputs are taken at once, young as they are.
  int count = 0;
  bool modified = false;
  EXPECT_EQ(jobs.GetNextInput(false, count, modified).Path, TestPath("C:\\Docs\\one.pdf"));
  EXPECT_EQ(count, 1);
}

TEST_F(JobFilesTest, SkipListEntriesAndCleaning) {
  const std::string in = TestPath("C:\\In");
  TConvertJobs jobs;
  TConvertJob& job = AddJob(jobs, "Skip", in, 91);
  PutFile(in + "\\x.pdf", "x");
  PutFile(in + "\\a=b.pdf", "x");
  PutFile(TestPath("C:\\Else\\y.pdf"), "x");
  MakeDir(in + "\\Sub\\Deeper");
  MakeDir(in + "\\Other");
  struct Case {
    std::string path;
    int status;
    bool written;
  };
  for (const Case& c : {Case{in + "\\x.pdf", 4, true}, Case{in + "\\a=b.pdf", 6, true}, Case{TestPath("C:\\Else\\y.pdf"), 4, false},
                        Case{in + "\\x.pdf", 9, false}, Case{in + "\\gone.pdf", 4, false},
                        Case{in + "\\Sub", 100, true}, Case{in + "\\Sub\\Deeper", 100, true},
                        Case{in + "\\Other", 100, true}, Case{in + "\\Other", 4, false}})
    EXPECT_EQ(job.SetSkipListStatus(c.path, c.status), c.written) << c.path << " " << c.status;
  EXPECT_EQ(Lines(job.GetPathSkipList()),
            (std::vector<std::string>{"Other=100", "Sub\\Deeper=100", "Sub=100", "x.pdf=4", "a*b.pdf=6"}));
  job.LoadSkipAndFolderList();
  EXPECT_EQ(job.FolderSkipList().Strings(),
            (std::vector<std::string>{in + "\\Other", in + "\\Sub\\Deeper", in + "\\Sub"}));

  PutLines(job.GetPathSkipList(), {"Sub=100", "Sub\\Deeper=100", "sub\\deeper\\more=100", "Other=100", "x.pdf=4",
                                   "gone.pdf=5", "kept.pdf=6", "odd.pdf=abc"});
  const auto before = Lines(job.GetPathSkipList());
  TRecCleanSkipList rec;
  rec.FolderFiles = true;
  rec.FailedFiles = true;
  rec.CancelledFiles = true;
  job.CleanSkipList(rec);
  EXPECT_EQ(Lines(job.GetPathSkipList()),
            (std::vector<std::string>{"Sub=100", "Other=100", "kept.pdf=6", "odd.pdf=abc"}));
  const std::string last = suite::GetJobsDir() + "\\91-SkipList_Last.txt";
  EXPECT_EQ(Lines(last), before);
  rec = {};
  rec.NoExistFiles = true;
  job.CleanSkipList(rec);
  EXPECT_EQ(Lines(job.GetPathSkipList()), (std::vector<std::string>{"Sub=100", "Other=100"}));
  // A clean that changes nothing keeps the previous copy.
  const std::string kept = GetFile(last);
  job.CleanSkipList(rec);
  EXPECT_EQ(GetFile(last), kept);
}

TEST_F(JobFilesTest, OldSkipListMovesOnce) {
  PutLines(suite::GetDataRoot() + "\\Morphant Logs\\95.txt", {TestPath("C:\\In\\a.pdf") + "=4", TestPath("c:\\in\\Sub\\b.pdf") + "=6"});
  TConvertJobs jobs;
  TConvertJob& job = AddJob(jobs, "Old", TestPath("C:\\In"), 95);
  EXPECT_EQ(Lines(job.GetPathSkipList()), (std::vector<std::string>{"a.pdf=4", "Sub\\b.pdf=6"}));
  PutLines(job.GetPathSkipList(), {"new.pdf=4"});
  TConvertJob again(job.Data(), &jobs);
  EXPECT_EQ(Lines(job.GetPathSkipList()), std::vector<std::string>{"new.pdf=4"});
}

TEST_F(JobFilesTest, BackupPaths) {
  TConvertJobs jobs;
  TConvertJob& job = AddJob(jobs, "Backup", TestPath("C:\\In"), 12);
  PutFile(TestPath("C:\\In\\Sub\\a.pdf"), "x");
  PutFile(TestPath("C:\\Elsewhere\\b.pdf"), "x");
  job.Data().BackupDir = TestPath("D:\\Bak");
  EXPECT_EQ(job.ActualBackupDir(), TestPath("D:\\Bak"));
  EXPECT_EQ(job.GetBackupPath(TestPath("C:\\In\\Sub\\a.pdf")), TestPath("D:\\Bak\\Sub\\a.pdf"));
  PutFile(TestPath("D:\\Bak\\Sub\\a.pdf"), "x");
  EXPECT_EQ(job.GetBackupPath(TestPath("C:\\In\\Sub\\a.pdf")), TestPath("D:\\Bak\\Sub\\a_2.pdf"));
  EXPECT_EQ(job.GetBackupPath(TestPath("C:\\Elsewhere\\b.pdf")), TestPath("D:\\Bak\\b.pdf"));  // not below the source folder
  EXPECT_EQ(job.GetBackupPath(TestPath("C:\\In\\missing.pdf")), "");
  job.Data().SourceDir = "";
  EXPECT_EQ(job.GetBackupPath(TestPath("C:\\In\\Sub\\a.pdf")), TestPath("D:\\Bak\\a.pdf"));
  job.Data().BackupDir = "";
  EXPECT_EQ(job.ActualBackupDir(), suite::GetBackupsDir() + "\\Job-12");
  data::COMData().ConvertBackupPath = TestPath("C:\\Common");
  EXPECT_EQ(job.ActualBackupDir(), TestPath("C:\\Common\\Job-12"));
  job.Data().SkipBackup = true;
  EXPECT_EQ(job.ActualBackupDir(), "");
  EXPECT_EQ(job.GetBackupPath(TestPath("C:\\In\\Sub\\a.pdf")), "");

  // The sub-folder rule on its own.
  struct Case {
    std::string input, target, source, expected;
  };
  for (const Case& c : {Case{TestPath("C:\\In\\Sub\\a.pdf"), "", TestPath("C:\\In"), TestPath("C:\\In\\Sub")},
                        Case{TestPath("C:\\In\\Sub\\a.pdf"), "\\Done", TestPath("C:\\In"), TestPath("C:\\In\\Sub\\Done")},
                        Case{TestPath("C:\\In\\Sub\\a.pdf"), TestPath("D:\\T"), TestPath("C:\\In"), TestPath("D:\\T\\Sub")},
                        Case{TestPath("C:\\In\\Sub\\a.pdf"), TestPath("D:\\T\\x.pdf"), TestPath("C:\\In"), TestPath("D:\\T\\Sub\\x.pdf")},
                        Case{TestPath("C:\\In\\Sub\\a.pdf"), TestPath("D:\\T"), "", TestPath("D:\\T")},
                        Case{TestPath("C:\\In\\Sub\\a.pdf"), TestPath("D:\\T"), TestPath("C:\\Missing"), TestPath("D:\\T")},
                        Case{TestPath("C:\\In\\a.pdf"), TestPath("D:\\T"), TestPath("C:\\In"), TestPath("D:\\T")}})
    EXPECT_EQ(ApplySubFolderRule(c.input, c.target, c.source), c.expected) << c.input << " -> " << c.target;
  EXPECT_TRUE(Exists(TestPath("C:\\In\\Sub\\Done")));
}

TEST_F(JobFilesTest, HistoryListsLogsAndActiveInputs) {
  TConvertJobs jobs;
  TConvertJob& job = AddJob(jobs, "History", TestPath("C:\\In"), 101);
  TConvertJobHistory& history = job.History();
  EXPECT_EQ(history.RootDir(), suite::GetDataRoot() + "\\JobHistory\\Job-101");

  TRecInput input;
  input.StatusID = 4;
  input.Size = 12;
  input.Pages = 3;
  input.Outputs = 2;
  input.Separators = 1;
  input.TimeStart = utils::IncDay(platform::Now(), -10);
  input.TimeEnd = input.TimeStart + 0.001;
  input.Path = TestPath("C:\\In\\a.pdf");
  input.LogIDStr = "L1";
  const std::string value = TConvertJobHistory::InputToValue(input);
  TRecInput piped = input;
  piped.Path = TestPath("C:\\In\\a|b.pdf");  // a path keeps what follows the seventh "|"
  const TRecInput back = TConvertJobHistory::ValueToInput(TConvertJobHistory::InputToValue(piped));
  EXPECT_EQ(back.StatusID, 4);
  EXPECT_EQ(back.Pages, 3);
  EXPECT_NEAR(back.TimeStart, input.TimeStart, 1e-9);
  EXPECT_EQ(back.Path, TestPath("C:\\In\\a|b.pdf"));
  const TRecInput bad = TConvertJobHistory::ValueToInput("x|2| 3|y");
  EXPECT_EQ(bad.StatusID, 0);
  EXPECT_EQ(bad.Size, 2);
  EXPECT_EQ(bad.TimeStart, 0);

  PutFile(TestPath("C:\\In\\a.pdf"), "x");
  PutFile(TestPath("C:\\Temp\\run.log"), "log text");
  history.AddUpdateHistory(input, true, true, TestPath("C:\\Temp\\run.log"));
  EXPECT_EQ(Lines(history.GetPathHistoryList()), std::vector<std::string>{"L1=" + value});
  EXPECT_EQ(Lines(history.GetPathFailuresList()), std::vector<std::string>{"L1=" + value});
  EXPECT_EQ(GetFile(history.LogsDir() + "\\L1.txt"), "log text");
  EXPECT_EQ(GetFile(TestPath("C:\\In\\FAILED-a.pdf.txt")), "log text");

  TRecInput recent = input;
  recent.StatusID = 2;
  recent.LogIDStr = "L2";
  recent.TimeStart = platform::Now();
  history.AddUpdateHistory(recent, true, false, "");
  utils::SaveTextFile(history.GetPathHistoryList(), GetFile(history.GetPathHistoryList()) + "L3=unreadable\r\n");
  EXPECT_EQ(Lines(history.GetPathFailuresList()).size(), 1u);
  history.CleanHistoryLogs(5);
  const auto left = Lines(history.GetPathHistoryList());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].substr(0, 3), "L2=");
  EXPECT_EQ(left[1], "L3=unreadable");

  // Active inputs: fresh ones are read, stale ones deleted.
  data::TRecProcessOptions options;
  options.Input.Path = TestPath("C:\\In\\now.pdf");
  data::DataUtils().ProcessOptionsToTextFile(options, history.ActiveDir() + "\\fresh.txt");
  options.Input.Path = TestPath("C:\\In\\then.pdf");
  data::DataUtils().ProcessOptionsToTextFile(options, history.ActiveDir() + "\\stale.txt");
  Age(history.ActiveDir() + "\\stale.txt", 601 * 60);
  utils::TStringList active;
  history.GetActiveFileList(active);
  EXPECT_EQ(active.Strings(), std::vector<std::string>{TestPath("C:\\In\\now.pdf")});
  EXPECT_FALSE(Exists(history.ActiveDir() + "\\stale.txt"));
  // Options files and their names.
  const std::string first = history.GetPathOptionsFile();
  PutFile(first, "x");
  const std::string second = history.GetPathOptionsFile();
  EXPECT_NE(first, second);
  EXPECT_EQ(utils::ExtractFilePath(first), history.OptionsDir() + "\\");
  Age(first, 3 * 86400);
  EXPECT_EQ(history.CleanOptionsLogs(0), 1);
}

TEST_F(JobFilesTest, LeftoversOfDeletedJobsAndRangeIDs) {
  TConvertJobs jobs;
  TConvertJob& kept = AddJob(jobs, "Kept", TestPath("C:\\In"), 8);
  PutFile(suite::GetJobsDir() + "\\7-Queue.txt", "x");
  PutFile(suite::GetJobsDir() + "\\7-SkipList.txt", "x");
  PutFile(kept.GetPathQueueList(), "y");
  EXPECT_EQ(jobs.DeleteOldJobs(), 1);
  EXPECT_FALSE(Exists(suite::GetJobsDir() + "\\7-Queue.txt"));
  EXPECT_FALSE(Exists(suite::GetJobsDir() + "\\7-SkipList.txt"));
  EXPECT_TRUE(Exists(kept.GetPathQueueList()));
  int trashed = 0;
  for (const auto& e : fs::directory_iterator(root_ / "Trash" / "files")) trashed += e.path().filename().string().rfind("7-", 0) == 0;
  EXPECT_EQ(trashed, 2);

  // Range IDs: a job that is no longer daily or weekly loses its entry on load.
  kept.Data().SchedulePeriod = 2;
  jobs.SetLastRangeID(8, 1);
  jobs.SetLastRangeID(99, 1);
  jobs.SaveLastRangeIDList();
  TConvertJobs other;
  other.LoadConvertJobs(false);
  other.LoadLastRangeIDList();
  EXPECT_EQ(other.GetLastRangeID(99), 1);
  EXPECT_EQ(other.GetLastRangeID(8), 0);  // stored as manual: dropped
  EXPECT_EQ(Lines(other.GetLastRangeIDsFileName()), std::vector<std::string>{"99=1"});
}

// A converter process: takes inputs until every queue is empty and prints each.
int TakeInputs(const std::vector<std::string>&) {
  data::SetFileStoreMode(false);
  TConvertJobs jobs;
  jobs.LoadConvertJobs(false);
  std::string out;
  for (;;) {
    int count = 0;
    bool modified = false;
    const TRecInput input = jobs.GetNextInput(false, count, modified);
    if (!input.Path.empty()) out += "took " + input.Path + "\n";
    else if (count == 0) break;
  }
  std::printf("%sdone\n", out.c_str());
  std::fflush(stdout);
  return 0;
}
const qb::test::ChildRole kTakeInputs("take-inputs", &TakeInputs);

class JobQueuesAcrossProcessesTest : public JobFilesTest {
 protected:
  bool HostInMemory() const override { return true; }
};

TEST_F(JobQueuesAcrossProcessesTest, FourProcessesTakeEveryInputExactlyOnce) {
  data::SetFileStoreMode(false);
  constexpr int kJobs = 3;
#ifdef __SANITIZE_ADDRESS__
  constexpr int kEach = 20;
#else
  constexpr int kEach = 40;
#endif
  std::set<std::string> queued;
  {
    TConvertJobs jobs;
    for (int j = 0; j < kJobs; ++j) {
      const std::string source = TestPath("C:\\In") + std::to_string(j);
      TConvertJob& job = AddJob(jobs, "Job " + std::to_string(j), source, 200 + j);
      std::vector<std::string> lines;
      for (int i = 0; i < kEach; ++i) {
        const std::string path = source + "\\f" + std::to_string(i) + ".pdf";
        PutOld(path);
        lines.push_back(path);
        queued.insert(path);
      }
      PutLines(job.GetPathQueueList(), lines);
    }
  }
  std::vector<qb::test::ChildProcess> takers;
  for (int p = 0; p < 4; ++p) takers.push_back(qb::test::StartRole("take-inputs"));
  std::map<std::string, int> taken;
  for (auto& t : takers) {
    ASSERT_TRUE(t.WaitForLine("done", 120000)) << t.Output();
    utils::TStringList lines;
    lines.SetText(t.Output());
    for (const std::string& line : lines)
      if (line.rfind("took ", 0) == 0) ++taken[line.substr(5)];
  }
  EXPECT_EQ(taken.size(), queued.size());
  for (const std::string& path : queued) EXPECT_EQ(taken[path], 1) << path;
  for (int j = 0; j < kJobs; ++j) EXPECT_TRUE(Lines(suite::GetJobsDir() + "\\" + std::to_string(200 + j) + "-Queue.txt").empty());
}

}  // namespace
}  // namespace qb::organise::test
