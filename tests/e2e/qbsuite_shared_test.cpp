// Two computers on one network share: notices, administrators, sharing
// disabled, configuration changes, backups.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "data/data_core.h"
#include "host_fixture.h"
#include "platform/host.h"
#include "two_computers.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST_F(TwoComputersTest, ANoticePostedOnOneComputerIsListedOnTheOther) {
  const ProcessResult post = Suite(hostA_, {"notices", "post"});
  ASSERT_EQ(post.exitCode, 0) << post.err;
  EXPECT_NE(post.out.find("UPDATE-"), std::string::npos);
  const json notices = SuiteJson(hostB_, {"notices", "list"});
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]["Computer"], "DESK-A");
  EXPECT_EQ(notices[0]["Username"], "Ann");
  EXPECT_EQ(notices[0]["Application"], "qbsuite.exe");
  // B clears them for everyone.
  EXPECT_EQ(Suite(hostB_, {"notices", "clear"}).exitCode, 0);
  EXPECT_TRUE(SuiteJson(hostA_, {"notices", "list"}).empty());
  EXPECT_TRUE(fs::is_directory(ShareDir() / "Transactions/Local"));
}

TEST_F(TwoComputersTest, AdministratorOnOneComputerOnly) {
  const ProcessResult become = Suite(hostA_, {"become-admin"});
  ASSERT_EQ(become.exitCode, 0) << become.err;
  const json a = SuiteJson(hostA_, {"shared"});
  EXPECT_EQ(a["SharedDir"], kShare);
  EXPECT_EQ(a["IsAdministrator"], true);
  const json b = SuiteJson(hostB_, {"shared"});
  EXPECT_EQ(b["UserName"], "Bob");
  EXPECT_EQ(b["SharedDisabled"], false);
  EXPECT_EQ(b["IsAdministrator"], false);
  EXPECT_EQ(b["Administrators"], json::array({"Ann"}));
}

TEST_F(TwoComputersTest, AnUnreachableShareDisablesSharingOnThatComputerOnly) {
  // B's network no longer reaches the server.
  SetUpComputer(hostB_, "DESK-B", "Bob", unc_ / "unreachable");
  ASSERT_EQ(Suite(hostA_, {"become-admin"}).exitCode, 0);
  WriteFile(ShareDir() / "Administrators.ini", "Ann\r\nBob\r\n");
  const json b = SuiteJson(hostB_, {"shared"});
  EXPECT_EQ(b["SharedDisabled"], true);
  EXPECT_EQ(b["CanAccessSharedDir"], false);
  EXPECT_EQ(b["IsAdministrator"], false);
  EXPECT_EQ(SuiteJson(hostA_, {"shared"})["SharedDisabled"], false);
  const ProcessResult become = Suite(hostB_, {"become-admin"});
  EXPECT_EQ(become.exitCode, 1);
  EXPECT_NE(become.err.find("no shared folder"), std::string::npos);
  // The settings store works on B's own area.
  const ProcessResult pdf = RunProgram(BinPath("QbLog"), {"-PDFON"}, {{"QB_HOST_ROOT", hostB_.string()}});
  EXPECT_EQ(pdf.exitCode, 0);
  EXPECT_NE(ReadFile(hostB_ / "drive_c/ProgramData/Quillbox/Settings/COMData.ini").find("DefaultPDF=1"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(ShareDir() / "Settings"));
}

TEST_F(TwoComputersTest, ALongLivedProcessSeesAConfigurationChangeAtOnce) {
  // This test process is the long-lived suite process of computer A.
  data::TDataCore& core = data::DataCore();
  ASSERT_EQ(core.GetSharedDir(), kShare);
  ASSERT_FALSE(core.GetSharedDisabled());
  // Another process of A points the configuration elsewhere, within the same second.
  // Not there yet: kept as asked, but said (exit 1), and sharing is off.
  const ProcessResult moved = Suite(hostA_, {"shared", "set", "\\\\server\\moved"});
  ASSERT_EQ(moved.exitCode, 1);
  EXPECT_NE(moved.err.find("sharing stays disabled"), std::string::npos) << moved.err;
  EXPECT_EQ(core.GetSharedDir(), "\\\\server\\moved");
  EXPECT_TRUE(core.GetSharedDisabled());
  fs::create_directories(unc_ / "server/moved");
  ASSERT_EQ(Suite(hostA_, {"shared", "enable"}).exitCode, 0);
  EXPECT_FALSE(core.GetSharedDisabled());
  EXPECT_EQ(core.SharedDirSettings(), "\\\\server\\moved\\Settings");
}

TEST_F(TwoComputersTest, BackupWhileAnotherComputerWrites) {
  const fs::path db = ShareDir() / "Application.mdb";
  fs::copy_file(BinPath("Application_Blank.mdb"), db);
  fs::create_directories(ShareDir() / "Backups");
  for (int day = 1; day <= 4; ++day)
    fs::copy_file(db, ShareDir() / "Backups" / ("Application[2021-03-0" + std::to_string(day) + " 08.00.00].mdb"));
  // Computer A writes rows in a loop, one transaction each, as fast as a
  // busy office would (a short pause lets readers in between commits).
  std::atomic<long long> committed{0};
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(handle, 5000);
    for (long long id = 1; !stop; ++id) {
      const std::string sql = "INSERT INTO Items (itmID, itmTypeID, itmName, itmText) VALUES (" +
                              std::to_string(id) + ", 1, 'row', '" + std::string(200, 'x') + "')";
      if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) committed = id;
      else --id;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sqlite3_close(handle);
  });
  while (committed < 50) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const long long before = committed;
  const json backup = SuiteJson(hostB_, {"backup"});
  stop = true;
  writer.join();

  const std::string made = backup["Backup"];
  ASSERT_EQ(made.rfind(std::string(kShare) + "\\Backups\\Application[", 0), 0u) << made;
  const fs::path copy = ShareDir() / "Backups" / made.substr(made.rfind('\\') + 1);
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  auto text = [&](const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
        sqlite3_column_text(stmt, 0))
      result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return result;
  };
  EXPECT_EQ(text("PRAGMA integrity_check"), "ok");
  // Every row committed before the backup began, and no gaps.
  const long long rows = std::stoll(text("SELECT count(*) FROM Items"));
  EXPECT_GE(rows, before);
  EXPECT_EQ(std::stoll(text("SELECT max(itmID) FROM Items")), rows);
  sqlite3_close(handle);
  // Five backups: the four newest stay.
  ASSERT_EQ(backup["Kept"].size(), 4u);
  EXPECT_EQ(backup["Kept"][0], std::string(kShare) + "\\Backups\\Application[2021-03-02 08.00.00].mdb");
  EXPECT_EQ(backup["Kept"][3], made);
}

