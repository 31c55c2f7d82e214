// Record texts of the item kinds, the list settings, the processing request
// and the patient record: keys, their order and members, defaults, missing
// keys, the texts of older versions and the by-kind dispatch.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "data/data_core.h"
#include "data/data_utils.h"
#include "host_fixture.h"
#include "platform/datetime.h"
#include "record_text_test_util.h"
#include "utils/strings.h"

namespace qb::data {
namespace {

using test::DefaultLines;
using test::DistinctValue;
using test::ExpectMembersCarryTheirKeys;
using test::JoinCrLf;
using test::KeyLines;
using test::KeyRow;
using test::MemberRow;

// --- Key tables, in writing order, with the defaults a reader gives.

std::vector<KeyRow> WithHead(std::vector<KeyRow> rest) {
  std::vector<KeyRow> rows = {{"ID", 'I', "0"}, {"StatusID", 'I', "0"}, {"TagID", 'I', "0"}, {"Name", 'S', ""}};
  rows.insert(rows.end(), rest.begin(), rest.end());
  return rows;
}

// With nothing to add, a user's text is the header and the four head lines.
const std::vector<KeyRow> kUserKeys = WithHead({});

// The names and their order match kCabinetMembers, so a new key must go into both tables at the
// same place. Drawers is missing on purpose: it travels under its own header, and just in file
// storage. The last eleven keys, from LayoutID on, are also the ones that make up the cabinet's
// user text.
const std::vector<KeyRow> kCabinetKeys = WithHead({
    {"Path", 'S', ""},         {"TypeID", 'I', "0"},         {"AutoIndex", 'B', "0"},
    {"NoDelete", 'B', "0"},    {"ShowCabFiles", 'I', "0"},   {"IsInbox", 'B', "0"},
    {"DefaultIndexName", 'S', ""}, {"AltPath", 'S', ""},     {"FixedName", 'S', ""},
    {"Category", 'S', ""},     {"EntryID", 'S', ""},         {"StoreID", 'S', ""},
    {"SharedEdit", 'B', "0"},  {"Filter", 'S', ""},          {"FilterCabID", 'I', "0"},
    {"FilterFieldID", 'I', "0"}, {"PathFieldID", 'I', "0"},  {"IndexCustomPath", 'S', ""},
    {"LayoutID", 'I', "0"},    {"Split", 'B', "0"},          {"SplitCabinet", 'S', ""},
    {"SplitCabID", 'I', "0"},  {"ViewStyleID", 'I', "0"},    {"SortColumn", 'I', "0"},
    {"SortDirection", 'I', "0"}, {"LastPath", 'S', ""},      {"LastDrawer", 'S', ""},
    {"LastPathSplit", 'S', ""}, {"LastDrawerSplit", 'S', ""},
});

// FoldersText has no row because it is a block of lines under its own [Folders] header, not a key
// with a value. The tests that use this table add that header in their frames.
const std::vector<KeyRow> kNamingKeys = WithHead({
    {"ContextID", 'I', "0"}, {"IncrementID", 'I', "0"}, {"Example", 'S', ""}});

const std::vector<KeyRow> kFavoriteKeys = WithHead({
    {"Path", 'S', ""},       {"CabName", 'S', ""},      {"CabPath", 'S', ""},
    {"DrawerName", 'S', ""}, {"ExpMode", 'B', "0"},     {"SplitPath", 'S', ""},
    {"SplitCabName", 'S', ""}, {"SplitCabPath", 'S', ""}, {"SplitDrawerName", 'S', ""},
    {"SplitExpMode", 'B', "0"},
});

// The same keys serve a stand-alone OCR profile and the one embedded in a scan profile, but three
// defaults differ: EmbedText, Separators and AutoRotate are on when it stands alone and off inside
// a scan. Engine 4, Timeout 120 and PageLimit 1 hold for both.
std::vector<KeyRow> OCRJobKeys(bool inScan) {
  const std::string on = inScan ? "0" : "1";
  return WithHead({
      {"PDFMode", 'I', "0"},   {"EmbedText", 'B', on},   {"Separators", 'B', on},
      {"AutoRotate", 'B', on}, {"RemoveBlanks", 'B', "0"}, {"Engine", 'I', "4"},
      {"EmbedFormat", 'I', "0"}, {"LineBreakID", 'I', "0"}, {"Timeout", 'I', "120"},
      {"PageLimit", 'I', "1"}, {"LimitPages", 'B', "0"}, {"SendToWord", 'B', "0"},
  });
}
const std::vector<KeyRow> kOCRJobKeys = OCRJobKeys(false);

// These are the keys of the first part alone; the embedded OCR settings follow as an [OCRJob] part
// with their own table. A few defaults are not zero or empty, so a record read from an empty text
// differs from a freshly declared one whose members are zero: DPI is 2, PaperSize 5, Threshold 128
// and DefaultName "New Scan".
const std::vector<KeyRow> kScanJobKeys = WithHead({
    {"PDFMode", 'I', "0"},     {"ScanType", 'I', "0"},     {"ColorRes", 'I', "0"},
    {"DPI", 'I', "2"},         {"PaperSize", 'I', "5"},    {"ShowUI", 'B', "0"},
    {"SingleSheet", 'B', "0"}, {"Duplex", 'B', "0"},       {"ManualDuplex", 'B', "0"},
    {"PromptForMore", 'B', "0"}, {"OmitBlanks", 'B', "0"}, {"Deskew", 'B', "0"},
    {"Invert", 'B', "0"},      {"AutoCrop", 'B', "0"},     {"Brightness", 'I', "0"},
    {"Contrast", 'I', "0"},    {"Threshold", 'I', "128"},  {"PagesAsDoc", 'I', "0"},
    {"DefaultName", 'S', "New Scan"}, {"DefaultNamingID", 'I', "0"}, {"BeforeIndex", 'I', "0"},
});

// The job repeats many OCR keys but not their defaults: Engine and Timeout are 0 here, against 4
// and 120 in an OCR profile. The D rows leave the default empty because an absent time reads as
// the moment of reading, which no table can hold. Destinations come after these keys in numbered
// sections.
const std::vector<KeyRow> kConvertJobKeys = WithHead({
    {"JobID", 'I', "0"},          {"Enabled", 'B', "0"},          {"PriorityID", 'I', "0"},
    {"SourceDir", 'S', ""},       {"SourceFileTypes", 'I', "0"},  {"SourceFileExts", 'S', ""},
    {"Recurse", 'B', "0"},        {"BatchDir", 'S', ""},          {"UseBatchDir", 'B', "0"},
    {"BackupDir", 'S', ""},       {"SkipBackup", 'B', "0"},       {"KeepSubFolders", 'B', "0"},
    {"UseBothDests", 'B', "0"},   {"KeepSepPages", 'B', "0"},     {"EnablePagesAsDoc", 'B', "0"},
    {"PagesAsDoc", 'I', "0"},     {"BarCodes", 'B', "0"},         {"BarCodesUnique", 'B', "0"},
    {"BarCodesSepDB", 'B', "0"},  {"BarCodesPath", 'B', "0"},     {"BarCodesRemove", 'B', "0"},
    {"RedoHiddenText", 'B', "0"}, {"RouteSearchable", 'B', "0"},  {"SkipIfOutput", 'B', "0"},
    {"DeleteSource", 'B', "0"},   {"DateTimeID", 'I', "0"},       {"FailedLog", 'B', "0"},
    {"PDFMode", 'I', "0"},        {"EmbedText", 'B', "0"},        {"Separators", 'B', "0"},
    {"AutoRotate", 'B', "0"},     {"RemoveBlanks", 'B', "0"},     {"Engine", 'I', "0"},
    {"EmbedFormat", 'I', "0"},    {"LineBreakID", 'I', "0"},      {"Timeout", 'I', "0"},
    {"PageLimit", 'I', "0"},      {"LimitPages", 'B', "0"},       {"RemoveBlanksThreshold", 'I', "0"},
    {"PDFPageSize", 'I', "5"},    {"PDFPageSizeOption", 'I', "0"}, {"PDFCompressColor", 'I', "0"},
    {"PDFCompressIndex", 'I', "0"}, {"PDFCompressMono", 'I', "1"}, {"PDFCompressJPEG", 'I', "75"},
    {"TIFForceBW", 'B', "0"},     {"PDFForceBW", 'B', "0"},       {"ScheduleInterval", 'I', "0"},
    {"SchedulePeriod", 'I', "0"}, {"ScheduleStartTime", 'D', ""}, {"ScheduleEndTime", 'D', ""},
    {"ScheduleStartDay", 'I', "0"}, {"ScheduleEndDay", 'I', "0"}, {"SchedulePeriod2", 'I', "0"},
    {"ScheduleStartTime2", 'D', ""}, {"ScheduleEndTime2", 'D', ""}, {"ScheduleStartDay2", 'I', "0"},
    {"ScheduleEndDay2", 'I', "0"},
});

// A destination record has more members than this: ID, CabPath and DrawerName have no key. They
// are therefore left as they were when a text is read into an existing record that is not treated
// as new.
const std::vector<KeyRow> kDestinationKeys = {
    {"SepID", 'I', "0"},       {"TypeID", 'I', "0"},        {"MainDir", 'S', ""},
    {"BaseDir", 'S', ""},      {"FileTypeID", 'I', "0"},    {"FileNameExp", 'S', ""},
    {"FileNameInc", 'I', "0"}, {"FolderNameExp", 'S', ""},  {"Delete", 'B', "0"},
};

// These list settings have no header name of their own. They are written under the name of the
// item kind they belong to, so the same keys appear below [Favorite] or [Naming], depending on the
// kind passed in.
const std::vector<KeyRow> kDataItemsKeys = {
    {"Sorted", 'B', "0"}, {"SortOrderIDs", 'S', ""}, {"HiddenIDs", 'S', ""},
    {"ColumnSizes", 'S', ""}, {"Height", 'I', "0"}, {"Width", 'I', "0"},
    {"SelIndex", 'I', "0"}, {"Height2", 'I', "0"}, {"Width2", 'I', "0"},
};

// Patient fields are all strings with an empty default, so the rows can be built from the names
// alone. Numbers such as SetID are kept as text too, and the shared item head is not part of this
// record.
std::vector<KeyRow> HL7PIDKeys() {
  std::vector<KeyRow> rows;
  for (const char* name :
       {"Segment", "SetID", "ExternalID", "InternalID", "AlternateID", "LastName", "FirstName",
        "MiddleName", "Suffix", "MothersMaidenName", "BirthDate", "Gender", "Alias", "Race",
        "Address1", "Address2", "City", "State", "Zip", "Country", "CountryCode", "HomePhone",
        "WorkPhone", "Language", "MaritalStatus", "Religion", "AccountNumber", "SSN", "DriversLicence"})
    rows.push_back({name, 'S', ""});
  return rows;
}
const std::vector<KeyRow> kHL7PIDKeys = HL7PIDKeys();

// The first keys look like the item head, but PriorityID stands where StatusID would be and there
// is no TagID or Name, so WithHead does not fit. TimeStart and TimeEnd take the moment of reading
// when they are absent.
const std::vector<KeyRow> kInputKeys = {
    {"ID", 'I', "0"},          {"PriorityID", 'I', "0"},    {"StatusID", 'I', "0"},
    {"Path", 'S', ""},         {"BackupPath", 'S', ""},     {"Size", 'I', "0"},
    {"OutputSize", 'I', "0"},  {"NoSkipList", 'B', "0"},    {"Pages", 'I', "0"},
    {"Outputs", 'I', "0"},     {"Separators", 'I', "0"},    {"FailedSeparators", 'I', "0"},
    {"Errors", 'I', "0"},      {"Messages", 'S', ""},       {"Log", 'S', ""},
    {"TimeStart", 'D', ""},    {"TimeEnd", 'D', ""},        {"JobID", 'I', "0"},
    {"JobName", 'S', ""},      {"LogIDStr", 'S', ""},       {"ProcessIndex", 'I', "0"},
    {"OptionsFile", 'S', ""},
};

const std::vector<KeyRow> kOutputKeys = {
    {"ID", 'I', "0"},      {"InputID", 'I', "0"}, {"JobID", 'I', "0"},   {"Path", 'S', ""},
    {"StatusID", 'I', "0"}, {"Pages", 'I', "0"},  {"Size", 'I', "0"},    {"IsSep", 'B', "0"},
    {"SepName", 'S', ""},  {"SepCode", 'S', ""},  {"SepDests", 'I', "0"}, {"SepPage", 'I', "0"},
    {"PageRange", 'S', ""},
};

// Much of this resembles the OCR and convert job tables, but neither order nor defaults can be
// copied from them. LimitPages comes before PageLimit here and after it there, PDFPageSizeOption
// comes before PDFPageSize, PageLimit starts at 0 instead of the OCR profile's 1, and
// RemoveBlanksThreshold is 10 instead of the convert job's 0.
const std::vector<KeyRow> kProcessOptionsKeys = {
    {"PDFMode", 'I', "0"},          {"EmbedText", 'B', "0"},         {"Separators", 'B', "0"},
    {"AutoRotate", 'B', "0"},       {"RemoveBlanks", 'B', "0"},      {"Engine", 'I', "4"},
    {"EmbedFormat", 'I', "0"},      {"LineBreakID", 'I', "0"},       {"Timeout", 'I', "120"},
    {"LimitPages", 'B', "0"},       {"PageLimit", 'I', "0"},         {"OCRThreads", 'I', "0"},
    {"SendToWord", 'B', "0"},       {"ConvertToPDF", 'B', "0"},      {"ConvertToTIF", 'B', "0"},
    {"PrintToPDF", 'B', "0"},       {"ExtractText", 'B', "0"},       {"SendToEmail", 'B', "0"},
    {"BarCodes", 'B', "0"},         {"BarCodesUnique", 'B', "0"},    {"BarCodesSepDB", 'B', "0"},
    {"BarCodesPath", 'B', "0"},     {"BarCodesRemove", 'B', "0"},    {"PagesAsDoc", 'I', "0"},
    {"Keywords", 'S', ""},          {"CopyKeywords", 'B', "0"},      {"MakeNew", 'B', "0"},
    {"AfterPage", 'I', "0"},        {"PDFPageSizeOption", 'I', "0"}, {"PDFPageSize", 'I', "0"},
    {"PDFCompressColor", 'I', "0"}, {"PDFCompressIndex", 'I', "0"},  {"PDFCompressMono", 'I', "0"},
    {"PDFCompressJPEG", 'I', "0"},  {"TIFForceBW", 'B', "0"},        {"PDFForceBW", 'B', "0"},
    {"SkipIfOutput", 'B', "0"},     {"UseBothDests", 'B', "0"},      {"KeepSepPages", 'B', "0"},
    {"OverWriteOnRoute", 'B', "0"}, {"RemoveBlanksThreshold", 'I', "10"}, {"InputToOpenFile", 'S', ""},
    {"IsEditTab", 'B', "0"},        {"RedoHiddenText", 'B', "0"},    {"RouteSearchable", 'B', "0"},
    {"DateTimeID", 'I', "0"},       {"DeleteSource", 'B', "0"},      {"CabPath", 'S', ""},
    {"DrawerName", 'S', ""},
};

// Options share key names with a scan profile but not its defaults: DPI and PaperSize are 0 here,
// 2 and 5 there, and DefaultName is empty instead of "New Scan". Threshold is 128 in both. The
// record's FileNameList has no row because it is not part of the text.
const std::vector<KeyRow> kScanOptionsKeys = {
    {"Append", 'B', "0"},      {"Prepend", 'B', "0"},     {"Insert", 'B', "0"},
    {"InsertAfterPage", 'I', "0"}, {"IsNew", 'B', "0"},   {"IsTIF", 'B', "0"},
    {"IsJPG", 'B', "0"},       {"ShowUI", 'B', "0"},      {"ColorRes", 'I', "0"},
    {"DPI", 'I', "0"},         {"Duplex", 'B', "0"},      {"ManualDuplex", 'B', "0"},
    {"SingleSheet", 'B', "0"}, {"OmitBlanks", 'B', "0"},  {"Deskew", 'B', "0"},
    {"Invert", 'B', "0"},      {"AutoCrop", 'B', "0"},    {"Brightness", 'I', "0"},
    {"Contrast", 'I', "0"},    {"Threshold", 'I', "128"}, {"PromptForMore", 'B', "0"},
    {"PaperSize", 'I', "0"},   {"PagesAsDoc", 'I', "0"},  {"DefaultName", 'S', ""},
    {"DefaultNamingID", 'I', "0"}, {"BeforeIndex", 'I', "0"}, {"MainWnd", 'I', "0"},
    {"Bookmark", 'S', ""},     {"OmitBlanksThreshold", 'I', "0"}, {"Mode", 'I', "0"},
    {"Transfer", 'I', "0"},    {"InMemory", 'B', "0"},    {"NoProgress", 'B', "0"},
    {"UseOld", 'B', "0"},      {"Profile", 'S', ""},
};

// --- Members, in key order

#define QB_HEAD(R) QB_MEMBER(R, ID), QB_MEMBER(R, StatusID), QB_MEMBER(R, TagID), QB_MEMBER(R, Name)

// QB_HEAD expands to the four member rows that match what WithHead puts in front of a key table,
// so the two must change together.
const std::vector<MemberRow<TRecUser>> kUserMembers = {QB_HEAD(TRecUser)};

// The rows follow kCabinetKeys one for one. A member left out here, or put in another place, would
// no longer line up with the key it is meant to be checked against.
const std::vector<MemberRow<TRecCabinet>> kCabinetMembers = {
    QB_HEAD(TRecCabinet),
    QB_MEMBER(TRecCabinet, Path),           QB_MEMBER(TRecCabinet, TypeID),
    QB_MEMBER(TRecCabinet, AutoIndex),      QB_MEMBER(TRecCabinet, NoDelete),
    QB_MEMBER(TRecCabinet, ShowCabFiles),   QB_MEMBER(TRecCabinet, IsInbox),
    QB_MEMBER(TRecCabinet, DefaultIndexName), QB_MEMBER(TRecCabinet, AltPath),
    QB_MEMBER(TRecCabinet, FixedName),      QB_MEMBER(TRecCabinet, Category),
    QB_MEMBER(TRecCabinet, EntryID),        QB_MEMBER(TRecCabinet, StoreID),
    QB_MEMBER(TRecCabinet, SharedEdit),     QB_MEMBER(TRecCabinet, Filter),
    QB_MEMBER(TRecCabinet, FilterCabID),    QB_MEMBER(TRecCabinet, FilterFieldID),
    QB_MEMBER(TRecCabinet, PathFieldID),    QB_MEMBER(TRecCabinet, IndexCustomPath),
    QB_MEMBER(TRecCabinet, LayoutID),       QB_MEMBER(TRecCabinet, Split),
    QB_MEMBER(TRecCabinet, SplitCabinet),   QB_MEMBER(TRecCabinet, SplitCabID),
    QB_MEMBER(TRecCabinet, ViewStyleID),    QB_MEMBER(TRecCabinet, SortColumn),
    QB_MEMBER(TRecCabinet, SortDirection),  QB_MEMBER(TRecCabinet, LastPath),
    QB_MEMBER(TRecCabinet, LastDrawer),     QB_MEMBER(TRecCabinet, LastPathSplit),
    QB_MEMBER(TRecCabinet, LastDrawerSplit),
};

const std::vector<MemberRow<TRecNaming>> kNamingMembers = {
    QB_HEAD(TRecNaming), QB_MEMBER(TRecNaming, ContextID), QB_MEMBER(TRecNaming, IncrementID),
    QB_MEMBER(TRecNaming, Example)};

const std::vector<MemberRow<TRecFavorite>> kFavoriteMembers = {
    QB_HEAD(TRecFavorite),
    QB_MEMBER(TRecFavorite, Path),         QB_MEMBER(TRecFavorite, CabName),
    QB_MEMBER(TRecFavorite, CabPath),      QB_MEMBER(TRecFavorite, DrawerName),
    QB_MEMBER(TRecFavorite, ExpMode),      QB_MEMBER(TRecFavorite, SplitPath),
    QB_MEMBER(TRecFavorite, SplitCabName), QB_MEMBER(TRecFavorite, SplitCabPath),
    QB_MEMBER(TRecFavorite, SplitDrawerName), QB_MEMBER(TRecFavorite, SplitExpMode),
};

// One member table is enough for both uses of the OCR record, because the stand-alone and embedded
// forms differ in their defaults and not in their members.
const std::vector<MemberRow<TRecOCRJob>> kOCRJobMembers = {
    QB_HEAD(TRecOCRJob),
    QB_MEMBER(TRecOCRJob, PDFMode),    QB_MEMBER(TRecOCRJob, EmbedText),
    QB_MEMBER(TRecOCRJob, Separators), QB_MEMBER(TRecOCRJob, AutoRotate),
    QB_MEMBER(TRecOCRJob, RemoveBlanks), QB_MEMBER(TRecOCRJob, Engine),
    QB_MEMBER(TRecOCRJob, EmbedFormat), QB_MEMBER(TRecOCRJob, LineBreakID),
    QB_MEMBER(TRecOCRJob, Timeout),    QB_MEMBER(TRecOCRJob, PageLimit),
    QB_MEMBER(TRecOCRJob, LimitPages), QB_MEMBER(TRecOCRJob, SendToWord),
};

const std::vector<MemberRow<TRecScanJob>> kScanJobMembers = {
    QB_HEAD(TRecScanJob),
    QB_MEMBER(TRecScanJob, PDFMode),      QB_MEMBER(TRecScanJob, ScanType),
    QB_MEMBER(TRecScanJob, ColorRes),     QB_MEMBER(TRecScanJob, DPI),
    QB_MEMBER(TRecScanJob, PaperSize),    QB_MEMBER(TRecScanJob, ShowUI),
    QB_MEMBER(TRecScanJob, SingleSheet),  QB_MEMBER(TRecScanJob, Duplex),
    QB_MEMBER(TRecScanJob, ManualDuplex), QB_MEMBER(TRecScanJob, PromptForMore),
    QB_MEMBER(TRecScanJob, OmitBlanks),   QB_MEMBER(TRecScanJob, Deskew),
    QB_MEMBER(TRecScanJob, Invert),       QB_MEMBER(TRecScanJob, AutoCrop),
    QB_MEMBER(TRecScanJob, Brightness),   QB_MEMBER(TRecScanJob, Contrast),
    QB_MEMBER(TRecScanJob, Threshold),    QB_MEMBER(TRecScanJob, PagesAsDoc),
    QB_MEMBER(TRecScanJob, DefaultName),  QB_MEMBER(TRecScanJob, DefaultNamingID),
    QB_MEMBER(TRecScanJob, BeforeIndex),
};

// This table covers the job's own fields; Destinations is a list with numbered sections and is
// tested on its own. Since the job under test has no destinations, its expected text ends after
// the last of these keys.
const std::vector<MemberRow<TRecConvertJob>> kConvertJobMembers = {
    QB_HEAD(TRecConvertJob),
    QB_MEMBER(TRecConvertJob, JobID),          QB_MEMBER(TRecConvertJob, Enabled),
    QB_MEMBER(TRecConvertJob, PriorityID),     QB_MEMBER(TRecConvertJob, SourceDir),
    QB_MEMBER(TRecConvertJob, SourceFileTypes), QB_MEMBER(TRecConvertJob, SourceFileExts),
    QB_MEMBER(TRecConvertJob, Recurse),        QB_MEMBER(TRecConvertJob, BatchDir),
    QB_MEMBER(TRecConvertJob, UseBatchDir),    QB_MEMBER(TRecConvertJob, BackupDir),
    QB_MEMBER(TRecConvertJob, SkipBackup),     QB_MEMBER(TRecConvertJob, KeepSubFolders),
    QB_MEMBER(TRecConvertJob, UseBothDests),   QB_MEMBER(TRecConvertJob, KeepSepPages),
    QB_MEMBER(TRecConvertJob, EnablePagesAsDoc), QB_MEMBER(TRecConvertJob, PagesAsDoc),
    QB_MEMBER(TRecConvertJob, BarCodes),       QB_MEMBER(TRecConvertJob, BarCodesUnique),
    QB_MEMBER(TRecConvertJob, BarCodesSepDB),  QB_MEMBER(TRecConvertJob, BarCodesPath),
    QB_MEMBER(TRecConvertJob, BarCodesRemove), QB_MEMBER(TRecConvertJob, RedoHiddenText),
    QB_MEMBER(TRecConvertJob, RouteSearchable), QB_MEMBER(TRecConvertJob, SkipIfOutput),
    QB_MEMBER(TRecConvertJob, DeleteSource),   QB_MEMBER(TRecConvertJob, DateTimeID),
    QB_MEMBER(TRecConvertJob, FailedLog),      QB_MEMBER(TRecConvertJob, PDFMode),
    QB_MEMBER(TRecConvertJob, EmbedText),      QB_MEMBER(TRecConvertJob, Separators),
    QB_MEMBER(TRecConvertJob, AutoRotate),     QB_MEMBER(TRecConvertJob, RemoveBlanks),
    QB_MEMBER(TRecConvertJob, Engine),         QB_MEMBER(TRecConvertJob, EmbedFormat),
    QB_MEMBER(TRecConvertJob, LineBreakID),    QB_MEMBER(TRecConvertJob, Timeout),
    QB_MEMBER(TRecConvertJob, PageLimit),      QB_MEMBER(TRecConvertJob, LimitPages),
    QB_MEMBER(TRecConvertJob, RemoveBlanksThreshold), QB_MEMBER(TRecConvertJob, PDFPageSize),
    QB_MEMBER(TRecConvertJob, PDFPageSizeOption), QB_MEMBER(TRecConvertJob, PDFCompressColor),
    QB_MEMBER(TRecConvertJob, PDFCompressIndex), QB_MEMBER(TRecConvertJob, PDFCompressMono),
    QB_MEMBER(TRecConvertJob, PDFCompressJPEG), QB_MEMBER(TRecConvertJob, TIFForceBW),
    QB_MEMBER(TRecConvertJob, PDFForceBW),     QB_MEMBER(TRecConvertJob, ScheduleInterval),
    QB_MEMBER(TRecConvertJob, SchedulePeriod), QB_MEMBER(TRecConvertJob, ScheduleStartTime),
    QB_MEMBER(TRecConvertJob, ScheduleEndTime), QB_MEMBER(TRecConvertJob, ScheduleStartDay),
    QB_MEMBER(TRecConvertJob, ScheduleEndDay), QB_MEMBER(TRecConvertJob, SchedulePeriod2),
    QB_MEMBER(TRecConvertJob, ScheduleStartTime2), QB_MEMBER(TRecConvertJob, ScheduleEndTime2),
    QB_MEMBER(TRecConvertJob, ScheduleStartDay2), QB_MEMBER(TRecConvertJob, ScheduleEndDay2),
};

const std::vector<MemberRow<TRecDestination>> kDestinationMembers = {
    QB_MEMBER(TRecDestination, SepID),       QB_MEMBER(TRecDestination, TypeID),
    QB_MEMBER(TRecDestination, MainDir),     QB_MEMBER(TRecDestination, BaseDir),
    QB_MEMBER(TRecDestination, FileTypeID),  QB_MEMBER(TRecDestination, FileNameExp),
    QB_MEMBER(TRecDestination, FileNameInc), QB_MEMBER(TRecDestination, FolderNameExp),
    QB_MEMBER(TRecDestination, Delete),
};

const std::vector<MemberRow<TRecDataItems>> kDataItemsMembers = {
    QB_MEMBER(TRecDataItems, Sorted),   QB_MEMBER(TRecDataItems, SortOrderIDs),
    QB_MEMBER(TRecDataItems, HiddenIDs), QB_MEMBER(TRecDataItems, ColumnSizes),
    QB_MEMBER(TRecDataItems, Height),   QB_MEMBER(TRecDataItems, Width),
    QB_MEMBER(TRecDataItems, SelIndex), QB_MEMBER(TRecDataItems, Height2),
    QB_MEMBER(TRecDataItems, Width2),
};

const std::vector<MemberRow<TRecHL7PID>> kHL7PIDMembers = {
    QB_MEMBER(TRecHL7PID, Segment),      QB_MEMBER(TRecHL7PID, SetID),
    QB_MEMBER(TRecHL7PID, ExternalID),   QB_MEMBER(TRecHL7PID, InternalID),
    QB_MEMBER(TRecHL7PID, AlternateID),  QB_MEMBER(TRecHL7PID, LastName),
    QB_MEMBER(TRecHL7PID, FirstName),    QB_MEMBER(TRecHL7PID, MiddleName),
    QB_MEMBER(TRecHL7PID, Suffix),       QB_MEMBER(TRecHL7PID, MothersMaidenName),
    QB_MEMBER(TRecHL7PID, BirthDate),    QB_MEMBER(TRecHL7PID, Gender),
    QB_MEMBER(TRecHL7PID, Alias),        QB_MEMBER(TRecHL7PID, Race),
    QB_MEMBER(TRecHL7PID, Address1),     QB_MEMBER(TRecHL7PID, Address2),
    QB_MEMBER(TRecHL7PID, City),         QB_MEMBER(TRecHL7PID, State),
    QB_MEMBER(TRecHL7PID, Zip),          QB_MEMBER(TRecHL7PID, Country),
    QB_MEMBER(TRecHL7PID, CountryCode),  QB_MEMBER(TRecHL7PID, HomePhone),
    QB_MEMBER(TRecHL7PID, WorkPhone),    QB_MEMBER(TRecHL7PID, Language),
    QB_MEMBER(TRecHL7PID, MaritalStatus), QB_MEMBER(TRecHL7PID, Religion),
    QB_MEMBER(TRecHL7PID, AccountNumber), QB_MEMBER(TRecHL7PID, SSN),
    QB_MEMBER(TRecHL7PID, DriversLicence),
};

const std::vector<MemberRow<TRecInput>> kInputMembers = {
    QB_MEMBER(TRecInput, ID),          QB_MEMBER(TRecInput, PriorityID),
    QB_MEMBER(TRecInput, StatusID),    QB_MEMBER(TRecInput, Path),
    QB_MEMBER(TRecInput, BackupPath),  QB_MEMBER(TRecInput, Size),
    QB_MEMBER(TRecInput, OutputSize),  QB_MEMBER(TRecInput, NoSkipList),
    QB_MEMBER(TRecInput, Pages),       QB_MEMBER(TRecInput, Outputs),
    QB_MEMBER(TRecInput, Separators),  QB_MEMBER(TRecInput, FailedSeparators),
    QB_MEMBER(TRecInput, Errors),      QB_MEMBER(TRecInput, Messages),
    QB_MEMBER(TRecInput, Log),         QB_MEMBER(TRecInput, TimeStart),
    QB_MEMBER(TRecInput, TimeEnd),     QB_MEMBER(TRecInput, JobID),
    QB_MEMBER(TRecInput, JobName),     QB_MEMBER(TRecInput, LogIDStr),
    QB_MEMBER(TRecInput, ProcessIndex), QB_MEMBER(TRecInput, OptionsFile),
};

const std::vector<MemberRow<TRecOutput>> kOutputMembers = {
    QB_MEMBER(TRecOutput, ID),      QB_MEMBER(TRecOutput, InputID), QB_MEMBER(TRecOutput, JobID),
    QB_MEMBER(TRecOutput, Path),    QB_MEMBER(TRecOutput, StatusID), QB_MEMBER(TRecOutput, Pages),
    QB_MEMBER(TRecOutput, Size),    QB_MEMBER(TRecOutput, IsSep),   QB_MEMBER(TRecOutput, SepName),
    QB_MEMBER(TRecOutput, SepCode), QB_MEMBER(TRecOutput, SepDests), QB_MEMBER(TRecOutput, SepPage),
    QB_MEMBER(TRecOutput, PageRange),
};

const std::vector<MemberRow<TRecProcessOptions>> kProcessOptionsMembers = {
    QB_MEMBER(TRecProcessOptions, PDFMode),       QB_MEMBER(TRecProcessOptions, EmbedText),
    QB_MEMBER(TRecProcessOptions, Separators),    QB_MEMBER(TRecProcessOptions, AutoRotate),
    QB_MEMBER(TRecProcessOptions, RemoveBlanks),  QB_MEMBER(TRecProcessOptions, Engine),
    QB_MEMBER(TRecProcessOptions, EmbedFormat),   QB_MEMBER(TRecProcessOptions, LineBreakID),
    QB_MEMBER(TRecProcessOptions, Timeout),       QB_MEMBER(TRecProcessOptions, LimitPages),
    QB_MEMBER(TRecProcessOptions, PageLimit),     QB_MEMBER(TRecProcessOptions, OCRThreads),
    QB_MEMBER(TRecProcessOptions, SendToWord),    QB_MEMBER(TRecProcessOptions, ConvertToPDF),
    QB_MEMBER(TRecProcessOptions, ConvertToTIF),  QB_MEMBER(TRecProcessOptions, PrintToPDF),
    QB_MEMBER(TRecProcessOptions, ExtractText),   QB_MEMBER(TRecProcessOptions, SendToEmail),
    QB_MEMBER(TRecProcessOptions, BarCodes),      QB_MEMBER(TRecProcessOptions, BarCodesUnique),
    QB_MEMBER(TRecProcessOptions, BarCodesSepDB), QB_MEMBER(TRecProcessOptions, BarCodesPath),
    QB_MEMBER(TRecProcessOptions, BarCodesRemove), QB_MEMBER(TRecProcessOptions, PagesAsDoc),
    QB_MEMBER(TRecProcessOptions, Keywords),      QB_MEMBER(TRecProcessOptions, CopyKeywords),
    QB_MEMBER(TRecProcessOptions, MakeNew),       QB_MEMBER(TRecProcessOptions, AfterPage),
    QB_MEMBER(TRecProcessOptions, PDFPageSizeOption), QB_MEMBER(TRecProcessOptions, PDFPageSize),
    QB_MEMBER(TRecProcessOptions, PDFCompressColor), QB_MEMBER(TRecProcessOptions, PDFCompressIndex),
    QB_MEMBER(TRecProcessOptions, PDFCompressMono), QB_MEMBER(TRecProcessOptions, PDFCompressJPEG),
    QB_MEMBER(TRecProcessOptions, TIFForceBW),    QB_MEMBER(TRecProcessOptions, PDFForceBW),
    QB_MEMBER(TRecProcessOptions, SkipIfOutput),  QB_MEMBER(TRecProcessOptions, UseBothDests),
    QB_MEMBER(TRecProcessOptions, KeepSepPages),  QB_MEMBER(TRecProcessOptions, OverWriteOnRoute),
    QB_MEMBER(TRecProcessOptions, RemoveBlanksThreshold), QB_MEMBER(TRecProcessOptions, InputToOpenFile),
    QB_MEMBER(TRecProcessOptions, IsEditTab),     QB_MEMBER(TRecProcessOptions, RedoHiddenText),
    QB_MEMBER(TRecProcessOptions, RouteSearchable), QB_MEMBER(TRecProcessOptions, DateTimeID),
    QB_MEMBER(TRecProcessOptions, DeleteSource),  QB_MEMBER(TRecProcessOptions, CabPath),
    QB_MEMBER(TRecProcessOptions, DrawerName),
};

const std::vector<MemberRow<TRecScanOptions>> kScanOptionsMembers = {
    QB_MEMBER(TRecScanOptions, Append),       QB_MEMBER(TRecScanOptions, Prepend),
    QB_MEMBER(TRecScanOptions, Insert),       QB_MEMBER(TRecScanOptions, InsertAfterPage),
    QB_MEMBER(TRecScanOptions, IsNew),        QB_MEMBER(TRecScanOptions, IsTIF),
    QB_MEMBER(TRecScanOptions, IsJPG),        QB_MEMBER(TRecScanOptions, ShowUI),
    QB_MEMBER(TRecScanOptions, ColorRes),     QB_MEMBER(TRecScanOptions, DPI),
    QB_MEMBER(TRecScanOptions, Duplex),       QB_MEMBER(TRecScanOptions, ManualDuplex),
    QB_MEMBER(TRecScanOptions, SingleSheet),  QB_MEMBER(TRecScanOptions, OmitBlanks),
    QB_MEMBER(TRecScanOptions, Deskew),       QB_MEMBER(TRecScanOptions, Invert),
    QB_MEMBER(TRecScanOptions, AutoCrop),     QB_MEMBER(TRecScanOptions, Brightness),
    QB_MEMBER(TRecScanOptions, Contrast),     QB_MEMBER(TRecScanOptions, Threshold),
    QB_MEMBER(TRecScanOptions, PromptForMore), QB_MEMBER(TRecScanOptions, PaperSize),
    QB_MEMBER(TRecScanOptions, PagesAsDoc),   QB_MEMBER(TRecScanOptions, DefaultName),
    QB_MEMBER(TRecScanOptions, DefaultNamingID), QB_MEMBER(TRecScanOptions, BeforeIndex),
    QB_MEMBER(TRecScanOptions, MainWnd),      QB_MEMBER(TRecScanOptions, Bookmark),
    QB_MEMBER(TRecScanOptions, OmitBlanksThreshold), QB_MEMBER(TRecScanOptions, Mode),
    QB_MEMBER(TRecScanOptions, Transfer),     QB_MEMBER(TRecScanOptions, InMemory),
    QB_MEMBER(TRecScanOptions, NoProgress),   QB_MEMBER(TRecScanOptions, UseOld),
    QB_MEMBER(TRecScanOptions, Profile),
};

// --- Framing

std::string Section(const std::string& header, const std::vector<std::string>& lines) {
  // The header is treated as one more line, so it gets the same CR LF ending as the keys.
  // Section("[User]", {"ID=3"}) gives "[User]\r\nID=3\r\n".
  std::vector<std::string> all{header};
  all.insert(all.end(), lines.begin(), lines.end());
  return JoinCrLf(all);
}

// A text with a second part: the first trimmed, two line feeds, the second, all trimmed.
std::string Parts(const std::string& first, const std::string& second) {
  // The inner trim removes the first part's closing CR LF, so exactly two line feeds separate the
  // parts: "[A]\r\nx=1\r\n" and "[B]\r\ny=2\r\n" become "[A]\r\nx=1\n\n[B]\r\ny=2". With an empty
  // second part the outer trim also takes the two line feeds away, leaving the trimmed first part.
  return utils::Trim(utils::Trim(first) + "\n\n" + second);
}

// The key lines of a record whose every member is zero, false or empty
// (date-time 0 is the day the count starts).
std::vector<std::string> ZeroLines(const std::vector<KeyRow>& keys) {
  // These are the values of a record that was declared and written without reading a text, which
  // is not the same as its defaults: Engine comes out as 0 here, while DefaultLines gives 4. The
  // expected second parts depend on that difference.
  std::vector<std::string> lines;
  for (const auto& k : keys)
    lines.push_back(k.key + "=" + (k.type == 'S' ? "" : k.type == 'D' ? "12/30/1899" : "0"));
  return lines;
}

// The class adds one shorthand to the host fixture: du() hands out a reference to the shared
// DataUtils() object, so settings changed elsewhere, such as the storage mode, act on the next
// call made through it.
class ItemTextsTest : public qb::test::HostFixture {
 protected:
  TDataUtils& du() { return DataUtils(); }
};

// --- Each kind's keys carry its members, and text -> record -> text is the same text.

TEST_F(ItemTextsTest, PlainRecordsCarryEveryMemberUnderItsKey) {
  // The helper gets the member rows, the key rows, a writer, a reader and a function that puts the
  // key lines into the kind's full text. The final true in the reader asks for a new record, so
  // values from an earlier read cannot pass for ones found in the text.
  ExpectMembersCarryTheirKeys<TRecUser>(
      kUserMembers, kUserKeys, [&](const TRecUser& r) { return du().RecUserToText(r); },
      [&](const std::string& t, TRecUser& r) { du().TextToRecUser(t, r, true); },
      [](const auto& lines) { return Section("[User]", lines); });
  ExpectMembersCarryTheirKeys<TRecCabinet>(
      kCabinetMembers, kCabinetKeys, [&](const TRecCabinet& r) { return du().RecCabinetToText(r); },
      [&](const std::string& t, TRecCabinet& r) { du().TextToRecCabinet(t, r, true); },
      [](const auto& lines) { return Section("[Cabinet]", lines); });
  ExpectMembersCarryTheirKeys<TRecFavorite>(
      kFavoriteMembers, kFavoriteKeys, [&](const TRecFavorite& r) { return du().RecFavoriteToText(r); },
      [&](const std::string& t, TRecFavorite& r) { du().TextToRecFavorite(t, r, true); },
      [](const auto& lines) { return Section("[Favorite]", lines); });
  // The first flag says whether the profile sits inside a scan profile, the second whether the
  // record is read as new. Swapping them would still compile, but would pick the wrong defaults
  // for three booleans.
  ExpectMembersCarryTheirKeys<TRecOCRJob>(
      kOCRJobMembers, kOCRJobKeys, [&](const TRecOCRJob& r) { return du().RecOCRJobToText(r); },
      [&](const std::string& t, TRecOCRJob& r) { du().TextToRecOCRJob(t, r, false, true); },
      [](const auto& lines) { return Section("[OCRJob]", lines); });
  ExpectMembersCarryTheirKeys<TRecHL7PID>(
      kHL7PIDMembers, kHL7PIDKeys, [&](const TRecHL7PID& r) { return du().RecHL7PIDToText(r); },
      [&](const std::string& t, TRecHL7PID& r) { du().TextToRecHL7PID(t, r, true); },
      [](const auto& lines) { return Section("[HL7PID]", lines); }, 1);
  // The header comes from the item kind, so list settings of favorites are written under
  // [Favorite], the same header a favorite record uses. Writer and reader must be given the same
  // kind, or the section is not found.
  ExpectMembersCarryTheirKeys<TRecDataItems>(
      kDataItemsMembers, kDataItemsKeys,
      [&](const TRecDataItems& r) { return du().RecDataItemsToText(itFavorite, r); },
      [&](const std::string& t, TRecDataItems& r) { du().TextToRecDataItems(itFavorite, t, r); },
      [](const auto& lines) { return Section("[Favorite]", lines); });
  // The number is part of the header and not of the record. The writer and the reader both get 4
  // here, and the frame must spell the same number; outputs further down work the same way with 2.
  ExpectMembersCarryTheirKeys<TRecDestination>(
      kDestinationMembers, kDestinationKeys,
      [&](const TRecDestination& r) { return du().RecDestinationToText(4, r); },
      [&](const std::string& t, TRecDestination& r) { du().TextToRecDestination(4, t, r, true); },
      [](const auto& lines) { return Section("[Destination4]", lines); });
  ExpectMembersCarryTheirKeys<TRecInput>(
      kInputMembers, kInputKeys, [&](const TRecInput& r) { return du().RecInputToText(r); },
      [&](const std::string& t, TRecInput& r) { du().TextToRecInput(t, r, true); },
      [](const auto& lines) { return Section("[Input]", lines); });
  ExpectMembersCarryTheirKeys<TRecOutput>(
      kOutputMembers, kOutputKeys, [&](const TRecOutput& r) { return du().RecOutputToText(2, r); },
      [&](const std::string& t, TRecOutput& r) { du().TextToRecOutput(2, t, r, true); },
      [](const auto& lines) { return Section("[Output2]", lines); });
}

TEST_F(ItemTextsTest, RecordsWithASecondPartCarryEveryMemberUnderItsKey) {
  // The second parts of zero records, written out from the key tables.
  const std::string zeroOCR = Section("[OCRJob]", ZeroLines(kOCRJobKeys));
  // The input part holds two date-times, which are written as 12/30/1899 for zero. Because the
  // keys are present, they read back as zero and not as the current time, which keeps the round
  // trip stable.
  const std::string zeroInput = Section("[Input]", ZeroLines(kInputKeys));
  // The helper varies the scan job's own members, so the embedded OCR record stays at zero and the
  // second part is the same constant text throughout. Its values are zeros such as Engine=0, not
  // the embedded defaults.
  ExpectMembersCarryTheirKeys<TRecScanJob>(
      kScanJobMembers, kScanJobKeys, [&](const TRecScanJob& r) { return du().RecScanJobToText(r); },
      [&](const std::string& t, TRecScanJob& r) { du().TextToRecScanJob(t, r, true); },
      [&](const auto& lines) { return Parts(Section("[ScanJob]", lines), zeroOCR); });
  // A convert job without destinations has an empty second part.
  ExpectMembersCarryTheirKeys<TRecConvertJob>(
      kConvertJobMembers, kConvertJobKeys,
      [&](const TRecConvertJob& r) { return du().RecConvertJobToText(r); },
      [&](const std::string& t, TRecConvertJob& r) { du().TextToRecConvertJob(t, r, true); },
      [](const auto& lines) { return utils::Trim(Section("[ConvertJob]", lines)); });
  // The request carries its input file as a second part. As with the scan job, the outer members
  // change while the [Input] part stays at zero.
  ExpectMembersCarryTheirKeys<TRecProcessOptions>(
      kProcessOptionsMembers, kProcessOptionsKeys,
      [&](const TRecProcessOptions& r) { return du().RecProcessOptionsToText(r); },
      [&](const std::string& t, TRecProcessOptions& r) { du().TextToRecProcessOptions(t, r, true); },
      [&](const auto& lines) { return Parts(Section("[ProcessOptions]", lines), zeroInput); });
  ExpectMembersCarryTheirKeys<TRecScanOptions>(
      kScanOptionsMembers, kScanOptionsKeys,
      [&](const TRecScanOptions& r) { return du().RecScanOptionsToText(r, true); },
      [&](const std::string& t, TRecScanOptions& r) { du().TextToRecScanOptions(t, r, true); },
      [](const auto& lines) { return Section("[ScanOptions]", lines); });
  ExpectMembersCarryTheirKeys<TRecNaming>(
      kNamingMembers, kNamingKeys, [&](const TRecNaming& r) { return du().RecNamingToText(r); },
      [&](const std::string& t, TRecNaming& r) { du().TextToRecNaming(t, r, true); },
      [](const auto& lines) {
        // The lines arrive as a constant, so a copy is extended. The three entries make a blank
        // line, the [Folders] header and one empty body line, which is how a naming record without
        // folders is written.
        auto all = lines;
        all.insert(all.end(), {"", "[Folders]", ""});
        return Section("[Naming]", all);
      });
}

// Texts with parts under their own headers go through whole.
TEST_F(ItemTextsTest, MultiLinePartsTravelWhole) {
  // Tabs give the depth of a folder and CR LF ends its line, so both have to survive unchanged for
  // the tree to keep its shape.
  const std::string tree = "Clients\r\n\tAcme\r\n\t\tInvoices\r\n\tZeta";
  TRecTemplate t;
  t.ID = 4;
  t.Name = "Office";
  t.TreeText = tree;
  const std::string templateText = du().RecTemplateToText(t);
  // A blank line parts the keys from the tree, and the writer adds one CR LF after the tree's last
  // line. The reader has to take that line end off again, otherwise t2.TreeText would be longer
  // than the original and the records would differ.
  EXPECT_EQ(templateText,
            "[Template]\r\nID=4\r\nStatusID=0\r\nTagID=0\r\nName=Office\r\n\r\n[TreeText]\r\n" + tree + "\r\n");
  TRecTemplate t2;
  du().TextToRecTemplate(templateText, t2, true);
  EXPECT_EQ(t2, t);

  TRecCustomList l;
  l.ID = 2;
  l.TagID = 6;
  l.Name = "Clients";
  l.ListText = "Acme\r\nZeta";
  const std::string listText = du().RecCustomListToText(l);
  EXPECT_EQ(listText,
            "[CustomList]\r\nID=2\r\nStatusID=0\r\nTagID=6\r\nName=Clients\r\n\r\n[ListText]\r\nAcme\r\nZeta\r\n");
  TRecCustomList l2;
  du().TextToRecCustomList(listText, l2, true);
  EXPECT_EQ(l2, l);

  // Both kinds of content are filled here: Example travels as a key and FoldersText as lines below
  // [Folders]. The key table test leaves the folders empty, so this round trip is what covers a
  // filled block.
  TRecNaming n;
  n.Name = "Invoices";
  n.Example = "INV-0001";
  n.FoldersText = "Year\r\nMonth";
  TRecNaming n2;
  du().TextToRecNaming(du().RecNamingToText(n), n2, true);
  EXPECT_EQ(n2, n);

  TRecGroup g;
  g.ID = 2;
  g.Name = "Staff";
  // The setting texts already contain their own section headers, so the group writer adds none.
  g.COMDataText = "[COMData]\nHasData=1\r\nTheme=3";
  g.POLDataText = "[POLData]\nDenyScanning=1";
  const std::string groupText = du().RecGroupToText(g);
  // Both setting texts appear unchanged, including the lone line feed after their headers. The
  // second one is the end of the text with no CR LF after it, unlike a template or custom list,
  // whose last block gets one.
  EXPECT_EQ(groupText,
            "[Group]\r\nID=2\r\nStatusID=0\r\nTagID=0\r\nName=Staff\r\n\r\n[COMData]\nHasData=1\r\nTheme=3\r\n"
            "\r\n[POLData]\nDenyScanning=1");
  TRecGroup g2;
  du().TextToRecGroup(groupText, g2, true);
  EXPECT_EQ(g2, g);
  // A group that never stored settings still names both sections.
  TRecGroup bare;
  du().TextToRecGroup("[Group]\r\nID=5\r\nName=Empty\r\n", bare, true);
  EXPECT_EQ(bare.COMDataText, "[COMData]");
  EXPECT_EQ(bare.POLDataText, "[POLData]");
}

// --- Defaults and missing keys

struct KindCase {
  // Besides labelling failures, this name is compared with "HL7PID" to exempt patient data from
  // one check. Renaming that case would bring the check back for it.
  std::string name;
  // Rows in the order this kind writes them. The tests build both the input lines and the expected
  // output from this table.
  std::vector<KeyRow> keys;
  // Reads the text "new" and writes the record again.
  std::function<std::string(const std::string&)> readWrite;
  // The header and what follows the key lines in this kind's own text.
  std::string header;
  // Kinds whose text is just the header and key lines can leave this out and get the text back
  // unchanged. Those with a second part supply a function that appends it.
  std::function<std::string(const std::string&)> frame = [](const std::string& s) { return s; };
};

// The stored functions keep a reference to du, so the returned list must not outlive it. Each
// readWrite starts from a freshly declared record, which keeps one text from influencing the next.
std::vector<KindCase> KindCases(TDataUtils& du) {
  // A scan profile without an [OCRJob] part gets the embedded defaults, such as EmbedText=0
  // together with Engine=4. The frame function captures this string by value because the local is
  // gone once the list is returned.
  const std::string defaultOCRInScan = Section("[OCRJob]", DefaultLines(OCRJobKeys(true)));
  const std::string defaultInput = Section("[Input]", DefaultLines(kInputKeys));
  // Processing options get a blank Input after reading, since its absent times would take the
  // current moment and make the expected text unpredictable; its frame therefore uses zero lines
  // and not defaults. Convert jobs and inputs are not in the list: their own keys include
  // date-times with that same moving default, and they have a separate test.
  return {
      {"User", kUserKeys, [&du](const std::string& t) { TRecUser r; du.TextToRecUser(t, r, true); return du.RecUserToText(r); }, "[User]"},
      {"Cabinet", kCabinetKeys, [&du](const std::string& t) { TRecCabinet r; du.TextToRecCabinet(t, r, true); return du.RecCabinetToText(r); }, "[Cabinet]"},
      {"Favorite", kFavoriteKeys, [&du](const std::string& t) { TRecFavorite r; du.TextToRecFavorite(t, r, true); return du.RecFavoriteToText(r); }, "[Favorite]"},
      {"OCRJob", kOCRJobKeys, [&du](const std::string& t) { TRecOCRJob r; du.TextToRecOCRJob(t, r, false, true); return du.RecOCRJobToText(r); }, "[OCRJob]"},
      {"OCRJob in a scan profile", OCRJobKeys(true), [&du](const std::string& t) { TRecOCRJob r; du.TextToRecOCRJob(t, r, true, true); return du.RecOCRJobToText(r); }, "[OCRJob]"},
      {"ScanJob", kScanJobKeys, [&du](const std::string& t) { TRecScanJob r; du.TextToRecScanJob(t, r, true); return du.RecScanJobToText(r); }, "[ScanJob]",
       [defaultOCRInScan](const std::string& s) { return Parts(s, defaultOCRInScan); }},
      {"Naming", kNamingKeys, [&du](const std::string& t) { TRecNaming r; du.TextToRecNaming(t, r, true); return du.RecNamingToText(r); }, "[Naming]",
       [](const std::string& s) { return s + "\r\n[Folders]\r\n\r\n"; }},
      {"DataItems", kDataItemsKeys, [&du](const std::string& t) { TRecDataItems r; du.TextToRecDataItems(itNaming, t, r); return du.RecDataItemsToText(itNaming, r); }, "[Naming]"},
      {"Destination", kDestinationKeys, [&du](const std::string& t) { TRecDestination r; du.TextToRecDestination(1, t, r, true); return du.RecDestinationToText(1, r); }, "[Destination1]"},
      {"Output", kOutputKeys, [&du](const std::string& t) { TRecOutput r; du.TextToRecOutput(1, t, r, true); return du.RecOutputToText(1, r); }, "[Output1]"},
      {"HL7PID", kHL7PIDKeys, [&du](const std::string& t) { TRecHL7PID r; du.TextToRecHL7PID(t, r, true); return du.RecHL7PIDToText(r); }, "[HL7PID]"},
      {"ProcessOptions", kProcessOptionsKeys, [&du](const std::string& t) { TRecProcessOptions r; du.TextToRecProcessOptions(t, r, true); r.Input = TRecInput{}; return du.RecProcessOptionsToText(r); }, "[ProcessOptions]",
       [](const std::string& s) { return Parts(s, Section("[Input]", ZeroLines(kInputKeys))); }},
      {"ScanOptions", kScanOptionsKeys, [&du](const std::string& t) { TRecScanOptions r; du.TextToRecScanOptions(t, r, true); return du.RecScanOptionsToText(r, true); }, "[ScanOptions]"},
  };
}

TEST_F(ItemTextsTest, AnEmptyTextReadsTheDefaults) {
  for (const auto& c : KindCases(du())) {
    SCOPED_TRACE(c.name);
    // The writer puts out every key whether or not the text had it, so reading nothing and writing
    // again must show the complete table of defaults in this kind's own frame.
    const std::string expected = c.frame(Section(c.header, DefaultLines(c.keys)));
    EXPECT_EQ(c.readWrite(""), expected);
    // This text is not empty but has no matching section, and at=all has the shape of a key line
    // with a name no kind uses. Neither line may disturb the defaults.
    EXPECT_EQ(c.readWrite("not a record\r\nat=all\r\n"), expected);
    // Keys of another section are not this kind's (patient data may come as
    // bare key lines, so there the whole text counts).
    if (c.name != "HL7PID") {
      EXPECT_EQ(c.readWrite("[Other]\r\n" + JoinCrLf(KeyLines(c.keys, 1))), expected);
    }
  }
}

TEST_F(ItemTextsTest, MissingAndUnreadableKeysReadTheirDefaults) {
  for (const auto& c : KindCases(du())) {
    SCOPED_TRACE(c.name);
    // The second argument picks a set of sample values. What matters here is that a key which
    // should fall back to its default starts from a recognisable value.
    const std::vector<std::string> values = KeyLines(c.keys, 2);
    std::vector<std::string> given;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      // The position in the table decides how a key is treated. For a cabinet, ID (0) is given,
      // StatusID (1) is missing, TagID (2) reads "x1", Name (3) is given, Path (4) is missing and
      // TypeID (5) has an empty value. The missing and unreadable ones must come back as their
      // defaults.
      const KeyRow& k = c.keys[i];
      if (k.type == 'D') {  // their default is the moment of reading: always given
        given.push_back(values[i]);
        expected.push_back(values[i]);
      } else if (i % 3 == 1) {  // missing
        expected.push_back(k.key + "=" + k.def);
      } else if (i % 3 == 2 && k.type != 'S') {  // empty or no number
        // Even positions get "x1" and odd ones an empty value, so both forms of an unreadable
        // number or boolean occur. Strings skip this branch because any text is a valid string;
        // they go through unchanged below.
        given.push_back(k.key + "=" + (i % 2 ? "" : "x1"));
        expected.push_back(k.key + "=" + k.def);
      } else {
        given.push_back(values[i]);
        expected.push_back(values[i]);
      }
    }
    // The two lists differ in length, since missing keys are absent from the input but written
    // again in the output. The frame is applied to the expected text alone: the input has no
    // second part, which is then filled from defaults or zeros.
    EXPECT_EQ(c.readWrite(Section(c.header, given)), c.frame(Section(c.header, expected)));
  }
}

// The record readers find every key in one pass over the text: a text in any
// order, with keys in other letter cases (one spelt with a character that
// folds to ASCII, as the long s does) and later lines repeating a key, must
// read byte for byte as its plain form with the first line of each key.
TEST_F(ItemTextsTest, KeysInAnyOrderCaseAndRepeatReadAsThePlainText) {
  for (const auto& c : KindCases(du())) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> first = KeyLines(c.keys, 1);
    // A second set of values for the same keys. If a repeated line won over the first, its
    // different value would show up in the output.
    const std::vector<std::string> later = KeyLines(c.keys, 2);
    // Backwards, and in the written order (where the reader guesses each
    // next key), with repeats that must lose to the first line.
    for (const bool backwards : {true, false}) {
      std::vector<std::string> mixed;
      for (std::size_t n = 0; n < c.keys.size(); ++n) {
        // Backwards maps the first step to the last key: with four keys, n=0 takes index 3 and n=3
        // takes index 0.
        const std::size_t i = backwards ? c.keys.size() - 1 - n : n;
        std::string line = first[i];
        // The letter case changes up to the equals sign and no further. The value has to stay as
        // it is, because the results are compared byte for byte.
        const std::size_t eq = line.find('=');
        // Even positions become upper case and odd ones lower case, so StatusID turns into
        // StAtUsId. The casts to unsigned char are needed because the C functions are undefined
        // for negative char values.
        for (std::size_t k = 0; k < eq; ++k)
          line[k] = static_cast<char>(k % 2 ? std::tolower(static_cast<unsigned char>(line[k]))
                                            : std::toupper(static_cast<unsigned char>(line[k])));
        // The two bytes are the UTF-8 form of the long s, which folds to a plain s. StatusID at
        // index 1 is one key that gets it. The swap comes after the case loop because it makes the
        // line one byte longer, and eq would then no longer point at the equals sign.
        if (i % 4 == 1 && (line[0] == 'S' || line[0] == 's')) line = "\xC5\xBF" + line.substr(1);  // long s
        mixed.push_back(line);
        // The repeat keeps the key's usual spelling while the first line has the mixed one. A
        // reader that preferred an exact match over the first match would take the wrong value
        // here.
        if (i % 3 == 0) mixed.push_back(later[i]);
      }
      // Both sides go through the same reader and writer, so this shows that the two forms read
      // alike. Whether the values themselves are right is checked by the tests on members and
      // defaults.
      EXPECT_EQ(c.readWrite(Section(c.header, mixed)), c.readWrite(Section(c.header, first)))
          << (backwards ? "backwards" : "in order");
    }
  }
}

