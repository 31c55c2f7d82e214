#include "platform/registry_exchange.h"

#include "platform/little_endian.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace qb::platform::regfile::exchange {
namespace {

using read::HexDigit;
using read::Kind;
using read::StartsWithI;
using read::Trim;
using read::TrimLeft;

// One line's share of a hex list as reg reads it. Bytes are 1 or 2 digits
// between commas; the data goes on to the next line only when the list ends
// with ",\" (a ';' comment may follow the backslash). A line ending in a
// comma without the backslash ends the data there.
enum class Piece { kDone, kMore, kBad };
Piece ReadHexPiece(std::string_view piece, std::string* bytes) {
  bool more = false;
  std::size_t end = piece.find_first_of(";\\");
  if (end != std::string_view::npos) {
    if (piece[end] == '\\') {
      std::string_view after = TrimLeft(piece.substr(end + 1));
      if (!after.empty() && after.front() != ';') return Piece::kBad;
      more = true;
    }
    piece = piece.substr(0, end);
  }
  piece = Trim(piece);
  if (piece.empty()) return more ? Piece::kMore : Piece::kDone;
  if (more && piece.back() != ',') return Piece::kBad;  // "xx\" runs bytes together
  std::size_t start = 0;
  for (;;) {
    auto comma = piece.find(',', start);
    const bool last = comma == std::string_view::npos;
    std::string_view token = Trim(piece.substr(start, last ? std::string_view::npos : comma - start));
    if (token.empty()) {
      if (!last) return Piece::kBad;  // ",," or a list starting with ','
      break;
    }
    if (token.size() > 2 || HexDigit(token[0]) < 0 || (token.size() == 2 && HexDigit(token[1]) < 0))
      return Piece::kBad;
    int b = HexDigit(token[0]);
    if (token.size() == 2) b = b * 16 + HexDigit(token[1]);
    bytes->push_back(static_cast<char>(b));
    if (last) break;
    start = comma + 1;
  }
  return more ? Piece::kMore : Piece::kDone;
}

class ImportReader {
 public:
  ImportReader(std::string_view text, Document* doc, std::vector<ParseError>* skipped)
      : lines_(read::SplitLines(text)), doc_(doc), skipped_(skipped) {}

  ImportHeader Run() {
    if (lines_.items.empty()) return ImportHeader::kRefused;
    // The header is the first line itself: a blank line before it refuses the file.
    const std::string_view header = Trim(lines_.items[0].text);
    if (header == kHeader) {
      doc_->format = Format::kVersion5;
    } else if (header == kHeader4) {
      doc_->format = Format::kRegedit4;
    } else if (header.substr(0, 7) == "REGEDIT") {
      return ImportHeader::kIgnored;
    } else {
      return ImportHeader::kRefused;
    }
    std::size_t i = 1;
    while (i < lines_.items.size()) {
      const read::Line& line = lines_.items[i++];
      switch (read::KindOf(line.text)) {
        case Kind::kBlank:
        case Kind::kComment: break;
        case Kind::kKey: Key(line); break;
        case Kind::kValue: Value(line, &i); break;
        case Kind::kUnknown: Skip(line.number, "not a key, value or comment"); break;
      }
    }
    return ImportHeader::kRead;
  }

 private:
  void Skip(std::size_t line, std::string why) {
    if (skipped_) skipped_->push_back({line, std::move(why)});
  }

  void Key(const read::Line& line) {
    Section s;
    std::string error;
    section_ = nullptr;
    if (!read::ParseKeyLine(line.text, &s.key, &s.remove, &error)) {
      Skip(line.number, error + "; the values below it are skipped too");
      return;
    }
    s.line = line.number;
    doc_->sections.push_back(std::move(s));
    section_ = &doc_->sections.back();
  }

