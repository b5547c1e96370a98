#include <gtest/gtest.h>

#include <string>

#include "commands/tests/CommandTestSupport.h"

namespace {

constexpr double kAssertionFailed = -10518;

TEST(ExecutionCommands, ChooseNamesAndMethodsByName) {
  CommandTextRunner runner;
  runner.Define("Add", "$0:=$1+$2");
  struct Case {
    const char* script;
    const char* expected;  // vR afterwards
  } cases[] = {
      {"vR:=Choose(True;\"a\";\"b\")", "a"},
      {"vR:=Choose(False;\"a\";\"b\";\"c\")", "b"},
      {"vR:=Choose(2;\"x\";\"y\";\"z\")", "z"},
      {"vR:=\"[\"+Choose(5;\"x\";\"y\")+\"]\"", "[]"},
      {"vR:=String(Choose(5;3;4))", "0"},
      {"vR:=String(Choose(-1;3;4))", "0"},
      {"Execute method(\"Add\";vSum;2;3)\rvR:=String(vSum)+\"/\"+String(OK)", "5/1"},
      {"vSum:=9\rExecute method(\"NoSuchMethod\";vSum;1)\rvR:=String(vSum)+\"/\"+String(OK)", "9/0"},
      {"Execute method(\"Add\";*;2;3)\rvR:=String(OK)", "1"},
      {"vR:=Command name(1129)+\"/\"+String(OK)", "Assert/1"},
      {"vR:=Command name(0)+\"/\"+String(OK)", "/0"},
      {"vR:=Command name(99999)+\"/\"+String(OK)", "/0"},
      {"vR:=Current method name", "Script"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(runner.Run(c.script), 0) << c.script;
    EXPECT_EQ(runner.Text("vR"), c.expected) << c.script;
  }
}

TEST(ExecutionCommands, AssertionsFollowTheSwitch) {
  CommandTextRunner runner;
  struct Case {
    bool enabled;
    const char* script;
    double error;
    const char* expected;  // vR afterwards
  } cases[] = {
      {true, "vR:=\"ran\"\rAssert(1=1)", 0, "ran"},
      {true, "vR:=\"ran\"\rAssert(1=2;\"sums\")", kAssertionFailed, "ran"},
      // The failure interrupts the line, so the assignment does not happen.
      {true, "vR:=\"x\"\rvR:=String(Asserted(1=2))", kAssertionFailed, "x"},
      {false, "vR:=String(Asserted(1=2))", 0, "False"},
      {false, "vR:=String(Asserted(2=2))", 0, "True"},
      {true, "vR:=String(Assertions enabled)", 0, "True"},
      {false, "vR:=String(Assertions enabled)", 0, "False"},
      {true, "Enable assertions(False)\rvR:=String(Assertions enabled)+String(Asserted(1=2))", 0, "FalseFalse"},
      {false, "Enable assertions(True;*)\rvR:=String(Assertions enabled)", 0, "True"},
  };
  for (const Case& c : cases) {
    runner.fContext.SetProcessOption(c.enabled);
    EXPECT_EQ(runner.Run(c.script), c.error) << c.script;
    EXPECT_EQ(runner.Text("vR"), c.expected) << c.script;
  }
}

TEST(ExecutionCommands, ErrorMethodIsKeptByName) {
  CommandTextRunner runner;
  ASSERT_EQ(runner.Run("On error call(\"Other\")\rvR:=Method called on error"), 0);
  EXPECT_EQ(runner.Text("vR"), "Other");
  ASSERT_EQ(runner.Run("On error call(\"\")\rvR:=\"[\"+Method called on error+\"]\""), 0);
  EXPECT_EQ(runner.Text("vR"), "[]");
  EXPECT_FALSE(runner.fContext.GetErrorHandlerFlag());
}

}  // namespace

namespace {

TEST(ExecutionCommands, LastErrorStackListsTheHandledErrors) {
  CommandTextRunner runner;
  ASSERT_EQ(runner.Run("Longint array(aC;2)\rText array(aComp;2)\rLast error stack(aC;aComp;aT)\r"
                       "vR:=String(Size of array(aC))+String(Size of array(aComp))+String(Size of array(aT))"),
            0);
  EXPECT_EQ(runner.Text("vR"), "000");
  runner.Define("OnErr", "vError:=Error\rLast error stack(aC;aComp;aT)");
  EXPECT_EQ(runner.Run("Assert(False;\"broken\")"), kAssertionFailed);
  ASSERT_EQ(runner.Run("vR:=String(Size of array(aC))+\"/\"+String(aC{1})+\"/\"+aComp{1}"), 0);
  EXPECT_EQ(runner.Text("vR"), "1/-10518/QZRT");
}

}  // namespace
