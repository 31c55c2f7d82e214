/*
 * Turns clock readings, Unix seconds and file times into local calendar fields and day-count date
 * values, turns such values back into Unix seconds, and supplies the date and number formats of a
 * locale. The forward conversions share one path: LocalSystemTime normalises the nanoseconds and
 * applies the zone rules, then FromSystemTime packs the fields into a day number plus a fraction
 * of a day. Format records for the user and the system are built on first request from a host
 * setting and kept in one mutex-guarded cache until the host is reset.
 */
#include "platform/datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

#include "platform/emulated/host_internal.h"
#include "platform/files.h"
#include "platform/emulated/host.h"
#include "platform/text.h"

namespace qb::platform {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// Day number of 1 January 1970.
constexpr std::int64_t kUnixEpochDay = 25569;

// Day 0 is 30 December 1899, so 1 January 1900 is day 2 and dates before day 0 are negative.
std::int64_t DayNumber(int year, int month, int day) {
  using namespace std::chrono;
  const sys_days days = std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                        std::chrono::day{static_cast<unsigned>(day)};
  return days.time_since_epoch().count() + kUnixEpochDay;
}

// Dates before 1899 count the time of day away from zero, as the platform does.
TDateTime Compose(std::int64_t day, std::int64_t msOfDay) {
  const double time = static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay);
  // The fraction is the time of day on both sides of zero: 06:00 on day 1 is 1.25 and 06:00 on day
  // -1 is -1.25, not -0.75.
  return day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time;
}

bool LocalTm(std::int64_t seconds, std::tm* out) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  return ::localtime_r(&t, out) != nullptr;
}

SystemTime ToSystemTime(const std::tm& tm, int millisecond) {
  SystemTime st;
  st.year = tm.tm_year + 1900;
  st.month = tm.tm_mon + 1;
  st.day = tm.tm_mday;
  st.hour = tm.tm_hour;
  st.minute = tm.tm_min;
  // The tm structure allows second 60.
  st.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second is not a Windows time
  st.millisecond = millisecond;
  st.dayOfWeek = tm.tm_wday;
  return st;
}

TDateTime FromSystemTime(const SystemTime& st) {
  // The 60LL makes the sum 64-bit. 18:00 gives 64800000 ms, which Compose turns into the fraction
  // 0.75.
  const std::int64_t ms = ((st.hour * 60LL + st.minute) * 60 + st.second) * 1000 + st.millisecond;
  return Compose(DayNumber(st.year, st.month, st.day), ms);
}

struct Instant {
  std::int64_t seconds;
  std::int64_t nanoseconds;
};

Instant ClockNow() {
  ::timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return {static_cast<std::int64_t>(ts.tv_sec), static_cast<std::int64_t>(ts.tv_nsec)};
}

SystemTime LocalSystemTime(std::int64_t seconds, std::int64_t nanoseconds) {
  // Keep the nanoseconds in [0, 1e9) so the milliseconds are never negative.
  seconds += nanoseconds / 1000000000;
  // The remainder takes the sign of the dividend: 10 s and -1 ns leave -1 here, and the step below
  // makes that 9 s and 999999999 ns, so 999 ms.
  nanoseconds %= 1000000000;
  if (nanoseconds < 0) {
    nanoseconds += 1000000000;
    --seconds;
  }
  std::tm tm{};
  // A time the C library cannot express as a calendar date gives a default record instead of
  // half-filled fields.
  if (!LocalTm(seconds, &tm)) return SystemTime{};
  return ToSystemTime(tm, static_cast<int>(nanoseconds / 1000000));
}

// ---- Locale records -------------------------------------------------------

const std::array<std::string, 12> kEnglishShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::array<std::string, 12> kEnglishLongMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
const std::array<std::string, 7> kEnglishShortDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const std::array<std::string, 7> kEnglishLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                     "Thursday", "Friday", "Saturday"};

FormatSettings MakeEnglishUs() {
  FormatSettings fs;
  fs.shortDateFormat = "M/d/yyyy";
  fs.longDateFormat = "dddd, MMMM d, yyyy";
  // Windows' "h:mm:ss tt" as the platform's format letters render it.
  fs.shortTimeFormat = "h:mm AMPM";
  fs.longTimeFormat = "h:mm:ss AMPM";
  fs.dateSeparator = '/';
  fs.timeSeparator = ':';
  fs.timeAmString = "AM";
  fs.timePmString = "PM";
  fs.decimalSeparator = '.';
  fs.thousandSeparator = ',';
  fs.shortMonthNames = kEnglishShortMonths;
  fs.longMonthNames = kEnglishLongMonths;
  fs.shortDayNames = kEnglishShortDays;
  fs.longDayNames = kEnglishLongDays;
  return fs;
}

FormatSettings MakeEnglishGb() {
  // Separators and English names carry over from the United States record, so a change there shows
  // up here too.
  FormatSettings fs = MakeEnglishUs();
  fs.shortDateFormat = "dd/MM/yyyy";
  fs.longDateFormat = "dd MMMM yyyy";
  fs.shortTimeFormat = "hh:mm";
  fs.longTimeFormat = "hh:mm:ss";
  fs.timeAmString = "am";
  fs.timePmString = "pm";
  return fs;
}

