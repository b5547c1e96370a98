// Methods of a database run through its language contexts: variables routed by the contexts'
// tables, locals per call level, project methods found in the database's method list.
#include <gtest/gtest.h>

#include <map>

#include "app/base/VQzDialogResponder.h"
#include "language/interpreter/qzMethodRunner.h"

#include "language/interpreter/tests/LanguageTestSupport.h"
#include "language/interpreter/tests/MethodFixture.h"
#include "language/values/ValueConversions.h"

using language_test::PName;

namespace {

// A test database whose methods carry the code given to them.
class CodedDatabase : public language_test::TestDatabase {
 public:
  void Define(const char* name, nexa::sLONG identifier, const std::vector<L>& lines) {
    auto* method = new language_test::TestMethodInfo(this, identifier, name);
    RegisterMethod(nexa::VString(name), method);
    method->Release();
    VQzTokens* code = MakeMethod(lines);
    code->Serialize(fCode[identifier]);
    code->Release();
  }
  bool HasCodeResource(nexa::sLONG identifier) override { return fCode.count(identifier) != 0; }
  VQzTokens* LoadCodeTokens(nexa::sLONG identifier, nexa::sWORD* outError) override {
    auto it = fCode.find(identifier);
    *outError = it == fCode.end() ? -5 : 0;
    return it == fCode.end() ? nullptr : NewTokensFromBlob(it->second.data(), it->second.size());
  }

 private:
  std::map<nexa::sLONG, std::vector<uint8_t>> fCode;
};

class DatabaseContextRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fDatabase = new CodedDatabase;
    ASSERT_TRUE(fDatabase->Init_LanguageRuntime());
    fRecord = new taskuser(false, nexa::VString("test"), 0, 0);
    fRecord->SetProcessNumber(1);
    ASSERT_TRUE(fDatabase->InitProcessLanguage(fRecord));
    SetCurrentTaskUser(fRecord);
  }
  void TearDown() override {
    ReleaseProcessLanguage(fRecord);
    delete fRecord;
    SetCurrentTaskUser(nullptr);
    fDatabase->Release();
  }
  nexa::sWORD Run(const char* name) {
    ValueCell result;
    result.type = VT_UNDEFINED;
    nexa::sWORD code = VDBLanguageContext::CallProjectMethodByName(fRecord->GetLanguageContext(), nexa::VString(name), 0,
                                                                   &result, nullptr, nullptr, 0, 0);
    ClearValueCell(&result);
    return code;
  }
  double ProcessNumber(const char* name) {
    ValueCell cell;
    VDBLanguageContext* context = fRecord->GetLanguageContext();
    if (!VDBLanguageContext::RouteGetVariableInfo(context, 1, PName(name), 0, &cell, nullptr, nullptr, nullptr)) {
      return -1;
    }
    double value = -1;
    ValueCellToReal(&cell, &value, true);
    return value;
  }

  CodedDatabase* fDatabase = nullptr;
  taskuser* fRecord = nullptr;
};

TEST_F(DatabaseContextRun, ProjectMethodsRunWithParametersPointersAndLoops) {
  fDatabase->Define("Add", 1, {L().Param(0).Assign().Param(1).Op(kOpPlus).Param(2)});
  fDatabase->Define("Inc", 2, {L().Param(1).Ptr().Assign().Param(1).Ptr().Op(kOpPlus).Long(1)});
  fDatabase->Define("Main", 3, {L().Var("sum").Assign().Method("Add").Open().Long(2).Sep().Long(3).Close(),
                                L().Local("l").Assign().Long(5),
                                L().Method("Inc").Open().Ptr().Local("l").Close(),
                                L().Var("l").Assign().Local("l"),
                                L().Var("runs").Assign().Long(0),
                                L().For().Open().Local("i").Sep().Long(1).Sep().Long(3).Close(),
                                L().Var("runs").Assign().Var("runs").Op(kOpPlus).Long(1),
                                L().EndFor(),
                                L().Var("last").Assign().Local("i")});
  EXPECT_EQ(Run("Main"), 0);
  EXPECT_EQ(ProcessNumber("sum"), 5);
  EXPECT_EQ(ProcessNumber("l"), 6);
  EXPECT_EQ(ProcessNumber("runs"), 3);
  EXPECT_EQ(ProcessNumber("last"), 4);
}

