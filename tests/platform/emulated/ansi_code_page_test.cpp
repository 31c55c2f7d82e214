// The ANSI conversions follow the code page the backend reports.
#include <gtest/gtest.h>

#include "platform/emulated/host.h"
#include "platform/text.h"
#include "host_fixture.h"

namespace qb::test {
namespace {

namespace pf = qb::platform;

class AnsiCodePageTest : public HostFixture {};

TEST_F(AnsiCodePageTest, WesternEuropeanUnlessTheMachineSaysOtherwise) {
  EXPECT_EQ(pf::GetACP(), 1252u);
  EXPECT_EQ(pf::AnsiToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");  // café €
  pf::SetHostSetting("AnsiCodePage", "bogus");
  EXPECT_EQ(pf::GetACP(), 1252u);
}

TEST_F(AnsiCodePageTest, ConversionsUseTheReportedPage) {
  struct Case {
    const char* page;
    pf::DWord number;
    std::string ansi;   // bytes in that page
    std::string utf8;   // the same text
    std::string alien;  // a character the page cannot hold
  } cases[] = {
      {"1252", 1252, "\xE9", "\xC3\xA9", "\xD0\xB9"},        // é; й is not Western
      {"1251", 1251, "\xE9", "\xD0\xB9", "\xC3\xA9"},        // й; é is not Cyrillic
      {"1253", 1253, "\xE1", "\xCE\xB1", "\xD0\xB9"},        // α
      {"932", 932, "\x82\xA0", "\xE3\x81\x82", "\xD0\xAF\xC3\xA9"},  // あ; é is not in Shift-JIS
      {"65001", 65001, "\xC3\xA9", "\xC3\xA9", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    pf::SetHostSetting("AnsiCodePage", c.page);
    EXPECT_EQ(pf::GetACP(), c.number);
    EXPECT_EQ(pf::AnsiToUtf8(c.ansi), c.utf8);
    bool lossy = true;
    EXPECT_EQ(pf::Utf8ToAnsi(c.utf8, &lossy), c.ansi);
    EXPECT_FALSE(lossy);
    if (!c.alien.empty()) {
      const std::string out = pf::Utf8ToAnsi(c.alien, &lossy);
      EXPECT_TRUE(lossy);
      EXPECT_NE(out.find('?'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace qb::test
