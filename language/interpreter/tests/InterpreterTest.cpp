#include <gtest/gtest.h>

#include <cmath>

#include "app/base/VQzDialogResponder.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/InterpreterLoop.h"
#include "language/interpreter/VStandaloneLanguageContext.h"
#include "language/interpreter/tests/MethodFixture.h"
#include "language/values/ValueConversions.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::VString;

namespace {

class Interpreter : public ::testing::Test {
 protected:
  void Define(const char* name, std::initializer_list<L> lines) { DefineMethod(fContext, name, lines); }
  nexa::sWORD Run(const char* name) { return fContext.RunMethod(VString(name), 0, nullptr); }
  double Number(const char* name, uint8_t scope = 2) { return VariableNumber(fContext, name, scope, NAN); }
  std::string Text(const char* name) { return VariableText(fContext, name); }
  bool Exists(const char* name) {
    ValueCell cell;
    bool exists = fContext.CopyVariable(2, VString(name), &cell);
    if (exists) ClearValueCell(&cell);
    return exists;
  }
  // An error handler that keeps the error and its line in <>error and <>errorLine.
  void InstallErrorRecorder() {
    Define("OnErr", {L().Inter("error").Assign().Var("Error"),
                     L().Inter("errorLine").Assign().Var("Error line"),
                     L().Inter("errorMethod").Assign().Var("Error method")});
    fContext.SetErrorHandlerName(VString("OnErr"));
  }
  // Evaluates one line as a formula.
  ValueCell Evaluate(const L& line, nexa::sWORD* outCode = nullptr) {
    ValueCell cell;
    StTokenLine tokens(line.Make());
    nexa::sWORD code = EvaluateFormulaLine(&fContext, tokens.Get(), &cell);
    if (outCode) *outCode = code;
    SetPendingLanguageErrorCode(0);
    return cell;
  }
  double EvaluateNumber(const L& line) {
    ValueCell cell = Evaluate(line);
    double value = NAN;
    ValueCellToReal(&cell, &value, false);
    ClearValueCell(&cell);
    return value;
  }

