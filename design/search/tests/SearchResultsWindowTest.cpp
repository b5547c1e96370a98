// The results window: it fills on its slices, asks before replacing (the title by the count of
// occurrences; Cancel changes nothing), replaces and marks the rows, and an equal search reuses
// its window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "database/VQzDatabase.h"
#include "design/MethodText.h"
#include "design/VMethodList.h"
#include "design/explorer/GroupMgr.h"
#include "design/explorer/VExplorer.h"
#include "design/search/VSRObject.h"
#include "design/VCodeDescriptor.h"
#include "database/TableProxyHelpers.h"
#include "design/LayoutObject.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/VFormEditorWindow.h"
#include "forms/records/VFormList.h"
#include "platform/components/CodeEditorDocument.h"
#include "design/methodeditor/MethodEditorWindow.h"
#include "design/search/RenameInCode.h"
#include "design/search/SearchResultsWindow.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "lists/VTree.h"
#include "platform/fenestra/VWindow.h"
#include "language/values/VDataSource_proxy.h"
#include "language/interpreter/VDataSource_variable.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/VQzScheduler.h"
#include "security/VSecurityManager.h"
#include "ui/dialogs/FormulaEditorDialog.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

const char* kResultsStructure = R"(<base name="Results" uuid="5A1E0C0DE0000000000000000000E111">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

class SearchResultsWindow : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(kResultsStructure, {{"methods/One.txt", "vName:=\"a\""}, {"methods/Two.txt", "vName:=vName+vOther"}});
  }
  void TearDown() override {
    CloseAllSearchResults();
    CloseDialogSession();
  }
  VQzDatabase* Database() const { return reinterpret_cast<VQzDatabase*>(db->Database()); }
  VRefPtr<VSRParams> VariableSearch(const char* name) {
    auto params = VRefPtr<VSRParams>::Adopt(new VSRParams());
    params->fSearchType = kSRTypeVariable;
    params->fOperator = kSROperatorIs;
    params->fText = VString(name);
    params->SetFlag(kSRVariables, true);
    return params;
  }
  SearchList_Delegate* Open(VSRParams* params, VQzDialog** outDialog) {
    VQzDialog* dialog = ShowSearchResults(Database(), params);
    if (!dialog) return nullptr;
    *outDialog = dialog;
    return dynamic_cast<SearchList_Delegate*>(dialog->GetDelegate());
  }
  std::string MethodText(const char* name) {
    VString text;
    VRefPtr<VQzTokens> tokens = Database()->LoadMethodTokens(Database()->FindProjectMethod(VString(name)), nullptr);
    if (tokens) GetTokensText(*tokens, 0, text);
    return text.ToUTF8();
  }
};

TEST_F(SearchResultsWindow, TheWindowFillsAndAnEqualSearchReusesIt) {
  VQzDialog* dialog = nullptr;
  SearchList_Delegate* window = Open(VariableSearch("vName").Get(), &dialog);
  ASSERT_TRUE(window);
  ASSERT_EQ(window->GetEngine()->GetPhase(), kSRPhaseDone);  // the first slice is taken at once
  EXPECT_EQ(window->GetEngine()->GetOccurrenceCount(), 3);
  EXPECT_EQ(window->GetList()->GetItemCount(), 2);
  VString status;
  dialog->GetTextVariable(VString("GFR_C_Message"), status);
  EXPECT_EQ(status.ToUTF8(), "3 Occurrence(s) Found.");
  EXPECT_EQ(dialog->GetLongVariable(VString("GFR_C_AllowReplace")), 1);
  // The same search, another replacement text: the same window searches again.
  auto again = VariableSearch("vName");
  again->fReplacementText = VString("other");
  VQzDialog* second = nullptr;
  EXPECT_EQ(Open(again.Get(), &second), window);
  EXPECT_EQ(second, dialog);
  EXPECT_EQ(CountSearchResultsWindows(), 1);
  VQzDialog* third = nullptr;
  EXPECT_NE(Open(VariableSearch("vOther").Get(), &third), window);
  EXPECT_EQ(CountSearchResultsWindows(), 2);
}

