// The debugger's engine headless: break points and catches in the break manager, their stored
// lists, and stops of running methods answered by a scripted window.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "commands/VQzCommandDispatcher.h"
#include "commands/tests/CommandTestSupport.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "design/debugger/ABreakManager.h"
#include "design/debugger/AStack.h"
#include "design/MethodText.h"
#include "design/VObjectResizeKnob.h"
#include "design/debugger/DebugTips.h"
#include "design/debugger/VDebugStop.h"
#include "design/debugger/VDebugWindowDelegate.h"
#include "design/debugger/VDebugger.h"
#include "design/debugger/VBreakListViewDelegate.h"
#include "design/debugger/VBreakPointDialog.h"
#include "design/debugger/VRuntimeExplorerDelegate.h"
#include "design/debugger/VStackViewDelegate.h"
#include "design/debugger/TROscilloscope.h"
#include "design/debugger/TRPlugIn.h"
#include "design/debugger/TRProcessStates.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "lists/VTree.h"
#include "design/debugger/watch/ATreeView_Mac.h"
#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/AWatchInformation.h"
#include "design/debugger/watch/AWatchVariable.h"
#include "design/debugger/watch/WatchTexts.h"
#include "platform/components/CodeEditorDocument.h"
#include "design/methodeditor/MethodBreakList.h"
#include "app/base/LanguageProcessTable.h"
#include "app/base/VQzLocalizationManager.h"
#include "app/process/QzLanguageProcess.h"
#include "app/base/VQzWindowManager.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"
#include "platform/fundus/VSystem.h"
#include "language/interpreter/DebugHooks.h"
#include "language/interpreter/OperatorTable.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "resources/CPseudoResManager.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/tests/LanguageTestSupport.h"
#include "language/interpreter/tests/MethodFixture.h"
#include "language/values/ValueConversions.h"

using language_test::PName;
using nexa::sLONG;
using nexa::VString;

namespace {

// Methods whose code is loaded once and kept, as the database keeps it: the debugger registers
// each loaded copy.
class DebuggedDatabase : public language_test::TestDatabase {
 public:
  void Define(const char* name, sLONG identifier, const std::vector<L>& lines) {
    auto* method = new language_test::TestMethodInfo(this, identifier, name);
    RegisterMethod(VString(name), method);
    method->Release();
    fCode[identifier] = nexa::VRefPtr<VQzTokens>::Adopt(MakeMethod(lines));
    fRegistered.erase(identifier);
  }
  void Forget(sLONG identifier) { fCode.erase(identifier); }
  bool HasCodeResource(sLONG identifier) override { return fCode.count(identifier) != 0; }
  VQzTokens* LoadCodeTokens(sLONG identifier, nexa::sWORD* outError) override {
    auto it = fCode.find(identifier);
    *outError = it == fCode.end() ? -5 : 0;
    if (it == fCode.end()) return nullptr;
    if (!fRegistered.count(identifier)) {
      fRegistered.insert(identifier);
      GetLanguageRoot()->GetDebugger()->RegisterCode(this, identifier, it->second.Get());
    }
    it->second->Retain();
    return it->second.Get();
  }
  VQzTokens* Code(sLONG identifier) { return fCode[identifier].Get(); }

 private:
  std::map<sLONG, nexa::VRefPtr<VQzTokens>> fCode;
  std::set<sLONG> fRegistered;
};

struct Stop {
  std::string method;
  sLONG line;
  std::string reason;
  sLONG levels;
  sLONG process = 0;
};

// Answers each stop with the next action; records the stops.
class ScriptedWindow : public IDebugWindow {
 public:
  void RunModalLoop(VDebugStop& stop) override {
    VString name, reason;
    stop.GetMethodName(name);
    stop.GetReason(reason);
    stops.push_back(Stop{name.ToUTF8(), stop.GetLine(), reason.ToUTF8(), stop.CountLevels(), CurrentProcessNumber()});
    while (!stop.IsEnded()) {
      if (actions.empty()) {
        stop.Run(false);
        break;
      }
      auto action = actions.front();
      actions.erase(actions.begin());
      action(stop);
    }
  }
  std::vector<std::function<void(VDebugStop&)>> actions;
  std::vector<Stop> stops;
};

class Debugger : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDebugger();
    InstallCommandDispatcher();
    SetDebugWindow(&fWindow);
    fDatabase = new DebuggedDatabase;
    ASSERT_TRUE(fDatabase->Init_LanguageRuntime());
    fRecord = new taskuser(false, VString("test"), 0, 0);
    fRecord->SetProcessNumber(1);
    ASSERT_TRUE(fDatabase->InitProcessLanguage(fRecord));
    SetCurrentTaskUser(fRecord);
  }
  void TearDown() override {
    ReleaseProcessLanguage(fRecord);
    delete fRecord;
    SetCurrentTaskUser(nullptr);
    fDatabase->Release();
    SetDebugWindow(nullptr);
    EXPECT_EQ(gDebugAttention.load(), 0) << "the attention asked is given back";
  }
  ABreakManager& Manager() { return *fDatabase->GetLanguageRoot()->GetDebugger()->GetBreakManager(); }
  nexa::VRefPtr<VCodeDescriptor> Method(sLONG identifier) {
    return nexa::VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(fDatabase, identifier));
  }
  sLONG Break(sLONG identifier, sLONG line, bool permanent = true) {
    return Manager().AddBreakPoint(Method(identifier).Get(), line, permanent);
  }
  nexa::sWORD Run(const char* name) {
    ValueCell result;
    result.type = VT_UNDEFINED;
    nexa::sWORD code = VDBLanguageContext::CallProjectMethodByName(fRecord->GetLanguageContext(), VString(name), 0,
                                                                   &result, nullptr, nullptr, 0, 0);
    ClearValueCell(&result);
    return code;
  }
  double Number(const char* name) {
    ValueCell cell;
    if (!VDBLanguageContext::RouteGetVariableInfo(fRecord->GetLanguageContext(), 1, PName(name), 0, &cell, nullptr,
                                                   nullptr, nullptr))
      return -1;
    double value = -1;
    ValueCellToReal(&cell, &value, true);
    ClearValueCell(&cell);
    return value;
  }
  std::string Stops() const {
    std::string out;
    for (const Stop& stop : fWindow.stops) out += stop.method + ":" + std::to_string(stop.line) + " ";
    return out;
  }
  // Inner: three lines setting vA; Outer calls it between lines setting vB.
  void DefineInnerAndOuter() {
    fDatabase->Define("Inner", 1, {L().Var("vA").Assign().Long(1), L().Var("vA").Assign().Long(2),
                                   L().Var("vA").Assign().Long(3)});
    fDatabase->Define("Outer", 2, {L().Var("vB").Assign().Long(1), L().Method("Inner"),
                                   L().Var("vB").Assign().Long(2), L().Var("vB").Assign().Long(3)});
  }

  DebuggedDatabase* fDatabase = nullptr;
  taskuser* fRecord = nullptr;
  ScriptedWindow fWindow;
};

TEST_F(Debugger, BreakPointsAreWrittenIntoTheMarkersOfLoadedCode) {
  DefineInnerAndOuter();
  const sLONG first = Break(1, 2);
  ASSERT_GT(first, 0);
  EXPECT_EQ(Break(1, 2), 0) << "a second break point on the line";
  EXPECT_EQ(Break(77, 1), 0) << "a method that does not exist";
  EXPECT_EQ(Manager().GetBreakPoints().size(), 1u);
  // Registered when loaded: the markers come with it.
  EXPECT_EQ(Run("Outer"), 0);
  VQzTokens* inner = fDatabase->Code(1);
  EXPECT_EQ(inner->GetLineMarker(2), first);
  EXPECT_EQ(inner->GetLineMarker(1), 0);
  // The line after the last is the end marker.
  const sLONG end = Break(1, 4);
  EXPECT_EQ(inner->GetEndMarker(), end);
  std::vector<uint8_t> stored;
  ASSERT_TRUE(inner->Serialize(stored));
  nexa::VRefPtr<VQzTokens> back = nexa::VRefPtr<VQzTokens>::Adopt(NewTokensFromBlob(stored.data(), stored.size()));
  EXPECT_EQ(back->GetLineMarker(2), 0) << "markers are never stored with the code";
  // A method keeps its markers while it has break points.
  Manager().RemoveBreakPoint(end);
  EXPECT_EQ(inner->GetEndMarker(), 0);
  EXPECT_EQ(inner->GetLineMarker(2), first);
  Manager().RemoveAllBreakPoints();
  EXPECT_EQ(inner->GetLineMarker(2), 0);
}

