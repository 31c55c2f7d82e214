#include "platform/registry_file.h"

#include <cstdio>


#include "platform/little_endian.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace qb::platform::regfile {
namespace {

using read::HexDigit;
using read::IsBlank;
using read::StartsWithI;
using read::Trim;
using read::TrimLeft;

// regedit wraps hex data once a line reaches this many characters.
constexpr std::size_t kHexLineWidth = 77;

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && read::IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// 1 to 8 hex digits, nothing else.
bool ParseHexNumber(std::string_view s, DWord* value) {
  if (s.empty() || s.size() > 8) return false;
  DWord v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<DWord>(d);
  }
  *value = v;
  return true;
}

// Reads a quoted string starting at s[pos] == '"'; pos ends after the closing quote.
bool ParseQuoted(std::string_view s, std::size_t* pos, std::string* out) {
  std::size_t i = *pos + 1;
  out->clear();
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < s.size()) {
      char n = s[i + 1];
      switch (n) {
        case '\\': *out += '\\'; break;
        case '"': *out += '"'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        default:  // unknown escapes stay as written
          *out += '\\';
          *out += n;
      }
      i += 2;
      continue;
    }
    *out += c;
    ++i;
  }
  return false;
}

std::string Utf16String(std::string_view text) {
  std::string bytes = Utf8ToUtf16LeBytes(text);
  bytes.append(2, '\0');
  return bytes;
}

// The text of a REG_SZ when its bytes are exactly that text's UTF-16LE with one NUL.
bool StringRoundTrips(std::string_view data, std::string* text) {
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  if (data[data.size() - 1] != '\0' || data[data.size() - 2] != '\0') return false;
  std::string_view body = data.substr(0, data.size() - 2);
  for (std::size_t i = 0; i < body.size(); i += 2)
    if (body[i] == '\0' && body[i + 1] == '\0') return false;
  *text = Utf16LeBytesToUtf8(body);
  return Utf8ToUtf16LeBytes(*text) == body;
}

}  // namespace

// ---- Reading, one step at a time ---------------------------------------------------

