#include "plugins/host/VQzPluginHost.h"

#include <gtest/gtest.h>

#include "app/base/VQzDialogResponder.h"
#include "language/interpreter/VStandaloneLanguageContext.h"
#include "language/interpreter/tests/MethodFixture.h"
#include "language/values/ValueConversions.h"

using nexa::VString;

namespace {

// Doubles its longint parameter in place, appends "!" to its text, answers the sum of both
// longints.
void DoubleIt(calcblock*, void** areas, nexa::sLONG count, void* result) {
  ASSERT_EQ(count, 3);
  auto* a = static_cast<nexa::sLONG*>(areas[0]);
  auto* text = static_cast<VString*>(areas[1]);
  auto* b = static_cast<nexa::sLONG*>(areas[2]);
  *static_cast<nexa::sLONG*>(result) = *a + *b;
  *a *= 2;
  text->AppendCString("!");
}

class PluginCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallPluginHost();
    VQzPluginHost::Get().Clear();
    VQzPluginHost::Get().RegisterCommand(1, VString("Double it"), {2, 4, 2}, 2, DoubleIt);
    VQzPluginHost::Get().RegisterCommand(1, VString("No result"), {}, 0, nullptr);
  }
  void TearDown() override { VQzPluginHost::Get().Clear(); }
  double Number(const char* name) { return VariableNumber(fContext, name); }

  VStandaloneLanguageContext fContext;
  VQzScriptedDialogResponder fResponder;
  StDialogResponderInstaller fInstaller{&fResponder};
};

TEST_F(PluginCommands, ReferenceParametersReceiveWhatThePluginWrote) {
  VQzTokens* code = MakeMethod({L().Local("n").Assign().Long(5), L().Local("t").Assign().Str("hi"),
                                L().Local("r").Assign().Named(kTokenPluginCommand, "Double it").Open().Local("n").Sep()
                                    .Local("t").Sep().Long(3).Op(kOpPlus).Long(1).Close(),
                                L().Inter("n").Assign().Local("n"), L().Inter("r").Assign().Local("r"),
                                L().Inter("t").Assign().Local("t")});
  fContext.DefineMethod(VString("Use"), code);
  code->Release();
  ASSERT_EQ(fContext.RunMethod(VString("Use"), 0, nullptr), 0);
  EXPECT_EQ(Number("r"), 9);   // 5 + (3 + 1), the expression passed by value
  EXPECT_EQ(Number("n"), 10);  // written back
  EXPECT_EQ(VariableText(fContext, "t"), "hi!");
}

TEST_F(PluginCommands, MissingCommandsAndMissingResultsAreErrors) {
  DefineMethod(fContext, "OnErr", {L().Inter("error").Assign().Var("Error")});
  fContext.SetErrorHandlerName(VString("OnErr"));
  struct Case {
    L line;
    double error;
  } cases[] = {
      {L().Named(kTokenPluginCommand, "Nothing here"), 21},
      {L().Local("r").Assign().Named(kTokenPluginCommand, "No result"), 40},
      {L().Named(kTokenPluginCommand, "No result"), 0},
  };
  for (const Case& c : cases) {
    DefineMethod(fContext, "Bad", {L().Inter("error").Assign().Long(0), c.line});
    ASSERT_EQ(fContext.RunMethod(VString("Bad"), 0, nullptr), 0);
    EXPECT_EQ(Number("error"), c.error);
  }
}

}  // namespace
