// Convert jobs and the job list: records, storage (data items or the jobs
// XML file), IDs, ordering, lookups and the verification of the whole set.
#include "organise/convert_jobs.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <thread>
#include <variant>

#include "data/data_core.h"
#include "organise/xml_files.h"
#include "platform/datetime.h"
#include "platform/drives.h"
#include "platform/host.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "suite/my_file.h"
#include "suite/suite_env.h"
#include "ui/suite_messages.h"
#include "utils/damaged_files.h"
#include "utils/datetime.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/strings.h"

namespace qb::organise {

namespace {

// Spaces out the repeated load and save attempts; it blocks the calling thread, and SaveToXML
// calls it while holding FLock.
void Pause(int AMilliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(AMilliseconds)); }

// One element of a "ConvertJob" element: its record field and the value
// used when the element is absent.
struct TJobField {
  // The element name serves reading and writing alike, so changing one makes existing files lose
  // that value on the next load.
  const char* name;
  // The alternative held here selects the int, bool or string conversion in ReadJobElement and
  // WriteJobElement.
  std::variant<int TRecConvertJob::*, bool TRecConvertJob::*, std::string TRecConvertJob::*> field;
  // For a bool field any non-zero number means true; string fields ignore it and take what
  // xml::Value returns.
  int fallback;
};

using J = TRecConvertJob;
// In the order the jobs file writes them.
const TJobField kJobFields[] = {
    {"ID", &J::JobID, 0},
    {"Name", &J::Name, 0},
    {"Enabled", &J::Enabled, 1},
    {"PriorityID", &J::PriorityID, 0},
    {"SourceDir", &J::SourceDir, 0},
    {"Recurse", &J::Recurse, 0},
    {"SourceFileTypes", &J::SourceFileTypes, 0},
    {"SourceFileExts", &J::SourceFileExts, 0},
    {"BatchDir", &J::BatchDir, 0},
    {"UseBatchDir", &J::UseBatchDir, 0},
    {"BackupDir", &J::BackupDir, 0},
    {"SkipBackup", &J::SkipBackup, 0},
    {"DeleteSource", &J::DeleteSource, 0},
    {"KeepSubFolders", &J::KeepSubFolders, 0},
    {"UseBothDests", &J::UseBothDests, 0},
    {"KeepSepPages", &J::KeepSepPages, 0},
    {"EnablePagesAsDoc", &J::EnablePagesAsDoc, 0},
    {"PagesAsDoc", &J::PagesAsDoc, 0},
    {"BarCodes", &J::BarCodes, 0},
    {"BarCodesUnique", &J::BarCodesUnique, 0},
    {"BarCodesSepDB", &J::BarCodesSepDB, 0},
    {"BarCodesPath", &J::BarCodesPath, 0},
    {"BarCodesRemove", &J::BarCodesRemove, 0},
    {"PDFMode", &J::PDFMode, 0},
    {"DateTimeID", &J::DateTimeID, 0},
    {"FailedLog", &J::FailedLog, 0},
    {"RedoHiddenText", &J::RedoHiddenText, 0},  // absent: by the type test (below)
    {"RouteSearchable", &J::RouteSearchable, 0},
    {"SkipIfOutput", &J::SkipIfOutput, 0},
    {"AutoRotate", &J::AutoRotate, 1},
    {"RemoveBlanks", &J::RemoveBlanks, 0},
    {"RemoveBlanksThreshold", &J::RemoveBlanksThreshold, 10},
    {"EmbedText", &J::EmbedText, 1},
    {"Separators", &J::Separators, 0},
    {"LineBreakID", &J::LineBreakID, 0},
    {"Engine", &J::Engine, 0},
    {"Timeout", &J::Timeout, 120},
    {"LimitPages", &J::LimitPages, 0},
    {"PageLimit", &J::PageLimit, 1},
    {"PDFPageSizeOption", &J::PDFPageSizeOption, 0},
    {"PDFPageSize", &J::PDFPageSize, 5},
    {"PDFCompressColor", &J::PDFCompressColor, 0},
    {"PDFCompressIndex", &J::PDFCompressIndex, 0},
    {"PDFCompressMono", &J::PDFCompressMono, 0},
    {"PDFCompressJPEG", &J::PDFCompressJPEG, 75},
    {"TIFForceBW", &J::TIFForceBW, 0},
    {"PDFForceBW", &J::PDFForceBW, 0},
};

// Tells an absent element from one that is there but empty, which a plain value read can't do.
bool Present(const pugi::xml_node& ANode, const char* AName) { return static_cast<bool>(ANode.child(AName)); }

// Fills a record by walking kJobFields, so the table's order matters: SourceFileTypes has to come
// before SourceFileExts, and both before RedoHiddenText, whose default is worked out from the
// finished extension list.
TRecConvertJob ReadJobElement(const pugi::xml_node& node) {
  TRecConvertJob r;
  for (const TJobField& f : kJobFields) {
    if (auto* i = std::get_if<int J::*>(&f.field)) r.*(*i) = xml::IntValue(node, f.name, f.fallback);
    else if (auto* b = std::get_if<bool J::*>(&f.field)) {
      // Without the element the value follows the input types: a job taking "PDF,TIF" gets true,
      // one taking only "TIF" gets false.
      if (std::string_view(f.name) == "RedoHiddenText" && !Present(node, f.name))
        r.RedoHiddenText = JobTypeTest("PDF", r);
      else
        r.*(*b) = xml::BoolValue(node, f.name, f.fallback != 0);
    } else if (auto* s = std::get_if<std::string J::*>(&f.field)) r.*(*s) = xml::Value(node, f.name);
    // A numeric type selection above zero replaces the extension text just read and is then
    // zeroed, so the next save writes the extensions and a 0, and the conversion doesn't run
    // again.
    if (std::string_view(f.name) == "SourceFileExts" && r.SourceFileTypes > 0) {
      r.SourceFileExts = suite::GetFileTypesText(r.SourceFileTypes, true);
      r.SourceFileTypes = 0;
    }
  }
  // A page count has no meaning while the option is off, so a stored number is dropped here.
  if (!r.EnablePagesAsDoc) r.PagesAsDoc = 0;
  // Keeps the timeout within 30 to 300 whatever the file says: 10 becomes 30, 900 becomes 300, and
  // the fallback of 120 passes unchanged.
  r.Timeout = std::clamp(r.Timeout, 30, 300);
  // The record has room for one schedule, so with several Schedule elements the last one wins;
  // with none the record keeps its initial values.
  for (pugi::xml_node s = node.child("Schedule"); s; s = s.next_sibling("Schedule")) {
    auto time = [&](const char* name) {
      return JobTimeFromText(Present(s, name) ? xml::Value(s, name) : std::string("0"));
    };
    r.ScheduleInterval = xml::IntValue(s, "Interval", 30);
    r.SchedulePeriod = xml::IntValue(s, "Period", 0);
    r.ScheduleStartDay = xml::IntValue(s, "StartDay", 1);
    r.ScheduleEndDay = xml::IntValue(s, "EndDay", 1);
    r.ScheduleStartTime = time("StartTime");
    r.ScheduleEndTime = time("EndTime");
    r.SchedulePeriod2 = xml::IntValue(s, "Period2", 0);
    r.ScheduleStartDay2 = xml::IntValue(s, "StartDay2", 1);
    r.ScheduleEndDay2 = xml::IntValue(s, "EndDay2", 1);
    r.ScheduleStartTime2 = time("StartTime2");
    r.ScheduleEndTime2 = time("EndTime2");
  }
  // Destinations keep their file order, and a job may have none; Verify is what rejects that, not
  // the reader.
  for (pugi::xml_node d = node.child("Destination"); d; d = d.next_sibling("Destination")) {
    TRecDestination dest;
    dest.MainDir = xml::Value(d, "MainDir");
    // ReadJobsFile replaces this value through ApplyBaseFolderRule, so an edited BaseDir in the
    // file has no effect on the loaded job.
    dest.BaseDir = xml::Value(d, "BaseDir");
    // Every "|" is dropped from the expression, so "a|b" reads as "ab".
    for (char c : xml::Value(d, "FileNameExp"))
      if (c != '|') dest.FileNameExp += c;
    // "Â" was left in expressions by an older writer that doubled the field markers' encoding.
    for (std::size_t p; (p = dest.FileNameExp.find("\xC3\x82")) != std::string::npos;) dest.FileNameExp.erase(p, 2);
    dest.FileTypeID = xml::IntValue(d, "FileTypeID", 0);
    dest.FileNameInc = xml::IntValue(d, "FileNameInc", 0);
    dest.FolderNameExp = xml::Value(d, "FolderNameExp");
    r.Destinations.push_back(std::move(dest));
  }
  return r;
}

// True when the output lands beside the input under its own name: a single destination with no
// folder or the source folder itself, blank name and folder expressions, and no number increment.
bool ConvertsInPlace(const TRecConvertJob& r) {
  if (r.Destinations.size() != 1) return false;
  const TRecDestination& d = r.Destinations[0];
  return (d.MainDir.empty() || d.MainDir == r.SourceDir) && utils::Trim(d.FileNameExp).empty() &&
         utils::Trim(d.FolderNameExp).empty() && d.FileNameInc == 0;
}

// Derives BaseDir for every destination from the job's settings, overwriting what was there: the
// source folder when sub-folders are kept or the job converts in place, otherwise empty.
void ApplyBaseFolderRule(TRecConvertJob& r) {
  const bool keep = r.KeepSubFolders || ConvertsInPlace(r);
  for (TRecDestination& d : r.Destinations) d.BaseDir = keep ? r.SourceDir : std::string();
}

// The counterpart of ReadJobElement over the same table, so a new plain field needs just one row
// in kJobFields. Schedule and destination values aren't in the table and must be added in both
// functions by hand.
void WriteJobElement(pugi::xml_node& parent, const TRecConvertJob& r) {
  pugi::xml_node node = parent.append_child("ConvertJob");
  for (const TJobField& f : kJobFields) {
    if (auto* i = std::get_if<int J::*>(&f.field)) xml::AddInt(node, f.name, r.*(*i));
    else if (auto* b = std::get_if<bool J::*>(&f.field)) xml::AddBool(node, f.name, r.*(*b));
    else if (auto* s = std::get_if<std::string J::*>(&f.field)) xml::Add(node, f.name, r.*(*s));
  }
  pugi::xml_node s = node.append_child("Schedule");
  xml::AddInt(s, "Interval", r.ScheduleInterval);
  xml::AddInt(s, "Period", r.SchedulePeriod);
  xml::AddInt(s, "StartDay", r.ScheduleStartDay);
  xml::AddInt(s, "EndDay", r.ScheduleEndDay);
  xml::Add(s, "StartTime", JobTimeToText(r.ScheduleStartTime));
  xml::Add(s, "EndTime", JobTimeToText(r.ScheduleEndTime));
  xml::AddInt(s, "Period2", r.SchedulePeriod2);
  xml::AddInt(s, "StartDay2", r.ScheduleStartDay2);
  xml::AddInt(s, "EndDay2", r.ScheduleEndDay2);
  xml::Add(s, "StartTime2", JobTimeToText(r.ScheduleStartTime2));
  xml::Add(s, "EndTime2", JobTimeToText(r.ScheduleEndTime2));
  for (const TRecDestination& d : r.Destinations) {
    pugi::xml_node e = node.append_child("Destination");
    xml::Add(e, "MainDir", d.MainDir);
    xml::Add(e, "BaseDir", d.BaseDir);
    xml::Add(e, "FileNameExp", d.FileNameExp);
    xml::AddInt(e, "FileTypeID", d.FileTypeID);
    xml::AddInt(e, "FileNameInc", d.FileNameInc);
    xml::Add(e, "FolderNameExp", d.FolderNameExp);
  }
}

// Types of a job's comma list; some type of A passes B's type test.
bool ShareInputType(const TRecConvertJob& A, const TRecConvertJob& B) {
  // For A with "PDF,TIF" and B with "TIFF,JPG" neither type is found and the answer is false; with
  // "TIF,JPG" in B the second type matches.
  utils::TStringList types;
  types.SetCommaText(A.SourceFileExts);
  // Empty entries have to be skipped: JobTypeTest would turn one into a lone comma, which every
  // list it builds contains.
  for (const std::string& t : types)
    if (!t.empty() && JobTypeTest(t, B)) return true;
  return false;
}

// Replaces the first "%s" only and returns a pattern without one unchanged.
std::string Format1(std::string_view APattern, std::string_view AValue) {
  std::string s(APattern);
  if (auto p = s.find("%s"); p != std::string::npos) s.replace(p, 2, AValue);
  return s;
}

// The second pass fills the marker the first one left, so A goes into the earlier "%s" and B into
// the later.
std::string Format2(std::string_view APattern, std::string_view A, std::string_view B) {
  return Format1(Format1(APattern, A), B);
}

}  // namespace

