/*
 * Checks how the settings store loads, merges and saves settings when they live in files and the
 * group texts come from a map in memory. The fixture switches file mode on and links the map; a
 * test then puts files or group texts in place, sets the current group or groups, loads through
 * Settings() and compares the values in memory with the text on disk. The group ids and the
 * application title are shared state outside the store, so they must be set before the call that
 * is to see them.
 */
#include <gtest/gtest.h>

#include <map>

#include "data/data_core.h"
#include "data/data_utils.h"
#include "data/settings_store.h"
#include "host_fixture.h"
#include "platform/ui.h"
#include "suite/log_files.h"
#include "utils/damaged_files.h"
#include "utils/files.h"
#include "utils/pathnames.h"

namespace qb::data {
namespace {

// Groups held in memory, as the group list will hand them out.
class FakeGroups : public TGroupsLink {
 public:
  // Returns false for an unknown id and leaves ATexts as it was, so a caller can tell a missing
  // group from one whose texts are empty.
  bool GetGroup(int AGroupID, TGroupTexts& ATexts) override {
    auto it = groups.find(AGroupID);
    if (it == groups.end()) return false;
    ATexts = it->second;
    return true;
  }
  // Creates the entry when the id is new. The fake refuses nothing, so a save for an unknown group
  // would show up in the map.
  void StoreGroup(int AGroupID, const TGroupTexts& ATexts) override { groups[AGroupID] = ATexts; }
  std::map<int, TGroupTexts> groups;
};

class SettingsStoreTest : public test::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    SetFileStoreMode(true);
    // The link is a plain pointer to a member of the fixture, so TearDown has to take it back
    // before groups_ is destroyed.
    SetGroupsLink(&groups_);
  }
  void TearDown() override {
    SetGroupsLink(nullptr);
    platform::SetApplicationTitle("");
    HostFixture::TearDown();
  }
  // A group's common settings: saved (HasData) and changed by the caller.
  template <class F>
  void AddGroup(int id, F change, const TPOLData& policy = {}) {
    TCOMData com;
    DataUtils().TextToCOMData("", com);
    // Set before change runs, so a caller can still clear it.
    com.HasData = true;
    change(com);
    groups_.groups[id] = {DataUtils().COMDataToText(com), DataUtils().POLDataToText(policy)};
  }
  static std::string FileText(const char* name) {
    std::string text;
    utils::LoadTextFile(qb::test::TestPath("C:\\ProgramData\\Quillbox\\Settings\\") + std::string(name), text);
    return text;
  }
  FakeGroups groups_;
};

TEST_F(SettingsStoreTest, LoadWithoutFileKeepsDefaultsAndWritesTheFile) {
  TSettings& s = Settings();
  s.LoadSettings(itCOMData);
  TCOMData defaults;
  DataUtils().TextToCOMData("", defaults);
  EXPECT_EQ(DataUtils().COMDataToText(s.COMData()), DataUtils().COMDataToText(defaults));
  utils::TStringList lines;
  lines.SetText(FileText("COMData.ini"));
  ASSERT_GE(lines.Count(), 2);
  EXPECT_EQ(lines[1], "HasData=1");
}

