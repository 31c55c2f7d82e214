// What the suite writes, byte for byte: a fixed installation of version 8
// (items of every kind in both areas, names in and beyond ASCII) is
// converted to file storage by qbsuite init --convert, then items are saved
// again in file storage. Every settings file left behind is compared with
// the set recorded in tests/e2e/written_bytes, so that no change made for
// speed changes a written byte. QB_RECORD_WRITTEN_BYTES=1 records the set
// anew (only when what is written is meant to change).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/data_core.h"
#include "data/data_items.h"
#include "data/item_records.h"
#include "data/settings_store.h"
#include "organise/data_init_lists.h"
#include "platform/emulated/host.h"
#include "platform/host.h"
#include "suite/suite_env.h"
#include "two_computers.h"

namespace qb::test {
namespace {

using namespace qb::data;

constexpr char kMain[] = "C:\\Program Files\\Quillbox\\Main\\";

const fs::path kExpected = fs::path(QB_SOURCE_DIR) / "tests/e2e/written_bytes";

// Fields beyond the head, so that every kind's text has more than defaults.
void Fill(TRecCabinet& r, int n) {
  r.Path = "D:\\Akten\\Mandant " + std::to_string(n);
  r.AutoIndex = n % 2 == 1;
  r.DefaultIndexName = "Index \xC3\xA9t\xC3\xA9 " + std::to_string(n);
  r.LastPath = r.Path + "\\2024";
  r.LayoutID = n;
}
void Fill(TRecTemplate& r, int n) { r.TreeText = "Clients\r\n\t20" + std::to_string(20 + n) + "\r\n\tOffen\r\n"; }
void Fill(TRecNaming& r, int n) {
  r.Example = "Rechnung \xE2\x82\xAC " + std::to_string(n);
  r.IncrementID = n;
}
void Fill(TRecFavorite& r, int n) {
  r.Path = "C:\\Docs\\Fav " + std::to_string(n);
  r.CabName = "Cabinet local 1";
}
void Fill(TRecConvertJob& r, int n) {
  r.JobID = n;
  r.Enabled = true;
  r.SourceDir = "C:\\Inbox\\Job " + std::to_string(n);
  r.BackupDir = "C:\\Backup\\Job " + std::to_string(n);
}
void Fill(TRecCustomList& r, int n) { r.ListText = "Eins\r\nZwei\r\nDrei " + std::to_string(n) + "\r\n"; }
void Fill(TRecScanJob& r, int n) { r.DPI = 100 * n; }
void Fill(TRecOCRJob& r, int n) { r.Engine = n; }
void Fill(TRecUser&, int) {}

struct Kind {
  TItemType type;
  TOnLoadItems factory;
  std::function<std::unique_ptr<TDataItem>(TDataItems&, int)> make;
};

template <class R>
Kind KindOf(TItemType type) {
  return {type, ItemFactory<TDataItemOf<R>>(), [](TDataItems& list, int n) {
            auto item = std::make_unique<TDataItemOf<R>>(&list);
            Fill(item->Data(), n);
            return item;
          }};
}

std::vector<Kind> ItemKinds() {
  return {KindOf<TRecCabinet>(itCabinet),       KindOf<TRecTemplate>(itTemplate), KindOf<TRecNaming>(itNaming),
          KindOf<TRecFavorite>(itFavorite),     KindOf<TRecConvertJob>(itConvertJob),
          KindOf<TRecCustomList>(itCustomList), KindOf<TRecScanJob>(itScanJob),   KindOf<TRecOCRJob>(itOCRJob),
          KindOf<TRecUser>(itUser)};
}

// Names with letters of the ANSI code page and one it cannot hold.
std::string NameOf(TItemType type, bool shared, int n) {
  static const char* const kTails[] = {"", " M\xC3\xBCller", " Caf\xC3\xA9 \xE2\x82\xAC", " \xE2\x98\x83"};
  return std::string(ItemTypeName(type)) + (shared ? " shared " : " local ") + std::to_string(n) + kTails[n % 4];
}

class QbsuiteWrittenBytesTest : public TwoComputersTest {
 protected:
  void TearDown() override {
    platform::ResetHostCaches();
    UnsetEnv("QB_EXE_PATH");
    TwoComputersTest::TearDown();
  }
  static void StartOnA(const std::string& exe) {
    SetEnv("QB_EXE_PATH", kMain + exe);
    platform::ResetHostCaches();
    suite::InitSuiteEnvironment();
    InitDataCoreUnit();
    organise::InstallDataInitLists();
  }
  // Every file of the settings folders of computer A and of the share, by
  // a name that does not depend on the test's temporary folders.
  std::map<std::string, std::string> WrittenFiles() const {
    std::map<std::string, std::string> files;
    auto walk = [&](const fs::path& top, const std::string& prefix) {
      if (!fs::exists(top)) return;
      for (const auto& entry : fs::recursive_directory_iterator(top)) {
        if (!entry.is_regular_file()) continue;
        const std::string rel = entry.path().lexically_relative(top).generic_string();
        if (rel.find("Settings/") == std::string::npos) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".ini" && ext != ".txt" && ext != ".xml") continue;
        files[prefix + rel] = ReadFile(entry.path());
      }
    };
    walk(hostA_, "A/");
    walk(ShareDir(), "share/");
    return files;
  }
};

TEST_F(QbsuiteWrittenBytesTest, ConversionAndSavesWriteTheRecordedBytes) {
  SetUpComputer(hostA_, "DESK-A", "Ann", unc_, "8.0");
  fs::copy_file(BinPath("Application_Blank.mdb"), ShareDir() / "Application.mdb", fs::copy_options::skip_existing);
  StartOnA("QbSAO.exe");
  ASSERT_FALSE(FileStoreMode());
  for (const Kind& kind : ItemKinds()) {
    TDataItems list(kind.type);
    list.LoadItems(kind.factory);
    for (bool shared : {false, true}) {
      if (kind.type == itUser && !shared) continue;
      for (int n = 1; n <= 3; ++n) {
        auto item = kind.make(list, n);
        item->SetShared(shared);
        item->SetName(NameOf(kind.type, shared, n));
        item->SetStatusID(n);
        if (shared && n == 2 && kind.type != itUser) item->SetTagID(1);
        list.AddUpdateItem(std::move(item));
      }
    }
  }
  SetUpComputer(hostA_, "DESK-A", "Ann", unc_, "9.0");
  const ProcessResult init = RunProgram(BinPath("qbsuite"), {"init", "--convert", "--json"},
                                        {{"QB_HOST_ROOT", hostA_.string()}, {"QB_EXE_PATH", kMain + std::string("qbsuite.exe")}});
  ASSERT_EQ(init.exitCode, 0) << init.err;

  // Saves in file storage: a renamed item, a new one in each area.
  StartOnA("QbSAO.exe");
  ASSERT_TRUE(FileStoreMode());
  SetConvertingToFiles(true);  // every shared item, whatever the user's groups
  for (const Kind& kind : ItemKinds()) {
    TDataItems list(kind.type);
    list.LoadItems(kind.factory);
    TDataItem* first = list.GetItem(std::string_view(NameOf(kind.type, true, 1)));
    ASSERT_NE(first, nullptr) << ItemTypeName(kind.type);
    first->SetName(NameOf(kind.type, true, 1) + " renamed");
    list.AddUpdateItem(*first);
    for (bool shared : {false, true}) {
      if (kind.type == itUser && !shared) continue;
      auto item = kind.make(list, 7);
      item->SetShared(shared);
      item->SetName(NameOf(kind.type, shared, 7));
      list.AddUpdateItem(std::move(item));
    }
  }
  SetConvertingToFiles(false);

  const std::map<std::string, std::string> written = WrittenFiles();
  ASSERT_GT(written.size(), 60u);
  if (std::getenv("QB_RECORD_WRITTEN_BYTES") != nullptr) {
    fs::remove_all(kExpected);
    for (const auto& [name, bytes] : written) {
      fs::create_directories((kExpected / name).parent_path());
      WriteFile(kExpected / name, bytes);
    }
    GTEST_SKIP() << "recorded " << written.size() << " files in " << kExpected;
  }
  std::map<std::string, std::string> expected;
  for (const auto& entry : fs::recursive_directory_iterator(kExpected))
    if (entry.is_regular_file())
      expected[entry.path().lexically_relative(kExpected).generic_string()] = ReadFile(entry.path());
  std::vector<std::string> names, expectedNames;
  for (const auto& [name, bytes] : written) names.push_back(name);
  for (const auto& [name, bytes] : expected) expectedNames.push_back(name);
  ASSERT_EQ(names, expectedNames);
  for (const auto& [name, bytes] : expected) EXPECT_EQ(written.at(name), bytes) << name;
}

}  // namespace
}  // namespace qb::test
