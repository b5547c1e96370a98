// The method editor on a real database: its design lock (a method another editor, process or
// client holds opens read-only and is never stored over; reverting after the holder let go makes
// it editable) and the macros that run by themselves when a method loads, is saved or closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "design/VCodeDescriptor.h"
#include "design/explorer/GroupMgr.h"
#include "design/MethodText.h"
#include "design/MethodEditorPreferences.h"
#include "platform/components/CodeEditorDocument.h"
#include "design/methodeditor/MethodEditorClipboards.h"
#include "design/methodeditor/MethodEditorCommands.h"
#include "design/methodeditor/MethodEditorDefinition.h"
#include "design/methodeditor/MethodEditorLayout.h"
#include "resources/CPseudoResManager.h"
#include "design/methodeditor/MethodEditorWindow.h"
#include "ui/dialogs/tests/DialogSessionTest.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/DialogArrays.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "forms/input/DialQzRec.h"
#include "forms/objects/controls/VFormObject_BevelButton.h"
#include "forms/objects/controls/VFormObject_CPlugin.h"
#include "platform/components/VCodeEditorComponent.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/fenestra/VApplication.h"
#include "platform/winsys/WindowServerKeys.h"
#include "resources/VQzUserLockManager.h"

using namespace nexa;

namespace {

class MethodEditorSession : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(R"(<base name="Locks" uuid="5A1E0C0DE0000000000000000000D1AB">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table></base>)",
                {{"methods/Greet.txt", "$a:=1"},
                 {"methods/Named.txt", "If (True)\rDeclare text($name)\rEnd if\r$name:=\"Ada\"\r$other:=1"},
                 {"methods/Compiler_Vars.txt",
                  "// How many came\rDeclare real(vCount)\rDeclare text(<>gName)  // shared\rDeclare real(vLast)"},
                 {"methods/Uses.txt", "vCount:=1\r<>gName:=\"A\"\rvOther:=2\rAlert(\"Nowhere\")\rGreet\rvLast:=0"}});
  }
  void TearDown() override { CloseDialogSession(); }
  VQzDatabase* Database() const { return reinterpret_cast<VQzDatabase*>(db->Database()); }
  std::string Stored() const {
    VString text;
    VRefPtr<VQzTokens> tokens = Database()->LoadMethodTokens(Database()->FindProjectMethod(VString("Greet")), nullptr);
    if (tokens) GetTokensText(*tokens, 0, text);
    return text.ToUTF8();
  }
  std::string Shown(MethodEditorWindow& editor) const {
    VString text;
    editor.GetDocument().GetText(text);
    return text.ToUTF8();
  }
  // Typed at the end of the caret's line of the front editor.
  void Type(const char* text) {
    server.InjectKey(kKeyEnd, 0);
    server.InjectText(text);
    while (VApplication::ProcessWindowEvents(0)) {
    }
  }
  // A macro file in "Macros v2" beside the structure.
  void WriteMacros(const std::string& macros) {
    const std::filesystem::path folder = Database()->GetStructureFilePath().parent_path() / "Macros v2";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Events.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<macros>" << macros
                                         << "</macros>\n";
  }
};

TEST_F(MethodEditorSession, AMethodHeldElsewhereOpensReadOnlyAndIsNotStoredOver) {
  const sLONG id = Database()->FindProjectMethod(VString("Greet"));
  ASSERT_GT(id, 0);
  VQzUserLock* held = GetUserLockManager(Database())->LockMethod(id, VString("Greet"), nullptr, 0, nullptr, nullptr);
  ASSERT_NE(held, nullptr);

  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  EXPECT_FALSE(editor->IsEditable());
  EXPECT_TRUE(editor->GetDocument().IsReadOnly());
  EXPECT_EQ(editor->GetDialog()->GetLongVariable(VString("me_lock")), 1);
  EXPECT_EQ(Shown(*editor), "$a:=1");
  Type("2");
  EXPECT_EQ(Shown(*editor), "$a:=1") << "a read-only text takes no keys";
  EXPECT_FALSE(editor->IsModified());

  // What the holder stores meanwhile is what the editor shows once it reverts; with the lock
  // given back, the revert takes it and the text may change.
  auto tokens = VRefPtr<VQzTokens>::Adopt(NewMethodTokensToStore(VString("$a:=7")));
  ASSERT_TRUE(tokens);
  ASSERT_EQ(Database()->SaveMethodTokens(*tokens, id), 0);
  EXPECT_TRUE(editor->Revert());
  EXPECT_FALSE(editor->IsEditable()) << "still held";
  EXPECT_EQ(Shown(*editor), "$a:=7");
  EXPECT_EQ(editor->GetDialog()->GetLongVariable(VString("me_lock")), 1);
  held->Release();
  EXPECT_TRUE(editor->Revert());
  EXPECT_TRUE(editor->IsEditable());
  EXPECT_EQ(editor->GetDialog()->GetLongVariable(VString("me_lock")), 0) << "the toolbar's menus offer again";
  Type("2");
  EXPECT_EQ(Shown(*editor), "$a:=72");

  // While this editor holds the method, a second one opens read-only, and closing it stores
  // nothing over the first's work.
  MethodEditorWindow* second = MethodEditorWindow::Open(Database(), VString("Greet"), nullptr, &error);
  ASSERT_NE(second, nullptr) << error.ToUTF8();
  EXPECT_FALSE(second->IsEditable());
  EXPECT_EQ(second->CloseAndStore(), MethodEditorWindow::Outcome::Unchanged);
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Saved);
  EXPECT_EQ(Stored(), "$a:=72");

  // Closed, the method is free again.
  editor = MethodEditorWindow::Open(Database(), VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  EXPECT_TRUE(editor->IsEditable());
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Unchanged);
}

