// "-PDFON" and "-PDFOFF": the common settings in both storage forms and the
// ".pdf" association, run as a process.
#include <gtest/gtest.h>

#include "data/com_data.h"
#include "data/data_utils.h"
#include "data/user_db.h"
#include "host_fixture.h"
#include "utils/registry_utils.h"
#include "utils/string_list.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using utils::kHKeyCurrentUser;

// Runs QbLog with "-PDFON" and "-PDFOFF" and checks the stored settings along with the user's
// ".pdf" choice in the registry. The version that RecordVersion puts into QBKey.ini selects the
// storage, so it is written before the first launch: the tests with 9 and above examine the
// settings file, those with 8.5 also the row in User.mdb. Each launch is a new process that finds
// what the previous one left on disk and in the registry.
const std::string kChoiceKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.pdf\\UserChoice";

class QbLogPdfTest : public test::HostFixture {
 protected:
  void Run(const std::vector<std::string>& args) {
    auto result = test::RunProgram(test::BinPath("QbLog"), args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  fs::path DataRoot() const { return root_ / "drive_c/ProgramData/Quillbox"; }
  fs::path SettingsFile() const { return DataRoot() / "Settings/COMData.ini"; }
  void RecordVersion(const std::string& version) {
    test::WriteFile(DataRoot() / "QBKey.ini", "[Quillbox]\r\nVersion=" + version + "\r\n");
  }
  // Splitting lets the tests compare whole lines: "DefaultPDF=1" cannot match inside a longer
  // line, as it could in a plain text search.
  static std::vector<std::string> Lines(const std::string& text) {
    utils::TStringList list;
    list.SetText(text);
    return list.Strings();
  }
  static std::string Progid() {
    // Preset so that a read which leaves the text untouched gives a result that no expected ProgID
    // equals.
    std::string text = "<none>";
    utils::RegReadString(kHKeyCurrentUser, kChoiceKey, "Progid", text, false);
    return text;
  }
};

TEST_F(QbLogPdfTest, PdfOnOnAFreshHostWritesTheSettingsFileAndTakesPdf) {
  RecordVersion("9.0.3");
  Run({"-PDFON"});
  auto lines = Lines(test::ReadFile(SettingsFile()));
  // Guards the fixed positions read below. The section header and HasData must lead the file,
  // while DefaultPDF may stand anywhere.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[COMData]");
  EXPECT_EQ(lines[1], "HasData=1");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "DefaultPDF=1"), lines.end());
  EXPECT_EQ(Progid(), "Applications\\Quillbox.exe");
  // File storage: no user database is made.
  EXPECT_FALSE(fs::exists(DataRoot() / "User.mdb"));
}

TEST_F(QbLogPdfTest, PdfOffGivesPdfBack) {
  RecordVersion("10");
  // Plants an earlier owner so that switching off has something to restore: AcroExch.Document.DC,
  // then Applications\Quillbox.exe, then AcroExch.Document.DC again.
  utils::RegWriteString(kHKeyCurrentUser, kChoiceKey, "Progid", "AcroExch.Document.DC");
  Run({"-PDFON"});
  ASSERT_EQ(Progid(), "Applications\\Quillbox.exe");
  Run({"-pdfoff"});
  EXPECT_EQ(Progid(), "AcroExch.Document.DC");
  auto lines = Lines(test::ReadFile(SettingsFile()));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "DefaultPDF=0"), lines.end());
}

TEST_F(QbLogPdfTest, BothTogetherEndSwitchedOff) {
  RecordVersion("9");
  utils::RegWriteString(kHKeyCurrentUser, kChoiceKey, "Progid", "AcroExch.Document.DC");
  Run({"-PDFOFF", "-PDFON"});
  auto lines = Lines(test::ReadFile(SettingsFile()));
  // Run in the order written, off then on, this would end with DefaultPDF=1 and Quillbox holding
  // ".pdf". The 0 and the restored owner show that off ran last.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "DefaultPDF=0"), lines.end());
  EXPECT_EQ(Progid(), "AcroExch.Document.DC");
}