// The method editor's marks move with the lines typed or removed above them; the debugger's
// list, and the markers of the loaded code, follow.
TEST_F(Debugger, BreakPointsFollowTheLinesOfTheEditedText) {
  std::vector<L> lines;
  for (int i = 1; i <= 8; ++i) lines.push_back(L().Var("vA").Assign().Long(i));
  fDatabase->Define("Eight", 5, lines);
  auto code = Method(5);
  MethodBreakList breaks;
  CodeEditorDocument document(new VLegacyLanguageSyntaxParams(nullptr, code.Get(), 0, 0, nullptr));
  document.SetText(VString("$a:=1\r$a:=2\r$a:=3\r$a:=4\r$a:=5\r$a:=6"));
  const sLONG first = breaks.AddBreakAtLine(code.Get(), 1), second = breaks.AddBreakAtLine(code.Get(), 2);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_EQ(breaks.AddBreakAtLine(code.Get(), 1), first) << "the break already on the line";
  document.SetBreakMark(1, first);
  document.SetBreakMark(2, second);
  std::map<sLONG, sLONG> shown = document.GetBreakMarks();
  ASSERT_EQ(Run("Eight"), 0);  // loaded, so registered
  VQzTokens* loaded = fDatabase->Code(5);
  ASSERT_EQ(loaded->GetLineMarker(2), first);

  // Two lines typed above both.
  document.SelectRange(0, 0, 0, 0, false);
  document.ReplaceSelection(VString("// one\r// two\r"), false);
  FollowBreakMarks(breaks, code.Get(), document, shown);
  EXPECT_EQ(breaks.MarksOf(code.Get()), (std::map<sLONG, sLONG>{{3, first}, {4, second}}));
  EXPECT_EQ(loaded->GetLineMarker(2), 0);
  EXPECT_EQ(loaded->GetLineMarker(3), 0);
  EXPECT_EQ(loaded->GetLineMarker(4), first);
  EXPECT_EQ(loaded->GetLineMarker(5), second);

  // The line of the first removed (joined to the one above): its break goes, the second moves up.
  document.SelectRange(document.GetLine(2).text.GetLength(), document.GetLine(3).text.GetLength(), 2, 3, false);
  document.ReplaceSelection(VString(), false);
  FollowBreakMarks(breaks, code.Get(), document, shown);
  EXPECT_EQ(breaks.MarksOf(code.Get()), (std::map<sLONG, sLONG>{{3, second}}));
  EXPECT_EQ(Manager().FindBreakPoint(first), nullptr);
  EXPECT_EQ(loaded->GetLineMarker(4), second);
  EXPECT_EQ(loaded->GetLineMarker(5), 0);
  EXPECT_EQ(shown, document.GetBreakMarks());

  // The shift the interface names moves the lines from the one given on.
  breaks.ShiftBreaks(code.Get(), 3, 2);
  EXPECT_EQ(breaks.MarksOf(code.Get()), (std::map<sLONG, sLONG>{{5, second}}));
  breaks.ShiftBreaks(code.Get(), 6, -1);
  EXPECT_EQ(breaks.MarksOf(code.Get()), (std::map<sLONG, sLONG>{{5, second}}));
  // A database without a debugger has no list: nothing happens.
  MethodBreakList none([](IQzLanguageDatabase*) { return nullptr; });
  EXPECT_EQ(none.AddBreakAtLine(code.Get(), 0), 0);
  EXPECT_FALSE(none.GetBreakState(code.Get(), second));
  EXPECT_TRUE(breaks.GetBreakState(code.Get(), second));
}

// Two breaks may trade lines, or one take the line the other leaves, in one move.
TEST_F(Debugger, MovedBreakPointsMayTakeTheLinesOthersLeave) {
  std::vector<L> lines;
  for (int i = 1; i <= 6; ++i) lines.push_back(L().Var("vA").Assign().Long(i));
  fDatabase->Define("Six", 6, lines);
  const sLONG a = Break(6, 2), b = Break(6, 3), c = Break(6, 5);
  Manager().MoveBreakPoints({{a, 3}, {b, 4}});
  EXPECT_EQ(Manager().FindBreakPoint(a)->GetLine(), 3);
  EXPECT_EQ(Manager().FindBreakPoint(b)->GetLine(), 4);
  Manager().MoveBreakPoints({{a, 4}, {b, 3}});
  EXPECT_EQ(Manager().FindBreakPoint(a)->GetLine(), 4);
  EXPECT_EQ(Manager().FindBreakPoint(b)->GetLine(), 3);
  // Onto a line another keeps, or below the first line: refused.
  const nexa::uLONG changes = Manager().GetBreakListChangeCount();
  Manager().MoveBreakPoints({{a, 5}, {c, 0}});
  EXPECT_EQ(Manager().FindBreakPoint(a)->GetLine(), 4);
  EXPECT_EQ(Manager().FindBreakPoint(c)->GetLine(), 5);
  EXPECT_EQ(Manager().GetBreakListChangeCount(), changes) << "nothing moved, nothing told";
}

// The stack pane at a stop in Pair(1;2) called by Caller: the levels from the top, each with its
// parameters "$0" to "$n"; row numbers level << 16 | (parameter + 1); only the top level's
// parameters take an edit, which the rest of the run sees.
TEST_F(Debugger, TheStackPaneListsTheLevelsFromTheTopWithTheirParameters) {
  fDatabase->Define("Pair", 7, {L().Param(0).Assign().Param(1).Op(kOpPlus).Param(2)});
  fDatabase->Define("Caller", 8, {L().Var("vP").Assign().Method("Pair").Open().Long(1).Sep().Long(2).Close()});
  Break(7, 1);
  std::vector<std::pair<std::string, sLONG>> rows;
  std::string second;
  bool refilled = true;
  bool labelRefused = false, callerRefused = false, topRefused = true;
  fWindow.actions.push_back([&](VDebugStop& s) {
    VStackViewDelegate pane(s.GetContext(), nullptr, nexa::VRect(0, 0, 200, 300));
    pane.Fill();
    ATreeView_Mac* tree = pane.GetTreeView();
    for (sLONG row = tree->GetRelatedItem(-1, 9); row != -1; row = tree->GetRelatedItem(row, 9)) {
      VString label;
      WatchRowDescription info;
      info.label = &label;
      tree->GetItemInfo(row, info);
      rows.emplace_back(label.ToUTF8(), info.token);
    }
    VString text;
    pane.GetParameterText(StackRowNumber(1, 2), text);
    second = text.ToUTF8();
    refilled = pane.Refresh();
    labelRefused = pane.AnswerRequest(kTreeBeginLabelEdit, StackRowNumber(1, 1), nullptr);
    callerRefused = pane.AnswerRequest(kTreeBeginValueEdit, StackRowNumber(0, 0), nullptr);
    topRefused = pane.AnswerRequest(kTreeBeginValueEdit, StackRowNumber(1, 1), nullptr);
    EXPECT_TRUE(pane.SetParameterFromText(StackRowNumber(1, 1), VString("5")));
    s.Run(false);
  });
  ASSERT_EQ(Run("Caller"), 0);
  const std::vector<std::pair<std::string, sLONG>> expected = {
      {"Pair", 1 << 16}, {"$0", (1 << 16) | 1}, {"$1", (1 << 16) | 2}, {"$2", (1 << 16) | 3},
      {"Caller", 0}, {"$0", 1}};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(second, "2");
  EXPECT_FALSE(refilled) << "the chain did not change";
  EXPECT_TRUE(labelRefused);
  EXPECT_TRUE(callerRefused);
  EXPECT_FALSE(topRefused);
  EXPECT_EQ(Number("vP"), 7) << "$1 edited to 5, plus $2";
}

// The break pane lists the permanent break points (a pending run to cursor is not one), shows
// each switched on (851) or off (878), and follows changes made elsewhere through the list's
// change counter.
TEST_F(Debugger, TheBreakPaneFollowsTheListThroughItsChangeCounter) {
  DefineInnerAndOuter();
  const sLONG first = Break(1, 2);
  Break(1, 3, false);
  VBreakListViewDelegate pane(&Manager(), nexa::VRect(0, 0, 300, 200));
  auto icons = [&] {
    std::vector<std::pair<sLONG, sLONG>> out;
    ATreeView_Mac* tree = pane.GetTreeView();
    for (sLONG row = tree->GetRelatedItem(-1, 9); row != -1; row = tree->GetRelatedItem(row, 9)) {
      WatchRowDescription info;
      tree->GetItemInfo(row, info);
      out.emplace_back(info.token, info.collapsedIcon);
    }
    return out;
  };
  EXPECT_TRUE(pane.Refresh());
  EXPECT_EQ(icons(), (std::vector<std::pair<sLONG, sLONG>>{{first, 851}}));
  EXPECT_FALSE(pane.Refresh()) << "nothing changed";
  pane.ToggleEntry(first);
  EXPECT_EQ(icons(), (std::vector<std::pair<sLONG, sLONG>>{{first, 878}}));
  // Added elsewhere (a debug window's code view): seen at the next refresh.
  const sLONG second = Break(2, 1);
  EXPECT_TRUE(pane.Refresh());
  EXPECT_EQ(icons(), (std::vector<std::pair<sLONG, sLONG>>{{first, 878}, {second, 851}}));
  // A name typed over a catch's row makes it the catch of that name (here a variable's: the
  // test's parser knows no commands or methods), under its number.
  VCatchListViewDelegate catches(&Manager(), nexa::VRect(0, 0, 300, 200));
  const sLONG caught = catches.AddCommandCatch(41);
  ASSERT_GT(caught, 0);
  VString typed("vB"), refused("");
  TreeRequestRecord edit;
  edit.row.token = caught;
  edit.row.label = &typed;
  EXPECT_FALSE(catches.AnswerRequest(kTreeBeginLabelEdit, &edit)) << "catches take a name";
  EXPECT_TRUE(pane.AnswerRequest(kTreeBeginLabelEdit, &edit)) << "break points do not";
  EXPECT_FALSE(catches.AnswerRequest(kTreeEditCommitted, &edit));
  ASSERT_EQ(Manager().GetCatches().size(), 1u);
  EXPECT_EQ(Manager().GetCatches()[0]->GetNumber(), caught);
  EXPECT_EQ(Manager().GetCatches()[0]->GetKindTag(), kCatchTagVariable);
  VString described;
  Manager().GetCatches()[0]->GetDescription(described);
  EXPECT_EQ(described.ToUTF8(), "vB");
  edit.row.label = &refused;
  EXPECT_TRUE(catches.AnswerRequest(kTreeEditCommitted, &edit)) << "an empty name is refused";
  Manager().RemoveAllBreakPoints();
  Manager().RemoveAllCatches();
}