// The window is the dialog of the form "ObjectMethodEditor": its plug-in area "editor" is the code
// editor component's, showing the editor's document; the list panes, their splitters and titles
// lie under it as the window's size and the panes' widths give, the find bar and the caret's
// place in the strip at the bottom.
TEST_F(MethodEditorSession, TheEditorIsTheFormsCodeAreaWithTheListPanesLaidOutUnderIt) {
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  VQzDialog* dialog = editor->GetDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetFormName().ToUTF8(), "ObjectMethodEditor");
  EXPECT_EQ(dialog->GetWindow().GetTitle().ToUTF8(), "Greet - Method");
  EXPECT_EQ(dialog->GetLongVariable(VString("me_lock")), 0);
  EXPECT_EQ(dialog->GetLongVariable(VString("me_lock_run")), 0);
  EXPECT_EQ(dialog->GetLongVariable(VString("me_nb_liste")), 4) << "the default panes";
  EXPECT_EQ(dialog->GetLongVariable(VString("me_expand_list")), 1);
  auto* object = dynamic_cast<VFormObject_CPlugin*>(dialog->FindObject(VString("editor")));
  ASSERT_NE(object, nullptr);
  auto* area = dynamic_cast<ICodeEditorArea*>(object->GetAreaInstance());
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(&area->GetDocument(), &editor->GetDocument());

  // 640 by 420: the lists take a third (140), the code ends 3 above the splitter at 237.
  auto rect = [dialog](const char* name) {
    VFormObject* found = dialog->FindObject(VString(name));
    if (!found) return std::string("none");
    VRect at;
    found->GetWindowBounds(at);
    return std::to_string(sLONG(at.GetY())) + "," + std::to_string(sLONG(at.GetX())) + "," +
           std::to_string(sLONG(at.GetBottom())) + "," + std::to_string(sLONG(at.GetRight())) +
           (dialog->IsObjectVisible(VString(name), false) ? "" : " hidden");
  };
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"editor", "50,0,234,640"},         {"me_Split_liste", "235,0,239,640"}, {"me_titre1", "240,3,258,157"},
      {"me_split1", "240,158,397,162"},     {"me_titre4", "240,483,258,637"},
      {"me_split4", "240,638,397,642"},   {"me_SearchFieldW", "399,28,417,128"},           {"vCursorPos", "399,464,417,524"}};
  for (const auto& [name, at] : expected) EXPECT_EQ(rect(name), at) << name;
  EXPECT_NE(rect("me_titre5").find("hidden"), std::string::npos) << "a fifth pane is not shown";
  VString title;
  dialog->GetObjectTitle(VString("me_titre3"), false, title);
  EXPECT_EQ(title.ToUTF8(), "Methods");
  dialog->SetObjectTitle(VString("me_titre3"), false, VString("Stale"));
  RefreshMethodEditorTitles();
  dialog->GetObjectTitle(VString("me_titre3"), false, title);
  EXPECT_EQ(title.ToUTF8(), "Methods") << "the titles are written again";
  // Without the lists the code goes down to the strip at the bottom; back again with them.
  ASSERT_TRUE(editor->DoCommand(MethodEditorCode("mVLS")));
  EXPECT_EQ(rect("editor"), "50,0,392,640");
  EXPECT_NE(rect("me_titre1").find("hidden"), std::string::npos);
  EXPECT_NE(rect("me_Split_liste").find("hidden"), std::string::npos);
  EXPECT_EQ(dialog->GetLongVariable(VString("me_expand_list")), 0);
  ASSERT_TRUE(editor->DoCommand(MethodEditorCode("mVLS")));
  EXPECT_EQ(rect("editor"), "50,0,234,640");
  EXPECT_EQ(rect("me_titre1"), "240,3,258,157");

  // A click on a pane's splitter tells the form's methods the kinds of the lists shown.
  const WindowID native = dialog->GetWindow().GetNativeWindow();
  for (bool down : {true, false}) server.InjectMouseButton(native, 160, 300, kWSButtonLeft, down, 0);
  while (VApplication::ProcessWindowEvents(0)) {
  }
  VRefPtr<VDataSource_variable> kinds = dialogarrays::DialogVariable(dialog, "_me_liste");
  VDataSource_array array(kinds.Get());
  std::vector<double> shown;
  for (sLONG i = 1; i <= array.GetCount(); ++i) {
    double kind = 0;
    array.GetRealElement(i, &kind);
    shown.push_back(kind);
  }
  EXPECT_EQ(shown, (std::vector<double>{1, 5, 6, 12}));

  // Typed into the area, the caret's place follows in the status.
  Type("2");
  EXPECT_EQ(Shown(*editor), "$a:=12");
  VString where;
  dialog->GetTextVariable(VString("vCursorPos"), where);
  EXPECT_EQ(where.ToUTF8(), "1:7 *");
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Saved);
}

// Two editors open show each their own caret's place in the status line: typing in the one in
// front leaves the other's as it was, and it stays after the other one closed.
TEST_F(MethodEditorSession, EachEditorsStatusLineShowsItsOwnCaret) {
  VString error;
  MethodEditorWindow* greet = MethodEditorWindow::Open(Database(), VString("Greet"), nullptr, &error);
  ASSERT_NE(greet, nullptr) << error.ToUTF8();
  Type("2");
  MethodEditorWindow* named = MethodEditorWindow::Open(Database(), VString("Named"), nullptr, &error);
  ASSERT_NE(named, nullptr) << error.ToUTF8();
  named->GetDialog()->GetWindow().Raise();
  Type("x");
  auto where = [](MethodEditorWindow& editor) {
    VString shown;
    editor.GetDialog()->GetTextVariable(VString("vCursorPos"), shown);
    return shown.ToUTF8();
  };
  EXPECT_EQ(where(*named), "1:11 *");
  EXPECT_EQ(where(*greet), "1:7 *");
  EXPECT_EQ(greet->CloseAndStore(), MethodEditorWindow::Outcome::Saved);
  EXPECT_EQ(where(*named), "1:11 *");
  EXPECT_EQ(named->CloseAndStore(), MethodEditorWindow::Outcome::Saved);
}

