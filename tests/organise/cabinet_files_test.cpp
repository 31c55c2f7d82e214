// The cabinet files of earlier versions on their way forward (data strings
// and INI files, then XML, then items), the XML cabinet files still read and
// written, bad files among them, and the Outlook folder lists.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "organise/cabinets.h"
#include "organise_test_host.h"
#include "suite/suite_env.h"
#include "utils/system_utils.h"

namespace qb::organise::test {
namespace {

// Puts cabinet files of earlier versions into the data root, lets TCabinets convert or load them,
// and checks the XML on disk and the cabinets in memory. Constructing a TCabinets starts the
// conversion of the oldest files to XML, so those must be in place before the object is made. The
// constructor does not load the XML; that takes an explicit load call, and ConvertToDB carries the
// cabinets on into database storage. Tests of stored data read it back through a second TCabinets,
// so that nothing is answered from the memory of the first.
class CabinetFilesTest : public OrganiseTest {
 protected:
  static std::string Root(const std::string& name) { return DataRoot() + "\\" + name; }
  // The oldest files: one data string per line, and the INI file of the
  // advanced cabinets.
  static void PutOldestFiles() {
    // Field 4 is the index name, field 6 the alternative path and field 9 the category. The Tax
    // 2014 line stops after its path, to show what becomes of fields that a line does not reach.
    PutFile(Root("Cabinets.cdef"),
            "Invoices,C:\\Docs\\Invoices,1,IDX1501011,1,D:\\Alt,0,0,,\r\n"
            "\r\n"
            "\"Tax 2014\",\"C:\\Docs\\Tax 2014\"\r\n"
            "Projects,\\,0,,0,,1,0,Design,\r\n");
    // The section names the cabinet and each key a drawer. The value holds path, e-mail, status
    // and categories, so Plans has an empty e-mail, status 0 and the category Design.
    PutFile(Root("VirtualCabinets.ini"),
            "[Projects]\r\nPlans=C:\\Plans,,0,Design\r\nSite=C:\\Site,,0,Build\r\n");
  }
  // Keeps the order of the drawers, so a comparison checks their order as well as their names.
  static std::vector<std::string> DrawerNames(const TCabinet& cab) {
    std::vector<std::string> names;
    for (const auto& d : cab.Drawers()) names.push_back(d.Name);
    return names;
  }
};

TEST_F(CabinetFilesTest, OldestFilesBecomeXMLOnceAndStay) {
  PutOldestFiles();
  TCabinets first;
  ASSERT_TRUE(Exists(Root("Cabinets.xml")));
  ASSERT_TRUE(Exists(Root("CabinetsAdvanced.xml")));
  // The files of the earlier version stay where they are.
  EXPECT_TRUE(Exists(Root("Cabinets.cdef")));
  EXPECT_TRUE(Exists(Root("VirtualCabinets.ini")));

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(GetFile(Root("Cabinets.xml")).c_str()));
  const pugi::xml_node root = doc.child("Cabinets.xml");
  ASSERT_TRUE(root);
  // The 4 matches the lines of the source file, the blank one included, while only three Cabinet
  // nodes are written. The number must not be used as a count of the nodes.
  EXPECT_STREQ(root.child_value("NumCabinets"), "4");
  std::vector<pugi::xml_node> cabs;
  for (auto node : root.children("Cabinet")) cabs.push_back(node);
  ASSERT_EQ(cabs.size(), 3u);  // the blank line makes none
  EXPECT_STREQ(cabs[0].child_value("Name"), "Invoices");
  EXPECT_STREQ(cabs[0].child_value("AltPath"), "D:\\Alt");
  EXPECT_STREQ(cabs[0].child_value("DefaultIndexName"), "IDX1501011");
  EXPECT_STREQ(cabs[1].child_value("Path"), "C:\\Docs\\Tax 2014");
  EXPECT_FALSE(cabs[1].child("NoDelete"));  // as far as the data string goes
  EXPECT_STREQ(cabs[2].child_value("Category"), "Design");

