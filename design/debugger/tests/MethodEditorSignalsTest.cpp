// The code area's signals reach the method editor window in the window's task, answers come back
// to the raiser, and the explorer removing the edited method closes the editor without storing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/base/LanguageProcessTable.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VQzDatabase.h"
#include "design/CParser.h"
#include "design/MethodText.h"
#include "design/VCodeDescriptor.h"
#include "design/explorer/GroupMgr.h"
#include "design/debugger/VDebugStop.h"
#include "design/debugger/VDebugger.h"
#include "design/methodeditor/AutoCompleteSymbolTable.h"
#include "platform/components/CodeEditorDocument.h"
#include "design/methodeditor/MethodEditorClipboards.h"
#include "design/methodeditor/MethodEditorCommands.h"
#include "design/methodeditor/MethodEditorCompletion.h"
#include "design/methodeditor/MethodEditorWindow.h"
#include "design/methodeditor/VLegacyLanguageSyntax.h"
#include "design/methodeditor/VOMSignalHolder.h"
#include "design/methodeditor/VSQLSyntaxServices.h"
#include "ui/dialogs/tests/DialogSessionTest.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowActivation.h"
#include "platform/winsys/WindowServerKeys.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"
#include "ui/dialogs/ExecuteMethodDialog.h"

using namespace nexa;

namespace {

// Writes down each call with the task it ran on.
struct RecordingTarget final : IMethodEditorSignalTarget {
  std::vector<std::string> calls;
  std::vector<VTask*> tasks;
  bool tipsShown = false;
  void Note(std::string call) {
    calls.push_back(std::move(call));
    tasks.push_back(VTask::GetCurrent());
  }
  void UpdateCommandStates() override { Note("states"); }
  void UpdateStatusVariables() override { Note("status"); }
  void ShowEditorContextMenu(sLONG x, sLONG y) override { Note("menu " + std::to_string(x) + "," + std::to_string(y)); }
  void ShowTips(const std::vector<CompletionTip>& tips, sLONG, sLONG) override {
    Note("tips " + std::to_string(tips.size()));
    tipsShown = !tips.empty();
  }
  void CloseTips() override { Note("close tips"), tipsShown = false; }
  void FollowTips() override { Note("follow tips"); }
  bool GetSelectedTip(CompletionTip& out) override {
    if (!tipsShown) return false;
    out.text = VString("ALERT");
    return true;
  }
  bool HasTips() override { return tipsShown; }
  bool HandleEditorCommand(uLONG code, sLONG value, sLONG) override {
    Note("command " + std::to_string(value));
    return code == MethodEditorCode("mBMT");
  }
  void RunMacroAtCaret(sLONG index) override { Note("macro " + std::to_string(index)); }
  void AddCopiedText(const VString& text) override { Note("copied " + text.ToUTF8()); }
  void UseUserClipboard(sLONG index, bool store) override {
    Note("user " + std::to_string(index) + (store ? " store" : " paste"));
  }
  void CloseRemovedCode() override { Note("removed"); }
};

size_t CountConnections(const CodeEditorSignals& s) {
  return s.stateChanged.CountConnections() + s.caretChanged.CountConnections() +
         s.contextMenuRequested.CountConnections() + s.tipsRequested.CountConnections() +
         s.tipsClosed.CountConnections() + s.tipsUpdateRequested.CountConnections() +
         s.currentTipRequested.CountConnections() + s.plainNotification.CountConnections() +
         s.commandRequested.CountConnections() + s.keyTyped.CountConnections() + s.macroRequested.CountConnections() +
         s.textCopied.CountConnections() + s.userClipboardRequested.CountConnections() +
         s.tipsWindowQuery.CountConnections();
}

}  // namespace

