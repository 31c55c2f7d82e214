#pragma once
// Convert jobs: the watched-folder jobs of the suite's converter. A job names
// a source folder (or a batch folder of list files), the input types it
// takes, a backup folder, processing options, output destinations and a
// schedule. The process keeps one job list, ConvertJobs(): data items in file
// storage, the jobs XML file "MorphantJobs.xml" otherwise.
//
// Each job works through files the suite's processes share: a queue of
// inputs, a skip list of inputs with a known outcome, a scheduler list of
// collection runs, a scanning marker and a history folder. Every change of
// those lists goes through the locked text-list file, so several converter
// processes can take inputs from the same queues at once.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "data/data_items.h"
#include "data/item_records.h"
#include "utils/string_list.h"

namespace qb::organise {

using data::TRecConvertJob;
using data::TRecDestination;
using data::TRecDestinations;
using data::TRecInput;
using platform::TDateTime;

// Skip-list status numbers.
inline constexpr int kSkipFailed = 4;
inline constexpr int kSkipCancelled = 5;
inline constexpr int kSkipSkipped = 6;
inline constexpr int kSkipFolder = 100;

// Progress of a collection; setting ACancel stops it.
using TCheckCancelEx = std::function<void(int AItems, int AFiles, int AFolders, int AGood, int ABad,
                                          const std::string& APath, bool& ACancel)>;

struct TRecCleanSkipList {
  bool NoExistFiles = false;
  bool FolderFiles = false;
  bool FailedFiles = false;
  bool CancelledFiles = false;
  bool SkippedFiles = false;
};

enum TEnumVerifyResult { vrSuccess, vrConflictWarning, vrBCWarning, vrError };
using TVerifyResults = std::set<TEnumVerifyResult>;

// The default job record (a new job) and the main application's own job.
TRecConvertJob DefaultConvertJobRecord();
TRecConvertJob QuillboxConvertJobRecord();
// Whether the type (dots removed) followed by "," occurs in the job's
// extension list followed by ","; a text search, so "IF" passes "PDF,TIF".
bool JobTypeTest(std::string_view AType, const TRecConvertJob& AJob);
// An interval below 1 minute is read as this many: the jobs file's own
// default, so a stored job without an interval still runs.
inline constexpr int kDefaultScheduleInterval = 30;

// The history of one job: DataRoot\JobHistory\Job-<ID>.
class TConvertJobHistory {
 public:
  explicit TConvertJobHistory(int AJobID);  // CreateEx

  const std::string& RootDir() const { return FRootDir; }
  const std::string& ActiveDir() const { return FActiveDir; }
  const std::string& OptionsDir() const { return FOptionsDir; }
  const std::string& LogsDir() const { return FLogsDir; }

  // Today's folder "YYYY-MM-DD", created when missing.
  std::string GetCurrentDir() const;
  // ActiveDir\<LogIDStr>.txt; creates the Active and Logs folders.
  std::string GetPathInputTextFile(const TRecInput& AInput) const;
  // A new, unused options file name "YYYY-MM-DD-hhnnsszzz.txt" in OptionsDir.
  std::string GetPathOptionsFile() const;
  std::string GetPathLogFile(const TRecInput& AInput) const;
  std::string GetPathHistoryList() const;
  std::string GetPathFailuresList() const;
  void SaveLogFile(const std::string& ALogFileName, const TRecInput& AInput, bool AFailedLog);
  void AddUpdateHistory(const TRecInput& AInput, bool AMoveToTop, bool AFailedLog, const std::string& ALogFileName);
  // "Status|Size|Pages|Outputs|Separators|TimeStart|TimeEnd|Path".
  static std::string InputToValue(const TRecInput& AInput);
  static TRecInput ValueToInput(std::string_view AValue);
  // The inputs being converted now (active files of at most 600 minutes;
  // older ones are deleted).
  void GetActiveFileList(utils::TStringList& AList) const;
  int CleanHistoryLogs(int ADays);
  int CleanOptionsLogs(int ADays) const;

 private:
  int FDays = 0;
  std::string FParentDir;
  std::string FRootDir;
  std::string FActiveDir;
  std::string FOptionsDir;
  std::string FLogsDir;
};

class TConvertJobs;

class TConvertJob : public data::TDataItemOf<TRecConvertJob> {
 public:
  explicit TConvertJob(data::TDataItems* AOwner);                               // CreateEx
  TConvertJob(const TRecConvertJob& AData, data::TDataItems* AOwner);            // CreateFromData
  ~TConvertJob() override;

