#include <gtest/gtest.h>

#include "app/base/VQzLocalizationManager.h"
#include "design/CParser.h"
#include "design/MethodChecks.h"
#include "design/tests/ParserTestSupport.h"
#include "language/interpreter/TokenLine.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

class MethodChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpParserTests();
    // The folding error texts are keyed texts of the method editor's file.
    VQzLocalizationManager::GetApplicationManager()->LoadFile(QZ_SOURCE_DIR "/app/Resources/en.lproj/QzMethodEditor.xlf");
  }
};

// The lines the block check finds at fault, as "line:text" (lines from 0).
std::string BlockErrors(const std::vector<uint8_t>& kinds) {
  std::vector<MethodCheckError> errors;
  CheckBlockStructure(kinds, errors);
  std::string out;
  for (const MethodCheckError& e : errors) out += std::to_string(e.line) + ":" + e.message.ToUTF8() + ";";
  return out;
}

std::string Text(sLONG key) {
  VString text;
  VString name("foldingErrors");
  name.AppendLong(key);
  GetLocalizedStringOrDefault(text, name, nullptr);
  return text.ToUTF8();
}

TEST_F(MethodChecksTest, BlockKeywordsOutOfPlaceOrLeftOpen) {
  constexpr uint8_t S = 0;  // any statement
  const struct {
    std::vector<uint8_t> kinds;
    std::vector<std::pair<int, sLONG>> expected;  // line, key
  } cases[] = {
      {{kTokenIf, S, kTokenElse, S, kTokenEndIf}, {}},
      {{kTokenIf, kTokenElse, kTokenElse, kTokenEndIf}, {{2, 2}}},
      {{S, kTokenElse, S}, {{1, 5}}},
      {{kTokenFor, S, kTokenEndWhile}, {{0, 7}, {2, 12}}},
      {{S, kTokenEndIf}, {{1, 6}}},
      {{kTokenCaseOf, kTokenCaseBranch, S}, {{0, 15}}},
      {{kTokenIf, S}, {{0, 1}}},
      {{kTokenIf, S, kTokenElse, S}, {{2, 4}}},
      {{kTokenCaseOf, S, kTokenComment, kTokenCaseBranch, S, kTokenEndCase}, {{1, 17}}},
      {{kTokenCaseOf, kTokenCaseBranch, kTokenElse, kTokenCaseBranch, kTokenEndCase}, {{3, 19}}},
      {{kTokenCaseBranch}, {{0, 18}}},
      {{kTokenWhile, kTokenRepeat, kTokenUntil}, {{0, 11}}},
      {{kTokenRepeat, kTokenEndFor}, {{0, 13}, {1, 8}}},
      {{kTokenUntil, kTokenEndCase}, {{0, 14}, {1, 16}}},
      // An End if inside a While inside the If closes the If: the While is the block not closed,
      // and the End while after it has none.
      {{kTokenIf, kTokenWhile, kTokenEndIf, kTokenEndWhile}, {{1, 11}, {3, 12}}},
      // A missing End if inside a While is the If's, not the While's.
      {{kTokenWhile, kTokenIf, S, kTokenEndWhile}, {{1, 1}}},
      {{kTokenFor, kTokenCaseOf, kTokenCaseBranch, S, kTokenRepeat, S, kTokenEndFor, S}, {{1, 15}, {4, 13}}},
      {{kTokenBeginSQL, kTokenSQLText, kTokenEndIf}, {{0, 9}}},
      {{kTokenEndSQL}, {{0, 10}}},
      {{kTokenCaseOf, kTokenCaseBranch, kTokenIf, kTokenElse, kTokenEndIf, kTokenElse, S, kTokenEndCase}, {}},
  };
  for (const auto& c : cases) {
    std::string expected;
    for (const auto& [line, key] : c.expected) expected += std::to_string(line) + ":" + Text(key) + ";";
    EXPECT_EQ(BlockErrors(c.kinds), expected) << c.kinds.size() << " lines, first " << int(c.kinds[0]);
  }
  EXPECT_FALSE(Text(17).empty());
}

TEST_F(MethodChecksTest, StatementShapes) {
  const struct {
    const char* line;
    sLONG item;  // of the line-check list; 0 when the line is fine
  } cases[] = {
      {"$x:=1+2*-3", 0},
      {"$x:=-(1+2)", 0},
      {"Alert(String(Length(\"ab\")))", 0},
      {"Current method name(*)", 0},
      {"$p:=->$x", 0},
      {"$p->:=$p->+1", 0},
      {"$a{1}:=$a{2}+$t[[1]]", 0},
      {"For ($i;1;10)", 0},
      {": ($x=1)", 0},
      {"Else", 0},
      {"$x:=1  // a comment", 0},
      {"$x:=1+", 14},
      {"$x:=", 14},
      {"Alert(String(1+;2))", 14},
      {"$x:=(1)(2)", 13},
      {"$x:=$a $b", 13},
      {"$x:=(1+2", 0},  // the parentheses are the line check's to report
      {"$x:=1 = = 2", 15},
      {"$x:=Nothere(2)", 9},
      {"$x:=3 4", 10},
      {"Nothere", 9},
      {"$x", 16},
  };
  CParser parser(false);
  for (const auto& c : cases) {
    parser.ParseString(0, VString(c.line));
    VString message;
    EXPECT_EQ(CheckStatementShape(parser, message), c.item == 0) << c.line;
    if (c.item == 0) continue;
    VString text;
    LookupIndexedString(text, kLineCheckMessageList, c.item);
    std::string expected = text.ToUTF8();
    if (size_t at = expected.find("^0"); at != std::string::npos)
      expected.replace(at, 2, c.item == 10 ? "3 4" : c.item == 9 ? "Nothere" : "");
    EXPECT_EQ(message.ToUTF8(), expected) << c.line;
  }
}

TEST(MethodChecks, OpenTextLiterals) {
  EXPECT_TRUE(HasOpenTextLiteral(VString("Alert(\"abc)")));
  EXPECT_TRUE(HasOpenTextLiteral(VString("$t:=\"a\\\"")));
  EXPECT_FALSE(HasOpenTextLiteral(VString("$t:=\"a\\\"b\"")));
  EXPECT_FALSE(HasOpenTextLiteral(VString("$t:=1  // \"")));
  EXPECT_FALSE(HasOpenTextLiteral(VString("$t:=\"//\"")));
}

}  // namespace
