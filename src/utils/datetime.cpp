/*
 * Converts date-time values to and from calendar parts, steps and subtracts them in milliseconds,
 * and writes and reads their text forms. Decoding, arithmetic and formatting go through
 * SplitValue, which breaks the double into a signed day and the milliseconds into it; Compose and
 * ComposeDateTime join the two again. Formatter walks a pattern over parts decoded once in its
 * constructor, while Scanner moves a cursor over a text and hands the numbers it finds to the
 * TryEncode functions, which hold the range checks. There is no state shared between calls, but
 * results for two-digit years and for dates without a year depend on the current local year.
 */
#include "utils/datetime.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "platform/text.h"

namespace qb::utils {
namespace {

// Day number of 1 January 1970, and the days from 1 January 0001 (day 1) to
// 30 December 1899.
constexpr std::int64_t kUnixEpochDay = 25569;
// Moves a signed day number onto the scale where 1 January 0001 is day 1: kMinDay + kDateDelta =
// 1.
constexpr std::int64_t kDateDelta = 693594;

struct Split {
  std::int64_t day;  // signed day number, 0 = 30 December 1899
  std::int64_t ms;   // milliseconds into that day
};

// The years 1 to 9999. Values beyond them (from a damaged column or text)
// saturate to the nearest end rather than overflow the arithmetic below.
constexpr std::int64_t kMinDay = -693593;  // 1 January 0001
constexpr std::int64_t kMaxDay = 2958465;  // 31 December 9999

// Rounds to the millisecond, so callers see a day and a time that agree. The fraction is taken
// without its sign because time counts forward on negative days too: -1.25 gives day -1 and
// 21600000 ms, which is 06:00.
Split SplitValue(TDateTime value) {
  // NaN and infinity become day 0 at midnight; casting them to an integer below would be
  // undefined.
  if (!std::isfinite(value)) return {0, 0};
  const double whole = std::trunc(value);
  // The range is checked on the double, before the cast, since a huge value would not fit the
  // integer.
  if (whole < static_cast<double>(kMinDay)) return {kMinDay, 0};
  if (whole > static_cast<double>(kMaxDay)) return {kMaxDay, kMSecsPerDay - 1};
  Split s{static_cast<std::int64_t>(whole),
          std::llround(std::fabs(value - whole) * static_cast<double>(kMSecsPerDay))};
  // Rounding can reach a full day: 1.9999999999 gives 86400000 ms, which becomes day 2 at 0 ms.
  // Without the carry the hour would decode as 24.
  if (s.ms >= kMSecsPerDay) {
    s.ms -= kMSecsPerDay;
    ++s.day;
  }
  return s;
}

// The reverse of SplitValue. On a negative day the time is subtracted, so day -1 with 21600000 ms
// gives -1.25 and not -0.75.
TDateTime Compose(std::int64_t day, std::int64_t ms) {
  const double time = static_cast<double>(ms) / static_cast<double>(kMSecsPerDay);
  return day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time;
}

std::chrono::year_month_day CivilDate(std::int64_t day) {
  using namespace std::chrono;
  // sys_days counts from 1 January 1970, so day 25569 has to become 0 there.
  return year_month_day{sys_days{days{day - kUnixEpochDay}}};
}

// Rounds the quotient down where C++ rounds towards zero: -1 over 86400000 is -1 here, not 0, so
// an instant before the scale's start falls into the day before it.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char AsciiUpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool StartsWithI(std::string_view text, std::size_t pos, std::string_view word) {
  // The position is tested first; otherwise the unsigned subtraction could wrap round and let a
  // too short text through.
  if (pos > text.size() || text.size() - pos < word.size()) return false;
  return platform::SameTextAscii(text.substr(pos, word.size()), word);
}

// The width is a minimum: 7 in width 2 gives "07", while a longer number keeps all its digits.
std::string Padded(int number, std::size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// ---- Formatting -----------------------------------------------------------

class Formatter {
 public:
  Formatter(TDateTime value, const FormatSettings& settings)
      : settings_(settings), parts_(DecodeDateTime(value)) {}

  // Expands one pattern into out_. The pattern itself is level 0 and a settings format it names is
  // level 1; anything that format names in turn is dropped, so a short date format holding "c"
  // cannot recurse without end.
  void Append(std::string_view format, int level) {
    // Nested formats (c, t, ddddd ...) go one level deep, as on the platform.
    if (level >= 2) return;
    char lastToken = ' ';
    std::size_t i = 0;
    while (i < format.size()) {
      const char starter = format[i++];
      char token = AsciiUpperChar(starter);
      if (IsAsciiLetter(starter)) {
        // An m whose last letter token was an hour means minutes. Separators leave lastToken
        // alone, so "h:mm" works; after that lastToken is N, and a further m is a month again.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      // Takes the rest of a run and returns its length. It compares with the character as written,
      // so "dD" is two runs of one. A case that skipped this call would handle the same run again
      // letter by letter.
      auto count = [&] {
        std::size_t n = 1;
        while (i < format.size() && format[i] == starter) {
          ++i;
          ++n;
        }
        return n;
      };
      switch (token) {
        case 'Y': {
          const auto n = count();
          if (n <= 2)
            out_ += Padded(parts_.year % 100, 2);
          else
            out_ += Padded(parts_.year, 4);
          break;
        }
        case 'M': {
          const auto n = count();
          if (n <= 2)
            out_ += Padded(parts_.month, n);
          else if (n == 3)
            out_ += settings_.shortMonthNames[static_cast<std::size_t>(parts_.month - 1)];
          else
            out_ += settings_.longMonthNames[static_cast<std::size_t>(parts_.month - 1)];
          break;
        }
        case 'D': {
          const auto n = count();
          const auto dow = static_cast<std::size_t>(parts_.dayOfWeek);
          if (n <= 2)
            out_ += Padded(parts_.day, n);
          else if (n == 3)
            out_ += settings_.shortDayNames[dow];
          else if (n == 4)
            out_ += settings_.longDayNames[dow];
          else if (n == 5)
            Append(settings_.shortDateFormat, level + 1);
          else
            Append(settings_.longDateFormat, level + 1);
          break;
        }
        case 'H': {
          const auto n = count();
          // The clock must be settled before the hour is written, though the marker usually comes
          // later in the pattern.
          LookAheadForAmPm(format.substr(i));
          int hour = parts_.hour;
          if (use12HourClock_) {
            // On the 12-hour clock 0 becomes 12 and 13 becomes 1; 12 stays as it is.
            if (hour == 0)
              hour = 12;
            else if (hour > 12)
              hour -= 12;
          }
          out_ += Padded(hour, n > 2 ? 2 : n);
          break;
        }
        case 'N': {
          const auto n = count();
          out_ += Padded(parts_.minute, n > 2 ? 2 : n);
          break;
        }
        case 'S': {
          const auto n = count();
          out_ += Padded(parts_.second, n > 2 ? 2 : n);
          break;
        }
        case 'Z': {
          const auto n = count();
          // One or two z give the bare number, three or more give three digits: 5 ms is "5" or
          // "005".
          out_ += Padded(parts_.millisecond, n < 3 ? 1 : 3);
          break;
        }
        case 'T': {
          const auto n = count();
          Append(n == 1 ? settings_.shortTimeFormat : settings_.longTimeFormat, level + 1);
          break;
        }
        case 'C': {
          // Called only to pass over the run, so "ccc" writes the same as "c".
          count();
          Append(settings_.shortDateFormat, level + 1);
          if (parts_.hour != 0 || parts_.minute != 0 || parts_.second != 0 ||
              parts_.millisecond != 0) {
            out_ += ' ';
            Append(settings_.longTimeFormat, level + 1);
          }
          break;
        }
        case 'A':
          // The position steps back by one because the markers are matched from their first
          // letter, which the loop has already taken.
          i = AppendAmPm(format, i - 1);
          break;
        case '/':
          // A NUL separator stands for none and writes nothing.
          if (settings_.dateSeparator != '\0') out_ += settings_.dateSeparator;
          break;
        case ':':
          if (settings_.timeSeparator != '\0') out_ += settings_.timeSeparator;
          break;
        case '\'':
        case '"': {
          // Text up to the same kind of quote is copied as it stands, so the other kind may appear
          // inside. Without a closing quote the rest of the pattern is literal.
          const auto end = format.find(starter, i);
          const auto stop = end == std::string_view::npos ? format.size() : end;
          out_ += format.substr(i, stop - i);
          i = end == std::string_view::npos ? format.size() : end + 1;
          break;
        }
        default:
          out_ += starter;
          break;
      }
    }
  }

  std::string Take() { return std::move(out_); }

 private:
  // An hour is on the 12-hour clock when an am/pm marker follows before the
  // next hour (quoted text does not count).
  void LookAheadForAmPm(std::string_view rest) {
    bool quoted = false;
    for (std::size_t p = 0; p < rest.size(); ++p) {
      const char c = rest[p];
      if (c == '\'' || c == '"') {
        quoted = !quoted;
      } else if (!quoted && (c == 'a' || c == 'A')) {
        if (StartsWithI(rest, p, "am/pm") || StartsWithI(rest, p, "a/p") ||
            StartsWithI(rest, p, "ampm"))
          use12HourClock_ = true;
        return;
      } else if (!quoted && (c == 'h' || c == 'H')) {
        return;
      }
    }
  }

  // Returns the position after the marker.
  std::size_t AppendAmPm(std::string_view format, std::size_t pos) {
    const bool pm = parts_.hour >= 12;
    if (StartsWithI(format, pos, "am/pm")) {
      // Copies the half that applies out of the pattern itself, which keeps its case: from "AM/PM"
      // an afternoon takes the two characters at offset 3, "PM".
      out_ += format.substr(pm ? pos + 3 : pos, 2);
      // Needed for an hour that follows the marker, as in "am/pm h", where looking ahead from the
      // hour would not find it.
      use12HourClock_ = true;
      return pos + 5;
    }
    if (StartsWithI(format, pos, "a/p")) {
      out_ += format.substr(pm ? pos + 2 : pos, 1);
      use12HourClock_ = true;
      return pos + 3;
    }
    if (StartsWithI(format, pos, "ampm")) {
      out_ += pm ? settings_.timePmString : settings_.timeAmString;
      use12HourClock_ = true;
      return pos + 4;
    }
    const auto dow = static_cast<std::size_t>(parts_.dayOfWeek);
    // The longer name has to be tried first, since "aaaa" also starts with "aaa".
    if (StartsWithI(format, pos, "aaaa")) {
      out_ += settings_.longDayNames[dow];
      return pos + 4;
    }
    if (StartsWithI(format, pos, "aaa")) {
      out_ += settings_.shortDayNames[dow];
      return pos + 3;
    }
    out_ += format[pos];
    return pos + 1;
  }

  // Held by reference, so the settings must outlive the formatter.
  const FormatSettings& settings_;
  SystemTime parts_;
  bool use12HourClock_ = false;
  std::string out_;
};

// ---- Parsing --------------------------------------------------------------

class Scanner {
 public:
  Scanner(std::string_view text, const FormatSettings& settings)
      : text_(text), settings_(settings) {}

  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size();
  }

  // Reads two or three numbers with separators between them. On failure the cursor stays where
  // reading stopped, so another attempt needs a new Scanner.
  bool Date(TDateTime* value) {
    int n1 = 0, n2 = 0, n3 = 0;
    std::size_t len1 = 0, len3 = 0;
    if (!Number(&n1, &len1) || !Char(settings_.dateSeparator) || !Number(&n2, nullptr)) return false;
    const char order = DateOrder();
    int year = 0, month = 0, day = 0;
    if (Char(settings_.dateSeparator)) {
      if (!Number(&n3, &len3)) return false;
      std::size_t yearLength = len3;
      switch (order) {
        case 'D': year = n3; month = n2; day = n1; break;
        case 'Y': year = n1; month = n2; day = n3; yearLength = len1; break;
        default: year = n3; month = n1; day = n2; break;
      }
      // The number of digits decides, not the value: "05" is moved into the window, while "0005"
      // stays the year 5.
      if (yearLength <= 2) year = WindowedYear(year);
    } else {
      // Two numbers are day and month if the format starts with the day, otherwise month and day,
      // even for a format starting with the year. 29 February is then accepted only when the
      // current year is a leap year.
      year = platform::GetLocalTime().year;
      if (order == 'D') {
        day = n1;
        month = n2;
      } else {
        month = n1;
        day = n2;
      }
    }
    Char(settings_.dateSeparator);  // some short dates end in the separator
    return TryEncodeDate(year, month, day, value);
  }

  bool Time(TDateTime* value) {
    // A marker in front is tried first; one behind the time is looked for only if there was none
    // in front. Minutes and seconds are optional, so "3 PM" gives 15:00.
    int baseHour = AmPm();
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (!Number(&hour, nullptr)) return false;
    if (Char(settings_.timeSeparator)) {
      if (!Number(&minute, nullptr)) return false;
      if (Char(settings_.timeSeparator)) {
        if (!Number(&second, nullptr)) return false;
        if (Char(settings_.decimalSeparator) && !Fraction(&ms)) return false;
      }
    }
    if (baseHour < 0) baseHour = AmPm();
    if (baseHour >= 0) {
      // With a marker the hour must be 1 to 12. Turning 12 into 0 before adding the base makes 12
      // AM hour 0 and 12 PM hour 12.
      if (hour == 0 || hour > 12) return false;
      if (hour == 12) hour = 0;
      hour += baseHour;
    }
    return TryEncodeTime(hour, minute, second, ms, value);
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  // Accepts values up to 9999. The loop stops once n reaches 1000, so n cannot overflow, and a
  // digit still left over makes the number fail: "12345" stops at 1234 and is refused.
  bool Number(int* number, std::size_t* length) {
    SkipBlanks();
    std::size_t p = pos_;
    int n = 0;
    while (p < text_.size() && IsAsciiDigit(text_[p]) && n < 1000) n = n * 10 + (text_[p++] - '0');
    // A number too long to be a date or time part is not one.
    if (p == pos_ || (p < text_.size() && IsAsciiDigit(text_[p]))) return false;
    if (length) *length = p - pos_;
    pos_ = p;
    *number = n;
    return true;
  }

  // Digits after the decimal separator as a fraction of a second.
  bool Fraction(int* ms) {
    std::size_t p = pos_;
    int n = 0, digits = 0;
    while (p < text_.size() && IsAsciiDigit(text_[p])) {
      // Digits past the third are read but dropped without rounding, and missing ones count as
      // zeros: "5" is 500 ms and "1239" is 123 ms.
      if (digits < 3) {
        n = n * 10 + (text_[p] - '0');
        ++digits;
      }
      ++p;
    }
    if (p == pos_) return false;
    while (digits++ < 3) n *= 10;
    pos_ = p;
    *ms = n;
    return true;
  }

  // Moves on only when the character is there, so callers can use it for optional separators. A
  // NUL separator does not match.
  bool Char(char c) {
    SkipBlanks();
    if (c != '\0' && pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool Word(std::string_view word) {
    SkipBlanks();
    // An empty marker from the settings must not match, or it would be found in front of any time.
    if (word.empty() || !StartsWithI(text_, pos_, word)) return false;
    pos_ += word.size();
    return true;
  }

  // 0 for AM, 12 for PM, -1 when neither marker is there.
  int AmPm() {
    if (Word(settings_.timeAmString) || Word("AM")) return 0;
    if (Word(settings_.timePmString) || Word("PM")) return 12;
    return -1;
  }

  // 'M', 'D' or 'Y': which part the short date format starts with.
  char DateOrder() const {
    for (char c : settings_.shortDateFormat) {
      const char u = AsciiUpperChar(c);
      if (u == 'M' || u == 'D' || u == 'Y') return u;
    }
    return 'M';
  }

  // Puts the year into the century of the window's start, then one century on if it falls before
  // that start. With 2030 as the current year the window starts at 1980: 85 becomes 1985, and 30
  // becomes 1930, then 2030.
  static int WindowedYear(int year) {
    constexpr int kCenturyWindow = 50;
    const int base = platform::GetLocalTime().year - kCenturyWindow;
    year += base / 100 * 100;
    if (year < base) year += 100;
    return year;
  }

  std::string_view text_;
  const FormatSettings& settings_;
  std::size_t pos_ = 0;
};

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Also guards the table index below.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Leaves the value untouched when the parts are invalid; the parsers and the 0-returning forms
// rely on the result to tell.
bool TryEncodeDate(int year, int month, int day, TDateTime* value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  using namespace std::chrono;
  // The checks above must come first: chrono would turn 31 April into 1 May instead of refusing
  // it.
  const sys_days days = std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                        std::chrono::day{static_cast<unsigned>(day)};
  *value = static_cast<double>(days.time_since_epoch().count() + kUnixEpochDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime value = 0;
  // 0 is also the valid value of 30 December 1899, so callers that must tell the two apart need
  // TryEncodeDate.
  return TryEncodeDate(year, month, day, &value) ? value : 0;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime* value) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999)
    return false;
  // 06:00 gives 21600000 ms, a quarter of a day, so the value is 0.25.
  const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  *value = static_cast<double>(ms) / static_cast<double>(kMSecsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime value = 0;
  return TryEncodeTime(hour, minute, second, millisecond, &value) ? value : 0;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(year, month, day, &date) ||
      !TryEncodeTime(hour, minute, second, millisecond, &time))
    return 0;
  return ComposeDateTime(date, time);
}

// Takes the whole days of the first value and the fraction of the second, dropping the rest of
// both. The fraction moves away from zero: -1 and 0.25 give -1.25.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  const double day = std::trunc(date);
  const double fraction = std::fabs(time - std::trunc(time));
  return day < 0 ? day - fraction : day + fraction;
}

void DecodeDate(TDateTime value, int* year, int* month, int* day) {
  const auto parts = DecodeDateTime(value);
  *year = parts.year;
  *month = parts.month;
  *day = parts.day;
}

void DecodeTime(TDateTime value, int* hour, int* minute, int* second, int* millisecond) {
  // The milliseconds stay below one day, so the hour is at most 23: 45296789 ms is 12:34:56.789.
  const auto s = SplitValue(value);
  *hour = static_cast<int>(s.ms / 3600000);
  *minute = static_cast<int>(s.ms / 60000 % 60);
  *second = static_cast<int>(s.ms / 1000 % 60);
  *millisecond = static_cast<int>(s.ms % 1000);
}

SystemTime DecodeDateTime(TDateTime value) {
  const auto s = SplitValue(value);
  const auto ymd = CivilDate(s.day);
  SystemTime st;
  st.year = static_cast<int>(ymd.year());
  st.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  st.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  st.hour = static_cast<int>(s.ms / 3600000);
  st.minute = static_cast<int>(s.ms / 60000 % 60);
  st.second = static_cast<int>(s.ms / 1000 % 60);
  st.millisecond = static_cast<int>(s.ms % 1000);
  // Day 1 of the shifted scale is a Monday, so the remainder by 7 has Sunday as 0. For day 0,
  // 693594 leaves 6, a Saturday.
  st.dayOfWeek = static_cast<int>(((s.day + kDateDelta) % 7 + 7) % 7);
  return st;
}

// The weekday field is ignored, and invalid parts give 0.
TDateTime SystemTimeToDateTime(const SystemTime& time) {
  return EncodeDateTime(time.year, time.month, time.day, time.hour, time.minute, time.second,
                        time.millisecond);
}

int DayOfWeek(TDateTime value) { return DecodeDateTime(value).dayOfWeek + 1; }

// Follows the millisecond rounding, so a value just under midnight gives the next day, unlike a
// plain truncation.
TDateTime DateOf(TDateTime value) { return static_cast<double>(SplitValue(value).day); }

// Not negative even for values before day 0: -1.25 gives 0.25. To join it with DateOf again use
// ComposeDateTime, as a plain sum would give -0.75.
TDateTime TimeOf(TDateTime value) {
  return static_cast<double>(SplitValue(value).ms) / static_cast<double>(kMSecsPerDay);
}

// The doubles themselves do not run in time order before day 0: -1.75 is 18:00 and -1.25 is 06:00
// of the same day. Here the later time has the larger number.
std::int64_t DateTimeToMilliseconds(TDateTime value) {
  const auto s = SplitValue(value);
  return (s.day + kDateDelta) * kMSecsPerDay + s.ms;
}

TDateTime MillisecondsToDateTime(std::int64_t milliseconds) {
  const std::int64_t day = FloorDiv(milliseconds, kMSecsPerDay);
  // The remainder directly: day * kMSecsPerDay can pass the 64-bit range.
  std::int64_t ms = milliseconds % kMSecsPerDay;
  // Pairs with the rounding down in FloorDiv: -1 gives day -1 and 86399999 ms, the last
  // millisecond of that day.
  if (ms < 0) ms += kMSecsPerDay;
  return Compose(day - kDateDelta, ms);
}

namespace {

// count * unit milliseconds, saturating at the ends of the 64-bit range.
std::int64_t Scaled(std::int64_t count, std::int64_t unit) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(count, unit, &out))
    return count < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  return out;
}

}  // namespace

// Going through the millisecond scale lets steps cross day 0: 18 hours before 0 is -1.25, where
// adding -0.75 to the double would mean 18:00 on day 0. A result outside the years 1 to 9999 is
// returned as it is and saturates when next split.
TDateTime IncMilliSecond(TDateTime value, std::int64_t milliseconds) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(DateTimeToMilliseconds(value), milliseconds, &sum))
    sum = milliseconds < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  return MillisecondsToDateTime(sum);
}
TDateTime IncDay(TDateTime value, std::int64_t days) {
  return IncMilliSecond(value, Scaled(days, kMSecsPerDay));
}
TDateTime IncHour(TDateTime value, std::int64_t hours) {
  return IncMilliSecond(value, Scaled(hours, 3600000));
}
TDateTime IncMinute(TDateTime value, std::int64_t minutes) {
  return IncMilliSecond(value, Scaled(minutes, 60000));
}
TDateTime IncSecond(TDateTime value, std::int64_t seconds) {
  return IncMilliSecond(value, Scaled(seconds, 1000));
}

