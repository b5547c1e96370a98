#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/OperandTree.h"
#include "language/interpreter/VStandaloneLanguageContext.h"
#include "language/interpreter/tests/MethodFixture.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::VString;

namespace {

void DefineLines(VStandaloneLanguageContext& context, const char* name, const std::vector<L>& lines) {
  VQzTokens* code = NewEmptyTokens();
  for (const L& line : lines) code->AppendLine(line.Make());
  context.DefineMethod(VString(name), code);
  code->Release();
}

// Runs methods twice: from their compiled lines, then read from their tokens (a context with
// strict checks reads every line from its tokens; the cases use no locals, which strict checks
// would refuse). Both runs must leave the same variables and stop on the same errors.
class OperandTree : public ::testing::Test {
 protected:
  struct Outcome {
    std::vector<std::string> values;
    double error = 0;
    double errorLine = 0;
  };

  Outcome RunBoth(const std::vector<L>& lines, const std::vector<std::string>& watched, Outcome* tokens) {
    Outcome compiled = RunOnce(lines, watched, false);
    *tokens = RunOnce(lines, watched, true);
    return compiled;
  }

  Outcome RunOnce(const std::vector<L>& lines, const std::vector<std::string>& watched, bool strict) {
    VStandaloneLanguageContext context;
    context.SetStrictOption(strict);
    DefineMethod(context, "OnErr",
                 {L().Inter("error").Assign().Var("Error"), L().Inter("errorLine").Assign().Var("Error line")});
    DefineMethod(context, "Twice", {L().Inter("twice").Assign().Param(1).Op(kOpMultiply).Long(2)});
    DefineMethod(context, "Join",
                 {L().Inter("joined").Assign().Param(1).Op(kOpPlus).Str("-").Op(kOpPlus).Param(2)});
    DefineMethod(context, "Fails", {L().Inter("x").Assign().Long(1).Op(kOpPlus).Str("a")});
    context.SetErrorHandlerName(VString("OnErr"));
    DefineLines(context, "Case", lines);
    context.RunMethod(VString("Case"), 0, nullptr);
    SetPendingLanguageErrorCode(0);
    Outcome outcome;
    for (const std::string& name : watched) {
      ValueCell cell;
      if (!context.CopyVariable(2, VString(name.c_str()), &cell)) {
        outcome.values.push_back("<missing>");
        continue;
      }
      VString text;
      if (cell.type == VT_UNITEXT) {
        TextCellToString(&cell, text);
        outcome.values.push_back("text " + text.ToUTF8());
      } else {
        double number = NAN;
        ValueCellToReal(&cell, &number, true);
        outcome.values.push_back("type " + std::to_string(cell.type) + " " + std::to_string(number));
      }
      ClearValueCell(&cell);
    }
    outcome.error = VariableNumber(context, "error", 2, 0);
    outcome.errorLine = VariableNumber(context, "errorLine", 2, 0);
    return outcome;
  }