// The routines the form's buttons call: offered while the window is open, each acting on the
// window of the number it is given.
TEST_F(SearchResultsWindow, TheButtonsRoutinesActOnTheWindowOfTheirNumber) {
  VQzDialog* dialog = nullptr;
  SearchList_Delegate* window = Open(VariableSearch("vName").Get(), &dialog);
  ASSERT_TRUE(window);
  ASSERT_EQ(window->GetList()->GetItemCount(), 2);
  auto* offering = dynamic_cast<VQzDatabase*>(dialog->GetLanguageContext()->GetRoot()->GetDatabase());
  ASSERT_TRUE(offering);
  for (const char* name : {"C_GFR_REMOVE", "C_GFR_REDO", "C_GFR_REPLACE"})
    EXPECT_TRUE(offering->FindNativeMethod(VString(name))) << name;
  // Called from this database's code, as the form's methods call them from the dialogs'.
  for (const char* name : {"C_GFR_REMOVE", "C_GFR_REDO"})
    Database()->RegisterNativeMethod(VString(name), offering->FindNativeMethod(VString(name)));
  const std::string number = std::to_string(window->GetWindowNumber());
  window->GetList()->SetCurrentItem(window->GetList()->GetItemAt(1));
  EXPECT_EQ(db->Run("C_GFR_REMOVE(" + number + "+1000)"), 0);  // no such window: nothing
  EXPECT_EQ(window->GetList()->GetItemCount(), 2);
  EXPECT_EQ(db->Run("C_GFR_REMOVE(" + number + ")"), 0) << db->ParseErrors();
  EXPECT_EQ(window->GetList()->GetItemCount(), 1);
  EXPECT_EQ(db->Run("C_GFR_REDO(" + number + ")"), 0);
  for (int guard = 0; guard < 100 && window->GetEngine()->GetPhase() != kSRPhaseDone; ++guard) window->TimerEvent(dialog);
  EXPECT_EQ(window->GetList()->GetItemCount(), 2);
  for (const char* name : {"C_GFR_REMOVE", "C_GFR_REDO"}) Database()->RegisterNativeMethod(VString(name), nullptr);
  CloseAllSearchResults();
  for (const char* name : {"C_GFR_REMOVE", "C_GFR_REDO", "C_GFR_REPLACE"})
    EXPECT_FALSE(offering->FindNativeMethod(VString(name))) << name;
}

TEST_F(SearchResultsWindow, TheConfirmationCountsTheOccurrencesAndCancelChangesNothing) {
  VQzDialog* dialog = nullptr;
  SearchList_Delegate* window = Open(VariableSearch("vOther").Get(), &dialog);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->ConfirmationTitle().ToUTF8(), "Replace the occurrence of \"vOther\" with:");
  VQzDialog* many = nullptr;
  SearchList_Delegate* names = Open(VariableSearch("vName").Get(), &many);
  EXPECT_EQ(names->ConfirmationTitle().ToUTF8(), "Replace all 3 occurrences of \"vName\" with:");
  QzDialogAnswer cancel;
  cancel.cancelled = true;
  db->Responder().Push(cancel);
  names->ConfirmReplace(many);
  EXPECT_EQ(many->GetLongVariable(VString("GFR_W_searchCompleted")), 1);
  EXPECT_EQ(names->GetEngine()->GetPhase(), kSRPhaseDone);
  EXPECT_EQ(MethodText("Two"), "vName:=vName+vOther");
  // Accepted with a new name: every line is rewritten, the rows turn italic.
  QzDialogAnswer accept;
  accept.values.emplace_back("os_request", VString("vLabel"));
  db->Responder().Push(accept);
  names->ConfirmReplace(many);
  for (int guard = 0; guard < 100 && names->GetEngine()->GetPhase() != kSRPhaseReplaced; ++guard) names->TimerEvent(many);
  EXPECT_EQ(names->GetEngine()->GetPhase(), kSRPhaseReplaced);
  EXPECT_EQ(MethodText("One"), "vLabel:=\"a\"");
  EXPECT_EQ(MethodText("Two"), "vLabel:=vLabel+vOther");
  VString status;
  many->GetTextVariable(VString("GFR_C_Message"), status);
  EXPECT_EQ(status.ToUTF8(), "All 3 Occurrence(s) Successfully Replaced.");
  VTreeItem* method = names->GetList()->GetItemAt(1);
  ASSERT_TRUE(method && method->GetSubList());
  EXPECT_EQ(method->GetSubList()->GetItemAt(1)->GetStyle(), 2);
}

