/*
 * Pins down the date and time helpers, which hold a moment as a double counting days from 30
 * December 1899, with the time of day in the fraction. The day count tests check encoding,
 * decoding and arithmetic, and the format and parse tests build on them by using the encoders for
 * input and expected values. Results are mostly compared as text through one local helper, so a
 * wrong decode shows up in nearly every group. Expected numbers and strings are literal, which
 * makes them the contract to keep when the helpers change.
 */
#include "utils/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host_fixture.h"
#include "platform/emulated/host.h"

namespace qb::utils {
namespace {

// Goes through DecodeDateTime, so a check made with it covers decoding as well as the function
// that produced the value. Fixed widths down to the millisecond make a one millisecond slip
// visible.
std::string Describe(TDateTime value) {
  const auto p = DecodeDateTime(value);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day,
                p.hour, p.minute, p.second, p.millisecond);
  return buffer;
}

TEST(DayCountTest, EncodesKnownDays) {
  struct Case {
    int y, m, d;
    double expected;
  } cases[] = {
      {1899, 12, 30, 0},     {1899, 12, 31, 1},     {1900, 1, 1, 2},      {1899, 12, 29, -1},
      {2000, 1, 1, 36526},   {1970, 1, 1, 25569},   {2024, 2, 29, 45351}, {1, 1, 1, -693593},
      {9999, 12, 31, 2958465},
  };
  for (const auto& c : cases) {
    // Starts at a number no case expects, so an encoder that returned true without storing
    // anything would fail. Starting at 0 would let the 30 December 1899 case pass by accident.
    TDateTime value = -42;
    ASSERT_TRUE(TryEncodeDate(c.y, c.m, c.d, &value)) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(value, c.expected) << c.y << "-" << c.m << "-" << c.d;
    int y = 0, m = 0, d = 0;
    DecodeDate(value, &y, &m, &d);
    // Folds the three parts into one number, so 29 February 2024 becomes 20240229 and a single
    // comparison covers year, month and day.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
  }
}

TEST(DayCountTest, RejectsInvalidParts) {
  TDateTime value = 0;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, &value));
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, &value));  // not a leap year
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, &value));
  EXPECT_FALSE(TryEncodeDate(2024, 13, 1, &value));
  EXPECT_FALSE(TryEncodeDate(2024, 4, 31, &value));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, &value));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, &value));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, &value));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, &value));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, &value));
  // The forms without Try report bad parts as 0, which is also the valid day 30 December 1899. A
  // caller that must tell the two apart needs the Try form.
  EXPECT_EQ(EncodeDate(2023, 2, 29), 0);
  EXPECT_EQ(EncodeDateTime(2024, 1, 1, 25, 0, 0), 0);
}

TEST(DayCountTest, TimeOfDayBeforeEighteenNinetyNineCountsForward) {
  // -1.25 is 29 December 1899 at 06:00, not 18:00.
  EXPECT_EQ(Describe(-1.25), "1899-12-29 06:00:00.000");
  // Before day zero the time is taken away from the whole day: day -1 and a quarter day for 06:00
  // give -1 - 0.25 = -1.25.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
  EXPECT_EQ(Describe(EncodeDateTime(1850, 6, 1, 18, 30, 0)), "1850-06-01 18:30:00.000");
}

TEST(DayCountTest, DecodingRoundsToTheMillisecondAndCarriesMidnight) {
  // The gap to day 2 is 1.15e-8 days, about 0.99 ms, which rounds to one millisecond before
  // midnight. In the next check the gap is 1e-11 days, under 0.001 ms, so the time rounds up to
  // 24:00 and must carry into the date.
  EXPECT_EQ(Describe(1.9999999885), "1899-12-31 23:59:59.999");
  // Less than half a millisecond before midnight is the next day.
  EXPECT_EQ(Describe(1.99999999999), "1900-01-01 00:00:00.000");
  EXPECT_EQ(Describe(EncodeTime(13, 45, 30, 250)), "1899-12-30 13:45:30.250");
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(EncodeDateTime(2024, 3, 5, 23, 59, 59, 999), &h, &n, &s, &ms);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 235959999);
}

TEST(DayCountTest, DayOfWeekStartsOnSunday) {
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);   // Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);   // Tuesday
  EXPECT_EQ(DayOfWeek(0), 7);                        // 30 December 1899, a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);      // a Monday
  // The decoded field counts from Sunday as 0, while DayOfWeek counts from 1, so the same Tuesday
  // is 2 here and 3 above.
  EXPECT_EQ(DecodeDateTime(EncodeDate(2024, 3, 5)).dayOfWeek, 2);
}

