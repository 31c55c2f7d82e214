// Text conversion and case folding through Windows' own functions.
#include "platform/text.h"

#include "platform/win_types.h"

#include "platform/win32/win32_internal.h"

namespace qb::platform {
namespace win32 {

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
  return out;
}

std::wstring WidePath(std::string_view path) {
  std::wstring out = Wide(path);
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

}  // namespace win32

namespace {

using win32::Narrow;
using win32::Wide;

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// LCMapStringEx in the invariant locale: the same answer on every machine.
std::wstring MapCase(std::wstring_view text, DWORD flags) {
  if (text.empty()) return {};
  int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, flags, text.data(), static_cast<int>(text.size()),
                          nullptr, 0, nullptr, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, flags, text.data(), static_cast<int>(text.size()), out.data(), n,
                    nullptr, nullptr, 0);
  return out;
}

// Windows has no full case folding; upper then lower case in the invariant
// locale folds every pair its own comparisons treat as one letter.
std::wstring FoldWide(std::string_view text) {
  return MapCase(MapCase(Wide(text), LCMAP_UPPERCASE), LCMAP_LOWERCASE);
}

}  // namespace

// The system's ANSI code page, the one Utf8ToAnsi and AnsiToUtf8 use.
DWord GetACP() { return ::GetACP(); }

std::u16string Utf8ToUtf16(std::string_view text) {
  std::wstring w = Wide(text);
  return std::u16string(w.begin(), w.end());
}

std::string Utf16ToUtf8(std::u16string_view text) {
  return Narrow(std::wstring_view(reinterpret_cast<const wchar_t*>(text.data()), text.size()));
}

std::string Utf8ToUtf16LeBytes(std::string_view text) {
  std::wstring wide = Wide(text);
  std::string bytes;
  bytes.reserve(wide.size() * 2);
  for (wchar_t c : wide) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return bytes;
}

std::string Utf16LeBytesToUtf8(std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return Narrow(wide);
}

std::size_t Utf16Length(std::string_view text) { return Wide(text).size(); }

std::string FoldCase(std::string_view text) {
  if (IsAscii(text)) return AsciiLower(text);
  return Narrow(FoldWide(text));
}

bool SameTextI(std::string_view a, std::string_view b) {
  if (a.size() == b.size() && a == b) return true;
  if (IsAscii(a) && IsAscii(b)) return SameTextAscii(a, b);
  return CompareTextI(a, b) == 0;
}

// Both sides folded, then compared code unit by code unit: the order the
// other backend's case folding gives, so every computer sharing a database
// sorts names alike ("a_b" before "axb"; CompareStringOrdinal folds to
// capitals and would put it after).
int CompareTextI(std::string_view a, std::string_view b) {
  const int r = IsAscii(a) && IsAscii(b) ? AsciiLower(a).compare(AsciiLower(b))
                                         : FoldWide(a).compare(FoldWide(b));
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

std::string UpperCase(std::string_view text) {
  if (IsAscii(text)) return AsciiUpper(text);
  return Narrow(MapCase(Wide(text), LCMAP_UPPERCASE));
}

std::string LowerCase(std::string_view text) {
  if (IsAscii(text)) return AsciiLower(text);
  return Narrow(MapCase(Wide(text), LCMAP_LOWERCASE));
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

// No best-fit mapping: a character without its own byte becomes '?', never a
// look-alike (a best-fit quote or slash could change what a path means).
std::string Utf8ToAnsi(std::string_view text, bool* lossy) {
  if (lossy) *lossy = false;
  std::wstring wide = Wide(text);
  if (wide.empty()) return {};
  BOOL usedDefault = FALSE;
  int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                nullptr, 0, "?", &usedDefault);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), out.data(),
                        n, "?", &usedDefault);
  if (lossy) *lossy = usedDefault != FALSE;
  return out;
}

std::string AnsiToUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  int n = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return Narrow(wide);
}

bool IsValidUtf8(std::string_view bytes) {
  if (bytes.empty()) return true;
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                               nullptr, 0) > 0;
}

}  // namespace qb::platform