TEST_F(SearchResultsWindow, ARenamedMethodIsRenamedInItsCallersAndATakenNameChangesNothing) {
  ASSERT_TRUE(db->Define("Caller", "One\rTwo"));
  db->Run("$x:=1");
  VMethodList* list = Database()->GetMethodList();
  ASSERT_TRUE(list);
  const sLONG caller = list->FindIdByName(VString("Caller"));
  ASSERT_NE(caller, 0);
  // Taken: the alert, and neither the list nor the code changes.
  EXPECT_FALSE(RenameProjectMethod(Database(), VString("One"), VString("Two"), true));
  EXPECT_NE(list->FindIdByName(VString("One")), 0);
  EXPECT_EQ(CountSearchResultsWindows(), 0);
  // Not one method name: refused, whatever the callers hold.
  for (const char* bad : {"x:=1", "Alert", "a(1)", "1st"}) {
    EXPECT_FALSE(RenameProjectMethod(Database(), VString("One"), VString(bad), true)) << bad;
    EXPECT_NE(list->FindIdByName(VString("One")), 0) << bad;
    EXPECT_EQ(list->FindIdByName(VString(bad)), 0) << bad;
  }
  EXPECT_EQ(CountSearchResultsWindows(), 0);
  // A method its owner group guards: only a member renames it.
  VSecurityManager* security = Database()->GetSecurityManager();
  ASSERT_TRUE(security);
  const sLONG owners = security->CreateGroup(true, VString("Owners"));
  const sLONG clerk = security->CreateUser(true, VString("Clerk"));
  const sLONG one = list->FindIdByName(VString("One"));
  uBYTE record[kMethodRecordSize];
  std::memcpy(record, list->GetRecordById(one), kMethodRecordSize);
  for (int i = 0; i < 4; ++i) record[kMethodRecordOwner + i] = uBYTE(uLONG(owners) >> (8 * i));
  ASSERT_TRUE(list->SetMethodRecord(one, record));
  ASSERT_TRUE(security->SetProcessUser(clerk));
  EXPECT_FALSE(RenameProjectMethod(Database(), VString("One"), VString("First"), true));
  EXPECT_EQ(list->FindIdByName(VString("One")), one);
  EXPECT_EQ(CountSearchResultsWindows(), 0);
  security->AddUserToGroups(clerk, {owners});
  // Free: the list, then every call, replaced without asking once the search is complete.
  ASSERT_TRUE(RenameProjectMethod(Database(), VString("One"), VString("First"), true));
  EXPECT_EQ(list->FindIdByName(VString("One")), 0);
  ASSERT_EQ(CountSearchResultsWindows(), 1);
  for (int guard = 0; guard < 200; ++guard) {
    clock.AdvanceTicks(10);
    RunSearchResultsSlices();
  }
  EXPECT_EQ(MethodText("Caller"), "First \rTwo ");
}

