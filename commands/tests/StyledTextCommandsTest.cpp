// Styled text commands on the span text of variables.
#include <gtest/gtest.h>

#include <string>

#include "commands/tests/CommandTestSupport.h"

namespace {

const char* kBold = "vS:=\"<span style=\\\"font-weight:bold\\\">Hello</span> world\"\r";

}  // namespace

TEST(StyledTextCommands, RangesOfAVariablesSpanTextAreReadAndReplaced) {
  CommandTextRunner runner;
  struct Case {
    const char* script;
    const char* expected;  // vR afterwards
  } cases[] = {
      {"vR:=Styled text plain text(vS)", "Hello world"},
      // From the fifth character to the end, and the whole text.
      {"vR:=Styled text span(vS;5)", "<span style=\"font-weight:bold\">o</span> world"},
      {"vR:=Styled text span(vS)", "<span style=\"font-weight:bold\">Hello</span> world"},
      // Plain text at the start with no end: inserted there with the first character's style.
      {"Replace styled text(vS;\">\";1)\rvR:=vS", "<span style=\"font-weight:bold\">&gt;Hello</span> world"},
      // Without a start: the whole text is replaced.
      {"Replace styled text(vS;\"all\")\rvR:=vS", "<span style=\"font-weight:bold\">all</span>"},
      // Span text keeps its styles; end 0 is the end of the text.
      {"Set styled text(vS;\"<span style='font-style:italic'>you</span>\";7;0)\rvR:=vS",
       "<span style=\"font-weight:bold\">Hello</span> <span style=\"font-style:italic\">you</span>"},
      // An end before the start: refused, nothing changes.
      {"Set styled text(vS;\"x\";5;2)\rvR:=String(OK)+vS", "0<span style=\"font-weight:bold\">Hello</span> world"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(runner.Run(std::string(kBold) + c.script), 0) << c.script;
    EXPECT_EQ(runner.Text("vR"), c.expected) << c.script;
  }
}

TEST(StyledTextCommands, AttributesAreSetOnARangeAndReadBack) {
  CommandTextRunner runner;
  // From the third character to the end (end 0): underlined and red.
  ASSERT_EQ(runner.Run(std::string(kBold) +
                       "Set styled text attributes(vS;3;0;4;1;7;\"#FF0000\")\rvOK:=OK\r"
                       "Get styled text attributes(vS;1;12;1;vBold;4;vUnder;5;vFont;7;vColor)\r"
                       "Get styled text attributes(vS;8;12;1;vBold2;4;vUnder2;7;vColor2;6;vSize2)"),
            0);
  EXPECT_EQ(runner.Number("vOK"), 1);
  // Over the whole text bold and underline differ: 2; the colour differs: black.
  EXPECT_EQ(runner.Number("vBold"), 2);
  EXPECT_EQ(runner.Number("vUnder"), 2);
  EXPECT_EQ(runner.Text("vFont"), "");
  EXPECT_EQ(runner.Number("vColor"), 0);
  EXPECT_EQ(runner.Number("vBold2"), 0);
  EXPECT_EQ(runner.Number("vUnder2"), 1);
  EXPECT_EQ(runner.Number("vColor2"), 0xFF0000);
  EXPECT_EQ(runner.Number("vSize2"), 0);
}

TEST(StyledTextCommands, BadMasksAndSelectionPositionsWithoutAnObjectAreErrors) {
  CommandTextRunner runner;
  struct Case {
    const char* script;
    double error;
  } cases[] = {
      {"vR:=Styled text plain text(vS;3)", 59},
      {"vR:=Styled text plain text(vS;256)", 59},
      {"vR:=Styled text span(vS;-1000;-1001)", 59},
      {"Set styled text(vS;\"x\";-1000)", 59},
      {"vR:=Styled text plain text(vS;36)", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(runner.Run(std::string(kBold) + c.script), c.error) << c.script;
}

TEST(StyledTextCommands, TextsAreBrokenIntoTheLinesThatFitAWidth) {
  CommandTextRunner runner;
  const std::string join =
      "vR:=String(OK)+\":\"+String(Size of array(aLines))\r"
      "For ($i;1;Size of array(aLines))\rvR:=vR+\"|\"+aLines{$i}\rEnd for\r";
  struct Case {
    const char* call;
    const char* expected;
  } cases[] = {
      // Wide enough: one line per paragraph.
      {"Text to lines(\"one two\"+Character(13)+\"three\";aLines;500;\"DejaVu Sans\";12)", "1:2|one two|three"},
      // Narrow: the words go on lines of their own.
      {"Text to lines(\"one two three\";aLines;40;\"DejaVu Sans\";12)", "1:3|one |two |three"},
      // Nothing: one empty line.
      {"Text to lines(\"\";aLines;100)", "1:1|"},
      // Each line of a styled text keeps its styles.
      {"Text to lines(\"<span style=\\\"font-weight:bold\\\">bold words</span> plain\";aLines;60;\"DejaVu Sans\";12;0;*)",
       "1:3|<span style=\"font-weight:bold\">bold </span>|<span style=\"font-weight:bold\">words</span> |plain"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(runner.Run(std::string("Text array(aLines;0)\r") + c.call + "\r" + join), 0) << c.call;
    EXPECT_EQ(runner.Text("vR"), c.expected) << c.call;
  }
  // A negative width is none; the second parameter must be an array.
  ASSERT_EQ(runner.Run("Text array(aLines;0)\rText to lines(\"ab cd\";aLines;-5)\r" + join), 0);
  const std::string negative = runner.Text("vR");
  ASSERT_EQ(runner.Run("Text array(aLines;0)\rText to lines(\"ab cd\";aLines;0)\r" + join), 0);
  EXPECT_EQ(runner.Text("vR"), negative);
  EXPECT_EQ(runner.Run("Text to lines(\"ab\";vNotArray;10)"), 54);
}
