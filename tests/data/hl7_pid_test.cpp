// Patient data: the HL7 PID segment both ways and the import of a drawer's
// patient XML file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "data/data_utils.h"
#include "host_fixture.h"
#include "platform/paths.h"
#include "utils/files.h"

namespace qb::data {
namespace {

namespace fs = std::filesystem;

class HL7Test : public qb::test::HostFixture {
 protected:
  TDataUtils& du() { return DataUtils(); }
};

TEST_F(HL7Test, SegmentsDropTrailingEmptiesAndQuoteTheirSeparators) {
  const struct {
    const char* what;
    std::function<void(TRecHL7PID&)> fill;
    std::string segment;
  } cases[] = {
      {"nothing", [](TRecHL7PID&) {}, "PID"},
      {"a name only", [](TRecHL7PID& r) { r.LastName = "Doe"; r.FirstName = "John"; }, "PID|||||Doe^John"},
      {"blanks at the end go with the empties",
       [](TRecHL7PID& r) { r.LastName = "Doe"; r.FirstName = "John  "; r.Suffix = " "; }, "PID|||||Doe^John"},
      {"inner empty components stay",
       [](TRecHL7PID& r) { r.SetID = "1"; r.Address1 = "1 Main St"; r.City = "Springfield"; },
       "PID|1" + std::string(10, '|') + "1 Main St^^Springfield"},
      {"the last field",
       [](TRecHL7PID& r) { r.DriversLicence = "D-1"; }, "PID" + std::string(20, '|') + "D-1"},
      {"birth date and gender as stored",
       [](TRecHL7PID& r) { r.BirthDate = "01/31/1980"; r.Gender = "Female"; },
       "PID" + std::string(7, '|') + "01/31/1980|Female"},
      {"a component holding its separator",
       [](TRecHL7PID& r) { r.LastName = "Smith^Jones"; r.FirstName = "Ann"; },
       "PID|||||\"\"\"Smith^Jones\"\"^Ann\""},
      {"a field holding its separator", [](TRecHL7PID& r) { r.ExternalID = "A|B"; }, "PID||\"A|B\""},
      {"quotes are doubled, in the component and again in the field",
       [](TRecHL7PID& r) { r.Alias = "\"Bud\""; },
       "PID" + std::string(9, '|') + std::string(7, '"') + "Bud" + std::string(7, '"')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TRecHL7PID r;
    c.fill(r);
    EXPECT_EQ(du().RecHL7PIDToHL7Value(r), c.segment);
    // Read back, every field comes home.
    const TRecHL7PID back = du().HL7ValueToRecHL7PID(c.segment);
    TRecHL7PID expected = r;
    expected.Segment = "PID";
    if (expected.FirstName == "John  ") expected.FirstName = "John";
    if (expected.Suffix == " ") expected.Suffix.clear();
    EXPECT_EQ(back, expected);
  }
}

TEST_F(HL7Test, ReadingSplitsFieldsAndComponents) {
  const TRecHL7PID r = du().HL7ValueToRecHL7PID(
      "PID|1|E1|I1|A1|Doe^John^Q^Jr|Maiden|19800131|f|Al|R|1 Main^Apt 2^Town^ST^12345^US|CC|555-1|555-2|EN|M|"
      "Rel|Acc|123-45-6789|DL9");
  EXPECT_EQ(r.Segment, "PID");
  EXPECT_EQ(r.SetID, "1");
  EXPECT_EQ(r.ExternalID, "E1");
  EXPECT_EQ(r.InternalID, "I1");
  EXPECT_EQ(r.AlternateID, "A1");
  EXPECT_EQ(r.LastName, "Doe");
  EXPECT_EQ(r.FirstName, "John");
  EXPECT_EQ(r.MiddleName, "Q");
  EXPECT_EQ(r.Suffix, "Jr");
  EXPECT_EQ(r.MothersMaidenName, "Maiden");
  EXPECT_EQ(r.BirthDate, "01/31/1980");
  EXPECT_EQ(r.Gender, "Female");
  EXPECT_EQ(r.Alias, "Al");
  EXPECT_EQ(r.Race, "R");
  EXPECT_EQ(r.Address1, "1 Main");
  EXPECT_EQ(r.Address2, "Apt 2");
  EXPECT_EQ(r.City, "Town");
  EXPECT_EQ(r.State, "ST");
  EXPECT_EQ(r.Zip, "12345");
  EXPECT_EQ(r.Country, "US");
  EXPECT_EQ(r.CountryCode, "CC");
  EXPECT_EQ(r.HomePhone, "555-1");
  EXPECT_EQ(r.WorkPhone, "555-2");
  EXPECT_EQ(r.Language, "EN");
  EXPECT_EQ(r.MaritalStatus, "M");
  EXPECT_EQ(r.Religion, "Rel");
  EXPECT_EQ(r.AccountNumber, "Acc");
  EXPECT_EQ(r.SSN, "123-45-6789");
  EXPECT_EQ(r.DriversLicence, "DL9");
}

TEST_F(HL7Test, BirthDatesGendersAndForeignTexts) {
  const struct {
    std::string text;
    std::string birth, gender, last;
  } cases[] = {
      {"PID|||||||19800131|f", "01/31/1980", "Female", ""},
      {"PID|||||||20001209|M", "12/09/2000", "Male", ""},
      {"PID|||||||1980-01-31|U", "1980-01-31", "U", ""},
      {"PID|||||||198001|m", "198001", "Male", ""},
      {"PID|||||||abcdefgh|Fem", "ef/gh/abcd", "Fem", ""},
      {"PID|||||Doe", "", "", "Doe"},  // missing fields and components read empty
      {"MSH|^~\\&|||||Doe", "", "", ""},
      {"pid|||||Doe", "", "", ""},
      {" PID|||||Doe", "", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TRecHL7PID r = du().HL7ValueToRecHL7PID(c.text);
    EXPECT_EQ(r.BirthDate, c.birth);
    EXPECT_EQ(r.Gender, c.gender);
    EXPECT_EQ(r.LastName, c.last);
    if (c.text.rfind("PID", 0) != 0) {
      EXPECT_EQ(r, TRecHL7PID{});
    }
  }
}

// The segment is one line of text: its reader stops at a line end or NUL,
// and its writer keeps a value's line break from cutting the segment short
// (an imported address of two lines lost every field after it).
TEST_F(HL7Test, ASegmentIsOneLine) {
  const struct {
    std::string text;
    std::string last, city, gender;
  } cases[] = {
      {"PID|||||Doe|||M\rPID|||||Roe|||F", "Doe", "", "Male"},
      {"PID|||||Doe|||M\nNTE|1||note", "Doe", "", "Male"},
      {std::string("PID|||||Doe\0Roe|||F", 20), "Doe", "", ""},
      {"PID|||||Doe||||||1 Main St^^Springfield", "Doe", "Springfield", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TRecHL7PID r = du().HL7ValueToRecHL7PID(c.text);
    EXPECT_EQ(r.LastName, c.last);
    EXPECT_EQ(r.City, c.city);
    EXPECT_EQ(r.Gender, c.gender);
  }
  TRecHL7PID two;
  two.Address1 = "1 Main St\r\nBack door";
  two.City = "Springfield";
  two.SSN = std::string("123\0", 4) + "45";
  const std::string segment = du().RecHL7PIDToHL7Value(two);
  EXPECT_EQ(segment.find_first_of(std::string_view("\r\n\0", 3)), std::string::npos) << segment;
  const TRecHL7PID back = du().HL7ValueToRecHL7PID(segment);
  EXPECT_EQ(back.Address1, "1 Main St  Back door");
  EXPECT_EQ(back.City, "Springfield");
  EXPECT_EQ(back.SSN, "123 45");
}

class XLinkImportTest : public HL7Test {
 protected:
  static std::string Drawer() { return qb::test::TestPath("C:\\Cabinets\\Patients\\Doe"); }
  static fs::path DataFolder() { return qb::test::FsPath(Drawer() + "\\$QuillboxData$"); }
  static fs::path XmlFile() { return DataFolder() / "$XLink$.xml"; }
  static fs::path DataFile() { return DataFolder() / "$QuillboxData$.txt"; }
  void Import() { du().XLinkXMLFileToQuillboxDataFile(Drawer()); }
};

TEST_F(XLinkImportTest, APatientFileBecomesTheDrawersDataFile) {
  qb::test::WriteFile(XmlFile(),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<Demographic><Patient ChartNumber=\" C-17 \" FirstName=\"Zo\xC3\xAB\" LastName=\"Doe\" "
                      "MiddleName=\"Q\" HomePhone=\"555-1\" WorkPhone=\"555-2\" Marital=\"S\" Address1=\"1 Main\" "
                      "Address2=\"\" City=\"Town\" State=\"ST\" ZipCode=\"12345\" BirthDate=\"19800131\" "
                      "SSN=\"123\" Sex=\"F\"/></Demographic>");
  Import();
  EXPECT_FALSE(fs::exists(XmlFile()));
  ASSERT_TRUE(fs::exists(DataFile()));
  std::string text;
  ASSERT_TRUE(utils::LoadTextFile(Drawer() + "\\$QuillboxData$\\$QuillboxData$.txt", text));
  EXPECT_EQ(text, "HL7PID=PID||C-17|||Doe^Zo\xC3\xAB^Q||19800131|F|||1 Main^^Town^ST^12345||555-1|555-2||S|||123\r\n");
  // Read back from the key line.
  const TRecHL7PID r = du().HL7ValueToRecHL7PID(text.substr(7, text.size() - 9));
  EXPECT_EQ(r.FirstName, "Zo\xC3\xAB");
  EXPECT_EQ(r.Gender, "Female");
  EXPECT_EQ(r.BirthDate, "01/31/1980");
}

TEST_F(XLinkImportTest, ThePatientFileStaysUnlessItsDataWasWritten) {
  const struct {
    const char* what;
    std::string xml;
    std::function<void()> prepare;
    bool dataFileAfter;
  } cases[] = {
      {"not XML", "<Demographic><Patient LastName=", [] {}, false},
      {"no patient", "<Demographic><Person LastName=\"Doe\"/></Demographic>", [] {}, false},
      {"another root", "<Patients><Patient LastName=\"Doe\"/></Patients>", [] {}, false},
      {"the data file cannot be written", "<Demographic><Patient LastName=\"Doe\"/></Demographic>",
       [] { fs::create_directories(DataFile()); }, false},
      {"a data file is there already", "<Demographic><Patient LastName=\"Doe\"/></Demographic>",
       [] { qb::test::WriteFile(DataFile(), "HL7PID=PID|||||Kept\r\n"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(DataFolder());
    qb::test::WriteFile(XmlFile(), c.xml);
    c.prepare();
    Import();
    EXPECT_TRUE(fs::exists(XmlFile()));
    EXPECT_EQ(fs::is_regular_file(DataFile()), c.dataFileAfter);
  }
  EXPECT_EQ(qb::test::ReadFile(DataFile()), "HL7PID=PID|||||Kept\r\n");
  // No patient file: nothing happens.
  fs::remove_all(DataFolder());
  Import();
  EXPECT_FALSE(fs::exists(DataFolder()));
}

}  // namespace
}  // namespace qb::data