// The AM and PM strings keep their defaults, since both time patterns are 24-hour ones.
FormatSettings MakeGerman() {
  FormatSettings fs;
  fs.shortDateFormat = "dd.MM.yyyy";
  fs.longDateFormat = "dddd, d. MMMM yyyy";
  fs.shortTimeFormat = "hh:mm";
  fs.longTimeFormat = "hh:mm:ss";
  fs.dateSeparator = '.';
  fs.timeSeparator = ':';
  fs.decimalSeparator = ',';
  fs.thousandSeparator = '.';
  fs.shortMonthNames = {"Jan", "Feb", "M\u00e4r", "Apr", "Mai", "Jun",
                        "Jul", "Aug", "Sep",      "Okt", "Nov", "Dez"};
  fs.longMonthNames = {"Januar", "Februar", "M\u00e4rz",  "April",    "Mai",      "Juni",
                       "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  fs.shortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  fs.longDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  return fs;
}

// The locales the emulated host knows, by LCID or name; anything else is
// English (United States), the host's default.
FormatSettings LocaleSettings(std::string_view id) {
  // The id is compared as text, so a number must be in decimal and without leading zeros; names
  // ignore ASCII case.
  if (id == "2057" || SameTextAscii(id, "en-GB")) return MakeEnglishGb();
  if (id == "1031" || SameTextAscii(id, "de-DE")) return MakeGerman();
  return MakeEnglishUs();
}

// Read from the host settings on first use and again after a host reset. The
// records are refreshed in place so references handed out stay valid.
struct LocaleCache {
  std::mutex mutex;
  bool userLoaded = false;
  bool systemLoaded = false;
  FormatSettings user;
  FormatSettings system;
};

LocaleCache& Cache() {
  static LocaleCache cache;
  static std::once_flag hooked;
  // The hook is registered once per process. It only clears the flags, so the records are rebuilt
  // by the next request and not during the reset.
  std::call_once(hooked, [] {
    emu::OnHostReset([] {
      std::lock_guard lock(Cache().mutex);
      Cache().userLoaded = false;
      Cache().systemLoaded = false;
    });
  });
  return cache;
}

const FormatSettings& CachedLocale(bool user) {
  auto& cache = Cache();
  std::lock_guard lock(cache.mutex);
  bool& loaded = user ? cache.userLoaded : cache.systemLoaded;
  FormatSettings& record = user ? cache.user : cache.system;
  if (!loaded) {
    // The default "1033" has no branch of its own in LocaleSettings and ends in its United States
    // fallback.
    record = LocaleSettings(HostSetting(user ? "UserLocale" : "SystemLocale", "1033"));
    loaded = true;
  }
  return record;
}

}  // namespace

TDateTime Now() {
  const auto now = ClockNow();
  return UnixTimeToLocalDateTime(now.seconds, now.nanoseconds);
}

SystemTime GetLocalTime() {
  const auto now = ClockNow();
  return LocalSystemTime(now.seconds, now.nanoseconds);
}

TDateTime UnixTimeToLocalDateTime(std::int64_t seconds, std::int64_t nanoseconds) {
  return FromSystemTime(LocalSystemTime(seconds, nanoseconds));
}

TDateTime FileTimeToLocalDateTime(FileTime time) {
  return UnixTimeToLocalDateTime(FileTimeUnixSeconds(time), FileTimeNanoseconds(time));
}

// Undoes Compose, then lets mktime apply the local zone. The answer is in whole seconds;
// milliseconds are dropped.
std::int64_t LocalDateTimeToUnixTime(TDateTime value) {
  // Converting a NaN or an infinity to an integer is undefined, so these answer 0.
  if (!std::isfinite(value)) return 0;
  const double whole = std::trunc(value);
  std::int64_t day = static_cast<std::int64_t>(whole);
  // The fraction counts away from zero, hence the absolute value: -1.25 splits into day -1 and
  // 21600000 ms, which is 06:00.
  std::int64_t ms = std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay));
  if (ms >= kMsPerDay) {  // rounding reached the next midnight
    ms -= kMsPerDay;
    ++day;
  }
  using namespace std::chrono;
  // The reverse of DayNumber: day 25569 becomes 1 January 1970.
  const year_month_day ymd{sys_days{days{day - kUnixEpochDay}}};
  std::tm tm{};
  tm.tm_year = static_cast<int>(ymd.year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
  tm.tm_hour = static_cast<int>(ms / 3600000);
  tm.tm_min = static_cast<int>(ms / 60000 % 60);
  tm.tm_sec = static_cast<int>(ms / 1000 % 60);
  tm.tm_isdst = -1;  // let the zone rules decide
  return static_cast<std::int64_t>(::mktime(&tm));
}

const FormatSettings& UserFormatSettings() { return CachedLocale(true); }
const FormatSettings& SystemFormatSettings() { return CachedLocale(false); }
// Independent of the host settings, so a host reset does not touch it.
const FormatSettings& EnglishUsFormatSettings() {
  static const FormatSettings settings = MakeEnglishUs();
  return settings;
}

}  // namespace qb::platform
