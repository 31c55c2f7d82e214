// Damaged stores end to end: for each store (the jobs file, item files in
// file storage, the application database, queues) and each kind of damage,
// qbsuite run as a process reports the file and fails, writes nothing smaller
// over it, `check` finds it and `check --repair` keeps what reads, with the
// original bytes saved beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr char kMainDir[] = "drive_c/Program Files/Quillbox/Main";

// One kind of damage done to a file's bytes.
struct Damage {
  const char* name;
  std::function<std::string(const std::string&)> apply;
};

std::string RandomBytes(std::size_t n) {
  std::mt19937 gen(24);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class QbsuiteDamageTest : public HostFixture {
 protected:
  void Install(bool fileStorage) {
    fs::create_directories(root_ / kMainDir);
    for (const char* name : {"User_Blank.mdb", "Application_Blank.mdb"})
      fs::copy_file(BinPath(name), root_ / kMainDir / name, fs::copy_options::overwrite_existing);
    env_["QB_EXE_PATH"] = "C:\\Program Files\\Quillbox\\Main\\QbLog.exe";
    WriteFile(DataRoot() / "QBKey.ini", std::string("[Quillbox]\r\nVersion=") + (fileStorage ? "9" : "8") + "\r\n");
  }
  fs::path DataRoot() const { return root_ / "drive_c/ProgramData/Quillbox"; }
  ProcessResult Suite(const std::vector<std::string>& args) { return RunProgram(BinPath("qbsuite"), args, env_); }
  std::string Input(const std::string& name, const std::string& text) {
    const fs::path file = root_ / "input" / name;
    WriteFile(file, text);
    return file.string();
  }
  // What `check --json` lists: file name -> store kind.
  std::map<std::string, std::string> Checked(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"check", "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProcessResult r = Suite(args);
    lastCheck_ = r.out.empty() ? json::array() : json::parse(r.out);
    lastCheckExit_ = r.exitCode;
    std::map<std::string, std::string> found;
    for (const auto& f : lastCheck_) {
      std::string file = f["file"].get<std::string>();
      found[file.substr(file.find_last_of('\\') + 1)] = f["store"].get<std::string>();
    }
    return found;
  }
  // Damages `file` with each of `damages` in turn: `check` names it as `store`
  // under `name` and leaves it, `check --repair` keeps its bytes as
  // `.damaged.1` and leaves nothing damaged. The good bytes go back after each.
  void ExpectCheckFindsAndKeeps(const fs::path& file, const std::string& good, const std::string& name,
                                const std::string& store, const std::vector<Damage>& damages) {
    for (const auto& d : damages) {
      SCOPED_TRACE(d.name);
      const std::string bad = d.apply(good);
      ASSERT_NE(bad, good);
      WriteFile(file, bad);
      EXPECT_EQ(Checked()[name], store);
      EXPECT_EQ(lastCheckExit_, 1);
      EXPECT_TRUE(ReadFile(file) == bad) << "check changes nothing";
      Checked({"--repair"});
      EXPECT_EQ(lastCheckExit_, 0) << lastCheck_.dump();
      EXPECT_TRUE(ReadFile(file.string() + ".damaged.1") == bad);
      EXPECT_EQ(Checked(), (std::map<std::string, std::string>{}));
      fs::remove(file.string() + ".damaged.1");
      WriteFile(file, good);
    }
  }
  std::map<std::string, std::string> env_;
  json lastCheck_;
  int lastCheckExit_ = -1;
};

// --- The jobs file

TEST_F(QbsuiteDamageTest, JobsFileDamageIsReportedKeptAndRepaired) {
  Install(false);
  ASSERT_EQ(Suite({"jobs", "add", "First", "C:\\In1", "--dest", "C:\\Out"}).exitCode, 0);
  ASSERT_EQ(Suite({"jobs", "add", "Second", "C:\\In2", "--dest", "C:\\Out"}).exitCode, 0);
  const fs::path file = DataRoot() / "MorphantJobs.xml";
  const std::string good = ReadFile(file);
  const std::size_t lastJobEnd = good.rfind("</ConvertJob>");
  ASSERT_NE(lastJobEnd, std::string::npos);
  // What each damage leaves readable: the jobs `check --repair` keeps.
  const struct {
    Damage damage;
    std::vector<std::string> kept;
  } cases[] = {
      {{"cut", [&](const std::string& s) { return s.substr(0, lastJobEnd); }}, {"First"}},
      {{"emptied", [](const std::string&) { return std::string(); }}, {}},
      {{"random bytes", [](const std::string&) { return RandomBytes(3000); }}, {}},
      {{"bad header", [](const std::string& s) { return "\x01\x02\x03" + s.substr(3); }}, {"First", "Second"}},
      {{"one broken tag", [](const std::string& s) { return ReplaceFirst(s, "</Name>", "</Nme>"); }}, {"Second"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage.name);
    fs::remove_all(DataRoot() / "MorphantJobs.xml.damaged.1");
    const std::string bad = c.damage.apply(good);
    WriteFile(file, bad);

    const ProcessResult listed = Suite({"jobs"});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_NE(listed.err.find("MorphantJobs.xml is damaged"), std::string::npos) << listed.err;
    const ProcessResult added = Suite({"jobs", "add", "Third", "C:\\In3", "--dest", "C:\\Out"});
    EXPECT_EQ(added.exitCode, 1);
    EXPECT_EQ(ReadFile(file), bad) << "a write replaced the damaged file";

    EXPECT_EQ(Checked(), (std::map<std::string, std::string>{{"MorphantJobs.xml", "xml"}}));
    EXPECT_EQ(lastCheckExit_, 1);
    Checked({"--repair"});
    EXPECT_EQ(lastCheckExit_, 0) << lastCheck_.dump();
    EXPECT_EQ(ReadFile(DataRoot() / "MorphantJobs.xml.damaged.1"), bad);
    const ProcessResult after = Suite({"jobs", "--json"});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    std::vector<std::string> names;
    for (const auto& j : json::parse(after.out)) names.push_back(j["Name"].get<std::string>());
    EXPECT_EQ(names, c.kept);
    EXPECT_EQ(Checked(), (std::map<std::string, std::string>{}));
    EXPECT_EQ(lastCheckExit_, 0);
    WriteFile(file, good);
  }
}

// --- Item files in file storage

TEST_F(QbsuiteDamageTest, ItemFileDamageIsReportedAndTheOthersStillList) {
  Install(true);
  ASSERT_EQ(Suite({"add", "Cabinet", Input("a.ini", "[Cabinet]\r\nName=Letters\r\nPath=C:\\Letters\r\n"),
                   Input("b.ini", "[Cabinet]\r\nName=Invoices\r\nPath=C:\\Invoices\r\n")})
                .out,
            "1\n2\n");
  const fs::path file = DataRoot() / "Settings" / "Cabinets" / "Cabinet-00001.ini";
  const std::string good = ReadFile(file);
  const Damage damages[] = {
      {"cut", [](const std::string& s) { return s.substr(0, s.find("Name=")); }},
      {"emptied", [](const std::string&) { return std::string(); }},
      {"random bytes", [](const std::string&) { return RandomBytes(500); }},
      {"bad header", [](const std::string& s) { return ReplaceFirst(s, "[Cabinet]", std::string("\0\0\0\0", 4)); }},
      {"one broken tag", [](const std::string& s) { return ReplaceFirst(s, "[Cabinet]", "[Cabinet"); }},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    const std::string bad = d.apply(good);
    WriteFile(file, bad);
    const ProcessResult listed = Suite({"items", "Cabinet"});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_NE(listed.err.find("Cabinet-00001.ini is damaged"), std::string::npos) << listed.err;
    EXPECT_NE(listed.out.find("Invoices"), std::string::npos) << "the others still list";
    const ProcessResult added = Suite({"add", "Cabinet", Input("c.ini", "[Cabinet]\r\nName=Third\r\n")});
    EXPECT_EQ(added.exitCode, 1);
    EXPECT_EQ(ReadFile(file), bad);

    EXPECT_EQ(Checked(), (std::map<std::string, std::string>{{"Cabinet-00001.ini", "item"}}));
    EXPECT_EQ(lastCheckExit_, 1);
    Checked({"--repair"});
    EXPECT_EQ(lastCheckExit_, 0) << lastCheck_.dump();
    EXPECT_FALSE(fs::exists(file)) << "moved aside";
    EXPECT_EQ(ReadFile(file.string() + ".damaged.1"), bad);
    const ProcessResult after = Suite({"items", "Cabinet", "--json"});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    ASSERT_EQ(json::parse(after.out).size(), 1u) << "only Invoices: nothing was added beside the damage";
    fs::remove(file.string() + ".damaged.1");
    WriteFile(file, good);
  }
}

// --- The application database in database storage

TEST_F(QbsuiteDamageTest, ApplicationDatabaseDamageIsNamedNotTakenForAMissingShare) {
  Install(false);
  ASSERT_EQ(Suite({"add", "Cabinet", Input("a.ini", "[Cabinet]\r\nName=Letters\r\n")}).exitCode, 0);
  const fs::path file = DataRoot() / "Application.mdb";
  const std::string good = ReadFile(file);
  ASSERT_GT(good.size(), 4096u);
  const Damage damages[] = {
      {"cut", [](const std::string& s) { return s.substr(0, s.size() / 2 + 100); }},
      {"emptied", [](const std::string&) { return std::string(); }},
      {"random bytes", [](const std::string&) { return RandomBytes(8192); }},
      {"bad header", [](const std::string& s) { return "SQLite format 2" + s.substr(15); }},
      {"broken page", [](const std::string& s) { return s.substr(0, 4096) + RandomBytes(4096) + s.substr(8192); }},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    const std::string bad = d.apply(good);
    WriteFile(file, bad);
    const ProcessResult listed = Suite({"items", "Cabinet"});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_NE(listed.err.find("Application.mdb is damaged"), std::string::npos) << listed.err;
    const ProcessResult added = Suite({"add", "Cabinet", Input("b.ini", "[Cabinet]\r\nName=Invoices\r\n")});
    EXPECT_EQ(added.exitCode, 1);
    EXPECT_EQ(added.err.find("cannot be reached"), std::string::npos) << added.err;
    EXPECT_NE(added.err.find("Application.mdb is damaged"), std::string::npos) << added.err;
    EXPECT_TRUE(ReadFile(file) == bad) << "a write replaced the damaged database";

    EXPECT_EQ(Checked()["Application.mdb"], "database");
    EXPECT_EQ(lastCheckExit_, 1);
    Checked({"--repair"});
    EXPECT_EQ(lastCheckExit_, 0) << lastCheck_.dump();
    EXPECT_TRUE(ReadFile(file.string() + ".damaged.1") == bad);
    const ProcessResult after = Suite({"items", "Cabinet"});
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(Checked(), (std::map<std::string, std::string>{}));
    fs::remove(file.string() + ".damaged.1");
    WriteFile(file, good);
  }
}

// --- The user database

// At start the suite replaces a damaged user database (keeping a copy);
// `check` finds one first, and `--repair` keeps the original beside it.
TEST_F(QbsuiteDamageTest, UserDatabaseDamageIsFoundByCheckAndKept) {
  Install(false);
  const fs::path file = DataRoot() / "User.mdb";
  fs::copy_file(BinPath("User_Blank.mdb"), file);
  const std::string good = ReadFile(file);
  ASSERT_GT(good.size(), 8192u);
  const Damage damages[] = {
      {"cut", [](const std::string& s) { return s.substr(0, s.size() / 2 + 100); }},
      {"emptied", [](const std::string&) { return std::string(); }},
      {"random bytes", [](const std::string&) { return RandomBytes(8192); }},
      {"bad header", [](const std::string& s) { return "SQLite format 2" + s.substr(15); }},
      {"broken page", [](const std::string& s) { return s.substr(0, 4096) + RandomBytes(4096) + s.substr(8192); }},
  };
  ExpectCheckFindsAndKeeps(file, good, "User.mdb", "database", {std::begin(damages), std::end(damages)});
}

// --- The registry hives

TEST_F(QbsuiteDamageTest, HiveDamageIsFoundByCheckAndKept) {
  Install(false);
  ASSERT_EQ(RunProgram(BinPath("qbenv"), {"reg", "add", "HKCU\\Software\\Quillbox\\Test", "/v", "Kept", "/d", "yes", "/f"},
                       env_)
                .exitCode,
            0);
  const fs::path file = root_ / "registry/HKCU/root.reg";
  const std::string good = ReadFile(file);
  // The key line just before the value, whose closing bracket a broken tag loses.
  ASSERT_NE(good.find("]\n\"Kept\""), std::string::npos) << good;
  const Damage damages[] = {
      {"cut", [](const std::string& s) { return s.substr(0, s.size() / 2); }},
      {"random bytes", [](const std::string&) { return RandomBytes(4096); }},
      {"bad header", [](const std::string& s) { return "Windows Registry Editor Version 9" + s.substr(s.find('\n')); }},
      {"broken tag",
       [](const std::string& s) {
         const std::size_t at = s.find("]\n\"Kept\"");
         return s.substr(0, at) + s.substr(at + 1);
       }},
  };
  ExpectCheckFindsAndKeeps(file, good, "HKEY_CURRENT_USER", "hive", {std::begin(damages), std::end(damages)});
}

// --- Queues and lists

TEST_F(QbsuiteDamageTest, AQueueWithBytesThatAreNoTextIsReportedLeftAndRepaired) {
  Install(false);
  const ProcessResult added = Suite({"jobs", "add", "Q", "C:\\In", "--dest", "C:\\Out"});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  const std::string id = added.out.substr(0, added.out.find('\n'));
  WriteFile(root_ / "drive_c/In/c.pdf", "%PDF");
  const std::string queueName = id + "-Queue.txt";
  const fs::path queue = DataRoot() / "Jobs" / queueName;
  const std::string bad = "C:\\In\\a.pdf|1\r\n" + RandomBytes(40) + "\r\nC:\\In\\b.pdf|1\r\n";
  WriteFile(queue, bad);
  // The next read names it; the next write leaves it as it is.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"jobs", "next"},
                                               std::vector<std::string>{"jobs", "collect", "Q"}}) {
    const ProcessResult r = Suite(args);
    EXPECT_EQ(r.exitCode, 1) << args[1];
    EXPECT_NE(r.err.find(queueName + " is damaged: bytes that are not text"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(queue), bad) << args[1];
  }
  EXPECT_EQ(Checked(), (std::map<std::string, std::string>{{queueName, "list"}}));
  EXPECT_EQ(lastCheckExit_, 1);
  Checked({"--repair"});
  EXPECT_EQ(lastCheckExit_, 0);
  EXPECT_EQ(ReadFile(queue.string() + ".damaged.1"), bad);
  const std::string kept = ReadFile(queue);
  EXPECT_NE(kept.find("C:\\In\\a.pdf|1"), std::string::npos) << kept;
  EXPECT_NE(kept.find("C:\\In\\b.pdf|1"), std::string::npos) << kept;
  EXPECT_EQ(Checked(), (std::map<std::string, std::string>{}));
  const ProcessResult collected = Suite({"jobs", "collect", "Q"});
  EXPECT_EQ(collected.exitCode, 0) << collected.err;
  EXPECT_NE(ReadFile(queue).find("C:\\In\\c.pdf"), std::string::npos);
}

TEST_F(QbsuiteDamageTest, NothingDamagedNothingListed) {
  Install(true);
  ASSERT_EQ(Suite({"add", "Cabinet", Input("a.ini", "[Cabinet]\r\nName=Letters\r\n")}).exitCode, 0);
  const ProcessResult r = Suite({"check"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Nothing is damaged.\n");
  EXPECT_EQ(Suite({"check", "extra"}).exitCode, 2);
}

}  // namespace
}  // namespace qb::test
