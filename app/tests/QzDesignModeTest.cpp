#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/QzDesignMode.h"
#include "app/base/VQzCommand.h"
#include "app/base/VQzEvent.h"
#include "design/VCodeDescriptor.h"
#include "database/VDatabaseServices.h"
#include "design/VExplorerFolders.h"
#include "design/MethodText.h"
#include "design/VMethodList.h"
#include "design/explorer/DesignEditorWindows.h"
#include "design/explorer/GroupMgr.h"
#include "design/explorer/ObjectQzGroup.h"
#include "design/explorer/VExplorer.h"
#include "design/explorer/VObjectsLists.h"
#include "design/methodeditor/MethodEditorLayout.h"
#include "design/methodeditor/MethodEditorWindow.h"
#include "design/search/SearchResultsWindow.h"
#include "design/search/VSRObject.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/fenestra/VApplication.h"
#include "platform/winsys/WindowServerKeys.h"
#include "ui/dialogs/VQzDialog.h"
#include "design/formeditor/VFormEditorWindow.h"
#include "platform/fenestra/VWindow.h"
#include "runtime/QzProcessAPI.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/vuzorere/LegacyMenus.h"
#include "ui/DesignCommands.h"
#include "ui/DesignMenus.h"
#include "ui/dialogs/tests/DialogSessionTest.h"
#include "web/wsdl_import/ASOAPWizardDelegate.h"

namespace {

// The File menu's items that make and open forms and methods run in the design mode, and so do
// the run, compilation, backup, report and settings items, and the Window menu's; the items it
// does not carry stay disabled: without a structure editor, New Table and Structure.
TEST(QzDesignMode, TheMenusCarryTheItemsTheDesignModeRuns) {
  const struct {
    nexa::sWORD menu, item;
    bool carried;
  } kItems[] = {
      {141, 8, true},    // New Form
      {141, 9, true},    // New Method
      {142, 7, true},    // Open Form
      {142, 8, true},    // Open Method
      {141, 5, true},    // New Object Library
      {141, 1, false},   // New Database
      {142, 2, false},   // Open Remote Database
      {1502, 1, true},   // Test Application
      {1502, 3, true},   // Execute Method...
      {1600, 9, true},   // Start Compilation
      {1400, 13, true},  // Backup...
      {1400, 14, true},  // Restore...
      {1801, 1, true},   // Quick Report...
      {1801, 2, true},   // Labels...
      {1600, 12, true},  // Database Settings...
      {1500, 18, true},  // Preferences...
      {141, 7, false},   // New Table
      {1600, 3, false},  // Structure
      {1601, 1, true},   // Minimize
      {1601, 5, true},   // Arrange in Front
      {1400, 20, true},  // Print...
  };
  for (const auto& entry : kItems) {
    const DesignCommand* command = FindDesignCommand(entry.menu, entry.item);
    ASSERT_NE(command, nullptr) << entry.menu << "," << entry.item;
    EXPECT_EQ(IsDesignActionCarried(command->action), entry.carried) << command->name;
  }
}

}  // namespace

namespace {

// The method editor the design mode opens, as the design tools reach it through the registry
// of editor windows.
class DesignModeEditors : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(R"(<base name="Editors" uuid="5A1E0C0DE0000000000000000000ED17">
  <table name="Note"><field name="text" type="10" limiting_length="40"/></table>
</base>)",
                      {{"methods/Greet.txt", "$0:=1\r$0:=2\r$0:=3"},
                       {"forms/Start.json", R"({"name": "Start", "pages": [{"objects": []}]})"}});
  }
  void TearDown() override {
    EndDesignMode();
    CloseDialogSession();
  }
};

