// The host's services as the legacy toolbox reaches them through the entries the program starts
// it with: legacy tasks run as language processes, expressions answer whole texts, methods are
// found by names beyond the Mac character set.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/LanguageProcessTable.h"
#include "app/base/VQzToolbar.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/LegacyToolboxProbe.h"
#include "language/interpreter/CommandParameters.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "legacy/toolbox/core/VValue.h"
#include "legacy/toolbox/docking/VAreaHostBridge.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/engine/VEngineCallback.h"
#include "legacy/toolbox/engine/VLegacyToolbox.h"
#include "legacy/toolbox/engine/VTask.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/vuzorere/MacSystem.h"
#include "plugins/host/PluginHostAreas.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/VQzScheduler.h"

namespace {

// The program's delegate as far as tasks need it: yields to the scheduler, processes by number.
class SchedulingDelegate : public oldbox::IEngineDelegate {
 public:
  oldbox::VResourceFile* GetResourceFile() override { return nullptr; }
  bool GetConverterTables(oldbox::sLONG, oldbox::VConverterDescriptor*) override { return false; }
  void YieldIfDue() override { YieldToSchedulerIfDue(); }
  void Yield() override { YieldToScheduler(); }
  oldbox::sLONG GetCurrentProcess() override { return CurrentProcessNumber(); }
  bool ProcessExists(oldbox::sLONG process) override { return ::ProcessExists(process); }
  bool IsFormulaTextAllowed(const oldbox::VString&) override { return true; }
};

// A plain task that tells what its process is and does, and asks its process to end after the
// given number of steps (the host then answers that it must stop).
class ReportingTask : public oldbox::VTask {
 public:
  ReportingTask(const oldbox::VString& name, std::vector<std::string>& log, int abortAfter)
      : VTask(nullptr, name, 0, true), fLog(log), fAbortAfter(abortAfter) {
    SetEventDriven(false);
  }
  void DoInit() override {
    const taskuser* record = GetCurrentTaskUser();
    fLog.push_back(record ? "started as " + record->GetName().ToUTF8() + " of kind " + std::to_string(record->GetKind())
                          : "started outside a process");
    if (record && record->GetLanguageContext()) fLog.push_back("with a language context");
  }
  bool DoRun() override {
    fLog.push_back("step");
    if (--fAbortAfter == 0) GetCurrentTaskUser()->SetAbortRequested(true);
    return true;
  }
  void DoDeInit() override { fLog.push_back("finished"); }

 private:
  std::vector<std::string>& fLog;
  int fAbortAfter;
};

class ToolboxHostServices : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallScheduler();
    SetLanguageProcessEndHook(ReleaseProcessLanguage);
    db = std::make_unique<DatabaseCommandRunner>(
        R"(<base name="ToolboxServices"><table name="T"><field name="f" type="9"/></table></base>)",
        std::map<std::string, std::string>{
            {"methods/Mesure_\xC3\xA9.txt", "<>vCalls:=<>vCalls+1\r$0:=\"measured \"+String(<>vCalls)"},
            // Stored through the Mac set, as "Mesure_?as".
            {"methods/Mesure_\xC4\x8C" "as.txt", "$0:=\"the wrong method\""},
            {"methods/Plain.txt", "$0:=\"plain\""}});
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
  }
  void TearDown() override {
    RunUntilEnded();
    EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);
    db.reset();
    SetLanguageProcessEndHook(nullptr);
    UninstallScheduler();
  }
  static void RunUntilEnded(int bound = 100000) {
    for (int i = 0; i < bound && LanguageProcessTable::Get().GetCount() > 0; ++i) SchedulerRound(false, true);
    SchedulerRound(false, true);
  }
  static void RunBody(void* data) { (*static_cast<std::function<void()>*>(data))(); }
  std::unique_ptr<DatabaseCommandRunner> db;
};