  int JobID() const { return FData.JobID; }
  bool Enabled() const { return FData.Enabled; }
  int PriorityID() const { return FData.PriorityID; }
  const std::string& SourceDir() const { return FData.SourceDir; }
  bool InBatchMode() const;

  TConvertJobHistory& History();
  // The skip list, queue and history root go to the Recycle Bin.
  void DeleteJob();
  bool CheckForHiddenText() const { return JobTypeTest("PDF", FData); }
  std::string Priority() const;
  std::string Description() const;
  std::string LongDescription() const;
  std::string OriginalName() const { return FOriginalName.empty() ? Name() : FOriginalName; }
  void SetOriginalName(std::string AName) { FOriginalName = std::move(AName); }

  // --- Working files (Jobs folder, "<JobID>-...")
  std::string GetPathQueueList() const;
  std::string GetPathSkipList() const;
  std::string GetPathSchedulerList() const;
  std::string GetPathScanningFile() const;

  // --- Collecting
  TCheckCancelEx OnCheckCancelEx;
  // The files the job would queue now; a negative stage code when an error
  // stopped the collection.
  int GetFilesForQueue(utils::TStringList& AFileList, utils::TStringList* ARemovedList, int ALimit,
                       bool AIgnoreQueue);
  void ReFilterFileList(utils::TStringList& AFileList, utils::TStringList* ARemovedList);
  // Appends files (collected now when AFileList is null) to the queue; the number added.
  int AddFilesToQueue(const utils::TStringList* AFileList, int ALimit, bool AIgnoreQueue, bool AIsManual);
  int AddFileToQueue(const std::string& AInputPath, const std::string& AOutputPath, data::TRecProcessOptions AOpts);
  void BuildLargeQueueFile(int ACount);
  void WriteToSchedulerList(int AFiles, TDateTime AStartTime, bool AIsManual);
  int TotalItems() const { return FTotalItems; }
  int TotalFiles() const { return FTotalFiles; }
  int TotalFolders() const { return FTotalFolders; }

  // --- Taking inputs
  TRecInput GetNextInputInQueue(bool AHasSingleThreadProcess, int& ACount, bool& AModifiedQueue);
  const std::string& QueueFileName() const { return FQueueFileName; }
  const std::string& QueueOptionsFile() const { return FQueueOptionsFile; }
  int QueueCount() const { return FQueueCount; }

  // --- Skip list
  void LoadSkipAndFolderList();
  bool SetSkipListStatus(const std::string& APath, int AStatusID);
  void CleanSkipList(const TRecCleanSkipList& ARec);
  void CleanOldSkipList();
  const utils::TStringList& SkipList() const { return FSkipList; }
  const utils::TStringList& FolderSkipList() const { return FFolderSkipList; }

  // --- Backups
  std::string ActualBackupDir() const;
  std::string GetBackupPath(const std::string& AInputFileName) const;

  // --- Schedule
  bool CanRunScheduler(int AMinutesPassed, int& ALastRangeID);
  bool TimeWithinRange(TDateTime ATime) const;
  static bool TimeWithinDailyRange(TDateTime ATime, TDateTime AStart, TDateTime AEnd);
  static bool TimeWithinWeeklyRange(TDateTime ATime, TDateTime AStart, TDateTime AEnd, int AStartDay, int AEndDay);
  // The interval the schedule counts with (see kDefaultScheduleInterval).
  int EffectiveInterval() const;

 private:
  friend class TConvertJobs;
  void SetUp();
  void MoveOldSkipList();
  void LoadWorkingLists();
  void ClearWorkingLists();
  void FilterEntry(const std::string& APath, bool AIsFolder, bool& AAbort);
  void ReadBatchFolder();
  // The queue line's path part as a full path (relative ones below the source folder).
  std::string QueuePath(const std::string& ALine) const;
  void QueueTake(utils::TStringList& ALines);

