#include "runtime/QzErrorReporting.h"

#include <gtest/gtest.h>

#include <cstring>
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
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFolder.h"
#include "platform/fundus/VValueBag.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzErrorCodeTexts.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/QzStringLists.h"
#include "runtime/VErrorLocalizer.h"
#include "runtime/VErrorQz_compiler_runtime.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VErrorQz_odbc.h"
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

// The program's own texts, as shipped.
nexa::VRefPtr<VQzLocalizationManager> InstallShippedTexts() {
  auto manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  EXPECT_EQ(manager->LoadLocalizationFolder(QZ_SOURCE_DIR "/app/Resources"), nexa::VE_OK);
  VQzLocalizationManager::SetApplicationManager(manager.Get());
  return manager;
}

class ErrorPathTest : public ::testing::Test {
 protected:
  FakeContext context;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installResponder{&responder};
  nexa::VRefPtr<VQzLocalizationManager> manager;

  void SetUp() override {
    manager = InstallShippedTexts();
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
    VQzLocalizationManager::SetApplicationManager(nullptr);
    SetErrorPathHooks(QzErrorPathHooks());
    SetCurrentTaskUser(nullptr);
    nexa::VTask::GetCurrent()->FlushErrors();
    gContext = nullptr;
  }
  static nexa::VError LastError() { return nexa::VTask::GetCurrent()->GetLastError(); }
  // The description and action of the last error, which is then flushed.
  static std::pair<std::string, std::string> TakeLastTexts() {
    nexa::VErrorContext* errors = nexa::VTask::GetCurrent()->GetErrorContext(false);
    if (!errors || errors->IsEmpty()) return {"<none>", "<none>"};
    VString description, action;
    errors->GetLast()->GetErrorDescription(description);
    errors->GetLast()->GetActionDescription(action);
    nexa::VTask::GetCurrent()->FlushErrors();
    return {description.ToUTF8(), action.ToUTF8()};
  }
};

// A length-prefixed legacy string.
std::vector<uint8_t> PString(const std::string& text) {
  std::vector<uint8_t> p;
  p.reserve(text.size() + 1);  // GCC 12 warns of a false overrun (-Warray-bounds) on a regrowth here
  p.push_back(uint8_t(text.size()));
  p.insert(p.end(), text.begin(), text.end());
  return p;
}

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
  manager->SetIndexedString(91, 3, VString("Cannot open the document."));
  manager->SetIndexedString(92, 1, VString("File: "));
  manager->SetIndexedString(92, 7, VString("Table "));
  manager->SetIndexedString(92, 8, VString(", field "));
  struct Case {
    std::function<void()> report;
    const char* description;
    const char* action;
  } cases[] = {
      {[] { ReportFileError(kBlock, 3, -43, VString("/tmp/a.txt")); }, "The file /tmp/a.txt was not found. (File: /tmp/a.txt)",
       "Cannot open the document."},
      {[] { ReportIndexedError(kBlock, 999, -36); }, "An input/output error occurred.", "STR# 91,999"},
      {[] { ReportErrorWithPath(kBlock, -43, VString("/tmp/b.txt")); }, "The file /tmp/b.txt was not found.", ""},
      {[] { ReportTableFieldError(kBlock, 3, -36, 4, 2); },
       "An input/output error occurred. (Table Invoices, field 2)", "Cannot open the document."},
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
}

TEST_F(ErrorPathTest, SyntaxErrorsNameTheirTableAndWhatWasExpected) {
  manager->SetIndexedString(35, 7, VString("Field not in table ^."));
  manager->SetIndexedString(142, 3, VString("Expected "));
  manager->SetIndexedString(142, 4, VString("."));
  manager->SetIndexedString(142, 5, VString(" or "));
  manager->SetIndexedString(143, 1, VString("a number"));
  manager->SetIndexedString(143, 2, VString("a text"));
  VString text;
  auto tableError = nexa::VRefPtr<VSyntaxErrorQz>::Adopt(new VSyntaxErrorQz(1007, 4, VString(), -1));
  tableError->GetErrorDescription(text);
  EXPECT_EQ(text.ToUTF8(), "Field not in table Invoices.");
  // The ODBC commands' codes have theirs in list 49, as everywhere else.
  manager->SetIndexedString(49, 21, VString("The transfer failed."));
  auto odbc = nexa::VRefPtr<VSyntaxErrorQz>::Adopt(new VSyntaxErrorQz(9920, 0, VString(), -1));
  odbc->GetErrorDescription(text);
  EXPECT_EQ(text.ToUTF8(), "The transfer failed.");
  auto expected = nexa::VRefPtr<VSyntaxErrorQz>::Adopt(new VSyntaxErrorQz(12, VString(), -1, {1, 0, 2}));
  expected->GetErrorDescription(text);
  EXPECT_EQ(text.ToUTF8(), "Expected a number or  or a text.");
  expected->GetActionDescription(text);
  EXPECT_TRUE(text.IsEmpty());
}

