#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/core/VBlob.h"
#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"
#include "runtime/DateTimeText.h"
#include "runtime/DisplayFormats.h"
#include "platform/vuzorere/MacMemory.h"
#include "runtime/NumberText.h"

using namespace oldbox;

namespace {

std::string ConversionsTestText(const VString& text) {
  char buffer[300];
  text.ToCString(buffer, sLONG(sizeof buffer), kCharSetAnsi);
  return buffer;
}

std::unique_ptr<VStr<80>> ConversionsTestString(const char* text) {
  auto s = std::make_unique<VStr<80>>();
  s->SetAnsiCString(text);
  return s;
}

// The host's answers of the tests: two-digit years below 30 in the 2000s, others in the 1900s.
// The last variable name the host was asked to resolve.
std::string gConversionsTestAskedName;

int32_t ConversionsTestHost(int16_t selector, QzHostCallBlock* block) {
  if (selector == -513) {
    gConversionsTestAskedName.assign(reinterpret_cast<char*>(block->name + 1), block->name[0]);
    if (gConversionsTestAskedName.find("Total") == std::string::npos) return 0;
    vuzorere::Handle reference = vuzorere::NewHandle(kVariableReferenceSize);
    std::memset(*reference, 0, kVariableReferenceSize);
    (*reference)[0] = 5;
    std::memcpy(*reference + 1, "Total", 5);
    block->handle = reference;
  }
  // The toolbox asks its services by their negated numbers; others it does not get here.
  if (selector == -531) {
    block->long1 = 30;
    block->long2 = 19;
  }
  // The host here reads a text's length, as a time when that kind is asked for.
  if (selector == -61 && block->long1 == 11) block->longValue = block->string[0];
  return 0;
}

void ConversionsTestDate(const VDateRecord& date, uBYTE* out81, sLONG format) {
  FormatDateToPString(DateRecord{date.fDay, date.fMonth, date.fYear}, out81, format);
}

// The runtime's formatters and a host, as the program installs them at start-up.
class VStringConversionsTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    VRuntimeFormatters formatters;
    formatters.fRealToPString = [](double value, uBYTE* out81, bool usePeriod) { RealToPString(value, out81, usePeriod); };
    formatters.fFormatDateToPString = ConversionsTestDate;
    formatters.fFormatTimeToPString = [](sLONG seconds, uBYTE* out81, sLONG format) {
      FormatTimeToPString(seconds, out81, format);
    };
    formatters.fApplyFormatToPString = [](uBYTE* text, const uBYTE* format) { ApplyFormatToPString(text, format); };
    InstallRuntimeFormatters(formatters);
    VEngine::SetCallbackEntry(ConversionsTestHost);
  }
  void TearDown() override {
    InstallRuntimeFormatters(VRuntimeFormatters{});
    VEngine::SetCallbackEntry(nullptr);
    VSystem::Get().Reset();
    ToolboxTest::TearDown();
  }
};

}  // namespace

TEST_F(VStringConversionsTest, NumbersReadDigitByDigit) {
  struct Case {
    const char* text;
    sLONG value;
  } longs[] = {{"5-3", 53}, {"3e2", 300}, {"-0", 0}, {"-42", -42}, {"12.5", 12}, {"abc", 0}, {"1.5e1", 10}};
  for (const Case& c : longs) EXPECT_EQ(ConversionsTestString(c.text)->GetLong(), c.value) << c.text;
  VSystem::Get().SetSeparators(',', '.', '/', ':');
  EXPECT_EQ(ConversionsTestString("12,5")->GetLong(), 12);
  EXPECT_EQ(ConversionsTestString("2,5")->GetReal(), 2.5);
  VSystem::Get().Reset();
  EXPECT_DOUBLE_EQ(ConversionsTestString("1.5e-3")->GetReal(), 0.0015);
  EXPECT_DOUBLE_EQ(ConversionsTestString("2e100")->GetReal(), 2e100);
  EXPECT_EQ(ConversionsTestString("-7.25")->GetReal(), -7.25);
  EXPECT_EQ(ConversionsTestString("9007199254740993")->GetLong8(), 9007199254740993LL);
  EXPECT_EQ(ConversionsTestString("70000")->GetWord(), sWORD(70000 & 0xFFFF));
  // Scalars take their value from the text.
  VLong number;
  number.FromString(*ConversionsTestString("123"));
  EXPECT_EQ(number.GetLong(), 123);
}