namespace read {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

bool StartsWithI(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameTextAscii(s.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Lines SplitLines(std::string_view text) {
  Lines lines;
  std::size_t start = 0, number = 1;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.items.push_back({number, text.substr(start)});
      lines.endsWithNewline = false;
      return lines;
    }
    lines.items.push_back({number++, text.substr(start, end - start)});
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  lines.endsWithNewline = !text.empty();
  return lines;
}

Format ReadHeader(const Lines& lines, std::size_t* next) {
  std::size_t i = 0;
  while (i < lines.items.size() && Trim(lines.items[i].text).empty()) ++i;
  *next = i;
  if (i == lines.items.size()) return Format::kUnknown;
  std::string_view header = Trim(lines.items[i].text);
  Format format = header == kHeader    ? Format::kVersion5
                  : header == kHeader4 ? Format::kRegedit4
                                       : Format::kUnknown;
  if (format != Format::kUnknown) *next = i + 1;
  return format;
}

Kind KindOf(std::string_view line) {
  line = TrimLeft(line);
  if (line.empty()) return Kind::kBlank;
  switch (line.front()) {
    case ';':
    case '#': return Kind::kComment;
    case '[': return Kind::kKey;
    case '"':
    case '@': return Kind::kValue;
    default: return Kind::kUnknown;
  }
}

bool ParseKeyLine(std::string_view line, std::string* key, bool* remove, std::string* error) {
  line = TrimLeft(line);
  auto close = line.rfind(']');
  if (line.empty() || line.front() != '[' || close == std::string_view::npos) {
    *error = "a key line must end with ']'";
    return false;
  }
  std::string_view body = line.substr(1, close - 1);
  *remove = !body.empty() && body.front() == '-';
  if (*remove) body.remove_prefix(1);
  if (body.empty()) {
    *error = "empty key name";
    return false;
  }
  *key = std::string(body);
  return true;
}

bool ParseValueName(std::string_view line, std::string* name, std::string_view* data,
                    std::string* error) {
  line = TrimLeft(line);
  std::size_t pos = 0;
  name->clear();
  if (!line.empty() && line.front() == '@') {
    pos = 1;
  } else if (line.empty() || line.front() != '"' || !ParseQuoted(line, &pos, name)) {
    *error = "unterminated value name";
    return false;
  }
  std::string_view rest = TrimLeft(line.substr(pos));
  if (rest.empty() || rest.front() != '=') {
    *error = "'=' expected after the value name";
    return false;
  }
  *data = TrimLeft(rest.substr(1));
  return true;
}

bool IsEndOfData(std::string_view rest) {
  rest = TrimLeft(rest);
  return rest.empty() || rest.front() == ';';
}

bool ParseDeleteData(std::string_view data) {
  data = TrimLeft(data);
  return !data.empty() && data.front() == '-' && IsEndOfData(data.substr(1));
}

bool ParseStringData(std::string_view data, std::string* text) {
  data = TrimLeft(data);
  std::size_t pos = 0;
  return !data.empty() && data.front() == '"' && ParseQuoted(data, &pos, text) &&
         IsEndOfData(data.substr(pos));
}

bool ParseDwordData(std::string_view data, DWord* value) {
  data = TrimLeft(data);
  if (!StartsWithI(data, "dword:")) return false;
  data = TrimLeft(data.substr(6));
  std::size_t digits = 0;
  while (digits < data.size() && HexDigit(data[digits]) >= 0) ++digits;
  return ParseHexNumber(data.substr(0, digits), value) && IsEndOfData(data.substr(digits));
}

bool ParseHexPrefix(std::string_view data, DWord* type, std::string_view* list) {
  data = TrimLeft(data);
  if (StartsWithI(data, "hex:")) {
    *type = reg::kRegBinary;
    *list = data.substr(4);
    return true;
  }
  if (!StartsWithI(data, "hex(")) return false;
  auto close = data.find(')');
  if (close == std::string_view::npos || close + 1 >= data.size() || data[close + 1] != ':' ||
      !ParseHexNumber(data.substr(4, close - 4), type))
    return false;
  *list = data.substr(close + 2);
  return true;
}

HexLine HexReader::Feed(std::string_view piece) {
  // What follows the list: nothing, a ';' comment, or '\' with an optional comment.
  std::size_t end = piece.find_first_of(";\\");
  bool more = false;
  if (end != std::string_view::npos) {
    if (piece[end] == '\\') {
      if (!IsEndOfData(piece.substr(end + 1))) return HexLine::kBad;
      more = true;
    }
    piece = piece.substr(0, end);
  }
  std::size_t start = 0;
  bool first = true;
  for (;;) {
    auto comma = piece.find(',', start);
    std::string_view token = Trim(piece.substr(start, comma == std::string_view::npos
                                                          ? std::string_view::npos
                                                          : comma - start));
    const bool last = comma == std::string_view::npos;
    if (token.empty()) {
      // Allowed: an empty list, a comma ending the list, or one that starts a
      // continuation line after a byte.
      if (first && !last && needComma_) {
        needComma_ = false;
      } else if (!last) {
        return HexLine::kBad;
      }
    } else {
      DWord b = 0;
      if (needComma_ || token.size() > 2 || !ParseHexNumber(token, &b)) return HexLine::kBad;
      bytes_ += static_cast<char>(b);
      needComma_ = last;
    }
    if (last) break;
    first = false;
    start = comma + 1;
  }
  return more ? HexLine::kMore : HexLine::kDone;
}

}  // namespace read

namespace {

using read::Kind;

class Parser {
 public:
  Parser(std::string_view text, Document* doc, std::vector<ParseError>* errors, Header header)
      : lines_(read::SplitLines(text)), doc_(doc), errors_(errors), header_(header) {}

  bool Run() {
    std::size_t i = 0;
    doc_->format = read::ReadHeader(lines_, &i);
    if (doc_->format == Format::kUnknown && header_ == Header::kOptional) {
      Fail(i < lines_.items.size() ? lines_.items[i].number : 1, "no header: read as the version 5 format");
      doc_->format = Format::kVersion5;
      i = 0;
    } else if (doc_->format == Format::kUnknown) {
      if (i == lines_.items.size()) Fail(1, "empty file");
      else Fail(lines_.items[i].number, "not a registry file: the first line must be \"" +
                                            std::string(kHeader) + "\"");
      return false;
    }
    while (i < lines_.items.size()) {
      const read::Line& line = lines_.items[i++];
      switch (read::KindOf(line.text)) {
        case Kind::kBlank: break;
        case Kind::kComment: Comment(line.text); break;
        case Kind::kKey: Key(line); break;
        case Kind::kValue: Value(line, &i); break;
        case Kind::kUnknown: Fail(line.number, "unrecognised line"); break;
      }
    }
    doc_->closed = lines_.endsWithNewline && !lines_.items.empty() &&
                   Trim(lines_.items.back().text).empty();
    return ok_;
  }

 private:
  void Fail(std::size_t line, std::string message) {
    ok_ = false;
    if (errors_) errors_->push_back({line, std::move(message)});
  }

  void Comment(std::string_view text) {
    text = TrimLeft(text);
    if (text.substr(0, kReadOnlyMark.size()) != kReadOnlyMark) return;
    auto key = Trim(text.substr(kReadOnlyMark.size()));
    if (!key.empty()) doc_->readOnlyKeys.emplace_back(key);
  }