// The toolbox started on the program's entries, with the scheduling delegate.
class StToolboxOnHostEntries {
 public:
  StToolboxOnHostEntries() {
    oldbox::VToolboxInitRecord init;
    init.size = sizeof(QzInitBlock);
    init.callbackEntry = EngineCallbackEntry;
    init.entryPoint = EngineEntryPoint;
    fStarted = oldbox::StartLegacyToolbox(init, -2, &fDelegate, 0) == 0;
  }
  ~StToolboxOnHostEntries() {
    if (fStarted) oldbox::StopLegacyToolbox();
  }
  StToolboxOnHostEntries(const StToolboxOnHostEntries&) = delete;
  StToolboxOnHostEntries& operator=(const StToolboxOnHostEntries&) = delete;
  bool IsReady() const { return fStarted; }

 private:
  SchedulingDelegate fDelegate;
  bool fStarted = false;
};

}  // namespace

// A legacy task gets a language process of its own (kind -9, its local name with "$"), runs its
// steps there, and ends them when its process is asked to end; its creator is free at once.
TEST_F(ToolboxHostServices, ALegacyTaskRunsInALanguageProcessOfItsOwnUntilItMustStop) {
  StToolboxOnHostEntries toolbox;
  ASSERT_TRUE(toolbox.IsReady());
  std::vector<std::string> log;
  const std::u16string name = u"Legacy worker";
  oldbox::VText text;
  text.FromUniBlock(reinterpret_cast<const oldbox::UniChar*>(name.data()), 0, oldbox::sLONG(name.size()));
  ReportingTask task(text, log, 3);
  bool returned = false;
  std::function<void()> creator = [&] {
    task.Start();
    log.push_back("creator returned");
    returned = true;
  };
  ASSERT_GT(NewProcess(nexa::VString("creator"), RunBody, 1, 1024 * 1024, 0, &creator), 0);
  for (int i = 0; i < 100000 && !(returned && log.back() == "finished"); ++i) SchedulerRound(false, true);
  RunUntilEnded();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "started as $Legacy worker of kind -9");
  EXPECT_NE(std::find(log.begin(), log.end(), "creator returned"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "with a language context"), log.end());
  EXPECT_EQ(std::count(log.begin(), log.end(), "step"), 3) << "the host answered that the process must stop";
  EXPECT_EQ(log.back(), "finished");
}

// A plug-in cannot have the host run code of its choosing in a new process.
TEST_F(ToolboxHostServices, OnlyTheToolboxStartsProcessesOnRoutinesItNames) {
  QzHostCallBlockUni block{};
  block.name[0] = u'x';
  block.objects[0] = reinterpret_cast<void*>(&ToolboxHostServices::RunUntilEnded);
  block.legacy.long1 = -16000;
  PluginEntryPoint(-158, &block);
  EXPECT_EQ(block.legacy.error, -1);
  EXPECT_EQ(block.legacy.longValue, 0);
  EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);
  // Without a routine the toolbox gets no process either.
  QzHostCallBlockUni none{};
  EngineEntryPoint(-158, &none);
  EXPECT_EQ(none.legacy.error, -1);
  EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);
}

