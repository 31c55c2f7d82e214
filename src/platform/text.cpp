#include "platform/text.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>
#include <unicode/utf8.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace qb::platform {
namespace {

icu::UnicodeString FromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string ToUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

struct ConverterDeleter {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterDeleter>;

Converter OpenConverter(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(name.c_str(), &status);
  if (U_FAILURE(status)) return nullptr;
  return Converter(conv);
}

// A converter for a code page. ICU knows the Windows pages as "windows-N" or
// "cpN"; a page it does not know falls back to Windows-1252 rather than
// passing bytes through unconverted.
Converter OpenAnsi(DWord page) {
  if (page == 65001) return OpenConverter("UTF-8");
  for (const char* prefix : {"windows-", "cp"})
    if (Converter conv = OpenConverter(prefix + std::to_string(page))) return conv;
  return OpenConverter("windows-1252");
}

// The single-byte pages 1250-1258 convert by table, each byte and each BMP
// character as ICU converts it (the tables are made from ICU when building).
struct SingleBytePage {
  DWord page;
  const std::uint16_t* toUnicode;             // byte -> UTF-16 unit
  const std::uint8_t* fromUnicodeIndex;       // high byte of a unit -> block
  const std::uint8_t (*fromUnicodeBlocks)[256];  // 0: no byte (only U+0000 has 0)
};
#include "codepage_tables.inc"

// A character's byte, or -1 where ICU writes none (a default-ignorable
// character without a byte); '?' where the page has none.
int ByteOf(const SingleBytePage& table, char32_t c) {
  if (c > 0xFFFF) {
    for (const auto& range : kSkippedBeyondBmp)
      if (c >= range[0] && c <= range[1]) return -1;
    return '?';
  }
  const std::uint8_t byte = table.fromUnicodeBlocks[table.fromUnicodeIndex[c >> 8]][c & 0xFF];
  return byte == 0 && c != 0 ? -1 : byte;
}

const SingleBytePage* TableOf(DWord page) {
  for (const auto& table : kSingleBytePages)
    if (table.page == page) return &table;
  return nullptr;
}

bool IsAsciiText(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Whether ICU's converter for the page leaves ASCII as it is both ways (every
// Windows ANSI page does; asked once per page and thread).
bool AsciiKeptBy(UConverter* conv) {
  char ascii[128];
  for (int i = 0; i < 128; ++i) ascii[i] = static_cast<char>(i);
  UErrorCode status = U_ZERO_ERROR;
  UChar units[256];
  ucnv_resetToUnicode(conv);
  const int32_t n = ucnv_toUChars(conv, units, 256, ascii, 128, &status);
  if (U_FAILURE(status) || n != 128) return false;
  for (int i = 0; i < 128; ++i)
    if (units[i] != i) return false;
  char back[512];
  status = U_ZERO_ERROR;
  ucnv_resetFromUnicode(conv);
  const int32_t m = ucnv_fromUChars(conv, back, sizeof back, units, 128, &status);
  return U_SUCCESS(status) && m == 128 && std::string_view(back, 128) == std::string_view(ascii, 128);
}

// The ICU converter of the other pages, opened once per thread (a converter
// is not shared between threads).
struct IcuAnsi {
  DWord page = 0;
  Converter conv;
  bool asciiKept = false;
};

IcuAnsi& IcuAnsiFor(DWord page) {
  thread_local IcuAnsi cached;
  if (!cached.conv || cached.page != page) {
    cached.page = page;
    cached.conv = OpenAnsi(page);
    cached.asciiKept = cached.conv && AsciiKeptBy(cached.conv.get());
  }
  return cached;
}

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// By table: each character of the UTF-8 text (a bad sequence is one U+FFFD,
// as ICU reads it) to its byte; lossy when the byte reads back as another.
std::size_t AsciiRun(std::string_view bytes);

std::string TableFromUtf8(const SingleBytePage& table, std::string_view text, bool* lossy) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  bool lost = false;
  for (std::int32_t i = 0; i < length;) {
    if (s[i] < 0x80) {  // ASCII stays (the tables' maker checks it), a run at a time
      const std::size_t run = AsciiRun(text.substr(static_cast<std::size_t>(i)));
      out.append(text.data() + i, run);
      i += static_cast<std::int32_t>(run);
      continue;
    }
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) c = 0xFFFD;
    const int byte = ByteOf(table, static_cast<char32_t>(c));
    if (byte < 0) {
      lost = true;
      continue;
    }
    lost = lost || table.toUnicode[byte] != static_cast<std::uint32_t>(c);
    out.push_back(static_cast<char>(byte));
  }
  if (lossy) *lossy = lost;
  return out;
}

// How many bytes lead the text below 0x80, looked at eight at a time.
std::size_t AsciiRun(std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080ULL) break;
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

std::string TableToUtf8(const SingleBytePage& table, std::string_view bytes) {
  // Most texts are ASCII throughout: copied whole.
  const std::size_t ascii = AsciiRun(bytes);
  if (ascii == bytes.size()) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  out.append(bytes.data(), ascii);
  for (char b : bytes.substr(ascii)) {
    if (static_cast<unsigned char>(b) < 0x80) out.push_back(b);
    else AppendUtf8(table.toUnicode[static_cast<unsigned char>(b)], &out);
  }
  return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  auto u = FromUtf8(text);
  return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()), u.length());
}

