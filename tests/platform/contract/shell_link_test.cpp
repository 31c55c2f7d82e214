#include <gtest/gtest.h>

#include "host_fixture.h"
#include "platform/paths.h"
#include "platform/shell_link.h"
#include "platform/text.h"

namespace qb::platform {
namespace {

namespace fs = std::filesystem;

class ShellLinkTest : public test::HostFixture {};

std::uint32_t U32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

TEST_F(ShellLinkTest, WrittenLinksFollowTheBinaryLayout) {
  ShellLink link;
  link.SetPath("C:\\Docs\\Report.pdf");
  link.workingDirectory = "C:\\Docs\\";
  const std::string bytes = EncodeShellLink(link);
  ASSERT_GE(bytes.size(), 0x4Cu);
  EXPECT_EQ(U32(bytes, 0), 0x4Cu);
  EXPECT_EQ(bytes.substr(4, 16), std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16));
  const std::uint32_t flags = U32(bytes, 20);
  EXPECT_EQ(flags & 0x1, 0u);     // no ID list
  EXPECT_NE(flags & 0x2, 0u);     // LinkInfo
  EXPECT_NE(flags & 0x10, 0u);    // working folder
  EXPECT_NE(flags & 0x80, 0u);    // unicode strings
  // LinkInfo: local base path in ANSI and in UTF-16 at the offsets it names.
  const std::size_t info = 0x4C;
  EXPECT_EQ(U32(bytes, info + 4), 0x24u);
  EXPECT_EQ(U32(bytes, info + 8), 0x1u);
  const std::uint32_t ansiAt = U32(bytes, info + 16);
  EXPECT_EQ(bytes.substr(info + ansiAt, 19), std::string("C:\\Docs\\Report.pdf\0", 19));
  const std::uint32_t wideAt = U32(bytes, info + 28);
  EXPECT_EQ(Utf16LeBytesToUtf8(bytes.substr(info + wideAt, 36)), "C:\\Docs\\Report.pdf");
  // Ends with the extra data's terminal block.
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
}

TEST_F(ShellLinkTest, RoundTripsLocalAndNetworkTargets) {
  struct Case {
    std::string target;
    std::string local;
    std::string network;
  } cases[] = {
      {"C:\\Program Files\\Quillbox\\Quillbox.exe", "C:\\Program Files\\Quillbox\\Quillbox.exe", ""},
      {"D:\\Ünïcode ☃\\файл.txt", "D:\\Ünïcode ☃\\файл.txt", ""},
      {"\\\\server\\share\\dir\\file.doc", "", "\\\\server\\share\\dir\\file.doc"},
      {"\\\\server\\share", "", "\\\\server\\share"},
      // Quotes around the path are not part of it; the drive letter is stored in capitals.
      {"\"c:\\nonexistent\\file\"", "C:\\nonexistent\\file", ""},
      {"\"\\\\server\\share\\q.txt\"", "", "\\\\server\\share\\q.txt"},
  };
  for (const auto& c : cases) {
    ShellLink link;
    link.SetPath(c.target);
    link.arguments = "-x \"y\"";
    link.description = "Описание";
    link.iconLocation = "C:\\icons.dll";
    link.iconIndex = -3;
    link.showCommand = 7;
    ShellLink back;
    ASSERT_TRUE(DecodeShellLink(EncodeShellLink(link), &back)) << c.target;
    EXPECT_EQ(back.localPath, c.local);
    EXPECT_EQ(back.networkPath, c.network);
    EXPECT_EQ(back.GetPath(slgp::kUncPriority), c.local.empty() ? c.network : c.local);
    EXPECT_EQ(back.arguments, link.arguments);
    EXPECT_EQ(back.description, link.description);
    EXPECT_EQ(back.iconLocation, link.iconLocation);
    EXPECT_EQ(back.iconIndex, -3);
    EXPECT_EQ(back.showCommand, 7);
  }
}

TEST_F(ShellLinkTest, SaveAndLoadThroughFilesCarryTargetFacts) {
  const std::string t = test::TestPath("C:\\t");
  test::WriteFile(test::FsPath(t + "\\target.txt"), std::string(321, 'a'));
  ShellLink link;
  link.SetPath(t + "\\target.txt");
  EXPECT_EQ(link.fileSize, 321u);
  ASSERT_EQ(SaveShellLink(t + "\\target.lnk", link), win::kErrorSuccess);
  ShellLink back;
  ASSERT_EQ(LoadShellLink(t + "\\TARGET.LNK", &back), win::kErrorSuccess);
  EXPECT_EQ(back.localPath, t + "\\target.txt");
  EXPECT_EQ(back.fileSize, 321u);
  EXPECT_EQ(back.writeTime, link.writeTime);
  EXPECT_EQ(LoadShellLink(t + "\\none.lnk", &back), win::kErrorFileNotFound);
  test::WriteFile(test::FsPath(t + "\\bad.lnk"),
                  "not a link at all, but long enough to hold a header of 76 bytes.....");
  EXPECT_EQ(LoadShellLink(t + "\\bad.lnk", &back), win::kErrorBadFormat);
}

TEST_F(ShellLinkTest, TruncatedOrCorruptLinksAreRejectedSafely) {
  ShellLink link;
  link.SetPath("\\\\srv\\share\\a.txt");
  link.workingDirectory = "\\\\srv\\share\\";
  link.arguments = "args";
  const std::string bytes = EncodeShellLink(link);
  ShellLink out;
  // Every cut before the strings end fails; the terminal block alone may go.
  for (std::size_t n = 0; n + 4 < bytes.size(); ++n)
    EXPECT_FALSE(DecodeShellLink(bytes.substr(0, n), &out)) << n;
  // Offsets pointing outside the LinkInfo.
  std::string bad = bytes;
  bad[0x4C + 16] = '\x7F';
  bad[0x4C + 8] = '\x03';
  EXPECT_FALSE(DecodeShellLink(bad, &out));
  std::string huge = bytes;
  huge[0x4C + 3] = '\x7F';  // LinkInfo size far past the end
  EXPECT_FALSE(DecodeShellLink(huge, &out));
}

// A link as the shell writes it when it keeps only an ID list: My Computer,
// the drive, then file entries whose long names sit in 0xBEEF0004 blocks.
std::string IdListOnlyLink() {
  auto u16 = [](std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  auto u32 = [&](std::uint32_t v) { return u16(static_cast<std::uint16_t>(v & 0xFFFF)) + u16(static_cast<std::uint16_t>(v >> 16)); };
  auto item = [&](const std::string& body) { return u16(static_cast<std::uint16_t>(body.size() + 2)) + body; };
  auto fileEntry = [&](char type, const std::string& shortName, const std::string& longName, std::uint16_t version) {
    std::string body;
    body += type;
    body += '\0';
    body += u32(0) + u32(0) + u16(0x10);
    body += shortName + '\0';
    if (body.size() % 2) body += '\0';
    std::string ext = u16(version) + u32(0xBEEF0004) + u32(0) + u32(0) + u16(0x14);
    if (version >= 7) ext += u16(0) + std::string(8, '\0') + std::string(8, '\0');
    ext += u16(0);
    if (version >= 9) ext += u32(0);
    if (version >= 8) ext += u32(0);
    ext += Utf8ToUtf16LeBytes(longName) + std::string(2, '\0');
    ext += u16(static_cast<std::uint16_t>(body.size() + 2));  // first block offset
    body += u16(static_cast<std::uint16_t>(ext.size() + 2)) + ext;
    return item(body);
  };
  std::string myComputer = std::string("\x1F\x50", 2) +
                           std::string("\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00\x2B\x30\x30\x9D", 16);
  std::string ids = item(myComputer) + item(std::string("\x2F", 1) + "C:\\" + std::string(19, '\0')) +
                    fileEntry('\x31', "PROGRA~1", "Program Files", 9) +
                    fileEntry('\x32', "LONGFI~1.TXT", "Long file name.txt", 3) + u16(0);
  std::string header = u32(0x4C) +
                       std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16) +
                       u32(0x1 | 0x80) + std::string(0x4C - 24, '\0');
  return header + u16(static_cast<std::uint16_t>(ids.size())) + ids + u32(0);
}

// Links saved and loaded through files as Windows keeps them (the cases of
// Wine's shell32 link tests): an empty link reads back empty, and one whose
// target, working folder and icon do not exist keeps each as it was given.
TEST_F(ShellLinkTest, LinksToPathsThatDoNotExistKeepThem) {
  struct Case {
    const char* what;
    std::string path, workdir, icon, arguments;
    int iconIndex;
    std::string gotPath;  // GetPath after loading
  };
  const std::vector<Case> cases = {
      {"an empty link", "", "", "", "", 0, ""},
      {"targets that do not exist", "c:\\nonexistent\\path", "c:\\Nonexitent\\work\\directory",
       "c:\\nonexistent\\icon\\file", "", 1234, "C:\\nonexistent\\path"},
      {"a share that does not exist", "\\\\noserver\\noshare\\x.txt", "", "", "/a \"b c\"", 0,
       "\\\\noserver\\noshare\\x.txt"},
  };
  const std::string links = test::TestPath("C:\\links");
  std::filesystem::create_directories(test::FsPath(links));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShellLink link;
    if (!c.path.empty()) link.SetPath(c.path);
    link.workingDirectory = c.workdir;
    link.iconLocation = c.icon;
    link.iconIndex = c.iconIndex;
    link.arguments = c.arguments;
    EXPECT_EQ(link.fileAttributes, 0u);
    EXPECT_EQ(link.fileSize, 0u);
    ASSERT_EQ(SaveShellLink(links + "\\test.lnk", link), win::kErrorSuccess);
    ShellLink back;
    ASSERT_EQ(LoadShellLink(links + "\\test.lnk", &back), win::kErrorSuccess);
    EXPECT_EQ(back.GetPath(), c.gotPath);
    EXPECT_EQ(back.workingDirectory, c.workdir);
    EXPECT_EQ(back.iconLocation, c.icon);
    EXPECT_EQ(back.iconIndex, c.iconIndex);
    EXPECT_EQ(back.arguments, c.arguments);
    EXPECT_EQ(back.description, "");
    EXPECT_EQ(back.showCommand, win::kSwShowNormal);
  }
}

TEST_F(ShellLinkTest, ReadsTheTargetFromAnIdList) {
  ShellLink out;
  ASSERT_TRUE(DecodeShellLink(IdListOnlyLink(), &out));
  EXPECT_EQ(out.localPath, "C:\\Program Files\\Long file name.txt");
}

TEST_F(ShellLinkTest, ARelativePathAloneIsResolvedBesideTheLink) {
  ShellLink link;
  link.relativePath = "..\\docs\\a.txt";
  const std::string links = test::TestPath("C:\\links");
  ASSERT_EQ(SaveShellLink(links + "\\a.lnk", link), win::kErrorPathNotFound);
  std::filesystem::create_directories(test::FsPath(links));
  ASSERT_EQ(SaveShellLink(links + "\\a.lnk", link), win::kErrorSuccess);
  ShellLink back;
  ASSERT_EQ(LoadShellLink(links + "\\a.lnk", &back), win::kErrorSuccess);
  EXPECT_EQ(back.GetPath(), test::TestPath("C:\\docs\\a.txt"));
}

}  // namespace
}  // namespace qb::platform
