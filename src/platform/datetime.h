#pragma once
// Date-times as the platform counts them: days since 30 December 1899, the
// fraction being the time of day, in local time. Locale formats come from one
// format-settings record.
#include <array>
#include <cstdint>
#include <string>

namespace qb::platform {

using TDateTime = double;

struct SystemTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int dayOfWeek = 0;  // 0 = Sunday
};

TDateTime Now();  // local time
SystemTime GetLocalTime();
// File times and the like: seconds (and nanoseconds) since 1970 UTC, to local time.
TDateTime UnixTimeToLocalDateTime(std::int64_t seconds, std::int64_t nanoseconds = 0);
std::int64_t LocalDateTimeToUnixTime(TDateTime value);

struct FormatSettings {
  std::string shortDateFormat;  // e.g. "M/d/yyyy"
  std::string longDateFormat;
  std::string shortTimeFormat;  // e.g. "h:mm AMPM"
  std::string longTimeFormat;   // e.g. "h:mm:ss AMPM"
  char dateSeparator = '/';
  char timeSeparator = ':';
  std::string timeAmString;
  std::string timePmString;
  char decimalSeparator = '.';
  char thousandSeparator = ',';
  std::array<std::string, 12> shortMonthNames;
  std::array<std::string, 12> longMonthNames;
  std::array<std::string, 7> shortDayNames;  // Sunday first
  std::array<std::string, 7> longDayNames;
};

// The user's and the system's default locale, and English (United States).
const FormatSettings& UserFormatSettings();
const FormatSettings& SystemFormatSettings();
const FormatSettings& EnglishUsFormatSettings();

}  // namespace qb::platform