TEST_F(TwoComputersTest, SecretsOfTheSharedFilesAreNeverShown) {
  const std::string secret = "Vendor-S3cret-4711";
  WriteFile(ShareDir() / "Settings/ADMData.ini",
            "[ADMData]\r\nRCVendorUserName=vendor\r\nRCVendorPassword=" + secret + "\r\n");
  fs::copy_file(BinPath("Application_Blank.mdb"), ShareDir() / "Application.mdb");
  const std::vector<std::vector<std::string>> commands = {
      {"products"}, {"shared"}, {"shared", "--json"}, {"become-admin"}, {"notices", "post"},
      {"notices", "list"}, {"backup"}, {"backup", "--json"}};
  for (const auto& args : commands) {
    const ProcessResult r = Suite(hostA_, args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(r.out.find(secret), std::string::npos) << args[0];
    EXPECT_EQ(r.err.find(secret), std::string::npos) << args[0];
  }
  // Nor is it in any log or other file of the computer.
  for (const auto& e : fs::recursive_directory_iterator(hostA_)) {
    if (!e.is_regular_file()) continue;
    EXPECT_EQ(ReadFile(e.path()).find(secret), std::string::npos) << e.path();
  }
}

TEST_F(TwoComputersTest, OmniPageServerThatFailsToStart) {
  auto run = [&](const std::vector<std::string>& args) {
    return RunProgram(BinPath("qbenv"), args, {{"QB_HOST_ROOT", hostA_.string()}});
  };
  EXPECT_EQ(SuiteJson(hostA_, {"products"})["OmniPageInstalled"], false);
  ASSERT_EQ(run({"com", "register", "OmniPage18", "--fails"}).exitCode, 0);
  EXPECT_EQ(SuiteJson(hostA_, {"products"})["OmniPageInstalled"], false);
  ASSERT_EQ(run({"com", "register", "OmniPage18"}).exitCode, 0);
  EXPECT_EQ(SuiteJson(hostA_, {"products"})["OmniPageInstalled"], true);
  EXPECT_EQ(SuiteJson(hostB_, {"products"})["OmniPageInstalled"], false);
  ASSERT_EQ(run({"com", "unregister", "OmniPage18"}).exitCode, 0);
  EXPECT_EQ(SuiteJson(hostA_, {"products"})["OmniPageInstalled"], false);
  // qbenv host shows where the host sees its shares.
  const ProcessResult host = run({"host"});
  EXPECT_NE(host.out.find("UncRoot=" + unc_.string()), std::string::npos) << host.out;
}

// Every file of a tree with its size and content.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    files[e.path().string()] = e.is_regular_file() ? ReadFile(e.path()) : "<dir>";
  return files;
}

TEST_F(TwoComputersTest, BadUsageChangesNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"products", "extra"},   {"shared", "--bogus"},     {"shared", "set"},   {"shared", "set", "a", "b"},
      {"shared", "disable", "x"}, {"become-admin", "now"}, {"notices"},        {"notices", "send"},
      {"notices", "post", "x"}, {"backup", "--to", "x"},
  };
  const auto beforeA = Snapshot(hostA_);
  const auto beforeShare = Snapshot(unc_);
  for (const auto& args : cases) {
    const ProcessResult r = Suite(hostA_, args);
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err.rfind("qbsuite " + args[0] + ": ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(Snapshot(hostA_), beforeA);
  EXPECT_EQ(Snapshot(unc_), beforeShare);
}

}  // namespace
}  // namespace qb::test
