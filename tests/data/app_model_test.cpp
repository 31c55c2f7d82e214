#include <gtest/gtest.h>

#include "data/app_model.h"
#include "data/branding_defaults.h"
#include "host_fixture.h"
#include "utils/registry_utils.h"

namespace qb::data {
namespace {

class AppModelTest : public test::HostFixture {};

TEST_F(AppModelTest, BrandingDefaultsAndRebranding) {
  TBrandingCore main(TAppType::appQuillbox);
  TBrandingCore converter(TAppType::appMorphant);
  EXPECT_EQ(main.ProductName(), "Quillbox");
  EXPECT_EQ(main.ShortName(), "Quillbox");
  EXPECT_EQ(converter.ProductName(), "Morphant");
  EXPECT_EQ(converter.ShortName(), "Morphant");
  EXPECT_EQ(main.GetStr(TBrandingType::brCompany), branding::kCompany);
  EXPECT_NE(main.GetStr(TBrandingType::brOrderURL), converter.GetStr(TBrandingType::brOrderURL));

  utils::WriteMachineString("Software\\Quillbox\\Branding", "Company", "   ");  // blanks count as missing
  EXPECT_EQ(main.GetStr(TBrandingType::brCompany), branding::kCompany);
  utils::WriteMachineString("Software\\Quillbox\\Branding", "Company", " Dealer Ltd ");
  EXPECT_EQ(main.GetStr(TBrandingType::brCompany), "Dealer Ltd");
  EXPECT_EQ(converter.GetStr(TBrandingType::brCompany), branding::kCompany);  // its own key
}

TEST_F(AppModelTest, ShortName) {
  struct Case {
    TAppType type;
    const char* product;
    const char* expected;
  } cases[] = {
      {TAppType::appQuillbox, "Acme quillbox", "Quillbox"},
      {TAppType::appQuillbox, "AcmeQuillbox", "AcmeQuillbox"},
      {TAppType::appMorphant, "Acme Morphant Pro", "Morphant"},
      {TAppType::appMorphant, "Acme Quillbox", "Acme Quillbox"},
      {TAppType::appNone, "Big Quillbox", "Quillbox"},
  };
  for (const auto& c : cases) {
    const char* key = c.type == TAppType::appMorphant ? "Software\\Quillbox\\CvtBranding" : "Software\\Quillbox\\Branding";
    utils::WriteMachineString(key, "ProductName", c.product);
    EXPECT_EQ(TBrandingCore(c.type).ShortName(), c.expected) << c.product;
  }
}

TEST_F(AppModelTest, OrderUrlGetsParametersOnlyOnTheMakersSite) {
  TBrandingCore main(TAppType::appQuillbox);
  EXPECT_EQ(main.GetOrderURL("?p=1"), std::string(branding::kOrderURL) + "?p=1");
  utils::WriteMachineString("Software\\Quillbox\\Branding", "OrderURL", "https://dealer.example/shop");
  EXPECT_EQ(main.GetOrderURL("?p=1"), "https://dealer.example/shop");
}

TEST_F(AppModelTest, ConfigFileValuesAndCounters) {
  TConfigFile config;
  EXPECT_EQ(config.SharedDir(), "");
  EXPECT_FALSE(config.SharedDisabled());
  EXPECT_FALSE(config.SkipStartup());
  config.SetSharedDir("\\\\server\\qb");
  config.SetSharedDisabled(true);
  TConfigFile other;  // every read goes to the file
  EXPECT_EQ(other.SharedDir(), "\\\\server\\qb");
  EXPECT_TRUE(other.SharedDisabled());

  struct Case {
    const char* stored;
    const char* expected;
  } cases[] = {{"99", "100"}, {"100", "100"}, {"abc", "1"}, {"", "1"}, {"5", "6"}};
  for (const auto& c : cases) {
    config.SetOCRCount(c.stored);
    config.IncrOCRCount();
    EXPECT_EQ(config.OCRCount(), c.expected) << c.stored;
  }
  config.SetPrevCount("3");
  config.IncrPrevCount();
  config.IncrPrevCount();
  EXPECT_EQ(config.PrevCount(), "4");
  TConfigFile fresh;
  fresh.IncrPrevCount();
  EXPECT_EQ(fresh.PrevCount(), "5");
}

TEST_F(AppModelTest, ApplicationVersionsLiveInTheirSections) {
  TAppCore main(TAppType::appQuillbox);
  TAppCore converter(TAppType::appMorphant);
  EXPECT_EQ(main.Section(), "Quillbox");
  main.SetVersion("9.0.3");
  EXPECT_EQ(main.GetVersion(), "9.0.3");
  EXPECT_EQ(converter.GetVersion(), "");
  EXPECT_EQ(converter.Config().Get_Version("Quillbox"), "9.0.3");
}

TEST(VersionMajorTest, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"9.0.3", 9}, {"9", 9}, {" 10.1 ", 10}, {"8.5.12", 8}, {"", 0}, {"v9", 0}, {"12abc", 12}};
  for (const auto& c : cases) EXPECT_EQ(VersionMajor(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace qb::data
