// Date-times and locale formats from Windows: the local time zone's rules
// for the moment converted, the locale's own format strings and names.
#include "platform/datetime.h"

#include <cmath>
#include <mutex>

#include "platform/files.h"
#include "platform/win32/win32_internal.h"

namespace qb::platform {
namespace {

using win32::Narrow;

constexpr std::int64_t kMsPerDay = 86400000;
// Day number of 1 January 1601 (day 0 is 30 December 1899).
constexpr std::int64_t kFileTimeEpochDay = -109205;
constexpr std::int64_t kTicksPerMs = 10000;
// Seconds from 1 January 1601 to 1 January 1970.
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

TDateTime FromSystemTime(const SYSTEMTIME& st) {
  FILETIME ft{};
  if (!::SystemTimeToFileTime(&st, &ft)) return 0;
  const std::int64_t ms = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) / kTicksPerMs);
  const std::int64_t day = kFileTimeEpochDay + ms / kMsPerDay;
  const double time = static_cast<double>(ms % kMsPerDay) / static_cast<double>(kMsPerDay);
  // Dates before 1899 count the time of day away from zero.
  return day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time;
}

SystemTime ToSystemTime(const SYSTEMTIME& st) {
  SystemTime out;
  out.year = st.wYear;
  out.month = st.wMonth;
  out.day = st.wDay;
  out.hour = st.wHour;
  out.minute = st.wMinute;
  out.second = st.wSecond;
  out.millisecond = st.wMilliseconds;
  out.dayOfWeek = st.wDayOfWeek;
  return out;
}

std::string LocaleText(const wchar_t* locale, LCTYPE type) {
  wchar_t buffer[128];
  int n = ::GetLocaleInfoEx(locale, type, buffer, 128);
  return n > 1 ? Narrow(std::wstring_view(buffer, static_cast<std::size_t>(n - 1))) : std::string();
}

char LocaleChar(const wchar_t* locale, LCTYPE type, char fallback) {
  std::string text = LocaleText(locale, type);
  return text.size() == 1 ? text[0] : fallback;
}

// Windows' "tt" (AM/PM designator) in the platform's format letters.
std::string TimeFormat(std::string format) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == 't') {
      while (i + 1 < format.size() && format[i + 1] == 't') ++i;
      out += "AMPM";
    } else {
      out += format[i];
    }
  }
  return out;
}

FormatSettings ReadLocale(const wchar_t* locale) {
  FormatSettings fs = EnglishUsFormatSettings();
  auto text = [&](LCTYPE type, std::string& field) {
    if (std::string value = LocaleText(locale, type); !value.empty()) field = value;
  };
  text(LOCALE_SSHORTDATE, fs.shortDateFormat);
  text(LOCALE_SLONGDATE, fs.longDateFormat);
  if (std::string t = LocaleText(locale, LOCALE_SSHORTTIME); !t.empty()) fs.shortTimeFormat = TimeFormat(t);
  if (std::string t = LocaleText(locale, LOCALE_STIMEFORMAT); !t.empty()) fs.longTimeFormat = TimeFormat(t);
  fs.dateSeparator = LocaleChar(locale, LOCALE_SDATE, fs.dateSeparator);
  fs.timeSeparator = LocaleChar(locale, LOCALE_STIME, fs.timeSeparator);
  fs.timeAmString = LocaleText(locale, LOCALE_S1159);
  fs.timePmString = LocaleText(locale, LOCALE_S2359);
  fs.decimalSeparator = LocaleChar(locale, LOCALE_SDECIMAL, fs.decimalSeparator);
  fs.thousandSeparator = LocaleChar(locale, LOCALE_STHOUSAND, fs.thousandSeparator);
  for (int m = 0; m < 12; ++m) {
    text(LOCALE_SABBREVMONTHNAME1 + m, fs.shortMonthNames[m]);
    text(LOCALE_SMONTHNAME1 + m, fs.longMonthNames[m]);
  }
  // Windows counts the days from Monday (1) to Sunday (7); the record from Sunday.
  for (int d = 0; d < 7; ++d) {
    const int windowsDay = (d + 6) % 7;
    text(LOCALE_SABBREVDAYNAME1 + windowsDay, fs.shortDayNames[d]);
    text(LOCALE_SDAYNAME1 + windowsDay, fs.longDayNames[d]);
  }
  return fs;
}

FormatSettings MakeEnglishUs() {
  FormatSettings fs;
  fs.shortDateFormat = "M/d/yyyy";
  fs.longDateFormat = "dddd, MMMM d, yyyy";
  fs.shortTimeFormat = "h:mm AMPM";
  fs.longTimeFormat = "h:mm:ss AMPM";
  fs.timeAmString = "AM";
  fs.timePmString = "PM";
  fs.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  fs.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                       "July",    "August",   "September", "October", "November", "December"};
  fs.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  fs.longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return fs;
}

}  // namespace

TDateTime Now() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  return FromSystemTime(st);
}

SystemTime GetLocalTime() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  return ToSystemTime(st);
}

// The zone's rules for that moment (not today's offset, as
// FileTimeToLocalFileTime would apply).
TDateTime FileTimeToLocalDateTime(FileTime t) {
  FILETIME ft{static_cast<DWORD>(t.value), static_cast<DWORD>(t.value >> 32)};
  SYSTEMTIME utc{}, local{};
  if (!::FileTimeToSystemTime(&ft, &utc) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return 0;
  return FromSystemTime(local);
}

TDateTime UnixTimeToLocalDateTime(std::int64_t seconds, std::int64_t nanoseconds) {
  return FileTimeToLocalDateTime(FileTime{static_cast<std::uint64_t>(
      (seconds + kSecondsFrom1601To1970) * 10000000 + nanoseconds / 100)});
}

std::int64_t LocalDateTimeToUnixTime(TDateTime value) {
  if (!std::isfinite(value)) return 0;
  const double whole = std::trunc(value);
  std::int64_t day = static_cast<std::int64_t>(whole);
  std::int64_t ms = std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay));
  const std::int64_t total = (day - kFileTimeEpochDay) * kMsPerDay + ms;
  if (total < 0) return 0;
  const std::uint64_t ticks = static_cast<std::uint64_t>(total) * kTicksPerMs;
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME local{}, utc{};
  if (!::FileTimeToSystemTime(&ft, &local) || !::TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc)) return 0;
  FILETIME out{};
  if (!::SystemTimeToFileTime(&utc, &out)) return 0;
  const std::uint64_t utcTicks = static_cast<std::uint64_t>(out.dwHighDateTime) << 32 | out.dwLowDateTime;
  return static_cast<std::int64_t>(utcTicks / 10000000) - kSecondsFrom1601To1970;
}

const FormatSettings& UserFormatSettings() {
  static const FormatSettings settings = ReadLocale(LOCALE_NAME_USER_DEFAULT);
  return settings;
}

const FormatSettings& SystemFormatSettings() {
  static const FormatSettings settings = ReadLocale(LOCALE_NAME_SYSTEM_DEFAULT);
  return settings;
}

const FormatSettings& EnglishUsFormatSettings() {
  static const FormatSettings settings = MakeEnglishUs();
  return settings;
}

}  // namespace qb::platform
