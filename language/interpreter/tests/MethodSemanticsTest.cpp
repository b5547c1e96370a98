// What project methods do as the program sees it, run through a database's language context:
// parameters by value, results of each kind, a call's own locals, recursion, errors raised in
// callees and conditions, control statements and texts. The cases keep today's answers so that
// a faster way of running the same methods is held to them.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/VStandaloneLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/tests/LanguageTestSupport.h"
#include "language/interpreter/tests/MethodFixture.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VTask.h"

using language_test::PName;

namespace {

using Methods = std::vector<std::pair<const char*, std::vector<L>>>;
using Values = std::vector<std::pair<const char*, std::string>>;

// A case: methods, the one run, its result code and process variables as Value() shows them.
struct Case {
  const char* what;
  Methods methods;
  Values expected;
  nexa::sWORD code = 0;
};

class MethodSemantics : public language_test::LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    fProcess = NewProcess(1);
  }
  VDBLanguageContext* Context() { return fProcess->GetLanguageContext(); }
  // The cases of the tables run through the database's context, and again through a context of
  // its own without a database (its own locals table and calls).
  virtual bool Standalone() const { return false; }
  // Each definition is a method of its own, so that no call site holds the code of an earlier one.
  void Define(const char* name, const std::vector<L>& lines) {
    VQzTokens* code = MakeMethod(lines);
    if (Standalone()) {
      fStandalone.DefineMethod(nexa::VString(name), code);
    } else {
      nexa::sLONG identifier = ++fLastIdentifier;
      database->AddMethod(name, identifier, false);
      database->SetCode(identifier, *code);
      fIdentifiers[name] = identifier;
    }
    code->Release();
  }
  // New code for the method of that name, as an edit of the method writes it.
  void Rewrite(const char* name, const std::vector<L>& lines) {
    if (Standalone()) return Define(name, lines);
    VQzTokens* code = MakeMethod(lines);
    database->SetCode(fIdentifiers.at(name), *code);
    code->Release();
  }
  nexa::sWORD Run(const char* name) {
    if (Standalone()) return fStandalone.RunMethod(nexa::VString(name), 0, nullptr);
    ValueCell result;
    result.type = VT_UNDEFINED;
    nexa::sWORD code = VDBLanguageContext::CallProjectMethodByName(Context(), nexa::VString(name), 0, &result, nullptr,
                                                                   nullptr, 0, 0);
    ClearValueCell(&result);
    return code;
  }
  // A variable (1 process, 2 interprocess) as its kind and value: "real 1.5", "long 3",
  // "text ab", "bool True", "undefined"; "missing" when there is none.
  std::string Value(const char* name, uint8_t scope = 1) {
    ValueCell cell;
    if (Standalone()) {
      if (!fStandalone.CopyVariable(scope, nexa::VString(name), &cell)) return "missing";
      std::string shown = Show(cell);
      ClearValueCell(&cell);
      return shown;
    }
    // The cell is the variable's own, not a copy.
    if (!VDBLanguageContext::RouteGetVariableInfo(Context(), scope, PName(name), 0, &cell, nullptr, nullptr,
                                                  nullptr)) {
      return "missing";
    }
    return Show(cell);
  }
  static std::string Show(const ValueCell& cell) {
    std::string shown;
    char number[40];
    switch (cell.type) {
      case VT_REAL:
        std::snprintf(number, sizeof number, "real %.15g", cell.u.real);
        shown = number;
        break;
      case VT_LONGINT:
        shown = "long " + std::to_string(cell.u.longint);
        break;
      case VT_BOOLEAN:
        shown = cell.u.boolean ? "bool True" : "bool False";
        break;
      case VT_UNDEFINED:
        shown = "undefined";
        break;
      case VT_STRING:
      case VT_TEXT:
      case VT_UNITEXT: {
        nexa::VString text;
        TextCellToString(&cell, text);
        shown = "text " + text.ToUTF8();
        break;
      }
      default:
        shown = "type " + std::to_string(int(cell.type));
    }
    return shown;

  }
  void RunCases(const std::vector<Case>& cases, const char* start = "Main") {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      for (const auto& [name, lines] : c.methods) Define(name, lines);
      EXPECT_EQ(Run(start), c.code);
      for (const auto& [name, value] : c.expected) EXPECT_EQ(Value(name), value) << name;
      if (!Standalone()) Context()->ClearAbort();  // a failing case leaves the next one a process that may run
    }
  }
  // An error method keeping what it is told in vError, vErrorMethod and vErrorLine, the first
  // time in vFirstError, vFirstMethod and vFirstLine (vErrors 0 at the start), and how many
  // times it ran in vErrors. Its local $a is its own.
  void InstallErrorRecorder() {
    Define("OnErr", {L().Local("a").Assign().Long(99), L().Var("vError").Assign().Var("Error"), L().Var("vErrorLine").Assign().Var("Error line"),
                     L().Var("vErrorMethod").Assign().Var("Error method"),
                     L().If().Open().Var("vErrors").Op(kOpEqual).Long(0).Close(), L().Var("vFirstError").Assign().Var("Error"),
                     L().Var("vFirstMethod").Assign().Var("Error method"), L().Var("vFirstLine").Assign().Var("Error line"),
                     L().EndIf(), L().Var("vErrors").Assign().Var("vErrors").Op(kOpPlus).Long(1)});
    if (Standalone()) {
      fStandalone.SetErrorHandlerName(nexa::VString("OnErr"));
      return;
    }
    Context()->SetErrorHandlerName(nexa::VString("OnErr"));
    Context()->SetErrorHandlerFlag(true);
  }

  void AbortProcess() {
    if (Standalone()) {
      fStandalone.AbortExecution(true);
    } else {
      Context()->AbortExecution(true);
    }
  }
  // The runtime error dialog was shown once, naming the method and line of the error.
  void ExpectOneErrorDialogAt(const char* method, const char* line) {
    ASSERT_EQ(fResponder.GetRequests().size(), 1u);
    EXPECT_EQ(fResponder.GetRequests()[0].Text("MESS_Location").ToUTF8(), method);
    EXPECT_EQ(fResponder.GetRequests()[0].Text("MESS_LocationLine").ToUTF8(), line);
  }

  taskuser* fProcess = nullptr;
  nexa::sLONG fLastIdentifier = 0;
  std::map<std::string, nexa::sLONG> fIdentifiers;
  VStandaloneLanguageContext fStandalone;
  VQzScriptedDialogResponder fResponder;
  StDialogResponderInstaller fInstaller{&fResponder};
};

