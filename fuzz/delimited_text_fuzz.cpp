// Comma and delimited text of the string list on any bytes, strict or not;
// what is written as delimited text reads back to the same items.
#include "fuzz_support.h"
#include "utils/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qb::utils;
  if (size < 3) return 0;
  const char delimiter = static_cast<char>(data[0]);
  const char quote = static_cast<char>(data[1]);
  const bool strict = data[2] & 1;
  const auto text = qb::fuzz::Bytes(data + 3, size - 3);
  auto items = FromDelimitedText(text, delimiter, quote, strict);
  qb::fuzz::Require(items.size() <= text.size() + 1);
  TStringList list;
  list.SetCommaText(text);
  list.SetCommaText(list.CommaText());
  // Round trip in strict mode, where every character of an item is kept.
  if (delimiter != quote && delimiter != '\0' && quote != '\0' && strict) {
    auto again = FromDelimitedText(ToDelimitedText(items, delimiter, quote, true), delimiter, quote, true);
    if (!(items.size() == 1 && items[0].empty())) qb::fuzz::Require(again == items);
  }
  return 0;
}