TEST_F(VStringConversionsTest, BooleansTimesAndDates) {
  EXPECT_TRUE(ConversionsTestString("1")->GetBoolean());
  EXPECT_TRUE(ConversionsTestString("true")->GetBoolean());
  EXPECT_TRUE(ConversionsTestString("True")->GetBoolean());
  EXPECT_FALSE(ConversionsTestString("yes")->GetBoolean());

  struct Case {
    const char* text;
    sLONG seconds;
  } times[] = {{"13:05", 47100}, {"1:05:07", 3907}, {"1:60", kInvalidTime}, {"7 PM", 68400},
               {"7 AM", 25200},  {"12 PM", 86400},  {"-1:00", -3600},     {"12", kInvalidTime},
               {"1:2:3:4", kInvalidTime}, {"1x:00", kInvalidTime}};
  for (const Case& c : times) EXPECT_EQ(ConversionsTestString(c.text)->GetTime(), c.seconds) << c.text;

  VDateRecord date;
  ConversionsTestString("12/25/2020")->GetDate(date);
  EXPECT_EQ(date.fDay, 25);
  EXPECT_EQ(date.fMonth, 12);
  EXPECT_EQ(date.fYear, 2020);
  ConversionsTestString("1/2/45")->GetDate(date);
  EXPECT_EQ(date.fYear, 1945);
  ConversionsTestString("1/2/20")->GetDate(date);
  EXPECT_EQ(date.fYear, 2020);
  ConversionsTestString("2020")->GetDate(date);  // no separator
  EXPECT_EQ(date.fYear, 0);
  ConversionsTestString("0/2/2020")->GetDate(date);
  EXPECT_EQ(date.fMonth, 0);
  VSystem::Get().SetDateOrder(1);
  ConversionsTestString("25/12/2020")->GetDate(date);
  EXPECT_EQ(date.fDay, 25);
  EXPECT_EQ(date.fMonth, 12);
}

TEST_F(VStringConversionsTest, IntegersAndRealsFormatByCode) {
  VStr<80> text;
  struct Case {
    sLONG value, code;
    const char* expected;
  } cases[] = {{-1, 17, "FFFFFFFF"}, {10, 18, "0A"}, {10, 17, "A"}, {0x1234, 20, "00001234"},
               {0x41424344, 16, "ABCD"}, {-5, 0, "-5"}, {7, 21, "0000000000000007"}};
  for (const Case& c : cases) {
    text.SetLong(c.value, c.code);
    EXPECT_EQ(ConversionsTestText(text), c.expected) << c.code;
    EXPECT_FALSE(text.IsNull());
  }
  text.SetULong(0xFFFFFFFFu, 0);
  EXPECT_EQ(ConversionsTestText(text), "4294967295");
  text.SetLong8(-9000000000LL, 0);
  EXPECT_EQ(ConversionsTestText(text), "-9000000000");
  text.SetReal(1.5, 0, -1);
  EXPECT_EQ(ConversionsTestText(text), "1");
  text.SetReal(1.5, 3, -1);
  EXPECT_EQ(ConversionsTestText(text), "1.5");
  text.FormatReal(1.5, 3, ',', -1);
  EXPECT_EQ(ConversionsTestText(text), "1,5");
  text.FormatReal(2.25, 1, '.', 1);
  EXPECT_EQ(ConversionsTestText(text), "2.2");
  text.FormatReal(1e20, 0, '.', -1);
  EXPECT_EQ(ConversionsTestText(text), "100000000000000000000");
  text.FormatReal(-1.0 / 0.0, 0, '.', -1);
  EXPECT_EQ(text.GetLength(), 2);
  EXPECT_EQ(text.GetCharAt(2), 0x221E);
  text.FromReal(0.1);
  EXPECT_EQ(ConversionsTestText(text), "0.1");
  text.FromBoolean(false);
  EXPECT_EQ(ConversionsTestText(text), "False");
  VLong number(70000);
  number.GetString(text);
  EXPECT_EQ(ConversionsTestText(text), "70000");
}

TEST_F(VStringConversionsTest, TimesAndDatesUseTheRuntimesFormatters) {
  VStr<80> text;
  VHour time(47100);
  time.GetString(text);
  EXPECT_EQ(ConversionsTestText(text), "13:05:00");
  VDate date(VDateRecord{29, 2, 2024});
  date.GetString(text);
  uBYTE expected[82] = {0};
  FormatDateToPString(DateRecord{29, 2, 2024}, expected, 0);
  ASSERT_GT(expected[0], 0);
  EXPECT_EQ(ConversionsTestText(text), std::string(reinterpret_cast<char*>(expected + 1), expected[0]));
  VReal real(1234.5);
  VStr<20> format;
  format.SetAnsiCString("###0.00");
  real.GetString(text, &format);
  EXPECT_EQ(ConversionsTestText(text), "1234.50");
}