TEST_F(ItemTextsTest, DateTimesAbsentOrUnreadableTakeTheMomentOfReading) {
  // Date-times count in days, so 2.0 / 86400 is two seconds. The slack on both sides allows for
  // rounding to seconds.
  const platform::TDateTime before = platform::Now() - 2.0 / 86400;
  TRecConvertJob job;
  // One text covers three situations: ScheduleStartTime is present but unreadable, ScheduleEndTime
  // is valid, and the two times of the second period are absent. All but the valid one must fall
  // inside the window around the call.
  du().TextToRecConvertJob("[ConvertJob]\r\nScheduleStartTime=soon\r\nScheduleEndTime=1/2/2021 3:04:05 PM\r\n", job,
                           true);
  const platform::TDateTime after = platform::Now() + 2.0 / 86400;
  for (double t : {job.ScheduleStartTime, job.ScheduleStartTime2, job.ScheduleEndTime2}) {
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
  }
  // The valid time is checked by writing it out again in the user's format, which avoids comparing
  // fractions of a day. It also shows that the afternoon mark is honoured, since 3:04:05 PM lies
  // twelve hours after 3:04:05 AM.
  EXPECT_EQ(utils::FormatDateTime("c", job.ScheduleEndTime, platform::UserFormatSettings()),
            "1/2/2021 3:04:05 PM");
  // The Part's empty convert job.
  TRecConvertJob empty;
  du().TextToRecConvertJob("", empty, true);
  // An empty text gives the job defaults that are not zero, while Engine and Timeout stay 0
  // although an OCR profile would read 4 and 120 for them.
  EXPECT_EQ(empty.PDFPageSize, 5);
  EXPECT_EQ(empty.PDFCompressMono, 1);
  EXPECT_EQ(empty.PDFCompressJPEG, 75);
  EXPECT_EQ(empty.Engine, 0);
  EXPECT_EQ(empty.Timeout, 0);
  EXPECT_GE(empty.ScheduleEndTime, before);
  TRecInput input;
  du().TextToRecInput("", input, true);
  EXPECT_GE(input.TimeStart, before);
  // The upper limit is taken afresh because this read happens after the earlier one was computed.
  EXPECT_LE(input.TimeEnd, platform::Now() + 2.0 / 86400);
}