// What the break point dialog stores when accepted: 5000 skips as 1000, a temporary break point
// (a pending run to cursor) made permanent, so marked in the loaded code and listed.
TEST_F(Debugger, TheBreakPointDialogClampsTheSkipsAndMakesTheBreakPermanent) {
  DefineInnerAndOuter();
  EXPECT_EQ(Run("Outer"), 0);  // loaded, so registered
  const sLONG pending = Break(1, 3, false);
  ASSERT_GT(pending, 0);
  std::vector<sLONG> lines;
  std::vector<nexa::sWORD> numbers;
  std::vector<bool> disabled;
  Manager().GetBreakPointsOfMethod(Method(1).Get(), lines, numbers, disabled);
  EXPECT_TRUE(numbers.empty()) << "a temporary break point is not listed";
  EXPECT_EQ(ClampedSkipCount(5000), 1000);
  EXPECT_EQ(ClampedSkipCount(-3), 0);
  ASSERT_TRUE(Manager().ApplyBreakPointEdit(pending, true, 5000));
  ABreakDesc* desc = Manager().FindBreakPoint(pending);
  ASSERT_NE(desc, nullptr);
  EXPECT_TRUE(desc->IsPermanent());
  EXPECT_TRUE(desc->IsDisabled());
  EXPECT_EQ(desc->GetSkipCount(), 1000);
  Manager().GetBreakPointsOfMethod(Method(1).Get(), lines, numbers, disabled);
  EXPECT_EQ(numbers, (std::vector<nexa::sWORD>{nexa::sWORD(pending)}));
  EXPECT_EQ(fDatabase->Code(1)->GetLineMarker(3), pending);
  EXPECT_FALSE(Manager().ApplyBreakPointEdit(pending + 100, false, 0)) << "no such break point";
  Manager().RemoveAllBreakPoints();
}

TEST_F(Debugger, SkipCountsAndConditions) {
  DefineInnerAndOuter();
  // Stops on the hits where the condition holds, after passing the skips.
  fDatabase->Define("Loop", 3, {L().For().Open().Var("vI").Sep().Long(1).Sep().Long(6).Close(),
                                L().Var("vA").Assign().Var("vI"), L().EndFor()});
  const sLONG number = Break(3, 2);
  VString condition("vI>=2");
  ASSERT_TRUE(Manager().SetBreakPointCondition(number, condition));
  EXPECT_FALSE(condition.IsEmpty());
  Manager().SetBreakPointSkipCount(number, 2);
  EXPECT_EQ(Run("Loop"), 0);
  // vI = 2 and 3 pass (skipped), 4, 5 and 6 stop.
  EXPECT_EQ(Stops(), "Loop:2 Loop:2 Loop:2 ");
  ASSERT_EQ(fWindow.stops.size(), 3u);
  EXPECT_EQ(Number("vA"), 6);
  // A condition that cannot be evaluated never stops and keeps the skips.
  fWindow.stops.clear();
  VString failing("vNeverSet>1");
  Manager().SetBreakPointCondition(number, failing);
  Manager().SetBreakPointSkipCount(number, 2);
  if (Manager().FindBreakPoint(number)->HasCondition()) {
    EXPECT_EQ(Run("Loop"), 0);
    EXPECT_EQ(Stops(), "");
    EXPECT_EQ(Manager().FindBreakPoint(number)->GetRemainingSkips(), 2);
  }
}

