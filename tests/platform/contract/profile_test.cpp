/*
 * Checks how private profile (INI) files are read, listed, written and locked, down to single
 * bytes. A typical test lays raw bytes down with Put, calls Read or Write, and compares the
 * returned text and count, or the whole file through Bytes. Name lists hold a NUL after each name,
 * so their expected strings carry an explicit length; a plain literal would end at the first NUL.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_fixture.h"
#include "profile_test_util.h"

namespace qb::platform {
namespace {

TEST_F(ProfileTest, ReadsValuesAsWindowsDoes) {
  // The blanks around a value go first, then one pair of matching quotes: the quoted "  spaced  "
  // keeps its inner blanks, while "abc without its closing quote keeps the opening one. Section
  // and key names are trimmed too, on both sides of the comparison, so "[ other ]" answers to
  // "Other".
  Put("top=outside\r\n"
      "[General]\r\n"
      "Name = Ann Smith  \r\n"
      "Quoted=\"  spaced  \"\r\n"
      "Single='x'\r\n"
      "Unbalanced=\"abc\r\n"
      "Inner=a \"b\" c\r\n"
      "Twice=first\r\n"
      "twice=second\r\n"
      "; Comment=no\r\n"
      "NoEquals\r\n"
      "Empty=\r\n"
      "\tTabbed\t=\tv\t\r\n"
      "[ other ]\r\n"
      "k=o1\r\n"
      "[GENERAL]\r\n"
      "Late=never\r\n"
      "Name=shadowed\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"General", "Name", "Ann Smith"},
      {"general", "NAME", "Ann Smith"},
      {" General ", " name ", "Ann Smith"},
      {"General", "Quoted", "  spaced  "},
      {"General", "Single", "x"},
      {"General", "Unbalanced", "\"abc"},
      {"General", "Inner", "a \"b\" c"},
      {"General", "Twice", "first"},
      {"General", "NoEquals", "dflt"},
      {"General", "Empty", ""},
      {"General", "Tabbed", "v"},
      {"Other", "k", "o1"},
      // Only the first of two same-named sections is searched.
      {"General", "Late", "dflt"},
      {"Missing", "Name", "dflt"},
      // No "=value" line in the section: the empty key gives the default.
      {"General", "", "dflt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Read(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;
}

// A line that starts with ";" is a comment, whatever follows.
TEST_F(ProfileTest, CommentLinesAreNoKeys) {
  Put("[General]\r\n; Comment=no\r\n;Tight=no\r\nKey=yes\r\n");
  EXPECT_EQ(Read("General", "; Comment", "dflt"), "dflt");
  EXPECT_EQ(Read("General", ";Tight", "dflt"), "dflt");
  // Four units: the three letters and the NUL that ends the name. The further NUL that ends the
  // list is not counted.
  EXPECT_EQ(Read("General", std::nullopt), std::string("Key\0", 4));
}

// No file is put down here, so each answer is the default itself. A missing default reads as an
// empty one.
TEST_F(ProfileTest, DefaultLosesTrailingSpacesAndMissingFileGivesDefault) {
  EXPECT_EQ(Read("A", "k", "value   "), "value");
  EXPECT_EQ(Read("A", "k", "  lead"), "  lead");
  EXPECT_EQ(Read("A", "k", std::nullopt), "");
}

TEST_F(ProfileTest, CutsValuesToTheBuffer) {
  std::string longValue(3000, 'x');
  Put("[S]\r\nk=" + longValue + "\r\n");
  DWord n = 0;
  // One place of the buffer belongs to the terminator, so 2048 leaves 2047 characters and a buffer
  // of 1 leaves none. The count leaves the terminator out.
  EXPECT_EQ(Read("S", "k", std::nullopt, 2048, &n), std::string(2047, 'x'));
  EXPECT_EQ(n, 2047u);
  EXPECT_EQ(Read("S", "k", std::nullopt, 1, &n), "");
  EXPECT_EQ(n, 0u);
  // Code units count: U+1F600 takes two, so it does not fit in the last place.
  Put("\xEF\xBB\xBF[S]\r\nk=ab\xF0\x9F\x98\x80z\r\n");
  // A buffer of 4 leaves three units: a, b and one spare. Half a surrogate pair is not stored, so
  // the count stays at 2.
  EXPECT_EQ(Read("S", "k", std::nullopt, 4, &n), "ab");
  EXPECT_EQ(n, 2u);
  // Four units now hold a, b and the whole pair; only the z is lost.
  EXPECT_EQ(Read("S", "k", std::nullopt, 5, &n), "ab\xF0\x9F\x98\x80");
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(Read("S", "missing", "abcdef", 4, &n), "abc");
  EXPECT_EQ(n, 3u);
}

TEST_F(ProfileTest, ListsSectionAndKeyNames) {
  // The section list shows both "One" and "one" as spelled, but a key list comes from the first
  // match alone, so z is missing below. The comment line and the b without "=" are no keys.
  Put("[One]\r\na=1\r\n;c=2\r\nb\r\n B =3\r\n[Two]\r\n[one]\r\nz=9\r\n");
  DWord n = 0;
  EXPECT_EQ(Read(std::nullopt, std::nullopt, std::nullopt, 2048, &n),
            std::string("One\0Two\0one\0", 12));
  EXPECT_EQ(n, 12u);
  EXPECT_EQ(Read("ONE", std::nullopt, std::nullopt, 2048, &n), std::string("a\0B\0", 4));
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(Read("Two", std::nullopt, std::nullopt, 2048, &n), "");
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(Read("None", std::nullopt), "");
  // Too small: the last name is cut and the count is the buffer size minus two.
  EXPECT_EQ(Read(std::nullopt, std::nullopt, std::nullopt, 7, &n), std::string("One\0T", 5));
  EXPECT_EQ(n, 5u);
}

// The name lists at and around their exact size, as Windows answers them
// (the list "section1\0section2\0section3\0" and its final NUL take 28 units).
TEST_F(ProfileTest, NameListsAtTheirExactSize) {
  Put("[section1]\r\n[section2]\r\n[section3]\r\nname1=a\r\nname2=b\r\nname4=c\r\n");
  // A list is whole only with a unit to spare. The three section names take 3 x 9 = 27 units with
  // their NULs: a buffer of 29 gives all 27, but 28 already gives the cut answer, 28 - 2 = 26,
  // without the last name's NUL.
  const struct {
    ProfileArg section;
    DWord buffer;
    DWord count;
    std::string names;
  } cases[] = {
      {std::nullopt, 29, 27, std::string("section1\0section2\0section3\0", 27)},
      {std::nullopt, 28, 26, std::string("section1\0section2\0section3", 26)},
      {std::nullopt, 27, 25, std::string("section1\0section2\0section", 25)},
      {std::nullopt, 16, 14, std::string("section1\0secti", 14)},
      {"section3", 20, 18, std::string("name1\0name2\0name4\0", 18)},
      {"section3", 19, 17, std::string("name1\0name2\0name4", 17)},
      {"section3", 16, 14, std::string("name1\0name2\0na", 14)},
      {std::nullopt, 2, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section.value_or("(sections)")) + " in " + std::to_string(c.buffer));
    DWord n = 99;
    EXPECT_EQ(Read(c.section, std::nullopt, std::nullopt, c.buffer, &n), c.names);
    EXPECT_EQ(n, c.count);
  }
}

// The same key stands above the first section and under "[]" with different values, so the answer
// tells which line was found. Of the last two sections only [s] has a line with an empty key.
constexpr const char* kEmptyNames =
    "\r\nkey=val_no_section\r\n[]\r\nkey=val_e_section\r\n[s]\r\n=val_no_key\r\nk=v\r\n[t]\r\n";

// The lines above the first section belong to no section, not to "[]".
TEST_F(ProfileTest, TheEmptySectionNameFindsTheBracketPair) {
  Put(kEmptyNames);
  EXPECT_EQ(Read("", "key", "dflt"), "val_e_section");
}

TEST_F(ProfileTest, EmptyNamesAsWindowsReadsThem) {
  Put(kEmptyNames);
  EXPECT_EQ(Read("s", "", "dflt"), "val_no_key");
  EXPECT_EQ(Read("t", "", "dflt"), "dflt");
  // The empty key is no name of the list (it would end the list).
  EXPECT_EQ(Read("s", std::nullopt), std::string("k\0", 2));
  // "[]" is left out of the list as well, for the same reason as the empty key.
  EXPECT_EQ(Read(std::nullopt, std::nullopt), std::string("s\0t\0", 4));
  // Writing a key next to it keeps it.
  ASSERT_TRUE(Write("s", "k2", "v2"));
  EXPECT_EQ(Read("s", "", "dflt"), "val_no_key");
}

TEST_F(ProfileTest, WritesNewSectionsAtTheEndAndKeysAtTheEndOfTheirSection) {
  Put("; head\r\n[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
  ASSERT_TRUE(Write("a", "New", "v"));
  ASSERT_TRUE(Write("C", "k", "  padded"));
  ASSERT_TRUE(Write("b", "Y", "3"));
  ASSERT_TRUE(Write("D", "k", "\"q\""));
  // Names match whatever their case and the old spelling stays: writing "Y" changes the line "y=2"
  // to "y=3". Leading blanks of a value are dropped, but quotes go into the file as given and come
  // off only on reading.
  EXPECT_EQ(Bytes(), "; head\r\n[A]\r\nx=1\r\nNew=v\r\n[B]\r\ny=3\r\n[C]\r\nk=padded\r\n[D]\r\nk=\"q\"\r\n");
  EXPECT_EQ(Read("D", "k"), "q");
}

// Windows changes only the lines it writes: blank lines and comments stay.
TEST_F(ProfileTest, WritingKeepsTheOtherLinesAsTheyStand) {
  Put("; head\r\n\r\n[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\ny=2\r\n");
  ASSERT_TRUE(Write("A", "x", "2"));
  ASSERT_TRUE(Write("B", "z", "3"));
  EXPECT_EQ(Bytes(), "; head\r\n\r\n[A]\r\nx=2\r\n\r\n; about B\r\n[B]\r\ny=2\r\nz=3\r\n");
}

TEST_F(ProfileTest, CreatesTheFileOnlyInAnExistingFolder) {
  // A missing parent folder makes the write fail; it is not created on the way.
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", test::TestPath("C:\\NoSuchFolder\\x.ini")));
  EXPECT_FALSE(std::filesystem::exists(test::FsPath(test::TestPath("C:\\NoSuchFolder"))));
  std::filesystem::create_directories(test::FsPath(test::TestPath("C:\\Data")));
  ASSERT_TRUE(Write("S", "k", "v"));
  EXPECT_EQ(Bytes(), "[S]\r\nk=v\r\n");
  // Deleting from a missing file succeeds and creates nothing.
  EXPECT_TRUE(WritePrivateProfileString("S", std::nullopt, std::nullopt, test::TestPath("C:\\Data\\none.ini")));
  EXPECT_FALSE(std::filesystem::exists(test::FsPath(test::TestPath("C:\\Data\\none.ini"))));
}

TEST_F(ProfileTest, DeletesKeysAndSections) {
  Put("[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n[a]\r\nw=4\r\n[C]\r\nc=5\r\n");
  ASSERT_TRUE(Write("A", "Y", std::nullopt));
  // Deleting a key that is not there counts as success.
  ASSERT_TRUE(Write("A", "missing", std::nullopt));
  EXPECT_EQ(Read("A", "y", "gone"), "gone");
  // A null key deletes the section. Unlike a read, which stops at the first match, this removes
  // both [A] and [a], with the blank line inside.
  ASSERT_TRUE(Write("a", std::nullopt, std::nullopt));
  EXPECT_EQ(Bytes(), "[B]\r\nz=3\r\n[C]\r\nc=5\r\n");
  EXPECT_TRUE(Write(std::nullopt, std::nullopt, std::nullopt));  // flush
  EXPECT_FALSE(Write(std::nullopt, "k", "v"));
}

// Each refused text would read back as something else: a line break starts a new line, "=" ends
// the key early, and a leading "[" makes a section header. The last check shows that no refused
// call touched the file.
TEST_F(ProfileTest, RefusesTextThatWouldBreakTheFile) {
  Put("[S]\r\nk=v\r\n");
  EXPECT_FALSE(Write("S", "k", "line1\r\n[Evil]\r\nx=1"));
  EXPECT_FALSE(Write("S", "a=b", "v"));
  EXPECT_FALSE(Write("S", "[x]", "v"));
  EXPECT_FALSE(Write("S\nT", "k", "v"));
  EXPECT_FALSE(Write("", "k", "v"));
  EXPECT_EQ(Bytes(), "[S]\r\nk=v\r\n");
}

TEST_F(ProfileTest, AnsiFilesAreReadAndWrittenInTheAnsiCodePage) {
  Put("[S]\r\nk=caf\xE9\n");  // LF only, Windows-1252
  EXPECT_EQ(Read("S", "k"), "caf\xC3\xA9");
  ASSERT_TRUE(Write("S", "e", "\xE2\x82\xAC"));
  // The euro sign is the single byte 0x80 in Windows-1252. Writing also turned the LF line ends
  // into CR LF.
  EXPECT_EQ(Bytes(), "[S]\r\nk=caf\xE9\r\ne=\x80\r\n");
}

TEST_F(ProfileTest, FileLockIsReentrantWithTheProfileFunctions) {
  std::filesystem::create_directories(test::FsPath(test::TestPath("C:\\Data")));
  // Both names mean one file on Windows. The second lock, the write and the read all run while the
  // first lock is held on the same thread, so none of them may wait for it.
  ProfileFileLock outer(ini_);
  ProfileFileLock inner(test::TestPath("c:\\DATA\\TEST.INI"));
  EXPECT_TRUE(Write("S", "k", "v"));
  EXPECT_EQ(Read("S", "k"), "v");
}

}  // namespace
}  // namespace qb::platform