std::string Utf16ToUtf8(std::u16string_view text) {
  icu::UnicodeString u(reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
  return ToUtf8(u);
}

std::string Utf8ToUtf16LeBytes(std::string_view text) {
  auto wide = Utf8ToUtf16(text);
  std::string bytes;
  bytes.reserve(wide.size() * 2);
  for (char16_t c : wide) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return bytes;
}

std::string Utf16LeBytesToUtf8(std::string_view bytes) {
  std::u16string wide;
  wide.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return Utf16ToUtf8(wide);
}

std::size_t Utf16Length(std::string_view text) {
  return static_cast<std::size_t>(FromUtf8(text).length());
}

std::string FoldCase(std::string_view text) {
  bool ascii = true;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return AsciiLower(text);
  auto u = FromUtf8(text);
  u.foldCase(U_FOLD_CASE_DEFAULT);
  return ToUtf8(u);
}

namespace {
bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}
}  // namespace

bool SameTextI(std::string_view a, std::string_view b) {
  if (a.size() == b.size() && a == b) return true;
  // Plain ASCII texts fold letter by letter; no allocation on the hot path.
  if (IsAscii(a) && IsAscii(b)) return SameTextAscii(a, b);
  return FoldCase(a) == FoldCase(b);
}

int CompareTextI(std::string_view a, std::string_view b) {
  auto ua = FromUtf8(a);
  auto ub = FromUtf8(b);
  return ua.caseCompare(ub, static_cast<uint32_t>(U_FOLD_CASE_DEFAULT));
}

std::string UpperCase(std::string_view text) {
  auto u = FromUtf8(text);
  u.toUpper(icu::Locale::getRoot());
  return ToUtf8(u);
}

std::string LowerCase(std::string_view text) {
  auto u = FromUtf8(text);
  u.toLower(icu::Locale::getRoot());
  return ToUtf8(u);
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // names are mostly written as they are looked for
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string Utf8ToAnsi(std::string_view text, bool* lossy) {
  if (lossy) *lossy = false;
  const DWord page = GetACP();
  if (const SingleBytePage* table = TableOf(page)) return TableFromUtf8(*table, text, lossy);
  IcuAnsi& ansi = IcuAnsiFor(page);
  if (!ansi.conv) return std::string(text);
  if (ansi.asciiKept && IsAsciiText(text)) return std::string(text);
  if (page == 65001 && IsValidUtf8(text)) return std::string(text);
  UConverter* conv = ansi.conv.get();
  auto u = FromUtf8(text);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_resetFromUnicode(conv);
  ucnv_setSubstChars(conv, "?", 1, &status);
  status = U_ZERO_ERROR;
  int32_t needed = ucnv_fromUChars(conv, nullptr, 0, u.getBuffer(), u.length(), &status);
  std::string out(static_cast<std::size_t>(needed), '\0');
  status = U_ZERO_ERROR;
  ucnv_resetFromUnicode(conv);
  ucnv_fromUChars(conv, out.data(), needed, u.getBuffer(), u.length(), &status);
  if (lossy && AnsiToUtf8(out) != ToUtf8(u)) *lossy = true;
  return out;
}

std::string AnsiToUtf8(std::string_view bytes) {
  const DWord page = GetACP();
  if (const SingleBytePage* table = TableOf(page)) return TableToUtf8(*table, bytes);
  IcuAnsi& ansi = IcuAnsiFor(page);
  if (!ansi.conv) return std::string(bytes);
  if (ansi.asciiKept && IsAsciiText(bytes)) return std::string(bytes);
  if (page == 65001 && IsValidUtf8(bytes)) return std::string(bytes);
  ucnv_resetToUnicode(ansi.conv.get());
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString u(bytes.data(), static_cast<int32_t>(bytes.size()), ansi.conv.get(), status);
  return ToUtf8(u);
}

bool IsValidUtf8(std::string_view bytes) {
  int32_t i = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  int32_t length = static_cast<int32_t>(bytes.size());
  while (i < length) {
    // ASCII eight bytes at a time: most texts are ASCII throughout.
    if (i + 8 <= length) {
      std::uint64_t word;
      std::memcpy(&word, s + i, sizeof word);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace qb::platform
