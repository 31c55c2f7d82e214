#include "platform/text.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>
#include <unicode/utf8.h>
#include <unicode/uchar.h>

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

// A converter for the code page the backend reports. ICU knows the Windows
// pages as "windows-N" or "cpN"; a page it does not know falls back to
// Windows-1252 rather than passing bytes through unconverted.
Converter OpenAnsi() {
  const DWord page = GetACP();
  if (page == 65001) return OpenConverter("UTF-8");
  for (const char* prefix : {"windows-", "cp"})
    if (Converter conv = OpenConverter(prefix + std::to_string(page))) return conv;
  return OpenConverter("windows-1252");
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
  auto conv = OpenAnsi();
  auto u = FromUtf8(text);
  if (!conv) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setSubstChars(conv.get(), "?", 1, &status);
  status = U_ZERO_ERROR;
  int32_t needed = ucnv_fromUChars(conv.get(), nullptr, 0, u.getBuffer(), u.length(), &status);
  std::string out(static_cast<std::size_t>(needed), '\0');
  status = U_ZERO_ERROR;
  ucnv_fromUChars(conv.get(), out.data(), needed, u.getBuffer(), u.length(), &status);
  if (lossy && AnsiToUtf8(out) != ToUtf8(u)) *lossy = true;
  return out;
}

std::string AnsiToUtf8(std::string_view bytes) {
  auto conv = OpenAnsi();
  if (!conv) return std::string(bytes);
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString u(bytes.data(), static_cast<int32_t>(bytes.size()), conv.get(), status);
  return ToUtf8(u);
}

bool IsValidUtf8(std::string_view bytes) {
  int32_t i = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  int32_t length = static_cast<int32_t>(bytes.size());
  while (i < length) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace qb::platform
