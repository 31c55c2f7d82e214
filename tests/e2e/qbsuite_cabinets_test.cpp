// Cabinets end to end: qbsuite on emulated hosts, standard and advanced
// cabinets on local and UNC folders, the path lookup, deleting, the indexer,
// folder templates, and a shared cabinet seen from a second computer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "host_fixture.h"
#include "two_computers.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Relative to a host's root folder; the programs of both computers are installed at the same place
// below their own root.
constexpr char kMain[] = "drive_c/Program Files/Quillbox/Main";

// Tests run qbsuite on one or both hosts and compare its answers with the real folders behind
// them. Each host has its own C: drive, while UNC paths of both lead to the one folder unc_, which
// is how the two computers share a cabinet. Dir translates a Windows path, MakeDir creates the
// folder too, and the other helpers run commands and wait for the indexer.
class CabinetsE2ETest : public TwoComputersTest {
 protected:
  // The Linux folder behind a C: or \\server\share path, made on the way.
  fs::path Dir(const fs::path& host, std::string windows) const {
    fs::path base;
    // A match at position 0 means that the path begins with two backslashes.
    // "\\\\server\\share\\Plans" then becomes server/share/Plans below unc_.
    if (windows.rfind("\\\\", 0) == 0) {
      base = unc_;
      windows = windows.substr(2);
    } else {
      base = host / "drive_c";
      // Cuts off "C:\\" without looking at the letter, so "C:\\Docs\\Sub" becomes Docs/Sub below
      // the host's drive_c.
      windows = windows.substr(3);
    }
    for (char& c : windows)
      if (c == '\\') c = '/';
    // The rest must not begin with a slash, because joining an absolute path would throw the base
    // away.
    return base / windows;
  }
  fs::path MakeDir(const fs::path& host, const std::string& windows) const {
    const fs::path dir = Dir(host, windows);
    fs::create_directories(dir);
    return dir;
  }
  // Records a failed command but lets the test go on. The message uses args[0], so the list must
  // not be empty.
  static ProcessResult Ok(const fs::path& host, const std::vector<std::string>& args) {
    ProcessResult r = Suite(host, args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    return r;
  }
  // The stand-in indexer as "Siftwell.exe" beside the suite's programs.
  static void InstallIndexer(const fs::path& host) {
    fs::create_directories(host / kMain);
    fs::copy_file(BinPath("qbfakeindexer"), host / kMain / "Siftwell.exe", fs::copy_options::overwrite_existing);
  }
  // Compares the name exactly, upper and lower case included, and gives a null value when no
  // cabinet has it; tests check for deletion with is_null.
  static json Cabinet(const fs::path& host, const std::string& name) {
    for (const json& cab : SuiteJson(host, {"cabinets"}))
      if (cab["Name"] == name) return cab;
    return json();
  }
  // Waits for the index of a cabinet to be complete (the indexer runs on its own).
  static bool WaitForIndex(const fs::path& host, const std::string& name, const std::string& state) {
    // Asks up to 100 times with a pause of 100 ms, so it waits about ten seconds plus the time of
    // the runs. The cabinet must be in the list, since value() throws on a null.
    for (int i = 0; i < 100; ++i) {
      if (Cabinet(host, name).value("Index", "") == state) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
};

TEST_F(CabinetsE2ETest, FilesAtEveryDepthAreFoundInTheirCabinetAndDrawer) {
  MakeDir(hostA_, "C:\\Docs\\Invoices\\2024\\Q1");
  MakeDir(hostA_, "C:\\Docs\\\xC3\x84rger");
  MakeDir(hostA_, "\\\\server\\share\\Cabinets\\Clients\\Acme");
  MakeDir(hostA_, "C:\\Plans\\Sub");
  MakeDir(hostA_, "\\\\server\\share\\Plans");
  Ok(hostA_, {"cabinets", "add", "Docs", "C:\\Docs", "--show-files"});
  Ok(hostA_, {"cabinets", "add", "Year", "C:\\Docs\\Invoices\\2024"});
  Ok(hostA_, {"cabinets", "add", "Clients", "\\\\server\\share\\Cabinets"});
  Ok(hostA_, {"cabinets", "add", "Proj", "C:\\Proj", "--advanced", "--drawer", "Plans=C:\\Plans", "--drawer",
              "Remote=\\\\server\\share\\Plans"});

  const json list = SuiteJson(hostA_, {"cabinets"});
  ASSERT_EQ(list.size(), 4u);
  // The list is ordered by name and not by the order of adding: Clients, Docs, Proj, Year.
  EXPECT_EQ(list[0]["Name"], "Clients");
  EXPECT_EQ(list[0]["Path"], "\\\\server\\share\\Cabinets");
  EXPECT_EQ(list[2]["Kind"], "Advanced");
  ASSERT_EQ(list[2]["Drawers"].size(), 2u);
  EXPECT_EQ(list[2]["Drawers"][1]["Path"], "\\\\server\\share\\Plans");
  EXPECT_EQ(list[1]["Shared"], false);

  // In a standard cabinet the drawer is the first folder below it, spelled as in the path asked
  // for. In an advanced one it is the name given with --drawer, so \\server\share\Plans is
  // "Remote". A file directly in the cabinet folder has no drawer.
  struct Case {
    const char* path;
    const char* cabinet;
    const char* drawer;
  };
  // None of these files is created, so the lookup has to work from the path alone. The paths with
  // umlauts check that case is ignored beyond plain ASCII too. One literal is split after \x9C
  // because the "be" that follows would be read as more hex digits.
  const Case cases[] = {
      {"C:\\Docs\\a.pdf", "Docs", ""},
      {"C:\\Docs\\Invoices\\b.pdf", "Docs", "Invoices"},
      {"c:\\DOCS\\invoices\\c.pdf", "Docs", "invoices"},
      // The deeper cabinet wins over the one above it.
      {"C:\\Docs\\Invoices\\2024\\Q1\\d.pdf", "Year", "Q1"},
      {"C:\\Docs\\Invoices\\2024\\e.pdf", "Year", ""},
      {"C:\\Docs\\\xC3\x84rger\\\xC3\x9C" "berweisung.pdf", "Docs", "\xC3\x84rger"},
      {"C:\\DOCS\\\xC3\xA4RGER\\f.pdf", "Docs", "\xC3\xA4RGER"},
      {"\\\\server\\share\\Cabinets\\Clients\\Acme\\g.pdf", "Clients", "Clients"},
      {"\\\\SERVER\\Share\\cabinets\\h.pdf", "Clients", ""},
      {"C:\\Plans\\Sub\\i.pdf", "Proj", "Plans"},
      {"\\\\server\\share\\Plans\\j.pdf", "Proj", "Remote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const json found = SuiteJson(hostA_, {"locate", c.path});
    EXPECT_EQ(found["Cabinet"], c.cabinet);
    EXPECT_EQ(found["Drawer"], c.drawer);
  }
  // A folder that only begins like a cabinet folder is in no cabinet.
  for (const char* outside : {"C:\\Docsother\\a.pdf", "C:\\Plansx\\a.pdf", "D:\\Docs\\a.pdf"}) {
    const ProcessResult r = Suite(hostA_, {"locate", outside});
    // Exit code 1 means that the command was understood but found nothing; wrong usage gives 2.
    EXPECT_EQ(r.exitCode, 1) << outside;
    EXPECT_NE(r.err.find("no cabinet holds"), std::string::npos);
  }

  // The cabinet files shortcut is a real shell link to the cabinet folder.
  const std::string link = ReadFile(Dir(hostA_, "C:\\Docs\\CABINET FILES.lnk"));
  ASSERT_GE(link.size(), 4u);
  // A shell link begins with its header size, 4C 00 00 00. The length 4 is passed because the
  // string would otherwise end at the first zero byte.
  EXPECT_EQ(link.substr(0, 4), std::string("\x4C\0\0\0", 4));
  // The Year cabinet was added without --show-files, so it gets no shortcut.
  EXPECT_FALSE(fs::exists(Dir(hostA_, "C:\\Docs\\Invoices\\2024\\CABINET FILES.lnk")));
}

TEST_F(CabinetsE2ETest, DeletingACabinetRemovesItsShortcutsIndexAndDataButNeverTheDocuments) {
  InstallIndexer(hostA_);
  const fs::path docs = MakeDir(hostA_, "C:\\Docs\\Letters");
  WriteFile(docs / "letter.pdf", "%PDF-1.4");
  WriteFile(docs.parent_path() / "loose.txt", "loose");
  Ok(hostA_, {"cabinets", "add", "Docs", "C:\\Docs", "--show-files"});
  Ok(hostA_, {"cabinets", "add", "Other", "C:\\Other"});
  Ok(hostA_, {"index", "Docs"});
  // The indexer works on after the command has returned, so the index files can be relied on only
  // from here.
  ASSERT_TRUE(WaitForIndex(hostA_, "Docs", "complete"));
  // Has to be read before the delete, because the index path cannot be asked for once the cabinet
  // is gone.
  const json before = Cabinet(hostA_, "Docs");
  const fs::path index = Dir(hostA_, before["IndexPath"].get<std::string>());
  ASSERT_TRUE(fs::exists(index / "indexlog.dat"));
  const fs::path data = hostA_ / "drive_c/ProgramData/Quillbox/Settings/Cabinets";
  ASSERT_TRUE(fs::exists(Dir(hostA_, "C:\\Docs\\CABINET FILES.lnk")));
  std::size_t files = 0;
  // Each comparison adds 1 or 0. Only the difference before and after matters, so other .ini files
  // in the folder do no harm.
  for (const auto& entry : fs::directory_iterator(data)) files += entry.path().extension() == ".ini";

  // Lower case on purpose: the command finds "Docs" whatever the case, unlike the Cabinet helper.
  Ok(hostA_, {"cabinets", "delete", "docs"});
  EXPECT_TRUE(Cabinet(hostA_, "Docs").is_null());
  EXPECT_FALSE(Cabinet(hostA_, "Other").is_null());
  EXPECT_FALSE(fs::exists(Dir(hostA_, "C:\\Docs\\CABINET FILES.lnk")));
  EXPECT_FALSE(fs::exists(index));
  std::size_t after = 0;
  for (const auto& entry : fs::directory_iterator(data)) after += entry.path().extension() == ".ini";
  EXPECT_EQ(after, files - 1);
  // The documents stay where they were.
  EXPECT_EQ(ReadFile(docs / "letter.pdf"), "%PDF-1.4");
  EXPECT_EQ(ReadFile(docs.parent_path() / "loose.txt"), "loose");

  // A second delete finds nothing and has to fail, not pass as already done.
  EXPECT_EQ(Suite(hostA_, {"cabinets", "delete", "Docs"}).exitCode, 1);
}

TEST_F(CabinetsE2ETest, ALongListOfCabinetsReachesTheIndexerThroughIndexList) {
  InstallIndexer(hostA_);
  std::vector<std::string> names;
  for (int i = 1; i <= 6; ++i) {
    // Each name has 45 characters, so the six together come to 270 before any separators, too long
    // a list for the indexer's command line here.
    names.push_back("Correspondence with the tax office, year " + std::to_string(2010 + i));
    Ok(hostA_, {"cabinets", "add", names.back(), "C:\\Tax\\" + std::to_string(i)});
  }
  std::vector<std::string> args{"index", "--full"};
  args.insert(args.end(), names.begin(), names.end());
  // The names are replaced by "-INI" and go through the file checked next. The last number is 0
  // with --full; the plain index command in the shared cabinet test gives 1.
  EXPECT_EQ(Ok(hostA_, args).out, "-CABS \"-INI\" 0\n");
  EXPECT_NE(ReadFile(hostA_ / "drive_c/ProgramData/Quillbox/IndexList.ini").find("*" + names[0] + "*"),
            std::string::npos);
  // Proves that the indexer read every name from the file, not only the first.
  for (const std::string& name : names) EXPECT_TRUE(WaitForIndex(hostA_, name, "complete")) << name;
}

TEST_F(CabinetsE2ETest, BadInputLosesNoCabinet) {
  MakeDir(hostA_, "C:\\Gone\\Drawer");
  const fs::path kept = MakeDir(hostA_, "C:\\Kept\\Drawer");
  Ok(hostA_, {"cabinets", "add", "Gone", "C:\\Gone", "--show-files"});
  Ok(hostA_, {"cabinets", "add", "Kept", "C:\\Kept", "--show-files"});
  // A shortcut file that is no shell link, and a folder that went away.
  WriteFile(kept / ".." / "Broken.lnk", "not a shell link at all");
  // Four correct first bytes and seven of rubbish, 11 in all, so it passes a look at the beginning
  // and fails only further in. The length keeps the zero bytes from ending the string.
  WriteFile(kept / ".." / "CABINET FILES.lnk", std::string("\x4C\0\0\0garbage", 11));
  // Done after the adding, so the cabinet stays in the list while its folder is gone.
  fs::remove_all(Dir(hostA_, "C:\\Gone"));

  const json list = SuiteJson(hostA_, {"cabinets"});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["Name"], "Gone");
  EXPECT_EQ(SuiteJson(hostA_, {"locate", "C:\\Kept\\Drawer\\a.pdf"})["Drawer"], "Drawer");
  // A path is matched with the stored cabinet folder, so the lookup still works although nothing
  // is left on the disk.
  EXPECT_EQ(SuiteJson(hostA_, {"locate", "C:\\Gone\\Drawer\\a.pdf"})["Cabinet"], "Gone");
  // Linked drawers are read for a path outside every cabinet folder: the
  // broken shortcuts link nothing.
  EXPECT_EQ(Suite(hostA_, {"locate", "C:\\Kept2"}).exitCode, 1);
  // Reading them changed nothing.
  EXPECT_EQ(ReadFile(Dir(hostA_, "C:\\Kept\\Broken.lnk")), "not a shell link at all");

  struct Usage {
    std::vector<std::string> args;
  };
  // Each entry breaks one rule, such as a missing path, a --drawer without its value, a drawer on
  // a cabinet that is not advanced, or an unknown option. All must end with 2.
  for (const Usage& u : {Usage{{"cabinets", "add", "X"}}, Usage{{"cabinets", "add", "X", "C:\\X", "--drawer"}},
                         Usage{{"cabinets", "add", "X", "C:\\X", "--drawer", "A=C:\\A"}},
                         Usage{{"cabinets", "frobnicate"}}, Usage{{"locate"}}, Usage{{"locate", "C:\\", "--bogus"}},
                         Usage{{"template", "apply", "T"}}, Usage{{"index", "--bogus"}}}) {
    const ProcessResult r = Suite(hostA_, u.args);
    EXPECT_EQ(r.exitCode, 2) << u.args[0] << " " << r.err;
  }
  // The refused commands that tried to add X must not have stored it, not even in part.
  EXPECT_EQ(SuiteJson(hostA_, {"cabinets"}).size(), 2u);
}

TEST_F(CabinetsE2ETest, ATemplateMakesItsFoldersBelowAnyFolder) {
  const fs::path text = hostA_ / "template.txt";
  // A tab in front makes a folder the child of the line above with less indent, so both years
  // belong below Clients.
  WriteFile(text, "[Template]\r\nName=Clients\r\n\r\n[TreeText]\r\nClients\r\n\t2016\r\n\t2015\r\nTax\r\n");
  Ok(hostA_, {"add", "template", text.string()});
  const fs::path target = MakeDir(hostA_, "C:\\Cab");
  const ProcessResult r = Ok(hostA_, {"template", "apply", "clients", "C:\\Cab"});
  // The years come out sorted, although the template lists 2016 first.
  EXPECT_EQ(r.out, "Clients\r\n\t2015\r\n\t2016\r\nTax\n");
  EXPECT_TRUE(fs::is_directory(target / "Clients/2015"));
  EXPECT_TRUE(fs::is_directory(target / "Clients/2016"));
  EXPECT_TRUE(fs::is_directory(target / "Tax"));
  // A folder that is not there, and a template nobody made.
  EXPECT_EQ(Suite(hostA_, {"template", "apply", "Clients", "C:\\Missing"}).exitCode, 1);
  // The command must fail without creating the target folder on the way.
  EXPECT_FALSE(fs::exists(Dir(hostA_, "C:\\Missing")));
  EXPECT_EQ(Suite(hostA_, {"template", "apply", "Nothing", "C:\\Cab"}).exitCode, 1);
}

TEST_F(CabinetsE2ETest, ASharedCabinetAndItsIndexOwnerAsTheSecondComputerSeesThem) {
  InstallIndexer(hostA_);
  // B gets an indexer as well, so the later refusal can only come from the ownership of the index
  // and not from a missing program.
  InstallIndexer(hostB_);
  MakeDir(hostA_, "\\\\server\\share\\Cabinets\\Acme");
  MakeDir(hostA_, "\\\\server\\share\\Indexes\\Clients");
  Ok(hostA_, {"cabinets", "add", "Clients", "\\\\server\\share\\Cabinets", "--shared", "--index-path",
              "\\\\server\\share\\Indexes\\Clients"});
  Ok(hostA_, {"cabinets", "add", "Mine", "C:\\Mine"});

  const json list = SuiteJson(hostB_, {"cabinets"});
  ASSERT_EQ(list.size(), 1u);  // A's local cabinet stays on A
  EXPECT_EQ(list[0]["Name"], "Clients");
  EXPECT_EQ(list[0]["Shared"], true);
  EXPECT_EQ(list[0]["IndexOwner"], "");
  // B finds the cabinet through the share alone, and the drawer again takes its spelling from the
  // path asked for.
  const json found = SuiteJson(hostB_, {"locate", "\\\\server\\share\\Cabinets\\ACME\\x.pdf"});
  EXPECT_EQ(found["Cabinet"], "Clients");
  EXPECT_EQ(found["Drawer"], "ACME");

  // A indexes first and owns the index; B sees the index busy while A's
  // indexer works, then complete, and may not index it.
  const ProcessResult started =
      RunProgram(BinPath("qbsuite"), {"index", "Clients"},
                 {{"QB_HOST_ROOT", hostA_.string()},
                  {"QB_EXE_PATH", "C:\\Program Files\\Quillbox\\Main\\qbsuite.exe"},
                  {"QB_INDEXER_HOLD_MS", "2000"}});
  // The program is started directly here to pass the extra setting of 2000 ms, which keeps A's
  // index busy long enough for B's repeated queries to see it.
  ASSERT_EQ(started.exitCode, 0) << started.err;
  EXPECT_EQ(started.out, "-CABS \"Clients\" 1\n");
  // Busy has to be waited for before complete; the other way round the busy state would already be
  // over.
  EXPECT_TRUE(WaitForIndex(hostB_, "Clients", "busy"));
  ASSERT_TRUE(WaitForIndex(hostB_, "Clients", "complete"));
  EXPECT_EQ(Cabinet(hostB_, "Clients")["IndexOwner"], "DESK-A");
  const ProcessResult refused = Suite(hostB_, {"index", "Clients"});
  EXPECT_EQ(refused.exitCode, 1);
  // The message must name the owner, so the user on B learns which computer may index.
  EXPECT_NE(refused.err.find("belongs to DESK-A"), std::string::npos) << refused.err;
  // A may index again.
  Ok(hostA_, {"index", "--full", "Clients"});
}

}  // namespace
}  // namespace qb::test
