#include "app/process/ErrorStackArrays.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/base/VQzDialogResponder.h"
#include "app/process/QzLanguageProcess.h"
#include "language/values/ArrayCells.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzScheduler.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// A context whose process variables are cells kept by name.
class ArrayContext : public IQzLanguageErrorContext {
 public:
  bool keepsVariables = true;
  std::map<std::string, ValueCell> variables;

  ~ArrayContext() override {
    for (auto& [name, cell] : variables) ClearValueCell(&cell);
  }
  bool HasErrorHandler() const override { return false; }
  void HandleErrors(nexa::VErrorContext*) override {}
  void AbortExecution(bool) override {}
  bool IsAborting() const override { return false; }
  bool IsCurrentMethodTraceable() const override { return false; }
  bool CurrentMethodHasCode() const override { return false; }
  void GetCurrentMethodInfo(VString& location, sLONG& line) const override {
    location = "M";
    line = 1;
  }
  void GetCurrentCodeText(VString& text) const override { text.Clear(); }
  void StartTracing(sLONG) override {}
  void InterruptCurrentBlock() override {}
  ValueCell* GetProcessVariableCell(const VString& name) override {
    if (!keepsVariables) return nullptr;
    auto [it, added] = variables.try_emplace(name.ToUTF8());
    if (added) InitValueCell(VT_UNDEFINED, 0, &it->second);
    return &it->second;
  }

  const ValueCell& Array(const char* name) { return variables.at(name); }
  std::string Text(const char* name, sLONG index) {
    VString text;
    EXPECT_EQ(GetTextElement(&Array(name), index, text), 0) << name;
    return text.ToUTF8();
  }
  sLONG Long(const char* name, sLONG index) { return GetLongElement(&Array(name), index); }
};

}  // namespace

TEST(ErrorStackArrays, OneElementPerErrorFirstToLast) {
  ArrayContext context;
  // A stale array of another kind is re-created.
  ValueCell* stale = context.GetProcessVariableCell(VString("Error_errorCode"));
  ASSERT_EQ(NewRealArrayCell(stale, 5), 0);
  auto errors = nexa::VRefPtr<nexa::VErrorContext>::Adopt(new nexa::VErrorContext());
  auto* first = new VErrorQz_generic(-43, VString("Open it."), VString(), VString());
  first->SetLocation(VString("Method1"));
  errors->PushRetainedError(first);
  errors->PushRetainedError(new nexa::VErrorBase(nexa::MakeVError(nexa::MakeOsType('n', 'e', 'x', 'a'), 602), 13));

  ASSERT_EQ(FillErrorStackArrays(context, *errors), 0);
  EXPECT_EQ(context.variables.size(), 11u);
  for (const auto& [name, cell] : context.variables) EXPECT_EQ(GetArrayValueCount(&cell), 2) << name;
  EXPECT_EQ(context.Array("Error_errorComponent").type, VT_ARRAY_STRING);
  EXPECT_EQ(context.Array("Error_errorCode").type, VT_ARRAY_LONGINT);

  struct Case {
    const char* array;
    std::string first, second;
  } texts[] = {
      {"Error_errorComponent", "QZRT", "nexa"},
      {"Error_errorString", "'QZRT' -43", "'nexa' 602"},
      {"Error_actionDescription", "Open it.", ""},
      {"Error_location", "Method1", ""},
  };
  for (const Case& c : texts) {
    EXPECT_EQ(context.Text(c.array, 1), c.first) << c.array;
    EXPECT_EQ(context.Text(c.array, 2), c.second) << c.array;
  }
  EXPECT_EQ(context.Long("Error_errorCode", 1), -43);
  EXPECT_EQ(context.Long("Error_errorCode", 2), 602);
  EXPECT_EQ(context.Long("Error_errorNativeCode", 2), 13);
  EXPECT_EQ(context.Long("Error_taskID", 1), sLONG(nexa::VTask::GetCurrent()->GetID()));
  EXPECT_EQ(context.Long("Error_procID", 1), 0);  // the main task is no language process
  EXPECT_NE(context.Text("Error_dump", 1).find("'QZRT' -43"), std::string::npos);

  // Filling again starts from empty arrays.
  errors->Flush();
  ASSERT_EQ(FillErrorStackArrays(context, *errors), 0);
  EXPECT_EQ(GetArrayValueCount(&context.Array("Error_dump")), 0);

  ArrayContext none;
  none.keepsVariables = false;
  EXPECT_EQ(FillErrorStackArrays(none, *errors), -1);
}

namespace {
ArrayContext* gContext = nullptr;
}

TEST(ErrorStackArrays, TheDialogFillsThemWithTheProcessNumberOfTheErringProcess) {
  nexa::VVirtualClock clock;
  nexa::StClockInstaller installClock{&clock};
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installResponder{&responder};
  ArrayContext context;
  gContext = &context;
  QzErrorPathHooks hooks;
  hooks.contextOfBlock = [](calcblock*) -> IQzLanguageErrorContext* { return gContext; };
  SetErrorPathHooks(hooks);
  RegisterErrorLocalizers();
  InstallScheduler();

  static sLONG number = 0;
  CreateLanguageProcess(
      [](taskuser*) {
        number = CurrentProcessNumber();
        calcblock* block = reinterpret_cast<calcblock*>(uintptr_t(0x10));
        ReportErrorCode(block, -36);
        testing::internal::CaptureStdout();
        ExaminePendingErrors(block);
        testing::internal::GetCapturedStdout();
      },
      VString("failing"), 0, 0, 64 * 1024);
  for (int i = 0; i < 4 && number == 0; ++i) SchedulerRound(false, true);
  for (int i = 0; i < 4; ++i) SchedulerRound(false, true);
  UninstallScheduler();
  SetErrorPathHooks(QzErrorPathHooks());
  SetErrorStackArraysFiller(nullptr);
  gContext = nullptr;

  ASSERT_GT(number, 0);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  ASSERT_EQ(context.variables.count("Error_procID"), 1u);
  EXPECT_EQ(GetArrayValueCount(&context.Array("Error_procID")), 1);
  EXPECT_EQ(context.Long("Error_procID", 1), number);
  EXPECT_EQ(context.Long("Error_errorCode", 1), -36);
}
