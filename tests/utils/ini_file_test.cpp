#include "utils/ini_file.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"

namespace qb::utils {
namespace {

using Items = std::vector<std::string>;

// Bytes of a literal that holds NULs.
template <std::size_t N>
std::string Raw(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

// The INI file of the tests, on the test's own C:\.
std::string Ini() { return test::TestPath("C:\\Data\\Suite.ini"); }

class IniFileTest : public test::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    std::filesystem::create_directories(test::FsPath(test::TestPath("C:\\Data")));
  }
  void Put(const std::string& bytes) { test::WriteFile(test::FsPath(Ini()), bytes); }
  std::string Bytes() { return test::ReadFile(test::FsPath(Ini())); }
  void MakeReadOnly() {
    namespace fs = std::filesystem;
    fs::permissions(test::FsPath(Ini()), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
};

TEST_F(IniFileTest, ReadsIntegersAsThePlatformDoes) {
  struct Case {
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {"42", 42},       {" 12", 12},      {"-5", -5},        {"+7", 7},
      {"0x1F", 31},     {"0X10", 16},     {"$ff", 255},      {"0xFFFFFFFF", -1},
      {"12abc", -99},   {"0x", -99},      {"", -99},         {"2147483648", -99},
      {"1.5", -99},     {"\"13\"", 13},   {"0x1G", -99},
  };
  std::string text;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    text += "k" + std::to_string(i) + "=" + cases[i].text + "\r\n";
  Put("[N]\r\n" + text);
  TIniFileEx ini(Ini());
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ini.ReadIntegerEx("n", "K" + std::to_string(i), -99), cases[i].expected)
        << cases[i].text;
  EXPECT_EQ(ini.ReadIntegerEx("N", "missing", -99), -99);
}

TEST_F(IniFileTest, ReadsBooleansAsNumbers) {
  Put("[B]\r\nzero=0\r\ntwo=2\r\nminus=-1\r\nword=true\r\nhex=0x0\r\nempty=\r\n");
  TIniFileEx ini(Ini());
  EXPECT_FALSE(ini.ReadBoolEx("B", "zero", true));
  EXPECT_TRUE(ini.ReadBoolEx("B", "two", false));
  EXPECT_TRUE(ini.ReadBoolEx("B", "minus", false));
  EXPECT_TRUE(ini.ReadBoolEx("B", "word", true));  // not a number: the default
  EXPECT_FALSE(ini.ReadBoolEx("B", "word", false));
  EXPECT_FALSE(ini.ReadBoolEx("B", "hex", true));
  EXPECT_TRUE(ini.ReadBoolEx("B", "empty", true));
  EXPECT_TRUE(ini.ReadBoolEx("B", "missing", true));
}

TEST_F(IniFileTest, StringsFollowTheProfileRules) {
  std::string longValue(2100, 'v');
  Put("[Main]\r\n  Path  =  \"C:\\Some Where\\\"  \r\nLong=" + longValue + "\r\n");
  TIniFileEx ini(Ini());
  EXPECT_EQ(ini.ReadStringEx("MAIN", "path", "d"), "C:\\Some Where\\");
  EXPECT_EQ(ini.ReadStringEx("Main", "Long", ""), std::string(2047, 'v'));
  EXPECT_EQ(ini.ReadStringEx("Main", "none", "fallback"), "fallback");

  ini.WriteStringEx("main", "PATH", "D:\\x");
  ini.WriteIntegerEx("Main", "Count", -12);
  ini.WriteBoolEx("New", "On", true);
  ini.WriteBoolEx("New", "Off", false);
  EXPECT_EQ(Bytes(), "[Main]\r\nPath=D:\\x\r\nLong=" + longValue +
                         "\r\nCount=-12\r\n[New]\r\nOn=1\r\nOff=0\r\n");
}

TEST_F(IniFileTest, SectionsAndTheirValues) {
  Put("[First]\r\na=1\r\nb= 2 \r\n[Empty]\r\n[Second]\r\nc=3\r\n");
  TIniFileEx ini(Ini());
  TStringList list{"stale"};
  ini.ReadSectionsEx(list);
  EXPECT_EQ(list.Strings(), (Items{"First", "Empty", "Second"}));
  EXPECT_TRUE(ini.SectionExists("first"));
  EXPECT_FALSE(ini.SectionExists("Empty"));  // a header without keys counts as absent
  EXPECT_FALSE(ini.SectionExists("Nowhere"));
  EXPECT_TRUE(ini.ValueExists("First", "B"));

  ini.ReadSectionValuesEx("First", list);
  EXPECT_EQ(list.Strings(), (Items{"a=1", "b=2"}));
  TStringList untouched{"keep"};
  ini.ReadSectionValuesEx("  ", untouched);
  EXPECT_EQ(untouched.Strings(), (Items{"keep"}));
}

TEST_F(IniFileTest, EraseSectionExOnlyErasesSectionsWithKeys) {
  Put("[Empty]\r\n[Full]\r\nk=v\r\n[Last]\r\nz=1\r\n");
  TIniFileEx ini(Ini());
  ini.EraseSectionEx("Empty");
  ini.EraseSectionEx("full");
  EXPECT_EQ(Bytes(), "[Empty]\r\n[Last]\r\nz=1\r\n");
}

TEST_F(IniFileTest, WriteFailuresRaiseAndDeleteKeyDoesNot) {
  Put("[S]\r\nk=v\r\n");
  MakeReadOnly();
  TIniFileEx ini(Ini());
  try {
    ini.WriteStringEx("S", "k", "w");
    FAIL() << "no error raised";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + Ini());
  }
  EXPECT_THROW(ini.WriteIntegerEx("S", "n", 1), EIniFileException);
  EXPECT_THROW(ini.EraseSectionEx("S"), EIniFileException);
  EXPECT_NO_THROW(ini.DeleteKeyEx("S", "k"));
  EXPECT_EQ(ini.ReadStringEx("S", "k", ""), "v");
  // The lock was released on the way out: another thread can use the object.
  std::thread other([&] { EXPECT_EQ(ini.ReadStringEx("S", "k", ""), "v"); });
  other.join();
}

TEST_F(IniFileTest, WriteSectionValuesExRewritesTheSectionAtTheEnd) {
  Put("[Keep]\r\nx=1\r\n[S]\r\nold=1\r\n[Tail]\r\ny=2\r\n");
  TIniFileEx ini(Ini());
  TStringList values{"a=1", "no equals", " =blank name", "A=2", "b=x=y"};
  ini.WriteSectionValuesEx("S", values);
  EXPECT_EQ(Bytes(), "[Keep]\r\nx=1\r\n[Tail]\r\ny=2\r\n[S]\r\na=2\r\nb=x=y\r\n");
}

TEST_F(IniFileTest, WriteSectionValuesFastAppendsTheLinesUnchanged) {
  Put("[Keep]\r\nx=1\r\n[Map]\r\nold=1\r\n");
  TIniFileEx ini(Ini());
  TStringList lines{"k=v", "k=again", "; note", "loose line"};
  ini.WriteSectionValuesFast("Map", lines);
  EXPECT_EQ(Bytes(), "[Keep]\r\nx=1\r\n[Map]\r\nk=v\r\nk=again\r\n; note\r\nloose line\r\n");

  TIniFileEx missing(test::TestPath("C:\\Data\\Missing.ini"));
  EXPECT_THROW(missing.WriteSectionValuesFast("Map", lines), EFOpenError);
  TStringList none;
  EXPECT_THROW(missing.ReadSectionValuesFast("Map", none), EFOpenError);
}

TEST_F(IniFileTest, ReadSectionValuesFastReadsRawLinesUpToTheNextHeader) {
  Put(" [Drawers]\r\nwrong=1\r\n[drawers]\r\n  a=1 \r\n\r\n; c\r\na=2\r\n[x\r\n  [Next]  \r\nb=3\r\n");
  TIniFileEx ini(Ini());
  TStringList list{"kept"};
  ini.ReadSectionValuesFast("Drawers", list);
  EXPECT_EQ(list.Strings(), (Items{"kept", "a=1", "; c", "a=2", "[x"}));
  TStringList none;
  ini.ReadSectionValuesFast("Next", none);  // its header line has blanks around it
  EXPECT_TRUE(none.Empty());
}

TEST_F(IniFileTest, AddEmptyLineBeforeSections) {
  struct Case {
    std::string before;
    std::string after;
  } cases[] = {
      {"[Only]\r\na=1\r\n", "[Only]\r\na=1\r\n"},
      {"[A]\r\n[B]\r\nb=1\r\n", "[A]\r\n[B]\r\nb=1\r\n"},  // header on the second line
      {"[A]\r\na=1\r\n[B]\r\nb=1\r\n[C]\r\nc=1\r\n",
       "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n\r\n[C]\r\nc=1\r\n"},
      {"[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n", "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n"},
      {"[A]\r\na=1\r\n[b]\r\nb=1\r\n", "[A]\r\na=1\r\n\r\n[b]\r\nb=1\r\n"},
  };
  for (const auto& c : cases) {
    Put(c.before);
    TIniFileEx ini(Ini());
    ini.AddEmptyLineBeforeSections();
    EXPECT_EQ(Bytes(), c.after) << c.before;
  }
  // A missing file: nothing happens and nothing is raised.
  TIniFileEx missing(test::TestPath("C:\\Data\\Missing.ini"));
  EXPECT_NO_THROW(missing.AddEmptyLineBeforeSections());
}

TEST_F(IniFileTest, WholeFileWritesKeepAUnicodeFileUnicode) {
  Put(Raw("\xFF\xFE[\0A\0]\0\r\0\n\0a\0=\0\xAC\x20\r\0\n\0[\0B\0]\0\r\0\n\0"));
  TIniFileEx ini(Ini());
  ini.AddEmptyLineBeforeSections();
  EXPECT_EQ(Bytes(),
            Raw("\xFF\xFE[\0A\0]\0\r\0\n\0a\0=\0\xAC\x20\r\0\n\0\r\0\n\0[\0B\0]\0\r\0\n\0"));
  EXPECT_EQ(ini.ReadStringEx("A", "a", ""), "\xE2\x82\xAC");
}

// Several objects on one file in several threads: the whole-file writes and
// the profile writes do not lose each other's work.
TEST_F(IniFileTest, ConcurrentWritersOnOneFileLoseNothing) {
  Put("[Start]\r\ns=1\r\n");
  constexpr int kThreads = 4, kRounds = 8;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      TIniFileEx ini(Ini());
      for (int r = 0; r < kRounds; ++r) {
        TStringList lines{"round=" + std::to_string(r), "thread=" + std::to_string(t)};
        ini.WriteSectionValuesFast("Fast" + std::to_string(t), lines);
        ini.WriteStringEx("Keys", "t" + std::to_string(t) + "r" + std::to_string(r), "x");
      }
    });
  }
  for (auto& th : threads) th.join();
  TIniFileEx ini(Ini());
  for (int t = 0; t < kThreads; ++t) {
    TStringList lines;
    ini.ReadSectionValuesFast("Fast" + std::to_string(t), lines);
    EXPECT_EQ(lines.Strings(), (Items{"round=" + std::to_string(kRounds - 1),
                                      "thread=" + std::to_string(t)}));
    for (int r = 0; r < kRounds; ++r)
      EXPECT_EQ(ini.ReadStringEx("Keys", "t" + std::to_string(t) + "r" + std::to_string(r), ""),
                "x");
  }
  EXPECT_EQ(ini.ReadStringEx("Start", "s", ""), "1");
}

}  // namespace
}  // namespace qb::utils
