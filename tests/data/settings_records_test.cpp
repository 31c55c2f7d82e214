// The five settings records besides the common settings, the by-kind
// dispatch and the process-wide conversion object.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/data_utils.h"
#include "data/settings_records.h"
#include "platform/host.h"
#include "record_text_test_util.h"

namespace qb::data {
namespace {

using test::DefaultLines;
using test::DistinctValue;
using test::JoinCrLf;
using test::KeyLines;
using test::KeyRow;
using test::MemberRow;
using test::SplitCrLf;

const std::vector<KeyRow> kHUBKeys = {
    {"WindowState", 'I', "0"},        {"Monitor", 'I', "0"},
    {"AppHeight", 'I', "700"},        {"AppWidth", 'I', "1030"},
    {"DrawerWidth", 'I', "250"},      {"FolderHeight", 'I', "150"},
    {"FolderWidth", 'I', "250"},      {"ExpTreeWidth", 'I', "250"},
    {"SplitHeight", 'I', "0"},        {"SplitDrawerWidth", 'I', "250"},
    {"SplitFolderHeight", 'I', "150"}, {"SplitFolderWidth", 'I', "250"},
    {"SplitExpTreeWidth", 'I', "250"}, {"CabInCombo", 'B', "0"},
    {"FilesBelow", 'B', "0"},         {"FileViewStyle", 'I', "3"},
    {"CabFileCols", 'S', ""},         {"ExpFileCols", 'S', ""},
    {"ThumbSize", 'I', "150"},        {"ViewerHeight", 'I', "130"},
    {"ViewerWidth", 'I', "300"},      {"ViewerState", 'B', "0"},
    {"ViewerWinTop", 'I', "1"},       {"ViewerWinLeft", 'I', "1"},
    {"ViewerWinHeight", 'I', "600"},  {"ViewerWinWidth", 'I', "800"},
    {"ViewerWinMonitor", 'I', "0"},   {"ViewerFindWidth", 'I', "300"},
    {"ImgEditorHeight", 'I', "600"},  {"ImgEditorWidth", 'I', "800"},
    // right-hand column
    {"ImgEditorState", 'I', "0"},     {"UsedOnce", 'B', "0"},
    {"SelCabName", 'S', ""},          {"LastExpPath", 'S', ""},
    {"ShowHiddenItems", 'B', "0"},    {"ScanDetails", 'B', "1"},
    {"MoveCopyRenameChecked", 'B', "0"}, {"TipIndex", 'I', "0"},
    {"AppBarState", 'B', "0"},        {"AppBarSmallIcons", 'B', "1"},
    {"TextViewHeight", 'I', "0"},     {"OutputViewHeight", 'I', "0"},
    {"PagesThumbSize", 'I', "150"},   {"InsertBefore", 'B', "0"},
    {"SearchType", 'B', "0"},         {"SearchHitNav", 'B', "0"},
    {"SearchFuzzy", 'B', "1"},        {"SearchStemming", 'B', "1"},
    {"SearchFileCols", 'S', ""},      {"SearchSelCabs", 'S', ""},
    {"FormsHeight", 'I', "600"},      {"FormsWidth", 'I', "800"},
    {"FormsManageHeight", 'I', "600"}, {"FormsManageWidth", 'I', "800"},
    {"FormsPrintToIndex", 'I', "0"},  {"FormsPrintToDrawerFolder", 'S', ""},
    {"LastCombineDeleteDef", 'B', "0"}, {"LastCombineDelete", 'B', "0"},
    {"LastDropDelete", 'B', "0"},     {"LastDropAppend", 'B', "1"},
    {"AppPointY", 'I', "0"},          {"AppPointX", 'I', "0"},
};

const std::vector<KeyRow> kSAOKeys = {
    {"WindowState", 'I', "0"},  {"AppHeight", 'I', "425"},  {"AppWidth", 'I', "700"},
    {"AppTop", 'I', "-1"},      {"AppLeft", 'I', "-1"},     {"DrawerWidth", 'I', "200"},
    {"FolderHeight", 'I', "150"}, {"FolderWidth", 'I', "200"}, {"CabInCombo", 'B', "0"},
    {"FilesBelow", 'B', "0"},   {"FileViewStyle", 'I', "3"}, {"CabFileCols", 'S', ""},
    {"ViewerHeight", 'I', "0"}, {"ViewerWidth", 'I', "0"},  {"ViewerState", 'B', "0"},
    {"NoFilter", 'B', "0"},     {"ShowFiles", 'B', "0"},    {"DNSAWelcome", 'B', "0"},
    {"Path", 'S', ""},          {"Cabinet", 'S', ""},       {"Drawer", 'S', ""},
};

const std::vector<KeyRow> kCVTKeys = {
    {"WindowState", 'I', "0"},       {"AppHeight", 'I', "700"}, {"AppWidth", 'I', "1030"},
    {"ShowNetworkWarning", 'B', "1"}, {"AppPointY", 'I', "0"},   {"AppPointX", 'I', "0"},
    {"LimitScan", 'B', "0"},         {"ScanLimit", 'I', "500"}, {"UsedOnce", 'B', "0"},
    {"ShowDetails", 'B', "0"},       {"SelJobName", 'S', ""},
};

std::vector<KeyRow> POLKeys() {
  std::vector<KeyRow> rows;
  for (const char* name :
       {"DenySharedDirEdit", "DenySharedSettingsEdit", "DenyInbox", "DenyCabinets",
        "DenyDrawersEdit", "DenySettings", "DenySettingsEdit", "DenySAOSettingsEdit",
        "DenyScanning", "DenyFavorites", "DenyNamingOptions", "DenyFolderTemplates",
        "DenySeparators", "DenyEmail", "DenyRecycleBin", "DenyRecycleBinEmpty",
        "DenyExplorerView", "DenyDtSearch", "DenyIndexing", "DenyPreview", "DenyZip",
        "DenyPDFConversion", "DenyPDFEncryption", "DenyEncryption", "DenyShred",
        "DenyCheckForUpdates", "DenySetupWizard", "DenySupportOptions", "DenyHiddenItemsEdit",
        "DenyAppBar", "DenyProcessedFiles", "DenyPaperMasterExport", "DenyOpenCopyVersion",
        "DenyDisplayWinPath", "DenySAOSwitchToWindows"})
    rows.push_back({name, 'B', "0"});
  return rows;
}
const std::vector<KeyRow> kPOLKeys = POLKeys();

const std::vector<KeyRow> kADMKeys = {
    {"WindowState", 'I', "0"},       {"AppHeight", 'I', "650"},       {"AppWidth", 'I', "900"},
    {"TransComputerName", 'S', ""},  {"TransComputerOnly", 'B', "0"}, {"TransInterval", 'I', "10"},
    {"TransPaused", 'B', "0"},       {"HCInBox", 'S', ""},            {"HCOutBox", 'S', ""},
    {"HCCabinetID", 'I', "0"},       {"HCTemplateID", 'I', "0"},      {"HCDrawerFormatID", 'I', "0"},
    {"HCDrawerFormat", 'S', ""},     {"RCVendorUserName", 'S', ""},   {"RCVendorPassword", 'S', ""},
    {"RCPracticeUserName", 'S', ""}, {"RCUserNames", 'S', ""},        {"RCBrowserURL", 'S', ""},
    {"RCTimeStamp", 'S', ""},
};

const std::vector<MemberRow<THUBData>> kHUBMembers = {
    QB_MEMBER(THUBData, WindowState),
    QB_MEMBER(THUBData, Monitor),
    QB_MEMBER(THUBData, AppHeight),
    QB_MEMBER(THUBData, AppWidth),
    QB_MEMBER(THUBData, DrawerWidth),
    QB_MEMBER(THUBData, FolderHeight),
    QB_MEMBER(THUBData, FolderWidth),
    QB_MEMBER(THUBData, ExpTreeWidth),
    QB_MEMBER(THUBData, SplitHeight),
    QB_MEMBER(THUBData, SplitDrawerWidth),
    QB_MEMBER(THUBData, SplitFolderHeight),
    QB_MEMBER(THUBData, SplitFolderWidth),
    QB_MEMBER(THUBData, SplitExpTreeWidth),
    QB_MEMBER(THUBData, CabInCombo),
    QB_MEMBER(THUBData, FilesBelow),
    QB_MEMBER(THUBData, FileViewStyle),
    QB_MEMBER(THUBData, CabFileCols),
    QB_MEMBER(THUBData, ExpFileCols),
    QB_MEMBER(THUBData, ThumbSize),
    QB_MEMBER(THUBData, ViewerHeight),
    QB_MEMBER(THUBData, ViewerWidth),
    QB_MEMBER(THUBData, ViewerState),
    QB_MEMBER(THUBData, ViewerWinTop),
    QB_MEMBER(THUBData, ViewerWinLeft),
    QB_MEMBER(THUBData, ViewerWinHeight),
    QB_MEMBER(THUBData, ViewerWinWidth),
    QB_MEMBER(THUBData, ViewerWinMonitor),
    QB_MEMBER(THUBData, ViewerFindWidth),
    QB_MEMBER(THUBData, ImgEditorHeight),
    QB_MEMBER(THUBData, ImgEditorWidth),
    QB_MEMBER(THUBData, ImgEditorState),
    QB_MEMBER(THUBData, UsedOnce),
    QB_MEMBER(THUBData, SelCabName),
    QB_MEMBER(THUBData, LastExpPath),
    QB_MEMBER(THUBData, ShowHiddenItems),
    QB_MEMBER(THUBData, ScanDetails),
    QB_MEMBER(THUBData, MoveCopyRenameChecked),
    QB_MEMBER(THUBData, TipIndex),
    QB_MEMBER(THUBData, AppBarState),
    QB_MEMBER(THUBData, AppBarSmallIcons),
    QB_MEMBER(THUBData, TextViewHeight),
    QB_MEMBER(THUBData, OutputViewHeight),
    QB_MEMBER(THUBData, PagesThumbSize),
    QB_MEMBER(THUBData, InsertBefore),
    QB_MEMBER(THUBData, SearchType),
    QB_MEMBER(THUBData, SearchHitNav),
    QB_MEMBER(THUBData, SearchFuzzy),
    QB_MEMBER(THUBData, SearchStemming),
    QB_MEMBER(THUBData, SearchFileCols),
    QB_MEMBER(THUBData, SearchSelCabs),
    QB_MEMBER(THUBData, FormsHeight),
    QB_MEMBER(THUBData, FormsWidth),
    QB_MEMBER(THUBData, FormsManageHeight),
    QB_MEMBER(THUBData, FormsManageWidth),
    QB_MEMBER(THUBData, FormsPrintToIndex),
    QB_MEMBER(THUBData, FormsPrintToDrawerFolder),
    QB_MEMBER(THUBData, LastCombineDeleteDef),
    QB_MEMBER(THUBData, LastCombineDelete),
    QB_MEMBER(THUBData, LastDropDelete),
    QB_MEMBER(THUBData, LastDropAppend),
    QB_MEMBER(THUBData, AppPointY),
    QB_MEMBER(THUBData, AppPointX),
};

const std::vector<MemberRow<TSAOData>> kSAOMembers = {
    QB_MEMBER(TSAOData, WindowState),
    QB_MEMBER(TSAOData, AppHeight),
    QB_MEMBER(TSAOData, AppWidth),
    QB_MEMBER(TSAOData, AppTop),
    QB_MEMBER(TSAOData, AppLeft),
    QB_MEMBER(TSAOData, DrawerWidth),
    QB_MEMBER(TSAOData, FolderHeight),
    QB_MEMBER(TSAOData, FolderWidth),
    QB_MEMBER(TSAOData, CabInCombo),
    QB_MEMBER(TSAOData, FilesBelow),
    QB_MEMBER(TSAOData, FileViewStyle),
    QB_MEMBER(TSAOData, CabFileCols),
    QB_MEMBER(TSAOData, ViewerHeight),
    QB_MEMBER(TSAOData, ViewerWidth),
    QB_MEMBER(TSAOData, ViewerState),
    QB_MEMBER(TSAOData, NoFilter),
    QB_MEMBER(TSAOData, ShowFiles),
    QB_MEMBER(TSAOData, DNSAWelcome),
    QB_MEMBER(TSAOData, Path),
    QB_MEMBER(TSAOData, Cabinet),
    QB_MEMBER(TSAOData, Drawer),
};

const std::vector<MemberRow<TCVTData>> kCVTMembers = {
    QB_MEMBER(TCVTData, WindowState),
    QB_MEMBER(TCVTData, AppHeight),
    QB_MEMBER(TCVTData, AppWidth),
    QB_MEMBER(TCVTData, ShowNetworkWarning),
    QB_MEMBER(TCVTData, AppPointY),
    QB_MEMBER(TCVTData, AppPointX),
    QB_MEMBER(TCVTData, LimitScan),
    QB_MEMBER(TCVTData, ScanLimit),
    QB_MEMBER(TCVTData, UsedOnce),
    QB_MEMBER(TCVTData, ShowDetails),
    QB_MEMBER(TCVTData, SelJobName),
};

const std::vector<MemberRow<TADMData>> kADMMembers = {
    QB_MEMBER(TADMData, WindowState),
    QB_MEMBER(TADMData, AppHeight),
    QB_MEMBER(TADMData, AppWidth),
    QB_MEMBER(TADMData, TransComputerName),
    QB_MEMBER(TADMData, TransComputerOnly),
    QB_MEMBER(TADMData, TransInterval),
    QB_MEMBER(TADMData, TransPaused),
    QB_MEMBER(TADMData, HCInBox),
    QB_MEMBER(TADMData, HCOutBox),
    QB_MEMBER(TADMData, HCCabinetID),
    QB_MEMBER(TADMData, HCTemplateID),
    QB_MEMBER(TADMData, HCDrawerFormatID),
    QB_MEMBER(TADMData, HCDrawerFormat),
    QB_MEMBER(TADMData, RCVendorUserName),
    QB_MEMBER(TADMData, RCVendorPassword),
    QB_MEMBER(TADMData, RCPracticeUserName),
    QB_MEMBER(TADMData, RCUserNames),
    QB_MEMBER(TADMData, RCBrowserURL),
    QB_MEMBER(TADMData, RCTimeStamp),
};

const std::vector<MemberRow<TPOLData>> kPOLMembers = {
    QB_MEMBER(TPOLData, DenySharedDirEdit),
    QB_MEMBER(TPOLData, DenySharedSettingsEdit),
    QB_MEMBER(TPOLData, DenyInbox),
    QB_MEMBER(TPOLData, DenyCabinets),
    QB_MEMBER(TPOLData, DenyDrawersEdit),
    QB_MEMBER(TPOLData, DenySettings),
    QB_MEMBER(TPOLData, DenySettingsEdit),
    QB_MEMBER(TPOLData, DenySAOSettingsEdit),
    QB_MEMBER(TPOLData, DenyScanning),
    QB_MEMBER(TPOLData, DenyFavorites),
    QB_MEMBER(TPOLData, DenyNamingOptions),
    QB_MEMBER(TPOLData, DenyFolderTemplates),
    QB_MEMBER(TPOLData, DenySeparators),
    QB_MEMBER(TPOLData, DenyEmail),
    QB_MEMBER(TPOLData, DenyRecycleBin),
    QB_MEMBER(TPOLData, DenyRecycleBinEmpty),
    QB_MEMBER(TPOLData, DenyExplorerView),
    QB_MEMBER(TPOLData, DenyDtSearch),
    QB_MEMBER(TPOLData, DenyIndexing),
    QB_MEMBER(TPOLData, DenyPreview),
    QB_MEMBER(TPOLData, DenyZip),
    QB_MEMBER(TPOLData, DenyPDFConversion),
    QB_MEMBER(TPOLData, DenyPDFEncryption),
    QB_MEMBER(TPOLData, DenyEncryption),
    QB_MEMBER(TPOLData, DenyShred),
    QB_MEMBER(TPOLData, DenyCheckForUpdates),
    QB_MEMBER(TPOLData, DenySetupWizard),
    QB_MEMBER(TPOLData, DenySupportOptions),
    QB_MEMBER(TPOLData, DenyHiddenItemsEdit),
    QB_MEMBER(TPOLData, DenyAppBar),
    QB_MEMBER(TPOLData, DenyProcessedFiles),
    QB_MEMBER(TPOLData, DenyPaperMasterExport),
    QB_MEMBER(TPOLData, DenyOpenCopyVersion),
    QB_MEMBER(TPOLData, DenyDisplayWinPath),
    QB_MEMBER(TPOLData, DenySAOSwitchToWindows),
};

using OldKeys = std::vector<std::pair<std::string, std::string>>;  // old key, current key

const OldKeys kOldHUB = {
    {"HubWindowState", "WindowState"}, {"HubAppHeight", "AppHeight"},
    {"HubAppWidth", "AppWidth"}, {"HubDrawerWidth", "DrawerWidth"},
    {"HubFolderHeight", "FolderHeight"}, {"HubFolderWidth", "FolderWidth"},
    {"HubExpTreeWidth", "ExpTreeWidth"}, {"HubCabInCombo", "CabInCombo"},
    {"HubFilesBelow", "FilesBelow"}, {"HubFileViewStyle", "FileViewStyle"},
    {"HubCabFileCols", "CabFileCols"}, {"HubExpFileCols", "ExpFileCols"},
    {"HubThumbSize", "ThumbSize"}, {"HubViewerHeight", "ViewerHeight"},
    {"HubViewerWidth", "ViewerWidth"}, {"HubViewerState", "ViewerState"},
    {"HubViewerWinTop", "ViewerWinTop"}, {"HubViewerWinLeft", "ViewerWinLeft"},
    {"HubViewerWinHeight", "ViewerWinHeight"}, {"HubViewerWinWidth", "ViewerWinWidth"},
    {"HubUsedOnce", "UsedOnce"}, {"HubSelCabName", "SelCabName"},
    {"HubShowHiddenItems", "ShowHiddenItems"}, {"ImgScanDetails", "ScanDetails"},
    {"HubMoveCopyRenameChecked", "MoveCopyRenameChecked"}, {"HubTipIndex", "TipIndex"},
    {"HubAppBarState", "AppBarState"}, {"HubAppBarSmallIcons", "AppBarSmallIcons"},
    {"ImgOCRViewHeight", "TextViewHeight"}, {"ImgOutputViewHeight", "OutputViewHeight"},
    {"ImgThumbSize", "PagesThumbSize"}, {"ImgInsertBefore", "InsertBefore"},
    {"FindSearchType", "SearchType"}, {"FindHitNav", "SearchHitNav"},
    {"FindFuzzy", "SearchFuzzy"}, {"FindStemming", "SearchStemming"},
    {"FindFileCols", "SearchFileCols"}, {"FindSelCabs", "SearchSelCabs"},
    {"HubFormsHeight", "FormsHeight"}, {"HubFormsWidth", "FormsWidth"},
    {"HubFormsManageHeight", "FormsManageHeight"}, {"HubFormsManageWidth", "FormsManageWidth"},
    {"HubPrintToIndex", "FormsPrintToIndex"}, {"HubPrintToDrawerFolder", "FormsPrintToDrawerFolder"},
    {"HubAppPointY", "AppPointY"}, {"HubAppPointX", "AppPointX"},
};

const OldKeys kOldSAO = {
    {"SaoWindowState", "WindowState"}, {"SaoHeight", "AppHeight"}, {"SaoWidth", "AppWidth"},
    {"SaoDrawerWidth", "DrawerWidth"}, {"SaoFolderHeight", "FolderHeight"},
    {"SaoFolderWidth", "FolderWidth"}, {"SaoCabInCombo", "CabInCombo"},
    {"SaoFilesBelow", "FilesBelow"}, {"SaoFileViewStyle", "FileViewStyle"},
    {"SaoFileCols", "CabFileCols"}, {"SaoViewerHeight", "ViewerHeight"},
    {"SaoViewerWidth", "ViewerWidth"}, {"SaoViewerState", "ViewerState"},
    {"SaoNoFilter", "NoFilter"}, {"SaoDNSAWelcome", "DNSAWelcome"}, {"SaoPath", "Path"},
    {"SaoCabinet", "Cabinet"}, {"SaoDrawer", "Drawer"},
};

const OldKeys kOldCVT = {
    {"CvtWindowState", "WindowState"}, {"CvtAppHeight", "AppHeight"},
    {"CvtAppWidth", "AppWidth"}, {"CvtShowNetworkWarning", "ShowNetworkWarning"},
};

const OldKeys kOldPOL = {
    {"SysFilesPathEdit", "DenySharedDirEdit"}, {"SharedSettingsEdit", "DenySharedSettingsEdit"},
    {"CabinetsDlg", "DenyCabinets"}, {"DrawersEdit", "DenyDrawersEdit"},
    {"SettingsDlg", "DenySettings"}, {"SAOSettingsEdit", "DenySAOSettingsEdit"},
    {"QBSettingsEdit", "DenySettingsEdit"}, {"ScanIt", "DenyScanning"},
    {"Favorites", "DenyFavorites"}, {"NamingOptions", "DenyNamingOptions"},
    {"FolderTemplates", "DenyFolderTemplates"}, {"RecycleBin", "DenyRecycleBin"},
    {"RecycleBinEmpty", "DenyRecycleBinEmpty"}, {"ExplorerView", "DenyExplorerView"},
    {"DtSearch", "DenyDtSearch"}, {"Indexing", "DenyIndexing"}, {"Preview", "DenyPreview"},
    {"Zip", "DenyZip"}, {"PDFConversion", "DenyPDFConversion"},
    {"PDFEncryption", "DenyPDFEncryption"}, {"QBEncryption", "DenyEncryption"},
    {"Shred", "DenyShred"}, {"CheckForUpdates", "DenyCheckForUpdates"},
    {"HiddenItemsEdit", "DenyHiddenItemsEdit"}, {"AppBarEdit", "DenyAppBar"},
    {"OpenCopyVersion", "DenyOpenCopyVersion"},
};

const OldKeys kOldADM = {
    {"AdminComputerName", "TransComputerName"},
    {"AdminDoesSharedMessages", "TransComputerOnly"},
    {"MessagesInterval", "TransInterval"},
};

// One record kind under test, reached through type-erased conversions.
struct RecordKind {
  const char* name;
  TItemType type;
  const std::vector<KeyRow>* keys;
  const OldKeys* oldKeys;
  // Reads the text into a record that starts far from the defaults, writes it back.
  std::function<std::string(const std::string&)> readWrite;
  // Reads an old text into a record at its defaults, writes it in the current form.
  std::function<std::string(const std::string&)> oldReadWrite;
  // Reading an empty text equals the record's default construction.
  std::function<bool()> emptyTextIsDefault;
};

template <class R>
RecordKind MakeKind(const char* name, TItemType type, const std::vector<KeyRow>* keys,
                    const OldKeys* oldKeys, void (TDataUtils::*reader)(std::string_view, R&),
                    std::string (TDataUtils::*writer)(const R&),
                    void (TDataUtils::*oldReader)(std::string_view, R&)) {
  RecordKind kind{name, type, keys, oldKeys, {}, {}, {}};
  const std::string header = "[" + std::string(name) + "]\r\n";
  kind.readWrite = [=](const std::string& text) {
    R record;
    (DataUtils().*reader)(header + JoinCrLf(KeyLines(*keys, 5)), record);
    (DataUtils().*reader)(text, record);
    return (DataUtils().*writer)(record);
  };
  kind.oldReadWrite = [=](const std::string& text) {
    R record;
    (DataUtils().*oldReader)(text, record);
    return (DataUtils().*writer)(record);
  };
  kind.emptyTextIsDefault = [=] {
    R record;
    (DataUtils().*reader)(header + JoinCrLf(KeyLines(*keys, 1)), record);
    (DataUtils().*reader)("", record);
    return record == R{};
  };
  return kind;
}

std::vector<RecordKind> Kinds() {
  return {
      MakeKind<THUBData>("HUBData", itHUBData, &kHUBKeys, &kOldHUB, &TDataUtils::TextToHUBData,
                         &TDataUtils::HUBDataToText, &TDataUtils::OldTextToHUBData),
      MakeKind<TSAOData>("SAOData", itSAOData, &kSAOKeys, &kOldSAO, &TDataUtils::TextToSAOData,
                         &TDataUtils::SAODataToText, &TDataUtils::OldTextToSAOData),
      MakeKind<TCVTData>("CVTData", itCVTData, &kCVTKeys, &kOldCVT, &TDataUtils::TextToCVTData,
                         &TDataUtils::CVTDataToText, &TDataUtils::OldTextToCVTData),
      MakeKind<TPOLData>("POLData", itPOLData, &kPOLKeys, &kOldPOL, &TDataUtils::TextToPOLData,
                         &TDataUtils::POLDataToText, &TDataUtils::OldTextToPOLData),
      MakeKind<TADMData>("ADMData", itADMData, &kADMKeys, &kOldADM, &TDataUtils::TextToADMData,
                         &TDataUtils::ADMDataToText, &TDataUtils::OldTextToADMData),
  };
}

std::string Section(const RecordKind& kind, const std::vector<std::string>& lines) {
  return JoinCrLf(lines).insert(0, "[" + std::string(kind.name) + "]\r\n");
}

std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> values;
  for (const auto& line : SplitCrLf(text)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) values.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  return values;
}

const KeyRow& FindKey(const std::vector<KeyRow>& rows, const std::string& key, std::size_t* index) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].key == key) {
      *index = i;
      return rows[i];
    }
  ADD_FAILURE() << "no key " << key;
  *index = 0;
  return rows.front();
}

class SettingsRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDataUtils(); }
  void TearDown() override { ResetDataUtils(); }
};

TEST_F(SettingsRecordsTest, EmptyTextGivesEveryDefaultInWriterOrder) {
  for (const auto& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(kind.readWrite(""), Section(kind, DefaultLines(*kind.keys)));
    EXPECT_TRUE(kind.emptyTextIsDefault());
    EXPECT_TRUE(DataUtils().Empty());
  }
}

TEST_F(SettingsRecordsTest, EveryKeyRoundTripsToItsOwnField) {
  for (const auto& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    for (int pass = 0; pass < 6; ++pass) {
      const std::string text = Section(kind, KeyLines(*kind.keys, pass));
      EXPECT_EQ(kind.readWrite(text), text) << "pass " << pass;
    }
  }
}

TEST_F(SettingsRecordsTest, MembersCarryTheirKeys) {
  auto frame = [](const char* name) {
    return [name](const std::vector<std::string>& lines) {
      return "[" + std::string(name) + "]\r\n" + JoinCrLf(lines);
    };
  };
  auto& u = DataUtils();
  {
    SCOPED_TRACE("HUBData");
    test::ExpectMembersCarryTheirKeys(
        kHUBMembers, kHUBKeys, [&](const THUBData& r) { return u.HUBDataToText(r); },
        [&](const std::string& t, THUBData& r) { u.TextToHUBData(t, r); }, frame("HUBData"));
  }
  {
    SCOPED_TRACE("SAOData");
    test::ExpectMembersCarryTheirKeys(
        kSAOMembers, kSAOKeys, [&](const TSAOData& r) { return u.SAODataToText(r); },
        [&](const std::string& t, TSAOData& r) { u.TextToSAOData(t, r); }, frame("SAOData"));
  }
  {
    SCOPED_TRACE("CVTData");
    test::ExpectMembersCarryTheirKeys(
        kCVTMembers, kCVTKeys, [&](const TCVTData& r) { return u.CVTDataToText(r); },
        [&](const std::string& t, TCVTData& r) { u.TextToCVTData(t, r); }, frame("CVTData"));
  }
  {
    SCOPED_TRACE("POLData");
    test::ExpectMembersCarryTheirKeys(
        kPOLMembers, kPOLKeys, [&](const TPOLData& r) { return u.POLDataToText(r); },
        [&](const std::string& t, TPOLData& r) { u.TextToPOLData(t, r); }, frame("POLData"));
  }
  {
    SCOPED_TRACE("ADMData");
    test::ExpectMembersCarryTheirKeys(
        kADMMembers, kADMKeys, [&](const TADMData& r) { return u.ADMDataToText(r); },
        [&](const std::string& t, TADMData& r) { u.TextToADMData(t, r); }, frame("ADMData"));
  }
}