// --- The Part's edge cases and the read modes

TEST_F(ItemTextsTest, AUserIsFiveLines) {
  TRecUser u;
  u.ID = 3;
  u.TagID = 5;
  u.Name = "Ann";
  // Zero values are written out too, so the line count does not depend on what is set.
  EXPECT_EQ(du().RecUserToText(u), "[User]\r\nID=3\r\nStatusID=0\r\nTagID=5\r\nName=Ann\r\n");
}

TEST_F(ItemTextsTest, KeysAreFoundWhateverTheirCase) {
  TRecCabinet c;
  // The section name keeps its case here while the keys are all lower case; each must still reach
  // its member.
  du().TextToRecCabinet("[Cabinet]\r\nid=7\r\nname=Letters\r\npath=C:\\Letters\r\nautoindex=1\r\nlastdrawer=2024\r\n",
                        c, true);
  EXPECT_EQ(c.ID, 7);
  EXPECT_EQ(c.Name, "Letters");
  EXPECT_EQ(c.Path, "C:\\Letters");
  EXPECT_TRUE(c.AutoIndex);
  EXPECT_EQ(c.LastDrawer, "2024");
  // Booleans read "True"/"False" too.
  du().TextToRecCabinet("[Cabinet]\r\nName=x\r\nAutoIndex=False\r\nNoDelete=TRUE\r\n", c, true);
  EXPECT_FALSE(c.AutoIndex);
  EXPECT_TRUE(c.NoDelete);
}