TEST_F(DesignModeEditors, TheToolsFindBringForwardRetitleAndCloseTheEditorOfAMethod) {
  VMethodList* methods = db->Database()->GetMethodList();
  const nexa::sLONG greet = methods->FindIdByName(nexa::VString("Greet"));
  ASSERT_GT(greet, 0);
  StartDesignMode(db->Database(), "method-editor:Greet");
  IDesignEditorWindow* editor = FindMethodEditorWindow(db->Database(), greet);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetProcess(), CurrentProcessNumber());
  nexa::VWindow window = nexa::VWindowMgr::Get()->GetFrontWindow();
  EXPECT_EQ(window.GetTitle().ToUTF8(), "Greet - Method");
  auto descriptor = nexa::VRefPtr<VProjectMethodDesc>::Adopt(new VProjectMethodDesc(db->Database(), greet));
  EXPECT_TRUE(OpenMethodEditor(descriptor.Get(), 3));
  // Renamed elsewhere: the window takes the new name.
  ASSERT_TRUE(methods->RenameMethod(greet, nexa::VString("Welcome")));
  RetitleMethodEditor(db->Database(), greet);
  EXPECT_EQ(window.GetTitle().ToUTF8(), "Welcome - Method");
  SaveAllDesignWindows(CurrentProcessNumber());
  // 'cALP' posted to the design process closes its editors as by their close boxes: the editor
  // leaves the registry.
  auto command = nexa::VRefPtr<VQzCommand>::Adopt(new VQzCommand(nexa::MakeOsType('c', 'A', 'L', 'P'), 0, 0, -1));
  auto posted = nexa::VRefPtr<VQzEvent>::Adopt(new VQzEvent(command.Get()));
  EXPECT_TRUE(posted->HandleOnce());
  EXPECT_EQ(FindMethodEditorWindow(db->Database(), greet), nullptr);
}

// A method renamed while its editor is open is named by its new name when the editor closes at
// the end of the design mode.
TEST_F(DesignModeEditors, TheEditorOfAMethodRenamedMeanwhileReportsItsNewNameAtTheEnd) {
  StartDesignMode(db->Database(), "method-editor:Greet");
  VMethodList* methods = db->Database()->GetMethodList();
  ASSERT_TRUE(methods->RenameMethod(methods->FindIdByName(nexa::VString("Greet")), nexa::VString("Twice")));
  testing::internal::CaptureStdout();
  EndDesignMode();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Method Twice unchanged\n");
}

// A method's editor is found by the method, whatever it is named now: renamed while its editor
// is open (from the explorer, from the editor's properties, back again), the method opened by its
// new name comes forward in that editor, and another method given its old name opens its own.
TEST_F(DesignModeEditors, AMethodRenamedWhileItsEditorIsOpenOpensInThatEditorByItsNewName) {
  StartDesignMode(db->Database(), "method-editor:Greet");
  auto* database = reinterpret_cast<VQzDatabase*>(db->Database());
  VMethodList* methods = database->GetMethodList();
  const nexa::sLONG other = CreateProjectMethod(*database, nexa::VString("Other"), nexa::VString("$0:=4"));
  ASSERT_GT(other, 0);
  const auto openByName = [&](const char* name) {
    auto descriptor = nexa::VRefPtr<VProjectMethodDesc>::Adopt(new VProjectMethodDesc(database, nexa::VString(name)));
    return OpenCodeDescriptorEditor(descriptor.Get());
  };
  const auto editors = [] {
    int count = 0;
    for (IDesignEditorWindow* window : GetDesignEditorWindows()) count += window->GetCodeDescriptor() != nullptr;
    return count;
  };
  const auto front = [] { return nexa::VWindowMgr::Get()->GetFrontWindow().GetTitle().ToUTF8(); };
  ASSERT_TRUE(openByName("Other"));
  ASSERT_EQ(editors(), 2);
  const auto rename = [&](const char* name) {
    ASSERT_TRUE(methods->RenameMethod(other, nexa::VString(name)));
    RefreshProjectItemsInExplorerLists(database, other, false);
  };
  for (const char* name : {"Later", "Other", "Last"}) {
    rename(name);
    ASSERT_TRUE(openByName("Greet"));
    ASSERT_TRUE(openByName(name)) << name;
    EXPECT_EQ(editors(), 2) << name;
    EXPECT_EQ(front(), std::string(name) + " - Method");
  }
  // The old name is free for another method, which gets an editor of its own.
  const nexa::sLONG again = CreateProjectMethod(*database, nexa::VString("Later"), nexa::VString("$0:=5"));
  ASSERT_TRUE(openByName("Later"));
  EXPECT_EQ(editors(), 3);
  EXPECT_NE(FindMethodEditorWindow(database, again), nullptr);
  EXPECT_EQ(front(), "Later - Method");
  testing::internal::CaptureStdout();
  EndDesignMode();
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Method Last unchanged"), std::string::npos) << said;
}

