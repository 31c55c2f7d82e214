/*
 * Checks the text form of registry files in both directions. Documents of sections and entries are
 * built by hand, written with Write or FormatEntry, and parsed back with Parse, which must give
 * the same names, types and bytes. Other tests feed Parse hand-made text with deletions, wrapped
 * lines and errors, and the decoding tests cover the step before it, from file bytes to UTF-8
 * text. Value data is raw registry bytes throughout, so strings appear as UTF-16LE with their
 * terminator.
 */
#include "platform/registry_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace qb::platform::regfile {
namespace {

// Gives string data as the registry stores it: "value" becomes 10 bytes of UTF-16LE and a two-byte
// terminator.
std::string Sz(std::string_view text) { return Utf8ToUtf16LeBytes(text) + std::string(2, '\0'); }
// Takes ints because a braced list of char would reject constants such as 0xde where char is
// signed.
std::string Bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

// One value to format and to take through the round trip; what only labels a failure.
struct ValueCase {
  const char* what;
  std::string name;
  DWord type;
  std::string data;
  std::string line;  // expected entry text ("" = not checked)
};

std::vector<ValueCase> ValueCases() {
  std::string longBinary;
  for (int i = 0; i < 100; ++i) longBinary.push_back(static_cast<char>(i));
  // The quoted form serves only strings whose bytes it can give back exactly: one without a
  // terminator or with a lone surrogate falls back to hex(1). In the same way dword: needs exactly
  // four bytes, read as little-endian (0a,00,00,00 is 0000000a), and two bytes become hex(4). The
  // number in hex(...) is the type in hexadecimal, so type 11 is written as hex(b); plain hex:
  // stands for type 3.
  return {
      {"plain string", "Name", 1, Sz("value"), "\"Name\"=\"value\""},
      {"default value", "", 1, Sz("x"), "@=\"x\""},
      {"escapes", "a\"b\\c", 1, Sz("C:\\Program Files\\\"Q\""),
       "\"a\\\"b\\\\c\"=\"C:\\\\Program Files\\\\\\\"Q\\\"\""},
      {"line breaks", "multi\nline", 1, Sz("one\r\ntwo"), "\"multi\\nline\"=\"one\\r\\ntwo\""},
      {"non-ASCII", "Größe", 1, Sz("日本語 ✓"), "\"Größe\"=\"日本語 ✓\""},
      {"empty string", "e", 1, Sz(""), "\"e\"=\"\""},
      {"string without NUL", "raw", 1, Utf8ToUtf16LeBytes("ab"), "\"raw\"=hex(1):61,00,62,00"},
      {"string with inner NUL", "nul", 1, Sz(std::string("a\0b", 3)), ""},
      {"string with lone surrogate", "sur", 1, Bytes({0x00, 0xD8, 0, 0}), "\"sur\"=hex(1):00,d8,00,00"},
      {"zero-length string", "z", 1, "", "\"z\"=hex(1):"},
      {"expand string", "Path", 2, Sz("%WINDIR%\\x"), ""},
      {"multi string", "List", 7, Sz("a") + Sz("b") + std::string(2, '\0'), ""},
      {"dword", "Count", 4, Bytes({0x0a, 0, 0, 0}), "\"Count\"=dword:0000000a"},
      {"dword max", "Max", 4, Bytes({0xff, 0xff, 0xff, 0xff}), "\"Max\"=dword:ffffffff"},
      {"short dword", "Short", 4, Bytes({1, 2}), "\"Short\"=hex(4):01,02"},
      {"qword", "Big", 11, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), "\"Big\"=hex(b):01,02,03,04,05,06,07,08"},
      {"binary", "Bin", 3, Bytes({0xde, 0xad, 0xbe, 0xef}), "\"Bin\"=hex:de,ad,be,ef"},
      {"empty binary", "Nothing", 3, "", "\"Nothing\"=hex:"},
      {"none", "None", 0, Bytes({7}), "\"None\"=hex(0):07"},
      {"type 0x80000009", "Use Explorer style file dialogs", 0x80000009u, Bytes({0, 0, 0, 0}),
       "\"Use Explorer style file dialogs\"=hex(80000009):00,00,00,00"},
      {"long binary", "Long", 3, longBinary, ""},
  };
}

TEST(RegistryFileTest, EveryValueRoundTripsWithItsTypeAndBytes) {
  Document doc;
  Section section;
  section.key = "HKEY_CURRENT_USER\\Software\\Test";
  for (const auto& c : ValueCases()) {
    // Rows without an expected line are still checked by the round trip below.
    if (!c.line.empty()) {
      EXPECT_EQ(FormatEntry(c.name, c.type, c.data), c.line) << c.what;
    }
    section.entries.push_back({c.name, false, c.type, c.data});
  }
  doc.sections.push_back(section);
  for (std::string_view newline : {"\r\n", "\n"}) {
    const std::string text = Write(doc, newline);
    Document back;
    std::vector<ParseError> errors;
    ASSERT_TRUE(Parse(text, &back, &errors)) << text << (errors.empty() ? "" : errors[0].message);
    ASSERT_EQ(back.sections.size(), 1u);
    EXPECT_EQ(back.sections[0].key, section.key);
    // The sizes must match before the loop indexes both lists side by side. Entries are compared
    // by position, so the order has to survive too.
    ASSERT_EQ(back.sections[0].entries.size(), section.entries.size());
    for (std::size_t i = 0; i < section.entries.size(); ++i) {
      const auto& want = section.entries[i];
      const auto& got = back.sections[0].entries[i];
      EXPECT_EQ(got.name, want.name) << ValueCases()[i].what;
      EXPECT_EQ(got.type, want.type) << ValueCases()[i].what;
      EXPECT_EQ(got.data, want.data) << ValueCases()[i].what;
      EXPECT_FALSE(got.remove);
    }
  }
}