TEST(DayCountTest, ArithmeticWorksAcrossTheZeroDay) {
  const TDateTime morning = EncodeDateTime(1899, 12, 30, 6, 0, 0);
  // Plain addition fails here: 0.25 - 0.5 is -0.25, which reads as 06:00 on 30 December again. The
  // right value is -1.75, day -1 at 18:00, so the step has to be made on a linear time scale.
  EXPECT_EQ(Describe(IncHour(morning, -12)), "1899-12-29 18:00:00.000");
  EXPECT_EQ(Describe(IncDay(morning, -2)), "1899-12-28 06:00:00.000");
  EXPECT_EQ(Describe(IncDay(EncodeDateTime(1899, 12, 28, 6, 0, 0), 3)), "1899-12-31 06:00:00.000");
  EXPECT_EQ(Describe(IncMinute(EncodeDateTime(2024, 12, 31, 23, 59, 0), 2)), "2025-01-01 00:01:00.000");
  EXPECT_EQ(Describe(IncSecond(EncodeDate(2024, 3, 1), -1)), "2024-02-29 23:59:59.000");
  // Subtracting the raw values would give 0.25 - (-1.75) = 2 days, or 48 hours, where only 12 have
  // passed.
  EXPECT_EQ(HoursBetween(morning, IncHour(morning, -12)), 12);
  EXPECT_EQ(SecondsBetween(EncodeDateTime(1899, 12, 29, 23, 59, 59), EncodeDate(1899, 12, 30)), 1);
}

TEST(DayCountTest, BetweenTruncatesTheAbsoluteDifference) {
  const TDateTime a = EncodeDateTime(2024, 1, 1, 22, 0, 0);
  const TDateTime b = EncodeDate(2024, 1, 3);
  // The two moments are 26 hours apart, so one whole day counts, although the calendar dates
  // differ by two. Swapping the arguments changes nothing.
  EXPECT_EQ(DaysBetween(a, b), 1);
  EXPECT_EQ(DaysBetween(b, a), 1);
  EXPECT_EQ(HoursBetween(a, b), 26);
  EXPECT_EQ(MinutesBetween(a, IncSecond(a, 119)), 1);
  EXPECT_EQ(SecondsBetween(a, IncMilliSecond(a, 1999)), 1);
  EXPECT_EQ(MilliSecondsBetween(a, a), 0);
  EXPECT_EQ(DateOf(a), EncodeDate(2024, 1, 1));
  EXPECT_NEAR(TimeOf(a), 22.0 / 24.0, 1e-12);
}

// Values beyond the years 1 to 9999 (a damaged column, a settings text)
// saturate instead of overflowing (undefined behaviour before).
TEST(DayCountTest, ValuesOutOfRangeSaturate) {
  // The last two values lie just outside the range, which runs from -693593 to 2958465. The others
  // are close to or far beyond what a 64-bit integer holds, so they must be limited before any
  // conversion to one.
  for (double value : {9.2e18, -9.2e18, 1e300, -1e300, 3e6, -7e5}) {
    SCOPED_TRACE(value);
    const bool high = value > 0;
    EXPECT_EQ(Describe(value), high ? "9999-12-31 23:59:59.999" : "0001-01-01 00:00:00.000");
    EXPECT_EQ(DateOf(value), high ? EncodeDate(9999, 12, 31) : EncodeDate(1, 1, 1));
    EXPECT_FALSE(FormatDateTime("yyyy-mm-dd", value, platform::EnglishUsFormatSettings()).empty());
    // One bound serves both directions: year 1 is 693593 days from day zero, and the end of 9999
    // is further away.
    EXPECT_GE(DaysBetween(value, 0), 693593);
  }
  const TDateTime a = EncodeDate(2024, 1, 1);
  // The smallest 64-bit value has no positive counterpart, so negating it or scaling it to
  // milliseconds would overflow. Only finiteness is asserted, not which date results.
  for (std::int64_t n : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    EXPECT_TRUE(std::isfinite(IncDay(a, n)));
    EXPECT_TRUE(std::isfinite(IncHour(a, n)));
    EXPECT_TRUE(std::isfinite(IncMilliSecond(a, n)));
  }
  EXPECT_EQ(IncDay(a, 1), EncodeDate(2024, 1, 2));
  EXPECT_TRUE(std::isfinite(MillisecondsToDateTime(std::numeric_limits<std::int64_t>::min())));
  EXPECT_EQ(MillisecondsToDateTime(DateTimeToMilliseconds(a) - 1), IncMilliSecond(a, -1));
}

