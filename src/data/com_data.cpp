// Common settings record and its text form.
#include "data/com_data.h"

#include <array>

#include "data/data_utils.h"
#include "data/settings_record_fields.h"
#include "utils/strings.h"

namespace qb::data {

using detail::BoolField;
using detail::DrivePathField;
using detail::IntField;
using detail::StrField;
using F = detail::TFieldDef<TCOMData>;
using R = TCOMData;

// The text is joined once, on the first call, and the returned reference stays valid for the rest
// of the program. Being a local static, it is also ready when a TCOMData with static storage in
// another source file takes it as the default of DateFormatsText during startup.
const std::string& DefaultDateFormats() {
  static const std::string text = [] {
    std::string joined;
    for (auto format : kDefaultDateFormatList) {
      // The break goes in front of each entry but the first, so 27 formats get 26 breaks and the
      // text ends with "dd".
      if (!joined.empty()) joined += "\r\n";
      joined += format;
    }
    return joined;
  }();
  return text;
}

namespace {

// COMDataToText writes this header and TextToCOMData searches for it, so both sides must keep
// using the one constant. Changing it would make the lists in stored texts unfindable, and reading
// would fall back to the default formats.
constexpr std::string_view kDateFormatsHeader = "[DateFormats]";

// Writing order. Two keys differ from their field names and are stored so.
constexpr std::array kCOMDataFields{
    BoolField("HasData", &R::HasData),
    BoolField("EnableAllForAdmin", &R::EnableAllForAdmin),
    BoolField("ForceSeparatorsPath", &R::ForceSeparatorsPath),
    BoolField("ForceIndexNetworkRootPath", &R::ForceIndexNetworkRootPath),
    BoolField("ForceIndexExcludes", &R::ForceIndexExcludes),
    BoolField("ForceStartupMode", &R::ForceStartupMode),
    BoolField("ForceRecyclePath", &R::ForceRecyclePath),
    IntField("StartupLayout", &R::StartupLayout),
    IntField("StartupMode", &R::StartupMode),
    BoolField("ManageTabFirst", &R::ManageTabFirst),
    IntField("Theme", &R::Theme),
    IntField("ButtonSeparators", &R::ButtonSeparators),
    IntField("ButtonScan", &R::ButtonScan),
    BoolField("DefaultPDF", &R::DefaultPDF),
    BoolField("DefaultTIF", &R::DefaultTIF),
    BoolField("TipsOff", &R::TipsOff),
    BoolField("LargerFont", &R::LargerFont),
    IntField("PDFOpenID", &R::PDFOpenID),
    IntField("ShowCabFiles", &R::ShowCabFiles),
    BoolField("HideItemCount", &R::HideItemCount, true),
    BoolField("ConfirmDrop", &R::ConfirmDrop),
    BoolField("ConfirmFileIt", &R::ConfirmFileIt),
    BoolField("AltPDFThumbs", &R::AltPDFThumbs),
    BoolField("InLineEditing", &R::InLineEditing),
    BoolField("FileHintsOn", &R::FileHintsOn),
    BoolField("DoubleClickExpand", &R::DoubleClickExpand),
    IntField("FolderOverlay", &R::FolderOverlay),
    BoolField("FullFileRefresh", &R::FullFileRefresh),
    BoolField("ShellNotifyOff", &R::ShellNotifyOff),
    BoolField("KernalNotifyOff", &R::KernalNotifyOff),
    BoolField("MappedNotifyOff", &R::MappedNotifyOff),
    BoolField("InitContextMenus", &R::InitContextMenus),
    DrivePathField("CabRootPath ", &R::CabRootPath, "\\My Cabinets"),
    IntField("VersionIncrement", &R::VersionIncrement, 2),
    BoolField("FillIncrementGaps", &R::FillIncrementGaps),
    BoolField("UseUnderscore", &R::UseUnderscore),
    StrField("FileFilters", &R::FileFilters, "pdf,doc*,xls*,ppt*,wpd"),
    StrField("RecyclePath", &R::RecyclePath, "."),
    BoolField("NoEmailTagLine", &R::NoEmailTagLine),
    BoolField("UseSendMail", &R::UseSendMail, true),
    BoolField("KeepSharedDBCn", &R::KeepSharedDBCn),
    IntField("PDFCompressColor", &R::PDFCompressColor),
    IntField("PDFCompressIndex", &R::PDFCompressIndex),
    IntField("PDFCompressMono", &R::PDFCompressMono, 1),
    IntField("PDFCompressJPEG", &R::PDFCompressJPEG, 75),
    IntField("PDFPageSizeOption", &R::PDFPageSizeOption),
    IntField("PDFPageSize", &R::PDFPageSize, 5),
    BoolField("PDFGenericThumbs", &R::PDFGenericThumbs),
    BoolField("TIFForceBW", &R::TIFForceBW),
    BoolField("PDFForceBW", &R::PDFForceBW),
    IntField("ScanTransfer", &R::ScanTransfer),
    IntField("ScanMode", &R::ScanMode, 2),
    IntField("ScanOmitBlanksThreshold", &R::ScanOmitBlanksThreshold, 10),
    BoolField("ScanLog", &R::ScanLog),
    StrField("ScanDefaultProfile", &R::ScanDefaultProfile),
    BoolField("ScanInMemory", &R::ScanInMemory),
    BoolField("ScanUseOld", &R::ScanUseOld),
    BoolField("ScanNoProgress", &R::ScanNoProgress),
    BoolField("SkipScanSnapRename", &R::SkipScanSnapRename),
    BoolField("NoScanSnapSelName", &R::NoScanSnapSelName),
    IntField("OCRRemoveBlanksThreshold", &R::OCRRemoveBlanksThreshold, 10),
    BoolField("OCRScanSnap", &R::OCRScanSnap),
    StrField("OCRScanSnapPRofile", &R::OCRScanSnapProfile),
    BoolField("OCRUseBatchDir", &R::OCRUseBatchDir),
    StrField("OCRBatchDir", &R::OCRBatchDir),
    IntField("OCRThreads", &R::OCRThreads, 2),
    IntField("SearchEngine", &R::SearchEngine, 1),
    IntField("SearchPDFHits", &R::SearchPDFHits),
    IntField("SearchLimit", &R::SearchLimit, 500),
    BoolField("IndexAutoDisabled", &R::IndexAutoDisabled),
    IntField("IndexAutoOption", &R::IndexAutoOption, 1),
    IntField("IndexInterval", &R::IndexInterval, 3),
    StrField("IndexTime", &R::IndexTime),
    BoolField("IndexOutlook", &R::IndexOutlook),
    DrivePathField("IndexRootPath", &R::IndexRootPath, "\\My Indexes"),
    StrField("IndexNetworkRootPath", &R::IndexNetworkRootPath),
    StrField("IndexExcludes", &R::IndexExcludes),
    IntField("ViewerFormat", &R::ViewerFormat),
    IntField("ViewerLoc", &R::ViewerLoc, 1),
    IntField("ViewerPDF", &R::ViewerPDF, 2),
    IntField("ViewerMain", &R::ViewerMain),
    StrField("ViewerExcludes", &R::ViewerExcludes),
    BoolField("SaoIgnoreLoc", &R::SaoIgnoreLoc),
    BoolField("SaoSyncLoc", &R::SaoSyncLoc),
    BoolField("SeparatorsKeepPages", &R::SeparatorsKeepPages),
    BoolField("SeparatorsUsePath", &R::SeparatorsUsePath),
    StrField("SeparatorsPath", &R::SeparatorsPath),
    BoolField("OutlookDisable", &R::OutlookDisable),
    BoolField("OutlookDragDrop", &R::OutlookDragDrop),
    BoolField("OutlookDrawerPrompt", &R::OutlookDrawerPrompt, true),
    BoolField("OutlookIncludePublic", &R::OutlookIncludePublic),
    IntField("ConvertLogExpiry", &R::ConvertLogExpiry, 7),
    DrivePathField("ConvertBackupPath", &R::ConvertBackupPath, "\\My Backups"),
    IntField("ConvertThreads", &R::ConvertThreads, 1),
    IntField("ConvertOCRThreads", &R::ConvertOCRThreads, 2),
    IntField("ConvertMaxQueue", &R::ConvertMaxQueue, 1000),
    BoolField("ConvertRunAsService", &R::ConvertRunAsService),
};

// Keys of the settings files of older versions (the defaults are unused: old
// keys read 0, False or empty when missing).
constexpr std::array kOldCOMDataFields{
    IntField("HubStartupLayout", &R::StartupLayout),
    IntField("HubExpModeStart", &R::StartupMode),
    IntField("HubTheme", &R::Theme),
    IntField("ImgSeparatorButton", &R::ButtonSeparators),
    IntField("ImgScanButton", &R::ButtonScan),
    BoolField("HubDefaultPDF", &R::DefaultPDF),
    BoolField("HubDefaultTIF", &R::DefaultTIF),
    BoolField("HubTipsOff", &R::TipsOff),
    BoolField("HubLargeFonts", &R::LargerFont),
    IntField("HubShowCabFiles", &R::ShowCabFiles),
    BoolField("HubHideItemCount", &R::HideItemCount),
    BoolField("HubConfirmDrop", &R::ConfirmDrop),
    BoolField("HubAltPDFThumbs", &R::AltPDFThumbs),
    BoolField("HubInLineEditing", &R::InLineEditing),
    BoolField("HubFileHintsOn", &R::FileHintsOn),
    BoolField("HubFullFileRefresh", &R::FullFileRefresh),
    StrField("HubCabRootPath ", &R::CabRootPath),
    IntField("HubVersionIncrement", &R::VersionIncrement),
    BoolField("HubFillIncrementGaps", &R::FillIncrementGaps),
    BoolField("UseUnderscore", &R::UseUnderscore),
    IntField("PDFCompressColor", &R::PDFCompressColor),
    IntField("PDFCompressIndex", &R::PDFCompressIndex),
    IntField("PDFCompressMono", &R::PDFCompressMono),
    IntField("PDFCompressJPEG", &R::PDFCompressJPEG),
    IntField("ImgPDFPageSizeOption", &R::PDFPageSizeOption),
    IntField("ImgPDFPageSize", &R::PDFPageSize),
    BoolField("ImgThumbType", &R::PDFGenericThumbs),
    IntField("ImgScanMode", &R::ScanMode),
    IntField("ImgOmitBlanksThreshold", &R::ScanOmitBlanksThreshold),
    BoolField("ImgScanLog", &R::ScanLog),
    StrField("ScanDefaultProfile", &R::ScanDefaultProfile),
    IntField("ImgRemoveBlanksThreshold", &R::OCRRemoveBlanksThreshold),
    BoolField("OCRScanSnap", &R::OCRScanSnap),
    StrField("ImgScanSnapOCRPRofile", &R::OCRScanSnapProfile),
    IntField("HubSearchEngine", &R::SearchEngine),
    BoolField("HubAutoIndexDisabled", &R::IndexAutoDisabled),
    IntField("HubAutoIndexOption", &R::IndexAutoOption),
    IntField("HubIndexInterval", &R::IndexInterval),
    StrField("HubIndexTime", &R::IndexTime),
    BoolField("HubIndexOutlook", &R::IndexOutlook),
    StrField("HubIndexRootPath", &R::IndexRootPath),
    StrField("HubNetworkIndexRootPath", &R::IndexNetworkRootPath),
    StrField("HubIndexExcludes", &R::IndexExcludes),
    IntField("HubViewerFormat", &R::ViewerFormat),
    IntField("HubViewerLoc", &R::ViewerLoc),
    IntField("HubPDFViewer", &R::ViewerPDF),
    StrField("HubRecyclePath", &R::RecyclePath),
    BoolField("HubNoEmailTagLine", &R::NoEmailTagLine),
    BoolField("HubUseSendMail", &R::UseSendMail),
    BoolField("HubIgnoreLocInSAO", &R::SaoIgnoreLoc),
    BoolField("CvtKeepSepPages", &R::SeparatorsKeepPages),
    BoolField("CvtUseSeparatorsPath", &R::SeparatorsUsePath),
    StrField("CvtSeparatorsPath", &R::SeparatorsPath),
    BoolField("HubOutlookDisable", &R::OutlookDisable),
    BoolField("HubOutlookDrawerPrompt", &R::OutlookDrawerPrompt),
    BoolField("HubOutlookIncludePublic", &R::OutlookIncludePublic),
    StrField("CvtDefaultBackupPath", &R::ConvertBackupPath),
    IntField("CvtThreads", &R::ConvertThreads),
    IntField("CvtMaxQueue", &R::ConvertMaxQueue),
    BoolField("CvtRunAsService", &R::ConvertRunAsService),
};

}  // namespace

// Builds the text in this object's own line buffer, so whatever it held is lost. The order of the
// calls is the layout of the text: section header, fields in table order, a blank line, then the
// date formats.
std::string TDataUtils::COMDataToText(TCOMData& record) {
  Clear();
  Add(GetDefaultSection(itCOMData));
  // Must come before WriteFields, because HasData is itself one of the written fields. The
  // caller's record is changed too. On reading, the flag tells a stored record from an empty text,
  // where it falls back to False.
  record.HasData = true;
  detail::WriteFields<R>(*this, record, kCOMDataFields);
  Add("");
  Add(std::string(kDateFormatsHeader));
  // The list goes in as it stands, with its own line breaks and no keys. An empty list does not
  // survive the round trip: TextToCOMData takes an empty section for a missing one and puts the
  // default formats back.
  Add(record.DateFormatsText);
  return TakeText();
}

// Reads the text in two ways: the fields go through the line buffer, filled with the "[COMData]"
// section alone, and the date formats are cut straight from the passed text, since they are plain
// lines and not key and value pairs. A key that is missing gives the default from kCOMDataFields,
// so an empty text yields a complete default record.
void TDataUtils::TextToCOMData(std::string_view text, TCOMData& record) {
  LoadSection(text, itCOMData);
  detail::ReadFields<R>(*this, record, kCOMDataFields);
  // Empties the buffer so that the next conversion on this object starts without these lines. The
  // date formats below come from the text argument and do not need it.
  Clear();
  std::string formats = GetSectionText(text, kDateFormatsHeader, false);
  // Trim only decides whether there is anything to keep; the stored list is the untrimmed text. A
  // section that is missing, empty or made of blanks gives the default list.
  record.DateFormatsText = utils::Trim(formats).empty() ? DefaultDateFormats() : std::move(formats);
}

// Older files are read whole, without picking out a section, and their keys are mapped by
// kOldCOMDataFields onto the current members. Members that table does not name, such as
// SearchLimit, HasData and DateFormatsText, keep what the caller's record held, so the record
// should be given its defaults first. Those it names are overwritten even when their key is
// missing: without "PDFCompressJPEG" the quality becomes 0, not 75.
void TDataUtils::OldTextToCOMData(std::string_view text, TCOMData& record) {
  SetText(text);
  detail::ReadOldFields<R>(*this, record, kOldCOMDataFields);
  Clear();
}

// Lays the group settings of an older file over a record that is already filled. Apart from
// EnableAllForAdmin, a member changes only when the text really sets it, and its Force flag is
// raised in the same step, so the flag and the group's value always arrive together.
void TDataUtils::OldTextToGroupCOMData(std::string_view text, TCOMData& record) {
  SetText(text);
  // Despite its name, SetBool here reads: it looks the key up in the loaded text and stores the
  // result in the variable, or the last argument when the key is missing. EnableAllForAdmin is
  // therefore reset to False by a text without the key.
  SetBool("SharedOwnerEnableAll", record.EnableAllForAdmin, false);
  // A scratch string, so that a missing or empty key leaves the record's own value alone. It is
  // shared by the three lookups below; the empty default overwrites it each time, which keeps one
  // setting's text from being taken for the next.
  std::string value;
  SetStr("SeparatorsPath", value, {});
  if (!value.empty()) {
    record.SeparatorsPath = value;
    record.ForceSeparatorsPath = true;
  }
  // The old group key has its words in another order than the member and the current key,
  // IndexNetworkRootPath.
  SetStr("NetworkIndexRootPath", value, {});
  if (!value.empty()) {
    record.IndexNetworkRootPath = value;
    record.ForceIndexNetworkRootPath = true;
  }
  SetStr("IndexExcludes", value, {});
  if (!value.empty()) {
    record.IndexExcludes = value;
    record.ForceIndexExcludes = true;
  }
  // The old yes or no setting becomes a startup mode: True gives StartupMode 1 and forces it.
  // False or a missing key changes neither member, so a mode already in the record stays and an
  // old group text can't force mode 0.
  bool explorerView = false;
  SetBool("StartExplorerView", explorerView, false);
  if (explorerView) {
    record.StartupMode = 1;
    record.ForceStartupMode = true;
  }
  Clear();
}

}  // namespace qb::data