// The rename dialog: what it asks, where each rename goes, and the names it refuses.
TEST_F(SearchResultsWindow, TheRenameDialogRenamesInTheMethodOrInAllCode) {
  present = false;  // the dialog is answered by the responder
  auto answer = [&](const char* name, const char* also) {
    QzDialogAnswer a;
    a.hit = "bOK";
    a.values.emplace_back("GFR_R_ReplaceString", VString(name));
    if (also) a.values.emplace_back("GFR_R_ReplaceAlso", VString(also));
    db->Responder().Push(a);
  };
  std::vector<std::string> inMethod;
  const RenameInMethod renameInMethod = [&](const VString& from, const VString& to) {
    inMethod.push_back(from.ToUTF8() + ">" + to.ToUTF8());
  };
  auto requests = [&] { return db->Responder().GetRequests().size(); };
  // A local: the method editor renames it; the box is not offered.
  answer("$b", nullptr);
  size_t before = requests();
  RunRenameVariableDialog(Database(), VString("$a"), renameInMethod);
  ASSERT_EQ(requests(), before + 1);
  EXPECT_EQ(db->Responder().GetRequests().back().form, "GFR_Rename");
  EXPECT_EQ(db->Responder().GetRequests().back().Text("GFR_renameTitle").ToUTF8(), "Rename local variable \"$a\" into:");
  EXPECT_EQ(inMethod, std::vector<std::string>{"$a>$b"});
  // A process variable with the box cleared: in the method too.
  answer("vLabel", "0");
  RunRenameVariableDialog(Database(), VString("vName"), renameInMethod);
  EXPECT_EQ(inMethod, (std::vector<std::string>{"$a>$b", "vName>vLabel"}));
  EXPECT_EQ(CountSearchResultsWindows(), 0);
  // Not one variable name: the alert, and nothing renamed anywhere.
  for (const char* bad : {"", "vThisNameIsLongerThanThirtyOne12", "a+b", "Alert", "One", "vName:=1"}) {
    answer(bad, "1");
    before = requests();
    RunRenameVariableDialog(Database(), VString("vName"), renameInMethod);
    ASSERT_EQ(requests(), before + 2) << bad;
    EXPECT_EQ(db->Responder().GetRequests().back().Text("mess0").ToUTF8(), "Invalid variable name") << bad;
  }
  EXPECT_EQ(inMethod.size(), 2u);
  EXPECT_EQ(CountSearchResultsWindows(), 0);
  // Cancelled: nothing.
  QzDialogAnswer cancel;
  cancel.cancelled = true;
  db->Responder().Push(cancel);
  RunRenameVariableDialog(Database(), VString("vName"), renameInMethod);
  EXPECT_EQ(inMethod.size(), 2u);
  // A name its scope already has: the alert, and neither the method nor the code changes.
  const VariableTakenInMethod taken = [](const VString& to) { return to.ToUTF8() == "$c"; };
  struct TakenCase {
    const char *from, *to, *also;
  };
  for (const TakenCase& c : {TakenCase{"$a", "$c", nullptr}, TakenCase{"vName", "$c", "0"}, TakenCase{"vName", "vOther", "1"}}) {
    answer(c.to, c.also);
    before = requests();
    RunRenameVariableDialog(Database(), VString(c.from), renameInMethod, taken);
    ASSERT_EQ(requests(), before + 2) << c.to;
    EXPECT_EQ(db->Responder().GetRequests().back().Text("mess0").ToUTF8(),
              std::string("The name \"") + c.to + "\" cannot be given to the variable: another variable has it.");
  }
  EXPECT_EQ(inMethod.size(), 2u);
  EXPECT_EQ(CountSearchResultsWindows(), 0);
  // The box left checked: every use in all code, replaced once the search is complete.
  answer("vLabel", nullptr);
  RunRenameVariableDialog(Database(), VString("vName"), renameInMethod);
  EXPECT_EQ(inMethod.size(), 2u);
  ASSERT_EQ(CountSearchResultsWindows(), 1);
  present = true;
  for (int guard = 0; guard < 200 && MethodText("Two") != "vLabel:=vLabel+vOther"; ++guard) {
    clock.AdvanceTicks(10);
    RunSearchResultsSlices();
  }
  EXPECT_EQ(MethodText("One"), "vLabel:=\"a\"");
  EXPECT_EQ(MethodText("Two"), "vLabel:=vLabel+vOther");
}