TEST(ErrorCodes, TheLanguageCodeIsTheLastOrFirstRuntimeError) {
  const nexa::VError other = nexa::VE_FILE_NOT_FOUND;
  struct Case {
    std::vector<nexa::VError> stack;  // first pushed first
    sWORD code;
  } cases[] = {
      {{MakeQzError(-36), other, MakeQzError(-1000)}, -1000},  // the last one
      {{MakeQzError(-36), other}, -36},                        // else the first one
      {{other, MakeQzError(-36), other}, -1},                  // neither: one in the middle does not count
      {{other}, -1},
      {{}, 0},
  };
  for (const Case& c : cases) {
    auto errors = nexa::VRefPtr<nexa::VErrorContext>::Adopt(new nexa::VErrorContext());
    for (nexa::VError e : c.stack) errors->PushRetainedError(new nexa::VErrorBase(e));
    EXPECT_EQ(GetLanguageErrorCode(errors.Get()), c.code) << c.stack.size();
  }
  EXPECT_EQ(GetLanguageErrorCode(nullptr), 0);
}

TEST(ErrorCodes, TheLocalizerGivesTextsForEveryRuntimeCode) {
  auto manager = InstallShippedTexts();
  manager->SetIndexedString(35, 40, VString(""));  // an empty text counts as missing
  auto localizer = nexa::VRefPtr<VErrorLocalizer>::Adopt(new VErrorLocalizer());
  nexa::VErrorBase::RegisterLocalizer(kQzRuntimeComponent, localizer.Get());
  struct Case {
    sWORD code;
    const char* text;
  } cases[] = {
      {-108, "Not enough memory."},                   // the code's text
      {1001, "The table ^ does not exist."},          // list 35, code - 1000
      {1040, "STR# 35,40"},
      {3, "A closing parenthesis is missing."},       // list 29, code
      {500, "STR# 29,500"},
      {9920, "The values cannot be converted."},      // the ODBC commands' list 49, code - 9899
      {9900, "The ODBC data source answered with an error."},
  };
  for (const Case& c : cases) {
    VString text;
    auto error = nexa::VRefPtr<nexa::VErrorBase>::Adopt(new nexa::VErrorBase(MakeQzError(c.code)));
    error->GetErrorDescription(text);
    EXPECT_EQ(text.ToUTF8(), c.text) << c.code;
  }
  VString text;
  EXPECT_TRUE(GetErrorCodeText(-43, text));
  EXPECT_EQ(text.ToUTF8(), "The file {path} was not found.");
  EXPECT_FALSE(GetErrorCodeText(-12345, text));
  VQzLocalizationManager::SetApplicationManager(nullptr);
  EXPECT_FALSE(GetErrorCodeText(-43, text));  // no resources, no texts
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

TEST_F(ErrorPathTest, MacStringReportersConvertFromTheLegacyCharacterSet) {
  // 0x8E is e-acute in the legacy set.
  const std::vector<uint8_t> action = PString("Caf\x8E closed"), detail = PString("d\x8E"), extra = PString("x");
  const std::string cafe = "Caf\u00e9 closed";
  struct Case {
    std::function<void()> report;
    const char* description;
    std::string action;
    sWORD pending;
  } cases[] = {
      {[&] { ReportErrorWithMacAction(kBlock, -36, action.data()); }, "An input/output error occurred.", cafe, 0},
      {[&] { ReportErrorWithMacAction(kBlock, -36, nullptr); }, "An input/output error occurred.", "", 0},
      {[&] { ReportErrorWithMacStrings(extra.data(), action.data(), kBlock, -36, detail.data()); },
       "An input/output error occurred. (d\u00e9)", cafe + "\nx", 0},
      {[&] { ReportIndexedLanguageErrorWithMacText(kBlock, 2, -45, detail.data()); }, "The file is locked. (d\u00e9)",
       "Cannot open the document.", -45},
      {[&] { ReportIndexedErrorWithText(kBlock, 2, -36, action.data()); },
       "An input/output error occurred. (File: Caf\u00e9 closed)", "Cannot open the document.", 0},
      {[&] { ReportFileErrorWithMacPath(kBlock, 4, -43, PString("/tmp/\x8E").data()); },
       "The file /tmp/\u00e9 was not found. (File: /tmp/\u00e9)", "Cannot read the document.", -43},
  };
  for (const Case& c : cases) {
    SetPendingLanguageErrorCode(0);
    c.report();
    auto [description, act] = TakeLastTexts();
    EXPECT_EQ(description, c.description);
    EXPECT_EQ(act, c.action);
    EXPECT_EQ(GetPendingLanguageErrorCode(), c.pending) << c.description;
  }
}

TEST_F(ErrorPathTest, AnIndexedErrorWithTextIsCutAt255Characters) {
  const std::vector<uint8_t> longText = PString(std::string(255, 'a'));
  ReportIndexedErrorWithText(kBlock, 2, -36, longText.data());
  std::string description = TakeLastTexts().first;
  // "An input/output error occurred. (" + 255 characters of "File: aaa..." + ")"
  EXPECT_EQ(description, "An input/output error occurred. (File: " + std::string(255 - 6, 'a') + ")");
}

TEST_F(ErrorPathTest, FileAndFolderReportersNameTheirPath) {
  auto file = nexa::VRefPtr<nexa::VFile>::Adopt(new nexa::VFile(nexa::VFilePath(VString("/tmp/qz/a.txt"))));
  auto folder = nexa::VRefPtr<nexa::VFolder>::Adopt(new nexa::VFolder(nexa::VFilePath(VString("/tmp/qz/sub/"))));
  struct Case {
    std::function<nexa::VError()> report;
    nexa::VError reported;
    const char* description;
    sWORD pending;
  } cases[] = {
      {[&] { return ReportFileErrorForFile(kBlock, 2, -45, file.Get()); }, MakeQzError(-45),
       "The file is locked. (File: /tmp/qz/a.txt)", -45},
      {[&] { return ReportFileErrorForFile(kBlock, 2, -45, nullptr); }, MakeQzError(-45), "The file is locked. (File: )",
       -45},
      {[&] { return ReportFileErrorForFolder(kBlock, 10, -120, folder.Get()); }, MakeQzError(-120),
       "The folder was not found. (File: /tmp/qz/sub/)", -120},
      {[&] { return ReportToolboxFileErrorForFile(kBlock, 2, nexa::VE_FILE_NOT_FOUND, file.Get()); }, MakeQzError(-43),
       "The file /tmp/qz/a.txt was not found. (File: /tmp/qz/a.txt)", -43},
      {[&] { return ReportToolboxFileErrorForFolder(kBlock, 10, nexa::VE_FOLDER_NOT_FOUND, folder.Get()); },
       MakeQzError(-120), "The folder was not found. (File: /tmp/qz/sub/)", -120},
      // No Mac OS code: nothing reported, the pending code stays.
      {[&] { return ReportToolboxFileErrorForFile(kBlock, 2, nexa::VE_XML_PARSE, file.Get()); }, nexa::VE_OK, "<none>", 7},
  };
  for (const Case& c : cases) {
    SetPendingLanguageErrorCode(7);
    EXPECT_EQ(c.report(), c.reported);
    EXPECT_EQ(TakeLastTexts().first, c.description);
    EXPECT_EQ(GetPendingLanguageErrorCode(), c.pending) << c.description;
  }
}

TEST_F(ErrorPathTest, ABagReportFillsThePlaceholdersFromItsOwnCopy) {
  manager->SetKeyedString(VString("ERR_QZRT_-47"), VString("{who} holds {path}; {missing} stays."));
  nexa::VValueBag bag;
  bag.SetString(VString("path"), VString("/tmp/x"));
  bag.SetLong(VString("who"), 42);
  bag.AddElement(VString("child"))->SetString(VString("a"), VString("b"));
  ReportErrorWithBag(kBlock, -47, bag);
  bag.SetString(VString("path"), VString("changed"));  // the error keeps its copy
  nexa::VErrorBase* error = nexa::VTask::GetCurrent()->GetErrorContext(false)->GetLast();
  EXPECT_EQ(error->GetBag().GetElementsCount(VString("child")), 1);
  EXPECT_EQ(TakeLastTexts().first, "42 holds /tmp/x; {missing} stays.");
  ReportErrorWithPath(kBlock, -43, VString("/data/{path}"));  // a value is never filled again
  EXPECT_EQ(TakeLastTexts().first, "The file /data/{path} was not found.");
}

TEST_F(ErrorPathTest, OdbcSqlAndCompiledRuntimeErrorsDescribeThemselves) {
  const nexa::VError sqlError = nexa::MakeVError(nexa::MakeOsType('Q', 'Z', 'S', 'Q'), 1250);
  struct Case {
    nexa::VErrorBase* error;
    const char* description;
    const char* action;
  } cases[] = {
      {new VErrorQz_odbc(sqlError, 208, VString("Invalid object name"), VString("Check the table.")),
       "ODBC error 208. Invalid object name", "Check the table."},
      {new VErrorQz_odbc(sqlError, 9918, VString("Syntax"), VString()), "SQL error 9918. Syntax", ""},
      {new VErrorQz_SQL(sqlError, VString("100% wrong {path}")), "100% wrong {path}", ""},
      {new VErrorQz_compiler_runtime(-20003), "An empty pointer cannot be dereferenced.", ""},
      {new VErrorQz_compiler_runtime(-20001), "The array index is out of range, or the array is not defined.", ""},
      {new VErrorQz_compiler_runtime(-20040), "STR# 159,40", ""},
  };
  for (const Case& c : cases) {
    auto error = nexa::VRefPtr<nexa::VErrorBase>::Adopt(c.error);
    VString text;
    error->GetErrorDescription(text);
    EXPECT_EQ(text.ToUTF8(), c.description);
    error->GetActionDescription(text);
    EXPECT_EQ(text.ToUTF8(), c.action);
  }
  auto runtime = nexa::VRefPtr<VErrorQz_compiler_runtime>::Adopt(new VErrorQz_compiler_runtime(-20003));
  EXPECT_EQ(runtime->GetError(), MakeQzError(-20003));
  EXPECT_EQ(runtime->GetRuntimeErrorNumber(), 3);
  auto odbc = nexa::VRefPtr<VErrorQz_odbc>::Adopt(new VErrorQz_odbc(sqlError, 208, VString("m"), VString()));
  EXPECT_EQ(odbc->GetNativeError(), 208);
}

TEST_F(ErrorPathTest, SqlErrorsKeepTheirStatementForTheLineForm) {
  VString statement("SELECT * FORM t");
  EXPECT_EQ(ReportSQLError(&context, MakeQzError(-1), VString("near FORM"), &statement, 10, 14, false), nexa::VE_OK);
  EXPECT_TRUE(responder.GetRequests().empty());  // not shown now
  ReportSQLErrorMessage(kBlock, MakeQzError(-2), VString("second"));
  nexa::VErrorContext* errors = nexa::VTask::GetCurrent()->GetErrorContext(false);
  ASSERT_EQ(errors->GetErrorCount(), 2);
  VString line;
  sLONG start = 0, end = 0;
  GetErrorLineText(errors->GetErrorAt(0), line, start, nullptr, end);
  EXPECT_EQ(line.ToUTF8(), "SELECT * FORM t");
  EXPECT_EQ(start, 10);
  EXPECT_EQ(end, 14);
  nexa::VTask::GetCurrent()->FlushErrors();
  CaptureStdout();
  ReportSQLError(&context, MakeQzError(-1), VString("near FORM"), &statement, 10, 14, true);  // shown at once
  GetCapturedStdout();
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].form, "s_mess");
  EXPECT_EQ(responder.GetRequests()[0].Text("Mess1").ToUTF8(), "near FORM");
  EXPECT_EQ(LastError(), nexa::VE_OK);
}

