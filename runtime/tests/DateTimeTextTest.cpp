#include "runtime/DateTimeText.h"

#include "platform/fundus/VTime.h"
#include "runtime/tests/IntlTestSupport.h"

using nexa::sLONG;
using nexa::VString;

namespace {

class DateTimeText : public IntlTextTest {};

std::string Date(const DateRecord& d) {
  return std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + std::to_string(d.year);
}

std::string FormatDateText(DateRecord date, sLONG format, sLONG seconds = 0) {
  VString out;
  FormatDate(date, seconds, format, out);
  return U8(out);
}

std::string FormatSeconds(sLONG seconds, sLONG format) {
  VString out;
  FormatTimeSeconds(seconds, format, out);
  return U8(out);
}

}  // namespace

TEST_F(DateTimeText, IsoTextIsReadAsWrittenAndZonedTextInLocalTime) {
  struct Case {
    const char* text;
    bool recognised;
    DateRecord date;
    sLONG seconds;
  } cases[] = {
      {"2010-05-03T07:08:09", true, {3, 5, 2010}, 25689},
      // 07:08:09 UTC is 03:08:09 in New York's summer time.
      {"2010-05-03T07:08:09Z", true, {3, 5, 2010}, 11289},
      {"2010-05-03T01:00:00+02:00", true, {2, 5, 2010}, 19 * 3600},
      {"2010-05-03T07:08:0x", false, {}, 0},
      {"2010-05-03 07:08:09", false, {}, 0},
      {"2010-05-03T07:08", false, {}, 0},
      {"2010-05-03T07:08:09 and more", false, {}, 0},
  };
  for (const Case& c : cases) {
    DateRecord date{};
    sLONG seconds = 0;
    EXPECT_EQ(ParseDateTimeText(VString(c.text), date, seconds), c.recognised) << c.text;
    if (!c.recognised) continue;
    EXPECT_EQ(Date(date), Date(c.date)) << c.text;
    EXPECT_EQ(seconds, c.seconds) << c.text;
  }
}

TEST_F(DateTimeText, DatesAreReadInTheSystemOrderWithTheDefaultCentury) {
  struct Case {
    const char* text;
    DateRecord date;
  } cases[] = {
      {"1/2/05", {2, 1, 2005}},         {"1/2/45", {2, 1, 1945}},
      {"1/2/29", {2, 1, 2029}},         {"1/2/30", {2, 1, 1930}},
      {"12/25/2010", {25, 12, 2010}},   {"on 3-4-1999 at noon", {4, 3, 1999}},
      {"0/0/0", {}},                    {"31/12", {}},
      {"0/5/2010", {}},                 {"5/0/2010", {}},
      {"1/2/0", {2, 1, 2000}},          {"2010-05-03T07:08:09", {3, 5, 2010}},
      {"1990-03-01", {1, 3, 1990}},     {"2010/12/25", {25, 12, 2010}},
      {"\u0661/\u0662/\u0662\u0660\u0661\u0660", {2, 1, 2010}},  // Arabic-Indic digits
      {"1/2/99999", {}},                // no 16-bit year
      {"", {}},
  };
  for (const Case& c : cases) {
    DateRecord date{9, 9, 9};
    ParseDateString(VString(c.text), date);
    EXPECT_EQ(Date(date), Date(c.date)) << c.text;
  }
}

TEST_F(DateTimeText, DefaultCenturyAndDateOrderChangeTheReading) {
  DateRecord date;
  SetDefaultCentury(20, 150);  // base 2000, pivot 50
  ParseDateString(VString("1/2/60"), date);
  EXPECT_EQ(Date(date), "2/1/2060");
  ParseDateString(VString("1/2/49"), date);
  EXPECT_EQ(Date(date), "2/1/2149");
  SetDefaultCentury(-3, -7);  // not set
  ParseDateString(VString("1/2/45"), date);
  EXPECT_EQ(Date(date), "2/1/1945");

  UseDialect(nexa::DC_FRENCH);
  ParseDateString(VString("31/12/2010"), date);
  EXPECT_EQ(Date(date), "31/12/2010");
  ParseDateString(VString("1990-03-01"), date);
  EXPECT_EQ(Date(date), "1/3/1990");
  uint8_t pstring[] = "\x08" "1/2/2003";
  ParsePStringDate(pstring, date);
  EXPECT_EQ(Date(date), "1/2/2003");
}

