// The common settings record and its text form.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "data/com_data.h"
#include "data/data_utils.h"
#include "record_text_test_util.h"

namespace qb::data {
namespace {

using test::DefaultLines;
using test::JoinCrLf;
using test::KeyLines;
using test::KeyRow;
using test::MemberRow;
using test::SplitCrLf;

// Writing order and defaults of the common settings, as stored (system drive "C:").
const std::vector<KeyRow> kCOMKeys = {
    {"HasData", 'B', "0"},
    {"EnableAllForAdmin", 'B', "0"},
    {"ForceSeparatorsPath", 'B', "0"},
    {"ForceIndexNetworkRootPath", 'B', "0"},
    {"ForceIndexExcludes", 'B', "0"},
    {"ForceStartupMode", 'B', "0"},
    {"ForceRecyclePath", 'B', "0"},
    {"StartupLayout", 'I', "0"},
    {"StartupMode", 'I', "0"},
    {"ManageTabFirst", 'B', "0"},
    {"Theme", 'I', "0"},
    {"ButtonSeparators", 'I', "0"},
    {"ButtonScan", 'I', "0"},
    {"DefaultPDF", 'B', "0"},
    {"DefaultTIF", 'B', "0"},
    {"TipsOff", 'B', "0"},
    {"LargerFont", 'B', "0"},
    {"PDFOpenID", 'I', "0"},
    {"ShowCabFiles", 'I', "0"},
    {"HideItemCount", 'B', "1"},
    {"ConfirmDrop", 'B', "0"},
    {"ConfirmFileIt", 'B', "0"},
    {"AltPDFThumbs", 'B', "0"},
    {"InLineEditing", 'B', "0"},
    {"FileHintsOn", 'B', "0"},
    {"DoubleClickExpand", 'B', "0"},
    {"FolderOverlay", 'I', "0"},
    {"FullFileRefresh", 'B', "0"},
    {"ShellNotifyOff", 'B', "0"},
    {"KernalNotifyOff", 'B', "0"},
    {"MappedNotifyOff", 'B', "0"},
    {"InitContextMenus", 'B', "0"},
    {"CabRootPath ", 'S', "C:\\My Cabinets"},
    {"VersionIncrement", 'I', "2"},
    {"FillIncrementGaps", 'B', "0"},
    {"UseUnderscore", 'B', "0"},
    {"FileFilters", 'S', "pdf,doc*,xls*,ppt*,wpd"},
    {"RecyclePath", 'S', "."},
    {"NoEmailTagLine", 'B', "0"},
    {"UseSendMail", 'B', "1"},
    {"KeepSharedDBCn", 'B', "0"},
    {"PDFCompressColor", 'I', "0"},
    {"PDFCompressIndex", 'I', "0"},
    {"PDFCompressMono", 'I', "1"},
    {"PDFCompressJPEG", 'I', "75"},
    {"PDFPageSizeOption", 'I', "0"},
    {"PDFPageSize", 'I', "5"},
    {"PDFGenericThumbs", 'B', "0"},
    {"TIFForceBW", 'B', "0"},
    {"PDFForceBW", 'B', "0"},
    {"ScanTransfer", 'I', "0"},
    {"ScanMode", 'I', "2"},
    {"ScanOmitBlanksThreshold", 'I', "10"},
    {"ScanLog", 'B', "0"},
    {"ScanDefaultProfile", 'S', ""},
    {"ScanInMemory", 'B', "0"},
    {"ScanUseOld", 'B', "0"},
    {"ScanNoProgress", 'B', "0"},
    {"SkipScanSnapRename", 'B', "0"},
    {"NoScanSnapSelName", 'B', "0"},
    {"OCRRemoveBlanksThreshold", 'I', "10"},
    {"OCRScanSnap", 'B', "0"},
    {"OCRScanSnapPRofile", 'S', ""},
    {"OCRUseBatchDir", 'B', "0"},
    {"OCRBatchDir", 'S', ""},
    {"OCRThreads", 'I', "2"},
    {"SearchEngine", 'I', "1"},
    {"SearchPDFHits", 'I', "0"},
    {"SearchLimit", 'I', "500"},
    {"IndexAutoDisabled", 'B', "0"},
    {"IndexAutoOption", 'I', "1"},
    {"IndexInterval", 'I', "3"},
    {"IndexTime", 'S', ""},
    {"IndexOutlook", 'B', "0"},
    {"IndexRootPath", 'S', "C:\\My Indexes"},
    {"IndexNetworkRootPath", 'S', ""},
    {"IndexExcludes", 'S', ""},
    {"ViewerFormat", 'I', "0"},
    {"ViewerLoc", 'I', "1"},
    {"ViewerPDF", 'I', "2"},
    {"ViewerMain", 'I', "0"},
    {"ViewerExcludes", 'S', ""},
    {"SaoIgnoreLoc", 'B', "0"},
    {"SaoSyncLoc", 'B', "0"},
    {"SeparatorsKeepPages", 'B', "0"},
    {"SeparatorsUsePath", 'B', "0"},
    {"SeparatorsPath", 'S', ""},
    {"OutlookDisable", 'B', "0"},
    {"OutlookDragDrop", 'B', "0"},
    {"OutlookDrawerPrompt", 'B', "1"},
    {"OutlookIncludePublic", 'B', "0"},
    {"ConvertLogExpiry", 'I', "7"},
    {"ConvertBackupPath", 'S', "C:\\My Backups"},
    {"ConvertThreads", 'I', "1"},
    {"ConvertOCRThreads", 'I', "2"},
    {"ConvertMaxQueue", 'I', "1000"},
    {"ConvertRunAsService", 'B', "0"},
};

// Rows stand in the same order as kCOMKeys, so an index means the same setting in both tables. The
// names are the C++ member names. Two of them, CabRootPath and OCRScanSnapProfile, differ from
// their stored keys, and MembersCarryTheirKeys maps them. HasData has to stay first, because that
// test replaces the setter of members[0].
const std::vector<MemberRow<TCOMData>> kCOMMembers = {
    QB_MEMBER(TCOMData, HasData),
    QB_MEMBER(TCOMData, EnableAllForAdmin),
    QB_MEMBER(TCOMData, ForceSeparatorsPath),
    QB_MEMBER(TCOMData, ForceIndexNetworkRootPath),
    QB_MEMBER(TCOMData, ForceIndexExcludes),
    QB_MEMBER(TCOMData, ForceStartupMode),
    QB_MEMBER(TCOMData, ForceRecyclePath),
    QB_MEMBER(TCOMData, StartupLayout),
    QB_MEMBER(TCOMData, StartupMode),
    QB_MEMBER(TCOMData, ManageTabFirst),
    QB_MEMBER(TCOMData, Theme),
    QB_MEMBER(TCOMData, ButtonSeparators),
    QB_MEMBER(TCOMData, ButtonScan),
    QB_MEMBER(TCOMData, DefaultPDF),
    QB_MEMBER(TCOMData, DefaultTIF),
    QB_MEMBER(TCOMData, TipsOff),
    QB_MEMBER(TCOMData, LargerFont),
    QB_MEMBER(TCOMData, PDFOpenID),
    QB_MEMBER(TCOMData, ShowCabFiles),
    QB_MEMBER(TCOMData, HideItemCount),
    QB_MEMBER(TCOMData, ConfirmDrop),
    QB_MEMBER(TCOMData, ConfirmFileIt),
    QB_MEMBER(TCOMData, AltPDFThumbs),
    QB_MEMBER(TCOMData, InLineEditing),
    QB_MEMBER(TCOMData, FileHintsOn),
    QB_MEMBER(TCOMData, DoubleClickExpand),
    QB_MEMBER(TCOMData, FolderOverlay),
    QB_MEMBER(TCOMData, FullFileRefresh),
    QB_MEMBER(TCOMData, ShellNotifyOff),
    QB_MEMBER(TCOMData, KernalNotifyOff),
    QB_MEMBER(TCOMData, MappedNotifyOff),
    QB_MEMBER(TCOMData, InitContextMenus),
    QB_MEMBER(TCOMData, CabRootPath),
    QB_MEMBER(TCOMData, VersionIncrement),
    QB_MEMBER(TCOMData, FillIncrementGaps),
    QB_MEMBER(TCOMData, UseUnderscore),
    QB_MEMBER(TCOMData, FileFilters),
    QB_MEMBER(TCOMData, RecyclePath),
    QB_MEMBER(TCOMData, NoEmailTagLine),
    QB_MEMBER(TCOMData, UseSendMail),
    QB_MEMBER(TCOMData, KeepSharedDBCn),
    QB_MEMBER(TCOMData, PDFCompressColor),
    QB_MEMBER(TCOMData, PDFCompressIndex),
    QB_MEMBER(TCOMData, PDFCompressMono),
    QB_MEMBER(TCOMData, PDFCompressJPEG),
    QB_MEMBER(TCOMData, PDFPageSizeOption),
    QB_MEMBER(TCOMData, PDFPageSize),
    QB_MEMBER(TCOMData, PDFGenericThumbs),
    QB_MEMBER(TCOMData, TIFForceBW),
    QB_MEMBER(TCOMData, PDFForceBW),
    QB_MEMBER(TCOMData, ScanTransfer),
    QB_MEMBER(TCOMData, ScanMode),
    QB_MEMBER(TCOMData, ScanOmitBlanksThreshold),
    QB_MEMBER(TCOMData, ScanLog),
    QB_MEMBER(TCOMData, ScanDefaultProfile),
    QB_MEMBER(TCOMData, ScanInMemory),
    QB_MEMBER(TCOMData, ScanUseOld),
    QB_MEMBER(TCOMData, ScanNoProgress),
    QB_MEMBER(TCOMData, SkipScanSnapRename),
    QB_MEMBER(TCOMData, NoScanSnapSelName),
    QB_MEMBER(TCOMData, OCRRemoveBlanksThreshold),
    QB_MEMBER(TCOMData, OCRScanSnap),
    QB_MEMBER(TCOMData, OCRScanSnapProfile),
    QB_MEMBER(TCOMData, OCRUseBatchDir),
    QB_MEMBER(TCOMData, OCRBatchDir),
    QB_MEMBER(TCOMData, OCRThreads),
    QB_MEMBER(TCOMData, SearchEngine),
    QB_MEMBER(TCOMData, SearchPDFHits),
    QB_MEMBER(TCOMData, SearchLimit),
    QB_MEMBER(TCOMData, IndexAutoDisabled),
    QB_MEMBER(TCOMData, IndexAutoOption),
    QB_MEMBER(TCOMData, IndexInterval),
    QB_MEMBER(TCOMData, IndexTime),
    QB_MEMBER(TCOMData, IndexOutlook),
    QB_MEMBER(TCOMData, IndexRootPath),
    QB_MEMBER(TCOMData, IndexNetworkRootPath),
    QB_MEMBER(TCOMData, IndexExcludes),
    QB_MEMBER(TCOMData, ViewerFormat),
    QB_MEMBER(TCOMData, ViewerLoc),
    QB_MEMBER(TCOMData, ViewerPDF),
    QB_MEMBER(TCOMData, ViewerMain),
    QB_MEMBER(TCOMData, ViewerExcludes),
    QB_MEMBER(TCOMData, SaoIgnoreLoc),
    QB_MEMBER(TCOMData, SaoSyncLoc),
    QB_MEMBER(TCOMData, SeparatorsKeepPages),
    QB_MEMBER(TCOMData, SeparatorsUsePath),
    QB_MEMBER(TCOMData, SeparatorsPath),
    QB_MEMBER(TCOMData, OutlookDisable),
    QB_MEMBER(TCOMData, OutlookDragDrop),
    QB_MEMBER(TCOMData, OutlookDrawerPrompt),
    QB_MEMBER(TCOMData, OutlookIncludePublic),
    QB_MEMBER(TCOMData, ConvertLogExpiry),
    QB_MEMBER(TCOMData, ConvertBackupPath),
    QB_MEMBER(TCOMData, ConvertThreads),
    QB_MEMBER(TCOMData, ConvertOCRThreads),
    QB_MEMBER(TCOMData, ConvertMaxQueue),
    QB_MEMBER(TCOMData, ConvertRunAsService),
};

// Keys of older settings files: old key, current key.
const std::vector<std::pair<std::string, std::string>> kOldCOMKeys = {
    {"HubStartupLayout", "StartupLayout"}, {"HubExpModeStart", "StartupMode"},
    {"HubTheme", "Theme"}, {"ImgSeparatorButton", "ButtonSeparators"},
    {"ImgScanButton", "ButtonScan"}, {"HubDefaultPDF", "DefaultPDF"},
    {"HubDefaultTIF", "DefaultTIF"}, {"HubTipsOff", "TipsOff"},
    {"HubLargeFonts", "LargerFont"}, {"HubShowCabFiles", "ShowCabFiles"},
    {"HubHideItemCount", "HideItemCount"}, {"HubConfirmDrop", "ConfirmDrop"},
    {"HubAltPDFThumbs", "AltPDFThumbs"}, {"HubInLineEditing", "InLineEditing"},
    {"HubFileHintsOn", "FileHintsOn"}, {"HubFullFileRefresh", "FullFileRefresh"},
    {"HubCabRootPath ", "CabRootPath "}, {"HubVersionIncrement", "VersionIncrement"},
    {"HubFillIncrementGaps", "FillIncrementGaps"}, {"UseUnderscore", "UseUnderscore"},
    {"PDFCompressColor", "PDFCompressColor"}, {"PDFCompressIndex", "PDFCompressIndex"},
    {"PDFCompressMono", "PDFCompressMono"}, {"PDFCompressJPEG", "PDFCompressJPEG"},
    {"ImgPDFPageSizeOption", "PDFPageSizeOption"}, {"ImgPDFPageSize", "PDFPageSize"},
    {"ImgThumbType", "PDFGenericThumbs"}, {"ImgScanMode", "ScanMode"},
    {"ImgOmitBlanksThreshold", "ScanOmitBlanksThreshold"}, {"ImgScanLog", "ScanLog"},
    {"ScanDefaultProfile", "ScanDefaultProfile"},
    {"ImgRemoveBlanksThreshold", "OCRRemoveBlanksThreshold"}, {"OCRScanSnap", "OCRScanSnap"},
    {"ImgScanSnapOCRPRofile", "OCRScanSnapPRofile"}, {"HubSearchEngine", "SearchEngine"},
    {"HubAutoIndexDisabled", "IndexAutoDisabled"}, {"HubAutoIndexOption", "IndexAutoOption"},
    {"HubIndexInterval", "IndexInterval"}, {"HubIndexTime", "IndexTime"},
    {"HubIndexOutlook", "IndexOutlook"}, {"HubIndexRootPath", "IndexRootPath"},
    {"HubNetworkIndexRootPath", "IndexNetworkRootPath"}, {"HubIndexExcludes", "IndexExcludes"},
    {"HubViewerFormat", "ViewerFormat"}, {"HubViewerLoc", "ViewerLoc"},
    {"HubPDFViewer", "ViewerPDF"}, {"HubRecyclePath", "RecyclePath"},
    {"HubNoEmailTagLine", "NoEmailTagLine"}, {"HubUseSendMail", "UseSendMail"},
    {"HubIgnoreLocInSAO", "SaoIgnoreLoc"}, {"CvtKeepSepPages", "SeparatorsKeepPages"},
    {"CvtUseSeparatorsPath", "SeparatorsUsePath"}, {"CvtSeparatorsPath", "SeparatorsPath"},
    {"HubOutlookDisable", "OutlookDisable"}, {"HubOutlookDrawerPrompt", "OutlookDrawerPrompt"},
    {"HubOutlookIncludePublic", "OutlookIncludePublic"},
    {"CvtDefaultBackupPath", "ConvertBackupPath"}, {"CvtThreads", "ConvertThreads"},
    {"CvtMaxQueue", "ConvertMaxQueue"}, {"CvtRunAsService", "ConvertRunAsService"},
};

// The order counts: the list is joined into one text and compared as a whole with
// DefaultDateFormats(), so swapping two formats fails the tests just as a missing one does.
const std::vector<std::string> kDateFormats = {
    "yyyy-mm-dd",   "yyyy-m-d",     "yy-mm-dd",      "yy-m-d",       "mmm d, yyyy",
    "mmm dd, yyyy", "mmmm d, yyyy", "mmmm dd, yyyy", "mmmm yyyy",    "mmm yyyy",
    "mm-dd-yyyy",   "m-d-yyyy",     "mm-dd-yy",      "m-d-yy",       "d mmm yyyy",
    "d mmmm yyyy",  "dd mmm yyyy",  "dd mmmm yyyy",  "dd-mm-yyyy",   "d-m-yyyy",
    "dd-mm-yy",     "d-m-yy",       "yyyy",          "mm",           "mmm",
    "mmmm",         "dd"};

// Joins the formats with CR LF between them and none after the last, which is the form
// DateFormatsText has in memory. The result starts "yyyy-mm-dd\r\nyyyy-m-d" and ends with "dd".
// COMText adds the closing line break that the stored text needs.
std::string DateFormatsJoined() {
  std::string text;
  // The separator depends on the text so far: it is empty for the first format and CR LF from the
  // second on.
  for (const auto& f : kDateFormats) text += (text.empty() ? "" : "\r\n") + f;
  return text;
}

// The full text the writer gives for the given key lines and date formats.
std::string COMText(std::vector<std::string> keyLines, const std::string& formats) {
  keyLines.insert(keyLines.begin(), "[COMData]");
  keyLines.push_back("");
  keyLines.push_back("[DateFormats]");
  // The formats follow JoinCrLf directly, so that helper has to end its last line with CR LF too.
  // Otherwise the first format would land on the [DateFormats] line.
  return JoinCrLf(keyLines) + formats + "\r\n";
}

// Gives each test a freshly reset converter and a fixed system drive. Read and ReadLines return a
// new record, so a test that needs to read into a used record calls TextToCOMData itself.
class COMDataTextTest : public ::testing::Test {
 protected:
  // The converter behind DataUtils() is shared and keeps a buffer between calls. Resetting it
  // before and after a test keeps a failed conversion from leaking into the next one.
  void SetUp() override { ResetDataUtils(); }
  void TearDown() override { ResetDataUtils(); }

