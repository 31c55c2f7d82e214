/*
 * Checks that the registry calls answer as Windows does: how names match, what enumeration
 * returns, how sizes are reported, and which error code each misuse gives. The tests make keys
 * through the fixture's helpers and call the API directly where the code it returns is the point.
 * Where a result must outlast the process's memory, ResetHostCaches drops the caches, so that the
 * next open has to load the stored keys again.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "registry_test_util.h"
#include "platform/host.h"
#include "platform/text.h"

namespace qb::platform::reg {
namespace {

using win::kErrorSuccess;

class RegistryTest : public RegistryFixture {};

// The first write fixes the spelling. The second, under "SETTING", replaces the data but leaves
// the name "Setting", as the list of names shows further down.
TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  HKey key = Create(kHKeyCurrentUser, "Software\\MyApp\\Größe");
  Put(key, "Setting", kRegSz, Sz("one"));
  Put(key, "SETTING", kRegSz, Sz("two"));  // the same value
  CloseKey(key);

  EXPECT_EQ(Get(kHKeyCurrentUser, "SOFTWARE\\myapp\\GRÖßE", "setting"), Sz("two"));
  // Windows upper-cases names one letter at a time: "ß" has no one-letter
  // capital, so "GRÖSSE" names another key.
  EXPECT_EQ(Get(kHKeyCurrentUser, "Software\\MyApp\\GRÖSSE", "setting"), "<no key>");
  HKey sw = 0;
  ASSERT_EQ(OpenKey(kHKeyCurrentUser, "software", kKeyRead, &sw), kErrorSuccess);
  EXPECT_EQ(SubKeys(sw), std::vector<std::string>{"MyApp"});
  CloseKey(sw);
  // Starts as true so that the false expected below can only come from the call.
  bool created = true;
  ASSERT_EQ(CreateKey(kHKeyCurrentUser, "SOFTWARE\\MYAPP\\größe", kKeyAllAccess, &key, &created),
            kErrorSuccess);
  EXPECT_FALSE(created);
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"Setting"});
  EXPECT_EQ(DeleteValue(key, "sEtTiNg"), kErrorSuccess);
  EXPECT_TRUE(ValueNames(key).empty());
  CloseKey(key);
}

// Windows promises no order of values ("values are not ordered"), only that
// each is listed once; sub-keys come sorted.
TEST_F(RegistryTest, EnumeratesSubKeysSortedAndEveryValueOnceAlsoAfterReloading) {
  // Names are made out of order, and one key and one value are deleted and made again, so neither
  // the order of creation nor leftovers of a deletion can pass for the right answer.
  HKey key = Create(kHKeyLocalMachine, "Software\\Order");
  for (const char* name : {"b", "a", "C"}) CloseKey(Create(key, name));
  for (const char* name : {"z", "y", "x"}) Put(key, name, kRegSz, Sz(name));
  ASSERT_EQ(DeleteValue(key, "y"), kErrorSuccess);
  Put(key, "y", kRegSz, Sz("again"));
  Put(key, "z", kRegSz, Sz("changed"));
  ASSERT_EQ(DeleteKey(key, "a"), kErrorSuccess);
  CloseKey(Create(key, "a"));
  CloseKey(key);

  // Both passes check the same things: the first on what the calls above left in memory, the
  // second after the reset at the end of the first.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "cached" : "reloaded from the file");
    key = 0;
    ASSERT_EQ(OpenKey(kHKeyLocalMachine, "Software\\Order", kKeyRead, &key), kErrorSuccess);
    // Sub-keys sorted ignoring case, as Windows enumerates (and exports) them.
    EXPECT_EQ(SubKeys(key), (std::vector<std::string>{"a", "b", "C"}));
    std::vector<std::string> values = ValueNames(key);
    // Sorted here because the order of values is not part of the contract.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(Get(kHKeyLocalMachine, "Software\\Order", "z"), Sz("changed"));
    EXPECT_EQ(Get(kHKeyLocalMachine, "Software\\Order", "y"), Sz("again"));
    DWord subKeyCount = 0, valueCount = 0;
    EXPECT_EQ(QueryInfoKey(key, &subKeyCount, &valueCount), kErrorSuccess);
    EXPECT_EQ(subKeyCount, 3u);
    EXPECT_EQ(valueCount, 3u);
    std::string name;
    // Three entries have the indexes 0 to 2, so index 3 is the first past the end.
    EXPECT_EQ(EnumKey(key, 3, &name), win::kErrorNoMoreItems);
    EXPECT_EQ(EnumValue(key, 3, &name), win::kErrorNoMoreItems);
    CloseKey(key);
    ResetHostCaches();  // drops every cache
  }
}

TEST_F(RegistryTest, QueryValueSizesLikeRegQueryValueEx) {
  HKey key = Create(kHKeyCurrentUser, "Software\\Q");
  const std::string text = Sz("hello");  // 12 bytes
  Put(key, "s", kRegSz, text);

  DWord type = 0, size = 0;
  // Without a buffer the call succeeds and only reports the type and the size: five letters and
  // the terminator at two bytes each, 12 in all.
  EXPECT_EQ(QueryValue(key, "s", &type, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(size, 12u);

  std::uint8_t buf[32] = {};
  size = 4;
  // A buffer that is too small gives an error, but the size is still set to the 12 bytes needed,
  // so the caller can try again.
  EXPECT_EQ(QueryValue(key, "s", &type, buf, &size), win::kErrorMoreData);
  EXPECT_EQ(size, 12u);
  size = 12;
  EXPECT_EQ(QueryValue(key, "s", nullptr, buf, &size), kErrorSuccess);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), text);
  // The size goes in as the room available and comes out as the bytes used, so it has to be set
  // again before each call.
  size = sizeof buf;
  EXPECT_EQ(QueryValue(key, "s", nullptr, buf, &size), kErrorSuccess);
  EXPECT_EQ(size, 12u);

  EXPECT_EQ(QueryValue(key, "missing", &type, nullptr, &size), win::kErrorFileNotFound);
  // A buffer without a size is refused, since the call could not know how much fits.
  EXPECT_EQ(QueryValue(key, "s", &type, buf, nullptr), win::kErrorInvalidParameter);
  Put(key, "empty", kRegBinary, "");
  // An empty value fits into no room at all: success, not kErrorMoreData.
  size = 0;
  EXPECT_EQ(QueryValue(key, "empty", &type, buf, &size), kErrorSuccess);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(type, kRegBinary);
  CloseKey(key);
}

TEST_F(RegistryTest, KeepsExactTypesAndBytes) {
  HKey key = Create(kHKeyCurrentUser, "Software\\Corel\\Shared Settings\\19");
  Put(key, "Use Explorer style file dialogs", 0x80000009u, Dword(0));
  // Written without its terminator. Windows' RegSetValueEx adds one when the
  // caller left it out and a NUL follows the data in memory: here a letter does.
  const std::string odd = Utf8ToUtf16LeBytes("no terminator!");
  // The text has 14 characters, 28 bytes; passing 26 leaves out the "!", which is then the letter
  // that follows the data in memory. Without it the string's own NUL could be taken for the
  // terminator.
  ASSERT_EQ(SetValue(key, "Odd", kRegSz, odd.data(), static_cast<DWord>(odd.size() - 2)), kErrorSuccess);
  Put(key, "", kRegSz, Sz("default"));
  CloseKey(key);

  // From here on the odd type and the unterminated string must come from the stored file, not from
  // memory.
  ResetHostCaches();
  DWord type = 0;
  EXPECT_EQ(Get(kHKeyCurrentUser, "Software\\Corel\\Shared Settings\\19",
                "Use Explorer style file dialogs", &type),
            Dword(0));
  EXPECT_EQ(type, 0x80000009u);
  EXPECT_EQ(Get(kHKeyCurrentUser, "Software\\Corel\\Shared Settings\\19", "Odd"),
            Utf8ToUtf16LeBytes("no terminator"));
  EXPECT_EQ(Get(kHKeyCurrentUser, "Software\\Corel\\Shared Settings\\19", ""), Sz("default"));
}

TEST_F(RegistryTest, DeleteKeyRefusesSubKeysAndHandlesNoticeDeletion) {
  HKey parent = Create(kHKeyLocalMachine, "Software\\Wow6432Node\\Quillbox");
  HKey child = Create(parent, "Child");
  Put(child, "v", kRegDword, Dword(1));

  // Refused because "Child" still exists below it; the same call succeeds at the end, once the
  // child is gone.
  EXPECT_EQ(DeleteKey(kHKeyLocalMachine, "Software\\Wow6432Node\\Quillbox"), win::kErrorAccessDenied);
  EXPECT_EQ(DeleteKey(kHKeyLocalMachine, "Software\\Missing"), win::kErrorFileNotFound);
  // The empty name means the root key itself, which cannot be deleted.
  EXPECT_EQ(DeleteKey(kHKeyLocalMachine, ""), win::kErrorAccessDenied);
  // An open handle does not stop the deletion. From then on reading, writing, listing and creating
  // through it all give kErrorKeyDeleted.
  EXPECT_EQ(DeleteKey(parent, "child"), kErrorSuccess);

  std::string data;
  std::string name;
  EXPECT_EQ(QueryValue(child, "v", nullptr, &data), win::kErrorKeyDeleted);
  EXPECT_EQ(SetValue(child, "v", kRegDword, "\0\0\0\0", 4), win::kErrorKeyDeleted);
  EXPECT_EQ(EnumValue(child, 0, &name), win::kErrorKeyDeleted);
  HKey sub = 0;
  EXPECT_EQ(CreateKey(child, "x", kKeyAllAccess, &sub), win::kErrorKeyDeleted);
  // The handle itself outlives its key and must still be closed, once. After that its number is
  // invalid, so the error changes from a deleted key to a bad handle.
  EXPECT_EQ(CloseKey(child), kErrorSuccess);
  EXPECT_EQ(CloseKey(child), win::kErrorInvalidHandle);
  EXPECT_EQ(QueryValue(child, "v", nullptr, &data), win::kErrorInvalidHandle);

  EXPECT_EQ(DeleteKey(kHKeyLocalMachine, "Software\\Wow6432Node\\Quillbox"), kErrorSuccess);
  EXPECT_EQ(OpenKey(kHKeyLocalMachine, "Software\\Wow6432Node\\Quillbox", kKeyRead, &sub),
            win::kErrorFileNotFound);
  CloseKey(parent);
}

TEST_F(RegistryTest, HandlesKeepTheRightsTheyWereOpenedWith) {
  CloseKey(Create(kHKeyCurrentUser, "Software\\R"));
  HKey key = 0;
  ASSERT_EQ(OpenKey(kHKeyCurrentUser, "Software\\R", kKeyRead, &key), kErrorSuccess);
  EXPECT_EQ(SetValue(key, "v", kRegSz, "\0\0", 2), win::kErrorAccessDenied);
  // The handle a key is made below lends only its place, not its rights:
  // Windows ignores them, and the new key has the rights asked for.
  HKey sub = 0;
  ASSERT_EQ(CreateKey(key, "new", kKeyAllAccess, &sub), kErrorSuccess);
  EXPECT_EQ(SetValue(sub, "v", kRegSz, "\0\0", 2), kErrorSuccess);
  CloseKey(sub);
  CloseKey(key);
  ASSERT_EQ(OpenKey(kHKeyCurrentUser, "Software\\R", kKeyWrite, &key), kErrorSuccess);
  EXPECT_EQ(SetValue(key, "v", kRegSz, "\0\0", 2), kErrorSuccess);
  std::string data;
  // Write access does not bring read access with it.
  EXPECT_EQ(QueryValue(key, "v", nullptr, &data), win::kErrorAccessDenied);
  CloseKey(key);
}

TEST_F(RegistryTest, RefusesNamesThatAreNotUtf8OrBeyondWindowsLimits) {
  HKey key = Create(kHKeyLocalMachine, "Software\\Names");
  Put(key, "caf\xC3\xA9", kRegSz, Sz("cr\xC3\xA8me"));
  // One unit more than the limit; the same lengths without the extra unit are accepted further
  // down.
  const std::string tooLongValue(kMaxValueNameLength + 1, 'v');
  const std::string tooLongKey(kMaxKeyNameLength + 1, 'k');
  struct Case {
    const char* what;
    // Each call is wrapped so that the table can hold it; it runs only in the loop below, on the
    // key and handle captured by reference.
    std::function<Long()> call;
    Long expected;
  };
  HKey out = 0;
  const Case cases[] = {
      {"value name", [&] { return SetValue(key, "bad\xE9", kRegSz, "a\0\0", 4); }, win::kErrorInvalidParameter},
      {"key name", [&] { return CreateKey(key, "bad\xE9", kKeyAllAccess, &out); }, win::kErrorInvalidParameter},
      {"opened key", [&] { return OpenKey(key, "bad\xE9", kKeyRead, &out); }, win::kErrorInvalidParameter},
      {"queried value", [&] { std::string d; return QueryValue(key, "bad\xE9", nullptr, &d); }, win::kErrorInvalidParameter},
      {"deleted value", [&] { return DeleteValue(key, "bad\xE9"); }, win::kErrorInvalidParameter},
      {"value name too long", [&] { return SetValue(key, tooLongValue, kRegSz, "a\0\0", 4); }, win::kErrorInvalidParameter},
      {"key name too long", [&] { return CreateKey(key, tooLongKey, kKeyAllAccess, &out); }, win::kErrorInvalidParameter},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"caf\xC3\xA9"});  // nothing else written
  // At the limits exactly: accepted (the limits count UTF-16 units, not bytes).
  Put(key, std::string(kMaxValueNameLength, 'v'), kRegDword, Dword(1));
  std::string longKey;
  // Each é is one UTF-16 unit but two bytes, so this name has twice as many bytes as the limit has
  // units. A limit on bytes would refuse it.
  for (std::size_t i = 0; i < kMaxKeyNameLength; ++i) longKey += "\xC3\xA9";
  CloseKey(Create(key, longKey));
  CloseKey(key);
  EXPECT_EQ(Get(kHKeyLocalMachine, "Software\\Names", "caf\xC3\xA9"), Sz("cr\xC3\xA8me"));
}

// Needs no fixture, since it only maps names. Short and long names are found whatever their case,
// a root that is not supported gives 0, and the way back always yields the long name.
TEST(RegistryRootTest, NamesRootKeys) {
  EXPECT_EQ(RootKeyFromName("HKLM"), kHKeyLocalMachine);
  EXPECT_EQ(RootKeyFromName("hkey_current_user"), kHKeyCurrentUser);
  EXPECT_EQ(RootKeyFromName("HKCR"), kHKeyClassesRoot);
  EXPECT_EQ(RootKeyFromName("HKU"), 0u);
  EXPECT_EQ(RootKeyName(kHKeyLocalMachine), "HKEY_LOCAL_MACHINE");
  EXPECT_EQ(RootKeyName(kHKeyClassesRoot), "HKEY_CLASSES_ROOT");
}

}  // namespace
}  // namespace qb::platform::reg
