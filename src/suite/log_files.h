#pragma once
// The suite's log files in the Logs folder: one fixed file per log kind,
// time-stamped lines capped at 1000 per file, a "_Last" copy of a deleted
// log, the common error log of the converters and the two activity files
// whose age tells whether the document processor and the scheduler are alive.
//
// Nothing is kept in memory: every call works on the files, so several suite
// processes can write the same logs (the retried whole-file reads and writes
// are the only protection between them).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qb::suite {

// The order is the suite's; values are stored by other applications.
enum TLogFile : int {
  lfConvertAgent,
  lfConvertAgentEx,
  lfConvertScheduler,
  lfConvertErrors,
  lfDefaultLog,
  lfConvertService,
  lfDocScanner,
  lfDocProcessor0,
  lfDocProcessor1,
  lfDocProcessor2,
  lfDocProcessor3,
  lfDocProcessor4,
  lfHooks,
  lfIndexing,
  lfProcessorActive,
  lfSchedulerActive,
};

inline constexpr int kLogFileCount = 16;
// A log holds at most this many lines; each new line beyond it drops the oldest.
inline constexpr int kMaxLogLines = 1000;

// The kind's name without its "lf" prefix: the stem of its file name.
// Out-of-range values give an empty stem.
std::string_view LogFileStem(TLogFile ALogFile);

class TMyLogFile {
 public:
  TMyLogFile() = default;  // CreateEx
  virtual ~TMyLogFile() = default;
  TMyLogFile(const TMyLogFile&) = delete;
  TMyLogFile& operator=(const TMyLogFile&) = delete;

  // Activity files: rewritten empty, so their age is the time since the
  // writer last showed a sign of life. Age -1: the file is missing.
  void UpdateProcessorActiveFile();
  std::int64_t GetProcessorActiveFileSeconds();
  void UpdateSchedulerActiveFile();
  std::int64_t GetSchedulerActiveFileSeconds();

  // "<Logs>\<stem>.txt"; the Logs folder is created when missing.
  std::string GetFileName(TLogFile ALogFile);
  // Whole text of a file; empty when missing or unreadable.
  std::string GetLogFileText(const std::string& AFileName);
  // The kind's file, or its "_Last" copy.
  std::string GetLogFileTextEx(TLogFile ALogFile, bool AGetLast);

  // Appends one line ("<date-time> - <text>" unless ASkipDate) and drops the
  // oldest line when the file then holds more than kMaxLogLines. False when
  // the file could not be read or written; an existing file that cannot be
  // read is left as it is rather than overwritten.
  bool WriteLineToFile(const std::string& AFileName, const std::string& AStr, bool ASkipDate);
  // Replaces the whole file.
  bool WriteTextToFile(const std::string& AFileName, const std::string& AStr);
  // A time-stamped line in the kind's file; error lines of the converter
  // logs are copied into ConvertErrors.txt with their own time stamp.
  bool WriteLineToFileEx(TLogFile ALogFile, const std::string& AStr);
  // Keeps a "_Last" copy, then deletes the file permanently.
  void DeleteFile(const std::string& AFileName);
  // Copies an existing file to its "_Last" name, replacing an older copy.
  void CopyAsLastFile(const std::string& AFileName);

  void ConvertAgentWrite(const std::string& AStr);
  void ConvertAgentExWrite(const std::string& AStr);
  void ConvertSchedulerWrite(const std::string& AStr);
  void ConvertErrorsWrite(const std::string& AStr);
  void DefaultLogWrite(const std::string& AStr);
  void ConvertServiceWrite(const std::string& AStr);
  void HooksWrite(const std::string& AStr);
  void IndexingWrite(const std::string& AStr);
  // Without a time stamp.
  void DocScannerWrite(const std::string& AStr);
  // AID 0..4 selects the document processor; other values do nothing.
  void DocProcessorWrite(int AID, const std::string& AStr);
  void DocProcessorWriteLine(int AID, const std::string& AStr);

  // Also deletes the error and scheduler logs that belong to the agent's run.
  void ConvertAgentDelete();
  void ConvertAgentExDelete();
  void ConvertSchedulerDelete();
  void ConvertErrorsDelete();
  void DefaultLogDelete();
  void ConvertServiceDelete();
  void DocScannerDelete();
  void HooksDelete();
  void IndexingDelete();
  void DocProcessorDelete(int AID);

 private:
  bool WriteStamped(TLogFile ALogFile, const std::string& AStr);
};

// The process-wide log object, created on first use.
TMyLogFile& MyLogFile();

}  // namespace qb::suite