// The search dialog's folder popup shows the explorer's groups; the one chosen limits the search
// to its methods, and the dialog opens on it again next time.
TEST_F(SearchResultsWindow, TheSearchDialogSearchesTheExplorerGroupChosen) {
  auto groups = VRefPtr<GroupMgr>::Adopt(NewGroupMgr(Database(), false));
  Database()->SetGroupManager(groups.Get());
  ObjectQzGroup* work = groups->CreateGroup(VString("Work"), false);
  ASSERT_TRUE(work);
  ObjectQz* one = groups->FindMethodObject(Database()->GetMethodList()->FindIdByName(VString("One")));
  ASSERT_TRUE(one && groups->MoveObjectToGroup(one, work, false));
  // The user at the dialog: what the popup shows and selects, then a choice (0: left as shown).
  std::vector<std::string> shown;
  sLONG selectedAtOpen = -1;
  auto find = [&](sLONG folder) {
    actions.push_back([&, folder] {
      VQzDialog* dialog = VQzDialog::GetDialogOfWindow(VWindowMgr::Get()->GetFrontWindow());
      ASSERT_TRUE(dialog);
      auto variable = VRefPtr<VDataSource_variable>::Adopt(
          new VDataSource_variable(dialog->GetLanguageContext(), 1, VString("GFR_X_Folders"), 5));
      VDataSource_array popup(variable.Get());
      shown.clear();
      for (sLONG i = 1; i <= popup.GetCount(); ++i) {
        VString text;
        popup.GetTextElement(i, text);
        shown.push_back(text.ToUTF8());
      }
      selectedAtOpen = popup.GetSelectedElement();
      if (folder > 0) popup.SetSelectedElement(sWORD(folder));
      dialog->SetTextVariable(VString("GFR_R_textToFind"), VString("vName"));
      dialog->Accept();
      dialog->Release();
    });
    SearchAgain(Database());
  };
  find(2);
  EXPECT_EQ(shown, (std::vector<std::string>{"No group", "Work"}));
  EXPECT_EQ(selectedAtOpen, 1);
  EXPECT_EQ(GetGlobalSearchParams()->fFolder, work->GetID());
  ASSERT_EQ(CountSearchResultsWindows(), 1);
  SearchList_Delegate* window = nullptr;
  for (sLONG number = 1; !window && number < 1000; ++number) window = FindSearchResultsWindow(number);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->GetEngine()->GetOccurrenceCount(), 1);  // One's line only
  // Shown again on the group; the first position searches everywhere.
  find(0);
  EXPECT_EQ(selectedAtOpen, 2);
  EXPECT_EQ(GetGlobalSearchParams()->fFolder, work->GetID());
  find(1);
  EXPECT_EQ(GetGlobalSearchParams()->fFolder, 0);
  CloseAllSearchResults();
  Database()->SetGroupManager(nullptr);
}

// The search dialog offers the texts searched before, newest first, and its formula routine
// edits the text with the formula editor.
TEST_F(SearchResultsWindow, TheSearchDialogOffersTheHistoryAndEditsAFormula) {
  AddToFindHistory(VString("older"));
  AddToFindHistory(VString("newer"));
  std::vector<std::string> offered;
  std::string edited;
  actions.push_back([&] {
    VQzDialog* dialog = VQzDialog::GetDialogOfWindow(VWindowMgr::Get()->GetFrontWindow());
    ASSERT_TRUE(dialog);
    auto variable = VRefPtr<VDataSource_variable>::Adopt(
        new VDataSource_variable(dialog->GetLanguageContext(), 1, VString("GFR_X_WhatValue"), 5));
    VDataSource_array history(variable.Get());
    for (sLONG i = 0; i <= std::min<sLONG>(2, history.GetCount()); ++i) {
      VString text;
      history.GetTextElement(i, text);
      offered.push_back(text.ToUTF8());
    }
    // Called from this database's code, as the form's button calls it from the dialogs'.
    const VString routine("C_GLOBAL_FIND_GET_FORMULA");
    Database()->RegisterNativeMethod(routine, FormDatabase(dialog)->FindNativeMethod(routine));
    present = false;  // the formula editor is answered by the responder
    QzDialogAnswer formula;
    formula.hit = "bOK";
    formula.values.emplace_back("vFormula", VString("2+3"));
    db->Responder().Push(formula);
    db->Run("vF:=\"1+2\"\rC_GLOBAL_FIND_GET_FORMULA(->vF)");
    edited = db->Text("vF");
    present = true;
    Database()->RegisterNativeMethod(routine, nullptr);
    dialog->Cancel();
    dialog->Release();
  });
  EXPECT_FALSE(RunGlobalSearchDialog(Database()));
  EXPECT_EQ(offered, (std::vector<std::string>{"newer", "newer", "older"}));
  EXPECT_EQ(edited, "2+3");
}

