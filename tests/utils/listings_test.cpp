// Folder listings and walks, free names and numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "host_fixture.h"
#include "platform/files.h"
#include "utils/files.h"

namespace qb::utils {
namespace {

namespace fs = std::filesystem;
namespace pf = qb::platform;
using Items = std::vector<std::string>;

Items ToItems(const TStringList& list) { return list.Strings(); }

// A fixed path of the test machine (on its own fresh C:\).
std::string W(const std::string& windowsPath) { return test::TestPath(windowsPath); }

class ListingsTest : public test::HostFixture {
 protected:
  // Where std::filesystem finds "dir/name" below C:\.
  fs::path C(std::string rel) {
    std::replace(rel.begin(), rel.end(), '/', '\\');
    return test::FsPath(W("C:\\" + rel));
  }
  void Make(const std::string& rel) { test::WriteFile(C(rel), "x"); }

  // C:\L: ordinary files, a hidden and a system file, a hidden folder with
  // a hidden file, a folder two levels deep and an empty one.
  void MakeTree() {
    for (const char* f : {"L/b.txt", "L/a.pdf", "L/h.txt", "L/s.txt", "L/Sub1/x.txt", "L/Sub1/Deep/y.txt",
                          "L/HiddenDir/z.txt", "L/HiddenDir/hz.txt"})
      Make(f);
    fs::create_directories(C("L/sub2"));
    ASSERT_TRUE(pf::SetFileAttributes(W("C:\\L\\h.txt"), pf::fa::kHidden));
    ASSERT_TRUE(pf::SetFileAttributes(W("C:\\L\\s.txt"), pf::fa::kSystem));
    ASSERT_TRUE(pf::SetFileAttributes(W("C:\\L\\HiddenDir"), pf::fa::kHidden));
    ASSERT_TRUE(pf::SetFileAttributes(W("C:\\L\\HiddenDir\\hz.txt"), pf::fa::kHidden));
  }
};

TEST_F(ListingsTest, FlatListingsSkipWhatTheySay) {
  MakeTree();
  struct Case {
    const char* what;
    std::function<void(TStringList&)> list;
    Items expected;
  } cases[] = {
      {"files", [](TStringList& l) { ListFiles(l, W("C:\\L"), ""); }, {W("C:\\L\\a.pdf"), W("C:\\L\\b.txt")}},
      {"files txt", [](TStringList& l) { ListFiles(l, W("C:\\L\\"), " txt "); }, {W("C:\\L\\b.txt")}},
      {"files .PDF", [](TStringList& l) { ListFiles(l, W("c:\\l"), ".PDF"); }, {W("c:\\l\\a.pdf")}},
      {"sub-folders", [](TStringList& l) { ListSubFolders(l, W("C:\\L")); }, {"HiddenDir", "Sub1", "sub2"}},
      {"by prefix", [](TStringList& l) { ListSubFoldersByPrefix(l, W("C:\\L"), "sub"); }, {"Sub1", "sub2"}},
      {"blank prefix", [](TStringList& l) { ListSubFoldersByPrefix(l, W("C:\\L"), "  "); },
       {"HiddenDir", "Sub1", "sub2"}},
      {"names", [](TStringList& l) { ListFileNames(l, W("C:\\L"), "", "txt"); }, {"b.txt"}},
      {"names by prefix", [](TStringList& l) { ListFileNames(l, W("C:\\L"), "a", ""); }, {"a.pdf"}},
      {"missing folder", [](TStringList& l) { ListFiles(l, W("C:\\none"), ""); }, {}},
      {"missing folder (sub-folders)", [](TStringList& l) { ListSubFolders(l, W("C:\\none")); }, {}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.Add("kept");
    c.list(list);
    Items expected{"kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(ToItems(list), expected) << c.what;
  }
}

TEST_F(ListingsTest, RecursiveListingEntersHiddenFoldersButListsOrdinaryFiles) {
  MakeTree();
  TStringList list;
  ListFilesRecursive(list, W("C:\\L"), "");
  EXPECT_EQ(ToItems(list), (Items{W("C:\\L\\a.pdf"), W("C:\\L\\b.txt"), W("C:\\L\\HiddenDir\\z.txt"),
                                  W("C:\\L\\Sub1\\x.txt"), W("C:\\L\\Sub1\\Deep\\y.txt")}));
  TStringList pdfs;
  ListFilesRecursive(pdfs, W("C:\\L"), "pdf");
  EXPECT_EQ(ToItems(pdfs), Items{W("C:\\L\\a.pdf")});
}

TEST_F(ListingsTest, EachCallKeepsItsOwnAbortFlag) {
  MakeTree();
  // A callback that keeps asking to stop ends the whole listing at once.
  TStringList stopped;
  ListFilesRecursive(stopped, W("C:\\L"), "", [](bool& abort) { abort = true; });
  EXPECT_EQ(ToItems(stopped), Items{W("C:\\L\\a.pdf")});
  // Asking once only stops the listing that asked.
  int calls = 0;
  TStringList once;
  ListFilesRecursive(once, W("C:\\L"), "", [&](bool& abort) { abort = ++calls == 1; });
  EXPECT_EQ(ToItems(once), (Items{W("C:\\L\\a.pdf"), W("C:\\L\\HiddenDir\\z.txt"), W("C:\\L\\Sub1\\x.txt"),
                                  W("C:\\L\\Sub1\\Deep\\y.txt")}));
  // Sub-folder listings call back after every entry, folder or not.
  int entries = 0;
  TStringList folders;
  ListSubFolders(folders, W("C:\\L"), [&](bool& abort) { abort = ++entries == 4; });
  EXPECT_EQ(entries, 4);
  EXPECT_EQ(ToItems(folders), Items{"HiddenDir"});  // a.pdf, b.txt, h.txt, HiddenDir
}

TEST_F(ListingsTest, WalkReportsFilesThenEachFolderBeforeItsContents) {
  MakeTree();
  Items seen;
  auto record = [&](const std::string& path, bool isFolder, bool&) {
    seen.push_back((isFolder ? "D " : "F ") + path);
  };
  EXPECT_TRUE(WalkFolderTree(W("C:\\L"), nullptr, record));
  EXPECT_EQ(seen, (Items{"F " + W("C:\\L\\a.pdf"), "F " + W("C:\\L\\b.txt"), "F " + W("C:\\L\\h.txt"),
                         "F " + W("C:\\L\\s.txt"), "D " + W("C:\\L\\HiddenDir"), "F " + W("C:\\L\\HiddenDir\\hz.txt"),
                         "F " + W("C:\\L\\HiddenDir\\z.txt"), "D " + W("C:\\L\\Sub1"), "F " + W("C:\\L\\Sub1\\x.txt"),
                         "D " + W("C:\\L\\Sub1\\Deep"), "F " + W("C:\\L\\Sub1\\Deep\\y.txt"),
                         "D " + W("C:\\L\\sub2")}));

  seen.clear();
  TStringList exclusions;
  exclusions.Add(W("c:\\l\\SUB1"));
  exclusions.Add(W("C:\\L\\HiddenDir"));
  EXPECT_TRUE(WalkFolderTree(W("C:\\L\\"), &exclusions, record));
  EXPECT_EQ(seen, (Items{"F " + W("C:\\L\\a.pdf"), "F " + W("C:\\L\\b.txt"), "F " + W("C:\\L\\h.txt"),
                         "F " + W("C:\\L\\s.txt"), "D " + W("C:\\L\\sub2")}));

  int n = 0;
  EXPECT_FALSE(WalkFolderTree(W("C:\\L"), nullptr, [&](const std::string&, bool, bool& abort) { abort = ++n == 6; }));
  EXPECT_EQ(n, 6);
  EXPECT_FALSE(WalkFolderTree(W("C:\\none"), nullptr, record));
}

TEST_F(ListingsTest, WalkGoesOnWhenTheCallbackRemovesAFolder) {
  MakeTree();
  Items seen;
  EXPECT_TRUE(WalkFolderTree(W("C:\\L"), nullptr, [&](const std::string& path, bool isFolder, bool&) {
    if (isFolder && path == W("C:\\L\\HiddenDir")) fs::remove_all(C("L/HiddenDir"));
    seen.push_back(path);
  }));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), W("C:\\L\\sub2"));
}

TEST_F(ListingsTest, ForEachFileVisitsOrdinaryFiles) {
  MakeTree();
  Items seen;
  EXPECT_TRUE(ForEachFile(W("C:\\L"), "txt", [&](const std::string& path, bool isFolder, bool&) {
    EXPECT_FALSE(isFolder);
    seen.push_back(path);
  }));
  EXPECT_EQ(seen, Items{W("C:\\L\\b.txt")});
  int calls = 0;
  EXPECT_FALSE(ForEachFile(W("C:\\L"), "", [&](const std::string&, bool, bool& abort) { abort = ++calls == 1; }));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(ForEachFile(W("C:\\none"), "", [](const std::string&, bool, bool&) {}));
}

TEST_F(ListingsTest, UniqueFileNamesCountFromTwo) {
  Make("In/Scan.pdf");
  EXPECT_EQ(GetUniqueFileName(W("C:\\In\\Scan.pdf"), ""), W("C:\\In\\Scan_2.pdf"));
  Make("In/Scan_2.pdf");
  EXPECT_EQ(GetUniqueFileName(W("C:\\In\\Scan.pdf"), ""), W("C:\\In\\Scan_3.pdf"));
  // The name that may be reused stops the search, letter case aside.
  EXPECT_EQ(GetUniqueFileName(W("C:\\In\\Scan.pdf"), W("c:\\in\\scan_2.PDF")), W("C:\\In\\Scan_2.pdf"));
  EXPECT_EQ(GetUniqueFileName(W("C:\\In\\Scan.pdf"), W("C:\\In\\Scan.pdf\\")), W("C:\\In\\Scan.pdf"));
  fs::create_directories(C("In/Folder.pdf"));
  EXPECT_EQ(GetUniqueFileName(W("C:\\In\\Folder.pdf"), ""), W("C:\\In\\Folder.pdf"));
  EXPECT_EQ(GetUniqueFileName(W("C:\\In\\Free.pdf"), ""), W("C:\\In\\Free.pdf"));
}

TEST_F(ListingsTest, NextNumbersWithAndWithoutGaps) {
  for (const char* f : {"N/Doc001.pdf", "N/Doc002.pdf", "N/doc005.pdf", "N/Doc003.txt", "N/DocAbc.pdf",
                        "N/Doc 010.pdf", "W/Doc0005.pdf", "B/Doc1234.pdf", "B/Doc002.pdf", "H/Doc001.pdf",
                        "H/Doc002.pdf", "F/Case01/x", "F/Case02/x", "F/Case04.txt", "F/Other03/x"})
    Make(f);
  fs::create_directories(C("E"));
  ASSERT_TRUE(pf::SetFileAttributes(W("C:\\H\\Doc002.pdf"), pf::fa::kHidden));
  struct Case {
    const char* prefix;
    const char* folder;
    const char* extension;
    int digits;
    bool fillGaps, folders;
    int count;
    const char* expected;
  } cases[] = {
      {"Doc", "C:\\N", "pdf", 3, true, false, 2, "003,004"},
      {"Doc", "C:\\N", ".pdf", 3, false, false, 2, "011,012"},  // " 010" is 10 once trimmed
      {"Doc", "C:\\N", "txt", 3, false, false, 1, "004"},
      {"Doc", "C:\\W", "pdf", 3, false, false, 1, "001"},       // four digits for a value that fits in three
      {"Doc", "C:\\B", "pdf", 3, false, false, 2, "1235,1236"},  // a number that truly needs four
      {"Doc", "C:\\B", "pdf", 3, true, false, 2, "001,003"},
      {"Doc", "C:\\H", "pdf", 3, false, false, 1, "002"},       // the hidden file does not count
      {"Case", "C:\\F", "", 2, false, true, 1, "03"},            // folders only
      {"Case", "C:\\F", "", 2, true, true, 3, "03,04,05"},
      {"Doc", "C:\\E", "pdf", 4, true, false, 0, "0001"},
      {"Doc", "C:\\None", "pdf", 3, true, false, 1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetNextNumbers(c.prefix, W(c.folder), c.extension, c.digits, c.fillGaps, c.folders, c.count), c.expected)
        << c.folder << " " << c.extension << " fill=" << c.fillGaps;
  EXPECT_EQ(GetNextNumbers("Doc", W("C:\\F"), "", 2, false, true, 1), "01");  // no folder of that prefix
}

TEST_F(ListingsTest, NextNumbersKeepNumericOrderPastSixDigits) {
  for (const char* f : {"S/N999998.pdf", "S/N1000000.pdf"}) Make(f);
  EXPECT_EQ(GetNextNumbers("N", W("C:\\S"), "pdf", 6, false, false, 1), "1000001");
  EXPECT_EQ(GetNextNumbers("N", W("C:\\S"), "pdf", 6, true, false, 1), "000001");
}

}  // namespace
}  // namespace qb::utils
