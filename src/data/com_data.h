#pragma once
// The common settings record: the suite-wide user settings, kept as the
// "[COMData]" section of a settings text followed by a "[DateFormats]" section.
#include <array>
#include <string>
#include <string_view>

namespace qb::data {

// The date formats offered to the user, in this order.
inline constexpr std::array<std::string_view, 27> kDefaultDateFormatList{
    "yyyy-mm-dd",    "yyyy-m-d",     "yy-mm-dd",     "yy-m-d",      "mmm d, yyyy",
    "mmm dd, yyyy",  "mmmm d, yyyy", "mmmm dd, yyyy", "mmmm yyyy",  "mmm yyyy",
    "mm-dd-yyyy",    "m-d-yyyy",     "mm-dd-yy",     "m-d-yy",      "d mmm yyyy",
    "d mmmm yyyy",   "dd mmm yyyy",  "dd mmmm yyyy", "dd-mm-yyyy",  "d-m-yyyy",
    "dd-mm-yy",      "d-m-yy",       "yyyy",         "mm",          "mmm",
    "mmmm",          "dd"};

// The list joined by CR LF, without a line break after the last entry.
const std::string& DefaultDateFormats();

// Members start at the record's defaults except the three folder paths, whose
// defaults depend on the system drive: reading an empty text (as the settings
// store does for every new record) gives every default.
struct TCOMData {
  bool HasData = false;
  bool EnableAllForAdmin = false;
  bool ForceSeparatorsPath = false;
  bool ForceIndexNetworkRootPath = false;
  bool ForceIndexExcludes = false;
  bool ForceStartupMode = false;
  bool ForceRecyclePath = false;
  int StartupLayout = 0;
  int StartupMode = 0;
  bool ManageTabFirst = false;
  int Theme = 0;
  int ButtonSeparators = 0;
  int ButtonScan = 0;
  bool DefaultPDF = false;
  bool DefaultTIF = false;
  bool TipsOff = false;
  bool LargerFont = false;
  int PDFOpenID = 0;
  int ShowCabFiles = 0;
  bool HideItemCount = true;
  bool ConfirmDrop = false;
  bool ConfirmFileIt = false;
  bool AltPDFThumbs = false;
  bool InLineEditing = false;
  bool FileHintsOn = false;
  bool DoubleClickExpand = false;
  int FolderOverlay = 0;
  bool FullFileRefresh = false;
  bool ShellNotifyOff = false;
  bool KernalNotifyOff = false;
  bool MappedNotifyOff = false;
  bool InitContextMenus = false;
  std::string CabRootPath;  // key "CabRootPath " (trailing blank)
  int VersionIncrement = 2;
  bool FillIncrementGaps = false;
  bool UseUnderscore = false;
  std::string FileFilters = "pdf,doc*,xls*,ppt*,wpd";
  std::string RecyclePath = ".";
  bool NoEmailTagLine = false;
  bool UseSendMail = true;
  bool KeepSharedDBCn = false;
  int PDFCompressColor = 0;
  int PDFCompressIndex = 0;
  int PDFCompressMono = 1;
  int PDFCompressJPEG = 75;
  int PDFPageSizeOption = 0;
  int PDFPageSize = 5;
  bool PDFGenericThumbs = false;
  bool TIFForceBW = false;
  bool PDFForceBW = false;
  int ScanTransfer = 0;
  int ScanMode = 2;
  int ScanOmitBlanksThreshold = 10;
  bool ScanLog = false;
  std::string ScanDefaultProfile;
  bool ScanInMemory = false;
  bool ScanUseOld = false;
  bool ScanNoProgress = false;
  bool SkipScanSnapRename = false;
  bool NoScanSnapSelName = false;
  int OCRRemoveBlanksThreshold = 10;
  bool OCRScanSnap = false;
  std::string OCRScanSnapProfile;  // key "OCRScanSnapPRofile"
  bool OCRUseBatchDir = false;
  std::string OCRBatchDir;
  int OCRThreads = 2;
  int SearchEngine = 1;
  int SearchPDFHits = 0;
  int SearchLimit = 500;
  bool IndexAutoDisabled = false;
  int IndexAutoOption = 1;
  int IndexInterval = 3;
  std::string IndexTime;
  bool IndexOutlook = false;
  std::string IndexRootPath;
  std::string IndexNetworkRootPath;
  std::string IndexExcludes;
  int ViewerFormat = 0;
  int ViewerLoc = 1;
  int ViewerPDF = 2;
  int ViewerMain = 0;
  std::string ViewerExcludes;
  bool SaoIgnoreLoc = false;
  bool SaoSyncLoc = false;
  bool SeparatorsKeepPages = false;
  bool SeparatorsUsePath = false;
  std::string SeparatorsPath;
  bool OutlookDisable = false;
  bool OutlookDragDrop = false;
  bool OutlookDrawerPrompt = true;
  bool OutlookIncludePublic = false;
  int ConvertLogExpiry = 7;
  std::string ConvertBackupPath;
  int ConvertThreads = 1;
  int ConvertOCRThreads = 2;
  int ConvertMaxQueue = 1000;
  bool ConvertRunAsService = false;
  std::string DateFormatsText = DefaultDateFormats();  // body of "[DateFormats]"

  bool operator==(const TCOMData&) const = default;
};

}  // namespace qb::data
