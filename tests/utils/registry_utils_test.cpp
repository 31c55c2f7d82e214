/*
 * Exercises the registry helpers through the platform's registry layer, from string reads of
 * limited size to removal of whole trees. Many cases use two routes: values written raw are read
 * through a helper, and values written by a helper are read raw, so that an error shared by a
 * helper's reader and writer can't cancel itself out. Raw and RawRead are that second route. The
 * cases also pin how each helper reports failure, which differs: an empty string, false with the
 * output kept, false with the output zeroed, or an exception.
 */
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "platform/emulated/host.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "utils/registry_object.h"
#include "utils/registry_utils.h"

namespace qb::utils {
namespace {

namespace reg = platform::reg;

class RegistryUtilsTest : public test::HostFixture {
 protected:
  // Writes a raw value, creating the key.
  static void Raw(HKey root, const std::string& key, const std::string& name, platform::DWord type,
                  const std::string& bytes) {
    reg::HKey h = 0;
    // ASSERT_EQ leaves only the function it stands in, and that function must return void. A
    // failure here ends Raw and marks the test failed, but the calling test goes on.
    ASSERT_EQ(reg::CreateKey(root, key, reg::kKeyAllAccess, &h), 0);
    ASSERT_EQ(reg::SetValue(h, name, type, bytes.data(), static_cast<platform::DWord>(bytes.size())), 0);
    reg::CloseKey(h);
  }
  // False means either that the key did not open or that the value could not be read; callers
  // can't tell which. Once the key is open, the handle is closed whether or not the query
  // succeeds.
  static bool RawRead(HKey root, const std::string& key, const std::string& name, platform::DWord* type,
                      std::string* data) {
    reg::HKey h = 0;
    if (reg::OpenKey(root, key, reg::kKeyRead, &h) != 0) return false;
    bool ok = reg::QueryValue(h, name, type, data) == 0;
    reg::CloseKey(h);
    return ok;
  }
};

TEST_F(RegistryUtilsTest, ReadRegStringFitsOnlyWhatTheBufferHolds) {
  // 511 characters and the NUL fill the 1024 bytes exactly; 512 do not fit.
  const std::string fits(511, 'a');
  const std::string tooLong(512, 'b');
  WriteMachineString("Software\\T", "Fits", fits);
  WriteMachineString("Software\\T", "TooLong", tooLong);
  EXPECT_EQ(ReadMachineString("Software\\T", "Fits"), fits);
  // With its NUL this text needs 2 * 513 = 1026 bytes. The result is empty rather than cut short,
  // so a caller can't tell a value that is too long from a missing value or a missing key.
  EXPECT_EQ(ReadMachineString("Software\\T", "TooLong"), "");
  EXPECT_EQ(ReadMachineString("Software\\T", "Missing"), "");
  EXPECT_EQ(ReadMachineString("Software\\Missing", "Fits"), "");
  // Whatever the type, the bytes are read as UTF-16 text up to the first NUL.
  Raw(kHKeyClassesRoot, ".x", "", reg::kRegSz, RegStringToBytes("x.Doc"));
  // An empty value name addresses the key's default value.
  EXPECT_EQ(ReadClassesString(".x", ""), "x.Doc");
  // The length of 4 has to be given because the literal holds NUL bytes, and conversion from a C
  // string would stop at the first. As UTF-16LE, 42 00 is B and 41 00 is A. No terminator is among
  // the bytes, so the text must also end where the data ends.
  Raw(kHKeyClassesRoot, ".x", "n", reg::kRegDword, std::string("\x42\x00\x41\x00", 4));
  EXPECT_EQ(ReadClassesString(".x", "n"), "BA");
}

TEST_F(RegistryUtilsTest, WriteRegStringStoresUtf16WithTerminator) {
  WriteRegString(kHKeyCurrentUser, "Software\\T", "Name", "Grüße");
  platform::DWord type = 0;
  std::string data;
  ASSERT_TRUE(RawRead(kHKeyCurrentUser, "Software\\T", "Name", &type, &data));
  EXPECT_EQ(type, reg::kRegSz);
  // The size counts UTF-16 units, not UTF-8 bytes: five characters and the NUL make 12 bytes,
  // although the same text takes seven bytes in UTF-8.
  EXPECT_EQ(data.size(), 2 * (5 + 1));
  EXPECT_EQ(data, platform::Utf8ToUtf16LeBytes("Grüße") + std::string(2, '\0'));
}

TEST_F(RegistryUtilsTest, RegReadValueLeavesTheCallersTextOnFailure) {
  std::string text = "preset";
  EXPECT_FALSE(RegReadString(kHKeyCurrentUser, "Software\\Nope", "V", text, false));
  EXPECT_EQ(text, "preset");
  ASSERT_TRUE(RegWriteValue(kHKeyCurrentUser, "Software\\T", "Num", "42", 4));
  // A DWORD read as a string is a type error: false, text untouched.
  EXPECT_FALSE(RegReadString(kHKeyCurrentUser, "Software\\T", "Num", text, false));
  EXPECT_EQ(text, "preset");
  EXPECT_TRUE(RegReadValue(kHKeyCurrentUser, "Software\\T", "Num", text, 4, true));
  EXPECT_EQ(text, "42");
}

TEST_F(RegistryUtilsTest, RegWriteValueByTypeCode) {
  struct Case {
    int type;
    std::string value;
    bool result;
    bool written;
    platform::DWord storedType;
  } cases[] = {
      {1, "plain", true, true, reg::kRegSz},
      {2, "%WINDIR%\\x", true, true, reg::kRegExpandSz},
      {7, "multi", true, true, reg::kRegSz},  // type 7 is written as a plain string
      {4, "-5", true, true, reg::kRegDword},
      {4, "0x10", true, true, reg::kRegDword},
      {4, "not a number", false, false, 0},
      {3, "binary", false, false, 0},  // no writer: nothing written, and it says so
  };
  int n = 0;
  // Values are named V0 to V6 by row position. The reads after the loop rely on V3 being the "-5"
  // row and V4 the "0x10" row, so a new row belongs at the end.
  for (const auto& c : cases) {
    const std::string name = "V" + std::to_string(n++);
    EXPECT_EQ(RegWriteValue(kHKeyCurrentUser, "Software\\Types", name, c.value, c.type), c.result) << c.type;
    platform::DWord type = 0;
    std::string data;
    EXPECT_EQ(RawRead(kHKeyCurrentUser, "Software\\Types", name, &type, &data), c.written) << c.type;
    if (c.written) {
      EXPECT_EQ(type, c.storedType) << c.type;
    }
  }
  std::string text;
  ASSERT_TRUE(RegReadValue(kHKeyCurrentUser, "Software\\Types", "V3", text, 4, false));
  // The DWORD is read back as a signed number, so -5 doesn't return as 4294967291. Hexadecimal
  // input loses its notation: 0x10 returns as decimal 16.
  EXPECT_EQ(text, "-5");
  ASSERT_TRUE(RegReadValue(kHKeyCurrentUser, "Software\\Types", "V4", text, 4, false));
  EXPECT_EQ(text, "16");
}

TEST_F(RegistryUtilsTest, WholeTreeRemovalVersusOneKeyDelete) {
  for (const char* key : {"Software\\Tree\\A\\Deep", "Software\\Tree\\B", "Software\\Tree\\A\\Other"})
    ASSERT_TRUE(RegWriteValue(kHKeyLocalMachine, key, "v", "1", 1));
  DeleteMachineKey("Software\\Tree");  // still has sub-keys: nothing happens
  EXPECT_TRUE(MachineKeyExists("Software\\Tree\\A\\Deep"));
  EXPECT_TRUE(RegRemoveKey(kHKeyLocalMachine, "Software\\Tree", false));
  EXPECT_FALSE(MachineKeyExists("Software\\Tree"));
  EXPECT_TRUE(MachineKeyExists("Software"));
  // The first removal took the key itself along with its sub-keys, so a second one finds nothing
  // and reports false.
  EXPECT_FALSE(RegRemoveKey(kHKeyLocalMachine, "Software\\Tree", false));
  ASSERT_TRUE(RegWriteValue(kHKeyLocalMachine, "Software\\Leaf", "v", "1", 1));
  DeleteMachineKey("Software\\Leaf");
  EXPECT_FALSE(MachineKeyExists("Software\\Leaf"));
}

TEST_F(RegistryUtilsTest, ValueAndKeyQueries) {
  ASSERT_TRUE(RegWriteString(kHKeyCurrentUser, "Software\\Q", "Name", "x"));
  // Key and value names match without regard to letter case.
  EXPECT_TRUE(RegValueExists(kHKeyCurrentUser, "software\\q", "NAME", false));
  EXPECT_FALSE(RegValueExists(kHKeyCurrentUser, "Software\\Q", "Other", false));
  EXPECT_TRUE(RegKeyExists(kHKeyCurrentUser, "Software\\Q", true));
  EXPECT_FALSE(RegKeyExists(kHKeyCurrentUser, "Software\\Q\\Sub", false));
  EXPECT_TRUE(RegRemoveValue(kHKeyCurrentUser, "Software\\Q", "Name", false));
  EXPECT_FALSE(RegRemoveValue(kHKeyCurrentUser, "Software\\Q", "Name", false));
  EXPECT_FALSE(RegValueExists(kHKeyCurrentUser, "Software\\Q", "Name", false));
}

TEST_F(RegistryUtilsTest, ReadUserDWordRaisesOnWrongTypeAndDpiSwallowsIt) {
  int number = 99;
  EXPECT_FALSE(ReadUserDWord("Control Panel\\Desktop\\WindowMetrics", "AppliedDPI", number));
  // Unlike RegReadString, a failed read here overwrites the caller's variable: 99 becomes 0.
  EXPECT_EQ(number, 0);
  EXPECT_EQ(GetAppliedDPI(), 0);
  ASSERT_TRUE(RegWriteValue(kHKeyCurrentUser, "Control Panel\\Desktop\\WindowMetrics", "AppliedDPI", "120", 4));
  EXPECT_EQ(GetAppliedDPI(), 120);
  // Writing the same name with type 1 turns the DWORD into a string. The direct read then throws,
  // while GetAppliedDPI reports 0, the same result as for a missing value.
  ASSERT_TRUE(RegWriteValue(kHKeyCurrentUser, "Control Panel\\Desktop\\WindowMetrics", "AppliedDPI", "120", 1));
  EXPECT_THROW(ReadUserDWord("Control Panel\\Desktop\\WindowMetrics", "AppliedDPI", number), ERegistryException);
  EXPECT_EQ(GetAppliedDPI(), 0);
}

TEST_F(RegistryUtilsTest, ProtectedKeyCannotBeWritten) {
  ASSERT_TRUE(RegWriteString(kHKeyCurrentUser, "Software\\Locked", "v", "old"));
  ASSERT_EQ(reg::SetKeyReadOnly(kHKeyCurrentUser, "Software\\Locked", true), 0);
  EXPECT_FALSE(RegWriteString(kHKeyCurrentUser, "Software\\Locked", "v", "new"));
  std::string text;
  // Read-only blocks the write but not the read, and the old text shows that the refused write
  // changed nothing.
  EXPECT_TRUE(RegReadString(kHKeyCurrentUser, "Software\\Locked", "v", text, false));
  EXPECT_EQ(text, "old");
}

}  // namespace
}  // namespace qb::utils