TEST_F(SettingsRecordsTest, KeysIgnoreCaseHeadersDoNot) {
  for (const auto& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    auto lines = KeyLines(*kind.keys, 2);
    auto upper = lines;
    for (auto& line : upper)
      for (std::size_t i = 0; i < line.find('='); ++i) line[i] = static_cast<char>(std::toupper(line[i]));
    EXPECT_EQ(kind.readWrite(Section(kind, upper)), Section(kind, lines));

    std::string lowerHeader = "[" + std::string(kind.name) + "]";
    for (auto& c : lowerHeader) c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(kind.readWrite(lowerHeader + "\r\n" + JoinCrLf(lines)),
              Section(kind, DefaultLines(*kind.keys)));
  }
}

TEST_F(SettingsRecordsTest, OnlyTheRecordsOwnSectionIsRead) {
  for (const auto& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    const auto lines = KeyLines(*kind.keys, 1);
    const std::string text = "[Other]\r\n" + JoinCrLf(KeyLines(*kind.keys, 3)) + Section(kind, lines) +
                             "[Next]\r\n" + JoinCrLf(KeyLines(*kind.keys, 4));
    EXPECT_EQ(kind.readWrite(text), Section(kind, lines));
  }
}

TEST_F(SettingsRecordsTest, UnreadableValuesGiveTheDefault) {
  for (const auto& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    std::vector<std::string> bad;
    for (const auto& row : *kind.keys) bad.push_back(row.key + "=" + (row.type == 'S' ? "" : "x1"));
    EXPECT_EQ(kind.readWrite(Section(kind, bad)), Section(kind, DefaultLines(*kind.keys)));
  }
}

