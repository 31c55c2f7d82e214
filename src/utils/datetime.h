#pragma once
// Date-time values as the platform counts them (days since 30 December 1899,
// the fraction being the time of day) and their text forms.
//
// Before 30 December 1899 the whole part is negative and the time of day still
// counts forward: -1.25 is 29 December 1899, 06:00.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/datetime.h"

namespace qb::utils {

using platform::FormatSettings;
using platform::SystemTime;
using platform::TDateTime;

constexpr std::int64_t kMSecsPerDay = 86400000;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12

// Encoding: the Try forms tell whether the parts were valid; the others give 0
// (no date) for invalid parts.
bool TryEncodeDate(int year, int month, int day, TDateTime* value);
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime* value);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond = 0);
// A date (whole days) and a time of day (fraction) as one value.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Decoding rounds to the millisecond; a time that rounds up to midnight moves
// to the next day.
void DecodeDate(TDateTime value, int* year, int* month, int* day);
void DecodeTime(TDateTime value, int* hour, int* minute, int* second, int* millisecond);
SystemTime DecodeDateTime(TDateTime value);  // dayOfWeek 0 = Sunday
TDateTime SystemTimeToDateTime(const SystemTime& time);

int DayOfWeek(TDateTime value);  // 1 = Sunday .. 7 = Saturday
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Milliseconds on one continuous scale (day 1 = 1 January 0001), so that
// values before and after 1899 compare and subtract correctly.
std::int64_t DateTimeToMilliseconds(TDateTime value);
TDateTime MillisecondsToDateTime(std::int64_t milliseconds);

TDateTime IncDay(TDateTime value, std::int64_t days = 1);
TDateTime IncHour(TDateTime value, std::int64_t hours = 1);
TDateTime IncMinute(TDateTime value, std::int64_t minutes = 1);
TDateTime IncSecond(TDateTime value, std::int64_t seconds = 1);
TDateTime IncMilliSecond(TDateTime value, std::int64_t milliseconds = 1);

// Whole units between two values, as an absolute difference, truncated.
std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b);
std::int64_t SecondsBetween(TDateTime a, TDateTime b);
std::int64_t MinutesBetween(TDateTime a, TDateTime b);
std::int64_t HoursBetween(TDateTime a, TDateTime b);
std::int64_t DaysBetween(TDateTime a, TDateTime b);

// The platform's date-time format letters:
//   d dd ddd dddd    day, day with zero, short and long day name
//   ddddd dddddd     short and long date format of the settings
//   m mm mmm mmmm    month, month with zero, short and long month name;
//                    m and mm right after h or hh mean minutes
//   yy yyyy          two- and four-digit year
//   h hh n nn s ss   hour, minute, second (with zero when doubled)
//   z zzz            milliseconds
//   t tt             short and long time format of the settings
//   am/pm a/p        12-hour clock with these letters (case as written)
//   ampm             12-hour clock with the settings' AM/PM strings
//   aaa aaaa         short and long day name
//   c                short date, then a space and the long time unless midnight
//   / :              the settings' date and time separators
//   '...' "..."      literal text
// Letters are not case-sensitive. An empty pattern means "c".
std::string FormatDateTime(std::string_view pattern, TDateTime value,
                           const FormatSettings& settings);

// Parse the texts written with the short date format, optionally followed by
// a time (h[:mm[:ss[.zzz]]] with AM/PM before or after). The order of day,
// month and year is taken from the short date format; two-digit years fall in
// the 100 years from 50 years before the current year; a date of two parts
// is in the current year. A text holding a time only gives that time on day 0.
bool TryParseDateTime(std::string_view text, const FormatSettings& settings, TDateTime* value);
bool TryParseDate(std::string_view text, const FormatSettings& settings, TDateTime* value);
bool TryParseTime(std::string_view text, const FormatSettings& settings, TDateTime* value);

}  // namespace qb::utils
