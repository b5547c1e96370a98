#include "runtime/NumberText.h"

#include <clocale>
#include <cmath>
#include <limits>

#include "runtime/NumericEntryChecks.h"
#include "runtime/tests/IntlTestSupport.h"

using nexa::sLONG;
using nexa::UniChar;
using nexa::VString;

namespace {

class NumberText : public IntlTextTest {};

std::string Formatted(UniChar separator, double value) {
  VString out;
  FormatRealNumber(separator, value, out);
  return U8(out);
}

// Keeps the process's C locale as it was.
class StCLocale {
 public:
  StCLocale() : fSaved(std::setlocale(LC_ALL, nullptr)) {}
  ~StCLocale() { std::setlocale(LC_ALL, fSaved.c_str()); }

 private:
  std::string fSaved;
};

}  // namespace

TEST_F(NumberText, RealsAreReadFromAnyText) {
  struct Case {
    const char* text;
    UniChar separator;
    double value;
  } cases[] = {
      {"1 234,5", u',', 1234.5},  {"12-5", 0, 12},        {"abc", 0, 0},          {"1e3", 0, 1000},
      {"0.1", 0, 0.1},            {"-3.25", 0, -3.25},    {"\u22122", 0, -2},     {".5", 0, 0.5},
      {"+7", 0, 7},               {"12.50", 0, 12.5},     {"1E+2", 0, 100},       {"2.5e-3", 0, 0.0025},
      {"1.5-3", 0, 1.5},          {"12.", 0, 12},         {"$ 1,234.75", 0, 1234.75},
      {"123456789012345678", 0, 123456789012345678.0},
      {"0.000000000000000000001", 0, 1e-21},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseRealString(VString(c.text), c.separator), c.value) << c.text;
  EXPECT_EQ(ParseRealString(VString("1e400")), HUGE_VAL);
  EXPECT_EQ(ParseRealString(VString("-1e400")), -HUGE_VAL);
  EXPECT_EQ(ParseRealString(VString("1e-400")), 0.0);
  EXPECT_EQ(ParseRealString(VString("1e99999999999")), HUGE_VAL);
  // Exact below 16 digits: no rounding of the conversion creeps in.
  EXPECT_EQ(ParseRealString(VString("999999999999999")), 999999999999999.0);
}

TEST_F(NumberText, TheSystemSeparatorIsTheDefault) {
  InitSystemNumberSeparators(VString(","), VString("."));
  EXPECT_EQ(ParseRealString(VString("1.234,5")), 1234.5);
  double value;
  uint8_t period[] = "\x04" "2.75";
  ParseRealPString(period, &value, true);
  EXPECT_EQ(value, 2.75);
  uint8_t comma[] = "\x04" "2,75";
  ParseRealPString(comma, &value, false);
  EXPECT_EQ(value, 2.75);
}

TEST_F(NumberText, TheCLocaleChangesNothing) {
  StCLocale keep;
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma on this machine";
  EXPECT_EQ(ParseRealString(VString("0.1")), 0.1);
  EXPECT_EQ(ParseRealString(VString("123456789012345678.5")), 123456789012345678.5);
  EXPECT_EQ(Formatted(0, 1234567.5), "1234567.5");
}