// The window's rectangle kept for the method (top, left, bottom, right), at least 380 by 350: the
// dialog's window opens there, and closing writes where it is.
TEST_F(MethodEditorSession, TheDialogsWindowOpensWhereTheMethodsRectangleSaysAtLeast380By350) {
  const sLONG id = Database()->FindProjectMethod(VString("Greet"));
  CPseudoResManager* resources = Database()->GetPseudoResourceManager();
  ASSERT_NE(resources, nullptr);
  const OsType type = OsType(GetWindowRectType(1));
  const std::vector<uint8_t> small = WriteStoredWindowRect(EditorRect{40, 60, 240, 360});
  ASSERT_EQ(resources->WriteResource(type, id, small.data(), small.size()), 0);
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  const VRect bounds = editor->GetDialog()->GetWindow().GetBounds();
  EXPECT_EQ(std::vector<GReal>({bounds.GetX(), bounds.GetY(), bounds.GetWidth(), bounds.GetHeight()}),
            std::vector<GReal>({60, 40, 380, 350}));
  // 350 high: the lists take a third (116), the code ends at 350 - 43 - 116 - 3.
  VRect code;
  editor->GetDialog()->FindObject(VString("editor"))->GetWindowBounds(code);
  EXPECT_EQ(code.GetBottom(), 188);
  editor->GetDialog()->GetWindow().SetBounds(VRect(70, 50, 500, 400));
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Unchanged);
  std::vector<uBYTE> kept;
  ASSERT_TRUE(resources->GetResource(type, id, kept));
  const auto rect = ReadStoredWindowRect(std::vector<uint8_t>(kept.begin(), kept.end()));
  ASSERT_TRUE(rect);
  EXPECT_EQ(*rect, (EditorRect{50, 70, 450, 570}));
}

// The lists keep the height chosen for them: a window made too small for it shows them lower,
// made large again shows them as chosen, and closing keeps the choice.
TEST_F(MethodEditorSession, ShrinkingTheWindowAndEnlargingItAgainGivesTheListsTheirChosenHeight) {
  MethodEditorPanes chosen;
  chosen.SetDefaults();
  chosen.listHeight = 300;
  chosen.Write(Database()->GetUserPreferences());
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  VWindow window = editor->GetDialog()->GetWindow();
  const auto codeBottom = [&] {
    VRect code;
    editor->GetDialog()->FindObject(VString("editor"))->GetWindowBounds(code);
    return sLONG(code.GetBottom());
  };
  // The code ends at the height - 43 - the lists - 3; the lists at most the height - 143.
  for (const auto& [high, bottom] : std::vector<std::pair<GReal, sLONG>>{{700, 354}, {380, 97}, {700, 354}}) {
    window.SetBounds(VRect(60, 40, 500, high));
    IdleProcessDialogRecords();
    EXPECT_EQ(codeBottom(), bottom) << high;
  }
  window.SetBounds(VRect(60, 40, 500, 380));
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Unchanged);
  MethodEditorPanes kept;
  kept.Read(Database()->GetUserPreferences());
  EXPECT_EQ(kept.listHeight, 300);
}

// Each runs on its event only, its tags expanded and its caret tag dropped, at the caret; a
// method opened read-only gets none.
TEST_F(MethodEditorSession, EventMacrosRunWhenTheMethodLoadsIsSavedAndCloses) {
  WriteMacros(R"(<macro name="Loaded" method_event="on_load" type_ahead="false"><text>// <method_name/> opened<caret/>
</text></macro>
<macro name="Stored" method_event="on_save" in_menu="false"><text>
// stored</text></macro>
<macro name="Closed" method_event="on_close"><text>
// closed</text></macro>
<macro name="Plain"><text>// never by itself</text></macro>)");
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  EXPECT_EQ(Shown(*editor), "// Greet opened\r$a:=1");
  EXPECT_TRUE(editor->IsModified());
  Type("2");  // the caret stayed after the inserted line
  ASSERT_TRUE(editor->Save());
  EXPECT_EQ(Shown(*editor), "// Greet opened\r$a:=12\r// stored");
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Saved);
  // Closing: the closing macro, then the saving one for the change it made.
  const std::string stored = Stored();
  EXPECT_NE(stored.find("$a:=12"), std::string::npos) << stored;
  EXPECT_NE(stored.find("// stored\r  // closed\r  // stored"), std::string::npos) << stored;

  // Read-only, the text stays as stored.
  const sLONG id = Database()->FindProjectMethod(VString("Greet"));
  VQzUserLock* held = GetUserLockManager(Database())->LockMethod(id, VString("Greet"), nullptr, 0, nullptr, nullptr);
  editor = MethodEditorWindow::Open(Database(), VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  const std::string shown = Shown(*editor);
  EXPECT_EQ(shown.find("Greet opened"), shown.rfind("Greet opened")) << "loading added nothing: " << shown;
  EXPECT_FALSE(editor->IsModified());
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Unchanged);
  held->Release();
}

// File > Close and Control-W close the window as its close box does, once the command that asked
// has returned: the typed line is stored, and nothing typed afterwards reaches the method. Undo
// and Redo, which the editor has none of, show disabled.
TEST_F(MethodEditorSession, FileCloseAndControlWCloseTheWindowAsItsCloseBoxDoes) {
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Control-W" : "File > Close");
    std::vector<MethodEditorWindow::Outcome> heard;
    VString error;
    MethodEditorWindow* editor = MethodEditorWindow::Open(
        Database(), VString("Greet"), [&](MethodEditorWindow::Outcome outcome, const std::string&) { heard.push_back(outcome); },
        &error);
    ASSERT_NE(editor, nullptr) << error.ToUTF8();
    EXPECT_FALSE(editor->IsMenuItemEnabled(1500, 1));
    EXPECT_FALSE(editor->IsMenuItemEnabled(1500, 2));
    EXPECT_TRUE(editor->IsMenuItemEnabled(1400, 6));
    Type(byKey ? "+2" : "+1");
    if (byKey) {
      server.InjectKey('W', kWSModControl);
    } else {
      EXPECT_TRUE(editor->DoMenuItem(1400, 6));
      EXPECT_TRUE(heard.empty()) << "closed under the command that asked";
    }
    while (VApplication::ProcessWindowEvents(0)) {
    }
    ASSERT_EQ(heard, std::vector<MethodEditorWindow::Outcome>{MethodEditorWindow::Outcome::Saved});
    EXPECT_EQ(Stored(), byKey ? "$a:=1+1+2" : "$a:=1+1");
  }
}