TEST_F(ItemTextsTest, TheEmbeddedOCRProfileHasItsOwnDefaults) {
  TRecScanJob scan;
  // This text has no [OCRJob] part at all, so the embedded settings come from defaults alone.
  du().TextToRecScanJob("[ScanJob]\r\nName=Scan\r\n", scan, true);
  TRecOCRJob alone;
  du().TextToRecOCRJob("[OCRJob]\r\nName=OCR\r\n", alone, false, true);
  // Each pair holds the same setting from the embedded and the stand-alone profile. These three
  // are the ones whose default depends on where the profile lives, as in OCRJobKeys.
  for (auto [inScan, standAlone] : {std::pair{scan.OCRJob.EmbedText, alone.EmbedText},
                                    std::pair{scan.OCRJob.Separators, alone.Separators},
                                    std::pair{scan.OCRJob.AutoRotate, alone.AutoRotate}}) {
    EXPECT_FALSE(inScan);
    EXPECT_TRUE(standAlone);
  }
  EXPECT_EQ(scan.OCRJob.Engine, 4);
  // A scan profile with its OCR settings goes back to the same record.
  scan.OCRJob.EmbedText = true;
  scan.OCRJob.Timeout = 30;
  // Both sections have a Name key. Giving the inner record a different name shows that each part
  // is read from its own section and that neither overwrites the other.
  scan.OCRJob.Name = "inner";
  scan.Duplex = true;
  TRecScanJob back;
  du().TextToRecScanJob(du().RecScanJobToText(scan), back, true);
  EXPECT_EQ(back, scan);
}

