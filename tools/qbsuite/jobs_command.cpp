// qbsuite jobs [--json]: the converter's watched-folder jobs with their
// source, types, schedule and queue.
// qbsuite jobs add NAME SOURCE [--types EXTS] [--dest DIR]... [--batch DIR] [--backup DIR] [--priority N]
//                  [--no-recurse] [--every MINUTES]
// qbsuite jobs delete NAME | verify [--json] | collect ID [--limit N] | next [--single-thread] [--json]
// qbsuite jobs due [--minutes N] [--json]
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "command.h"
#include "damage_report.h"
#include "data/data_core.h"
#include "data/write_failures.h"
#include "item_kinds.h"
#include "long_work.h"
#include "organise/convert_jobs.h"
#include "platform/datetime.h"
#include "suite/my_file.h"
#include "suite/suite_env.h"
#include "utils/convert.h"
#include "utils/datetime.h"
#include "utils/damaged_files.h"
#include "utils/files.h"
#include "utils/string_list.h"
#include "utils/strings.h"

namespace qbsuite {
namespace {

using qb::organise::ConvertJobs;
using qb::organise::TConvertJob;
using qb::organise::TConvertJobs;

// Run takes --json, picks the action from the first argument and hands the rest to one function
// per action; with no action it lists the jobs. Each action works on the shared job list that
// LoadedJobs reloads. Those that write follow a fixed order: empty the pending write failure, make
// the change, then ask for a failure again, because the change itself does not report one.
// Callbacks set on the shared jobs refer to locals and are cleared after use.
constexpr char kName[] = "jobs";
constexpr char kUsage[] =
    "usage: qbsuite jobs [--json] | add NAME SOURCE [options] | delete NAME | verify | collect ID [--limit N] | "
    "next [--single-thread] | due [--minutes N]";

// Reloads the jobs at each call, so an action starts from what is stored now. The actions check
// their arguments before calling this, so a usage error touches no data.
TConvertJobs& LoadedJobs() {
  StartSuiteData();
  TConvertJobs& jobs = ConvertJobs();
  jobs.LoadConvertJobs(false);
  return jobs;
}

// A job by its ID or its name.
TConvertJob* FindJob(TConvertJobs& jobs, const std::string& AIDOrName) {
  // A positive number is tried as an ID first and then as a name, so a job named "12" is still
  // found when no job has the ID 12.
  if (const auto id = qb::utils::TryStrToInt(AIDOrName); id && *id > 0)
    if (TConvertJob* job = jobs.GetJobFromJobID(*id)) return job;
  return jobs.GetJobFromName(AIDOrName);
}

// Reads the whole queue file and counts its lines, so listing the jobs costs one such read for
// each job.
int QueueLength(const TConvertJob& job) {
  qb::utils::TStringList lines;
  lines.SetText(qb::suite::TMyFile().LoadText(job.GetPathQueueList()));
  return lines.Count();
}

nlohmann::ordered_json JobJson(const TConvertJob& job) {
  const auto& r = job.Data();
  nlohmann::ordered_json item;
  item["Name"] = job.Name();
  item["JobID"] = r.JobID;
  item["Enabled"] = r.Enabled;
  item["Priority"] = job.Priority();
  // In batch mode the job takes its input from the batch folder, so that is shown as the source,
  // and Batch tells which of the two it is.
  item["Source"] = r.UseBatchDir ? r.BatchDir : r.SourceDir;
  item["Batch"] = r.UseBatchDir;
  item["Types"] = r.SourceFileExts;
  item["Schedule"] = job.LongDescription();
  item["Queue"] = QueueLength(job);
  nlohmann::ordered_json dests = nlohmann::ordered_json::array();
  for (const auto& d : r.Destinations) dests.push_back(d.MainDir);
  item["Destinations"] = dests;
  return item;
}

int List(bool json) {
  TConvertJobs& jobs = LoadedJobs();
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int i = 0; i < jobs.Count(); ++i) {
    const TConvertJob& job = *jobs.GetJob(i);
    if (json) {
      list.push_back(JobJson(job));
      continue;
    }
    std::printf("%d  %s  %s  %s  %s  %s  queue: %d\n", job.JobID(), job.Name().c_str(),
                job.Enabled() ? "enabled" : "disabled", job.Priority().c_str(),
                (job.Data().UseBatchDir ? "batch " + job.Data().BatchDir : job.SourceDir()).c_str(),
                job.LongDescription().c_str(), QueueLength(job));
  }
  // The replace handler puts a substitute character where a text is not valid UTF-8. The default
  // handler would throw and the list would be lost.
  if (json) std::printf("%s\n", list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  return kOk;
}

// Builds the record from the defaults, so an option that is not given keeps its default value.
// Args is a copy because each option found is taken out of it; what remains at the end must be
// exactly NAME and SOURCE.
int Add(Args args) {
  qb::organise::TRecConvertJob r = qb::organise::DefaultConvertJobRecord();
  std::string value;
  bool missing = false;
  // Each call clears its own flag; any option without its value is bad usage.
  auto option = [&](const char* name) {
    bool m = false;
    const bool given = TakeOption(args, name, value, m);
    missing = missing || m;
    return given;
  };
  if (option("--types")) r.SourceFileExts = value;
  if (option("--batch")) {
    r.UseBatchDir = true;
    r.BatchDir = value;
  }
  if (option("--backup")) r.BackupDir = value;
  if (option("--priority")) {
    const auto priority = qb::utils::TryStrToInt(value);
    // Both ends are allowed, so 0 and 3 pass while 4 or a text that is not a number is refused.
    if (!priority || *priority < 0 || *priority > 3) return UsageError(kName, "--priority takes 0 to 3");
    r.PriorityID = *priority;
  }
  if (option("--every")) {
    const auto minutes = qb::utils::TryStrToInt(value);
    if (!minutes || *minutes < 1) return UsageError(kName, "--every takes a number of minutes");
    // Period and interval belong together: --every 15 sets the period to 1 and the interval to 15.
    r.SchedulePeriod = 1;
    r.ScheduleInterval = *minutes;
  }
  if (TakeFlag(args, "--no-recurse")) r.Recurse = false;
  // Each call takes one occurrence, so the loop runs until none is left: two --dest options give
  // two destinations.
  while (option("--dest")) {
    qb::organise::TRecDestination d;
    d.MainDir = value;
    d.FileTypeID = 8;
    r.Destinations.push_back(d);
  }
  // Tested once after all options have been taken, so that a value missing from any of them,
  // --dest included, is caught here.
  if (missing) return UsageError(kName, "an option is missing its value");
  if (const std::string bad = UnknownOption(args); !bad.empty()) return UsageError(kName, "unknown option " + bad);
  if (args.size() != 2 || qb::utils::Trim(args[0]).empty())
    return UsageError(kName, "usage: qbsuite jobs add NAME SOURCE [--types EXTS] [--dest DIR]... [--batch DIR] "
                             "[--backup DIR] [--priority N] [--no-recurse] [--every MINUTES]");
  // Refused before anything is written: the jobs file would keep a name or
  // folder that later commands cannot find again.
  std::string problem = TextProblem("the job's name", args[0], kNameLimit);
  // Each check runs only while problem is empty, so the first problem found is the one reported.
  // Folders are held to kPathLimit, the name and the file types to kNameLimit.
  if (problem.empty()) problem = TextProblem("the source folder", args[1], kPathLimit);
  if (problem.empty()) problem = TextProblem("the file types", r.SourceFileExts, kNameLimit);
  if (problem.empty()) problem = TextProblem("the batch folder", r.BatchDir, kPathLimit);
  if (problem.empty()) problem = TextProblem("the backup folder", r.BackupDir, kPathLimit);
  for (const auto& d : r.Destinations)
    if (problem.empty()) problem = TextProblem("a destination folder", d.MainDir, kPathLimit);
  if (!problem.empty()) return UsageError(kName, problem);
  r.Name = args[0];
  r.SourceDir = args[1];
  TConvertJobs& jobs = LoadedJobs();
  // Nothing is written beside a store that could not be read whole.
  if (AnyDamagedFile()) return Failed(kName, "nothing stored: the jobs are damaged (qbsuite check --repair keeps what reads)");
  qb::data::TakeWriteFailure();  // what loading could not write is not this add's
  TConvertJob* job = jobs.AddJob(r);
  // Asked before the null test, so that a missing job is put down to a name already in use only
  // when no write failed.
  if (const auto failure = qb::data::TakeWriteFailure())
    return Failed(kName, "could not store the job " + args[0] + ": " + failure->Message());
  if (job == nullptr) return Failed(kName, "a job named " + args[0] + " exists already");
  // The new job's ID is the whole output, and jobs collect accepts it as its argument.
  std::printf("%d\n", job->JobID());
  return kOk;
}

int Delete(const Args& args) {
  if (args.size() != 1) return UsageError(kName, "usage: qbsuite jobs delete NAME");
  TConvertJobs& jobs = LoadedJobs();
  // Only a name is accepted here, not an ID as in Collect.
  const int index = jobs.IndexOf(args[0]);
  if (index < 0) return Failed(kName, "no job named " + args[0]);
  // Drops a failure left over from loading, so that one found after DeleteJob belongs to the
  // delete.
  qb::data::TakeWriteFailure();
  jobs.DeleteJob(index);
  if (const auto failure = qb::data::TakeWriteFailure())
    return Failed(kName, "could not delete the job " + args[0] + ": " + failure->Message());
  // Deleting reports nothing itself: read the jobs back from where they are kept.
  if (qb::data::FileStoreMode())
    jobs.LoadConvertJobs(false);
  else
    jobs.LoadFromXML(false);
  // The list now holds what the store holds, so a name that is still found means that the job was
  // not removed.
  if (jobs.IndexOf(args[0]) >= 0) return Failed(kName, "could not delete the job " + args[0]);
  return kOk;
}

int Verify(bool json) {
  TConvertJobs& jobs = LoadedJobs();
  nlohmann::ordered_json messages = nlohmann::ordered_json::array();
  // Printed instead of shown; a missing folder is reported, not created.
  jobs.OnVerifyMessage = [&](const std::string& text, const std::string& caption, bool yesNo) {
    messages.push_back({{"Caption", caption}, {"Text", text}});
    return yesNo ? 7 : 1;
  };
  bool warnings = true;
  const auto result = jobs.Verify(false, false, true, warnings, false);
  // The callback writes to the local messages, while jobs is shared and lives on, so it must not
  // stay set after Verify.
  jobs.OnVerifyMessage = nullptr;
  // An error outweighs everything else, an empty result means passed, and whatever remains counts
  // as warnings. Only errors make the command fail.
  const char* verdict = result.count(qb::organise::vrError) ? "errors"
                        : result.empty()                     ? "passed"
                                                             : "warnings";
  if (json) {
    nlohmann::ordered_json out;
    out["Result"] = verdict;
    out["Messages"] = messages;
    PrintRecord(out, true);
  } else {
    for (const auto& m : messages)
      std::printf("%s: %s\n", m["Caption"].get<std::string>().c_str(), m["Text"].get<std::string>().c_str());
    std::printf("%s\n", verdict);
  }
  return result.count(qb::organise::vrError) ? kFailed : kOk;
}

int Collect(Args args) {
  std::string limitText;
  bool missing = false;
  // Without --limit one call queues at most a million files.
  int limit = 1000000;
  if (TakeOption(args, "--limit", limitText, missing)) {
    const auto n = qb::utils::TryStrToInt(limitText);
    if (!n || *n < 1) return UsageError(kName, "--limit takes a positive number");
    limit = *n;
  }
  if (missing) return UsageError(kName, "--limit needs a number");
  if (args.size() != 1) return UsageError(kName, "usage: qbsuite jobs collect ID [--limit N]");
  TConvertJobs& jobs = LoadedJobs();
  TConvertJob* job = FindJob(jobs, args[0]);
  if (job == nullptr) return Failed(kName, "no job " + args[0]);
  TLongWork work(kName, false);
  // The walk reports each entry it looks at; a stop ends the walk, and what
  // it found is queued whole (a later collection skips queued files).
  job->OnCheckCancelEx = [&](int AItems, int, int, int, int, const std::string&, bool& ACancel) {
    // Only the number of entries looked at is passed on. The total is given as 0, since the size
    // of the walk is not known here.
    qb::utils::ReportProgress("Looking through the job's folder", AItems, 0);
    if (work.StopRequested()) ACancel = true;
  };
  qb::data::TakeWriteFailure();
  const int added = job->AddFilesToQueue(nullptr, limit, false, true);
  // The callback refers to the local work object, so it is removed before that goes out of scope.
  job->OnCheckCancelEx = nullptr;
  work.Line().Clear();
  // Tested before the stop request, because the message for a stop says that the files found were
  // queued, which a failed write would make untrue.
  if (const auto failure = qb::data::TakeWriteFailure())
    return Failed(kName, "could not queue the files: " + failure->Message());
  if (work.StopRequested())
    return work.Stopped(std::to_string(added) + " file(s) found so far were queued; run it again for the rest");
  std::printf("%d\n", added);
  return kOk;
}

// Why each queued input was held back, one line each, by the rules a
// converter applies when it takes the next input.
void ExplainWaiting(TConvertJobs& jobs, bool singleThread) {
  // Goes through the queues without taking anything from them and prints to standard output, one
  // tab-separated line for each input.
  for (int i = 0; i < jobs.Count(); ++i) {
    TConvertJob* job = jobs.GetJob(i);
    if (job == nullptr) continue;
    std::string text;
    // A damaged queue is named once the command ends, not explained as empty.
    if (!qb::utils::LoadCheckedTextFile(job->GetPathQueueList(), text)) continue;
    qb::utils::TStringList lines;
    lines.SetText(text);
    for (const std::string& line : lines.Strings()) {
      // A queue line starts with the path, and a "|" ends it when more follows: "a.pdf|5" gives
      // "a.pdf". Without a "|" the whole line is kept.
      const std::string path = line.substr(0, line.find('|'));
      if (qb::utils::Trim(path).empty()) continue;
      std::string why;
      const std::int64_t age = qb::utils::GetFileAgeSeconds(path);
      // The first rule that applies is the one given, so an open file of a disabled job is put
      // down to the job. Outside batch mode an age of 30 seconds still waits and 31 passes. A
      // negative age must be caught before the age rule, which it would also satisfy.
      if (!job->Enabled()) why = "the job is disabled";
      else if (age < 0) why = "the file is gone (dropped at the next take)";
      else if (!job->InBatchMode() && age <= 30)
        why = "it is " + std::to_string(age) + " s old; a watched folder's files wait until they are 30 s old";
      else if (qb::utils::IsFileInUse(path)) why = "another program has it open";
      else if (singleThread && !qb::suite::IsPDFFile(path) && !qb::suite::IsImageFile(path))
        why = "a single-thread converter takes only PDF and image files";
      else why = "ready";
      std::printf("%s\t%s\twaits: %s\n", path.c_str(), job->Name().c_str(), why.c_str());
    }
  }
}

// This takes an input and does not merely look: what it prints has left the queue, so a second
// call moves on to another input.
int Next(Args args, bool json) {
  const bool singleThread = TakeFlag(args, "--single-thread");
  if (!args.empty()) return UsageError(kName, "usage: qbsuite jobs next [--single-thread] [--json]");
  TConvertJobs& jobs = LoadedJobs();
  int count = 0;
  bool modified = false;
  // Emptied first, so that a failure found after GetNextInput comes from the take and not from
  // loading the jobs.
  qb::data::TakeWriteFailure();
  // GetNextInput also sets count, which is printed as the number left after a take, or as the
  // number queued when nothing is ready. An empty Path means that there is no input.
  const qb::data::TRecInput input = jobs.GetNextInput(singleThread, count, modified);
  // A take a queue could not keep is no take: that input stays queued. One
  // that was kept (of another job) is this command's input all the same.
  const auto failure = qb::data::TakeWriteFailure();
  if (input.Path.empty() && failure) return Failed(kName, "could not take the next input: " + failure->Message());
  if (input.Path.empty()) {
    // For a person, each queued input with the rule that holds it back.
    if (!json) ExplainWaiting(jobs, singleThread);
    return Failed(kName, "no input is waiting (" + std::to_string(count) + " queued, not ready)");
  }
  if (json) {
    nlohmann::ordered_json out;
    out["Path"] = input.Path;
    out["JobID"] = input.JobID;
    out["Job"] = input.JobName;
    out["Priority"] = input.PriorityID;
    out["SizeKB"] = input.Size;
    out["OptionsFile"] = input.OptionsFile;
    out["Left"] = count;
    PrintRecord(out, true);
  } else {
    std::printf("%s\t%s\n", input.Path.c_str(), input.JobName.c_str());
  }
  return kOk;
}

int Due(Args args, bool json) {
  std::string minutesText;
  bool missing = false;
  // By default the minutes of the day so far, as a scheduler started at midnight counts them.
  const qb::platform::TDateTime now = qb::platform::Now();
  // Counted from midnight of the current day: at 01:30 this gives 90. The --minutes option
  // replaces it.
  int minutes = static_cast<int>(qb::utils::MinutesBetween(qb::utils::DateOf(now), now));
  if (TakeOption(args, "--minutes", minutesText, missing)) {
    const auto n = qb::utils::TryStrToInt(minutesText);
    if (!n || *n < 0) return UsageError(kName, "--minutes takes a number");
    minutes = *n;
  }
  if (missing || !args.empty()) return UsageError(kName, "usage: qbsuite jobs due [--minutes N] [--json]");
  TConvertJobs& jobs = LoadedJobs();
  jobs.LoadLastRangeIDList();
  nlohmann::ordered_json due = nlohmann::ordered_json::array();
  for (int i = 0; i < jobs.Count(); ++i) {
    TConvertJob& job = *jobs.GetJob(i);
    if (!job.Enabled()) continue;
    // The range last run is handed to CanRunScheduler and the value is put back whether or not the
    // job is due, so the saved list covers every enabled job. Disabled jobs are skipped before
    // this and keep their entry.
    int range = jobs.GetLastRangeID(job.JobID());
    const bool runs = job.CanRunScheduler(minutes, range);
    jobs.SetLastRangeID(job.JobID(), range);
    if (!runs) continue;
    if (json)
      due.push_back({{"Name", job.Name()}, {"JobID", job.JobID()}, {"Schedule", job.LongDescription()}});
    else
      std::printf("%d  %s  %s\n", job.JobID(), job.Name().c_str(), job.LongDescription().c_str());
  }
  qb::data::TakeWriteFailure();
  // The answer is used up by asking: once the ranges are saved, a later call does not report the
  // same range as due again.
  jobs.SaveLastRangeIDList();
  // Not kept, the same ranges would be due again.
  if (const auto failure = qb::data::TakeWriteFailure())
    return Failed(kName, "could not keep the ranges run: " + failure->Message());
  // JSON is printed only after the ranges were saved, so a failed save leaves no JSON output. The
  // plain lines have been printed by then.
  if (json) std::printf("%s\n", due.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  return kOk;
}

int Run(const Args& given) {
  Args args = given;
  // Taken before the action is read, so --json may stand before or after it.
  const bool json = TakeFlag(args, "--json");
  if (args.empty()) {
    if (const std::string bad = UnknownOption(args); !bad.empty()) return UsageError(kName, "unknown option " + bad);
    return List(json);
  }
  // Copied because the erase moves the other arguments down, and a reference to the first would
  // then name a different one.
  const std::string action = args[0];
  args.erase(args.begin());
  // Add, Delete and Collect are not told about json; on success they print a bare number or
  // nothing.
  if (action == "add") return Add(args);
  if (action == "delete") return Delete(args);
  // Verify takes no arguments of its own, so left-over ones are refused here, before the jobs are
  // loaded.
  if (action == "verify") return args.empty() ? Verify(json) : UsageError(kName, "usage: qbsuite jobs verify [--json]");
  if (action == "collect") return Collect(args);
  if (action == "next") return Next(args, json);
  if (action == "due") return Due(args, json);
  return UsageError(kName, kUsage);
}

// Describes the actions and their options for the command line help. Run and the actions take the
// options apart themselves, so one added here needs a matching TakeOption or TakeFlag there.
void Define(CLI::App& c) {
  using namespace qb::cli;
  Flag(c, "--json", "one JSON object per job");
  CLI::App& add = Action(c, "add", "create a convert job");
  Arg(add, "NAME", "the job's name");
  Arg(add, "SOURCE", "the folder it takes input from");
  Value(add, "--types", "EXTS", "file types it takes, comma-separated (PDF,TIF)");
  // Only --dest gets the extra true, in line with the loop in Add that accepts it more than once.
  Value(add, "--dest", "DIR", "a destination folder", true);
  Value(add, "--batch", "DIR", "the batch folder");
  Value(add, "--backup", "DIR", "where inputs are kept after conversion");
  Value(add, "--priority", "0-3", "the job's priority");
  Value(add, "--every", "MIN", "run every MIN minutes");
  Flag(add, "--no-recurse", "only the source folder itself, not its sub-folders");
  Example(add, "qbsuite jobs add Scans 'C:\\Scans' --types PDF,TIF --dest 'C:\\Letters'");
  CLI::App& del = Action(c, "delete", "delete a job");
  Arg(del, "NAME", "the job");
  Example(del, "qbsuite jobs delete Scans");
  CLI::App& verify = Action(c, "verify", "check every job; exit 1 on an error");
  Example(verify, "qbsuite jobs verify");
  CLI::App& collect = Action(c, "collect", "queue the source (or batch) folder's new files");
  Arg(collect, "ID|NAME", "the job");
  Value(collect, "--limit", "N", "queue at most N files");
  Note(collect, kLongWorkNote);
  Example(collect, "qbsuite jobs collect Scans --limit 10");
  CLI::App& next = Action(c, "next", "take the next input as a converter does (exit 1: none ready)");
  Note(next, "A watched folder's files wait until they are 30 s old (batch inputs go at once), a file\n"
             "another program holds waits, and a single-thread converter takes only PDF and image files.\n"
             "When nothing is ready, each queued input is printed with the rule that holds it back.");
  Flag(next, "--single-thread", "as a converter that runs one job at a time");
  Example(next, "qbsuite jobs next --json");
  CLI::App& due = Action(c, "due", "the jobs whose schedule is due now");
  Value(due, "--minutes", "N", "due within the next N minutes");
  Example(due, "qbsuite jobs due --minutes 60");
  Note(c, "These are the converter's own jobs, kept in the data folder's jobs file \"MorphantJobs.xml\"\n"
          "with their queues beside it; qbsuite items ConvertJob lists the convert-job items of the\n"
          "settings store (the database), a different list.");
  Example(c, "qbsuite jobs --json");
}

// Constructed during static initialisation, which is how Run and Define become known; nothing else
// here refers to them.
const Registrar registrar(kName,
                          "jobs [--json] | add | delete | verify | collect ID | next | due  the converter's jobs and queues",
                          Run, Define);

}  // namespace
}  // namespace qbsuite
