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
  // This computer shares \\server\share\Quillbox, a folder of the test's.
  void InstallShared(bool fileStorage, bool withSharedDatabase = true) {
    Install(fileStorage);
    WriteFile(root_ / "host.conf", "ComputerName=DESK-A\nUserName=Ann\nUncRoot=" + (root_ / "unc").string() + "\n");
    WriteFile(DataRoot() / "QBKey.ini", std::string("[General]\r\nSharedDir=\\\\server\\share\\Quillbox\r\n") +
                                            "[Quillbox]\r\nVersion=" + (fileStorage ? "9" : "8") + "\r\n");
    fs::create_directories(Share() / "Transactions/Local");
    // Database storage: the administration tool made the shared database.
    if (!fileStorage && withSharedDatabase) fs::copy_file(BinPath("Application_Blank.mdb"), Share() / "Application.mdb");
  }
  fs::path Share() const { return root_ / "unc/server/share/Quillbox"; }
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
      ExpectCheckFindsAndRepairs(file, bad, good, name, store);
    }
  }
  // `file` holds `bad`: `check` names it and changes nothing, `--repair` keeps
  // the bytes and leaves nothing damaged, after which `readAfter` (if given)
  // succeeds; then `good` goes back.
  void ExpectCheckFindsAndRepairs(const fs::path& file, const std::string& bad, const std::string& good,
                                  const std::string& name, const std::string& store,
                                  const std::vector<std::string>& readAfter = {}) {
    EXPECT_EQ(Checked()[name], store);
    EXPECT_EQ(lastCheckExit_, 1);
    EXPECT_TRUE(ReadFile(file) == bad) << "check changes nothing";
    Checked({"--repair"});
    EXPECT_EQ(lastCheckExit_, 0) << lastCheck_.dump();
    EXPECT_TRUE(ReadFile(file.string() + ".damaged.1") == bad);
    if (!readAfter.empty()) {
      const ProcessResult after = Suite(readAfter);
      EXPECT_EQ(after.exitCode, 0) << after.err;
    }
    EXPECT_EQ(Checked(), (std::map<std::string, std::string>{}));
    fs::remove(file.string() + ".damaged.1");
    WriteFile(file, good);
  }
  // What can happen to a SQLite file.
  static std::vector<Damage> DatabaseDamages() {
    return {
        {"cut", [](const std::string& s) { return s.substr(0, s.size() / 2 + 100); }},
        {"emptied", [](const std::string&) { return std::string(); }},
        {"random bytes", [](const std::string&) { return RandomBytes(8192); }},
        {"bad header", [](const std::string& s) { return "SQLite format 2" + s.substr(15); }},
        {"broken page", [](const std::string& s) { return s.substr(0, 4096) + RandomBytes(4096) + s.substr(8192); }},
    };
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
  for (const auto& d : DatabaseDamages()) {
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
    ExpectCheckFindsAndRepairs(file, bad, good, "Application.mdb", "database", {"items", "Cabinet"});
  }
}

// --- The shared folder's stores