// Control-End takes the caret to the end of the method, Control-Home to its start; with Shift
// they select from the caret to there.
TEST_F(MethodEditorSession, ControlEndAndControlHomeGoToTheEndAndTheStartOfTheMethod) {
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Named"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  CodeEditorDocument& document = editor->GetDocument();
  document.SelectRange(2, 2, 1, 1, true);
  auto press = [&](uLONG key, uLONG modifiers) {
    server.InjectKey(key, modifiers);
    while (VApplication::ProcessWindowEvents(0)) {
    }
    sLONG start = 0, end = 0, startLine = 0, endLine = 0;
    document.GetSelection(start, end, startLine, endLine);
    return std::to_string(startLine) + ":" + std::to_string(start) + "-" + std::to_string(endLine) + ":" +
           std::to_string(end);
  };
  EXPECT_EQ(press(kKeyEnd, kWSModControl), "4:9-4:9");
  EXPECT_EQ(press(kKeyHome, kWSModControl), "0:0-0:0");
  document.SelectRange(2, 2, 1, 1, true);
  EXPECT_EQ(press(kKeyEnd, kWSModControl | kWSModShift), "1:2-4:9");
  document.SelectRange(2, 2, 1, 1, true);
  EXPECT_EQ(press(kKeyHome, kWSModControl | kWSModShift), "0:0-1:2");
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Unchanged);
}

// A line that does not parse is marked as it is typed (its message in the status line when the
// caret is on it), and stored as it was typed; put right, the mark goes.
TEST_F(MethodEditorSession, ALineThatDoesNotParseIsMarkedAndStoredAsTyped) {
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  CodeEditorDocument& document = editor->GetDocument();
  const struct {
    const char* typed;
    const char* mark;
  } cases[] = {{"$x:=((1+", "A parenthesis is not closed."}, {"Alert(\"unfinished", "A text is not closed."}};
  for (const auto& c : cases) {
    server.InjectKey(kKeyEnd, kWSModControl);
    Type("");
    server.InjectKey(kKeyReturn, 0);
    Type(c.typed);
    const sLONG last = document.GetLineCount() - 1;
    EXPECT_EQ(document.GetLine(last).text.ToUTF8(), c.typed);
    EXPECT_EQ(document.GetLine(last).errorText.ToUTF8(), c.mark);
  }
  EXPECT_TRUE(document.GetLine(0).errorText.IsEmpty());
  EXPECT_TRUE(editor->Save());
  EXPECT_EQ(Stored(), "$a:=1\r$x:=((1+\rAlert(\"unfinished");
  // Closed: the mark of the line put right goes.
  Type("\")");
  EXPECT_TRUE(document.GetLine(document.GetLineCount() - 1).errorText.IsEmpty());
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Saved);
}

// F12 on a variable takes the caret to its declaration, opening the fold that hides it.
TEST_F(MethodEditorSession, F12GoesToTheDeclarationOfTheVariableAtTheCaret) {
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Named"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  CodeEditorDocument& document = editor->GetDocument();
  document.SetLineFolded(0, true);
  document.SelectRange(2, 2, 3, 3, true);
  server.InjectKey(kKeyF1 + 11, 0);
  while (VApplication::ProcessWindowEvents(0)) {
  }
  sLONG start = 0, end = 0, startLine = 0, endLine = 0;
  document.GetSelection(start, end, startLine, endLine);
  EXPECT_EQ(startLine, 1);
  EXPECT_FALSE(document.IsLineFolded(0));
  // Undeclared: the caret stays.
  document.SelectRange(2, 2, 4, 4, true);
  EXPECT_FALSE(editor->GoToDefinition());
  document.GetSelection(start, end, startLine, endLine);
  EXPECT_EQ(startLine, 4);
  EXPECT_FALSE(editor->IsModified());
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Unchanged);
}

// F12 on a process or interprocess variable no line of the method declares finds it in the
// "Compiler_" methods; a command, a method and a form name are told for what they are.
TEST_F(MethodEditorSession, F12FindsWhatTheWordAtTheCaretIsDefinedBy) {
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Uses"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  CodeEditorDocument& document = editor->GetDocument();
  const sLONG compiler = Database()->FindProjectMethod(VString("Compiler_Vars"));
  const sLONG greet = Database()->FindProjectMethod(VString("Greet"));
  using Kind = MethodDefinition::Kind;
  const struct {
    sLONG line, start, end;  // the selection
    Kind kind;
    sLONG number, declared;
    const char* text;
  } cases[] = {
      {0, 2, 2, Kind::CompilerVariable, compiler, 1, "Declare real : vCount\r// How many came"},
      {1, 3, 3, Kind::CompilerVariable, compiler, 2, "Declare text : <>gName\r// shared"},
      {5, 1, 1, Kind::CompilerVariable, compiler, 3, "Declare real : vLast"},
      {2, 1, 1, Kind::Variable, 0, -1, ""},  // declared nowhere
      {4, 2, 2, Kind::Method, greet, -1, ""},
      {3, 9, 9, Kind::Form, 0, -1, ""},  // a text that names no form
      {4, 0, 5, Kind::Method, greet, -1, ""},  // a selection: its first word
      {0, 0, 6, Kind::CompilerVariable, compiler, 1, "Declare real : vCount\r// How many came"},
  };
  for (const auto& c : cases) {
    document.SelectRange(c.start, c.end, c.line, c.line, false);
    const MethodDefinition found = FindDefinition(Database(), document);
    EXPECT_EQ(found.kind, c.kind) << c.line << ":" << c.start;
    EXPECT_EQ(found.number, c.number) << c.line << ":" << c.start;
    EXPECT_EQ(found.declaration.line, c.declared) << c.line << ":" << c.start;
    EXPECT_EQ(found.declaration.text.ToUTF8(), c.text) << c.line << ":" << c.start;
  }
  document.SelectRange(1, 1, 3, 3, false);
  const MethodDefinition command = FindDefinition(Database(), document);
  EXPECT_EQ(command.kind, Kind::Command);
  EXPECT_GT(command.number, 0);
  document.SelectRange(9, 9, 3, 3, false);
  EXPECT_EQ(FindDefinition(Database(), document).name.ToUTF8(), "Nowhere");

  // The window follows it: the caret stays, the declaration is found.
  document.SelectRange(2, 2, 0, 0, true);
  EXPECT_TRUE(editor->GoToDefinition());
  sLONG start = 0, end = 0, startLine = 0, endLine = 0;
  document.GetSelection(start, end, startLine, endLine);
  EXPECT_EQ(startLine, 0);
  document.SelectRange(1, 1, 3, 3, true);
  EXPECT_FALSE(editor->GoToDefinition());
  EXPECT_FALSE(editor->IsModified());
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Unchanged);
}

