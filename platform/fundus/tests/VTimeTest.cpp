#include "platform/fundus/VTime.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>

#include "platform/fundus/VDuration.h"
#include "platform/fundus/VString.h"

using nexa::sLONG8;
using nexa::sWORD;
using nexa::VDuration;
using nexa::VString;
using nexa::VTime;

namespace {

// Central European time with its daylight saving rule, written out so no zone file is needed.
constexpr const char* kCET = "CET-1CEST,M3.5.0,M10.5.0/3";

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) fOld = old, fHadOld = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (fHadOld)
      setenv("TZ", fOld.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string fOld;
  bool fHadOld = false;
};

VTime UTC(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  VTime t;
  t.FromUTCTime(y, mo, d, h, mi, s, ms);
  return t;
}

std::string Text(const VString& s) { return s.ToUTF8(); }

std::string Rfc3339(const VTime& t, bool local = false) {
  VString s;
  t.GetRfc3339String(s, local);
  return Text(s);
}

std::string Rfc822(const VTime& t) {
  VString s;
  t.GetRfc822String(s);
  return Text(s);
}

// Each text is refused, and the reader leaves the time null.
void ExpectRefused(bool (VTime::*reader)(const VString&), std::initializer_list<const char*> texts) {
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    VTime t = UTC(2001, 1, 1);
    EXPECT_FALSE((t.*reader)(VString(text)));
    EXPECT_TRUE(t.IsNull());
  }
}

struct ReadCase {
  const char* text;
  VTime expected;
};

void ExpectRead(bool (VTime::*reader)(const VString&), std::initializer_list<ReadCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    VTime t;
    ASSERT_TRUE((t.*reader)(VString(c.text)));
    EXPECT_EQ(t, c.expected);
  }
}

std::string XML(const VTime& t, nexa::sLONG options) {
  VString s;
  t.GetXMLString(s, options);
  return Text(s);
}

}  // namespace

TEST(VTime, Rfc3339TextsRoundTrip) {
  struct Case {
    const char* text;
    VTime expected;
    const char* written;  // our UTC form of it
  } cases[] = {
      {"1985-04-12T23:20:50.52Z", UTC(1985, 4, 12, 23, 20, 50, 520), "1985-04-12T23:20:50.520Z"},
      {"1996-12-19T16:39:57-08:00", UTC(1996, 12, 20, 0, 39, 57), "1996-12-20T00:39:57Z"},
      {"1937-01-01T12:00:27.87+00:20", UTC(1937, 1, 1, 11, 40, 27, 870), "1937-01-01T11:40:27.870Z"},
      {"2010-05-03 07:08:09+05:30", UTC(2010, 5, 3, 1, 38, 9), "2010-05-03T01:38:09Z"},
      {"2010-05-03t07:08:09.123456z", UTC(2010, 5, 3, 7, 8, 9, 123), "2010-05-03T07:08:09.123Z"},
      {"1990-12-31T23:59:60Z", UTC(1991, 1, 1), "1991-01-01T00:00:00Z"},  // leap second
      {"2000-02-29T00:00:00.001Z", UTC(2000, 2, 29, 0, 0, 0, 1), "2000-02-29T00:00:00.001Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    VTime t;
    ASSERT_TRUE(t.FromRfc3339String(VString(c.text)));
    EXPECT_FALSE(t.IsNull());
    EXPECT_EQ(t, c.expected);
    EXPECT_EQ(Rfc3339(t), c.written);
    VTime back;
    ASSERT_TRUE(back.FromRfc3339String(VString(c.written)));
    EXPECT_EQ(back, t);
  }
}

TEST(VTime, Rfc3339LocalFormCarriesTheOffsetInForce) {
  ScopedTimeZone tz(kCET);
  struct Case {
    VTime time;
    const char* written;
  } cases[] = {
      {UTC(2010, 5, 3, 7, 8, 9, 250), "2010-05-03T09:08:09.250+02:00"},  // summer time
      {UTC(2010, 1, 15, 23, 30), "2010-01-16T00:30:00+01:00"},           // winter, next day
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rfc3339(c.time, true), c.written);
    VTime back;
    ASSERT_TRUE(back.FromRfc3339String(VString(c.written)));
    EXPECT_EQ(back, c.time);
  }
}