  // The record is newly constructed, so a default seen afterwards may come from the constructor or
  // from the reader. EmptyTextGivesEveryDefaultInWriterOrder tells the two apart by reading into a
  // filled record.
  TCOMData Read(const std::string& text) {
    TCOMData record;
    DataUtils().TextToCOMData(text, record);
    return record;
  }
  // Reads a text whose [COMData] body is the given lines.
  TCOMData ReadLines(const std::vector<std::string>& lines) {
    // No [DateFormats] section is added, and keys left out of the lines are expected to take their
    // defaults. A test therefore needs to name just the keys it is about.
    return Read("[COMData]\r\n" + JoinCrLf(lines));
  }

  // Pins the drive so that path defaults such as "C:\\My Cabinets" in kCOMKeys hold on a machine
  // with another system drive. As a fixture member it is set before SetUp runs and lives until
  // after TearDown.
  test::ScopedEnv drive_{"SYSTEMDRIVE", "C:"};
};

// Reading an empty text must overwrite a record with defaults, not leave its old values. Writing
// that record afterwards checks the key order and the default of each row in kCOMKeys at once.
TEST_F(COMDataTextTest, EmptyTextGivesEveryDefaultInWriterOrder) {
  // Start from a record far from the defaults so that every field must be assigned.
  auto lines = KeyLines(kCOMKeys, 0);
  // The date formats are made different as well, because they lie outside the key table and
  // KeyLines does not cover them.
  TCOMData record = Read(COMText(lines, "custom"));
  // Guards the test itself: if the filled record already equalled the defaults, the checks below
  // would pass even when the reader assigned nothing.
  ASSERT_NE(record, Read(""));
  DataUtils().TextToCOMData("", record);

  EXPECT_FALSE(record.HasData);
  EXPECT_EQ(record.SearchLimit, 500);
  EXPECT_EQ(record.RecyclePath, ".");
  EXPECT_EQ(record.CabRootPath, "C:\\My Cabinets");
  EXPECT_EQ(record.OCRScanSnapProfile, "");
  EXPECT_TRUE(record.HideItemCount);
  // Two comparisons are needed. This one ties the reader to the list in this test, the next ties
  // that list to the one the program supplies.
  EXPECT_EQ(record.DateFormatsText, DateFormatsJoined());
  EXPECT_EQ(record.DateFormatsText, DefaultDateFormats());

  auto expected = DefaultLines(kCOMKeys);
  // The table gives HasData the default 0, which is what reading yields, but the writer puts 1
  // there whatever the record held before.
  expected[0] = "HasData=1";
  EXPECT_EQ(DataUtils().COMDataToText(record), COMText(expected, DateFormatsJoined()));
  EXPECT_TRUE(record.HasData) << "the writer marks the record as written";
}

// Checks the frame of the written text: the header, HasData as the first key and the date formats
// as the end. The record is only constructed, never read, and the full default format list is
// still expected.
TEST_F(COMDataTextTest, WrittenTextStartsWithHeaderAndHasDataAndEndsWithDateFormats) {
  TCOMData record;
  record.HasData = false;
  std::string text = DataUtils().COMDataToText(record);
  auto lines = SplitCrLf(text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[COMData]");
  EXPECT_EQ(lines[1], "HasData=1");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // The first CR LF closes the last key line and the second is the blank line before the section.
  // Together they show that nothing else stands between the keys and [DateFormats].
  const std::string tail = "\r\n\r\n[DateFormats]\r\n" + DateFormatsJoined() + "\r\n";
  // Stops the test when the text is too short. The subtraction on the next line is unsigned, so it
  // would wrap to a huge position and make substr throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_TRUE(DataUtils().Empty()) << "the buffer is left empty between conversions";
}

// Reads a full text and expects the writer to return it character by character. A boolean has two
// values, so one pass cannot tell many booleans apart. Seven passes leave room for 2^7 = 128
// different patterns, more than the table has rows.
TEST_F(COMDataTextTest, EveryKeyRoundTripsToItsOwnField) {
  // Distinct values per key: a key read into the wrong field, or a field
  // written under the wrong key, changes the text.
  for (int pass = 0; pass < 7; ++pass) {
    SCOPED_TRACE(pass);
    auto lines = KeyLines(kCOMKeys, pass);
    // The writer puts 1 here regardless of the record, so a generated 0 would make the texts
    // differ for a reason that has nothing to do with the key mapping.
    lines[0] = "HasData=1";
    // Two formats without blanks at either end are used, since outer blanks are trimmed on the way
    // and the text would not come back unchanged.
    const std::string text = COMText(lines, "yyyy\r\ndd-mm");
    TCOMData record = Read(text);
    EXPECT_EQ(DataUtils().COMDataToText(record), text);
  }
}

// The round trip alone misses a pair of keys swapped in both the reader and the writer. Here each
// C++ member is tied to its key by name, so such a swap shows.
TEST_F(COMDataTextTest, MembersCarryTheirKeys) {
  // Maps a member name to its stored key. CabRootPath has a trailing blank in the file and
  // OCRScanSnapProfile has a capital R; the other names are the same in both places.
  auto keyFor = [](const std::string& name) -> std::string {
    if (name == "CabRootPath") return "CabRootPath ";
    if (name == "OCRScanSnapProfile") return "OCRScanSnapPRofile";
    return name;
  };
  // A copy is changed because the shared table is const and the other tests need HasData to keep
  // its 'B' row.
  std::vector<KeyRow> keys = kCOMKeys;
  keys[0].type = 'H';  // HasData: always written as 1, see below
  auto members = kCOMMembers;
  // The setter ignores the value it is given and sets true, so the member agrees with the line
  // "HasData=1" that the writer produces in each pass.
  members[0].set = [](TCOMData& r, const std::string&) { r.HasData = true; };
  // The writing lambda takes the record by value, so the HasData mark that COMDataToText leaves
  // behind lands on the copy and not on the helper's own record.
  test::ExpectMembersCarryTheirKeys(
      members, keys, [&](TCOMData r) { return DataUtils().COMDataToText(r); },
      [&](const std::string& t, TCOMData& r) { DataUtils().TextToCOMData(t, r); },
      [](std::vector<std::string> lines) {
        // Same reason as for the setter above. The date formats are the default list, since
        // DateFormatsText is not among the members being set.
        lines[0] = "HasData=1";
        return COMText(lines, DateFormatsJoined());
      },
      7, keyFor);
}

// Uses hand-written lines with plain expected values, independent of the tables and the generated
// values. It includes both oddly spelt keys and a network path whose leading double backslash must
// survive.
TEST_F(COMDataTextTest, NamedFieldsReceiveTheirKeys) {
  TCOMData record = ReadLines({"DefaultPDF=1", "RecyclePath=D:\\Bin", "CabRootPath =E:\\Cabs",
                               "OCRScanSnapPRofile=Prof", "SearchLimit=42", "KeepSharedDBCn=1",
                               "IndexNetworkRootPath=\\\\srv\\idx", "StartupMode=3"});
  EXPECT_TRUE(record.DefaultPDF);
  EXPECT_EQ(record.RecyclePath, "D:\\Bin");
  EXPECT_EQ(record.CabRootPath, "E:\\Cabs");
  EXPECT_EQ(record.OCRScanSnapProfile, "Prof");
  EXPECT_EQ(record.SearchLimit, 42);
  EXPECT_TRUE(record.KeepSharedDBCn);
  EXPECT_EQ(record.IndexNetworkRootPath, "\\\\srv\\idx");
  EXPECT_EQ(record.StartupMode, 3);
  // The lines hold no HasData key, and reading other keys does not turn the flag on.
  EXPECT_FALSE(record.HasData);
}

// The trailing blank of "CabRootPath " is part of the key, so a line with no blank or with two is
// not recognised and the default stays. Blanks are not trimmed from keys, and only letter case is
// forgiven.
TEST_F(COMDataTextTest, OddKeysMatchOnlyAsStored) {
  const struct {
    const char* line;
    std::string cabRoot;
    std::string ocrProfile;
  } cases[] = {
      {"CabRootPath=X:\\C", "C:\\My Cabinets", ""},  // trailing blank missing
      {"CabRootPath =X:\\C", "X:\\C", ""},
      {"cabrootpath =X:\\C", "X:\\C", ""},
      {"CabRootPath  =X:\\C", "C:\\My Cabinets", ""},  // two blanks
      {"OCRScanSnapProfile=P", "C:\\My Cabinets", "P"},  // letter case is ignored anyway
      {"OCRScanSnapPRofile=P", "C:\\My Cabinets", "P"},
      {"OCRScanSnap Profile=P", "C:\\My Cabinets", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TCOMData record = ReadLines({c.line});
    EXPECT_EQ(record.CabRootPath, c.cabRoot);
    EXPECT_EQ(record.OCRScanSnapProfile, c.ocrProfile);
  }
}

// A key is found in any letter case, but the section name must match exactly. With "[comdata]" the
// section counts as absent, so the keys under it are not read at all.
TEST_F(COMDataTextTest, KeysIgnoreCaseButTheHeaderDoesNot) {
  EXPECT_TRUE(ReadLines({"defaultpdf=1"}).DefaultPDF);
  EXPECT_TRUE(ReadLines({"DEFAULTPDF=1"}).DefaultPDF);

  TCOMData lower = Read("[comdata]\r\nDefaultPDF=1\r\nSearchLimit=9\r\n");
  EXPECT_FALSE(lower.DefaultPDF);
  EXPECT_EQ(lower.SearchLimit, 500);
  // Comparing whole records shows that no other field picked up anything from the section that was
  // not recognised.
  EXPECT_EQ(lower, Read(""));
}

// Integers count as true unless they are 0, and True and False are accepted in any letter case.
// Anything else falls back to the default of the key, so "yes" reads as false for DefaultPDF and
// as true for UseSendMail.
TEST_F(COMDataTextTest, BooleanValues) {
  const struct {
    const char* value;
    bool falseDefault;  // read into DefaultPDF (default False)
    bool trueDefault;   // read into UseSendMail (default True)
  } cases[] = {
      {"1", true, true},       {"0", false, false},    {"-1", true, true},
      {"2", true, true},       {"True", true, true},   {"TRUE", true, true},
      {"true", true, true},    {"False", false, false}, {"fAlSe", false, false},
      {"yes", false, true},    {"no", false, true},    {"", false, true},
      {"1x", false, true},     {"Truely", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string v = c.value;
    // The same value goes to two keys with opposite defaults. When both give the same answer the
    // value was really parsed; when they differ the reader fell back.
    TCOMData record = ReadLines({"DefaultPDF=" + v, "UseSendMail=" + v});
    EXPECT_EQ(record.DefaultPDF, c.falseDefault);
    EXPECT_EQ(record.UseSendMail, c.trueDefault);
  }
}

// A leading blank, a sign and hexadecimal with "$" or "0x" are accepted, so "$10" gives 16 and
// "0x1F" gives 31. Text that is not wholly a number gives the default 500, and so does one out of
// range: 2147483648, one above INT_MAX, is not clamped.
TEST_F(COMDataTextTest, IntegerValues) {
  const struct {
    const char* value;
    int expected;
  } cases[] = {
      {"42", 42},         {"-5", -5},          {"0", 0},
      {" 7", 7},          {"+8", 8},           {"$10", 16},
      {"0x1F", 31},       {"abc", 500},        {"12abc", 500},
      {"", 500},          {"1.5", 500},        {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN}, {"2147483648", 500}, {"99999999999", 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // SearchLimit is used because its default, 500, is not the value of any valid case above, so a
    // fallback cannot be mistaken for a parsed number.
    EXPECT_EQ(ReadLines({std::string("SearchLimit=") + c.value}).SearchLimit, c.expected);
  }
}

// INT_MIN is the edge case for the writer, because its positive counterpart does not fit in an
// int. A writer that negates the number first and then adds the minus sign would fail here.
TEST_F(COMDataTextTest, NegativeIntegersAreWrittenWithMinus) {
  TCOMData record = Read("");
  record.SearchLimit = -12;
  record.Theme = INT_MIN;
  auto lines = SplitCrLf(DataUtils().COMDataToText(record));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SearchLimit=-12"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Theme=-2147483648"), lines.end());
  // Reads the written lines back, so the smallest integer is proved in both directions.
  EXPECT_EQ(Read(JoinCrLf(lines)).Theme, INT_MIN);
}

// A key with nothing after the equals sign is treated like a missing key. ScanDefaultProfile stays
// empty because its default is empty too.
TEST_F(COMDataTextTest, EmptyStringValuesGiveTheDefault) {
  TCOMData record = ReadLines({"RecyclePath=", "ScanDefaultProfile=", "FileFilters=", "CabRootPath ="});
  EXPECT_EQ(record.RecyclePath, ".");
  EXPECT_EQ(record.ScanDefaultProfile, "");
  EXPECT_EQ(record.FileFilters, "pdf,doc*,xls*,ppt*,wpd");
  EXPECT_EQ(record.CabRootPath, "C:\\My Cabinets");

  // So an empty RecyclePath cannot survive a write and read.
  record.RecyclePath.clear();
  std::string text = DataUtils().COMDataToText(record);
  // The line breaks on both sides pin a whole line, so the match shows that the writer stored an
  // empty value and did not substitute the default. The change to "." happens on reading.
  EXPECT_NE(text.find("\r\nRecyclePath=\r\n"), std::string::npos);
  EXPECT_EQ(Read(text).RecyclePath, ".");
}

// Values are taken from just after the first equals sign to the end of the line. Outer blanks
// stay, further equals signs belong to the value, and bytes above 127 pass through unchanged.
TEST_F(COMDataTextTest, StringValuesAreKeptUnchanged) {
  TCOMData record = ReadLines({"IndexTime= 10:30 ", "ViewerExcludes=a=b;c", "FileFilters=\xC3\xA9t\xC3\xA9"});
  EXPECT_EQ(record.IndexTime, " 10:30 ");
  EXPECT_EQ(record.ViewerExcludes, "a=b;c");
  EXPECT_EQ(record.FileFilters, "\xC3\xA9t\xC3\xA9");
}

// The duplicates differ in letter case as well, so the first line has to win over both a repeated
// key and the same key in other letters.
TEST_F(COMDataTextTest, FirstOfDuplicateKeysWins) {
  TCOMData record = ReadLines({"SearchLimit=1", "searchlimit=2", "SearchLimit=3"});
  EXPECT_EQ(record.SearchLimit, 1);
}

// An empty section must end at the next header. If it did not, the keys of [HUBData], which share
// names with the common settings, would be read into this record.
TEST_F(COMDataTextTest, HeaderFollowedByAnotherSectionReadsAsDefaults) {
  TCOMData record = Read("[COMData]\r\n[HUBData]\r\nDefaultPDF=1\r\nSearchLimit=3\r\n");
  EXPECT_EQ(record, Read(""));
}

// SearchLimit appears before and after the section with different values, so reading beyond either
// edge would show up as 1 or 2 in place of the default 500.
TEST_F(COMDataTextTest, OnlyTheCOMDataSectionIsRead) {
  TCOMData record = Read("[Other]\r\nSearchLimit=1\r\n[COMData]\r\nTheme=4\r\n[Next]\r\nSearchLimit=2\r\n");
  EXPECT_EQ(record.Theme, 4);
  EXPECT_EQ(record.SearchLimit, 500);
}

// An unknown key does not stop the reader, as Theme after it is still read. The record has no
// place for the key, so reading and writing a file loses it.
TEST_F(COMDataTextTest, UnknownKeysAreIgnoredAndDroppedOnWrite) {
  TCOMData record = ReadLines({"NoSuchKey=5", "Theme=2"});
  EXPECT_EQ(record.Theme, 2);
  EXPECT_EQ(DataUtils().COMDataToText(record).find("NoSuchKey"), std::string::npos);
}

// Date formats are kept as one text. Nothing, or nothing but blanks and line breaks, comes back as
// the default list, so a user cannot store an empty list. Blanks at the two ends are trimmed while
// the line break between formats stays.
TEST_F(COMDataTextTest, DateFormats) {
  const struct {
    const char* name;
    std::string written;  // DateFormatsText before writing
    std::string readBack;
  } cases[] = {
      {"empty", "", DateFormatsJoined()},
      {"blank", " \r\n\t", DateFormatsJoined()},
      {"one", "yyyy", "yyyy"},
      {"several", "dd.mm.yyyy\r\nyyyy", "dd.mm.yyyy\r\nyyyy"},
      {"outer blanks trimmed", "  yyyy\r\nmm  ", "yyyy\r\nmm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCOMData record = Read("");
    record.DateFormatsText = c.written;
    // Writing and reading are checked together, so the test fixes the result of the round trip and
    // not which of the two steps trims or fills in the defaults.
    TCOMData back = Read(DataUtils().COMDataToText(record));
    EXPECT_EQ(back.DateFormatsText, c.readBack);
  }
}

// Everything below [DateFormats] is free text. A line that looks like a key ends up as a format
// and leaves the setting of that name at its default.
TEST_F(COMDataTextTest, DateFormatLinesAreNotKeys) {
  TCOMData record = Read("[COMData]\r\nTheme=1\r\n\r\n[DateFormats]\r\nSearchLimit=3\r\n");
  EXPECT_EQ(record.SearchLimit, 500);
  EXPECT_EQ(record.DateFormatsText, "SearchLimit=3");
}

// The drive is looked up at each read, not once at start, since the variable changes between
// rounds. It is used as written, so "e:" stays in small letters. An unset or empty variable, or
// one without a colon such as "X", gives "c:".
TEST_F(COMDataTextTest, PathDefaultsFollowTheSystemDriveWhenRead) {
  const struct {
    const char* env;  // nullptr: unset
    const char* drive;
  } cases[] = {{"D:", "D:"}, {"e:", "e:"}, {nullptr, "c:"}, {"X", "c:"}, {"", "c:"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env ? c.env : "(unset)");
    // Overrides the fixture's "C:" for one round only, as the object ends with the loop body.
    test::ScopedEnv env("SYSTEMDRIVE", c.env);
    TCOMData record = Read("");
    EXPECT_EQ(record.CabRootPath, std::string(c.drive) + "\\My Cabinets");
    EXPECT_EQ(record.IndexRootPath, std::string(c.drive) + "\\My Indexes");
    EXPECT_EQ(record.ConvertBackupPath, std::string(c.drive) + "\\My Backups");
  }
}

// Changing one field after reading must change one line of the text. The whole text is compared,
// so a side effect on any other key or on the formats would be noticed.
TEST_F(COMDataTextTest, PdfSwitchChangesOnlyItsLine) {
  auto lines = KeyLines(kCOMKeys, 3);
  lines[0] = "HasData=1";
  const std::size_t pdf = 13;
  // Guards the fixed index: a row added or removed above DefaultPDF would otherwise make the test
  // edit the line of another key.
  ASSERT_EQ(kCOMKeys[pdf].key, "DefaultPDF");
  // The generated value could be 1 already, so it is set to 0 to make sure that the later switch
  // is a real change.
  lines[pdf] = "DefaultPDF=0";
  const std::string before = COMText(lines, "yyyy");
  TCOMData record = Read(before);
  record.DefaultPDF = true;
  lines[pdf] = "DefaultPDF=1";
  EXPECT_EQ(DataUtils().COMDataToText(record), COMText(lines, "yyyy"));
}

// --- older settings files ---------------------------------------------------

class OldCOMDataTextTest : public COMDataTextTest {};

// Old files are read by key, whatever section the key stands in: HubRecyclePath is found under
// [Img] here. The old spelling with a blank after HubCabRootPath is needed, just as in the current
// key.
TEST_F(OldCOMDataTextTest, ListedKeysGoToTheirFields) {
  const std::string old =
      "[Hub]\r\nHubExpModeStart=2\r\nHubLargeFonts=1\r\nHubCabRootPath =Q:\\Old\r\n"
      "ImgScanSnapOCRPRofile=Snap\r\nHubPDFViewer=4\r\nCvtSeparatorsPath=S:\\Sep\r\n"
      "HubNetworkIndexRootPath=N:\\Idx\r\nImgThumbType=True\r\nCvtMaxQueue=12\r\n"
      "[Img]\r\nImgRemoveBlanksThreshold=33\r\nHubRecyclePath=R:\\Bin\r\n";
  // The old reader works on a record that already holds values and touches only the fields with an
  // old key, so the defaults are filled in first.
  TCOMData record = Read("");
  DataUtils().OldTextToCOMData(old, record);
  EXPECT_EQ(record.StartupMode, 2);
  EXPECT_TRUE(record.LargerFont);
  EXPECT_EQ(record.CabRootPath, "Q:\\Old");
  EXPECT_EQ(record.OCRScanSnapProfile, "Snap");
  EXPECT_EQ(record.ViewerPDF, 4);
  EXPECT_EQ(record.SeparatorsPath, "S:\\Sep");
  EXPECT_EQ(record.IndexNetworkRootPath, "N:\\Idx");
  EXPECT_TRUE(record.PDFGenericThumbs);
  EXPECT_EQ(record.ConvertMaxQueue, 12);
  EXPECT_EQ(record.OCRRemoveBlanksThreshold, 33);
  EXPECT_EQ(record.RecyclePath, "R:\\Bin");
  EXPECT_TRUE(DataUtils().Empty());
}

// Turns a settings text into a map from key to value. A line is split at its first equals sign, so
// "ViewerExcludes=a=b;c" gives the value "a=b;c". Headers, blank lines and formats without an
// equals sign are skipped, and emplace keeps the first of duplicate keys.
std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> values;
  for (const auto& line : SplitCrLf(text)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) values.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  return values;
}

// Takes each row of kOldCOMKeys through the old reader and the current writer. Six passes leave
// room for 2^6 = 64 patterns of true and false, enough to tell the 60 rows apart.
TEST_F(OldCOMDataTextTest, EveryOldKeyGoesToItsField) {
  for (int pass = 0; pass < 6; ++pass) {
    SCOPED_TRACE(pass);
    std::string old = "[Hub]\r\n";
    std::map<std::string, std::string> expected;
    for (std::size_t i = 0; i < kOldCOMKeys.size(); ++i) {
      const auto& [oldKey, key] = kOldCOMKeys[i];
      // The old table holds no types, so the row of the current key is looked up to get a value of
      // the right kind.
      auto row = std::find_if(kCOMKeys.begin(), kCOMKeys.end(), [&](const KeyRow& r) { return r.key == key; });
      // Catches a misspelt current key in kOldCOMKeys, and keeps the next line from dereferencing
      // the end iterator.
      ASSERT_NE(row, kCOMKeys.end()) << key;
      std::string value = test::DistinctValue(*row, i, pass);
      old += oldKey + "=" + value + "\r\n";
      expected[key] = value;
    }
    TCOMData record = Read("");
    DataUtils().OldTextToCOMData(old, record);
    // Comparing by written key avoids a third table of members. It relies on the writer's mapping,
    // which the round trip and member tests above establish.
    auto written = KeyValues(DataUtils().COMDataToText(record));
    for (const auto& [key, value] : expected) EXPECT_EQ(written[key], value) << key;
  }
}

// With no known old key in the text, each listed field drops to 0, False or empty even where its
// current default differs, while fields without an old key keep theirs. VersionIncrement goes from
// 2 to 0, but OCRThreads stays 2.
TEST_F(OldCOMDataTextTest, EveryMissingOldKeyGivesZeroFalseOrEmpty) {
  TCOMData record = Read("");
  DataUtils().OldTextToCOMData("[Hub]\r\nUnrelated=1\r\n", record);
  // Must be checked before the record is written, because COMDataToText sets HasData itself. The
  // loop below starts at 1 for the same reason.
  EXPECT_FALSE(record.HasData);
  auto written = KeyValues(DataUtils().COMDataToText(record));
  for (std::size_t i = 1; i < kCOMKeys.size(); ++i) {
    const auto& row = kCOMKeys[i];
    bool listed = std::any_of(kOldCOMKeys.begin(), kOldCOMKeys.end(),
                              [&](const auto& old) { return old.second == row.key; });
    EXPECT_EQ(written[row.key], listed ? (row.type == 'S' ? "" : "0") : row.def) << row.key;
  }
}

// Differs from the test above in giving one known key and in changing some unlisted fields first.
// ManageTabFirst, OCRThreads and DateFormatsText must keep these values, not fall back to their
// defaults.
TEST_F(OldCOMDataTextTest, MissingListedKeysGiveZeroFalseOrEmptyAndOthersStay) {
  TCOMData record = Read("");
  record.ManageTabFirst = true;           // no old key
  record.OCRThreads = 9;                  // no old key
  record.DateFormatsText = "yyyy";        // no old key
  DataUtils().OldTextToCOMData("[Hub]\r\nHubTheme=3\r\n", record);
  EXPECT_EQ(record.Theme, 3);
  // Listed but missing: 0, False or empty, not the record's defaults.
  EXPECT_FALSE(record.HideItemCount);
  EXPECT_FALSE(record.UseSendMail);
  EXPECT_FALSE(record.OutlookDrawerPrompt);
  EXPECT_EQ(record.VersionIncrement, 0);
  EXPECT_EQ(record.PDFCompressJPEG, 0);
  EXPECT_EQ(record.SearchEngine, 0);
  EXPECT_EQ(record.RecyclePath, "");
  EXPECT_EQ(record.CabRootPath, "");
  EXPECT_EQ(record.IndexRootPath, "");
  EXPECT_EQ(record.ConvertBackupPath, "");
  // Without an old key: unchanged, and HasData is not set.
  EXPECT_TRUE(record.ManageTabFirst);
  EXPECT_EQ(record.OCRThreads, 9);
  EXPECT_EQ(record.DateFormatsText, "yyyy");
  EXPECT_EQ(record.SearchLimit, 500);
  EXPECT_FALSE(record.HasData);
}

// The group reader treats a missing or empty value as "no policy": the field keeps its value and
// its Force flag stays off. OldTextToCOMData in contrast clears missing fields. A path or list
// that is given sets both the field and its flag.
TEST_F(OldCOMDataTextTest, GroupPolicyFileSetsOnlyGroupFields) {
  // The expected state of the fields a group file can change, in the order the checks use them.
  // StartExplorerView has no field of its own: a true value becomes StartupMode 1 with
  // ForceStartupMode set, while 0 forces nothing.
  struct Expect {
    bool enableAll = false;
    std::string sepPath;
    bool forceSep = false;
    std::string netRoot;
    bool forceNet = false;
    std::string excludes;
    bool forceExcl = false;
    int startupMode = 0;
    bool forceStartup = false;
  };
  // The record starts with SeparatorsPath "keep" and StartupMode 0.
  const struct {
    const char* name;
    std::string text;
    Expect e;
  } cases[] = {
      {"empty", "", {false, "keep", false, "", false, "", false, 0, false}},
      {"explorer view only", "StartExplorerView=1\r\n",
       {false, "keep", false, "", false, "", false, 1, true}},
      {"explorer view off", "StartExplorerView=0\r\n",
       {false, "keep", false, "", false, "", false, 0, false}},
      {"all", "[Policy]\r\nSharedOwnerEnableAll=1\r\nSeparatorsPath=S:\\Sep\r\n"
              "NetworkIndexRootPath=N:\\Idx\r\nIndexExcludes=*.tmp\r\nStartExplorerView=True\r\n",
       {true, "S:\\Sep", true, "N:\\Idx", true, "*.tmp", true, 1, true}},
      {"empty values force nothing", "SeparatorsPath=\r\nNetworkIndexRootPath=\r\nIndexExcludes=\r\n",
       {false, "keep", false, "", false, "", false, 0, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCOMData record = Read("");
    // A value that is neither empty nor the default shows whether an absent SeparatorsPath really
    // leaves the field alone.
    record.SeparatorsPath = "keep";
    // Theme is no group field, so 6 must still be there after the call.
    record.Theme = 6;
    record.EnableAllForAdmin = true;  // always replaced by SharedOwnerEnableAll
    DataUtils().OldTextToGroupCOMData(c.text, record);
    EXPECT_EQ(record.EnableAllForAdmin, c.e.enableAll);
    EXPECT_EQ(record.SeparatorsPath, c.e.sepPath);
    EXPECT_EQ(record.ForceSeparatorsPath, c.e.forceSep);
    EXPECT_EQ(record.IndexNetworkRootPath, c.e.netRoot);
    EXPECT_EQ(record.ForceIndexNetworkRootPath, c.e.forceNet);
    EXPECT_EQ(record.IndexExcludes, c.e.excludes);
    EXPECT_EQ(record.ForceIndexExcludes, c.e.forceExcl);
    EXPECT_EQ(record.StartupMode, c.e.startupMode);
    EXPECT_EQ(record.ForceStartupMode, c.e.forceStartup);
    EXPECT_EQ(record.Theme, 6);
    EXPECT_FALSE(record.HasData);
  }
}

}  // namespace
}  // namespace qb::data
