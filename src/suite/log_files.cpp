// The suite's log files.
#include "suite/log_files.h"

#include "platform/datetime.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "suite/suite_env.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/string_list.h"
#include "utils/strings.h"

namespace qb::suite {

namespace {

// Indexed by the numeric value of TLogFile, so the order must follow the enum: entry 7 is
// DocProcessor0, as lfDocProcessor0 is 7. A kind added to the enum needs its stem at the same
// position and a higher kLogFileCount.
constexpr std::array<std::string_view, kLogFileCount> kStems = {
    "ConvertAgent",   "ConvertAgentEx", "ConvertScheduler", "ConvertErrors",
    "DefaultLog",     "ConvertService", "DocScanner",       "DocProcessor0",
    "DocProcessor1",  "DocProcessor2",  "DocProcessor3",    "DocProcessor4",
    "Hooks",          "Indexing",       "ProcessorActive",  "SchedulerActive"};

constexpr int kCopyAttempts = 3;
constexpr platform::DWord kCopyRetryPause = 200;
constexpr int kDeleteRetries = 3;

std::string LastFileName(const std::string& fileName) {
  return utils::AddNameSuffix(fileName, "_Last");
}

bool IsDocProcessor(int id) { return id >= 0 && id <= 4; }

// Relies on the five processor kinds being consecutive in the enum: id 3 gives 7 + 3 = 10,
// lfDocProcessor3. Callers check the id with IsDocProcessor first.
TLogFile DocProcessorLog(int id) { return static_cast<TLogFile>(lfDocProcessor0 + id); }

bool IsConverterLog(TLogFile log) {
  return log == lfConvertAgent || log == lfConvertAgentEx || log == lfConvertScheduler;
}

// Finds the word anywhere and in any letter case, so a line such as "0 errors" counts too. The
// folded needle is built once, on the first call.
bool ContainsError(const std::string& text) {
  static const std::string needle = platform::FoldCase("Error");
  return platform::FoldCase(text).find(needle) != std::string::npos;
}

}  // namespace

// The view points into a string literal, so it stays valid for the life of the process.
std::string_view LogFileStem(TLogFile ALogFile) {
  const int index = static_cast<int>(ALogFile);
  if (index < 0 || index >= kLogFileCount) return {};
  return kStems[static_cast<std::size_t>(index)];
}

void TMyLogFile::UpdateProcessorActiveFile() {
  WriteTextToFile(GetFileName(lfProcessorActive), "");
}

std::int64_t TMyLogFile::GetProcessorActiveFileSeconds() {
  return utils::GetFileAgeSeconds(GetFileName(lfProcessorActive));
}

void TMyLogFile::UpdateSchedulerActiveFile() {
  WriteTextToFile(GetFileName(lfSchedulerActive), "");
}

std::int64_t TMyLogFile::GetSchedulerActiveFileSeconds() {
  return utils::GetFileAgeSeconds(GetFileName(lfSchedulerActive));
}

// Adds the separator only when the folder lacks one: both "C:\Logs" and "C:\Logs\" give
// "C:\Logs\Hooks.txt" for lfHooks.
std::string TMyLogFile::GetFileName(TLogFile ALogFile) {
  std::string dir = GetLogsDir();
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return dir + std::string(LogFileStem(ALogFile)) + ".txt";
}

std::string TMyLogFile::GetLogFileText(const std::string& AFileName) {
  std::string text;
  utils::LoadTextFile(AFileName, text);
  return text;
}

std::string TMyLogFile::GetLogFileTextEx(TLogFile ALogFile, bool AGetLast) {
  std::string fileName = GetFileName(ALogFile);
  if (AGetLast) fileName = LastFileName(fileName);
  return GetLogFileText(fileName);
}

// Appending means loading the whole file, adding the line in memory and saving everything back, so
// the cost grows with the size of the log. A missing file counts as empty text and is created by
// the save.
bool TMyLogFile::WriteLineToFile(const std::string& AFileName, const std::string& AStr,
                                 bool ASkipDate) {
  std::string text;
  // A log that exists but stays locked is not replaced by a one-line file.
  if (!utils::LoadTextFile(AFileName, text) && utils::FileExists(AFileName)) return false;
  utils::TStringList lines;
  lines.SetText(text);
  if (ASkipDate)
    lines.Add(AStr);
  else
    lines.Add(utils::DateTimeToText(platform::Now(), true) + " - " + AStr);
  if (lines.Count() > kMaxLogLines) lines.Delete(0);
  return utils::SaveTextFile(AFileName, lines.Text());
}

bool TMyLogFile::WriteTextToFile(const std::string& AFileName, const std::string& AStr) {
  return utils::SaveTextFile(AFileName, AStr);
}

// The copy into the error log is tried even when the first write failed; the result tells only
// about the kind's own file. ConvertErrorsWrite goes through WriteStamped and not back through
// here, so an error line is copied once.
bool TMyLogFile::WriteLineToFileEx(TLogFile ALogFile, const std::string& AStr) {
  const bool written = WriteLineToFile(GetFileName(ALogFile), AStr, false);
  if (IsConverterLog(ALogFile) && ContainsError(AStr)) ConvertErrorsWrite(AStr);
  return written;
}

// The copy has to come first, since it reads the file that is then removed.
void TMyLogFile::DeleteFile(const std::string& AFileName) {
  CopyAsLastFile(AFileName);
  utils::RemoveItemWithRetries(AFileName, kDeleteRetries, true);
}

void TMyLogFile::CopyAsLastFile(const std::string& AFileName) {
  // With no current log, an older "_Last" copy stays as it is.
  if (!utils::FileExists(AFileName)) return;
  const std::string last = LastFileName(AFileName);
  utils::RemoveItem(last, true);
  // Three tries have two pauses between them; none follows the last, as nothing is left to wait
  // for.
  for (int attempt = 1; attempt <= kCopyAttempts; ++attempt) {
    if (utils::CopyItem(AFileName, last, false, false, false)) return;
    if (attempt < kCopyAttempts) platform::Sleep(kCopyRetryPause);
  }
}

// Unlike WriteLineToFileEx, this does not look for error text, so a line written here reaches one
// file only.
bool TMyLogFile::WriteStamped(TLogFile ALogFile, const std::string& AStr) {
  return WriteLineToFile(GetFileName(ALogFile), AStr, false);
}

// The three converter logs write through WriteLineToFileEx, which feeds their error lines to the
// common error log; the kinds below them use WriteStamped and do not.
void TMyLogFile::ConvertAgentWrite(const std::string& AStr) { WriteLineToFileEx(lfConvertAgent, AStr); }
void TMyLogFile::ConvertAgentExWrite(const std::string& AStr) {
  WriteLineToFileEx(lfConvertAgentEx, AStr);
}
void TMyLogFile::ConvertSchedulerWrite(const std::string& AStr) {
  WriteLineToFileEx(lfConvertScheduler, AStr);
}
void TMyLogFile::ConvertErrorsWrite(const std::string& AStr) { WriteStamped(lfConvertErrors, AStr); }
void TMyLogFile::DefaultLogWrite(const std::string& AStr) { WriteStamped(lfDefaultLog, AStr); }
void TMyLogFile::ConvertServiceWrite(const std::string& AStr) { WriteStamped(lfConvertService, AStr); }
void TMyLogFile::HooksWrite(const std::string& AStr) { WriteStamped(lfHooks, AStr); }
void TMyLogFile::IndexingWrite(const std::string& AStr) { WriteStamped(lfIndexing, AStr); }

void TMyLogFile::DocScannerWrite(const std::string& AStr) {
  WriteLineToFile(GetFileName(lfDocScanner), AStr, true);
}

// Replaces the processor's file with this text, without a time stamp, while DocProcessorWriteLine
// appends a stamped line to the same file.
void TMyLogFile::DocProcessorWrite(int AID, const std::string& AStr) {
  if (!IsDocProcessor(AID)) return;
  WriteTextToFile(GetFileName(DocProcessorLog(AID)), AStr);
}

void TMyLogFile::DocProcessorWriteLine(int AID, const std::string& AStr) {
  if (!IsDocProcessor(AID)) return;
  WriteStamped(DocProcessorLog(AID), AStr);
}

// Each of the three logs passes through DeleteFile and so leaves its own "_Last" copy. The
// lfConvertAgentEx log is not touched.
void TMyLogFile::ConvertAgentDelete() {
  DeleteFile(GetFileName(lfConvertAgent));
  ConvertErrorsDelete();
  ConvertSchedulerDelete();
}

void TMyLogFile::ConvertAgentExDelete() { DeleteFile(GetFileName(lfConvertAgentEx)); }
void TMyLogFile::ConvertSchedulerDelete() { DeleteFile(GetFileName(lfConvertScheduler)); }
void TMyLogFile::ConvertErrorsDelete() { DeleteFile(GetFileName(lfConvertErrors)); }
void TMyLogFile::DefaultLogDelete() { DeleteFile(GetFileName(lfDefaultLog)); }
void TMyLogFile::ConvertServiceDelete() { DeleteFile(GetFileName(lfConvertService)); }
void TMyLogFile::DocScannerDelete() { DeleteFile(GetFileName(lfDocScanner)); }
void TMyLogFile::HooksDelete() { DeleteFile(GetFileName(lfHooks)); }
void TMyLogFile::IndexingDelete() { DeleteFile(GetFileName(lfIndexing)); }

void TMyLogFile::DocProcessorDelete(int AID) {
  // Without this check an id of 5 would give 7 + 5 = 12, which is lfHooks, and delete the hooks
  // log.
  if (!IsDocProcessor(AID)) return;
  DeleteFile(GetFileName(DocProcessorLog(AID)));
}

// The first call constructs the object, and C++ guarantees that this happens once even when
// several threads arrive together. Callers get a reference because the class cannot be copied.
TMyLogFile& MyLogFile() {
  // Stateless, so one instance for the whole process serves every host.
  static TMyLogFile instance;
  return instance;
}

}  // namespace qb::suite