namespace {

std::vector<std::string> gToolboxAnswers;

std::string ToUTF8(const oldbox::VString& text) {
  nexa::VString out;
  for (oldbox::sLONG i = 1; i <= text.GetLength(); ++i) out.AppendUniChar(text.GetCharAt(i));
  return out.ToUTF8();
}

// The text of an expression the toolbox evaluates, as UTF-8 ("none" without a value).
std::string ExpressionText(const std::u16string& expression) {
  oldbox::VText text;
  text.FromUniBlock(reinterpret_cast<const oldbox::UniChar*>(expression.data()), 0, oldbox::sLONG(expression.size()));
  std::unique_ptr<oldbox::VValue> value(oldbox::VEngine::EvaluateExpressionText(text));
  if (!value) return "none";
  oldbox::VText result;
  value->GetString(result);
  return ToUTF8(result);
}

std::string CallByName(const std::u16string& name) {
  oldbox::VText text;
  text.FromUniBlock(reinterpret_cast<const oldbox::UniChar*>(name.data()), 0, oldbox::sLONG(name.size()));
  oldbox::VEngineCallback method(text);
  method.SetCallByName(true);
  std::unique_ptr<oldbox::VValue> result(method.CallFunction({}));
  if (!result) return "nothing";
  oldbox::VText out;
  result->GetString(out);
  return ToUTF8(out);
}

void AskTheHostFromTheToolbox(CommandCall& call) {
  SchedulingDelegate allowing;
  oldbox::IEngineDelegate* before = oldbox::VEngine::GetEngineDelegate();
  oldbox::VEngine::SetEngineDelegate(&allowing);
  std::u16string many = u"\"";
  for (int i = 0; i < 300; ++i) many += u'\u65E5';
  many += u"\"";
  const std::string answer = ExpressionText(many);
  gToolboxAnswers.push_back(std::to_string(nexa::VString(std::string_view(answer)).GetLength()) + " characters" +
                            (answer.find("?") == std::string::npos ? "" : " with a ?"));
  gToolboxAnswers.push_back(ExpressionText(u"\"\u010Ceská \"+String(1+1)"));
  gToolboxAnswers.push_back(CallByName(u"Plain"));
  gToolboxAnswers.push_back(CallByName(u"Mesure_\u00E9"));
  gToolboxAnswers.push_back(CallByName(u"Mesure_\u00E9"));
  // The Mac-set lookup would find "Mesure_?as" for any name it cannot carry.
  gToolboxAnswers.push_back(CallByName(u"Mesure_\u017Das"));
  const uint32_t logged = vuzorere::GetDebugMessageCount();
  for (int i = 0; i < 3; ++i) gToolboxAnswers.push_back(CallByName(u"Nothing_\u010Cas"));
  gToolboxAnswers.push_back(std::to_string(vuzorere::GetDebugMessageCount() - logged) + " logged");
  oldbox::VEngine::SetEngineDelegate(before);
  SetLongResult(call, 1);
}

}  // namespace

// Texts come back whole, in their own characters; a method is looked up by its own name, never by
// what is left of it in the Mac set; a name no method has is logged once, however often called.
TEST_F(ToolboxHostServices, TextsAndMethodNamesCrossWholeInUnicode) {
  StLegacyToolboxProbe toolbox(AskTheHostFromTheToolbox);
  ASSERT_TRUE(toolbox.IsReady());
  gToolboxAnswers.clear();
  EXPECT_EQ(db->Run("<>vCalls:=0\nvDone:=Milliseconds"), 0) << db->ParseErrors();
  toolbox.EndProbe();
  EXPECT_EQ(gToolboxAnswers, (std::vector<std::string>{"300 characters", "\xC4\x8C" "esk\xC3\xA1 2", "plain",
                                                       "measured 1", "measured 2", "nothing", "nothing", "nothing", "nothing", "1 logged"}));
}

namespace {

std::vector<int> gSortErrors;

// An entry of the array-sort block: the name and its order code (5 ascending, 3 descending).
void PutSortEntry(QzHostCallBlock& block, int index, const char* name, uint8_t order) {
  uint8_t* entry = block.variableArea + index * 50;
  entry[6] = order;
  entry[8] = uint8_t(std::strlen(name));
  std::memcpy(entry + 9, name, entry[8]);
}

void SortTheMethodsArrays(CommandCall& call) {
  QzHostCallBlock block{};
  block.itemCount = 2;
  PutSortEntry(block, 0, "aName", 3);
  PutSortEntry(block, 1, "aSize", 0);
  gSortErrors.push_back(EngineCallbackEntry(-518, &block));
  // A name that holds no array sorts nothing.
  QzHostCallBlock wrong{};
  wrong.itemCount = 2;
  PutSortEntry(wrong, 0, "aSize", 5);
  PutSortEntry(wrong, 1, "vPlain", 0);
  gSortErrors.push_back(EngineCallbackEntry(-518, &wrong));
  SetLongResult(call, 1);
}

}  // namespace

// Arrays of the calling method sorted together by the first key, the others following it.
TEST_F(ToolboxHostServices, TheMethodsArraysAreSortedTogether) {
  StLegacyToolboxProbe toolbox(SortTheMethodsArrays);
  ASSERT_TRUE(toolbox.IsReady());
  gSortErrors.clear();
  EXPECT_EQ(db->Run("Text array(aName;3)\naName{1}:=\"b\"\naName{2}:=\"c\"\naName{3}:=\"a\"\n"
                    "Longint array(aSize;3)\naSize{1}:=2\naSize{2}:=3\naSize{3}:=1\nvPlain:=7\n"
                    "vDone:=Milliseconds\n"
                    "vOrder:=aName{1}+aName{2}+aName{3}+String(aSize{1})+String(aSize{2})+String(aSize{3})"),
            0)
      << db->ParseErrors();
  toolbox.EndProbe();
  EXPECT_EQ(gSortErrors, (std::vector<int>{0, 52}));
  EXPECT_EQ(db->Text("vOrder"), "cba321");
}

