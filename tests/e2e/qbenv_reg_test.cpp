// qbenv reg, run as a separate program against the test's host.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace qb::test {
namespace {

namespace reg = platform::reg;

constexpr const char* kOk = "The operation completed successfully.\n";
constexpr const char* kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.\n";

class QbenvRegTest : public HostFixture {
 protected:
  ProcessResult Reg(std::vector<std::string> args) {
    args.insert(args.begin(), "reg");
    return RunProgram(BinPath("qbenv"), args);
  }
  // Runs qbenv reg with text on standard input.
  ProcessResult RegWithInput(const std::string& input, const std::string& args) {
    return RunProgram("/bin/sh", {"-c", "printf '" + input + "' | '" + BinPath("qbenv").string() +
                                            "' reg " + args});
  }
  void ExpectOk(const std::vector<std::string>& args) {
    auto r = Reg(args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << " " << args[1] << ": " << r.err;
    EXPECT_EQ(r.out, kOk);
  }
  std::string Value(reg::HKey root, const std::string& sub, const std::string& name,
                    platform::DWord* type = nullptr) {
    reg::HKey key = 0;
    if (reg::OpenKey(root, sub, reg::kKeyRead, &key)) return "<no key>";
    std::string data;
    platform::Long rc = reg::QueryValue(key, name, type, &data);
    reg::CloseKey(key);
    return rc ? "<no value>" : data;
  }
};

std::string Sz(const std::string& text) {
  return platform::Utf8ToUtf16LeBytes(text) + std::string(2, '\0');
}

TEST_F(QbenvRegTest, RoundTripsEveryValueTypeThroughAddQueryExportImport) {
  const std::string key = "HKCU\\Software\\RoundTrip";
  struct Case {
    std::vector<std::string> add;  // after "/v NAME" or "/ve"
    std::string row;
  } cases[] = {
      {{"/v", "Text", "/d", "Hello, World"}, "    Text    REG_SZ    Hello, World\n"},
      {{"/ve", "/d", "C:\\Program Files\\\"Q\""}, "    (Default)    REG_SZ    C:\\Program Files\\\"Q\"\n"},
      {{"/v", "Ünïcode", "/t", "REG_SZ", "/d", "日本語"}, "    Ünïcode    REG_SZ    日本語\n"},
      {{"/v", "Path", "/t", "REG_EXPAND_SZ", "/d", "%WINDIR%\\x"},
       "    Path    REG_EXPAND_SZ    %WINDIR%\\x\n"},
      {{"/v", "List", "/t", "REG_MULTI_SZ", "/d", "a\\0b\\0c"}, "    List    REG_MULTI_SZ    a\\0b\\0c\n"},
      {{"/v", "Sep", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "x#y"}, "    Sep    REG_MULTI_SZ    x\\0y\n"},
      {{"/v", "Count", "/t", "REG_DWORD", "/d", "291"}, "    Count    REG_DWORD    0x123\n"},
      {{"/v", "Hex", "/t", "REG_DWORD", "/d", "0xFFFFFFFF"}, "    Hex    REG_DWORD    0xffffffff\n"},
      {{"/v", "Big", "/t", "REG_QWORD", "/d", "0x1122334455667788"},
       "    Big    REG_QWORD    0x1122334455667788\n"},
      {{"/v", "Bin", "/t", "REG_BINARY", "/d", "00ff10AB"}, "    Bin    REG_BINARY    00FF10AB\n"},
      {{"/v", "Nothing", "/t", "REG_BINARY"}, "    Nothing    REG_BINARY    \n"},
      {{"/v", "None", "/t", "REG_NONE", "/d", "n"}, "    None    REG_NONE    6E000000\n"},
      {{"/v", "Use Explorer style file dialogs", "/t", "0x80000009", "/d", "01000000"},
       "    Use Explorer style file dialogs    0x80000009    01000000\n"},
  };
  std::string expected = "\nHKEY_CURRENT_USER\\Software\\RoundTrip\n";
  for (const auto& c : cases) {
    std::vector<std::string> args{"add", key};
    args.insert(args.end(), c.add.begin(), c.add.end());
    args.push_back("/f");
    ExpectOk(args);
    expected += c.row;
  }
  expected += "\n";
  ExpectOk({"add", key + "\\Sub", "/v", "inner", "/d", "x"});
  expected += "HKEY_CURRENT_USER\\Software\\RoundTrip\\Sub\n";

  auto query = Reg({"query", key});
  EXPECT_EQ(query.exitCode, 0);
  EXPECT_EQ(query.out, expected);

  platform::DWord type = 0;
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\RoundTrip", "Use Explorer style file dialogs", &type),
            std::string("\x01\0\0\0", 4));
  EXPECT_EQ(type, 0x80000009u);
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\RoundTrip", "List", &type),
            Sz("a") + Sz("b") + Sz("c") + std::string(2, '\0'));
  EXPECT_EQ(type, reg::kRegMultiSz);