TEST_F(VStringConversionsTest, TheBestValueOfAText) {
  struct Case {
    const char* text;
    sLONG kind;
  } cases[] = {{"3.5", kValueReal},        {"42", kValueLong},     {"123456789", kValueReal}, {"1e5", kValueReal},
               {"abc", kValueString},      {"12/25/2020", kValueDate}, {"13:05", kValueTime}, {"True", kValueBoolean},
               {"-12", kValueLong},        {"1e", kValueString}};
  for (const Case& c : cases) {
    auto text = ConversionsTestString(c.text);
    VValue* best = text->ToBestValue(false);
    ASSERT_TRUE(best) << c.text;
    EXPECT_EQ(best->GetValueKind(), c.kind) << c.text;
    if (best != text.get()) delete best;
  }
  auto text = ConversionsTestString("abc");
  std::unique_ptr<VValue> copy(text->ToBestValue(true));
  EXPECT_NE(copy.get(), text.get());
  EXPECT_EQ(copy->GetValueKind(), kValueString);
  std::unique_ptr<VValue> number(ConversionsTestString("42")->ToBestValue(true));
  EXPECT_EQ(number->GetLong(), 42);
}

TEST_F(VStringConversionsTest, TheHostReadsTimeTexts) {
  EXPECT_EQ(VEngine::StringToTime(*ConversionsTestString("abcd")), 4);
  VHour time;
  time.FromString(*ConversionsTestString("abc"));
  EXPECT_EQ(time.GetTime(), 3);
  VEngine::SetCallbackEntry(nullptr);
  EXPECT_EQ(VEngine::StringToTime(*ConversionsTestString("abcd")), 0);
}

TEST_F(VStringConversionsTest, PointersToVariablesAreResolvedByTheHost) {
  auto name = ConversionsTestString("Total");
  VPointer element(*name, 2, 2);
  EXPECT_EQ(gConversionsTestAskedName, "\xD7Total{2}");
  EXPECT_EQ(element.GetPointerKind(), kPointerVariable);
  EXPECT_EQ(element.GetReference()[1], 'T');
  VPointer whole(*name, -1, 1);
  EXPECT_EQ(gConversionsTestAskedName, "Total");
  auto unknown = ConversionsTestString("Nothing");
  VPointer none(*unknown, -1, 0);
  EXPECT_EQ(none.GetPointerKind(), kPointerNil);
}

TEST_F(VStringConversionsTest, StringsCompareWithTheTextOfOtherValues) {
  auto text = ConversionsTestString("42");
  EXPECT_EQ(text->CompareTo(VLong(42), false), 0);
  EXPECT_NE(text->CompareTo(VLong(43), false), 0);
}

