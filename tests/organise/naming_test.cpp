// Naming rules: every field kind, automatic numbers with and without filling
// gaps, versioning, bad expressions, the naming list with its earlier INI
// storage, and the output path of a convert-job destination.
#include <gtest/gtest.h>

#include "organise/cabinets.h"
#include "organise/naming.h"
#include "organise_test_host.h"
#include "platform/datetime.h"
#include "utils/datetime.h"
#include "utils/ini_file.h"
#include "utils/strings.h"
#include "utils/system_utils.h"

namespace qb::organise::test {
namespace {

// «, » and the default rule's expression.
const std::string L = "\xC2\xAB";
const std::string R = "\xC2\xBB";
std::string F(const std::string& inner) { return L + inner + R; }

class NamingTest : public OrganiseTest {
 protected:
  void TearDown() override {
    SetNamingFillGaps(false);
    OrganiseTest::TearDown();
  }
  static std::unique_ptr<TNaming> Rule(const std::string& expression, int increment = 0, int context = ncFile) {
    auto naming = std::make_unique<TNaming>(nullptr);
    naming->Data().Name = expression;
    naming->Data().IncrementID = increment;
    naming->Data().ContextID = context;
    return naming;
  }
  static std::string Today(const char* format) {
    return utils::FormatDateTimeForName(format, platform::Now(), true);
  }
};

TEST_F(NamingTest, EveryFieldKind) {
  MakeDir(TestPath("C:\\Cab\\Clients\\Smith\\2015"));
  ASSERT_NE(Cabinets().AddCabinet("Cab", TestPath("C:\\Cab"), kCabStandard, false), nullptr);
  PutFile(TestPath("C:\\Docs\\Scan.pdf"), "%PDF");
  const TDateTime stamp = utils::EncodeDateTime(2016, 3, 4, 5, 6, 7);
  struct Case {
    std::string expression;
    std::string dir;
    std::string expected;
  };
  const std::string smith = TestPath("C:\\Cab\\Clients\\Smith\\2015");
  const Case cases[] = {
      {"Invoice", TestPath("C:\\Docs"), "Invoice"},
      {F("ORIGINAL Name") + " copy", TestPath("C:\\Docs"), "Scan copy"},
      {F("USER"), TestPath("C:\\Docs"), utils::GetLoginUserName()},
      {F("computer") + "-" + F("User"), TestPath("C:\\Docs"), utils::GetLocalComputerName() + "-" + utils::GetLoginUserName()},
      {F("FOLDER Parent 1"), smith, "2015"},
      {F("FOLDER Parent 3"), smith, "Clients"},
      {F("FOLDER Parent x"), smith, ""},
      {F("FOLDER Level 1"), smith, "Smith"},
      {F("FOLDER Level 2"), smith, "2015"},
      {F("FOLDER Drawer"), smith, "Clients"},
      {F("DATE yyyy-mm-dd") + " " + F("BARCODE"), TestPath("C:\\Docs"), "2016-03-04 bc"},
      {F("DATE CREATED yyyy"), TestPath("C:\\Nowhere"), "2001"},
      {F("DATE MODIFIED yyyy"), TestPath("C:\\Nowhere"), ""},  // neither file nor date: empty, so no name
      {F("DATE hh:nn"), TestPath("C:\\Docs"), "0506"},         // forbidden characters leave the format
      {F("DATE t"), TestPath("C:\\Docs"), "5-06 AM"},          // and the locale's ":" leaves the name
      {F("BARCODE 3") + "_" + F("ZONE Total") + "_" + F("TEXT Invoice No"), TestPath("C:\\Docs"), "bc3_znTotal_txInvoice No"},
      {F("UNKNOWN"), TestPath("C:\\Docs"), ""},
      // «INC n» sets the digits and gives nothing itself.
      {F("INC 2") + F("ORIGINAL Name") + " ", TestPath("C:\\Docs"), "Scan 01"},
      {F("INC 2") + "Part", TestPath("C:\\Docs"), ""},
      // Unbalanced markers are no field: the text stays as it is.
      {"Scan " + L + "ORIGINAL Name", TestPath("C:\\Docs"), "Scan " + L + "ORIGINAL Name"},
      {F("USER") + " " + L + "DATE", TestPath("C:\\Docs"), utils::GetLoginUserName() + " " + L + "DATE"},
      {"A" + R + " B", TestPath("C:\\Docs"), "A" + R + " B"},
  };
  for (const Case& c : cases) {
    auto naming = Rule(c.expression);
    naming->SetNowDate(stamp);
    naming->SetCreatedDate(utils::EncodeDate(2001, 1, 1));
    naming->OnNamingGetFieldValue = [](int type, const std::string& params, std::string& value) {
      const char* kinds[] = {"bc", "zn", "tx"};
      value = std::string(kinds[type]) + params + ":/";  // cleaned of forbidden characters
    };
    const std::string name = c.dir == TestPath("C:\\Docs") ? TestPath("C:\\Docs\\Scan.pdf") : "Scan";
    EXPECT_EQ(naming->EvaluateNaming(name, ".pdf", c.dir, TestPath("C:\\Cab"), "Clients", false), c.expected) << c.expression;
    EXPECT_EQ(naming->LastValue(), c.expected);
    // Every evaluation forgets the dates it was given.
    EXPECT_EQ(naming->CreatedDate(), 0);
  }
}

TEST_F(NamingTest, ExampleModeAndMissingInputs) {
  auto both = Rule(F("USER") + " " + F("DATE yyyy-mm-dd"));
  EXPECT_EQ(both->GetExample(), "USER " + Today("yyyy-mm-dd"));
  EXPECT_EQ(both->LastExample(), "USER " + Today("yyyy-mm-dd"));
  EXPECT_EQ(both->LastValue(), "");
  auto fields = Rule(F("ORIGINAL Name") + F("FOLDER Drawer") + F("BARCODE") + F("INC 3"));
  EXPECT_EQ(fields->GetExample(), "ORIGINALFOLDERBARCODE");
  // Outside example mode: a document field without a reader, and an original name without a name.
  auto barcode = Rule(F("BARCODE"));
  EXPECT_EQ(barcode->EvaluateNaming("Scan", ".pdf", TestPath("C:\\Docs"), "", "", false), "");
  auto original = Rule(F("ORIGINAL Name") + " x");
  EXPECT_EQ(original->EvaluateNaming("", ".pdf", TestPath("C:\\Docs"), "", "", false), "");
  // No cabinet: the drawer fields are empty.
  auto drawer = Rule(F("FOLDER Drawer") + F("FOLDER Level 1"));
  EXPECT_EQ(drawer->EvaluateNaming("Scan", ".pdf", TestPath("C:\\Cab\\Clients\\Smith"), "", "Clients", false), "");
}

TEST_F(NamingTest, AutomaticNumbersWithAndWithoutGaps) {
  for (const char* file : {"Scan 01.pdf", "Scan 03.pdf", "Report 01.pdf", "Other 07.txt"}) PutFile(TestPath("C:\\Docs\\") + file, "x");
  PutFile(TestPath("C:\\Docs\\Scan.pdf"), "%PDF");
  PutFile(TestPath("C:\\Docs\\Report07.pdf"), "%PDF");
  MakeDir(TestPath("C:\\Docs\\Box 01"));
  struct Case {
    std::string input;
    int increment;
    bool fillGaps;
    int context;
    std::string expected;
  };
  const std::string rule = F("ORIGINAL Name") + " ";
  const Case cases[] = {
      {TestPath("C:\\Docs\\Scan.pdf"), 2, false, ncFile, "Scan 04"},
      {TestPath("C:\\Docs\\Scan.pdf"), 2, true, ncFile, "Scan 02"},
      {TestPath("C:\\Docs\\Scan.pdf"), 3, false, ncFile, "Scan 004"},
      // Versioning: a name already numbered with that many digits is numbered afresh.
      {TestPath("C:\\Docs\\Report07.pdf"), 2, false, ncFile, "Report 02"},
      {"Box", 2, false, ncFolder, "Box 02"},
      {"Fresh", 2, false, ncFile, "Fresh 01"},
  };
  for (const Case& c : cases) {
    SetNamingFillGaps(c.fillGaps);
    auto naming = Rule(rule, c.increment, c.context);
    EXPECT_EQ(naming->EvaluateNaming(c.input, ".pdf", TestPath("C:\\Docs"), "", "", false), c.expected) << c.input;
  }
  SetNamingFillGaps(false);
  // Without an existing folder no number is found.
  auto nowhere = Rule(rule, 2);
  EXPECT_EQ(nowhere->EvaluateNaming("Scan", ".pdf", TestPath("C:\\Nowhere"), "", "", false), "Scan ");
  // Several numbered names at once.
  auto several = Rule(rule, 2);
  utils::TStringList list;
  several->GetMultiIncrExpressions(list, 3, TestPath("C:\\Docs\\Scan.pdf"), "pdf", TestPath("C:\\Docs"), "", "");
  EXPECT_EQ(list.Strings(), (std::vector<std::string>{TestPath("C:\\Docs\\Scan 04.pdf"), TestPath("C:\\Docs\\Scan 05.pdf"),
                                                      TestPath("C:\\Docs\\Scan 06.pdf")}));
  EXPECT_EQ(several->NumIncrExpressions(), 0);
}

TEST_F(NamingTest, DataStringsAndTexts) {
  auto naming = std::make_unique<TNaming>(nullptr);
  naming->GetValuesFromDataString("\"Invoice|x\"|01, 02|Invoice 01|1");
  EXPECT_EQ(naming->Data().Name, "Invoice|x");
  EXPECT_EQ(naming->IncrementID(), 2);
  EXPECT_EQ(naming->Data().Example, "Invoice 01");
  EXPECT_EQ(naming->ContextID(), ncFolder);
  TNaming back(nullptr);
  back.GetValuesFromDataString(naming->BuildDataString());
  EXPECT_EQ(back.Data(), naming->Data());
  naming->GetValuesFromDataString("Plain|Default|Ex");
  EXPECT_EQ(naming->IncrementID(), 0);
  EXPECT_EQ(naming->ContextID(), ncBoth);
  EXPECT_EQ(IncrementText(6), "000001, 000002");
  EXPECT_EQ(IncrementText(0), "None");
  EXPECT_EQ(IncrementText(9, true), "Default");
  EXPECT_EQ(AppliesToStr(2), "Both");
  EXPECT_EQ(AppliesToStr(3), "");
  auto def = TNaming::CreateDefault(nullptr);
  EXPECT_EQ(def->Data().Name, F("ORIGINAL Name") + " ");
  EXPECT_TRUE(def->HasOriginalInExp());
  EXPECT_FALSE(def->HasFolderInExp());
  EXPECT_TRUE(def->VersioningExpression(def->Data().Name, 1));
}

class Offers : public TNamingOffers {
 public:
  std::vector<std::string> names;
  void Clear() override { names.clear(); }
  void Add(const std::string& AName, TNaming*) override { names.push_back(AName); }
};

TEST_F(NamingTest, ListStoresOffersAndDeletes) {
  TNamings namings(true);
  namings.AddDefault();
  namings.AddDefault();  // only into an empty list
  ASSERT_EQ(namings.Count(), 1);
  TRecNaming invoices;
  invoices.Name = "Invoice " + F("DATE yyyy");
  invoices.ContextID = ncBoth;
  invoices.FoldersText = "Invoices\r\nBills";
  ASSERT_NE(namings.AddNamingEx(invoices, false), nullptr);
  TRecNaming folders;
  folders.Name = "Folder " + F("USER");
  folders.ContextID = ncFolder;
  ASSERT_NE(namings.AddNamingEx(folders, false), nullptr);

  TNamings loaded(false);
  ASSERT_EQ(loaded.Count(), 3);
  Offers offers;
  loaded.EvaluateNamings(&offers, "Scan", ".pdf", TestPath("C:\\Docs\\Invoices"), "", "", ncFile, false);
  // The default rule numbers only in an existing folder.
  EXPECT_EQ(offers.names, (std::vector<std::string>{"", "Invoice " + Today("yyyy"), "Scan "}));
  loaded.EvaluateNamings(&offers, "Scan", ".pdf", TestPath("C:\\Docs\\Orders"), "", "", ncFile, false);
  EXPECT_EQ(offers.names, (std::vector<std::string>{"", "Scan "}));
  loaded.EvaluateNamings(&offers, "Scan", "", TestPath("C:\\Docs\\bills"), "", "", ncFolder, false);
  EXPECT_EQ(offers.names, (std::vector<std::string>{"", "Folder " + utils::GetLoginUserName(),
                                                    "Invoice " + Today("yyyy")}));
  EXPECT_EQ(loaded.IndexOf("folder " + F("user")), 0);
  EXPECT_EQ(loaded.GetName(5), "");
  EXPECT_EQ(loaded.GetNamingOption("nothing"), nullptr);
  loaded.DeleteNaming("FOLDER " + F("USER"));
  loaded.DeleteNaming("nothing");
  EXPECT_EQ(TNamings(false).Count(), 2);
}

TEST_F(NamingTest, EarlierINIStorageBothWays) {
  const std::string file = suite::GetDataRoot() + "\\NamingOptions.ini";
  PutFile(file,
          "[General]\r\nSorted=0\r\n[Most Recently Used Dates]\r\nyyyy-mm-dd=1\r\n[Naming Options]\r\n"
          "0=Beta|01, 02|Beta 01|0\r\n1=Alpha|None|Alpha\r\n");
  PutFile(suite::GetDataRoot() + "\\SortOrder.ini", "[NamingOptions.ini]\r\nSorted=0\r\n0=\"Beta\"\r\n1=\"Alpha\"\r\n");
  TNamings namings(true);
  namings.ConvertToDB(false);
  ASSERT_EQ(namings.Count(), 2);
  EXPECT_EQ(Names(namings), (std::vector<std::string>{"Beta", "Alpha"}));  // the old order kept
  EXPECT_EQ(namings.GetNamingOption("Beta")->IncrementID(), 2);
  EXPECT_EQ(namings.GetNamingOption("Alpha")->ContextID(), ncBoth);
  EXPECT_EQ(namings.MRUDatesList().Value("yyyy-mm-dd"), "1");
  // Stored as items: a fresh list sees them.
  EXPECT_EQ(TNamings(false).Count(), 2);

  // Written back: headings for every section, the data strings in list order.
  utils::SaveTextFile(file, "");
  namings.SaveNamings(false);
  utils::TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("Naming Options", "0", ""), "Beta|01, 02|Beta 01|0");
  EXPECT_EQ(ini.ReadString("Naming Options", "1", ""), "Alpha|None|Alpha|2");
  EXPECT_EQ(ini.ReadString("General", "Sorted", ""), "0");
  EXPECT_EQ(ini.ReadString("Most Recently Used Dates", "yyyy-mm-dd", ""), "1");
  // The profile functions drop enclosing quotes when reading: look at the text.
  EXPECT_NE(GetFile(suite::GetDataRoot() + "\\SortOrder.ini").find("1=\"Alpha\""), std::string::npos);
}

TEST_F(NamingTest, OutputPathOfADestination) {
  PutFile(TestPath("C:\\In\\Sub\\a.pdf"), "%PDF");
  PutFile(TestPath("C:\\In\\Sub\\noext"), "%PDF");
  PutFile(TestPath("C:\\Out\\Sub\\a 01.pdf"), "x");
  struct Case {
    const char* what;
    std::string input;
    std::string exp;
    int inc;
    std::string folderExp;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", TestPath("C:\\In\\Sub\\a.pdf"), "", 0, "", TestPath("C:\\Out\\Sub\\a.pdf")},
      {"plain without extension", TestPath("C:\\In\\Sub\\noext"), "", 0, "", TestPath("C:\\Out\\Sub\\noext")},
      {"the original name is plain", TestPath("C:\\In\\Sub\\a.pdf"), F("ORIGINAL Name"), 0, "", TestPath("C:\\Out\\Sub\\a.pdf")},
      {"a fixed name", TestPath("C:\\In\\Sub\\a.pdf"), "Invoice", 0, "", TestPath("C:\\Out\\Sub\\Invoice.pdf")},
      {"numbered", TestPath("C:\\In\\Sub\\a.pdf"), F("ORIGINAL Name") + " ", 2, "", TestPath("C:\\Out\\Sub\\a 02.pdf")},
      {"empty result takes the name", TestPath("C:\\In\\Sub\\a.pdf"), F("BARCODE"), 0, "", TestPath("C:\\Out\\Sub\\a.pdf")},
      {"folder rule", TestPath("C:\\In\\Sub\\a.pdf"), "", 0, F("USER"), TestPath("C:\\Out\\Sub\\") + utils::GetLoginUserName() + "\\a.pdf"},
      {"folder and file rule", TestPath("C:\\In\\Sub\\a.pdf"), "x", 0, F("USER"),
       TestPath("C:\\Out\\Sub\\") + utils::GetLoginUserName() + "\\x.pdf"},
      {"invalid folder result", TestPath("C:\\In\\Sub\\a.pdf"), "", 0, "a:b", TestPath("C:\\Out\\Sub\\a.pdf")},
  };
  for (const Case& c : cases) {
    data::TRecDestination d;
    d.MainDir = TestPath("C:\\Out");
    d.BaseDir = TestPath("C:\\In");
    d.FileTypeID = 8;
    d.FileNameExp = c.exp;
    d.FileNameInc = c.inc;
    d.FolderNameExp = c.folderExp;
    utils::TStringList list;
    EXPECT_EQ(GetDestinationOutputPath(c.input, d, false, &list, nullptr), c.expected) << c.what;
    if (c.inc > 0) {
      ASSERT_EQ(list.Count(), 1000) << c.what;
      EXPECT_EQ(list[0], TestPath("C:\\Out\\Sub\\a 02.pdf"));
    } else {
      EXPECT_EQ(list.Count(), 0) << c.what;
    }
    // Forced plain: the namings are left out.
    EXPECT_EQ(GetDestinationOutputPath(c.input, d, true, nullptr, nullptr),
              TestPath("C:\\Out\\Sub\\") + (c.input.ends_with("noext") ? "noext" : "a.pdf"))
        << c.what;
  }
}

}  // namespace
}  // namespace qb::organise::test
