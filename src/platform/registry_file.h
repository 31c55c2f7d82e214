#pragma once
// The registry-export text format ("Windows Registry Editor Version 5.00").
// The emulated host keeps its hives in it and qbenv imports and exports it.
//
// Values keep their exact type code and bytes: a REG_SZ is written as a quoted
// string only when its bytes come back unchanged, a REG_DWORD as dword: only
// when it has 4 bytes, and anything else as hex(N): with N the type code in
// hex (hex(80000009):...). Names and strings escape \\ and \" as regedit does,
// and CR and LF as \r and \n so that every entry stays on its lines.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace qb::platform::regfile {

inline constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
inline constexpr std::string_view kHeader4 = "REGEDIT4";
// Comment line that carries the emulated host's read-only mark of a key.
inline constexpr std::string_view kReadOnlyMark = "; ReadOnly: ";

// One value line: "name"=data, @=data, or "name"=- to delete.
struct Entry {
  std::string name;  // "" is the default value (@)
  bool remove = false;
  DWord type = 0;
  std::string data;  // raw bytes as the registry stores them
  std::size_t line = 0;  // where it starts in the text (1-based; 0 when built in code)
};

// One [KEY] section, or [-KEY] to delete the key with its sub-keys.
struct Section {
  std::string key;  // full name, root first: "HKEY_CURRENT_USER\Software\X"
  bool remove = false;
  std::vector<Entry> entries;
  std::size_t line = 0;
};

enum class Format { kUnknown, kRegedit4, kVersion5 };

struct Document {
  std::vector<Section> sections;
  std::vector<std::string> readOnlyKeys;  // full key names from kReadOnlyMark comments
  Format format = Format::kVersion5;
  // The text ends with an empty line after its last block, as Write always
  // leaves it; a file cut short at a line end inside a block does not.
  bool closed = false;
};

struct ParseError {
  std::size_t line = 0;  // 1-based
  std::string message;
};

// Parses UTF-8 text as regedit reads it. Lines that cannot be read are
// reported and skipped; every value that could be read is still returned.
// False when anything was reported (the errors list says the same). Without
// a header nothing is read, unless the header is optional (to salvage a
// damaged file): then a text without one is read as the version 5 format
// from its first line.
enum class Header { kRequired, kOptional };
bool Parse(std::string_view text, Document* doc, std::vector<ParseError>* errors = nullptr,
           Header header = Header::kRequired);

// The steps of Parse, each usable on its own.
namespace read {

struct Line {
  std::size_t number = 0;  // 1-based
  std::string_view text;   // without its line break
};
struct Lines {
  std::vector<Line> items;
  bool endsWithNewline = false;
};
// Physical lines, ended by CR LF, LF or a lone CR (as regedit accepts).
Lines SplitLines(std::string_view text);

// The format named by the first line that is not blank (blanks around it are
// allowed, the words are not: "regedit4" is no header). *next is the index of
// the line after it, or of the offending line when the format is unknown.
Format ReadHeader(const Lines& lines, std::size_t* next);

enum class Kind { kBlank, kComment, kKey, kValue, kUnknown };
// By the first character that is not blank: ';' and '#' start comments,
// '[' a key, '"' and '@' a value.
Kind KindOf(std::string_view line);

// "[KEY]" or "[-KEY]"; the name ends at the last ']'.
[[nodiscard]] bool ParseKeyLine(std::string_view line, std::string* key, bool* remove, std::string* error);

// `"name" = data` or `@ = data`: the name, and the data text after '='.
[[nodiscard]] bool ParseValueName(std::string_view line, std::string* name, std::string_view* data,
                    std::string* error);

// After a value's data: blanks, then nothing or a ';' comment. '#' starts no
// comment there (regedit drops such a value).
bool IsEndOfData(std::string_view rest);

// The value forms. Each takes the data text after '=' (blanks before it allowed).
bool ParseDeleteData(std::string_view data);                 // -
[[nodiscard]] bool ParseStringData(std::string_view data, std::string* text);  // "text"
[[nodiscard]] bool ParseDwordData(std::string_view data, DWord* value);     // dword:1 to 8 hex digits
// hex: or hex(N): with N 1 to 8 hex digits; *list is the byte list after ':'.
[[nodiscard]] bool ParseHexPrefix(std::string_view data, DWord* type, std::string_view* list);

// One line's share of a hex byte list. Bytes are 1 or 2 hex digits separated
// by commas; the list may end with a comma, and a '\' at its end carries it on
// to the next line (a ';' comment may follow the backslash).
enum class HexLine { kDone, kMore, kBad };
class HexReader {
 public:
  HexLine Feed(std::string_view piece);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  bool needComma_ = false;  // the last piece ended with a byte, not a comma
};

// Text helpers both formats read with.
bool IsBlank(char c);  // space or tab
std::string_view TrimLeft(std::string_view s);
std::string_view Trim(std::string_view s);
bool StartsWithI(std::string_view s, std::string_view prefix);  // ASCII case
int HexDigit(char c);  // -1 for no hex digit

}  // namespace read

// A value's text in a quoted name or string: \\, \", \r and \n escaped.
std::string Escape(std::string_view s);
// Appends a value's data in the dword: or hex: form. Hex lists wrap with a
// trailing backslash once a line reaches regedit's width; `width` is how much
// of the line `out` already fills, counted as the format counts characters.
void AppendBinaryData(std::string* out, std::size_t width, DWord type, std::string_view data,
                      std::string_view newline);

// The whole file as regedit writes it: header, then "[KEY]" sections, each
// preceded by an empty line, and a final empty line.
std::string Write(const Document& doc, std::string_view newline = "\r\n");

// Building blocks of Write.
std::string FormatSectionLine(std::string_view key, bool remove = false);  // "[KEY]"
// One value entry without its final newline; long hex data is wrapped with a
// trailing backslash at regedit's width.
std::string FormatEntry(std::string_view name, DWord type, std::string_view data,
                        std::string_view newline = "\r\n");
std::string FormatDeleteEntry(std::string_view name);  // "name"=-
// The "[KEY]" sections of `doc`, each after an empty line, their entries
// written by `format` (the hive and reg's export differ only there).
using EntryFormat = std::string (*)(std::string_view name, DWord type, std::string_view data,
                                    std::string_view newline);
void AppendSections(std::string* out, const Document& doc, std::string_view newline,
                    EntryFormat format);

// The text of a .reg file's bytes: by its byte-order mark, else UTF-8 when
// the bytes are valid UTF-8, otherwise the ANSI code page.
std::string DecodeFileBytes(std::string_view bytes);
// UTF-16LE with BOM, as regedit writes exports.
std::string EncodeUtf16LeWithBom(std::string_view text);

// Strict decoding for files this system writes itself: UTF-16LE with BOM or
// UTF-8 (BOM optional); false, with the 1-based line of the first invalid
// byte, when the bytes are not valid in that encoding.
[[nodiscard]] bool DecodeStrict(std::string_view bytes, std::string* text, std::size_t* badLine);

// "HKEY_LOCAL_MACHINE\Software\X" -> "HKEY_LOCAL_MACHINE" and "Software\X".
void SplitKeyName(std::string_view full, std::string* root, std::string* subKey);

}  // namespace qb::platform::regfile