std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b) {
  // SplitValue keeps both operands near the supported years, so the difference cannot overflow.
  const std::int64_t d = DateTimeToMilliseconds(a) - DateTimeToMilliseconds(b);
  return d < 0 ? -d : d;
}
std::int64_t SecondsBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 1000; }
std::int64_t MinutesBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 60000; }
std::int64_t HoursBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 3600000; }
// Counts full 24-hour spans, not calendar days: from 23:00 to 01:00 the next day is 0.
std::int64_t DaysBetween(TDateTime a, TDateTime b) {
  return MilliSecondsBetween(a, b) / kMSecsPerDay;
}

std::string FormatDateTime(std::string_view pattern, TDateTime value,
                           const FormatSettings& settings) {
  Formatter formatter(value, settings);
  formatter.Append(pattern.empty() ? std::string_view("c") : pattern, 0);
  return formatter.Take();
}

bool TryParseDateTime(std::string_view text, const FormatSettings& settings, TDateTime* value) {
  Scanner scan(text, settings);
  TDateTime date = 0, time = 0;
  // The date may stand alone or be followed by a time, and nothing may be left over. If that
  // fails, the whole text is read again from its start as a time, since this scanner has already
  // moved on.
  if (scan.Date(&date) && (scan.AtEnd() || (scan.Time(&time) && scan.AtEnd()))) {
    *value = ComposeDateTime(date, time);
    return true;
  }
  return TryParseTime(text, settings, value);
}

bool TryParseDate(std::string_view text, const FormatSettings& settings, TDateTime* value) {
  Scanner scan(text, settings);
  TDateTime date = 0;
  // Text left after the date is a failure, so a date with a time is refused here.
  if (!scan.Date(&date) || !scan.AtEnd()) return false;
  *value = date;
  return true;
}

bool TryParseTime(std::string_view text, const FormatSettings& settings, TDateTime* value) {
  Scanner scan(text, settings);
  TDateTime time = 0;
  if (!scan.Time(&time) || !scan.AtEnd()) return false;
  *value = time;
  return true;
}

}  // namespace qb::utils