TEST(RegistryFileTest, WritesTheRegeditLayout) {
  Document doc;
  doc.sections.push_back({"HKEY_LOCAL_MACHINE\\Software\\Q", false, {{"A", false, 1, Sz("1")}}});
  doc.sections.push_back({"HKEY_LOCAL_MACHINE\\Software\\Q\\Empty", false, {}});
  // A blank line follows each section, the last one included. A key without values still gets its
  // header, or it would be lost on import.
  EXPECT_EQ(Write(doc),
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Q]\r\n"
            "\"A\"=\"1\"\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Q\\Empty]\r\n"
            "\r\n");
}

TEST(RegistryFileTest, WrapsLongHexLinesAsRegeditDoes) {
  std::string data;
  for (int i = 0; i < 46; ++i) data.push_back(static_cast<char>(i));
  // The prefix "ShellState"=hex: has 17 characters and each byte takes 3 with its comma, so 20
  // bytes and the backslash make 17 + 60 + 1 = 78; a 21st would make 81. A continuation line
  // starts with two blanks: 2 + 75 + 1 = 78 for 25 bytes. The 46 bytes thus split into 20, 25 and
  // 1.
  const std::string text = FormatEntry("ShellState", 3, data, "\n");
  // 20 bytes after the 17-character prefix, then 25 per continuation line.
  std::string expected =
      "\"ShellState\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,\\\n"
      "  14,15,16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,\\\n"
      "  2d";
  EXPECT_EQ(text, expected);
  for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    // The last line has no line break after it, so it ends with the text.
    if (end == std::string::npos) end = text.size();
    EXPECT_LE(end - start, 80u);
  }

  // Continuation lines written by hand: spaces, a trailing comma before the
  // backslash, CR LF endings.
  Document doc;
  ASSERT_TRUE(Parse("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\.x]\r\n"
                    "\"v\"=hex(80000009):01, 02,\\\r\n"
                    "    03,04\r\n"
                    "\"after\"=dword:00000001\r\n",
                    &doc));
  ASSERT_EQ(doc.sections.size(), 1u);
  ASSERT_EQ(doc.sections[0].entries.size(), 2u);
  EXPECT_EQ(doc.sections[0].entries[0].type, 0x80000009u);
  EXPECT_EQ(doc.sections[0].entries[0].data, Bytes({1, 2, 3, 4}));
  // Finding this entry shows that the wrapped value stopped at its own last line and did not
  // swallow the next.
  EXPECT_EQ(doc.sections[0].entries[1].name, "after");
}

TEST(RegistryFileTest, ReadsKeyAndValueDeletions) {
  Document doc;
  // Lines under a deleted key are dropped. Only a bare dash after "=" deletes a value; the quoted
  // "-" is an ordinary string of one character.
  ASSERT_TRUE(Parse("Windows Registry Editor Version 5.00\n"
                    "\n"
                    "[-HKEY_CURRENT_USER\\Software\\Old]\n"
                    "\"ignored\"=\"because the key goes\"\n"
                    "\n"
                    "[HKEY_CURRENT_USER\\Software\\Keep]\n"
                    "\"gone\"=-\n"
                    "@=-\n"
                    "\"minus\"=\"-\"\n",
                    &doc));
  ASSERT_EQ(doc.sections.size(), 2u);
  EXPECT_TRUE(doc.sections[0].remove);
  EXPECT_EQ(doc.sections[0].key, "HKEY_CURRENT_USER\\Software\\Old");
  EXPECT_TRUE(doc.sections[0].entries.empty());
  const auto& entries = doc.sections[1].entries;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(entries[0].remove);
  EXPECT_EQ(entries[0].name, "gone");
  EXPECT_TRUE(entries[1].remove);
  EXPECT_EQ(entries[1].name, "");
  EXPECT_FALSE(entries[2].remove);
  EXPECT_EQ(entries[2].data, Sz("-"));

  Document written;
  written.sections.push_back({"HKEY_CURRENT_USER\\A", true, {}});
  // For a removed value the type and data are only fillers; the written line has the name and the
  // dash.
  written.sections.push_back({"HKEY_CURRENT_USER\\B", false, {{"x", true, 0, ""}, {"", true, 0, ""}}});
  EXPECT_NE(Write(written).find("[-HKEY_CURRENT_USER\\A]\r\n"), std::string::npos);
  EXPECT_NE(Write(written).find("\"x\"=-\r\n@=-\r\n"), std::string::npos);
}