TEST_F(ItemTextsTest, DestinationsAreNumberedAndEndAtTheFirstGap) {
  TRecConvertJob job;
  job.Name = "Job";
  // Numbers in the headers start at 1 while the list starts at 0. Each destination gets its own
  // directory, and just the second has Delete set, so a mix-up of sections would show in the
  // comparison.
  for (int n = 1; n <= 3; ++n) {
    TRecDestination d;
    d.MainDir = "D:\\Out" + std::to_string(n);
    d.Delete = n == 2;
    job.Destinations.push_back(d);
  }
  const std::string text = du().RecConvertJobToText(job);
  // The leading line feed makes sure the header starts a line, and SepID=0 directly below it shows
  // that the section begins with its first key.
  for (int n = 1; n <= 3; ++n)
    EXPECT_NE(text.find("\n[Destination" + std::to_string(n) + "]\r\nSepID=0"), std::string::npos) << n;
  EXPECT_EQ(text.find("[Destination4]"), std::string::npos);
  TRecConvertJob back;
  du().TextToRecConvertJob(text, back, true);
  back.ScheduleStartTime = job.ScheduleStartTime;  // absent times are the moment of reading
  EXPECT_EQ(back.Destinations, job.Destinations);

  // Without [Destination2] only the first counts, though [Destination3] is there.
  const std::size_t second = text.find("[Destination2]");
  const std::size_t third = text.find("[Destination3]");
  // The cut runs from the second header up to the third, so the text goes from [Destination1]
  // straight to [Destination3]. Reading counts upwards and stops at the first number it cannot
  // find, so the third is not reached.
  const std::string gap = text.substr(0, second) + text.substr(third);
  // The record still holds three destinations from the previous read, so ending with one also
  // shows that the old list is not kept.
  du().TextToRecConvertJob(gap, back, true);
  ASSERT_EQ(back.Destinations.size(), 1u);
  EXPECT_EQ(back.Destinations[0].MainDir, "D:\\Out1");

  // Not new: what the text does not carry stays, and the list ends with what was found.
  TRecDestinations kept(3);
  kept[0].ID = 11;
  kept[0].CabPath = "C:\\Cab";
  kept[0].DrawerName = "Inbox";
  du().TextToRecDestinations(gap, kept, false);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].ID, 11);
  EXPECT_EQ(kept[0].CabPath, "C:\\Cab");
  EXPECT_EQ(kept[0].DrawerName, "Inbox");
  EXPECT_EQ(kept[0].MainDir, "D:\\Out1");
  // No destinations give an empty text, which is why a convert job without them ends after its own
  // keys.
  EXPECT_EQ(du().RecDestinationsToText({}), "");
}