  std::unique_ptr<TConvertJobHistory> FHistoryEx;
  std::string FOriginalName;
  utils::TStringList FQueueList;
  utils::TStringList FSkipList;
  utils::TStringList FFolderSkipList;
  utils::TStringList FFilteredList;
  utils::TStringList FRemovedList;
  utils::TStringList FExtList;
  utils::TStringList FActiveList;
  // Folded keys of the lists above, so a collection looks up each entry once.
  std::set<std::string> FQueueKeys;
  std::set<std::string> FActiveKeys;
  std::set<std::string> FExtKeys;
  std::map<std::string, std::string> FSkipValues;
  int FLimit = 0;
  int FTotalItems = 0;
  int FTotalFiles = 0;
  int FTotalFolders = 0;
  std::string FLastFilterFile;
  int FLastFileListCount = 0;
  std::string FQueueFileName;
  std::string FQueueOptionsFile;
  int FQueueCount = 0;
  bool FQueueModified = false;
  bool FHasSingleThreadProcess = false;
  TRecCleanSkipList FRecCleanSkipList;
};

class TConvertJobs : public data::TDataItems {
 public:
  TConvertJobs();  // CreateEx
  ~TConvertJobs() override;

  const std::string& ErrorStr() const { return FErrorStr; }
  bool HasKeepSepPages() const { return FHasKeepSepPages; }
  bool HasQuillboxJob() const { return FHasQuillboxJob; }
  int EnabledCount() const;

  void LoadConvertJobs(bool AChangedOnly);
  // The jobs file: read (false when an error stopped it, ErrorStr the stage)
  // and written (false when all five attempts failed).
  bool LoadFromXML(bool AChangedOnly);
  bool SaveToXML();
  void ConvertOldJobsFile();
  std::string GetJobsFileName() const;
  std::string GetOldJobsFileName() const;

  TConvertJob* AddJob(TRecConvertJob AData);
  void AddUpdateJob(TConvertJob* AItem, bool ASkipSaveToXML);
  void DeleteJob(int AIndex);
  void AddDefaultConvertJob();
  void AddQuillboxConvertJob();
  void SortJobList(bool AByPriority);
  int GetUniqueJobID();
  TConvertJob* GetJob(int AIndex) const;
  TConvertJob* GetJobFromJobID(int AJobID) const;
  TConvertJob* GetJobFromName(std::string_view AName) const;
  int IndexOf(std::string_view AName) const;
  using TDataItems::IndexOf;
  std::string GetJobNameFromID(int AJobID) const;
  TVerifyResults Verify(bool DoSilent, bool AForceDirectory, bool AShowErrorsEvenIfSilent, bool& AShowWarnings,
                        bool AllowShowWarningsChange);
  // Where the verification's messages go instead of the suite message
  // dialog (a tool that prints them); answers with the button pressed
  // (6 Yes, 7 No, 1 OK).
  std::function<int(const std::string& AText, const std::string& ACaption, bool AYesNo)> OnVerifyMessage;

  // --- Queues, range IDs and history of every job
  int DeleteOldJobs();
  int ClearHistoryLogs(int ADays);
  TRecInput GetNextInput(bool AHasSingleThreadProcess, int& ACount, bool& AModifiedQueue);
  void ReturnInputToQueue(const TRecInput& AInput);
  std::string GetLastRangeIDsFileName() const;
  void LoadLastRangeIDList();
  void SaveLastRangeIDList();
  int GetLastRangeID(int AJobID) const;
  void SetLastRangeID(int AJobID, int AValue);

 private:
  friend class TConvertJob;
  std::unique_ptr<TConvertJob> NewJob(const TRecConvertJob& AData);
  bool ReadJobsFile(bool AChangedOnly);

  std::string FErrorStr;
  std::recursive_mutex FLock;
  utils::TStringList FLastRangeIDList;
  TDateTime FLastTimeStamp = 0;
  std::size_t FLastContentHash = 0;
  bool FHasQuillboxJob = false;
  bool FHasKeepSepPages = false;
};

// Where an input's file goes below a target: a relative target is a folder
// below the input's folder (created); a full target gets the input's
// sub-folder below the source folder carried over.
std::string ApplySubFolderRule(const std::string& AInput, const std::string& ATarget, const std::string& ASourceDir);

// Reads the jobs file's time texts (the locale's long time; "0" is midnight).
TDateTime JobTimeFromText(std::string_view AText);
std::string JobTimeToText(TDateTime ATime);

// The process's job list, made on first use (not loaded); dropped by a host reset.
TConvertJobs& ConvertJobs();
void FreeConvertJobs();

}  // namespace qb::organise
