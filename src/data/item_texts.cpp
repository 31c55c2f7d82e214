// Text forms of the item records, their generic-item forms and the readers
// of older texts.
#include <array>
#include <span>

#include "data/data_core.h"
#include "data/data_utils.h"
#include "data/item_texts_internal.h"
#include "data/settings_record_fields.h"
#include "utils/strings.h"

namespace qb::data {

using detail::BoolField;
using detail::DateTimeField;
using detail::IntField;
using detail::StrField;
using detail::TFieldDef;

namespace {

// Each header constant from here down to the list text one is both written as a line and searched
// for when reading, so changing its spelling cuts off texts already stored. The last two are used
// by the reader alone: the group writer adds its parts without a header line, so those parts have
// to carry it themselves.
constexpr std::string_view kDrawersHeader = "[Drawers]";
constexpr std::string_view kTreeTextHeader = "[TreeText]";
constexpr std::string_view kFoldersHeader = "[Folders]";
constexpr std::string_view kListTextHeader = "[ListText]";
constexpr std::string_view kCOMDataHeader = "[COMData]";
constexpr std::string_view kPOLDataHeader = "[POLData]";

// These keys open the section of every kind that starts with StartItemText. They are read and
// written through a TRecHead reference, so a record type used with the shared helpers has to
// derive from TRecHead.
constexpr std::array kHeadFields{
    IntField("ID", &TRecHead::ID),
    IntField("StatusID", &TRecHead::StatusID),
    IntField("TagID", &TRecHead::TagID),
    StrField("Name", &TRecHead::Name),
};

using Cab = TRecCabinet;
// Text order; the last eleven are also the user's view of a cabinet.
constexpr std::array kCabinetFields{
    StrField("Path", &Cab::Path),
    IntField("TypeID", &Cab::TypeID),
    BoolField("AutoIndex", &Cab::AutoIndex),
    BoolField("NoDelete", &Cab::NoDelete),
    IntField("ShowCabFiles", &Cab::ShowCabFiles),
    BoolField("IsInbox", &Cab::IsInbox),
    StrField("DefaultIndexName", &Cab::DefaultIndexName),
    StrField("AltPath", &Cab::AltPath),
    StrField("FixedName", &Cab::FixedName),
    StrField("Category", &Cab::Category),
    StrField("EntryID", &Cab::EntryID),
    StrField("StoreID", &Cab::StoreID),
    BoolField("SharedEdit", &Cab::SharedEdit),
    StrField("Filter", &Cab::Filter),
    IntField("FilterCabID", &Cab::FilterCabID),
    IntField("FilterFieldID", &Cab::FilterFieldID),
    IntField("PathFieldID", &Cab::PathFieldID),
    StrField("IndexCustomPath", &Cab::IndexCustomPath),
    IntField("LayoutID", &Cab::LayoutID),
    BoolField("Split", &Cab::Split),
    StrField("SplitCabinet", &Cab::SplitCabinet),
    IntField("SplitCabID", &Cab::SplitCabID),
    IntField("ViewStyleID", &Cab::ViewStyleID),
    IntField("SortColumn", &Cab::SortColumn),
    IntField("SortDirection", &Cab::SortDirection),
    StrField("LastPath", &Cab::LastPath),
    StrField("LastDrawer", &Cab::LastDrawer),
    StrField("LastPathSplit", &Cab::LastPathSplit),
    StrField("LastDrawerSplit", &Cab::LastDrawerSplit),
};
// The count works from the end of the table: 29 entries less 11 leaves index 18, so the user's
// part runs from LayoutID to LastDrawerSplit. An entry added after LastDrawerSplit pushes LayoutID
// out unless this number grows too; new entries that are not part of the view belong before
// LayoutID.
constexpr std::size_t kCabinetUserFieldCount = 11;
// The returned span points into the constexpr table, which lives as long as the program, so
// callers may keep it. Both the user text writer and its reader take their fields from here and so
// cover the same keys.
std::span<const TFieldDef<Cab>> CabinetUserFields() {
  return std::span<const TFieldDef<Cab>>(kCabinetFields).last(kCabinetUserFieldCount);
}

using Nam = TRecNaming;
// FoldersText is left out of this table because it can span several lines; RecNamingToText puts it
// under its own header instead.
constexpr std::array kNamingFields{
    IntField("ContextID", &Nam::ContextID),
    IntField("IncrementID", &Nam::IncrementID),
    StrField("Example", &Nam::Example),
};

using Fav = TRecFavorite;
// Both halves of a favorite share one section, so the second half needs the Split prefix to keep
// its keys apart from the first.
constexpr std::array kFavoriteFields{
    StrField("Path", &Fav::Path),
    StrField("CabName", &Fav::CabName),
    StrField("CabPath", &Fav::CabPath),
    StrField("DrawerName", &Fav::DrawerName),
    BoolField("ExpMode", &Fav::ExpMode),
    StrField("SplitPath", &Fav::SplitPath),
    StrField("SplitCabName", &Fav::SplitCabName),
    StrField("SplitCabPath", &Fav::SplitCabPath),
    StrField("SplitDrawerName", &Fav::SplitDrawerName),
    BoolField("SplitExpMode", &Fav::SplitExpMode),
};

using Ocr = TRecOCRJob;
// Inside a scan profile the first three switches default to off.
constexpr std::array<TFieldDef<Ocr>, 12> OCRJobFields(bool scan) {
  // The third argument is the default for a key the text lacks. With scan false, a text without
  // EmbedText, Separators or AutoRotate turns them on; with scan true it leaves them off. Engine
  // 4, Timeout 120 and PageLimit 1 hold in both cases. The array size in the return type has to
  // follow the number of entries.
  return {
      IntField("PDFMode", &Ocr::PDFMode),
      BoolField("EmbedText", &Ocr::EmbedText, !scan),
      BoolField("Separators", &Ocr::Separators, !scan),
      BoolField("AutoRotate", &Ocr::AutoRotate, !scan),
      BoolField("RemoveBlanks", &Ocr::RemoveBlanks),
      IntField("Engine", &Ocr::Engine, 4),
      IntField("EmbedFormat", &Ocr::EmbedFormat),
      IntField("LineBreakID", &Ocr::LineBreakID),
      IntField("Timeout", &Ocr::Timeout, 120),
      IntField("PageLimit", &Ocr::PageLimit, 1),
      BoolField("LimitPages", &Ocr::LimitPages),
      BoolField("SendToWord", &Ocr::SendToWord),
  };
}
// The two tables have the same type, keys and order, which lets TextToRecOCRJob pick one with a
// conditional expression and lets the writer use either.
constexpr auto kOCRJobFields = OCRJobFields(false);
constexpr auto kOCRJobScanFields = OCRJobFields(true);

using Scan = TRecScanJob;
// The nested OCR profile has no entry here, as it is written to its own section. PDFMode occurs in
// both tables, and only the section tells the two values apart. The DPI default is 2 here but 1 in
// the table for older texts, so a text without that key gives different results through the two
// readers.
constexpr std::array kScanJobFields{
    IntField("PDFMode", &Scan::PDFMode),
    IntField("ScanType", &Scan::ScanType),
    IntField("ColorRes", &Scan::ColorRes),
    IntField("DPI", &Scan::DPI, 2),
    IntField("PaperSize", &Scan::PaperSize, 5),
    BoolField("ShowUI", &Scan::ShowUI),
    BoolField("SingleSheet", &Scan::SingleSheet),
    BoolField("Duplex", &Scan::Duplex),
    BoolField("ManualDuplex", &Scan::ManualDuplex),
    BoolField("PromptForMore", &Scan::PromptForMore),
    BoolField("OmitBlanks", &Scan::OmitBlanks),
    BoolField("Deskew", &Scan::Deskew),
    BoolField("Invert", &Scan::Invert),
    BoolField("AutoCrop", &Scan::AutoCrop),
    IntField("Brightness", &Scan::Brightness),
    IntField("Contrast", &Scan::Contrast),
    IntField("Threshold", &Scan::Threshold, 128),
    IntField("PagesAsDoc", &Scan::PagesAsDoc),
    StrField("DefaultName", &Scan::DefaultName, "New Scan"),
    IntField("DefaultNamingID", &Scan::DefaultNamingID),
    IntField("BeforeIndex", &Scan::BeforeIndex),
};

using Cvt = TRecConvertJob;
// The job keeps its recognition settings as plain keys of its own section instead of nesting an
// OCR profile. Names such as Engine and Timeout match those of the OCR table, but the defaults are
// set separately: this table gives Engine no explicit default, while the OCR table gives it 4.
// Destinations are not listed, because they go into numbered sections after the job.
constexpr std::array kConvertJobFields{
    IntField("JobID", &Cvt::JobID),
    BoolField("Enabled", &Cvt::Enabled),
    IntField("PriorityID", &Cvt::PriorityID),
    StrField("SourceDir", &Cvt::SourceDir),
    IntField("SourceFileTypes", &Cvt::SourceFileTypes),
    StrField("SourceFileExts", &Cvt::SourceFileExts),
    BoolField("Recurse", &Cvt::Recurse),
    StrField("BatchDir", &Cvt::BatchDir),
    BoolField("UseBatchDir", &Cvt::UseBatchDir),
    StrField("BackupDir", &Cvt::BackupDir),
    BoolField("SkipBackup", &Cvt::SkipBackup),
    BoolField("KeepSubFolders", &Cvt::KeepSubFolders),
    BoolField("UseBothDests", &Cvt::UseBothDests),
    BoolField("KeepSepPages", &Cvt::KeepSepPages),
    BoolField("EnablePagesAsDoc", &Cvt::EnablePagesAsDoc),
    IntField("PagesAsDoc", &Cvt::PagesAsDoc),
    BoolField("BarCodes", &Cvt::BarCodes),
    BoolField("BarCodesUnique", &Cvt::BarCodesUnique),
    BoolField("BarCodesSepDB", &Cvt::BarCodesSepDB),
    BoolField("BarCodesPath", &Cvt::BarCodesPath),
    BoolField("BarCodesRemove", &Cvt::BarCodesRemove),
    BoolField("RedoHiddenText", &Cvt::RedoHiddenText),
    BoolField("RouteSearchable", &Cvt::RouteSearchable),
    BoolField("SkipIfOutput", &Cvt::SkipIfOutput),
    BoolField("DeleteSource", &Cvt::DeleteSource),
    IntField("DateTimeID", &Cvt::DateTimeID),
    BoolField("FailedLog", &Cvt::FailedLog),
    IntField("PDFMode", &Cvt::PDFMode),
    BoolField("EmbedText", &Cvt::EmbedText),
    BoolField("Separators", &Cvt::Separators),
    BoolField("AutoRotate", &Cvt::AutoRotate),
    BoolField("RemoveBlanks", &Cvt::RemoveBlanks),
    IntField("Engine", &Cvt::Engine),
    IntField("EmbedFormat", &Cvt::EmbedFormat),
    IntField("LineBreakID", &Cvt::LineBreakID),
    IntField("Timeout", &Cvt::Timeout),
    IntField("PageLimit", &Cvt::PageLimit),
    BoolField("LimitPages", &Cvt::LimitPages),
    IntField("RemoveBlanksThreshold", &Cvt::RemoveBlanksThreshold),
    IntField("PDFPageSize", &Cvt::PDFPageSize, 5),
    IntField("PDFPageSizeOption", &Cvt::PDFPageSizeOption),
    IntField("PDFCompressColor", &Cvt::PDFCompressColor),
    IntField("PDFCompressIndex", &Cvt::PDFCompressIndex),
    IntField("PDFCompressMono", &Cvt::PDFCompressMono, 1),
    IntField("PDFCompressJPEG", &Cvt::PDFCompressJPEG, 75),
    BoolField("TIFForceBW", &Cvt::TIFForceBW),
    BoolField("PDFForceBW", &Cvt::PDFForceBW),
    IntField("ScheduleInterval", &Cvt::ScheduleInterval),
    IntField("SchedulePeriod", &Cvt::SchedulePeriod),
    DateTimeField("ScheduleStartTime", &Cvt::ScheduleStartTime),
    DateTimeField("ScheduleEndTime", &Cvt::ScheduleEndTime),
    IntField("ScheduleStartDay", &Cvt::ScheduleStartDay),
    IntField("ScheduleEndDay", &Cvt::ScheduleEndDay),
    IntField("SchedulePeriod2", &Cvt::SchedulePeriod2),
    DateTimeField("ScheduleStartTime2", &Cvt::ScheduleStartTime2),
    DateTimeField("ScheduleEndTime2", &Cvt::ScheduleEndTime2),
    IntField("ScheduleStartDay2", &Cvt::ScheduleStartDay2),
    IntField("ScheduleEndDay2", &Cvt::ScheduleEndDay2),
};

using Dst = TRecDestination;
// These are the keys of one numbered destination section. The head keys are not written there, so
// a destination's text carries none of the values that StartItemText adds for an item.
constexpr std::array kDestinationFields{
    IntField("SepID", &Dst::SepID),
    IntField("TypeID", &Dst::TypeID),
    StrField("MainDir", &Dst::MainDir),
    StrField("BaseDir", &Dst::BaseDir),
    IntField("FileTypeID", &Dst::FileTypeID),
    StrField("FileNameExp", &Dst::FileNameExp),
    IntField("FileNameInc", &Dst::FileNameInc),
    StrField("FolderNameExp", &Dst::FolderNameExp),
    BoolField("Delete", &Dst::Delete),
};

using Lst = TRecDataItems;
// This one table serves whichever kind the caller names, since RecDataItemsToText and
// TextToRecDataItems take the section header from their type argument.
constexpr std::array kDataItemsFields{
    BoolField("Sorted", &Lst::Sorted),
    StrField("SortOrderIDs", &Lst::SortOrderIDs),
    StrField("HiddenIDs", &Lst::HiddenIDs),
    StrField("ColumnSizes", &Lst::ColumnSizes),
    IntField("Height", &Lst::Height),
    IntField("Width", &Lst::Width),
    IntField("SelIndex", &Lst::SelIndex),
    IntField("Height2", &Lst::Height2),
    IntField("Width2", &Lst::Width2),
};

// Older texts: the scan keys carry a "Scan" prefix, the OCR keys "OCR".
constexpr std::array kOldScanJobFields{
    IntField("ScanType", &Scan::ScanType),
    IntField("ScanColorRes", &Scan::ColorRes),
    IntField("ScanDPI", &Scan::DPI, 1),
    IntField("ScanPaperSize", &Scan::PaperSize, 5),
    BoolField("ScanShowUI", &Scan::ShowUI, true),
    BoolField("ScanSingleSheet", &Scan::SingleSheet),
    BoolField("ScanDuplex", &Scan::Duplex),
    BoolField("ScanManualDuplex", &Scan::ManualDuplex),
    BoolField("ScanPromptForMore", &Scan::PromptForMore),
    BoolField("ScanOmitBlanks", &Scan::OmitBlanks),
    BoolField("ScanDeskew", &Scan::Deskew),
    BoolField("ScanInvert", &Scan::Invert),
    BoolField("ScanAutoCrop", &Scan::AutoCrop),
    IntField("ScanPDFMode", &Scan::PDFMode),
};

// This is the older counterpart of OCRJobFields, with the same split of defaults between a profile
// of its own and one inside a scan profile. The order differs from the newer table, which does no
// harm because values are found by key. The number under OCREmbedAtTop goes into EmbedFormat.
constexpr std::array<TFieldDef<Ocr>, 12> OldOCRJobFields(bool scan) {
  return {
      BoolField("OCREmbedText", &Ocr::EmbedText, !scan),
      BoolField("OCRSeparators", &Ocr::Separators, !scan),
      BoolField("OCRAutoRotate", &Ocr::AutoRotate, !scan),
      BoolField("OCRRemoveBlanks", &Ocr::RemoveBlanks),
      BoolField("OCRSendToWord", &Ocr::SendToWord),
      IntField("OCREmbedAtTop", &Ocr::EmbedFormat),
      IntField("OCRLineBreakID", &Ocr::LineBreakID),
      IntField("OCREngine", &Ocr::Engine, 4),
      IntField("OCRTimeout", &Ocr::Timeout, 120),
      IntField("OCRPageLimit", &Ocr::PageLimit, 1),
      BoolField("OCRLimitPages", &Ocr::LimitPages),
      IntField("OCRPDFMode", &Ocr::PDFMode),
  };
}
// OldTextToRecOCRJob chooses between these two by its AIsScan argument, just as the newer reader
// does with its own pair.
constexpr auto kOldOCRJobFields = OldOCRJobFields(false);
constexpr auto kOldOCRJobScanFields = OldOCRJobFields(true);

using detail::ReadFields;
using detail::AppendFields;
using detail::WriteFields;

// The kind's header line and the head keys, into the emptied buffer.
void StartItemText(TDataUtils& u, TItemType type, const TRecHead& head) {
  // The buffer belongs to the TDataUtils object and is shared by its writers, so it has to be
  // emptied first; lines left by an earlier call would otherwise stand ahead of the header.
  u.Clear();
  // The header has to come before the keys, since ReadItemSection looks them up inside the section
  // of that name.
  u.Add(TDataUtils::GetDefaultSection(type));
  AppendFields<TRecHead>(u, head, kHeadFields);
}

// Builds a complete one-section text: header, head keys, then the kind's own fields. An empty
// field list is valid and gives a text with the head alone, as for users. The text is taken out of
// the shared buffer, so a caller can start the next part without losing this one.
template <class R>
std::string ItemText(TDataUtils& u, TItemType type, const R& r, std::span<const TFieldDef<R>> fields) {
  StartItemText(u, type, r);
  AppendFields<R>(u, r, fields);
  return u.TakeText();
}

// Reads the head and the fields from the kind's section (the buffer is left empty).
template <class R>
void ReadItemSection(TDataUtils& u, TItemType type, std::string_view text, R& r,
                     std::span<const TFieldDef<R>> fields) {
  // The keys are indexed for this one section only. That matters for scan profiles, where the same
  // text holds ID, Name and PDFMode twice, once in the scan section and once in the OCR section.
  const detail::TKeyIndex keys(text, TDataUtils::GetDefaultSection(type));
  ReadFields<TRecHead>(keys, r, kHeadFields);
  ReadFields<R>(keys, r, fields);
  u.Clear();
}

// Has to run before any field is read, or it would wipe what was just loaded. The text being
// parsed must not be a view into the record itself, because resetting the record would destroy the
// characters still to be read.
template <class R>
void ClearIfNew(R& r, bool isNew) {
  if (isNew) r = R{};
}

// The head values end up in two places, the item's own columns and the keys inside the text.
// WithItemHead settles which of them counts when the item is read back.
template <class R>
TRecItem ToRecItem(TItemType type, const R& r, std::string text) {
  TRecItem item;
  item.ID = r.ID;
  item.TypeID = ItemTypeID(type);
  item.StatusID = r.StatusID;
  item.TagID = r.TagID;
  item.Name = r.Name;
  item.Text = std::move(text);
  return item;
}

// The row's columns win over the values inside its text.
template <class R>
R WithItemHead(R r, const TRecItem& item) {
  // Call this after the text has been parsed, because parsing fills the same four members. For
  // example, an item with ID 7 whose text still says ID=3 yields a record with ID 7.
  r.ID = item.ID;
  r.StatusID = item.StatusID;
  r.TagID = item.TagID;
  r.Name = item.Name;
  return r;
}

// Lines of a section body joined with CR LF (older texts of the list kinds).
std::string RejoinLines(const std::string& body) {
  utils::TStringList lines;
  lines.SetText(body);
  std::string out;
  for (int i = 0; i < lines.Count(); ++i) {
    // The break goes in front of every line but the first, so none follows the last one: the lines
    // a and b become a, CR LF, b. A body without lines gives an empty string.
    if (i > 0) out += "\r\n";
    out += lines[i];
  }
  return out;
}

// A record whose text is the head and one multi-line part under its own
// header (templates and custom lists).
template <class R>
std::string HeadAndPartText(TDataUtils& u, TItemType type, const R& r, std::string_view header,
                            const std::string& part) {
  // The head section comes first and an empty line sets off the part's header. The part is added
  // as one piece with its line breaks inside it, and the header is written even when the part is
  // empty, so that ReadHeadAndPart takes the text for the newer form.
  StartItemText(u, type, r);
  u.Add("");
  u.Add(std::string(header));
  u.Add(part);
  return u.TakeText();
}

// Texts without the part's header come from older versions: the whole kind
// section is the part and no key is read.
template <class R>
void ReadHeadAndPart(TDataUtils& u, TItemType type, std::string_view text, R& r,
                     std::string_view header, std::string& part) {
  // The presence of the header alone decides which form the text has. The part parameter is
  // normally a member of r, so both branches fill the same record.
  if (text.find(header) != std::string_view::npos) {
    // The empty field list means that just the head keys are read from the kind's section.
    ReadItemSection<R>(u, type, text, r, {});
    part = u.GetSectionText(text, header, false);
  } else {
    // Nothing is read as a key here, so ID, StatusID, TagID and Name stay as they were in the
    // record. The RecItemTo methods fill them afterwards from the item's columns.
    part = RejoinLines(u.GetSectionText(text, TDataUtils::GetDefaultSection(type), false));
  }
}

}  // namespace

// Puts one blank line between two parts. The inner trim stops line ends of the first part from
// adding to the gap, and the outer trim drops the separator again when one part is empty: "a" and
// "b" give "a\n\nb", while "a" and an empty second part give just "a". The separator uses bare LF,
// not the CR LF used elsewhere here.
std::string JoinTextParts(std::string_view first, std::string_view second) {
  return utils::Trim(utils::Trim(first) + "\n\n" + std::string(second));
}

// A section holding nothing but blanks counts as having no text. The TDataUtils object is const
// here, so a text being built in its buffer is not disturbed.
bool SectionBodyHasText(const TDataUtils& u, std::string_view text, std::string_view header) {
  return !utils::Trim(u.GetSectionText(text, header, false)).empty();
}

// --- Users and groups

std::string TDataUtils::RecUserToText(const TRecUser& R) {
  // A user has no fields beyond the head, hence the empty list; the reader below passes the same.
  return ItemText<TRecUser>(*this, itUser, R, {});
}
// With AIsNew false the record is not reset first, so members without a key in the tables keep
// their values. The readers of the other item kinds follow the same rule.
void TDataUtils::TextToRecUser(std::string_view AText, TRecUser& R, bool AIsNew) {
  ClearIfNew(R, AIsNew);
  ReadItemSection<TRecUser>(*this, itUser, AText, R, {});
}
TRecItem TDataUtils::RecUserToRecItem(const TRecUser& R) { return ToRecItem(itUser, R, RecUserToText(R)); }
// The item readers share this order: parse the text into a fresh record, then lay the item's
// columns over it. Swapping the two steps would let stale values in the text win.
TRecUser TDataUtils::RecItemToRecUser(const TRecItem& R) {
  TRecUser r;
  TextToRecUser(R.Text, r, true);
  return WithItemHead(std::move(r), R);
}

// The two data parts are added as they are, with no header line from this method. To be found
// again they must begin with the [COMData] and [POLData] lines that the reader searches for.
std::string TDataUtils::RecGroupToText(const TRecGroup& R) {
  StartItemText(*this, itGroup, R);
  Add("");
  Add(R.COMDataText);
  Add("");
  Add(R.POLDataText);
  // Trimming removes the empty lines left at the end when both parts are empty.
  return utils::Trim(TakeText());
}
void TDataUtils::TextToRecGroup(std::string_view AText, TRecGroup& R, bool AIsNew) {
  ClearIfNew(R, AIsNew);
  ReadItemSection<TRecGroup>(*this, itGroup, AText, R, {});
  // The last argument is true here, where the template, naming and list readers pass false. This
  // goes with the writer, which adds no header for these parts. The sections come from AText, so
  // it does not matter that ReadItemSection has already emptied the buffer.
  R.COMDataText = GetSectionText(AText, kCOMDataHeader, true);
  R.POLDataText = GetSectionText(AText, kPOLDataHeader, true);
}
TRecItem TDataUtils::RecGroupToRecItem(const TRecGroup& R) {
  return ToRecItem(itGroup, R, RecGroupToText(R));
}
TRecGroup TDataUtils::RecItemToRecGroup(const TRecItem& R) {
  TRecGroup r;
  TextToRecGroup(R.Text, r, true);
  return WithItemHead(std::move(r), R);
}

// --- Cabinets and drawers

std::string TDataUtils::RecCabinetToText(const TRecCabinet& R) {
  StartItemText(*this, itCabinet, R);
  AppendFields<Cab>(*this, R, kCabinetFields);
  // Drawers travel inside the cabinet's text in file store mode only. In the other mode the text
  // ends with the fields, and reading it leaves R.Drawers alone.
  if (FileStoreMode()) {
    // The cabinet part has to be taken out before the drawers are written, because
    // RecDrawersToText clears the same buffer.
    std::string text = TakeText();
    std::string drawers = RecDrawersToText(R.Drawers);
    // This break is added even when there are no drawers, so in this mode the text ends with it.
    text += "\r\n";
    if (!drawers.empty()) text += drawers;
    return text;
  }
  return TakeText();
}
void TDataUtils::TextToRecCabinet(std::string_view AText, TRecCabinet& R, bool AIsNew) {
  ClearIfNew(R, AIsNew);
  ReadItemSection<Cab>(*this, itCabinet, AText, R, kCabinetFields);
  // The drawers are replaced whatever AIsNew says. Passing AIsNew on would append them, and
  // rereading a cabinet into the same record would then double its list.
  if (FileStoreMode()) TextToRecDrawers(AText, R.Drawers, true);
}
TRecItem TDataUtils::RecCabinetToRecItem(const TRecCabinet& R) {
  return ToRecItem(itCabinet, R, RecCabinetToText(R));
}
TRecCabinet TDataUtils::RecItemToRecCabinet(const TRecItem& R) {
  TRecCabinet r;
  TextToRecCabinet(R.Text, r, true);
  return WithItemHead(std::move(r), R);
}

std::string TDataUtils::RecDrawersToText(const TRecDrawers& R) {
  // An empty list gives an empty string with no header line, and the shared buffer is left
  // untouched.
  if (R.empty()) return {};
  Clear();
  Add(std::string(kDrawersHeader));
  // One line per drawer, such as Bills|C:\Bills. A name must not contain a bar, because the reader
  // ends the name at the first one.
  for (const auto& drawer : R) Add(drawer.Name + "|" + drawer.Path);
  return TakeText();
}

void TDataUtils::TextToRecDrawers(std::string_view AText, TRecDrawers& R, bool AIsNew) {
  // With AIsNew false the drawers found are added behind those already in the list, without a
  // check for duplicates.
  if (AIsNew) R.clear();
  // The section's lines in place, split as a buffer splits them.
  utils::TLineSplitter lines(SectionBody(AText, kDrawersHeader));
  for (std::string_view line; lines.Next(line);) {
    // A blank line names no drawer.
    if (utils::Trim(line).empty()) continue;
    TRecDrawer drawer;
    // The line Bills|C:\Bills|x has its first bar at 5 and the next at 14, so the name is the
    // first 5 characters and the path the 14 - 5 - 1 = 8 characters from position 6. Anything
    // after the second bar is dropped.
    const std::size_t bar = line.find('|');
    // Without a bar the position is npos and substr returns the whole line, so the line becomes
    // the name and the path stays empty. The blank test above trims a copy, so spaces around a
    // name are kept.
    drawer.Name = line.substr(0, bar);
    if (bar != std::string_view::npos) {
      const std::size_t next = line.find('|', bar + 1);
      drawer.Path = line.substr(bar + 1, next == std::string_view::npos ? std::string_view::npos : next - bar - 1);
    }
    R.push_back(std::move(drawer));
  }
}

std::string TDataUtils::RecCabinetToUserText(const TRecCabinet& R) {
  Clear();
  Add(GetDefaultSection(itCabinet));
  // The head keys and the first 18 cabinet fields are left out, so this text cannot rebuild a
  // cabinet; it only carries the view settings to lay over an existing one.
  WriteFields<Cab>(*this, R, CabinetUserFields());
  return TakeText();
}
// The record is deliberately not reset and there is no AIsNew: R must already hold the cabinet,
// and the fields outside the user's part keep their values.
void TDataUtils::UserTextToRecCabinet(std::string_view AText, TRecCabinet& R) {
  // The key index is a temporary that lives until the end of this statement, long enough for
  // ReadFields to finish with it.
  ReadFields<Cab>(detail::TKeyIndex(AText, GetDefaultSection(itCabinet)), R, CabinetUserFields());
  Clear();
}

// --- Templates, namings, favorites, custom lists

std::string TDataUtils::RecTemplateToText(const TRecTemplate& R) {
  return HeadAndPartText(*this, itTemplate, R, kTreeTextHeader, R.TreeText);
}
void TDataUtils::TextToRecTemplate(std::string_view AText, TRecTemplate& R, bool AIsNew) {
  ClearIfNew(R, AIsNew);
  // R.TreeText is handed over by reference next to the record, so the helper can fill it without
  // knowing the member. A text without [TreeText] is taken as a template body as a whole.
  ReadHeadAndPart(*this, itTemplate, AText, R, kTreeTextHeader, R.TreeText);
}
TRecItem TDataUtils::RecTemplateToRecItem(const TRecTemplate& R) {
  return ToRecItem(itTemplate, R, RecTemplateToText(R));
}
TRecTemplate TDataUtils::RecItemToRecTemplate(const TRecItem& R) {
  TRecTemplate r;
  TextToRecTemplate(R.Text, r, true);
  return WithItemHead(std::move(r), R);
}

// The folder list follows the fields under its own header, which is written even when the list is
// empty.
std::string TDataUtils::RecNamingToText(const TRecNaming& R) {
  StartItemText(*this, itNaming, R);
  AppendFields<Nam>(*this, R, kNamingFields);
  Add("");
  Add(std::string(kFoldersHeader));
  Add(R.FoldersText);
  return TakeText();
}
void TDataUtils::TextToRecNaming(std::string_view AText, TRecNaming& R, bool AIsNew) {
  ClearIfNew(R, AIsNew);
  ReadItemSection<Nam>(*this, itNaming, AText, R, kNamingFields);
  // Unlike templates and custom lists, namings have no fallback for a text without the header: the
  // kind's section is read as keys in any case.
  R.FoldersText = GetSectionText(AText, kFoldersHeader, false);
}
TRecItem TDataUtils::RecNamingToRecItem(const TRecNaming& R) {
  return ToRecItem(itNaming, R, RecNamingToText(R));
}
TRecNaming TDataUtils::RecItemToRecNaming(const TRecItem& R) {
  TRecNaming r;
  TextToRecNaming(R.Text, r, true);
  return WithItemHead(std::move(r), R);
}

std::string TDataUtils::RecFavoriteToText(const TRecFavorite& R) {
  return ItemText<Fav>(*this, itFavorite, R, kFavoriteFields);
}
void TDataUtils::TextToRecFavorite(std::string_view AText, TRecFavorite& R, bool AIsNew) {
  ClearIfNew(R, AIsNew);
  ReadItemSection<Fav>(*this, itFavorite, AText, R, kFavoriteFields);
}
TRecItem TDataUtils::RecFavoriteToRecItem(const TRecFavorite& R) {
  return ToRecItem(itFavorite, R, RecFavoriteToText(R));
}
TRecFavorite TDataUtils::RecItemToRecFavorite(const TRecItem& R) {
  TRecFavorite r;
  TextToRecFavorite(R.Text, r, true);
  return WithItemHead(std::move(r), R);
}

std::string TDataUtils::RecCustomListToText(const TRecCustomList& R) {
  return HeadAndPartText(*this, itCustomList, R, kListTextHeader, R.ListText);
}
void TDataUtils::TextToRecCustomList(std::string_view AText, TRecCustomList& R, bool AIsNew) {
  ClearIfNew(R, AIsNew);
  // Same scheme as for templates: without a [ListText] header, the lines of the kind's section
  // become the list.
  ReadHeadAndPart(*this, itCustomList, AText, R, kListTextHeader, R.ListText);
}
TRecItem TDataUtils::RecCustomListToRecItem(const TRecCustomList& R) {
  return ToRecItem(itCustomList, R, RecCustomListToText(R));
}
TRecCustomList TDataUtils::RecItemToRecCustomList(const TRecItem& R) {
  TRecCustomList r;
  TextToRecCustomList(R.Text, r, true);
  return WithItemHead(std::move(r), R);
}

// --- Scan and OCR profiles, convert jobs

std::string TDataUtils::RecOCRJobToText(const TRecOCRJob& R) {
  // The writer does not depend on where the profile lives; the tables differ in defaults only.
  return ItemText<Ocr>(*this, itOCRJob, R, kOCRJobFields);
}
// AIsScan changes only the defaults for missing keys. A text without AutoRotate switches it on for
// a profile of its own and off for one inside a scan profile, while a key that is present reads
// the same either way.
void TDataUtils::TextToRecOCRJob(std::string_view AText, TRecOCRJob& R, bool AIsScan, bool AIsNew) {
  ClearIfNew(R, AIsNew);
  ReadItemSection<Ocr>(*this, itOCRJob, AText, R, AIsScan ? kOCRJobScanFields : kOCRJobFields);
}
TRecItem TDataUtils::RecOCRJobToRecItem(const TRecOCRJob& R) {
  return ToRecItem(itOCRJob, R, RecOCRJobToText(R));
}
TRecOCRJob TDataUtils::RecItemToRecOCRJob(const TRecItem& R) {
  TRecOCRJob r;
  // An item of its own is not part of a scan profile, so the first flag is false and the plain
  // defaults apply.
  TextToRecOCRJob(R.Text, r, false, true);
  return WithItemHead(std::move(r), R);
}

std::string TDataUtils::RecScanJobToText(const TRecScanJob& R) {
  // The scan part is finished and held in a string before the OCR part is started, since
  // RecOCRJobToText clears the shared buffer. The OCR part comes with its own header and head
  // keys, which is how both can stand in one text.
  const std::string scan = ItemText<Scan>(*this, itScanJob, R, kScanJobFields);
  return JoinTextParts(scan, RecOCRJobToText(R.OCRJob));
}
void TDataUtils::TextToRecScanJob(std::string_view AText, TRecScanJob& R, bool AIsNew) {
  ClearIfNew(R, AIsNew);
  ReadItemSection<Scan>(*this, itScanJob, AText, R, kScanJobFields);
  // The same full text is passed on, and the OCR reader picks out its own section. The nested
  // profile is reset even if AIsNew is false, and missing keys get the scan defaults.
  TextToRecOCRJob(AText, R.OCRJob, true, true);
}
TRecItem TDataUtils::RecScanJobToRecItem(const TRecScanJob& R) {
  return ToRecItem(itScanJob, R, RecScanJobToText(R));
}
TRecScanJob TDataUtils::RecItemToRecScanJob(const TRecItem& R) {
  TRecScanJob r;
  TextToRecScanJob(R.Text, r, true);
  return WithItemHead(std::move(r), R);
}

std::string TDataUtils::RecConvertJobToText(const TRecConvertJob& R) {
  // As with scan profiles, the job's text has to leave the buffer before the destinations are
  // written through it.
  const std::string job = ItemText<Cvt>(*this, itConvertJob, R, kConvertJobFields);
  return JoinTextParts(job, RecDestinationsToText(R.Destinations));
}
void TDataUtils::TextToRecConvertJob(std::string_view AText, TRecConvertJob& R, bool AIsNew) {
  ClearIfNew(R, AIsNew);
  ReadItemSection<Cvt>(*this, itConvertJob, AText, R, kConvertJobFields);
  // AIsNew is passed on here, so the caller's choice covers the list of destinations as well.
  TextToRecDestinations(AText, R.Destinations, AIsNew);
}
TRecItem TDataUtils::RecConvertJobToRecItem(const TRecConvertJob& R) {
  return ToRecItem(itConvertJob, R, RecConvertJobToText(R));
}
TRecConvertJob TDataUtils::RecItemToRecConvertJob(const TRecItem& R) {
  TRecConvertJob r;
  TextToRecConvertJob(R.Text, r, true);
  return WithItemHead(std::move(r), R);
}

// The index becomes part of the header, so index 1 gives [Destination1]. TextToRecDestination
// builds the same string to find the section, and the two must stay alike.
std::string TDataUtils::RecDestinationToText(int AIndex, const TRecDestination& R) {
  Clear();
  Add("[Destination" + std::to_string(AIndex) + "]");
  WriteFields<Dst>(*this, R, kDestinationFields);
  return TakeText();
}
void TDataUtils::TextToRecDestination(int AIndex, std::string_view AText, TRecDestination& R,
                                      bool AIsNew) {
  ClearIfNew(R, AIsNew);
  ReadFields<Dst>(detail::TKeyIndex(AText, "[Destination" + std::to_string(AIndex) + "]"), R, kDestinationFields);
  Clear();
}
std::string TDataUtils::RecDestinationsToText(const TRecDestinations& R) {
  // The helper supplies the number for each destination. Every call reuses the shared buffer,
  // which works because RecDestinationToText returns its section as a string of its own.
  return JoinNumberedSections(R, [this](int n, const TRecDestination& d) {
    return RecDestinationToText(n, d);
  });
}
void TDataUtils::TextToRecDestinations(std::string_view AText, TRecDestinations& R, bool AIsNew) {
  // The prefix stops before the number and the closing bracket, as those differ from section to
  // section. The number found is handed to the callback, which parses that one section.
  ReadNumberedSections(*this, AText, "[Destination", R, AIsNew,
                       [this](int n, std::string_view text, TRecDestination& d, bool isNew) {
                         TextToRecDestination(n, text, d, isNew);
                       });
}

// --- List settings

std::string TDataUtils::RecDataItemsToText(TItemType AType, const TRecDataItems& R) {
  Clear();
  Add(GetDefaultSection(AType));
  WriteFields<Lst>(*this, R, kDataItemsFields);
  return TakeText();
}
void TDataUtils::TextToRecDataItems(TItemType AType, std::string_view AText, TRecDataItems& R) {
  // List settings are always reset before reading; there is no way to merge a text into existing
  // settings as with AIsNew false elsewhere.
  R = TRecDataItems{};
  ReadFields<Lst>(detail::TKeyIndex(AText, GetDefaultSection(AType)), R, kDataItemsFields);
  Clear();
}

// --- Older texts

void TDataUtils::OldTextToRecScanJob(std::string_view AText, TRecScanJob& R) {
  // Older texts are read through the buffer rather than a section index, so the text has to be
  // loaded first. The Scan and OCR prefixes keep the two groups of keys apart.
  SetText(AText);
  ReadFields<Scan>(*this, R, kOldScanJobFields);
  Clear();
  // The OCR reader loads AText into the buffer again, so the clearing above loses nothing. Neither
  // of these readers resets the record or reads head keys, so ID and Name stay as the caller set
  // them.
  OldTextToRecOCRJob(AText, R.OCRJob, true);
}
void TDataUtils::OldTextToRecOCRJob(std::string_view AText, TRecOCRJob& R, bool AIsScan) {
  SetText(AText);
  ReadFields<Ocr>(*this, R, AIsScan ? kOldOCRJobScanFields : kOldOCRJobFields);
  Clear();
}
void TDataUtils::OldTextToRecConvertJob(std::string_view /*AText*/, TRecConvertJob& /*R*/,
                                        bool /*AIsScan*/) {}

}  // namespace qb::data
