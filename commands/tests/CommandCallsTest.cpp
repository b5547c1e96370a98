#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "commands/BuiltinCommands.h"
#include "commands/VQzCommandDispatcher.h"
#include "commands/tests/CommandTestSupport.h"
#include "language/interpreter/CommandParameters.h"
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

// What a command received: each parameter a value of its type ("v1") or a reference of its kind
// ("r9"), then where in the line the call ended.
std::vector<std::string> gReceived;

void RecordParameters(CommandCall& call) {
  std::string text;
  for (nexa::sLONG n = 1; n <= call.parameterCount; ++n) {
    if (const ValueCell* cell = GetCommandValueParameter(call, n))
      text += "v" + std::to_string(cell->type) + " ";
    else if (const uint8_t* block = GetCommandReferenceParameter(call, n))
      text += "r" + std::to_string(block[0]) + " ";
  }
  gReceived.push_back(text + "@" + std::to_string(call.position));
  SetTextResult(call, VString("s"));
}

// One call site met with parameters of other kinds from call to call receives at each call what
// the walk through the syntax gives (a context with strict checks walks every time).
TEST_F(Commands, ACallSiteStoresWhatTheWalkStoresWhateverKindsItMeets) {
  constexpr nexa::sWORD kString = 10;  // e;L|A';e'
  VQzCommandDispatcher::Get().Register(kString, RecordParameters);
  auto run = [&](bool strict) {
    VStandaloneLanguageContext context;
    context.SetStrictOption(strict);
    DefineMethod(context, "Probe",
                 {L().Cmd(kString).Open().Inter("v").Sep().Inter("w").Close(),
                  L().Inter("r").Assign().Cmd(kString).Open().Inter("v").Close().Op(kOpPlus).Str("!")});
    std::vector<L> driver;
    const std::pair<L, L> rounds[] = {
        {L().Long(1), L().Long(2)},  {L().Long(1), L().Long(2)},     {L().Str("a"), L().Str("b")},
        {L().Long(1), L().Str("b")}, {L().Num(1.5), L().Long(2)},    {L().Str("a"), L().Str("b")},
        {L().Long(1), L().Long(2)},
    };
    for (const auto& [v, w] : rounds) {
      driver.push_back(L().Inter("v").Assign().Append(v));
      driver.push_back(L().Inter("w").Assign().Append(w));
      driver.push_back(L().Method("Probe"));
    }
    VQzTokens* code = MakeMethod(driver);
    context.DefineMethod(VString("Driver"), code);
    code->Release();
    gReceived.clear();
    EXPECT_EQ(context.RunMethod(VString("Driver"), 0, nullptr), 0);
    return gReceived;
  };
  const std::vector<std::string> planned = run(false);
  const std::vector<std::string> walked = run(true);
  VQzCommandDispatcher::Get().Register(kString, nullptr);
  ASSERT_EQ(planned.size(), 14u);
  EXPECT_EQ(planned, walked);
  EXPECT_NE(planned[0], planned[4]);  // the kinds met do change what is stored
}

}  // namespace