// A settings file that is no text reads as the defaults and the next save
// replaces it, but its bytes are kept first, once, and the log says so.
// Both ways of reading it.
TEST_F(SettingsStoreTest, ASettingsFileOfBytesThatAreNoTextIsKeptBeforeItIsReplaced) {
  const struct {
    const char* file;
    TItemType type;
    void (*load)(TSettings&, TItemType);
  } cases[] = {
      {"HUBData.ini", itHUBData, [](TSettings& s, TItemType t) { s.LoadSettings(t); }},
      {"SAOData.ini", itSAOData, [](TSettings& s, TItemType t) { s.LoadSettingsFromFile(t, false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = qb::test::TestPath(std::string("C:\\ProgramData\\Quillbox\\Settings\\") + c.file);
    // The length is given because the text holds a zero byte: 5 for [Hub], 2 for the line end, 9
    // for HubTheme= and 4 raw bytes make 20. Without it the string would end after \x02.
    const std::string bad("[Hub]\r\nHubTheme=\x01\x02\x00\x03", 20);
    utils::ForceDirectories(utils::ExtractFileDir(file));
    ASSERT_TRUE(utils::CreateNewFile(file, bad));
    TSettings& s = Settings();
    c.load(s, c.type);
    // Loading again before any save is what could produce a second copy, which the check for
    // .damaged.2 rules out.
    c.load(s, c.type);
    s.SaveSettings(c.type);
    std::string copy;
    ASSERT_TRUE(utils::LoadFileBytes(file + ".damaged.1", copy));
    EXPECT_EQ(copy, bad);
    EXPECT_FALSE(utils::FileExists(file + ".damaged.2")) << "one copy per damage";
    std::string text;
    ASSERT_TRUE(utils::LoadTextFile(file, text));
    EXPECT_FALSE(text.empty());
    EXPECT_FALSE(utils::HasBinaryBytes(text)) << "replaced by the defaults";
    std::string log;
    ASSERT_TRUE(utils::LoadTextFile(suite::MyLogFile().GetFileName(suite::lfDefaultLog), log));
    EXPECT_NE(log.find("the old file is kept as " + file + ".damaged.1"), std::string::npos) << log;
  }
}

TEST_F(SettingsStoreTest, OnlyGroupPoliciesApplyAndTheyAddUp) {
  TPOLData own;
  own.DenyZip = true;
  ASSERT_TRUE(utils::ForceDirectories(qb::test::TestPath("C:\\ProgramData\\Quillbox\\Settings")));
  ASSERT_TRUE(utils::SaveTextFile(qb::test::TestPath("C:\\ProgramData\\Quillbox\\Settings\\POLData.ini"), DataUtils().POLDataToText(own)));
  TPOLData scanning;
  scanning.DenyScanning = true;
  TPOLData email;
  email.DenyEmail = true;
  AddGroup(1, [](TCOMData&) {}, scanning);
  AddGroup(2, [](TCOMData&) {}, email);
  TPOLData unsaved;
  unsaved.DenyShred = true;
  groups_.groups[3] = {"", DataUtils().POLDataToText(unsaved)};  // never saved: contributes nothing
  // Both orders are tried so that neither the first nor the last group may win: the denials of
  // groups 1 and 2 have to be combined, and group 3 may not disturb them from either end.
  for (auto order : {TGroupIDArray{1, 2, 3}, TGroupIDArray{3, 2, 1}}) {
    CurrentGroupIDs() = order;
    Settings().LoadSettings(itPOLData);
    const TPOLData& p = Settings().POLData();
    EXPECT_TRUE(p.DenyScanning);
    EXPECT_TRUE(p.DenyEmail);
    EXPECT_FALSE(p.DenyZip);   // the user's own policy text has no effect
    EXPECT_FALSE(p.DenyShred);
  }
}

TEST_F(SettingsStoreTest, ForcedRecyclePathStaysOutOfTheUsersText) {
  TSettings& s = Settings();
  s.COMData().HasData = true;
  s.COMData().RecyclePath = "D:\\Mine";
  // The user's own path must be on disk before the group is chosen, so that the later load has
  // something to override.
  s.SaveSettings(itCOMData);
  AddGroup(7, [](TCOMData& g) {
    g.ForceRecyclePath = true;
    g.RecyclePath = "\\\\server\\Recycle";
    g.ForceSeparatorsPath = true;  // with no path it forces nothing
    g.SeparatorsPath = "  ";
  });
  CurrentGroupID() = 7;
  s.LoadSettings(itCOMData);
  EXPECT_EQ(s.COMData().RecyclePath, "\\\\server\\Recycle");
  EXPECT_TRUE(s.COMData().ForceRecyclePath);
  EXPECT_FALSE(s.COMData().ForceSeparatorsPath);
  // Memory now holds the group's path, yet this save has to write D:\Mine again with the force
  // flag off; otherwise the user would keep the group's path after leaving the group.
  s.SaveSettings(itCOMData);
  TCOMData stored;
  DataUtils().TextToCOMData(FileText("COMData.ini"), stored);
  EXPECT_EQ(stored.RecyclePath, "D:\\Mine");
  EXPECT_FALSE(stored.ForceRecyclePath);
}

TEST_F(SettingsStoreTest, UserWithoutOwnSettingsTakesTheGroupsWhole) {
  AddGroup(4, [](TCOMData& g) { g.StartupMode = 3; });
  CurrentGroupID() = 4;
  TSettings& s = Settings();
  s.LoadSettings(itCOMData);  // nothing stored for the user yet
  EXPECT_EQ(s.COMData().StartupMode, 3);
  TCOMData stored;
  DataUtils().TextToCOMData(FileText("COMData.ini"), stored);
  EXPECT_EQ(stored.StartupMode, 3);  // saved at once
}

TEST_F(SettingsStoreTest, AdministrationToolHasOnlyTheAdministrationFile) {
  platform::SetApplicationTitle("QuillboxAdmin");
  // An empty name means that there is no file for this item type under this title.
  EXPECT_EQ(Settings().GetSettingsFileName(itCOMData), "");
  platform::SetApplicationTitle("QbLog");
  EXPECT_EQ(Settings().GetSettingsFileName(itHUBData), qb::test::TestPath("C:\\ProgramData\\Quillbox\\Settings\\HUBData.ini"));
}

TEST_F(SettingsStoreTest, GroupTextsAreSavedThroughTheGroupList) {
  AddGroup(5, [](TCOMData&) {});
  Settings().POLData().DenyIndexing = true;
  Settings().SaveGroupPOLData(5);
  TPOLData stored;
  DataUtils().TextToPOLData(groups_.groups[5].POLDataText, stored);
  EXPECT_TRUE(stored.DenyIndexing);
  Settings().SaveGroupPOLData(6);  // no such group: nothing stored
  // Uses count because the index operator would itself insert group 6.
  EXPECT_EQ(groups_.groups.count(6), 0u);
}

}  // namespace
}  // namespace qb::data