TEST_F(SettingsRecordsTest, NamedDefaults) {
  TSAOData sao{};
  sao.AppTop = 5;
  DataUtils().TextToSAOData("", sao);
  EXPECT_EQ(sao.AppTop, -1);
  EXPECT_EQ(sao.AppLeft, -1);
  EXPECT_EQ(sao.AppHeight, 425);
  EXPECT_EQ(sao.AppWidth, 700);

  TPOLData pol;
  pol.DenyScanning = pol.DenyEmail = pol.DenySAOSwitchToWindows = true;
  DataUtils().TextToPOLData("", pol);
  EXPECT_EQ(pol, TPOLData{});
  EXPECT_FALSE(pol.DenyScanning);

  TADMData adm;
  const std::string text = DataUtils().ADMDataToText(adm);
  EXPECT_NE(text.find("\r\nTransInterval=10\r\n"), std::string::npos);
  TADMData back;
  back.TransInterval = 1;
  DataUtils().TextToADMData(text, back);
  EXPECT_EQ(back, adm);
}

TEST_F(SettingsRecordsTest, WritersStartFromAnEmptyBuffer) {
  DataUtils().Add("Junk=1");
  EXPECT_EQ(DataUtils().CVTDataToText(TCVTData{}).find("Junk"), std::string::npos);
  DataUtils().Add("Junk=1");
  TCOMData com;
  EXPECT_EQ(DataUtils().COMDataToText(com).find("Junk"), std::string::npos);
  EXPECT_TRUE(DataUtils().Empty());
}

