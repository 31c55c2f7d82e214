/*
 * Runs the suite's log object against real files and reads them back from disk to see what was
 * written. A Windows path from GetLogsDir() is turned into a host path before the tests touch it,
 * so writer and reader meet at the same file. The expectations cover file names, time stamps, the
 * line cap, the copying of converter errors, deletion that keeps a last copy, and file times used
 * as a sign of life. Several tests count files or expect a log to be missing at first, so they
 * need the Logs folder to start empty.
 */
#include "suite/log_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

#include "host_fixture.h"
#include "platform/datetime.h"
#include "platform/emulated/host.h"
#include "suite/suite_env.h"
#include "utils/datetime.h"
#include "utils/string_list.h"

namespace qb::suite {
namespace {

namespace fs = std::filesystem;

class LogFilesTest : public test::HostFixture {
 protected:
  fs::path HostOf(const std::string& windowsPath) { return platform::ToHostPath(windowsPath); }
  fs::path LogPath(const std::string& name) { return HostOf(GetLogsDir() + "\\" + name); }
  std::string ReadLog(const std::string& name) { return test::ReadFile(LogPath(name)); }
  static utils::TStringList Lines(const std::string& text) {
    utils::TStringList lines;
    lines.SetText(text);
    return lines;
  }
  // "<short date> <long time> - <text>" in the user's locale, stamped now.
  static bool IsStamped(const std::string& line, const std::string& text) {
    // The first separator splits the line, so the text may contain " - " itself, but a stamp that
    // did would be cut short and rejected.
    const auto dash = line.find(" - ");
    if (dash == std::string::npos || line.substr(dash + 3) != text) return false;
    const std::string stamp = line.substr(0, dash);
    platform::TDateTime when = 0;
    // A slash is demanded besides a successful parse, so these tests pass only where the user's
    // short date is written with slashes.
    if (stamp.find('/') == std::string::npos || !utils::TryParseDateTime(stamp, platform::UserFormatSettings(), &when))
      return false;
    // TDateTime counts in days, so the tolerance is just under one day: a wrong date fails, while
    // a time some hours off still passes.
    return std::fabs(platform::Now() - when) < 1.0;
  }
  TMyLogFile& log_ = MyLogFile();
};

TEST_F(LogFilesTest, FileNamesFollowTheKinds) {
  const std::string logs = GetLogsDir();
  struct Case {
    TLogFile kind;
    const char* name;
  } cases[] = {{lfConvertAgent, "ConvertAgent.txt"},     {lfConvertErrors, "ConvertErrors.txt"},
               {lfDocProcessor0, "DocProcessor0.txt"},   {lfDocProcessor4, "DocProcessor4.txt"},
               {lfIndexing, "Indexing.txt"},             {lfProcessorActive, "ProcessorActive.txt"},
               {lfSchedulerActive, "SchedulerActive.txt"}};
  for (const auto& c : cases) EXPECT_EQ(log_.GetFileName(c.kind), logs + "\\" + c.name);
  EXPECT_EQ(logs, GetDataRoot() + "\\Logs");
  EXPECT_TRUE(fs::is_directory(HostOf(logs)));
  // The cast makes a value that has no log file; its stem is empty rather than an error.
  EXPECT_EQ(LogFileStem(static_cast<TLogFile>(16)), "");
}

TEST_F(LogFilesTest, LinesAreAppendedWithATimeStamp) {
  log_.DefaultLogWrite("first");
  log_.DefaultLogWrite("second");
  auto lines = Lines(ReadLog("DefaultLog.txt"));
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_TRUE(IsStamped(lines[0], "first")) << lines[0];
  EXPECT_TRUE(IsStamped(lines[1], "second")) << lines[1];
  // Suite text files end every line with CR LF.
  EXPECT_EQ(ReadLog("DefaultLog.txt").substr(ReadLog("DefaultLog.txt").size() - 2), "\r\n");

  // This writer adds no stamp, only the line end, so the whole file can be compared exactly.
  log_.DocScannerWrite("plain line");
  EXPECT_EQ(ReadLog("DocScanner.txt"), "plain line\r\n");
}

// From 1000 lines on, a write takes one line off the top and puts the new one at the end. So 999
// grows to 1000 and 1000 stays there, but 1500 also stays 1500: a file already over the cap stops
// growing and is not cut back to it.
TEST_F(LogFilesTest, TheCapDropsOneOldLinePerWrite) {
  struct Case {
    int before;
    int after;
  } cases[] = {{0, 1}, {999, 1000}, {1000, 1000}, {1500, 1500}};
  for (const auto& c : cases) {
    const std::string file = log_.GetFileName(lfHooks);
    std::string text;
    for (int i = 0; i < c.before; ++i) text += "old " + std::to_string(i) + "\r\n";
    // The file is filled directly, replacing what the previous case left, so that the line count
    // before the write is exactly c.before.
    test::WriteFile(HostOf(file), text);
    log_.HooksWrite("new");
    auto lines = Lines(ReadLog("Hooks.txt"));
    ASSERT_EQ(lines.Count(), c.after) << c.before;
    EXPECT_TRUE(IsStamped(lines[lines.Count() - 1], "new"));
    if (c.before >= 1000) {
      EXPECT_EQ(lines[0], "old 1") << c.before;  // only the oldest went
    } else if (c.before > 0) {
      EXPECT_EQ(lines[0], "old 0") << c.before;
    }
  }
}

// The word is found in any position and in either case: "disk error on job 3" has it in the
// middle, "ERROR: schedule" at the front. "all fine" lacks it, so three writes leave two lines in
// the error log, in the order they were written.
TEST_F(LogFilesTest, ConverterErrorLinesAreCopiedToTheErrorLog) {
  log_.ConvertAgentWrite("disk error on job 3");
  log_.ConvertSchedulerWrite("ERROR: schedule");
  log_.ConvertAgentExWrite("all fine");
  auto agent = Lines(ReadLog("ConvertAgent.txt"));
  auto errors = Lines(ReadLog("ConvertErrors.txt"));
  ASSERT_EQ(agent.Count(), 1);
  EXPECT_TRUE(IsStamped(agent[0], "disk error on job 3"));
  ASSERT_EQ(errors.Count(), 2);
  EXPECT_TRUE(IsStamped(errors[0], "disk error on job 3"));
  EXPECT_TRUE(IsStamped(errors[1], "ERROR: schedule"));
  EXPECT_EQ(Lines(ReadLog("ConvertAgentEx.txt")).Count(), 1);

  // Only the converter logs feed the error log.
  log_.DefaultLogWrite("an error elsewhere");
  log_.IndexingWrite("Error in the index");
  EXPECT_EQ(Lines(ReadLog("ConvertErrors.txt")).Count(), 2);
  EXPECT_EQ(Lines(ReadLog("DefaultLog.txt")).Count(), 1);
}

TEST_F(LogFilesTest, DocumentProcessorLogs) {
  // DocProcessorWrite replaces the whole file and adds no stamp, while DocProcessorWriteLine
  // appends a stamped line.
  log_.DocProcessorWrite(0, "status text");
  log_.DocProcessorWrite(0, "replaced");
  EXPECT_EQ(ReadLog("DocProcessor0.txt"), "replaced\r\n");
  log_.DocProcessorWriteLine(4, "one");
  log_.DocProcessorWriteLine(4, "two");
  auto lines = Lines(ReadLog("DocProcessor4.txt"));
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_TRUE(IsStamped(lines[1], "two"));

  // Valid ids run from 0 to 4; these two lie just outside either end and must be ignored by all
  // three calls.
  for (int id : {-1, 5}) {
    log_.DocProcessorWrite(id, "x");
    log_.DocProcessorWriteLine(id, "x");
    log_.DocProcessorDelete(id);
  }
  EXPECT_EQ(ReadLog("DocProcessor0.txt"), "replaced\r\n");
  // The folder holds just the logs of processors 0 and 4, so the ids out of range created neither
  // a log nor a "_Last" copy.
  EXPECT_EQ(std::distance(fs::directory_iterator(LogPath("")), fs::directory_iterator()), 2);

  log_.DocProcessorDelete(4);
  EXPECT_FALSE(fs::exists(LogPath("DocProcessor4.txt")));
  EXPECT_EQ(Lines(ReadLog("DocProcessor4_Last.txt")).Count(), 2);
}

TEST_F(LogFilesTest, DeletingKeepsTheLastCopy) {
  // Leaves an earlier "_Last" copy in place, so the second delete has to replace an existing file.
  // One line, "this run", must remain; two would mean the copies were joined.
  log_.WriteTextToFile(log_.GetFileName(lfConvertService), "older run\r\n");
  log_.ConvertServiceDelete();
  log_.ConvertServiceWrite("this run");
  log_.ConvertServiceDelete();
  EXPECT_FALSE(fs::exists(LogPath("ConvertService.txt")));
  auto last = Lines(log_.GetLogFileTextEx(lfConvertService, true));
  ASSERT_EQ(last.Count(), 1);
  EXPECT_TRUE(IsStamped(last[0], "this run"));
  EXPECT_EQ(log_.GetLogFileTextEx(lfConvertService, false), "");

  // Deleting a missing log leaves the older copy alone.
  log_.ConvertServiceDelete();
  EXPECT_EQ(Lines(log_.GetLogFileTextEx(lfConvertService, true)).Count(), 1);
}

// Deleting the agent log also retires the error and scheduler logs, each to its own "_Last" copy.
// The ConvertAgentEx log is not part of that group and stays.
TEST_F(LogFilesTest, DeletingTheAgentLogDeletesItsCompanions) {
  log_.ConvertAgentWrite("an error");  // also fills ConvertErrors.txt
  log_.ConvertSchedulerWrite("tick");
  log_.ConvertAgentExWrite("kept");
  log_.ConvertAgentDelete();
  for (const char* name : {"ConvertAgent", "ConvertErrors", "ConvertScheduler"}) {
    EXPECT_FALSE(fs::exists(LogPath(std::string(name) + ".txt"))) << name;
    EXPECT_TRUE(fs::exists(LogPath(std::string(name) + "_Last.txt"))) << name;
  }
  EXPECT_TRUE(fs::exists(LogPath("ConvertAgentEx.txt")));
  EXPECT_NE(log_.GetLogFileTextEx(lfConvertAgent, true).find("an error"), std::string::npos);
}

// The age comes from the file's last write time, not from its content, which stays empty. With no
// file the answer is -1, which can't be mistaken for an age of 0 seconds.
TEST_F(LogFilesTest, ActivityFilesTellTheWritersAge) {
  EXPECT_EQ(log_.GetProcessorActiveFileSeconds(), -1);
  EXPECT_EQ(log_.GetSchedulerActiveFileSeconds(), -1);

  log_.UpdateProcessorActiveFile();
  log_.UpdateSchedulerActiveFile();
  EXPECT_EQ(ReadLog("ProcessorActive.txt"), "");
  EXPECT_EQ(ReadLog("SchedulerActive.txt"), "");
  // Put the processor's last sign of life ten minutes back.
  fs::last_write_time(LogPath("ProcessorActive.txt"),
                      fs::file_time_type::clock::now() - std::chrono::minutes(10));
  const auto processorAge = log_.GetProcessorActiveFileSeconds();
  // Ten minutes are 600 seconds. The two seconds below allow for rounding of file times, the
  // minute above for a slow run.
  EXPECT_GE(processorAge, 598);
  EXPECT_LE(processorAge, 660);
  EXPECT_LT(log_.GetSchedulerActiveFileSeconds(), 60);

  // Rewriting makes it young again.
  log_.UpdateProcessorActiveFile();
  EXPECT_LT(log_.GetProcessorActiveFileSeconds(), 60);
}

TEST_F(LogFilesTest, ReadingAMissingLogGivesNothing) {
  EXPECT_EQ(log_.GetLogFileText(log_.GetFileName(lfIndexing)), "");
  EXPECT_EQ(log_.GetLogFileTextEx(lfIndexing, true), "");
  log_.IndexingWrite("x");
  EXPECT_NE(log_.GetLogFileTextEx(lfIndexing, false), "");
}

}  // namespace
}  // namespace qb::suite