// What the shared folder holds is read and kept as this computer's own stores
// are: a damaged shared database or shared item file is named by the next
// read and the next write, and written over by neither.
TEST_F(QbsuiteDamageTest, SharedStoreDamageIsNamedKeptAndRepaired) {
  const Damage itemDamages[] = {
      {"cut", [](const std::string& s) { return s.substr(0, s.find("Name=")); }},
      {"emptied", [](const std::string&) { return std::string(); }},
      {"random bytes", [](const std::string&) { return RandomBytes(500); }},
      {"bad header", [](const std::string& s) { return ReplaceFirst(s, "[Cabinet]", std::string("\0\0\0\0", 4)); }},
      {"one broken tag", [](const std::string& s) { return ReplaceFirst(s, "[Cabinet]", "[Cabinet"); }},
  };
  const struct {
    const char* what;
    bool fileStorage;
    const char* store;
    std::vector<Damage> damages;
  } cases[] = {
      {"the shared database", false, "database", DatabaseDamages()},
      {"a shared item file", true, "item", {std::begin(itemDamages), std::end(itemDamages)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
    InstallShared(c.fileStorage);
    ASSERT_EQ(Suite({"add", "Cabinet", "--shared", Input("a.ini", "[Cabinet]\r\nName=Letters\r\n")}).exitCode, 0);
    // The store that holds it: the shared database, or the item's own file.
    fs::path file = Share() / "Application.mdb";
    if (c.fileStorage)
      for (const auto& entry : fs::recursive_directory_iterator(Share()))
        if (entry.path().filename().string().starts_with("Cabinet-")) file = entry.path();
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string name = file.filename().string();
    const std::string good = ReadFile(file);
    for (const auto& d : c.damages) {
      SCOPED_TRACE(d.name);
      const std::string bad = d.apply(good);
      ASSERT_NE(bad, good);
      WriteFile(file, bad);
      const ProcessResult listed = Suite({"items", "Cabinet"});
      EXPECT_EQ(listed.exitCode, 1);
      EXPECT_NE(listed.err.find("\\\\server\\share\\Quillbox\\"), std::string::npos) << listed.err;
      EXPECT_NE(listed.err.find(name + " is damaged"), std::string::npos) << listed.err;
      const ProcessResult added = Suite({"add", "Cabinet", "--shared", Input("b.ini", "[Cabinet]\r\nName=Invoices\r\n")});
      EXPECT_EQ(added.exitCode, 1);
      EXPECT_NE(added.err.find(name + " is damaged"), std::string::npos) << added.err;
      EXPECT_TRUE(ReadFile(file) == bad) << "a write replaced the damaged store";
      ExpectCheckFindsAndRepairs(file, bad, good, name, c.store, {"items", "Cabinet"});
    }
  }
}

// The cabinet and favorites lists of an earlier version, still in the shared
// folder's group: the conversion that reads them names a damaged one and
// stores nothing of it, and `check --repair` keeps the entries that read.
TEST_F(QbsuiteDamageTest, OldSharedListDamageIsNamedKeptAndRepaired) {
  const std::string cabinets =
      "<Cabinets.xml><NumCabinets>2</NumCabinets>"
      "<Cabinet><Name>Archive</Name><Path>C:\\Archive</Path></Cabinet>"
      "<Cabinet><Name>Letters</Name><Path>C:\\Letters</Path></Cabinet></Cabinets.xml>";
  const std::string favorites =
      "<Favorites><Version>6</Version><Count>2</Count>"
      "<Favorite><Name>Archive</Name></Favorite><Favorite><Name>Letters</Name></Favorite></Favorites>";
  const Damage damages[] = {
      {"cut", [](const std::string& s) { return s.substr(0, s.size() - 30); }},
      {"emptied", [](const std::string&) { return std::string(); }},
      {"random bytes", [](const std::string&) { return RandomBytes(600); }},
      {"bad header", [](const std::string& s) { return "\x01\x02\x03" + s.substr(3); }},
      {"one broken tag", [](const std::string& s) { return ReplaceFirst(s, "</Name>", "</Nme>"); }},
  };
  const struct {
    const char* file;
    const std::string& good;
  } lists[] = {{"Cabinets.xml", cabinets}, {"Favorites.xml", favorites}};
  for (const auto& l : lists) {
    SCOPED_TRACE(l.file);
    for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
    // No shared database yet: the first start makes it and converts the group.
    InstallShared(false, false);
    const fs::path file = Share() / "Groups/Accounts" / l.file;
    for (const auto& d : damages) {
      SCOPED_TRACE(d.name);
      const std::string bad = d.apply(l.good);
      WriteFile(file, bad);
      const ProcessResult converted = Suite({"init", "--convert", "--json"});
      EXPECT_EQ(converted.exitCode, 1);
      EXPECT_NE(converted.err.find(std::string(l.file) + " is damaged"), std::string::npos) << converted.err;
      EXPECT_TRUE(ReadFile(file) == bad) << "the conversion wrote over the damaged list";
      // The group waits for the next start, which reads the file again.
      EXPECT_NE(ReadFile(Share() / "ConvertToDB.txt").find("Groups\\Accounts="), std::string::npos);
      WriteFile(file, l.good);
    }
    ExpectCheckFindsAndKeeps(file, l.good, l.file, "xml", {std::begin(damages), std::end(damages)});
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

// Each hive: the next read and the next write through `qbenv reg` refuse it
// and leave its bytes, `check` finds it and `--repair` keeps what reads.
TEST_F(QbsuiteDamageTest, HiveDamageIsFoundByCheckAndKept) {
  Install(false);
  const struct {
    const char* key;
    const char* file;  // under the host's registry folder
    const char* name;  // as `check` lists it
  } hives[] = {
      {"HKCU\\Software\\Quillbox\\Test", "HKCU/root.reg", "HKEY_CURRENT_USER"},
      {"HKLM\\Software\\Quillbox\\Test", "HKLM.reg", "HKEY_LOCAL_MACHINE"},
      {"HKCR\\QuillboxTest.Document", "HKCR.reg", "HKEY_CLASSES_ROOT"},
  };
  const auto reg = [&](std::vector<std::string> args) { return RunProgram(BinPath("qbenv"), args, env_); };
  for (const auto& h : hives) {
    SCOPED_TRACE(h.name);
    ASSERT_EQ(reg({"reg", "add", h.key, "/v", "Kept", "/d", "yes", "/f"}).exitCode, 0);
    const fs::path file = root_ / "registry" / h.file;
    const std::string good = ReadFile(file);
    // The key line just before the value, whose closing bracket a broken tag loses.
    ASSERT_NE(good.find("]\n\"Kept\""), std::string::npos) << good;
    const Damage damages[] = {
        {"cut", [](const std::string& s) { return s.substr(0, s.size() / 2); }},
        {"emptied", [](const std::string&) { return std::string(); }},
        {"random bytes", [](const std::string&) { return RandomBytes(4096); }},
        {"bad header", [](const std::string& s) { return "Windows Registry Editor Version 9" + s.substr(s.find('\n')); }},
        {"broken tag",
         [](const std::string& s) {
           const std::size_t at = s.find("]\n\"Kept\"");
           return s.substr(0, at) + s.substr(at + 1);
         }},
    };
    for (const auto& d : damages) {
      SCOPED_TRACE(d.name);
      const std::string bad = d.apply(good);
      WriteFile(file, bad);
      const ProcessResult read = reg({"reg", "query", h.key, "/v", "Kept"});
      EXPECT_EQ(read.exitCode, 1) << read.out;
      const ProcessResult written = reg({"reg", "add", h.key, "/v", "Other", "/d", "no", "/f"});
      EXPECT_EQ(written.exitCode, 1) << written.out;
      EXPECT_TRUE(ReadFile(file) == bad) << "a write replaced the damaged hive";
      WriteFile(file, good);
    }
    ExpectCheckFindsAndKeeps(file, good, h.name, "hive", {std::begin(damages), std::end(damages)});
  }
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
    // Nor is it explained line by line as if it read.
    EXPECT_EQ(r.out.find("waits:"), std::string::npos) << r.out;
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

// The other lists a command reads and writes back: the administrators of
// the shared folder and a batch folder's list file. A damaged one is named,
// neither taken as empty nor written over (nor moved away), and `check
// --repair` keeps its lines that read.
TEST_F(QbsuiteDamageTest, OtherDamagedListsAreNamedAndKept) {
  InstallShared(false);
  ASSERT_EQ(Suite({"jobs", "add", "Batch", "C:\\In", "--batch", "C:\\Batch"}).exitCode, 0);
  WriteFile(root_ / "drive_c/Docs/one.pdf", "%PDF");
  const std::string notText = std::string("\x01\x7F", 2) + std::string(8, '\0');
  const struct {
    const char* what;
    fs::path file;
    std::string good;
    std::vector<std::string> command;
  } lists[] = {
      {"administrators", Share() / "Administrators.ini", "Bob\r\nCarol\r\n", {"become-admin"}},
      {"batch list", root_ / "drive_c/Batch/list.txt", "C:\\Docs\\one.pdf\r\n", {"jobs", "collect", "Batch"}},
  };
  for (const auto& l : lists) {
    SCOPED_TRACE(l.what);
    const std::string bad = l.good + notText + "\r\n";
    WriteFile(l.file, bad);
    const ProcessResult r = Suite(l.command);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find(l.file.filename().string() + " is damaged: bytes that are not text"), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(l.file) && ReadFile(l.file) == bad) << "the list was written over or moved";
    ExpectCheckFindsAndKeeps(l.file, l.good, l.file.filename().string(), "list",
                             {{"not text", [&](const std::string&) { return bad; }}});
  }
  // Once they read, both commands do their work.
  EXPECT_EQ(Suite({"become-admin"}).exitCode, 0);
  EXPECT_EQ(ReadFile(Share() / "Administrators.ini"), "Bob\r\nCarol\r\nAnn\r\n");
  const ProcessResult collected = Suite({"jobs", "collect", "Batch"});
  EXPECT_EQ(collected.exitCode, 0) << collected.err;
  EXPECT_EQ(collected.out, "1\n");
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