TEST_F(SettingsRecordsTest, WritersLeaveTheRecordAlone) {
  THUBData hub;
  hub.UsedOnce = true;
  const THUBData before = hub;
  DataUtils().HUBDataToText(hub);
  EXPECT_EQ(hub, before);
}

// --- older settings files ---------------------------------------------------

TEST_F(SettingsRecordsTest, OldKeysGoToTheirFields) {
  for (const auto& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    for (int pass = 0; pass < 5; ++pass) {
      // An old INI file: sections whose headers are ignored, keys unique.
      std::string old = "[Settings]\r\n";
      std::map<std::string, std::string> expected;
      for (std::size_t i = 0; i < kind.oldKeys->size(); ++i) {
        const auto& [oldKey, key] = (*kind.oldKeys)[i];
        std::size_t index = 0;
        const KeyRow& row = FindKey(*kind.keys, key, &index);
        std::string value = DistinctValue(row, i, pass);
        if (i == kind.oldKeys->size() / 2) old += "[More]\r\n";
        old += oldKey + "=" + value + "\r\n";
        expected[key] = value;
      }
      auto written = KeyValues(kind.oldReadWrite(old));
      for (const auto& [key, value] : expected) EXPECT_EQ(written[key], value) << key;
    }
  }
}

TEST_F(SettingsRecordsTest, MissingOldKeysGiveZeroFalseOrEmptyOthersKeepTheirValue) {
  for (const auto& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    auto written = KeyValues(kind.oldReadWrite("[Settings]\r\nUnrelated=5\r\n"));
    for (const auto& row : *kind.keys) {
      bool listed = false;
      for (const auto& old : *kind.oldKeys) listed = listed || old.second == row.key;
      const std::string zero = row.type == 'S' ? "" : "0";
      EXPECT_EQ(written[row.key], listed ? zero : row.def) << row.key;
    }
    EXPECT_TRUE(DataUtils().Empty());
  }
}