TEST_F(Debugger, SteppingTable) {
  DefineInnerAndOuter();
  struct Case {
    const char* what;
    sLONG method, line;
    std::vector<std::function<void(VDebugStop&)>> actions;
    const char* stops;
  };
  const Case cases[] = {
      {"into stops on the callee's first line", 2, 2, {[](VDebugStop& s) { s.StepInto(); }}, "Outer:2 Inner:1 "},
      {"over stops on the next line of the level", 2, 2, {[](VDebugStop& s) { s.StepOver(); }}, "Outer:2 Outer:3 "},
      {"out stops on the caller's next line", 1, 2, {[](VDebugStop& s) { s.StepOut(); }}, "Inner:2 Outer:3 "},
      {"over past the last line acts as into", 1, 3,
       {[](VDebugStop& s) { s.StepOver(); }, [](VDebugStop& s) { s.StepOver(); }}, "Inner:3 Inner:4 Outer:3 "},
      {"run to cursor stops once", 2, 1, {[](VDebugStop& s) { EXPECT_TRUE(s.RunToCursor(4)); }}, "Outer:1 Outer:4 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fWindow.stops.clear();
    fWindow.actions = c.actions;
    const sLONG number = Break(c.method, c.line);
    EXPECT_EQ(Run("Outer"), 0);
    EXPECT_EQ(Stops(), c.stops);
    EXPECT_EQ(Number("vB"), 3);
    Manager().RemoveBreakPoint(number);
    EXPECT_TRUE(Manager().GetBreakPoints().empty()) << "no break point left behind";
    for (sLONG n = 1; n <= 5; ++n) EXPECT_EQ(fDatabase->Code(2)->GetLineMarker(n), 0) << n;
    fWindow.stops.clear();
    fWindow.actions.clear();
    EXPECT_EQ(Run("Outer"), 0);
    EXPECT_EQ(Stops(), "") << "nothing stops the next run";
  }
}

TEST_F(Debugger, SetNextStatementAndAbort) {
  DefineInnerAndOuter();
  const sLONG number = Break(2, 1);
  fWindow.actions = {[](VDebugStop& s) {
                       EXPECT_FALSE(s.SetNextStatement(9));
                       EXPECT_TRUE(s.SetNextStatement(4));
                       EXPECT_FALSE(s.IsEnded());
                       s.Run(false);
                     }};
  EXPECT_EQ(Run("Outer"), 0);
  EXPECT_EQ(Number("vA"), -1) << "Inner never ran: lines 1 to 3 were passed over";
  EXPECT_EQ(Number("vB"), 3);
  Manager().RemoveBreakPoint(number);
  // Stopped in Inner, the caller's level takes the line it goes on with once Inner returns: its
  // end, so that vB keeps its 1; the stopped level takes its own.
  const sLONG inInner = Break(1, 2);
  bool callerRefused = false, callerTaken = false, topTaken = false;
  sLONG callerShows = 0;
  fWindow.actions = {[&](VDebugStop& s) {
    AStack* chain = s.GetContext().GetCallChain();
    ASSERT_GE(chain->GetCount(), 2);
    InterpreterState& caller = *chain->GetFrame(chain->GetCount() - 2)->state;
    callerRefused = !s.SetNextStatement(caller, 6);
    callerTaken = s.SetNextStatement(caller, 5);
    callerShows = s.GetLevelLine(chain->GetCount() - 1);
    topTaken = s.SetNextStatement(2);
    s.Run(false);
  }};
  EXPECT_EQ(Run("Outer"), 0);
  EXPECT_TRUE(callerRefused) << "past the caller's end";
  EXPECT_TRUE(callerTaken);
  EXPECT_EQ(callerShows, 5) << "the chain shows the line the caller goes on with";
  EXPECT_TRUE(topTaken);
  EXPECT_EQ(Number("vB"), 1) << "Outer went on at its end, past the lines after the call";
  Manager().RemoveBreakPoint(inInner);
  for (sLONG n = 1; n <= 5; ++n) EXPECT_EQ(fDatabase->Code(2)->GetLineMarker(n), 0) << "no mark left on line " << n;
  fWindow.actions.clear();
  EXPECT_EQ(Run("Outer"), 0);
  EXPECT_EQ(Number("vB"), 3) << "nothing left pending for the next run";
  fWindow.actions = {[](VDebugStop& s) { s.Abort(); }};
  fWindow.stops.clear();
  const sLONG again = Break(2, 1);
  EXPECT_EQ(Run("Outer"), -1000);
  Manager().RemoveBreakPoint(again);
}

TEST_F(Debugger, RunWithShiftIgnoresTraceCommands) {
  constexpr nexa::sWORD kTrace = 157;
  fDatabase->Define("Traced", 4, {L().Cmd(kTrace), L().Var("vC").Assign().Long(1), L().Cmd(kTrace),
                                  L().Var("vC").Assign().Long(2)});
  fWindow.actions = {[](VDebugStop& s) { s.StepOver(); }, [](VDebugStop& s) { s.Run(true); }};
  EXPECT_EQ(Run("Traced"), 0);
  EXPECT_EQ(Stops(), "Traced:2 Traced:3 ");
  EXPECT_EQ(Number("vC"), 2);
  // Without shift the second TRACE stops.
  fWindow.stops.clear();
  fWindow.actions = {[](VDebugStop& s) { s.Run(false); }, [](VDebugStop& s) { s.Run(false); }};
  EXPECT_EQ(Run("Traced"), 0);
  EXPECT_EQ(Stops(), "Traced:2 Traced:4 ");
}

TEST_F(Debugger, BreakPointInAMethodOfNumbersHasEveryLevelInTheChain) {
  // Fib: If ($1<2) / $0:=$1 / Else / $0:=Fib($1-1)+Fib($1-2) / End if
  fDatabase->Define("Fib", 5, {L().If().Open().Param(1).Op(kOpLess).Long(2).Close(), L().Param(0).Assign().Param(1),
                               L().Else(),
                               L().Param(0).Assign().Method("Fib").Open().Param(1).Op(kOpMinus).Long(1).Close()
                                   .Op(kOpPlus).Method("Fib").Open().Param(1).Op(kOpMinus).Long(2).Close(),
                               L().EndIf()});
  fDatabase->Define("Main", 6, {L().Var("vF").Assign().Method("Fib").Open().Long(6).Close()});
  // Fast without a break point.
  EXPECT_EQ(Run("Main"), 0);
  EXPECT_EQ(Number("vF"), 8);
  const sLONG number = Break(5, 2);
  std::vector<sLONG> levels;
  for (int i = 0; i < 20; ++i) fWindow.actions.push_back([&](VDebugStop& s) {
    levels.push_back(s.CountLevels());
    s.Run(false);
  });
  EXPECT_EQ(Run("Main"), 0);
  EXPECT_EQ(Number("vF"), 8);
  // Fib(6) reaches $1<2 thirteen times; the first at Main, Fib(6), (5), (4), (3), (2), Fib(1).
  ASSERT_EQ(levels.size(), 13u);
  EXPECT_EQ(levels[0], 7);
  Manager().RemoveBreakPoint(number);
}

TEST_F(Debugger, LaterCatchesAreTriedFirst) {
  DefineInnerAndOuter();
  Manager().AddCatch(NewCatchDescFromText(VString("Inner")));
  auto second = std::make_unique<ACatchMethod>(VString("Inn@"));
  Manager().AddCatch(std::move(second));
  EXPECT_EQ(Run("Outer"), 0);
  ASSERT_EQ(fWindow.stops.size(), 1u);
  EXPECT_EQ(Stops(), "Outer:2 ");
  EXPECT_NE(fWindow.stops[0].reason.find("Inn@"), std::string::npos) << fWindow.stops[0].reason;
  Manager().RemoveAllCatches();
}

TEST_F(Debugger, ExpressionAndVariableCatches) {
  DefineInnerAndOuter();
  // An expression catch holds while it is true; a variable catch on the lines assigning it.
  Manager().AddCatch(NewCatchDescFromText(VString("vA=2")));
  EXPECT_EQ(Run("Outer"), 0);
  EXPECT_EQ(Stops(), "Inner:3 ") << "true only while vA is 2";
  // The reason names the expression, as it names a catch's command, method or variable.
  ASSERT_EQ(fWindow.stops.size(), 1u);
  EXPECT_NE(fWindow.stops[0].reason.find("vA=2"), std::string::npos) << fWindow.stops[0].reason;
  Manager().RemoveAllCatches();
  fWindow.stops.clear();
  Manager().AddCatch(NewCatchDescFromText(VString("vB")));
  EXPECT_EQ(Run("Outer"), 0);
  EXPECT_EQ(Stops(), "Outer:1 Outer:3 Outer:4 ");
  Manager().RemoveAllCatches();
  // Values that hold: a non-zero integer, a date that is not null.
  ValueCell cell;
  cell.type = VT_INTEGER;
  cell.u.integer = 3;
  EXPECT_TRUE(CatchValueHolds(cell));
  cell.u.integer = 0;
  EXPECT_FALSE(CatchValueHolds(cell));
  cell.type = VT_DATE;
  cell.u.date = DateRecord{1, 2, 2000};
  EXPECT_TRUE(CatchValueHolds(cell));
  cell.u.date = DateRecord{0, 0, 0};
  EXPECT_FALSE(CatchValueHolds(cell));
}

TEST_F(Debugger, StoredBreakList) {
  DefineInnerAndOuter();
  Break(1, 2);
  const sLONG temporary = Break(1, 3, false);
  ASSERT_GT(temporary, 0);
  const sLONG withCondition = Break(2, 4);
  VString condition("vA=3");
  Manager().SetBreakPointCondition(withCondition, condition);
  Manager().SetBreakPointSkipCount(withCondition, 2);
  ATraceStreamWriter stream;
  Manager().WriteBreakList(stream);
  ATraceStreamWriter swapped(true);
  Manager().WriteBreakList(swapped);
  const std::vector<uint8_t> bytes = stream.GetBytes();
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes[3], 0xFD) << "big-endian marker -3";
  EXPECT_EQ(bytes[7], 2) << "the temporary break point is not stored";
  EXPECT_NE(bytes, swapped.GetBytes());
  auto describe = [&] {
    std::string out;
    for (const auto& desc : Manager().GetBreakPoints()) {
      VString text;
      desc->GetConditionText(text);
      out += std::to_string(desc->GetCodeDescriptor()->GetIdentifier()) + "/" + std::to_string(desc->GetLine()) + "/" +
             text.ToUTF8() + "/" + std::to_string(desc->GetSkipCount()) + " ";
    }
    return out;
  };
  EXPECT_EQ(Manager().ReadBreakList(bytes.data(), bytes.size()), 0);
  const std::string read = describe();
  EXPECT_EQ(read.substr(0, 6), "1/2//0");
  EXPECT_EQ(Manager().ReadBreakList(swapped.GetBytes().data(), swapped.GetBytes().size()), 0);
  EXPECT_EQ(describe(), read) << "the other byte order reads the same";
  // Markers other than -3 are refused and leave the list empty.
  for (uint8_t last : {uint8_t(0xFE), uint8_t(0xF9), uint8_t(0x05)}) {
    std::vector<uint8_t> bad = bytes;
    bad[3] = last;
    if (last == 0x05) bad[0] = bad[1] = bad[2] = 0;
    EXPECT_EQ(Manager().ReadBreakList(bad.data(), bad.size()), kTraceListBadMarker);
    EXPECT_TRUE(Manager().GetBreakPoints().empty());
  }
  // A break point of a deleted method is dropped; the others load.
  fDatabase->Forget(1);
  EXPECT_EQ(Manager().ReadBreakList(bytes.data(), bytes.size()), 0);
  EXPECT_EQ(describe().substr(0, 2), "2/");
  EXPECT_EQ(Manager().GetBreakPoints().size(), 1u);
}


