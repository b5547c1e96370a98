#include <gtest/gtest.h>

#include <string>

#include "commands/CommandLengthLimits.h"
#include "commands/tests/CommandTestSupport.h"
#include "language/interpreter/CommandCall.h"
#include "platform/fundus/VSystem.h"

namespace {

class ValueCommands : public ::testing::Test {
 protected:
  CommandTextRunner fRunner;
};

TEST_F(ValueCommands, TextCommands) {
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"Substring(\"hello\";2;3)", "ell"},
      {"Substring(\"hello\";0;2)", "he"},
      {"Substring(\"hello\";4)", "lo"},
      {"Substring(\"hello\";9;2)", ""},
      {"Substring(\"hello\";2;-1)", ""},
      {"Uppercase(\"abc\")", "ABC"},
      {"Lowercase(\"ÀBC\")", "àbc"},
      {"Insert text(\"held\";\"l\";3)", "helld"},
      {"Insert text(\"ab\";\"c\";99)", "abc"},
      {"Insert text(\"ab\";\"c\";-3)", "cab"},
      {"Delete text(\"hello\";2;2)", "hlo"},
      {"Delete text(\"hello\";4;99)", "hel"},
      {"Delete text(\"hello\";9;1)", "hello"},
      {"Overwrite text(\"hello\";\"XY\";4)", "helXY"},
      {"Overwrite text(\"hello\";\"XYZ\";4)", "helXY"},
      {"Overwrite text(\"hello\";\"X\";0)", "hello"},
      {"Replace text(\"a-b-c\";\"-\";\"+\")", "a+b+c"},
      {"Replace text(\"a-b-c\";\"-\";\"+\";1)", "a+b-c"},
      {"Replace text(\"aaa\";\"a\";\"aa\")", "aaaaaa"},
      {"Replace text(\"abc\";\"\";\"x\")", "abc"},
      {"Character(65)", "A"},
      {"Character(70000)", ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(fRunner.Run(std::string("vR:=") + c.expression), 0) << c.expression;
    EXPECT_EQ(fRunner.Text("vR"), c.expected) << c.expression;
  }
}

TEST_F(ValueCommands, NumberCommands) {
  struct Case {
    const char* expression;
    double expected;
  } cases[] = {
      {"Round(2.4999999;0)", 3},
      {"Round(2.4999998;0)", 2},
      {"Round(-2.5;0)", -3},
      {"Round(1.2345;2)", 1.23},
      {"Truncate(1.239;2)", 1.23},
      {"Truncate(-1.5;0)", -2},
      {"Integer part(3.7)", 3},
      {"Integer part(-3.2)", -4},
      {"Fractional part(3.25)", 0.25},
      {"Fractional part(-0.5)", 0.5},
      {"Modulo(7;3)", 1},
      {"Modulo(-7;3)", -1},
      {"Absolute value(-4)", 4},
      {"Absolute value(-4.5)", 4.5},
      {"Length(\"hello\")", 5},
      {"Position(\"l\";\"hello\")", 3},
      {"Position(\"z\";\"hello\")", 0},
      {"Position(\"l\";\"hello\";4)", 4},
      {"Position(\"\";\"hello\")", 0},
      {"Character code(\"A\")", 65},
      {"Character code(\"\")", 0},
      {"Num(\"12.5\")", 12.5},
      {"Num(\"1,5\";\",\")", 1.5},
      {"Square root(16)", 4},
      {"Day of(!03/05/2024!)", 5},
      {"Month of(!03/05/2024!)", 3},
      {"Year of(!03/05/2024!)", 2024},
      {"Day of week(!03/05/2024!)", 3},  // a Tuesday
      {"Day of week(!00/00/00!)", 2},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(fRunner.Run(std::string("vR:=") + c.expression), 0) << c.expression;
    EXPECT_NEAR(fRunner.Number("vR"), c.expected, 1e-9) << c.expression;
  }
}