  // The drawer of the Part's example, field by field.
  pugi::xml_document adv;
  ASSERT_TRUE(adv.load_string(GetFile(Root("CabinetsAdvanced.xml")).c_str()));
  const pugi::xml_node cab = adv.child("CabinetsAdvanced.xml").child("Cabinet");
  EXPECT_STREQ(cab.child_value("FixedName"), "Projects");
  const pugi::xml_node plans = cab.child("Drawer");
  EXPECT_STREQ(plans.child_value("Name"), "Plans");
  EXPECT_STREQ(plans.child_value("Path"), "C:\\Plans");
  // An empty field inside the line still gives a node. child_value returns an empty string for a
  // missing node too, so the node itself is tested first.
  EXPECT_TRUE(plans.child("Email"));
  EXPECT_STREQ(plans.child_value("Email"), "");
  EXPECT_STREQ(plans.child_value("StatusID"), "0");
  EXPECT_STREQ(plans.child_value("Categories"), "Design");

  // An existing target is never written over.
  const std::string xml = GetFile(Root("Cabinets.xml"));
  // The source now lists a different cabinet, so a second conversion would show as changed bytes.
  PutFile(Root("Cabinets.cdef"), "Other,C:\\Other\r\n");
  TCabinets second;
  EXPECT_EQ(GetFile(Root("Cabinets.xml")), xml);
}

TEST_F(CabinetFilesTest, OutlookFolderStoreRidesOnTheFirstDrawer) {
  // The last two fields are the entry and the store. The entry stays with the drawer, while the
  // store moves up to the cabinet node.
  PutFile(Root("Outlook.ini"), "[Inbox]\r\nClients=C:\\Mail\\Clients,a@b.example,0,,ENTRY1,STORE9\r\n");
  TCabinets cabs;
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(GetFile(Root("CabinetsOutlook.xml")).c_str()));
  const pugi::xml_node cab = doc.child("CabinetsOutlook.xml").child("Cabinet");
  EXPECT_STREQ(cab.child_value("FixedName"), "Inbox");
  EXPECT_STREQ(cab.child_value("StoreID"), "STORE9");
  EXPECT_STREQ(cab.child("Drawer").child_value("EntryID"), "ENTRY1");
  EXPECT_STREQ(cab.child("Drawer").child_value("Email"), "a@b.example");
}

// The whole chain into database storage, and a second run that changes nothing.
TEST_F(CabinetFilesTest, ChainIntoDatabaseStorageKeepsNamesPathsAndDrawers) {
  data::SetFileStoreMode(false);
  PutOldestFiles();
  // This is the reverse of the sorted order, so the check of the names below can tell which of the
  // two was used.
  PutFile(Root("CabinetsOrder.txt"), "Tax 2014\r\nProjects\r\nInvoices\r\n");
  TCabinets cabs;
  cabs.ConvertToDB(false);
  ASSERT_EQ(cabs.Count(), 3);
  const TCabinet* invoices = cabs.Get_Item("Invoices");
  ASSERT_NE(invoices, nullptr);
  EXPECT_EQ(invoices->Data().Path, "C:\\Docs\\Invoices");
  EXPECT_EQ(invoices->Data().AltPath, "D:\\Alt");
  EXPECT_EQ(invoices->IndexName(), "IDX1501011");
  EXPECT_TRUE(invoices->Data().NoDelete);
  EXPECT_TRUE(invoices->Data().AutoIndex);
  const TCabinet* projects = cabs.Get_Item("Projects");
  ASSERT_NE(projects, nullptr);
  EXPECT_TRUE(projects->IsAdvanced());
  // An advanced cabinet stored with the path "\" lives below the cabinet root.
  EXPECT_EQ(projects->Data().Path, cabs.CabRootDir() + "\\Projects");
  EXPECT_EQ(DrawerNames(*projects), (std::vector<std::string>{"Plans", "Site"}));
  // The drawer is stored as Site, so the search by name ignores case.
  EXPECT_EQ(projects->GetDrawerPathFromName("site"), "C:\\Site");
  // A list converted from data strings says nothing of its order, so it
  // stays sorted and the old display order does not apply.
  EXPECT_EQ(Names(cabs), (std::vector<std::string>{"Invoices", "Projects", "Tax 2014"}));

  // What is stored comes back in a fresh list.
  TCabinets fresh;
  fresh.LoadCabinets();
  ASSERT_EQ(fresh.Count(), 3);
  EXPECT_EQ(DrawerNames(*fresh.Get_Item("Projects")), (std::vector<std::string>{"Plans", "Site"}));
  // The count alone would not show an item that was deleted and stored anew; an unchanged ID does.
  const int id = fresh.Get_Item("Invoices")->ID();

  fresh.ConvertToDB(false);
  EXPECT_EQ(fresh.Count(), 3);
  EXPECT_EQ(fresh.Get_Item("Invoices")->ID(), id);
  EXPECT_EQ(fresh.Get_Item("Projects")->Drawers().size(), 2u);
  // A third list reads the storage again, so duplicates written by the second run would show even
  // if the list in memory hid them.
  TCabinets third;
  third.LoadCabinets();
  EXPECT_EQ(third.Count(), 3);
}

