#include <gtest/gtest.h>

#include "commands/DatabaseParameterCommands.h"
#include "commands/tests/CommandTestSupport.h"
#include "runtime/QzSchedulerSettings.h"

using nexa::sLONG;

namespace {

sLONG Get(nexa::VPreferences* settings, sLONG selector, bool* invalid = nullptr) {
  return DatabaseParameterCommand(0, selector, false, 0, invalid, nullptr, settings);
}

sLONG Set(nexa::VPreferences* settings, sLONG selector, sLONG value, bool* invalid = nullptr) {
  return DatabaseParameterCommand(0, selector, true, value, invalid, nullptr, settings);
}

TEST(DatabaseParameterCommands, ValuesAreClampedAndReadBack) {
  auto settings = nexa::VRefPtr<nexa::VPreferences>::Adopt(new nexa::VPreferences);
  struct Case {
    sLONG selector;
    sLONG value;
    sLONG readBack;
  } cases[] = {
      {6, 40000, 32767}, {6, -5, 0},      {6, 12, 12},        {7, 7, 7},
      {19, 99999, 32767}, {20, -1, 0},    {18, 5, 10},        {18, 50000, 32000},
      {15, 0, 80},       {15, 8080, 8080}, {22, 8081, 8081},  {35, 20000, 20000},
      {21, 5000, 100000}, {21, 250000, 250000},                {50, 12, -1},
      {50, 4, 4},        {51, -3, 1024},  {82, 5, 1},         {13, 7, 7},
  };
  for (const Case& c : cases) {
    bool invalid = true;
    Set(settings.Get(), c.selector, c.value, &invalid);
    EXPECT_FALSE(invalid) << c.selector;
    EXPECT_EQ(Get(settings.Get(), c.selector), c.readBack) << c.selector << " set to " << c.value;
  }
  EXPECT_EQ(settings->GetLongPref("web/standalone_server/options/web_processes", "pool_min", -9), 12);
  // A set gives the value a get gave just before.
  EXPECT_EQ(Set(settings.Get(), 6, 3), 12);
  EXPECT_EQ(Set(settings.Get(), 6, 4), 3);
}

TEST(DatabaseParameterCommands, InvalidSelectorsAndFixedAnswers) {
  auto settings = nexa::VRefPtr<nexa::VPreferences>::Adopt(new nexa::VPreferences);
  struct Case {
    sLONG selector;
    bool invalid;
    sLONG result;
  } cases[] = {
      {0, true, 0},  {32, true, 0}, {78, true, 0}, {86, true, 0}, {-2, true, 0},
      {33, false, 1}, {77, false, 1}, {36, false, 0}, {48, false, -1}, {3, false, 0},
  };
  for (const Case& c : cases) {
    bool invalid = !c.invalid;
    EXPECT_EQ(Get(settings.Get(), c.selector, &invalid), c.result) << c.selector;
    EXPECT_EQ(invalid, c.invalid) << c.selector;
  }
  sLONG first = Get(settings.Get(), -1);
  EXPECT_EQ(Get(settings.Get(), -1), first + 1);
  EXPECT_EQ(Get(settings.Get(), -1), first + 2);
}

TEST(DatabaseParameterCommands, SchedulerPresetsArePackedAndStored) {
  auto settings = nexa::VRefPtr<nexa::VPreferences>::Adopt(new nexa::VPreferences);
  nexa::sWORD ticks, minTime, maxTime;
  GetSchedulerSettings(ticks, minTime, maxTime);
  // c=3, b=10, a=5: MINTIME 3 ticks, MAXTIME 10 ticks, TICKSBETWEEN 5.
  sLONG packed = (3 << 16) | (10 << 8) | 5;
  Set(settings.Get(), 11, packed);
  EXPECT_EQ(Get(settings.Get(), 11), packed);
  EXPECT_EQ(settings->GetLongPref("database/cpu_priority", "for_server", 0), packed);
  Set(settings.Get(), 10, packed);
  EXPECT_EQ(Get(settings.Get(), 10), packed);
  EXPECT_EQ(settings->GetLongPref("database/cpu_priority", "for_mono", 0), packed);
  // TICKSBETWEEN reads back capped at 20.
  Set(settings.Get(), 12, (2 << 16) | (50 << 8) | 30);
  EXPECT_EQ(Get(settings.Get(), 12), (2 << 16) | (50 << 8) | 20);
  SetSchedulerSettings(ticks, minTime, maxTime);
}

TEST(DatabaseParameterCommands, FromMethodText) {
  CommandTextRunner runner;
  ASSERT_EQ(runner.Run("Set database parameter(6;40000)\rvR:=String(Get database parameter(6))"), 0);
  EXPECT_EQ(runner.Text("vR"), "32767");
  ASSERT_EQ(runner.Run("Set database parameter(21;5000)\rvR:=String(Get database parameter(21))"), 0);
  EXPECT_EQ(runner.Text("vR"), "100000");
  EXPECT_NE(runner.Run("vR:=String(Get database parameter(32))"), 0);
}

}  // namespace

