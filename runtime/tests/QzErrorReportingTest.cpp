#include "runtime/QzErrorReporting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/base/QzApplicationFlags.h"
#include "app/base/VQzControllerTask.h"
#include "app/base/VQzCoreApplication.h"
#include "app/base/VQzDialogResponder.h"
#include "app/base/VQzLocalizationManager.h"
#include "app/base/taskuser.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzErrorCodeTexts.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/VErrorLocalizer.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The language context as the error path sees it, recording what is asked of it.
class FakeContext : public IQzLanguageErrorContext {
 public:
  bool handler = false;
  bool aborting = false;
  bool abortedForGood = false;
  bool traceable = true;
  bool interrupted = false;
  sLONG traced = 0;
  sLONG line = 12;
  VString method{"Compute"};
  VString codeText;
  std::vector<nexa::VError> handled;

  bool HasErrorHandler() const override { return handler; }
  void HandleErrors(nexa::VErrorContext* errors) override {
    for (sLONG i = 0; errors && i < errors->GetErrorCount(); ++i) handled.push_back(errors->GetErrorAt(i)->GetError());
    if (errors) errors->Flush();
  }
  void AbortExecution(bool forGood) override {
    aborting = true;
    abortedForGood = forGood;
  }
  bool IsAborting() const override { return aborting; }
  bool IsCurrentMethodTraceable() const override { return traceable; }
  bool CurrentMethodHasCode() const override { return true; }
  void GetCurrentMethodInfo(VString& location, sLONG& l) const override {
    location = method;
    l = line;
  }
  void GetCurrentCodeText(VString& text) const override { text = codeText; }
  void StartTracing(sLONG reason) override { traced = reason; }
  void InterruptCurrentBlock() override { interrupted = true; }
};

FakeContext* gContext = nullptr;

class TestApplication : public VQzCoreApplication {
 public:
  void DoRun() override {}
};
// The interpreter's blocks do not exist yet: any non-null pointer stands for one.
calcblock* const kBlock = reinterpret_cast<calcblock*>(uintptr_t(0x10));

class ErrorPathTest : public ::testing::Test {
 protected:
  FakeContext context;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installResponder{&responder};

  void SetUp() override {
    gContext = &context;
    QzErrorPathHooks hooks;
    hooks.contextOfBlock = [](calcblock*) -> IQzLanguageErrorContext* { return gContext; };
    hooks.currentContext = [](IQzLanguageErrorContext*& c) {
      c = gContext;
      return true;
    };
    hooks.tableName = [](sLONG table, VString& name) {
      name = table == 4 ? "Invoices" : "?";
      return true;
    };
    SetErrorPathHooks(hooks);
    SetPendingLanguageErrorCode(0);
    nexa::VTask::GetCurrent()->FlushErrors();
  }
  void TearDown() override {
    SetErrorPathHooks(QzErrorPathHooks());
    SetCurrentTaskUser(nullptr);
    nexa::VTask::GetCurrent()->FlushErrors();
    gContext = nullptr;
  }
  static nexa::VError LastError() { return nexa::VTask::GetCurrent()->GetLastError(); }
};

}  // namespace

TEST_F(ErrorPathTest, AnErrorGoesToTheErrorHandlerWhenOneIsInstalled) {
  context.handler = true;
  EXPECT_EQ(ReportErrorCode(kBlock, -43), MakeQzError(-43));
  EXPECT_EQ(LastError(), MakeQzError(-43));  // waits for the next error check
  EXPECT_FALSE(ShouldShowErrorDialog(kBlock));
  EXPECT_EQ(ExaminePendingErrors(kBlock), 0);
  EXPECT_EQ(context.handled, std::vector<nexa::VError>{MakeQzError(-43)});
  EXPECT_TRUE(responder.GetRequests().empty());
  EXPECT_EQ(LastError(), nexa::VE_OK);
}

