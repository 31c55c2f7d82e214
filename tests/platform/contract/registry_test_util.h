/*
 * Gives registry tests their data builders and a fixture that makes, fills, reads and lists keys.
 * Create hands its handle to the caller, who must close it, while Get opens and closes its own.
 */
#pragma once
// What the registry tests of both kinds (the contract and the emulated
// host's own) write and read keys with.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host_fixture.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace qb::platform::reg {

using win::kErrorSuccess;

inline std::string Sz(std::string_view text) { return Utf8ToUtf16LeBytes(text) + std::string(2, '\0'); }
// Copies the number's bytes as they lie in memory, which is the registry's little-endian order on
// a little-endian machine.
inline std::string Dword(DWord v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

class RegistryFixture : public test::HostFixture {
 protected:
  // Opens or creates a key with every right; fails the test otherwise.
  HKey Create(HKey root, std::string_view sub) {
    HKey key = 0;
    EXPECT_EQ(CreateKey(root, sub, kKeyAllAccess, &key), kErrorSuccess) << sub;
    return key;
  }
  void Put(HKey key, std::string_view name, DWord type, const std::string& data) {
    EXPECT_EQ(SetValue(key, name, type, data.data(), static_cast<DWord>(data.size())), kErrorSuccess)
        << name;
  }
  std::string Get(HKey root, std::string_view sub, std::string_view name, DWord* type = nullptr) {
    HKey key = 0;
    // Failures come back as marker texts, so a test can expect a missing key without a separate
    // call.
    if (OpenKey(root, sub, kKeyRead, &key) != kErrorSuccess) return "<no key>";
    std::string data;
    Long rc = QueryValue(key, name, type, &data);
    CloseKey(key);
    return rc == kErrorSuccess ? data : "<no value>";
  }
  std::vector<std::string> SubKeys(HKey key) {
    std::vector<std::string> names;
    std::string name;
    // Any error ends the loop, not only the end of the list, so a bad handle gives an empty list.
    for (DWord i = 0; EnumKey(key, i, &name) == kErrorSuccess; ++i) names.push_back(name);
    return names;
  }
  std::vector<std::string> ValueNames(HKey key) {
    std::vector<std::string> names;
    std::string name;
    for (DWord i = 0; EnumValue(key, i, &name) == kErrorSuccess; ++i) names.push_back(name);
    return names;
  }
};

}  // namespace qb::platform::reg
