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
};

// One [KEY] section, or [-KEY] to delete the key with its sub-keys.
struct Section {
  std::string key;  // full name, root first: "HKEY_CURRENT_USER\Software\X"
  bool remove = false;
  std::vector<Entry> entries;
};

struct Document {
  std::vector<Section> sections;
  std::vector<std::string> readOnlyKeys;  // full key names from kReadOnlyMark comments
};

struct ParseError {
  std::size_t line = 0;  // 1-based
  std::string message;
};

// Parses UTF-8 text. Lines that cannot be read are reported and skipped; the
// rest is still returned. False when anything was reported.
bool Parse(std::string_view text, Document* doc, std::vector<ParseError>* errors = nullptr);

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

// The text of a .reg file's bytes: UTF-16LE with BOM, UTF-8 with or without
// BOM, otherwise the ANSI code page.
std::string DecodeFileBytes(std::string_view bytes);
// UTF-16LE with BOM, as regedit writes exports.
std::string EncodeUtf16LeWithBom(std::string_view text);

// "HKEY_LOCAL_MACHINE\Software\X" -> "HKEY_LOCAL_MACHINE" and "Software\X".
void SplitKeyName(std::string_view full, std::string* root, std::string* subKey);

}  // namespace qb::platform::regfile