  VQzScriptedDialogResponder fResponder;
  StDialogResponderInstaller fInstaller{&fResponder};
};

TEST_F(OperandTree, CompiledLinesRunAsTheirTokensRead) {
  struct Case {
    const char* what;
    std::vector<L> lines;
    std::vector<std::string> watched;
    double error;
  } cases[] = {
      {"left to right, no precedence",
       {L().Inter("a").Assign().Long(1).Op(kOpPlus).Long(2).Op(kOpMultiply).Long(3)}, {"a"}, 0},
      {"groups, modulo and reals",
       {L().Inter("i").Assign().Long(9),
        L().Inter("a").Assign().Open().Inter("i").Op(kOpMultiply).Long(2).Op(kOpPlus).Long(1).Close().Op(kOpModulo).Long(7),
        L().Inter("b").Assign().Num(10).Op(kOpDivide).Long(4)},
       {"a", "b"}, 0},
      {"negation, a leading * and operands side by side",
       {L().Inter("a").Assign().Op(kOpMinus).Op(kOpMinus).Long(5).Op(kOpMinus).Op(kOpMinus).Long(2),
        L().Inter("b").Assign().Op(kOpMultiply).Long(5),
        L().Inter("c").Assign().Long(2).Long(3),
        L().Inter("d").Assign().Op(kOpMinus).Long(5).Op(kOpPlus).Long(2)},
       {"a", "b", "c", "d"}, 0},
      {"32-bit integers wrap, long8 becomes real",
       {L().Inter("a").Assign().Long(2147483647).Op(kOpPlus).Long(1),
        L().Inter("b").Assign().Long8(int64_t(1) << 40).Op(kOpPlus).Long(1)},
       {"a", "b"}, 0},
      {"texts: constants shared, appended in place, compared",
       {L().Inter("s").Assign().Str("cd"), L().Inter("t").Assign().Str("ab").Op(kOpPlus).Inter("s"),
        L().Inter("t").Assign().Inter("t").Op(kOpPlus).Str("x").Op(kOpPlus).Inter("s"),
        L().Inter("same").Assign().Inter("t").Op(kOpEqual).Str("abcdxcd"),
        L().Inter("s").Assign().Str("changed")},
       {"s", "t", "same"}, 0},
      {"numbers held in variables, mixed kinds, combined where they are",
       {L().Inter("i").Assign().Long(9), L().Inter("r").Assign().Num(0.5),
        L().Inter("a").Assign().Inter("i").Op(kOpMultiply).Inter("r").Op(kOpPlus).Inter("i"),
        L().Inter("b").Assign().Inter("i").Op(kOpIntegerDivide).Long(2).Op(kOpMinus).Op(kOpMinus).Inter("i"),
        L().Inter("c").Assign().Num(0.1).Op(kOpPlus).Num(0.2).Op(kOpEqual).Num(0.3),
        L().Inter("d").Assign().Inter("i").Op(kOpGreaterOrEqual).Inter("r"),
        L().Inter("e").Assign().Inter("i").Op(kOpPower).Long(2).Op(kOpModulo).Inter("i"),
        L().Inter("f").Assign().Op(kOpMinus).Inter("i").Op(kOpPlus).Inter("r")},
       {"a", "b", "c", "d", "e", "f"}, 0},
      {"reals met with reals and longints: arithmetic, negation and comparisons within the precision",
       {L().Inter("r").Assign().Num(1.0000001), L().Inter("i").Assign().Long(3),
        L().Inter("a").Assign().Inter("r").Op(kOpEqual).Long(1),
        L().Inter("b").Assign().Inter("r").Op(kOpGreater).Long(1),
        L().Inter("c").Assign().Long(1).Op(kOpLess).Inter("r"),
        L().Inter("d").Assign().Num(2.5).Op(kOpNotEqual).Num(2.5000001),
        L().Inter("e").Assign().Inter("i").Op(kOpMinus).Op(kOpMinus).Num(1.5).Op(kOpMultiply).Inter("r"),
        L().Inter("f").Assign().Op(kOpMinus).Num(1.5).Op(kOpLess).Op(kOpMinus).Inter("i"),
        L().Inter("g").Assign().Inter("i").Op(kOpMultiply).Num(0.5).Op(kOpGreater).Inter("r"),
        L().Inter("r").Assign().Inter("r").Op(kOpPlus).Inter("i"),
        L().Inter("r").Assign().Inter("r").Op(kOpMinus).Inter("i")},
       {"r", "a", "b", "c", "d", "e", "f", "g"}, 0},
      {"a number of another kind replaces the variable's",
       {L().Inter("x").Assign().Num(1.5), L().Inter("x").Assign().Long(2), L().Inter("y").Assign().Long(3),
        L().Inter("y").Assign().Inter("y").Op(kOpDivide).Long(2), L().Inter("z").Assign().Inter("x").Op(kOpLess).Long(3),
        L().Inter("z").Assign().Inter("z").Op(kOpAnd).Inter("z")},
       {"x", "y", "z"}, 0},
      {"modulo by a variable that rounds to zero gives 0",
       {L().Inter("zero").Assign().Num(0.4), L().Inter("m").Assign().Long(3),
        L().Inter("m").Assign().Long(5).Op(kOpModulo).Inter("zero"), L().Inter("after").Assign().Long(1)},
       {"m", "after"}, 0},
      {"a real bit operator and a number with a text stay with the general rules",
       {L().Inter("r").Assign().Num(6.4), L().Inter("b").Assign().Inter("r").Op(kOpAnd).Long(3),
        L().Inter("c").Assign().Inter("r").Op(kOpPlus).Str("a")},
       {"b", "c"}, 15},
      {"texts joined, replaced, and given themselves",
       {L().Inter("s").Assign().Str("cd"), L().Inter("e").Assign().Str(""), L().Inter("u").Assign().Inter("s").Op(kOpPlus).Inter("e"),
        L().Inter("u").Assign().Inter("e").Op(kOpPlus).Inter("s").Op(kOpPlus).Inter("s"),
        L().Inter("v").Assign().Inter("e").Op(kOpPlus).Inter("e"), L().Inter("u").Assign().Inter("u"),
        L().Inter("w").Assign().Inter("u"), L().Inter("u").Assign().Str("new")},
       {"s", "u", "v", "w"}, 0},
      {"groups after an operand and a negated group first",
       {L().Inter("a").Assign().Long(1).Op(kOpPlus).Open().Long(2).Op(kOpMultiply).Long(3).Close().Op(kOpMinus).Open().Long(4).Close(),
        L().Inter("b").Assign().Op(kOpMinus).Open().Long(2).Op(kOpPlus).Long(3).Close().Op(kOpMultiply).Long(2),
        L().Inter("c").Assign().Num(1.5).Op(kOpMultiply).Open().Op(kOpMinus).Open().Long(2).Close().Close()},
       {"a", "b", "c"}, 0},
      {"longints held in variables wrap, texts compared after an operand",
       {L().Inter("i").Assign().Long(2147483647), L().Inter("w").Assign().Inter("i").Op(kOpPlus).Long(1),
        L().Inter("j").Assign().Op(kOpMinus).Inter("i").Op(kOpMinus).Long(2),
        L().Inter("t").Assign().Str("b").Op(kOpGreater).Str("A"),
        L().Inter("u").Assign().Str("x").Op(kOpPlus).Inter("i")},
       {"w", "j", "t", "u"}, 15},
      {"project method calls with parameters and in expressions",
       {L().Method("Join").Open().Str("a").Sep().Str("b").Close(),
        L().Method("Twice").Open().Open().Long(2).Op(kOpPlus).Long(1).Close().Op(kOpMultiply).Long(7).Close()},
       {"twice", "joined"}, 0},
      {"a method without result in an expression",
       {L().Inter("n").Assign().Long(1).Op(kOpPlus).Method("Twice").Open().Long(1).Close()}, {"n", "twice"}, 15},
      {"conditions and loops",
       {L().Inter("k").Assign().Long(0),
        L().While().Open().Inter("k").Op(kOpLess).Long(5).Close(),
        L().Inter("k").Assign().Inter("k").Op(kOpPlus).Long(1),
        L().EndWhile(),
        L().If().Open().Inter("k").Op(kOpEqual).Long(5).Close(),
        L().Inter("ok").Assign().Long(1),
        L().EndIf()},
       {"k", "ok"}, 0},
      {"types that do not combine: 15 at its line, the target unchanged",
       {L().Inter("x").Assign().Long(7), L().Inter("x").Assign().Long(1).Op(kOpPlus).Str("a"),
        L().Inter("after").Assign().Long(1)},
       {"x", "after"}, 15},
      {"division by zero inside a group gives the infinity",
       {L().Inter("x").Assign().Long(1).Op(kOpPlus).Open().Long(10).Op(kOpDivide).Long(0).Close()}, {"x"}, 0},
      {"an error inside a group",
       {L().Inter("x").Assign().Long(1).Op(kOpPlus).Open().Long(10).Op(kOpDivide).Str("a").Close()}, {"x"}, 15},
      {"an undefined variable in an operation",
       {L().Inter("x").Assign().Inter("nothing").Op(kOpPlus).Long(1)}, {"x"}, 15},
      {"a condition that is no boolean",
       {L().If().Open().Long(1).Close(), L().Inter("in").Assign().Long(1), L().EndIf()}, {"in"}, 55},
      {"an error in a called method stops the caller's expression",
       {L().Inter("y").Assign().Long(5).Op(kOpPlus).Method("Fails"), L().Inter("after").Assign().Long(1)},
       {"y", "x", "after"}, 15},
      {"an error in a parameter: no call",
       {L().Method("Twice").Open().Long(1).Op(kOpPlus).Str("a").Close()}, {"twice"}, 15},
      {"a missing method",
       {L().Inter("y").Assign().Method("Nowhere").Open().Long(1).Close()}, {"y"}, -10508},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome tokens;
    Outcome compiled = RunBoth(c.lines, c.watched, &tokens);
    EXPECT_EQ(compiled.values, tokens.values);
    EXPECT_EQ(compiled.error, c.error);
    EXPECT_EQ(tokens.error, c.error);
    EXPECT_EQ(compiled.errorLine, tokens.errorLine);
  }
}

TEST_F(OperandTree, OnlyTheShapesItRunsAreCompiled) {
  // Of the compiled lines, those of numbers, texts, parameters, variables, elements, groups and
  // project method calls run lean (a text growing in place is handed to the operand runner when
  // it runs); commands go the operand runner's way.
  struct Case {
    L line;
    bool compiled;
    bool lean = false;
  } cases[] = {
      {L().Local("x").Assign().Local("i").Op(kOpPlus).Num(1.5), true, true},
      {L().Local("a").Brace().Local("i").EndBrace().Assign().Local("a").Brace().Long(1).EndBrace(), true, true},
      {L().Param(0).Assign().Param(1).Op(kOpMultiply).Long(2), true, true},
      {L().Method("M").Open().Long(1).Sep().Str("s").Close(), true, true},
      {L().If().Open().Param(1).Op(kOpLess).Long(2).Close(), true, true},
      {L().Inter("x").Assign().Method("M"), true, true},
      {L().Inter("x").Assign().Method("M").Open().Open().Long(1).Op(kOpPlus).Local("i").Close().Close(), true, true},
      {L().Local("t").Assign().Str("a").Op(kOpPlus).Local("s"), true, true},
      {L().Local("t").Assign().Local("t").Op(kOpPlus).Str("a"), true, true},
      {L().Local("x").Assign().Local("a").Brace().Long(1).EndBrace(), true, true},
      // Commands: their parameters are passed over, read as their call site's plan says.
      {L().Local("x").Assign().Cmd(1), true},
      {L().Cmd(16).Open().Str("a").Op(kOpPlus).Open().Long(1).Close().Close(), true},
      {L().Local("x").Assign().Cmd(16).Open().Cmd(10).Open().Long(1).Close().Close().Op(kOpPlus).Long(1), true},
      // Read from the tokens: a statement that starts with a command that may give a pointer,
      // a command left unclosed or followed by an index, pointers, character indexes, fields,
      // two indexes, ${n}, unfinished lines and lines that end before their last token.
      {L().Cmd(252).Open().Str("v").Close(), false},
      {L().Local("x").Assign().Cmd(16).Open().Str("a"), false},
      {L().Local("x").Assign().Cmd(16).Open().Str("a").Close().Brace().Long(1).EndBrace(), false},
      {L().Local("p").Ptr().Assign().Long(1), false},
      {L().Local("x").Assign().Ptr().Local("y"), false},
      {L().Local("x").Assign().Local("t").Index().Long(1).EndIndex(), false},
      {L().Local("t").Index().Long(1).EndIndex().Assign().Str("a"), false},
      {L().Local("a").Brace().Long(1).EndBrace().Brace().Long(2).EndBrace().Assign().Long(1), false},
      {L().Param(-1).Brace().Long(1).EndBrace().Assign().Long(1), false},
      {L().Local("x").Assign(), false},
      {L().Local("x").Assign().Long(1).Close(), false},
      {L().Local("x").Assign().Open().Long(1), false},
      {L().Local("x").Assign().Op(kOpPlus).Long(1), false},
      {L().Local("x"), false},
      {L().Method("M").Open().Long(1).Sep().Sep().Close(), false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n++);
    VQzTokens* code = MakeMethod({c.line});
    const DecodedLine* line = code->GetDecoded()->GetLine(1, code->GetLine(1));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->operands != nullptr, c.compiled);
    EXPECT_EQ(line->operands && line->operands->lean, c.lean);
    code->Release();
  }
}

}  // namespace
