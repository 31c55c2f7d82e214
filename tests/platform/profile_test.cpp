/*
 * Exercises reading and writing INI files through GetPrivateProfileString and
 * WritePrivateProfileString, comparing both the answers and the exact bytes left on disk. Most
 * tests follow one path: Put lays down raw bytes, Read and Write go through the profile functions
 * on the same file, and Bytes shows the result. Strings pass through the calls as UTF-8, while
 * buffer sizes and counts are in UTF-16 units and the file keeps its own encoding. The last tests
 * run writers in parallel and nest the file lock.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "platform/emulated/host.h"

namespace qb::platform {
namespace {

// Tests that write here without calling Put first must create C:\Data themselves, since a profile
// write makes no folder.
constexpr const char* kIni = "C:\\Data\\test.ini";

class ProfileTest : public test::HostFixture {
 protected:
  // Puts raw bytes in place without going through the profile code, so a test controls line ends,
  // byte order mark and encoding exactly.
  void Put(const std::string& bytes) { test::WriteFile(ToHostPath(kIni), bytes); }
  std::string Bytes() { return test::ReadFile(ToHostPath(kIni)); }

  // A null section asks for the list of section names and a null key for the key names of one
  // section. The buffer size includes the terminating NUL, so a value can fill at most buffer - 1
  // units. The returned count leaves that NUL out.
  std::string Read(ProfileArg section, ProfileArg key, ProfileArg def = std::nullopt,
                   DWord buffer = 2048, DWord* count = nullptr) {
    std::string out;
    DWord n = GetPrivateProfileString(section, key, def, &out, buffer, kIni);
    if (count) *count = n;
    return out;
  }
  // A null value deletes the key, a null key deletes the section, and three nulls are a flush that
  // succeeds.
  bool Write(ProfileArg section, ProfileArg key, ProfileArg value) {
    return WritePrivateProfileString(section, key, value, kIni);
  }
};

TEST_F(ProfileTest, ReadsValuesAsWindowsDoes) {
  // Blanks around names and values are dropped first, then one matching pair of quotes. So "
  // spaced  " keeps its inner spaces, 'x' gives x, and "abc with no closing quote keeps the one it
  // has. Section names are trimmed inside the brackets too, as in [ other ].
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
  // A found key with nothing after its "=" gives an empty string, not the default; a line without
  // "=" is no key at all. A line starting with ";" stays a comment even when asked for by its
  // exact text, and of two equal keys in a section the first wins.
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
      {"General", "; Comment", "dflt"},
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

TEST_F(ProfileTest, DefaultLosesTrailingSpacesAndMissingFileGivesDefault) {
  // Nothing has been put in place, so each read falls through to the default. It loses trailing
  // spaces but keeps leading ones, and a null default acts as an empty string.
  EXPECT_EQ(Read("A", "k", "value   "), "value");
  EXPECT_EQ(Read("A", "k", "  lead"), "  lead");
  EXPECT_EQ(Read("A", "k", std::nullopt), "");
}

TEST_F(ProfileTest, CutsValuesToTheBuffer) {
  std::string longValue(3000, 'x');
  Put("[S]\r\nk=" + longValue + "\r\n");
  DWord n = 0;
  EXPECT_EQ(Read("S", "k", std::nullopt, 2048, &n), std::string(2047, 'x'));
  EXPECT_EQ(n, 2047u);
  // A buffer of one unit has room for the NUL alone.
  EXPECT_EQ(Read("S", "k", std::nullopt, 1, &n), "");
  EXPECT_EQ(n, 0u);
  // Code units count: U+1F600 takes two, so it does not fit in the last place.
  Put("\xEF\xBB\xBF[S]\r\nk=ab\xF0\x9F\x98\x80z\r\n");
  // Four units leave three for text. After "ab" only one is free and the surrogate pair needs two,
  // so the count is 2 and no half character comes out. With five units the pair fits exactly and
  // only the z is lost.
  EXPECT_EQ(Read("S", "k", std::nullopt, 4, &n), "ab");
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(Read("S", "k", std::nullopt, 5, &n), "ab\xF0\x9F\x98\x80");
  EXPECT_EQ(n, 4u);
  // A default is cut by the same rule as a stored value: four units give three characters.
  EXPECT_EQ(Read("S", "missing", "abcdef", 4, &n), "abc");
  EXPECT_EQ(n, 3u);
}

TEST_F(ProfileTest, ListsSectionAndKeyNames) {
  // Section names are listed as often as they occur, each in its own spelling, so One and one both
  // appear: three names of three letters, each with a NUL, make 12 units. The key list stops at
  // the first matching section, which leaves out z, and it skips the comment and the b line that
  // has no "=".
  Put("[One]\r\na=1\r\n;c=2\r\nb\r\n B =3\r\n[Two]\r\n[one]\r\nz=9\r\n");
  DWord n = 0;
  EXPECT_EQ(Read(std::nullopt, std::nullopt, std::nullopt, 2048, &n),
            std::string("One\0Two\0one\0", 12));
  EXPECT_EQ(n, 12u);
  EXPECT_EQ(Read("ONE", std::nullopt, std::nullopt, 2048, &n), std::string("a\0B\0", 4));
  EXPECT_EQ(n, 4u);
  // A section without keys answers like a missing one: an empty list and a count of 0.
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
  // A buffer of exactly the needed size already counts as too small. The sections take 3 * 9 = 27
  // units plus the final NUL, yet 28 gives 28 - 2 = 26 and drops the last name's NUL; only 29
  // returns all 27. The keys of section3 take 3 * 6 = 18 units plus one, so 20 is the first size
  // that holds them whole.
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
    // Names the case in failure messages, as all cases share the two checks below.
    SCOPED_TRACE(std::string(c.section.value_or("(sections)")) + " in " + std::to_string(c.buffer));
    DWord n = 99;
    EXPECT_EQ(Read(c.section, std::nullopt, std::nullopt, c.buffer, &n), c.names);
    EXPECT_EQ(n, c.count);
  }
}

TEST_F(ProfileTest, EmptyNamesAndBareFileNamesAsWindowsReadsThem) {
  // Lines ahead of the first header belong to no section, not to the one with the empty name. That
  // section has to be opened by a "[]" line, so the empty name finds val_e_section and not
  // val_no_section.
  Put("\r\nkey=val_no_section\r\n[]\r\nkey=val_e_section\r\n[s]\r\n=val_no_key\r\nk=v\r\n[t]\r\n");
  EXPECT_EQ(Read("", "key", "dflt"), "val_e_section");
  EXPECT_EQ(Read("s", "", "dflt"), "val_no_key");
  EXPECT_EQ(Read("t", "", "dflt"), "dflt");
  // The empty key is no name of the list (it would end the list).
  EXPECT_EQ(Read("s", std::nullopt), std::string("k\0", 2));
  // The "[]" section is left out of this list just as the empty key is left out of the other.
  EXPECT_EQ(Read(std::nullopt, std::nullopt), std::string("s\0t\0", 4));
  // Writing a key next to it keeps it.
  ASSERT_TRUE(Write("s", "k2", "v2"));
  EXPECT_EQ(Read("s", "", "dflt"), "val_no_key");

  // A bare file name is a file of the Windows folder; a path is not.
  test::WriteFile(ToHostPath("C:\\Windows\\bare.ini"), "[w]\r\nk=windows\r\n");
  test::WriteFile(ToHostPath("C:\\bare.ini"), "[w]\r\nk=root\r\n");
  std::string out;
  GetPrivateProfileString("w", "k", "", &out, 100, "bare.ini");
  EXPECT_EQ(out, "windows");
  GetPrivateProfileString("w", "k", "", &out, 100, "C:\\bare.ini");
  EXPECT_EQ(out, "root");
  // The bare name in capitals must reach the existing bare.ini, so the new key lands in that file
  // after k.
  ASSERT_TRUE(WritePrivateProfileString("w", "n", "1", "BARE.INI"));
  EXPECT_EQ(test::ReadFile(ToHostPath("C:\\Windows\\bare.ini")), "[w]\r\nk=windows\r\nn=1\r\n");
}

TEST_F(ProfileTest, WritesNewSectionsAtTheEndAndKeysAtTheEndOfTheirSection) {
  Put("; head\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  // The new key goes after the section's last line of text and before the blank line, so the gap
  // ahead of [B] stays where it was.
  ASSERT_TRUE(Write("a", "New", "v"));
  ASSERT_TRUE(Write("C", "k", "  padded"));
  // Replacing a value leaves the key's spelling in the file alone: asking for Y turns y=2 into
  // y=3.
  ASSERT_TRUE(Write("b", "Y", "3"));
  // Quotes are stored as given and come off only when the value is read, while the leading blanks
  // of "  padded" are already gone in the file.
  ASSERT_TRUE(Write("D", "k", "\"q\""));
  EXPECT_EQ(Bytes(),
            "; head\r\n[A]\r\nx=1\r\nNew=v\r\n\r\n[B]\r\ny=3\r\n[C]\r\nk=padded\r\n[D]\r\nk=\"q\"\r\n");
  EXPECT_EQ(Read("D", "k"), "q");
}

TEST_F(ProfileTest, CreatesTheFileOnlyInAnExistingFolder) {
  // A failed write must not leave the missing folder behind.
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", "C:\\NoSuchFolder\\x.ini"));
  EXPECT_FALSE(std::filesystem::exists(ToHostPath("C:\\NoSuchFolder")));
  std::filesystem::create_directories(ToHostPath("C:\\Data"));
  ASSERT_TRUE(Write("S", "k", "v"));
  EXPECT_EQ(Bytes(), "[S]\r\nk=v\r\n");
  // Deleting from a missing file succeeds and creates nothing.
  EXPECT_TRUE(WritePrivateProfileString("S", std::nullopt, std::nullopt, "C:\\Data\\none.ini"));
  EXPECT_FALSE(std::filesystem::exists(ToHostPath("C:\\Data\\none.ini")));
}

TEST_F(ProfileTest, DeletesKeysAndSections) {
  Put("[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n[a]\r\nw=4\r\n[C]\r\nc=5\r\n");
  ASSERT_TRUE(Write("A", "Y", std::nullopt));
  // Deleting a key that is not there counts as success.
  ASSERT_TRUE(Write("A", "missing", std::nullopt));
  EXPECT_EQ(Read("A", "y", "gone"), "gone");
  // Deletion takes out every section of that name, here [A] and the later [a], although reading
  // looks only at the first. The blank line after [A] goes with it.
  ASSERT_TRUE(Write("a", std::nullopt, std::nullopt));
  EXPECT_EQ(Bytes(), "[B]\r\nz=3\r\n[C]\r\nc=5\r\n");
  EXPECT_TRUE(Write(std::nullopt, std::nullopt, std::nullopt));  // flush
  // A null section is accepted only for the flush; with a key and a value there is no place to
  // write them.
  EXPECT_FALSE(Write(std::nullopt, "k", "v"));
}

TEST_F(ProfileTest, RefusesTextThatWouldBreakTheFile) {
  Put("[S]\r\nk=v\r\n");
  // A line break in a value would start new lines and could open another section. An "=" inside a
  // key, or a key that looks like a header, would read back as something else. Each call must fail
  // before the file is touched, which the byte comparison at the end confirms.
  EXPECT_FALSE(Write("S", "k", "line1\r\n[Evil]\r\nx=1"));
  EXPECT_FALSE(Write("S", "a=b", "v"));
  EXPECT_FALSE(Write("S", "[x]", "v"));
  EXPECT_FALSE(Write("S\nT", "k", "v"));
  EXPECT_FALSE(Write("", "k", "v"));
  EXPECT_EQ(Bytes(), "[S]\r\nk=v\r\n");
}

TEST_F(ProfileTest, RefusesAReadOnlyFile) {
  Put("[S]\r\nk=v\r\n");
  ::chmod(ToHostPath(kIni).c_str(), 0444);
  // With no write bit set the write reports failure, and the old value can still be read.
  EXPECT_FALSE(Write("S", "k", "w"));
  EXPECT_EQ(Read("S", "k"), "v");
}

TEST_F(ProfileTest, KeepsEncodingModeAndAttributesOnRewrite) {
  // UTF-16LE with its byte order mark: 2 bytes for the mark and 10 characters of 2 bytes make 22.
  // The length is given because the text is full of NUL bytes, which would end a plain C string.
  Put(std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n\0", 22));
  auto host = ToHostPath(kIni);
  ::chmod(host.c_str(), 0640);
  // The attribute is stored as 3 bytes without a terminator. The zeroed buffer further down
  // supplies one for the string comparison.
  ASSERT_EQ(::setxattr(host.c_str(), "user.DOSATTRIB", "0x2", 3, 0), 0);
  EXPECT_EQ(Read("S", "k"), "\xC3\xA9");
  ASSERT_TRUE(Write("S", "n", "\xE2\x82\xAC"));  // the euro sign
  // The added line n=€ with CR and LF is 5 characters, so 22 + 10 = 32 bytes, and the euro sign
  // U+20AC is stored low byte first as AC 20.
  EXPECT_EQ(Bytes(), std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n\0n\0=\0\xAC\x20\r\0\n\0", 32));
  struct stat st {};
  ASSERT_EQ(::stat(host.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  char attr[8] = {};
  EXPECT_EQ(::getxattr(host.c_str(), "user.DOSATTRIB", attr, sizeof attr), 3);
  EXPECT_STREQ(attr, "0x2");
}

TEST_F(ProfileTest, AnsiFilesAreReadAndWrittenInTheAnsiCodePage) {
  // Without a byte order mark the bytes are taken as Windows-1252, where E9 is é.
  Put("[S]\r\nk=caf\xE9\n");  // LF only, Windows-1252
  EXPECT_EQ(Read("S", "k"), "caf\xC3\xA9");
  ASSERT_TRUE(Write("S", "e", "\xE2\x82\xAC"));
  // The rewrite turns the lone LF after the k line into CRLF. The euro sign becomes the single
  // byte 80, its place in Windows-1252.
  EXPECT_EQ(Bytes(), "[S]\r\nk=caf\xE9\r\ne=\x80\r\n");
}

// Writers in several threads and processes, each with its own keys: every
// key must survive.
TEST_F(ProfileTest, ConcurrentWritersLoseNothing) {
  std::filesystem::create_directories(ToHostPath("C:\\Data"));
  // Three processes and three threads with 15 keys each give 90 writes to one file. Each writer
  // alternates between two sections (k % 2), so writers also meet inside the same section.
  constexpr int kProcesses = 3, kThreads = 3, kKeys = 15;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    // All forks come before the first thread starts. A child gets only the thread that called
    // fork, so a lock held by another thread at that moment would stay locked in it for good.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A child reports through its exit status, since a gtest failure recorded there would never
      // reach the parent. _exit skips the cleanup that the parent process still has to do.
      bool ok = true;
      for (int k = 0; k < kKeys; ++k)
        ok &= Write("P" + std::to_string(k % 2), "p" + std::to_string(p) + "_" + std::to_string(k),
                    std::to_string(k));
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The result of each write is not looked at here; a lost or failed one shows when its key is
    // read back below.
    threads.emplace_back([this, t] {
      for (int k = 0; k < kKeys; ++k)
        Write("T" + std::to_string(k % 2), "t" + std::to_string(t) + "_" + std::to_string(k),
              std::to_string(k));
    });
  }
  for (auto& th : threads) th.join();
  // Reading starts only after all threads have joined and all children have ended, so no write is
  // still under way.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int k = 0; k < kKeys; ++k) {
    for (int p = 0; p < kProcesses; ++p)
      EXPECT_EQ(Read("P" + std::to_string(k % 2), "p" + std::to_string(p) + "_" + std::to_string(k)),
                std::to_string(k));
    for (int t = 0; t < kThreads; ++t)
      EXPECT_EQ(Read("T" + std::to_string(k % 2), "t" + std::to_string(t) + "_" + std::to_string(k)),
                std::to_string(k));
  }
  DWord n = 0;
  Read(std::nullopt, std::nullopt, std::nullopt, 2048, &n);
  // Four names of two letters and a NUL take 4 * 3 = 12 units. A section created twice by racing
  // writers would raise the count to 15.
  EXPECT_EQ(n, 12u);  // "P0 P1 T0 T1" in some order, each once
}

TEST_F(ProfileTest, FileLockIsReentrantWithTheProfileFunctions) {
  std::filesystem::create_directories(ToHostPath("C:\\Data"));
  // Both spellings mean one file, so the second lock is taken by a thread that already holds it.
  // The write and the read must then get through as well; a lock that did not nest would hang or
  // fail here.
  ProfileFileLock outer(kIni);
  ProfileFileLock inner("c:\\DATA\\TEST.INI");
  EXPECT_TRUE(Write("S", "k", "v"));
  EXPECT_EQ(Read("S", "k"), "v");
}

}  // namespace
}  // namespace qb::platform