TEST_F(ErrorPathTest, WithoutHandlerTheHeadlessDialogPrintsTheErrorAndAborts) {
  ReportErrorWithAction(kBlock, -43, VString("Check the file name."));
  EXPECT_TRUE(ShouldShowErrorDialog(kBlock));
  CaptureStdout();
  EXPECT_EQ(ExaminePendingErrors(kBlock), -1000);
  std::string printed = GetCapturedStdout();
  EXPECT_NE(printed.find("in method \"Compute\", line 12"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Check the file name."), std::string::npos) << printed;
  EXPECT_TRUE(context.aborting);
  EXPECT_FALSE(context.abortedForGood);
  EXPECT_EQ(LastError(), nexa::VE_OK);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  const QzDialogRequest& request = responder.GetRequests()[0];
  EXPECT_EQ(request.form, "ErrorRuntime");
  EXPECT_EQ(request.Text("MESS_Location").ToUTF8(), "Compute");
  EXPECT_EQ(request.Text("MESS_LocationLine").ToUTF8(), "12");
  EXPECT_EQ(request.choices, (std::vector<std::string>{"bAbort", "bTrace", "bEdit", "bContinue"}));
}

TEST_F(ErrorPathTest, WithoutABlockTheDialogComesAtOnceWithOnlyContinue) {
  CaptureStdout();
  ReportErrorCode(nullptr, -108);
  std::string printed = GetCapturedStdout();
  EXPECT_NE(printed.find("Not enough memory."), std::string::npos) << printed;
  EXPECT_EQ(printed.find("in method"), std::string::npos);  // no location
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].choices, std::vector<std::string>{"bContinue"});
  EXPECT_EQ(LastError(), nexa::VE_OK);
  EXPECT_FALSE(context.aborting);
}

TEST_F(ErrorPathTest, TheChoicesActOnTheContext) {
  struct Case {
    const char* hit;
    bool aborting, interrupted;
    sLONG traced;
    sWORD pending;
  } cases[] = {
      {"bTrace", false, false, 2, 0},
      {"bEdit", false, true, 0, 0},
      {"bContinue", false, false, 0, 0},
      {"bAbort", true, false, 0, -1000},
  };
  for (const Case& c : cases) {
    context = FakeContext();
    SetPendingLanguageErrorCode(0);
    responder.PushHit(c.hit);
    ReportErrorCode(kBlock, -36);
    CaptureStdout();
    EXPECT_EQ(ExaminePendingErrors(kBlock), c.pending) << c.hit;
    GetCapturedStdout();
    EXPECT_EQ(context.aborting, c.aborting) << c.hit;
    EXPECT_EQ(context.interrupted, c.interrupted) << c.hit;
    EXPECT_EQ(context.traced, c.traced) << c.hit;
  }
}

TEST_F(ErrorPathTest, ContinueWithAltIgnoresThatErrorFromThenOn) {
  responder.PushHit("bContinue", true);
  ReportErrorCode(kBlock, -39);
  CaptureStdout();
  ExaminePendingErrors(kBlock);
  ReportErrorCode(kBlock, -39);  // same method, line and description: dropped
  ExaminePendingErrors(kBlock);
  EXPECT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_FALSE(context.aborting);
  EXPECT_EQ(LastError(), nexa::VE_OK);
  context.line = 13;  // another line shows again
  ReportErrorCode(kBlock, -39);
  ExaminePendingErrors(kBlock);
  GetCapturedStdout();
  EXPECT_EQ(responder.GetRequests().size(), 2u);
}

TEST_F(ErrorPathTest, EndedAbortingOrSilentProcessesShowNothing) {
  taskuser record(false, VString("p"), 0, 0);
  SetCurrentTaskUser(&record);
  record.AdjustSilentEvaluationDepth(true);
  EXPECT_FALSE(ShouldShowErrorDialog(kBlock));
  ReportErrorCode(nullptr, -36);  // even the immediate dialog stays away
  EXPECT_TRUE(responder.GetRequests().empty());
  EXPECT_EQ(LastError(), nexa::VE_OK);  // flushed
  record.AdjustSilentEvaluationDepth(false);
  record.SetAbortRequested(true);
  EXPECT_FALSE(ShouldShowErrorDialog(nullptr));
  record.SetAbortRequested(false);
  record.SetEnded(true);
  EXPECT_FALSE(ShouldShowErrorDialog(nullptr));
  record.SetEnded(false);
  EXPECT_TRUE(ShouldShowErrorDialog(nullptr));
}