TEST_F(DateTimeText, TimesAreReadWithMorningAndAfternoonMarkers) {
  struct Case {
    const char* text;
    sLONG seconds;
    bool valid;
  } cases[] = {
      {"12:30 am", 1800, true},   {"12:30 pm", 45000, true},     {"12:30 PM", 45000, true},
      {"1:00 PM", 46800, true},   {"7:05:61", 25561, false},     {"7:61", 28860, false},
      {"23:59:59", 86399, true},  {"abc", 0, true},              {"99999999:00", 0, false},
      {"2010-05-03T07:08:09", 25689, true},
  };
  for (const Case& c : cases) {
    sLONG seconds = -1;
    EXPECT_EQ(ParseTimeString(VString(c.text), seconds), c.valid) << c.text;
    EXPECT_EQ(seconds, c.seconds) << c.text;
  }
  uint8_t pstring[] = "\x07" "1:02:03";
  sLONG seconds;
  EXPECT_TRUE(ParseTimePString(pstring, seconds));
  EXPECT_EQ(seconds, 3723);
}

TEST_F(DateTimeText, LocalizedAfternoonMarkerIsHonoured) {
  UseLocalizedTexts()->SetIndexedString(kTimeWordsList, 10, VString("nachm."));
  sLONG seconds;
  ParseTimeString(VString("3:00 nachm."), seconds);
  EXPECT_EQ(seconds, 15 * 3600);
}

