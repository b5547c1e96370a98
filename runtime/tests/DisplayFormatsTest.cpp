#include "runtime/DisplayFormats.h"

#include <map>

#include "runtime/tests/IntlTestSupport.h"

using nexa::sLONG;
using nexa::VString;

namespace {

class DisplayFormats : public IntlTextTest {};

std::string Applied(const char* format, const char* text, VDBLanguageContext* context = nullptr,
                    const double* value = nullptr) {
  VString out(text);
  ApplyDisplayFormat(VString(format), out, context, value);
  return U8(out);
}

std::string Resolved(const char* format, sLONG type, VDBLanguageContext* context = nullptr) {
  VString out(format);
  ResolveDisplayFormat(context, out, type);
  return U8(out);
}

// A database with a list of named formats that uses the system's separators.
struct FormatList {
  static inline bool sSystemSeparators = false;
  static inline VDBLanguageContext* sSeenContext = nullptr;

  static LanguageContextServices Services() {
    LanguageContextServices s;
    s.currentContext = [] { return reinterpret_cast<VDBLanguageContext*>(0x10); };
    s.countNamedFormats = [](VDBLanguageContext*) { return sLONG(2); };
    s.findNamedFormat = [](VDBLanguageContext* context, const VString& name, VString& format) {
      sSeenContext = context;
      static const std::map<std::string, const char*> kFormats = {{"money", "#,##0.00"}, {"hex", "&$####"}};
      auto it = kFormats.find(U8(name));
      if (it == kFormats.end()) return false;
      format = it->second;
      return true;
    };
    s.usesSystemSeparators = [](VDBLanguageContext*) { return sSystemSeparators; };
    return s;
  }
};

}  // namespace

TEST_F(DisplayFormats, NumbersTakeTheirFormat) {
  const std::string nbsp = "\u00A0";
  struct Case {
    const char* format;
    const char* text;
    std::string result;
  } cases[] = {
      {"###,##0.00", "1234.5", "1,234.50"},
      {"###,##0.00", "0", "0.00"},
      {"###,##0.00", "-1234.5", "-1,234.50"},
      {"###,##0.00", "12345678.9", "<<<<<<<<<<"},
      {"###", "0", ""},
      {"###", "7", "7"},
      {"##", "123", "<<"},
      {"###.##", "12", "12"},
      {"###.##", "12.5", "12.5"},
      {"###.##", "12.0", "12"},
      {"0.00", "1.999", "2.00"},
      {"#0.00", "9.996", "10.00"},
      {"0.00", "9.996", "<<<<"},
      {"0.00", "10.5", "<<<<"},
      {".00", "0.5", ".50"},
      {"0.00", "-0.5", "-0.50"},
      {"##0.00", "-1.5", "-1.50"},
      {"0000", "42", "0042"},
      {"$###,##0.00", "1234.5", "$1,234.50"},
      {"***,**0.00", "5", "******5.00"},
      {"***0", "-5", "**-5"},
      {"^^^0", "5", nbsp + nbsp + nbsp + "5"},
      {"0.^^", "5", "5" + nbsp + nbsp + nbsp},
      {"0.**", "5.1", "5.1*"},
      {"#,##0;(#,##0);Zero", "0", "Zero"},
      {"#,##0;(#,##0);Zero", "-1234", "(1,234)"},
      {"#,##0;(#,##0);Zero", "1234", "1,234"},
      {"#,##0;(#,##0);", "0", ""},
      {"#,##0;-#,##0", "-7", "-7"},
      {"0.00", "1e-05", "0.00"},
      {"###", "1e+20", "1e+20"},
      {"", "123.25", "123.25"},
      {"\x03", "123.25", "123.25"},
      {"|money", "5", "5"},
  };
  for (const Case& c : cases) EXPECT_EQ(Applied(c.format, c.text), c.result) << c.format << " " << c.text;
}