TEST_F(QbLogPdfTest, AnEarlierSettingsFileKeepsEveryOtherLine) {
  RecordVersion("9");
  data::TCOMData earlier;
  data::DataUtils().TextToCOMData("", earlier);
  // These assignments follow the parse because it fills the same object. DefaultPDF starts as
  // false so that "-PDFON" has exactly one line to change.
  earlier.HasData = true;
  earlier.RecyclePath = "D:\\Recycled";
  earlier.StartupMode = 2;
  earlier.DefaultPDF = false;
  const std::string before = data::DataUtils().COMDataToText(earlier);
  test::WriteFile(SettingsFile(), before);
  Run({"-PDFON"});
  auto oldLines = Lines(before);
  auto newLines = Lines(test::ReadFile(SettingsFile()));
  // Equal sizes are needed before the loop, which uses one index for both lists.
  ASSERT_EQ(oldLines.size(), newLines.size());
  int differences = 0;
  for (std::size_t i = 0; i < oldLines.size(); ++i) {
    if (oldLines[i] == newLines[i]) continue;
    ++differences;
    EXPECT_EQ(oldLines[i], "DefaultPDF=0");
    EXPECT_EQ(newLines[i], "DefaultPDF=1");
  }
  // Without this count the test would pass when nothing changed, since the checks inside the loop
  // run only for lines that differ.
  EXPECT_EQ(differences, 1);
}

TEST_F(QbLogPdfTest, DatabaseStorageUpdatesTheRowAndRewritesTheFile) {
  RecordVersion("8.5");
  Run({"-PDFON"});
  ASSERT_TRUE(fs::exists(DataRoot() / "User.mdb"));
  std::string row = data::UserDB().GetSettingsRecord(data::itCOMData, 0).Text;
  // The row text is already held in a std::string, so it outlives the reset, which comes before
  // the next process works on the same User.mdb.
  data::ResetDatabases();
  auto rowLines = Lines(row);
  EXPECT_NE(std::find(rowLines.begin(), rowLines.end(), "DefaultPDF=1"), rowLines.end());
  // Comparing the complete lists, not just DefaultPDF, ties the file to the row: a setting present
  // in only one of them fails here.
  EXPECT_EQ(Lines(test::ReadFile(SettingsFile())), rowLines);

  Run({"-PDFOFF"});
  row = data::UserDB().GetSettingsRecord(data::itCOMData, 0).Text;
  // A second row for the same kind of data would make this 2 and leave it unclear which one holds
  // the current settings.
  EXPECT_EQ(data::UserDB().GetSettingsRecords(data::itCOMData, -1).size(), 1u);  // updated, not added
  data::ResetDatabases();
  rowLines = Lines(row);
  EXPECT_NE(std::find(rowLines.begin(), rowLines.end(), "DefaultPDF=0"), rowLines.end());
  auto fileLines = Lines(test::ReadFile(SettingsFile()));
  EXPECT_EQ(fileLines, rowLines);
}

TEST_F(QbLogPdfTest, ADamagedUserDatabaseIsReplacedAndSkipsTheFirstRun) {
  RecordVersion("8.5");
  // The file exists but holds plain text, so this takes a different path from a host where
  // User.mdb is simply absent.
  test::WriteFile(DataRoot() / "User.mdb", "this file is not a database");
  Run({"-PDFON"});
  // A fresh database whose settings say the suite has been used already.
  const std::string hub = data::UserDB().GetSettingsRecord(data::itHUBData, 0).Text;
  const std::string com = data::UserDB().GetSettingsRecord(data::itCOMData, 0).Text;
  EXPECT_TRUE(data::UserDB().CanConnect());
  data::ResetDatabases();
  auto has = [](const std::string& text, const char* line) {
    auto lines = Lines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has(hub, "UsedOnce=1")) << hub;
  EXPECT_TRUE(has(com, "TipsOff=1")) << com;
  EXPECT_TRUE(has(com, "DefaultPDF=1"));
  // The used-before marks have to reach the ini files as well as the database rows, so both copies
  // are checked.
  EXPECT_TRUE(has(test::ReadFile(DataRoot() / "Settings/HUBData.ini"), "UsedOnce=1"));
  EXPECT_TRUE(has(test::ReadFile(SettingsFile()), "TipsOff=1"));
}

}  // namespace
}  // namespace qb
