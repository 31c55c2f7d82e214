// Convert jobs and the job list: the jobs XML file (defaults, limits, the
// base-folder rule, bad files), data items in file storage, IDs, ordering,
// lookups and the verification with its messages.
#include <gtest/gtest.h>

#include <set>

#include "data/data_utils.h"
#include "organise/convert_jobs.h"
#include "organise_test_host.h"
#include "platform/ui.h"
#include "suite/suite_env.h"
#include "utils/damaged_files.h"
#include "utils/datetime.h"

namespace qb::organise::test {
namespace {

// Exercises the convert job list from loading and saving to verification, with small builders for
// records and destinations. Tests of the XML file first switch file storage off, write or let the
// list write the file, then read it through a second list that stands for another process. The
// verification tests put records straight into a list, run Verify and compare both its result set
// and the captions in the message log. That log and the prepared dialog answers are state outside
// the list, so they are set or cleared before the run they belong to.
class ConvertJobsTest : public OrganiseTest {
 protected:
  static std::string JobsFile() { return suite::GetDataRoot() + "\\MorphantJobs.xml"; }
  static TRecConvertJob Job(const std::string& name, const std::string& source, const std::string& exts) {
    TRecConvertJob r = DefaultConvertJobRecord();
    r.Name = name;
    r.SourceDir = source;
    r.SourceFileExts = exts;
    r.Recurse = false;
    return r;
  }
  static TRecDestination Dest(const std::string& dir, int fileType = 8) {
    TRecDestination d;
    d.MainDir = dir;
    d.FileTypeID = fileType;
    return d;
  }
  static std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (const auto& m : platform::ReadMessageLog()) captions.push_back(m.caption);
    return captions;
  }
};

// The rows pin a match that is tied to the end of a list entry but not to its start: IF passes on
// the tail of TIF, while TIF fails on TIFF. Case and a leading dot make no difference, and an
// empty list takes nothing.
TEST_F(ConvertJobsTest, TypeTestIsATextSearchInTheExtensionList) {
  struct Case {
    const char* type;
    const char* list;
    bool passes;
  };
  for (const Case& c : {Case{"TIF", "PDF,TIF", true}, Case{"TIF", "PDF,TIFF", false}, Case{"IF", "PDF,TIF", true},
                        Case{".pdf", "pdf,tif", true}, Case{"PDF", "", false}, Case{"DOC", "PDF,TIF", false}}) {
    TRecConvertJob r;
    r.SourceFileExts = c.list;
    EXPECT_EQ(JobTypeTest(c.type, r), c.passes) << c.type << " in " << c.list;
  }
}

TEST_F(ConvertJobsTest, JobsFileElementsTheirDefaultsAndLimits) {
  // Without this the list keeps jobs as separate items and leaves the XML file alone, as
  // FileStorageKeepsJobsAsItems shows. It has to come before the first load or save.
  data::SetFileStoreMode(false);
  // Three jobs cover a value below the limit, one above it and one left out. The guillemets in
  // FileNameExp are encoded as UTF-8 twice: C2 AB has become C3 82 C2 AB, and loading must undo
  // one layer and drop the leading bar. The literal is split before DATE because D and A are hex
  // digits and would otherwise be read as part of the \xAB escape.
  PutFile(JobsFile(),
          "<?xml version=\"1.0\"?>\n<ConvertJobs><Version>6</Version>"
          "<ConvertJob><ID>7</ID><Name>Short</Name><SourceDir>C:\\In</SourceDir><Timeout>10</Timeout>"
          "<SourceFileTypes>65</SourceFileTypes><PagesAsDoc>3</PagesAsDoc>"
          "<Schedule><Period>2</Period><StartTime>10:00:00 PM</StartTime><EndTime>6:00:00 AM</EndTime></Schedule>"
          "<Destination><MainDir>C:\\Out</MainDir><FileNameExp>|\xC3\x82\xC2\xAB" "DATE\xC3\x82\xC2\xBB</FileNameExp>"
          "<FileTypeID>8</FileTypeID></Destination></ConvertJob>"
          "<ConvertJob><ID>8</ID><Name>Long</Name><SourceDir>C:\\In2</SourceDir><Timeout>500</Timeout>"
          "<SourceFileExts>TIF</SourceFileExts><EnablePagesAsDoc>True</EnablePagesAsDoc><PagesAsDoc>3</PagesAsDoc>"
          "<Destination><MainDir></MainDir></Destination></ConvertJob>"
          "<ConvertJob><ID>9</ID><Name>Plain</Name><SourceFileExts>PDF</SourceFileExts></ConvertJob>"
          "</ConvertJobs>");
  TConvertJobs jobs;
  jobs.LoadConvertJobs(false);
  ASSERT_EQ(jobs.Count(), 3);
  EXPECT_EQ(jobs.ErrorStr(), "");
  // Names are looked up without regard to case, since the file says Short. The reference points
  // into the job held by the list, so the list must stay alive and unchanged while it is used.
  const TRecConvertJob& shortJob = jobs.GetJobFromName("short")->Data();
  // Timeouts are held between 30 and 300: the 10 in the file is raised to 30, the 500 of the
  // second job is cut to 300, and the third job, which gives none, gets 120.
  EXPECT_EQ(shortJob.Timeout, 30);
  // 65 is 64 + 1. The old-file test below shows 64 alone giving PDF, so the 1 accounts for TIF and
  // TIFF. The mask is then zeroed, which leaves the extension list as the one source of the job's
  // types.
  EXPECT_EQ(shortJob.SourceFileExts, "TIF,TIFF,PDF");  // the old type mask, converted
  EXPECT_EQ(shortJob.SourceFileTypes, 0);
  EXPECT_EQ(shortJob.PagesAsDoc, 0);  // only with EnablePagesAsDoc
  EXPECT_TRUE(shortJob.RedoHiddenText);  // absent: PDF passes the type test
  EXPECT_TRUE(shortJob.Enabled);
  EXPECT_TRUE(shortJob.AutoRotate);
  EXPECT_EQ(shortJob.RemoveBlanksThreshold, 10);
  EXPECT_EQ(shortJob.PDFCompressJPEG, 75);
  EXPECT_EQ(shortJob.ScheduleInterval, 30);
  EXPECT_EQ(shortJob.ScheduleStartDay, 1);
  // The window runs over midnight, from 22:00 to 6:00, so a start later than the end is valid and
  // must not be swapped or rejected.
  EXPECT_DOUBLE_EQ(shortJob.ScheduleStartTime, utils::EncodeTime(22, 0, 0));
  EXPECT_DOUBLE_EQ(shortJob.ScheduleEndTime, utils::EncodeTime(6, 0, 0));
  ASSERT_EQ(shortJob.Destinations.size(), 1u);
  EXPECT_EQ(shortJob.Destinations[0].FileNameExp, "\xC2\xAB" "DATE\xC2\xBB");
  EXPECT_EQ(shortJob.Destinations[0].BaseDir, "");  // neither keeping sub-folders nor in place

  const TRecConvertJob& longJob = jobs.GetJobFromJobID(8)->Data();
  EXPECT_EQ(longJob.Timeout, 300);
  EXPECT_EQ(longJob.PagesAsDoc, 3);
  EXPECT_FALSE(longJob.RedoHiddenText);  // TIF only
  // The empty MainDir is what makes this job convert in place, and its base folder then comes from
  // SourceDir.
  EXPECT_EQ(longJob.Destinations[0].BaseDir, "C:\\In2");  // converts in place
  EXPECT_EQ(jobs.GetJobFromJobID(9)->Data().Timeout, 120);
  // Listed by name.
  EXPECT_EQ(Names(jobs), (std::vector<std::string>{"Long", "Plain", "Short"}));
}

TEST_F(ConvertJobsTest, WrittenJobsFileReadsBackAndOtherProcessesSeeChanges) {
  data::SetFileStoreMode(false);
  TConvertJobs jobs;
  TRecConvertJob r = Job("Invoices", TestPath("C:\\In"), "PDF");
  r.PriorityID = 3;
  r.SchedulePeriod = 3;
  r.ScheduleInterval = 15;
  r.ScheduleStartTime = utils::EncodeTime(18, 0, 0);
  r.ScheduleEndTime = utils::EncodeTime(8, 30, 0);
  r.ScheduleStartDay = 5;
  r.Destinations = {Dest(TestPath("C:\\Out")), Dest(TestPath("C:\\Out2"), 7)};
  // The trailing space and the non-ASCII marks are there to show that writing and reading the XML
  // neither trims nor re-encodes the expression.
  r.Destinations[0].FileNameExp = "\xC2\xAB" "ORIGINAL Name\xC2\xBB ";
  r.Destinations[0].FileNameInc = 2;
  TConvertJob* job = jobs.AddJob(r);
  ASSERT_NE(job, nullptr);
  // ID 1 belongs to the internal job, so ordinary jobs start at 2.
  EXPECT_GE(job->JobID(), 2);
  ASSERT_TRUE(Exists(JobsFile()));
  EXPECT_NE(GetFile(JobsFile()).find("<Version>6</Version>"), std::string::npos);

  TConvertJobs other;  // another process
  other.LoadConvertJobs(true);
  ASSERT_EQ(other.Count(), 1);
  // The expectation starts as a copy of the writer's own record and is then adjusted for the two
  // things loading derives anew, the base folders and PagesAsDoc. A new field that loading changes
  // needs the same treatment here.
  TRecConvertJob expected = job->Data();
  // Keeping sub-folders, the destinations' base folder is the source folder.
  for (TRecDestination& d : expected.Destinations) d.BaseDir = TestPath("C:\\In");
  expected.PagesAsDoc = 0;  // counts only with EnablePagesAsDoc
  const TRecConvertJob read = other.GetJob(0)->Data();
  // The text form comes first because a mismatch in it can be read in the test output; the record
  // comparison after it checks the values themselves.
  EXPECT_EQ(data::DataUtils().RecConvertJobToText(read), data::DataUtils().RecConvertJobToText(expected));
  EXPECT_EQ(read, expected);

  // A change made by the first list reaches the second on its next changed-only load.
  job->Data().PriorityID = 1;
  // The assignment above changes just the first list's memory. This call is what carries it to the
  // file, where the other list can notice it.
  jobs.AddUpdateJob(job, false);
  other.LoadConvertJobs(true);
  EXPECT_EQ(other.GetJob(0)->Data().PriorityID, 1);
  // Deleting writes the file without the job; the other list follows.
  jobs.DeleteJob(0);
  EXPECT_EQ(jobs.Count(), 0);
  other.LoadConvertJobs(true);
  EXPECT_EQ(other.Count(), 0);
}

TEST_F(ConvertJobsTest, BadJobsFilesLeaveTheListAndTheFileAsTheyAre) {
  data::SetFileStoreMode(false);
  TConvertJobs jobs;
  ASSERT_NE(jobs.AddJob(Job("Kept", TestPath("C:\\In"), "PDF")), nullptr);
  const std::string good = GetFile(JobsFile());
  // Four kinds of damage: a file cut in half, elements left open, plain text and an empty file. An
  // empty file thus counts as damaged, not as a list without jobs.
  for (const std::string& bad : {good.substr(0, good.size() / 2), std::string("<ConvertJobs><ConvertJob><Name>x</Name>"),
                                 std::string("not xml at all"), std::string()}) {
    PutFile(JobsFile(), bad);
    TConvertJobs other;
    other.LoadConvertJobs(true);
    EXPECT_EQ(other.Count(), 0) << bad;
    EXPECT_EQ(other.ErrorStr(), "");
    // The list that read the good file keeps its job through every round, while the fresh one
    // above stays empty. Neither may treat the unreadable file as a deletion of all jobs.
    jobs.LoadConvertJobs(true);
    ASSERT_EQ(jobs.Count(), 1);
    EXPECT_EQ(jobs.GetJob(0)->Name(), "Kept");
    EXPECT_EQ(GetFile(JobsFile()), bad);  // nothing overwritten by a read
    // Reported, and no save of a list that never read it replaces it.
    EXPECT_TRUE(utils::IsDamagedFile(JobsFile())) << bad;
    EXPECT_FALSE(other.SaveToXML());
    // Adding a job normally saves the list. Here that save must not go through, or one new job
    // would replace whatever could still be recovered from the file.
    other.AddJob(Job("New", TestPath("C:\\New"), "PDF"));
    EXPECT_EQ(GetFile(JobsFile()), bad);
  }
  PutFile(JobsFile(), good);
  // The damage mark goes away once a load succeeds, and from then on saving works again. Putting
  // the good text back without loading would not show that.
  jobs.LoadConvertJobs(true);
  EXPECT_FALSE(utils::IsDamagedFile(JobsFile()));
  EXPECT_TRUE(jobs.SaveToXML());
}

TEST_F(ConvertJobsTest, OldJobsFileBecomesTheJobsFileWithIDs) {
  data::SetFileStoreMode(false);
  // The old format uses other element names: WatchDirectory becomes the source and CopyDirectory
  // the backup folder. The file type appears under both DocType and FileType, one in each
  // destination, and both must end up in FileTypeID.
  PutFile(suite::GetDataRoot() + "\\ConversionJobs.xml",
          "<ConvertJobs><ConvertJob><Name>Old</Name><WatchDirectory>C:\\Watch</WatchDirectory>"
          "<CopyDirectory>C:\\Copy</CopyDirectory><Enabled>1</Enabled><SourceFileTypes>64</SourceFileTypes>"
          "<Destination><DirectoryPath>C:\\Out</DirectoryPath><FileNameExp>a|b</FileNameExp><DocType>7</DocType>"
          "</Destination><Destination><DirectoryPath>C:\\Out2</DirectoryPath><FileType>8</FileType></Destination>"
          "</ConvertJob></ConvertJobs>");
  TConvertJobs jobs;
  jobs.LoadConvertJobs(false);
  ASSERT_EQ(jobs.Count(), 1);
  const TRecConvertJob& r = jobs.GetJob(0)->Data();
  EXPECT_EQ(r.SourceDir, "C:\\Watch");
  EXPECT_EQ(r.BackupDir, "C:\\Copy");
  EXPECT_EQ(r.SourceFileExts, "PDF");
  // The old file has no ID element, so this one was assigned during the conversion.
  EXPECT_GE(r.JobID, 2);
  ASSERT_EQ(r.Destinations.size(), 2u);
  // The bar is removed wherever it stands in the expression, not just at the front: a|b gives ab.
  EXPECT_EQ(r.Destinations[0].FileNameExp, "ab");
  EXPECT_EQ(r.Destinations[0].FileTypeID, 7);
  EXPECT_EQ(r.Destinations[1].FileTypeID, 8);
  // The converted job is in the new file, so it survives the next start.
  TConvertJobs next;
  next.LoadConvertJobs(false);
  ASSERT_EQ(next.Count(), 1);
  // The same ID in a second list shows that it was stored. Had the old file been converted again,
  // a new ID could have been drawn.
  EXPECT_EQ(next.GetJob(0)->JobID(), r.JobID);
}

TEST_F(ConvertJobsTest, FileStorageKeepsJobsAsItems) {
  // File storage is left on here, so the jobs travel to the second list as items and the XML file
  // must not appear at all.
  TConvertJobs jobs;
  ASSERT_NE(jobs.AddJob(Job("B job", TestPath("C:\\B"), "PDF")), nullptr);
  ASSERT_NE(jobs.AddJob(Job("a job", TestPath("C:\\A"), "PDF")), nullptr);
  EXPECT_EQ(jobs.AddJob(Job("A JOB", TestPath("C:\\C"), "PDF")), nullptr);  // the name is taken
  // A name of blanks is refused like a duplicate, with a null result and the list unchanged, so
  // callers have to check what AddJob returns.
  EXPECT_EQ(jobs.AddJob(Job("  ", TestPath("C:\\C"), "PDF")), nullptr);
  EXPECT_EQ(jobs.Count(), 2);
  EXPECT_FALSE(Exists(JobsFile()));
  TConvertJobs other;
  other.LoadConvertJobs(true);
  ASSERT_EQ(other.Count(), 2);
  EXPECT_EQ(other.GetJobFromName("B JOB")->SourceDir(), TestPath("C:\\B"));
  // Failed lookups don't throw: an unknown name gives index -1, while an unknown ID and an index
  // past the end give null.
  EXPECT_EQ(other.IndexOf("nothing"), -1);
  EXPECT_EQ(other.GetJobFromJobID(12345678), nullptr);
  EXPECT_EQ(other.GetJobNameFromID(other.GetJobFromName("a job")->JobID()), "a job");
  EXPECT_EQ(other.GetJob(5), nullptr);
}

TEST_F(ConvertJobsTest, IDsOrderingAndTexts) {
  data::SetFileStoreMode(false);
  TConvertJobs jobs;
  std::set<int> ids;
  for (const char* name : {"c", "b", "a"}) {
    TRecConvertJob r = Job(name, TestPath("C:\\") + name, "PDF");
    // Names and priorities run in opposite directions, so the two sort orders below can't be
    // mistaken for each other: c gets 'c' - 'a' + 1 = 3, a gets 1.
    r.PriorityID = name[0] - 'a' + 1;  // a Low, b Medium, c High
    TConvertJob* job = jobs.AddJob(r);
    ASSERT_NE(job, nullptr);
    EXPECT_NE(job->JobID(), 1);
    EXPECT_TRUE(ids.insert(job->JobID()).second);
  }
  // New IDs are checked against those already in the list. Many draws are made because a single
  // one would seldom hit a clash.
  for (int i = 0; i < 200; ++i) {
    const int id = jobs.GetUniqueJobID();
    EXPECT_GE(id, 2);
    EXPECT_EQ(ids.count(id), 0u);
  }
  // True sorts by priority with the highest first, false by name.
  jobs.SortJobList(true);
  EXPECT_EQ(Names(jobs), (std::vector<std::string>{"c", "b", "a"}));
  jobs.SortJobList(false);
  EXPECT_EQ(Names(jobs), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(jobs.GetJob(2)->Priority(), "High");
  EXPECT_EQ(jobs.EnabledCount(), 3);

  // This job is never added to the list, so it shows the values of a fresh record: no priority and
  // no original name.
  TConvertJob job(&jobs);
  struct Case {
    int period;
    const char* description;
    const char* longDescription;
  };
  job.Data().ScheduleInterval = 15;
  job.Data().ScheduleStartTime = utils::EncodeTime(8, 0, 0);
  job.Data().ScheduleEndTime = utils::EncodeTime(17, 30, 0);
  job.Data().ScheduleStartDay = 1;
  job.Data().ScheduleEndDay = 5;
  // Each period uses different fields: 1 takes the interval, 2 the two times, and 3 the times with
  // the days, where 1 is Monday and 5 is Friday. An unknown period such as 4 gives empty texts.
  for (const Case& c : {Case{0, "Manual", "Manual"}, Case{1, "Scheduled - Every 15 Minutes", "Every 15 minutes"},
                        Case{2, "Scheduled - Daily", "Every day from 8:00:00 AM to 5:30:00 PM"},
                        Case{3, "Scheduled - Weekly", "Every week from 8:00:00 AM Monday to 5:30:00 PM Friday"},
                        Case{4, "", ""}}) {
    job.Data().SchedulePeriod = c.period;
    EXPECT_EQ(job.Description(), c.description);
    EXPECT_EQ(job.LongDescription(), c.longDescription);
  }
  EXPECT_EQ(job.Priority(), "None");
  EXPECT_EQ(job.OriginalName(), "");
}

TEST_F(ConvertJobsTest, DefaultAndInternalJobs) {
  data::SetFileStoreMode(false);
  TConvertJobs jobs;
  jobs.AddDefaultConvertJob();
  ASSERT_EQ(jobs.Count(), 1);
  const TRecConvertJob& r = jobs.GetJob(0)->Data();
  EXPECT_EQ(r.Name, "Default Job");
  EXPECT_EQ(r.SourceDir, suite::GetMyJobsDir() + "\\Inputs");
  ASSERT_EQ(r.Destinations.size(), 1u);
  EXPECT_EQ(r.Destinations[0].MainDir, suite::GetMyJobsDir() + "\\Outputs");
  EXPECT_EQ(r.SourceFileExts, "PDF,TIF,TIFF");
  EXPECT_TRUE(Exists(JobsFile()));

  // Taken while the file holds the default job, to prove later that the internal job never reached
  // it.
  const std::string before = GetFile(JobsFile());
  // The internal job replaces the list's contents instead of joining them, which is why the count
  // stays at 1.
  jobs.AddQuillboxConvertJob();
  ASSERT_EQ(jobs.Count(), 1);
  EXPECT_EQ(jobs.GetJob(0)->Name(), "#DEFAULT#");
  EXPECT_EQ(jobs.GetJob(0)->JobID(), 1);
  EXPECT_TRUE(jobs.GetJob(0)->Data().SkipBackup);
  // With the internal job the list neither writes nor reads the jobs file.
  EXPECT_TRUE(jobs.SaveToXML());
  jobs.LoadConvertJobs(false);
  EXPECT_EQ(jobs.Count(), 1);
  EXPECT_EQ(GetFile(JobsFile()), before);
}

TEST_F(ConvertJobsTest, VerificationOfEachJob) {
  qb::test::SetEnv("QB_MSGBOX_ANSWERS", "ok,ok,ok,ok,ok,ok,ok,ok,ok,ok");
  MakeDir(TestPath("C:\\In"));
  MakeDir(TestPath("C:\\Out"));
  MakeDir(TestPath("C:\\In\\Bak"));
  struct Case {
    const char* what;
    std::function<void(TRecConvertJob&)> change;
    const char* caption;  // nullptr: passes
  };
  // Each row changes a record that would otherwise pass, and the first row proves that it does.
  // The skipped backup uses the same missing folder as the failing row, so SkipBackup alone makes
  // the difference.
  const Case cases[] = {
      {"good", [](TRecConvertJob&) {}, nullptr},
      {"no name", [](TRecConvertJob& r) { r.Name = " "; }, "Invalid Job Name"},
      {"no source", [](TRecConvertJob& r) { r.SourceDir = ""; }, "Invalid Source Folder"},
      {"system drive", [](TRecConvertJob& r) { r.SourceDir = TestPath("C:\\"); }, "Source Folder Not Allowed"},
      {"windows folder", [](TRecConvertJob& r) { r.SourceDir = TestPath("C:\\Windows\\Temp"); }, "Source Folder Not Allowed"},
      {"no types", [](TRecConvertJob& r) { r.SourceFileExts = ""; }, "Invalid Soure File Selection"},
      {"missing backup", [](TRecConvertJob& r) { r.BackupDir = TestPath("C:\\Nowhere"); }, "Invalid Backup Folder"},
      {"backup is source", [](TRecConvertJob& r) { r.BackupDir = TestPath("C:\\In"); }, "Invalid Backup Folder"},
      {"backup below source",
       [](TRecConvertJob& r) {
         // Job() turns Recurse off, so this row switches it on to bring the backup folder within
         // the reach of the source.
         r.BackupDir = TestPath("C:\\In\\Bak");
         r.Recurse = true;
       },
       "Invalid Backup Folder"},
      {"skipped backup", [](TRecConvertJob& r) { r.BackupDir = TestPath("C:\\Nowhere"), r.SkipBackup = true; }, nullptr},
      {"no destination", [](TRecConvertJob& r) { r.Destinations.clear(); }, "No Output Destinations"},
      {"batch without folder",
       [](TRecConvertJob& r) {
         // The destinations are cleared as well, yet the batch folder is what gets reported: with
         // UseBatchDir on, the missing batch folder takes the place of the complaint about
         // destinations.
         r.UseBatchDir = true;
         r.Destinations.clear();
       },
       "Invalid Batch Folder"},
      {"in place image-only",
       [](TRecConvertJob& r) { r.Destinations = {Dest(TestPath("C:\\In"), 7)}; }, "Error"},
  };
  for (const Case& c : cases) {
    TConvertJobs jobs;
    TRecConvertJob r = Job("Job", TestPath("C:\\In"), "PDF");
    r.Destinations = {Dest(TestPath("C:\\Out"))};
    c.change(r);
    auto job = std::make_unique<TConvertJob>(r, &jobs);
    // Put in as an item, not through AddJob, which refuses a blank name and would keep that row
    // from reaching the verification.
    jobs.AddUpdateItem(std::unique_ptr<data::TDataItem>(std::move(job)));
    platform::ClearMessageLog();
    bool warnings = true;
    const TVerifyResults result = jobs.Verify(false, false, false, warnings, false);
    if (c.caption == nullptr) {
      EXPECT_TRUE(result.empty()) << c.what;
      EXPECT_TRUE(Captions().empty()) << c.what;
    } else {
      EXPECT_EQ(result, TVerifyResults{vrError}) << c.what;
      // Comparing the whole caption list also proves that one fault gives one message, with no
      // follow-up from later checks.
      EXPECT_EQ(Captions(), std::vector<std::string>{c.caption}) << c.what;
    }
    // Silent: no message; the in-place check is left out.
    platform::ClearMessageLog();
    const TVerifyResults silent = jobs.Verify(true, false, false, warnings, false);
    EXPECT_TRUE(Captions().empty()) << c.what;
    if (std::string(c.what) == "in place image-only") {
      EXPECT_TRUE(silent.empty());
    }
  }
}

TEST_F(ConvertJobsTest, VerificationAsksToCreateAMissingFolder) {
  TConvertJobs jobs;
  TRecConvertJob r = Job("Job", TestPath("C:\\New\\In"), "PDF");
  r.Destinations = {Dest(TestPath("C:\\Out"))};
  // The destination exists, so the source is the one folder left to ask about.
  MakeDir(TestPath("C:\\Out"));
  jobs.AddUpdateItem(std::unique_ptr<data::TDataItem>(std::make_unique<TConvertJob>(r, &jobs)));
  bool warnings = true;
  EXPECT_EQ(jobs.Verify(true, false, false, warnings, false), TVerifyResults{vrError});  // silently fails
  // The refusal has to be tried before the consent: after a yes the folder exists and there is
  // nothing more to ask.
  qb::test::SetEnv("QB_MSGBOX_ANSWERS", "no");
  EXPECT_EQ(jobs.Verify(false, false, false, warnings, false), TVerifyResults{vrError});
  EXPECT_FALSE(Exists(TestPath("C:\\New\\In")));
  qb::test::SetEnv("QB_MSGBOX_ANSWERS", "yes");
  EXPECT_TRUE(jobs.Verify(false, false, false, warnings, false).empty());
  EXPECT_TRUE(Exists(TestPath("C:\\New\\In")));
  const auto log = platform::ReadMessageLog();
  ASSERT_FALSE(log.empty());
  // The log was not cleared between the runs, so the last entry is the question answered with yes.
  EXPECT_EQ(log.back().caption, "Source Folder Does Not Exist");
  EXPECT_EQ(log.back().text, TestPath("C:\\New\\In") + " does not exist.  Would you like to create it?");
}

TEST_F(ConvertJobsTest, VerificationOfPairs) {
  // With every folder in place the single-job checks have nothing to report, and what remains
  // comes from comparing the two jobs.
  for (const std::string& dir : {TestPath("C:\\A"), TestPath("C:\\A\\Sub"), TestPath("C:\\B"), TestPath("C:\\Out")}) MakeDir(dir);
  struct Case {
    const char* what;
    TRecConvertJob a, b;
    TVerifyResults expected;
    std::vector<std::string> captions;
  };
  // Takes the record by value, so a row can alter its own copy and still be written as one
  // expression.
  auto with = [](TRecConvertJob r, auto change) {
    change(r);
    return r;
  };
  auto out = [&](TRecConvertJob r) {
    r.Destinations = {Dest(TestPath("C:\\Out"))};
    return r;
  };
  // Sharing a source is an error when the types overlap. Nested sources, or output landing in the
  // other's source, give a warning, the latter just when the other job takes that type: type 8
  // counts as PDF, so a TIF job is not affected. Disabled jobs are left out of the comparison.
  const Case cases[] = {
      {"same folder, shared type", out(Job("one", TestPath("C:\\A"), "PDF")), out(Job("two", TestPath("C:\\A"), "PDF,TIF")), {vrError},
       {"Error"}},
      {"same folder, other types", out(Job("one", TestPath("C:\\A"), "PDF")), out(Job("two", TestPath("C:\\A"), "TIF")), {}, {}},
      {"nested sources", with(out(Job("one", TestPath("C:\\A"), "PDF")), [](TRecConvertJob& r) { r.Recurse = true; }),
       out(Job("two", TestPath("C:\\A\\Sub"), "PDF")), {vrConflictWarning}, {"Warning"}},
      {"output into the other's source", out(Job("one", TestPath("C:\\A"), "PDF")),
       with(Job("two", TestPath("C:\\B"), "TIF"), [](TRecConvertJob& r) { r.Destinations = {Dest(TestPath("C:\\A"), 8)}; }),
       {vrConflictWarning}, {"Warning"}},
      {"output of a type the other does not take", out(Job("one", TestPath("C:\\A"), "TIF")),
       with(Job("two", TestPath("C:\\B"), "PDF"), [](TRecConvertJob& r) { r.Destinations = {Dest(TestPath("C:\\A"), 8)}; }), {}, {}},
      {"disabled", out(Job("one", TestPath("C:\\A"), "PDF")),
       with(out(Job("two", TestPath("C:\\A"), "PDF")), [](TRecConvertJob& r) { r.Enabled = false; }), {}, {}},
  };
  qb::test::SetEnv("QB_MSGBOX_ANSWERS", "ok,ok,ok,ok,ok,ok,ok,ok,ok,ok,ok,ok,ok,ok,ok,ok,ok,ok,ok,ok");
  for (const Case& c : cases) {
    TConvertJobs jobs;
    for (const TRecConvertJob& r : {c.a, c.b})
      jobs.AddUpdateItem(std::unique_ptr<data::TDataItem>(std::make_unique<TConvertJob>(r, &jobs)));
    platform::ClearMessageLog();
    bool warnings = true;
    EXPECT_EQ(jobs.Verify(false, false, false, warnings, false), c.expected) << c.what;
    EXPECT_EQ(Captions(), c.captions) << c.what;
    // Silent: the same result, and only an error shows when asked to.
    platform::ClearMessageLog();
    EXPECT_EQ(jobs.Verify(true, false, true, warnings, false), c.expected) << c.what;
    // The third argument lets errors through in silent mode. The count is 1 for the row expecting
    // vrError and 0 for the others, so warnings stay hidden.
    EXPECT_EQ(Captions().size(), c.expected.count(vrError)) << c.what;
  }
}

TEST_F(ConvertJobsTest, SourceAndDestinationWarningsShowOnlyWhileWarningsAreOn) {
  for (const std::string& dir : {TestPath("C:\\A"), TestPath("C:\\B"), TestPath("C:\\C")}) MakeDir(dir);
  TConvertJobs jobs;
  // Both B and C put PDFs into A's source folder: two warnings of that kind.
  TRecConvertJob a = Job("a", TestPath("C:\\A"), "PDF");
  // Job a writes type 3 into b's source, which takes TIF. That adds no warning, so the two
  // expected below come from b and c alone.
  a.Destinations = {Dest(TestPath("C:\\B"), 3)};
  TRecConvertJob b = Job("b", TestPath("C:\\B"), "TIF");
  b.Destinations = {Dest(TestPath("C:\\A"))};
  TRecConvertJob c = Job("c", TestPath("C:\\C"), "TIF");
  c.Destinations = {Dest(TestPath("C:\\A"))};
  for (const TRecConvertJob& r : {a, b, c})
    jobs.AddUpdateItem(std::unique_ptr<data::TDataItem>(std::make_unique<TConvertJob>(r, &jobs)));
  qb::test::SetEnv("QB_MSGBOX_ANSWERS", "ok,ok,ok");
  platform::ClearMessageLog();
  bool warnings = true;
  // The result is a set of kinds, not a list of findings: two warnings give one vrConflictWarning,
  // and the captions are what tells them apart.
  EXPECT_EQ(jobs.Verify(false, false, false, warnings, true), TVerifyResults{vrConflictWarning});
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Warning", "Warning"}));
  // Not shown when the caller has them off, still reported.
  platform::ClearMessageLog();
  warnings = false;
  EXPECT_EQ(jobs.Verify(false, false, false, warnings, true), TVerifyResults{vrConflictWarning});
  EXPECT_TRUE(Captions().empty());
}

}  // namespace
}  // namespace qb::organise::test