TEST_F(ItemTextsTest, OlderTemplatesAndListsAreTheirWholeSection) {
  TRecTemplate t;
  t.ID = 9;
  // Without a [TreeText] header, the section's whole body is the tree. The line feeds become CR LF
  // and the last line end is dropped. The ID of 9 stays because the read is not new and no key is
  // looked up.
  du().TextToRecTemplate("[Template]\nClients\n\tAcme\n\tZeta\n", t, false);
  EXPECT_EQ(t.TreeText, "Clients\r\n\tAcme\r\n\tZeta");
  EXPECT_EQ(t.ID, 9) << "no key is read";
  TRecCustomList l;
  // The body looks like key lines, but with no [ListText] header it counts as list content. ID and
  // Name therefore stay at the values of a new record, and both lines end up in ListText.
  du().TextToRecCustomList("[CustomList]\r\nID=3\r\nName=Old\r\n", l, true);
  EXPECT_EQ(l.ID, 0);
  EXPECT_EQ(l.Name, "");
  EXPECT_EQ(l.ListText, "ID=3\r\nName=Old");
}

TEST_F(ItemTextsTest, DrawersTravelWithTheCabinetInFileStorageOnly) {
  TRecDrawers drawers;
  // A drawer is one line, name and path parted by a bar. The blank line is skipped, the third
  // field after D:\L is ignored, and a line without a bar gives a drawer with an empty path, so
  // four lines of text yield three drawers.
  du().TextToRecDrawers("[Drawers]\r\nInvoices|C:\\Docs\\Invoices\r\n\r\nLetters|D:\\L|extra\r\nNoPath\r\n", drawers,
                        true);
  ASSERT_EQ(drawers.size(), 3u);
  EXPECT_EQ(drawers[0].Name, "Invoices");
  EXPECT_EQ(drawers[0].Path, "C:\\Docs\\Invoices");
  EXPECT_EQ(drawers[1].Path, "D:\\L");
  EXPECT_EQ(drawers[2].Name, "NoPath");
  EXPECT_EQ(drawers[2].Path, "");
  du().TextToRecDrawers("[Drawers]\r\nMore|E:\\\r\n", drawers, false);
  EXPECT_EQ(drawers.size(), 4u) << "appended when not new";
  EXPECT_EQ(du().RecDrawersToText({}), "");

  TRecCabinet c;
  c.Name = "Docs";
  c.Drawers = {drawers[0], drawers[1]};
  c.Drawers[0].ID = 5;  // not part of the text
  const std::string dbText = du().RecCabinetToText(c);
  EXPECT_EQ(dbText.find("[Drawers]"), std::string::npos);
  // The storage mode is looked up at the moment of each call, so the same record gives a different
  // text after the switch.
  SetFileStoreMode(true);
  const std::string fileText = du().RecCabinetToText(c);
  // File storage adds to the database text and changes nothing before it: a blank line, the
  // header, then one line per drawer.
  EXPECT_EQ(fileText, dbText + "\r\n[Drawers]\r\nInvoices|C:\\Docs\\Invoices\r\nLetters|D:\\L\r\n");
  TRecCabinet back;
  du().TextToRecCabinet(fileText, back, true);
  ASSERT_EQ(back.Drawers.size(), 2u);
  EXPECT_EQ(back.Drawers[1].Name, "Letters");
  EXPECT_EQ(back.Drawers[0].ID, 0);
  SetFileStoreMode(false);
  // The record still has two drawers from the read before, so an empty list shows both that the
  // [Drawers] section is passed over and that the old entries are cleared.
  du().TextToRecCabinet(fileText, back, true);
  EXPECT_TRUE(back.Drawers.empty()) << "database storage keeps drawers in their rows";
}

