#include "platform/registry_file.h"

#include <cstdio>

#include "platform/text.h"

namespace qb::platform::regfile {
namespace {

// regedit wraps hex data once a line reaches this many characters.
constexpr std::size_t kHexLineWidth = 77;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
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

struct Lines {
  std::vector<std::string_view> items;
  explicit Lines(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      std::string_view line =
          text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      items.push_back(line);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
};

class Parser {
 public:
  Parser(std::string_view text, Document* doc, std::vector<ParseError>* errors)
      : lines_(text), doc_(doc), errors_(errors) {}

  bool Run() {
    std::size_t i = 0;
    while (i < lines_.items.size() && Trim(lines_.items[i]).empty()) ++i;
    if (i == lines_.items.size()) {
      Fail(1, "empty file");
      return false;
    }
    std::string_view header = Trim(lines_.items[i]);
    if (header == kHeader) {
      regedit4_ = false;
    } else if (header == kHeader4) {
      regedit4_ = true;
    } else {
      Fail(i + 1, "not a registry file: the first line must be \"" + std::string(kHeader) + "\"");
      return false;
    }
    Section* section = nullptr;
    bool skipping = false;  // entries of a [-KEY] section mean nothing
    for (++i; i < lines_.items.size(); ++i) {
      std::string_view line = TrimLeft(lines_.items[i]);
      if (line.empty()) continue;
      if (line.front() == ';') {
        if (line.substr(0, kReadOnlyMark.size()) == kReadOnlyMark) {
          auto key = Trim(line.substr(kReadOnlyMark.size()));
          if (!key.empty()) doc_->readOnlyKeys.emplace_back(key);
        }
        continue;
      }
      if (line.front() == '[') {
        std::string_view body = TrimRight(line);
        if (body.size() < 2 || body.back() != ']') {
          Fail(i + 1, "a key line must end with ']'");
          section = nullptr;
          skipping = true;
          continue;
        }
        body = body.substr(1, body.size() - 2);
        Section s;
        if (!body.empty() && body.front() == '-') {
          s.remove = true;
          body.remove_prefix(1);
        }
        if (body.empty()) {
          Fail(i + 1, "empty key name");
          section = nullptr;
          skipping = true;
          continue;
        }
        s.key = std::string(body);
        skipping = s.remove;
        doc_->sections.push_back(std::move(s));
        section = &doc_->sections.back();
        continue;
      }
      if (line.front() != '"' && line.front() != '@') {
        Fail(i + 1, "unrecognised line");
        continue;
      }
      Entry entry;
      if (!ParseEntry(&i, &entry)) continue;
      if (skipping) continue;
      if (!section) {
        Fail(i + 1, "value outside of a key");
        continue;
      }
      section->entries.push_back(std::move(entry));
    }
    return ok_;
  }

 private:
  void Fail(std::size_t line, std::string message) {
    ok_ = false;
    if (errors_) errors_->push_back({line, std::move(message)});
  }