TEST_F(ErrorPathTest, ASilentErrorContextKeepsTheErrorsForItsInstaller) {
  nexa::VError kept;
  {
    nexa::StErrorContextInstaller silent(false, true);
    ReportErrorCode(nullptr, -45);
    kept = silent.GetLastError();
  }
  EXPECT_EQ(kept, MakeQzError(-45));
  EXPECT_TRUE(responder.GetRequests().empty());
  EXPECT_EQ(LastError(), nexa::VE_OK);
}

TEST_F(ErrorPathTest, AWebProcessGetsTheErrorPageInsteadOfTheDialog) {
  static std::string page;
  page.clear();
  QzErrorPathHooks hooks = GetErrorPathHooks();
  hooks.writeWebErrorPage = [](const std::string& xml) { page = xml; };
  SetErrorPathHooks(hooks);
  taskuser record(false, VString("web"), 0, 0);
  int request = 0;
  record.SetCurrentHTTPRequest(&request);
  SetCurrentTaskUser(&record);
  ReportErrorWithAction(kBlock, -43, VString("a < b & c"));
  ExaminePendingErrors(kBlock);
  EXPECT_TRUE(responder.GetRequests().empty());
  EXPECT_TRUE(context.aborting);
  EXPECT_FALSE(context.abortedForGood);
  EXPECT_NE(page.find("<method>Compute</method>\n<line>12</line>\n"), std::string::npos) << page;
  EXPECT_NE(page.find("<frame component=\"QZRT\" error=\"&apos;QZRT&apos; -43\""), std::string::npos) << page;
  EXPECT_NE(page.find("action_description=\"a &lt; b &amp; c\""), std::string::npos) << page;
  EXPECT_EQ(LastError(), nexa::VE_OK);
}

TEST_F(ErrorPathTest, AKnownFailingLineUsesTheLineForm) {
  ReportError(kBlock, new VErrorQz_formula(MakeQzError(-10508), VString("Compute2(1)"), 1, 9), false);
  CaptureStdout();
  ExaminePendingErrors(kBlock);
  EXPECT_NE(GetCapturedStdout().find("> Compute2(1)"), std::string::npos);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].form, "s_mess");
  EXPECT_EQ(responder.GetRequests()[0].Text("Mes_C_mess1").ToUTF8(), "Compute2(1)");
}

TEST_F(ErrorPathTest, NothingPendingLeavesNoTrace) {
  EXPECT_TRUE(ShowRuntimeErrorDialog(&context));
  EXPECT_TRUE(responder.GetRequests().empty());
  EXPECT_EQ(ReportError(kBlock, nullptr, true), nexa::VE_OK);
}

TEST_F(ErrorPathTest, AControllerInShutdownRefusesTheDialog) {
  TestApplication app;
  VQzControllerTask* controller = VQzControllerTask::Start(nexa::VTask::GetCurrent());
  controller->BeginShutdownNotice();
  controller->GetSyncEvent()->Unlock();
  controller->SetShutdownUnderWay(true);
  // In the controller's own task: refused without abort.
  ReportErrorCode(kBlock, -36);
  ExaminePendingErrors(kBlock);
  EXPECT_FALSE(context.aborting);
  EXPECT_EQ(LastError(), nexa::VE_OK);
  // Elsewhere, with the application quitting: refused with an abort for good.
  VQzControllerTask::Start(nullptr)->BeginShutdownNotice();
  VQzControllerTask::Get()->GetSyncEvent()->Unlock();
  VQzControllerTask::Get()->SetShutdownUnderWay(true);
  app.RequestQuit(0, 0, nullptr);
  ReportErrorCode(kBlock, -36);
  ExaminePendingErrors(kBlock);
  EXPECT_TRUE(context.aborting);
  EXPECT_TRUE(context.abortedForGood);
  EXPECT_TRUE(responder.GetRequests().empty());
  VQzControllerTask::Stop();
  ApplicationQuitFlag = false;
}

