#include "platform/datetime.h"

#include <gtest/gtest.h>

namespace qb::platform {
namespace {

TEST(FormatSettingsTest, EnglishUnitedStatesValues) {
  const auto& us = EnglishUsFormatSettings();
  EXPECT_EQ(us.shortDateFormat, "M/d/yyyy");
  EXPECT_EQ(us.longDateFormat, "dddd, MMMM d, yyyy");
  EXPECT_EQ(us.shortTimeFormat, "h:mm AMPM");
  EXPECT_EQ(us.longTimeFormat, "h:mm:ss AMPM");
  EXPECT_EQ(us.dateSeparator, '/');
  EXPECT_EQ(us.timeSeparator, ':');
  EXPECT_EQ(us.timeAmString, "AM");
  EXPECT_EQ(us.timePmString, "PM");
  EXPECT_EQ(us.decimalSeparator, '.');
  EXPECT_EQ(us.shortMonthNames[0], "Jan");
  EXPECT_EQ(us.longMonthNames[8], "September");
  EXPECT_EQ(us.shortDayNames[0], "Sun");
  EXPECT_EQ(us.longDayNames[6], "Saturday");
}

}  // namespace
}  // namespace qb::platform
