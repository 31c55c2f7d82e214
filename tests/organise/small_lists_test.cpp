// Folder templates (the tree, applying it, the template files of an earlier
// version), favorites (the XML favorites file) and custom lists.
#include <gtest/gtest.h>

#include "organise/cabinets.h"
#include "organise/custom_lists.h"
#include "organise/favorites.h"
#include "organise/templates.h"
#include "organise_test_host.h"

namespace qb::organise::test {
namespace {

class TemplatesTest : public OrganiseTest {};

TEST_F(TemplatesTest, TreeTextKeepsSiblingsInNameOrderAndDepthsInStep) {
  TFolderTree tree;
  // A line two levels deeper than the one before goes one level below it.
  tree.SetText("Tax\r\n\t\t2016\r\nClients\r\n\tZeta\r\n\tAlpha\r\n\r\n\t\t\xC3\x84rger\r\n");
  // The blank line is skipped: the last folder goes below Alpha.
  EXPECT_EQ(tree.Text(), "Clients\r\n\tAlpha\r\n\t\t\xC3\x84rger\r\n\tZeta\r\nTax\r\n\t2016");
  EXPECT_EQ(tree.NodeCount(), 6);

  TTemplates templates(true);
  templates.LoadTreeViewEx("B\r\nA\r\n\tx");
  EXPECT_EQ(templates.TreeViewToText(), "A\r\n\tx\r\nB");
  const TFolderNode* first = templates.GetTreeView().First();
  ASSERT_NE(first, nullptr);
  // Folders with sub-folders are expanded; nothing stays selected.
  EXPECT_TRUE(first->Expanded);
  EXPECT_EQ(first->ImageIndex, 0);
  EXPECT_FALSE(first->NextSibling()->Expanded);
  EXPECT_EQ(templates.GetTreeView().Selected(), nullptr);
  templates.ClearTreeView();
  EXPECT_TRUE(templates.GetTreeView().Empty());
}

TEST_F(TemplatesTest, ApplyingCreatesTheTreeBelowTheFolder) {
  TTemplates templates(true);
  ASSERT_NE(templates.AddTemplate("Clients", "Clients\r\n\t2015\r\n\t2016", false), nullptr);
  MakeDir(TestPath("C:\\Cab"));
  EXPECT_TRUE(templates.ApplyFolderTemplate(TestPath("C:\\Cab"), "clients"));
  EXPECT_TRUE(Exists(TestPath("C:\\Cab\\Clients\\2015")));
  EXPECT_TRUE(Exists(TestPath("C:\\Cab\\Clients\\2016")));
  EXPECT_EQ(templates.GetTemplateIndex("CLIENTS"), 0);

  // No folder: false and nothing made. An empty tree: false.
  EXPECT_FALSE(templates.ApplyFolderTemplate(TestPath("C:\\Missing"), "Clients"));
  EXPECT_FALSE(Exists(TestPath("C:\\Missing")));
  templates.ClearTreeView();
  EXPECT_FALSE(templates.ApplyFolderTemplate(TestPath("C:\\Cab"), ""));
  ASSERT_NE(templates.AddTemplate("Empty", "", false), nullptr);
  EXPECT_FALSE(templates.ApplyFolderTemplate(TestPath("C:\\Cab"), "Empty"));

  // From a file, and a file that is not there.
  PutFile(TestPath("C:\\tree.txt"), "Letters\r\n\tIn\r\n");
  MakeDir(TestPath("C:\\Other"));
  EXPECT_TRUE(templates.ApplyFolderTemplateFromFile(TestPath("C:\\Other"), TestPath("C:\\tree.txt")));
  EXPECT_TRUE(Exists(TestPath("C:\\Other\\Letters\\In")));
  EXPECT_FALSE(templates.ApplyFolderTemplateFromFile(TestPath("C:\\Other"), TestPath("C:\\none.txt")));
}

TEST_F(TemplatesTest, AFolderThatCannotBeMadeMakesTheResultFalseButTheOthersAreMade) {
  TTemplates templates(true);
  templates.SetRetryPause(0);
  MakeDir(TestPath("C:\\Cab"));
  // A file stands where a folder should go; a name would leave the folder.
  PutFile(TestPath("C:\\Cab\\Clients"), "a file");
  templates.LoadTreeViewEx("Clients\r\n\t2015\r\nTax\r\n..\r\n\tEscaped\r\n");
  EXPECT_FALSE(templates.ApplyFolderTemplate(TestPath("C:\\Cab"), ""));
  EXPECT_TRUE(Exists(TestPath("C:\\Cab\\Tax")));
  EXPECT_FALSE(Exists(TestPath("C:\\Escaped")));
  EXPECT_EQ(GetFile(TestPath("C:\\Cab\\Clients")), "a file");
}

TEST_F(TemplatesTest, StoredSharedDeletedAndConvertedFromTheirOldFiles) {
  {
    TTemplates templates(true);
    TFolderTemplate* item = templates.AddTemplate("Projects", "Plans\r\n\tSite", false);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(templates.ShareTemplate(item));
    EXPECT_EQ(templates.AddTemplateFromFile("Nothing", TestPath("C:\\none.ini"), false), nullptr);
  }
  TTemplates again(false);
  ASSERT_EQ(again.Count(), 1);
  EXPECT_TRUE(again.Get_Template(0)->Shared());
  EXPECT_EQ(again.GetTemplate("projects")->TreeText(), "Plans\r\n\tSite");
  // Deleting the shared copy brings the local one it shadowed back.
  again.DeleteTemplate("Projects");
  again.DeleteTemplate("Not there");
  TTemplates local(false);
  ASSERT_EQ(local.Count(), 1);
  EXPECT_FALSE(local.Get_Template(0)->Shared());
  local.DeleteTemplate("Projects");
  EXPECT_EQ(TTemplates(false).Count(), 0);

  // The earlier version's files: one per template, named after it.
  PutFile(DataRoot() + "\\Templates\\Clients.ini", "Clients\r\n\t2015\r\n");
  PutFile(DataRoot() + "\\Templates\\Tax.ini", "Tax\r\n");
  TTemplates converted(true);
  converted.ConvertToDB(false);
  ASSERT_EQ(Names(converted), (std::vector<std::string>{"Clients", "Tax"}));
  EXPECT_EQ(converted.GetTemplate("Clients")->TreeText(), "Clients\r\n\t2015");
  const int id = converted.GetTemplate("Tax")->ID();
  converted.ConvertToDB(false);
  EXPECT_EQ(converted.Count(), 2);
  EXPECT_EQ(converted.GetTemplate("Tax")->ID(), id);
  EXPECT_EQ(TTemplates(false).Count(), 2);

  converted.SaveTextToFile(converted.GetTemplate("Tax"));
  EXPECT_EQ(converted.GetTemplatePath("Tax", false), DataRoot() + "\\Templates\\Tax.ini");
  EXPECT_EQ(GetFile(DataRoot() + "\\Templates\\Tax.ini"), "Tax\r\n");
}

class FavoritesTest : public OrganiseTest {
 protected:
  static std::string File() { return DataRoot() + "\\Favorites.xml"; }
};

TEST_F(FavoritesTest, XMLFileBothWaysAndTheThirdLocationIsTheSplitPlace) {
  PutFile(File(),
          "<?xml version=\"1.0\"?><Favorites><Version>6</Version><Count>2</Count>"
          "<Favorite><Name>Taxes</Name>"
          "<Location><CabName>Docs</CabName><CabPath>C:\\Docs</CabPath><DrawerName>Tax</DrawerName>"
          "<Path>C:\\Docs\\Tax</Path><ExpMode>True</ExpMode></Location>"
          "<Location><CabName>Second</CabName></Location>"
          "<Location><CabName>Third</CabName><Path>C:\\Third</Path></Location></Favorite>"
          "<Favorite><Name>Plain</Name><Unknown/></Favorite></Favorites>");
  TFavorites favorites(true);
  favorites.LoadFromXML(File());
  ASSERT_EQ(favorites.Count(), 2);
  const data::TRecFavorite& taxes = favorites.GetFavorite("taxes")->Data();
  EXPECT_EQ(taxes.CabName, "Docs");
  EXPECT_EQ(taxes.DrawerName, "Tax");
  EXPECT_EQ(taxes.Path, "C:\\Docs\\Tax");
  EXPECT_TRUE(taxes.ExpMode);
  EXPECT_EQ(taxes.SplitCabName, "Third");
  EXPECT_EQ(taxes.SplitPath, "C:\\Third");

  favorites.SaveToXML(File());
  const std::string written = GetFile(File());
  EXPECT_NE(written.find("<Version>6</Version>"), std::string::npos);
  EXPECT_NE(written.find("<Count>2</Count>"), std::string::npos);
  TFavorites back(true);
  back.LoadFromXML(File());
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.GetFavorite("Taxes")->Data().CabPath, "C:\\Docs");
  EXPECT_EQ(back.GetFavorite("Taxes")->Data().SplitCabName, "Third");

