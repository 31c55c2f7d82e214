// Writes the tables of the single-byte Windows code pages 1250-1258 as ICU
// converts them (the same converter name and '?' substitution the emulated
// host's text calls used), so that the host converts without ICU and still
// byte for byte as ICU would. Fails loudly when a page does not behave as a
// single-byte table.
//   qb_codepage_tables OUTPUT
#include <unicode/ucnv.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "qb_codepage_tables: %s\n", what.c_str());
  return 1;
}

UConverter* Open(int page) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(("windows-" + std::to_string(page)).c_str(), &status);
  if (U_FAILURE(status)) return nullptr;
  status = U_ZERO_ERROR;
  ucnv_setSubstChars(conv, "?", 1, &status);
  return U_FAILURE(status) ? nullptr : conv;
}

// ICU's bytes for a UTF-16 text.
std::string Encode(UConverter* conv, const UChar* text, int32_t length) {
  char out[16];
  UErrorCode status = U_ZERO_ERROR;
  ucnv_resetFromUnicode(conv);
  const int32_t n = ucnv_fromUChars(conv, out, sizeof out, text, length, &status);
  return U_FAILURE(status) ? std::string() : std::string(out, static_cast<std::size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: qb_codepage_tables OUTPUT");
  std::ostringstream out;
  out << "// Generated from ICU by src/platform/gen/codepage_tables.cpp; do not edit.\n";
  std::vector<int> pages;
  std::vector<std::pair<char32_t, char32_t>> firstSkipped;
  for (int page = 1250; page <= 1258; ++page) {
    UConverter* conv = Open(page);
    if (!conv) return Fail("ICU has no converter for windows-" + std::to_string(page));
    pages.push_back(page);
    // Bytes to UTF-16: one unit per byte.
    out << "constexpr std::uint16_t kToUnicode" << page << "[256] = {";
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      UChar units[4];
      UErrorCode status = U_ZERO_ERROR;
      ucnv_resetToUnicode(conv);
      const int32_t n = ucnv_toUChars(conv, units, 4, &byte, 1, &status);
      if (U_FAILURE(status) || n != 1 || (b < 0x80 && units[0] != b))
        return Fail("windows-" + std::to_string(page) + " byte " + std::to_string(b) + " is not one unit");
      out << (b % 12 ? " " : "\n    ") << "0x" << std::hex << static_cast<unsigned>(units[0]) << std::dec << ",";
    }
    out << "\n};\n";
    // UTF-16 units (the whole BMP but surrogates) to one byte each, as blocks
    // of 256 shared between equal blocks.
    std::map<std::string, int> blockIds;
    std::vector<std::string> blocks;
    std::vector<int> index(256);
    for (int high = 0; high < 256; ++high) {
      std::string block(256, '?');
      for (int low = 0; low < 256; ++low) {
        const UChar unit = static_cast<UChar>(high << 8 | low);
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;  // never a code point alone
        const std::string bytes = Encode(conv, &unit, 1);
        // ICU drops a default-ignorable character it cannot map; 0 says so
        // (only U+0000 has the byte 0, and ASCII never looks here).
        if (bytes.size() > 1 || (bytes.empty() ? false : bytes[0] == 0 && unit != 0))
          return Fail("windows-" + std::to_string(page) + " U+" + std::to_string(unit) + " is not one byte");
        block[static_cast<std::size_t>(low)] = bytes.empty() ? '\0' : bytes[0];
      }
      auto [it, added] = blockIds.emplace(block, static_cast<int>(blocks.size()));
      if (added) blocks.push_back(block);
      index[static_cast<std::size_t>(high)] = it->second;
    }
    // The converter copies ASCII, both ways, without a look at the tables.
    for (int c = 0; c < 0x80; ++c) {
      const UChar unit = static_cast<UChar>(c);
      if (Encode(conv, &unit, 1) != std::string(1, static_cast<char>(c)))
        return Fail("windows-" + std::to_string(page) + " does not keep ASCII");
    }
    // A character beyond the BMP has no byte: the substitute once, or nothing
    // for the default-ignorable ones, which must be the ranges the host skips.
    std::vector<std::pair<char32_t, char32_t>> skipped;
    for (char32_t c = 0x10000; c <= 0x10FFFF; ++c) {
      const UChar pair[2] = {static_cast<UChar>(0xD7C0 + (c >> 10)), static_cast<UChar>(0xDC00 | (c & 0x3FF))};
      const std::string bytes = Encode(conv, pair, 2);
      if (bytes.empty()) {
        if (!skipped.empty() && skipped.back().second + 1 == c) skipped.back().second = c;
        else skipped.emplace_back(c, c);
      } else if (bytes != "?") {
        return Fail("windows-" + std::to_string(page) + " maps a character beyond the BMP");
      }
    }
    if (page == 1250) {
      out << "constexpr char32_t kSkippedBeyondBmp[][2] = {";
      for (auto [first, last] : skipped) out << "{0x" << std::hex << static_cast<unsigned long>(first) << ", 0x" << static_cast<unsigned long>(last) << std::dec << "}, ";
      out << "};\n";
      firstSkipped = skipped;
    } else if (skipped != firstSkipped) {
      return Fail("windows-" + std::to_string(page) + " skips other characters beyond the BMP");
    }
    out << "constexpr std::uint8_t kFromUnicodeIndex" << page << "[256] = {";
    for (int high = 0; high < 256; ++high) out << (high % 24 ? " " : "\n    ") << index[static_cast<std::size_t>(high)] << ",";
    out << "\n};\n";
    out << "constexpr std::uint8_t kFromUnicodeBlocks" << page << "[][256] = {\n";
    for (const auto& block : blocks) {
      out << "    {";
      for (int low = 0; low < 256; ++low)
        out << (low % 24 ? " " : "\n        ") << static_cast<unsigned>(static_cast<unsigned char>(block[static_cast<std::size_t>(low)])) << ",";
      out << "\n    },\n";
    }
    out << "};\n";
    ucnv_close(conv);
  }
  out << "constexpr SingleBytePage kSingleBytePages[] = {\n";
  for (int page : pages)
    out << "    {" << page << ", kToUnicode" << page << ", kFromUnicodeIndex" << page << ", kFromUnicodeBlocks"
        << page << "},\n";
  out << "};\n";
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << out.str();
  return file.good() ? 0 : Fail(std::string("cannot write ") + argv[1]);
}
