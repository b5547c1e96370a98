#include "language/interpreter/VListSyntaxAnalyser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/interpreter/tests/TestBytes.h"

using namespace nexa;

namespace {

struct Compiled {
  std::vector<VListSyntaxAnalyser::NameAndTheme> names;
  std::vector<uint8_t> block;
  std::vector<uint8_t> grammar;
};

Compiled CompileText(const std::string& text) {
  Compiled out;
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  EXPECT_TRUE(VMakeSYNT(data, text.size()).MakeSyntaxTable(out.names, out.block));
  EXPECT_TRUE(VMakeGRAM(data, text.size()).MakeGrammar(out.grammar));
  return out;
}

// The compiled states of one command of a syntax block (without count and padding words).
std::vector<uint8_t> StatesOf(const Compiled& c, size_t command) {
  const uint8_t* b = c.block.data();
  const uint32_t offset = b[4 + 4 * (command - 1)] | b[5 + 4 * (command - 1)] << 8;
  const uint16_t count = b[offset] | b[offset + 1] << 8;
  return std::vector<uint8_t>(b + offset + 4, b + offset + 4 + 12 * count);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  VMakeSYNT reader(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  do {
    reader.ReadLine();
    const uint8_t* line = reader.GetLine();
    out.emplace_back(reinterpret_cast<const char*>(line + 1), line[0]);
  } while (!reader.AtEndOfData());
  return out;
}

}  // namespace

TEST(VListSyntaxAnalyser, LineEndsOfEveryKindEndOneLine) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\rb", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\n\rb", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n", {"a", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.text), c.lines) << c.text;
}

TEST(VListSyntaxAnalyser, LongLinesAreCutAt255Bytes) {
  const std::string text = std::string(300, 'x') + "\nnext";
  const auto lines = Lines(text);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 255u);
  EXPECT_EQ(lines[1], "next");
}

TEST(VListSyntaxAnalyser, SyntaxBlockMatchesTheLayout) {
  const Compiled c = CompileText("R<==Abs:3:R'\nTwo:5:L;A\"\n");
  const std::vector<uint8_t> expected = Bytes({
      0x02, 0x00, 0x00, 0x00,  // two commands
      0x0C, 0x00, 0x00, 0x00,  // offset of command 1
      0x1C, 0x00, 0x00, 0x00,  // offset of command 2
      // command 1: one state, kind 2 optional
      0x01, 0x00, 0x00, 0x00,
      0x02, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xAA, 0xAA,
      // command 2: L then A without separator
      0x02, 0x00, 0x00, 0x00,
      0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0xAA, 0xAA,
      0x04, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xAA, 0xAA,
  });
  EXPECT_EQ(c.block, expected);
  ASSERT_EQ(c.names.size(), 2u);
  EXPECT_EQ(c.names[0].first.ToUTF8(), "Abs");
  EXPECT_EQ(c.names[0].second, 3);
  EXPECT_EQ(c.names[1].first.ToUTF8(), "Two");
  EXPECT_EQ(c.names[1].second, 5);
}

TEST(VListSyntaxAnalyser, GrammarMatchesTheLayout) {
  const Compiled c = CompileText("R<==Abs:3:R'\nTwo:5:L;A\"\n");
  const std::vector<uint8_t> expected = Bytes({
      0x00, 0x00, 0x02, 0x00,              // two records
      0x01, 0x00, 0x03, 0x00, 0x00, 0x00,  // one node, real result
      0x03, 0x00, 0xFF, 0xFF, 0xAA, 0xAA, 0xC0, 0x00,
      0x02, 0x00, 0x02, 0x00, 0x00, 0x00,  // two nodes, no result
      0x06, 0x00, 0xFF, 0x02, 0xAA, 0xAA, 0x60, 0x00,  // a further parameter is required
      0x0B, 0x00, 0xFF, 0xFF, 0xAA, 0xAA, 0x00, 0x00,
  });
  EXPECT_EQ(c.grammar, expected);
}

TEST(VListSyntaxAnalyser, ResultDeclarations) {
  struct Case {
    const char* line;
    uint16_t type;
    uint16_t length;
  } cases[] = {
      {"L<==Count:1:", 4, 0},     {"A<==Text:1:", 11, 0},  {"a12<==Code:1:", 13, 12},
      {"a 5 <==Short:1:", 2, 0},  {"Plain:1:", 2, 0},      {"B <= = Flag:1:", 10, 0},
  };
  for (const Case& k : cases) {
    const Compiled c = CompileText(std::string(k.line) + "\n");
    ASSERT_GE(c.grammar.size(), 10u) << k.line;
    EXPECT_EQ(c.grammar[6] | c.grammar[7] << 8, k.type) << k.line;
    EXPECT_EQ(c.grammar[8] | c.grammar[9] << 8, k.length) << k.line;
  }
  EXPECT_EQ(CompileText("B <= = Flag:1:\n").names[0].first.ToUTF8(), "Flag");
}