TEST_F(ItemTextsTest, TheCabinetUserTextIsTheUsersViewOnly) {
  TRecCabinet c;
  c.Name = "Docs";
  c.Path = "C:\\Docs";
  c.LayoutID = 2;
  c.Split = true;
  c.SplitCabinet = "Other";
  c.SortDirection = 1;
  c.LastDrawerSplit = "2023";
  // Of the fields set above, Name and Path are left out of this text. It carries the eleven view
  // settings, from LayoutID to LastDrawerSplit, with unset ones written as zero or empty.
  const std::string text = du().RecCabinetToUserText(c);
  EXPECT_EQ(text,
            "[Cabinet]\r\nLayoutID=2\r\nSplit=1\r\nSplitCabinet=Other\r\nSplitCabID=0\r\nViewStyleID=0\r\n"
            "SortColumn=0\r\nSortDirection=1\r\nLastPath=\r\nLastDrawer=\r\nLastPathSplit=\r\nLastDrawerSplit=2023\r\n");
  TRecCabinet other;
  other.Name = "Mine";
  other.Path = "X:\\";
  // The extra lines land inside the [Cabinet] section, since the text ends within it. Name and
  // Path must still be ignored, so that a user's view cannot rename or move the cabinet it is laid
  // over.
  du().UserTextToRecCabinet(text + "Name=Ignored\r\nPath=Ignored\r\n", other);
  EXPECT_EQ(other.Name, "Mine");
  EXPECT_EQ(other.Path, "X:\\");
  EXPECT_EQ(other.SplitCabinet, "Other");
  EXPECT_EQ(other.LastDrawerSplit, "2023");
  // Through the dispatch: cabinets only.
  EXPECT_EQ(du().PDataToUserText(itCabinet, &c), text);
  TRecFavorite f;
  // Other kinds have no user text, and the dispatch answers with an empty string for them.
  EXPECT_EQ(du().PDataToUserText(itFavorite, &f), "");
}

TEST_F(ItemTextsTest, NotNewKeepsWhatTheTextDoesNotCarry) {
  TRecScanOptions o;
  o.FileNameList.Add("a.tif");
  o.Profile = "keep?";
  // Not new does not mean merging key by key. A member that has a key is set from the text or to
  // its default, so Profile is emptied; what survives is a member without a key, here the file
  // list.
  du().TextToRecScanOptions("[ScanOptions]\r\nDPI=3\r\n", o, false);
  EXPECT_EQ(o.DPI, 3);
  EXPECT_EQ(o.Profile, "") << "a key the text lacks reads its default";
  EXPECT_EQ(o.FileNameList.Count(), 1) << "never part of a text";
  du().TextToRecScanOptions("[ScanOptions]\r\nDPI=3\r\n", o, true);
  EXPECT_EQ(o.FileNameList.Count(), 0);
}

// --- Generic items and the dispatch