  void Value(const read::Line& line, std::size_t* next) {
    Entry entry;
    entry.line = line.number;
    if (!ReadEntry(line, next, &entry)) return;
    if (!section_) {
      Skip(line.number, "a value outside of a key that could be read");
      return;
    }
    if (section_->remove) return;  // values of a [-KEY] section mean nothing
    section_->entries.push_back(std::move(entry));
  }

  bool ReadEntry(const read::Line& line, std::size_t* next, Entry* entry) {
    std::string error;
    std::string_view data;
    if (!read::ParseValueName(line.text, &entry->name, &data, &error)) {
      Skip(line.number, error);
      return false;
    }
    if (read::ParseDeleteData(data)) {
      entry->remove = true;
      return true;
    }
    if (!data.empty() && data.front() == '"') {
      std::string text;
      if (!read::ParseStringData(data, &text)) {
        Skip(line.number, "bad string data");
        return false;
      }
      entry->type = reg::kRegSz;
      entry->data = Utf8ToUtf16LeBytes(text);
      entry->data.append(2, '\0');
      return true;
    }
    if (StartsWithI(data, "dword:")) {
      DWord value = 0;
      if (!read::ParseDwordData(data, &value)) {
        Skip(line.number, "bad dword data");
        return false;
      }
      entry->type = reg::kRegDword;
      entry->data = LittleEndianBytes<std::uint32_t>(value);
      return true;
    }
    std::string_view list;
    if (!read::ParseHexPrefix(data, &entry->type, &list)) {
      Skip(line.number, StartsWithI(data, "hex(") ? "bad hex type" : "unknown data format");
      return false;
    }
    Piece state = ReadHexPiece(list, &entry->data);
    while (state == Piece::kMore) {
      if (*next == lines_.items.size()) {
        Skip(line.number, "the file ends inside hex data");
        return false;
      }
      const read::Line& more = lines_.items[(*next)++];
      const std::string_view text = TrimLeft(more.text);
      if (text.empty() || text.front() == ';') continue;  // read on over these
      state = ReadHexPiece(text, &entry->data);
      if (state == Piece::kBad) {
        Skip(more.number, "bad hex data continuing the value of line " + std::to_string(line.number));
        return false;
      }
    }
    if (state == Piece::kBad) {
      Skip(line.number, "bad hex data");
      return false;
    }
    // REGEDIT4 keeps strings in the ANSI code page.
    if (doc_->format == Format::kRegedit4 &&
        (entry->type == reg::kRegSz || entry->type == reg::kRegExpandSz || entry->type == reg::kRegMultiSz))
      entry->data = Utf8ToUtf16LeBytes(AnsiToUtf8(entry->data));
    return true;
  }

  read::Lines lines_;
  Document* doc_;
  std::vector<ParseError>* skipped_;
  Section* section_ = nullptr;
};

// The UTF-16 text of a REG_SZ up to its first NUL, as reg shows it.
std::string TextBeforeNul(std::string_view data) {
  std::size_t units = data.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    if (data[2 * i] == '\0' && data[2 * i + 1] == '\0') {
      units = i;
      break;
    }
  }
  return Utf16LeBytesToUtf8(data.substr(0, units * 2));
}

}  // namespace

ImportHeader ParseImport(std::string_view text, Document* doc, std::vector<ParseError>* skipped) {
  *doc = Document{};
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return ImportReader(text, doc, skipped).Run();
}

std::string FormatExportEntry(std::string_view name, DWord type, std::string_view data,
                              std::string_view newline) {
  std::string out = name.empty() ? std::string("@=") : "\"" + Escape(name) + "\"=";
  if (type == reg::kRegSz) return out + "\"" + Escape(TextBeforeNul(data)) + "\"";
  // The width counts characters as reg writes them: UTF-16 code units.
  AppendBinaryData(&out, Utf16Length(out), type, data, newline);
  return out;
}

std::string WriteExport(const Document& doc, std::string_view newline) {
  std::string out(kHeader);
  out += newline;
  AppendSections(&out, doc, newline, FormatExportEntry);
  out += newline;
  return out;
}

}  // namespace qb::platform::regfile::exchange
