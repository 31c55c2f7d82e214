// The working files of convert jobs: queues, skip lists, scheduler lists,
// the scanning marker, last range IDs, backups and the job history. Every
// change of a shared list goes through the locked text-list file.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <thread>

#include "data/data_utils.h"
#include "data/settings_store.h"
#include "data/write_failures.h"
#include "organise/convert_jobs.h"
#include "platform/datetime.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "suite/log_files.h"
#include "suite/my_file.h"
#include "suite/suite_env.h"
#include "talk/talk_map.h"
#include "utils/convert.h"
#include "utils/damaged_files.h"
#include "utils/datetime.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/strings.h"
#include "utils/system_utils.h"

namespace qb::organise {

namespace {

// A list change the file could not take is noted for the tools; the list's
// callers go on as before.
void NoteUnsaved(const suite::TMyFile& AFile, const std::string& AFileName) {
  if (AFile.SaveError() != 0) data::NoteWriteFailure("cannot write " + AFileName, AFile.SaveError());
}

}  // namespace

namespace {

void Pause(int AMilliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(AMilliseconds)); }

// The form in which paths are compared, with letter case folded. The key sets have to be filled
// and searched through this function alike, or a path differing only in case would be missed.
std::string Key(std::string_view AText) { return platform::FoldCase(AText); }

std::string ReplaceAll(std::string AText, std::string_view AFrom, std::string_view ATo) {
  // The search goes on behind the inserted text, so a replacement that contains AFrom is not
  // replaced again. AFrom must not be empty, since an empty text is found at every position.
  for (std::size_t p = 0; (p = AText.find(AFrom, p)) != std::string::npos; p += ATo.size())
    AText.replace(p, AFrom.size(), ATo);
  return AText;
}

// Every occurrence of AWhat removed, letter case ignored (ASCII, as paths compare).
std::string RemoveAllI(const std::string& AText, const std::string& AWhat) {
  // An empty AWhat would be found without moving forward, and the loop below would not end.
  if (AWhat.empty()) return AText;
  // The search runs on lowered copies, while the pieces are cut from the original so that its
  // letter case is kept. That works because lowering ASCII letters does not change any position.
  const std::string lower = platform::AsciiLower(AText);
  const std::string what = platform::AsciiLower(AWhat);
  std::string out;
  std::size_t from = 0;
  for (std::size_t p; (p = lower.find(what, from)) != std::string::npos; from = p + what.size())
    out += AText.substr(from, p - from);
  return out + AText.substr(from);
}

// The first "|" part of a queue line, trimmed.
std::string LinePart(const std::string& ALine, int AIndex) {
  // AIndex counts from 1, and a part that is not there comes back empty. For
  // "D:\in\x.pdf|opts.txt|1", part 1 is the path, part 2 is "opts.txt" and part 4 is empty.
  std::size_t start = 0;
  for (int i = 1; i < AIndex; ++i) {
    const std::size_t bar = ALine.find('|', start);
    if (bar == std::string::npos) return {};
    start = bar + 1;
  }
  const std::size_t end = ALine.find('|', start);
  return utils::Trim(ALine.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

std::string TextOf(const utils::TStringList& AList) { return AList.Text(); }

utils::TStringList LinesOf(const std::string& AText) {
  utils::TStringList list;
  list.SetText(AText);
  return list;
}

}  // namespace

// --- The sub-folder rule

std::string ApplySubFolderRule(const std::string& AInput, const std::string& ATarget, const std::string& ASourceDir) {
  // An empty target gives the input's own folder, and a relative target a folder below it. A full
  // target gets the input's sub-folder under ASourceDir repeated beneath it. For input
  // D:\in\a\b\x.pdf, source D:\in and target E:\out, the result is E:\out\a\b.
  std::string result = utils::ExtractFileDir(AInput);
  if (utils::Trim(ATarget).empty()) return result;
  if (!utils::IsFullPath(ATarget)) {
    std::string t = ATarget;
    if (!t.empty() && t[0] == '\\') t.erase(0, 1);
    // A leading backslash was taken off above, so "\done" and "done" mean the same: for
    // D:\in\x.pdf both give D:\in\done. The folder is created here, which the branch for full
    // targets does not do.
    result = utils::AddBackslash(utils::ExtractFileDir(AInput)) + t;
    utils::ForceDirectories(result);
    return result;
  }
  result = ATarget;
  if (utils::Trim(ASourceDir).empty() || !utils::DirExists(ASourceDir)) return result;
  const std::string N = utils::FileExists(AInput) ? utils::ExtractFileName(AInput) : std::string();
  // Decides whether the last part of a path is a file name: it has an extension, or it equals the
  // input's own name. The second test covers files without an extension, and applies only when the
  // input exists.
  auto namesFile = [&](const std::string& p) {
    return !utils::ExtractFileExt(p).empty() || (!N.empty() && platform::SameTextI(utils::ExtractFileName(p), N));
  };
  std::string tFolder = ATarget;
  std::string tName;
  if (namesFile(ATarget)) {
    tFolder = utils::ExtractFileDir(ATarget);
    tName = utils::ExtractFileName(ATarget);
  }
  const std::string iFolder = namesFile(AInput) ? utils::ExtractFileDir(AInput) : AInput;
  const std::string prefix = utils::AddBackslash(ASourceDir);
  const std::size_t at = platform::AsciiLower(iFolder).find(platform::AsciiLower(prefix));
  // An input lying directly in the source folder ends here: its folder D:\in does not contain
  // "D:\in\", so the target is returned unchanged.
  if (at == std::string::npos) return result;
  const std::string rest = iFolder.substr(0, at) + iFolder.substr(at + prefix.size());
  if (rest.empty() || platform::SameTextAscii(rest, iFolder)) return result;
  // The file name goes back on last, so target E:\out\x.pdf becomes E:\out\a\b\x.pdf and not a
  // folder below x.pdf.
  return utils::AddBackslash(tFolder) + rest + (tName.empty() ? std::string() : "\\" + tName);
}

// --- TConvertJobHistory

TConvertJobHistory::TConvertJobHistory(int AJobID) {
  // Only path names are built here. The folders are created by the methods that are about to hand
  // out a path in them.
  FParentDir = utils::JoinPath(suite::GetDataRoot(), "JobHistory");
  FRootDir = utils::JoinPath(FParentDir, "Job-" + std::to_string(AJobID));
  FActiveDir = utils::JoinPath(FRootDir, "Active");
  FOptionsDir = utils::JoinPath(FRootDir, "Options");
  FLogsDir = utils::JoinPath(FRootDir, "Logs");
}

std::string TConvertJobHistory::GetCurrentDir() const {
  const std::string dir = utils::JoinPath(FRootDir, utils::FormatDateTime("yyyy-mm-dd", platform::Now(), platform::UserFormatSettings()));
  utils::ForceDirectories(dir);
  return dir;
}

std::string TConvertJobHistory::GetPathInputTextFile(const TRecInput& AInput) const {
  utils::ForceDirectories(FActiveDir);
  utils::ForceDirectories(FLogsDir);
  return utils::JoinPath(FActiveDir, AInput.LogIDStr + ".txt");
}

std::string TConvertJobHistory::GetPathOptionsFile() const {
  utils::ForceDirectories(FOptionsDir);
  const std::string name =
      utils::FormatDateTime("yyyy-mm-dd-hhnnsszzz", platform::Now(), platform::UserFormatSettings()) + ".txt";
  // The name goes down to the millisecond; the unique-name step covers two option files asked for
  // within the same one.
  return utils::GetUniqueFileName(utils::JoinPath(FOptionsDir, name), "");
}

std::string TConvertJobHistory::GetPathLogFile(const TRecInput& AInput) const {
  return utils::JoinPath(FLogsDir, AInput.LogIDStr + ".txt");
}

std::string TConvertJobHistory::GetPathHistoryList() const {
  utils::ForceDirectories(FRootDir);
  return utils::JoinPath(FRootDir, "History.txt");
}

std::string TConvertJobHistory::GetPathFailuresList() const {
  utils::ForceDirectories(FRootDir);
  return utils::JoinPath(FRootDir, "Failures.txt");
}

void TConvertJobHistory::SaveLogFile(const std::string& ALogFileName, const TRecInput& AInput, bool AFailedLog) {
  if (!utils::FileExists(ALogFileName)) return;
  const std::string target = GetPathLogFile(AInput);
  utils::ForceDirectories(FLogsDir);
  utils::CopyItem(ALogFileName, target, false, false, false);
  // Success is judged by whether the target is there. If not, the copy is tried once more after
  // half a second, and a second miss is only written to the error log, so a conversion does not
  // fail over its log.
  if (!utils::FileExists(target)) {
    Pause(500);
    utils::CopyItem(ALogFileName, target, false, false, false);
    if (!utils::FileExists(target)) suite::MyLogFile().ConvertErrorsWrite("ERROR: Could Not Save Log File");
  }
  if (AFailedLog && AInput.StatusID == kSkipFailed) {
    // A failed input also gets its log beside it, where the user will see it: D:\in\a.pdf gets
    // D:\in\FAILED-a.pdf.txt. The name is made unique, so the log of an earlier failure stays.
    const std::string beside = utils::GetUniqueFileName(
        utils::ExtractFilePath(AInput.Path) + "FAILED-" + utils::ExtractFileName(AInput.Path) + ".txt", "");
    utils::CopyItem(ALogFileName, beside, false, false, false);
  }
}

void TConvertJobHistory::AddUpdateHistory(const TRecInput& AInput, bool AMoveToTop, bool AFailedLog,
                                          const std::string& ALogFileName) {
  const std::string line = InputToValue(AInput);
  suite::TMyFile file;
  // The line is stored as a name and a value, with LogIDStr as the name. That is why
  // CleanHistoryLogs can pass the value part straight to ValueToInput.
  file.AddByName(GetPathHistoryList(), AInput.LogIDStr, line, AMoveToTop, 10000);
  if (!file.Sucess()) {
    suite::MyLogFile().ConvertErrorsWrite("ERROR: Retry History Update; " + AInput.LogIDStr);
    file.AddByName(GetPathHistoryList(), AInput.LogIDStr, line, AMoveToTop, 10000);
    if (!file.Sucess()) suite::MyLogFile().ConvertErrorsWrite("ERROR: Cannot Update History: " + AInput.LogIDStr);
  }
  if (AInput.StatusID == kSkipFailed) file.AddByName(GetPathFailuresList(), AInput.LogIDStr, line, AMoveToTop, 0);
  if (!ALogFileName.empty() && utils::FileExists(ALogFileName)) SaveLogFile(ALogFileName, AInput, AFailedLog);
}

std::string TConvertJobHistory::InputToValue(const TRecInput& AInput) {
  char numbers[160];
  // The field order must match ValueToInput. The path comes last because it may itself hold "|".
  // Five integers of at most 11 characters, two reals of at most 22 and seven bars make 106, so
  // the buffer of 160 cannot cut the text.
  std::snprintf(numbers, sizeof numbers, "%d|%d|%d|%d|%d|%.15g|%.15g|", AInput.StatusID, AInput.Size, AInput.Pages,
                AInput.Outputs, AInput.Separators, AInput.TimeStart, AInput.TimeEnd);
  return numbers + AInput.Path;
}

TRecInput TConvertJobHistory::ValueToInput(std::string_view AValue) {
  const std::vector<std::string> parts = utils::FromDelimitedText(AValue, '|', '\0', true);
  auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string(); };
  auto number = [&](std::size_t i) { return utils::StrToIntDef(part(i), 0); };
  // Reads a number only if the whole part is one: "45000.5" gives 45000.5, while "45000.5x" and an
  // empty part give 0. A TimeStart of 0 later makes CleanHistoryLogs keep the line.
  auto real = [&](std::size_t i) {
    try {
      std::size_t used = 0;
      const std::string text = part(i);
      const double value = std::stod(text, &used);
      return used == text.size() ? value : 0.0;
    } catch (...) {
      return 0.0;
    }
  };
  TRecInput r;
  r.StatusID = number(0);
  r.Size = number(1);
  r.Pages = number(2);
  r.Outputs = number(3);
  r.Separators = number(4);
  r.TimeStart = real(5);
  r.TimeEnd = real(6);
  // A path holding "|" keeps it.
  std::size_t at = 0;
  // Steps over the seven bars in front of the path and takes all that follows, so "D:\in\a|b.pdf"
  // comes back whole. With fewer than seven bars the path stays empty.
  for (int i = 0; i < 7 && at != std::string_view::npos; ++i) {
    at = AValue.find('|', at);
    if (at != std::string_view::npos) ++at;
  }
  r.Path = at == std::string_view::npos ? std::string() : std::string(AValue.substr(at));
  return r;
}

void TConvertJobHistory::GetActiveFileList(utils::TStringList& AList) const {
  utils::TStringList files;
  utils::ListFiles(files, FActiveDir, ".txt");
  for (const std::string& file : files) {
    try {
      // A file in the Active folder stands for an input being converted. One older than 600
      // minutes, or ten hours, is taken as left behind and deleted, so that its input can be
      // collected again. A file that cannot be read is passed over.
      if (utils::GetFileAgeMinutes(file) <= 600) {
        const data::TRecProcessOptions options = data::DataUtils().TextFileToRecProcessOptions(file);
        AList.Add(options.Input.Path);
      } else {
        utils::DeleteItem(file, false, false, true, false);
      }
    } catch (...) {
    }
  }
}

int TConvertJobHistory::CleanHistoryLogs(int ADays) {
  // The result counts the deleted log files only; lines removed from the history list below are
  // not added to it.
  const int deleted = utils::DeleteOldFiles(FLogsDir, ".txt", ADays);
  FDays = ADays;
  const std::string list = utils::JoinPath(FRootDir, "History.txt");
  if (!utils::FileExists(list)) return deleted;
  const TDateTime now = platform::Now();
  suite::TMyFile file;
  file.Update(list, [&](utils::TStringList& lines) {
    // Goes from the last line to the first, so that deleting a line does not move those still to
    // be looked at.
    for (int i = lines.Count() - 1; i >= 0; --i) {
      const std::string value = lines.ValueFromIndex(i);
      if (value.empty()) continue;  // cannot be read: kept
      const TRecInput input = ValueToInput(value);
      // A line goes only if its start time was readable and in the past. With a start time of 0 or
      // one in the future the age means nothing, and the line is kept.
      if (input.TimeStart != 0 && input.TimeStart < now && utils::DaysBetween(now, input.TimeStart) > FDays)
        lines.Delete(i);
    }
  });
  return deleted;
}

int TConvertJobHistory::CleanOptionsLogs(int ADays) const {
  // Zero or a negative number of days counts as 1, so the option files of inputs queued just now
  // are not cleared with the rest.
  return utils::DeleteOldFiles(FOptionsDir, ".txt", ADays <= 0 ? 1 : ADays);
}

// --- TConvertJob: creation and files

TConvertJob::TConvertJob(data::TDataItems* AOwner) : TDataItemOf(AOwner) { SetUp(); }

TConvertJob::TConvertJob(const TRecConvertJob& AData, data::TDataItems* AOwner) : TDataItemOf(AOwner) {
  FData = AData;
  // The record has to be in place first, because SetUp builds its file names from the JobID.
  SetUp();
}

TConvertJob::~TConvertJob() = default;

void TConvertJob::SetUp() { MoveOldSkipList(); }

TConvertJobHistory& TConvertJob::History() {
  // Made on first use from the JobID of that moment. A JobID set afterwards does not change the
  // folders of a history that already exists.
  if (!FHistoryEx) FHistoryEx = std::make_unique<TConvertJobHistory>(FData.JobID);
  return *FHistoryEx;
}

std::string TConvertJob::GetPathQueueList() const {
  return utils::JoinPath(suite::GetJobsDir(), std::to_string(FData.JobID) + "-Queue.txt");
}
std::string TConvertJob::GetPathSkipList() const {
  return utils::JoinPath(suite::GetJobsDir(), std::to_string(FData.JobID) + "-SkipList.txt");
}
std::string TConvertJob::GetPathSchedulerList() const {
  return utils::JoinPath(suite::GetJobsDir(), std::to_string(FData.JobID) + "-Scheduler.txt");
}
std::string TConvertJob::GetPathScanningFile() const {
  return utils::JoinPath(suite::GetJobsDir(), std::to_string(FData.JobID) + "-Scanning.txt");
}

void TConvertJob::DeleteJob() {
  try {
    for (const std::string& path : {GetPathSkipList(), GetPathQueueList(), History().RootDir()})
      if (utils::FileExists(path) || utils::DirExists(path)) utils::DeleteItem(path, false, false, false, false);
  } catch (...) {
  }
}

void TConvertJob::MoveOldSkipList() {
  try {
    const std::string old = utils::JoinPath(utils::JoinPath(suite::GetDataRoot(), "Morphant Logs"), std::to_string(FData.JobID) + ".txt");
    const std::string skip = GetPathSkipList();
    // The old list is taken over only while the job has no skip list of its own, so a newer list
    // is not overwritten and the step happens once.
    if (!utils::FileExists(old) || utils::FileExists(skip)) return;
    utils::ForceDirectories(suite::GetJobsDir());
    utils::CopyItem(old, skip, false, false, false);
    suite::TMyFile file;
    FSkipList = LinesOf(file.LoadText(skip));
    // Takes the source folder out of the lines, since FilterEntry looks files up by their path
    // below it: with source D:\in, "D:\in\a\x.pdf=1" becomes "a\x.pdf=1". FSkipList only serves as
    // working space here and is emptied afterwards.
    CleanOldSkipList();
    file.Add(skip, TextOf(FSkipList), true);
    FSkipList.Clear();
  } catch (...) {
  }
}

// --- Collecting

void TConvertJob::LoadWorkingLists() {
  // Prepares everything FilterEntry reads: the lists as they are on disk now, and key sets made
  // from them so that each file needs a lookup and not a search. It has to run before the first
  // FilterEntry call, and ClearWorkingLists after the last.
  FFilteredList.Clear();
  FRemovedList.Clear();
  FActiveList.Clear();
  History().GetActiveFileList(FActiveList);
  FExtList.SetCommaText(FData.SourceFileExts);
  LoadSkipAndFolderList();
  suite::TMyFile file;
  FQueueList = LinesOf(file.LoadText(GetPathQueueList()));
  FActiveKeys.clear();
  for (const std::string& path : FActiveList) FActiveKeys.insert(Key(path));
  // A queued input is known by its path, whatever follows it on its line.
  FQueueKeys.clear();
  for (const std::string& line : FQueueList) FQueueKeys.insert(Key(QueuePath(line)));
  FExtKeys.clear();
  // Upper case, because FilterEntry looks up the extension of each file in that form.
  for (const std::string& ext : FExtList) FExtKeys.insert(platform::AsciiUpper(ext));
  FSkipValues.clear();
  for (int i = 0; i < FSkipList.Count(); ++i) FSkipValues.emplace(Key(FSkipList.Name(i)), FSkipList.ValueFromIndex(i));
}

void TConvertJob::ClearWorkingLists() {
  // The filtered and removed lists are emptied too, so callers copy them out before calling this.
  for (utils::TStringList* list : {&FQueueList, &FSkipList, &FFolderSkipList, &FFilteredList, &FRemovedList, &FExtList,
                                   &FActiveList})
    list->Clear();
  FQueueKeys.clear();
  FActiveKeys.clear();
  FExtKeys.clear();
  FSkipValues.clear();
}

std::string TConvertJob::QueuePath(const std::string& ALine) const {
  std::string path = LinePart(ALine, 1);
  // A path that is not full is taken as lying below the source folder: with source D:\in,
  // "a\x.pdf|opts.txt" gives D:\in\a\x.pdf.
  if (!path.empty() && !utils::IsFullPath(path)) path = utils::JoinPath(FData.SourceDir, path);
  return path;
}

void TConvertJob::FilterEntry(const std::string& APath, bool AIsFolder, bool& AAbort) {
  // Pending window messages keep the caller's window alive during a long
  // walk; every 64th entry is often enough for that and spares a look at the
  // message queue per file.
  if (FTotalItems % 64 == 0) platform::ProcessMessages();
  if (!AIsFolder) {
    const std::string name = utils::ExtractFileName(APath);
    const std::string ext = platform::AsciiUpper(utils::RemoveDots(utils::ExtractFileExt(APath)));
    // Skip-list lines are split at "=", so a name holding one could not be read back. It is
    // written as "*", which Windows does not allow in file names and so cannot clash.
    // SetSkipListStatus makes the same change, and the two must stay alike.
    const std::string marked = ReplaceAll(APath, "=", "*");
    bool accepted = true;
    // Such files, like those with an extension the job does not take, are passed over without an
    // entry in the removed list.
    if (platform::AsciiUpper(name).rfind("#SKIPPED#", 0) == 0) {
      accepted = false;
    } else if (ext.empty()) {
      // Without an extension the content decides, and the file is opened only if the job takes PDF
      // or TIFF files at all.
      accepted = (FExtKeys.count("PDF") && suite::IsPDFFile(APath)) ||
                 ((FExtKeys.count("TIF") || FExtKeys.count("TIFF")) && suite::IsTIFFFile(APath));
    } else {
      accepted = FExtKeys.count(ext) > 0;
    }
    if (accepted) {
      const std::string relative = RemoveAllI(marked, utils::AddBackslash(FData.SourceDir));
      auto skip = FSkipValues.find(Key(relative));
      // Only a value above 0 holds a file back; an entry with 0 or without a number lets it
      // through.
      if (skip != FSkipValues.end() && utils::StrToIntDef(skip->second, 0) > 0) {
        FRemovedList.Add(marked + "=0");
      } else if (FActiveKeys.count(Key(APath)) || FQueueKeys.count(Key(APath))) {
        // The mark after "=" tells why a file was left out: 0 for the skip list, 1 for being
        // queued or in conversion. The skip list is asked first, so a file to which both apply
        // gets 0.
        FRemovedList.Add(marked + "=1");
      } else {
        FFilteredList.Add(APath);
        FLastFilterFile = APath;
      }
    }
  }
  ++FTotalItems;
  if (AIsFolder)
    ++FTotalFolders;
  else
    ++FTotalFiles;
  if (OnCheckCancelEx)
    OnCheckCancelEx(FTotalItems, FTotalFiles, FTotalFolders, FFilteredList.Count(), FRemovedList.Count(), APath, AAbort);
  // An FLimit of 0 means no limit here. With a limit of 5 the walk ends as soon as the fifth file
  // is accepted; refused files do not count towards it.
  if (!AAbort && FLimit > 0 && FFilteredList.Count() >= FLimit) AAbort = true;
}

void TConvertJob::ReadBatchFolder() {
  utils::TStringList lists;
  utils::ListFiles(lists, FData.BatchDir, ".txt");
  for (const std::string& listFile : lists) {
    // Another program may still be writing this list, so it is left for the next collection.
    if (utils::IsFileInUse(listFile)) continue;
    std::string text;
    // A list that did not read whole stays where it is, reported: moving it
    // to the log would drop its files from every later collection.
    if (!utils::LoadCheckedTextFile(listFile, text)) continue;
    bool abort = false;
    for (const std::string& raw : LinesOf(text)) {
      const std::string line = utils::Trim(raw);
      if (line.empty() || !utils::FileExists(line)) continue;
      FilterEntry(line, false, abort);
      // Leaving before the move means the next collection reads this list from its start again.
      // Files queued by then are found in FQueueKeys and are not accepted twice.
      if (abort) return;  // the list file stays for the next collection
    }
    const std::string logDir = utils::JoinPath(FData.BatchDir, "Log");
    if (utils::DirExists(FData.BatchDir)) utils::ForceDirectories(logDir);
    utils::MoveItem(listFile, utils::JoinPath(logDir, utils::ExtractFileName(listFile)), false, false, false);
    // Whatever the move left at the old place is removed, since the same list would otherwise be
    // read again at each collection.
    utils::RemoveItem(listFile, true);
  }
}

int TConvertJob::GetFilesForQueue(utils::TStringList& AFileList, utils::TStringList* ARemovedList, int ALimit,
                                  bool AIgnoreQueue) {
  // Remembers the step reached, and becomes the result if something throws. A result below 0
  // therefore names the failed step, -2 for the batch folder or -5 for the walk, while 0 and above
  // is the number of files found.
  int stage = -1;
  int result = 0;
  try {
    FTotalItems = FTotalFiles = FTotalFolders = 0;
    FLastFilterFile.clear();
    FLastFileListCount = 0;
    LoadWorkingLists();
    if (InBatchMode()) {
      stage = -2;
      // Batch mode uses this fixed limit; ALimit and AIgnoreQueue have no effect on it.
      FLimit = 1000000;
      ReadBatchFolder();
    } else {
      stage = -4;
      FLimit = ALimit;
      // What is already queued counts against the limit: 100 with 30 lines queued leaves 70, and
      // 100 with 120 queued leaves 0, not -20.
      if (!AIgnoreQueue) FLimit = std::max(0, ALimit - FQueueList.Count());
      suite::MyLogFile().ConvertSchedulerWrite("--> Job=" + Name() + " - LimitLeft=" + std::to_string(FLimit));
      // The walk must be left out at 0, because FilterEntry would take an FLimit of 0 as no limit
      // and collect the whole tree.
      if (FLimit > 0) {
        stage = -5;
        auto filter = [this](const std::string& path, bool isFolder, bool& abort) { FilterEntry(path, isFolder, abort); };
        if (FData.Recurse)
          utils::WalkFolderTree(FData.SourceDir, &FFolderSkipList, filter);
        else
          utils::ForEachFile(FData.SourceDir, "", filter);
      }
    }
    stage = -6;
    AFileList = FFilteredList;
    if (ARemovedList != nullptr) *ARemovedList = FRemovedList;
    result = AFileList.Count();
  } catch (...) {
    result = stage;
  }
  // Runs after a failure as well, so no list of this collection is left for the next one.
  ClearWorkingLists();
  return result;
}

void TConvertJob::ReFilterFileList(utils::TStringList& AFileList, utils::TStringList* ARemovedList) {
  try {
    // The lists are read from disk again, so files that were queued, started or put on the skip
    // list during a long collection drop out now.
    LoadWorkingLists();
    const utils::TStringList paths = AFileList;
    bool abort = false;
    const int limit = FLimit;
    // Switches the limit off for this pass, so that every path is checked; the collection before
    // has already kept to it. The old value is put back after the loop.
    FLimit = 0;
    for (const std::string& path : paths) FilterEntry(path, false, abort);
    FLimit = limit;
    AFileList = FFilteredList;
    if (ARemovedList != nullptr) *ARemovedList = FRemovedList;
  } catch (...) {
  }
  ClearWorkingLists();
}

int TConvertJob::AddFilesToQueue(const utils::TStringList* AFileList, int ALimit, bool AIgnoreQueue, bool AIsManual) {
  int added = 0;
  const TDateTime start = platform::Now();
  try {
    utils::TStringList collected;
    if (AFileList == nullptr) {
      utils::TStringList removed;
      GetFilesForQueue(collected, &removed, ALimit, AIgnoreQueue);
      // Collecting can take long, and the queue may have changed meanwhile. This second pass
      // narrows the gap between the check and the write. A list given by the caller is queued as
      // it stands, without either pass.
      ReFilterFileList(collected, &removed);
      AFileList = &collected;
    }
    if (AFileList->Count() > 0) {
      suite::TMyFile file;
      file.AddByList(GetPathQueueList(), *AFileList, true, nullptr);
      added = file.AddCount();
      NoteUnsaved(file, GetPathQueueList());
      talk::SendTalk(talk::taMorphantAgent, talk::tmConvertAgentSysEnable, 0, true);
    }
  } catch (...) {
  }
  // Written for every call, even when nothing was added or something threw, so the scheduler list
  // shows each run with its count.
  WriteToSchedulerList(added, start, AIsManual);
  return added;
}

int TConvertJob::AddFileToQueue(const std::string& AInputPath, const std::string& AOutputPath,
                                data::TRecProcessOptions AOpts) {
  const std::string options = History().GetPathOptionsFile();
  // The order decides which setting wins: the job's values come first, the general ones after
  // them, and the input path and destination of this one file last. AOpts is a copy, so the
  // caller's options do not change.
  data::DataUtils().RecConvertJobToRecProcessOptions(FData, AOpts, true);
  data::DataUtils().COMDataToRecProcessOptions(data::COMData(), AOpts);
  AOpts.Input.Path = AInputPath;
  TRecDestination dest;
  dest.MainDir = utils::ExtractFileDir(AOutputPath);
  dest.FileNameExp = utils::GetBareName(AOutputPath);
  dest.FileTypeID = 8;
  // Replaces all destinations taken over from the job, so this file is written only to the folder
  // and name in AOutputPath.
  AOpts.Destinations = {dest};
  data::DataUtils().ProcessOptionsToTextFile(AOpts, options);
  utils::TStringList one;
  // Only the bare name of the options file goes behind the bar; GetNextInputInQueue puts the
  // Options folder in front of it again.
  one.Add(AInputPath + "|" + utils::ExtractFileName(options));
  // The limit of -1 has no effect, as AddFilesToQueue uses its limit only when it collects the
  // files itself.
  return AddFilesToQueue(&one, -1, true, true);
}

void TConvertJob::BuildLargeQueueFile(int ACount) {
  std::string text;
  for (int i = 1; i <= ACount; ++i)
    text += FData.SourceDir + "\\This is a very large file name that is being saved [" + std::to_string(i) + "].pdf\r\n";
  // Writes the whole file anew, so lines that were in the queue before are gone.
  utils::SaveTextFile(GetPathQueueList(), text);
}

void TConvertJob::WriteToSchedulerList(int AFiles, TDateTime AStartTime, bool AIsManual) {
  const TDateTime now = platform::Now();
  // Five parts: files added, start, end, time taken and whether it was started by hand. A manual
  // run that added 5 files in 70 seconds gives 5, the two times, 00:01:10 and Yes.
  const std::string line = std::to_string(AFiles) + "|" + utils::DateTimeToText(AStartTime, true) + "|" +
                           utils::DateTimeToText(now, true) + "|" +
                           utils::FormatDateTime("hh:nn:ss", now - AStartTime, platform::UserFormatSettings()) + "|" +
                           (AIsManual ? "Yes" : "-");
  suite::TMyFile file;
  file.Insert(GetPathSchedulerList(), line, 0, 2000);
}

// --- Taking inputs

void TConvertJob::QueueTake(utils::TStringList& ALines) {
  // The outcome is passed on in these fields, since this runs as the callback of the queue file's
  // update and returns nothing. GetNextInputInQueue reads them afterwards.
  FQueueFileName.clear();
  FQueueOptionsFile.clear();
  FQueueCount = 0;
  FQueueModified = false;
  const int before = ALines.Count();
  if (before == 0) return;
  const bool batch = InBatchMode();
  // Index of the last line the loop has dealt with. It starts at the end for the case that no line
  // is eligible: then all lines are deleted below and the kept ones put back.
  int taken = before - 1;
  utils::TStringList keptBack;
  for (int i = 0; i < ALines.Count(); ++i) {
    const std::string line = ALines[i];
    const std::string path = QueuePath(line);
    // One look at the file: its age, -1 when it is gone.
    const std::int64_t age = path.empty() ? -1 : utils::GetFileAgeSeconds(path);
    if (age == -1) continue;  // dropped
    // A file must be more than 30 seconds old, as a younger one may still be being copied in.
    // Batch lists name files directly, so their inputs are exempt.
    bool eligible = batch || age > 30;
    std::string keep = line;
    if (eligible && utils::IsFileInUse(path)) {
      eligible = false;
      // Marks the line as seen in use. The path stays readable, because QueuePath looks only at
      // the part before the first bar.
      keep += "|1";
    }
    // In this mode only PDF and image files are taken; others keep their place in the queue for a
    // later call.
    if (eligible && FHasSingleThreadProcess) eligible = suite::IsPDFFile(path) || suite::IsImageFile(path);
    if (eligible) {
      FQueueFileName = path;
      FQueueOptionsFile = LinePart(line, 2);
      taken = i;
      break;
    }
    keptBack.Add(keep);
  }
  // Takes out all lines up to the taken one, then puts the kept ones back in front. For lines A
  // (gone), B (in use), C (ready) and D, C is taken and the queue becomes "B|1", D. A is dropped,
  // and FQueueCount is 2.
  for (int i = taken; i >= 0; --i) ALines.Delete(i);
  // Inserting the last one first at position 0 restores the old order of the kept lines.
  for (int i = keptBack.Count() - 1; i >= 0; --i) ALines.Insert(0, keptBack[i]);
  FQueueCount = ALines.Count();
  FQueueModified = FQueueCount > before;
}

TRecInput TConvertJob::GetNextInputInQueue(bool AHasSingleThreadProcess, int& ACount, bool& AModifiedQueue) {
  TRecInput result;
  ACount = 0;
  AModifiedQueue = false;
  FHasSingleThreadProcess = AHasSingleThreadProcess;
  // Reset here as well as in QueueTake, which does not run when the queue is empty; the input of
  // the previous call would be handed out again otherwise.
  FQueueFileName.clear();
  FQueueOptionsFile.clear();
  FQueueCount = 0;
  FQueueModified = false;
  const std::string queue = GetPathQueueList();
  // An empty queue has nothing to take and nothing to write back: one look
  // at its size settles it, without its lock. Its writers replace it whole,
  // so it is either still empty or already holds whole lines.
  if (utils::GetFileSize(queue) > 0 && utils::FileExists(queue)) {
    suite::TMyFile file;
    file.Update(queue, [this](utils::TStringList& lines) { QueueTake(lines); });
    NoteUnsaved(file, queue);
    // A take that could not be saved left the input in the queue for
    // another process: this one must not convert it too.
    if (!file.Sucess()) {
      FQueueFileName.clear();
      FQueueOptionsFile.clear();
    }
  }
  std::string options = FQueueOptionsFile;
  if (!utils::Trim(options).empty()) options = utils::JoinPath(History().OptionsDir(), options);
  result.ID = 0;
  result.StatusID = 1;
  result.JobID = FData.JobID;
  result.JobName = Name();
  result.PriorityID = FData.PriorityID;
  result.Path = FQueueFileName;
  result.Size = FQueueFileName.empty() ? 0 : utils::GetFileSizeKB(FQueueFileName);
  // A line without an options file may carry the in-use mark "1" as its second part. No file of
  // that name comes from GetPathOptionsFile, so this test leaves OptionsFile empty.
  if (!options.empty() && utils::FileExists(options)) result.OptionsFile = options;
  ACount = FQueueCount;
  AModifiedQueue = FQueueModified;
  return result;
}

TRecInput TConvertJobs::GetNextInput(bool AHasSingleThreadProcess, int& ACount, bool& AModifiedQueue) {
  TRecInput result;
  ACount = 0;
  AModifiedQueue = false;
  // Jobs are asked in sorted order, and the first one with an input ends the search. ACount adds
  // up only the jobs asked: with 0, 4 and 9 left and the second giving an input, it is 4.
  SortJobList(true);
  for (int i = 0; i < Count(); ++i) {
    TConvertJob* job = GetJob(i);
    if (job == nullptr || !job->Enabled()) continue;
    int count = 0;
    bool modified = false;
    TRecInput input = job->GetNextInputInQueue(AHasSingleThreadProcess, count, modified);
    ACount += count;
    AModifiedQueue = AModifiedQueue || modified;
    // The take has already removed the input from its queue. If the file has vanished since, the
    // next job is asked.
    if (!input.Path.empty() && utils::FileExists(input.Path)) {
      result = input;
      break;
    }
  }
  return result;
}

void TConvertJobs::ReturnInputToQueue(const TRecInput& AInput) {
  if (!utils::FileExists(AInput.Path)) return;
  TConvertJob* job = GetJobFromJobID(AInput.JobID);
  if (job == nullptr) return;
  suite::TMyFile file;
  // The look for the path and the adding happen inside one update of the queue, so the same input
  // is not added twice. It goes to the end, behind the inputs already waiting.
  file.Update(job->GetPathQueueList(), [&](utils::TStringList& lines) {
    for (const std::string& line : lines)
      if (platform::SameTextI(job->QueuePath(line), AInput.Path)) return;
    lines.Add(AInput.Path);
  });
}

// --- Skip list

void TConvertJob::LoadSkipAndFolderList() {
  suite::TMyFile file;
  FSkipList = LinesOf(file.LoadText(GetPathSkipList()));
  FFolderSkipList.Clear();
  for (int i = 0; i < FSkipList.Count(); ++i) {
    // Folder entries carry the value 100 and stand at the top, where SetSkipListStatus puts them,
    // so the first other value ends the search. With source D:\in, the lines "old=100" and
    // "a.pdf=1" give just the folder D:\in\old.
    if (FSkipList.ValueFromIndex(i) != "100") break;
    FFolderSkipList.Add(utils::AddBackslash(FData.SourceDir) + FSkipList.Name(i));
  }
}

bool TConvertJob::SetSkipListStatus(const std::string& APath, int AStatusID) {
  try {
    const std::string source = utils::AddBackslash(FData.SourceDir);
    // A file is recorded only if it exists below the job's source folder, since entries are
    // relative to that folder. Statuses 9 and 10 are not recorded for files, nor is anything for
    // files in batch mode.
    const bool asFile = utils::FileExists(APath) && AStatusID != 9 && AStatusID != 10 && !InBatchMode() &&
                        utils::DirExists(FData.SourceDir) &&
                        platform::AsciiLower(APath).find(platform::AsciiLower(source)) != std::string::npos;
    const bool asFolder = AStatusID == kSkipFolder && utils::DirExists(APath);
    if (!asFile && !asFolder) return false;
    const std::string rest = RemoveAllI(ReplaceAll(APath, "=", "*"), source);
    // Nothing is left when the path was the source folder itself; an entry with an empty name
    // would match no file.
    if (utils::Trim(rest).empty()) return false;
    suite::TMyFile file;
    // Folder entries are moved to the top, because LoadSkipAndFolderList and CleanSkipList stop
    // reading folders at the first other line.
    file.AddByName(GetPathSkipList(), rest, std::to_string(AStatusID), AStatusID == kSkipFolder, 0);
    return file.Sucess();
  } catch (...) {
    return false;
  }
}

void TConvertJob::CleanSkipList(const TRecCleanSkipList& ARec) {
  FRecCleanSkipList = ARec;
  const std::string skip = GetPathSkipList();
  try {
    suite::TMyFile file;
    std::string remembered;
    bool changed = false;
    file.Update(skip, [&](utils::TStringList& lines) {
      // Kept so that the list as it was can be saved under the "_Last" name if the cleaning
      // changes it.
      remembered = lines.Text();
      if (ARec.FolderFiles) {
        // Drops folders lying below another skipped folder, as that one covers them: of "a=100"
        // and "a\b=100" only the first stays. The names are copied first because the lines are
        // deleted while they are being compared.
        std::vector<std::string> folders;
        for (int i = 0; i < lines.Count() && lines.ValueFromIndex(i) == "100"; ++i) folders.push_back(lines.Name(i));
        for (const std::string& folder : folders) {
          // The backslash keeps a folder that merely starts alike, such as "ab" next to "a", from
          // being taken for a sub-folder.
          const std::string prefix = platform::FoldCase(folder + "\\");
          for (int i = lines.Count() - 1; i >= 0; --i)
            if (lines.ValueFromIndex(i) == "100" && platform::FoldCase(lines.Name(i)).rfind(prefix, 0) == 0)
              lines.Delete(i);
        }
      }
      for (int i = lines.Count() - 1; i >= 0; --i) {
        const int value = utils::StrToIntDef(lines.ValueFromIndex(i), -1);
        // Folder entries are not subject to the four tests below, not even when the folder no
        // longer exists.
        if (value == kSkipFolder) continue;
        if ((ARec.NoExistFiles && !utils::FileExists(utils::JoinPath(FData.SourceDir, lines.Name(i)))) ||
            (ARec.FailedFiles && value == kSkipFailed) || (ARec.CancelledFiles && value == kSkipCancelled) ||
            (ARec.SkippedFiles && value == kSkipSkipped))
          lines.Delete(i);
      }
      changed = !platform::SameTextI(lines.Text(), remembered);
    });
    if (changed) utils::SaveTextFile(utils::AddNameSuffix(skip, "_Last"), remembered);
  } catch (...) {
    utils::ShowMessageBox("Erron in CleanSkipList", "", 0);
  }
}

void TConvertJob::CleanOldSkipList() {
  const std::string source = utils::AddBackslash(FData.SourceDir);
  for (int i = 0; i < FSkipList.Count(); ++i) FSkipList.Put(i, RemoveAllI(FSkipList[i], source));
}

// --- Backups

std::string TConvertJob::ActualBackupDir() const {
  // The job's own folder comes first, then the general one, then the default; a folder that cannot
  // be created passes the choice on. The chosen folder is created along the way.
  if (FData.SkipBackup) return {};
  if (!utils::Trim(FData.BackupDir).empty() && utils::ForceDirectories(FData.BackupDir)) return FData.BackupDir;
  std::string dir = data::COMData().ConvertBackupPath;
  if (utils::Trim(dir).empty() || !utils::ForceDirectories(dir)) dir = suite::GetBackupsDir();
  // The general and default folders serve several jobs, so each job gets a sub-folder there, such
  // as Job-7. A backup folder of the job's own is used as it is.
  if (FData.JobID > 0) dir = utils::JoinPath(dir, "Job-" + std::to_string(FData.JobID));
  return dir;
}

std::string TConvertJob::GetBackupPath(const std::string& AInputFileName) const {
  try {
    if (FData.SkipBackup || !utils::FileExists(AInputFileName)) return {};
    // The target already ends in the file name, so the sub-folder rule puts the folders in front
    // of it. With source D:\in and the job's backup folder E:\bak, D:\in\a\x.pdf is placed at
    // E:\bak\a\x.pdf. An empty result tells the caller that there is no backup path.
    const std::string target = utils::JoinPath(ActualBackupDir(), utils::ExtractFileName(AInputFileName));
    const std::string placed = ApplySubFolderRule(AInputFileName, target, FData.SourceDir);
    // An earlier backup of the same name is kept, and the new one gets another name.
    return utils::GetUniqueFileName(placed, "");
  } catch (...) {
    return {};
  }
}

// --- Schedule

int TConvertJob::EffectiveInterval() const {
  // An interval that is not set, or is negative, is replaced here, so it never becomes the divisor
  // in CanRunScheduler.
  return FData.ScheduleInterval > 0 ? FData.ScheduleInterval : kDefaultScheduleInterval;
}

bool TConvertJob::TimeWithinDailyRange(TDateTime ATime, TDateTime AStart, TDateTime AEnd) {
  // Compared to the millisecond, as the time of day is decoded.
  auto ms = [](TDateTime t) { return utils::DateTimeToMilliseconds(utils::TimeOf(t)) - utils::DateTimeToMilliseconds(0); };
  const auto T = ms(ATime), S = ms(AStart), E = ms(AEnd);
  // The start belongs to the range and the end does not, so 08:00 to 12:00 runs at 08:00 but no
  // longer at 12:00.
  if (S < E) return S <= T && T < E;
  if (S == E) return false;
  // The range goes past midnight. For 22:00 to 06:00, 23:00 is inside by the second test, 05:00 by
  // the first, and 12:00 by neither.
  return T < E || T >= S;
}

bool TConvertJob::TimeWithinWeeklyRange(TDateTime ATime, TDateTime AStart, TDateTime AEnd, int AStartDay,
                                        int AEndDay) {
  auto ms = [](TDateTime t) { return utils::DateTimeToMilliseconds(utils::TimeOf(t)) - utils::DateTimeToMilliseconds(0); };
  // DayOfWeek counts from Sunday as 1. Sunday gives 6 % 7 + 1 = 7, and Monday 7 % 7 + 1 = 1.
  const int d = (utils::DayOfWeek(ATime) + 5) % 7 + 1;  // 1 Monday .. 7 Sunday
  const auto T = ms(ATime), S = ms(AStart), E = ms(AEnd);
  const bool beforeStart = d < AStartDay || (d == AStartDay && T < S);
  const bool beforeEnd = d < AEndDay || (d == AEndDay && T < E);
  // The week range is one unbroken stretch, not a daily window: Monday 08:00 to Friday 18:00
  // includes Wednesday 03:00. When the start day is the later one it runs across the weekend, so
  // Friday to Monday includes Saturday but not Wednesday.
  if (AStartDay < AEndDay) return beforeEnd && !beforeStart;
  if (AStartDay > AEndDay) return beforeEnd || !beforeStart;
  if (d == AStartDay) return TimeWithinDailyRange(ATime, AStart, AEnd);
  // Start and end fall on the same day and this is another day. It is inside only if the end comes
  // before the start, as the range then goes round the week: Monday 18:00 to Monday 08:00 includes
  // all of Tuesday.
  return S > E;
}

bool TConvertJob::TimeWithinRange(TDateTime ATime) const {
  // A time of 0 stands for now, which is how CanRunScheduler asks.
  const TDateTime t = ATime == 0 ? platform::Now() : ATime;
  bool inside = true;
  switch (FData.SchedulePeriod) {
    case 2: inside = TimeWithinDailyRange(t, FData.ScheduleStartTime, FData.ScheduleEndTime); break;
    case 3:
      inside = TimeWithinWeeklyRange(t, FData.ScheduleStartTime, FData.ScheduleEndTime, FData.ScheduleStartDay,
                                     FData.ScheduleEndDay);
      break;
    default: inside = true;
  }
  if (inside) return true;
  // The second period can only add time to the first. A period other than 2 or 3 means always in
  // the first setting, but adds nothing in the second.
  switch (FData.SchedulePeriod2) {
    case 2: return TimeWithinDailyRange(t, FData.ScheduleStartTime2, FData.ScheduleEndTime2);
    case 3:
      return TimeWithinWeeklyRange(t, FData.ScheduleStartTime2, FData.ScheduleEndTime2, FData.ScheduleStartDay2,
                                   FData.ScheduleEndDay2);
    default: return false;
  }
}

bool TConvertJob::CanRunScheduler(int AMinutesPassed, int& ALastRangeID) {
  const std::string marker = GetPathScanningFile();
  // The marker blocks a further start of this job while it exists. One older than 1800 minutes, or
  // 30 hours, is taken as left over and removed, or the job would not start again.
  if (utils::GetFileAgeMinutes(marker) > 1800) utils::RemoveItem(marker, true);
  if (utils::FileExists(marker)) return false;
  const int interval = EffectiveInterval();
  // With an interval of 15 this holds at minutes 0, 15, 30 and so on.
  const bool onInterval = AMinutesPassed % interval == 0;
  switch (FData.SchedulePeriod) {
    case 1: return onInterval;
    case 2:
    case 3: {
      const bool inside = TimeWithinRange(0);
      if (onInterval && inside) return true;
      // ALastRangeID is 1 after a call outside the range. The first call inside that is off the
      // interval then starts the job at once and sets it back to 0, so an interval of 60 does not
      // delay the start by up to an hour. The caller must keep the value between calls.
      if (inside && ALastRangeID == 1) {
        ALastRangeID = 0;
        return true;
      }
      if (!inside && ALastRangeID == 0) ALastRangeID = 1;
      return false;
    }
    default: return false;
  }
}

// --- The list's files

int TConvertJobs::DeleteOldJobs() {
  utils::TStringList files;
  utils::ListFiles(files, suite::GetJobsDir(), "");
  std::set<int> ids;
  for (const std::string& file : files) {
    // The job's files begin with its ID, so "12-Queue.txt" gives 12. A name without a number in
    // front gives 0 and is left alone. The set makes sure a job with several files is handled
    // once.
    const int id = utils::StrToIntDef(utils::GetToken(utils::ExtractFileName(file), 1, "-"), 0);
    if (id > 0 && GetJobFromJobID(id) == nullptr) ids.insert(id);
  }
  int count = 0;
  for (int id : ids) {
    try {
      // A job holding nothing but the ID is enough, because DeleteJob derives its paths from that.
      TRecConvertJob r;
      r.JobID = id;
      TConvertJob job(r, this);
      job.DeleteJob();
      ++count;
    } catch (...) {
    }
  }
  return count;
}

int TConvertJobs::ClearHistoryLogs(int ADays) {
  int count = 0;
  for (int i = 0; i < Count(); ++i) {
    try {
      TConvertJob* job = GetJob(i);
      if (job == nullptr) continue;
      count += job->History().CleanHistoryLogs(ADays);
      // The batch lists moved to the Log folder by ReadBatchFolder age by the same number of days,
      // but are not part of the count.
      if (job->InBatchMode()) utils::DeleteOldFiles(utils::JoinPath(job->Data().BatchDir, "Log"), ".txt", ADays);
    } catch (...) {
    }
  }
  return count;
}

std::string TConvertJobs::GetLastRangeIDsFileName() const {
  return utils::JoinPath(suite::GetDataRoot(), "ConvertJobs_LastRangeIDs.ini");
}

void TConvertJobs::LoadLastRangeIDList() {
  try {
    const std::string file = GetLastRangeIDsFileName();
    if (!utils::FileExists(file)) return;
    std::string text;
    // The file may be held by another process for a moment, so it is tried three times, a quarter
    // of a second apart.
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (utils::LoadTextFile(file, text)) break;
      Pause(250);
    }
    // Read as the other lists are: one holding bytes no list has is damaged,
    // reported, and neither taken as its lines nor written over.
    if (utils::HasBinaryBytes(text)) {
      utils::ReportDamagedFile(file, "bytes that are not text");
      FLastRangeIDList.Clear();
      return;
    }
    FLastRangeIDList.SetText(text);
    if (FLastRangeIDList.Count() == 0) return;
    bool deleted = false;
    for (int i = Count() - 1; i >= 0; --i) {
      TConvertJob* job = GetJob(i);
      // Only periods 2 and 3 have a range to remember. For other jobs an entry left from an
      // earlier setting is removed, so it cannot start the job off its interval if a range is set
      // again.
      if (job == nullptr || job->Data().SchedulePeriod == 2 || job->Data().SchedulePeriod == 3) continue;
      const int at = FLastRangeIDList.IndexOfName(std::to_string(job->JobID()));
      if (at >= 0) {
        FLastRangeIDList.Delete(at);
        deleted = true;
      }
    }
    if (deleted) SaveLastRangeIDList();
  } catch (...) {
  }
}