// What a method editor of the design mode shows and has not stored is stored before a search: the
// results, and a replace from them, see the text the designer sees.
TEST_F(DesignModeEditors, AMethodEditorsUnstoredLinesAreStoredBeforeASearch) {
  StartDesignMode(db->Database(), "method-editor:Greet");
  VMethodList* methods = db->Database()->GetMethodList();
  const nexa::sLONG greet = methods->FindIdByName(nexa::VString("Greet"));
  IDesignEditorWindow* editor = FindMethodEditorWindow(db->Database(), greet);
  ASSERT_NE(editor, nullptr);
  server.InjectKey(nexa::kKeyEnd, 0);
  server.InjectText("+vFresh");
  while (nexa::VApplication::ProcessWindowEvents(0)) {
  }
  ASSERT_TRUE(editor->IsModified());
  auto params = nexa::VRefPtr<VSRParams>::Adopt(new VSRParams());
  params->fSearchType = kSRTypeVariable;
  params->fOperator = kSROperatorIs;
  params->fText = nexa::VString("vFresh");
  params->SetFlag(kSRVariables, true);
  auto* database = reinterpret_cast<VQzDatabase*>(db->Database());
  VQzDialog* results = ShowSearchResults(database, params.Get());
  ASSERT_NE(results, nullptr);
  auto* window = dynamic_cast<SearchList_Delegate*>(results->GetDelegate());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetEngine()->GetOccurrenceCount(), 1);
  EXPECT_FALSE(editor->IsModified());
  nexa::VString stored;
  if (nexa::VRefPtr<VQzTokens> tokens = database->LoadMethodTokens(greet, nullptr)) GetTokensText(*tokens, 0, stored);
  EXPECT_EQ(stored.ToUTF8(), "$0:=1+vFresh\r$0:=2\r$0:=3");
  CloseAllSearchResults();
}

// The method editor's list panes show the design tools' lists of their kinds: the default four
// (all tables and fields, table forms, methods, commands by themes) each in its pane's list.
TEST_F(DesignModeEditors, TheMethodEditorsPanesShowTheDesignToolsListsOfTheirKinds) {
  VQzDatabase* database = db->Database();
  VObjectsLists* lists = VObjectsLists::Get(database, true);
  ASSERT_NE(lists, nullptr);
  const struct {
    nexa::sLONG kind;
    VTree* expected;
  } kKinds[] = {{1, lists->GetTablesAndFieldsList()}, {4, lists->GetProjectFormsList()},
                {5, lists->GetTableFormsList()},     {6, lists->GetProjectMethodsList()},
                {11, lists->GetCommandsList()},      {12, lists->GetCommandsByThemeList()},
                {15, lists->GetConstantsList()},     {16, lists->GetChoiceListsList()},
                {3, nullptr},                        {9, nullptr}};
  for (const auto& entry : kKinds)
    EXPECT_EQ(GetMethodEditorPaneList(database, entry.kind, 0, nexa::VString()), entry.expected) << entry.kind;
  // A table's pane: the table by its number in the tables' list, its fields.
  const VTree* tables = GetMethodEditorPaneList(database, kListTableNames, 0, nexa::VString());
  ASSERT_NE(tables, nullptr);
  ASSERT_EQ(tables->GetItemCount(), 1);
  EXPECT_EQ(tables->GetItemAt(1)->GetTextRef().ToUTF8(), "Note");
  const VTree* fields = GetMethodEditorPaneList(database, kListTable, 1, nexa::VString());
  ASSERT_NE(fields, nullptr);
  ASSERT_EQ(fields->GetItemCount(), 1);
  EXPECT_EQ(fields->GetItemAt(1)->GetTextRef().ToUTF8(), "text");

  StartDesignMode(database, "method-editor:Greet");
  nexa::VWindow window = nexa::VWindowMgr::Get()->GetFrontWindow();
  ASSERT_EQ(window.GetTitle().ToUTF8(), "Greet - Method");
  auto dialog = nexa::VRefPtr<VQzDialog>::Adopt(VQzDialog::GetDialogOfWindow(window));
  ASSERT_TRUE(dialog);
  const VTree* shown[] = {lists->GetTablesAndFieldsList(), lists->GetTableFormsList(), lists->GetProjectMethodsList(),
                          lists->GetCommandsByThemeList()};
  for (int pane = 0; pane < 4; ++pane) {
    const std::string variable = "me_lh_liste" + std::to_string(pane + 1);
    ASSERT_NE(shown[pane], nullptr);
    EXPECT_EQ(dialog->GetLongVariable(nexa::VString(variable.c_str())), shown[pane]->GetListRef()) << variable;
  }
}