TEST_F(VStringConversionsTest, LocalAndGreenwichTimesMoveTheDateToo) {
  const char* zone = std::getenv("TZ");
  std::string saved = zone ? zone : "";
  setenv("TZ", "UTC", 1);
  tzset();
  VDate date(VDateRecord{1, 1, 2024});
  VHour time(30 * 60);
  VHour offset(3600);
  VSystem::Get().LocalToGMT(date, time, &offset);
  EXPECT_EQ(date.GetRecord().fDay, 31);
  EXPECT_EQ(date.GetRecord().fYear, 2023);
  EXPECT_EQ(time.GetTime(), 23 * 3600 + 30 * 60);
  VSystem::Get().GMTToLocal(date, time, &offset);
  EXPECT_EQ(date.GetRecord().fMonth, 1);
  EXPECT_EQ(time.GetTime(), 30 * 60);
  EXPECT_EQ(VSystem::Get().GetTimeZoneOffset(), 0);
  VSystem::Get().GMTToLocal(date, time);  // the system's own distance: none in UTC
  EXPECT_EQ(time.GetTime(), 30 * 60);
  if (zone)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(VStringConversionsTest, TheSystemSettingsComeFromTheLocale) {
  struct Case {
    const char* locale;
    UniChar decimal, thousands, date, time;
    sLONG order;
    bool twelveHours;
    sLONG firstDay;
  } cases[] = {
      {"C.UTF-8", '.', ',', '/', ':', 0, true, 1},
      {"POSIX", '.', ',', '/', ':', 0, true, 1},
      {"de_DE.UTF-8", ',', '.', '.', ':', 1, false, 2},
      {"sv_SE.UTF-8", ',', 0xA0, '-', ':', 2, false, 2},
      {"fi_FI", ',', 0xA0, '.', '.', 1, false, 2},
  };
  VSystem& system = VSystem::Get();
  for (const Case& c : cases) {
    system.Reset();
    system.SetSeparators('#', '#', '#', '#');
    ASSERT_TRUE(system.ReadLocaleSettings(c.locale)) << c.locale;
    EXPECT_EQ(system.GetDecimalSeparator(), c.decimal) << c.locale;
    EXPECT_EQ(system.GetThousandsSeparator(), c.thousands) << c.locale;
    EXPECT_EQ(system.GetDateSeparator(), c.date) << c.locale;
    EXPECT_EQ(system.GetTimeSeparator(), c.time) << c.locale;
    EXPECT_EQ(system.GetDateOrder(), c.order) << c.locale;
    EXPECT_EQ(system.IsTwelveHourClock(), c.twelveHours) << c.locale;
    EXPECT_EQ(system.GetFirstDayOfWeek(), c.firstDay) << c.locale;
    EXPECT_GT(system.GetBeforeNoonWord().GetLength(), 0) << c.locale;
    // Reading the locale again replaces the words, it does not add to them.
    UniChar before[32] = {}, after[32] = {}, again[32] = {};
    system.GetBeforeNoonWord().ToUniCString(before, 32);
    system.GetAfterNoonWord().ToUniCString(after, 32);
    ASSERT_TRUE(system.ReadLocaleSettings(c.locale)) << c.locale;
    system.GetBeforeNoonWord().ToUniCString(again, 32);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(again)),
              std::u16string(reinterpret_cast<const char16_t*>(before))) << c.locale;
    system.GetAfterNoonWord().ToUniCString(again, 32);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(again)),
              std::u16string(reinterpret_cast<const char16_t*>(after))) << c.locale;
  }
  // English words stay single after the defaults are set.
  system.Reset();
  ASSERT_TRUE(system.ReadLocaleSettings("C.UTF-8"));
  UniChar word[32] = {};
  system.GetBeforeNoonWord().ToUniCString(word, 32);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(word)), u"AM");
  system.GetAfterNoonWord().ToUniCString(word, 32);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(word)), u"PM");

  // Texts read as the German settings say.
  ASSERT_TRUE(system.ReadLocaleSettings("de_DE.UTF-8"));
  EXPECT_EQ(ConversionsTestString("2,5")->GetReal(), 2.5);
  VDateRecord date;
  ConversionsTestString("25.12.2020")->GetDate(date);
  EXPECT_EQ(date.fDay, 25);
  EXPECT_EQ(date.fMonth, 12);
  EXPECT_EQ(date.fYear, 2020);
  // A locale nobody knows changes nothing.
  EXPECT_FALSE(system.ReadLocaleSettings("xx_QQ.UTF-8"));
  EXPECT_EQ(system.GetDecimalSeparator(), ',');
  system.Reset();
  EXPECT_EQ(system.GetDecimalSeparator(), '.');
  EXPECT_TRUE(system.IsTwelveHourClock());
}

TEST_F(VStringConversionsTest, TheBooleanWordsComeFromTheHostsStringList) {
  auto* host = dynamic_cast<FakeResourceFile*>(GetHostResourceFile());
  ASSERT_NE(host, nullptr);
  VSystem& system = VSystem::Get();
  VStr<31> word;
  system.Reset();
  system.GetBooleanWord(word, true);
  EXPECT_EQ(word.CompareWithCString("True", kCharSetAnsi, false), 0);
  host->Put(MakeFourCharCode('S', 'T', 'R', '#'), 9003, std::string("\2\0\4Faux\4Vrai", 12));
  system.GetBooleanWord(word, false);
  EXPECT_EQ(word.CompareWithCString("False", kCharSetAnsi, false), 0);  // read once, kept
  system.Reset();
  system.GetBooleanWord(word, false);
  EXPECT_EQ(word.CompareWithCString("Faux", kCharSetAnsi, false), 0);
  EXPECT_TRUE(ConversionsTestString("vrai")->GetBoolean());
  VStr<31> text;
  text.FromBoolean(true);
  EXPECT_EQ(text.CompareWithCString("Vrai", kCharSetAnsi, false), 0);
  host->RemoveResource(MakeFourCharCode('S', 'T', 'R', '#'), 9003);
  system.Reset();
  EXPECT_TRUE(ConversionsTestString("True")->GetBoolean());
}