void TConvertJobs::SaveLastRangeIDList() {
  if (utils::IsDamagedFile(GetLastRangeIDsFileName())) return;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (utils::SaveTextFile(GetLastRangeIDsFileName(), FLastRangeIDList.Text())) return;
    // Read directly after the failed save, before another call can replace the error code. It is
    // noted only after the third failure.
    const platform::DWord error = platform::GetLastError();
    if (attempt == 2) data::NoteWriteFailure("cannot write " + GetLastRangeIDsFileName(), error);
    else Pause(250);
  }
}

int TConvertJobs::GetLastRangeID(int AJobID) const {
  // A job without an entry gives 0, the value for not having been outside the range, so it waits
  // for its interval.
  return utils::StrToIntDef(FLastRangeIDList.Value(std::to_string(AJobID)), 0);
}

void TConvertJobs::SetLastRangeID(int AJobID, int AValue) {
  const std::string name = std::to_string(AJobID);
  const int at = FLastRangeIDList.IndexOfName(name);
  // Changes the list in memory only; SaveLastRangeIDList has to follow for the value to outlast
  // the process. An existing line is replaced, which keeps one line per job.
  const std::string line = name + "=" + std::to_string(AValue);
  if (at >= 0)
    FLastRangeIDList.Put(at, line);
  else
    FLastRangeIDList.Add(line);
}

}  // namespace qb::organise
