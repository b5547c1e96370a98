#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "commands/BuiltinCommands.h"
#include "commands/VQzCommandDispatcher.h"
#include "commands/tests/CommandTestSupport.h"
#include "commands/CommandParameters.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VStandaloneLanguageContext.h"
#include "language/interpreter/tests/MethodFixture.h"
#include "language/values/ValueConversions.h"
#include "platform/tagwork/VLocalizationManager.h"

using nexa::VString;

namespace {

std::vector<std::string> gSQL;

void RecordSQL(CommandCall& call) {
  VString text;
  GetTextParameter(call, 1, text);
  gSQL.push_back(text.ToUTF8());
}
void RecordBegin(CommandCall&) { gSQL.push_back("<begin>"); }
void RecordEnd(CommandCall&) { gSQL.push_back("<end>"); }

class Commands : public ::testing::Test {
 protected:
  void SetUp() override { InstallShippedCatalog(); }
  void Define(const char* name, std::initializer_list<L> lines) { DefineMethod(fContext, name, lines); }
  double Number(const char* name) { return VariableNumber(fContext, name); }
  void InstallErrorRecorder() {
    Define("OnErr", {L().Inter("error").Assign().Var("Error")});
    fContext.SetErrorHandlerName(VString("OnErr"));
  }

  VStandaloneLanguageContext fContext;
  VQzScriptedDialogResponder fResponder;
  StDialogResponderInstaller fInstaller{&fResponder};
};

TEST_F(Commands, AlertPrintsItsTextHeadless) {
  Define("Hello", {L().Local("who").Assign().Str("world"),
                   L().Cmd(kCommandAlert).Open().Str("Hello ").Op(kOpPlus).Local("who").Close()});
  testing::internal::CaptureStdout();
  ASSERT_EQ(fContext.RunMethod(VString("Hello"), 0, nullptr), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Hello world"), std::string::npos) << out;
}

TEST_F(Commands, BooleanCommandsDriveConditions) {
  Define("Flags", {L().If().Open().Cmd(kCommandTrue).Close(), L().Inter("a").Assign().Long(1), L().EndIf(),
                   L().If().Open().Cmd(kCommandFalse).Close(), L().Inter("b").Assign().Long(1), L().Else(),
                   L().Inter("b").Assign().Long(2), L().EndIf()});
  ASSERT_EQ(fContext.RunMethod(VString("Flags"), 0, nullptr), 0);
  EXPECT_EQ(Number("a"), 1);
  EXPECT_EQ(Number("b"), 2);
}

TEST_F(Commands, ParametersAreCheckedAgainstTheCommandSyntax) {
  InstallErrorRecorder();
  struct Case {
    L line;
    double error;
  } cases[] = {
      {L().Cmd(kCommandAlert), 1},                                             // needs its parentheses
      {L().Cmd(kCommandAlert).Open().Long(1).Close(), 59},                     // a number is no text
      {L().Cmd(kCommandAlert).Open().Str("a").Sep().Str("b").Sep().Str("c").Close(), 58},  // one too many
      {L().Cmd(kCommandAlert).Open().Str("a"), 24},                            // the list never closes
      {L().Cmd(9999), 33},  // no such command
  };
  for (const Case& c : cases) {
    Define("Bad", {L().Inter("error").Assign().Long(0), c.line});
    testing::internal::CaptureStdout();
    ASSERT_EQ(fContext.RunMethod(VString("Bad"), 0, nullptr), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Number("error"), c.error);
    EXPECT_TRUE(out.empty()) << out;
  }
}

TEST_F(Commands, SQLBlockLinesReachTheExecuteCommandJoinedByCarriageReturns) {
  VQzCommandDispatcher& dispatcher = VQzCommandDispatcher::Get();
  dispatcher.Register(947, RecordSQL);
  dispatcher.Register(948, RecordBegin);
  dispatcher.Register(949, RecordEnd);
  gSQL.clear();
  Define("Query", {L().BeginSQL(), L().SQL("SELECT a"), L().SQL("FROM t"), L().SQL("WHERE a > 1"), L().EndSQL(),
                   L().Inter("after").Assign().Long(1)});
  ASSERT_EQ(fContext.RunMethod(VString("Query"), 0, nullptr), 0);
  ASSERT_EQ(gSQL.size(), 3u);
  EXPECT_EQ(gSQL[0], "<begin>");
  EXPECT_EQ(gSQL[1], "SELECT a\rFROM t\rWHERE a > 1");
  EXPECT_EQ(gSQL[2], "<end>");
  EXPECT_EQ(Number("after"), 1);
  dispatcher.Register(947, nullptr);
  dispatcher.Register(948, nullptr);
  dispatcher.Register(949, nullptr);
}

}  // namespace
