/*
 * Pins the text helpers: trimming, bit access, marked parts, tokens, delimited lists, number
 * suffixes, padding, and dates as text. Most tests are tables of inputs and expected results, with
 * the failing row named in the message. The pure text tests need no setup, while the date tests
 * run on the host fixture because their results depend on locale settings.
 */
#include "utils/strings.h"

#include <gtest/gtest.h>

#include <climits>

#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "utils/datetime.h"

namespace qb::utils {
namespace {

TEST(TrimTest, RemovesControlCharactersAndBlanksOnly) {
  // The bytes of é are above 32 only when compared as unsigned. Where char is signed they are
  // negative, and a plain comparison would trim them away.
  EXPECT_EQ(Trim("\x01 \t\r\n caf\xC3\xA9 \x1F"), "caf\xC3\xA9");
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b \r\n"), "  a b");
  // A non-breaking space is above code 32 and stays.
  EXPECT_EQ(Trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
  EXPECT_EQ(Trim(" \t "), "");
}

TEST(BitsTest, IsBitSetCoversAllThirtyTwoBitsOnly) {
  // Bits outside 0 to 31 read as false instead of wrapping round. The row with -1 and bit 32 shows
  // it: wrapped to bit 0, it would be true.
  struct Case {
    std::int32_t value;
    int bit;
    bool expected;
  } cases[] = {
      {5, 0, true}, {5, 1, false}, {5, 2, true},  {INT32_MIN, 31, true}, {-1, 31, true},
      {-1, 32, false}, {-1, -1, false}, {0x7FFFFFFF, 31, false}, {1, 33, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsBitSet(c.value, c.bit), c.expected) << c.value << " bit " << c.bit;
}

TEST(BitsTest, SetBitSetsWithModeOneAndClearsOtherwise) {
  // Only mode 1 sets; 0, 2 and -1 all clear. For example, 5 is binary 101, and setting bit 1 gives
  // 111, which is 7. A bit outside 0 to 31 leaves the value as it was.
  struct Case {
    std::int32_t value;
    int bit;
    int mode;
    std::int32_t expected;
  } cases[] = {
      {5, 1, 1, 7},   {7, 0, 0, 6},   {7, 0, 2, 6},          {7, 0, -1, 6},
      {6, 0, 0, 6},   {7, 2, 1, 7},   {0, 31, 1, INT32_MIN}, {-1, 31, 0, INT32_MAX},
      {5, 32, 1, 5},  {5, 40, 0, 5},  {5, -1, 1, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SetBit(c.value, c.bit, c.mode), c.expected)
        << c.value << " bit " << c.bit << " mode " << c.mode;
}

TEST(ExtractTaggedTextTest, CollectsMarkedParts) {
  const std::string open = "\xC2\xAB";   // «
  const std::string close = "\xC2\xBB";  // »
  const std::string text = "Scan " + open + "Date" + close + " of " + open + "Name" + close + ".";
  // Each part found is followed by a line break, so "[]" gives a bare break while no match gives
  // an empty string. In "|a|b|" the second bar closes the first part and is used up; the third
  // then opens a part that has no end, so b isn't collected. An empty marker finds nothing.
  struct Case {
    std::string text, start, end;
    bool repeat, include;
    std::string expected;
  } cases[] = {
      {text, open, close, true, true, open + "Date" + close + "\r\n" + open + "Name" + close + "\r\n"},
      {text, open, close, false, true, open + "Date" + close + "\r\n"},
      {text, open, close, true, false, "Date\r\nName\r\n"},
      {"no markers", open, close, true, true, ""},
      // The end marker is searched after the start marker only.
      {close + "a" + open + "b" + close, open, close, true, false, "b\r\n"},
      // An unclosed part ends the search.
      {"[a] [b", "[", "]", true, false, "a\r\n"},
      // Everything up to the end marker is consumed before searching again.
      {"|a|b|", "|", "|", true, false, "a\r\n"},
      {"<<x>><<y>>", "<<", ">>", true, true, "<<x>>\r\n<<y>>\r\n"},
      {"[]", "[", "]", true, false, "\r\n"},
      {"[a]", "", "]", true, false, ""},
      {"[a]", "[", "", true, false, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExtractTaggedText(c.text, c.start, c.end, c.repeat, c.include), c.expected)
        << c.text << " repeat=" << c.repeat << " include=" << c.include;
}

TEST(GetTokenTest, ReturnsTheIndexedTokenTrimmed) {
  // Indexes count from 1. The rule for text without the delimiter comes first: "abc" has only
  // token 1, so index 0 gives an empty string rather than the whole text. An empty delimiter also
  // counts as not found. The § row splits its literal in two because a b right after \xA7 would be
  // read as another hex digit.
  struct Case {
    const char* text;
    int index;
    const char* delimiter;
    const char* expected;
  } cases[] = {
      {"a|b|c", 2, "|", "b"},
      {"a|b|c", 1, "|", "a"},
      {"a|b|c", 3, "|", "c"},
      {"a|b", 3, "|", ""},
      {"a|b|c", 9, "|", ""},
      {"abc", 1, "|", "abc"},
      {"abc", 2, "|", ""},
      // Without the delimiter the text is its own first token, untrimmed.
      {" abc ", 1, "|", " abc "},
      {" a | b | c ", 2, "|", "b"},
      {" a | b | c ", 3, "|", "c"},
      {"a||c", 2, "|", ""},
      {"a||c", 3, "|", "c"},
      {"Doc-0001-x", 2, "-", "0001"},
      // An index of 0 or less: the whole text, trimmed.
      {" a|b ", 0, "|", "a|b"},
      {" a|b ", -3, "|", "a|b"},
      {"abc", 0, "|", ""},
      // Case-sensitive delimiter.
      {"aXbxc", 2, "x", "c"},
      // A delimiter of several characters is stepped over as a whole.
      {"a--b--c", 2, "--", "b"},
      {"a\xC2\xA7" "b", 2, "\xC2\xA7", "b"},
      {"a|b", 1, "", "a|b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetToken(c.text, c.index, c.delimiter), c.expected)
        << "'" << c.text << "' index " << c.index << " delimiter '" << c.delimiter << "'";
}

TEST(IsInDelimitedListTest, FindsWholeItemsOnly) {
  // One blank after a delimiter is forgiven, but a blank before the next one belongs to the item,
  // so "b " matches in "a,b ,c". An empty word, list or delimiter gives false, even where the list
  // holds an empty item.
  struct Case {
    const char* word;
    const char* list;
    const char* delimiter;
    bool expected;
  } cases[] = {
      {"b", "a, b,c", ",", true},    // inner item after a space
      {"a,b", "x,a,b", ",", false},  // the word holds the delimiter
      {"b", "a,b", ",", true},       // last item
      {"b", "a, b", ",", true},      // last item after a space
      {"a", "a,b", ",", true},       // first item
      {"a", "a", ",", true},         // the whole list
      {"b", "a,b,c", ",", true},
      {"b", "a,bb,c", ",", false},
      {"b", "abc", ",", false},
      {"ab", "abc,d", ",", false},
      {"B", "a,b,c", ",", false},  // case-sensitive
      {"b", "a,  b,c", ",", false},  // one space only
      {"b ", "a,b ,c", ",", true},
      {"", "a,,b", ",", false},
      {"a", "", ",", false},
      {"a", "a,b", "", false},
      {"x", "a,b", ",", false},
      {"b", "a|b|c", "|", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsInDelimitedList(c.word, c.list, c.delimiter), c.expected)
        << "'" << c.word << "' in '" << c.list << "'";
}

TEST(NumberSuffixTest, FindsAndStripsTrailingNumbers) {
  EXPECT_EQ(GetNumberSuffixStart("Report0007"), 6);
  // The result is the zero-based position of the first trailing digit. Text without a number gives
  // its length, which here is 6 as well, so the value alone doesn't tell whether there is a
  // suffix. Text of digits only, or none at all, gives -1.
  EXPECT_EQ(GetNumberSuffixStart("Report"), 6);
  EXPECT_EQ(GetNumberSuffixStart("a1b2"), 3);
  EXPECT_EQ(GetNumberSuffixStart("0007"), -1);
  EXPECT_EQ(GetNumberSuffixStart(""), -1);

  // The suffix goes only if its digit count equals the width, leading zeros included. The last row
  // is the largest 32-bit signed value and is still read; the eleven-digit number above it is too
  // large. Digits only are kept, since stripping them would leave no name.
  struct Case {
    const char* text;
    int width;
    const char* expected;
  } cases[] = {
      {"Report0007", 4, "Report"},
      {"Report0007", 3, "Report0007"},
      {"Report0007", 5, "Report0007"},
      {"Report0007", 0, "Report0007"},
      {"Report0007", -4, "Report0007"},
      {"Report", 4, "Report"},
      {"0007", 4, "0007"},  // digits only
      {"", 1, ""},
      {"Doc-12", 2, "Doc-"},
      {"Doc 12", 2, "Doc "},
      // A number too large to read is left alone.
      {"Doc99999999999", 11, "Doc99999999999"},
      {"Doc2147483647", 10, "Doc"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StripNumberSuffix(c.text, c.width), c.expected) << c.text << " width " << c.width;
}

TEST(CollapseSpacesTest, CollapsesSpaceRunsOnly) {
  EXPECT_EQ(CollapseSpaces("a   b  c"), "a b c");
  EXPECT_EQ(CollapseSpaces("   a   "), " a ");
  // Tabs break up a run: the two blanks around the last tab are single ones, so nothing collapses.
  EXPECT_EQ(CollapseSpaces("a\t\tb \t c"), "a\t\tb \t c");
  EXPECT_EQ(CollapseSpaces(""), "");
}

TEST(ZeroPadTest, PadsToWidth) {
  // The minus sign counts towards the width, so -5 at width 3 becomes -05. Numbers longer than the
  // width are not cut.
  struct Case {
    long long number;
    int width;
    const char* expected;
  } cases[] = {
      {7, 3, "007"}, {1234, 3, "1234"}, {0, 6, "000000"}, {42, 2, "42"},
      {5, 0, "5"},   {5, -2, "5"},      {-5, 3, "-05"},   {-123, 2, "-123"},
  };
  for (const auto& c : cases) EXPECT_EQ(ZeroPad(c.number, c.width), c.expected) << c.number;
}

class DateTimeTextTest : public test::HostFixture {
 protected:
  void UseLocales(const char* user, const char* system) {
    platform::SetHostSetting("UserLocale", user);
    platform::SetHostSetting("SystemLocale", system);
    // The reset follows both settings so that nothing cached from the former locales is used
    // afterwards.
    platform::ResetHostCaches();
  }
};

TEST_F(DateTimeTextTest, GeneralFormLeavesOutMidnight) {
  // The time is left out only when it is exactly midnight, not when it merely prints as midnight:
  // one millisecond past still shows 12:00:00 AM. A value of 0 is the start of the day count and
  // has no time part.
  struct Case {
    TDateTime value;
    const char* expected;
  } cases[] = {
      {EncodeDateTime(2024, 3, 5, 14, 7, 9), "3/5/2024 2:07:09 PM"},
      {EncodeDateTime(2024, 3, 5, 0, 0, 0), "3/5/2024"},
      {EncodeDateTime(2024, 3, 5, 0, 0, 1), "3/5/2024 12:00:01 AM"},
      {EncodeDateTime(2024, 12, 25, 12, 0, 0), "12/25/2024 12:00:00 PM"},
      // A millisecond past midnight is not midnight.
      {EncodeDateTime(2024, 3, 5, 0, 0, 0, 1), "3/5/2024 12:00:00 AM"},
      {0, "12/30/1899"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeToText(c.value, false), c.expected);
    EXPECT_EQ(DateTimeToText(c.value, true), c.expected);  // the host's user locale is en-US
  }
}

TEST_F(DateTimeTextTest, LocaleFlagsChooseTheLocale) {
  // Two different locales tell the sources apart. With true, DateTimeToText and
  // FormatDateTimeForName follow the user's German form, but DateToText follows the system's
  // British one. With false, all three use the US form, though neither setting is US.
  UseLocales("de-DE", "en-GB");
  const TDateTime value = EncodeDateTime(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ(DateTimeToText(value, true), "05.03.2024 14:07:09");
  EXPECT_EQ(DateTimeToText(value, false), "3/5/2024 2:07:09 PM");
  EXPECT_EQ(DateToText(value, true), "05/03/2024");
  EXPECT_EQ(DateToText(value, false), "3/5/2024");
  EXPECT_EQ(FormatDateTimeForName("ddddd", value, true), "05.03.2024");
  EXPECT_EQ(FormatDateTimeForName("ddddd", value, false), "3-5-2024");
}

TEST_F(DateTimeTextTest, NameFormReplacesEverySlash) {
  const TDateTime value = EncodeDateTime(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ(FormatDateTimeForName("yyyy/mm/dd hh-nn", value, false), "2024-03-05 14-07");
  // Even a quoted slash is replaced, so the replacement applies to the finished text and not to
  // the format. The unquoted c expands to the general date and time, whose colons stay, so the
  // result can still hold characters other than dashes.
  EXPECT_EQ(FormatDateTimeForName("'a/b' c", value, false), "a-b 3-5-2024 2:07:09 PM");
  EXPECT_EQ(FormatDateTimeForName("yyyymmdd", value, true), "20240305");
}

}  // namespace
}  // namespace qb::utils
