#pragma once
// The five settings records besides the common settings. Each is one section
// of a settings text ("[HUBData]", "[SAOData]", ...) with one line per field;
// the conversions are on TDataUtils. Members start at the records' defaults.
#include <string>

namespace qb::data {

// Main application window and view settings.
struct THUBData {
  int WindowState = 0;
  int Monitor = 0;
  int AppHeight = 700;
  int AppWidth = 1030;
  int DrawerWidth = 250;
  int FolderHeight = 150;
  int FolderWidth = 250;
  int ExpTreeWidth = 250;
  int SplitHeight = 0;
  int SplitDrawerWidth = 250;
  int SplitFolderHeight = 150;
  int SplitFolderWidth = 250;
  int SplitExpTreeWidth = 250;
  bool CabInCombo = false;
  bool FilesBelow = false;
  int FileViewStyle = 3;
  std::string CabFileCols;
  std::string ExpFileCols;
  int ThumbSize = 150;
  int ViewerHeight = 130;
  int ViewerWidth = 300;
  bool ViewerState = false;
  int ViewerWinTop = 1;
  int ViewerWinLeft = 1;
  int ViewerWinHeight = 600;
  int ViewerWinWidth = 800;
  int ViewerWinMonitor = 0;
  int ViewerFindWidth = 300;
  int ImgEditorHeight = 600;
  int ImgEditorWidth = 800;
  int ImgEditorState = 0;
  bool UsedOnce = false;  // set by the data layer when it replaces a damaged user database
  std::string SelCabName;
  std::string LastExpPath;
  bool ShowHiddenItems = false;
  bool ScanDetails = true;
  bool MoveCopyRenameChecked = false;
  int TipIndex = 0;
  bool AppBarState = false;
  bool AppBarSmallIcons = true;
  int TextViewHeight = 0;
  int OutputViewHeight = 0;
  int PagesThumbSize = 150;
  bool InsertBefore = false;
  bool SearchType = false;
  bool SearchHitNav = false;
  bool SearchFuzzy = true;
  bool SearchStemming = true;
  std::string SearchFileCols;
  std::string SearchSelCabs;
  int FormsHeight = 600;
  int FormsWidth = 800;
  int FormsManageHeight = 600;
  int FormsManageWidth = 800;
  int FormsPrintToIndex = 0;
  std::string FormsPrintToDrawerFolder;
  bool LastCombineDeleteDef = false;
  bool LastCombineDelete = false;
  bool LastDropDelete = false;
  bool LastDropAppend = true;
  int AppPointY = 0;
  int AppPointX = 0;

  bool operator==(const THUBData&) const = default;
};

// The suite's own open-and-save (SAO) window.
struct TSAOData {
  int WindowState = 0;
  int AppHeight = 425;
  int AppWidth = 700;
  int AppTop = -1;
  int AppLeft = -1;
  int DrawerWidth = 200;
  int FolderHeight = 150;
  int FolderWidth = 200;
  bool CabInCombo = false;
  bool FilesBelow = false;
  int FileViewStyle = 3;
  std::string CabFileCols;
  int ViewerHeight = 0;
  int ViewerWidth = 0;
  bool ViewerState = false;
  bool NoFilter = false;
  bool ShowFiles = false;
  bool DNSAWelcome = false;
  std::string Path;
  std::string Cabinet;
  std::string Drawer;

  bool operator==(const TSAOData&) const = default;
};

// The converter application.
struct TCVTData {
  int WindowState = 0;
  int AppHeight = 700;
  int AppWidth = 1030;
  bool ShowNetworkWarning = true;
  int AppPointY = 0;
  int AppPointX = 0;
  bool LimitScan = false;
  int ScanLimit = 500;
  bool UsedOnce = false;
  bool ShowDetails = false;
  std::string SelJobName;

  bool operator==(const TCVTData&) const = default;
};

// Policy: each flag denies one function to the members of a group.
struct TPOLData {
  bool DenySharedDirEdit = false;
  bool DenySharedSettingsEdit = false;
  bool DenyInbox = false;
  bool DenyCabinets = false;
  bool DenyDrawersEdit = false;
  bool DenySettings = false;
  bool DenySettingsEdit = false;
  bool DenySAOSettingsEdit = false;
  bool DenyScanning = false;
  bool DenyFavorites = false;
  bool DenyNamingOptions = false;
  bool DenyFolderTemplates = false;
  bool DenySeparators = false;
  bool DenyEmail = false;
  bool DenyRecycleBin = false;
  bool DenyRecycleBinEmpty = false;
  bool DenyExplorerView = false;
  bool DenyDtSearch = false;
  bool DenyIndexing = false;
  bool DenyPreview = false;
  bool DenyZip = false;
  bool DenyPDFConversion = false;
  bool DenyPDFEncryption = false;
  bool DenyEncryption = false;
  bool DenyShred = false;
  bool DenyCheckForUpdates = false;
  bool DenySetupWizard = false;
  bool DenySupportOptions = false;
  bool DenyHiddenItemsEdit = false;
  bool DenyAppBar = false;
  bool DenyProcessedFiles = false;
  bool DenyPaperMasterExport = false;
  bool DenyOpenCopyVersion = false;
  bool DenyDisplayWinPath = false;
  bool DenySAOSwitchToWindows = false;

  bool operator==(const TPOLData&) const = default;
};

// Administration settings, shared by every computer of an installation.
struct TADMData {
  int WindowState = 0;
  int AppHeight = 650;
  int AppWidth = 900;
  std::string TransComputerName;
  bool TransComputerOnly = false;
  int TransInterval = 10;
  bool TransPaused = false;
  std::string HCInBox;  // message folder of the XLink integration
  std::string HCOutBox;
  int HCCabinetID = 0;       // shared cabinet of the integration
  int HCTemplateID = 0;      // shared folder template of the integration
  int HCDrawerFormatID = 0;  // drawer format number of the integration
  std::string HCDrawerFormat;
  std::string RCVendorUserName;
  std::string RCVendorPassword;
  std::string RCPracticeUserName;
  std::string RCUserNames;
  std::string RCBrowserURL;
  std::string RCTimeStamp;

  bool operator==(const TADMData&) const = default;
};

}  // namespace qb::data