TEST_F(SettingsRecordsTest, OldTextEdgeCases) {
  THUBData hub;
  DataUtils().OldTextToHUBData("[Hub]\r\nHubAppWidth=900\r\n", hub);
  EXPECT_EQ(hub.AppHeight, 0);
  EXPECT_EQ(hub.AppWidth, 900);
  EXPECT_EQ(hub.Monitor, 0);
  EXPECT_EQ(hub.SplitDrawerWidth, 250);  // no old key: unchanged

  const struct {
    const char* value;
    bool denied;
  } scanIt[] = {{"1", true}, {"0", false}, {"True", true}, {"", false}, {"maybe", false}};
  for (const auto& c : scanIt) {
    SCOPED_TRACE(c.value);
    TPOLData pol;
    pol.DenyScanning = !c.denied;
    DataUtils().OldTextToPOLData(std::string("[Policy]\r\nScanIt=") + c.value + "\r\n", pol);
    EXPECT_EQ(pol.DenyScanning, c.denied);
  }
}

// --- dispatch by kind ---------------------------------------------------------

TEST_F(SettingsRecordsTest, DispatchReachesEachSettingsKind) {
  TCOMData com;
  DataUtils().TextToCOMData("", com);
  com.Theme = 4;
  THUBData hub;
  hub.TipIndex = 3;
  TSAOData sao;
  sao.Path = "C:\\x";
  TCVTData cvt;
  cvt.ScanLimit = 9;
  TPOLData pol;
  pol.DenyZip = true;
  TADMData adm;
  adm.HCCabinetID = 10007;

  const struct {
    TItemType type;
    TDataPtr data;
    std::string direct;
  } cases[] = {
      {itCOMData, &com, DataUtils().COMDataToText(com)},
      {itHUBData, &hub, DataUtils().HUBDataToText(hub)},
      {itSAOData, &sao, DataUtils().SAODataToText(sao)},
      {itCVTData, &cvt, DataUtils().CVTDataToText(cvt)},
      {itPOLData, &pol, DataUtils().POLDataToText(pol)},
      {itADMData, &adm, DataUtils().ADMDataToText(adm)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ItemTypeName(c.type));
    const std::string text = DataUtils().PDataToDataText(c.type, c.data);
    EXPECT_EQ(text, c.direct);
    EXPECT_EQ(DataUtils().PDataToText(c.type, c.data), "") << "item kinds only";
    // Reading the default text back through the dispatch resets the record.
    DataUtils().DataTextToPData(c.type, "", c.data);
    EXPECT_NE(DataUtils().PDataToDataText(c.type, c.data), text);
    DataUtils().DataTextToPData(c.type, text, c.data);
    EXPECT_EQ(DataUtils().PDataToDataText(c.type, c.data), text);
  }
}