// --- Records

TRecConvertJob DefaultConvertJobRecord() {
  // Values for a newly made job. They differ from the fallbacks in kJobFields, which stand for
  // elements absent from a file: Recurse, for example, is true here but false there.
  TRecConvertJob r;
  r.Enabled = true;
  r.Engine = 4;
  r.Separators = true;
  r.EmbedText = true;
  r.PagesAsDoc = 1;
  r.Recurse = true;
  r.KeepSubFolders = true;
  r.SourceFileExts = "PDF,TIF,TIFF";
  r.Timeout = 120;
  r.PDFCompressColor = 0;
  r.PDFCompressIndex = 0;
  r.PDFCompressMono = 1;
  r.PDFCompressJPEG = 75;
  r.PDFPageSizeOption = 0;
  r.PDFPageSize = 5;
  return r;
}

// The internal job: the defaults without separators and backup, under the fixed ID 1, a number
// GetUniqueJobID passes over in its search.
TRecConvertJob QuillboxConvertJobRecord() {
  TRecConvertJob r = DefaultConvertJobRecord();
  r.Separators = false;
  r.JobID = 1;
  r.Name = "#DEFAULT#";
  r.SkipBackup = true;
  return r;
}

// Looks for the type followed by a comma in the job's list, which gets a closing comma too so that
// its last entry can match. The comma keeps "TIF" from matching "TIFF": "TIF," is not part of
// "PDF,TIFF,". Case and dots in AType make no difference, so ".pdf" finds "PDF".
bool JobTypeTest(std::string_view AType, const TRecConvertJob& AJob) {
  const std::string type = platform::AsciiUpper(utils::RemoveDots(AType)) + ",";
  const std::string list = platform::AsciiUpper(AJob.SourceFileExts) + ",";
  return list.find(type) != std::string::npos;
}

