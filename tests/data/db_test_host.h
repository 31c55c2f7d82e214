#pragma once
// A fresh host with the suite installed: the running program is placed in
// the suite's Main folder with the built blank database templates beside it,
// and the database layer asks a scripted data core.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "data/app_db.h"
#include "data/data_core.h"
#include "data/db_core.h"
#include "data/sqlite_file_sharing.h"
#include "data/user_db.h"
#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/ui.h"
#include "suite/suite_env.h"
#include "utils/damaged_files.h"

namespace qb::data::test {

// The suite's Main folder, on the test's own C:\.
inline std::string MainDir() { return qb::test::TestPath("C:\\Program Files\\Quillbox\\Main"); }

class ScriptedDataCore : public TDataCoreLink {
 public:
  std::string shared;
  std::string server;  // the shared database's server, "" for the share's file
  bool disabled = false;
  bool initializing = false;
  int replacedCalls = 0;
  std::string SharedDir() override { return shared; }
  std::string SharedServer() override { return server; }
  bool SharedDisabled() override { return disabled; }
  bool DataInitializing() override { return initializing; }
  void UserDBReplaced() override { ++replacedCalls; }
};

// Plain SQLite access to a file, to set up and inspect rows behind the layer.
class RawDB {
 public:
  explicit RawDB(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();  // SQLite takes UTF-8 names on every system
    if (sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &db_, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
      throw std::runtime_error("cannot open " + path.string());
    sqlite3_busy_timeout(db_, 5000);
  }
  ~RawDB() { sqlite3_close(db_); }
  RawDB(const RawDB&) = delete;
  RawDB& operator=(const RawDB&) = delete;
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(sql + ": " + message);
    }
  }
  // The first column of the first row, as text ("" for none or null).
  std::string Text(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    std::string result;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
      result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return result;
  }
  long long Int(const std::string& sql) { return std::stoll("0" + Text(sql)); }

 private:
  sqlite3* db_ = nullptr;
};

class DBHostTest : public qb::test::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // The test's own connections hold their files as the suite's do.
    HoldDatabaseFilesAsWindows();
    utils::ResetDamagedFiles();
    RunAs("QbLog.exe");
    platform::SetApplicationTitle("");
    for (const char* name : {"User_Blank.mdb", "Application_Blank.mdb"}) {
      std::filesystem::copy_file(qb::test::BinPath(name), HostOf(MainDir() + "\\" + name),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    // The data core installs itself as the link when made; make it first so
    // the scripted answers stay.
    DataCore();
    SetDataCoreLink(&core_);
  }
  void TearDown() override {
    ResetDatabases();
    utils::ResetDamagedFiles();
    SetDataCoreLink(nullptr);
    HostFixture::TearDown();
  }
  // The running program is this executable of the suite's Main folder.
  static void RunAs(const std::string& exeName) {
    qb::test::SetTestExePath(MainDir() + "\\" + exeName);
  }
  static std::filesystem::path HostOf(const std::string& windowsPath) {
    auto path = qb::test::FsPath(windowsPath);
    std::filesystem::create_directories(path.parent_path());
    return path;
  }
  static std::string DataRoot() { return suite::GetDataRoot(); }
  static std::filesystem::path UserDBFile() { return HostOf(DataRoot() + "\\User.mdb"); }
  static std::filesystem::path AppDBFile() { return HostOf(DataRoot() + "\\Application.mdb"); }
  static void CopyTemplate(const std::string& name, const std::string& windowsTarget) {
    std::filesystem::copy_file(qb::test::BinPath(name), HostOf(windowsTarget),
                               std::filesystem::copy_options::overwrite_existing);
  }

  ScriptedDataCore core_;
};

}  // namespace qb::data::test