  // No favorites at all: the file goes.
  TFavorites none(true);
  none.SaveFavorites(false);
  EXPECT_FALSE(Exists(File()));
}

// "Count" is the number of favorites listed, while the file holds only its
// own area's favorites.
TEST_F(FavoritesTest, CountIsTheNumberListed) {
  TFavorites favorites(true);
  for (auto [name, shared] : {std::pair{"Mine", false}, {"Also mine", false}, {"Ours", true}}) {
    data::TRecFavorite record;
    record.Name = name;
    ASSERT_NE(favorites.AddFavorite(record, shared), nullptr) << name;
  }
  ASSERT_EQ(favorites.Count(), 3);
  favorites.SaveToXML(File());
  const std::string written = GetFile(File());
  EXPECT_NE(written.find("<Count>3</Count>"), std::string::npos) << written;
  std::size_t elements = 0;
  for (auto at = written.find("<Favorite>"); at != std::string::npos; at = written.find("<Favorite>", at + 1))
    ++elements;
  EXPECT_EQ(elements, 2u) << written;
  EXPECT_EQ(written.find("Ours"), std::string::npos);
}

TEST_F(FavoritesTest, ABadFileLoadsNothingAndLosesNothing) {
  TFavorites favorites(true);
  data::TRecFavorite record;
  record.Name = "Kept";
  ASSERT_NE(favorites.AddFavorite(record, false), nullptr);
  for (const char* bytes : {"<Favorites><Favorite><Name>A</Name>", "", "not xml"}) {
    PutFile(File(), bytes);
    favorites.LoadFromXML(File());
    EXPECT_EQ(Names(favorites), std::vector<std::string>{"Kept"}) << bytes;
  }
}

TEST_F(FavoritesTest, ConversionFromTheOldFileRenameAndHiddenCabinet) {
  PutFile(File(), "<Favorites><Favorite><Name>From file</Name><Location><Path>C:\\X</Path></Location>"
                  "</Favorite></Favorites>");
  TFavorites converted(true);
  converted.ConvertToDB(false);
  ASSERT_NE(converted.GetFavorite("From file"), nullptr);
  EXPECT_EQ(converted.GetFavorite("From file")->Data().Path, "C:\\X");
  const int count = converted.Count();
  converted.ConvertToDB(false);
  EXPECT_EQ(converted.Count(), count);
  EXPECT_EQ(TFavorites(false).Count(), count);

  TFavorites favorites(true);
  data::TRecFavorite record;
  record.Name = "Old";
  record.CabName = "Hidden";
  TFavorite* item = favorites.AddFavorite(record, false);
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(favorites.RenameFavorite("Not there", "X"));
  EXPECT_TRUE(favorites.RenameFavorite("old", "New"));
  EXPECT_EQ(favorites.GetFavorite("New"), item);
  EXPECT_EQ(favorites.GetFavoriteIndex("Old"), -1);
  EXPECT_EQ(favorites.UserCount(), 1);

  TCabinets cabs;
  EXPECT_FALSE(item->HasHiddenCabinet(cabs));
  TCabinet* cab = cabs.AddCabinet("Hidden", "C:\\Hidden", kCabStandard, false);
  ASSERT_NE(cab, nullptr);
  EXPECT_FALSE(item->HasHiddenCabinet(cabs));
  cab->SetStatusID(1);
  EXPECT_TRUE(item->HasHiddenCabinet(cabs));

}

class CustomListsTest : public OrganiseTest {};

TEST_F(CustomListsTest, AddStoreReloadAndDelete) {
  {
    TCustomLists lists(true);
    TCustomList* colours = lists.AddCustomList("Colours", "Red\r\nGreen", false);
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours->LastIndex(), -1);
    PutFile(TestPath("C:\\list.txt"), "One\r\nTwo\r\n");
    ASSERT_NE(lists.AddCustomListFromFile("Numbers", TestPath("C:\\list.txt"), false), nullptr);
    EXPECT_EQ(lists.AddCustomListFromFile("None", TestPath("C:\\none.txt"), false), nullptr);
    EXPECT_TRUE(lists.ShareCustomList(colours));
  }
  TCustomLists lists(false);
  ASSERT_EQ(Names(lists), (std::vector<std::string>{"Colours", "Numbers"}));
  EXPECT_TRUE(lists.GetCustomList("colours")->Shared());
  EXPECT_EQ(lists.GetCustomList("Colours")->ListText(), "Red\r\nGreen");
  // The stored text ends with its last line.
  EXPECT_EQ(lists.GetCustomList("Numbers")->ListText(), "One\r\nTwo");
  EXPECT_EQ(lists.GetCustomListName(1), "Numbers");
  EXPECT_EQ(lists.GetCustomListIndex("NUMBERS"), 1);
  lists.DeleteCustomList("Numbers");
  lists.DeleteCustomList("Missing");
  EXPECT_EQ(TCustomLists(false).Count(), 1);
}

}  // namespace
}  // namespace qb::organise::test
