#include <gtest/gtest.h>

#include <string>

#include "commands/tests/CommandTestSupport.h"

namespace {

// The operator marks of a call reach the command where they stand in the list.
TEST(OperatorEntries, StarAndOrderSignsReachTheCommand) {
  CommandTextRunner runner;
  struct Case {
    const char* script;
    const char* expected;  // vR afterwards
  } cases[] = {
      // Without the star, a diacritic-insensitive match; with it, an exact one.
      {"vR:=String(Position(\"e\";\"é-e\"))+String(Position(\"e\";\"é-e\";*))", "13"},
      {"Longint array(aL;3)\raL{1}:=2\raL{2}:=3\raL{3}:=1\rSort array(aL;<)\rvR:=String(aL{1})+String(aL{2})+String(aL{3})",
       "321"},
      {"Longint array(aL;3)\raL{1}:=2\raL{2}:=3\raL{3}:=1\rSort array(aL;>)\rvR:=String(aL{1})+String(aL{2})+String(aL{3})",
       "123"},
      {"vR:=JSON stringify(JSON parse(\"{\\\"a\\\":1}\"))", "{\"a\":1}"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(runner.Run(c.script), 0) << c.script;
    EXPECT_EQ(runner.Text("vR"), c.expected) << c.script;
  }
  // Indented text differs from the compact one.
  ASSERT_EQ(runner.Run("vR:=JSON stringify(JSON parse(\"{\\\"a\\\":1}\");*)"), 0);
  EXPECT_NE(runner.Text("vR"), "{\"a\":1}");
  EXPECT_NE(runner.Text("vR").find('\n'), std::string::npos);
}

}  // namespace

namespace {

// An array where any value is taken reaches the command whole.
TEST(OperatorEntries, WholeArraysReachValueParameters) {
  CommandTextRunner runner;
  ASSERT_EQ(runner.Run("Longint array(aL;2)\raL{1}:=1\raL{2}:=2\rvR:=JSON stringify(aL)"), 0);
  EXPECT_EQ(runner.Text("vR"), "[1,2]");
  ASSERT_EQ(runner.Run("aL{0}:=7\rvR:=String(aL{0}+aL{2})"), 0);
  EXPECT_EQ(runner.Text("vR"), "9");
}

}  // namespace