// The menu bar's items stand for four-character commands; the editor does those it has, by code.
TEST_F(MethodEditorSession, CommandsByTheirCodesAndTheMenuItemsThatStandForThem) {
  auto code = [](const char* text) {
    return text[0] ? (uLONG(uint8_t(text[0])) << 24) | (uLONG(uint8_t(text[1])) << 16) |
                         (uLONG(uint8_t(text[2])) << 8) | uLONG(uint8_t(text[3]))
                   : uLONG(0);
  };
  const struct {
    sLONG menu, item;
    const char* code;
  } items[] = {{151, 1, "mFND"}, {151, 11, "mRAL"}, {186, 7, "mFAL"},  {189, 6, "mSFN"}, {300, 1, "mGTD"},
               {300, 30, "mPRP"}, {1400, 8, "SAVE"}, {1500, 4, "CUT "}, {46, 3, "mEXM"},  {300, 5, ""},
               {186, 3, ""},      {1500, 3, ""},     {999, 1, ""}};
  for (const auto& i : items) EXPECT_EQ(GetMethodEditorMenuCommand(i.menu, i.item), code(i.code)) << i.menu << "/" << i.item;

  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Named"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  CodeEditorDocument& document = editor->GetDocument();
  sLONG start = 0, end = 0, startLine = 0, endLine = 0;
  auto caretLine = [&] {
    document.GetSelection(start, end, startLine, endLine);
    return startLine;
  };
  // Folding the block that holds the caret, and every block.
  document.SelectRange(2, 2, 1, 1, true);
  EXPECT_TRUE(editor->DoCommand(code("mFLD")));
  EXPECT_TRUE(document.IsLineFolded(0));
  EXPECT_EQ(caretLine(), 0) << "the caret leaves the fold";
  EXPECT_TRUE(editor->DoMenuItem(186, 2));  // unfold
  EXPECT_FALSE(document.IsLineFolded(0));
  document.SelectRange(2, 2, 1, 1, true);
  EXPECT_TRUE(editor->DoCommand(code("mFAL")));
  EXPECT_TRUE(document.IsLineFolded(0));
  EXPECT_EQ(caretLine(), 0);
  EXPECT_TRUE(editor->DoCommand(code("mUFA")));
  EXPECT_FALSE(document.IsLineFolded(0));
  // A bookmark toggled on the caret's line.
  document.SelectRange(0, 0, 3, 3, true);
  EXPECT_TRUE(editor->DoCommand(code("mBMT")));
  EXPECT_TRUE(document.GetLine(3).bookmark);
  EXPECT_TRUE(editor->DoMenuItem(184, 1));
  EXPECT_FALSE(document.GetLine(3).bookmark);
  // From bookmark to bookmark, around the end; all of them removed.
  document.ToggleBookmark(1);
  document.ToggleBookmark(4);
  document.SelectRange(0, 0, 0, 0, true);
  const struct {
    const char* code;
    sLONG line;
  } moves[] = {{"mNBM", 1}, {"mNBM", 4}, {"mNBM", 1}, {"mPBM", 4}, {"mSOB", 4}};
  for (const auto& m : moves) {
    EXPECT_TRUE(editor->DoCommand(code(m.code)));
    EXPECT_EQ(caretLine(), m.line) << m.code;
  }
  EXPECT_TRUE(editor->DoMenuItem(184, 2));
  EXPECT_EQ(document.FindBookmark(0, true), -1);
  // The block around the caret: selected, its start, its end.
  document.SelectRange(1, 1, 1, 1, true);
  EXPECT_TRUE(editor->DoCommand(code("mSEB")));
  document.GetSelection(start, end, startLine, endLine);
  EXPECT_EQ(startLine, 0);
  EXPECT_EQ(endLine, 2);
  EXPECT_TRUE(editor->DoCommand(code("mEOB")));
  EXPECT_EQ(caretLine(), 2);
  EXPECT_TRUE(editor->DoCommand(code("mSOB")));
  EXPECT_EQ(caretLine(), 0);
  // To the line with a structure error, whichever way.
  document.SetLineErrorText(3, VString("misplaced"));
  EXPECT_TRUE(editor->DoMenuItem(300, 16));
  EXPECT_EQ(caretLine(), 3);
  EXPECT_TRUE(editor->DoCommand(code("mPRV")));
  EXPECT_EQ(caretLine(), 3) << "the only one";
  document.SelectRange(0, 0, 4, 4, true);
  EXPECT_TRUE(editor->DoCommand(code("mPRV")));
  EXPECT_EQ(caretLine(), 3);
  document.SetLineErrorText(3, VString());
  // Go to definition from the menu: $name is declared on line 1.
  document.SelectRange(2, 2, 3, 3, true);
  EXPECT_TRUE(editor->DoMenuItem(300, 1));
  EXPECT_EQ(caretLine(), 1);
  // The font one point larger, then smaller again.
  const sLONG size = MethodEditorPreferences::Get().GetFontSize();
  EXPECT_TRUE(editor->DoMenuItem(189, 5));
  EXPECT_EQ(MethodEditorPreferences::Get().GetFontSize(), size + 1);
  EXPECT_TRUE(editor->DoCommand(code("mSFN")));
  EXPECT_EQ(MethodEditorPreferences::Get().GetFontSize(), size);
  // The edit items are the keys' (nothing changes); an unknown code and an item the application
  // posts are not handled.
  EXPECT_TRUE(editor->DoCommand(code("COPY")));
  EXPECT_FALSE(editor->DoCommand(code("mZZZ")));
  EXPECT_FALSE(editor->DoMenuItem(300, 5));
  EXPECT_FALSE(editor->IsModified());
  // The case of the selection, from the menu and by code.
  document.SelectRange(0, 5, 3, 3, true);
  EXPECT_TRUE(editor->DoMenuItem(190, 1));
  EXPECT_EQ(document.GetLine(3).text.ToUTF8(), "$NAME:=\"Ada\"");
  EXPECT_TRUE(editor->DoCommand(code("mLWC")));
  EXPECT_EQ(document.GetLine(3).text.ToUTF8(), "$name:=\"Ada\"");
  // User clipboard 2 pasted at the caret, then saved from the menu.
  MethodEditorClipboards::Get().SetUser(2, VString("$x:=3"));
  document.SelectRange(9, 9, 4, 4, true);
  EXPECT_TRUE(editor->DoCommand(code("mPa0") + 2));
  EXPECT_EQ(Shown(*editor), "If (True)\rDeclare text($name)\rEnd if \r$name:=\"Ada\"\r$other:=1$x:=3");
  EXPECT_TRUE(editor->IsModified());
  EXPECT_TRUE(editor->DoMenuItem(1400, 8));
  EXPECT_FALSE(editor->IsModified());
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Unchanged);
}