TEST_F(ErrorPathTest, PluginAndOdbcReportersBuildTheirTexts) {
  struct Case {
    QzPluginErrorFacts plugin;
    const char* description;
    const char* action;
  } cases[] = {
      {{VString("Charts"), VString(), false, 2}, "An input/output error occurred. (Charts)",
       "The plug-in cannot be loaded.\nCannot open the document."},
      {{VString("Charts"), VString("v2"), true, 2}, "An input/output error occurred. (Charts (v2))",
       "\nCannot open the document."},
      {{VString("Charts"), VString(), false, 0}, "An input/output error occurred. (Charts)",
       "\nCannot open the document."},
  };
  for (const Case& c : cases) {
    ReportPluginError(kBlock, 2, -36, c.plugin);
    auto [description, action] = TakeLastTexts();
    EXPECT_EQ(description, c.description);
    EXPECT_EQ(action, c.action);
  }
  EXPECT_EQ(ReportODBCError(kBlock, 9918, VString("bad"), MakeQzError(-9), VString("Retry.")), MakeQzError(-9));
  EXPECT_EQ(TakeLastTexts(), std::make_pair(std::string("SQL error 9918. bad"), std::string("Retry.")));
}

TEST_F(ErrorPathTest, XslErrorsTakeTheirMessageFromTheHandleOrTheList) {
  Handle given = NewHandleChecked(3);
  std::memcpy(*given, "b\x8E" "d", 3);
  struct Case {
    Handle message;
    sLONG line, column, index;
    const char* description;
    const char* action;
    std::string bytes;
  } cases[] = {
      {given, 0, 0, 0, "XSL error. (b\u00e9d)", "XSL Error", "b\x8E" "d"},
      {nullptr, 12, 4, 3, "XSL error. (The transformation failed.)", "XSL Error\nLine : 12, Column : 4",
       "The transformation failed."},
      {nullptr, 0, 0, 0, "XSL error.", "XSL Error", ""},
      {nullptr, 0, 0, 99, "XSL error.", "XSL Error", ""},  // a missing item: empty
  };
  for (const Case& c : cases) {
    Handle copy = ReportXSLError(kBlock, nullptr, c.message, c.line, c.column, c.index);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(*copy, size_t(GetHandleSizeOrZero(copy))), c.bytes);
    DisposeHandleChecked(copy);
    EXPECT_EQ(LastError(), MakeQzError(9980));
    auto [description, action] = TakeLastTexts();
    EXPECT_EQ(description, c.description);
    EXPECT_EQ(action, c.action);
  }
  DisposeHandleChecked(given);
}