TEST(VListSyntaxAnalyser, SymbolsFlagsAndTwoCharacterOperators) {
  struct Case {
    const char* syntax;
    uint8_t kind;
    uint8_t optional;
    uint8_t separator;
  } cases[] = {
      {"R'", 2, 1, 1},  {"R\"", 2, 0, 0},  {"> =", 24, 0, 1}, {"<=", 25, 0, 1},
      {"> <", 31, 0, 1}, {"+ -", 30, 0, 1}, {"+", 0, 0, 1},    {"Z", 32, 0, 1},
      {"\xB3", 24, 0, 1}, {"A\xA1", 4, 0, 0}, {"?", 0, 0, 1},
  };
  for (const Case& k : cases) {
    const Compiled c = CompileText(std::string("Cmd:1:") + k.syntax + "\n");
    const auto states = StatesOf(c, 1);
    ASSERT_EQ(states.size(), 12u) << k.syntax;
    EXPECT_EQ(states[0], k.kind) << k.syntax;
    EXPECT_EQ(states[4], k.optional) << k.syntax;
    EXPECT_EQ(states[6], k.separator) << k.syntax;
  }
}

TEST(VListSyntaxAnalyser, AlternativesAndRepeatedGroups) {
  // Either a number or a text: the first state fails over to the second.
  EXPECT_EQ(StatesOf(CompileText("Cmd:1:L|A\n"), 1),
            Bytes({0x01, 0, 0x02, 0x00, 0, 0, 1, 0, 0xFF, 0xFF, 0xAA, 0xAA,
                   0x04, 0, 0xFF, 0xFF, 0, 0, 1, 0, 0xFF, 0xFF, 0xAA, 0xAA}));
  // A repeated group of one state loops on itself with mode 3.
  EXPECT_EQ(StatesOf(CompileText("Cmd:1:{L}\n"), 1),
            Bytes({0x01, 0, 0xFF, 0xFF, 0, 3, 1, 0, 0xFF, 0xFF, 0x01, 0x00}));
  // A longer group ends with mode 2, back to its first state, whose alternative leaves it.
  EXPECT_EQ(StatesOf(CompileText("Cmd:1:{L;A}\n"), 1),
            Bytes({0x01, 0, 0xFF, 0xFF, 0, 1, 1, 0, 0x02, 0x00, 0xFF, 0xFF,
                   0x04, 0, 0xFF, 0xFF, 0, 2, 1, 0, 0xFF, 0xFF, 0x01, 0x00}));
}

TEST(VListSyntaxAnalyser, NamesThemesAndLinesWithoutSyntax) {
  const Compiled c = CompileText("@hidden:4:L\nBare:7\nEmpty:9:\n// remark\nNoted:2:A // why\n");
  ASSERT_EQ(c.names.size(), 5u);
  EXPECT_TRUE(c.names[0].first.IsEmpty());
  EXPECT_EQ(c.names[0].second, 4);
  EXPECT_EQ(StatesOf(c, 1).size(), 12u);  // a hidden command keeps its syntax
  EXPECT_EQ(c.names[1].first.ToUTF8(), "Bare");
  EXPECT_EQ(c.names[1].second, 7);
  EXPECT_TRUE(StatesOf(c, 2).empty());
  EXPECT_EQ(c.names[2].second, 9);
  EXPECT_TRUE(StatesOf(c, 3).empty());
  EXPECT_TRUE(c.names[3].first.IsEmpty());  // a comment line still takes its number
  EXPECT_EQ(c.names[4].first.ToUTF8(), "Noted");
  EXPECT_EQ(StatesOf(c, 5)[0], 4);
}

TEST(VListSyntaxAnalyser, BothPassesCountTheSameLines) {
  // Blank lines and a last line without a line end used to give the two passes different
  // numberings; every command must have its grammar record at the same place.
  const std::string texts[] = {
      "A:1:L\n\nB:2:R",
      "A:1:L\r\n   \r\nB:2:R\r\n",
      "\n\nA:1:L\nB:2:R\n\n",
      "A:1:L\nB:2:R",
  };
  for (const std::string& text : texts) {
    const Compiled c = CompileText(text);
    ASSERT_EQ(c.names.size(), 2u) << text;
    EXPECT_EQ(c.names[1].first.ToUTF8(), "B");
    EXPECT_EQ(c.block[0], 2);
    EXPECT_EQ(c.grammar[2] | c.grammar[3] << 8, 2) << text;
    // Record 2 is B's: one node of code R.
    const size_t second = 4 + 6 + 8;
    EXPECT_EQ(c.grammar[second] | c.grammar[second + 1] << 8, 1);
    EXPECT_EQ(c.grammar[second + 6], 3);
  }
}

TEST(VListSyntaxAnalyser, MalformedSyntaxDoesNotLeaveTheLine) {
  for (const char* syntax : {")", "}}", "L)", "{L", "((((", "L;;|", ")L}"}) {
    const Compiled c = CompileText(std::string("Cmd:1:") + syntax + "\n");
    EXPECT_EQ(c.names.size(), 1u) << syntax;
  }
}