TEST_F(ErrorPathTest, StoringReportersSetThePendingCode) {
  ReportIndexedError(kBlock, 3, -36);
  EXPECT_EQ(GetPendingLanguageErrorCode(), 0);
  ReportIndexedLanguageError(kBlock, 3, -37);
  EXPECT_EQ(GetPendingLanguageErrorCode(), -37);
  ReportToolboxFileError(kBlock, 1, nexa::VE_FILE_NOT_FOUND, VString("/tmp/x"));
  EXPECT_EQ(GetPendingLanguageErrorCode(), -43);
  EXPECT_EQ(LastError(), MakeQzError(-43));
  // A toolbox error without a Mac OS code reports nothing.
  EXPECT_EQ(ReportToolboxFileError(kBlock, 1, nexa::VE_XML_PARSE, VString("/tmp/x")), nexa::VE_OK);
  EXPECT_EQ(GetPendingLanguageErrorCode(), -43);
  EXPECT_EQ(GetLanguageErrorCode(nexa::VTask::GetCurrent()->GetErrorContext(false)), -43);
}

TEST_F(ErrorPathTest, ReportersBuildTheirTextsFromTheStringLists) {
  auto manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  manager->SetIndexedString(91, 3, VString("Cannot open the document."));
  manager->SetIndexedString(92, 1, VString("File: "));
  manager->SetIndexedString(92, 7, VString("Table "));
  manager->SetIndexedString(92, 8, VString(", field "));
  VQzLocalizationManager::SetApplicationManager(manager.Get());
  struct Case {
    std::function<void()> report;
    const char* description;
    const char* action;
  } cases[] = {
      {[] { ReportFileError(kBlock, 3, -43, VString("/tmp/a.txt")); }, "The file {path} was not found. (File: /tmp/a.txt)",
       "Cannot open the document."},
      {[] { ReportErrorWithPath(kBlock, -43, VString("/tmp/b.txt")); }, "The file /tmp/b.txt was not found.", ""},
      {[] { ReportTableFieldError(kBlock, 3, -36, 4, 2); },
       "An input/output error occurred. (Table Invoices, field 2)", "Cannot open the document."},
      {[] { ReportIndexedError(kBlock, 99, -36); }, "An input/output error occurred.", "STR# 91,99"},
      {[] {
         VString detail("more");
         ReportListError(nullptr, kBlock, -36, 91, 3, &detail);
       },
       "An input/output error occurred.", "Cannot open the document.\nmore"},
  };
  for (const Case& c : cases) {
    c.report();
    nexa::VErrorBase* error = nexa::VTask::GetCurrent()->GetErrorContext(false)->GetLast();
    VString text;
    error->GetErrorDescription(text);
    EXPECT_EQ(text.ToUTF8(), c.description);
    error->GetActionDescription(text);
    EXPECT_EQ(text.ToUTF8(), c.action);
    nexa::VTask::GetCurrent()->FlushErrors();
  }
  VQzLocalizationManager::SetApplicationManager(nullptr);
}

TEST_F(ErrorPathTest, SyntaxErrorsNameTheirTableAndWhatWasExpected) {
  auto manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  manager->SetIndexedString(35, 7, VString("Field not in table ^."));
  manager->SetIndexedString(142, 3, VString("Expected "));
  manager->SetIndexedString(142, 4, VString("."));
  manager->SetIndexedString(142, 5, VString(" or "));
  manager->SetIndexedString(143, 1, VString("a number"));
  manager->SetIndexedString(143, 2, VString("a text"));
  VQzLocalizationManager::SetApplicationManager(manager.Get());
  VString text;
  auto tableError = nexa::VRefPtr<VSyntaxErrorQz>::Adopt(new VSyntaxErrorQz(1007, 4, VString(), -1));
  tableError->GetErrorDescription(text);
  EXPECT_EQ(text.ToUTF8(), "Field not in table Invoices.");
  auto expected = nexa::VRefPtr<VSyntaxErrorQz>::Adopt(new VSyntaxErrorQz(12, VString(), -1, {1, 0, 2}));
  expected->GetErrorDescription(text);
  EXPECT_EQ(text.ToUTF8(), "Expected a number or  or a text.");
  expected->GetActionDescription(text);
  EXPECT_TRUE(text.IsEmpty());
  VQzLocalizationManager::SetApplicationManager(nullptr);
}