  void Key(const read::Line& line) {
    Section s;
    std::string error;
    section_ = nullptr;
    if (!read::ParseKeyLine(line.text, &s.key, &s.remove, &error)) {
      Fail(line.number, error);
      skipping_ = true;  // its values have no key to go to
      return;
    }
    s.line = line.number;
    skipping_ = s.remove;  // entries of a [-KEY] section mean nothing
    doc_->sections.push_back(std::move(s));
    section_ = &doc_->sections.back();
  }

  // *next moves on over the continuation lines of hex data.
  void Value(const read::Line& line, std::size_t* next) {
    Entry entry;
    entry.line = line.number;
    if (!ReadEntry(line, next, &entry)) return;
    if (skipping_) return;
    if (!section_) {
      Fail(line.number, "value outside of a key");
      return;
    }
    section_->entries.push_back(std::move(entry));
  }

  bool ReadEntry(const read::Line& line, std::size_t* next, Entry* entry) {
    std::string error;
    std::string_view data;
    if (!read::ParseValueName(line.text, &entry->name, &data, &error)) {
      Fail(line.number, error);
      return false;
    }
    if (read::ParseDeleteData(data)) {
      entry->remove = true;
      return true;
    }
    std::string text;
    if (!data.empty() && data.front() == '"') {
      if (!read::ParseStringData(data, &text)) {
        Fail(line.number, "bad string data");
        return false;
      }
      entry->type = reg::kRegSz;
      entry->data = Utf16String(text);
      return true;
    }
    DWord value = 0;
    if (StartsWithI(data, "dword:")) {
      if (!read::ParseDwordData(data, &value)) {
        Fail(line.number, "bad dword data");
        return false;
      }
      entry->type = reg::kRegDword;
      entry->data = LittleEndianBytes<std::uint32_t>(value);
      return true;
    }
    std::string_view list;
    if (!read::ParseHexPrefix(data, &entry->type, &list)) {
      Fail(line.number, StartsWithI(data, "hex(") ? "bad hex type" : "unknown data format");
      return false;
    }
    read::HexReader hex;
    read::HexLine state = hex.Feed(list);
    while (state == read::HexLine::kMore) {
      if (*next == lines_.items.size()) {
        Fail(line.number, "the file ends inside hex data");
        return false;
      }
      const read::Line& more = lines_.items[*next];
      Kind kind = read::KindOf(more.text);
      if (kind == Kind::kBlank || (kind == Kind::kComment && TrimLeft(more.text).front() == ';')) {
        ++*next;  // regedit reads on over blank and ';' lines
        continue;
      }
      if (kind == Kind::kComment) {
        ++*next;
        Fail(line.number, "a '#' line inside hex data");
        return false;
      }
      if (kind != Kind::kUnknown) {
        // A new key or value: the hex data was never finished; read that line as itself.
        Fail(line.number, "hex data ends with '\\' but no continuation line follows");
        return false;
      }
      ++*next;
      state = hex.Feed(TrimLeft(more.text));
      if (state == read::HexLine::kBad) {
        Fail(more.number, "bad hex data");
        return false;
      }
    }
    if (state == read::HexLine::kBad) {
      Fail(line.number, "bad hex data");
      return false;
    }
    entry->data = hex.bytes();
    // REGEDIT4 keeps strings in the ANSI code page.
    if (doc_->format == Format::kRegedit4 && (entry->type == reg::kRegSz || entry->type == reg::kRegExpandSz || entry->type == reg::kRegMultiSz))
      entry->data = Utf8ToUtf16LeBytes(AnsiToUtf8(entry->data));
    return true;
  }

  read::Lines lines_;
  Document* doc_;
  std::vector<ParseError>* errors_;
  Header header_;
  Section* section_ = nullptr;
  bool skipping_ = false;
  bool ok_ = true;
};

}  // namespace

bool Parse(std::string_view text, Document* doc, std::vector<ParseError>* errors, Header header) {
  *doc = Document{};
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return Parser(text, doc, errors, header).Run();
}

std::string FormatSectionLine(std::string_view key, bool remove) {
  std::string out = remove ? "[-" : "[";
  out += key;
  out += ']';
  return out;
}

std::string FormatDeleteEntry(std::string_view name) {
  return name.empty() ? std::string("@=-") : "\"" + Escape(name) + "\"=-";
}

std::string Escape(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

void AppendBinaryData(std::string* out, std::size_t width, DWord type, std::string_view data,
                      std::string_view newline) {
  char buf[32];
  if (type == reg::kRegDword && data.size() == 4) {
    std::snprintf(buf, sizeof buf, "dword:%08x", ReadLittleEndian<std::uint32_t>(data));
    *out += buf;
    return;
  }
  if (type == reg::kRegBinary) {
    std::snprintf(buf, sizeof buf, "hex:");
  } else {
    std::snprintf(buf, sizeof buf, "hex(%x):", type);
  }
  *out += buf;
  width += std::char_traits<char>::length(buf);
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(data[i]));
    *out += buf;
    if (i + 1 == data.size()) break;
    *out += ',';
    width += 3;
    if (width >= kHexLineWidth) {
      *out += '\\';
      *out += newline;
      *out += "  ";
      width = 2;
    }
  }
}