std::vector<std::pair<uLONG, sLONG>> gRunsAsked;
void RecordRun(uLONG command, sLONG methodID) { gRunsAsked.push_back({command, methodID}); }

// The run, macro and clipboard buttons do what their long variables hold: the run code, the n-th
// macro the toolbar shows (one hidden from the menu only counts), the history entry c - 1; 0 or
// a number past the end does nothing.
TEST_F(MethodEditorSession, TheRunMacroAndClipboardButtonsActOnTheirVariables) {
  WriteMacros(R"(<macro name="Hidden" in_toolbar="false"><text>H</text></macro>
<macro name="MenuLess" in_menu="false"><text>M</text></macro>)");
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  VQzDialog* dialog = editor->GetDialog();
  MethodEditorClipboards::Get().AddToHistory(VString("B"));
  MethodEditorClipboards::Get().AddToHistory(VString("C"));
  dialog->SetLongVariable(VString("me_tb_macro"), 1);
  EXPECT_TRUE(editor->DoToolbarChoice(4));
  EXPECT_EQ(Shown(*editor), "M$a:=1");
  dialog->SetLongVariable(VString("me_tb_macro"), 2);
  EXPECT_FALSE(editor->DoToolbarChoice(4));
  dialog->SetLongVariable(VString("me_tb_clipboard"), 2);
  EXPECT_TRUE(editor->DoToolbarChoice(5));
  EXPECT_EQ(Shown(*editor), "MB$a:=1");
  dialog->SetLongVariable(VString("me_tb_clipboard"), 0);
  EXPECT_FALSE(editor->DoToolbarChoice(5));
  EXPECT_EQ(Shown(*editor), "MB$a:=1");

  gRunsAsked.clear();
  SetMethodRunRequester(&RecordRun);
  dialog->SetLongVariable(VString("me_tb_run"), 0);
  EXPECT_FALSE(editor->DoToolbarChoice(1));
  EXPECT_TRUE(gRunsAsked.empty());
  EXPECT_TRUE(editor->IsModified()) << "nothing stored for a run not asked";
  dialog->SetLongVariable(VString("me_tb_run"), 4);
  EXPECT_TRUE(editor->DoToolbarChoice(1));
  SetMethodRunRequester(nullptr);
  ASSERT_EQ(gRunsAsked.size(), 1u);
  EXPECT_EQ(gRunsAsked[0].first, MethodEditorCode("EXDN"));
  EXPECT_EQ(Stored(), "MB$a:=1") << "saved before it runs";
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Unchanged);
}

// The toolbar's menus are the form's: its run, macro and clipboard buttons are pop-up buttons
// whose own methods choose from the arrays the editor keeps filled, the macros the toolbar shows
// and the previews of the texts copied last; each user clipboard has its button and its text.
TEST_F(MethodEditorSession, TheToolbarsMenusChooseFromTheArraysTheEditorFills) {
  WriteMacros(R"(<macro name="Hidden" in_toolbar="false"><text>H</text></macro>
<macro name="MenuLess" in_menu="false"><text>M</text></macro><macro name="Last"><text>L</text></macro>)");
  MethodEditorClipboards::Get().Clear();
  MethodEditorClipboards::Get().AddToHistory(VString("Substring($t;1)"));
  MethodEditorClipboards::Get().SetUser(2, VString("kept"));
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  VQzDialog* dialog = editor->GetDialog();
  const auto texts = [dialog](const char* name) {
    VRefPtr<VDataSource_variable> variable = dialogarrays::DialogVariable(dialog, name);
    VDataSource_array array(variable.Get());
    std::vector<std::string> out;
    for (sLONG i = 1; i <= array.GetCount(); ++i) out.push_back(dialogarrays::TextElement(dialog, name, sWORD(i)).ToUTF8());
    return out;
  };
  const auto content = [dialog](int button) {
    VString text;
    dialog->GetTextVariable(VString(("me_tb_content_" + std::to_string(button)).c_str()), text);
    return text.ToUTF8();
  };
  EXPECT_EQ(texts("_me_macro"), (std::vector<std::string>{"MenuLess", "Last"}));
  EXPECT_EQ(texts("_me_clipboard"), std::vector<std::string>{" Substring($t;1)"});
  EXPECT_EQ(content(8), "kept");
  EXPECT_EQ(content(6), "");
  for (const char* name : {"me_tb_1", "me_tb_4", "me_tb_5"}) {
    auto* button = dynamic_cast<VFormObject_BevelButton*>(dialog->FindObject(VString(name)));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->HasPopupPart()) << name;
  }
  for (int n = 6; n <= 19; ++n) EXPECT_NE(dialog->FindObject(VString(("me_tb_" + std::to_string(n)).c_str())), nullptr) << n;

  // Shift+Left selects (the area's moves, not the editor's own, which move the caret only); a
  // copy comes first in the previews; Ctrl+Shift+9 keeps the selection in the ninth user
  // clipboard, whose button's text it becomes; with nothing selected nothing is kept.
  editor->GetDocument().SelectRange(2, 2, 0, 0, true);
  server.InjectKey(kKeyLeft, kWSModShift);
  server.InjectKey(kKeyLeft, kWSModShift);
  while (VApplication::ProcessWindowEvents(0)) {
  }
  const auto selection = [editor] {
    VString selected;
    editor->GetDocument().GetSelectedText(selected, true);
    return selected.ToUTF8();
  };
  EXPECT_EQ(selection(), "$a");
  // The end that moved moves back; the other stays.
  server.InjectKey(kKeyRight, kWSModShift);
  while (VApplication::ProcessWindowEvents(0)) {
  }
  EXPECT_EQ(selection(), "a");
  server.InjectKey(kKeyLeft, kWSModShift);
  while (VApplication::ProcessWindowEvents(0)) {
  }
  EXPECT_EQ(selection(), "$a");
  ASSERT_TRUE(editor->DoContextMenuItem("copy"));
  EXPECT_EQ(texts("_me_clipboard"), (std::vector<std::string>{" $a", " Substring($t;1)"}));
  server.InjectKey(kKey0 + 9, kWSModControl | kWSModShift);
  while (VApplication::ProcessWindowEvents(0)) {
  }
  EXPECT_EQ(content(14), "$a");
  ASSERT_NE(MethodEditorClipboards::Get().GetUser(8), nullptr);
  editor->GetDocument().SelectRange(3, 3, 0, 0, true);
  server.InjectKey(kKey0 + 3, kWSModControl | kWSModShift);
  while (VApplication::ProcessWindowEvents(0)) {
  }
  EXPECT_EQ(content(8), "kept");
  EXPECT_EQ(MethodEditorClipboards::Get().GetUser(2)->ToUTF8(), "kept");
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Unchanged);
  MethodEditorClipboards::Get().Clear();
}