TEST(FormatDateTimeTest, RendersThePatternLetters) {
  const auto& us = platform::EnglishUsFormatSettings();
  // Month 3 and minute 7 differ, so the output shows which meaning an mm took. The single-digit
  // parts reveal padding, and 14 separates the 24-hour clock from the 12-hour one.
  const TDateTime value = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday
  struct Case {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045"},
      {"d/m/yy", "5/3/24"},
      {"y", "24"},
      {"YYYY MM DD", "2024 03 05"},
      {"dd mmm yyyy", "05 Mar 2024"},
      {"dddd, mmmm d", "Tuesday, March 5"},
      {"ddd", "Tue"},
      {"aaa aaaa", "Tue Tuesday"},
      {"mm", "03"},
      // m and mm right after h or hh are minutes, even across separators and quoted text.
      {"h:m", "14:7"},
      {"hh mm", "14 07"},
      {"hh'h'mm", "14h07"},
      {"mm hh mm", "03 14 07"},
      {"hh:mm:ss mm", "14:07:09 03"},
      {"n nn s ss", "7 07 9 09"},
      {"z zz zzz", "45 45 045"},
      {"hh:nn AM/PM", "02:07 PM"},
      {"h:nn am/pm", "2:07 pm"},
      {"h:nn a/p", "2:07 p"},
      {"h:nn A/P", "2:07 P"},
      {"h:nn ampm", "2:07 PM"},
      {"hh", "14"},
      {"hhh", "14"},
      {"c", "3/5/2024 2:07:09 PM"},
      {"", "3/5/2024 2:07:09 PM"},
      {"ddddd", "3/5/2024"},
      {"dddddd", "Tuesday, March 5, 2024"},
      {"t", "2:07 PM"},
      {"tt", "2:07:09 PM"},
      {"'yyyy' yyyy", "yyyy 2024"},
      {"\"d\"d", "d5"},
      {"'unclosed d", "unclosed d"},
      {"x_k!", "x_k!"},
      {"ab", "ab"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(c.pattern, value, us), c.expected) << "pattern '" << c.pattern << "'";
}

// Hours 0 and 12 both print as 12 and differ only in the marker; from 13 on, 12 is subtracted.
TEST(FormatDateTimeTest, TwelveHourClockAroundMidnightAndNoon) {
  const auto& us = platform::EnglishUsFormatSettings();
  struct Case {
    int hour;
    const char* expected;
  } cases[] = {{0, "12:30 AM"}, {1, "1:30 AM"}, {11, "11:30 AM"}, {12, "12:30 PM"}, {13, "1:30 PM"},
               {23, "11:30 PM"}};
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime("h:nn AM/PM", EncodeTime(c.hour, 30, 0), us), c.expected) << c.hour;
  // A marker after the next hour does not make the first one a 12-hour hour.
  EXPECT_EQ(FormatDateTime("h h AM/PM", EncodeTime(15, 0, 0), us), "15 3 PM");
  // Once the clock is on 12 hours it stays there.
  EXPECT_EQ(FormatDateTime("ampm h", EncodeTime(15, 0, 0), us), "PM 3");
}

TEST(FormatDateTimeTest, UsesTheSettingsSeparatorsAndNames) {
  platform::FormatSettings custom = platform::EnglishUsFormatSettings();
  custom.dateSeparator = '-';
  custom.timeSeparator = '.';
  custom.timeAmString = "vorm.";
  custom.timePmString = "nachm.";
  // Month names are indexed from 0, so entry 2 is March.
  custom.shortMonthNames[2] = "Mrz";
  const TDateTime value = EncodeDateTime(2024, 3, 5, 9, 7, 0);
  // The slash and colon in a pattern stand for the separators in the settings, which is why
  // neither appears in the result.
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", value, custom), "2024-03-05 09.07");
  EXPECT_EQ(FormatDateTime("h:nn ampm mmm", value, custom), "9.07 vorm. Mrz");
  EXPECT_EQ(FormatDateTime("c", value, custom), "3-5-2024 9.07.00 vorm.");
}

TEST(FormatDateTimeTest, NestedFormatsStopAtTheSecondLevel) {
  platform::FormatSettings looping = platform::EnglishUsFormatSettings();
  looping.shortDateFormat = "ddddd|d";  // refers to itself
  // The outer ddddd expands to the short date format. The ddddd inside that yields nothing,
  // leaving the bar and the day. Without a depth limit this would recurse without end.
  EXPECT_EQ(FormatDateTime("ddddd", EncodeDate(2024, 3, 5), looping), "|5");
}

// These tests touch host state, a locale setting and the local clock, so they run on the host
// fixture rather than as plain tests.
class ParseDateTimeTest : public test::HostFixture {};

