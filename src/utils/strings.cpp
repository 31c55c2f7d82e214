#include "utils/strings.h"

#include <algorithm>
#include <charconv>

#include "utils/datetime.h"

namespace qb::utils {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

std::string TrimLeft(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  return std::string(text.substr(start));
}

std::string TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

bool IsBitSet(std::int32_t value, int bit) {
  if (bit < 0 || bit >= 32) return false;
  return (static_cast<std::uint32_t>(value) >> bit) & 1u;
}

std::int32_t SetBit(std::int32_t value, int bit, int mode) {
  if (bit < 0 || bit >= 32) return value;
  const std::uint32_t mask = 1u << bit;
  const std::uint32_t bits = static_cast<std::uint32_t>(value);
  return static_cast<std::int32_t>(mode == 1 ? (bits | mask) : (bits & ~mask));
}

std::string ExtractTaggedText(std::string_view text, std::string_view startMarker,
                              std::string_view endMarker, bool repeat, bool includeMarkers) {
  std::string result;
  if (startMarker.empty() || endMarker.empty()) return result;
  std::string_view work = text;
  while (true) {
    const auto start = work.find(startMarker);
    if (start == std::string_view::npos) break;
    const auto afterStart = start + startMarker.size();
    const auto end = work.find(endMarker, afterStart);
    if (end == std::string_view::npos) break;
    const auto afterEnd = end + endMarker.size();
    if (includeMarkers)
      result.append(work.substr(start, afterEnd - start));
    else
      result.append(work.substr(afterStart, end - afterStart));
    result.append("\r\n");
    if (!repeat) break;
    work.remove_prefix(afterEnd);
  }
  return result;
}

std::string GetToken(std::string_view text, int index, std::string_view delimiter) {
  if (delimiter.empty() || text.find(delimiter) == std::string_view::npos)
    return index == 1 ? std::string(text) : std::string();
  std::string_view rest = text;
  for (int i = 1; i <= index; ++i) {
    const auto p = rest.find(delimiter);
    if (p == std::string_view::npos) {
      if (i != index) rest = {};
      break;  // the last token stays as it is
    }
    if (i < index)
      rest.remove_prefix(p + delimiter.size());
    else
      rest = rest.substr(0, p);
  }
  return Trim(rest);
}

bool IsInDelimitedList(std::string_view word, std::string_view list, std::string_view delimiter) {
  if (word.empty() || list.empty() || delimiter.empty()) return false;
  if (word.find(delimiter) != std::string_view::npos) return false;
  if (list.find(word) == std::string_view::npos) return false;
  if (list == word) return true;
  const std::string w(word);
  const std::string d(delimiter);
  if (list.starts_with(w + d)) return true;
  if (list.find(d + w + d) != std::string_view::npos) return true;
  if (list.find(d + " " + w + d) != std::string_view::npos) return true;
  return list.ends_with(d + w) || list.ends_with(d + " " + w);
}

int GetNumberSuffixStart(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && IsDigit(text[n - 1])) --n;
  if (n == 0) return -1;  // empty, or digits only
  return static_cast<int>(n);
}

std::string StripNumberSuffix(std::string_view text, int width) {
  const int n = GetNumberSuffixStart(text);
  if (width <= 0 || n <= 0) return std::string(text);
  const auto suffix = text.substr(static_cast<std::size_t>(n));
  if (suffix.size() != static_cast<std::size_t>(width)) return std::string(text);
  // The digits must read as a (32-bit) number, as the number parser requires.
  std::int32_t number = 0;
  const auto [end, ec] = std::from_chars(suffix.data(), suffix.data() + suffix.size(), number);
  if (ec != std::errc() || end != suffix.data() + suffix.size()) return std::string(text);
  return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

std::string CollapseSpaces(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (c != ' ' || result.empty() || result.back() != ' ') result += c;
  return result;
}

std::string ZeroPad(long long number, int width) {
  std::string text = std::to_string(number);
  const std::size_t signLength = number < 0 ? 1 : 0;
  if (width > 0 && text.size() < static_cast<std::size_t>(width))
    text.insert(signLength, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

std::string DateTimeToText(platform::TDateTime value, bool userLocale) {
  const auto& settings =
      userLocale ? platform::UserFormatSettings() : platform::EnglishUsFormatSettings();
  return FormatDateTime("c", value, settings);
}

std::string DateToText(platform::TDateTime value, bool systemLocale) {
  const auto& settings =
      systemLocale ? platform::SystemFormatSettings() : platform::EnglishUsFormatSettings();
  return FormatDateTime("ddddd", value, settings);
}

std::string FormatDateTimeForName(std::string_view pattern, platform::TDateTime value,
                                  bool userLocale) {
  const auto& settings =
      userLocale ? platform::UserFormatSettings() : platform::EnglishUsFormatSettings();
  std::string text = FormatDateTime(pattern, value, settings);
  std::replace(text.begin(), text.end(), '/', '-');
  return text;
}

}  // namespace qb::utils
