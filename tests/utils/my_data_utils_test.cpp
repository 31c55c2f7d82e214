#include "utils/my_data_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.h"
#include "utils/datetime.h"

namespace qb::utils {
namespace {

using Items = std::vector<std::string>;

// The locale settings come from the emulated host, so each test gets its own.
class MyDataUtilsTest : public test::HostFixture {};

TEST_F(MyDataUtilsTest, SectionTextFindsTheBodyOfOneSection) {
  const std::string text = "[A]\r\nk=1\r\n[B]\r\nk=2\r\n";
  struct Case {
    std::string text;
    const char* section;
    bool keep;
    std::string expected;
  } cases[] = {
      {text, "[B]", false, "k=2"},
      {text, "[A]", false, "k=1"},
      {text, "[C]", false, ""},
      {text, "[C]", true, "[C]"},
      {text, "[A]", true, "[A]\nk=1"},  // one LF between header and body
      {text, "[a]", false, ""},         // headers match exactly
      {"[A]\r\n\r\n  x=1\r\n  y=2  \r\n\r\n[B]\r\n", "[A]", false, "x=1\r\n  y=2"},
      {"[A]\r\n[x\r\nk=1\r\n", "[A]", false, "[x\r\nk=1"},  // not a header: no "]"
      {"[A]\r\nk=1\r\n   [B]   \r\nk=2", "[A]", false, "k=1"},
      {"[A]\r\n[B]\r\nk=2", "[A]", false, ""},
      {"[A]\nk=1\n[B]\nk=2", "[B]", false, "k=2"},
      // A header text inside a value is not a header.
      {"[A]\r\nnote=see [B]\r\nk=1\r\n[B]\r\nk=2\r\n", "[A]", false, "note=see [B]\r\nk=1"},
      {"[A]\r\nnote=[B]\r\n[B]\r\nk=2\r\n", "[B]", false, "k=2"},
      {"[Scan]\n\n[OCR]\nx=1", "[OCR]", true, "[OCR]\nx=1"},
      {"", "[A]", false, ""},
      {text, "", false, ""},
  };
  TMyDataUtils utils;
  for (const auto& c : cases)
    EXPECT_EQ(utils.GetSectionText(c.text, c.section, c.keep), c.expected)
        << c.section << " in [" << c.text << "]";
}

TEST_F(MyDataUtilsTest, ReadersStringsIntegersAndBooleans) {
  TMyDataUtils utils;
  utils.SetText(
      "Name=Ann\r\nEmpty=\r\nnum=12\r\nhex=0x10\r\ndollar=$ff\r\nlead= 7\r\nbad=12abc\r\n"
      "trail=7 \r\nbig=2147483648\r\n"
      "b0=0\r\nb2=2\r\nbneg=-1\r\nbfloat=1.5\r\nbzero=0.0\r\nbTrue=TRUE\r\nbfalse=false\r\n"
      "byes=yes\r\nbempty=\r\nname=second\r\n");
  std::string s = "untouched";
  utils.SetStr("NAME", s, "dflt");
  EXPECT_EQ(s, "Ann");  // first match wins
  utils.SetStr("Empty", s, "dflt");
  EXPECT_EQ(s, "dflt");
  utils.SetStr("Missing", s, "dflt2");
  EXPECT_EQ(s, "dflt2");

  struct IntCase {
    const char* name;
    std::int32_t expected;
  } ints[] = {{"num", 12},   {"hex", 16},    {"dollar", 255}, {"lead", 7},
              {"bad", -1},   {"trail", -1},  {"big", -1},     {"missing", -1}};
  for (const auto& c : ints) {
    std::int32_t value = 0;
    utils.SetInt(c.name, value, -1);
    EXPECT_EQ(value, c.expected) << c.name;
  }

  struct BoolCase {
    const char* name;
    bool fallback;
    bool expected;
  } bools[] = {
      {"b0", true, false},      {"b2", false, true},     {"bneg", false, true},
      {"bfloat", false, true},  {"bzero", true, false},  {"bTrue", false, true},
      {"bfalse", true, false},  {"byes", true, true},    {"byes", false, false},
      {"bempty", true, true},   {"missing", false, false},
  };
  for (const auto& c : bools) {
    bool value = !c.expected;
    utils.SetBool(c.name, value, c.fallback);
    EXPECT_EQ(value, c.expected) << c.name;
  }
}

TEST_F(MyDataUtilsTest, WritersAddStrAppendsAndTheOthersSetInPlace) {
  TMyDataUtils utils;
  utils.AddStr("Key", "one");
  utils.AddStr("key", "two");
  utils.AddStr("Blank", "");
  EXPECT_EQ(utils.Strings(), (Items{"Key=one", "key=two", "Blank="}));
  std::string s;
  utils.SetStr("KEY", s, "");
  EXPECT_EQ(s, "one");

  utils.Clear();
  utils.Add("Flag");  // a line holding just the name switches AddStr to setting the value
  utils.AddStr("flag", "x");
  utils.AddStr("flag", "");
  EXPECT_EQ(utils.Strings(), (Items{"Flag"}));

  utils.Clear();
  utils.AddInt("A", 1);
  utils.AddBool("B", true);
  utils.AddInt("C", -3);
  utils.AddInt("a", 42);  // replaces the line in place
  utils.AddBool("b", false);
  EXPECT_EQ(utils.Strings(), (Items{"a=42", "b=0", "C=-3"}));
}

TEST_F(MyDataUtilsTest, DateTimesWrittenInTheUserLocaleAndReadBack) {
  TMyDataUtils utils;
  const TDateTime afternoon = EncodeDateTime(2024, 3, 5, 14, 7, 9);
  const TDateTime midnight = EncodeDate(2023, 12, 31);
  utils.AddDT("When", afternoon);
  utils.AddDT("Day", midnight);
  EXPECT_EQ(utils.Strings(), (Items{"When=3/5/2024 2:07:09 PM", "Day=12/31/2023"}));

  TDateTime value = 0;
  utils.SetDT("when", value, 1.0);
  EXPECT_DOUBLE_EQ(value, afternoon);
  utils.SetDT("Day", value, 1.0);
  EXPECT_DOUBLE_EQ(value, midnight);

  utils.Add("Bad=not a date");
  utils.SetDT("Bad", value, 2.5);
  EXPECT_DOUBLE_EQ(value, 2.5);

  // A default of 0 means now.
  TDateTime before = platform::Now();
  utils.SetDT("Missing", value, 0);
  TDateTime after = platform::Now();
  EXPECT_GE(value, before);
  EXPECT_LE(value, after);
}

TEST(TextToFloat, ReadsTheRunTimeLibrarysForm) {
  struct Case {
    const char* text;
    char separator;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", '.', true, 1.5},   {" -2 ", '.', true, -2},  {"+3e2", '.', true, 300},
      {".5", '.', true, 0.5},    {"5.", '.', true, 5},     {"1,5", ',', true, 1.5},
      {"1,5", '.', false, 0},    {".", '.', false, 0},     {"1e", '.', false, 0},
      {"0x10", '.', false, 0},   {"", '.', false, 0},      {"1 2", '.', false, 0},
  };
  for (const auto& c : cases) {
    double value = -1;
    EXPECT_EQ(TryTextToFloat(c.text, c.separator, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace qb::utils