// Gives the time of day alone, without a date. Empty text, "0" and text that can't be parsed all
// yield 0, which is midnight, so a caller can't tell bad input from a real midnight.
TDateTime JobTimeFromText(std::string_view AText) {
  TDateTime value = 0;
  const std::string text = utils::Trim(AText);
  if (text.empty() || text == "0") return 0;
  if (!utils::TryParseTime(text, platform::UserFormatSettings(), &value)) return 0;
  return utils::TimeOf(value);
}

// Writes with the same user format settings that JobTimeFromText parses with; the two must stay
// matched, or stored schedule times would come back as 0.
std::string JobTimeToText(TDateTime ATime) { return utils::FormatDateTime("tt", ATime, platform::UserFormatSettings()); }

// --- TConvertJob (names shown for a job)

bool TConvertJob::InBatchMode() const { return FData.UseBatchDir && utils::DirExists(FData.BatchDir); }

// Larger numbers mean higher priority, which is the order SortJobList relies on; a number outside
// 1 to 3 reads as "None".
std::string TConvertJob::Priority() const {
  switch (FData.PriorityID) {
    case 1: return "Low";
    case 2: return "Medium";
    case 3: return "High";
    default: return "None";
  }
}

// The short form names the interval only for period 1: an interval of 30 gives "Scheduled - Every
// 30 Minutes". An unknown period gives empty text.
std::string TConvertJob::Description() const {
  switch (FData.SchedulePeriod) {
    case 0: return "Manual";
    case 1: return "Scheduled - Every " + std::to_string(FData.ScheduleInterval) + " Minutes";
    case 2: return "Scheduled - Daily";
    case 3: return "Scheduled - Weekly";
    default: return {};
  }
}

// Adds the time window to the daily form and the week days to the weekly one. Only the first
// schedule window is shown; the values ending in 2 don't appear.
std::string TConvertJob::LongDescription() const {
  const auto& fs = platform::UserFormatSettings();
  // The locale's (long) time format, as the scheduler lines show times.
  auto time = [&](TDateTime t) { return utils::FormatDateTime("tt", t, fs); };
  switch (FData.SchedulePeriod) {
    case 0: return "Manual";
    case 1: return "Every " + std::to_string(FData.ScheduleInterval) + " minutes";
    case 2: return "Every day from " + time(FData.ScheduleStartTime) + " to " + time(FData.ScheduleEndTime);
    case 3:
      return "Every week from " + time(FData.ScheduleStartTime) + " " + suite::GetDayName(FData.ScheduleStartDay) +
             " to " + time(FData.ScheduleEndTime) + " " + suite::GetDayName(FData.ScheduleEndDay);
    default: return {};
  }
}

// --- TConvertJobs

TConvertJobs::TConvertJobs() : TDataItems(data::itConvertJob) {
  FLastRangeIDList.SetSorted(false);
  // The jobs folder is created along with the list, before any job is loaded.
  utils::ForceDirectories(suite::GetJobsDir());
}

// Empties the list while this is still a complete TConvertJobs, because the jobs were constructed
// with a pointer to it.
TConvertJobs::~TConvertJobs() { Clear(); }