TEST_F(SearchResultsWindow, TheRenameDialogRenamesAMethodUnlessItsNameIsTaken) {
  ASSERT_TRUE(db->Define("Caller", "One\rTwo"));
  db->Run("$x:=1");
  VMethodList* list = Database()->GetMethodList();
  const sLONG one = list->FindIdByName(VString("One"));
  ASSERT_NE(one, 0);
  present = false;  // the dialog is answered by the responder
  auto answer = [&](const char* name) {
    QzDialogAnswer a;
    a.hit = "bOK";
    a.values.emplace_back("GFR_R_ReplaceString", VString(name));
    db->Responder().Push(a);
  };
  // Its own name: nothing happens, no alert.
  answer("One");
  size_t before = db->Responder().GetRequests().size();
  RunRenameMethodDialog(Database(), one);
  EXPECT_EQ(db->Responder().GetRequests().size(), before + 1);
  EXPECT_EQ(db->Responder().GetRequests().back().Text("GFR_renameTitle").ToUTF8(), "Rename method \"One\" into:");
  // Another method's name: its alert, the code untouched.
  answer("Two");
  before = db->Responder().GetRequests().size();
  RunRenameMethodDialog(Database(), one);
  EXPECT_EQ(db->Responder().GetRequests().size(), before + 2);
  EXPECT_EQ(db->Responder().GetRequests().back().form, "attention");
  EXPECT_NE(list->FindIdByName(VString("One")), 0);
  EXPECT_EQ(MethodText("Caller"), "One \rTwo ");
  EXPECT_EQ(CountSearchResultsWindows(), 0);
  // A free name: the list, then the callers.
  answer("First");
  RunRenameMethodDialog(Database(), one);
  EXPECT_EQ(list->FindIdByName(VString("First")), one);
  present = true;
  for (int guard = 0; guard < 200 && MethodText("Caller") != "First \rTwo "; ++guard) {
    clock.AdvanceTicks(10);
    RunSearchResultsSlices();
  }
  EXPECT_EQ(MethodText("Caller"), "First \rTwo ");
}

// A search asked for in another process opens in the design process, and the same search asked
// again searches again in the window it has.
TEST_F(SearchResultsWindow, ASearchFromAnotherProcessOpensInTheDesignProcess) {
  InstallScheduler();
  static VQzDatabase* database;
  static VSRParams* params;
  static bool posted, stop;
  static sLONG shownIn;
  database = Database();
  auto search = VariableSearch("vName");
  params = search.Get();
  stop = false;
  shownIn = -1;
  // The design session's process: what is posted to it runs between its events, and it gives
  // the results windows their slices.
  const sLONG design = NewProcess(VString("design"), [](void*) {
    while (!stop) {
      WaitNextProcessEvent(1, 0);
      if (shownIn < 0 && CountSearchResultsWindows() > 0) shownIn = CurrentProcessNumber();
      RunSearchResultsSlices();
    }
  }, 1, 256 * 1024, 0, nullptr);
  ASSERT_GT(design, 0);
  SetDesignProcessNumber(design);
  auto ask = [&] {
    posted = false;
    const sLONG n = NewProcess(VString("asker"), [](void*) { posted = PostSearchResults(database, params); }, 1,
                               256 * 1024, 0, nullptr);
    ASSERT_GT(n, 0);
    for (int i = 0; i < 200 && (ProcessExists(n) || !posted); ++i) SchedulerRound(false, true);
    EXPECT_TRUE(posted);
  };
  ask();
  for (int i = 0; i < 200 && CountSearchResultsWindows() == 0; ++i) SchedulerRound(false, true);
  ASSERT_EQ(CountSearchResultsWindows(), 1);
  ask();
  for (int i = 0; i < 20; ++i) SchedulerRound(false, true);
  EXPECT_EQ(CountSearchResultsWindows(), 1);
  EXPECT_EQ(shownIn, design);
  stop = true;
  for (int i = 0; i < 200 && ProcessExists(design); ++i) {
    clock.AdvanceTicks(2);  // its wait ends
    SchedulerRound(false, true);
  }
  EXPECT_FALSE(ProcessExists(design));
  // Without a design process the asking process shows it itself.
  SetDesignProcessNumber(-1);
  CloseAllSearchResults();
  EXPECT_FALSE(PostSearchResults(database, params));
  EXPECT_EQ(CountSearchResultsWindows(), 1);
  UninstallScheduler();
}