// Each level of a recursion keeps its own locals and parameters while the levels it calls run,
// however the call is written.
TEST_F(DatabaseContextRun, EachLevelOfARecursionKeepsItsOwnLocals) {
  struct Case {
    const char* what;
    L recursion;  // sets $0 from Sum($1-1) and $l
  };
  const Case cases[] = {
      {"call first", L().Param(0).Assign().Method("Sum").Open().Param(1).Op(kOpMinus).Long(1).Close().Op(kOpPlus).Local("l")},
      {"call last", L().Param(0).Assign().Local("l").Op(kOpPlus).Method("Sum").Open().Param(1).Op(kOpMinus).Long(1).Close()},
      {"call in parentheses", L().Param(0).Assign().Open().Method("Sum").Open().Param(1).Op(kOpMinus).Long(1).Close().Close().Op(kOpPlus).Local("l")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fDatabase->Define("Sum", 1, {L().Param(0).Assign().Long(0), L().Local("l").Assign().Param(1),
                                 L().If().Open().Param(1).Op(kOpGreater).Long(0).Close(),
                                 c.recursion,
                                 L().Local("l").Assign().Long(-1),
                                 L().EndIf()});
    fDatabase->Define("Main", 2, {L().Local("l").Assign().Long(7),
                                  L().Var("sum").Assign().Method("Sum").Open().Long(200).Close(),
                                  L().Var("mine").Assign().Local("l")});
    EXPECT_EQ(Run("Main"), 0);
    EXPECT_EQ(ProcessNumber("sum"), 20100);
    EXPECT_EQ(ProcessNumber("mine"), 7);
  }
}

// The handler learns the code, line and method of the faulty line, in the method run or in one it
// calls; the methods go on after it.
TEST_F(DatabaseContextRun, ErrorsGoToTheContextsErrorHandler) {
  struct Case {
    const char* what;
    std::vector<L> main;
    double line, inInner, got;
  };
  const Case cases[] = {
      {"in the method run", {L().Local("v").Assign().Long(1), L().Local("v"), L().Var("after").Assign().Long(1)}, 2, 0, -1},
      {"in a called method",
       {L().Var("got").Assign().Method("Inner").Op(kOpPlus).Long(1), L().Var("after").Assign().Long(1)}, 3, 1, 4},
  };
  fDatabase->Define("OnErr", 1,
                    {L().Var("code").Assign().Var("Error"), L().Var("line").Assign().Var("Error line"),
                     L().Var("inner").Assign().Long(0), L().If().Open().Var("Error method").Op(kOpEqual).Str("Inner").Close(),
                     L().Var("inner").Assign().Long(1), L().EndIf()});
  fDatabase->Define("Inner", 2, {L().Local("v").Assign().Long(1), L().Param(0).Assign().Long(3), L().Local("v")});
  VDBLanguageContext* context = fRecord->GetLanguageContext();
  context->SetErrorHandlerName(nexa::VString("OnErr"));
  context->SetErrorHandlerFlag(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fDatabase->Define("Main", 3, c.main);
    EXPECT_EQ(Run("Main"), 0);
    EXPECT_EQ(ProcessNumber("code"), 37);
    EXPECT_EQ(ProcessNumber("line"), c.line);
    EXPECT_EQ(ProcessNumber("inner"), c.inInner);
    EXPECT_EQ(ProcessNumber("got"), c.got);
    EXPECT_EQ(ProcessNumber("after"), 1);
  }
}

TEST_F(DatabaseContextRun, TheMethodRunnerUsesTheCurrentProcessContext) {
  fDatabase->Define("Scale", 1, {L().Param(0).Assign().Param(1).Op(kOpMultiply).Param(2)});
  _qzMethodRunner runner;
  ASSERT_TRUE(runner.SetMethodName(nexa::VString("Scale")));
  VLanguageParameterList list(3, VT_REAL);
  list.SetLong(1, 6);
  list.SetReal(2, 1.5);
  ASSERT_TRUE(runner.Run(list));
  EXPECT_EQ(list.GetReal(0), 9.0);
  EXPECT_FALSE(runner.SetMethodName(nexa::VString("Nowhere")));
}

TEST_F(DatabaseContextRun, WithoutAHandlerTheErrorDialogAbortsTheCallChain) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  fDatabase->Define("Fails", 1, {L().Local("v").Assign().Long(1), L().Local("v"), L().Var("after").Assign().Long(1)});
  fDatabase->Define("Main", 2, {L().Method("Fails"), L().Var("back").Assign().Long(1)});
  EXPECT_EQ(Run("Main"), -1000);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(ProcessNumber("after"), -1);
  EXPECT_EQ(ProcessNumber("back"), -1);
}

}  // namespace
