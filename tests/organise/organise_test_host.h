#pragma once
// A fresh host with the suite installed (the data layer's test host) and a
// shared folder, in file storage unless a test switches; helpers to look at
// the files and links the organisation lists leave behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../data/db_test_host.h"
#include "data/data_core.h"
#include "data/settings_store.h"
#include "organise/cabinets.h"
#include "platform/paths.h"
#include "platform/shell_link.h"
#include "platform/text.h"
#include "utils/files.h"

namespace qb::organise::test {

namespace fs = std::filesystem;

using qb::test::TestPath;

// The shared folder of the suite, on the test's own C:\.
inline std::string SharedDir() { return TestPath("C:\\Shared"); }

class OrganiseTest : public data::test::DBHostTest {
 protected:
  void SetUp() override {
    DBHostTest::SetUp();
    core_.shared = SharedDir();
    fs::create_directories(HostOf(SharedDir() + "\\Settings\\x").parent_path());
    CopyTemplate("Application_Blank.mdb", SharedDir() + "\\Application.mdb");
    data::DataCore().SetSharedDir(SharedDir());
    data::SetFileStoreMode(true);
  }
  void TearDown() override {
    FreeCabinets();
    DBHostTest::TearDown();
  }

  // A folder of the test machine, made on the way.
  static std::string MakeDir(const std::string& windowsPath) {
    fs::create_directories(qb::test::FsPath(windowsPath));
    return windowsPath;
  }
  static void PutFile(const std::string& windowsPath, const std::string& bytes) {
    qb::test::WriteFile(HostOf(windowsPath), bytes);
  }
  static std::string GetFile(const std::string& windowsPath) {
    return qb::test::ReadFile(qb::test::FsPath(windowsPath));
  }
  static bool Exists(const std::string& windowsPath) { return fs::exists(qb::test::FsPath(windowsPath)); }
  // The target a shortcut file names, or "" when it is no shell link.
  static std::string LinkTarget(const std::string& windowsPath) {
    platform::ShellLink link;
    if (platform::LoadShellLink(windowsPath, &link) != 0) return {};
    return link.GetPath();
  }
  static std::vector<std::string> Names(const data::TDataItems& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Items(i)->Name());
    return names;
  }
};

}  // namespace qb::organise::test
