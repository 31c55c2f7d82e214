// Late-bound automation: variants convert as Windows converts them.
#include "platform/com.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qb::platform {
namespace {

// Runs the call and answers the HRESULT it raised (S_OK when it did not raise).
template <typename Fn>
HResult RaisedCode(Fn&& fn) {
  try {
    fn();
  } catch (const EOleException& e) {
    return e.ErrorCode();
  }
  return hr::kSOk;
}

TEST(OleVariantTest, ConvertsAsVariantChangeTypeDoes) {
  EXPECT_TRUE(OleVariant(true).AsBool());
  EXPECT_EQ(OleVariant(true).AsInt(), -1);
  EXPECT_EQ(OleVariant(false).AsString(), "False");
  EXPECT_TRUE(OleVariant(2).AsBool());
  EXPECT_FALSE(OleVariant(0).AsBool());
  EXPECT_EQ(OleVariant(-7).AsString(), "-7");
  EXPECT_TRUE(OleVariant("true").AsBool());
  EXPECT_FALSE(OleVariant("FALSE").AsBool());
  EXPECT_TRUE(OleVariant("-1").AsBool());
  EXPECT_EQ(OleVariant(" 42 ").AsInt(), 42);
  EXPECT_TRUE(OleVariant().IsEmpty());
  EXPECT_FALSE(OleVariant().AsBool());
  EXPECT_EQ(OleVariant().AsString(), "");

  const std::vector<std::function<void()>> mismatches = {
      [] { OleVariant("yes").AsBool(); },
      [] { OleVariant("12abc").AsInt(); },
      [] { OleVariant("99999999999").AsInt(); },
      [] { OleVariant(1).AsObject(); },
      [] { OleVariant(OleObject()).AsObject(); },
      [] { OleVariant(OleObject()).AsString(); },
  };
  for (std::size_t i = 0; i < mismatches.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(RaisedCode(mismatches[i]), hr::kDispETypeMismatch);
  }
}

}  // namespace
}  // namespace qb::platform