  // *index may move on over continuation lines of hex data.
  bool ParseEntry(std::size_t* index, Entry* entry) {
    const std::size_t lineNo = *index + 1;
    std::string_view line = TrimLeft(lines_.items[*index]);
    std::size_t pos = 0;
    if (line.front() == '@') {
      pos = 1;
    } else if (!ParseQuoted(line, &pos, &entry->name)) {
      Fail(lineNo, "unterminated value name");
      return false;
    }
    std::string_view rest = TrimLeft(line.substr(pos));
    if (rest.empty() || rest.front() != '=') {
      Fail(lineNo, "'=' expected after the value name");
      return false;
    }
    rest = TrimLeft(rest.substr(1));
    if (TrimRight(rest) == "-") {
      entry->remove = true;
      return true;
    }
    if (!rest.empty() && rest.front() == '"') {
      std::string text;
      std::size_t p = 0;
      if (!ParseQuoted(rest, &p, &text) || !Trim(rest.substr(p)).empty()) {
        Fail(lineNo, "bad string data");
        return false;
      }
      entry->type = 1;
      entry->data = Utf16String(text);
      return true;
    }
    if (StartsWithI(rest, "dword:")) {
      DWord v = 0;
      if (!ParseHexNumber(Trim(rest.substr(6)), &v)) {
        Fail(lineNo, "bad dword data");
        return false;
      }
      entry->type = 4;
      entry->data.resize(4);
      for (int b = 0; b < 4; ++b) entry->data[b] = static_cast<char>((v >> (8 * b)) & 0xFF);
      return true;
    }
    DWord type = 3;
    if (StartsWithI(rest, "hex:")) {
      rest.remove_prefix(4);
    } else if (StartsWithI(rest, "hex(")) {
      auto close = rest.find(')');
      if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':' ||
          !ParseHexNumber(rest.substr(4, close - 4), &type)) {
        Fail(lineNo, "bad hex type");
        return false;
      }
      rest.remove_prefix(close + 2);
    } else {
      Fail(lineNo, "unknown data format");
      return false;
    }
    // Gather continuation lines: a trailing backslash carries on to the next line.
    std::string digits;
    std::string_view piece = TrimRight(rest);
    while (!piece.empty() && piece.back() == '\\' && *index + 1 < lines_.items.size()) {
      piece.remove_suffix(1);
      digits += piece;
      ++*index;
      piece = Trim(lines_.items[*index]);
    }
    digits += piece;
    std::string bytes;
    std::size_t start = 0;
    while (start <= digits.size()) {
      auto comma = digits.find(',', start);
      std::string_view token = Trim(std::string_view(digits).substr(
          start, comma == std::string::npos ? std::string::npos : comma - start));
      bool last = comma == std::string::npos;
      if (token.empty()) {
        // "hex:" alone, or a trailing comma.
        if (!(last && (bytes.empty() || start > 0))) {
          Fail(lineNo, "bad hex data");
          return false;
        }
      } else {
        DWord b = 0;
        if (token.size() > 2 || !ParseHexNumber(token, &b)) {
          Fail(lineNo, "bad hex data");
          return false;
        }
        bytes += static_cast<char>(b);
      }
      if (last) break;
      start = comma + 1;
    }
    // REGEDIT4 keeps strings in the ANSI code page.
    if (regedit4_ && (type == 1 || type == 2 || type == 7)) bytes = Utf8ToUtf16LeBytes(AnsiToUtf8(bytes));
    entry->type = type;
    entry->data = std::move(bytes);
    return true;
  }

  Lines lines_;
  Document* doc_;
  std::vector<ParseError>* errors_;
  bool regedit4_ = false;
  bool ok_ = true;
};

}  // namespace

bool Parse(std::string_view text, Document* doc, std::vector<ParseError>* errors) {
  *doc = Document{};
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return Parser(text, doc, errors).Run();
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

std::string FormatEntry(std::string_view name, DWord type, std::string_view data,
                        std::string_view newline) {
  std::string out = name.empty() ? std::string("@=") : "\"" + Escape(name) + "\"=";
  std::string text;
  if (type == 1 && StringRoundTrips(data, &text)) {
    out += '"';
    out += Escape(text);
    out += '"';
    return out;
  }
  char buf[32];
  if (type == 4 && data.size() == 4) {
    DWord v = 0;
    for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(data[b]);
    std::snprintf(buf, sizeof buf, "dword:%08x", v);
    return out + buf;
  }
  if (type == 3) {
    out += "hex:";
  } else {
    std::snprintf(buf, sizeof buf, "hex(%x):", type);
    out += buf;
  }
  std::size_t width = out.size();
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(data[i]));
    out += buf;
    if (i + 1 == data.size()) break;
    out += ',';
    width += 3;
    if (width >= kHexLineWidth) {
      out += '\\';
      out += newline;
      out += "  ";
      width = 2;
    }
  }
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
  for (const auto& section : doc.sections) {
    out += newline;
    out += FormatSectionLine(section.key, section.remove);
    out += newline;
    if (section.remove) continue;
    for (const auto& entry : section.entries) {
      out += entry.remove ? FormatDeleteEntry(entry.name)
                          : FormatEntry(entry.name, entry.type, entry.data, newline);
      out += newline;
    }
  }
  out += newline;
  return out;
}

std::string DecodeFileBytes(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
    return Utf16LeBytesToUtf8(bytes.substr(2));
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return AnsiToUtf8(bytes);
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