// The explorer's groups in the method editor's panes: every folder with what it holds, one folder's
// content, and the folders' sub-menu with each folder's number and the title of its pane.
class DesignModeFolders : public DesignModeEditors {
 protected:
  void SetUp() override {
    InstallGroupServices();
    DesignModeEditors::SetUp();
  }
  void TearDown() override {
    DesignModeEditors::TearDown();
    GetDatabaseServices().newGroupManager = nullptr;
    VExplorerFolders::SetStore({});
  }
};

TEST_F(DesignModeFolders, TheMethodEditorsFolderPanesShowTheExplorersGroups) {
  VQzDatabase* database = db->Database();
  StartDesignMode(database, "method-editor:Greet");
  GroupMgr* groups = GetGroupMgr(database);
  ASSERT_NE(groups, nullptr);
  const VTree* none = GetMethodEditorPaneList(database, kListFolderNames, 0, nexa::VString());
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->HasItems()) << "no folder yet: the menu leaves its folders out";
  ObjectQzGroup* tools = groups->CreateGroup(nexa::VString("Tools"), false);
  ASSERT_NE(tools, nullptr);
  ObjectQzGroup* inner = groups->CreateGroup(nexa::VString("Inner"), false);
  ASSERT_NE(inner, nullptr);
  const nexa::sLONG greet = database->GetMethodList()->FindIdByName(nexa::VString("Greet"));
  ASSERT_TRUE(groups->MoveObjectToGroupAndSave(groups->FindMethodObject(greet), tools, false, true, false));
  ASSERT_TRUE(groups->MoveObjectToGroupAndSave(inner, tools, false, true, false));

  const VTree* names = GetMethodEditorPaneList(database, kListFolderNames, 0, nexa::VString());
  ASSERT_EQ(names, none) << "the same list, filled again";
  ASSERT_EQ(names->GetItemCount(), 2);
  EXPECT_EQ(names->GetItemAt(1)->GetTextRef().ToUTF8(), "Tools");
  EXPECT_EQ(names->GetItemAt(2)->GetTextRef().ToUTF8(), "   Inner");
  EXPECT_EQ(names->GetItemAt(1)->GetLongProperty(nexa::VString("X")), tools->GetID());
  nexa::VString title;
  ASSERT_TRUE(names->GetItemAt(2)->GetTextProperty(nexa::VString("title"), title));
  EXPECT_EQ(title.ToUTF8(), "Group : Inner");

  const VTree* one = GetMethodEditorPaneList(database, kListOneFolder, tools->GetID(), nexa::VString());
  ASSERT_NE(one, nullptr);
  ASSERT_EQ(one->GetItemCount(), 2);
  EXPECT_EQ(one->GetItemAt(1)->GetTextRef().ToUTF8(), "Greet");
  EXPECT_EQ(one->GetItemAt(2)->GetTextRef().ToUTF8(), "Inner");
  EXPECT_EQ(GetMethodEditorPaneList(database, kListOneFolder, tools->GetID() + 100, nexa::VString()), nullptr);
  const VTree* all = GetMethodEditorPaneList(database, kListAllFolders, 0, nexa::VString());
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->GetItemCount(), 1) << "the folders at the top, the inner one under its parent";
  EXPECT_EQ(all->GetItemAt(1)->GetTextRef().ToUTF8(), "Tools");
  ASSERT_NE(all->GetItemAt(1)->GetSubList(), nullptr);
  EXPECT_EQ(all->GetItemAt(1)->GetSubList()->GetItemCount(), 2);

  // A pane of the editor showing the folder: its title says the folder's kind and name.
  nexa::VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(database, nexa::VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  ASSERT_TRUE(editor->ShowInPane(1, kListOneFolder, tools->GetID()));
  editor->GetDialog()->GetObjectTitle(nexa::VString("me_titre2"), false, title);
  EXPECT_EQ(title.ToUTF8(), "Group : Tools");
  EXPECT_EQ(editor->GetDialog()->GetLongVariable(nexa::VString("me_lh_liste2")), one->GetListRef());
  editor->CloseAndStore();
}