TEST_F(CabinetFilesTest, ReadingTheXMLList) {
  // The bytes C2 AB and C2 BB are the UTF-8 guillemets around a variable name. The Unknown and
  // Stray nodes must neither stop the reading nor add a cabinet.
  PutFile(Root("Cabinets.xml"),
          "<?xml version=\"1.0\"?>\n<Cabinets.xml><Sorted>False</Sorted>"
          "<Cabinet><Name>Hidden</Name><Path>\xC2\xABUSERPATH\xC2\xBB\\Docs</Path><StatusID>2</StatusID>"
          "<SystemEdit>True</SystemEdit><Unknown><Deep>x</Deep></Unknown></Cabinet>"
          "<Cabinet><Name>\xC2\xABUSERNAME\xC2\xBB files</Name><Path>C:\\U</Path><Split>True</Split>"
          "<SplitCabinet>Hidden</SplitCabinet></Cabinet>"
          "<Stray>ignored</Stray></Cabinets.xml>");
  TCabinets cabs;
  cabs.LoadFromXML(Root("Cabinets.xml"));
  ASSERT_EQ(cabs.Count(), 2);
  EXPECT_FALSE(cabs.Sorted());
  const TCabinet* hidden = cabs.Get_Item("Hidden");
  ASSERT_NE(hidden, nullptr);
  // A non-zero old status means hidden; the stored status is 0.
  EXPECT_TRUE(hidden->Hidden());
  EXPECT_EQ(hidden->StatusID(), 0);
  // SystemEdit in the file becomes SharedEdit on the cabinet.
  EXPECT_TRUE(hidden->Data().SharedEdit);
  EXPECT_EQ(hidden->Data().Path, utils::GetAppDataParentFolder() + "\\Docs");
  // Variables are replaced in names as well as in paths, so the cabinet is found under the login
  // name and not under the text of the file.
  const TCabinet* user = cabs.Get_Item(utils::GetLoginUserName() + " files");
  ASSERT_NE(user, nullptr);
  EXPECT_TRUE(user->Data().Split);
  EXPECT_EQ(user->Data().SplitCabinet, "Hidden");

  TCabinets raw;
  // Set before the load, this keeps the variables as written; the same file gave the expanded path
  // above.
  raw.SetSkipVarSub(true);
  raw.LoadFromXML(Root("Cabinets.xml"));
  EXPECT_EQ(raw.Get_Item("Hidden")->Data().Path, "\xC2\xABUSERPATH\xC2\xBB\\Docs");
}

