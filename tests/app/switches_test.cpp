#include <gtest/gtest.h>

#include "app/switches.h"

namespace qb::app {
namespace {

TEST(SwitchesTest, WholeArgumentsIgnoringCase) {
  TSwitches expected;
  expected.CloseAll = true;
  expected.Silent = true;
  expected.WPDOFF = true;
  EXPECT_EQ(ParseSwitches({"-closeall", "-s", "-WpdOff"}), expected);
  // Near misses select nothing.
  EXPECT_EQ(ParseSwitches({"/S", "-S1", "--CLOSEALL", "-CLOSEALL ", "CLOSEALL", ""}), TSwitches{});
}

TEST(SwitchesTest, RepeatedAndAnyPosition) {
  TSwitches s = ParseSwitches({"x", "-PDFON", "y", "-pdfon", "-PDFOFF", "-MSG"});
  EXPECT_TRUE(s.PDFON);
  EXPECT_TRUE(s.PDFOFF);
  EXPECT_TRUE(s.MSG);
  EXPECT_FALSE(s.RunAs);
}

TEST(SwitchesTest, EveryTextSelectsItsSwitch) {
  const std::pair<const char*, bool TSwitches::*> table[] = {
      {"-RUNAS", &TSwitches::RunAs},       {"-S", &TSwitches::Silent},        {"-CLOSEALL", &TSwitches::CloseAll},
      {"-CP", &TSwitches::CP},             {"-UNFC", &TSwitches::UNFC},       {"-UNCVT", &TSwitches::UNCVT},
      {"-WPDON", &TSwitches::WPDON},       {"-WPDOFF", &TSwitches::WPDOFF},   {"-OLON", &TSwitches::OLON},
      {"-OLOFF", &TSwitches::OLOFF},       {"-OLSECON", &TSwitches::OLSECON}, {"-OLSECOFF", &TSwitches::OLSECOFF},
      {"-REGOL", &TSwitches::REGOL},       {"-UNREGOL", &TSwitches::UNREGOL}, {"-REGTC", &TSwitches::REGTC},
      {"-UNREGTC", &TSwitches::UNREGTC},   {"-PDFON", &TSwitches::PDFON},     {"-PDFOFF", &TSwitches::PDFOFF},
      {"-MSG", &TSwitches::MSG},
  };
  for (const auto& [text, member] : table) {
    TSwitches expected;
    expected.*member = true;
    EXPECT_EQ(ParseSwitches({text}), expected) << text;
  }
}

}  // namespace
}  // namespace qb::app
