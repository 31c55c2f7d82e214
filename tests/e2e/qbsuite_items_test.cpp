// qbsuite items, show, add, delete and hl7, run as processes against a host,
// in file storage and in database storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/files.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::ProcessResult;

// Relative to root_, this is the same folder that QB_EXE_PATH names in Windows form in SetUp. The
// two must stay in step, because the templates are copied here to lie beside the program.
constexpr char kMainDir[] = "drive_c/Program Files/Quillbox/Main";

// The bool parameter is true for file storage and false for database storage, so each TEST_P body
// runs once for either form. A test branches on FileStorage() only where the stored form itself is
// looked at.
class QbsuiteItemsTest : public test::HostFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // The suite installed: templates beside the program, the version that
    // chooses the storage form.
    fs::create_directories(root_ / kMainDir);
    // copy_file without an error code throws when a template is missing or the target already
    // exists, so a bad installation fails here and not later in some qbsuite call.
    for (const char* name : {"User_Blank.mdb", "Application_Blank.mdb"})
      fs::copy_file(test::BinPath(name), root_ / kMainDir / name);
    // This is the path as the emulated program sees it. It reaches qbsuite only through env_, so a
    // test that calls RunProgram without env_ would not run against this installation.
    env_["QB_EXE_PATH"] = "C:\\Program Files\\Quillbox\\Main\\QbLog.exe";
    // Version 9 selects file storage and 8 database storage. The file has to be there before the
    // first Qbsuite call, since that call already stores or reads items.
    test::WriteFile(DataRoot() / "QBKey.ini", std::string("[Quillbox]\r\nVersion=") + (FileStorage() ? "9" : "8") + "\r\n");
  }
  bool FileStorage() const { return GetParam(); }
  fs::path DataRoot() const { return root_ / "drive_c/ProgramData/Quillbox"; }
  // The folder name is the plural, such as "Cabinets" or "Favorites", while the commands take the
  // kind in the singular.
  fs::path LocalDir(const std::string& kindFolder) const { return DataRoot() / "Settings" / kindFolder; }

  // Every call is a process of its own, so whatever a later call sees of an earlier one has gone
  // through the storage and not through memory.
  ProcessResult Qbsuite(const std::vector<std::string>& args) {
    return test::RunProgram(test::BinPath("qbsuite"), args, env_);
  }
  // A record text in a file of its own; the path to hand to qbsuite.
  std::string Input(const std::string& name, const std::string& text) {
    // The input lies outside drive_c and is handed over as a host path, not as a C: path. The path
    // depends on the name alone, so inputs used together in a test need different names.
    const fs::path file = root_ / "input" / name;
    test::WriteFile(file, text);
    return file.string();
  }
  std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    // With the error code, a folder that does not exist gives an empty list instead of an
    // exception. An empty result therefore does not tell a missing folder from an empty one.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting lets callers compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::map<std::string, std::string> env_;
};

// The steps build on each other: the IDs 1 and 2 handed out by the first add are used by the
// update, the delete and the file names further down.
TEST_P(QbsuiteItemsTest, AddListShowUpdateAndDelete) {
  const std::string letters = Input("letters.ini", "[Cabinet]\r\nName=Letters\r\nPath=C:\\Letters\r\nTagID=2\r\n");
  const std::string inbox = Input("inbox.ini", "[Cabinet]\r\nName=Inbox\r\nIsInbox=1\r\n");
  auto added = Qbsuite({"add", "Cabinet", letters, inbox});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  // One ID is printed for each file, in the order of the arguments: Letters gets 1 and Inbox gets
  // 2, although the listing below puts Inbox first.
  EXPECT_EQ(added.out, "1\n2\n");

  auto listed = Qbsuite({"items", "cabinet", "--json"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const auto items = nlohmann::json::parse(listed.out);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["name"], "Inbox");  // name order
  EXPECT_EQ(items[1]["name"], "Letters");
  EXPECT_EQ(items[1]["area"], "local");
  // TagID=2 from the record comes back in the JSON as a list holding 2.
  EXPECT_EQ(items[1]["excludedGroups"], nlohmann::json::array({2}));
  // The plain row shows ID, area, name and the excluded group. The spaces are part of the match,
  // so a change of column width fails here.
  auto plain = Qbsuite({"items", "Cabinet"});
  EXPECT_NE(plain.out.find("1       local   Letters  2"), std::string::npos) << plain.out;

  auto shown = Qbsuite({"show", "Cabinet", "letters"});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  // rfind with position 0 is a starts-with check. The input had neither ID nor StatusID, and had
  // TagID last; the output supplies both and has its own field order.
  EXPECT_EQ(shown.out.rfind("[Cabinet]\r\nID=1\r\nStatusID=0\r\nTagID=2\r\nName=Letters\r\nPath=C:\\Letters\r\n", 0), 0u)
      << shown.out;
  EXPECT_NE(Qbsuite({"show", "Cabinet", "2"}).out.find("Name=Inbox\r\n"), std::string::npos);

  // Adding by a name that is there updates that item; its ID stays.
  const std::string moved = Input("moved.ini", "[Cabinet]\r\nID=77\r\nName=LETTERS\r\nPath=D:\\Letters\r\n");
  auto updated = Qbsuite({"add", "Cabinet", moved, "--json"});
  ASSERT_EQ(updated.exitCode, 0) << updated.err;
  const auto update = nlohmann::json::parse(updated.out);
  // LETTERS finds the item Letters without regard to case, and the ID=77 in the file is not taken
  // over.
  EXPECT_EQ(update[0]["id"], 1);
  EXPECT_EQ(update[0]["updated"], true);
  EXPECT_NE(Qbsuite({"show", "Cabinet", "1"}).out.find("Path=D:\\Letters\r\n"), std::string::npos);

  auto deleted = Qbsuite({"delete", "Cabinet", "Letters"});
  ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
  // The item is asked for as Letters but reported as LETTERS, because the update also replaced the
  // stored name.
  EXPECT_EQ(deleted.out, "deleted Cabinet 1 'LETTERS' (local)\n");
  EXPECT_EQ(Qbsuite({"show", "Cabinet", "Letters"}).exitCode, 1);
  // The number in the file name is the item's ID, so deleting item 1 leaves only
  // Cabinet-00002.ini. Database storage never makes the folder, so there the remaining item is
  // looked up with the items command.
  if (FileStorage()) {
    EXPECT_EQ(FilesIn(LocalDir("Cabinets")), (std::vector<std::string>{"Cabinet-00002.ini"}));
  } else {
    EXPECT_FALSE(fs::exists(LocalDir("Cabinets")));
    auto left = nlohmann::json::parse(Qbsuite({"items", "Cabinet", "--json"}).out);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["name"], "Inbox");
  }
}