// The items of the code area's contextual menu on the selection and the caret.
TEST_F(MethodEditorSession, TheContextMenusItemsActOnTheSelection) {
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  CodeEditorDocument& document = editor->GetDocument();
  document.SelectRange(0, 2, 0, 0, true);  // "$a"
  EXPECT_TRUE(editor->DoContextMenuItem("upper_case"));
  EXPECT_EQ(Shown(*editor), "$A:=1");
  EXPECT_TRUE(editor->DoContextMenuItem("copy"));
  ASSERT_NE(MethodEditorClipboards::Get().GetHistory(0), nullptr);
  EXPECT_EQ(MethodEditorClipboards::Get().GetHistory(0)->ToUTF8(), "$A");
  EXPECT_TRUE(editor->DoContextMenuItem("lower_case"));
  EXPECT_TRUE(editor->DoContextMenuItem("comment"));
  EXPECT_EQ(Shown(*editor), "  //$a:=1");  // comments stand at the comment indentation
  EXPECT_TRUE(editor->DoContextMenuItem("comment"));
  MethodEditorClipboards::Get().SetUser(4, VString("+2"));
  document.SelectRange(5, 5, 0, 0, true);
  EXPECT_TRUE(editor->DoContextMenuItem("user_4"));
  EXPECT_TRUE(editor->DoContextMenuItem("toggle_bookmark"));
  EXPECT_TRUE(document.GetLine(0).bookmark);
  EXPECT_FALSE(editor->DoContextMenuItem("no_such_item"));
  EXPECT_FALSE(editor->DoContextMenuItem("macro_x"));
  EXPECT_EQ(Shown(*editor), "$a:=1+2");
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Saved);
  EXPECT_EQ(Stored(), "$a:=1+2");
}

// A method deleted or put in the trash while its editor is open is not written back: the typed
// text goes to the unstored file and no code comes back under its number.
TEST_F(MethodEditorSession, AMethodDeletedOrTrashedWhileOpenIsNotStoredBackAndItsTextIsKept) {
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  const sLONG id = Database()->FindProjectMethod(VString("Greet"));
  Type("+1");
  EXPECT_TRUE(editor->IsModified());
  ASSERT_TRUE(Database()->LockAndDeleteMethod(id));
  EXPECT_FALSE(editor->Save());
  std::string kept;
  EXPECT_EQ(editor->CloseAndStore(&kept), MethodEditorWindow::Outcome::NotStored);
  ASSERT_FALSE(kept.empty());
  std::ifstream file(kept);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("$a:=1+1"), std::string::npos) << text;
  EXPECT_EQ(Database()->LoadMethodTokens(id, nullptr), nullptr);
  std::filesystem::remove(kept);
  // Put in the trash meanwhile: the editor closes at once, the trashed method keeps its code,
  // the text is kept aside.
  const sLONG named = Database()->FindProjectMethod(VString("Named"));
  bool closed = false;
  MethodEditorWindow::Outcome outcome = MethodEditorWindow::Outcome::Saved;
  kept.clear();
  editor = MethodEditorWindow::Open(
      Database(), VString("Named"),
      [&](MethodEditorWindow::Outcome how, const std::string& where) { closed = true, outcome = how, kept = where; },
      &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  Type("+1");
  GroupMgr* groups = GetGroupMgr(Database());
  nexa::VRefPtr<GroupMgr> own;
  if (!groups) groups = (own = nexa::VRefPtr<GroupMgr>::Adopt(NewGroupMgr(Database(), false))).Get();
  ASSERT_TRUE(groups->MoveObjectToGroup(groups->FindMethodObject(named), groups->GetTrash(), false));
  EXPECT_TRUE(closed);
  EXPECT_EQ(outcome, MethodEditorWindow::Outcome::NotStored);
  EXPECT_FALSE(kept.empty());
  if (!kept.empty()) std::filesystem::remove(kept);
  VString code;
  VRefPtr<VQzTokens> tokens = Database()->LoadMethodTokens(named, nullptr);
  ASSERT_TRUE(tokens);
  GetTokensText(*tokens, 0, code);
  EXPECT_EQ(code.ToUTF8().find("+1"), std::string::npos) << code.ToUTF8();
  // Unchanged, it closes as unchanged and writes nothing either.
  editor = MethodEditorWindow::Open(Database(), VString("Uses"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  ASSERT_TRUE(Database()->LockAndDeleteMethod(Database()->FindProjectMethod(VString("Uses"))));
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Unchanged);
}

}  // namespace