TEST_F(ValueCommands, AddToDate) {
  struct Case {
    const char* expression;
    DateRecord expected;
  } cases[] = {
      {"Add to date(!01/31/2023!;0;1;0)", {28, 2, 2023}},
      {"Add to date(!01/31/2024!;0;1;0)", {29, 2, 2024}},
      {"Add to date(!03/31/2024!;0;-1;0)", {29, 2, 2024}},
      {"Add to date(!01/15/2024!;0;-13;0)", {15, 12, 2022}},
      {"Add to date(!12/31/2024!;0;0;1)", {1, 1, 2025}},
      {"Add to date(!02/29/2024!;1;0;0)", {28, 2, 2025}},
      {"Add to date(!11/30/2024!;0;14;0)", {30, 1, 2026}},
      {"Add to date(!00/00/00!;0;0;0)", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(fRunner.Run(std::string("vR:=") + c.expression), 0) << c.expression;
    DateRecord date = fRunner.Date("vR");
    EXPECT_EQ(date.day, c.expected.day) << c.expression;
    EXPECT_EQ(date.month, c.expected.month) << c.expression;
    EXPECT_EQ(date.year, c.expected.year) << c.expression;
  }
}

TEST_F(ValueCommands, TickcountAndMillisecondsFollowTheClock) {
  nexa::VVirtualClock clock(5000);
  nexa::StClockInstaller installed(&clock);
  ASSERT_EQ(fRunner.Run("vT:=Tickcount\rvM:=Milliseconds"), 0);
  EXPECT_EQ(fRunner.Number("vT"), 300);
  EXPECT_EQ(fRunner.Number("vM"), 5000);
  clock.AdvanceTicks(6);
  ASSERT_EQ(fRunner.Run("vT:=Tickcount-vT\rvM:=Milliseconds-vM"), 0);
  EXPECT_EQ(fRunner.Number("vT"), 6);
  EXPECT_EQ(fRunner.Number("vM"), 100);
}

// Lengths near the 32-bit limits: the sums are never formed where they could wrap.
TEST(CommandLengthLimits, SizesNearTheLimitsAreRefusedNotWrapped) {
  constexpr nexa::sLONG8 k31 = nexa::sLONG8(1) << 31, k32 = nexa::sLONG8(1) << 32;
  const nexa::sLONG8 text = GetTextLengthLimit();
  const struct {
    nexa::sLONG8 length, added, limit;
    bool fits;
  } texts[] = {{0, 0, text, true},           {text - 1, 1, text, true},       {text, 1, text, false},
               {0, text + 1, text, false},   {k31 - 1, 0, k31 - 1, true},     {k31 - 1, 1, k31 - 1, false},
               {k31, k31, k32, true},        {k31, k31 + 1, k32, false},      {k32 - 1, 1, k32 - 1, false},
               {INT64_MAX, INT64_MAX, INT64_MAX, false}, {-1, 1, text, false}, {1, -1, text, false}};
  for (const auto& c : texts)
    EXPECT_EQ(AppendedTextFits(c.length, c.added, c.limit), c.fits) << c.length << " + " << c.added << " in " << c.limit;
  const struct {
    nexa::sLONG8 seconds, milliseconds;
    bool fits;
  } times[] = {{0, 0, true},
               {999999, 999999000, true},
               {2147483, 2147483000, true},
               {2147484, 0, false},  // 2147484000 is past 2^31 - 1
               {4294967, 0, false},
               {4294968, 0, false},  // 4294968000 wraps to 704 in 32 bits
               {k31 - 1, 0, false},
               {-1, 0, false}};
  for (const auto& c : times) {
    nexa::sLONG8 milliseconds = -7;
    EXPECT_EQ(NotificationMilliseconds(c.seconds, milliseconds), c.fits) << c.seconds;
    if (c.fits) {
      EXPECT_EQ(milliseconds, c.milliseconds) << c.seconds;
    }
  }
}

TEST_F(ValueCommands, AppendingPastTheLongestTextIsAnErrorAndChangesNothing) {
  StTextLengthLimit limit(10);
  ASSERT_EQ(fRunner.Run("vT:=\"12345\"\rAppend to text(vT;\"678\";90)"), 0);
  EXPECT_EQ(fRunner.Text("vT"), "1234567890");
  EXPECT_NE(fRunner.Run("Append to text(vT;\"x\")"), 0);
  EXPECT_EQ(fRunner.Text("vT"), "1234567890");
}

TEST_F(ValueCommands, WrongParameterKindsRaiseTheirErrors) {
  // A refused kind stops the method: a number where a file reference (a time) is due, a text
  // where a date is.
  EXPECT_EQ(fRunner.Run("Close resource file(0)"), 59);
  EXPECT_EQ(fRunner.Run("vR:=Day of(\"x\")"), 59);
}

TEST_F(ValueCommands, ConfirmAnswersFromTheResponder) {
  fRunner.fResponder.PushHit("bCancel");
  testing::internal::CaptureStdout();
  ASSERT_EQ(fRunner.Run("CONFIRM(\"Sure?\")\rvFirst:=OK\rCONFIRM(\"Again?\")\rvSecond:=OK"), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(fRunner.Number("vFirst"), 0);
  EXPECT_EQ(fRunner.Number("vSecond"), 1);
}

}  // namespace

namespace {

TEST(ArrayCommands, RunFromMethodText) {
  CommandTextRunner runner;
  struct Case {
    const char* script;
    const char* expression;  // evaluated after the script into vR
    const char* expected;
  } cases[] = {
      {"Longint array(aL;3)\raL{1}:=30\raL{2}:=10\raL{3}:=20\rSort array(aL)", "String(aL{1})+String(aL{2})+String(aL{3})",
       "102030"},
      {"Text array(aT;0)\rAppend to array(aT;\"b\")\rAppend to array(aT;\"a\")\rSort array(aT)", "aT{1}+aT{2}", "ab"},
      {"Longint array(aL;2)\raL{1}:=2\raL{2}:=1\rText array(aT;2)\raT{1}:=\"two\"\raT{2}:=\"one\"\rSort array(aL;aT)",
       "aT{1}+aT{2}", "onetwo"},
      {"Real array(aR;2)\raR{2}:=1.5\rReal array(aR;4)", "String(Size of array(aR))+String(aR{2})", "41.5"},
      {"Real array(aR;2)\rLongint array(aR;1)", "String(Size of array(aR))", "1"},
      {"Longint array(aL;5)\rDelete elements(aL;2;3)", "String(Size of array(aL))", "2"},
      {"Longint array(aL;1)\rInsert elements(aL;1;0)", "String(Size of array(aL))", "1"},
      {"Text array(aT;2)\raT{1}:=\"a\"\raT{2}:=\"c\"\rInsert elements(aT;2)\raT{2}:=\"b\"",
       "aT{1}+aT{2}+aT{3}+String(Size of array(aT))", "abc3"},
      {"Longint array(aL;2)\raL{2}:=5\rInsert elements(aL;3;2)\rDelete elements(aL;1)",
       "String(Size of array(aL))+String(aL{1})+String(aL{3})", "350"},
      {"Longint array(aL;2)\rDelete elements(aL;1;0)", "String(Size of array(aL))", "2"},
      {"Longint array(aL;3)\raL{1}:=7\raL{3}:=7", "String(Find in array(aL;7))+String(Find in array(aL;7;2))+String(Find in array(aL;9))", "13-1"},
      {"Longint array(aL;3)\raL{1}:=7\raL{3}:=7", "String(Count in array(aL;7))+String(Find in array(aL;7;-1))", "2-1"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(runner.Run(std::string(c.script) + "\rvR:=" + c.expression), 0) << c.script;
    EXPECT_EQ(runner.Text("vR"), c.expected) << c.script;
  }
}

TEST(ArrayCommands, ErrorsOfArrayCommands) {
  CommandTextRunner runner;
  EXPECT_EQ(runner.Run("Longint array(aL;3)\rvR:=Size of array(aL)"), 0);
  EXPECT_EQ(runner.Number("vR"), 3);
  EXPECT_EQ(runner.Run("Longint array(aL;3)\raL{1}:=30\rvR:=Size of array(aL)"), 0);
  EXPECT_EQ(runner.Run("Longint array(aL;3)\rSort array(aL)"), 0);
  EXPECT_EQ(runner.Run("vX:=3\rvR:=Size of array(vX)"), 52);
  EXPECT_EQ(runner.Run("Longint array(aL;1)\rDelete elements(aL;0;1)"), 53);
  // Inserting or deleting needs an array variable; the check comes before a count of 0.
  EXPECT_EQ(runner.Run("vX:=3\rInsert elements(vX;1)"), 52);
  EXPECT_EQ(runner.Run("vX:=3\rInsert elements(vX;1;0)"), 52);
  // Rows of a two-dimensional array come and go as elements do.
  EXPECT_EQ(runner.Run("Longint array(aL;2;2)\rInsert elements(aL;1)\rvR:=Size of array(aL)"), 0);
  EXPECT_EQ(runner.Number("vR"), 3);
  EXPECT_EQ(runner.Run("Longint array(aL;3;2)\rDelete elements(aL;1;2)\rvR:=Size of array(aL)"), 0);
  EXPECT_EQ(runner.Number("vR"), 1);
}

}  // namespace