  const auto file = root_ / "export.reg";
  ExpectOk({"export", key, file.string()});
  const std::string bytes = ReadFile(file);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  const std::string text = platform::Utf16LeBytesToUtf8(bytes.substr(2));
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\RoundTrip]\r\n", 0),
            0u);
  EXPECT_NE(text.find("\"Use Explorer style file dialogs\"=hex(80000009):01,00,00,00\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\"Count\"=dword:00000123\r\n"), std::string::npos);

  ExpectOk({"delete", key, "/f"});
  auto gone = Reg({"query", key});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_EQ(gone.err, kNotFound);

  ExpectOk({"import", file.string()});
  query = Reg({"query", key});
  EXPECT_EQ(query.exitCode, 0);
  EXPECT_EQ(query.out, expected);
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\RoundTrip\\Sub", "inner"), Sz("x"));

  // Without /y an existing file is kept when nobody answers.
  auto again = Reg({"export", key, file.string()});
  EXPECT_NE(again.out.find("(Yes/No)?"), std::string::npos);
  EXPECT_EQ(ReadFile(file), bytes);
}

TEST_F(QbenvRegTest, ImportAppliesDeletionsAndReadsUtf8AndAnsi) {
  ExpectOk({"add", "HKLM\\Software\\Imp\\Old\\Deep", "/v", "x", "/d", "1", "/f"});
  ExpectOk({"add", "HKLM\\Software\\Imp", "/v", "drop", "/d", "1", "/f"});
  ExpectOk({"add", "HKLM\\Software\\Imp", "/ve", "/d", "default", "/f"});
  ExpectOk({"add", "HKLM\\Software\\Imp", "/v", "keep", "/d", "1", "/f"});
  const auto file = root_ / "changes.reg";
  WriteFile(file,
            "Windows Registry Editor Version 5.00\n\n"
            "[-HKEY_LOCAL_MACHINE\\Software\\Imp\\Old]\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Imp]\n"
            "\"drop\"=-\n"
            "@=-\n"
            "\"caf\xE9\"=\"cr\xE8me\"\n");  // Windows-1252
  ExpectOk({"import", file.string()});
  EXPECT_EQ(Value(reg::kHKeyLocalMachine, "Software\\Imp\\Old", "x"), "<no key>");
  EXPECT_EQ(Value(reg::kHKeyLocalMachine, "Software\\Imp", "drop"), "<no value>");
  EXPECT_EQ(Value(reg::kHKeyLocalMachine, "Software\\Imp", ""), "<no value>");
  EXPECT_EQ(Value(reg::kHKeyLocalMachine, "Software\\Imp", "keep"), Sz("1"));
  EXPECT_EQ(Value(reg::kHKeyLocalMachine, "Software\\Imp", "café"), Sz("crème"));

  WriteFile(file, "not a registry file\n");
  auto bad = Reg({"import", file.string()});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("ERROR: Error accessing the registry."), std::string::npos);
  auto missing = Reg({"import", (root_ / "missing.reg").string()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("ERROR: Error opening the file."), std::string::npos);
}