TEST(MethodEditorSignals, EachSignalOfTheAreaIsItsCallOnTheWindowUntilTheHolderGoes) {
  CodeEditorSignals area;
  RecordingTarget window;
  {
    VOMSignalHolder holder(window, area, nullptr);
    EXPECT_EQ(CountConnections(area), 14u);
    area.stateChanged.Trigger();
    area.caretChanged.Trigger();
    area.plainNotification.Trigger();
    area.keyTyped.Trigger(uLONG('a'));
    area.contextMenuRequested.Trigger(12, 30, false);
    area.textCopied.Trigger(VString("$a:=1"));
    CompletionTip tip;
    EXPECT_FALSE(area.RequestCurrentTip(tip));
    EXPECT_FALSE(area.QueryTipsWindow());
    area.tipsRequested.Trigger(std::vector<CompletionTip>(3), 4, 5);
    EXPECT_TRUE(area.QueryTipsWindow());
    ASSERT_TRUE(area.RequestCurrentTip(tip));
    EXPECT_EQ(tip.text.ToUTF8(), "ALERT");
    area.tipsUpdateRequested.Trigger();
    area.tipsClosed.Trigger();
    area.macroRequested.Trigger(2);
    area.userClipboardRequested.Trigger(3, true);
    area.userClipboardRequested.Trigger(3, false);
    // A code the window does not handle leaves the flag false.
    EXPECT_TRUE(area.RequestCommand(MethodEditorCode("mBMT"), 7, 0));
    EXPECT_FALSE(area.RequestCommand(MethodEditorCode("zzzz"), 8, 0));
  }
  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"states", "status", "menu 12,30", "copied $a:=1", "tips 3", "follow tips", "close tips",
                                      "macro 2", "user 3 store", "user 3 paste", "command 7", "command 8"}));
  EXPECT_EQ(CountConnections(area), 0u);
  area.stateChanged.Trigger();
  EXPECT_EQ(window.calls.size(), 12u);
}

// Raised in another task, a signal runs in the window's task; one that answers waits for it.
TEST(MethodEditorSignals, ARaiserInAnotherTaskReachesTheWindowsTaskAndGetsItsAnswer) {
  CodeEditorSignals area;
  RecordingTarget window;
  VOMSignalHolder holder(window, area, nullptr);
  VTask* windowTask = VTask::GetCurrent();
  std::atomic<bool> done = false;
  bool handled = false, unknown = true;
  std::thread raiser([&] {
    area.caretChanged.Trigger();  // posted: the raiser goes on
    handled = area.RequestCommand(MethodEditorCode("mBMT"), 1, 0);
    unknown = area.RequestCommand(MethodEditorCode("zzzz"), 2, 0);
    done = true;
  });
  for (int i = 0; i < 100000 && !done; ++i) {
    windowTask->ExecuteMessages();
    std::this_thread::yield();
  }
  raiser.join();
  windowTask->ExecuteMessages();
  EXPECT_TRUE(handled);
  EXPECT_FALSE(unknown);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"status", "command 1", "command 2"}));
  for (VTask* task : window.tasks) EXPECT_EQ(task, windowTask);
}

namespace {

class MethodEditorWindowSession : public DialogSessionTest {
 protected:
  void SetUp() override {
    // SQL text is coloured and completed as the program does it, through its component.
    RegisterSQLSyntaxComponent();
    OpenDialogSession(R"(<base name="Removal" uuid="5A1E0C0DE0000000000000000000D1AC">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table></base>)",
                {{"methods/Greet.txt", "$a:=1"}, {"methods/Other.txt", "$b:=2"}});
  }
  void TearDown() override {
    Database()->SetGroupManager(nullptr);
    CloseDialogSession();
    RegisterSQLSyntaxComponent(false);
  }
  VQzDatabase* Database() const { return reinterpret_cast<VQzDatabase*>(db->Database()); }
  // The explorer's groups of the database, as the program builds them when it opens a database.
  GroupMgr* Groups() {
    if (!GetGroupMgr(Database())) {
      auto groups = VRefPtr<GroupMgr>::Adopt(NewGroupMgr(Database(), false));
      Database()->SetGroupManager(groups.Get());
    }
    return GetGroupMgr(Database());
  }
  std::string StoredText(sLONG method) const {
    VString text;
    VRefPtr<VQzTokens> tokens = Database()->LoadMethodTokens(method, nullptr);
    if (tokens) GetTokensText(*tokens, 0, text);
    return text.ToUTF8();
  }
  void Type(const char* text) {
    server.InjectKey(kKeyEnd, 0);
    server.InjectText(text);
    while (VApplication::ProcessWindowEvents(0)) {
    }
  }
};

}  // namespace