// The toolbox pauses, resumes and delays a process by number; a process that does not run is
// refused.
TEST_F(ToolboxHostServices, ProcessesArePausedResumedAndDelayedByNumber) {
  bool stop = false;
  std::function<void()> idle = [&] {
    while (!stop) YieldToScheduler();
  };
  const nexa::sLONG n = NewProcess(nexa::VString("idle"), RunBody, 1, 1024 * 1024, 0, &idle);
  ASSERT_GT(n, 0);
  SchedulerRound(false, true);
  const processinfo* record = VQzScheduler::Get()->GetRecord(n);
  ASSERT_NE(record, nullptr);
  const auto call = [](int16_t selector, nexa::sLONG process, nexa::sLONG ticks) {
    QzHostCallBlock block{};
    block.long1 = process;
    block.long2 = ticks;
    return EngineCallbackEntry(selector, &block);
  };
  EXPECT_EQ(call(-87, n, 0), 0);
  EXPECT_TRUE(record->pauseRequested);
  EXPECT_EQ(call(-89, n, 30), 0);
  EXPECT_EQ(record->delayTicks, 30u);
  EXPECT_EQ(call(-88, n, 0), 0);
  EXPECT_FALSE(record->pauseRequested);
  EXPECT_EQ(record->delayTicks, 0u) << "resumed with its delay cleared";
  EXPECT_EQ(call(-89, 999, 30), -2);
  stop = true;
  for (int i = 0; i < 1000 && ProcessExists(n); ++i) SchedulerRound(false, true);
}

namespace {

// An event-driven task: counts its idle passes and tells when its loop ended.
class WaitingTask : public oldbox::VTask {
 public:
  explicit WaitingTask(const oldbox::VString& name) : VTask(nullptr, name, 0, false) {}
  void DoInit() override { process = CurrentProcessNumber(); }
  void DoIdle() override { ++idles; }
  void DoDeInit() override { finished = true; }
  nexa::sLONG process = 0;
  int idles = 0;
  bool finished = false;
};

}  // namespace

// A legacy task's event loop waits for its process's events through the host: it idles between
// them and ends on the quit event posted to its process.
TEST_F(ToolboxHostServices, ALegacyTasksEventLoopWaitsForItsProcesssEvents) {
  StToolboxOnHostEntries toolbox;
  ASSERT_TRUE(toolbox.IsReady());
  const std::u16string name = u"Listener";
  oldbox::VText text;
  text.FromUniBlock(reinterpret_cast<const oldbox::UniChar*>(name.data()), 0, oldbox::sLONG(name.size()));
  WaitingTask task(text);
  std::function<void()> creator = [&] { task.Start(); };
  ASSERT_GT(NewProcess(nexa::VString("creator"), RunBody, 1, 1024 * 1024, 0, &creator), 0);
  for (int i = 0; i < 100000 && task.idles < 2; ++i) SchedulerRound(false, true);
  ASSERT_GT(task.process, 0);
  EXPECT_GE(task.idles, 2) << "the waits that ended without an event are idle passes";
  EXPECT_FALSE(task.finished);
  QzEventRecord quit{};
  quit.what = 33;
  PostEventRecordToProcess(quit, task.process);
  for (int i = 0; i < 100000 && !task.finished; ++i) SchedulerRound(false, true);
  EXPECT_TRUE(task.finished);
  RunUntilEnded();
  // A plug-in names no memory for the host to write an event into.
  uint8_t record[16] = {};
  QzHostCallBlock block{};
  block.handle = record;
  PluginHostCallback(-361, &block);
  EXPECT_EQ(block.error, -1);
}