namespace {

sLONG GetParameterText(nexa::VPreferences* settings, sLONG selector, nexa::VString& text) {
  return DatabaseParameterCommand(0, selector, false, 0, nullptr, &text, settings);
}

sLONG SetParameterText(nexa::VPreferences* settings, sLONG selector, const char* value) {
  nexa::VString text(value);
  return DatabaseParameterCommand(0, selector, true, 0, nullptr, &text, settings);
}

TEST(DatabaseParameterCommands, TextValuesAddressesAndCharacterSets) {
  auto settings = nexa::VRefPtr<nexa::VPreferences>::Adopt(new nexa::VPreferences);
  nexa::VString text;
  // The command numbers of the debug log: "all", or the numbers in ascending order.
  SetParameterText(settings.Get(), 80, "all");
  GetParameterText(settings.Get(), 80, text);
  EXPECT_EQ(text.ToUTF8(), "all");
  SetParameterText(settings.Get(), 80, "41;7");
  GetParameterText(settings.Get(), 80, text);
  EXPECT_EQ(text.ToUTF8(), "7;41");
  SetParameterText(settings.Get(), 80, "all");

  // An address as a number (first byte highest), applied and kept as the server read it.
  const sLONG loopback = 0x7F000001;
  Set(settings.Get(), 16, loopback);
  EXPECT_EQ(Get(settings.Get(), 16), loopback);
  EXPECT_EQ(settings->GetLongPref("web/standalone_server/configuration", "ip_address", 0), loopback);
  Set(settings.Get(), 16, 0);

  // A character set by name, read back as its MIB number and name; an unknown one changes nothing.
  SetParameterText(settings.Get(), 17, "ISO-8859-1");
  EXPECT_EQ(GetParameterText(settings.Get(), 17, text), 4);
  EXPECT_EQ(text.ToUTF8(), "ISO-8859-1");
  nexa::VString stored;
  ASSERT_TRUE(settings->GetStringPref("web/remote/options/text_conversion", "standard_set", stored));
  EXPECT_EQ(stored.ToUTF8(), "ISO-8859-1");
  SetParameterText(settings.Get(), 17, "no-such-set");
  EXPECT_EQ(GetParameterText(settings.Get(), 17, text), 4);
  Set(settings.Get(), 24, 106);
  EXPECT_EQ(Get(settings.Get(), 24), 106);

  // Per-table and per-process values need a process: without one they answer -1.
  EXPECT_EQ(Get(settings.Get(), 46), -1);
  EXPECT_EQ(Get(settings.Get(), 49), -1);
  // Values kept for the run read back.
  Set(settings.Get(), 62, 25);
  EXPECT_EQ(Get(settings.Get(), 62), 25);
  EXPECT_EQ(Set(settings.Get(), 41, 0), 1);
  EXPECT_FALSE(settings->GetBooleanPref("database/misc", "unicode_mode", true));
}

}  // namespace
