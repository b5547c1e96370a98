#include "platform/fundus/VDuration.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/fundus/VString.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::VDuration;
using nexa::VString;

namespace {

std::string XML(sLONG8 ms, sLONG options = nexa::kXMLDuration_Default) {
  VString s;
  VDuration(ms).GetXMLString(s, options);
  return s.ToUTF8();
}

}  // namespace

TEST(VDuration, XMLTextsRoundTrip) {
  struct Case {
    sLONG8 ms;
    const char* duration;
    const char* seconds;
  } cases[] = {
      {0, "PT0S", "0"},
      {1500, "PT1.5S", "1.5"},
      {25, "PT0.025S", "0.025"},
      {90061000, "P1DT1H1M1S", "90061"},
      {86400000, "P1D", "86400"},
      {3600025, "PT1H0.025S", "3600.025"},
      {-60000, "-PT1M", "-60"},
      {-1, "-PT0.001S", "-0.001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(XML(c.ms), c.duration);
    EXPECT_EQ(XML(c.ms, nexa::kXMLDuration_Seconds), c.seconds);
    for (const char* text : {c.duration, c.seconds}) {
      VDuration back(12345);
      ASSERT_TRUE(back.FromXMLString(VString(text))) << text;
      EXPECT_EQ(back.ConvertToMilliseconds(), c.ms) << text;
    }
  }
  // The most negative duration has no positive twin; its text must still come out whole.
  VDuration most(std::numeric_limits<sLONG8>::min());
  VDuration back;
  VString text;
  most.GetXMLString(text);
  ASSERT_TRUE(back.FromXMLString(text)) << text.ToUTF8();
  EXPECT_EQ(back, most);
}

TEST(VDuration, XMLReaderTakesOtherSchemaFormsAndRefusesBadOnes) {
  struct Case {
    const char* text;
    sLONG8 ms;
  } good[] = {
      {"P1Y", 365LL * 86400000}, {"P1M", 30LL * 86400000}, {"PT36H", 36LL * 3600000},
      {"P0D", 0},                {"PT1.23456S", 1234},     {" -P1DT12H ", -36LL * 3600000},
  };
  for (const auto& c : good) {
    VDuration d;
    ASSERT_TRUE(d.FromXMLString(VString(c.text))) << c.text;
    EXPECT_EQ(d.ConvertToMilliseconds(), c.ms) << c.text;
  }
  for (const char* bad : {"", "P", "PT", "P1DT", "P1H", "PT1D", "P1.5D", "PT1M1H", "P-1D", "PT1S2", "1:30",
                          "abc", "--1", "P99999999999999999999D"}) {
    VDuration d(5);
    EXPECT_FALSE(d.FromXMLString(VString(bad))) << bad;
    EXPECT_TRUE(d.IsNull()) << bad;
  }
}

TEST(VDuration, ClockTexts) {
  struct Case {
    const char* text;
    sLONG8 ms;
  } good[] = {{"25:01:01", 90061000}, {"-00:01", -60000}, {"1:30:15.5", 5415500}, {"0:00:00.001", 1}};
  for (const auto& c : good) {
    VDuration d;
    d.FromString(VString(c.text));
    EXPECT_FALSE(d.IsNull()) << c.text;
    EXPECT_EQ(d.ConvertToMilliseconds(), c.ms) << c.text;
  }
  for (const char* bad : {"1:2", "1:60", "1:00:60", "1:00:5", "x:00"}) {
    VDuration d;
    d.FromString(VString(bad));
    EXPECT_TRUE(d.IsNull()) << bad;
  }
}

TEST(VDuration, UnitsPartsAndArithmetic) {
  VDuration d;
  d.FromTimeParts(1, 1, 1, 1, 500);
  EXPECT_EQ(d.ConvertToMilliseconds(), 90061500);
  EXPECT_EQ(d.ConvertToSeconds(), 90061);
  EXPECT_EQ(d.ConvertToMinutes(), 1501);
  EXPECT_EQ(d.ConvertToHours(), 25);
  EXPECT_EQ(d.ConvertToDays(), 1);
  sLONG8 days;
  sLONG h, m, s, ms;
  (-d).GetTimeParts(days, h, m, s, ms);
  EXPECT_EQ(days, -1);
  EXPECT_EQ(h + m + s, -3);
  EXPECT_EQ(ms, -500);
  EXPECT_EQ((-d).ConvertToSeconds(), -90061);  // toward zero

  VDuration minute;
  minute.FromNbMinutes(1);
  VDuration sum = d + minute;
  EXPECT_EQ(sum - d, minute);
  EXPECT_LT(d, sum);

  VDuration huge;
  huge.FromNbDays(std::numeric_limits<sLONG8>::max() / 1000);
  EXPECT_EQ(huge.ConvertToMilliseconds(), std::numeric_limits<sLONG8>::max());
  EXPECT_EQ((huge + minute).ConvertToMilliseconds(), std::numeric_limits<sLONG8>::max());
  EXPECT_EQ((-huge - minute - minute).ConvertToMilliseconds(), std::numeric_limits<sLONG8>::min());
}