TEST_F(DateTimeText, DatesAreWrittenInTheNumberedFormats) {
  DateRecord date{3, 5, 2010};
  struct Case {
    sLONG format;
    const char* text;
  } cases[] = {
      {0, "05/03/10"},
      {4, "05/03/10"},
      {7, "05/03/2010"},
      {15, "05/03/2010"},
      {5, "May 3,2010"},
      {6, "May 3,2010"},
      {8, "2010-05-03T00:00:00"},
      {9, "2010-05-03T04:00:00Z"},  // local midnight in UTC
      {10, "Mon, 03 May 2010 04:00:00 GMT"},
      {11, ""},
      {100, "05/03/10"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateText(date, c.format), c.text) << c.format;
  EXPECT_EQ(FormatDateText(DateRecord{1, 1, 1850}, 0), "01/01/1850");
  EXPECT_EQ(FormatDateText(DateRecord{1, 1, 2029}, 0), "01/01/29");
  EXPECT_EQ(FormatDateText(DateRecord{1, 1, 2030}, 0), "01/01/2030");
  for (sLONG format : {1, 2, 3}) EXPECT_NE(FormatDateText(date, format).find("10"), std::string::npos) << format;
}

TEST_F(DateTimeText, YearsOutsideTheCenturyWindowReadBackAsWritten) {
  for (nexa::sWORD year : {1, 2, 20, 50, 99, 100, 999, 1850, 1929, 2030, 9999}) {
    for (sLONG format : {0, 4, 7, 15}) {
      DateRecord written{3, 1, year}, read{};
      ParseDateString(VString(FormatDateText(written, format).c_str()), read);
      EXPECT_EQ(Date(read), Date(written)) << FormatDateText(written, format);
    }
  }
  EXPECT_EQ(FormatDateText(DateRecord{1, 1, 50}, 0), "01/01/0050");
  DateRecord date;
  ParseDateString(VString("0020-03-01"), date);
  EXPECT_EQ(Date(date), "1/3/20");
}

TEST_F(DateTimeText, TheEmptyDateHasItsOwnTexts) {
  struct Case {
    sLONG format;
    const char* text;
  } cases[] = {
      {0, "00/00/00"},
      {3, "00/00/00"},
      {6, "00/00/00"},
      {7, "00/00/0000"},
      {15, "00/00/0000"},
      {8, "0000-00-00T00:00:00"},
      {9, "0000-00-00T00:00:00Z"},
      {10, "Sun, 00 0000 00:00:00 GMT"},
      {11, ""},
      {100, ""},
      {107, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDateText(DateRecord{}, c.format), c.text) << c.format;
    EXPECT_EQ(FormatDateText(DateRecord{0, 5, 2010}, c.format), c.text) << c.format;
  }
  UseDialect(nexa::DC_GERMAN);  // day, month, year with dots
  EXPECT_EQ(FormatDateText(DateRecord{}, 7), "00.00.0000");
  EXPECT_EQ(FormatDateText(DateRecord{3, 5, 2010}, 7), "03.05.2010");
}

TEST_F(DateTimeText, SecondsAreAddedWithinTheDatesMonth) {
  EXPECT_EQ(FormatDateText(DateRecord{3, 5, 2010}, 8, 3661), "2010-05-03T01:01:01");
  // 31 February is 3 March: the seconds no longer belong to the date given.
  EXPECT_EQ(FormatDateText(DateRecord{31, 2, 2010}, 8, 3661), "2010-03-03T00:00:00");
  uint8_t out[81];
  FormatDateToPString(DateRecord{3, 5, 2010}, out, 7);
  EXPECT_EQ(PString(out), "05/03/2010");
}

TEST_F(DateTimeText, LocalizedPatternsAndMonthNames) {
  VQzLocalizationManager* texts = UseLocalizedTexts();
  texts->SetKeyedString(VString("DateFormatLong"), VString("d MMMM y"));
  texts->SetKeyedString(VString("Month5"), VString("Mai"));
  EXPECT_EQ(FormatDateText(DateRecord{3, 5, 2010}, 5), "3 Mai 2010");
  EXPECT_EQ(FormatDateText(DateRecord{3, 5, 2010}, 6), "May 3,2010");
}

TEST_F(DateTimeText, DurationsAreWrittenInTheNumberedFormats) {
  struct Case {
    sLONG seconds;
    sLONG format;
    const char* text;
  } cases[] = {
      {90061, 0, "25:01:01"},
      {90061, 1, "25:01:01"},
      {90061, 12, "25:01:01"},
      {90061, 2, "25:01"},
      {90061, 3, "25 hours 1 minute 1 second "},
      {3600, 4, "1 hour 0 minute "},
      {90061, 5, "1:01 AM"},
      {0, 5, "12:00 AM"},
      {45000, 5, "12:30 PM"},
      {46800, 5, "1:00 PM"},
      {90061, 6, "1501:01"},
      {61, 7, "1 minute 1 second "},
      {150, 7, "2 minutes 30 seconds "},
      {90061, 8, "0000-00-00T01:01:01"},
      {-61, 2, "-00:01"},
      {-90061, 0, "-25:01:01"},
      {0, 9, "00:00:00"},
      {0, 100, ""},
      {0, 102, ""},
      {61, 102, "00:01"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSeconds(c.seconds, c.format), c.text) << c.seconds << " " << c.format;
  uint8_t out[81];
  FormatTimeToPString(3723, out, 0);
  EXPECT_EQ(PString(out), "01:02:03");
}

TEST_F(DateTimeText, SystemTimeFormatsShowTheTimeOfDay) {
  VString out;
  FormatTimeSeconds(13 * 3600 + 5 * 60, 9, out);
  EXPECT_NE(U8(out).find("1:05"), std::string::npos) << U8(out);
}

TEST_F(DateTimeText, TimeWordsAndSeparatorComeFromTheStringList) {
  VQzLocalizationManager* texts = UseLocalizedTexts();
  const char* words[] = {"h", "m", "s", "hh", "mm", "ss", "h", "am", "pm", "pm"};
  for (sLONG index = 1; index <= 10; ++index) texts->SetIndexedString(kTimeWordsList, index, VString(words[index - 1]));
  EXPECT_EQ(FormatSeconds(90061, 0), "25h01h01");
  EXPECT_EQ(FormatSeconds(90061, 3), "25hh1m1s");
  EXPECT_EQ(FormatSeconds(50000, 5), "1h53pm");
}

TEST_F(DateTimeText, ValidDates) {
  struct Case {
    DateRecord date;
    bool valid;
  } cases[] = {
      {{29, 2, 1900}, false}, {{29, 2, 2000}, true}, {{29, 2, 2004}, true},  {{29, 2, 2100}, false},
      {{1, 1, 22001}, false}, {{31, 12, 22000}, true}, {{0, 0, 0}, true},   {{31, 4, 2010}, false},
      {{30, 4, 2010}, true},  {{1, 13, 2010}, false},  {{0, 1, 2010}, false}, {{1, 1, -1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidDate(c.date), c.valid) << Date(c.date);
}