std::string TConvertJobs::GetJobsFileName() const { return utils::JoinPath(suite::GetDataRoot(), "MorphantJobs.xml"); }
std::string TConvertJobs::GetOldJobsFileName() const { return utils::JoinPath(suite::GetDataRoot(), "ConversionJobs.xml"); }

int TConvertJobs::EnabledCount() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i)
    if (TConvertJob* job = GetJob(i); job != nullptr && job->Enabled()) ++n;
  return n;
}

// The new job knows this list as its owner but isn't in it yet; the caller holds it until AddEntry
// or AddUpdateItem takes it over.
std::unique_ptr<TConvertJob> TConvertJobs::NewJob(const TRecConvertJob& AData) {
  return std::make_unique<TConvertJob>(AData, this);
}

// Loads from item storage or from the jobs XML file, depending on the storage mode. AChangedOnly
// matters for item storage only; the XML branch always asks for changes only, which on a first
// load still reads the file.
void TConvertJobs::LoadConvertJobs(bool AChangedOnly) {
  if (data::FileStoreMode()) {
    if (AChangedOnly) {
      // The folder date is just a shortcut: if the folder is missing or asking for its date
      // throws, the full load below runs.
      try {
        const std::string dir = GetSettingsDir(false, false);
        if (!dir.empty() && utils::DirExists(dir)) {
          const TDateTime date = utils::GetFolderDate(dir);
          if (date == FLastTimeStamp) return;
          FLastTimeStamp = date;
        }
      } catch (...) {
      }
    }
    // Item storage rebuilds the list from nothing, so job pointers taken before this call are no
    // longer valid. The XML load behaves differently and updates listed jobs in place.
    Clear();
    LoadItems([](data::TDataItems& owner, data::TDataPtr PData, bool AShared) -> std::unique_ptr<data::TDataItem> {
      const TRecConvertJob* record = PData.As<TRecConvertJob>();
      // Data that holds some other kind of record makes no job.
      if (record == nullptr) return nullptr;
      auto job = std::make_unique<TConvertJob>(*record, &owner);
      job->SetShared(AShared);
      return job;
    });
    return;
  }
  // ReadJobsFile returns false only after an exception, such as one raised while another process
  // has the file; five attempts with 200 ms after each give it about a second, then the load gives
  // up silently.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (LoadFromXML(true)) return;
    Pause(200);
  }
}

bool TConvertJobs::LoadFromXML(bool AChangedOnly) { return ReadJobsFile(AChangedOnly); }

// Merges the jobs file into the list. True means there is nothing more to try, which includes a
// missing, unchanged or damaged file; false means an exception stopped the work. FErrorStr holds
// the letter of the step being worked on, so after a failure it shows how far the load got, and it
// is cleared on the other ways out past the lock.
bool TConvertJobs::ReadJobsFile(bool AChangedOnly) {
  // The internal job must not be mixed with the jobs of the file.
  if (FHasQuillboxJob) return true;
  FErrorStr = "A";
  std::lock_guard<std::recursive_mutex> lock(FLock);
  try {
    FErrorStr = "B";
    const std::string file = GetJobsFileName();
    // The older file counts only while the current one is missing. The conversion writes the
    // current file, which is then read below like any other; it takes FLock again through
    // SaveToXML, so the mutex has to be recursive.
    if (!utils::FileExists(file) && utils::FileExists(GetOldJobsFileName())) ConvertOldJobsFile();
    // No file at all is a normal state, and the list stays as it is.
    if (!utils::FileExists(file)) {
      FErrorStr.clear();
      return true;
    }
    FErrorStr = "C";
    // File dates count in two-second steps, so a change written within the
    // same two seconds as the last load would go unseen by the date alone:
    // the content decides as well.
    std::string bytes;
    const bool loaded = utils::LoadFileBytes(file, bytes);
    const std::size_t hash = std::hash<std::string>{}(bytes);
    // Taken after the content. If the file is rewritten in between, the new date is stored with
    // the old content's hash, and the hash comparison of the next load notices the difference.
    const TDateTime date = utils::GetFileDate(file);
    // Skips only when date and content both match the last load; a date of 0 proves nothing and
    // forces a read.
    if (AChangedOnly && date != 0 && date == FLastTimeStamp && hash == FLastContentHash) {
      FErrorStr.clear();
      return true;
    }
    FLastTimeStamp = date;
    FLastContentHash = hash;
    FErrorStr = "D";
    pugi::xml_document doc;
    if (!loaded) utils::ReportDamagedFile(file, "the file cannot be read");
    if (!loaded || !xml::ParseFile(file, bytes, doc)) {
      // A file that cannot be read leaves the list as it is until the file
      // changes again; it is reported, and no save replaces it meanwhile.
      FErrorStr.clear();
      return true;
    }
    // A plain search of the raw bytes: it tells whether the element occurs anywhere in the file,
    // not whether it is switched on for a job.
    FHasKeepSepPages = bytes.find("KeepSepPages") != std::string::npos;
    FErrorStr = "E";
    // All elements are read into this separate vector first, so an exception during reading leaves
    // the list untouched.
    std::vector<std::unique_ptr<TConvertJob>> read;
    for (pugi::xml_node node = doc.document_element().child("ConvertJob"); node;
         node = node.next_sibling("ConvertJob")) {
      TRecConvertJob r = ReadJobElement(node);
      ApplyBaseFolderRule(r);
      read.push_back(NewJob(r));
    }
    FErrorStr = "F";
    // A job another process deleted is gone from the file; serving its queue
    // on would convert for a job nobody has any more. Its files went with
    // the deletion.
    std::set<int> readIDs;
    for (const auto& job : read) readIDs.insert(job->JobID());
    // Runs backwards because each removal shifts the entries behind it. Jobs without a positive ID
    // are kept, as SaveToXML never writes them and their absence from the file says nothing.
    for (int i = Count() - 1; i >= 0; --i)
      if (TConvertJob* listed = GetJob(i); listed != nullptr && listed->JobID() > 0 && !readIDs.count(listed->JobID()))
        RemoveEntryAt(i);
    FErrorStr = "G";
    // Matches by job ID, so a job renamed in the file is still the same job. Going from last to
    // first, two elements with the same ID end as one job: the later is added, then the earlier
    // overwrites its data.
    for (int i = static_cast<int>(read.size()) - 1; i >= 0; --i) {
      const std::string pos = std::to_string(i);
      FErrorStr = "G1:" + pos;
      TConvertJob* listed = GetJobFromJobID(read[i]->JobID());
      if (listed == nullptr) {
        FErrorStr = "G2:" + pos;
        // The plain pointer is taken before the move, which leaves read[i] empty.
        TConvertJob* job = read[i].get();
        AddEntry(std::move(read[i]));
        // Saving is skipped: writing now would replace the file with a half-merged list.
        AddUpdateJob(job, true);
      } else {
        FErrorStr = "G3:" + pos;
        // Only the record is replaced, so the job object and pointers to it stay valid across a
        // reload.
        listed->Data() = read[i]->Data();
        const int index = TDataItems::IndexOf(listed);
        // The list keeps its own copy of the name for sorting and lookups, and it has to follow a
        // name changed in the file.
        if (index >= 0) RenameEntry(index, listed->Name());
      }
    }
    FErrorStr = "H";
    SortJobList(false);
    FErrorStr = "J";
    FErrorStr.clear();
    return true;
  } catch (...) {
    return false;
  }
}