// What a stop shows in a watch pane: the locals and parameters of the stopped level under the
// variables heading, an expression evaluated in that level, and the level's stack space.
TEST_F(Debugger, AWatchPaneShowsTheStoppedLevelsValues) {
  if (!VQzLocalizationManager::GetApplicationManager()) {
    auto* texts = new VQzLocalizationManager;
    VQzLocalizationManager::SetApplicationManager(texts);
    texts->Release();
  }
  ASSERT_EQ(VQzLocalizationManager::GetApplicationManager()->LoadFile(QZ_SOURCE_DIR "/app/Resources/en.lproj/QzDatabase.xlf"),
            nexa::VE_OK);
  fDatabase->Define("Watched", 5, {L().Local("t").Assign().Long(21), L().Local("r").Assign().Num(1.5),
                                   L().Var("vA").Assign().Local("t")});
  ASSERT_GT(Break(5, 3), 0);
  std::vector<std::string> locals;
  std::string expression, failing;
  nexa::sLONG8 space = -1, expectedSpace = -2;
  std::string stackFigure, freeFigure;
  fWindow.actions.push_back([&](VDebugStop& stop) {
    AStack* chain = stop.GetContext().GetCallChain();
    AStackFrame* frame = chain->FindFrame(&stop.GetLevel());
    VWatchViewDelegate pane(kWatchShowIcons, 1, nexa::VRect(0, 0, 400, 2000));
    pane.SetCallLevel(frame, &stop.GetContext());
    AWatchContext ctx(&pane);
    ctx.FillStandardWatches();
    ATreeView_Mac& tree = *pane.GetTreeView();
    AWatchVarLocals heading;
    const sLONG row = ctx.FindWatchRow(heading);
    ASSERT_GE(row, 0) << "the locals heading is under the variables";
    tree.SetItemExpansion(row, 1);
    for (sLONG child = tree.GetRelatedItem(row, 1); child != -1; child = tree.GetRelatedItem(child, 4)) {
      VString label, value;
      WatchRowDescription info;
      info.label = &label;
      info.value = &value;
      tree.GetItemInfo(child, info);
      locals.push_back(label.ToUTF8() + "=" + value.ToUTF8());
    }
    const sLONG sum = ctx.AddWatchFromText(VString("$t+1"), false, false);
    VString label, value;
    WatchRowDescription info;
    info.label = &label;
    info.value = &value;
    tree.GetItemInfo(sum, info);
    expression = label.ToUTF8() + "=" + value.ToUTF8();
    const sLONG bad = ctx.AddWatchFromText(VString("vNeverSet+1"), false, false);
    tree.GetItemInfo(bad, info);
    failing = value.ToUTF8();
    space = chain->ComputeStackSpace();
    // The figure of the information heading: a pane watching the process from outside counts
    // what its values take; the debugger's own pane measures the stopped task's free stack.
    for (sLONG mode : {0, 1}) {
      VWatchViewDelegate outside(kWatchShowIcons, mode, nexa::VRect(0, 0, 400, 2000));
      outside.SetCallLevel(mode == 0 ? nullptr : frame, &stop.GetContext());
      AWatchContext here(&outside);
      AWatchStackSpace figure;
      VString shown, expected;
      figure.GetValue(shown, here, 0);
      SizeText(mode == 0 ? space : GetCurrentFreeStackSize(), expected);
      (mode == 0 ? stackFigure : freeFigure) = shown.ToUTF8() + "|" + expected.ToUTF8();
    }
    const InterpreterState& state = stop.GetLevel();
    // A longint local counts 4 bytes, a real 10 raised to 12, each parameter cell 4.
    expectedSpace = 16 + (state.parameters ? 4 * (state.parameterCount + 1) : 0);
    stop.Run(false);
  });
  EXPECT_EQ(Run("Watched"), 0);
  EXPECT_EQ(Stops(), "Watched:3 ");
  EXPECT_EQ(locals, (std::vector<std::string>{"$r=1.5", "$t=21"}));
  EXPECT_EQ(expression.substr(expression.find('=')), "=22");
  EXPECT_EQ(failing.rfind("Error #", 0), 0u) << failing;
  EXPECT_EQ(space, expectedSpace);
  EXPECT_EQ(stackFigure.substr(0, stackFigure.find('|')), stackFigure.substr(stackFigure.find('|') + 1));
  EXPECT_NE(stackFigure.find(" "), std::string::npos) << stackFigure;
  EXPECT_FALSE(freeFigure.empty());
}

// The code's tips on a stopped level: "name = value" for a local, a token of the code or an
// expression of reading commands; none for an empty text or a text that calls a command a tip
// may not run (hovering must not write, show or start anything); a long value kept short.
TEST_F(Debugger, TipsShowReadingExpressionsOnlyAndCutLongValues) {
  InstallShippedCatalog();
  const std::string part(200, 'x');
  fDatabase->Define("Tipped", 5,
                    {L().Local("t").Assign().Long(21),
                     L().Local("s").Assign().Str(part).Op(kOpPlus).Str(part).Op(kOpPlus).Str(part),
                     L().Var("vA").Assign().Local("t")});
  ASSERT_GT(Break(5, 3), 0);
  std::map<std::string, std::string> tips;
  fWindow.actions.push_back([&](VDebugStop& stop) {
    AStackFrame* frame = stop.GetContext().GetCallChain()->FindFrame(&stop.GetLevel());
    for (const char* text : {"$t", "$t+1", "Length(String($t))", "", "ALERT(\"boo\")+1"}) {
      VString out;
      tips[text] = DescribeExpression(frame, &stop.GetContext(), VString(text), out) ? out.ToUTF8() : "(none)";
    }
    VString out;
    tips["long"] = DescribeExpression(frame, &stop.GetContext(), VString("$s+$s"), out) ? out.ToUTF8() : "";
    Handle code = ParseFormulaText(0, VString("$t+vA"));
    for (sLONG position : {0, 2, 3}) {
      VString token;
      tips["token " + std::to_string(position)] =
          DescribeToken(frame, &stop.GetContext(), code, position, token) ? token.ToUTF8() : "(none)";
    }
    DisposeHandleChecked(code);
    stop.Run(false);
  });
  EXPECT_EQ(Run("Tipped"), 0);
  EXPECT_EQ(tips["$t"], "$t = 21");
  EXPECT_EQ(tips["$t+1"], "$t+1 = 22");
  EXPECT_EQ(tips["Length(String($t))"], "Length(String($t)) = 2");
  EXPECT_EQ(tips[""], "(none)");
  EXPECT_EQ(tips["ALERT(\"boo\")+1"], "(none)") << "a command that shows something";
  const std::string& cut = tips["long"];
  ASSERT_EQ(cut.rfind("$s+$s = ", 0), 0u) << cut;
  // The watches keep a value to 255 characters already; a tip never passes 500 and "...".
  EXPECT_GT(cut.size(), 8u + 200u);
  EXPECT_LE(cut.size(), 8u + 503u);
  EXPECT_EQ(tips["token 0"], "$t = 21");
  EXPECT_EQ(tips["token 2"], "vA = ");
  EXPECT_EQ(tips["token 3"], "(none)") << "past the line";
}

// A stop drops no events headless, but it does what the scheduler asks: a process in a modal
// dialog freezes the others while it runs alone; any other suspends its windows; its weight is
// 0 meanwhile; a process that asks for no tracing is never stopped.
TEST_F(Debugger, StopsFreezeOrSuspendAndTheNoTraceCountHoldsThemOff) {
  InstallScheduler();
  DefineInnerAndOuter();
  ASSERT_GT(Break(1, 2), 0);
  processinfo* main = VQzScheduler::GetCurrentProcessRecord();
  ASSERT_NE(main, nullptr);
  main->noTraceCount = 1;
  EXPECT_EQ(Run("Outer"), 0);
  EXPECT_EQ(Stops(), "") << "no stop while the process asks for no tracing";
  main->noTraceCount = 0;
  // The stop asked waits for the count to fall: the next line would stop.
  auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(fRecord->GetLanguageContext()->GetInterpretedContext());
  ASSERT_NE(interpreted, nullptr);
  EXPECT_TRUE(interpreted->GetDebugContext()->IsTraceRequested());
  interpreted->GetDebugContext()->SetTraceRequested(false);
  const QzWindowRef window = VQzWindowManager::Get().NewWindow(0, 8, QzRect{0, 0, 100, 100});
  const sLONG weight = VQzScheduler::GetCurrentWeight();
  sLONG frozen = -1, disabled = -1, weightInStop = -1;
  bool inDebugger = false;
  auto look = [&](VDebugStop& stop) {
    frozen = VQzScheduler::Get()->globalFreezeCount;
    disabled = VQzWindowManager::Get().FindWindowState(window)->disableCount;
    weightInStop = VQzScheduler::GetCurrentWeight();
    inDebugger = main->inDebugger;
    stop.Run(false);
  };
  fWindow.actions.push_back(look);
  EXPECT_EQ(Run("Outer"), 0);
  EXPECT_EQ(frozen, 0);
  EXPECT_EQ(disabled, 1) << "the process's windows wait";
  EXPECT_EQ(weightInStop, 0);
  EXPECT_TRUE(inDebugger);
  main->modalCount = 1;
  fWindow.actions.push_back(look);
  EXPECT_EQ(Run("Outer"), 0);
  EXPECT_EQ(frozen, 1) << "every other process frozen";
  EXPECT_EQ(disabled, 0);
  main->modalCount = 0;
  EXPECT_EQ(Stops(), "Inner:2 Inner:2 ");
  EXPECT_EQ(VQzScheduler::Get()->globalFreezeCount, 0);
  EXPECT_EQ(VQzWindowManager::Get().FindWindowState(window)->disableCount, 0);
  EXPECT_EQ(VQzScheduler::GetCurrentWeight(), weight);
  EXPECT_FALSE(main->inDebugger);
  VQzWindowManager::Get().DisposeWindow(window);
  UninstallScheduler();
}

