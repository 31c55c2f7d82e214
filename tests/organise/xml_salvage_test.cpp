// Reading a damaged XML file: what is wrong is said, and what can still be
// read of it is found record by record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "organise/xml_files.h"
#include "utils/damaged_files.h"

namespace qb::organise {
namespace {

const std::string kJobs =
    "<?xml version=\"1.0\"?>\n<ConvertJobs>\n  <Version>6</Version>\n"
    "  <ConvertJob>\n    <Name>One</Name>\n    <Destination><Path a=\"x>y\">C:\\Out</Path></Destination>\n"
    "  </ConvertJob>\n  <!-- <ConvertJob> in a comment -->\n"
    "  <ConvertJob>\n    <Name>Two</Name>\n  </ConvertJob>\n"
    "  <ConvertJob>\n    <Name>Three</Name>\n  </ConvertJob>\n</ConvertJobs>\n";

std::vector<std::string> JobNames(const pugi::xml_document& ADoc) {
  std::vector<std::string> names;
  for (pugi::xml_node n : ADoc.document_element().children("ConvertJob")) names.push_back(xml::Value(n, "Name"));
  return names;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  s.replace(s.find(from), from.size(), to);
  return s;
}

TEST(XmlSalvageTest, TheProblemIsNamed) {
  pugi::xml_document doc;
  const struct {
    std::string bytes;
    std::string problem;
  } cases[] = {
      {"", "the file is empty"},
      {"\xEF\xBB\xBF \r\n", "the file is empty"},
      {std::string("\xFF\xFE \0", 4), "the file is empty"},
      {"<a>\x01</a>", "bytes that are not text"},
      {kJobs.substr(0, kJobs.size() / 2), "not readable XML: Start-end tags mismatch at byte "},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(xml::Parse(c.bytes, doc, &problem)) << c.bytes;
    EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << problem;
  }
  std::string problem = "x";
  EXPECT_TRUE(xml::Parse(kJobs, doc, &problem));
  EXPECT_EQ(problem, "");
}

TEST(XmlSalvageTest, EveryRecordThatReadsIsKeptInItsOrder) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> kept;
    int dropped;
  } cases[] = {
      {"whole", kJobs, {"One", "Two", "Three"}, 0},
      {"one broken tag", Replace(kJobs, "</Name>\n  </ConvertJob>\n  <ConvertJob>\n    <Name>Three",
                                 "</Nam>\n  </ConvertJob>\n  <ConvertJob>\n    <Name>Three"),
       {"One", "Three"}, 1},
      {"cut in the last record", kJobs.substr(0, kJobs.find("Three")), {"One", "Two"}, 1},
      {"cut inside a tag", kJobs.substr(0, kJobs.find("<Name>Two") + 3), {"One"}, 1},
      {"bad header", "\x01\x02" + kJobs.substr(2), {"One", "Two", "Three"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    xml::TSalvage salvage;
    ASSERT_TRUE(xml::Salvage(c.bytes, salvage));
    EXPECT_STREQ(salvage.doc.document_element().name(), "ConvertJobs");
    EXPECT_EQ(JobNames(salvage.doc), c.kept);
    EXPECT_EQ(xml::IntValue(salvage.doc.document_element(), "Version", 0), 6);
    EXPECT_EQ(salvage.dropped, c.dropped);
    EXPECT_EQ(salvage.kept, static_cast<int>(c.kept.size()) + 1);  // and the version
    // What is kept is a whole document again.
    pugi::xml_document again;
    EXPECT_TRUE(xml::Parse(xml::ToText(salvage.doc), again));
  }
  // A "<" that opens no tag is passed over.
  xml::TSalvage stray;
  ASSERT_TRUE(xml::Salvage("1 < 2 <1x> <Root>< /><A/>a < b<B>x</B></Root>", stray));
  EXPECT_STREQ(stray.doc.document_element().name(), "Root");
  EXPECT_EQ(stray.kept, 2);
  xml::TSalvage none;
  EXPECT_FALSE(xml::Salvage("no markup at all", none));
  EXPECT_FALSE(xml::Salvage("", none));
}

TEST(XmlSalvageTest, ADamagedFileIsReportedUntilItReadsAndRefusesToBeReplaced) {
  utils::ResetDamagedFiles();
  pugi::xml_document doc;
  const std::string name = "C:\\Data\\Cabinets.xml";
  EXPECT_FALSE(xml::ParseFile(name, "<Cabinets><Cabinet>", doc));
  EXPECT_TRUE(utils::IsDamagedFile(name));
  EXPECT_EQ(utils::DamagedFileProblem(name).rfind("not readable XML: ", 0), 0u);
  EXPECT_THROW(xml::ThrowIfDamaged(name), std::runtime_error);
  EXPECT_FALSE(xml::SaveFile(doc, name));
  EXPECT_TRUE(xml::ParseFile("c:\\data\\CABINETS.xml", "<Cabinets/>", doc));  // the same file, as Windows names it
  EXPECT_FALSE(utils::IsDamagedFile(name));
  EXPECT_NO_THROW(xml::ThrowIfDamaged(name));
  utils::ResetDamagedFiles();
}

}  // namespace
}  // namespace qb::organise
