#include "utils/my_data_utils.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/text.h"
#include "utils/convert.h"
#include "utils/datetime.h"
#include "utils/strings.h"

namespace qb::utils {

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// First occurrence of the header that starts a line (only blanks before it
// on its line). A header text quoted inside a value is not a header.
std::size_t FindHeader(std::string_view text, std::string_view header) {
  for (std::size_t p = text.find(header); p != std::string_view::npos;
       p = text.find(header, p + 1)) {
    std::size_t q = p;
    while (q > 0 && !IsLineBreak(text[q - 1]) && static_cast<unsigned char>(text[q - 1]) <= 32) --q;
    if (q == 0 || IsLineBreak(text[q - 1])) return p;
  }
  return std::string_view::npos;
}

// Trim without a copy: the same blanks (every byte up to the space).
std::string_view TrimView(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

bool IsHeaderLine(std::string_view trimmed) {
  return !trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']';
}

bool TryTextToBool(std::string_view text, bool* value) {
  // The written forms, without the number reader's work.
  if (text.size() == 1 && (text[0] == '0' || text[0] == '1')) {
    *value = text[0] == '1';
    return true;
  }
  double number = 0;
  if (TryTextToFloat(text, platform::UserFormatSettings().decimalSeparator, &number)) {
    *value = number != 0;
    return true;
  }
  if (platform::SameTextI(text, "True")) {
    *value = true;
    return true;
  }
  if (platform::SameTextI(text, "False")) {
    *value = false;
    return true;
  }
  return false;
}

}  // namespace

bool TryTextToFloat(std::string_view text, char decimalSeparator, double* value) {
  std::string_view t = text;
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= 32) t.remove_prefix(1);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32) t.remove_suffix(1);
  // Rebuild in the form from_chars reads: '.' as separator, no '+'.
  std::string plain;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') plain += '-';
    ++i;
  }
  int digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') plain += t[i++], ++digits;
  if (i < t.size() && t[i] == decimalSeparator) {
    plain += '.';
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') plain += t[i++], ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) plain += t[i++];
    int expDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') plain += t[i++], ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != t.size()) return false;
  double result = 0;
  auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), result);
  if (ec != std::errc() || end != plain.data() + plain.size()) return false;
  *value = result;
  return true;
}

std::size_t TLineSplitter::Find(char c, std::size_t& cached) const {
  if (looked_ && cached >= p_) return cached;
  const void* at = std::memchr(text_.data() + p_, c, text_.size() - p_);
  cached = at ? static_cast<std::size_t>(static_cast<const char*>(at) - text_.data()) : text_.size();
  return cached;
}

bool TLineSplitter::Next(std::string_view& ALine) {
  if (p_ >= text_.size()) return false;
  const std::size_t cr = Find('\r', cr_);
  const std::size_t lf = Find('\n', lf_);
  looked_ = true;
  const std::size_t end = std::min(cr, lf);
  ALine = text_.substr(p_, end - p_);
  p_ = end;
  if (p_ < text_.size() && text_[p_] == '\r') ++p_;
  if (p_ < text_.size() && text_[p_] == '\n') ++p_;
  return true;
}

std::string_view TMyDataUtils::SectionBody(std::string_view AText, std::string_view ASection) {
  const std::size_t at = ASection.empty() ? std::string_view::npos : FindHeader(AText, ASection);
  if (at == std::string_view::npos) return {};
  std::string_view body = TrimView(AText.substr(at + ASection.size()));
  // The body ends where the next header line starts: a line whose first
  // byte past its blanks is '[' (values seldom hold one, so only those
  // lines are looked at).
  const std::size_t n = body.size();
  for (std::size_t p = body.find('['); p != std::string_view::npos; p = body.find('[', p + 1)) {
    std::size_t start = p;
    while (start > 0 && !IsLineBreak(body[start - 1]) && static_cast<unsigned char>(body[start - 1]) <= 32) --start;
    if (start > 0 && !IsLineBreak(body[start - 1])) continue;
    std::size_t end = p;
    while (end < n && !IsLineBreak(body[end])) ++end;
    if (IsHeaderLine(TrimView(body.substr(start, end - start)))) return TrimView(body.substr(0, start));
  }
  return body;
}

std::string TMyDataUtils::GetSectionText(std::string_view AText, std::string_view ASection,
                                         bool AKeepSection) const {
  std::string result(SectionBody(AText, ASection));
  if (AKeepSection) result = Trim(std::string(ASection) + "\n" + result);
  return result;
}

void TMyDataUtils::SetStr(std::string_view AName, std::string& AItem,
                          std::string_view ADefault) const {
  ReadStr(Value(AName), AItem, ADefault);
}

void TMyDataUtils::SetInt(std::string_view AName, std::int32_t& AItem,
                          std::int32_t ADefault) const {
  ReadInt(Value(AName), AItem, ADefault);
}

void TMyDataUtils::SetBool(std::string_view AName, bool& AItem, bool ADefault) const {
  ReadBool(Value(AName), AItem, ADefault);
}

void TMyDataUtils::SetDT(std::string_view AName, platform::TDateTime& AItem,
                         platform::TDateTime ADefault) const {
  ReadDT(Value(AName), AItem, ADefault);
}

void TMyDataUtils::ReadStr(std::string AValue, std::string& AItem, std::string_view ADefault) {
  AItem = AValue.empty() ? std::string(ADefault) : std::move(AValue);
}

void TMyDataUtils::ReadInt(const std::string& AValue, std::int32_t& AItem, std::int32_t ADefault) {
  AItem = StrToIntDef(AValue, ADefault);
}

void TMyDataUtils::ReadBool(const std::string& AValue, bool& AItem, bool ADefault) {
  bool value = false;
  AItem = TryTextToBool(AValue, &value) ? value : ADefault;
}

void TMyDataUtils::ReadDT(const std::string& AValue, platform::TDateTime& AItem,
                          platform::TDateTime ADefault) {
  if (ADefault == 0) ADefault = platform::Now();
  platform::TDateTime value = 0;
  AItem = TryParseDateTime(AValue, platform::UserFormatSettings(), &value) ? value : ADefault;
}

void TMyDataUtils::AddStr(std::string_view AName, std::string_view AValue) {
  if (IndexOf(AName) >= 0) {
    SetValue(AName, AValue);
  } else {
    Add(std::string(AName) + "=" + std::string(AValue));
  }
}

void TMyDataUtils::AddInt(std::string_view AName, std::int32_t AValue) {
  SetValue(AName, std::to_string(AValue));
}

void TMyDataUtils::AddBool(std::string_view AName, bool AValue) {
  SetValue(AName, AValue ? "1" : "0");
}

void TMyDataUtils::AddDT(std::string_view AName, platform::TDateTime AValue) {
  SetValue(AName, FormatDateTime("c", AValue, platform::UserFormatSettings()));
}

}  // namespace qb::utils