TEST(VTime, Rfc3339RefusesBadTexts) {
  ExpectRefused(&VTime::FromRfc3339String, {"", "garbage", "2010-05-03T07:08:09", "2010-05-03", "07:08:09Z",
                           "2010-13-03T07:08:09Z", "2010-02-30T00:00:00Z", "1900-02-29T00:00:00Z",
                           "2010-05-03T24:00:00Z", "2010-05-03T07:60:00Z", "2010-05-03T07:08Z",
                           "2010-05-03T07:08:09.Z", "2010-05-03T07:08:09+5:30", "2010-05-03T07:08:09+24:00",
                           "2010-5-3T07:08:09Z", "10-05-03T07:08:09Z", "2010-05-03T07:08:09Zjunk",
                           "2010-05-03X07:08:09Z"});
}

TEST(VTime, Rfc822TextsRoundTrip) {
  struct Case {
    const char* text;
    VTime expected;
    const char* written;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", UTC(1994, 11, 6, 8, 49, 37), "Sun, 06 Nov 1994 08:49:37 GMT"},
      {"Tue, 15 Nov 1994 08:12:31 +0200", UTC(1994, 11, 15, 6, 12, 31), "Tue, 15 Nov 1994 06:12:31 GMT"},
      {"Thu, 01 Jan 2004 00:00:00 -0130", UTC(2004, 1, 1, 1, 30), "Thu, 01 Jan 2004 01:30:00 GMT"},
      {"15 Nov 94 08:12 EST", UTC(1994, 11, 15, 13, 12), "Tue, 15 Nov 1994 13:12:00 GMT"},
      {"sat, 1 jan 2000 23:59:59 pdt", UTC(2000, 1, 2, 6, 59, 59), "Sun, 02 Jan 2000 06:59:59 GMT"},
      {"Mon, 29 Feb 2016 12:00:00 UT", UTC(2016, 2, 29, 12), "Mon, 29 Feb 2016 12:00:00 GMT"},
      {"1 Mar 49 00:00:00 Z", UTC(2049, 3, 1), "Mon, 01 Mar 2049 00:00:00 GMT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    VTime t;
    ASSERT_TRUE(t.FromRfc822String(VString(c.text)));
    EXPECT_EQ(t, c.expected);
    EXPECT_EQ(Rfc822(t), c.written);
    VTime back;
    ASSERT_TRUE(back.FromRfc822String(VString(c.written)));
    EXPECT_EQ(back, t);
  }
  // Milliseconds have no place in the form: they are dropped.
  EXPECT_EQ(Rfc822(UTC(1994, 11, 6, 8, 49, 37, 999)), "Sun, 06 Nov 1994 08:49:37 GMT");
}

TEST(VTime, Rfc822RefusesBadTexts) {
  ExpectRefused(&VTime::FromRfc822String, {"", "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37",
                           "Sun, 31 Feb 1994 08:49:37 GMT", "Xyz, 06 Nov 1994 08:49:37 GMT",
                           "Sun 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 +02",
                           "Sun, 06 Nov 1994 08:49:37 CET", "Sun, 06 Nov 199 08:49:37 GMT",
                           "Sun, 06 Nov 1994 25:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT extra"});
}

TEST(VTime, XMLFormsByOption) {
  ScopedTimeZone tz(kCET);
  VTime t = UTC(2010, 5, 3, 7, 8, 9, 250);
  struct Case {
    nexa::sLONG options;
    const char* written;
  } cases[] = {
      {nexa::kXMLTime_LocalWithOffset, "2010-05-03T09:08:09.250+02:00"},
      {nexa::kXMLTime_UTC, "2010-05-03T07:08:09.250Z"},
      {nexa::kXMLTime_LocalNoZone, "2010-05-03T09:08:09.250"},
      {nexa::kXMLTime_DateOnly, "2010-05-03+02:00"},
      {nexa::kXMLTime_DateOnly | nexa::kXMLTime_UTC, "2010-05-03Z"},
      {nexa::kXMLTime_DateOnly | nexa::kXMLTime_LocalNoZone, "2010-05-03"},
      {nexa::kXMLTime_TimeOnly, "09:08:09.250+02:00"},
      {nexa::kXMLTime_TimeOnly | nexa::kXMLTime_UTC, "07:08:09.250Z"},
      {nexa::kXMLTime_TimeOnly | nexa::kXMLTime_LocalNoZone, "09:08:09.250"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    EXPECT_EQ(XML(t, c.options), c.written);
  }
  // Every date-time form reads back to the same instant, whatever its zone form.
  for (nexa::sLONG options : {0, 1, 2}) {
    VTime back;
    ASSERT_TRUE(back.FromXMLString(VString(XML(t, options))));
    EXPECT_EQ(back, t);
  }
  // A time alone keeps its wall-clock reading.
  VTime timeOnly;
  ASSERT_TRUE(timeOnly.FromXMLString(VString("09:08:09.250")));
  sWORD y, mo, d, h, mi, s, ms;
  timeOnly.GetLocalTime(y, mo, d, h, mi, s, ms);
  EXPECT_EQ(h * 3600000 + mi * 60000 + s * 1000 + ms, 9 * 3600000 + 8 * 60000 + 9 * 1000 + 250);
  // A date alone is midnight in its zone.
  VTime date;
  ASSERT_TRUE(date.FromXMLString(VString("2010-05-03Z")));
  EXPECT_EQ(date, UTC(2010, 5, 3));
  ASSERT_TRUE(date.FromXMLString(VString("2010-05-03")));
  EXPECT_EQ(date, UTC(2010, 5, 2, 22));
}

TEST(VTime, XMLReaderTakesSchemaFormsAndRefusesOthers) {
  ExpectRead(&VTime::FromXMLString, {
                                         {"2010-05-03T24:00:00Z", UTC(2010, 5, 4)},
                                         {"-0001-12-31T00:00:00Z", UTC(-1, 12, 31)},
                                         {"12010-01-01T00:00:00Z", UTC(12010, 1, 1)},
                                         {"  2010-05-03T07:08:09-03:00  ", UTC(2010, 5, 3, 10, 8, 9)},
                                     });
  ExpectRefused(&VTime::FromXMLString, {"", "2010-05-03T07:08", "2010-5-3", "2010-05-03T24:00:01Z",
                                         "2010-05-03 07:08:09Z", "2010-05-03T07:08:09z", "2010-05-03T07:08:09+0200",
                                         "now"});
}

TEST(VTime, TheZeroTimeStandsForNoDate) {
  ScopedTimeZone tz(kCET);
  VTime zero;
  zero.FromUTCTime(0, 0, 0);
  EXPECT_EQ(zero.GetStamp(), 0);
  zero.FromLocalTime(0, 0, 0, 12);
  EXPECT_EQ(zero.GetStamp(), 0);
  sWORD y = 1, mo = 1, d = 1, h = 1, mi = 1, s = 1, ms = 1;
  zero.GetLocalTime(y, mo, d, h, mi, s, ms);
  EXPECT_EQ(y + mo + d + h + mi + s + ms, 0);
  zero.GetUTCTime(y, mo, d, h, mi, s, ms);
  EXPECT_EQ(y + mo + d + h + mi + s + ms, 0);
  EXPECT_EQ(XML(zero, nexa::kXMLTime_UTC), "0000-00-00T00:00:00Z");
  EXPECT_EQ(XML(zero, nexa::kXMLTime_LocalWithOffset), "0000-00-00T00:00:00");
  VTime back = UTC(2001, 1, 1);
  ASSERT_TRUE(back.FromXMLString(VString("0000-00-00T00:00:00Z")));
  EXPECT_EQ(back.GetStamp(), 0);
}

// The first and last instants a stamp holds (a stored time may hold any) are written with their
// time of day, in UTC and in local forms whose offset would pass the range's end.
TEST(VTime, TheEndsOfTheRangeAreWritten) {
  ScopedTimeZone tz(kCET);
  const struct {
    sLONG8 stamp;
    const char* timeOfDay;
  } cases[] = {{std::numeric_limits<sLONG8>::min(), "16:47:04.192Z"}, {std::numeric_limits<sLONG8>::max(), "07:12:55.807Z"}};
  for (const auto& c : cases) {
    VTime t;
    t.FromStamp(c.stamp);
    EXPECT_EQ(XML(t, nexa::kXMLTime_UTC | nexa::kXMLTime_TimeOnly), c.timeOfDay);
    for (nexa::sLONG options : {nexa::kXMLTime_LocalWithOffset, nexa::kXMLTime_LocalNoZone})
      EXPECT_FALSE(XML(t, options).empty()) << options;
  }
  // East of Greenwich the local parts of the last instant stop at the end of the range.
  VTime last;
  last.FromStamp(std::numeric_limits<sLONG8>::max());
  sWORD local[7], utc[7];
  last.GetLocalTime(local[0], local[1], local[2], local[3], local[4], local[5], local[6]);
  last.GetUTCTime(utc[0], utc[1], utc[2], utc[3], utc[4], utc[5], utc[6]);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(local[i], utc[i]) << i;
}

TEST(VTime, LocalAndUTCPartsAgree) {
  ScopedTimeZone tz(kCET);
  struct Case {
    int local[7];
    VTime utc;
  } cases[] = {
      {{2010, 5, 3, 9, 8, 9, 250}, UTC(2010, 5, 3, 7, 8, 9, 250)},
      {{2010, 1, 15, 0, 30, 0, 0}, UTC(2010, 1, 14, 23, 30)},
      {{2010, 10, 31, 3, 30, 0, 0}, UTC(2010, 10, 31, 2, 30)},  // after the autumn change
  };
  for (const auto& c : cases) {
    const int* l = c.local;
    VTime t;
    t.FromLocalTime(l[0], l[1], l[2], l[3], l[4], l[5], l[6]);
    EXPECT_EQ(t, c.utc) << Rfc3339(t);
    sWORD y, mo, d, h, mi, s, ms;
    t.GetLocalTime(y, mo, d, h, mi, s, ms);
    EXPECT_EQ((std::array<int, 7>{y, mo, d, h, mi, s, ms}), (std::array<int, 7>{l[0], l[1], l[2], l[3], l[4], l[5], l[6]}));
  }
  EXPECT_EQ(UTC(2010, 5, 3).GetLocalOffset(), 2 * 3600000);
  EXPECT_EQ(UTC(2010, 1, 3).GetLocalOffset(), 3600000);
}

TEST(VTime, PartsOutsideTheirRangeCarryOver) {
  EXPECT_EQ(UTC(2010, 13, 1), UTC(2011, 1, 1));
  EXPECT_EQ(UTC(2010, 2, 29), UTC(2010, 3, 1));
  EXPECT_EQ(UTC(2010, 1, 1, 24), UTC(2010, 1, 2));
  EXPECT_EQ(UTC(2010, 1, 1, 0, 0, 0, -1), UTC(2009, 12, 31, 23, 59, 59, 999));
}

TEST(VTime, StampsAndOtherCalendars) {
  VTime t;
  t.FromUnixMilliseconds(0);
  EXPECT_EQ(Rfc3339(t), "1970-01-01T00:00:00Z");
  EXPECT_EQ(t.GetUTCDayOfWeek(), 4);  // a Thursday
  EXPECT_EQ(UTC(1, 1, 1, 0, 0, 0, 1).GetStamp(), 1);
  EXPECT_EQ(UTC(1970, 1, 1).GetStamp(), 719162LL * 86400000);
  EXPECT_EQ(UTC(2010, 5, 3, 7, 8, 9, 250).GetUnixMilliseconds(), 1272870489250LL);
}

TEST(VTime, JSONDatesAsJavaScriptWritesAndReadsThem) {
  ScopedTimeZone tz(kCET);
  VString s;
  UTC(2010, 5, 3, 7, 8, 9).GetJSONString(s);
  EXPECT_EQ(Text(s), "2010-05-03T07:08:09.000Z");
  ExpectRead(&VTime::FromJSONString, {
                                          {"2010-05-03T07:08:09.000Z", UTC(2010, 5, 3, 7, 8, 9)},
                                          {"2010-05-03", UTC(2010, 5, 3)},              // a date alone is UTC
                                          {"2010-05-03T09:08", UTC(2010, 5, 3, 7, 8)},  // a date-time alone is local
                                          {"2010-05-03T07:08:09+01:00", UTC(2010, 5, 3, 6, 8, 9)},
                                      });
  ExpectRefused(&VTime::FromJSONString, {"07:08:09", "2010-05-03T07", "Mon May 03 2010"});
}

TEST(VTime, DurationArithmetic) {
  VTime start = UTC(2010, 12, 31, 23, 0);
  VDuration d;
  d.FromTimeParts(1, 2, 0, 0, 500);
  EXPECT_EQ(start + d, UTC(2011, 1, 2, 1, 0, 0, 500));
  EXPECT_EQ(start - d, UTC(2010, 12, 30, 21, 0, 0, -500));
  EXPECT_EQ((start + d) - start, d);
  EXPECT_EQ(start - (start + d), -d);
  VTime t = start;
  t += d;
  t -= d;
  EXPECT_EQ(t, start);
  t.AddDays(-365);
  EXPECT_EQ(t, UTC(2009, 12, 31, 23, 0));

  // Crossing a leap day, and times of day as the language reads them.
  VDuration day;
  day.FromNbDays(1);
  EXPECT_EQ(UTC(2012, 2, 28) + day, UTC(2012, 2, 29));
  EXPECT_EQ(UTC(2012, 3, 1) - UTC(2012, 2, 28), day + day);
  VDuration hours26;
  hours26.FromNbHours(26);
  sWORD y, mo, dd, h, mi, s, ms;
  VTime(hours26.ConvertToMilliseconds()).GetUTCTime(y, mo, dd, h, mi, s, ms);
  EXPECT_EQ(h, 2);

  // The far ends saturate instead of wrapping.
  VTime late(std::numeric_limits<sLONG8>::max() - 1);
  late += day;
  EXPECT_EQ(late.GetStamp(), std::numeric_limits<sLONG8>::max());
}

TEST(VTime, ValueConversions) {
  VTime t = UTC(2010, 5, 3, 7, 8, 9, 250);
  VString s;
  t.GetString(s);
  EXPECT_EQ(Text(s), "2010-05-03T07:08:09.250Z");
  VTime back;
  back.FromString(s);
  EXPECT_EQ(back, t);
  back.FromString(VString("Sun, 06 Nov 1994 08:49:37 GMT"));
  EXPECT_EQ(back, UTC(1994, 11, 6, 8, 49, 37));
  back.FromString(VString("not a time"));
  EXPECT_TRUE(back.IsNull());

  EXPECT_EQ(t.GetLong8(), t.GetStamp());
  VString fromTime;
  fromTime.FromTime(t);
  EXPECT_EQ(Text(fromTime), "2010-05-03T07:08:09.250Z");
  VTime fromText;
  VString("1994-11-06T08:49:37Z").GetTime(fromText);
  EXPECT_EQ(fromText, UTC(1994, 11, 6, 8, 49, 37));

  std::unique_ptr<nexa::VValue> clone(t.Clone());
  EXPECT_TRUE(t.EqualToSameKind(clone.get()));
  EXPECT_EQ(UTC(2000, 1, 1).CompareToSameKind(&t), nexa::CR_SMALLER);
  EXPECT_EQ(t.CompareToSameKind(&s), nexa::CR_UNRELEVANT);
}