TEST_F(MethodEditorWindowSession, TrashingTheEditedMethodClosesItsEditorWithoutStoringTheTypedText) {
  // The explorer's groups tell the editors what they trashed, as the program makes them.
  GroupMgr* groups = Groups();
  bool closed = false;
  MethodEditorWindow::Outcome outcome = MethodEditorWindow::Outcome::Saved;
  std::string kept;
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(
      Database(), VString("Greet"),
      [&](MethodEditorWindow::Outcome how, const std::string& where) { closed = true, outcome = how, kept = where; },
      &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  Type("+1");
  ASSERT_TRUE(editor->IsModified());
  // Another method going leaves the editor open; the same number of another database is another method.
  const sLONG other = Database()->FindProjectMethod(VString("Other"));
  ASSERT_TRUE(groups->MoveObjectToGroup(groups->FindMethodObject(other), groups->GetTrash(), false));
  EXPECT_FALSE(closed);
  const sLONG greet = Database()->FindProjectMethod(VString("Greet"));
  using Removed = VOMSignalHolder::RemovedCode;
  const auto here = VRefPtr<VCodeDescriptor>::Adopt(new VCodeDescriptor(kCodeProjectMethod, greet, Database()));
  const auto trigger = VRefPtr<VCodeDescriptor>::Adopt(new VCodeDescriptor(kCodeTriggerMethod, 1, Database()));
  const struct {
    const VCodeDescriptor* code;
    Removed removed;
    bool closes;
  } cases[] = {
      {here.Get(), {Removed::Kind::Method, Database(), greet, 0}, true},
      {here.Get(), {Removed::Kind::Method, nullptr, greet, 0}, false},  // the same number elsewhere
      {here.Get(), {Removed::Kind::Method, Database(), other, 0}, false},
      {here.Get(), {Removed::Kind::Table, Database(), 0, greet}, false},  // a table numbered as the method
      {trigger.Get(), {Removed::Kind::Table, Database(), 0, 1}, true},
      {trigger.Get(), {Removed::Kind::Table, Database(), 0, 2}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(VOMSignalHolder::IsRemoved(c.code, c.removed), c.closes);

  ASSERT_TRUE(groups->MoveObjectToGroup(groups->FindMethodObject(greet), groups->GetTrash(), false));
  ASSERT_TRUE(closed);
  EXPECT_EQ(outcome, MethodEditorWindow::Outcome::NotStored);
  EXPECT_EQ(StoredText(greet), "$a:=1");
  ASSERT_FALSE(kept.empty());
  std::ifstream file(kept);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("$a:=1+1"), std::string::npos) << text;
  std::filesystem::remove(kept);
}

// The keys of the code area reach the window as its commands: Ctrl+K comments the line, a copy
// goes first in the clipboard history.
TEST_F(MethodEditorWindowSession, TheAreasKeysComeToTheWindowThroughItsSignals) {
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Other"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  EXPECT_FALSE(editor->GetAreaSignals().RequestCommand(MethodEditorCode("zzzz"), 0, 0));
  EXPECT_TRUE(editor->GetAreaSignals().RequestCommand(MethodEditorCode("mBMT"), 0, 0));
  EXPECT_TRUE(editor->GetDocument().GetLine(0).bookmark);
  editor->GetAreaSignals().textCopied.Trigger(VString("$b"));
  ASSERT_NE(MethodEditorClipboards::Get().GetHistory(0), nullptr);
  EXPECT_EQ(MethodEditorClipboards::Get().GetHistory(0)->ToUTF8(), "$b");
  server.InjectKey(kKeyA + ('K' - 'A'), kWSModControl);
  while (VApplication::ProcessWindowEvents(0)) {
  }
  VString text;
  editor->GetDocument().GetText(text);
  EXPECT_EQ(text.ToUTF8().rfind("  //", 0), 0u) << text.ToUTF8();
  editor->CloseAndStore();
}

// The type-ahead list is a pop-up of its own under the word, owned by the editor's window; the
// typing stays in the code, where Escape closes the list and leaves the text as typed.
TEST_F(MethodEditorWindowSession, TheTypeAheadIsAPopUpUnderTheWordThatLeavesTheTypingInTheCode) {
  auto typeAhead = [] {
    std::vector<VWindow> windows;
    VWindowMgr::Get()->GetWindows(windows);
    for (const VWindow& w : windows)
      if (w.GetKind() == EWindowKind::Popup && w.GetTitle().ToUTF8() == "TypeAhead") return w;
    return VWindow();
  };
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Other"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  Type("\r$bbcd:=$b");
  const VWindow shown = typeAhead();
  ASSERT_FALSE(shown.IsNull());
  EXPECT_TRUE(shown.IsVisible());
  // One tip ("$bbcd"; the word itself is none): one row, under the caret's line.
  EXPECT_GT(shown.GetBounds().GetY(), editor->GetWindow().GetBounds().GetY());
  EXPECT_LT(shown.GetBounds().GetHeight(), 2 * 20 + 7);
  Type("b");
  ASSERT_FALSE(typeAhead().IsNull()) << "the list follows the word";
  server.InjectKey(kKeyEscape, 0);
  while (VApplication::ProcessWindowEvents(0)) {
  }
  EXPECT_TRUE(typeAhead().IsNull());
  VString text;
  editor->GetDocument().GetText(text);
  EXPECT_EQ(text.ToUTF8(), "$b:=2\r$bbcd:=$bb");
  // Shown again, it goes when another window takes the activation.
  Type("\r$bb");
  ASSERT_FALSE(typeAhead().IsNull());
  NotifyWindowActivation(editor->GetWindow().GetNativeWindow(), false);
  while (VApplication::ProcessWindowEvents(0)) {
  }
  EXPECT_TRUE(typeAhead().IsNull());
  editor->CloseAndStore();
  EXPECT_TRUE(typeAhead().IsNull());
}

// The window's menu bar follows the editor: what changes the text goes with the design lock,
// saving with a change, exporting with a text.
TEST_F(MethodEditorWindowSession, TheMenuBarsItemsFollowTheEditorsState) {
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Other"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  const struct {
    sLONG menu, item;
  } editing[] = {{300, 6}, {300, 7}, {300, 13}, {300, 14}, {300, 27}, {151, 8}, {190, 1}, {190, 4}};
  for (const auto& c : editing) EXPECT_TRUE(editor->IsMenuItemEnabled(c.menu, c.item)) << c.menu << "/" << c.item;
  EXPECT_FALSE(editor->IsMenuItemEnabled(1400, 8)) << "nothing to save";
  EXPECT_TRUE(editor->IsMenuItemEnabled(300, 28));
  EXPECT_FALSE(editor->IsMenuItemEnabled(151, 4)) << "nothing selected";
  Type("+1");
  EXPECT_TRUE(editor->IsMenuItemEnabled(1400, 8));
  editor->GetDocument().SetReadOnly(true);
  for (const auto& c : editing) EXPECT_FALSE(editor->IsMenuItemEnabled(c.menu, c.item)) << c.menu << "/" << c.item;
  EXPECT_TRUE(editor->IsMenuItemEnabled(300, 28));
  editor->GetDocument().SetReadOnly(false);
  editor->CloseAndStore();
}

namespace {
// The run requests the editor made, each "CODE method".
std::vector<std::string> gRunRequests;
}  // namespace

// The toolbar's run choices store the method, then ask the application (process 1) to run it
// with the choice's options; nothing runs for no choice, nor when the text could not be stored.
TEST_F(MethodEditorWindowSession, RunStoresTheMethodThenAsksTheApplicationToRunIt) {
  gRunRequests.clear();
  SetMethodRunRequester([](uLONG c, sLONG method) {
    gRunRequests.push_back(std::string{char(c >> 24), char(c >> 16), char(c >> 8), char(c)} + " " + std::to_string(method));
  });
  auto posted = [] { return std::exchange(gRunRequests, {}); };
  posted();
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  const std::string id = std::to_string(Database()->FindProjectMethod(VString("Greet")));
  Type("+1");
  EXPECT_FALSE(editor->Run(0));
  EXPECT_TRUE(editor->IsModified());
  EXPECT_TRUE(posted().empty());
  EXPECT_TRUE(editor->Run(1));
  EXPECT_FALSE(editor->IsModified());
  EXPECT_EQ(StoredText(Database()->FindProjectMethod(VString("Greet"))), "$a:=1+1");
  const struct {
    sLONG choice;
    const char* code;
  } choices[] = {{2, "EXEM"}, {3, "EXEN"}, {4, "EXDN"}};
  for (const auto& c : choices) EXPECT_TRUE(editor->Run(c.choice)) << c.code;
  EXPECT_EQ(posted(), (std::vector<std::string>{"EXND " + id, "EXEM " + id, "EXEN " + id, "EXDN " + id}));
  editor->CloseAndStore();
  // A text that could not be stored does not run the method's older code.
  MethodEditorWindow* other = MethodEditorWindow::Open(Database(), VString("Other"), nullptr, &error);
  ASSERT_NE(other, nullptr) << error.ToUTF8();
  Type("+1");
  ASSERT_TRUE(Database()->LockAndDeleteMethod(Database()->FindProjectMethod(VString("Other"))));
  EXPECT_FALSE(other->Run(1));
  EXPECT_TRUE(posted().empty());
  other->CloseAndStore();
  SetMethodRunRequester(nullptr);
}

namespace {
// Counts the stops and runs on from each.
class CountingDebugWindow : public IDebugWindow {
 public:
  void RunModalLoop(VDebugStop& stop) override {
    ++stops;
    stop.Run(false);
  }
  int stops = 0;
};

// A session whose database has the debugger, as the program's do.
class DebuggedEditorSession : public MethodEditorWindowSession {
 protected:
  void SetUp() override {
    InstallDebugger();
    MethodEditorWindowSession::SetUp();
  }
};
}  // namespace

// Executed in the debugger in the current process, a method stops before its first line; executed
// plainly, it does not.
TEST_F(DebuggedEditorSession, AMethodExecutedInTheDebuggerStopsAtItsFirstLine) {
  CountingDebugWindow window;
  SetDebugWindow(&window);
  const sLONG greet = Database()->FindProjectMethod(VString("Greet"));
  ASSERT_TRUE(ExecuteMethodAsChosen(Database(), greet, false, false, 0, false, VString()));
  EXPECT_EQ(window.stops, 0);
  ASSERT_TRUE(ExecuteMethodAsChosen(Database(), greet, true, false, 0, false, VString()));
  EXPECT_EQ(window.stops, 1);
  // In a new process, in the debugger (the Execute Method dialog's Debug with its new process
  // ticked, the method editor's run choice 4): that process stops before the first line too.
  // The processes give their language back as they end, as the program's do.
  InstallScheduler();
  SetLanguageProcessEndHook(ReleaseProcessLanguage);
  const sLONG before = LanguageProcessTable::Get().GetCount();
  ASSERT_TRUE(ExecuteMethodAsChosen(Database(), greet, true, true, 0, false, VString()));
  for (int round = 0; round < 200 && LanguageProcessTable::Get().GetCount() > before; ++round) SchedulerRound(true, true);
  EXPECT_EQ(LanguageProcessTable::Get().GetCount(), before);
  EXPECT_EQ(window.stops, 2);
  // Plainly, it does not.
  ASSERT_TRUE(ExecuteMethodAsChosen(Database(), greet, false, true, 0, false, VString()));
  for (int round = 0; round < 200 && LanguageProcessTable::Get().GetCount() > before; ++round) SchedulerRound(true, true);
  EXPECT_EQ(window.stops, 2);
  SetLanguageProcessEndHook(nullptr);
  UninstallScheduler();
  SetDebugWindow(nullptr);
}

// The project's methods reach the open editor through two routines: one inserts at the caret (a
// table and field reference in SQL form inside an SQL block, "Macro:" n runs the n-th macro), the
// other marks a text; both go with the window.
TEST_F(MethodEditorWindowSession, TheProjectsMethodsInsertIntoTheOpenEditorAndMarkText) {
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Other"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  CodeEditorDocument& document = editor->GetDocument();
  document.SelectRange(5, 5, 0, 0, false);
  ASSERT_EQ(db->Run(R"(C_INSERT_STRING("+3"))"), 0);
  VString text;
  document.GetText(text);
  EXPECT_EQ(text.ToUTF8(), "$b:=2+3");
  // Inside an SQL block a reference takes the SQL form.
  db->SetText("vInsert", "\rBegin SQL\rSELECT ");
  ASSERT_EQ(db->Run("C_INSERT_STRING(vInsert)"), 0);
  document.GetText(text);
  const sLONG sqlLine = 2;
  ASSERT_EQ(document.GetLineKind(sqlLine), 39) << text.ToUTF8();
  ASSERT_EQ(db->Run(R"(C_INSERT_STRING("[My T]My F"))"), 0);
  EXPECT_EQ(document.GetLine(sqlLine).text.ToUTF8(), "SELECT [My T].[My F]");
  ASSERT_EQ(db->Run(R"(CE_C_UPDATE_SEARCH_STRING2("My"))"), 0);
  // Read-only, nothing is inserted.
  document.SetReadOnly(true);
  ASSERT_EQ(db->Run(R"(C_INSERT_STRING("lost"))"), 0);
  EXPECT_EQ(document.GetLine(sqlLine).text.ToUTF8(), "SELECT [My T].[My F]");
  document.SetReadOnly(false);
  editor->CloseAndStore();
  EXPECT_FALSE(Database()->FindNativeMethod(VString("C_INSERT_STRING")));
  EXPECT_NE(db->Run(R"(C_INSERT_STRING("+4"))"), 0) << "no editor offers it any more";
}

// The names a typed word may become, source by source: a lone table typed without its bracket
// inserts the rest of its bracketed name; after "[Table]" its fields; without "all" a source
// stops past two names and the later sources are not asked; SQL text offers only End SQL.
TEST_F(MethodEditorWindowSession, TheWordTipsComeSourceBySource) {
  auto texts = [](const std::vector<CompletionTip>& tips) {
    std::vector<std::string> out;
    for (const CompletionTip& tip : tips) out.push_back(tip.text.ToUTF8() + "|" + tip.GetInsertText().ToUTF8());
    return out;
  };
  EXPECT_EQ(texts(GatherWordTips(VString("Ite"), Database(), nullptr, false, true)),
            (std::vector<std::string>{"[Item]|Item]"}));
  EXPECT_EQ(texts(GatherWordTips(VString("[It"), Database(), nullptr, false, true)),
            (std::vector<std::string>{"[Item]|[Item]"}));
  const std::vector<CompletionTip> fields = GatherWordTips(VString("[Item]na"), Database(), nullptr, false, true);
  ASSERT_EQ(texts(fields), (std::vector<std::string>{"[Item]name|[Item]name"}));
  EXPECT_EQ(fields[0].style, 1);
  // Many commands begin with "Se": without all at most three, and no later source.
  const std::vector<CompletionTip> every = GatherWordTips(VString("Se"), Database(), nullptr, false, true);
  const std::vector<CompletionTip> few = GatherWordTips(VString("Se"), Database(), nullptr, false, false);
  EXPECT_GT(every.size(), 3u);
  EXPECT_EQ(few.size(), 3u);
  for (const CompletionTip& tip : few) EXPECT_EQ(tip.style, 5) << tip.text.ToUTF8();
  const std::vector<CompletionTip> methods = GatherWordTips(VString("Oth"), Database(), nullptr, false, false);
  ASSERT_FALSE(methods.empty());
  EXPECT_TRUE(std::any_of(methods.begin(), methods.end(), [](const CompletionTip& t) { return t.style == 4; }));
  const std::vector<CompletionTip> sql = GatherWordTips(VString("End"), Database(), nullptr, true, true);
  ASSERT_EQ(sql.size(), 1u);
  EXPECT_EQ(sql[0].style, 5);
  EXPECT_TRUE(GatherWordTips(VString("  "), Database(), nullptr, false, true).empty());
}

// SQL text is completed from the names of the database and of the method: the tables, each
// followed by its columns, then the variables of the lines outside the SQL text, one per use.
TEST_F(MethodEditorWindowSession, SQLTextIsCompletedFromTheDatabasesAndTheMethodsNames) {
  CodeEditorDocument document(new VLegacyLanguageSyntaxParams(nullptr, nullptr, 0, 0, CParser::GetHostDatabase()));
  document.SetText(VString("$a:=1\r$a:=$a+1\rvCount:=2\r<>gShared:=3\rBegin SQL\rSELECT vNever\rEnd SQL"));
  VLegacyLanguageSyntax::Get().AttachDocument(document);
  VLegacyLanguageSyntax::Get().ColorizeAll(document);
  ASSERT_EQ(document.GetLineKind(5), VLegacyLanguageSyntax::kSQLLineKind);
  using Table = IAutoCompleteSymbolTable;
  auto symbols = VRefPtr<Table>::Adopt(NewAutoCompleteSymbolTable(document, Database()));
  ASSERT_TRUE(symbols);
  std::vector<std::string> listed;
  for (sLONG i = 0; i < symbols->GetCount(); ++i)
    listed.push_back(std::to_string(symbols->GetAt(i)->GetKind()) + " " + symbols->GetAt(i)->GetNameRef().ToUTF8());
  EXPECT_EQ(listed, (std::vector<std::string>{"0 Item", "2 name", "6 a", "6 a", "6 a", "7 vCount", "8 <>gShared"}));
  const Table::IAutoCompleteSymbol* item = symbols->GetAt(0);
  ASSERT_NE(item->FindChild(VString("name")), nullptr);
  EXPECT_EQ(item->FindChild(VString("name"))->GetKind(), Table::kColumn);
  EXPECT_EQ(symbols->GetAt(1)->FindChild(VString("name")), nullptr);
  EXPECT_EQ(NewAutoCompleteSymbolTable(document, nullptr), nullptr);

  const struct {
    const char* before;
    std::vector<std::string> tips;
    sLONG start;
  } cases[] = {
      {"SELECT na", {"name"}, 7},
      {"SELECT It", {"Item"}, 7},
      {"SELECT Item.n", {"name"}, 12},
      {"SELECT x.n", {}, 9},
      {"SELECT * FROM Item WHERE name=:$", {"$a"}, 31},
      {"SELECT <<<>g", {"<>gShared"}, 9},
      {"SELECT vC", {"vCount"}, 7},
      {"SELECT * FROM Item En", {"End SQL"}, 19},
  };
  for (const auto& c : cases) {
    sLONG start = -1;
    std::vector<std::string> tips;
    for (const CompletionTip& tip : GetSQLCompletionTips(document, VString(c.before), Database(), start))
      tips.push_back(tip.text.ToUTF8());
    EXPECT_EQ(tips, c.tips) << c.before;
    EXPECT_EQ(start, c.start) << c.before;
  }
  VSQLSyntaxServices::Get().SetCompletionSymbols(nullptr);
}

// A signal posted from another task before the window closed runs after the window is gone: it
// must find nothing to call, not the freed window.
TEST(MethodEditorSignals, APostedSignalThatArrivesAfterTheWindowClosedCallsNothing) {
  CodeEditorSignals area;
  VTask* windowTask = VTask::GetCurrent();
  windowTask->ExecuteMessages();
  std::optional<RecordingTarget> window(std::in_place);
  std::optional<VOMSignalHolder> holder(std::in_place, *window, area, nullptr);
  std::thread raiser([&] {
    area.caretChanged.Trigger();
    area.textCopied.Trigger(VString("late"));
  });
  raiser.join();
  holder.reset();
  window.reset();
  windowTask->ExecuteMessages();
  EXPECT_EQ(CountConnections(area), 0u);
}

// A raiser that gave up on its tip keeps what it had; the answer that comes later lands in the
// shared cell only.
TEST(MethodEditorSignals, ATipAnsweredAfterTheRaiserGaveUpLeavesItsCopyAlone) {
  auto cell = std::make_shared<CodeEditorSignals::TipCell>();
  CompletionTip out;
  out.text = VString("kept");
  EXPECT_FALSE(cell->Take(out));
  CompletionTip late;
  late.text = VString("ALERT");
  cell->Fill(late);
  EXPECT_EQ(out.text.ToUTF8(), "kept");
  ASSERT_TRUE(cell->Take(out));
  EXPECT_EQ(out.text.ToUTF8(), "ALERT");
}