  VStandaloneLanguageContext fContext;
  VQzScriptedDialogResponder fResponder;
  StDialogResponderInstaller fInstaller{&fResponder};
};

TEST_F(Interpreter, ExpressionsRunLeftToRightWithoutPrecedence) {
  struct Case {
    L line;
    double expected;
  } cases[] = {
      {L().Long(1).Op(kOpPlus).Long(2).Op(kOpMultiply).Long(3), 9},
      {L().Long(2).Op(kOpMultiply).Open().Long(1).Op(kOpPlus).Long(2).Close(), 6},
      {L().Op(kOpMinus).Op(kOpMinus).Long(5), 5},
      {L().Op(kOpMinus).Long(5).Op(kOpPlus).Long(2), -3},
      {L().Op(kOpMultiply).Long(5), 5},
      {L().Num(10).Op(kOpMinus).Num(4).Op(kOpDivide).Num(2), 3},
      {L().Long(7).Op(kOpMinus).Op(kOpMinus).Long(2), 9},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(EvaluateNumber(c.line), c.expected);
}

TEST_F(Interpreter, OperatorWhereAnOperandIsExpectedRaises50) {
  InstallErrorRecorder();
  nexa::sWORD code = 0;
  ValueCell cell = Evaluate(L().Op(kOpPlus).Long(5), &code);
  EXPECT_EQ(code, 50);
  EXPECT_EQ(cell.type, VT_UNDEFINED);
  // Through the dialog, continuing goes on with the rest of the expression.
  fContext.SetErrorHandlerName(VString());
  fResponder.PushHit("bContinue");
  cell = Evaluate(L().Op(kOpPlus).Long(5), &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(fResponder.GetRequests().size(), 1u);
  ClearValueCell(&cell);
}

TEST_F(Interpreter, ForLoopsCountAndLeaveTheVariablePastTheEnd) {
  struct Case {
    L head;
    double runs;
    double last;
  } cases[] = {
      {L().For().Open().Local("i").Sep().Long(1).Sep().Long(3).Close(), 3, 4},
      {L().For().Open().Local("i").Sep().Long(1).Sep().Long(0).Close(), 0, 1},
      {L().For().Open().Local("i").Sep().Long(3).Sep().Long(1).Sep().Op(kOpMinus).Long(1).Close(), 3, 0},
      {L().For().Open().Local("i").Sep().Long(1).Sep().Num(2.9999995).Close(), 3, 4},
  };
  for (const Case& c : cases) {
    Define("Loop", {L().Inter("runs").Assign().Long(0), c.head,
                    L().Inter("runs").Assign().Inter("runs").Op(kOpPlus).Long(1), L().EndFor(),
                    L().Inter("last").Assign().Local("i")});
    ASSERT_EQ(Run("Loop"), 0);
    EXPECT_EQ(Number("runs"), c.runs);
    EXPECT_EQ(Number("last"), c.last);
  }
}

TEST_F(Interpreter, NestedLoopsAndBranches) {
  // Sums i*j for i in 1..3, j in 1..i, skipping j = 2, with While and Repeat around it.
  Define("Nest", {L().Inter("sum").Assign().Long(0),
                  L().For().Open().Local("i").Sep().Long(1).Sep().Long(3).Close(),
                  L().Local("j").Assign().Long(0),
                  L().While().Open().Local("j").Op(kOpLess).Local("i").Close(),
                  L().Local("j").Assign().Local("j").Op(kOpPlus).Long(1),
                  L().If().Open().Local("j").Op(kOpEqual).Long(2).Close(),
                  L().Comment("skipped"),
                  L().Else(),
                  L().Inter("sum").Assign().Inter("sum").Op(kOpPlus).Open().Local("i").Op(kOpMultiply).Local("j").Close(),
                  L().EndIf(),
                  L().EndWhile(),
                  L().EndFor(),
                  L().Local("k").Assign().Long(0),
                  L().Repeat(),
                  L().Local("k").Assign().Local("k").Op(kOpPlus).Long(1),
                  L().Until().Open().Local("k").Op(kOpGreaterOrEqual).Long(5).Close(),
                  L().Inter("k").Assign().Local("k")});
  ASSERT_EQ(Run("Nest"), 0);
  // i=1: 1; i=2: 2 (j=1) ; i=3: 3 + 9 = 12 -> 15
  EXPECT_EQ(Number("sum"), 15);
  EXPECT_EQ(Number("k"), 5);
}

TEST_F(Interpreter, CaseOfTakesTheFirstTrueBranchOrElse) {
  struct Case {
    int32_t value;
    const char* expected;
  } cases[] = {{1, "one"}, {2, "two"}, {3, "other"}};
  for (const Case& c : cases) {
    Define("Pick", {L().Local("v").Assign().Long(c.value),
                    L().CaseOf(),
                    L().Branch().Open().Local("v").Op(kOpEqual).Long(1).Close(),
                    L().Inter("r").Assign().Str("one"),
                    L().CaseOf(),
                    L().Branch().Open().Local("v").Op(kOpEqual).Long(1).Close(),
                    L().Inter("inner").Assign().Long(1),
                    L().EndCase(),
                    L().Branch().Open().Local("v").Op(kOpGreater).Long(0).Op(kOpAnd).Open().Local("v").Op(kOpLess).Long(3).Close().Close(),
                    L().Inter("r").Assign().Str("two"),
                    L().Else(),
                    L().Inter("r").Assign().Str("other"),
                    L().EndCase()});
    ASSERT_EQ(Run("Pick"), 0);
    EXPECT_EQ(Text("r"), c.expected);
  }
}

TEST_F(Interpreter, LoopClosersWithoutALoopEndTheMethodQuietly) {
  Define("Closer", {L().EndWhile(), L().Inter("after").Assign().Long(1)});
  EXPECT_EQ(Run("Closer"), 0);
  EXPECT_FALSE(Exists("after"));
  Define("FalseWhile", {L().While().Open().Long(1).Op(kOpEqual).Long(2).Close(), L().While().Open().Long(1).Op(kOpEqual).Long(1).Close(),
                        L().EndWhile(), L().Inter("inside").Assign().Long(1), L().EndWhile(), L().Inter("after").Assign().Long(2)});
  EXPECT_EQ(Run("FalseWhile"), 0);
  EXPECT_FALSE(Exists("inside"));
  EXPECT_EQ(Number("after"), 2);
}

TEST_F(Interpreter, ConditionsMustBeBooleanAndLonelyVariablesAreErrors) {
  InstallErrorRecorder();
  struct Case {
    L line;
    double code;
  } cases[] = {
      {L().If().Open().Long(1).Close(), 55},
      {L().While().Open().Str("x").Close(), 55},
      {L().Local("v"), 37},
      {L().Long(1).Op(kOpPlus).Str("a"), 0},  // not a target: nothing to do
  };
  for (const Case& c : cases) {
    Define("Bad", {L().Inter("error").Assign().Long(0), L().Local("v").Assign().Long(1), c.line,
                   L().Inter("reached").Assign().Long(1), L().EndIf()});
    ASSERT_EQ(Run("Bad"), 0);
    EXPECT_EQ(Number("error"), c.code);
    if (c.code != 0) {
      EXPECT_EQ(Number("errorLine"), 3);
      EXPECT_EQ(Text("errorMethod"), "Bad");
    }
  }
}

TEST_F(Interpreter, NonBooleanIfContinuesInTheElseBranch) {
  InstallErrorRecorder();
  Define("IfBad", {L().If().Open().Long(1).Close(), L().Inter("branch").Assign().Str("then"), L().Else(),
                   L().Inter("branch").Assign().Str("else"), L().EndIf()});
  ASSERT_EQ(Run("IfBad"), 0);
  EXPECT_EQ(Text("branch"), "else");
}

TEST_F(Interpreter, ProjectMethodsTakeParametersAndReturnResults) {
  Define("Add", {L().Param(0).Assign().Param(1).Op(kOpPlus).Param(2)});
  Define("Inc", {L().Param(1).Ptr().Assign().Param(1).Ptr().Op(kOpPlus).Long(1)});
  Define("Caller", {L().Local("x").Assign().Long(5),
                    L().Method("Inc").Open().Ptr().Local("x").Close(),
                    L().Method("Inc").Open().Ptr().Local("x").Close(),
                    L().Inter("x").Assign().Local("x"),
                    L().Inter("sum").Assign().Method("Add").Open().Long(2).Sep().Long(3).Close().Op(kOpMultiply).Long(10),
                    L().Method("Add").Open().Long(1).Sep().Long(1).Close()});
  ASSERT_EQ(Run("Caller"), 0);
  EXPECT_EQ(Number("x"), 7);
  EXPECT_EQ(Number("sum"), 50);
}

TEST_F(Interpreter, AssignmentsToParametersOutsideTheCountChangeNothing) {
  Define("Set5", {L().Param(5).Assign().Long(1), L().Param(1).Assign().Long(9), L().Param(0).Assign().Param(1)});
  Define("Caller", {L().Inter("r").Assign().Method("Set5").Open().Long(1).Sep().Long(2).Sep().Long(3).Close()});
  ASSERT_EQ(Run("Caller"), 0);
  EXPECT_EQ(Number("r"), 9);
}

TEST_F(Interpreter, PointerToPointerAssignsTheFinalVariable) {
  Define("Chain", {L().Local("target").Assign().Long(1),
                   L().Local("p").Assign().Ptr().Local("target"),
                   L().Local("pp").Assign().Ptr().Local("p"),
                   L().Local("pp").Ptr().Ptr().Assign().Long(42),
                   L().Inter("t").Assign().Local("target")});
  ASSERT_EQ(Run("Chain"), 0);
  EXPECT_EQ(Number("t"), 42);
}

TEST_F(Interpreter, MissingMethodIsReported) {
  InstallErrorRecorder();
  Define("Caller", {L().Method("Nowhere"), L().Inter("after").Assign().Long(1)});
  ASSERT_EQ(Run("Caller"), 0);
  EXPECT_EQ(Number("error"), -10508);
  EXPECT_EQ(Number("after"), 1);
  EXPECT_EQ(Run("Nowhere"), -10508);
}


TEST_F(Interpreter, ErrorInACalledMethodAbortsThroughTheDialog) {
  Define("Fails", {L().Local("v").Assign().Long(1), L().Local("v"), L().Inter("after").Assign().Long(1)});
  Define("Caller", {L().Method("Fails"), L().Inter("back").Assign().Long(1)});
  EXPECT_EQ(Run("Caller"), -1000);
  ASSERT_EQ(fResponder.GetRequests().size(), 1u);
  EXPECT_FALSE(Exists("after"));
  EXPECT_FALSE(Exists("back"));
  // The next run starts afresh.
  fResponder.PushHit("bContinue");
  EXPECT_EQ(Run("Caller"), 0);
  EXPECT_EQ(Number("after"), 1);
  EXPECT_EQ(Number("back"), 1);
}

TEST_F(Interpreter, ErrorInACalledMethodGoesToTheHandler) {
  InstallErrorRecorder();
  Define("Fails", {L().Local("v").Assign().Long(1), L().Local("v"), L().Inter("after").Assign().Long(1)});
  Define("Caller", {L().Method("Fails"), L().Inter("back").Assign().Long(1)});
  EXPECT_EQ(Run("Caller"), 0);
  EXPECT_TRUE(fResponder.GetRequests().empty());
  EXPECT_EQ(Number("error"), 37);
  EXPECT_EQ(Number("errorLine"), 2);
  EXPECT_EQ(Text("errorMethod"), "Fails");
  EXPECT_EQ(Number("after"), 1);
  EXPECT_EQ(Number("back"), 1);
}

TEST_F(Interpreter, TextsConcatenateAndIndexCharacters) {
  Define("Texts", {L().Local("t").Assign().Str("ab"),
                   L().Local("t").Assign().Local("t").Op(kOpPlus).Str("cd"),
                   L().Inter("t").Assign().Local("t"),
                   L().Inter("c").Assign().Local("t").Index().Long(3).EndIndex(),
                   L().Local("t").Index().Long(1).EndIndex().Assign().Str("X"),
                   L().Inter("t2").Assign().Local("t"),
                   L().Inter("rep").Assign().Str("ab").Op(kOpMultiply).Long(3)});
  ASSERT_EQ(Run("Texts"), 0);
  EXPECT_EQ(Text("t"), "abcd");
  EXPECT_EQ(Text("c"), "c");
  EXPECT_EQ(Text("t2"), "Xbcd");
  EXPECT_EQ(Text("rep"), "ababab");
}

TEST_F(Interpreter, CharacterIndexOutOfRangeRaises53) {
  InstallErrorRecorder();
  Define("Chars", {L().Local("t").Assign().Str("ab"), L().Inter("c").Assign().Local("t").Index().Long(0).EndIndex()});
  ASSERT_EQ(Run("Chars"), 0);
  EXPECT_EQ(Number("error"), 53);
  EXPECT_FALSE(Exists("c"));
}

TEST_F(Interpreter, Long8ValuesAreStoredAsReals) {
  Define("Big", {L().Inter("big").Assign().Long8(int64_t(1) << 40)});
  ASSERT_EQ(Run("Big"), 0);
  ValueCell cell;
  ASSERT_TRUE(fContext.CopyVariable(2, VString("big"), &cell));
  EXPECT_EQ(cell.type, VT_REAL);
  EXPECT_EQ(cell.u.real, 1099511627776.0);
}

// A command that rewrites a line of the method that runs it (as an editor or the debugger may):
// the run goes on over the new line, and what it had made of the old lines stays readable.
VQzTokens* gRewrittenCode = nullptr;
nexa::sWORD RewriteSecondLine(CommandCall&) {
  gRewrittenCode->ReplaceLine(2, L().Inter("n").Assign().Inter("n").Op(kOpPlus).Long(10).Make());
  return 0;
}

TEST_F(Interpreter, ALineReplacedWhileItsMethodRunsRunsInItsNewFormNextTime) {
  VQzTokens* code = MakeMethod({L().For().Open().Local("i").Sep().Long(1).Sep().Long(3).Close(),
                                L().Inter("n").Assign().Inter("n").Op(kOpPlus).Long(1),
                                L().Cmd(1),
                                L().Inter("last").Assign().Local("i"),
                                L().EndFor()});
  fContext.DefineMethod(VString("Rewritten"), code);
  gRewrittenCode = code;
  SetCommandExecutor(RewriteSecondLine);
  Define("Start", {L().Inter("n").Assign().Long(0), L().Method("Rewritten")});
  nexa::sWORD result = Run("Start");
  SetCommandExecutor(nullptr);
  gRewrittenCode = nullptr;
  code->Release();
  ASSERT_EQ(result, 0);
  EXPECT_EQ(Number("n"), 21);  // 1, then 10 twice
  EXPECT_EQ(Number("last"), 3);
}

}  // namespace