// Brings the older file's jobs into the list and writes them out in the current format. Several
// elements have other names there, such as WatchDirectory for the source and CopyDirectory for the
// backup folder; fields with no counterpart keep the record's initial values.
void TConvertJobs::ConvertOldJobsFile() {
  pugi::xml_document doc;
  // On a failed load nothing has been cleared yet, and no new file is written.
  if (!xml::LoadFile(GetOldJobsFileName(), doc)) return;
  Clear();
  for (pugi::xml_node node = doc.document_element().child("ConvertJob"); node; node = node.next_sibling("ConvertJob")) {
    TRecConvertJob r;
    r.Name = xml::Value(node, "Name");
    r.EnablePagesAsDoc = xml::BoolValue(node, "EnablePagesAsDoc", false);
    r.PagesAsDoc = xml::IntValue(node, "PagesAsDoc", 0);
    r.BarCodes = xml::BoolValue(node, "BarCodes", false);
    r.BarCodesUnique = xml::BoolValue(node, "BarCodesUnique", false);
    r.BarCodesSepDB = xml::BoolValue(node, "BarCodesSepDB", false);
    r.BarCodesPath = xml::BoolValue(node, "BarCodesPath", false);
    r.BarCodesRemove = xml::BoolValue(node, "BarCodesRemove", false);
    // Kept as a number here; ReadJobElement turns it into extensions when the new file is read
    // back.
    r.SourceFileTypes = xml::IntValue(node, "SourceFileTypes", 0);
    r.SourceDir = xml::Value(node, "WatchDirectory");
    r.BackupDir = xml::Value(node, "CopyDirectory");
    // An absent element means disabled here, whereas the current format takes it as enabled.
    r.Enabled = xml::BoolValue(node, "Enabled", false);
    r.Recurse = xml::BoolValue(node, "Recurse", false);
    for (pugi::xml_node s = node.child("Schedule"); s; s = s.next_sibling("Schedule")) {
      r.SchedulePeriod = xml::IntValue(s, "Period", 0);
      r.ScheduleInterval = xml::IntValue(s, "Interval", 30);
      r.ScheduleStartDay = xml::IntValue(s, "StartDay", 1);
      r.ScheduleEndDay = xml::IntValue(s, "EndDay", 1);
      r.ScheduleStartTime = JobTimeFromText(xml::Value(s, "StartTime"));
      r.ScheduleEndTime = JobTimeFromText(xml::Value(s, "EndTime"));
    }
    for (pugi::xml_node d = node.child("Destination"); d; d = d.next_sibling("Destination")) {
      TRecDestination dest;
      dest.MainDir = xml::Value(d, "DirectoryPath");
      for (char c : xml::Value(d, "FileNameExp"))
        if (c != '|') dest.FileNameExp += c;
      dest.FileNameInc = xml::IntValue(d, "FileNameIncrement", 0);
      dest.FolderNameExp = xml::Value(d, "FolderNameExp");
      // FileType wins when it has text, otherwise DocType is used: FileType 7 gives 7, a blank
      // FileType with DocType 3 gives 3, and with neither the result is 8.
      dest.FileTypeID = utils::Trim(xml::Value(d, "FileType")).empty() ? xml::IntValue(d, "DocType", 8)
                                                                         : xml::IntValue(d, "FileType", 8);
      r.Destinations.push_back(std::move(dest));
    }
    // The old file had no job IDs; a job without one would never be written
    // to the new file, so each gets a fresh ID here.
    r.JobID = GetUniqueJobID();
    auto job = NewJob(r);
    TConvertJob* raw = job.get();
    // Listed before the next round, because GetUniqueJobID checks a new ID against listed jobs
    // only.
    AddEntry(std::move(job));
    AddUpdateJob(raw, true);
  }
  SortJobList(false);
  // One save for the whole conversion, since the calls in the loop skip theirs.
  SaveToXML();
}

// Writes the whole list over the jobs file, and returns false when the file is marked damaged or
// can't be written. The stamp and hash of the last load aren't touched, so the next load sees the
// written file as changed and merges it into the same job objects.
bool TConvertJobs::SaveToXML() {
  // With the internal job in the list, a save would replace the stored jobs; reporting success
  // keeps callers going.
  if (FHasQuillboxJob) return true;
  // The jobs it holds were never read: writing this list over it would lose them.
  if (utils::IsDamagedFile(GetJobsFileName())) return false;
  SortJobList(false);
  std::lock_guard<std::recursive_mutex> lock(FLock);
  try {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("ConvertJobs");
    // ReadJobsFile walks the ConvertJob elements and uses neither the version nor the count.
    xml::AddInt(root, "Version", 6);
    xml::AddInt(root, "Count", Count());
    for (int i = 0; i < Count(); ++i)
      if (TConvertJob* job = GetJob(i); job != nullptr && job->JobID() > 0) WriteJobElement(root, job->Data());
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (xml::SaveFile(doc, GetJobsFileName())) return true;
      Pause(200);
    }
  } catch (...) {
  }
  return false;
}