// The callers of a project method and what methods depend on, each in a results window of its
// own search; nothing for a method the list does not know, nor for no method.
TEST_F(SearchResultsWindow, TheCallersAndTheDependenciesOfAMethodOpenTheirSearches) {
  SetDesignProcessNumber(-1);
  CloseAllSearchResults();
  const sLONG one = Database()->FindProjectMethod(VString("One"));
  const auto lastParams = [] {
    VSRParams* found = nullptr;
    for (sLONG n = 1; n <= 50; ++n)
      if (SearchList_Delegate* window = FindSearchResultsWindow(n)) found = window->GetParams();
    return found;
  };
  SearchCallers(Database(), 9999);
  SearchDependencies(Database(), {});
  SearchDependencies(Database(), {9999});
  EXPECT_EQ(CountSearchResultsWindows(), 0);
  SearchCallers(Database(), one);
  ASSERT_EQ(CountSearchResultsWindows(), 1);
  VSRParams* callers = lastParams();
  ASSERT_NE(callers, nullptr);
  EXPECT_EQ(callers->fSearchType, kSRTypeMethod);
  EXPECT_EQ(callers->fText.ToUTF8(), "One");
  EXPECT_EQ(callers->fOperator, kSROperatorIs);
  EXPECT_EQ(callers->fDateOperator, kSRDateAny);
  for (SRFlag flag : {kSRInMethods, kSRMenuItemMethods, kSRUserStartupMethods, kSRInForms}) EXPECT_TRUE(callers->Flag(flag)) << flag;
  EXPECT_FALSE(callers->Flag(kSRCaseSensitive));
  SearchDependencies(Database(), {one});
  ASSERT_EQ(CountSearchResultsWindows(), 2);
  VSRParams* dependencies = lastParams();
  ASSERT_NE(dependencies, nullptr);
  EXPECT_EQ(dependencies->fSearchType, kSRTypeDependencies);
  EXPECT_TRUE(dependencies->fText.IsEmpty());
  ASSERT_EQ(dependencies->fObjects.size(), 1u);
  for (SRFlag flag : {kSRFieldNames, kSRTableNames, kSRPluginCommands}) EXPECT_TRUE(dependencies->Flag(flag)) << flag;
  CloseAllSearchResults();
}

// A comment found opens the explorer on the commented method, its comment in the pane; a table's
// comment opens nothing.
TEST_F(SearchResultsWindow, ACommentFoundOpensTheExplorerOnItsMethod) {
  const sLONG one = Database()->FindProjectMethod(VString("One"));
  auto code = VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(Database(), one));
  auto method = VRefPtr<VSRMethod>::Adopt(new VSRMethod(code.Get()));
  auto table = VRefPtr<VSRTable>::Adopt(new VSRTable(GetDatabaseTableProxy(Database(), 1)));
  VRefPtr<VSRExplorerComment>::Adopt(new VSRExplorerComment(table.Get(), 0))->OpenInEditor(nullptr);
  VExplorer* explorer = VExplorer::Get(Database(), false);
  EXPECT_FALSE(explorer && explorer->IsOpen());
  VRefPtr<VSRExplorerComment>::Adopt(new VSRExplorerComment(method.Get()))->OpenInEditor(nullptr);
  explorer = VExplorer::Get(Database(), false);
  ASSERT_TRUE(explorer && explorer->IsOpen());
  EXPECT_EQ(explorer->GetPage(), kExplorerPageMethods);
  EXPECT_EQ(explorer->GetPreviewMode(), 0);
  EXPECT_EQ(explorer->GetDialog()->GetLongVariable(VString("cShowb2")), 1);
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(explorer->RetainSelectedItem());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetUserData(), nullptr);
  EXPECT_EQ(item->GetLongProperty(VString("X")), one);
  VExplorer::ForgetAll();
}

class FormReplace : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(kResultsStructure,
                      {{"forms/Card.json", R"({"name": "Card", "pages": [{"objects": [
                         {"class": "text", "name": "tDear", "rect": [10, 10, 30, 200], "text": "Dear vName"},
                         {"class": "variable", "name": "fName", "rect": [40, 10, 60, 200], "variable": "vName",
                          "type": "alpha"}]}]})"}});
  }
  void TearDown() override {
    VFormEditorMgr::CloseAll();
    CloseDialogSession();
  }
  VQzDatabase* Database() const { return reinterpret_cast<VQzDatabase*>(db->Database()); }
  sLONG CardKey() const {
    VFormList* forms = Database()->GetProjectFormList();
    return forms ? forms->GetEntryValueByName(VString("Card")) : 0;
  }
  // The stored form's property, as a new editor loads it.
  std::string Stored(const char* object, sLONG property) {
    LayoutEditor editor(nullptr, CardKey());
    if (!editor.LoadForm(-1)) return "(not loaded)";
    LayoutObject* o = FindLayoutObject(editor, 1, VString(object));
    if (!o) o = FindLayoutObject(editor, 0, VString(object));
    VString text;
    return o && GetLayoutPropertyText(*o, property, text) ? text.ToUTF8() : "(none)";
  }
  sLONG ReplaceAll(const char* find, const char* by) {
    auto params = VRefPtr<VSRParams>::Adopt(new VSRParams());
    params->fText = VString(find);
    params->fReplacementText = VString(by);
    params->fOperator = kSROperatorContains;
    params->SetFlag(kSRObjectTexts, true);
    params->SetFlag(kSRVariables, true);
    engine = std::make_unique<VSREngine>(Database(), params.Get(), nullptr);
    engine->RunToEnd(nullptr);
    const sLONG found = engine->GetOccurrenceCount();
    engine->StartReplacing(nullptr);
    while (engine->GetPhase() == kSRPhaseReplacing) engine->ReplaceNext();
    return found;
  }
  std::unique_ptr<VSREngine> engine;
};