TEST(RegistryFileTest, ReportsBadLinesAndKeepsTheRest) {
  Document doc;
  std::vector<ParseError> errors;
  EXPECT_FALSE(Parse("Windows Registry Editor Version 5.00\n"
                     "\"before\"=\"no key yet\"\n"
                     "[HKEY_LOCAL_MACHINE\\K]\n"
                     "\"bad\"=dword:123456789\n"
                     "\"unterminated\n"
                     "garbage\n"
                     "\"bytes\"=hex:1,zz\n"
                     "; a comment\n"
                     "\"good\"=dword:00000002\n",
                     &doc, &errors));
  ASSERT_EQ(errors.size(), 5u);
  EXPECT_EQ(errors[0].line, 2u);
  EXPECT_EQ(errors[1].line, 4u);
  EXPECT_EQ(errors[4].line, 7u);
  ASSERT_EQ(doc.sections.size(), 1u);
  ASSERT_EQ(doc.sections[0].entries.size(), 1u);
  EXPECT_EQ(doc.sections[0].entries[0].name, "good");

  errors.clear();
  EXPECT_FALSE(Parse("[HKEY_LOCAL_MACHINE\\K]\n\"a\"=\"b\"\n", &doc, &errors));
  // The document still held the section of the first call, so Parse must empty it even when the
  // header is missing.
  EXPECT_TRUE(doc.sections.empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(Parse("", &doc));
}

TEST(RegistryFileTest, KeepsReadOnlyMarks) {
  Document doc;
  doc.readOnlyKeys = {"HKEY_CURRENT_USER\\Software\\Corel"};
  doc.sections.push_back({"HKEY_CURRENT_USER\\Software\\Corel", false, {}});
  Document back;
  ASSERT_TRUE(Parse(Write(doc, "\n"), &back));
  // The marks must come back as marks, and the single section shows that they are not mistaken for
  // keys.
  EXPECT_EQ(back.readOnlyKeys, doc.readOnlyKeys);
  EXPECT_EQ(back.sections.size(), 1u);
}

TEST(RegistryFileTest, DecodesEveryFileEncoding) {
  const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Caf\xC3\xA9]\r\n";
  EXPECT_EQ(DecodeFileBytes(EncodeUtf16LeWithBom(text)), text);
  // The literal is split because "A" is a hex digit: written together, \xFEA would be one escape.
  EXPECT_EQ(EncodeUtf16LeWithBom("A"), std::string("\xFF\xFE" "A\0", 4));
  EXPECT_EQ(DecodeFileBytes("\xEF\xBB\xBF" + text), text);
  EXPECT_EQ(DecodeFileBytes(text), text);
  // Windows-1252: 0xE9 is é.
  EXPECT_EQ(DecodeFileBytes("[HKEY_CURRENT_USER\\Caf\xE9]"), "[HKEY_CURRENT_USER\\Caf\xC3\xA9]");

  // REGEDIT4 files keep their string bytes in the ANSI code page.
  Document doc;
  // In this format a character of string data is one byte here, so e9,00 is é and its terminator.
  // Parse widens both to UTF-16LE, the form that Sz builds.
  ASSERT_TRUE(Parse("REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"e\"=hex(2):e9,00\n", &doc));
  EXPECT_EQ(doc.sections[0].entries[0].data, Sz("\xC3\xA9"));
}

TEST(RegistryFileTest, StrictDecodingRefusesEveryMalformedUtf8Form) {
  const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n";
  struct Case {
    const char* what;
    std::string name;
    bool valid;
  } cases[] = {
      {"two-byte", "caf\xC3\xA9", true},
      {"three-byte", "\xE2\x82\xAC", true},
      {"four-byte", "\xF0\x9F\x98\x80", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"Windows-1252 byte", "caf\xE9", false},
      {"overlong two-byte", "\xC0\x80", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lone continuation", "\x80", false},
      {"cut short", "\xE2\x82", false},
  };
  for (const auto& c : cases) {
    std::string text;
    std::size_t badLine = 0;
    const std::string bytes = header + "\"" + c.name + "\"=\"x\"\r\n\r\n";
    EXPECT_EQ(DecodeStrict(bytes, &text, &badLine), c.valid) << c.what;
    if (!c.valid) {
      EXPECT_EQ(badLine, 4u) << c.what;
    }
  }
}

TEST(RegistryFileTest, SplitsKeyNames) {
  std::string root, sub;
  SplitKeyName("HKEY_LOCAL_MACHINE\\Software\\X", &root, &sub);
  EXPECT_EQ(root, "HKEY_LOCAL_MACHINE");
  EXPECT_EQ(sub, "Software\\X");
  // Without a backslash the whole name is the root. The sub-key string still holds the text of the
  // last call, so it must be cleared; short root names are not expanded.
  SplitKeyName("HKCU", &root, &sub);
  EXPECT_EQ(root, "HKCU");
  EXPECT_EQ(sub, "");
}

}  // namespace
}  // namespace qb::platform::regfile
