// Texts and exchange files of one processing request: the process options
// with their input, destinations and outputs, and the scan options.
#include <algorithm>
#include <array>

#include "data/data_utils.h"
#include "data/item_texts_internal.h"
#include "data/settings_record_fields.h"
#include "suite/suite_env.h"
#include "utils/files.h"
#include "utils/pathnames.h"

namespace qb::data {

using detail::BoolField;
using detail::DateTimeField;
using detail::IntField;
using detail::ReadFields;
using detail::StrField;
using detail::WriteFields;

namespace {

// Writer and reader share these constants, so a header cannot differ between the two directions.
constexpr std::string_view kInputHeader = "[Input]";
constexpr std::string_view kProcessOptionsHeader = "[ProcessOptions]";
constexpr std::string_view kScanOptionsHeader = "[ScanOptions]";
constexpr char kScanOptionsFile[] = "ScanOptions.txt";

using In = TRecInput;
// One table serves both RecInputToText and TextToRecInput, so a field added here is written and
// read from then on.
constexpr std::array kInputFields{
    IntField("ID", &In::ID),
    IntField("PriorityID", &In::PriorityID),
    IntField("StatusID", &In::StatusID),
    StrField("Path", &In::Path),
    StrField("BackupPath", &In::BackupPath),
    IntField("Size", &In::Size),
    IntField("OutputSize", &In::OutputSize),
    BoolField("NoSkipList", &In::NoSkipList),
    IntField("Pages", &In::Pages),
    IntField("Outputs", &In::Outputs),
    IntField("Separators", &In::Separators),
    IntField("FailedSeparators", &In::FailedSeparators),
    IntField("Errors", &In::Errors),
    StrField("Messages", &In::Messages),
    StrField("Log", &In::Log),
    DateTimeField("TimeStart", &In::TimeStart),
    DateTimeField("TimeEnd", &In::TimeEnd),
    IntField("JobID", &In::JobID),
    StrField("JobName", &In::JobName),
    StrField("LogIDStr", &In::LogIDStr),
    IntField("ProcessIndex", &In::ProcessIndex),
    StrField("OptionsFile", &In::OptionsFile),
};

using Out = TRecOutput;
// Used for each numbered output section; the number is in the header only, not among the fields.
constexpr std::array kOutputFields{
    IntField("ID", &Out::ID),
    IntField("InputID", &Out::InputID),
    IntField("JobID", &Out::JobID),
    StrField("Path", &Out::Path),
    IntField("StatusID", &Out::StatusID),
    IntField("Pages", &Out::Pages),
    IntField("Size", &Out::Size),
    BoolField("IsSep", &Out::IsSep),
    StrField("SepName", &Out::SepName),
    StrField("SepCode", &Out::SepCode),
    IntField("SepDests", &Out::SepDests),
    IntField("SepPage", &Out::SepPage),
    StrField("PageRange", &Out::PageRange),
};

using PO = TRecProcessOptions;
// The input, the destinations and the outputs are missing here on purpose: they have sections of
// their own, which RecProcessOptionsToText adds after this one.
constexpr std::array kProcessOptionsFields{
    IntField("PDFMode", &PO::PDFMode),
    BoolField("EmbedText", &PO::EmbedText),
    BoolField("Separators", &PO::Separators),
    BoolField("AutoRotate", &PO::AutoRotate),
    BoolField("RemoveBlanks", &PO::RemoveBlanks),
    IntField("Engine", &PO::Engine, 4),
    IntField("EmbedFormat", &PO::EmbedFormat),
    IntField("LineBreakID", &PO::LineBreakID),
    IntField("Timeout", &PO::Timeout, 120),
    BoolField("LimitPages", &PO::LimitPages),
    IntField("PageLimit", &PO::PageLimit),
    IntField("OCRThreads", &PO::OCRThreads),
    BoolField("SendToWord", &PO::SendToWord),
    BoolField("ConvertToPDF", &PO::ConvertToPDF),
    BoolField("ConvertToTIF", &PO::ConvertToTIF),
    BoolField("PrintToPDF", &PO::PrintToPDF),
    BoolField("ExtractText", &PO::ExtractText),
    BoolField("SendToEmail", &PO::SendToEmail),
    BoolField("BarCodes", &PO::BarCodes),
    BoolField("BarCodesUnique", &PO::BarCodesUnique),
    BoolField("BarCodesSepDB", &PO::BarCodesSepDB),
    BoolField("BarCodesPath", &PO::BarCodesPath),
    BoolField("BarCodesRemove", &PO::BarCodesRemove),
    IntField("PagesAsDoc", &PO::PagesAsDoc),
    StrField("Keywords", &PO::Keywords),
    BoolField("CopyKeywords", &PO::CopyKeywords),
    BoolField("MakeNew", &PO::MakeNew),
    IntField("AfterPage", &PO::AfterPage),
    IntField("PDFPageSizeOption", &PO::PDFPageSizeOption),
    IntField("PDFPageSize", &PO::PDFPageSize),
    IntField("PDFCompressColor", &PO::PDFCompressColor),
    IntField("PDFCompressIndex", &PO::PDFCompressIndex),
    IntField("PDFCompressMono", &PO::PDFCompressMono),
    IntField("PDFCompressJPEG", &PO::PDFCompressJPEG),
    BoolField("TIFForceBW", &PO::TIFForceBW),
    BoolField("PDFForceBW", &PO::PDFForceBW),
    BoolField("SkipIfOutput", &PO::SkipIfOutput),
    BoolField("UseBothDests", &PO::UseBothDests),
    BoolField("KeepSepPages", &PO::KeepSepPages),
    BoolField("OverWriteOnRoute", &PO::OverWriteOnRoute),
    IntField("RemoveBlanksThreshold", &PO::RemoveBlanksThreshold, 10),
    StrField("InputToOpenFile", &PO::InputToOpenFile),
    BoolField("IsEditTab", &PO::IsEditTab),
    BoolField("RedoHiddenText", &PO::RedoHiddenText),
    BoolField("RouteSearchable", &PO::RouteSearchable),
    IntField("DateTimeID", &PO::DateTimeID),
    BoolField("DeleteSource", &PO::DeleteSource),
    StrField("CabPath", &PO::CabPath),
    StrField("DrawerName", &PO::DrawerName),
};
// Pins the number of fields, so that dropping or adding a line by accident stops the build. It
// does not notice a member added to the record without a line in the table.
static_assert(kProcessOptionsFields.size() == 49);

using SO = TRecScanOptions;
// ProcessOpts is not a field of this section; it follows as separate sections. PagesAsDoc appears
// in both tables and is stored once for each.
constexpr std::array kScanOptionsFields{
    BoolField("Append", &SO::Append),
    BoolField("Prepend", &SO::Prepend),
    BoolField("Insert", &SO::Insert),
    IntField("InsertAfterPage", &SO::InsertAfterPage),
    BoolField("IsNew", &SO::IsNew),
    BoolField("IsTIF", &SO::IsTIF),
    BoolField("IsJPG", &SO::IsJPG),
    BoolField("ShowUI", &SO::ShowUI),
    IntField("ColorRes", &SO::ColorRes),
    IntField("DPI", &SO::DPI),
    BoolField("Duplex", &SO::Duplex),
    BoolField("ManualDuplex", &SO::ManualDuplex),
    BoolField("SingleSheet", &SO::SingleSheet),
    BoolField("OmitBlanks", &SO::OmitBlanks),
    BoolField("Deskew", &SO::Deskew),
    BoolField("Invert", &SO::Invert),
    BoolField("AutoCrop", &SO::AutoCrop),
    IntField("Brightness", &SO::Brightness),
    IntField("Contrast", &SO::Contrast),
    IntField("Threshold", &SO::Threshold, 128),
    BoolField("PromptForMore", &SO::PromptForMore),
    IntField("PaperSize", &SO::PaperSize),
    IntField("PagesAsDoc", &SO::PagesAsDoc),
    StrField("DefaultName", &SO::DefaultName),
    IntField("DefaultNamingID", &SO::DefaultNamingID),
    IntField("BeforeIndex", &SO::BeforeIndex),
    IntField("MainWnd", &SO::MainWnd),
    StrField("Bookmark", &SO::Bookmark),
    IntField("OmitBlanksThreshold", &SO::OmitBlanksThreshold),
    IntField("Mode", &SO::Mode),
    IntField("Transfer", &SO::Transfer),
    BoolField("InMemory", &SO::InMemory),
    BoolField("NoProgress", &SO::NoProgress),
    BoolField("UseOld", &SO::UseOld),
    StrField("Profile", &SO::Profile),
};
static_assert(kScanOptionsFields.size() == 35);

// Builds the section in the lines held by u and takes the text out at the end. Because u is shared
// by all the texts, one section must be finished before the next is begun.
template <class R, std::size_t N>
std::string SectionText(TDataUtils& u, std::string_view header, const R& r,
                        const std::array<detail::TFieldDef<R>, N>& fields) {
  // Lines left from earlier work would otherwise end up above the header.
  u.Clear();
  u.Add(std::string(header));
  WriteFields<R>(u, r, fields);
  return u.TakeText();
}

template <class R, std::size_t N>
void ReadSectionText(TDataUtils& u, std::string_view text, std::string_view header, R& r,
                     const std::array<detail::TFieldDef<R>, N>& fields) {
  // Only this section's text is loaded before the fields are read. Names repeat between sections,
  // such as ID in "[Input]" and "[Output1]", and would be mixed up if the whole text were
  // searched.
  u.SetText(u.GetSectionText(text, header, false));
  ReadFields<R>(u, r, fields);
  // Leaves no lines behind for whatever uses u next.
  u.Clear();
}

// The OCR settings a request takes from a profile or a job.
template <class S>
void CopyOCRSettings(const S& s, TRecProcessOptions& t) {
  // Used with both TRecOCRJob and TRecConvertJob, so a member named here must exist in each of
  // them or be guarded as SendToWord is. Members of t not named here keep their values.
  t.PDFMode = s.PDFMode;
  t.EmbedText = s.EmbedText;
  t.Separators = s.Separators;
  t.AutoRotate = s.AutoRotate;
  t.RemoveBlanks = s.RemoveBlanks;
  t.Engine = s.Engine;
  t.EmbedFormat = s.EmbedFormat;
  t.Timeout = s.Timeout;
  t.LimitPages = s.LimitPages;
  t.PageLimit = s.PageLimit;
  // Convert jobs have no Word switch.
  if constexpr (requires { s.SendToWord; }) t.SendToWord = s.SendToWord;
  // A negative ID becomes 0: -1 gives 0, while 2 stays 2.
  t.LineBreakID = std::max(s.LineBreakID, 0);
}

}  // namespace

std::string TDataUtils::RecInputToText(const TRecInput& R) {
  return SectionText(*this, kInputHeader, R, kInputFields);
}
void TDataUtils::TextToRecInput(std::string_view AText, TRecInput& R, bool AIsNew) {
  // The reset drops everything the record held; without it the section is read over the present
  // values.
  if (AIsNew) R = TRecInput{};
  ReadSectionText(*this, AText, kInputHeader, R, kInputFields);
}

std::string TDataUtils::RecOutputToText(int AIndex, const TRecOutput& R) {
  // The index goes into the header unchanged, so numbering has to start at 1: reading the list
  // back begins with "[Output1]" and would not find an "[Output0]".
  return SectionText(*this, "[Output" + std::to_string(AIndex) + "]", R, kOutputFields);
}
void TDataUtils::TextToRecOutput(int AIndex, std::string_view AText, TRecOutput& R, bool AIsNew) {
  if (AIsNew) R = TRecOutput{};
  ReadSectionText(*this, AText, "[Output" + std::to_string(AIndex) + "]", R, kOutputFields);
}
std::string TDataUtils::RecOutputsToText(const TRecOutputs& R) {
  // Two outputs become "[Output1]" and "[Output2]"; an empty list gives an empty text.
  return JoinNumberedSections(R, [this](int n, const TRecOutput& o) { return RecOutputToText(n, o); });
}
void TDataUtils::TextToRecOutputs(std::string_view AText, TRecOutputs& R, bool AIsNew) {
  // The header start has no number or bracket because the reader appends them, "1]" first. Reading
  // ends at the first blank section: if "[Output2]" is blank, a filled "[Output3]" is not reached
  // and the list has one entry.
  ReadNumberedSections(*this, AText, "[Output", R, AIsNew,
                       [this](int n, std::string_view text, TRecOutput& o, bool isNew) {
                         TextToRecOutput(n, text, o, isNew);
                       });
}

std::string TDataUtils::RecProcessOptionsToText(const TRecProcessOptions& R) {
  // Each part is a finished string before the next one is built, which lets them all use the same
  // lines of this object. The order matters only to the look of the text, since reading finds each
  // section by its header.
  std::string text = SectionText(*this, kProcessOptionsHeader, R, kProcessOptionsFields);
  text = JoinTextParts(text, RecInputToText(R.Input));
  text = JoinTextParts(text, RecDestinationsToText(R.Destinations));
  // With no outputs the second part is empty, and trimming removes the two line feeds put before
  // it.
  return JoinTextParts(text, RecOutputsToText(R.Outputs));
}
void TDataUtils::TextToRecProcessOptions(std::string_view AText, TRecProcessOptions& R, bool AIsNew) {
  if (AIsNew) R = TRecProcessOptions{};
  ReadSectionText(*this, AText, kProcessOptionsHeader, R, kProcessOptionsFields);
  // The nested parts are read as new whatever AIsNew says. Reading a text without an "[Input]"
  // section over an existing record therefore still resets its Input, and a text without outputs
  // empties the list.
  TextToRecInput(AText, R.Input, true);
  TextToRecDestinations(AText, R.Destinations, true);
  TextToRecOutputs(AText, R.Outputs, true);
}

bool TDataUtils::ProcessOptionsToTextFile(const TRecProcessOptions& ARec, const std::string& AFileName) {
  try {
    if (utils::ForceDirectories(utils::ExtractFileDir(AFileName)))
      utils::SaveTextFile(AFileName, RecProcessOptionsToText(ARec));
    return utils::FileExists(AFileName);
  } catch (...) {
    // Failures while building or saving the text are reported as false, so callers need no handler
    // of their own.
    return false;
  }
}

// A missing or unreadable file gives a default record, which the caller cannot tell from a file
// holding just defaults.
TRecProcessOptions TDataUtils::TextFileToRecProcessOptions(const std::string& AFileName) {
  TRecProcessOptions result;
  try {
    std::string text;
    if (utils::FileExists(AFileName) && utils::LoadTextFile(AFileName, text))
      TextToRecProcessOptions(text, result, true);
  } catch (...) {
    // An exception may come after some fields were filled; starting again avoids returning a
    // half-read record.
    result = TRecProcessOptions{};
  }
  return result;
}

void TDataUtils::RecOCRJobToRecProcessOptions(const TRecOCRJob& S, TRecProcessOptions& T, bool AIsNew) {
  // The reset goes through the text reader and so renews the input, destinations and outputs too.
  // Without it, members that CopyOCRSettings does not set, such as Keywords, survive.
  if (AIsNew) TextToRecProcessOptions("", T, true);
  CopyOCRSettings(S, T);
}

void TDataUtils::RecConvertJobToRecProcessOptions(const TRecConvertJob& S, TRecProcessOptions& T,
                                                  bool AIsNew) {
  if (AIsNew) TextToRecProcessOptions("", T, true);
  // The settings shared with OCR jobs come first; the assignments below add those that only this
  // conversion takes from a job.
  CopyOCRSettings(S, T);
  T.KeepSepPages = S.KeepSepPages;
  T.BarCodes = S.BarCodes;
  T.BarCodesUnique = S.BarCodesUnique;
  T.BarCodesSepDB = S.BarCodesSepDB;
  T.BarCodesPath = S.BarCodesPath;
  T.BarCodesRemove = S.BarCodesRemove;
  T.UseBothDests = S.UseBothDests;
  // The job's switch and number are folded into one value, 0 meaning off: a job with PagesAsDoc 5
  // gives 5 when enabled and 0 when not.
  T.PagesAsDoc = S.EnablePagesAsDoc ? S.PagesAsDoc : 0;
  T.PDFPageSizeOption = S.PDFPageSizeOption;
  T.PDFPageSize = S.PDFPageSize;
  T.PDFCompressColor = S.PDFCompressColor;
  T.PDFCompressIndex = S.PDFCompressIndex;
  T.PDFCompressMono = S.PDFCompressMono;
  T.PDFCompressJPEG = S.PDFCompressJPEG;
  T.TIFForceBW = S.TIFForceBW;
  T.PDFForceBW = S.PDFForceBW;
  T.RemoveBlanksThreshold = S.RemoveBlanksThreshold;
  T.RedoHiddenText = S.RedoHiddenText;
  T.RouteSearchable = S.RouteSearchable;
  T.DateTimeID = S.DateTimeID;
  T.DeleteSource = S.DeleteSource;
  T.SkipIfOutput = S.SkipIfOutput;
  // Replaces the whole list instead of adding to it, even when AIsNew is false.
  T.Destinations = S.Destinations;
}

void TDataUtils::COMDataToRecProcessOptions(const TCOMData& O, TRecProcessOptions& T) {
  // There is no reset here: only the members below are overwritten. All of them except OCRThreads
  // are also set from a convert job, so when both are applied to one record the later call wins.
  T.PDFPageSizeOption = O.PDFPageSizeOption;
  T.PDFPageSize = O.PDFPageSize;
  T.PDFCompressColor = O.PDFCompressColor;
  T.PDFCompressIndex = O.PDFCompressIndex;
  T.PDFCompressMono = O.PDFCompressMono;
  T.PDFCompressJPEG = O.PDFCompressJPEG;
  T.TIFForceBW = O.TIFForceBW;
  T.PDFForceBW = O.PDFForceBW;
  T.OCRThreads = O.OCRThreads;
  // The names differ between the records. Only the threshold is taken; whether blanks are removed
  // at all stays as T has it.
  T.RemoveBlanksThreshold = O.OCRRemoveBlanksThreshold;
  T.KeepSepPages = O.SeparatorsKeepPages;
}

std::string TDataUtils::RecScanOptionsToText(const TRecScanOptions& R, bool ASkipProcessOpts) {
  std::string text = SectionText(*this, kScanOptionsHeader, R, kScanOptionsFields);
  // The short form is the "[ScanOptions]" section alone, without the request's input, destinations
  // or outputs.
  if (ASkipProcessOpts) return text;
  return JoinTextParts(text, RecProcessOptionsToText(R.ProcessOpts));
}
void TDataUtils::TextToRecScanOptions(std::string_view AText, TRecScanOptions& R, bool AIsNew) {
  if (AIsNew) R = TRecScanOptions{};
  ReadSectionText(*this, AText, kScanOptionsHeader, R, kScanOptionsFields);
  // Read as new even when AIsNew is false, so a text written with ASkipProcessOpts replaces
  // ProcessOpts with defaults.
  TextToRecProcessOptions(AText, R.ProcessOpts, true);
}

void TDataUtils::RecScanJobToRecScanOptions(const TRecScanJob& SR, TRecScanOptions& TR, bool AIsNew) {
  // Without the reset, members not assigned below, such as Profile, Bookmark, Mode and Transfer,
  // keep what TR already had.
  if (AIsNew) TextToRecScanOptions("", TR, true);
  // One number becomes two flags that are never both true: 1 sets IsTIF, 2 sets IsJPG, and any
  // other value leaves both false.
  TR.IsTIF = SR.ScanType == 1;
  TR.IsJPG = SR.ScanType == 2;
  TR.ShowUI = SR.ShowUI;
  TR.ColorRes = SR.ColorRes;
  TR.DPI = SR.DPI;
  TR.Duplex = SR.Duplex;
  TR.ManualDuplex = SR.ManualDuplex;
  TR.SingleSheet = SR.SingleSheet;
  TR.OmitBlanks = SR.OmitBlanks;
  TR.Deskew = SR.Deskew;
  TR.Invert = SR.Invert;
  TR.AutoCrop = SR.AutoCrop;
  TR.Brightness = SR.Brightness;
  TR.Contrast = SR.Contrast;
  TR.Threshold = SR.Threshold;
  TR.PromptForMore = SR.PromptForMore;
  TR.PaperSize = SR.PaperSize;
  TR.PagesAsDoc = SR.PagesAsDoc;
  TR.DefaultName = SR.DefaultName;
  TR.DefaultNamingID = SR.DefaultNamingID;
  // Where the pages go belongs to the single request, not to the job. These are cleared even when
  // AIsNew is false, so a position from an earlier request does not carry over.
  TR.Append = false;
  TR.Prepend = false;
  TR.Insert = false;
  TR.InsertAfterPage = 0;
  // Passing true rebuilds ProcessOpts from the start, whatever this method's own AIsNew is.
  RecOCRJobToRecProcessOptions(SR.OCRJob, TR.ProcessOpts, true);
  // Must come after the rebuild above, which would wipe it. The scan job's own number is used: 3
  // there gives 3 in both TR and TR.ProcessOpts.
  TR.ProcessOpts.PagesAsDoc = SR.PagesAsDoc;
}

// Returns the path used, not whether saving worked: exceptions end here and the name is returned
// all the same. This matters most to callers that pass an empty name and learn the chosen file
// from the result.
std::string TDataUtils::RecScanOptionsToTextFile(const TRecScanOptions& ARec, const std::string& AFileName) {
  std::string fileName = AFileName;
  try {
    // An empty name stands for the fixed file in the scans folder, so successive calls without a
    // name write to the same file.
    if (fileName.empty()) fileName = utils::AddBackslash(suite::GetScansDir()) + kScanOptionsFile;
    utils::ForceDirectories(utils::ExtractFileDir(fileName));
    // Saves the short form, so reading the file back with TextFileToRecScanOptions gives default
    // process options.
    utils::SaveTextFile(fileName, RecScanOptionsToText(ARec, true));
  } catch (...) {
  }
  return fileName;
}

// As with the process options, a missing file and a failed read both end in a default record.
TRecScanOptions TDataUtils::TextFileToRecScanOptions(const std::string& AFileName) {
  TRecScanOptions result;
  try {
    std::string text;
    if (utils::FileExists(AFileName) && utils::LoadTextFile(AFileName, text))
      TextToRecScanOptions(text, result, true);
  } catch (...) {
    // Discards what was read before the exception, including any nested process options.
    result = TRecScanOptions{};
  }
  return result;
}

}  // namespace qb::data