TEST_F(FormReplace, AClosedFormIsChangedThroughAHiddenEditorAndSaved) {
  ASSERT_NE(CardKey(), 0);
  EXPECT_EQ(ReplaceAll("vName", "vLabel"), 2);
  EXPECT_EQ(engine->GetReplacedCount(), 2);
  EXPECT_EQ(Stored("tDear", 242), "Dear vLabel");
  EXPECT_EQ(Stored("fName", 241), "vLabel");
}

TEST_F(FormReplace, AFormOpenInItsEditorIsChangedThereAndLeftUnsaved) {
  VFormEditorWindow* window = VFormEditorMgr::OpenFormEditorByName(VString("Card"));
  ASSERT_TRUE(window);
  EXPECT_EQ(ReplaceAll("vName", "vLabel"), 2);
  LayoutObject* text = FindLayoutObject(*window->GetEditor(), 1, VString("tDear"));
  if (!text) text = FindLayoutObject(*window->GetEditor(), 0, VString("tDear"));
  ASSERT_TRUE(text);
  VString shown;
  ASSERT_TRUE(GetLayoutPropertyText(*text, 242, shown));
  EXPECT_EQ(shown.ToUTF8(), "Dear vLabel");
  EXPECT_EQ(Stored("tDear", 242), "Dear vName");  // the designer saves it, or not
}

TEST_F(SearchResultsWindow, UnusedSearchesOfferNoReplacement) {
  auto params = VRefPtr<VSRParams>::Adopt(new VSRParams());
  params->fSearchType = kSRTypeUnused;
  params->SetFlag(kSRUnusedMethods, true);
  VQzDialog* dialog = nullptr;
  SearchList_Delegate* window = Open(params.Get(), &dialog);
  ASSERT_TRUE(window);
  EXPECT_EQ(dialog->GetLongVariable(VString("GFR_C_AllowReplace")), 0);
  // Neither method is called, nor the session's error method.
  EXPECT_EQ(window->GetEngine()->GetOccurrenceCount(), 3);
}

}  // namespace

// The method editor's code menu opens the rename dialog on the variable at the caret.
TEST_F(SearchResultsWindow, TheMethodEditorRenamesTheVariableAtTheCaretThroughTheDialog) {
  present = false;  // the dialog is answered by the responder
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Two"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  auto shown = [&] {
    VString text;
    editor->GetDocument().GetText(text);
    return text.ToUTF8();
  };
  auto rename = [&](const char* typed) {
    QzDialogAnswer a;
    a.hit = "bOK";
    a.values.emplace_back("GFR_R_ReplaceString", VString(typed));
    a.values.emplace_back("GFR_R_ReplaceAlso", VString("0"));
    db->Responder().Push(a);
    editor->GetDocument().SelectRange(1, 1, 0, 0, false);
    EXPECT_TRUE(editor->DoContextMenuItem("rename"));
  };
  rename("vLabel");
  EXPECT_EQ(db->Responder().GetRequests().back().form, "GFR_Rename");
  EXPECT_EQ(shown(), "vLabel:=vLabel+vOther");
  // A name the method already has: the alert, and the text stays.
  rename("vOther");
  EXPECT_EQ(db->Responder().GetRequests().back().Text("mess0").ToUTF8(),
            "The name \"vOther\" cannot be given to the variable: another variable has it.");
  EXPECT_EQ(shown(), "vLabel:=vLabel+vOther");
  EXPECT_EQ(CountSearchResultsWindows(), 0);
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Saved);
  EXPECT_EQ(MethodText("Two"), "vLabel:=vLabel+vOther");
}