class MethodSemanticsInBoth : public MethodSemantics, public ::testing::WithParamInterface<bool> {
 protected:
  bool Standalone() const override { return GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(Contexts, MethodSemanticsInBoth, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Standalone" : "Database"; });

TEST_P(MethodSemanticsInBoth, CallsPassParametersByValueAndGiveTheirResult) {
  const std::vector<Case> cases = {
      {"a parameter changed by the callee",
       {{"Bump", {L().Param(1).Assign().Param(1).Op(kOpPlus).Long(100), L().Param(0).Assign().Param(1)}},
        {"Main", {L().Local("v").Assign().Long(5), L().Var("vR").Assign().Method("Bump").Open().Local("v").Close(),
                  L().Var("vV").Assign().Local("v")}}},
       {{"vR", "long 105"}, {"vV", "long 5"}}},
      {"a real result",
       {{"Half", {L().Param(0).Assign().Param(1).Op(kOpDivide).Long(2)}},
        {"Main", {L().Var("vR").Assign().Method("Half").Open().Long(3).Close()}}},
       {{"vR", "real 1.5"}}},
      {"a longint result",
       {{"Seven", {L().Param(0).Assign().Long(7)}}, {"Main", {L().Var("vR").Assign().Method("Seven")}}},
       {{"vR", "long 7"}}},
      {"text results joined",
       {{"Word", {L().Param(0).Assign().Str("te").Op(kOpPlus).Str("xt")}},
        {"Main", {L().Var("vR").Assign().Method("Word").Op(kOpPlus).Method("Word")}}},
       {{"vR", "text texttext"}}},
      {"a boolean result",
       {{"Yes", {L().Param(0).Assign().Open().Long(1).Op(kOpEqual).Long(1).Close()}},
        {"Main", {L().Var("vR").Assign().Method("Yes")}}},
       {{"vR", "bool True"}}},
      {"a callee that sets no result",
       {{"Quiet", {L().Local("x").Assign().Long(1)}}, {"Main", {L().Var("vR").Assign().Method("Quiet")}}},
       {{"vR", "undefined"}}},
      {"no parameter",
       {{"None", {L().Param(0).Assign().Long(42)}}, {"Main", {L().Var("vR").Assign().Method("None").Open().Close()}}},
       {{"vR", "long 42"}}},
      {"five parameters in their order",
       {{"Five", {L().Param(0).Assign().Param(1).Op(kOpMultiply).Long(10).Op(kOpPlus).Param(2).Op(kOpMultiply).Long(10)
                      .Op(kOpPlus).Param(3).Op(kOpMultiply).Long(10).Op(kOpPlus).Param(4).Op(kOpMultiply).Long(10)
                      .Op(kOpPlus).Param(5)}},
        {"Main", {L().Var("vR").Assign().Method("Five").Open().Long(1).Sep().Long(2).Sep().Long(3).Sep().Long(4).Sep()
                      .Long(5).Close()}}},
       {{"vR", "long 12345"}}},
      {"fewer parameters than the callee reads",
       {{"Two", {L().Var("vSecond").Assign().Param(2), L().Param(0).Assign().Param(1)}},
        {"Main", {L().Var("vR").Assign().Method("Two").Open().Long(1).Close()}}},
       {{"vR", "long 1"}, {"vSecond", "undefined"}}},
      // Without the strict option the value goes nowhere and no error is raised.
      {"a parameter past those passed, assigned by the callee",
       {{"Extra", {L().Param(2).Assign().Long(5), L().Param(0).Assign().Param(2)}},
        {"Main", {L().Var("vR").Assign().Method("Extra").Open().Long(1).Close()}}},
       {{"vR", "undefined"}}},
      {"a parameter given another kind by the callee",
       {{"Retype", {L().Param(1).Assign().Str("x"), L().Param(0).Assign().Param(1)}},
        {"Main", {L().Var("vR").Assign().Method("Retype").Open().Long(1).Close()}}},
       {{"vR", "text x"}}},
      {"calls as parameters of a call",
       {{"Next", {L().Param(0).Assign().Param(1).Op(kOpPlus).Long(1)}},
        {"Pair", {L().Param(0).Assign().Param(1).Op(kOpMultiply).Long(10).Op(kOpPlus).Param(2)}},
        {"Main", {L().Var("vR").Assign().Method("Pair").Open().Method("Next").Open().Long(1).Close().Sep()
                      .Method("Next").Open().Long(2).Close().Close()}}},
       {{"vR", "long 23"}}},
      {"operands and parameters evaluated left to right",
       {{"Log", {L().Var("vLog").Assign().Var("vLog").Op(kOpMultiply).Long(10).Op(kOpPlus).Param(1),
                 L().Param(0).Assign().Param(1)}},
        {"Pair", {L().Param(0).Assign().Param(1).Op(kOpMultiply).Long(10).Op(kOpPlus).Param(2)}},
        {"Main", {L().Var("vLog").Assign().Long(0),
                  L().Var("vR").Assign().Method("Log").Open().Long(1).Close().Op(kOpPlus).Method("Log").Open().Long(2)
                      .Close().Op(kOpMultiply).Method("Log").Open().Long(3).Close(),
                  L().Var("vFirst").Assign().Var("vLog"), L().Var("vLog").Assign().Long(0),
                  L().Var("vP").Assign().Method("Pair").Open().Method("Log").Open().Long(4).Close().Sep().Method("Log")
                      .Open().Long(5).Close().Close()}}},
       {{"vR", "long 9"}, {"vFirst", "long 123"}, {"vLog", "long 45"}, {"vP", "long 45"}}},
  };
  RunCases(cases);
}

TEST_P(MethodSemanticsInBoth, EveryCallHasItsOwnLocals) {
  const L ifPositive = L().If().Open().Param(1).Op(kOpGreater).Long(0).Close();
  const std::vector<Case> cases = {
      {"a recursion",
       {{"Fib", {L().If().Open().Param(1).Op(kOpLess).Long(2).Close(), L().Param(0).Assign().Param(1), L().Else(),
                 L().Param(0).Assign().Method("Fib").Open().Param(1).Op(kOpMinus).Long(1).Close().Op(kOpPlus)
                     .Method("Fib").Open().Param(1).Op(kOpMinus).Long(2).Close(),
                 L().EndIf()}},
        {"Main", {L().Var("vR").Assign().Method("Fib").Open().Long(15).Close()}}},
       {{"vR", "long 610"}}},
      {"500 levels deep (the test's thread has 8 MB of stack; the semantics sample goes 3000 deep)",
       {{"Depth", {L().Param(0).Assign().Long(0), ifPositive,
                   L().Param(0).Assign().Method("Depth").Open().Param(1).Op(kOpMinus).Long(1).Close().Op(kOpPlus)
                       .Long(1),
                   L().EndIf()}},
        {"Main", {L().Var("vR").Assign().Method("Depth").Open().Long(500).Close()}}},
       {{"vR", "long 500"}}},
      {"a mutual recursion",
       {{"IsEven", {L().Param(0).Assign().Open().Param(1).Op(kOpEqual).Long(0).Close(), ifPositive,
                    L().Param(0).Assign().Method("IsOdd").Open().Param(1).Op(kOpMinus).Long(1).Close(), L().EndIf()}},
        {"IsOdd", {L().Param(0).Assign().Open().Param(1).Op(kOpNotEqual).Long(0).Close(), ifPositive,
                   L().Param(0).Assign().Method("IsEven").Open().Param(1).Op(kOpMinus).Long(1).Close(), L().EndIf()}},
        {"Main", {L().Var("vEven").Assign().Method("IsEven").Open().Long(10).Close(),
                  L().Var("vOdd").Assign().Method("IsOdd").Open().Long(7).Close(),
                  L().Var("vNot").Assign().Method("IsEven").Open().Long(7).Close()}}},
       {{"vEven", "bool True"}, {"vOdd", "bool True"}, {"vNot", "bool False"}}},
      {"a local kept across the inner call",
       {{"Keep", {L().Local("mine").Assign().Param(1), L().Local("inner").Assign().Long(0), ifPositive,
                  L().Local("inner").Assign().Method("Keep").Open().Param(1).Op(kOpMinus).Long(1).Close(),
                  L().EndIf(),
                  L().Param(0).Assign().Local("inner").Op(kOpMultiply).Long(10).Op(kOpPlus).Local("mine")}},
        {"Main", {L().Local("mine").Assign().Long(9), L().Var("vR").Assign().Method("Keep").Open().Long(4).Close(),
                  L().Var("vMine").Assign().Local("mine")}}},
       {{"vR", "long 1234"}, {"vMine", "long 9"}}},
      {"a local of the same name in the callee",
       {{"Other", {L().Local("x").Assign().Str("callee's"), L().Param(0).Assign().Local("x")}},
        {"Main", {L().Local("x").Assign().Long(1), L().Var("vR").Assign().Method("Other"),
                  L().Var("vX").Assign().Local("x")}}},
       {{"vR", "text callee's"}, {"vX", "long 1"}}},
      {"a local changing its kind by assignment",
       {{"Main", {L().Local("k").Assign().Long(1), L().Local("k").Assign().Str("one"),
                  L().Var("vText").Assign().Local("k"), L().Local("k").Assign().Num(2.5),
                  L().Var("vReal").Assign().Local("k"),
                  L().Local("k").Assign().Open().Long(1).Op(kOpEqual).Long(2).Close(),
                  L().Var("vBool").Assign().Local("k")}}},
       {{"vText", "text one"}, {"vReal", "real 2.5"}, {"vBool", "bool False"}}},
      {"process and interprocess variables are the caller's",
       {{"Shared", {L().Param(0).Assign().Var("vShared").Op(kOpMultiply).Long(2),
                    L().Var("vShared").Assign().Var("vShared").Op(kOpPlus).Long(1),
                    L().Inter("vInter").Assign().Inter("vInter").Op(kOpPlus).Long(1)}},
        {"Main", {L().Var("vShared").Assign().Long(4), L().Inter("vInter").Assign().Long(10),
                  L().Var("vR").Assign().Method("Shared"), L().Var("vR").Assign().Var("vR").Op(kOpPlus)
                                                                .Method("Shared"),
                  L().Var("vInterSeen").Assign().Inter("vInter")}}},
       {{"vR", "long 18"}, {"vShared", "long 6"}, {"vInterSeen", "long 12"}}},
  };
  RunCases(cases);
}

// With an error method installed, it is told the error, the method and the line, and the
// method goes on with its next line.
TEST_P(MethodSemanticsInBoth, ErrorsReachTheErrorMethodWithTheirMethodAndLine) {
  InstallErrorRecorder();
  const Methods down = {
      {"Down1", {L().Param(0).Assign().Method("Down2").Open().Param(1).Close().Op(kOpPlus).Long(1),
                 L().Var("vAfter1").Assign().Long(1)}},
      {"Down2", {L().Comment("one level more"), L().Param(0).Assign().Method("Down3").Open().Param(1).Close()}},
      {"Down3", {L().Local("a").Assign().Param(1), L().Local("b").Assign().Str("b"),
                 L().Param(0).Assign().Local("a").Op(kOpDivide).Local("b"), L().Var("vAfter3").Assign().Local("a")}},
  };
  Methods downAndMain = down;
  downAndMain.push_back({"Main", {L().Var("vErrors").Assign().Long(0), L().Var("vR").Assign().Method("Down1").Open().Long(5).Close()}});
  const std::vector<Case> cases = {
      // The callee's result stays undefined: the callers then fail on adding to it.
      {"a number divided by a text three calls down",
       downAndMain,
       {{"vError", "long 15"}, {"vErrorMethod", "text Down1"}, {"vErrorLine", "long 1"}, {"vErrors", "long 2"},
        {"vAfter3", "long 5"}, {"vAfter1", "long 1"}, {"vR", "undefined"}}},
      {"the first of them",
       {{"Main", {L().Var("vErrors").Assign().Long(0), L().Var("vR").Assign().Method("Down3").Open().Long(5).Close()}}},
       {{"vError", "long 15"}, {"vErrorMethod", "text Down3"}, {"vErrorLine", "long 3"}, {"vErrors", "long 1"}}},
      {"an error in the condition of If takes Else",
       {{"Main", {L().Var("vErrors").Assign().Long(0), L().If().Open().Long(1).Op(kOpDivide).Str("a").Op(kOpEqual).Long(1).Close(),
                  L().Var("vBranch").Assign().Str("if"), L().Else(), L().Var("vBranch").Assign().Str("else"),
                  L().EndIf()}}},
       {{"vError", "long 15"}, {"vErrorLine", "long 2"}, {"vBranch", "text else"}, {"vErrors", "long 1"}}},
      {"an error in the condition of While ends the loop",
       {{"Main", {L().Var("vErrors").Assign().Long(0), L().Var("vRuns").Assign().Long(0),
                  L().While().Open().Str("a").Op(kOpPlus).Long(1).Op(kOpEqual).Long(1).Close(),
                  L().Var("vRuns").Assign().Var("vRuns").Op(kOpPlus).Long(1), L().EndWhile()}}},
       {{"vError", "long 15"}, {"vErrorLine", "long 3"}, {"vRuns", "long 0"}, {"vErrors", "long 1"}}},
      // As for If, a Case branch whose condition failed is not taken; the error is told at the
      // line of Case of, after whose scan it is routed. While it is pending the later branches
      // read nothing, so a true one after it is not taken either: the scan ends at Else or End case.
      {"an error in a condition of Case of takes Else",
       {{"Main", {L().Var("vErrors").Assign().Long(0), L().CaseOf(),
                  L().Branch().Open().Str("a").Op(kOpPlus).Long(1).Op(kOpEqual).Long(1).Close(),
                  L().Var("vBranch").Assign().Str("first"), L().Else(), L().Var("vBranch").Assign().Str("else"),
                  L().EndCase()}}},
       {{"vError", "long 15"}, {"vErrorLine", "long 2"}, {"vBranch", "text else"}, {"vErrors", "long 1"}}},
      {"a true branch after the failed one of Case of is not taken",
       {{"Main", {L().Var("vErrors").Assign().Long(0), L().Var("vBranch").Assign().Str("none"), L().CaseOf(),
                  L().Branch().Open().Long(1).Op(kOpEqual).Long(2).Close(), L().Var("vBranch").Assign().Str("first"),
                  L().Branch().Open().Str("a").Op(kOpPlus).Long(1).Op(kOpEqual).Long(1).Close(),
                  L().Var("vBranch").Assign().Str("second"),
                  L().Branch().Open().Long(1).Op(kOpEqual).Long(1).Close(), L().Var("vBranch").Assign().Str("third"),
                  L().EndCase(), L().Var("vAfter").Assign().Long(1)}}},
       {{"vError", "long 15"}, {"vErrorLine", "long 3"}, {"vBranch", "text none"}, {"vAfter", "long 1"}, {"vErrors", "long 1"}}},
      {"a condition of Case of that is no boolean",
       {{"Main", {L().Var("vErrors").Assign().Long(0), L().CaseOf(), L().Branch().Open().Long(1).Close(),
                  L().Var("vBranch").Assign().Str("first"), L().Else(), L().Var("vBranch").Assign().Str("else"),
                  L().EndCase()}}},
       {{"vError", "long 55"}, {"vErrorLine", "long 2"}, {"vBranch", "text else"}, {"vErrors", "long 1"}}},
      {"a wrong kind in arithmetic",
       {{"Main", {L().Var("vErrors").Assign().Long(0), L().Var("vR").Assign().Str("a").Op(kOpMultiply).Str("b"),
                  L().Var("vAfter").Assign().Long(2)}}},
       {{"vError", "long 13"}, {"vErrorLine", "long 2"}, {"vAfter", "long 2"}, {"vErrors", "long 1"}}},
      {"a local read before it is assigned",
       {{"Main", {L().Var("vErrors").Assign().Long(0), L().Var("vR").Assign().Local("never").Op(kOpPlus).Long(1)}}},
       {{"vError", "long 15"}, {"vErrorLine", "long 2"}, {"vErrors", "long 1"}, {"vR", "undefined"}}},
  };
  RunCases(cases);
}

// A name that finds no method is not given to the error method: its dialog stops the call
// chain even with one installed (today's behaviour).
TEST_F(MethodSemantics, ACallOfAMethodThatDoesNotExistStopsTheCallChain) {
  InstallErrorRecorder();
  Define("Main", {L().Var("vErrors").Assign().Long(0), L().Var("vR").Assign().Method("Nowhere").Open().Long(1).Close(),
                  L().Var("vAfter").Assign().Long(1)});
  EXPECT_EQ(Run("Main"), -1000);
  EXPECT_EQ(Value("vErrors"), "long 0");
  EXPECT_EQ(Value("vAfter"), "missing");
  EXPECT_EQ(Value("vR"), "missing");
  ExpectOneErrorDialogAt("Main", "2");
}

// Without an error method the error's dialog tells the user and the whole call chain stops: no
// line after the faulty one runs, in the callee or in its callers.
TEST_F(MethodSemantics, WithoutAnErrorMethodTheCallersStop) {
  Define("Down2", {L().Local("b").Assign().Str("b"), L().Param(0).Assign().Long(1).Op(kOpDivide).Local("b"),
                   L().Var("vAfter2").Assign().Long(1)});
  Define("Down1", {L().Param(0).Assign().Method("Down2"), L().Var("vAfter1").Assign().Long(1)});
  Define("Main", {L().Var("vBefore").Assign().Long(1), L().Method("Down1"), L().Var("vAfter").Assign().Long(1)});
  EXPECT_EQ(Run("Main"), -1000);
  EXPECT_EQ(Value("vBefore"), "long 1");
  EXPECT_EQ(Value("vAfter2"), "missing");
  EXPECT_EQ(Value("vAfter1"), "missing");
  EXPECT_EQ(Value("vAfter"), "missing");
  // The dialog names the method and line; its text is the program's own resource, which the
  // semantics sample shows.
  ExpectOneErrorDialogAt("Down2", "2");
}

TEST_P(MethodSemanticsInBoth, ControlStatements) {
  auto add = [](const char* what) { return L().Var("vOut").Assign().Var("vOut").Op(kOpPlus).Str(what); };
  auto addI = [](const char* local) {
    return L().Var("vOut").Assign().Var("vOut").Op(kOpPlus).Local(local).Op(kOpMultiply).Long(1);
  };
  const L start = L().Var("vOut").Assign().Long(0);
  const std::vector<Case> cases = {
      {"For with step -1",
       {{"Main", {start, L().For().Open().Local("i").Sep().Long(5).Sep().Long(1).Sep().Long(-1).Close(),
                  L().Var("vOut").Assign().Var("vOut").Op(kOpMultiply).Long(10).Op(kOpPlus).Local("i"), L().EndFor(),
                  L().Var("vLast").Assign().Local("i")}}},
       {{"vOut", "long 54321"}, {"vLast", "long 0"}}},
      {"For with a real step",
       {{"Main", {start, L().For().Open().Local("r").Sep().Num(0).Sep().Num(1).Sep().Num(0.25).Close(),
                  addI("r"), L().EndFor(), L().Var("vLast").Assign().Local("r")}}},
       {{"vOut", "real 2.5"}, {"vLast", "real 1.25"}}},
      // A longint loop variable takes the step rounded: 0.75 counts as 1 (and 0.25 as 0, which
      // never ends).
      {"For from a longint with a real step",
       {{"Main", {start, L().For().Open().Local("i").Sep().Long(0).Sep().Long(2).Sep().Num(0.75).Close(),
                  addI("i"), L().EndFor(), L().Var("vLast").Assign().Local("i")}}},
       {{"vOut", "long 3"}, {"vLast", "long 3"}}},
      {"For whose body changes the loop variable",
       {{"Main", {start, L().For().Open().Local("i").Sep().Long(1).Sep().Long(10).Close(),
                  L().Var("vOut").Assign().Var("vOut").Op(kOpMultiply).Long(100).Op(kOpPlus).Local("i"),
                  L().Local("i").Assign().Local("i").Op(kOpPlus).Long(2), L().EndFor(),
                  L().Var("vLast").Assign().Local("i")}}},
       {{"vOut", "long 1040710"}, {"vLast", "long 13"}}},
      {"For over an empty range",
       {{"Main", {start, L().For().Open().Local("i").Sep().Long(1).Sep().Long(0).Close(), add("never"), L().EndFor(),
                  L().Var("vLast").Assign().Local("i")}}},
       {{"vOut", "long 0"}, {"vLast", "long 1"}}},
      {"While and Repeat",
       {{"Main", {L().Local("n").Assign().Long(0), L().While().Open().Local("n").Op(kOpLess).Long(5).Close(),
                  L().Local("n").Assign().Local("n").Op(kOpPlus).Long(2), L().EndWhile(),
                  L().Var("vWhile").Assign().Local("n"), L().Repeat(),
                  L().Local("n").Assign().Local("n").Op(kOpMinus).Long(1),
                  L().Until().Open().Local("n").Op(kOpLessOrEqual).Long(3).Close(),
                  L().Var("vRepeat").Assign().Local("n"), L().Repeat(), L().Local("n").Assign().Long(100),
                  L().Until().Open().Long(1).Op(kOpEqual).Long(1).Close(), L().Var("vOnce").Assign().Local("n"),
                  L().While().Open().Long(1).Op(kOpEqual).Long(2).Close(), L().Local("n").Assign().Long(0),
                  L().EndWhile(), L().Var("vNever").Assign().Local("n")}}},
       {{"vWhile", "long 6"}, {"vRepeat", "long 3"}, {"vOnce", "long 100"}, {"vNever", "long 100"}}},
      {"If and Else nested in the branches of Case of, with comments and empty lines",
       {{"Main", {L().Var("vOut").Assign().Str(""), L(),
                  L().For().Open().Local("i").Sep().Long(1).Sep().Long(6).Close(), L().Comment("each number"),
                  L().CaseOf(), L().Branch().Open().Local("i").Op(kOpModulo).Long(3).Op(kOpEqual).Long(0).Close(),
                  L().If().Open().Local("i").Op(kOpEqual).Long(6).Close(), add("F"), L().Else(), L(), add("T"),
                  L().EndIf(), L().Branch().Open().Local("i").Op(kOpEqual).Long(1).Close(), add("o"), L().Else(),
                  L().Comment("the rest"), add("."), L().EndCase(), L(), L().EndFor()}}},
       {{"vOut", "text o.T..F"}}},
      {"a method of comments only",
       {{"Comments", {L().Comment("nothing"), L(), L().Comment("to run")}},
        {"Main", {L().Method("Comments"), L().Var("vR").Assign().Method("Comments"), L().Var("vAfter").Assign().Long(1)}}},
       {{"vR", "undefined"}, {"vAfter", "long 1"}}},
  };
  RunCases(cases);
}

// A command (Beep here) during which the process is asked to abort, as another process or the
// user may: the method stops after that line and its callers with it.
std::function<void()> gOnBeep;
nexa::sWORD AbortOnBeep(CommandCall& call) {
  if (call.command != 151 || !gOnBeep) return kErrCommandNotAvailable;
  gOnBeep();
  return 0;
}

TEST_P(MethodSemanticsInBoth, AnAbortStopsTheMethodAndItsCallersAfterTheLine) {
  Define("Inner", {L().For().Open().Local("i").Sep().Long(1).Sep().Long(10).Close(),
                   L().Var("vCount").Assign().Local("i"),
                   L().If().Open().Local("i").Op(kOpEqual).Long(3).Close(), L().Cmd(151),
                   L().Var("vAfterBeep").Assign().Long(1), L().EndIf(), L().EndFor(),
                   L().Var("vInnerEnd").Assign().Long(1)});
  Define("Main", {L().Var("vCount").Assign().Long(0), L().Method("Inner"), L().Var("vMainEnd").Assign().Long(1)});
  gOnBeep = [this] { AbortProcess(); };
  SetCommandExecutor(AbortOnBeep);
  nexa::sWORD code = Run("Main");
  SetCommandExecutor(nullptr);
  gOnBeep = nullptr;
  EXPECT_NE(code, 0);
  EXPECT_EQ(Value("vCount"), "long 3");
  EXPECT_EQ(Value("vAfterBeep"), "missing");
  EXPECT_EQ(Value("vInnerEnd"), "missing");
  EXPECT_EQ(Value("vMainEnd"), "missing");
}

// Numbers keep the kinds the operators give them.
TEST_P(MethodSemanticsInBoth, NumbersKeepTheirKinds) {
  auto line = [](L expression) { return L().Var("vR").Assign().Append(expression); };
  const struct {
    const char* what;
    L expression;
    const char* expected;
  } cases[] = {
      {"longint plus longint", L().Long(2).Op(kOpPlus).Long(3), "long 5"},
      {"longint past its range wraps", L().Long(2147483647).Op(kOpPlus).Long(1), "long -2147483648"},
      {"a product past the range wraps", L().Long(65536).Op(kOpMultiply).Long(65536), "long 0"},
      {"longint divided by longint", L().Long(7).Op(kOpDivide).Long(2), "real 3.5"},
      {"integer division", L().Long(7).Op(kOpIntegerDivide).Long(2), "long 3"},
      {"a negative modulo", L().Long(-7).Op(kOpModulo).Long(3), "long -1"},
      {"longint and real", L().Long(1).Op(kOpPlus).Num(0.5), "real 1.5"},
      {"a real equal to a longint", L().Num(2).Op(kOpEqual).Long(2), "bool True"},
      {"a real constant", L().Num(3), "real 3"},
      {"a 64-bit constant", L().Long8(int64_t(1) << 40), "real 1099511627776"},
      {"a power", L().Long(2).Op(kOpPower).Long(10), "real 1024"},
      {"texts compared without case", L().Str("abc").Op(kOpEqual).Str("ABC"), "bool True"},
      {"texts ordered without case", L().Str("b").Op(kOpGreater).Str("A"), "bool True"},
      {"booleans joined", L().Open().Long(1).Op(kOpEqual).Long(1).Close().Op(kOpAnd).Open().Long(1).Op(kOpEqual).Long(2).Close(), "bool False"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Define("Main", {line(c.expression)});
    EXPECT_EQ(Run("Main"), 0);
    EXPECT_EQ(Value("vR"), c.expected);
  }
}

TEST_P(MethodSemanticsInBoth, TextsGrowAndStayTheirHoldersOwn) {
  const std::vector<Case> cases = {
      {"a text appended to in a loop",
       {{"Main", {L().Local("t").Assign().Str(""), L().For().Open().Local("i").Sep().Long(1).Sep().Long(10000).Close(),
                  L().Local("t").Assign().Local("t").Op(kOpPlus).Str("x"), L().EndFor(),
                  L().Var("vT").Assign().Local("t")}}},
       {{"vT", "text " + std::string(10000, 'x')}}},
      {"a constant joined to a local",
       {{"Main", {L().Local("s").Assign().Str("cd"), L().Local("t").Assign().Str("ab").Op(kOpPlus).Local("s"),
                  L().Local("s").Assign().Local("s").Op(kOpPlus).Str("e"), L().Var("vT").Assign().Local("t"),
                  L().Var("vS").Assign().Local("s")}}},
       {{"vT", "text abcd"}, {"vS", "text cde"}}},
      {"a text appended to by its callee",
       {{"AddX", {L().Param(1).Assign().Param(1).Op(kOpPlus).Str("x"), L().Param(0).Assign().Param(1)}},
        {"Main", {L().Local("t").Assign().Str("ab"), L().Var("vR").Assign().Method("AddX").Open().Local("t").Close(),
                  L().Var("vR").Assign().Var("vR").Op(kOpPlus).Method("AddX").Open().Local("t").Close(),
                  L().Var("vT").Assign().Local("t")}}},
       {{"vR", "text abxabx"}, {"vT", "text ab"}}},
      {"a text joined to itself",
       {{"Main", {L().Local("t").Assign().Str("ab"), L().Local("t").Assign().Local("t").Op(kOpPlus).Local("t"),
                  L().Local("t").Assign().Local("t").Op(kOpPlus).Local("t"), L().Var("vT").Assign().Local("t")}}},
       {{"vT", "text abababab"}}},
      {"a process variable appended to while a local holds its text",
       {{"Main", {L().Var("vT").Assign().Str("ab"), L().Local("held").Assign().Var("vT"),
                  L().Var("vT").Assign().Var("vT").Op(kOpPlus).Str("c"), L().Var("vHeld").Assign().Local("held")}}},
       {{"vT", "text abc"}, {"vHeld", "text ab"}}},
      {"a copy changed apart from its source",
       {{"Main", {L().Local("a").Assign().Str("one"), L().Local("b").Assign().Local("a"),
                  L().Local("b").Assign().Local("b").Op(kOpPlus).Str("two"), L().Var("vA").Assign().Local("a"),
                  L().Var("vB").Assign().Local("b")}}},
       {{"vA", "text one"}, {"vB", "text onetwo"}}},
  };
  RunCases(cases);
}

// --- Methods that name no variable: lines of numbers over their parameters, Ifs and calls ---

// $0:=$1 below 2, else the sum of the two calls before.
std::vector<L> FibLines() {
  return {L().If().Open().Param(1).Op(kOpLess).Long(2).Close(), L().Param(0).Assign().Param(1), L().Else(),
          L().Param(0).Assign().Method("Fib").Open().Param(1).Op(kOpMinus).Long(1).Close().Op(kOpPlus).Method("Fib")
              .Open().Param(1).Op(kOpMinus).Long(2).Close(),
          L().EndIf()};
}
// $0:=Down($1-1)+1 while $1>0, else $0:=Leaf($1): the leaf's answer through n levels.
std::vector<L> DownToLeaf() {
  return {L().If().Open().Param(1).Op(kOpGreater).Long(0).Close(),
          L().Param(0).Assign().Method("Down").Open().Param(1).Op(kOpMinus).Long(1).Close().Op(kOpPlus).Long(1),
          L().Else(), L().Param(0).Assign().Method("Leaf").Open().Param(1).Close(), L().EndIf()};
}
Values With(Values values, std::pair<const char*, std::string> more) {
  values.push_back(std::move(more));
  return values;
}
L Result(const char* method, std::initializer_list<double> arguments) {
  L line = L().Var("vR").Assign().Method(method).Open();
  bool first = true;
  for (double argument : arguments) {
    if (!first) line.Sep();
    first = false;
    if (argument == double(int32_t(argument))) {
      line.Long(int32_t(argument));
    } else {
      line.Num(argument);
    }
  }
  return line.Close();
}

TEST_P(MethodSemanticsInBoth, FibonacciOfZeroToFifteen) {
  const char* expected[] = {"0", "1", "1", "2", "3", "5", "8", "13", "21", "34", "55", "89", "144", "233", "377", "610"};
  Define("Fib", FibLines());
  for (int n = 0; n <= 15; ++n) {
    SCOPED_TRACE(n);
    Define("Main", {Result("Fib", {double(n)})});
    EXPECT_EQ(Run("Main"), 0);
    EXPECT_EQ(Value("vR"), std::string("long ") + expected[n]);
  }
}

TEST_P(MethodSemanticsInBoth, NumberMethodsRecurse) {
  const std::pair<const char*, std::vector<L>> fib = {"Fib", FibLines()};
  // Ack(m;n): n+1 when m=0, Ack(m-1;1) when n=0, else Ack(m-1;Ack(m;n-1)); nested Ifs.
  const std::pair<const char*, std::vector<L>> ack = {
      "Ack",
      {L().If().Open().Param(1).Op(kOpEqual).Long(0).Close(), L().Param(0).Assign().Param(2).Op(kOpPlus).Long(1),
       L().Else(), L().If().Open().Param(2).Op(kOpEqual).Long(0).Close(),
       L().Param(0).Assign().Method("Ack").Open().Param(1).Op(kOpMinus).Long(1).Sep().Long(1).Close(), L().Else(),
       L().Param(0).Assign().Method("Ack").Open().Param(1).Op(kOpMinus).Long(1).Sep().Method("Ack").Open().Param(1)
           .Sep().Param(2).Op(kOpMinus).Long(1).Close().Close(),
       L().EndIf(), L().EndIf()}};
  // G(n) = n-G(G(n-1)): a call whose argument is a call of the same method.
  const std::pair<const char*, std::vector<L>> g = {
      "G",
      {L().Param(0).Assign().Long(0), L().If().Open().Param(1).Op(kOpGreater).Long(0).Close(),
       L().Param(0).Assign().Param(1).Op(kOpMinus).Method("G").Open().Method("G").Open().Param(1).Op(kOpMinus).Long(1)
           .Close().Close(),
       L().EndIf()}};
  // Steps of 3n+1 down to 1, through % and \, with comments and empty lines between its lines.
  const std::pair<const char*, std::vector<L>> steps = {
      "Steps",
      {L().Comment("down to one"), L().If().Open().Param(1).Op(kOpEqual).Long(1).Close(),
       L().Param(0).Assign().Long(0), L(), L().Else(), L().Comment("even or odd"),
       L().If().Open().Param(1).Op(kOpModulo).Long(2).Op(kOpEqual).Long(0).Close(),
       L().Param(0).Assign().Method("Steps").Open().Param(1).Op(kOpIntegerDivide).Long(2).Close().Op(kOpPlus).Long(1),
       L().Else(), L(),
       L().Param(0).Assign().Method("Steps").Open().Long(3).Op(kOpMultiply).Param(1).Op(kOpPlus).Long(1).Close()
           .Op(kOpPlus).Long(1),
       L().EndIf(), L().EndIf(), L().Comment("done")}};
  // Calls alone on their lines: each level counts itself through a method of its own.
  const std::pair<const char*, std::vector<L>> walk = {
      "Walk",
      {L().If().Open().Param(1).Op(kOpGreater).Long(0).Close(), L().Method("Tick"),
       L().Method("Walk").Open().Param(1).Op(kOpMinus).Long(1).Close(), L().EndIf(), L().Param(0).Assign().Param(1)}};
  const std::pair<const char*, std::vector<L>> tick = {
      "Tick", {L().Var("vTicks").Assign().Var("vTicks").Op(kOpPlus).Long(1)}};
  const std::pair<const char*, std::vector<L>> square = {"Square", {L().Param(0).Assign().Param(1).Op(kOpMultiply).Param(1)}};
  const std::pair<const char*, std::vector<L>> equal = {"Equal", {L().Param(0).Assign().Param(1).Op(kOpEqual).Param(2)}};
  const std::pair<const char*, std::vector<L>> differ = {"Differ",
                                                         {L().Param(0).Assign().Param(1).Op(kOpNotEqual).Param(2)}};
  const std::pair<const char*, std::vector<L>> mod = {"Mod", {L().Param(0).Assign().Param(1).Op(kOpModulo).Param(2)}};
  const L tenths = L().Num(0.1).Op(kOpPlus).Num(0.2);
  const std::vector<Case> cases = {
      {"Ackermann of 2 and 3", {ack, {"Main", {Result("Ack", {2, 3})}}}, {{"vR", "long 9"}}},
      {"a call whose argument is a call", {g, {"Main", {Result("G", {10})}}}, {{"vR", "long 6"}}},
      {"% and \\ in nested Ifs, between comments and empty lines", {steps, {"Main", {Result("Steps", {27})}}},
       {{"vR", "long 111"}}},
      {"calls alone on their lines",
       {walk, tick, {"Main", {L().Var("vTicks").Assign().Long(0), Result("Walk", {5})}}},
       {{"vR", "long 5"}, {"vTicks", "long 5"}}},
      {"more arguments than the method reads", {fib, {"Main", {Result("Fib", {10, 99})}}}, {{"vR", "long 55"}}},
      {"a negative argument", {fib, {"Main", {Result("Fib", {-3})}}}, {{"vR", "long -3"}}},
      {"a fractional argument", {fib, {"Main", {Result("Fib", {2.5})}}}, {{"vR", "real 2"}}},
      {"a longint process variable as argument",
       {fib, {"Main", {L().Var("vN").Assign().Long(15), L().Var("vR").Assign().Method("Fib").Open().Var("vN").Close()}}},
       {{"vR", "long 610"}}},
      {"a longint square past the range wraps",
       {square, {"Main", {L().Var("vN").Assign().Long(65536), L().Var("vR").Assign().Method("Square").Open().Var("vN").Close(),
                          L().Var("vN").Assign().Long(46341), L().Var("vS").Assign().Method("Square").Open().Var("vN").Close()}}},
       {{"vR", "long 0"}, {"vS", "long -2147479015"}}},
      {"reals compared with =",
       {equal, {"Main", {L().Var("vR").Assign().Method("Equal").Open().Append(tenths).Sep().Num(0.3).Close()}}},
       {{"vR", "bool True"}}},
      {"reals compared with #",
       {differ, {"Main", {L().Var("vR").Assign().Method("Differ").Open().Append(tenths).Sep().Num(0.3).Close()}}},
       {{"vR", "bool False"}}},
      {"reals apart by the comparison's margin",
       {equal, {"Main", {L().Var("vR").Assign().Method("Equal").Open().Num(1).Sep().Num(1.000001).Close()}}},
       {{"vR", "bool True"}}},
      {"reals apart by more than the margin",
       {equal, {"Main", {L().Var("vR").Assign().Method("Equal").Open().Num(1).Sep().Num(1.00001).Close()}}},
       {{"vR", "bool False"}}},
      {"a negative modulo", {mod, {"Main", {Result("Mod", {-7, 3})}}}, {{"vR", "long -1"}}},
      // The operands are rounded to longints (7.5 to 8), the result stays a real.
      {"a real modulo",
       {mod, {"Main", {Result("Mod", {7.5, 2}), L().Var("vS").Assign().Method("Mod").Open().Num(7.4).Sep().Long(2)
                           .Close()}}},
       {{"vR", "real 0"}, {"vS", "real 1"}}},
  };
  RunCases(cases);
}

// Errors in a recursion of number methods: the error method runs for each, is told the method
// and line of each, and each level goes on with its next line.
TEST_P(MethodSemanticsInBoth, ErrorsDeepInANumberRecursion) {
  InstallErrorRecorder();
  const std::pair<const char*, std::vector<L>> down = {"Down", DownToLeaf()};
  auto start = [](L call) {
    return std::pair<const char*, std::vector<L>>{"Main", {L().Var("vErrors").Assign().Long(0), L().Var("vR").Assign().Long(-1), call}};
  };
  auto errors = [](const char* first, const char* firstMethod, const char* firstLine, const char* count,
                   const char* lastMethod, const char* lastLine) {
    return Values{{"vFirstError", first}, {"vFirstMethod", firstMethod}, {"vFirstLine", firstLine},
                  {"vErrors", count}, {"vErrorMethod", lastMethod}, {"vErrorLine", lastLine}};
  };
  // The leaf fails; then each level fails on adding 1 to the undefined result it got, and the
  // start gets an undefined result without a failure of its own.
  const std::vector<Case> cases = {
      {"a leaf adding to a text its callee gives",
       {down, {"Leaf", {L().Param(0).Assign().Method("Txt").Open().Param(1).Close().Op(kOpPlus).Long(1)}},
        {"Txt", {L().Param(0).Assign().Str("a")}}, start(Result("Down", {3}))},
       With(errors("long 15", "text Leaf", "long 1", "long 4", "text Down", "long 2"), {"vR", "undefined"})},
      {"a leaf whose callee sets no result",
       {down, {"Leaf", {L().Param(0).Assign().Method("Quiet").Open().Param(1).Close().Op(kOpPlus).Long(1)}},
        {"Quiet", {L().If().Open().Param(1).Op(kOpGreater).Long(100).Close(), L().Param(0).Assign().Long(1), L().EndIf()}},
        start(Result("Down", {3}))},
       With(errors("long 15", "text Leaf", "long 1", "long 4", "text Down", "long 2"), {"vR", "undefined"})},
      {"a leaf dividing by a text",
       {down, {"Leaf", {L().Param(0).Assign().Long(1).Op(kOpDivide).Str("a")}}, start(Result("Down", {3}))},
       With(errors("long 15", "text Leaf", "long 1", "long 4", "text Down", "long 2"), {"vR", "undefined"})},
      {"a leaf dividing by zero: the infinity, without an error",
       {down, {"Leaf", {L().Param(0).Assign().Long(1).Op(kOpDivide).Param(1)}}, start(Result("Down", {3}))},
       {{"vErrors", "long 0"}, {"vR", "real inf"}}},
      // The condition fails and Else runs, whose line fails before any call.
      {"a recursion given a text",
       {{"Fib", FibLines()}, start(L().Var("vR").Assign().Method("Fib").Open().Str("a").Close())},
       With(errors("long 15", "text Fib", "long 1", "long 2", "text Fib", "long 4"), {"vR", "undefined"})},
      {"a second parameter read when one was passed",
       {down, {"Leaf", {L().Param(0).Assign().Param(1).Op(kOpPlus).Param(2)}}, start(Result("Down", {2}))},
       With(errors("long 15", "text Leaf", "long 1", "long 3", "text Down", "long 2"), {"vR", "undefined"})},
      {"a boolean times a number",
       {down, {"Leaf", {L().Param(0).Assign().Open().Param(1).Op(kOpEqual).Long(0).Close().Op(kOpMultiply).Long(2)}},
        start(Result("Down", {2}))},
       With(errors("long 15", "text Leaf", "long 1", "long 3", "text Down", "long 2"), {"vR", "undefined"})},
  };
  RunCases(cases);
}


// Beep (151) at the leaf of a recursion, with what the hook does there: abort the process, or
// note the method the interpreter says runs.
std::vector<std::string> gMethodsAtBeep;
nexa::sWORD NoteMethodOnBeep(CommandCall& call) {
  if (call.command != 151) return kErrCommandNotAvailable;
  nexa::VString name;
  if (IInterpreterContext* context = call.block ? call.block->GetInterpreterContext() : nullptr) {
    context->GetCurrentMethodName(name);
  }
  gMethodsAtBeep.push_back(name.ToUTF8());
  if (gOnBeep) gOnBeep();
  return 0;
}
class MethodSemanticsAtBeep : public MethodSemanticsInBoth {
 protected:
  void SetUp() override {
    MethodSemanticsInBoth::SetUp();
    gMethodsAtBeep.clear();
    SetCommandExecutor(NoteMethodOnBeep);
  }
  void TearDown() override {
    SetCommandExecutor(nullptr);
    gOnBeep = nullptr;
    MethodSemanticsInBoth::TearDown();
  }
  // Down(n) n levels deep to the leaf, each level counting itself through Mark after its call;
  // the start notes in vAfter that it went on.
  void DefineRecursionToLeaf(std::vector<L> leaf) {
    Define("Mark", {L().Var("vMarks").Assign().Var("vMarks").Op(kOpPlus).Long(1)});
    Define("Down", {L().If().Open().Param(1).Op(kOpGreater).Long(0).Close(),
                    L().Param(0).Assign().Method("Down").Open().Param(1).Op(kOpMinus).Long(1).Close().Op(kOpPlus).Long(1),
                    L().Method("Mark"), L().Else(), L().Param(0).Assign().Method("Leaf").Open().Param(1).Close(),
                    L().Method("Mark"), L().EndIf()});
    Define("Leaf", leaf);
    Define("Main", {L().Var("vErrors").Assign().Long(0), L().Var("vMarks").Assign().Long(0), L().Var("vR").Assign().Long(-1),
                    L().Var("vR").Assign().Method("Down").Open().Long(6).Close(), L().Var("vAfter").Assign().Long(1)});
  }
};
INSTANTIATE_TEST_SUITE_P(Contexts, MethodSemanticsAtBeep, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Standalone" : "Database"; });

TEST_P(MethodSemanticsAtBeep, AnAbortAtTheLeafOfARecursionEndsEveryLevel) {
  DefineRecursionToLeaf({L().Cmd(151), L().Param(0).Assign().Long(100), L().Method("Mark")});
  gOnBeep = [this] { AbortProcess(); };
  EXPECT_EQ(Run("Main"), -1000);
  EXPECT_EQ(gMethodsAtBeep, std::vector<std::string>{"Leaf"});
  EXPECT_EQ(Value("vMarks"), "long 0");
  EXPECT_EQ(Value("vR"), "long -1");
  EXPECT_EQ(Value("vAfter"), "missing");
}

// The error method's command asks the process to abort.
TEST_P(MethodSemanticsAtBeep, AnErrorMethodThatAbortsEndsEveryLevel) {
  Define("OnErrAbort", {L().Var("vErrors").Assign().Var("vErrors").Op(kOpPlus).Long(1), L().Var("vErrorLine").Assign().Var("Error line"),
                        L().Cmd(151), L().Var("vAfterAbort").Assign().Long(1)});
  gOnBeep = [this] { AbortProcess(); };
  if (Standalone()) {
    fStandalone.SetErrorHandlerName(nexa::VString("OnErrAbort"));
  } else {
    Context()->SetErrorHandlerName(nexa::VString("OnErrAbort"));
    Context()->SetErrorHandlerFlag(true);
  }
  DefineRecursionToLeaf({L().Param(0).Assign().Long(1).Op(kOpDivide).Str("a"), L().Method("Mark")});
  EXPECT_EQ(Run("Main"), -1000);
  EXPECT_EQ(gMethodsAtBeep, std::vector<std::string>{"OnErrAbort"});
  EXPECT_EQ(Value("vErrors"), "long 1");
  EXPECT_EQ(Value("vErrorLine"), "long 1");
  EXPECT_EQ(Value("vAfterAbort"), "missing");
  EXPECT_EQ(Value("vMarks"), "long 0");
  EXPECT_EQ(Value("vR"), "long -1");
  EXPECT_EQ(Value("vAfter"), "missing");
}

// The leaf and the error method see their own names as the method that runs: the leaf's error,
// then one for each level on adding 1 to the undefined result below it.
TEST_P(MethodSemanticsAtBeep, TheLeafAndTheErrorMethodSeeTheirOwnNames) {
  Define("OnErrBeep", {L().Var("vErrors").Assign().Var("vErrors").Op(kOpPlus).Long(1), L().Cmd(151)});
  if (Standalone()) {
    fStandalone.SetErrorHandlerName(nexa::VString("OnErrBeep"));
  } else {
    Context()->SetErrorHandlerName(nexa::VString("OnErrBeep"));
    Context()->SetErrorHandlerFlag(true);
  }
  DefineRecursionToLeaf({L().Cmd(151), L().Param(0).Assign().Long(1).Op(kOpDivide).Str("a"), L().Cmd(151)});
  EXPECT_EQ(Run("Main"), 0);
  EXPECT_EQ(gMethodsAtBeep, (std::vector<std::string>{"Leaf", "OnErrBeep", "Leaf", "OnErrBeep", "OnErrBeep",
                                                       "OnErrBeep", "OnErrBeep", "OnErrBeep", "OnErrBeep"}));
  EXPECT_EQ(Value("vErrors"), "long 7");
  EXPECT_EQ(Value("vMarks"), "long 7");
  EXPECT_EQ(Value("vR"), "undefined");
  EXPECT_EQ(Value("vAfter"), "long 1");
}

// A recursion without end, run on a stack of known size as processes are: the stack error ends
// it, not the program.
std::function<nexa::sWORD()> gOnFiber;
nexa::sWORD gFiberCode = 1;
nexa::sLONG RunOnFiber(nexa::VTask*) {
  gFiberCode = gOnFiber();
  return 0;
}
class MethodSemanticsOnAStack : public MethodSemanticsInBoth {
 protected:
  nexa::sWORD RunOnAStackOf(size_t bytes) {
    gOnFiber = [this] { return Run("Main"); };
    gFiberCode = 1;
    auto* fiber = new nexa::VTask(nullptr, bytes, nexa::eTaskStyleFiber, RunOnFiber);
    EXPECT_TRUE(fiber->Run());
    EXPECT_EQ(fiber->GetState(), nexa::TS_DEAD);
    fiber->Release();
    gOnFiber = nullptr;
    return gFiberCode;
  }
  void DefineEndless() {
    Define("Endless", {L().If().Open().Param(1).Op(kOpGreater).Long(0).Close(),
                       L().Param(0).Assign().Method("Endless").Open().Param(1).Op(kOpPlus).Long(1).Close().Op(kOpPlus).Long(1),
                       L().EndIf()});
    Define("Main", {L().Var("vErrors").Assign().Long(0), L().Var("vR").Assign().Long(-1),
                    L().Var("vR").Assign().Method("Endless").Open().Long(1).Close(), L().Var("vAfter").Assign().Long(1)});
  }
};
INSTANTIATE_TEST_SUITE_P(Contexts, MethodSemanticsOnAStack, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Standalone" : "Database"; });

TEST_P(MethodSemanticsOnAStack, ARecursionWithoutEndGivesTheStackError) {
  DefineEndless();
  EXPECT_EQ(RunOnAStackOf(512 * 1024), -9996);
  EXPECT_EQ(Value("vR"), "long -1");
  EXPECT_EQ(Value("vAfter"), "missing");
  // Told once, in an alert of its own rather than the runtime error dialog.
  ASSERT_EQ(fResponder.GetRequests().size(), 1u);
  EXPECT_EQ(fResponder.GetRequests()[0].form, "alert");
  EXPECT_EQ(fResponder.GetRequests()[0].Text("message").ToUTF8(), "Not enough stack space to complete the current method.");
}

TEST_P(MethodSemanticsOnAStack, TheErrorMethodIsToldTheStackErrorOnceAndTheChainStops) {
  InstallErrorRecorder();
  DefineEndless();
  EXPECT_EQ(RunOnAStackOf(512 * 1024), -9996);
  EXPECT_EQ(Value("vFirstError"), "long -9996");
  EXPECT_EQ(Value("vFirstMethod"), "text Endless");
  // The line is the one whose frame crosses the limit: the If's (1) or the call's (2), as the frames'
  // sizes fall with the build's optimisation; the standalone context measures at expressions only.
  const std::string firstLine = Value("vFirstLine");
  if (Standalone()) {
    EXPECT_EQ(firstLine, "long 1");
  } else {
    EXPECT_TRUE(firstLine == "long 1" || firstLine == "long 2") << firstLine;
  }
  // No level back up goes on to raise an error of its own, nor tells the error method again.
  EXPECT_EQ(Value("vError"), "long -9996");
  ValueCell errors;
  ASSERT_TRUE(Standalone() ? fStandalone.CopyVariable(1, nexa::VString("vErrors"), &errors)
                           : VDBLanguageContext::RouteGetVariableInfo(Context(), 1, PName("vErrors"), 0, &errors,
                                                                      nullptr, nullptr, nullptr));
  EXPECT_EQ(ValueCellToLongOrZero(&errors), 1);
  if (Standalone()) ClearValueCell(&errors);
  EXPECT_EQ(Value("vR"), "long -1");
  EXPECT_EQ(Value("vAfter"), "missing");
  // The error method was told: no alert.
  EXPECT_TRUE(fResponder.GetRequests().empty());
}


// Fib rewritten to give ten times $1 below 2: seen by every level of the next call. Rewritten by
// the leaf while the levels above it run: each line already begun ends as it began, and every
// call after the rewrite runs the new code.
TEST_P(MethodSemanticsAtBeep, ARecursiveNumberMethodRewrittenRunsItsNewCode) {
  std::vector<L> tenfold = FibLines();
  tenfold[1] = L().Param(0).Assign().Param(1).Op(kOpMultiply).Long(10);
  Define("Fib", FibLines());
  Define("Main", {Result("Fib", {10})});
  ASSERT_EQ(Run("Main"), 0);
  EXPECT_EQ(Value("vR"), "long 55");
  Rewrite("Fib", tenfold);
  ASSERT_EQ(Run("Main"), 0);
  EXPECT_EQ(Value("vR"), "long 550");

  // Rec(n) = Rec(n-1)*10+n, Beep at 0 rewriting it to Rec(n-1)*10+5.
  auto rec = [](int32_t added) {
    return std::vector<L>{L().If().Open().Param(1).Op(kOpGreater).Long(0).Close(),
                          L().Param(0).Assign().Method("Rec").Open().Param(1).Op(kOpMinus).Long(1).Close().Op(kOpMultiply)
                              .Long(10).Op(kOpPlus).Append(added ? L().Long(added) : L().Param(1)),
                          L().Else(), L().Cmd(151), L().Param(0).Assign().Long(0), L().EndIf()};
  };
  Define("Rec", rec(0));
  Define("Main", {Result("Rec", {3}), L().Var("vS").Assign().Method("Rec").Open().Long(2).Close()});
  gOnBeep = [&] {
    if (gMethodsAtBeep.size() == 1) Rewrite("Rec", rec(5));
  };
  ASSERT_EQ(Run("Main"), 0);
  EXPECT_EQ(Value("vR"), "long 123");  // every level was within its call's line
  EXPECT_EQ(Value("vS"), "long 55");
}

}  // namespace