TEST_F(DisplayFormats, SpecialFormats) {
  struct Case {
    const char* format;
    const char* text;
    const char* result;
  } cases[] = {
      {"&xml", "1234.5", "1234.5"}, {"&/2", "3661", "01:01"},        {"&/0", "90061", "25:01:01"},
      {"&$####", "255", "$00FF"},   {"&$", "255", "$FF"},            {"&x", "255", "0xFF"},
      {"&3", "1234.5", "1.23e+03"}, {"&0", "1234.5", "1.23e+03"},    {"&1", "1234.5", "1e+03"},
      {"&", "5", ""},               {"&xml", "abc", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Applied(c.format, c.text), c.result) << c.format << " " << c.text;
  double value = 0.1;
  EXPECT_EQ(Applied("&xml", "ignored", nullptr, &value), "0.1");
}

TEST_F(DisplayFormats, NamedFormatsAndSystemSeparators) {
  SetLanguageContextServices(FormatList::Services());
  auto* context = reinterpret_cast<VDBLanguageContext*>(0x20);
  EXPECT_EQ(Applied("|money", "1234.5", context), "1,234.50");
  EXPECT_EQ(FormatList::sSeenContext, context);
  EXPECT_EQ(Applied("|hex", "255"), "$00FF");
  EXPECT_EQ(Applied("|nothing", "255"), "255");
  EXPECT_EQ(Resolved("|nothing", 5), "");
  EXPECT_EQ(Resolved("|", 5), "|");

  // A database that uses the system's separators, on a system that writes 1.234,5.
  FormatList::sSystemSeparators = true;
  InitSystemNumberSeparators(VString(","), VString("."));
  EXPECT_EQ(Resolved("#,##0.00", 1), "#.##0,00");
  EXPECT_EQ(Resolved("#,##0.00;x.y,z", 5), "#.##0,00;x.y,z");
  EXPECT_EQ(Resolved("0.0,0;0.0", 9), "0,0,0;0,0");
  EXPECT_EQ(Resolved("#,##0.00", 2), "#,##0.00");  // not a number's format
  EXPECT_EQ(Applied("|money", "1234,5"), "1.234,50");
  EXPECT_EQ(GetNumericFormatListId(), 82);
  FormatList::sSystemSeparators = false;
  EXPECT_EQ(GetNumericFormatListId(), 74);

  VString out;
  ResolveFormatText(out, VString("|money"));
  EXPECT_EQ(U8(out), "#,##0.00");
  uint8_t buffer[256];
  ResolveFormatPString(buffer, reinterpret_cast<const uint8_t*>("\x04" "|hex"));
  EXPECT_EQ(PString(buffer), "&$####");
  uint8_t format81[81] = "\x06" "|money";
  ResolveFormatInPlace(context, format81, 1);
  EXPECT_EQ(PString(format81), "#,##0.00");
  uint8_t builtIn[81] = {1, 3};
  ResolveFormatInPlace(context, builtIn, 1);
  EXPECT_EQ(builtIn[0], 1);
  EXPECT_EQ(builtIn[1], 3);

  InitSystemNumberSeparators(VString("."), VString(","));
  uint8_t text[256] = "\x04" "1234";
  ApplyFormatToPString(text, reinterpret_cast<const uint8_t*>("\x06" "|money"));
  EXPECT_EQ(PString(text), "1,234.00");
}

TEST_F(DisplayFormats, WithoutADatabaseNamedFormatsResolveToNothing) {
  VString out("x");
  ResolveFormatText(out, VString("|money"));
  EXPECT_EQ(U8(out), "");
  EXPECT_EQ(GetNumericFormatListId(), 74);
}

TEST_F(DisplayFormats, TextFormatsFillPlaceholdersFromTheEnd) {
  struct Case {
    const char* value;
    const char* format;
    const char* result;
  } cases[] = {
      {"5551234", "###-####", "555-1234"},
      {"5551234", "(###) ###-####", "() 555-1234"},
      {"AB", "##-##", "-AB"},
      {"ABCDEF", "##-##", "CD-EF"},
      {"12", "00-00", "00-12"},
      {"12", "**-^^", "**-12"},
      {"", "###", ""},
      {"abc", "", "abc"},
  };
  for (const Case& c : cases) {
    VString value(c.value);
    ApplyTextFormat(value, VString(c.format));
    EXPECT_EQ(U8(value), c.result) << c.value << " " << c.format;
  }
}

TEST_F(DisplayFormats, BuiltInFormatCodes) {
  struct Case {
    std::vector<uint8_t> format;
    sLONG kind;
    bool builtIn;
    std::vector<uint8_t> after;
  } cases[] = {
      {{1, 3}, 0, true, {4, 0, 0, 3, 4}},
      {{1, 0}, 0, true, {4, 0, 0, 0, 4}},
      {{1, 9}, 0, true, {4, 0, 0, 1, 11}},
      {{1, 14}, 0, true, {4, 0, 0, 8, 11}},
      {{1, 15}, 0, true, {4, 0, 0, 7, 11}},
      {{1, 20}, 0, true, {4, 0, 0, 4, 3}},
      {{4, 0, 0, 6, 4}, 11, true, {4, 0, 0, 8, 11}},
      {{4, 0, 0, 6, 4}, 4, true, {4, 0, 0, 6, 4}},
      {{4, 0, 0, 2, 4}, 3, true, {4, 0, 0, 2, 3}},
      {{4, 0, 0, 2, 4}, 7, true, {4, 0, 0, 2, 4}},
      {{3, '#', '#', '#'}, 4, false, {3, '#', '#', '#'}},
      {{1, 'A'}, 4, false, {1, 'A'}},
  };
  for (const Case& c : cases) {
    uint8_t buffer[81] = {};
    std::copy(c.format.begin(), c.format.end(), buffer);
    EXPECT_EQ(NormalizeBuiltInFormat(buffer, c.kind), c.builtIn);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + c.after.size()), c.after);
  }
}