TEST_P(QbsuiteItemsTest, JobProfilesAndTheStandardOne) {
  // Nothing has been added yet, so the standard profile must be listed without being stored by the
  // test.
  auto listed = Qbsuite({"items", "ScanJob"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("Standard Profile"), std::string::npos);
  // The record has two sections, and both have to survive the way into storage and back. The ID is
  // still 1, so the standard profile does not use up that number.
  const std::string office = Input("office.ini", "[ScanJob]\r\nName=Office\r\nDuplex=1\r\n\r\n[OCRJob]\r\nEngine=5\r\n");
  ASSERT_EQ(Qbsuite({"add", "ScanJob", office}).out, "1\n");
  const auto shown = Qbsuite({"show", "ScanJob", "Office"}).out;
  EXPECT_NE(shown.find("Duplex=1\r\n"), std::string::npos);
  EXPECT_NE(shown.find("[OCRJob]\r\n"), std::string::npos);
  EXPECT_NE(shown.find("Engine=5\r\n"), std::string::npos);
}

TEST_P(QbsuiteItemsTest, BadUsageAndBadInput) {
  // This file is valid, so in the case that uses it the unknown kind is the only thing wrong.
  const std::string good = Input("good.ini", "[Favorite]\r\nName=Fav\r\n");
  // Exit code 2 stands for a wrong command line, 1 for a proper command whose file or item does
  // not serve. The binary input is given its length of 7 because it starts with a zero byte, which
  // would otherwise end the string at once.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  } cases[] = {
      {{"items"}, 2, "usage: qbsuite items KIND"},
      {{"items", "Drawer"}, 2, "unknown kind 'Drawer'"},
      {{"items", "Cabinet", "--all"}, 2, "unknown option --all"},
      {{"show", "Cabinet"}, 2, "usage: qbsuite show"},
      {{"add", "Favorite"}, 2, "usage: qbsuite add"},
      {{"add", "Nothing", good}, 2, "unknown kind 'Nothing'"},
      {{"delete", "Favorite", "a", "b"}, 2, "usage: qbsuite delete"},
      {{"add", "Favorite", (root_ / "missing.ini").string()}, 1, "cannot read"},
      {{"add", "Favorite", Input("empty.ini", "")}, 1, "no Favorite with a name in it"},
      {{"add", "Favorite", Input("wrong.ini", "[Cabinet]\r\nName=Other kind\r\n")}, 1, "no Favorite with a name"},
      {{"add", "Favorite", Input("binary.ini", std::string("\0\x01\xFF[Fav", 7))}, 1, "no Favorite with a name"},
      {{"show", "Favorite", "Nope"}, 1, "no Favorite 'Nope'"},
      {{"delete", "Favorite", "12"}, 1, "no Favorite '12'"},
  };
  for (const auto& c : cases) {
    // The first case has a single argument, hence the check before reading the second.
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const auto r = Qbsuite(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The first line break must also be the last character. This works together with the message
    // check above: for an empty err, size() - 1 wraps around to npos and the two sides would be
    // equal.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
    EXPECT_EQ(r.out, "");
  }
  // Nothing was stored by any of them.
  EXPECT_EQ(nlohmann::json::parse(Qbsuite({"items", "Favorite", "--json"}).out).size(), 0u);
  EXPECT_FALSE(fs::exists(LocalDir("Favorites")));
}

// Another process holding the item's file (no delete sharing) keeps it: the
// delete is reported failed and the item is still there.
TEST_P(QbsuiteItemsTest, ADeleteThatDoesNotGoThroughIsReported) {
  if (!FileStorage()) GTEST_SKIP() << "a held row is not what this shows";
  ASSERT_EQ(Qbsuite({"add", "Cabinet", Input("letters.ini", "[Cabinet]\r\nName=Letters\r\n")}).exitCode, 0);
  // The file name is pinned down here because the next step opens it by its full path.
  ASSERT_EQ(FilesIn(LocalDir("Cabinets")), (std::vector<std::string>{"Cabinet-00001.ini"}));
  // The handle shares reading and writing but not deleting. qbsuite can therefore still read the
  // item while its attempt to delete the file is refused.
  platform::HFile held = platform::CreateFile("C:\\ProgramData\\Quillbox\\Settings\\Cabinets\\Cabinet-00001.ini",
                                              platform::access::kGenericRead,
                                              platform::share::kRead | platform::share::kWrite,
                                              platform::disposition::kOpenExisting);
  // Without a held file the delete would simply succeed and the checks below would say nothing, so
  // the test stops here.
  ASSERT_NE(held, platform::kInvalidFileHandle);
  const auto refused = Qbsuite({"delete", "Cabinet", "Letters"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("could not delete Cabinet 'Letters'"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(Qbsuite({"show", "Cabinet", "Letters"}).exitCode, 0);
  // The same delete goes through once the handle is closed, which shows that the refused attempt
  // left the item whole.
  platform::CloseFileHandle(held);
  const auto deleted = Qbsuite({"delete", "Cabinet", "Letters"});
  EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
  EXPECT_TRUE(FilesIn(LocalDir("Cabinets")).empty());
}

// The lambda turns the parameter into the test name's ending, Files or Database, in place of an
// index.
INSTANTIATE_TEST_SUITE_P(Storage, QbsuiteItemsTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Files" : "Database"; });

// Plain fixture without templates, QBKey.ini or a storage parameter; the tests run once.
class QbsuiteHL7Test : public test::HostFixture {};

TEST_F(QbsuiteHL7Test, PatientDataBothWays) {
  const fs::path record = root_ / "patient.txt";
  test::WriteFile(record, "[HL7PID]\r\nLastName=Doe\r\nFirstName=John\r\nBirthDate=19800131\r\nGender=M\r\n");
  auto to = test::RunProgram(test::BinPath("qbsuite"), {"hl7", "--to-pid", record.string()});
  ASSERT_EQ(to.exitCode, 0) << to.err;
  // Counting the bars, the name is field 5, the birth date field 7 and the gender field 8; fields
  // without a value stay empty between their bars.
  EXPECT_EQ(to.out, "PID|||||Doe^John||19800131|M\n");

  auto from = test::RunProgram(test::BinPath("qbsuite"), {"hl7", "--from-pid", "PID|||||Doe^John||19800131|M", "--json"});
  ASSERT_EQ(from.exitCode, 0) << from.err;
  const auto fields = nlohmann::json::parse(from.out);
  EXPECT_EQ(fields["LastName"], "Doe");
  // The way back is not a mirror image: 19800131 becomes 01/31/1980 and M becomes Male.
  EXPECT_EQ(fields["BirthDate"], "01/31/1980");
  EXPECT_EQ(fields["Gender"], "Male");
  auto text = test::RunProgram(test::BinPath("qbsuite"), {"hl7", "--from-pid", "PID||E7"});
  EXPECT_EQ(text.out.rfind("[HL7PID]\r\nSegment=PID\r\nSetID=\r\nExternalID=E7\r\n", 0), 0u) << text.out;

  // In turn: no direction, a direction without its value, both directions at once, and an unknown
  // option.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"hl7"}, {"hl7", "--to-pid"}, {"hl7", "--to-pid", "a", "--from-pid", "b"}, {"hl7", "--pid", "x"}}) {
    const auto r = test::RunProgram(test::BinPath("qbsuite"), args);
    // The argument counts are 1, 2, 5 and 3, so the number printed on failure tells which case it
    // was.
    EXPECT_EQ(r.exitCode, 2) << args.size();
  }
  // The command line is in order here and only the segment is of the wrong type, so the code is 1
  // and not 2.
  const auto notPid = test::RunProgram(test::BinPath("qbsuite"), {"hl7", "--from-pid", "MSH|^~\\&"});
  EXPECT_EQ(notPid.exitCode, 1);
  EXPECT_NE(notPid.err.find("not a PID segment"), std::string::npos);
}

}  // namespace
}  // namespace qb