TEST(ErrorCodes, TheLanguageCodeIsTheLastOrFirstRuntimeError) {
  auto errors = nexa::VRefPtr<nexa::VErrorContext>::Adopt(new nexa::VErrorContext());
  EXPECT_EQ(GetLanguageErrorCode(nullptr), 0);
  EXPECT_EQ(GetLanguageErrorCode(errors.Get()), 0);
  errors->PushRetainedError(new nexa::VErrorBase(nexa::VE_FILE_NOT_FOUND));
  EXPECT_EQ(GetLanguageErrorCode(errors.Get()), -1);
  errors->Flush();
  errors->PushRetainedError(new VErrorQz_generic(-36));
  errors->PushRetainedError(new nexa::VErrorBase(nexa::VE_FILE_NOT_FOUND));
  EXPECT_EQ(GetLanguageErrorCode(errors.Get()), -36);
  errors->PushRetainedError(new VErrorQz_generic(-1000));
  EXPECT_EQ(GetLanguageErrorCode(errors.Get()), -1000);
}

TEST(ErrorCodes, TheLocalizerGivesTextsForEveryRuntimeCode) {
  auto localizer = nexa::VRefPtr<VErrorLocalizer>::Adopt(new VErrorLocalizer());
  nexa::VErrorBase::RegisterLocalizer(kQzRuntimeComponent, localizer.Get());
  VString text;
  auto known = nexa::VRefPtr<nexa::VErrorBase>::Adopt(new nexa::VErrorBase(MakeQzError(-108)));
  known->GetErrorDescription(text);
  EXPECT_EQ(text.ToUTF8(), "Not enough memory.");
  EXPECT_TRUE(localizer->LocalizeErrorCode(MakeQzError(1003), text));
  EXPECT_EQ(text.ToUTF8(), "STR# 35,3");
  EXPECT_TRUE(localizer->LocalizeErrorCode(MakeQzError(17), text));
  EXPECT_EQ(text.ToUTF8(), "STR# 29,17");
  nexa::VErrorBase::RegisterLocalizer(kQzRuntimeComponent, nullptr);
}

TEST(ErrorLog, EntriesAreAppendedAndAnUnwritableLogIsReportedOnce) {
  std::string path = (std::filesystem::temp_directory_path() / "qz_runtime_error.log").string();
  std::filesystem::remove(path);
  SetErrorLogPath(path);
  AppendErrorLogEntry(VString("Boom"), VString("Do less"), VString("M1"), 4);
  AppendErrorLogEntry(VString("Again"), VString(), VString("M2"), 5);
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  EXPECT_NE(text.find("] M1, line 4\n  Boom\n  Do less\n"), std::string::npos) << text;
  EXPECT_NE(text.find("] M2, line 5\n  Again\n"), std::string::npos) << text;
  std::filesystem::remove(path);

  SetErrorLogPath("/no/such/folder/error.log");
  testing::internal::CaptureStderr();
  AppendErrorLogEntry(VString("x"), VString(), VString(), 0);
  AppendErrorLogEntry(VString("y"), VString(), VString(), 0);
  std::string complaints = testing::internal::GetCapturedStderr();
  EXPECT_EQ(complaints.find("cannot open the error log"), complaints.rfind("cannot open the error log"));
  EXPECT_NE(complaints.find("cannot open the error log"), std::string::npos);
  SetErrorLogPath("");
}