// Refuses a blank or taken name with nullptr. The returned job belongs to the list, and the record
// is passed by value because its ID and Enabled flag are adjusted here.
TConvertJob* TConvertJobs::AddJob(TRecConvertJob AData) {
  if (utils::Trim(AData.Name).empty() || NameExists(AData.Name)) return nullptr;
  if (AData.JobID == 0) AData.JobID = GetUniqueJobID();
  // A new job starts enabled, whatever the caller's record says.
  AData.Enabled = true;
  auto job = NewJob(AData);
  TConvertJob* raw = job.get();
  if (data::FileStoreMode()) {
    // Item storage takes ownership with this call, so raw may be returned only when it succeeded.
    if (TDataItems::AddUpdateItem(std::move(job)) == nullptr) return nullptr;
    return raw;
  }
  AddEntry(std::move(job));
  AddUpdateJob(raw, false);
  return raw;
}

// Brings the list and the storage in line with a changed job. Callers that handle many jobs, or
// that are reading the file, pass true to hold back the XML save.
void TConvertJobs::AddUpdateJob(TConvertJob* AItem, bool ASkipSaveToXML) {
  if (AItem == nullptr) return;
  if (data::FileStoreMode()) {
    TDataItems::AddUpdateItem(*AItem);
    return;
  }
  // An unnamed job is neither renamed in the list nor stored.
  if (AItem->Name().empty()) return;
  const int index = TDataItems::IndexOf(AItem);
  if (index >= 0) RenameEntry(index, AItem->Name());
  // A job not listed yet stays with its caller; the list only lists what it owns.
  if (!ASkipSaveToXML) SaveToXML();
  // Here the job also gets a data file of its own, but only if it has none; an existing one isn't
  // updated.
  if (data::DataCore().IsVer9()) {
    // The mode is switched on just for these calls, so the data file is named and written as item
    // storage does it.
    data::SetFileStoreMode(true);
    try {
      if (!utils::FileExists(AItem->GetDataFileName())) AItem->SaveDataToFile(true);
    } catch (...) {
    }
    // Must be reached on every path, which is why exceptions are swallowed above: left on, the
    // mode would send later loads and saves of this list to item storage. Setting false is right
    // because the method has already returned if the mode was on at entry.
    data::SetFileStoreMode(false);
  }
}

void TConvertJobs::DeleteJob(int AIndex) {
  TConvertJob* job = GetJob(AIndex);
  if (job == nullptr) return;
  try {
    // Comes first, while the job object still exists. If it throws, the job stays listed and
    // nothing is saved.
    job->DeleteJob();
    if (data::FileStoreMode()) {
      DeleteItem(job);
    } else {
      RemoveEntryAt(AIndex);
      SaveToXML();
    }
  } catch (...) {
  }
}

// If a job named "Default Job" is already listed, AddJob refuses and no second one is made.
void TConvertJobs::AddDefaultConvertJob() {
  TRecConvertJob r = DefaultConvertJobRecord();
  r.Name = "Default Job";
  r.SourceDir = utils::JoinPath(suite::GetMyJobsDir(), "Inputs");
  TRecDestination d;
  d.MainDir = utils::JoinPath(suite::GetMyJobsDir(), "Outputs");
  d.FileTypeID = 8;
  r.Destinations.push_back(d);
  AddJob(r);
  SaveToXML();
}

// Turns this list into the holder of the internal job alone. The flag makes ReadJobsFile and
// SaveToXML return at once, so the emptied list can't overwrite the stored jobs.
void TConvertJobs::AddQuillboxConvertJob() {
  if (Count() > 0) Clear();
  FHasQuillboxJob = true;
  TRecConvertJob r = QuillboxConvertJobRecord();
  // The internal job lives in memory only: stored as an item it would take
  // the data file of a converter job with the same ID.
  auto job = NewJob(r);
  AddEntry(std::move(job));
}

// Orders by name, or by falling priority with the name deciding ties: "A" with 1, "C" with 3 and
// "B" with 3 become B, C, A. Since loading from and saving to XML both sort, a position taken
// before either may point to another job afterwards.
void TConvertJobs::SortJobList(bool AByPriority) {
  std::stable_sort(FItems.begin(), FItems.end(), [AByPriority](const TEntry& a, const TEntry& b) {
    if (AByPriority) {
      const auto* ja = static_cast<const TConvertJob*>(a.item.get());
      const auto* jb = static_cast<const TConvertJob*>(b.item.get());
      if (ja->PriorityID() != jb->PriorityID()) return ja->PriorityID() > jb->PriorityID();
    }
    return platform::CompareTextI(a.name, b.name) < 0;
  });
}

// Draws random numbers up to 100000 and takes the first from 2 upwards that no listed job has.
// Only this list is asked, so a job has to be listed before the next ID is drawn.
int TConvertJobs::GetUniqueJobID() {
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> draw(1, 100000);
  int id = 0;
  for (int i = 0; i < 100; ++i) {
    id = draw(generator);
    if (id >= 2 && GetJobFromJobID(id) == nullptr) return id;
  }
  return id;
}

// The cast relies on the list holding nothing but TConvertJob objects; callers test the result for
// nullptr.
TConvertJob* TConvertJobs::GetJob(int AIndex) const { return static_cast<TConvertJob*>(GetItem(AIndex)); }

TConvertJob* TConvertJobs::GetJobFromJobID(int AJobID) const {
  for (int i = 0; i < Count(); ++i)
    if (TConvertJob* job = GetJob(i); job != nullptr && job->JobID() == AJobID) return job;
  return nullptr;
}

TConvertJob* TConvertJobs::GetJobFromName(std::string_view AName) const {
  return static_cast<TConvertJob*>(GetItem(AName));
}