std::string FormatEntry(std::string_view name, DWord type, std::string_view data,
                        std::string_view newline) {
  std::string out = name.empty() ? std::string("@=") : "\"" + Escape(name) + "\"=";
  std::string text;
  if (type == reg::kRegSz && StringRoundTrips(data, &text)) {
    out += '"';
    out += Escape(text);
    out += '"';
    return out;
  }
  AppendBinaryData(&out, out.size(), type, data, newline);
  return out;
}

std::string Write(const Document& doc, std::string_view newline) {
  std::string out(kHeader);
  out += newline;
  for (const auto& key : doc.readOnlyKeys) {
    out += kReadOnlyMark;
    out += key;
    out += newline;
  }
  AppendSections(&out, doc, newline, FormatEntry);
  out += newline;
  return out;
}

void AppendSections(std::string* out, const Document& doc, std::string_view newline,
                    EntryFormat format) {
  for (const auto& section : doc.sections) {
    *out += newline;
    *out += FormatSectionLine(section.key, section.remove);
    *out += newline;
    if (section.remove) continue;
    for (const auto& entry : section.entries) {
      *out += entry.remove ? FormatDeleteEntry(entry.name)
                           : format(entry.name, entry.type, entry.data, newline);
      *out += newline;
    }
  }
}

std::string DecodeFileBytes(std::string_view bytes) {
  // Unmarked UTF-8 is what newer tools write; older ones wrote ANSI.
  if (DetectTextEncoding(bytes) == TextEncoding::kAnsi && IsValidUtf8(bytes)) return std::string(bytes);
  return DecodeTextFile(bytes);
}

namespace {

// Offset of the first byte that is not valid UTF-8; npos when all are. Written
// out here because the Windows build has no ICU: overlong forms, surrogates and
// code points past U+10FFFF are invalid, as in every strict decoder.
std::size_t FirstInvalidUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra;
    unsigned char lo = 0x80, hi = 0xBF;  // the bounds of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    if (n - i <= extra) return i;
    if (s[i + 1] < lo || s[i + 1] > hi) return i;
    for (std::size_t k = 2; k <= extra; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return i;
    i += extra + 1;
  }
  return std::string_view::npos;
}

}  // namespace

bool DecodeStrict(std::string_view bytes, std::string* text, std::size_t* badLine) {
  auto lineAt = [](std::string_view decoded, std::size_t offset, std::size_t unit) {
    std::size_t line = 1;
    for (std::size_t i = 0; i + unit <= offset; i += unit)
      if (decoded[i] == '\n' && (unit == 1 || decoded[i + 1] == '\0')) ++line;
    return line;
  };
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    std::string_view body = bytes.substr(2);
    for (std::size_t i = 0; i < body.size(); i += 2) {
      if (i + 1 == body.size()) {
        *badLine = lineAt(body, i, 2);
        return false;
      }
      const unsigned unit = ReadLittleEndian<std::uint16_t>(body, i);
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        *badLine = lineAt(body, i, 2);
        return false;
      }
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        const unsigned low = i + 3 < body.size() ? ReadLittleEndian<std::uint16_t>(body, i + 2) : 0u;
        if (low < 0xDC00 || low > 0xDFFF) {
          *badLine = lineAt(body, i, 2);
          return false;
        }
        i += 2;
      }
    }
    *text = Utf16LeBytesToUtf8(body);
    return true;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (std::size_t bad = FirstInvalidUtf8(bytes); bad != std::string_view::npos) {
    *badLine = lineAt(bytes, bad, 1);
    return false;
  }
  *text = std::string(bytes);
  return true;
}

std::string EncodeUtf16LeWithBom(std::string_view text) {
  return "\xFF\xFE" + Utf8ToUtf16LeBytes(text);
}

void SplitKeyName(std::string_view full, std::string* root, std::string* subKey) {
  auto slash = full.find('\\');
  *root = std::string(full.substr(0, slash));
  *subKey = slash == std::string_view::npos ? std::string() : std::string(full.substr(slash + 1));
}

}  // namespace qb::platform::regfile