TEST_F(QbenvRegTest, QueryLayoutFollowsReg) {
  ExpectOk({"add", "HKCU\\Software\\Lay", "/v", "Test1", "/d", "Hello, World", "/f"});
  ExpectOk({"add", "HKCU\\Software\\Lay", "/v", "Wine", "/d", "First instance", "/f"});
  ExpectOk({"add", "HKCU\\Software\\Lay\\subkey", "/v", "Wine", "/d", "Second instance", "/f"});
  ExpectOk({"add", "HKCU\\Software\\Lay\\subkey\\empty"});
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
  } cases[] = {
      {{"query", "HKCU\\Software\\Lay\\"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\n"
       "    Test1    REG_SZ    Hello, World\n"
       "    Wine    REG_SZ    First instance\n\n"
       "HKEY_CURRENT_USER\\Software\\Lay\\subkey\n"},
      {{"query", "HKEY_CURRENT_USER\\Software\\Lay", "/s"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\n"
       "    Test1    REG_SZ    Hello, World\n"
       "    Wine    REG_SZ    First instance\n\n"
       "HKEY_CURRENT_USER\\Software\\Lay\\subkey\n"
       "    Wine    REG_SZ    Second instance\n\n"
       "HKEY_CURRENT_USER\\Software\\Lay\\subkey\\empty\n\n"},
      {{"query", "hkcu\\Software\\Lay", "/v", "test1"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\n    Test1    REG_SZ    Hello, World\n\n"},
      {{"query", "HKCU\\Software\\Lay\\subkey"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\\subkey\n    Wine    REG_SZ    Second instance\n\n"
       "HKEY_CURRENT_USER\\Software\\Lay\\subkey\\empty\n"},
      {{"query", "HKCU\\Software\\Lay", "/ve"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\n    (Default)    REG_SZ    (value not set)\n\n"},
      {{"query", "HKCU\\Software\\Lay", "/v", "Wine", "/s"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\n    Wine    REG_SZ    First instance\n\n"
       "HKEY_CURRENT_USER\\Software\\Lay\\subkey\n    Wine    REG_SZ    Second instance\n\n"
       "End of search: 2 match(es) found.\n"},
      {{"query", "HKCU\\Software\\Lay", "/f", "instance", "/s"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\n    Wine    REG_SZ    First instance\n\n"
       "HKEY_CURRENT_USER\\Software\\Lay\\subkey\n    Wine    REG_SZ    Second instance\n\n"
       "End of search: 2 match(es) found.\n"},
      {{"query", "HKCU\\Software\\Lay", "/f", "EMPTY", "/s", "/k"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Lay\\subkey\\empty\nEnd of search: 1 match(es) found.\n"},
      {{"query", "HKCU\\Software\\Lay", "/f", "Instance", "/c"}, 1, "\nEnd of search: 0 match(es) found.\n"},
      {{"query", "HKCU\\Software\\Lay", "/v", "missing"}, 1, ""},
      {{"query", "HKCU\\Software\\Nope"}, 1, ""},
  };
  for (const auto& c : cases) {
    auto r = Reg(c.args);
    std::string what = c.args[0] + " " + c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : "");
    EXPECT_EQ(r.exitCode, c.exitCode) << what;
    EXPECT_EQ(r.out, c.out) << what;
    if (c.exitCode && c.out.empty()) {
      EXPECT_EQ(r.err, kNotFound) << what;
    }
  }
}

TEST_F(QbenvRegTest, AsksBeforeOverwritingOrDeleting) {
  ExpectOk({"add", "HKCU\\Software\\Ask", "/v", "v", "/d", "old"});
  auto noAnswer = Reg({"add", "HKCU\\Software\\Ask", "/v", "v", "/d", "new"});
  EXPECT_EQ(noAnswer.out.rfind("Value v exists, overwrite(Yes/No)? ", 0), 0u) << noAnswer.out;
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Ask", "v"), Sz("old"));
  auto no = RegWithInput("no\\n", "add 'HKCU\\Software\\Ask' /v v /d new");
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Ask", "v"), Sz("old")) << no.out;
  auto yes = RegWithInput("yes\\n", "add 'HKCU\\Software\\Ask' /v v /d new");
  EXPECT_EQ(yes.exitCode, 0);
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Ask", "v"), Sz("new")) << yes.out;

  auto keep = Reg({"delete", "HKCU\\Software\\Ask"});
  EXPECT_NE(keep.out.find("Permanently delete the registry key HKEY_CURRENT_USER\\Software\\Ask (Yes/No)?"),
            std::string::npos);
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Ask", "v"), Sz("new"));
  Reg({"delete", "HKCU\\Software\\Ask", "/v", "v"});
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Ask", "v"), Sz("new"));
  auto y = RegWithInput("y\\n", "delete 'HKCU\\Software\\Ask' /v v");
  EXPECT_EQ(y.exitCode, 0);
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Ask", "v"), "<no value>");
  auto missing = Reg({"delete", "HKCU\\Software\\Ask", "/v", "v", "/f"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, kNotFound);
}

TEST_F(QbenvRegTest, ProtectMakesAKeyReadOnlyForEveryProcess) {
  ExpectOk({"add", "HKCU\\Software\\Corel\\Shared Settings\\19", "/v", "Use Explorer style file dialogs",
            "/t", "0x80000009", "/d", "01000000"});
  ExpectOk({"protect", "HKCU\\Software\\Corel"});
  auto denied = Reg({"add", "HKCU\\Software\\Corel\\Shared Settings\\19", "/v",
                     "Use Explorer style file dialogs", "/t", "0x80000009", "/d", "00000000", "/f"});
  EXPECT_EQ(denied.exitCode, 1);
  EXPECT_EQ(denied.err, "ERROR: Access is denied.\n");
  EXPECT_EQ(Reg({"delete", "HKCU\\Software\\Corel", "/f"}).exitCode, 1);
  EXPECT_EQ(Reg({"add", "HKCU\\Software\\Corel\\New"}).exitCode, 1);
  EXPECT_EQ(Reg({"query", "HKCU\\Software\\Corel", "/s"}).exitCode, 0);
  // This process sees the mark too.
  reg::HKey key = 0;
  EXPECT_EQ(reg::OpenKey(reg::kHKeyCurrentUser, "Software\\Corel\\Shared Settings\\19", reg::kKeyWrite, &key),
            platform::win::kErrorAccessDenied);

  ExpectOk({"unprotect", "HKCU\\Software\\Corel"});
  ExpectOk({"add", "HKCU\\Software\\Corel\\Shared Settings\\19", "/v", "Use Explorer style file dialogs",
            "/t", "0x80000009", "/d", "00000000", "/f"});
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Corel\\Shared Settings\\19",
                  "Use Explorer style file dialogs"),
            std::string(4, '\0'));
}

TEST_F(QbenvRegTest, RejectsBadArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {"query"},
      {"query", "HKXX\\Software"},
      {"query", "\\\\server\\HKLM\\Software"},
      {"query", "HKCU\\Software", "/v"},
      {"query", "HKCU\\Software", "/v", "a", "/ve"},
      {"query", "HKCU\\Software", "/s", "/s"},
      {"add", "HKCU\\Software\\Bad", "/t", "REG_DWORD", "/d", "12abc"},
      {"add", "HKCU\\Software\\Bad", "/t", "REG_DWORD", "/d", "4294967296"},
      {"add", "HKCU\\Software\\Bad", "/t", "REG_BINARY", "/d", "123"},
      {"add", "HKCU\\Software\\Bad", "/t", "REG_WHATEVER"},
      {"add", "HKCU\\Software\\Bad", "/v", "a", "/ve"},
      {"add", "HKCU\\Software\\Bad", "extra"},
      {"delete", "HKCU", "/f"},
      {"export", "HKCU\\Software"},
      {"frobnicate"},
  };
  for (const auto& args : cases) {
    auto r = Reg(args);
    EXPECT_EQ(r.exitCode, 1) << args[0] << (args.size() > 1 ? " " + args[1] : "");
    EXPECT_NE(r.err.find("ERROR: "), std::string::npos) << r.err;
  }
  EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Bad", ""), "<no key>");
  auto help = Reg({"add", "/?"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("0x80000009"), std::string::npos);
}

TEST_F(QbenvRegTest, ParallelImportsLoseNoWrite) {
  // Each import writes value after value, so the two processes' writes interleave.
  constexpr int kProcesses = 2;
  constexpr int kValues = 150;
  std::vector<std::filesystem::path> files;
  for (int p = 0; p < kProcesses; ++p) {
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Mass]\n";
    for (int i = 0; i < kValues; ++i)
      text += "\"p" + std::to_string(p) + "_" + std::to_string(i) + "\"=dword:00000001\n";
    files.push_back(root_ / ("mass" + std::to_string(p) + ".reg"));
    WriteFile(files.back(), text);
  }
  std::vector<std::thread> importers;
  std::vector<int> exitCodes(kProcesses, -1);
  for (int p = 0; p < kProcesses; ++p)
    importers.emplace_back([&, p] { exitCodes[p] = Reg({"import", files[p].string()}).exitCode; });
  for (auto& t : importers) t.join();
  for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(exitCodes[p], 0);
  reg::HKey key = 0;
  ASSERT_EQ(reg::OpenKey(reg::kHKeyCurrentUser, "Software\\Mass", reg::kKeyRead, &key), 0);
  platform::DWord values = 0;
  EXPECT_EQ(reg::QueryInfoKey(key, nullptr, &values), 0);
  EXPECT_EQ(values, static_cast<platform::DWord>(kProcesses * kValues));
  reg::CloseKey(key);
}

TEST_F(QbenvRegTest, ParallelProcessesLoseNoWrite) {
  constexpr int kWriters = 2;
  constexpr int kAdds = 50;
  std::vector<std::thread> writers;
  std::vector<int> failures(kWriters, 0);
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < kAdds; ++i) {
        auto r = RunProgram(BinPath("qbenv"), {"reg", "add", "HKCU\\Software\\Parallel", "/v",
                                               "w" + std::to_string(w) + "_" + std::to_string(i),
                                               "/t", "REG_DWORD", "/d", std::to_string(i), "/f"});
        if (r.exitCode != 0) ++failures[w];
      }
    });
  }
  for (auto& t : writers) t.join();
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(failures[w], 0) << "writer " << w;

  reg::HKey key = 0;
  ASSERT_EQ(reg::OpenKey(reg::kHKeyCurrentUser, "Software\\Parallel", reg::kKeyRead, &key), 0);
  platform::DWord values = 0;
  EXPECT_EQ(reg::QueryInfoKey(key, nullptr, &values), 0);
  EXPECT_EQ(values, static_cast<platform::DWord>(kWriters * kAdds));
  reg::CloseKey(key);
  for (int w = 0; w < kWriters; ++w) {
    platform::DWord last = kAdds - 1;
    const std::string name = "w" + std::to_string(w) + "_" + std::to_string(kAdds - 1);
    EXPECT_EQ(Value(reg::kHKeyCurrentUser, "Software\\Parallel", name),
              std::string(reinterpret_cast<const char*>(&last), 4));
  }
}

}  // namespace
}  // namespace qb::test
