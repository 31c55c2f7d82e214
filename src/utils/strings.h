#pragma once
// Text helpers of the suite's core: bits, tokens, delimited lists, number
// suffixes and the date-time texts the suite writes.
//
// Texts are UTF-8. Positions and lengths are in bytes; the characters these
// functions look for (digits, delimiters, blanks) are ASCII, so a multi-byte
// character is never split.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/datetime.h"

namespace qb::utils {

// Trimming removes every character with a code of 32 or less.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// Bits 0..31; any other bit number is never set and changes nothing.
bool IsBitSet(std::int32_t value, int bit);
// Mode 1 sets the bit, any other mode clears it.
std::int32_t SetBit(std::int32_t value, int bit, int mode);

// The parts between the markers, each followed by CR LF; with repeat every
// part, otherwise the first one only.
std::string ExtractTaggedText(std::string_view text, std::string_view startMarker,
                              std::string_view endMarker, bool repeat, bool includeMarkers);

// The index-th (from 1) token of a delimited text, trimmed. A text without
// the delimiter is its own first token, returned untrimmed.
std::string GetToken(std::string_view text, int index, std::string_view delimiter);

// Whether the word is an item of the delimited list (case-sensitive; an item
// may follow its delimiter after one space).
bool IsInDelimitedList(std::string_view word, std::string_view list, std::string_view delimiter);

// Length of the text without its trailing decimal digits; -1 for an empty
// text or one of digits only.
int GetNumberSuffixStart(std::string_view text);
// The text without a trailing number of exactly width digits.
std::string StripNumberSuffix(std::string_view text, int width);

// Every run of spaces becomes one space (tabs stay).
std::string CollapseSpaces(std::string_view text);

// Decimal text of the number, zero-padded to the width; a negative number
// keeps its sign in front of the zeros.
std::string ZeroPad(long long number, int width);

// Date-time texts. DateTimeToText gives the short date and, unless the value
// is exactly midnight, a space and the long time: in the user's locale or in
// English (United States).
std::string DateTimeToText(platform::TDateTime value, bool userLocale);
// Short date of the system's locale or of English (United States).
std::string DateToText(platform::TDateTime value, bool systemLocale);
// The value formatted with the pattern, with every "/" made "-" so the text
// can be part of a file name.
std::string FormatDateTimeForName(std::string_view pattern, platform::TDateTime value,
                                  bool userLocale);

}  // namespace qb::utils