// Markers are 16-bit: a break point numbered past 32767 renumbers the list from 1 and rewrites
// the markers of the loaded code, which then stops on the same lines as before.
TEST_F(Debugger, PastNumber32767TheBreakPointsAreRenumberedAndTheirMarkersRewritten) {
  DefineInnerAndOuter();
  ASSERT_EQ(Run("Outer"), 0);  // loaded: its markers follow the list from now on
  const sLONG first = Break(1, 3), second = Break(2, 4);
  ASSERT_GT(second, first);
  // Every descriptor takes the next number of one counter: it reaches the largest marker.
  for (;;) {
    ABreakDesc spent;
    if (spent.GetNumber() >= 32767) break;
  }
  const sLONG third = Break(1, 1);
  EXPECT_EQ(third, 3) << "the list numbered again in its order";
  std::vector<sLONG> numbers;
  for (const auto& desc : Manager().GetBreakPoints()) numbers.push_back(desc->GetNumber());
  EXPECT_EQ(numbers, (std::vector<sLONG>{1, 2, 3}));
  VQzTokens* inner = fDatabase->Code(1);
  VQzTokens* outer = fDatabase->Code(2);
  EXPECT_EQ(inner->GetLineMarker(3), 1);
  EXPECT_EQ(inner->GetLineMarker(1), 3);
  EXPECT_EQ(outer->GetLineMarker(4), 2);
  EXPECT_EQ(inner->GetLineMarker(2), 0) << "no old number left";
  EXPECT_EQ(Run("Outer"), 0);
  EXPECT_EQ(Stops(), "Inner:1 Inner:3 Outer:4 ");
  // A number of the list is found and removed as any other.
  Manager().RemoveBreakPoint(1);
  EXPECT_EQ(inner->GetLineMarker(3), 0);
  EXPECT_EQ(inner->GetLineMarker(1), 3);
}

// After a renumbering the list numbers its additions itself: an add does not renumber it again,
// and a removed number is not handed out again.
TEST_F(Debugger, AfterARenumberingAddsTakeTheNextNumberOfTheList) {
  DefineInnerAndOuter();
  ASSERT_EQ(Run("Outer"), 0);
  for (;;) {
    ABreakDesc spent;
    if (spent.GetNumber() >= 32767) break;
  }
  Break(1, 1);
  Break(1, 2);
  EXPECT_EQ(Break(1, 3), 3);
  Manager().RemoveBreakPoint(1);
  EXPECT_EQ(Break(2, 1), 4) << "no renumbering, no number reused";
  std::vector<sLONG> numbers;
  for (const auto& desc : Manager().GetBreakPoints()) numbers.push_back(desc->GetNumber());
  EXPECT_EQ(numbers, (std::vector<sLONG>{2, 3, 4}));
  EXPECT_EQ(fDatabase->Code(1)->GetLineMarker(2), 2);
  EXPECT_EQ(fDatabase->Code(2)->GetLineMarker(1), 4);
}

// A pending run to cursor keeps its marker when the list is renumbered before it is reached.
TEST_F(Debugger, ARunToCursorPendingAcrossARenumberingStillStops) {
  DefineInnerAndOuter();
  ASSERT_EQ(Run("Outer"), 0);
  Break(2, 1);
  fWindow.actions.push_back([this](VDebugStop& s) {
    EXPECT_TRUE(s.RunToCursor(4));
    // Temporary break points taken and dropped until the numbers wrap past the largest marker.
    bool wrapped = false;
    for (sLONG last = 0, i = 0; !wrapped && i < 70000; ++i) {
      const sLONG number = Break(1, 1, false);
      ASSERT_GT(number, 0);
      Manager().RemoveIfTemporary(number);
      wrapped = number < last;
      last = number;
    }
    ASSERT_TRUE(wrapped);
    Break(1, 3);
  });
  EXPECT_EQ(Run("Outer"), 0);
  EXPECT_EQ(Stops(), "Outer:1 Inner:3 Outer:4 ");
}

TEST_F(Debugger, StatementsAreCountedByTheMinute) {
  nexa::VVirtualClock clock;
  nexa::StClockInstaller installer(&clock);
  clock.AdvanceTicks(3601);
  Manager().CountStatement();  // a minute has passed since the count began: it restarts
  for (int i = 0; i < 5; ++i) Manager().CountStatement();
  clock.AdvanceTicks(3601);
  Manager().CountStatement();
  EXPECT_EQ(Manager().GetStatementsLastMinute(), 6);
}

// "Into the next process": the stopped process runs on, and the first process it starts stops
// on its first line; the processes started after it run without stopping.
// The scheduler, the process end hook and the debug window a test of processes installs, undone
// however the test ends.
class StProcessDebugging {
 public:
  explicit StProcessDebugging(IDebugWindow* window) {
    InstallDebugger();
    InstallScheduler();
    SetLanguageProcessEndHook(ReleaseProcessLanguage);
    SetDebugWindow(window);
  }
  ~StProcessDebugging() {
    SetDebugWindow(nullptr);
    SetTraceNextNewProcess(false);
    SetLanguageProcessEndHook(nullptr);
    UninstallScheduler();
  }
  StProcessDebugging(const StProcessDebugging&) = delete;
  StProcessDebugging& operator=(const StProcessDebugging&) = delete;
};

// Two processes "first" and "second" counting their rounds in <>vRoundsA and <>vRoundsB until
// they are aborted; their numbers in vA and vB. With a virtual clock, each scheduler round
// moves it by a tick, so that their delays run out.
struct TwoLoopingProcesses {
  explicit TwoLoopingProcesses(nexa::VVirtualClock* clock = nullptr)
      : db(R"(<base name="Loops"><table name="Item"><field name="name" type="10"/></table></base>)",
           std::map<std::string, std::string>{{"methods/LoopA.txt", Loop("A")}, {"methods/LoopB.txt", Loop("B")}}),
        fClock(clock) {}
  static std::string Loop(const char* which) {
    std::string text = "While (True)\r<>vRounds{}:=<>vRounds{}+1\rDELAY PROCESS(Current process;1)\rEnd while";
    for (size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, which);
    return text;
  }
  bool Start() {
    return db.IsOpen() &&
           db.Run("<>vRoundsA:=0\r<>vRoundsB:=0\r<>vA:=New process(\"LoopA\";0;\"first\")\r"
                  "<>vB:=New process(\"LoopB\";0;\"second\")\rvA:=<>vA\rvB:=<>vB") == 0;
  }
  double Rounds(const char* which) {
    EXPECT_EQ(db.Run((std::string("vR:=<>vRounds") + which).c_str()), 0);
    return db.Number("vR");
  }
  // Polls the scheduler until the condition holds (a generous bound, no timing).
  bool RunUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 200000 && !done(); ++i) {
      if (fClock) fClock->AdvanceTicks(1);
      SchedulerRound(false, true);
    }
    return done();
  }
  DatabaseCommandRunner db;

 private:
  nexa::VVirtualClock* fClock;
};

// The monitor's processes follow their records: when one ends and leaves the table, the ones
// after it still name, and are acted on as, their own process.
TEST(DebuggerProcesses, MonitoredProcessesKeepTheirPlaceWhenAnEarlierOneEnds) {
  ScriptedWindow window;
  StProcessDebugging debugging(&window);
  TwoLoopingProcesses loops;
  DatabaseCommandRunner& db = loops.db;
  ASSERT_TRUE(loops.Start()) << db.Problems();
  const sLONG first = sLONG(db.Number("vA")), second = sLONG(db.Number("vB"));
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  auto rounds = [&](const char* which) { return loops.Rounds(which); };
  auto runUntil = [&](const std::function<bool()>& done) { return loops.RunUntil(done); };
  ASSERT_TRUE(runUntil([&] { return rounds("A") > 0 && rounds("B") > 0; }));
  RestartMonitoredProcesses();
  ASSERT_EQ(CountMonitoredProcesses(), 2);
  auto number = [](sLONG n) {
    const taskuser* entry = MonitoredProcess(n);
    return entry ? entry->GetProcessNumber() : 0;
  };
  EXPECT_EQ(number(1), first);
  EXPECT_EQ(number(2), second);
  EXPECT_EQ(MonitoredProcess(2)->GetName().ToUTF8(), "second");

  // Paused, it stops counting; resumed, it counts again.
  ASSERT_TRUE(DoProcessAction(first, kProcessActionPause));
  EXPECT_EQ(GetProcessState(first), 5);
  const double paused = rounds("A");
  for (int i = 0; i < 200; ++i) SchedulerRound(false, true);
  EXPECT_EQ(rounds("A"), paused);
  ASSERT_TRUE(DoProcessAction(first, kProcessActionResume));
  ASSERT_TRUE(runUntil([&] { return rounds("A") > paused; }));
  EXPECT_FALSE(CanDoProcessAction(CurrentProcessNumber(), kProcessActionPause)) << "never the running process";

  // The first looping process stops on its abort and leaves the table.
  ASSERT_TRUE(CanDoProcessAction(first, kProcessActionAbort));
  ASSERT_TRUE(DoProcessAction(first, kProcessActionAbort));
  EXPECT_FALSE(CanDoProcessAction(first, kProcessActionAbort)) << "aborted once";
  ASSERT_TRUE(runUntil([&] { return LanguageProcessTable::Get().FindByProcessNumber(first) == nullptr; }));
  ASSERT_EQ(CountMonitoredProcesses(), 2) << "an ended process keeps its place";
  EXPECT_TRUE(IsMonitoredProcessAborted(1));
  EXPECT_EQ(number(1), 0) << "an ended place acts on nothing";
  EXPECT_FALSE(IsMonitoredProcessAborted(2));
  EXPECT_EQ(number(2), second) << "the second place still names the second process";

  // The second goes on counting until aborted through its place.
  const double before = rounds("B");
  ASSERT_TRUE(runUntil([&] { return rounds("B") > before; }));
  ASSERT_TRUE(DoProcessAction(number(2), kProcessActionAbort));
  ASSERT_TRUE(runUntil([&] { return LanguageProcessTable::Get().GetCount() == 0; }));
  EXPECT_TRUE(IsMonitoredProcessAborted(2));
  EXPECT_FALSE(DoProcessAction(second, kProcessActionAbort)) << "no process of that number any more";
}