// Compares the names kept in the list entries, not those in the records, so a changed job name is
// found only after RenameEntry.
int TConvertJobs::IndexOf(std::string_view AName) const {
  for (int i = 0; i < Count(); ++i)
    if (platform::SameTextI(EntryName(i), AName)) return i;
  return -1;
}

// An unknown ID gives an empty name.
std::string TConvertJobs::GetJobNameFromID(int AJobID) const {
  TConvertJob* job = GetJobFromJobID(AJobID);
  return job == nullptr ? std::string() : job->Name();
}

// --- Verification

namespace {

// The root of the drive a folder is on, as GetDriveType takes it: "D:\" or
// "\\server\share\"; empty for a path without a drive.
std::string DriveRootOf(const std::string& folder) {
  // "D:\Scans\In" gives "D:\".
  if (folder.size() >= 2 && folder[1] == ':') return folder.substr(0, 2) + "\\";
  if (folder.rfind("\\\\", 0) == 0) {
    auto server = folder.find('\\', 2);
    // A server without a share, such as "\\server", names no drive.
    if (server == std::string::npos) return {};
    auto share = folder.find('\\', server + 1);
    // "\\server\share\in" is cut before the third part and gives "\\server\share\".
    return (share == std::string::npos ? folder : folder.substr(0, share)) + "\\";
  }
  return {};
}

bool OnCdRomDrive(const std::string& folder) {
  const std::string root = DriveRootOf(utils::Trim(folder));
  // A path without a drive root, such as a relative one, is not looked up and counts as not being
  // on a CD.
  return !root.empty() && platform::GetDriveType(root) == platform::drive::kCdRom;
}

}  // namespace