namespace {

// Stands for the rename dialog: the new name typed, and what the method said was taken.
struct FakeRenamer {
  static inline std::string asked, typed;
  static inline std::vector<std::string> taken;
  static void Rename(VQzDatabase*, const VString& name, const std::function<void(const VString&, const VString&)>& inMethod,
                     const std::function<bool(const VString&)>& takenInMethod) {
    asked = name.ToUTF8();
    for (const char* other : {"$other", "$nobody", "vCount"})
      if (takenInMethod(VString(other))) taken.emplace_back(other);
    inMethod(name, VString(typed.c_str()));
  }
};

}  // namespace

// The code menu's rename opens the rename dialog on the variable at the caret; every use of it in
// the method takes the new name, and nothing else does.
TEST_F(MethodEditorSession, TheVariableAtTheCaretIsRenamedInTheMethod) {
  SetMethodVariableRenamer(&FakeRenamer::Rename);
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), VString("Named"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  CodeEditorDocument& document = editor->GetDocument();
  FakeRenamer::typed = "$customer";
  document.SelectRange(2, 2, 3, 3, false);  // in "$name" of "$name:="Ada""
  EXPECT_TRUE(editor->DoContextMenuItem("rename"));
  EXPECT_EQ(FakeRenamer::asked, "$name");
  EXPECT_EQ(FakeRenamer::taken, std::vector<std::string>{"$other"});
  EXPECT_EQ(Shown(*editor), "If (True)\rDeclare text($customer)\rEnd if \r$customer:=\"Ada\"\r$other:=1");
  // The caret stays in the renamed variable.
  sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
  document.GetSelection(startPosition, endPosition, startLine, endLine);
  EXPECT_EQ(startLine, 3);
  EXPECT_EQ(startPosition, 2);
  // Neither a command nor a text literal is a variable: the dialog is not opened.
  FakeRenamer::asked.clear();
  for (const sLONG line : {1, 3}) {
    const sLONG at = line == 1 ? 2 : 13;
    document.SelectRange(at, at, line, line, false);
    editor->DoCommand(MethodEditorCode("RnFi"));
    EXPECT_EQ(FakeRenamer::asked, "") << line;
  }
  SetMethodVariableRenamer(nullptr);
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Saved);
}

// A table's trigger and the database methods open by their descriptors, each showing and storing
// its own code, even where a project method has the trigger's table's name.
class MethodEditorOfOtherCode : public MethodEditorSession {
 protected:
  void SetUp() override {
    OpenDialogSession(R"(<base name="Codes" uuid="5A1E0C0DE0000000000000000000D1AC">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table></base>)",
                      {{"methods/Item.txt", "$a:=1"},
                       {"database-methods/onStartup.txt", "$a:=3"},
                       {"tables/Item/trigger.txt", "$a:=4"}});
  }
  std::string StoredCode(sLONG id) const {
    VString text;
    VRefPtr<VQzTokens> tokens = Database()->LoadMethodTokens(id, nullptr);
    if (tokens) GetTokensText(*tokens, 0, text);
    return text.ToUTF8();
  }
};

TEST_F(MethodEditorOfOtherCode, TriggersAndDatabaseMethodsOpenByTheirDescriptors) {
  VQzDatabase_application_impl* application = Database()->GetApplicationDatabase();
  ASSERT_NE(application, nullptr);
  const sLONG trigger = application->GetTriggerMethodId(GetDatabaseTableProxy(Database(), 1));
  const sLONG startup = Database()->GetDatabaseMethod(kDatabaseMethod_OnStartup);
  const sLONG project = Database()->FindProjectMethod(VString("Item"));
  ASSERT_GT(trigger, 0);
  ASSERT_GT(startup, 0);
  ASSERT_GT(project, 0);

  struct Case {
    VRefPtr<VCodeDescriptor> code;
    sLONG id;
    const char* shown;
  };
  // The trigger's descriptor is found by its table even when its code id is stale; the database
  // method by its number, then by its name alone (showing what the first stored).
  const Case cases[] = {
      {VRefPtr<VCodeDescriptor>::Adopt(new VTriggerMethodDesc(Database(), 1, 0)), trigger, "$a:=4"},
      {VRefPtr<VCodeDescriptor>::Adopt(new VDatabaseMethodDesc(Database(), startup, VString(), kDatabaseMethod_OnStartup)),
       startup, "$a:=3"},
      {VRefPtr<VCodeDescriptor>::Adopt(new VDatabaseMethodDesc(Database(), 0, VString("onStartup"))), startup, "$a:=39"},
      {VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(Database(), VString("Item"))), project, "$a:=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    VString error;
    MethodEditorWindow* editor = MethodEditorWindow::Open(Database(), *c.code, nullptr, &error);
    ASSERT_NE(editor, nullptr) << error.ToUTF8();
    EXPECT_EQ(Shown(*editor), c.shown);
    EXPECT_TRUE(editor->IsEditable());
    Type("9");
    EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Saved);
    EXPECT_EQ(StoredCode(c.id), std::string(c.shown) + "9");
  }
  // Each stored only its own code.
  EXPECT_EQ(StoredCode(trigger), "$a:=49");
  EXPECT_EQ(StoredCode(project), "$a:=19");

  // What is not there, or not a method, opens nothing and says why.
  const VRefPtr<VCodeDescriptor> missing[] = {
      VRefPtr<VCodeDescriptor>::Adopt(new VDatabaseMethodDesc(Database(), 0, VString(), kDatabaseMethod_OnExit)),
      VRefPtr<VCodeDescriptor>::Adopt(new VDatabaseMethodDesc(Database(), 0, VString("noSuchMethod"))),
      VRefPtr<VCodeDescriptor>::Adopt(new VTriggerMethodDesc(Database(), 7, trigger)),
      VRefPtr<VCodeDescriptor>::Adopt(new VCodeDescriptor(kCodeFormMethod, project, Database())),
  };
  for (const VRefPtr<VCodeDescriptor>& code : missing) {
    VString error;
    EXPECT_EQ(MethodEditorWindow::Open(Database(), *code, nullptr, &error), nullptr);
    EXPECT_FALSE(error.IsEmpty());
  }
}