// The macros pane: the macros the macros menu offers, each with its place in that menu (a
// separator counts, and shows no item), which a double click runs.
TEST_F(DesignModeEditors, TheMethodEditorsMacrosPaneListsTheMenusMacrosByTheirPlaces) {
  VQzDatabase* database = db->Database();
  const std::filesystem::path folder = database->GetStructureFilePath().parent_path() / "Macros v2";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Pane.xml") << R"(<?xml version="1.0" encoding="UTF-8"?>
<macros><macro name="Hidden" in_menu="false"><text>H</text></macro><macro name="First"><text>F</text></macro>
<macro name="-"><text/></macro><macro name="Third"><text>T</text></macro></macros>
)";
  const VTree* macros = GetMethodEditorPaneList(database, kListMacros, 0, nexa::VString());
  ASSERT_NE(macros, nullptr);
  ASSERT_EQ(macros->GetItemCount(), 2);
  EXPECT_EQ(macros->GetItemAt(1)->GetTextRef().ToUTF8(), "First");
  EXPECT_EQ(macros->GetItemAt(1)->GetLongProperty(nexa::VString("X")), 1);
  EXPECT_EQ(macros->GetItemAt(2)->GetTextRef().ToUTF8(), "Third");
  EXPECT_EQ(macros->GetItemAt(2)->GetLongProperty(nexa::VString("X")), 3);
  std::filesystem::remove_all(folder);
  VObjectsLists::Forget(database);
}

TEST_F(DesignModeEditors, TheToolsReachTheFormEditorOfAProjectFormByItsDatabaseAndKey) {
  StartDesignMode(db->Database(), "method-editor:Greet");
  VFormEditorWindow* form = VFormEditorMgr::OpenFormEditorByName(nexa::VString("Start"));
  ASSERT_NE(form, nullptr);
  IDesignEditorWindow* editor = FindFormEditorWindow(db->Database(), form->GetFormKey());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetCodeDescriptor(), nullptr);
  RetitleFormEditor(db->Database(), form->GetFormKey(), nexa::VString("Begin"));
  EXPECT_EQ(form->GetWindow().GetTitle().ToUTF8(), "Begin");
  const nexa::sLONG key = form->GetFormKey();
  CloseFormEditorOf(db->Database(), key);
  EXPECT_EQ(FindFormEditorWindow(db->Database(), key), nullptr);
  EXPECT_EQ(VFormEditorMgr::CountEditorWindows(), 0);
}

// The design bar's File/Print follows the window in front as the File menu shows: enabled over a
// method editor and a form editor, greyed over the explorer.
TEST_F(DesignModeEditors, TheDesignBarsPrintIsEnabledOverAnEditorInFrontAndGreyedOverTheExplorer) {
  SetDesignMenuResourcesFolder(QZ_SOURCE_DIR "/app/Resources");
  BuildDesignMenuBars();
  auto* database = reinterpret_cast<VQzDatabase*>(db->Database());
  StartDesignMode(database, "method-editor:Greet");
  const nexa::VWindow method = nexa::VWindowMgr::Get()->GetFrontWindow();
  ASSERT_EQ(method.GetTitle().ToUTF8(), "Greet - Method");
  OpenDesignMenuWindow(database);
  nexa::VMenuBar* bar = nullptr;
  std::vector<nexa::VWindow> windows;
  nexa::VWindowMgr::Get()->GetWindows(windows);
  for (const nexa::VWindow& w : windows)
    if (w.GetTitle().EndsWith(nexa::VString(" - Design"))) bar = nexa::VMenuBar::FindInWindow(w);
  ASSERT_NE(bar, nullptr);
  // As the File menu opens: its owner fills it again first.
  const auto printEnabled = [bar] {
    nexa::VMenu* file = bar->GetMenu(bar->FindMenuByTitle(nexa::VString("File")));
    const auto print = [file] { return file ? file->GetItem(file->FindItemByTitle(nexa::VString("Print..."))) : nullptr; };
    if (!print() || !print()->GetDelegate()) return false;
    print()->GetDelegate()->DoMenuWillShow(file);
    return print() && print()->IsEnabled();
  };
  EXPECT_TRUE(printEnabled());
  ASSERT_TRUE(VExplorer::Get(database, true)->Open(0));
  EXPECT_FALSE(printEnabled());
  VFormEditorWindow* form = VFormEditorMgr::OpenFormEditorByName(nexa::VString("Start"));
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(printEnabled());
  form->CloseEditor(true);
  VFormEditorMgr::DeleteClosedWindows();
  EXPECT_FALSE(printEnabled());
  nexa::VWindow(method).Raise();
  EXPECT_TRUE(printEnabled());
  EndDesignMode();
  ClearDesignMenus();
}