TEST_F(SettingsRecordsTest, KindsWithoutAFormatGiveNothing) {
  TCOMData com;
  const TCOMData before = com;
  for (TItemType type : {itNone, itIndexing, itDrawer}) {
    SCOPED_TRACE(ItemTypeName(type));
    EXPECT_EQ(DataUtils().PDataToDataText(type, &com), "");
    EXPECT_EQ(DataUtils().PDataToText(type, &com), "");
    DataUtils().DataTextToPData(type, "[COMData]\r\nTheme=5\r\n", &com);
    EXPECT_EQ(com, before);
  }
}

TEST_F(SettingsRecordsTest, ARecordOfTheWrongTypeIsRefused) {
  TCOMData com;
  com.Theme = 2;
  const TCOMData before = com;
  EXPECT_EQ(DataUtils().PDataToDataText(itHUBData, &com), "");
  DataUtils().DataTextToPData(itHUBData, "[HUBData]\r\nTipIndex=4\r\n", &com);
  DataUtils().DataTextToPData(itCOMData, "[COMData]\r\nTheme=5\r\n", nullptr);
  EXPECT_EQ(DataUtils().PDataToDataText(itCOMData, nullptr), "");
  EXPECT_EQ(com, before);
}

struct FakeRecord {
  std::string text;
};

