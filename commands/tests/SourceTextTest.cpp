// Methods written as source text, parsed as the method editor parses them, then run.
#include <gtest/gtest.h>

#include <string>

#include "app/base/VQzDialogResponder.h"
#include "commands/VQzCommandDispatcher.h"
#include "design/CParser.h"
#include "design/MethodText.h"
#include "design/VInMemoryDatabase.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/tests/MethodFixture.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/tagwork/VLocalizationManager.h"

using nexa::VString;

namespace {

class SourceText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    nexa::VIntlMgr* us = nexa::VIntlMgr::Create(1033);
    nexa::VIntlMgr::SetDefaultMgr(us);
    us->Release();
    const std::string resources = QZ_SOURCE_DIR "/app/Resources";
    auto localizer = nexa::VRefPtr<nexa::VLocalizationManager>::Adopt(new nexa::VLocalizationManager(1033));
    localizer->LoadDefaultLocalizationFolders(resources);
    EXPECT_TRUE(VLegacyLanguage::Get().Init(localizer.Get(), false, resources));
    InstallCommandDispatcher();
  }
  void SetUp() override {
    CParser::SetHostDatabase(&fDatabase);
    CParser::FlushLanguageTexts();
  }
  void TearDown() override { CParser::SetHostDatabase(nullptr); }

  // Lines joined by carriage returns, as the method editor keeps them.
  void Define(const char* name, std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(text.empty() ? "" : "\r") + line;
    fDatabase.AddMethod(VString(name));
    nexa::sWORD result = 0;
    VQzTokens* code = NewTokensFromText(0, VString(text.c_str()), &fDatabase, &result);
    ASSERT_NE(code, nullptr) << text;
    ASSERT_EQ(result, 0) << text;
    fContext.DefineMethod(VString(name), code);
    code->Release();
  }
  nexa::sWORD Run(const char* name) { return fContext.RunMethod(VString(name), 0, nullptr); }
  double Number(const char* name) { return VariableNumber(fContext, name); }

  VInMemoryDatabase fDatabase;
  VStandaloneLanguageContext fContext;
  VQzScriptedDialogResponder fResponder;
  StDialogResponderInstaller fInstaller{&fResponder};
};

TEST_F(SourceText, ExpressionsLoopsAndMethodCalls) {
  Define("Add", {"$0:=$1+$2"});
  Define("Inc", {"$1->:=$1->+1"});
  Define("Main", {"<>precedence:=1+2*3",
                  "<>minus:=- - 5",
                  "$n:=0",
                  "For($i;1;3)",
                  "  $n:=$n+1",
                  "End for",
                  "<>runs:=$n",
                  "<>last:=$i",
                  "For($j;1;0)",
                  "  <>never:=1",
                  "End for",
                  "$x:=Add(2;3)",
                  "Inc(->$x)",
                  "<>x:=$x"});
  ASSERT_EQ(Run("Main"), 0);
  EXPECT_EQ(Number("precedence"), 9);
  EXPECT_EQ(Number("minus"), 5);
  EXPECT_EQ(Number("runs"), 3);
  EXPECT_EQ(Number("last"), 4);
  EXPECT_EQ(Number("never"), -1);
  EXPECT_EQ(Number("x"), 6);
}

TEST_F(SourceText, ErrorsReachTheHandler) {
  Define("OnErr", {"<>error:=Error", "<>line:=Error line"});
  Define("Main", {"$v:=1", "If ($v)", "End if", "$v", "<>after:=1"});
  fContext.SetErrorHandlerName(VString("OnErr"));
  ASSERT_EQ(Run("Main"), 0);
  EXPECT_EQ(Number("error"), 37);
  EXPECT_EQ(Number("line"), 4);
  EXPECT_EQ(Number("after"), 1);
}

}  // namespace