// What a legacy view in a form's area asks of the program: shortcuts it does not take pass on to
// the form, the area named by its reference is drawn again and says whether
// it takes drags, and the screen has no menu bar of ours over it.
namespace {

// A tool bar in a window, as one shown in design would be.
class ShownToolbar : public VQzToolbar {
 public:
  nexa::sLONG GetHeight() const override { return 58; }
  bool IsVisible() const override { return true; }
};

}  // namespace

// Tool bar height, and the plug-ins' and the toolbox's tool bar state, are the design tool bar's;
// a request to show, hide or toggle it leaves it.
TEST_F(ToolboxHostServices, TheToolBarStateIsTheDesignToolBars) {
  InstallDesignToolbar(std::make_unique<ShownToolbar>());
  ASSERT_EQ(db->Run("vHeight:=Tool bar height"), 0) << db->ParseErrors();
  QzHostCallBlock plugin{}, toolbox{}, toggle{};
  PluginHostCallback(178, &plugin);
  PluginHostCallback(-178, &toolbox);
  toggle.long1 = 2;
  PluginHostCallback(-179, &toggle);
  InstallDesignToolbar(nullptr);
  EXPECT_EQ(db->Number("vHeight"), 58);
  EXPECT_EQ((std::array<int32_t, 3>{plugin.error, plugin.long1, plugin.long2}), (std::array<int32_t, 3>{0, 1, 58}));
  EXPECT_EQ((std::array<int32_t, 3>{toolbox.error, toolbox.long1, toolbox.long2}), (std::array<int32_t, 3>{0, 1, 58}));
  EXPECT_EQ((std::array<int32_t, 2>{toggle.error, toggle.long1}), (std::array<int32_t, 2>{0, 2}));
  ASSERT_EQ(db->Run("vHeight:=Tool bar height"), 0);
  EXPECT_EQ(db->Number("vHeight"), 0) << "the plain tool bar has no window";
}

TEST(ToolboxAreaRequests, TheProgramAnswersTheViewsOfFormAreas) {
  const oldbox::EngineEntryPointProc entryBefore = oldbox::VEngine::GetEntryPoint();
  const PluginAreaObjectActions actionsBefore = GetPluginAreaObjectActions();
  oldbox::VEngine::SetEntryPoint(EngineEntryPoint);
  std::vector<int32_t> redrawn;
  PluginAreaObjectActions actions;
  actions.redraw = [&redrawn](int32_t reference, bool) {
    redrawn.push_back(reference);
    return true;
  };
  actions.acceptsDrag = [](int32_t reference) { return reference == 7; };
  SetPluginAreaObjectActions(actions);

  EXPECT_TRUE(oldbox::VAreaHostBridge::PassesShortcuts());
  oldbox::sLONG flag = -1, value = -1;
  oldbox::VAreaHostBridge::GetScreenInfo(flag, value);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(value, 0);
  oldbox::VAreaHostBridge::RedrawArea(7, 1, nullptr);
  const oldbox::VRect part(2, 3, 10, 5);
  oldbox::VAreaHostBridge::RedrawArea(9, 0, &part);
  oldbox::VAreaHostBridge::PassAreaReference(7);
  EXPECT_EQ(redrawn, (std::vector<int32_t>{7, 9, 7}));
  int context = 0;
  EXPECT_TRUE(oldbox::VAreaHostBridge::AcceptsDrag(7, &context));
  EXPECT_FALSE(oldbox::VAreaHostBridge::AcceptsDrag(8, &context));
  // No design tool bar is shown (178: not visible, no height); 179 takes a toggle and leaves it.
  QzHostCallBlock bar{};
  bar.long1 = bar.long2 = 7;
  PluginHostCallback(-178, &bar);
  EXPECT_EQ((std::array<int32_t, 3>{bar.error, bar.long1, bar.long2}), (std::array<int32_t, 3>{0, 0, 0}));
  QzHostCallBlock toggle{};
  toggle.long1 = 2;
  PluginHostCallback(-179, &toggle);
  EXPECT_EQ((std::array<int32_t, 2>{toggle.error, toggle.long1}), (std::array<int32_t, 2>{0, 2}));

  SetPluginAreaObjectActions(actionsBefore);
  oldbox::VEngine::SetEntryPoint(entryBefore);
}