// The process monitor on two looping processes: two rows each, the detail rows opened one at a
// time or all with Alt, three samples a process every three seconds, each row its own state, and
// the actions on the selected process only.
TEST(DebuggerProcesses, TheProcessMonitorSamplesEveryProcessInItsOwnRows) {
  nexa::VVirtualClock clock;
  nexa::StClockInstaller installer(&clock);
  // Put back however the test ends: a failed assertion leaves the next tests a sound toolbox.
  struct StLegacyToolbox {
    oldbox::VMemoryMgr_Mac memory;
    oldbox::VMemoryMgr* before = oldbox::VMemoryMgr::Install(&memory);
    StLegacyToolbox() {
      oldbox::CreateLookHandlers();
      SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
    }
    ~StLegacyToolbox() {
      SetFormEditorPicturesFolder("");
      oldbox::DeleteLookHandlers();
      oldbox::VMemoryMgr::Install(before);
    }
  } toolbox;
  ScriptedWindow window;
  StProcessDebugging debugging(&window);
  TwoLoopingProcesses loops(&clock);
  DatabaseCommandRunner& db = loops.db;
  ASSERT_TRUE(loops.Start()) << db.Problems();
  auto rounds = [&](const char* which) { return loops.Rounds(which); };
  auto runUntil = [&](const std::function<bool()>& done) { return loops.RunUntil(done); };
  ASSERT_TRUE(runUntil([&] { return rounds("A") > 0 && rounds("B") > 0; }));
  {
    TRPlugIn pane(nullptr, oldbox::VStr<40>(), nullptr);
    TRCellView& cells = *pane.GetCellView();
    ASSERT_EQ(pane.CountShownProcesses(), 2);
    ASSERT_EQ(pane.CountRows(), 4);
    for (sLONG row = 1; row <= 4; ++row) {
      EXPECT_EQ(cells.GetRowHeight(row, false), row % 2 ? 20 : 0) << row;
      EXPECT_EQ(pane.GetRowRecord(row)->header, row % 2 == 1);
      EXPECT_EQ(pane.GetRowRecord(row)->processIndex, (row - 1) / 2);
    }
    // The triangle opens its own detail row; with Alt every one follows.
    cells.ClickRow(1, 10, false, false);
    EXPECT_EQ(cells.GetRowHeight(2, false), 50);
    EXPECT_EQ(cells.GetRowHeight(4, false), 0);
    cells.ClickRow(3, 10, false, true);
    EXPECT_EQ(cells.GetRowHeight(2, false), 50);
    EXPECT_EQ(cells.GetRowHeight(4, false), 50);
    cells.ClickRow(1, 10, true, true);
    EXPECT_EQ(cells.GetRowHeight(2, false), 0) << "Alt on an open one closes them all";
    EXPECT_EQ(cells.GetRowHeight(4, false), 0);
    EXPECT_EQ(pane.GetSelectedProcess(), 0) << "a toggle selects nothing";
    cells.ClickRow(2, 30, false, false);
    EXPECT_EQ(pane.GetSelectedProcess(), 0) << "a detail row is not selected";
    cells.ClickRow(3, 30, false, false);
    EXPECT_EQ(pane.GetSelectedProcess(), 2);
    EXPECT_TRUE(pane.GetRowRecord(3)->selected);
    pane.SelectProcess(1);
    EXPECT_EQ(pane.GetSelectedProcess(), 1);
    EXPECT_FALSE(pane.GetRowRecord(3)->selected);

    // The period: 3 - speed seconds, never below one.
    for (const auto& [speed, period] : std::initializer_list<std::pair<sLONG, sLONG>>{
             {0, 3}, {1, 2}, {2, 1}, {3, 1}, {7, 1}, {-4, 3}}) {
      pane.SetUpdateSpeed(speed);
      EXPECT_EQ(pane.GetUpdatePeriod(), period) << speed;
    }
    pane.SetUpdateSpeed(0);

    // Paused from the pane, the first process's row says so at the next sampling.
    ASSERT_TRUE(pane.DoProcessAction(kProcessActionPause));
    EXPECT_EQ(GetProcessState(sLONG(db.Number("vA"))), 5);
    clock.AdvanceTicks(180);
    pane.Update();
    EXPECT_EQ(pane.GetGraph(1)->GetRingPosition(), 0) << "not three seconds yet";
    clock.AdvanceTicks(1);
    pane.Update();
    EXPECT_EQ(pane.GetGraph(1)->GetRingPosition(), 3) << "three samples for three seconds";
    EXPECT_EQ(pane.GetGraph(2)->GetRingPosition(), 3);
    EXPECT_EQ(pane.GetGraph(1)->GetStateAt(3), 5);
    EXPECT_EQ(pane.GetRowRecord(1)->state, 5);
    oldbox::VOffscreenPainter painter(300, 20, 32);
    auto drawHeader = [&](sLONG row) {
      cells.DoPaintCell(painter, nullptr, nullptr, 1, row, 0, 0, 40, 20, true, 1, true);
      return cells.GetCachedIcon();
    };
    EXPECT_EQ(drawHeader(1), 545) << "paused";
    // The state's icon, 4 pixels right of the triangle and 1 down: the paused one is grey
    // between its two white bars.
    ASSERT_EQ(cells.GetCachedIconWidth(), 16);
    oldbox::VLookHandler* look = painter.GetLookHandler();
    const sLONG iconX = 4 + (look ? look->GetMetric(14) : 12) + 4;
    EXPECT_EQ(painter.GetPixel(iconX + 7, 1 + 7), win32::RGB(140, 140, 140));
    EXPECT_EQ(painter.GetPixel(iconX + 5, 1 + 7), win32::RGB(255, 255, 255));
    EXPECT_EQ(drawHeader(3), 540 + pane.GetRowRecord(3)->state);
    // A long stall fills the ring once, back to where it was.
    clock.AdvanceTicks(5000 * 60);
    pane.Update();
    EXPECT_EQ(pane.GetGraph(1)->GetRingPosition(), 3);
    EXPECT_EQ(pane.GetGraph(1)->CountSamples(), TROscilloscope::kRingSize);

    // The second ends from its row: its row stays, says it is gone and takes no state of the
    // row before it.
    pane.SelectProcess(2);
    ASSERT_TRUE(pane.DoProcessAction(kProcessActionAbort));
    EXPECT_FALSE(pane.CanDoProcessAction(2, kProcessActionAbort)) << "aborted once";
    ASSERT_TRUE(runUntil([&] { return LanguageProcessTable::Get().GetCount() == 1; }));
    clock.AdvanceTicks(181);
    pane.Update();
    EXPECT_EQ(pane.CountRows(), 4);
    EXPECT_EQ(pane.GetRowRecord(1)->state, 5);
    EXPECT_EQ(pane.GetRowRecord(3)->state, kMonitorNoProcess);
    EXPECT_TRUE(IsMonitoredProcessAborted(2));
    EXPECT_EQ(pane.GetGraph(2)->GetRingPosition(), 3) << "an ended process is not sampled";
    for (sLONG action = kProcessActionPause; action <= kProcessActionAbort; ++action)
      EXPECT_FALSE(pane.CanDoProcessAction(2, action)) << action;
    EXPECT_FALSE(pane.CanDoProcessAction(3, kProcessActionAbort)) << "beyond the rows";
    EXPECT_FALSE(pane.DoProcessAction(kProcessActionResume));
    EXPECT_EQ(drawHeader(3), 547) << "the aborted icon";

    // The first resumes and ends from the pane too.
    pane.SelectProcess(1);
    ASSERT_TRUE(pane.DoProcessAction(kProcessActionResume));
    ASSERT_TRUE(pane.DoProcessAction(kProcessActionAbort));
    ASSERT_TRUE(runUntil([&] { return LanguageProcessTable::Get().GetCount() == 0; }));
  }
}