TEST_F(ErrorPathTest, BytesReportsWriteTheirDetailIntoTheHandle) {
  Handle text = NewHandleChecked(0);
  const char bytes[] = "caf\xC3\xA9";  // UTF-8
  EXPECT_EQ(ReportIndexedErrorWithBytes(kBlock, 1, -36, bytes, 5, text), nexa::VE_OK);
  auto [description, action] = TakeLastTexts();
  EXPECT_EQ(description, "An input/output error occurred. (The text cannot be converted. : caf\u00e9)");
  EXPECT_EQ(action, "The text cannot be converted.");
  EXPECT_EQ(std::string(*text, size_t(GetHandleSizeOrZero(text))), "The text cannot be converted. : caf\x8E");
  ReportIndexedErrorWithBytes(kBlock, 1, -36, bytes, 5, nullptr);  // without a handle
  EXPECT_EQ(TakeLastTexts().second, "The text cannot be converted.");
  DisposeHandleChecked(text);
}

TEST_F(ErrorPathTest, MacStringsOfTheListsAndAlerts) {
  uint8_t text[256];
  GetIndexedMacString(text, 91, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Cannot open the document.");
  manager->SetIndexedString(91, 2, VString(std::string(300, 'z')));
  GetIndexedMacString(text, 91, 2);
  EXPECT_EQ(text[0], 255);  // at most 255 characters
  GetIndexedMacString(text, 91, 999);
  EXPECT_EQ(text[0], 0);
  VQzLocalizationManager::SetApplicationManager(nullptr);
  GetIndexedMacString(text, 92, 1);
  EXPECT_EQ(text[0], 0);  // no manager: empty
  VQzLocalizationManager::SetApplicationManager(manager.Get());

  CaptureStdout();
  ShowAlertPString(PString("Caf\x8E").data(), 0);
  ShowIndexedAlert(0, 91, 999);  // a missing entry names itself
  responder.PushHit("bCancel");
  EXPECT_FALSE(AskConfirmationPString(0, PString("Sure?").data()));
  ShowFormFailureAlert();
  EXPECT_EQ(GetCapturedStdout(), "Caf\u00e9\nSTR# 91,999\nThe form cannot be shown. The method was stopped.\n");
  EXPECT_EQ(GetPendingLanguageErrorCode(), -9991);
  ASSERT_EQ(responder.GetRequests().size(), 4u);
  EXPECT_EQ(responder.GetRequests()[2].form, "daccord");
  EXPECT_EQ(responder.GetRequests()[2].Text("mess0").ToUTF8(), "Sure?");
}