TEST_F(NumberText, RealsAreWrittenWithFifteenDigits) {
  struct Case {
    UniChar separator;
    double value;
    const char* text;
  } cases[] = {
      {u',', 0.000123, "0,000123"},
      {u',', 1234567.5, "1234567,5"},
      {0, 1e20, "1e+20"},
      {0, 0, "0"},
      {0, -0.5, "-0.5"},
      {0, 0.1, "0.1"},
      {0, 1.0 / 3, "0.333333333333333"},
      {0, 2.0 / 3, "0.666666666666667"},
      {0, 0.9999999999999999, "1"},
      {0, 1e-17, "1e-17"},
      {0, 1e-16, "0.0000000000000001"},
      {0, 123456.789, "123456.789"},
      {0, -1e300, "-1e+300"},
      {0, std::numeric_limits<double>::quiet_NaN(), ""},
      {0, HUGE_VAL, "INF"},
      {0, -HUGE_VAL, "-INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(Formatted(c.separator, c.value), c.text) << c.value;

  VString out;
  RealToString(5.0, out, false);
  EXPECT_EQ(U8(out), "5");
  RealToString(-2147483648.0, out, false);
  EXPECT_EQ(U8(out), "-2147483648");
  RealToString(4294967296.0, out, false);
  EXPECT_EQ(U8(out), "4294967296");
  InitSystemNumberSeparators(VString(","), VString("."));
  RealToString(2.5, out, false);
  EXPECT_EQ(U8(out), "2,5");
  RealToString(2.5, out, true);
  EXPECT_EQ(U8(out), "2.5");
  uint8_t buffer[81];
  RealToPString(-0.25, buffer, true);
  EXPECT_EQ(PString(buffer), "-0.25");
}

TEST_F(NumberText, IntegersInDecimalAndHexadecimal) {
  struct Case {
    const char* pstring;
    sLONG value;
  } cases[] = {{"\x05" "-12a3", -123}, {"\x03" "--5", 5}, {"\x00", 0}, {"\x0A" "4294967297", 1}};
  for (const Case& c : cases) EXPECT_EQ(PStringToLong(reinterpret_cast<const uint8_t*>(c.pstring)), c.value);

  uint8_t buffer[32];
  LongToPString(INT32_MIN, buffer);
  EXPECT_EQ(PString(buffer), "-2147483648");
  LongToPString(0, buffer);
  EXPECT_EQ(PString(buffer), "0");
  LongToPString(-45, buffer);
  EXPECT_EQ(PString(buffer), "-45");

  struct HexCase {
    nexa::uLONG value;
    bool pad;
    const char* text;
  } hex[] = {{0xAB, true, "0x00AB"}, {0xFFFF, true, "0xFFFF"}, {0x12345, true, "0x00012345"},
             {0xAB, false, "AB"},    {0, false, "0"},          {0xDEADBEEF, false, "DEADBEEF"}};
  for (const HexCase& c : hex) {
    LongToHexPString(c.value, buffer, c.pad);
    EXPECT_EQ(PString(buffer), c.text);
  }
  EXPECT_EQ(PStringHexToLong(reinterpret_cast<const uint8_t*>("\x06" "0x1fZg")), 0x1Fu);
  EXPECT_EQ(PStringHexToLong(reinterpret_cast<const uint8_t*>("\x08" "DEADbeef")), 0xDEADBEEFu);

  char text[9];
  ByteToHex(0x0F, text);
  EXPECT_STREQ(text, "0F");
  WordToHex(0xA1, text);
  EXPECT_STREQ(text, "00A1");
  LongToHex(0xFEDCBA98, text);
  EXPECT_STREQ(text, "FEDCBA98");
}

TEST_F(NumberText, TrueAndFalseWords) {
  uint8_t buffer[81];
  BooleanToPString(true, buffer);
  EXPECT_EQ(PString(buffer), "True");
  BooleanToPString(false, buffer);
  EXPECT_EQ(PString(buffer), "False");
  EXPECT_TRUE(IsTrueWord(VString("true")));
  EXPECT_FALSE(IsTrueWord(VString("yes")));
  nexa::sWORD value = -1;
  ParseBooleanPString(reinterpret_cast<const uint8_t*>("\x04" "TRUE"), &value);
  EXPECT_EQ(value, 1);
  ParseBooleanPString(reinterpret_cast<const uint8_t*>("\x05" "False"), &value);
  EXPECT_EQ(value, 0);

  SetCommandNameProvider([](sLONG entry, VString& out) {
    out = entry == kTrueCommandName ? "Vrai" : "Faux";
    return true;
  });
  BooleanToPString(true, buffer);
  EXPECT_EQ(PString(buffer), "Vrai");
  EXPECT_TRUE(IsTrueWord(VString("vrai")));
}

TEST_F(NumberText, PowersAndExtremes) {
  EXPECT_EQ(IntegerPower(2, 10), 1024);
  EXPECT_EQ(IntegerPower(2, -2), 0.25);
  EXPECT_EQ(IntegerPower(7, 0), 1);
  EXPECT_EQ(IntegerPower(-3, 3), -27);
  EXPECT_EQ(IntegerPower(1, INT32_MIN), 1);
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(MaxIgnoringNaN(nan, 2), 2);
  EXPECT_EQ(MaxIgnoringNaN(3, nan), 3);
  EXPECT_EQ(MinIgnoringNaN(3, 2), 2);
  EXPECT_TRUE(std::isnan(MinIgnoringNaN(nan, nan)));
}

TEST_F(NumberText, NumericEntryChecks) {
  struct Case {
    double value;
    bool real, integer, longint;
  } cases[] = {
      {32767, true, true, true},
      {32767.5, true, false, true},
      {-32768, true, true, true},
      {-32768.5, true, false, true},
      {2147483648.0, true, false, false},
      {-2147483648.0, true, false, true},
      {HUGE_VAL, false, false, false},
      {std::numeric_limits<double>::quiet_NaN(), false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRealEntryValid(&c.value), c.real) << c.value;
    EXPECT_EQ(FitsInteger16(&c.value), c.integer) << c.value;
    EXPECT_EQ(FitsInteger32(&c.value), c.longint) << c.value;
  }
}

TEST_F(NumberText, SeparatorsComeFromTheInternationalSettings) {
  UseDialect(nexa::DC_GERMAN);
  InitSystemNumberSeparatorsFromSettings();
  EXPECT_EQ(GetSystemDecimalSeparator(), u',');
  EXPECT_EQ(GetSystemThousandsSeparator(), u'.');
  EXPECT_EQ(ParseRealString(VString("1.234,5")), 1234.5);
}
