#pragma once
// The .reg files people exchange with Windows' reg command: what "reg import"
// reads and what "reg export" writes. The hives of the emulated host use the
// lossless reader and writer of registry_file.h; these follow reg where it
// differs from them:
//
// - the header is the first line (blanks before it on that line allowed):
//   "Windows Registry Editor Version 5.00" or "REGEDIT4" are read; any other
//   line starting with "REGEDIT" is accepted and nothing is read; anything
//   else refuses the file;
// - a line that cannot be read is skipped (and reported) and the rest applied;
//   a section whose key cannot be read loses its values;
// - hex data continues on the next line only after ",\": the next line that
//   is not blank nor a ';' comment is that continuation, whatever it holds;
// - an export writes a REG_SZ as the quoted text before its first NUL
//   (an empty one as ""), and wraps hex data counting UTF-16 characters.
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_file.h"
#include "platform/win_types.h"

namespace qb::platform::regfile::exchange {

enum class ImportHeader {
  kRefused,  // not a registry file: nothing applied, reg exits 1
  kIgnored,  // another REGEDIT version: accepted, nothing read
  kRead,     // version 5 or REGEDIT4: the document holds what was read
};

// Reads text (already decoded) as reg import does. *skipped lists every line
// left out, with why.
ImportHeader ParseImport(std::string_view text, Document* doc, std::vector<ParseError>* skipped);

// One value entry of an export, without its final newline.
std::string FormatExportEntry(std::string_view name, DWord type, std::string_view data,
                              std::string_view newline = "\r\n");

// The whole export: header, sections, final empty line.
std::string WriteExport(const Document& doc, std::string_view newline = "\r\n");

}  // namespace qb::platform::regfile::exchange
