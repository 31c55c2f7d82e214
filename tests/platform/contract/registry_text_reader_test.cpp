// The registry text reader step by step, with the cases regedit is known to
// read (and to refuse) as tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry_file.h"
#include "platform/text.h"

namespace qb::platform::regfile {
namespace {

std::string Sz(std::string_view text) { return Utf8ToUtf16LeBytes(text) + std::string(2, '\0'); }
std::string Dword(DWord v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

TEST(RegistryTextReaderTest, SplitsPhysicalLinesAtEveryLineBreak) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    bool endsWithNewline;
  };
  const std::vector<Case> cases = {
      {"", {}, false},
      {"a", {"a"}, false},
      {"a\n", {"a"}, true},
      {"a\r\nb\r\n", {"a", "b"}, true},
      {"a\rb\r", {"a", "b"}, true},
      {"a\n\nb", {"a", "", "b"}, false},
      {"a\r\n\r\n", {"a", ""}, true},
      {"a\n\r\nb", {"a", "", "b"}, false},
  };
  for (const auto& c : cases) {
    auto lines = read::SplitLines(c.text);
    std::vector<std::string> got;
    for (std::size_t i = 0; i < lines.items.size(); ++i) {
      got.emplace_back(lines.items[i].text);
      EXPECT_EQ(lines.items[i].number, i + 1);
    }
    EXPECT_EQ(got, c.lines) << c.text;
    EXPECT_EQ(lines.endsWithNewline, c.endsWithNewline) << c.text;
  }
}

TEST(RegistryTextReaderTest, KnowsBothHeadersAndNoOthers) {
  struct Case {
    const char* text;
    Format format;
    std::size_t next;
  };
  const Case cases[] = {
      {"Windows Registry Editor Version 5.00\n[K]", Format::kVersion5, 1},
      {"REGEDIT4\n", Format::kRegedit4, 1},
      {"\n\n  REGEDIT4  \n", Format::kRegedit4, 3},
      {" \t Windows Registry Editor Version 5.00\r\n", Format::kVersion5, 1},
      {"regedit4\n", Format::kUnknown, 0},
      {"REGEDIT 4\n", Format::kUnknown, 0},
      {"REGEDIT4 FOO\n", Format::kUnknown, 0},
      {"REGEDIT5\n", Format::kUnknown, 0},
      {"Windows Registry Editor Version 4.00\n", Format::kUnknown, 0},
      {"WINDOWS REGISTRY EDITOR VERSION 5.00\n", Format::kUnknown, 0},
      {"\n[HKEY_CURRENT_USER\\K]\n", Format::kUnknown, 1},
      {"", Format::kUnknown, 0},
  };
  for (const auto& c : cases) {
    std::size_t next = 99;
    EXPECT_EQ(read::ReadHeader(read::SplitLines(c.text), &next), c.format) << c.text;
    EXPECT_EQ(next, c.next) << c.text;
  }
}

TEST(RegistryTextReaderTest, TellsLinesByTheirFirstCharacter) {
  using read::Kind;
  const std::pair<const char*, Kind> cases[] = {
      {"", Kind::kBlank},           {" \t", Kind::kBlank},         {";x", Kind::kComment},
      {"  #x", Kind::kComment},     {"\t[HKCU\\K]", Kind::kKey},   {"\"a\"=\"b\"", Kind::kValue},
      {"  @=\"b\"", Kind::kValue},  {"a=b", Kind::kUnknown},       {"63,6f", Kind::kUnknown},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(read::KindOf(text), kind) << text;
}

TEST(RegistryTextReaderTest, ReadsKeyLines) {
  struct Case {
    const char* text;
    bool ok;
    const char* key;
    bool remove;
  };
  const Case cases[] = {
      {"[HKEY_CURRENT_USER\\A]", true, "HKEY_CURRENT_USER\\A", false},
      {"  [-HKEY_CURRENT_USER\\A]", true, "HKEY_CURRENT_USER\\A", true},
      {"[HKEY_CURRENT_USER\\A] ;comment", true, "HKEY_CURRENT_USER\\A", false},
      {"[HKEY_CURRENT_USER\\Sub]key]", true, "HKEY_CURRENT_USER\\Sub]key", false},
      {"[HKEY_CURRENT_USER\\A", false, "", false},
      {"[]", false, "", false},
      {"[-]", false, "", false},
  };
  for (const auto& c : cases) {
    std::string key, error;
    bool remove = false;
    EXPECT_EQ(read::ParseKeyLine(c.text, &key, &remove, &error), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(key, c.key) << c.text;
    EXPECT_EQ(remove, c.remove) << c.text;
  }
}

TEST(RegistryTextReaderTest, ReadsValueNames) {
  struct Case {
    const char* text;
    bool ok;
    const char* name;
    const char* data;
  };
  const Case cases[] = {
      {"\"Name\"=\"v\"", true, "Name", "\"v\""},
      {"@=dword:1", true, "", "dword:1"},
      {"\t@\t=\tdword:1", true, "", "dword:1"},
      {"  \"  Wine6c  \"  =  \"x\"  ", true, "  Wine6c  ", "\"x\"  "},
      {"\"With=Equals\"=\"asdf\"", true, "With=Equals", "\"asdf\""},
      {"\"double\\\"quote\"=1", true, "double\"quote", "1"},
      {"\"Wine\\\\31\"=1", true, "Wine\\31", "1"},
      {"\"123/\\\"4;'5\"=1", true, "123/\"4;'5", "1"},
      {"\"NameNoEndQuote=\"x\"", false, "", ""},
      {"\"MixedQuotes=Asdffdsa\"", false, "", ""},
      {"\"Test\\", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string name, error;
    std::string_view data;
    EXPECT_EQ(read::ParseValueName(c.text, &name, &data, &error), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(data, c.data) << c.text;
  }
}

TEST(RegistryTextReaderTest, ReadsEachDataForm) {
  // Strings: the closing quote, then blanks and at most a ';' comment.
  const std::pair<const char*, const char*> strings[] = {
      {"\"Value 2\";comment", "Value 2"}, {"\"Value1\"  ;comment", "Value1"},
      {"\"Value2\"\t\t;c", "Value2"},     {"\"Value#c\"", "Value#c"},
      {"\"Value ;c\"", "Value ;c"},       {"\"Trailing\"    ", "Trailing"},
      {"\"\"", ""},                       {"\"a\\\"b\"", "a\"b"},
  };
  for (const auto& [data, text] : strings) {
    std::string got;
    EXPECT_TRUE(read::ParseStringData(data, &got)) << data;
    EXPECT_EQ(got, text) << data;
  }
  for (const char* bad : {"\"Value 1\"#comment", "\"Value4\"\t\t#c", "\"foo\"bar\"", "\"foo\"\"bar\"",
                          "#\"Value\"", "\"unterminated", "\\\"Value\\\""}) {
    std::string got;
    EXPECT_FALSE(read::ParseStringData(bad, &got)) << bad;
  }

  // Dwords: 1 to 8 hex digits, blanks before and after, ';' comments.
  const std::pair<const char*, DWord> dwords[] = {
      {"dword:00000017", 0x17}, {"dword:1", 1},         {"dword:  00000008", 8},
      {"dword:\t8\t", 8},       {"dword:1234;5678", 0x1234}, {"dword:1234 ;5678", 0x1234},
      {"DWORD:ffffffff", 0xffffffff},
  };
  for (const auto& [data, value] : dwords) {
    DWord got = 0;
    EXPECT_TRUE(read::ParseDwordData(data, &got)) << data;
    EXPECT_EQ(got, value) << data;
  }
  for (const char* bad : {"dword:", "dword:hello", "dword:123456789", "dword:012345678",
                          "dword:12345678abc", "dword:12345678 abc", "dword:0x123", "dword:123 456",
                          "dword:1234#5678", "dword:1234 #5678", "dword:00000003#c"}) {
    DWord got = 0;
    EXPECT_FALSE(read::ParseDwordData(bad, &got)) << bad;
  }

  // Deletions.
  EXPECT_TRUE(read::ParseDeleteData("-"));
  EXPECT_TRUE(read::ParseDeleteData("- ;gone"));
  EXPECT_FALSE(read::ParseDeleteData("-1"));
  EXPECT_FALSE(read::ParseDeleteData("\"-\""));

  // Hex prefixes.
  struct Prefix {
    const char* data;
    bool ok;
    DWord type;
    const char* list;
  };
  const Prefix prefixes[] = {
      {"hex:aa,bb", true, 3, "aa,bb"},           {"hex(7):4c", true, 7, "4c"},
      {"HEX(80000009):00", true, 0x80000009u, "00"}, {"hex(b):", true, 11, ""},
      {"hex(123456789):00", false, 0, ""},       {"hex(zz):00", false, 0, ""},
      {"hex(7)00", false, 0, ""},                 {"hexa:00", false, 0, ""},
  };
  for (const auto& p : prefixes) {
    DWord type = 0;
    std::string_view list;
    EXPECT_EQ(read::ParseHexPrefix(p.data, &type, &list), p.ok) << p.data;
    if (!p.ok) continue;
    EXPECT_EQ(type, p.type) << p.data;
    EXPECT_EQ(list, p.list) << p.data;
  }
}

TEST(RegistryTextReaderTest, ReadsHexListsAcrossLines) {
  struct Case {
    std::vector<const char*> pieces;
    read::HexLine last;
    std::string bytes;
  };
  using read::HexLine;
  const Case cases[] = {
      {{""}, HexLine::kDone, ""},
      {{"aa,bb,cc,11"}, HexLine::kDone, "\xaa\xbb\xcc\x11"},
      {{"1, 2 ,3"}, HexLine::kDone, "\x01\x02\x03"},
      {{"63,61,74,;comment"}, HexLine::kDone, "cat"},
      {{"63,61,\\", "74"}, HexLine::kDone, "cat"},
      {{"63,61,\\;comment", "74"}, HexLine::kDone, "cat"},
      {{"63,61\\", ",74"}, HexLine::kDone, "cat"},  // a comma may also start the next line
      {{"63,61,\\", "74,\\"}, HexLine::kMore, "cat"},
      {{"63,61\\", "74"}, HexLine::kBad, "ca"},      // no comma between the bytes
      {{"63,\\#comment"}, HexLine::kBad, ""},
      {{"63,,61"}, HexLine::kBad, ""},
      {{"631"}, HexLine::kBad, ""},
      {{"zz"}, HexLine::kBad, ""},
  };
  for (const auto& c : cases) {
    read::HexReader reader;
    HexLine state = HexLine::kMore;
    for (const char* piece : c.pieces) {
      ASSERT_EQ(state, HexLine::kMore) << c.pieces[0];
      state = reader.Feed(piece);
    }
    EXPECT_EQ(state, c.last) << c.pieces[0];
    if (c.last != HexLine::kBad) {
      EXPECT_EQ(reader.bytes(), c.bytes) << c.pieces[0];
    }
  }
}

// Whole texts: every comment and continuation form keeps the values regedit keeps.
TEST(RegistryTextReaderTest, KeepsEveryValueAroundCommentsAndContinuations) {
  const std::string multi = Utf8ToUtf16LeBytes("Line concatenation") + std::string(4, '\0');
  // REGEDIT4 keeps hex(2) and hex(7) bytes in the ANSI code page: they arrive as UTF-16.
  struct Case {
    const char* what;
    std::string body;  // after the header and the key line
    std::vector<std::pair<std::string, std::string>> values;  // name, data in file order
    std::size_t errors;
  };
  const std::vector<Case> cases = {
      {"comment lines, '#' and ';'",
       "\"Wine1\"=dword:00000782\n\n#comment\n@=\"Test\"\n;comment\n\n\"Wine4\"=dword:12345678\n",
       {{"Wine1", Dword(0x782)}, {"", Sz("Test")}, {"Wine4", Dword(0x12345678)}}, 0},
      {"a comment line ending in a backslash continues nothing",
       "#comment\\\n\"Wine1\"=\"Line 1\"\n;comment\\\n\"Wine2\"=\"Line 2\"\n",
       {{"Wine1", Sz("Line 1")}, {"Wine2", Sz("Line 2")}}, 0},
      {"';' after a value, '#' after a value drops only that value",
       "\"Wine3\"=\"Value 1\"#comment\n\"Wine4\"=\"Value 2\";comment\n"
       "\"Wine5\"=dword:01020304 #comment\n\"Wine6\"=dword:02040608 ;comment\n",
       {{"Wine4", Sz("Value 2")}, {"Wine6", Dword(0x02040608)}}, 2},
      {"commented-out values",
       "#\"C1\"=\"1\"\n;\"C2\"=\"2\"\n    #\"C3\"=\"3\"\n\"Wine12\"=\"Value 7\";\"C6\"=\"6\"\n",
       {{"Wine12", Sz("Value 7")}}, 0},
      {"a ';' line and blank lines inside hex data",
       "\"Wine9\"=hex(7):4c,69,6e,65,20,\\\n  ;comment\n\n"
       "  63,6f,6e,63,61,74,65,6e,61,74,69,6f,6e,00,00\n\"Wine10\"=\"Another\"\n",
       {{"Wine9", multi}, {"Wine10", Sz("Another")}}, 0},
      {"comments after the continuation backslash",
       "\"Multi-Line3\"=hex(7):4c,69,6e,\\;comment\n  65,20,\\;comment\n  63,6f,6e,\\;comment\n"
       "  63,61,74,\\;comment\n  65,6e,61,74,69,6f,6e,00,00\n",
       {{"Multi-Line3", multi}}, 0},
      {"a ';' comment after a comma ends the data",
       "\"Multi-Line2\"=hex(7):4c,69,6e,65,20,\\\n  63,6f,6e,\\;comment\n  63,61,74,;comment\n"
       "  65,6e,61,74,69,6f,6e,00,00\n\"after\"=\"kept\"\n",
       {{"Multi-Line2", Utf8ToUtf16LeBytes("Line concat")}, {"after", Sz("kept")}}, 1},
      {"a '#' line inside hex data drops that value only",
       "\"Wine7\"=hex(7):4c,69,6e,65,20,\\\n  #comment\n  63,6f,6e\n\"Wine8\"=\"A valid line\"\n",
       {{"Wine8", Sz("A valid line")}}, 2},
      {"a backslash before a new value keeps the new value",
       "\"Wine9a\"=hex(2):4c,69,6e,65,00\n\"Wine9b\"=\"Value 1\"\n\"Wine9c\"=hex(2):4c,69,6e,65\\\n"
       "\"Wine9d\"=\"Value 2\"\n\"Wine9e\"=hex(2):4c,69,6e,65,\\\n\"Wine9f\"=\"Value 3\"\n"
       "\"Wine9g\"=\"Value 4\"\n",
       {{"Wine9a", Sz("Line")}, {"Wine9b", Sz("Value 1")}, {"Wine9d", Sz("Value 2")},
        {"Wine9f", Sz("Value 3")}, {"Wine9g", Sz("Value 4")}},
       2},
      {"a backslash before a new key",
       "\"cut\"=hex:01,\\\n[HKEY_CURRENT_USER\\K2]\n\"next\"=dword:1\n", {{"next", Dword(1)}}, 1},
      {"blank lines and whitespace everywhere",
       "\n\n  \"Wine5a\"=\"Leading spaces\"\n\t\t\"Wine5b\"\t\t=\"Leading tabs\"\n"
       "    \"Wine5d\"    \t    =    \t    \"More whitespace\"\n\n\n\"Line4\"=\"Value4\"\n\n",
       {{"Wine5a", Sz("Leading spaces")}, {"Wine5b", Sz("Leading tabs")},
        {"Wine5d", Sz("More whitespace")}, {"Line4", Sz("Value4")}},
       0},
      {"no line break after the last value", "\"Wine5\"=\"No newline\"",
       {{"Wine5", Sz("No newline")}}, 0},
      {"hex data cut at the end of the file", "\"ok\"=dword:2\n\"cut\"=hex:01,02,\\\n",
       {{"ok", Dword(2)}}, 1},
  };
  for (const auto& c : cases) {
    Document doc;
    std::vector<ParseError> errors;
    Parse("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\regedit_test]\n" + c.body, &doc, &errors);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& s : doc.sections)
      for (const auto& e : s.entries) got.emplace_back(e.name, e.data);
    EXPECT_EQ(got, c.values) << c.what;
    EXPECT_EQ(errors.size(), c.errors) << c.what << (errors.empty() ? "" : ": " + errors[0].message);
  }
  // The version 5 format keeps hex(7) bytes as they are.
  Document doc;
  ASSERT_TRUE(Parse("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n"
                    "\"m\"=hex(7):4c,00,69,00,6e,00,65,00,20,00,63,00,6f,00,6e,00,63,00,61,00,74,00,\\\r\n"
                    "  65,00,6e,00,61,00,74,00,69,00,6f,00,6e,00,00,00,00,00\r\n",
                    &doc));
  EXPECT_EQ(doc.sections[0].entries[0].data, multi);
}

TEST(RegistryTextReaderTest, TellsAClosedFileFromOneCutShort) {
  struct Case {
    const char* text;
    bool closed;
  };
  const Case cases[] = {
      {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n\"a\"=\"b\"\n\n", true},
      {"Windows Registry Editor Version 5.00\r\n\r\n", true},
      {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n\"a\"=\"b\"\n", false},
      {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n\"a\"=\"b", false},
      {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n", false},
      {"Windows Registry Editor Version 5.00\n", false},
  };
  for (const auto& c : cases) {
    Document doc;
    Parse(c.text, &doc);
    EXPECT_EQ(doc.closed, c.closed) << c.text;
  }
}

TEST(RegistryTextReaderTest, DecodesStrictlyAndNamesTheBadLine) {
  struct Case {
    std::string bytes;
    bool ok;
    std::size_t line;
  };
  const Case cases[] = {
      {"a\nb\n", true, 0},
      {"\xEF\xBB\xBF" "a\n", true, 0},
      {"a\nb\xE9\n", false, 2},
      {"a\n\nc\xC3", false, 3},
      {EncodeUtf16LeWithBom("a\nb"), true, 0},
      {EncodeUtf16LeWithBom("a\nb") + std::string("\x00\xD8", 2), false, 2},  // lone surrogate
      {EncodeUtf16LeWithBom("a\n") + "x", false, 2},                          // odd length
  };
  for (const auto& c : cases) {
    std::string text;
    std::size_t line = 0;
    EXPECT_EQ(DecodeStrict(c.bytes, &text, &line), c.ok) << c.bytes;
    if (!c.ok) {
      EXPECT_EQ(line, c.line) << c.bytes;
    }
  }
}

}  // namespace
}  // namespace qb::platform::regfile