TEST_F(ItemTextsTest, GenericItemsTakeTheRowsHeadOverTheText) {
  TRecFavorite f;
  f.ID = 4;
  f.StatusID = 1;
  f.TagID = 8;
  f.Name = "Recent";
  f.Path = "C:\\Recent";
  // The generic item is a database row in memory: the head fields sit beside the text, and the
  // text repeats them. The type number 4 stands for favorites.
  const TRecItem item = du().RecFavoriteToRecItem(f);
  EXPECT_EQ(item.ID, 4);
  EXPECT_EQ(item.TypeID, 4);
  EXPECT_EQ(item.StatusID, 1);
  EXPECT_EQ(item.TagID, 8);
  EXPECT_EQ(item.Name, "Recent");
  EXPECT_EQ(item.Text, du().RecFavoriteToText(f));
  EXPECT_EQ(item.TextEx, "");
  // The head changes while Text still says ID=4, TagID=8 and Name=Recent, so the two disagree on
  // purpose.
  TRecItem row = item;
  row.ID = 40;
  row.Name = "Renamed";
  row.TagID = 0;
  const TRecFavorite back = du().RecItemToRecFavorite(row);
  EXPECT_EQ(back.ID, 40);
  EXPECT_EQ(back.Name, "Renamed");
  // Zero counts as a value of the row and not as unset, so it must replace the 8 from the text.
  EXPECT_EQ(back.TagID, 0);
  EXPECT_EQ(back.StatusID, 1);
  EXPECT_EQ(back.Path, "C:\\Recent");

  // Favorites are covered above, so the table holds the other nine item kinds. Users and groups
  // report 0 because they are kept in tables of their own; the numbers of the rest tell them apart
  // within a shared one.
  const struct {
    TItemType type;
    int typeID;
    std::function<TRecItem()> make;
  } kinds[] = {
      {itUser, 0, [&] { return du().RecUserToRecItem(TRecUser{}); }},
      {itGroup, 0, [&] { return du().RecGroupToRecItem(TRecGroup{}); }},
      {itCabinet, 1, [&] { return du().RecCabinetToRecItem(TRecCabinet{}); }},
      {itTemplate, 2, [&] { return du().RecTemplateToRecItem(TRecTemplate{}); }},
      {itNaming, 3, [&] { return du().RecNamingToRecItem(TRecNaming{}); }},
      {itScanJob, 5, [&] { return du().RecScanJobToRecItem(TRecScanJob{}); }},
      {itOCRJob, 6, [&] { return du().RecOCRJobToRecItem(TRecOCRJob{}); }},
      {itConvertJob, 7, [&] { return du().RecConvertJobToRecItem(TRecConvertJob{}); }},
      {itCustomList, 8, [&] { return du().RecCustomListToRecItem(TRecCustomList{}); }},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(ItemTypeName(k.type));
    const TRecItem r = k.make();
    EXPECT_EQ(r.TypeID, k.typeID);
    // With a start position of 0, rfind can match just at the beginning, so a result of 0 means
    // the text opens with this header. The type's name is thus also its section name.
    EXPECT_EQ(r.Text.rfind("[" + std::string(ItemTypeName(k.type)) + "]", 0), 0u);
  }
}

TEST_F(ItemTextsTest, EveryItemKindGoesThroughTheDispatch) {
  TRecUser user;
  user.Name = "ann";
  TRecGroup group;
  group.Name = "Staff";
  group.COMDataText = "[COMData]\nTheme=2";
  // The bare section header is what a group without such settings reads back as. An empty string
  // here would not come back the same, and the round trip below would fail.
  group.POLDataText = "[POLData]";
  TRecCabinet cabinet;
  cabinet.Name = "Docs";
  TRecTemplate tmpl;
  tmpl.Name = "T";
  tmpl.TreeText = "A";
  TRecNaming naming;
  naming.Name = "N";
  TRecFavorite favorite;
  favorite.Name = "F";
  TRecScanJob scan;
  scan.Name = "S";
  scan.DefaultName = "Scan";  // an empty one reads back as "New Scan"
  TRecOCRJob ocr;
  ocr.Name = "O";
  TRecConvertJob convert;
  convert.Name = "C";
  TRecCustomList list;
  list.Name = "L";
  TRecHL7PID patient;
  patient.LastName = "Doe";
  // The direct texts are made while the table is built, before the loop changes the records, so
  // they can serve as the reference later. The data pointers refer to the locals above, which have
  // to stay alive through the loop.
  const struct {
    TItemType type;
    TDataPtr data;
    std::string direct;
  } cases[] = {
      {itUser, &user, du().RecUserToText(user)},
      {itGroup, &group, du().RecGroupToText(group)},
      {itCabinet, &cabinet, du().RecCabinetToText(cabinet)},
      {itTemplate, &tmpl, du().RecTemplateToText(tmpl)},
      {itNaming, &naming, du().RecNamingToText(naming)},
      {itFavorite, &favorite, du().RecFavoriteToText(favorite)},
      {itScanJob, &scan, du().RecScanJobToText(scan)},
      {itOCRJob, &ocr, du().RecOCRJobToText(ocr)},
      {itConvertJob, &convert, du().RecConvertJobToText(convert)},
      {itCustomList, &list, du().RecCustomListToText(list)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ItemTypeName(c.type));
    EXPECT_EQ(du().PDataToText(c.type, c.data), c.direct);
    // For item kinds both writers give the same text; they part ways for the patient record after
    // the loop.
    EXPECT_EQ(du().PDataToDataText(c.type, c.data), c.direct);
    // Reading is new: a text of defaults empties the name.
    du().DataTextToPData(c.type, "[" + std::string(ItemTypeName(c.type)) + "]\r\nID=12\r\n", c.data);
    // This makes sure that the read really changed the record. If it did nothing, the comparison
    // after restoring the direct text would succeed without proving a thing.
    EXPECT_NE(du().PDataToText(c.type, c.data), c.direct);
    du().DataTextToPData(c.type, c.direct, c.data);
    EXPECT_EQ(du().PDataToText(c.type, c.data), c.direct);
    // The pointer is to a patient record while the type names an item kind. The dispatch can tell
    // them apart and returns an empty text instead of reading the wrong structure.
    EXPECT_EQ(du().PDataToText(c.type, &patient), "") << "a record of another kind is refused";
  }
  // The patient record has a text of its own, but is no item.
  EXPECT_EQ(du().PDataToDataText(itHL7PID, &patient), du().RecHL7PIDToText(patient));
  // PDataToText serves item kinds alone, so the same pointer and matching type that work with
  // PDataToDataText give an empty text here.
  EXPECT_EQ(du().PDataToText(itHL7PID, &patient), "");
  // The last name was Doe before this call, and the text does not mention it. Its being empty
  // afterwards shows that the dispatch reads into a new record.
  du().DataTextToPData(itHL7PID, "[HL7PID]\r\nFirstName=John\r\n", &patient);
  EXPECT_EQ(patient.FirstName, "John");
  EXPECT_EQ(patient.LastName, "") << "read new";
}

// --- Texts of older versions

TEST_F(ItemTextsTest, OlderScanProfilesReadTheirPrefixedKeys) {
  // A profile as older versions wrote it: one section, every key with its prefix.
  const std::string old =
      "[Scan Profile]\r\nScanType=1\r\nScanColorRes=2\r\nScanDPI=3\r\nScanPaperSize=4\r\nScanShowUI=0\r\n"
      "ScanDuplex=1\r\nScanAutoCrop=1\r\nScanPDFMode=2\r\nOCREmbedText=1\r\nOCRRemoveBlanks=1\r\n"
      "OCREmbedAtTop=1\r\nOCRLineBreakID=2\r\nOCREngine=5\r\nOCRTimeout=60\r\nOCRPageLimit=9\r\n"
      "OCRLimitPages=1\r\nOCRPDFMode=1\r\nOCRSendToWord=1\r\n";
  TRecScanJob r;
  r.Name = "Kept";
  r.Brightness = 40;
  // There is no flag for a new record, so the old reader works on top of what is there. Members
  // that had a key in the old texts are set or take their old default; those without one, such as
  // Name and Brightness, keep their value.
  du().OldTextToRecScanJob(old, r);
  EXPECT_EQ(r.Name, "Kept");
  EXPECT_EQ(r.Brightness, 40) << "fields without an old key keep their value";
  EXPECT_EQ(r.ScanType, 1);
  EXPECT_EQ(r.ColorRes, 2);
  EXPECT_EQ(r.DPI, 3);
  EXPECT_EQ(r.PaperSize, 4);
  EXPECT_FALSE(r.ShowUI);
  EXPECT_TRUE(r.Duplex);
  EXPECT_TRUE(r.AutoCrop);
  EXPECT_FALSE(r.Deskew);
  // Both parts have a PDFMode, and in the single old section the prefix alone separates them:
  // ScanPDFMode=2 goes to the scan job and OCRPDFMode=1 to the embedded profile.
  EXPECT_EQ(r.PDFMode, 2);
  EXPECT_TRUE(r.OCRJob.EmbedText);
  EXPECT_FALSE(r.OCRJob.Separators) << "inside a scan profile the default is off";
  EXPECT_TRUE(r.OCRJob.RemoveBlanks);
  // The old key has another name, not just a prefix: OCREmbedAtTop=1 becomes EmbedFormat 1.
  EXPECT_EQ(r.OCRJob.EmbedFormat, 1);
  EXPECT_EQ(r.OCRJob.LineBreakID, 2);
  EXPECT_EQ(r.OCRJob.Engine, 5);
  EXPECT_EQ(r.OCRJob.Timeout, 60);
  EXPECT_EQ(r.OCRJob.PageLimit, 9);
  EXPECT_TRUE(r.OCRJob.LimitPages);
  EXPECT_EQ(r.OCRJob.PDFMode, 1);
  EXPECT_TRUE(r.OCRJob.SendToWord);

  // Missing old keys take the old defaults.
  TRecScanJob bare;
  // Starting from 7 shows that a missing old key resets the member. The old defaults are not the
  // current ones: DPI becomes 1 where a current scan profile reads 2, and ShowUI is on where it is
  // now off.
  bare.DPI = 7;
  du().OldTextToRecScanJob("[Scan]\r\nScanType=2\r\n", bare);
  EXPECT_EQ(bare.DPI, 1);
  EXPECT_EQ(bare.PaperSize, 5);
  EXPECT_TRUE(bare.ShowUI);
  EXPECT_EQ(bare.OCRJob.Engine, 4);
  EXPECT_EQ(bare.OCRJob.Timeout, 120);
  EXPECT_EQ(bare.OCRJob.PageLimit, 1);
  EXPECT_FALSE(bare.OCRJob.AutoRotate);

  TRecOCRJob alone;
  // This text has no section header, and the earlier ones used [Scan Profile] and [Scan], so the
  // old keys are found whatever header stands above them. The false means the profile stands
  // alone, which turns the three booleans on.
  du().OldTextToRecOCRJob("OCREngine=3\r\n", alone, false);
  EXPECT_TRUE(alone.EmbedText);
  EXPECT_TRUE(alone.Separators);
  EXPECT_TRUE(alone.AutoRotate);
  EXPECT_EQ(alone.Engine, 3);

  TRecConvertJob job;
  job.Name = "Nightly";
  job.Engine = 2;
  const TRecConvertJob before = job;
  // The text has keys that a current job would accept, yet neither Name nor Engine may change.
  // Reading an old convert job text leaves the record exactly as it was.
  du().OldTextToRecConvertJob("[Job]\r\nName=Other\r\nEngine=9\r\n", job, false);
  EXPECT_EQ(job, before);
}

}  // namespace
}  // namespace qb::data