TEST(DebuggerProcesses, SteppingIntoTheNextProcessStopsItsFirstLineOnly) {
  ScriptedWindow window;
  StProcessDebugging debugging(&window);
  DatabaseCommandRunner db(
      R"(<base name="Procs"><table name="Item"><field name="name" type="10"/></table></base>)",
      std::map<std::string, std::string>{
          {"methods/Child.txt", "<>vChildren:=<>vChildren+1"},
          {"methods/Parent.txt", "Trace on\r<>vFirst:=New process(\"Child\";0;\"first\")\r"
                                 "<>vSecond:=New process(\"Child\";0;\"second\")"}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  window.actions = {[](VDebugStop& s) { s.StepIntoProcess(); }};
  EXPECT_EQ(db.Run("<>vChildren:=0\rParent"), 0);
  const size_t stopsInParent = window.stops.size();
  // The processes run to their end whatever was seen above.
  for (int i = 0; i < 20000 && LanguageProcessTable::Get().GetCount() > 0; ++i) SchedulerRound(false, true);
  EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);
  // The stopped process goes on tracing: it stops on its next line too (and runs from there).
  std::string stops;
  for (const Stop& stop : window.stops) stops += stop.method + ":" + std::to_string(stop.line) + " ";
  EXPECT_EQ(stopsInParent, 2u) << stops;
  EXPECT_EQ(stops, "Parent:2 Parent:3 Child:1 ") << "one child traced from its start, the other not";
  EXPECT_EQ(db.Run("vFirst:=<>vFirst\rvSecond:=<>vSecond\rvChildren:=<>vChildren"), 0);
  ASSERT_EQ(window.stops.size(), 3u);
  EXPECT_GT(db.Number("vFirst"), 0);
  EXPECT_NE(db.Number("vFirst"), db.Number("vSecond"));
  EXPECT_EQ(window.stops[2].process, sLONG(db.Number("vFirst"))) << "the first new process is the traced one";
  EXPECT_EQ(db.Number("vChildren"), 2) << "both ran to their end";
}

// The debugger's settings and its watch panes' settings ('dbpr', 'dbws'): read from the store once,
// on first use (empty when none is stored), written only when asked, and read back as written.
class SettingsStoreDebugger final : public VDebugger {
 public:
  SettingsStoreDebugger() : VDebugger(nullptr) {}
  ABreakManager* GetBreakManager() const override { return nullptr; }
  void LoadLists() override {}
  bool BeforeLine(VDBLanguageContext_interpreted&, InterpreterState&, nexa::sWORD) override { return true; }
  void EndOfSteppedRun(VDBLanguageContext_interpreted&, InterpreterState&) override {}
  void RegisterCode(IQzLanguageDatabase*, sLONG, VQzTokens*) override {}
  void UnregisterCode(VQzTokens*) override {}
  bool ReadUserSettings(nexa::OsType type, std::vector<uint8_t>& out) override {
    ++reads[type];
    auto it = stored.find(type);
    if (it == stored.end()) return false;
    out = it->second;
    return true;
  }
  void WriteUserSettings(nexa::OsType type, const std::vector<uint8_t>& data) override { stored[type] = data; }
  std::map<nexa::OsType, std::vector<uint8_t>> stored;
  std::map<nexa::OsType, int> reads;
};

TEST(DebuggerSettings, AreReadOnceAndStoredWhenAsked) {
  auto debugger = nexa::VRefPtr<SettingsStoreDebugger>::Adopt(new SettingsStoreDebugger);
  {
    auto context = nexa::VRefPtr<VDebugContext>::Adopt(new VDebugContext(debugger.Get()));
    EXPECT_TRUE(context->GetSettingsData().empty());
    EXPECT_TRUE(context->GetSettingsData().empty());
    EXPECT_EQ(debugger->reads[VDebugContext::kSettingsType], 1) << "read once";
    context->SetSettingsData({1, 2, 3}, true);
    context->SetWatchSettingsData({9}, false);
    EXPECT_EQ(context->GetWatchSettingsData(), std::vector<uint8_t>{9});
    EXPECT_EQ(debugger->reads[VDebugContext::kWatchSettingsType], 0) << "set before any read: nothing read";
  }
  EXPECT_EQ(debugger->stored.count(nexa::MakeOsType('d', 'b', 'p', 'r')), 1u);
  EXPECT_EQ(debugger->stored.count(nexa::MakeOsType('d', 'b', 'w', 's')), 0u) << "not asked to store";
  auto again = nexa::VRefPtr<VDebugContext>::Adopt(new VDebugContext(debugger.Get()));
  EXPECT_EQ(again->GetSettingsData(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(again->GetWatchSettingsData().empty());
}

// The database's own debugger keeps them in the database's resources, under the current user's
// number: a context asked to store writes them there, and a new context reads them back.
TEST(DebuggerSettings, TheDatabasesDebuggerKeepsThemInItsResourcesForTheUser) {
  InstallDebugger();
  DatabaseCommandRunner db(R"(<base name="Settings"><table name="T"><field name="f" type="10"/></table></base>)");
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  VDBLanguageRoot* root = db.LanguageContext()->GetRoot();
  ASSERT_NE(root, nullptr);
  VDebugger* debugger = root->GetDebugger();
  ASSERT_NE(dynamic_cast<VDatabaseDebugger*>(debugger), nullptr) << "the library's debugger";
  CPseudoResManager* resources = reinterpret_cast<VQzDatabase*>(db.Database())->GetPseudoResourceManager();
  ASSERT_NE(resources, nullptr);
  const nexa::OsType settings = nexa::MakeOsType('d', 'b', 'p', 'r'), panes = nexa::MakeOsType('d', 'b', 'w', 's');
  std::vector<nexa::uBYTE> stored;
  {
    auto context = nexa::VRefPtr<VDebugContext>::Adopt(new VDebugContext(debugger));
    EXPECT_TRUE(context->GetSettingsData().empty()) << "nothing stored yet";
    context->SetSettingsData({1, 2, 3}, true);
    context->SetWatchSettingsData({7, 8}, true);
    context->SetWatchSettingsData({9}, false);
  }
  const sLONG user = -debugger->GetBreakManager()->GetUserNumber();
  ASSERT_TRUE(resources->GetResource(settings, user, stored));
  EXPECT_EQ(stored, (std::vector<nexa::uBYTE>{1, 2, 3}));
  ASSERT_TRUE(resources->GetResource(panes, user, stored));
  EXPECT_EQ(stored, (std::vector<nexa::uBYTE>{7, 8})) << "the last change was not to be stored";
  auto again = nexa::VRefPtr<VDebugContext>::Adopt(new VDebugContext(debugger));
  EXPECT_EQ(again->GetSettingsData(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(again->GetWatchSettingsData(), (std::vector<uint8_t>{7, 8}));
}

TEST(DebuggerCallChain, PushAndPopMoveTheCounter) {
  nexa::VRefPtr<AStack> chain = nexa::VRefPtr<AStack>::Adopt(new AStack);
  const nexa::uLONG before = chain->GetChangeCount();
  for (int i = 0; i < 2; ++i) {
    chain->Push(nullptr, nullptr, nullptr);
    chain->Pop();
  }
  EXPECT_EQ(chain->GetChangeCount(), before + 4);
  EXPECT_EQ(chain->GetCount(), 0);
  chain->Push(nullptr, nullptr, nullptr);
  const nexa::uLONG first = chain->GetTopSerial();
  chain->Push(nullptr, nullptr, nullptr);
  EXPECT_NE(chain->GetTopSerial(), first);
  EXPECT_EQ(chain->FindLocalsBySerial(first), nullptr);
}

}  // namespace

// The code view's menu hides the next statement on a caller's level and the copy to the
// expressions for a selection of more than one line (or none).
TEST(DebugCodeMenu, ItemsHiddenForTheLevelAndTheSelection) {
  const struct {
    bool top;
    const char16_t* selection;
    const char* hidden;
  } cases[] = {
      {true, u"$a:=1", "gotoDefinition searchReferences "},
      {false, u"$a:=1", "gotoDefinition searchReferences setNextStatement "},
      {true, u"$a:=1\r$b:=2", "gotoDefinition searchReferences copyToExpressions "},
      {true, u"", "gotoDefinition searchReferences copy copyToExpressions "},
      {false, u"", "gotoDefinition searchReferences copy copyToExpressions setNextStatement "},
  };
  for (const auto& c : cases) {
    std::string hidden;
    for (const std::string& id : VDebugWindowDelegate::HiddenCodeMenuItems(c.top, VString(std::u16string_view(c.selection))))
      hidden += id + " ";
    EXPECT_EQ(hidden, c.hidden) << c.top << " " << VString(std::u16string_view(c.selection)).ToUTF8();
  }
}
