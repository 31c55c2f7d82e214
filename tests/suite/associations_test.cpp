#include <gtest/gtest.h>

#include "host_fixture.h"
#include "suite/associations.h"
#include "utils/registry_utils.h"

namespace qb::suite {
namespace {

using utils::kHKeyCurrentUser;

const std::string kExtKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.pdf";
const std::string kList = kExtKey + "\\OpenWithList";
const std::string kChoice = kExtKey + "\\UserChoice";

class AssociationsTest : public test::HostFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // The host as the Windows it stands for: 10 takes the user-choice branch, XP the other.
    ASSERT_EQ(test::RunAsWindowsMajor(Version6() ? 10 : 5) >= 6, Version6())
        << "this machine's Windows takes the other branch";
  }
  static bool Version6() { return GetParam(); }
  static std::string Get(const std::string& key, const std::string& name) {
    std::string text = "<none>";
    utils::RegReadString(kHKeyCurrentUser, key, name, text, false);
    return text;
  }
  static void Set(const std::string& key, const std::string& name, const std::string& value) {
    ASSERT_TRUE(utils::RegWriteString(kHKeyCurrentUser, key, name, value));
  }
  // The choice Explorer would use, in the branch of the host's version.
  static std::string Choice() { return Version6() ? Get(kChoice, "Progid") : Get(kExtKey, "Application"); }
  static void SetChoice(const std::string& value) {
    if (Version6()) Set(kChoice, "Progid", value);
    else Set(kExtKey, "Application", value);
  }
  static std::string SuiteChoice() { return Version6() ? "Applications\\Quillbox.exe" : "Quillbox.exe"; }
};

TEST_P(AssociationsTest, OpenWithListTakesTheFirstFreeLetter) {
  Set(kList, "a", "AcroRd32.exe");
  Set(kList, "MRUList", "a");
  SetFileAssociation(".pdf", true);
  EXPECT_EQ(Get(kList, "b"), "Quillbox.exe");
  EXPECT_EQ(Get(kList, "MRUList"), "ab");
  SetFileAssociation(".pdf", false);  // already listed: nothing added
  EXPECT_EQ(Get(kList, "c"), "<none>");
  EXPECT_EQ(Get(kList, "MRUList"), "ab");
}

TEST_P(AssociationsTest, OpenWithListMatchesTheSuiteIgnoringCase) {
  Set(kList, "a", "QUILLBOX.EXE");
  Set(kList, "MRUList", "a");
  SetFileAssociation(".pdf", true);
  EXPECT_EQ(Get(kList, "b"), "<none>");  // no second letter for the same program
  EXPECT_EQ(Get(kList, "MRUList"), "a");
}

TEST_P(AssociationsTest, ScanStopsAtTheFirstFreeLetterBeforeAnEntryFurtherOn) {
  Set(kList, "c", "Quillbox.exe");
  Set(kList, "MRUList", "ca");  // already holds the letter
  SetFileAssociation(".pdf", false);  // switching off adds to the list as well
  EXPECT_EQ(Get(kList, "a"), "Quillbox.exe");
  EXPECT_EQ(Get(kList, "MRUList"), "ca");
}

TEST_P(AssociationsTest, FullListAddsNothing) {
  for (char l = 'a'; l <= 'z'; ++l) Set(kList, std::string(1, l), std::string("p") + l + ".exe");
  SetFileAssociation(".pdf", true);
  EXPECT_EQ(Get(kList, "MRUList"), "<none>");
}

TEST_P(AssociationsTest, OnThenOffRestoresThePreviousChoice) {
  SetChoice("AcroExch.Document.DC");
  SetFileAssociation(".pdf", true);
  EXPECT_EQ(Choice(), SuiteChoice());
  EXPECT_EQ(Get(kExtKey, "LastUserChoice"), "AcroExch.Document.DC");
  SetFileAssociation(".pdf", true);  // a second switch-on keeps the saved choice
  EXPECT_EQ(Get(kExtKey, "LastUserChoice"), "AcroExch.Document.DC");
  SetFileAssociation(".pdf", false);
  EXPECT_EQ(Choice(), "AcroExch.Document.DC");
  EXPECT_EQ(Get(kExtKey, "LastUserChoice"), "<none>");
}

TEST_P(AssociationsTest, AnotherProgramsLaterChoiceIsLeftAlone) {
  SetChoice("AcroExch.Document.DC");
  SetFileAssociation(".pdf", true);
  SetChoice("FoxitReader.Document");
  SetFileAssociation(".pdf", false);
  EXPECT_EQ(Choice(), "FoxitReader.Document");
  EXPECT_EQ(Get(kExtKey, "LastUserChoice"), "AcroExch.Document.DC");
}

TEST_P(AssociationsTest, OffWithNothingSavedRemovesTheSuitesChoice) {
  SetFileAssociation(".pdf", true);
  EXPECT_EQ(Get(kExtKey, "LastUserChoice"), "");  // saved, as an empty text
  SetFileAssociation(".pdf", false);
  if (Version6()) EXPECT_FALSE(utils::RegKeyExists(kHKeyCurrentUser, kChoice, false));
  else EXPECT_EQ(Get(kExtKey, "Application"), "<none>");
}

TEST_P(AssociationsTest, RepeatedOnNeverSavesTheSuiteAsThePreviousChoice) {
  // A second switch-on with nothing saved must not record the suite's own
  // choice, or switching off would hand the extension back to the suite.
  SetFileAssociation(".pdf", true);
  SetFileAssociation(".pdf", true);
  EXPECT_EQ(Get(kExtKey, "LastUserChoice"), "");
  SetFileAssociation(".pdf", false);
  EXPECT_NE(Choice(), SuiteChoice());
}

INSTANTIATE_TEST_SUITE_P(BothBranches, AssociationsTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "UserChoice" : "ApplicationValue"; });

}  // namespace
}  // namespace qb::suite
