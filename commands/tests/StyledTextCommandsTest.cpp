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

TEST(StyledTextCommands, ExpressionsAreInsertedComputedReadAndFrozen) {
  CommandTextRunner runner;
  struct Case {
    const char* script;
    const char* expected;  // vR afterwards
  } cases[] = {
      // At the start, nothing replaced (end 0): shown computed, in the style around it.
      {"vA:=41\rInsert expression(vS;\"vA+1\";1;0)\rvR:=String(OK)+vS",
       "1<ref kind=\"0\" src=\"vA+1\"><span style=\"font-weight:bold\">42</span></ref>"
       "<span style=\"font-weight:bold\">Hello</span> world"},
      // Over "world", read back; the plain text shows the value.
      {"vA:=1\rInsert expression(vS;\"vA*2\";7;12)\rvR:=Styled text expression(vS;1;0)+\"|\"+Styled text plain text(vS)",
       "vA*2|Hello 2"},
      // Computed again after a change, then frozen into plain text.
      {"vA:=1\rInsert expression(vS;\"vA\";7;12)\rvA:=5\rFreeze expressions(vS;1;0;1)\r"
       "vR:=vS+\"|\"+Styled text expression(vS)+String(OK)",
       "<span style=\"font-weight:bold\">Hello</span> 5|0"},
      // Without the fourth parameter the value is frozen as last computed.
      {"vA:=1\rInsert expression(vS;\"vA\";7;12)\rvA:=5\rFreeze expressions(vS)\rvR:=vS",
       "<span style=\"font-weight:bold\">Hello</span> 1"},
      // No expression: nothing inserted.
      {"Insert expression(vS;\"  \";1;0)\rvR:=String(OK)+vS", "0<span style=\"font-weight:bold\">Hello</span> world"},
      // Computing alone concerns the text being edited only: a variable keeps its text.
      {"vA:=1\rInsert expression(vS;\"vA\";7;12)\rvA:=5\rCompute expressions(vS)\rvR:=vS",
       "<span style=\"font-weight:bold\">Hello</span> <ref kind=\"0\" src=\"vA\">1</ref>"},
      // The plain text shows the expressions computed now, or their sources as the mask asks.
      {"vA:=1\rInsert expression(vS;\"vA\";7;12)\rvA:=5\rvR:=Styled text plain text(vS)+\"|\"+Styled text plain text(vS;2)",
       "Hello 5|Hello vA"},
      // One that cannot be computed shows why.
      {"Insert expression(vS;\"Num(\\\"1\\\";2;3;4;5)\";7;12)\rvR:=Substring(Styled text plain text(vS);7;7)", "Error #"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(runner.Run(std::string(kBold) + c.script), 0) << c.script;
    EXPECT_EQ(runner.Text("vR"), c.expected) << c.script;
  }
}

TEST(StyledTextCommands, LinksAndTheKindOfContentOfARange) {
  CommandTextRunner runner;
  ASSERT_EQ(runner.Run(std::string(kBold) +
                       "Set styled text link(vS;\"https://example.org/?q=1&r=2\";\"the site\";7;12)\rvOK:=OK\r"
                       "Styled text URL(vS;vText;vURL;1;0)\rvOK2:=OK\r"
                       "Styled text URL(vS;vText2;vURL2;1;3)\rvOK3:=OK"),
            0);
  EXPECT_EQ(runner.Number("vOK"), 1);
  EXPECT_EQ(runner.Text("vS"),
            "<span style=\"font-weight:bold\">Hello</span> <a href=\"https://example.org/?q=1&amp;r=2\">the site</a>");
  EXPECT_EQ(runner.Text("vText"), "the site");
  EXPECT_EQ(runner.Text("vURL"), "https://example.org/?q=1&r=2");
  EXPECT_EQ(runner.Number("vOK2"), 1);
  EXPECT_EQ(runner.Text("vText2"), "");
  EXPECT_EQ(runner.Number("vOK3"), 0) << "no link in the first three characters";
  // "Hello the site": bold text, a space, the link; an expression after.
  struct Case {
    const char* range;
    double type, blockStart, blockEnd;
  } cases[] = {
      {"1;3", 0, 1, 6},    // plain text up to its change of style
      {"6;7", 0, 6, 7},    // the space: up to the link
      {"8;10", 1, 8, 10},  // inside the link
      {"7;15", 1, 7, 15},  // all of it
      {"6;15", 3, 7, 15},  // the link and more
      {"15;16", 2, 15, 16},
  };
  ASSERT_EQ(runner.Run("Insert expression(vS;\"1+1\";15;0)"), 0);
  for (const Case& c : cases) {
    ASSERT_EQ(runner.Run(std::string("vT:=Styled text content type(vS;") + c.range + ";vB;vE)"), 0) << c.range;
    EXPECT_EQ(runner.Number("vT"), c.type) << c.range;
    EXPECT_EQ(runner.Number("vB"), c.blockStart) << c.range;
    EXPECT_EQ(runner.Number("vE"), c.blockEnd) << c.range;
  }
}

TEST(StyledTextCommands, TextOptionsAcceptOnlyTheDisplayOfReferences) {
  CommandTextRunner runner;
  ASSERT_EQ(runner.Run("Set text options(vS;2;1)\rvOK:=OK\rGet text options(vS;1;vA;1;vB)\rvOK2:=OK\r"
                       "vA:=7\rvB:=7\rGet text options(vS;1;vA;1;vB)"),
            0);
  EXPECT_EQ(runner.Number("vOK"), 0);
  EXPECT_EQ(runner.Number("vOK2"), 1);
  EXPECT_EQ(runner.Number("vA"), 7) << "only the last pair's variable is written";
  EXPECT_EQ(runner.Number("vB"), 0) << "a variable is shown in no view";
}

TEST(StyledTextCommands, StyleSheetsListTheAutomaticOneFirst) {
  CommandTextRunner runner;
  ASSERT_EQ(runner.Run("Style sheet list(aNames)\rvN:=Size of array(aNames)\rvFirst:=aNames{1}\r"
                       "Style sheet information(\"__automatic__\";vFont;vSize;vStyle)\rvOK:=OK\r"
                       "vFont2:=\"kept\"\rStyle sheet information(\"no such sheet\";vFont2;vSize2;vStyle2)\rvOK2:=OK"),
            0);
  EXPECT_GE(runner.Number("vN"), 1);
  EXPECT_EQ(runner.Text("vFirst"), "__automatic__");
  EXPECT_EQ(runner.Number("vOK"), 1);
  EXPECT_FALSE(runner.Text("vFont").empty());
  EXPECT_GT(runner.Number("vSize"), 0);
  EXPECT_EQ(runner.Number("vOK2"), 0);
  EXPECT_EQ(runner.Text("vFont2"), "kept");
}
