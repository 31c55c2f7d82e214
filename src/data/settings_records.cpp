// Text forms of the main window, SAO window, converter, policy and
// administration settings, and the readers of their older settings files.
#include "data/settings_records.h"

#include <array>

#include "data/data_utils.h"
#include "data/settings_record_fields.h"

namespace qb::data {

using detail::BoolField;
using detail::IntField;
using detail::StrField;

namespace {

using H = THUBData;
// One table serves both directions: WriteFields emits a line per entry in this order, and
// ReadFields uses the third argument when the value is missing or unreadable. Moving an entry
// changes the layout of new texts but not how stored ones are read, because LinesOf falls back to
// a folded look-up when the expected next key does not match. Renaming a key does lose data: the
// stored line no longer matches, so the field takes its default. Boolean defaults travel as 0 or 1
// in intDefault, so ScanDetails holds 1 and reads as true.
constexpr std::array kHUBDataFields{
    IntField("WindowState", &H::WindowState),
    IntField("Monitor", &H::Monitor),
    IntField("AppHeight", &H::AppHeight, 700),
    IntField("AppWidth", &H::AppWidth, 1030),
    IntField("DrawerWidth", &H::DrawerWidth, 250),
    IntField("FolderHeight", &H::FolderHeight, 150),
    IntField("FolderWidth", &H::FolderWidth, 250),
    IntField("ExpTreeWidth", &H::ExpTreeWidth, 250),
    IntField("SplitHeight", &H::SplitHeight),
    IntField("SplitDrawerWidth", &H::SplitDrawerWidth, 250),
    IntField("SplitFolderHeight", &H::SplitFolderHeight, 150),
    IntField("SplitFolderWidth", &H::SplitFolderWidth, 250),
    IntField("SplitExpTreeWidth", &H::SplitExpTreeWidth, 250),
    BoolField("CabInCombo", &H::CabInCombo),
    BoolField("FilesBelow", &H::FilesBelow),
    IntField("FileViewStyle", &H::FileViewStyle, 3),
    StrField("CabFileCols", &H::CabFileCols),
    StrField("ExpFileCols", &H::ExpFileCols),
    IntField("ThumbSize", &H::ThumbSize, 150),
    IntField("ViewerHeight", &H::ViewerHeight, 130),
    IntField("ViewerWidth", &H::ViewerWidth, 300),
    BoolField("ViewerState", &H::ViewerState),
    IntField("ViewerWinTop", &H::ViewerWinTop, 1),
    IntField("ViewerWinLeft", &H::ViewerWinLeft, 1),
    IntField("ViewerWinHeight", &H::ViewerWinHeight, 600),
    IntField("ViewerWinWidth", &H::ViewerWinWidth, 800),
    IntField("ViewerWinMonitor", &H::ViewerWinMonitor),
    IntField("ViewerFindWidth", &H::ViewerFindWidth, 300),
    IntField("ImgEditorHeight", &H::ImgEditorHeight, 600),
    IntField("ImgEditorWidth", &H::ImgEditorWidth, 800),
    IntField("ImgEditorState", &H::ImgEditorState),
    BoolField("UsedOnce", &H::UsedOnce),
    StrField("SelCabName", &H::SelCabName),
    StrField("LastExpPath", &H::LastExpPath),
    BoolField("ShowHiddenItems", &H::ShowHiddenItems),
    BoolField("ScanDetails", &H::ScanDetails, true),
    BoolField("MoveCopyRenameChecked", &H::MoveCopyRenameChecked),
    IntField("TipIndex", &H::TipIndex),
    BoolField("AppBarState", &H::AppBarState),
    BoolField("AppBarSmallIcons", &H::AppBarSmallIcons, true),
    IntField("TextViewHeight", &H::TextViewHeight),
    IntField("OutputViewHeight", &H::OutputViewHeight),
    IntField("PagesThumbSize", &H::PagesThumbSize, 150),
    BoolField("InsertBefore", &H::InsertBefore),
    BoolField("SearchType", &H::SearchType),
    BoolField("SearchHitNav", &H::SearchHitNav),
    BoolField("SearchFuzzy", &H::SearchFuzzy, true),
    BoolField("SearchStemming", &H::SearchStemming, true),
    StrField("SearchFileCols", &H::SearchFileCols),
    StrField("SearchSelCabs", &H::SearchSelCabs),
    IntField("FormsHeight", &H::FormsHeight, 600),
    IntField("FormsWidth", &H::FormsWidth, 800),
    IntField("FormsManageHeight", &H::FormsManageHeight, 600),
    IntField("FormsManageWidth", &H::FormsManageWidth, 800),
    IntField("FormsPrintToIndex", &H::FormsPrintToIndex),
    StrField("FormsPrintToDrawerFolder", &H::FormsPrintToDrawerFolder),
    BoolField("LastCombineDeleteDef", &H::LastCombineDeleteDef),
    BoolField("LastCombineDelete", &H::LastCombineDelete),
    BoolField("LastDropDelete", &H::LastDropDelete),
    BoolField("LastDropAppend", &H::LastDropAppend, true),
    IntField("AppPointY", &H::AppPointY),
    IntField("AppPointX", &H::AppPointX),
};

// Read only through ReadOldFields, which passes 0, False or empty itself, so a fallback given here
// would have no effect. A missing HubAppHeight therefore gives 0, not the 700 of the current
// table. Key prefixes do not follow the field names: HubThumbSize fills ThumbSize, while
// ImgThumbSize fills PagesThumbSize. Fields without an entry, such as Monitor, the Split sizes and
// LastDropAppend, keep whatever the record held before the call.
constexpr std::array kOldHUBDataFields{
    IntField("HubWindowState", &H::WindowState),
    IntField("HubAppHeight", &H::AppHeight),
    IntField("HubAppWidth", &H::AppWidth),
    IntField("HubDrawerWidth", &H::DrawerWidth),
    IntField("HubFolderHeight", &H::FolderHeight),
    IntField("HubFolderWidth", &H::FolderWidth),
    IntField("HubExpTreeWidth", &H::ExpTreeWidth),
    BoolField("HubCabInCombo", &H::CabInCombo),
    BoolField("HubFilesBelow", &H::FilesBelow),
    IntField("HubFileViewStyle", &H::FileViewStyle),
    StrField("HubCabFileCols", &H::CabFileCols),
    StrField("HubExpFileCols", &H::ExpFileCols),
    IntField("HubThumbSize", &H::ThumbSize),
    IntField("HubViewerHeight", &H::ViewerHeight),
    IntField("HubViewerWidth", &H::ViewerWidth),
    BoolField("HubViewerState", &H::ViewerState),
    IntField("HubViewerWinTop", &H::ViewerWinTop),
    IntField("HubViewerWinLeft", &H::ViewerWinLeft),
    IntField("HubViewerWinHeight", &H::ViewerWinHeight),
    IntField("HubViewerWinWidth", &H::ViewerWinWidth),
    BoolField("HubUsedOnce", &H::UsedOnce),
    StrField("HubSelCabName", &H::SelCabName),
    BoolField("HubShowHiddenItems", &H::ShowHiddenItems),
    BoolField("ImgScanDetails", &H::ScanDetails),
    BoolField("HubMoveCopyRenameChecked", &H::MoveCopyRenameChecked),
    IntField("HubTipIndex", &H::TipIndex),
    BoolField("HubAppBarState", &H::AppBarState),
    BoolField("HubAppBarSmallIcons", &H::AppBarSmallIcons),
    IntField("ImgOCRViewHeight", &H::TextViewHeight),
    IntField("ImgOutputViewHeight", &H::OutputViewHeight),
    IntField("ImgThumbSize", &H::PagesThumbSize),
    BoolField("ImgInsertBefore", &H::InsertBefore),
    BoolField("FindSearchType", &H::SearchType),
    BoolField("FindHitNav", &H::SearchHitNav),
    BoolField("FindFuzzy", &H::SearchFuzzy),
    BoolField("FindStemming", &H::SearchStemming),
    StrField("FindFileCols", &H::SearchFileCols),
    StrField("FindSelCabs", &H::SearchSelCabs),
    IntField("HubFormsHeight", &H::FormsHeight),
    IntField("HubFormsWidth", &H::FormsWidth),
    IntField("HubFormsManageHeight", &H::FormsManageHeight),
    IntField("HubFormsManageWidth", &H::FormsManageWidth),
    IntField("HubPrintToIndex", &H::FormsPrintToIndex),
    StrField("HubPrintToDrawerFolder", &H::FormsPrintToDrawerFolder),
    IntField("HubAppPointY", &H::AppPointY),
    IntField("HubAppPointX", &H::AppPointX),
};

using S = TSAOData;
// AppTop and AppLeft fall back to -1, so a text without a position can be told from one that
// stores 0. The viewer sizes fall back to 0 here, unlike the 130 and 300 of the main window's
// table. String values may hold an equals sign, since ValueAt cuts at the first one only:
// "Path=C:\a=b" reads as "C:\a=b".
constexpr std::array kSAODataFields{
    IntField("WindowState", &S::WindowState),
    IntField("AppHeight", &S::AppHeight, 425),
    IntField("AppWidth", &S::AppWidth, 700),
    IntField("AppTop", &S::AppTop, -1),
    IntField("AppLeft", &S::AppLeft, -1),
    IntField("DrawerWidth", &S::DrawerWidth, 200),
    IntField("FolderHeight", &S::FolderHeight, 150),
    IntField("FolderWidth", &S::FolderWidth, 200),
    BoolField("CabInCombo", &S::CabInCombo),
    BoolField("FilesBelow", &S::FilesBelow),
    IntField("FileViewStyle", &S::FileViewStyle, 3),
    StrField("CabFileCols", &S::CabFileCols),
    IntField("ViewerHeight", &S::ViewerHeight),
    IntField("ViewerWidth", &S::ViewerWidth),
    BoolField("ViewerState", &S::ViewerState),
    BoolField("NoFilter", &S::NoFilter),
    BoolField("ShowFiles", &S::ShowFiles),
    BoolField("DNSAWelcome", &S::DNSAWelcome),
    StrField("Path", &S::Path),
    StrField("Cabinet", &S::Cabinet),
    StrField("Drawer", &S::Drawer),
};

// The size keys are SaoHeight and SaoWidth, without the "App" of the fields they fill. AppTop,
// AppLeft and ShowFiles have no old key, so reading an old text leaves them as they were.
constexpr std::array kOldSAODataFields{
    IntField("SaoWindowState", &S::WindowState),
    IntField("SaoHeight", &S::AppHeight),
    IntField("SaoWidth", &S::AppWidth),
    IntField("SaoDrawerWidth", &S::DrawerWidth),
    IntField("SaoFolderHeight", &S::FolderHeight),
    IntField("SaoFolderWidth", &S::FolderWidth),
    BoolField("SaoCabInCombo", &S::CabInCombo),
    BoolField("SaoFilesBelow", &S::FilesBelow),
    IntField("SaoFileViewStyle", &S::FileViewStyle),
    StrField("SaoFileCols", &S::CabFileCols),
    IntField("SaoViewerHeight", &S::ViewerHeight),
    IntField("SaoViewerWidth", &S::ViewerWidth),
    BoolField("SaoViewerState", &S::ViewerState),
    BoolField("SaoNoFilter", &S::NoFilter),
    BoolField("SaoDNSAWelcome", &S::DNSAWelcome),
    StrField("SaoPath", &S::Path),
    StrField("SaoCabinet", &S::Cabinet),
    StrField("SaoDrawer", &S::Drawer),
};

using C = TCVTData;
// LimitScan and ScanLimit are read independently: a text with neither gives False and 500, so the
// number is already filled in when the limit is switched on later. ShowNetworkWarning is the one
// flag here that is on when its key is missing.
constexpr std::array kCVTDataFields{
    IntField("WindowState", &C::WindowState),
    IntField("AppHeight", &C::AppHeight, 700),
    IntField("AppWidth", &C::AppWidth, 1030),
    BoolField("ShowNetworkWarning", &C::ShowNetworkWarning, true),
    IntField("AppPointY", &C::AppPointY),
    IntField("AppPointX", &C::AppPointX),
    BoolField("LimitScan", &C::LimitScan),
    IntField("ScanLimit", &C::ScanLimit, 500),
    BoolField("UsedOnce", &C::UsedOnce),
    BoolField("ShowDetails", &C::ShowDetails),
    StrField("SelJobName", &C::SelJobName),
};

// Only these four fields are set from an old text; the other seven of the current table are left
// alone. A missing CvtShowNetworkWarning reads as False, although the current table would give
// True.
constexpr std::array kOldCVTDataFields{
    IntField("CvtWindowState", &C::WindowState),
    IntField("CvtAppHeight", &C::AppHeight),
    IntField("CvtAppWidth", &C::AppWidth),
    BoolField("CvtShowNetworkWarning", &C::ShowNetworkWarning),
};

using P = TPOLData;
// Every entry falls back to False, so a missing key means the function is not denied. A flag added
// here thus reads as False from policy texts stored before it existed, and their other flags are
// unaffected.
constexpr std::array kPOLDataFields{
    BoolField("DenySharedDirEdit", &P::DenySharedDirEdit),
    BoolField("DenySharedSettingsEdit", &P::DenySharedSettingsEdit),
    BoolField("DenyInbox", &P::DenyInbox),
    BoolField("DenyCabinets", &P::DenyCabinets),
    BoolField("DenyDrawersEdit", &P::DenyDrawersEdit),
    BoolField("DenySettings", &P::DenySettings),
    BoolField("DenySettingsEdit", &P::DenySettingsEdit),
    BoolField("DenySAOSettingsEdit", &P::DenySAOSettingsEdit),
    BoolField("DenyScanning", &P::DenyScanning),
    BoolField("DenyFavorites", &P::DenyFavorites),
    BoolField("DenyNamingOptions", &P::DenyNamingOptions),
    BoolField("DenyFolderTemplates", &P::DenyFolderTemplates),
    BoolField("DenySeparators", &P::DenySeparators),
    BoolField("DenyEmail", &P::DenyEmail),
    BoolField("DenyRecycleBin", &P::DenyRecycleBin),
    BoolField("DenyRecycleBinEmpty", &P::DenyRecycleBinEmpty),
    BoolField("DenyExplorerView", &P::DenyExplorerView),
    BoolField("DenyDtSearch", &P::DenyDtSearch),
    BoolField("DenyIndexing", &P::DenyIndexing),
    BoolField("DenyPreview", &P::DenyPreview),
    BoolField("DenyZip", &P::DenyZip),
    BoolField("DenyPDFConversion", &P::DenyPDFConversion),
    BoolField("DenyPDFEncryption", &P::DenyPDFEncryption),
    BoolField("DenyEncryption", &P::DenyEncryption),
    BoolField("DenyShred", &P::DenyShred),
    BoolField("DenyCheckForUpdates", &P::DenyCheckForUpdates),
    BoolField("DenySetupWizard", &P::DenySetupWizard),
    BoolField("DenySupportOptions", &P::DenySupportOptions),
    BoolField("DenyHiddenItemsEdit", &P::DenyHiddenItemsEdit),
    BoolField("DenyAppBar", &P::DenyAppBar),
    BoolField("DenyProcessedFiles", &P::DenyProcessedFiles),
    BoolField("DenyPaperMasterExport", &P::DenyPaperMasterExport),
    BoolField("DenyOpenCopyVersion", &P::DenyOpenCopyVersion),
    BoolField("DenyDisplayWinPath", &P::DenyDisplayWinPath),
    BoolField("DenySAOSwitchToWindows", &P::DenySAOSwitchToWindows),
};

// The old policy named the allowed function; its value is copied as it is.
constexpr std::array kOldPOLDataFields{
    BoolField("SysFilesPathEdit", &P::DenySharedDirEdit),
    BoolField("SharedSettingsEdit", &P::DenySharedSettingsEdit),
    BoolField("CabinetsDlg", &P::DenyCabinets),
    BoolField("DrawersEdit", &P::DenyDrawersEdit),
    BoolField("SettingsDlg", &P::DenySettings),
    BoolField("SAOSettingsEdit", &P::DenySAOSettingsEdit),
    BoolField("QBSettingsEdit", &P::DenySettingsEdit),
    BoolField("ScanIt", &P::DenyScanning),
    BoolField("Favorites", &P::DenyFavorites),
    BoolField("NamingOptions", &P::DenyNamingOptions),
    BoolField("FolderTemplates", &P::DenyFolderTemplates),
    BoolField("RecycleBin", &P::DenyRecycleBin),
    BoolField("RecycleBinEmpty", &P::DenyRecycleBinEmpty),
    BoolField("ExplorerView", &P::DenyExplorerView),
    BoolField("DtSearch", &P::DenyDtSearch),
    BoolField("Indexing", &P::DenyIndexing),
    BoolField("Preview", &P::DenyPreview),
    BoolField("Zip", &P::DenyZip),
    BoolField("PDFConversion", &P::DenyPDFConversion),
    BoolField("PDFEncryption", &P::DenyPDFEncryption),
    BoolField("QBEncryption", &P::DenyEncryption),
    BoolField("Shred", &P::DenyShred),
    BoolField("CheckForUpdates", &P::DenyCheckForUpdates),
    BoolField("HiddenItemsEdit", &P::DenyHiddenItemsEdit),
    BoolField("AppBarEdit", &P::DenyAppBar),
    BoolField("OpenCopyVersion", &P::DenyOpenCopyVersion),
};

using A = TADMData;
// Names are compared whole, so HCDrawerFormat and HCDrawerFormatID cannot take each other's line
// although one begins with the other. The default of 10 for TransInterval covers a missing or
// unreadable value only; a stored "TransInterval=0" stays 0.
constexpr std::array kADMDataFields{
    IntField("WindowState", &A::WindowState),
    IntField("AppHeight", &A::AppHeight, 650),
    IntField("AppWidth", &A::AppWidth, 900),
    StrField("TransComputerName", &A::TransComputerName),
    BoolField("TransComputerOnly", &A::TransComputerOnly),
    IntField("TransInterval", &A::TransInterval, 10),
    BoolField("TransPaused", &A::TransPaused),
    StrField("HCInBox", &A::HCInBox),
    StrField("HCOutBox", &A::HCOutBox),
    IntField("HCCabinetID", &A::HCCabinetID),
    IntField("HCTemplateID", &A::HCTemplateID),
    IntField("HCDrawerFormatID", &A::HCDrawerFormatID),
    StrField("HCDrawerFormat", &A::HCDrawerFormat),
    StrField("RCVendorUserName", &A::RCVendorUserName),
    StrField("RCVendorPassword", &A::RCVendorPassword),
    StrField("RCPracticeUserName", &A::RCPracticeUserName),
    StrField("RCUserNames", &A::RCUserNames),
    StrField("RCBrowserURL", &A::RCBrowserURL),
    StrField("RCTimeStamp", &A::RCTimeStamp),
};

// The old names share nothing with the fields they fill, so this table is the only link between
// them. Without a MessagesInterval line TransInterval becomes 0, not 10.
constexpr std::array kOldADMDataFields{
    StrField("AdminComputerName", &A::TransComputerName),
    BoolField("AdminDoesSharedMessages", &A::TransComputerOnly),
    IntField("MessagesInterval", &A::TransInterval),
};

}  // namespace

// Shared shape of the five records' conversions.
template <class Rec, std::size_t N>
static std::string WriteRecord(TDataUtils& utils, TItemType type, const Rec& record,
                               const std::array<detail::TFieldDef<Rec>, N>& fields) {
  // The buffer is the caller's TDataUtils object itself, so lines left from earlier use would
  // otherwise end up in this record's text.
  utils.Clear();
  // The section line has to come before the key lines for them to stand under it. ReadRecord picks
  // the section by the same item type.
  utils.Add(TDataUtils::GetDefaultSection(type));
  // The record type is spelled out because a template cannot deduce it through the conversion from
  // std::array to std::span.
  detail::WriteFields<Rec>(utils, record, fields);
  return utils.TakeText();
}

// Sets every field the table lists, whatever the record held before: a key that is not in the
// section resets its field to the default instead of keeping the old value.
template <class Rec, std::size_t N>
static void ReadRecord(TDataUtils& utils, TItemType type, std::string_view text, Rec& record,
                       const std::array<detail::TFieldDef<Rec>, N>& fields) {
  // Narrowing to the type's own section matters because the tables share key names. WindowState
  // and AppHeight occur in the main window, SAO, converter and administration tables alike, and
  // LinesOf would take the first such line it met.
  utils.LoadSection(text, type);
  // The key index built here holds views into the buffer, so the buffer must not change until the
  // call returns. The table must be a static constant: FieldKeysOf remembers it by address and
  // size, and a temporary array of equal size at a reused address would be given the keys of the
  // earlier one.
  detail::ReadFields<Rec>(utils, record, fields);
  // Clearing is possible only now, after the string fields have received their own copies of the
  // values.
  utils.Clear();
}

// Takes no item type, because the whole file is searched and not one section. Only the fields in
// the old table are written, so the caller decides what the others hold by preparing the record
// first.
template <class Rec, std::size_t N>
static void ReadOldRecord(TDataUtils& utils, std::string_view text, Rec& record,
                          const std::array<detail::TFieldDef<Rec>, N>& fields) {
  // Old files are plain INI files whose keys do not repeat across sections;
  // header lines hold no "=" and are never matched.
  utils.SetText(text);
  // Should a key repeat after all, its first line wins, ignoring case: "HubTipIndex=3" followed by
  // "hubtipindex=5" gives 3.
  detail::ReadOldFields<Rec>(utils, record, fields);
  // As in ReadRecord, this must follow the reading, since the index looked straight into these
  // lines.
  utils.Clear();
}

// Uses this object as the work buffer, so any lines it held are lost. The same goes for the other
// conversions below.
std::string TDataUtils::HUBDataToText(const THUBData& record) {
  return WriteRecord(*this, itHUBData, record, kHUBDataFields);
}
// A partial text is completed from the table: with "AppWidth=1200" as its only key line, AppWidth
// becomes 1200, AppHeight 700 and SearchFuzzy True.
void TDataUtils::TextToHUBData(std::string_view text, THUBData& record) {
  ReadRecord(*this, itHUBData, text, record, kHUBDataFields);
}
// The same single setting in an old file, "HubAppWidth=1200", gives AppWidth 1200 but AppHeight 0,
// and leaves Monitor as passed in.
void TDataUtils::OldTextToHUBData(std::string_view text, THUBData& record) {
  ReadOldRecord(*this, text, record, kOldHUBDataFields);
}

std::string TDataUtils::SAODataToText(const TSAOData& record) {
  // The item type and table here must stay paired with those in TextToSAOData; with another type
  // the reader would look in a different section and return defaults.
  return WriteRecord(*this, itSAOData, record, kSAODataFields);
}
void TDataUtils::TextToSAOData(std::string_view text, TSAOData& record) {
  ReadRecord(*this, itSAOData, text, record, kSAODataFields);
}
void TDataUtils::OldTextToSAOData(std::string_view text, TSAOData& record) {
  // The old and current tables have the same element type, so the compiler accepts either one
  // here. Passing the current table would search for keys without the Sao prefix and leave the old
  // values unread.
  ReadOldRecord(*this, text, record, kOldSAODataFields);
}

std::string TDataUtils::CVTDataToText(const TCVTData& record) {
  return WriteRecord(*this, itCVTData, record, kCVTDataFields);
}
void TDataUtils::TextToCVTData(std::string_view text, TCVTData& record) {
  ReadRecord(*this, itCVTData, text, record, kCVTDataFields);
}
// Fields such as ScanLimit and SelJobName are not reset, so start from a record that already holds
// usable values for them.
void TDataUtils::OldTextToCVTData(std::string_view text, TCVTData& record) {
  ReadOldRecord(*this, text, record, kOldCVTDataFields);
}

std::string TDataUtils::POLDataToText(const TPOLData& record) {
  return WriteRecord(*this, itPOLData, record, kPOLDataFields);
}
// A value of exactly "0" or "1" is decided in place by ReadBoolAt; any other spelling, and an
// empty value, goes through ReadBool with False as the default.
void TDataUtils::TextToPOLData(std::string_view text, TPOLData& record) {
  ReadRecord(*this, itPOLData, text, record, kPOLDataFields);
}
// Flags with no old key, among them DenyInbox, DenyEmail and DenySeparators, keep the caller's
// values. Two similar keys go to different flags: SettingsDlg sets DenySettings, and
// QBSettingsEdit sets DenySettingsEdit.
void TDataUtils::OldTextToPOLData(std::string_view text, TPOLData& record) {
  ReadOldRecord(*this, text, record, kOldPOLDataFields);
}

std::string TDataUtils::ADMDataToText(const TADMData& record) {
  return WriteRecord(*this, itADMData, record, kADMDataFields);
}
// The window size falls back to 650 by 900 and the identifiers to 0, so a text without this
// section's keys still fills the whole record.
void TDataUtils::TextToADMData(std::string_view text, TADMData& record) {
  ReadRecord(*this, itADMData, text, record, kADMDataFields);
}
// Sets just the computer name, the computer-only flag and the interval; the window, HC and RC
// fields stay as the caller left them.
void TDataUtils::OldTextToADMData(std::string_view text, TADMData& record) {
  ReadOldRecord(*this, text, record, kOldADMDataFields);
}

}  // namespace qb::data
