#pragma once
// Text conversions at the platform boundary. The core keeps UTF-8; Windows
// speaks UTF-16 and the machine's ANSI code page.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/win_types.h"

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

// GetACP: the system's ANSI code page (1252 on a Western European Windows,
// 65001 where the system speaks UTF-8), the one the two calls below use.
DWord GetACP();

// Text in the ANSI code page. A character that has no byte there becomes '?'
// (never a look-alike) and sets *lossy when given.
std::string Utf8ToAnsi(std::string_view text, bool* lossy = nullptr);
std::string AnsiToUtf8(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

// Text files: what the leading byte-order mark says (kAnsi without one).
enum class TextEncoding { kAnsi, kUtf8Bom, kUtf16Le, kUtf16Be };
TextEncoding DetectTextEncoding(std::string_view bytes);
// A file's bytes as text by its mark, without one in the ANSI code page; what
// a marked body cannot hold (bad UTF-8, a lone surrogate) becomes U+FFFD.
// *encoding (optional) answers the mark found.
std::string DecodeTextFile(std::string_view bytes, TextEncoding* encoding = nullptr);
// The text as a file in that encoding, its mark first.
std::string EncodeTextFile(std::string_view text, TextEncoding encoding);

}  // namespace qb::platform