// The Window menu of a design bar lists the design windows open as it shows, grouped by kind and
// sorted by title, the front one checked; its choices bring a window to the front, minimize it
// (still listed) and bring it back.
TEST_F(DesignModeEditors, TheWindowMenuListsTheDesignWindowsAndBringsTheOneChosenToTheFront) {
  SetDesignMenuResourcesFolder(QZ_SOURCE_DIR "/app/Resources");
  BuildDesignMenuBars();
  StartDesignMode(db->Database(), "method-editor:Greet");
  const nexa::VWindow method = nexa::VWindowMgr::Get()->GetFrontWindow();
  ASSERT_EQ(method.GetTitle().ToUTF8(), "Greet - Method");
  VFormEditorWindow* form = VFormEditorMgr::OpenFormEditorByName(nexa::VString("Start"));
  ASSERT_NE(form, nullptr);
  const std::string formTitle = form->GetWindow().GetTitle().ToUTF8();
  auto shown = nexa::VRefPtr<nexa::VMenuBar>::Adopt(new nexa::VMenuBar(600));
  FillShownMenuBar(*shown, *GetBuiltInMenuBar(4), "t:");
  nexa::VMenu* windowMenu = shown->GetMenu(shown->FindMenuByTitle(nexa::VString("Window")));
  ASSERT_NE(windowMenu, nullptr);
  ASSERT_TRUE(IsShownWindowMenu(*windowMenu, "t:"));
  // The items as the menu shows them: "*" marks the checked one, "-" a line, "()" a disabled one.
  const auto lines = [&] {
    EXPECT_TRUE(RefreshShownMenu(*shown, *windowMenu, *GetBuiltInMenuBar(4), "t:"));
    std::string text;
    for (nexa::sLONG i = 0; i < windowMenu->CountItems(); ++i) {
      const nexa::VMenuItem* item = windowMenu->GetItem(i);
      std::string line = item->IsSeparator() ? "-" : item->GetTitle().ToUTF8();
      if (item->IsChecked()) line = "*" + line;
      if (!item->IsSeparator() && !item->IsEnabled()) line = "(" + line + ")";
      text += line + ";";
    }
    return text;
  };
  const std::string fixed = "Minimize;Minimize All;-;Bring All to Front;Arrange in Front;-;";
  EXPECT_EQ(lines(), fixed + "*" + formTitle + ";-;Greet - Method;");
  // The method's item: its editor comes to the front and is the one checked.
  const auto choose = [&](nexa::sLONG item) {
    auto command = nexa::VRefPtr<VQzCommand>::Adopt(
        new VQzCommand(nexa::MakeOsType('W', 'S', 'E', 'L'), item, MakeMenuCommand(1601, item), -1));
    EXPECT_TRUE(nexa::VRefPtr<VQzEvent>::Adopt(new VQzEvent(command.Get()))->HandleOnce());
  };
  choose(9);
  EXPECT_EQ(nexa::VWindowMgr::Get()->GetFrontWindow(), method);
  EXPECT_EQ(lines(), fixed + formTitle + ";-;*Greet - Method;");
  // Minimize: hidden, still listed; Bring All to Front shows it again in front.
  choose(1);
  EXPECT_FALSE(method.IsVisible());
  EXPECT_EQ(lines(), fixed + "*" + formTitle + ";-;Greet - Method;");
  choose(4);
  EXPECT_TRUE(method.IsVisible());
  EXPECT_EQ(nexa::VWindowMgr::Get()->GetFrontWindow(), form->GetWindow());
  // Arrange in Front: one over the other from the top left, the front one a step down and right.
  choose(5);
  EXPECT_EQ(nexa::VWindowMgr::Get()->GetFrontWindow(), form->GetWindow());
  const nexa::VPoint back = method.GetPos(), front = form->GetWindow().GetPos();
  EXPECT_EQ(back.GetX(), 0);
  EXPECT_EQ(back.GetY(), 0);
  EXPECT_EQ(front.GetX(), 24);
  EXPECT_EQ(front.GetY(), 24);
  // A window retitled is listed by its new title, in its place by title.
  RetitleFormEditor(db->Database(), form->GetFormKey(), nexa::VString("Begin"));
  EXPECT_EQ(lines(), fixed + "*Begin;-;Greet - Method;");
  // A window closed leaves the list.
  form->CloseEditor(true);
  VFormEditorMgr::DeleteClosedWindows();
  EXPECT_EQ(lines(), fixed + "*Greet - Method;");
  EndDesignMode();
  ClearDesignMenus();
}

}  // namespace