TEST_F(ParseDateTimeTest, RoundTripsTheGeneralForm) {
  const TDateTime values[] = {
      EncodeDateTime(2024, 3, 5, 14, 7, 9), EncodeDate(2024, 3, 5),
      EncodeDateTime(2024, 3, 5, 0, 0, 1),  EncodeDateTime(2024, 12, 25, 12, 0, 0),
      EncodeDateTime(1999, 1, 31, 23, 59, 59), EncodeDateTime(1850, 6, 1, 6, 15, 0),
  };
  platform::SetHostSetting("UserLocale", "de-DE");
  // Must come after the locale is set and before the user settings are fetched below, so that they
  // reflect de-DE.
  platform::ResetHostCaches();
  const platform::FormatSettings* locales[] = {&platform::EnglishUsFormatSettings(),
                                               &platform::UserFormatSettings()};
  for (const auto* settings : locales) {
    for (TDateTime value : values) {
      const std::string text = FormatDateTime("c", value, *settings);
      TDateTime parsed = -1;
      ASSERT_TRUE(TryParseDateTime(text, *settings, &parsed)) << text;
      // Compared in whole milliseconds, because a value rebuilt from text may differ in the last
      // bits of the double.
      EXPECT_EQ(DateTimeToMilliseconds(parsed), DateTimeToMilliseconds(value)) << text;
    }
  }
}

TEST_F(ParseDateTimeTest, ReadsTimesAndMarkers) {
  const auto& us = platform::EnglishUsFormatSettings();
  // A marker may stand before or after the time, a lone number after the date is the hour, and .5
  // after the seconds is a fraction, 500 ms. A time without a date lands on day zero.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"3/5/2024", "2024-03-05 00:00:00.000"},
      {" 3/5/2024 ", "2024-03-05 00:00:00.000"},
      {"03/05/2024 2:07 PM", "2024-03-05 14:07:00.000"},
      {"3/5/2024 12:00:00 AM", "2024-03-05 00:00:00.000"},
      {"3/5/2024 12:30 pm", "2024-03-05 12:30:00.000"},
      {"3/5/2024 PM 2:07", "2024-03-05 14:07:00.000"},
      {"3/5/2024 14:07:09", "2024-03-05 14:07:09.000"},
      {"3/5/2024 14:07:09.5", "2024-03-05 14:07:09.500"},
      {"3/5/2024 7", "2024-03-05 07:00:00.000"},
      {"14:07", "1899-12-30 14:07:00.000"},
  };
  for (const auto& c : cases) {
    TDateTime value = -1;
    ASSERT_TRUE(TryParseDateTime(c.text, us, &value)) << c.text;
    EXPECT_EQ(Describe(value), c.expected) << c.text;
  }
  // With a marker the hour must be 1 to 12, so both 13:00 PM and 0:30 AM fail. The dashes fail
  // because these settings separate dates with a slash.
  const char* invalid[] = {"",           "13/1/2024",          "2/30/2024",    "3/5/2024 13:00 PM",
                           "3/5/2024 0:30 AM", "3/5/2024 junk", "3-5-2024", "3/5/2024 25:00",
                           "3/5/20245"};
  for (const char* text : invalid) {
    TDateTime value = -1;
    EXPECT_FALSE(TryParseDateTime(text, us, &value)) << text;
  }
}

TEST_F(ParseDateTimeTest, DateOnlyParseAndShortYears) {
  const auto& us = platform::EnglishUsFormatSettings();
  TDateTime value = 0;
  EXPECT_TRUE(TryParseDate("12/31/2024", us, &value));
  EXPECT_EQ(value, EncodeDate(2024, 12, 31));
  // A trailing time makes the date parse fail instead of being dropped.
  EXPECT_FALSE(TryParseDate("12/31/2024 1:00", us, &value));

  // Two-digit years and two-part dates are read against the current year.
  const int year = platform::GetLocalTime().year;
  ASSERT_TRUE(TryParseDate("1/2/" + std::to_string(year % 100), us, &value));
  EXPECT_EQ(value, EncodeDate(year, 1, 2));
  ASSERT_TRUE(TryParseDate("1/2", us, &value));
  EXPECT_EQ(value, EncodeDate(year, 1, 2));

  platform::FormatSettings iso = us;
  // The order of the parts follows the short date format, so year first is accepted only once this
  // is changed along with the separator.
  iso.shortDateFormat = "yyyy-MM-dd";
  iso.dateSeparator = '-';
  ASSERT_TRUE(TryParseDate("2024-03-05", iso, &value));
  EXPECT_EQ(value, EncodeDate(2024, 3, 5));

  TDateTime time = 0;
  ASSERT_TRUE(TryParseTime("2:07:09 PM", us, &time));
  EXPECT_EQ(Describe(time), "1899-12-30 14:07:09.000");
  EXPECT_FALSE(TryParseTime("3/5/2024", us, &time));
}

}  // namespace
}  // namespace qb::utils
