// Date-time texts and the date-time functions on any value (a damaged column
// or settings text can hold any double).
#include <cmath>
#include <cstring>

#include "fuzz_support.h"
#include "platform/datetime.h"
#include "utils/datetime.h"

// Cuts the input into an eight-byte double, an eight-byte count and the text after them, then runs
// the date-time arithmetic, formatting and parsing on these. Apart from the check on IncDay,
// results are thrown away, so a call fails the run only by crashing or throwing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qb::utils;
  if (size < 16) return 0;
  double value = 0;
  std::int64_t count = 0;
  // Copied bit by bit, so value can also be NaN or an infinity.
  std::memcpy(&value, data, 8);
  std::memcpy(&count, data + 8, 8);
  const auto text = qb::fuzz::Bytes(data + 16, size - 16);
  const auto& settings = qb::platform::EnglishUsFormatSettings();

  (void)DecodeDateTime(value);
  (void)DateOf(value);
  (void)TimeOf(value);
  (void)DayOfWeek(value);
  (void)FormatDateTime(text.substr(0, 64), value, settings);
  (void)FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz dddd mmmm AMPM", value, settings);
  // Must hold even for a NaN value or a count near the 64-bit limits.
  qb::fuzz::Require(std::isfinite(IncDay(value, count)));
  (void)IncHour(value, count);
  (void)IncMinute(value, count);
  (void)IncSecond(value, count);
  (void)IncMilliSecond(value, count);
  (void)MilliSecondsBetween(value, static_cast<double>(count));
  (void)DaysBetween(value, IncDay(value, count));
  (void)DateTimeToMilliseconds(value);
  (void)MillisecondsToDateTime(count);
  TDateTime parsed = 0;
  if (TryParseDateTime(text, settings, &parsed)) (void)FormatDateTime("c", parsed, settings);
  (void)TryParseDate(text, settings, &parsed);
  (void)TryParseTime(text, settings, &parsed);
  return 0;
}
