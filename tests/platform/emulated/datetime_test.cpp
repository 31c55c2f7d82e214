#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "host_fixture.h"
#include "platform/files.h"
#include "platform/emulated/host.h"

namespace qb::platform {
namespace {

// Runs each test in a fixed time zone (POSIX rules, so no zone database is
// needed) and puts the process's zone back afterwards.
class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_)
      ::setenv("TZ", saved_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  static void UseZone(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  std::optional<std::string> saved_;
};

constexpr double kMinute = 1.0 / 1440.0;

TEST_F(LocalTimeTest, ConvertsUnixTimeInUtc) {
  UseZone("UTC0");
  EXPECT_EQ(UnixTimeToLocalDateTime(0), 25569.0);
  EXPECT_DOUBLE_EQ(UnixTimeToLocalDateTime(43200), 25569.5);
  EXPECT_DOUBLE_EQ(UnixTimeToLocalDateTime(-86400 - 21600), 25567.75);
  // 2024-03-05 14:07:09 UTC.
  EXPECT_NEAR(UnixTimeToLocalDateTime(1709647629), 45356 + (14 * 60 + 7 + 9 / 60.0) * kMinute, 1e-9);
  EXPECT_EQ(LocalDateTimeToUnixTime(25569.5), 43200);
  EXPECT_EQ(LocalDateTimeToUnixTime(45356 + (14 * 60 + 7 + 9 / 60.0) * kMinute), 1709647629);
}

TEST_F(LocalTimeTest, FollowsTheZoneAndItsSummerTime) {
  UseZone("EST5EDT,M3.2.0,M11.1.0");
  // 1970-01-01 00:00 UTC is 31 December 1969, 19:00 EST.
  EXPECT_NEAR(UnixTimeToLocalDateTime(0), 25568 + 19 * 60 * kMinute, 1e-9);
  // 2024-07-01 12:00 UTC is 08:00 EDT; 2024-01-15 12:00 UTC is 07:00 EST.
  EXPECT_NEAR(UnixTimeToLocalDateTime(1719835200), 45474 + 8 * 60 * kMinute, 1e-9);
  EXPECT_NEAR(UnixTimeToLocalDateTime(1705320000), 45306 + 7 * 60 * kMinute, 1e-9);
  const std::int64_t instants[] = {0, 1719835200, 1705320000, 1710054060 /* just after the spring change */,
                                   -2208988800 /* 1900 */, 4102444800 /* 2100 */};
  for (auto seconds : instants)
    EXPECT_EQ(LocalDateTimeToUnixTime(UnixTimeToLocalDateTime(seconds)), seconds) << seconds;
}

TEST_F(LocalTimeTest, FileTimesTakeTheZoneRulesOfTheirMoment) {
  UseZone("EST5EDT,M3.2.0,M11.1.0");
  // A summer file time keeps its summer offset whatever the season now.
  struct Case {
    std::uint64_t fileTime;
    double local;
  } cases[] = {
      {(1719835200ull + kFileTimeUnixEpochSeconds) * 10000000, 45474 + 8 * 60 * kMinute},   // 08:00 EDT
      {(1705320000ull + kFileTimeUnixEpochSeconds) * 10000000, 45306 + 7 * 60 * kMinute},   // 07:00 EST
      // To the millisecond, as SYSTEMTIME holds it.
      {(1705320000ull + kFileTimeUnixEpochSeconds) * 10000000 + 12345678, 45306 + 7 * 60 * kMinute + 1.234 / 86400},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(FileTimeToLocalDateTime(FileTime{c.fileTime}), c.local, 1e-10) << c.fileTime;
}

TEST_F(LocalTimeTest, KeepsMillisecondsAndNormalisesNanoseconds) {
  UseZone("UTC0");
  EXPECT_NEAR(UnixTimeToLocalDateTime(0, 1'500'000), 25569 + 1.0 / 86400000, 1e-12);
  // Nanoseconds below zero or above a second move the seconds.
  EXPECT_NEAR(UnixTimeToLocalDateTime(10, -1), 25569 + 9.999 / 86400, 1e-12);
  EXPECT_NEAR(UnixTimeToLocalDateTime(10, 2'000'000'000), 25569 + 12.0 / 86400, 1e-12);
  // Milliseconds are dropped on the way back.
  EXPECT_EQ(LocalDateTimeToUnixTime(25569 + 10.999 / 86400), 10);
}

TEST_F(LocalTimeTest, DatesBeforeEighteenNinetyNineCountTheTimeForward) {
  UseZone("UTC0");
  // 1899-12-29 06:00 UTC.
  const std::int64_t seconds = -2209161600 - 86400 + 6 * 3600;
  EXPECT_DOUBLE_EQ(UnixTimeToLocalDateTime(seconds), -1.25);
  EXPECT_EQ(LocalDateTimeToUnixTime(-1.25), seconds);
}

TEST_F(LocalTimeTest, NowAndLocalTimeAgreeWithTheClock) {
  UseZone("EST5EDT,M3.2.0,M11.1.0");
  const std::time_t before = std::time(nullptr);
  const TDateTime now = Now();
  const SystemTime local = GetLocalTime();
  const std::time_t after = std::time(nullptr);
  const auto seconds = LocalDateTimeToUnixTime(now);
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);

  std::tm tm{};
  ::localtime_r(&after, &tm);
  EXPECT_GE(local.year, 2024);
  EXPECT_GE(local.month, 1);
  EXPECT_LE(local.month, 12);
  EXPECT_GE(local.millisecond, 0);
  EXPECT_LE(local.millisecond, 999);
  // The fields are local ones: the day of the week matches the local calendar
  // unless the day changed between the two reads.
  if (tm.tm_mday == local.day) {
    EXPECT_EQ(local.dayOfWeek, tm.tm_wday);
  }
}

class HostLocaleTest : public test::HostFixture {};

TEST_F(HostLocaleTest, UserAndSystemLocalesComeFromTheHost) {
  EXPECT_EQ(UserFormatSettings().shortDateFormat, "M/d/yyyy");
  EXPECT_EQ(SystemFormatSettings().longTimeFormat, "h:mm:ss AMPM");
  const FormatSettings* user = &UserFormatSettings();

  SetHostSetting("UserLocale", "de-DE");
  SetHostSetting("SystemLocale", "2057");
  ResetHostCaches();
  EXPECT_EQ(&UserFormatSettings(), user);  // same record, refreshed
  EXPECT_EQ(UserFormatSettings().shortDateFormat, "dd.MM.yyyy");
  EXPECT_EQ(UserFormatSettings().dateSeparator, '.');
  EXPECT_EQ(UserFormatSettings().longMonthNames[2], "M\u00e4rz");
  EXPECT_EQ(SystemFormatSettings().shortDateFormat, "dd/MM/yyyy");
  EXPECT_EQ(SystemFormatSettings().longTimeFormat, "hh:mm:ss");
  EXPECT_EQ(EnglishUsFormatSettings().shortDateFormat, "M/d/yyyy");

  SetHostSetting("UserLocale", "xx-unknown");
  ResetHostCaches();
  EXPECT_EQ(UserFormatSettings().shortDateFormat, "M/d/yyyy");
}

}  // namespace
}  // namespace qb::platform
