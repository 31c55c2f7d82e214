#pragma once
// Text conversions at the platform boundary. The core keeps UTF-8; Windows
// speaks UTF-16 and the machine's ANSI code page.
#include <cstddef>
#include <string>
#include <string_view>

namespace qb::platform {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Little-endian UTF-16 bytes (no terminator) and back; odd trailing byte ignored.
std::string Utf8ToUtf16LeBytes(std::string_view text);
std::string Utf16LeBytesToUtf8(std::string_view bytes);
// Number of UTF-16 code units the text takes.
std::size_t Utf16Length(std::string_view text);

// Unicode case folding; the one place "ignoring letter case" is decided.
std::string FoldCase(std::string_view text);
bool SameTextI(std::string_view a, std::string_view b);
int CompareTextI(std::string_view a, std::string_view b);  // <0, 0, >0
std::string UpperCase(std::string_view text);  // Unicode, locale independent
std::string LowerCase(std::string_view text);
// ASCII letters only, as Windows path comparison does.
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);

// The ANSI code page of the host. Unmappable characters become '?' and set
// *lossy when given.
std::string Utf8ToAnsi(std::string_view text, bool* lossy = nullptr);
std::string AnsiToUtf8(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

}  // namespace qb::platform