// Bad files are skipped whole; the cabinets already listed and those of the
// other files stay.
TEST_F(CabinetFilesTest, BadXMLFilesLoseNothingElse) {
  // The text has 145 characters and the truncated case keeps 72, two more than the end of the
  // first cabinet. Kept is therefore complete in the cut file, and its absence from the list shows
  // that a damaged file is refused as a whole and not read up to the damage.
  const std::string good =
      "<Cabinets.xml><Cabinet><Name>Kept</Name><Path>C:\\Kept</Path></Cabinet>"
      "<Cabinet><Name>Second</Name><Path>C:\\Second</Path></Cabinet></Cabinets.xml>";
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The binary case gives its length of 5, because its first byte is zero and would otherwise end
  // the string at once.
  const Case cases[] = {
      {"malformed", "<Cabinets.xml><Cabinet><Name>A</Name></Cabinet></Wrong>"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"empty", ""},
      {"no XML at all", "Invoices,C:\\Invoices\r\n"},
      {"binary", std::string("\0\x01\xFF\xFE<", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Here the drawer's fields are attributes, while the converted file in the first test has them
    // as child nodes.
    PutFile(Root("CabinetsAdvanced.xml"),
            "<CabinetsAdvanced.xml><Version>2</Version><Cabinet><FixedName>Adv</FixedName>"
            "<Drawer Name=\"D1\" Path=\"C:\\D1\" EntryID=\"\"/></Cabinet></CabinetsAdvanced.xml>");
    PutFile(Root("Cabinets.xml"), c.bytes);
    TCabinets cabs;
    cabs.AddCabinet("Before", "C:\\Before", kCabStandard, false);
    cabs.LoadFromXML(Root("Cabinets.xml"));
    cabs.LoadAdvancedFromXML(false);
    EXPECT_EQ(Names(cabs), (std::vector<std::string>{"Adv", "Before"}));
    EXPECT_EQ(DrawerNames(*cabs.Get_Item("Adv")), std::vector<std::string>{"D1"});
    for (int i = 0; i < cabs.Count(); ++i) cabs.DeleteCabinet(0);
  }
}

TEST_F(CabinetFilesTest, WrittenXMLReadsBackAndAnEmptyListDeletesTheFile) {
  TCabinets cabs;
  TCabinet* plain = cabs.AddCabinet("Std", "C:\\Std", kCabStandard, false);
  TCabinet* adv = cabs.AddCabinet("Adv", "C:\\Adv", kCabAdvanced, false);
  ASSERT_TRUE(plain && adv);
  plain->Data().AltPath = "D:\\Alt";
  plain->Data().IsInbox = true;
  adv->AddDrawer("Plans", "C:\\Plans", false);
  adv->AddDrawer("\xC3\x84rger", "C:\\\xC3\x84rger", false);
  // An empty path stands for Cabinets.xml in the data root.
  cabs.SaveToXML("");
  cabs.SaveAdvancedCabinets(false);
  ASSERT_TRUE(Exists(Root("Cabinets.xml")));
  EXPECT_NE(GetFile(Root("CabinetsAdvanced.xml")).find("<Version>2</Version>"), std::string::npos);

  TCabinets back;
  back.LoadFromXML(Root("Cabinets.xml"));
  back.LoadAdvancedFromXML(false);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Get_Item("Std")->Data().AltPath, "D:\\Alt");
  EXPECT_TRUE(back.Get_Item("Std")->Data().IsInbox);
  // The index folder is named after the index name, so a cabinet that came back with a new one
  // would lose its index.
  EXPECT_EQ(back.Get_Item("Std")->IndexName(), plain->IndexName());
  EXPECT_EQ(DrawerNames(*back.Get_Item("Adv")), (std::vector<std::string>{"Plans", "\xC3\x84rger"}));
  // C3 A4 is the small form of the stored C3 84, so case is ignored beyond ASCII too.
  EXPECT_EQ(back.Get_Item("Adv")->GetDrawerPathFromName("\xC3\xA4rger"), "C:\\\xC3\x84rger");

  // This list is empty although both files exist, and saving it removes them. A list must
  // therefore be loaded before it is saved, or the stored cabinets are lost.
  TCabinets none;
  none.SaveToXML("");
  none.SaveAdvancedCabinets(false);
  EXPECT_FALSE(Exists(Root("Cabinets.xml")));
  EXPECT_FALSE(Exists(Root("CabinetsAdvanced.xml")));
}

TEST_F(CabinetFilesTest, OutlookCabinetsFromTheTypedListsFindTheirCabinet) {
  TCabinets cabs;
  TRecCabinet known;
  known.TypeID = kCabOutlook;
  known.FixedName = "Inbox";
  known.Name = "My inbox";
  ASSERT_NE(cabs.AddCabinetEx(known, false), nullptr);
  // Found by its folder name and type: it takes the entry, store and drawers.
  TRecCabinet from;
  from.TypeID = kCabOutlook;
  // The small i shows that the folder name is matched without regard to case; the display name My
  // inbox plays no part.
  from.FixedName = "inbox";
  from.EntryID = "E1";
  from.StoreID = "S1";
  from.Drawers.resize(1);
  from.Drawers[0].Name = "Clients";
  cabs.LoadAdvancedFromXMLCore(from, false);
  ASSERT_EQ(cabs.Count(), 1);
  EXPECT_EQ(cabs.Get_Item("My inbox")->Data().EntryID, "E1");
  // A public folder of a name in use gets a name of its own.
  cabs.AddCabinet("Public Inbox", "C:\\P", kCabStandard, false);
  // The type is part of the match, so the same folder name under another type makes a new cabinet
  // and does not change My inbox.
  from.TypeID = kCabOutlookPub;
  from.EntryID = "E2";
  cabs.LoadAdvancedFromXMLCore(from, false);
  EXPECT_NE(cabs.Get_Item("Public Inbox2"), nullptr);
  EXPECT_EQ(cabs.Count(), 3);
}

TEST_F(CabinetFilesTest, OutlookFolderLists) {
  TCabinets cabs;
  cabs.MailFoldersRef() = {{"Inbox", "", 0, "M1", "S1"}, {"Clients", "Inbox", 1, "M2", "S1"}};
  cabs.ContactFoldersRef() = {{"Contacts", "", 0, "C1", "S1"}, {"Suppliers", "Contacts", 0, "c2", "S2"}};
  cabs.SaveMailFolders();
  cabs.SaveContactFolders();
  ASSERT_TRUE(Exists(Root("OutlookMailFolders.xml")));
  TCabinets back;
  back.LoadOutlookFolders();
  EXPECT_EQ(back.MailFolders(), cabs.MailFolders());
  EXPECT_EQ(back.ContactFolders(), cabs.ContactFolders());
  // The store is not compared.
  EXPECT_EQ(back.GetContactFolderIndex("C2", "other"), 1);
  EXPECT_EQ(back.GetContactFolderIndex("none", "S1"), -1);

  // A damaged list leaves what was loaded.
  PutFile(Root("OutlookMailFolders.xml"), "<OutlookMailFolders.xml><Folder>");
  back.LoadMailFolders();
  EXPECT_EQ(back.MailFolders().size(), 2u);

  PutFile(Root("CabinetsOutlook.xml"),
          "<CabinetsOutlook.xml><Cabinet><FixedName>A</FixedName><EntryID>E1</EntryID><StoreID>S1</StoreID>"
          "</Cabinet><Cabinet><FixedName>B</FixedName></Cabinet></CabinetsOutlook.xml>");
  PutFile(Root("CabinetsOutlookPub.xml"),
          "<CabinetsOutlookPub.xml><Cabinet><EntryID>P1</EntryID></Cabinet></CabinetsOutlookPub.xml>");
  utils::TStringList ids;
  back.GetContactFolderIDs(ids);
  // B has no entry ID and gives no line. P1 has no store and still gives one, with nothing after
  // the equals sign.
  EXPECT_EQ(ids.Text(), "E1=S1\r\nP1=\r\n");
}

}  // namespace
}  // namespace qb::organise::test