class FakeItemFormats : public TItemRecordFormats {
 public:
  std::string RecordToText(TDataUtils&, TItemType type, TDataPtr record) override {
    auto* r = record.As<FakeRecord>();
    return r ? "[" + std::string(ItemTypeName(type)) + "]\r\n" + r->text : "";
  }
  void TextToRecord(TDataUtils&, TItemType type, std::string_view text, TDataPtr record) override {
    if (auto* r = record.As<FakeRecord>()) r->text = std::string(ItemTypeName(type)) + ":" + std::string(text);
  }
};

TEST_F(SettingsRecordsTest, ItemKindsGoThroughTheInstalledRecordFormats) {
  FakeRecord record{"body"};
  EXPECT_EQ(DataUtils().PDataToDataText(itCabinet, &record), "") << "the built-in formats refuse it";
  DataUtils().DataTextToPData(itCabinet, "x", &record);
  EXPECT_EQ(record.text, "body");

  FakeItemFormats formats;
  SetItemRecordFormats(&formats);
  ResetDataUtils();  // the formats outlive the conversion object
  for (TItemType type : {itUser, itGroup, itCabinet, itOCRJob, itCustomList}) {
    SCOPED_TRACE(ItemTypeName(type));
    record.text = "body";
    const std::string expected = "[" + std::string(ItemTypeName(type)) + "]\r\nbody";
    EXPECT_EQ(DataUtils().PDataToDataText(type, &record), expected);
    EXPECT_EQ(DataUtils().PDataToText(type, &record), expected);
    DataUtils().DataTextToPData(type, "t", &record);
    EXPECT_EQ(record.text, std::string(ItemTypeName(type)) + ":t");
  }
  EXPECT_EQ(DataUtils().PDataToDataText(itDrawer, &record), "");
  SetItemRecordFormats(nullptr);
  EXPECT_EQ(DataUtils().PDataToText(itCabinet, &record), "");
}

TEST_F(SettingsRecordsTest, SectionHasText) {
  const struct {
    const char* text;
    TItemType type;
    bool expected;
  } cases[] = {
      {"[HUBData]\r\nTipIndex=1\r\n", itHUBData, true},
      {"[HUBData]\r\n \r\n\t\r\n[POLData]\r\nDenyZip=1\r\n", itHUBData, false},
      {"[HUBData]\r\n \r\n\t\r\n[POLData]\r\nDenyZip=1\r\n", itPOLData, true},
      {"[hubdata]\r\nTipIndex=1\r\n", itHUBData, false},
      {"", itCOMData, false},
      {"[Cabinet]\r\nName=A\r\n", itCabinet, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DataUtils().SectionHasText(c.text, c.type), c.expected);
  }
}

// --- the process-wide object ------------------------------------------------

TEST_F(SettingsRecordsTest, OneObjectUntilReset) {
  TDataUtils& first = DataUtils();
  EXPECT_EQ(&first, &DataUtils());
  first.Add("left over");
  ResetDataUtils();
  EXPECT_TRUE(DataUtils().Empty());
  DataUtils().Add("left over");
  platform::ResetHostCaches();
  EXPECT_TRUE(DataUtils().Empty()) << "a host reset drops the object too";
}

}  // namespace
}  // namespace qb::data