// Works in two passes. First every job is checked by itself, disabled ones included, and the first
// failure ends the whole check with vrError. Then the enabled jobs are compared in pairs, which
// collects errors and warnings over all of them. An empty result means nothing was found.
TVerifyResults TConvertJobs::Verify(bool DoSilent, bool /*AForceDirectory*/, bool AShowErrorsEvenIfSilent,
                                    bool& AShowWarnings, bool AllowShowWarningsChange) {
  // A host that sets OnVerifyMessage gets the texts in place of the suite's message box.
  auto show = [this](const std::string& text, const std::string& caption) {
    if (OnVerifyMessage)
      OnVerifyMessage(text, caption, false);
    else
      ui::SuiteMessage().Default(nullptr, text, caption, ui::btOK);
  };
  // Shows the message unless silent; always false (the check failed).
  auto fail = [&](const std::string& text, const std::string& caption) {
    if (!DoSilent) show(text, caption);
    return false;
  };
  // Rejects blank folders, optical drives and Windows folders before looking at existence, so the
  // offer to create a folder is never made for a forbidden place.
  auto folderCheck = [&](const std::string& L, const std::string& F) {
    if (utils::Trim(F).empty()) return fail("Please enter a valid " + L + " Folder.", "Invalid " + L + " Folder");
    if (OnCdRomDrive(F))
      return fail(Format1("%s is located on a CD-ROM or DVD-ROM drive and can not be selected. Please select another folder.",
                          F),
                  L + " Folder Not Accessible");
    if (utils::IsInWindowsFolder(F))
      return fail(Format1("%s is a Windows system folder or subfolder and is not allowed. Please select another folder.", F),
                  L + " Folder Not Allowed");
    if (utils::DirExists(F)) return true;
    // A silent check can't ask, so a missing folder fails and nothing is created on disk.
    if (DoSilent) return false;
    const std::string question = Format1("%s does not exist.  Would you like to create it?", F);
    const int answer = OnVerifyMessage ? OnVerifyMessage(question, L + " Folder Does Not Exist", true)
                                       : ui::SuiteMessage().Default(nullptr, question, L + " Folder Does Not Exist",
                                                                    ui::btYesNo);
    if (answer != platform::id::kYes) return false;
    utils::ForceDirectories(F);
    // Success is judged by looking for the folder again, not by the outcome of the creation call.
    if (utils::DirExists(F)) return true;
    return fail(Format1("Unable to create " + L + " Folder: %s.", F), "Error Creating " + L + " Folder");
  };
  auto checkJob = [&](const TRecConvertJob& r) {
    if (utils::Trim(r.Name).empty()) return fail("Please enter a Conversion Job Name.", "Invalid Job Name");
    // In batch mode the batch folder takes the place of the source folder, and the destinations
    // aren't checked either.
    const bool batch = r.UseBatchDir;
    if (batch) {
      if (utils::Trim(r.BatchDir).empty()) return fail("Please enter a valid Batch Folder.", "Invalid Batch Folder");
      if (!folderCheck("Batch", r.BatchDir)) return false;
    } else {
      if (utils::Trim(r.SourceDir).empty())
        return fail("Please enter a valid Location of Input Files.", "Invalid Source Folder");
      if (utils::SamePath(r.SourceDir, utils::GetSystemDrive()))
        return fail(Format1("%s is a Windows system folder or subfolder and is not allowed. Please select another folder.",
                            r.SourceDir),
                    "Source Folder Not Allowed");
      if (!folderCheck("Source", r.SourceDir)) return false;
    }
    if (r.SourceFileExts.empty())
      return fail("Please select at least one Input File Type to convert.", "Invalid Soure File Selection");
    // A backup is optional: a job that skips it or has a blank backup folder passes without these
    // tests.
    if (!r.SkipBackup && !utils::Trim(r.BackupDir).empty()) {
      // Unlike the other folders, a missing backup folder fails right away, with no offer to
      // create it.
      if (!utils::DirExists(r.BackupDir)) return fail("Please enter a valid Backup Folder.", "Invalid Backup Folder");
      if (!folderCheck("Backup", r.BackupDir)) return false;
      if (utils::SamePath(r.SourceDir, r.BackupDir))
        return fail("The Backup Folder cannot be the same as the Source Folder. Please specify a different Backup Folder.",
                    "Invalid Backup Folder");
      if (utils::PathsOverlap(r.SourceDir, r.BackupDir, r.Recurse, r.Recurse))
        return fail("When converting files in subfolders the Backup Folder cannot be a subfolder of the Source Folder. "
                    "Please specify a different Backup Folder.",
                    "Invalid Backup Folder");
    }
    if (!batch) {
      if (r.Destinations.empty())
        return fail("Please specify at least one Output destination.", "No Output Destinations");
      for (const TRecDestination& d : r.Destinations)
        if (!folderCheck("Destination", d.MainDir)) return false;
      // Tested only when messages may be shown, so a silent check lets such a job pass. The list
      // must be exactly "PDF"; "PDF,TIF" still has something to convert.
      if (!DoSilent && r.SourceFileExts == "PDF" && r.Destinations.size() == 1 && r.Destinations[0].FileTypeID == 7 &&
          utils::SamePath(r.Destinations[0].MainDir, r.SourceDir))
        return fail("You have selected to do an in-place conversion of Image Only PDFs to Image Only PDFs. Such a "
                    "conversion would have no effect. Please change the source or destination file types.",
                    "Error");
    }
    return true;
  };
  for (int i = 0; i < Count(); ++i)
    if (TConvertJob* job = GetJob(i); job != nullptr && !checkJob(job->Data())) return {vrError};

  TVerifyResults result;
  // The conflict goes into the result even when silent; only the message is held back.
  auto warn = [&](const std::string& text) {
    if (!DoSilent) show(text, "Warning");
    result.insert(vrConflictWarning);
  };
  // AShowWarnings controls the message alone, never the result. ShowAgain is handed the caller's
  // variable, so if it is cleared there the remaining pairs stay quiet too.
  auto destWarning = [&](const std::string& first, const std::string& second) {
    if (!DoSilent && AShowWarnings) {
      const std::string text =
          Format2("Conversion jobs \"%s\" and \"%s\" have overlapping source and destination folders.", first, second);
      if (OnVerifyMessage)
        OnVerifyMessage(text, "Warning", false);
      else if (AllowShowWarningsChange)
        ui::SuiteMessage().ShowAgain(nullptr, text, "Warning", AShowWarnings, ui::btOK);
      else
        show(text, "Warning");
    }
    result.insert(vrConflictWarning);
  };
  // B's destinations that lie in A's source folder and produce a type A takes.
  auto destinationsInto = [&](const TRecConvertJob& A, const TRecConvertJob& B) {
    // If A takes PDF files from C:\In and B writes PDF files there, A would pick up B's output.
    // Destinations are compared without their sub-folders, while A's source counts with them when
    // A recurses.
    for (const TRecDestination& d : B.Destinations)
      if (utils::PathsOverlap(A.SourceDir, d.MainDir, A.Recurse, false) &&
          JobTypeTest(suite::GetFileTypeExt(d.FileTypeID), A))
        destWarning(A.Name, B.Name);
  };
  for (int a = 0; a < Count(); ++a) {
    TConvertJob* ja = GetJob(a);
    if (ja == nullptr || !ja->Enabled()) continue;
    const TRecConvertJob& A = ja->Data();
    // Starting behind a visits each pair once: three jobs give 0-1, 0-2 and 1-2. Rules that aren't
    // symmetrical therefore have to be tested in both directions inside the loop.
    for (int b = a + 1; b < Count(); ++b) {
      TConvertJob* jb = GetJob(b);
      if (jb == nullptr || !jb->Enabled()) continue;
      const TRecConvertJob& B = jb->Data();
      // A job in batch mode doesn't read its source folder, so the source comparisons are left out
      // for it.
      if (!A.UseBatchDir) {
        const bool shared = ShareInputType(A, B);
        if (utils::SamePath(A.SourceDir, B.SourceDir) && shared) {
          if (!DoSilent || AShowErrorsEvenIfSilent)
            show(Format2("Conversion jobs \"%s\" and \"%s\" have the same source folders with an input file type that "
                         "is the same, which is not allowed.",
                         A.Name, B.Name),
                 "Error");
          result.insert(vrError);
          // Ends the comparisons for job A only; the outer loop goes on, so one run can report
          // errors for several jobs.
          break;
        }
        if (shared && utils::PathsOverlap(A.SourceDir, B.SourceDir, A.Recurse, B.Recurse))
          warn(Format2("Conversion jobs \"%s\" and \"%s\" have overlapping source folders. Please refer to the Help "
                       "manual to learn how Morphant handles this situation.",
                       A.Name, B.Name));
        const std::string backupText =
            "Conversion jobs \"%s\" and \"%s\" have overlapping backup and source folders. All backup folders will be "
            "automatically skipped when processing a conversion job.";
        // Backup and source are compared both ways, as either job's backup folder may lie in the
        // other's source.
        if (shared && utils::PathsOverlap(A.SourceDir, B.BackupDir, A.Recurse, B.Recurse))
          warn(Format2(backupText, A.Name, B.Name));
        if (shared && utils::PathsOverlap(A.BackupDir, B.SourceDir, A.Recurse, B.Recurse))
          warn(Format2(backupText, A.Name, B.Name));
        destinationsInto(A, B);
      }
      // The reverse direction, A's output landing in B's source, matters even when A itself works
      // from a batch folder.
      destinationsInto(B, A);
    }
  }
  return result;
}

// --- The process's list

namespace {

std::unique_ptr<TConvertJobs>& Slot() {
  static std::unique_ptr<TConvertJobs> jobs;
  static std::once_flag registered;
  // The reset handler is registered once per process, although the list may be freed and made
  // again many times.
  std::call_once(registered, [] { platform::OnHostReset([] { FreeConvertJobs(); }); });
  return jobs;
}

}  // namespace

// Makes an empty list on first use and again after FreeConvertJobs; loading is up to the caller. A
// reference kept across a free or a host reset is no longer valid.
TConvertJobs& ConvertJobs() {
  auto& slot = Slot();
  if (!slot) slot = std::make_unique<TConvertJobs>();
  return *slot;
}

void FreeConvertJobs() { Slot().reset(); }

}  // namespace qb::organise
