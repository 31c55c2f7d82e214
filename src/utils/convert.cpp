#include "utils/convert.h"

#include "platform/text.h"

namespace qb::utils {

std::optional<int> TryStrToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return std::nullopt;
  unsigned long long value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (base == 16) {
    // Hexadecimal covers the whole 32 bits, as the run-time library reads it.
    auto bits = static_cast<std::uint32_t>(value);
    int result = static_cast<int>(bits);
    return negative ? -result : result;
  }
  if (negative ? value > 2147483648ull : value > 2147483647ull) return std::nullopt;
  long long signedValue = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
  return static_cast<int>(signedValue);
}

int StrToIntDef(std::string_view text, int fallback) { return TryStrToInt(text).value_or(fallback); }

std::optional<bool> TryStrToBool(std::string_view text) {
  if (platform::SameTextAscii(text, "true")) return true;
  if (platform::SameTextAscii(text, "false")) return false;
  if (auto number = TryStrToInt(text)) return *number != 0;
  return std::nullopt;
}

bool StrToBoolDef(std::string_view text, bool fallback) { return TryStrToBool(text).value_or(fallback); }

}  // namespace qb::utils
