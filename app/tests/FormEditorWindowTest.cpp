// The form editor's window on the form editor sample's Input form, in the open host database, on
// the headless window server: one window per form, its title and palette, the places event
// scripts reach in it, and its menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/QzDesignMode.h"
#include "app/base/VQzDialogResponder.h"
#include "app/base/VQzMenuBar.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/VQzDatabase_dialQz.h"
#include "database/tests/OpenTestSupport.h"
#include "design/DrawingObjects.h"
#include "design/FieldDrag.h"
#include "design/LayoutKindDefaults.h"
#include "design/LayoutObject.h"
#include "design/TextObject.h"
#include "design/UserFormDirectory.h"
#include "design/VLayoutDocument.h"
#include "design/VUndoLayout.h"
#include "design/VarObject.h"
#include "design/formeditor/EditorContextMenus.h"
#include "design/formeditor/EditorDialogs.h"
#include "design/formeditor/FormEditorPreferences.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/LayoutEditorLayers.h"
#include "design/formeditor/LayoutEditorTracking.h"
#include "design/formeditor/PropertiesDelegate.h"
#include "design/formeditor/VFormEditorWindow.h"
#include "design/explorer/GroupMgr.h"
#include "design/formwizard/NewFormDialogs.h"
#include "design/methodeditor/MethodEditorWindow.h"
#include "design/VCodeDescriptor.h"
#include "design/toolbox/VObjectLibManager.h"
#include "forms/VFormList.h"
#include "forms/input/FormMenus.h"
#include "forms/input/InputForms.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_Plugin.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VDialogControls.h"
#include "platform/fenestra/IDropable.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VSystemDragAndDrop.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/tests/FenestraTestSupport.h"
#include "platform/fenestra/VMenuTracker.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "platform/vuzorere/LegacyMenus.h"
#include "platform/vuzorere/MacSystem.h"
#include "platform/winsys/WindowServerKeys.h"
#include "reports/VQzPrintManager.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VLegacyResourceFile.h"
#include "tools/MethodSourceTokens.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/VQzScheduler.h"
#include "forms/saisierec.h"
#include "ui/DesignCommands.h"
#include "ui/DesignMenus.h"
#include "ui/FormMenuBars.h"
#include "ui/dialogs/DialogArrays.h"
#include "ui/dialogs/VQzDialog.h"
#include "tools/QzStructureBuilder.h"

using namespace nexa;

namespace {

namespace fs = std::filesystem;

// Hands what was injected to the windows.
void HandleInjected() {
  for (int i = 0; i < 4 && VApplication::ProcessWindowEvents(0); ++i) {
  }
}

class FormEditorWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseFixedInternationalSettings();
    ASSERT_TRUE(LoadProgramLanguage(QZ_SOURCE_DIR "/app/Resources"));
    // The editor's window is a dialog: its form's objects are the input forms' own.
    InstallInputForms();
  }
  void SetUp() override {
    SetWindowServer(&fServer);
    fFolder = PictorTempFolder();
    const std::string structure = fFolder + "/FormDesign.QZB";
    std::vector<std::string> problems;
    ASSERT_TRUE(BuildStructure(QZ_SOURCE_DIR "/examples/formdesign", structure, problems))
        << (problems.empty() ? "" : problems[0]);
    InstallFormListServices();
    fParameters = open_test::Parameters(structure, fFolder + "/FormDesign.QZD", true);
    fDatabase = std::make_unique<open_test::StHostDatabase>(fParameters.Get());
    ASSERT_TRUE(fDatabase->database);
    fTable = (*fDatabase)->GetTableProxy(1);
    // The editor's window is a form of the program's dialogs.
    fDialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(fDialogs) << "the dialog database is built beside the program";
    SetDialogDatabase(fDialogs.Get());
  }
  void TearDown() override {
    VFormEditorMgr::CloseAll();
    VWindowMgr::Get()->CloseAll();
    SetDialogDatabase(nullptr);
    fDialogs = nullptr;
    fDatabase.reset();
    SetWindowServer(nullptr);
    std::error_code ec;
    fs::remove_all(fFolder, ec);
  }

  // A click on the centre of the window's object of that name, through the window server, and
  // its events handled; false when the window has no such object.
  bool ClickObject(VFormEditorWindow& w, const char* name) {
    VFormObject* object = w.GetDialog() ? w.GetDialog()->FindObject(VString(name)) : nullptr;
    if (!object) return false;
    VRect at;
    object->GetWindowBounds(at);
    const WindowID native = w.GetWindow().GetNativeWindow();
    const sLONG x = sLONG(at.GetX() + at.GetWidth() / 2), y = sLONG(at.GetY() + at.GetHeight() / 2);
    const bool sent = fServer.InjectMouseButton(native, x, y, kWSButtonLeft, true, 0) &&
                      fServer.InjectMouseButton(native, x, y, kWSButtonLeft, false, 0);
    HandleInjected();
    return sent;
  }
  // The key of the Input form, and of the end user's copy of it (made when missing); 0 when none.
  sLONG InputFormKey() {
    VFormList* list = fDatabase->database->GetTableFormList(fTable);
    sLONG key = 0;
    return list && list->GetFormAt(list->FindFormByName(VString("Input")), &key, nullptr) ? key : 0;
  }
  sLONG InputUserCopy(sLONG key) {
    return UserFormDirectory::Of(fDatabase->database.Get()).EnsureUserForm(key, "Input", true);
  }

  VHeadlessWindowServer fServer;
  std::string fFolder;
  VRefPtr<VDatabaseStartupParameters> fParameters;
  std::unique_ptr<open_test::StHostDatabase> fDatabase;
  VDBQzTableProxy* fTable = nullptr;
  VRefPtr<VQzDatabase_dialQz> fDialogs;
};

// The Input form's editor with fName alone selected; null when either is missing.
LayoutObject* OpenInputSelectingName(VFormEditorWindow*& w) {
  w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  LayoutObject* name = w ? w->GetEditor()->GetDocument()->FindObjectByName(VString("fName")) : nullptr;
  if (name) name->selected = 1;
  return name;
}

VString FrameText(VFormEditorWindow& w, const char* name) { return w.GetShownText(name); }

}  // namespace

// The key tables as the program ships them, compiled from their text: the designer's is the one
// the editor falls back on without them; the end user's has no key.
TEST(FormEditorKeyTables, TheCompiledTablesAreTheEditorsOwn) {
  VRefPtr<VLegacyResourceFile> file;
  ASSERT_EQ(VLegacyResourceFile::Open(QZ_BINARY_DIR "/bin/FormEditor.rsrc", file), 0);
  constexpr OsType kKeyTable = 0x444C4B79;  // DLKy
  std::vector<uBYTE> design, endUser;
  ASSERT_TRUE(file->GetResource(kKeyTable, 10000, design));
  EXPECT_EQ(design, DesignPaletteKeyTable());
  ASSERT_TRUE(file->GetResource(kKeyTable, 10001, endUser));
  EXPECT_TRUE(endUser.empty());
  const std::vector<PaletteKey> keys = ParsePaletteKeyTable(design);
  ASSERT_EQ(keys.size(), 15u);
  EXPECT_EQ(keys[1].character, 'T');
  EXPECT_EQ(keys[1].group, 1);
  EXPECT_EQ(keys[1].index, -1);
}

// The objects template the program ships: the defaults stream of no default object, in the
// legacy files' byte order; it reads as such.
TEST(FormEditorKeyTables, TheShippedObjectsTemplateHoldsNoDefaultYet) {
  VRefPtr<VLegacyResourceFile> file;
  ASSERT_EQ(VLegacyResourceFile::Open(QZ_BINARY_DIR "/bin/FormEditor.rsrc", file), 0);
  std::vector<uBYTE> shipped;
  ASSERT_TRUE(file->GetResource(MakeOsType('F', 'O', 'p', 't'), 1001, shipped));
  const std::vector<uBYTE> expected = {'F', 'O', 'R', 'M', 0, 0, 0, 14, 'T', 'm', 'p', 'l',
                                       'V', 'e', 'r', 's', 0, 0, 0, 2,  0,   4};
  EXPECT_EQ(shipped, expected);
  VRefPtr<VLayoutDocument> document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(nullptr));
  EXPECT_EQ(LoadKindDefaults(*document, shipped), 0);
  RectObject rect(document.Get());
  EXPECT_EQ(GetKindDefault(rect), nullptr);
}

// "Use as Template" on a field: new fields take its size, and the template is stored with the
// user's preferences for the next runs.
TEST_F(FormEditorWindowTest, AnObjectUsedAsTemplateShapesTheNewObjectsOfItsKind) {
  const std::string config = fFolder + "/config";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  struct Forget {
    ~Forget() {
      ::unsetenv("XDG_CONFIG_HOME");
      ForgetFormEditorSettings();
    }
  } forget;
  VFormEditorWindow* w = nullptr;
  LayoutObject* name = OpenInputSelectingName(w);
  ASSERT_NE(name, nullptr);
  LayoutEditor& e = *w->GetEditor();
  const sWORD width = sWORD(name->bounds.right - name->bounds.left);
  ASSERT_TRUE(RunSelectionMenuItem(e, VString("layouteditorAsTemplate")));
  LayoutObject* made = e.GetDocument()->CreateObject(kObjectField, 300, 500, true, true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->bounds.right - made->bounds.left, width);
  EXPECT_EQ(made->bounds.left, 300);
  // Stored: the next run reads it back.
  std::vector<uBYTE> stored;
  ASSERT_EQ(ReadObjectsTemplate(&stored), 0);
  ClearKindDefaults();
  VRefPtr<VLayoutDocument> other = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(fDatabase->database.Get()));
  ASSERT_EQ(LoadKindDefaults(*other, stored), 0);
  const LayoutObject* read = GetKindDefault(*name);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->bounds.right - read->bounds.left, width);
  EXPECT_TRUE(fs::exists(config)) << "written with the user's preferences";
}

TEST_F(FormEditorWindowTest, AFormOpenedTwiceHasOneWindow) {
  VFormEditorWindow* first = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetWindow().GetTitle().ToUTF8(), "Form: [Customers]Input");
  VFormEditorWindow* again = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  EXPECT_EQ(again, first);
  EXPECT_EQ(VFormEditorMgr::CountEditorWindows(), 1);
  // Another form of the table gets a window of its own.
  VFormEditorWindow* detail = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Detail"));
  ASSERT_NE(detail, nullptr);
  EXPECT_NE(detail, first);
  EXPECT_EQ(VFormEditorMgr::CountEditorWindows(), 2);
  // No such form, no such table: nothing opens.
  EXPECT_EQ(VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Nothing")), nullptr);
  EXPECT_EQ(VFormEditorMgr::OpenFormEditorByName(VString("[Nobody]Input")), nullptr);
  EXPECT_EQ(VFormEditorMgr::CountEditorWindows(), 2);
  EXPECT_TRUE(detail->CloseEditor(true));
  EXPECT_EQ(VFormEditorMgr::CountEditorWindows(), 1);
}

// "Create and edit" in the new-form dialog waits for the new form's editor only: another editor
// the designer has open stays open and does not hold the dialog's caller.
TEST_F(FormEditorWindowTest, CreateAndEditGoesOnOnceTheNewFormsEditorClosesWhileAnotherStaysOpen) {
  VFormEditorWindow* other = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Detail"));
  ASSERT_NE(other, nullptr);
  VFormList* list = fDatabase->database->GetTableFormList(fTable);
  sLONG key = 0;
  ASSERT_TRUE(list && list->GetFormAt(list->FindFormByName(VString("Input")), &key, nullptr));
  const NewFormEditor edit = GetNewFormEditor();
  ASSERT_NE(edit, nullptr);
  // Someone is there for 50 looks at most; at the second the new form's editor is closed.
  int looks = 0;
  auto before = VApplication::SetUserPresence([&] {
    if (++looks == 2)
      if (VFormEditorWindow* made = VFormEditorMgr::FindEditorWindow(fTable, key)) made->CloseEditor(true);
    return looks < 50;
  });
  EXPECT_TRUE(edit(fTable, key, VString("Input")));
  VApplication::SetUserPresence(before);
  EXPECT_LT(looks, 50);
  EXPECT_EQ(VFormEditorMgr::FindEditorWindow(fTable, key), nullptr);
  EXPECT_EQ(VFormEditorMgr::FindEditorWindow(fTable, other->GetFormKey()), other);
}

TEST_F(FormEditorWindowTest, TheWindowOpensAtItsMinimumWithTheArrowToolAndFullZoom) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  const VRect bounds = w->GetWindow().GetBounds();
  EXPECT_GE(bounds.GetWidth(), 666);
  EXPECT_GE(bounds.GetHeight(), 400);
  EXPECT_EQ(w->GetVariable("fe_tool_select"), 12);
  EXPECT_EQ(w->GetEditor()->currentTool, 10);
  EXPECT_EQ(FrameText(*w, "tZoom").ToUTF8(), "100%");
  EXPECT_EQ(FrameText(*w, "vCurrentPage").ToUTF8(), "1/1");
  // A palette value outside its group picks nothing; the field tool is the second button's first.
  w->SetVariable("P3", 2);
  w->ObjectClicked("P3");
  EXPECT_EQ(w->GetEditor()->currentTool, 10);
  w->ObjectClicked("P2");
  EXPECT_EQ(w->GetEditor()->currentTool, 40);
  EXPECT_EQ(w->GetVariable("fe_tool_select"), 2);
  EXPECT_EQ(w->GetVariable("fe_tool_perm"), 0);
  w->ObjectClicked("P13");
  EXPECT_EQ(w->GetEditor()->currentTool, 180);
  w->ObjectClicked("T32");
  EXPECT_EQ(w->GetEditor()->GetZoom(), 2.0);
  EXPECT_EQ(FrameText(*w, "tZoom").ToUTF8(), "200%");
}

TEST_F(FormEditorWindowTest, ScriptsReachObjectsKnobsAndFormPointsAtAnyZoom) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  const WindowID native = w->GetWindow().GetNativeWindow();
  sLONG x = 0, y = 0, cx = 0, cy = 0;
  ASSERT_TRUE(VFormEditorMgr::LocateScriptPoint(native, "0,0", x, y));
  // fName spans 10..200 across and 430..450 down.
  ASSERT_TRUE(VFormEditorMgr::LocateScriptPoint(native, "fName", cx, cy));
  EXPECT_EQ(cx - x, 105);
  EXPECT_EQ(cy - y, 440);
  ASSERT_TRUE(VFormEditorMgr::LocateScriptPoint(native, "fName:knob4", cx, cy));
  EXPECT_EQ(cx - x, 200);
  EXPECT_EQ(cy - y, 450);
  w->SetZoom(0.5);
  ASSERT_TRUE(VFormEditorMgr::LocateScriptPoint(native, "0,0", x, y));
  ASSERT_TRUE(VFormEditorMgr::LocateScriptPoint(native, "200,100", cx, cy));
  EXPECT_EQ(cx - x, 100);
  EXPECT_EQ(cy - y, 50);
  EXPECT_FALSE(VFormEditorMgr::LocateScriptPoint(native, "noSuchObject", cx, cy));
  EXPECT_FALSE(VFormEditorMgr::LocateScriptPoint(native, "fName:knob9", cx, cy));
  EXPECT_FALSE(VFormEditorMgr::LocateScriptPoint(0, "fName", cx, cy));
}

TEST_F(FormEditorWindowTest, CommandsFollowTheSelectionAndTheFormsState) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  ASSERT_TRUE(document->editable);
  bool enabled = true, checked = false;
  w->GetCommandState(kCommandUndo, enabled, checked);
  EXPECT_FALSE(enabled);
  w->GetCommandState(kCommandCopy, enabled, checked);
  EXPECT_FALSE(enabled);  // nothing selected
  // Paste follows what the clipboard holds now.
  ASSERT_NE(VScrap::GetPublicScrap(), nullptr);
  VScrap::GetPublicScrap()->Clear();
  w->GetCommandState(kCommandPaste, enabled, checked);
  EXPECT_FALSE(enabled);
  VScrap::GetPublicScrap()->PutText(VString("not objects"));
  w->GetCommandState(kCommandPaste, enabled, checked);
  EXPECT_FALSE(enabled);
  LayoutObject* name = document->FindObjectByName(VString("fName"));
  ASSERT_NE(name, nullptr);
  name->selected = 1;
  const sLONG objects = document->CountObjects(-1);
  ASSERT_TRUE(w->RunCommand(kCommandDuplicate));
  EXPECT_EQ(document->CountObjects(-1), objects + 1);
  ASSERT_TRUE(w->RunCommand(kCommandUndo));
  EXPECT_EQ(document->CountObjects(-1), objects);
  // The display toggles check their items and go to the settings; a form edited for the first
  // time shows the rulers (the designer's preference unless chosen otherwise).
  w->GetCommandState(kCommandRulers, enabled, checked);
  EXPECT_TRUE(checked);
  ASSERT_TRUE(w->RunCommand(kCommandRulers));
  w->GetCommandState(kCommandRulers, enabled, checked);
  EXPECT_FALSE(checked);
  // On a form that cannot be changed, Cut only copies and Paste is refused.
  name->selected = 1;
  document->editable = false;
  ASSERT_TRUE(w->RunCommand(kCommandCut));
  EXPECT_NE(document->FindObjectByName(VString("fName")), nullptr);
  w->GetCommandState(kCommandPaste, enabled, checked);
  EXPECT_FALSE(enabled);  // objects to paste, but not into this form
  document->editable = true;
  w->GetCommandState(kCommandPaste, enabled, checked);
  EXPECT_TRUE(enabled);
  document->editable = false;
  const uint32_t beeps = vuzorere::GetBeepCount();
  ASSERT_TRUE(w->RunCommand(kCommandPaste));
  EXPECT_EQ(document->CountObjects(-1), objects);
  EXPECT_EQ(vuzorere::GetBeepCount(), beeps + 1) << "a refused paste beeps";
  document->editable = true;
  ASSERT_TRUE(w->RunCommand(kCommandPaste));  // the copy Cut made
  EXPECT_EQ(document->CountObjects(-1), objects + 1);
  EXPECT_FALSE(w->RunCommand(0x12345678));
}

TEST_F(FormEditorWindowTest, AFailedSaveKeepsTheEditsAndTheWindow) {
  VFormEditorWindow* w = nullptr;
  LayoutObject* name = OpenInputSelectingName(w);
  ASSERT_NE(name, nullptr);
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  ASSERT_TRUE(NudgeSelection(*w->GetEditor(), 5, 0, false));
  // The form's store goes away under the editor (a structure closed by another tool).
  CPseudoResContainer* store = document->formStore;
  document->formStore = nullptr;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(w->SaveForm());
  EXPECT_FALSE(w->CloseEditor(true));
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("The form \"[Customers]Input\" could not be saved"), std::string::npos) << printed;
  EXPECT_EQ(VFormEditorMgr::CountEditorWindows(), 1);
  EXPECT_EQ(name->bounds.left, 15);
  EXPECT_TRUE(document->CanUndo());
  EXPECT_GT(document->changeCount, 0);
  // With its store back, the same window saves and closes.
  document->formStore = store;
  EXPECT_TRUE(w->CloseEditor(true));
  EXPECT_EQ(VFormEditorMgr::CountEditorWindows(), 0);
  VFormEditorMgr::DeleteClosedWindows();
  VFormEditorWindow* again = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetEditor()->GetDocument()->FindObjectByName(VString("fName"))->bounds.left, 15);
}


// The window is the "Form_Editor" dialog: its "editor" area is served by the window itself, its
// palette buttons are the form's (a click reaches the editor by the button's name, not its
// variable's), and after a click on one the keys go to the editor again, Return included.
TEST_F(FormEditorWindowTest, TheWindowIsTheEditorsDialogWhoseAreaTakesTheMouseAndTheKeys) {
  VFormEditorWindow* w = nullptr;
  LayoutObject* name = OpenInputSelectingName(w);
  ASSERT_NE(name, nullptr);
  VQzDialog* dialog = w->GetDialog();
  ASSERT_NE(dialog, nullptr);
  auto* area = dynamic_cast<VFormObject_Plugin*>(dialog->FindObject(VString("editor")));
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(area->HostsEditor());
  EXPECT_EQ(area->GetInProcessData(), w);
  EXPECT_EQ(dialog->GetLongVariable(VString("fe_tool_select")), 12);
  EXPECT_EQ(dialog->GetLongVariable(VString("P13")), 1);
  EXPECT_EQ(dialog->GetLongVariable(VString("fe_calquev10")), 1);
  // One object selected: the order buttons that want two or three are off, the others on.
  w->RefreshToolbar();
  EXPECT_EQ(dialog->GetLongVariable(VString("D16")), 1);
  EXPECT_EQ(dialog->GetLongVariable(VString("D17")), 1);
  EXPECT_EQ(dialog->GetLongVariable(VString("D18")), 0);
  EXPECT_EQ(dialog->GetLongVariable(VString("P50")), 0) << "the window holds the form's lock";
  const LayoutEditor& shown = *w->GetEditor();
  EXPECT_EQ(dialog->GetLongVariable(VString("fe_display")) & 3, (shown.showLimits ? 1 : 0) | (shown.showRulers ? 2 : 0));
  VFormObject* button = dialog->FindObject(VString("P2"));
  ASSERT_NE(button, nullptr);
  VRect at;
  button->GetWindowBounds(at);
  const WindowID native = w->GetWindow().GetNativeWindow();
  const sLONG x = sLONG(at.GetX() + at.GetWidth() / 2), y = sLONG(at.GetY() + at.GetHeight() / 2);
  ASSERT_TRUE(fServer.InjectMouseButton(native, x, y, kWSButtonLeft, true, 0));
  ASSERT_TRUE(fServer.InjectMouseButton(native, x, y, kWSButtonLeft, false, 0));
  HandleInjected();
  EXPECT_EQ(w->GetEditor()->currentTool, 40) << "the field tool";
  EXPECT_EQ(dialog->GetLongVariable(VString("fe_tool_select")), 2);
  // The keys are the editor's again: Right moves the selection, Return ends no dialog.
  w->ObjectClicked("P12");
  const sWORD left = name->GetBounds().Normalized().left;
  ASSERT_TRUE(fServer.InjectKey(kKeyRight, 0));
  ASSERT_TRUE(fServer.InjectKey(kKeyReturn, 0));
  HandleInjected();
  EXPECT_EQ(name->GetBounds().Normalized().left, left + 1);
  EXPECT_EQ(VFormEditorMgr::FindEditorOfWindow(native), w);
  // The area tells the edit menu what the editor can do: the move can be undone.
  uint8_t states[8] = {};
  bool defaults = false;
  area->GetEditCommandStates(states, &defaults);
  EXPECT_EQ(states[1], 1) << "undo";
  EXPECT_EQ(states[2], 0) << "redo";
  // The zoom pop-up's choice, by its text.
  dialogarrays::SelectElement(dialog, "tZoom", 4);
  w->ObjectClicked("tZoom");
  EXPECT_EQ(w->GetEditor()->GetZoom(), 4.0);
  EXPECT_EQ(FrameText(*w, "tZoom").ToUTF8(), "400%");
}

// The toolbar's second row: its buttons are enabled as the selection and the page shown allow,
// and each does what its menu item does, clicked through the window server.
TEST_F(FormEditorWindowTest, TheToolbarsOrderPageAndLayerButtonsDoWhatTheirMenuItemsDo) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  VQzDialog* dialog = w->GetDialog();
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  LayoutObject* rect = document->FindObjectByName(VString("shapeRect"));
  LayoutObject* oval = document->FindObjectByName(VString("shapeOval"));
  ASSERT_TRUE(rect && oval);
  auto click = [&](const char* name) { return ClickObject(*w, name); };
  auto enabled = [&](const char* name) { return dialog->IsObjectEnabled(VString(name), false); };
  EXPECT_EQ(w->GetWindow().GetIconNumber(), 201);
  // Every button lies above the editor's area, inside the window's least width.
  VRect area;
  dialog->FindObject(VString("editor"))->GetWindowBounds(area);
  for (const char* name : {"T16", "T17", "T18", "T19", "T20", "T21", "T22", "T35", "T40", "T41", "T50", "P16", "P17", "P18", "P19"}) {
    VFormObject* button = dialog->FindObject(VString(name));
    ASSERT_NE(button, nullptr) << name;
    VRect at;
    button->GetWindowBounds(at);
    EXPECT_LE(at.GetBottom(), area.GetY()) << name;
    EXPECT_LE(at.GetRight(), 666) << name;
  }
  w->RefreshToolbar();
  for (const char* name : {"T16", "T17", "T18", "T19"}) EXPECT_FALSE(enabled(name)) << name << ": nothing selected";
  rect->selected = oval->selected = 1;
  w->RefreshToolbar();
  EXPECT_TRUE(enabled("T16"));
  EXPECT_FALSE(enabled("T17")) << "three objects to distribute";
  // The grouping button groups (its pop-up's first choice), and Undo takes it back.
  ASSERT_TRUE(click("T19"));
  ASSERT_NE(rect->GetOwner(), nullptr);
  EXPECT_EQ(rect->GetOwner(), oval->GetOwner());
  ASSERT_TRUE(w->RunCommand(kCommandUndo));
  EXPECT_EQ(rect->GetOwner(), nullptr);
  // The order pop-up's "send to back": the rectangle alone goes first in the page's chain.
  document->DeselectAll();
  rect->selected = 1;
  w->SetVariable("P18", 1);
  w->RefreshToolbar();
  ASSERT_TRUE(enabled("T18"));
  ASSERT_TRUE(click("T18"));
  EXPECT_EQ(document->GetPageFirstObject(document->GetCurrentPage()), rect);
  // The order pop-up's "to front" takes it at once and is the button's choice from then on.
  dialogarrays::SelectElement(dialog, "aP18", 1);
  w->ObjectClicked("P18");
  EXPECT_EQ(w->GetVariable("P18"), 0);
  LayoutObject* last = document->GetPageFirstObject(document->GetCurrentPage());
  while (last && last->GetNext()) last = last->GetNext();
  EXPECT_EQ(last, rect);
  // The page buttons step through the pages; page 0 has no page before it.
  const sLONG page = document->GetCurrentPage();
  ASSERT_GE(page, 1);
  ASSERT_TRUE(click("T40"));
  EXPECT_EQ(document->GetCurrentPage(), page - 1);
  if (page == 1) {
    EXPECT_FALSE(enabled("T40"));
  }
  ASSERT_TRUE(click("T41"));
  EXPECT_EQ(document->GetCurrentPage(), page);
  // The layers button shows the layer palette, as Layers does.
  const bool layers = IsLayerPaletteOpen();
  ASSERT_TRUE(click("T20"));
  EXPECT_NE(IsLayerPaletteOpen(), layers);
  w->ObjectClicked("T20");
  EXPECT_EQ(IsLayerPaletteOpen(), layers);
  // The marks button shows the display item "fe_visu_item" names.
  w->SetVariable("fe_visu_item", 4);
  ASSERT_TRUE(click("T21"));
  EXPECT_EQ(w->GetEditor()->displayItems, DisplayItemOfIndex(4));
  // The window holds the form's lock; a protected form reports 2.
  EXPECT_EQ(dialog->GetLongVariable(VString("P50")), 0);
  document->unprotected = false;
  w->RefreshToolbar();
  EXPECT_EQ(dialog->GetLongVariable(VString("P50")), 2);
  document->unprotected = true;
}

// In front, a designer's window gives the process the built-in form bar, whose items follow the
// selection and the form's state, and whose choices run the editor's commands; behind, the
// Undo and Redo items name nothing of the form.
TEST_F(FormEditorWindowTest, InFrontTheFormBarIsInstalledAndItsItemsFollowTheSelection) {
  SetDesignMenuResourcesFolder(QZ_SOURCE_DIR "/app/Resources");
  BuildDesignMenuBars();
  InstallScheduler();  // the process has its menu bar
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  VQzDialog* dialog = w->GetDialog();
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  ASSERT_NE(GetBuiltInMenuBar(3), nullptr);
  dialog->GetDelegate()->FormActivated(dialog);
  EXPECT_TRUE(w->ShowsDesignMenus());
  EXPECT_EQ(GetProcessMenuBar(CurrentProcessNumber()), GetBuiltInMenuBar(3));
  auto on = [](sWORD menu, sLONG item) { return IsCommandEnabled(MakeMenuCommand(menu, item)); };
  struct Item {
    sWORD menu;
    sLONG item;
    bool none, all;  // enabled with nothing selected, with every object selected
    const char* what;
  };
  const Item items[] = {
      {1500, 1, false, false, "undo: nothing done yet"}, {1500, 5, false, true, "copy"},
      {1500, 7, false, true, "clear"},                   {1500, 9, false, true, "duplicate"},
      {1500, 8, true, true, "select all"},               {1400, 8, false, false, "save: unchanged"},
      {288, 6, false, true, "group"},                    {288, 15, false, true, "delete the selection"},
      {109, 1, false, true, "align left"},               {109, 9, false, true, "distribute"},
      {289, 6, true, true, "scaling: the form may change"}};
  w->UpdateDesignMenus();
  for (const Item& i : items) EXPECT_EQ(on(i.menu, i.item), i.none) << i.what << " with nothing selected";
  ASSERT_GE(document->CountObjects(-1), 3) << "enough objects to distribute";
  ASSERT_TRUE(w->RunCommand(kCommandSelectAll));
  for (const Item& i : items) EXPECT_EQ(on(i.menu, i.item), i.all) << i.what << " with everything selected";
  // The pages menu lists the pages from 0, the one shown checked.
  sLONG found = 0;
  vuzorere::MenuHandle pages = GetMenuForCommand(MakeMenuCommand(106, 1), found);
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(vuzorere::CountMenuItems(pages), document->CountPages() + 1);
  EXPECT_NE(vuzorere::GetItemMark(pages, document->GetCurrentPage() + 1), 0);
  // A page added gets its item, showing its number, and is the page checked.
  ASSERT_TRUE(w->RunCommand(kCommandAddPage));
  const sLONG last = document->CountPages();
  ASSERT_EQ(vuzorere::CountMenuItems(pages), last + 1);
  EXPECT_EQ(vuzorere::GetMenuItemText(pages, last + 1), std::to_string(last));
  EXPECT_NE(vuzorere::GetItemMark(pages, document->GetCurrentPage() + 1), 0);
  for (sLONG item = 1; item <= last + 1; ++item)
    if (item != document->GetCurrentPage() + 1) {
      EXPECT_EQ(vuzorere::GetItemMark(pages, item), 0) << item;
    }
  ASSERT_TRUE(w->RunCommand(kCommandUndo));
  ASSERT_EQ(document->CountPages(), last - 1);
  EXPECT_EQ(vuzorere::CountMenuItems(pages), last) << "and goes with the page";
  ASSERT_TRUE(w->RunCommand(kCommandSelectAll));
  // The display items are checked as the editor shows its marks.
  vuzorere::MenuHandle displayMenu = GetMenuForCommand(MakeMenuCommand(105, 5), found);
  ASSERT_NE(displayMenu, nullptr);
  EXPECT_EQ(vuzorere::GetItemMark(displayMenu, 5) != 0, w->GetEditor()->showRulers);
  // A choice of the bar runs the editor's command: Duplicate, then the Undo it names.
  const sLONG objects = document->CountObjects(-1);
  ASSERT_TRUE(dialog->HandleMenuSelection(MakeMenuCommand(1500, 9), false));
  EXPECT_GT(document->CountObjects(-1), objects);
  EXPECT_TRUE(on(1500, 1));
  EXPECT_TRUE(on(1400, 8)) << "the form changed: Save";
  sLONG item = 0;
  vuzorere::MenuHandle edit = GetMenuForCommand(MakeMenuCommand(1500, 1), item);
  ASSERT_NE(edit, nullptr);
  const std::string undo = vuzorere::GetMenuItemText(edit, 1);
  EXPECT_EQ(undo, w->UndoRedoText(false).ToUTF8());
  EXPECT_NE(undo, "Undo") << "the action is named";
  ASSERT_TRUE(dialog->HandleMenuSelection(MakeMenuCommand(1500, 1), false));
  EXPECT_EQ(document->CountObjects(-1), objects);
  // The Style menu checks the selection's size and justification; its standard sizes are outlined.
  document->DeselectAll();
  document->FindObjectByName(VString("fName"))->selected = 1;
  ASSERT_TRUE(w->RunCommand(EditorCommand(107, 16)));
  ASSERT_TRUE(w->RunCommand(EditorCommand(107, 10)));
  w->UpdateDesignMenus();
  vuzorere::MenuHandle style = GetBuiltInMenuBar(3)->GetMenuById(107);
  ASSERT_NE(style, nullptr);
  for (sLONG i = 8; i <= 19; ++i) EXPECT_EQ(vuzorere::GetItemMark(style, i) != 0, i == 16 || i == 10) << i;
  for (sLONG i = 13; i <= 19; ++i) EXPECT_EQ(vuzorere::GetItemStyle(style, i), 8) << i;
  // On a form that cannot change, the items that change it are off.
  document->editable = false;
  w->UpdateDesignMenus();
  EXPECT_FALSE(on(289, 6));
  EXPECT_FALSE(on(288, 25));
  EXPECT_FALSE(on(288, 6)) << "group";
  EXPECT_FALSE(on(1400, 19)) << "page set-up";
  document->editable = true;
  w->UpdateDesignMenus();
  EXPECT_TRUE(on(1400, 19)) << "page set-up";
  // Behind, Undo names nothing, and the window no longer answers for the bar.
  dialog->GetDelegate()->FormDeactivated(dialog);
  EXPECT_FALSE(w->ShowsDesignMenus());
  EXPECT_EQ(vuzorere::GetMenuItemText(edit, 1), "Undo");
  w->RunCommand(kCommandSelectAll);
  EXPECT_EQ(vuzorere::GetMenuItemText(edit, 1), "Undo");
  // What another window set meanwhile is set right again as the editor comes back, though the
  // editor itself shows what it showed.
  SetMenuItemEnabled(MakeMenuCommand(1500, 9), false);
  SetMenuItemEnabled(MakeMenuCommand(288, 6), false);
  dialog->GetDelegate()->FormActivated(dialog);
  EXPECT_TRUE(on(1500, 9)) << "duplicate: everything is selected";
  EXPECT_TRUE(on(288, 6)) << "group";
  // Each refresh follows a change at once, whichever refresh it is.
  document->DeselectAll();
  w->RefreshToolbar();
  EXPECT_FALSE(on(1500, 9));
  EXPECT_FALSE(on(288, 6));
  w->RefreshToolbar();
  EXPECT_FALSE(on(1500, 9)) << "and keeps it";
  UninstallScheduler();
  ClearDesignMenus();
}

// The design menus' window shows the design process's bar as it changes: the form bar while a
// designer's editor was last in front, whose menus and edit items, chosen there by real clicks,
// run that editor's commands; brought to the front to choose in, it leaves the bar the editor's.
// Another bar installed (the explorer's) is shown instead, and the editor lets the form bar go.
TEST_F(FormEditorWindowTest, TheDesignMenusWindowShowsTheFormBarAndHandsItsChoicesToTheLastEditor) {
  SetDesignMenuResourcesFolder(QZ_SOURCE_DIR "/app/Resources");
  BuildDesignMenuBars();
  InstallScheduler();
  InstallFormMenus();  // the program's menus, as at start-up
  struct Uninstall {
    ~Uninstall() { SetFormMenuServices(FormMenuServices()); }
  } uninstall;
  QueuedUserActions user;
  InstallMenuBarNumber(2);
  OpenDesignMenuWindow(fDatabase->database.Get());
  struct Close {
    ~Close() { CloseDesignMenuWindow(); }
  } close;
  VWindow frame;
  std::vector<VWindow> windows;
  VWindowMgr::Get()->GetWindows(windows);
  for (const VWindow& window : windows)
    if (window.GetTitle().ToUTF8().ends_with(" - Design")) frame = window;
  ASSERT_FALSE(frame.IsNull());
  VMenuBar* bar = VMenuBar::FindInWindow(frame);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetName().ToUTF8(), "Design");
  EXPECT_LT(bar->FindMenuByTitle(VString("Object")), 0) << "the explorer's bar";
  VFormEditorWindow* w = nullptr;
  ASSERT_NE(OpenInputSelectingName(w), nullptr);
  VQzDialog* dialog = w->GetDialog();
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  dialog->GetDelegate()->FormActivated(dialog);
  ASSERT_GE(bar->FindMenuByTitle(VString("Object")), 0) << "the form bar";
  EXPECT_GE(bar->FindMenuByTitle(VString("Form")), 0);
  // The window brought to the front: the editor goes behind and keeps the bar.
  frame.Raise();
  HandleInjected();
  dialog->GetDelegate()->FormDeactivated(dialog);
  EXPECT_TRUE(w->ShowsDesignMenus());
  EXPECT_EQ(VFormEditorWindow::GetDesignMenuEditor(), w);
  // Chooses along the path by clicks: the title, then each level's item (a move over the items
  // on the way, a click on the last); what the menu showed of an item is written down.
  std::map<std::string, bool> enabled;
  std::map<std::string, std::string> texts;
  auto choose = [&](std::vector<std::string> path) {
    const sLONG menu = bar->FindMenuByTitle(VString(path[0].c_str()));
    ASSERT_GE(menu, 0) << path[0];
    for (size_t level = 1; level < path.size(); ++level)
      user.Then([&, path, level] {
        VMenuTracker* tracker = VMenuTracker::GetCurrent();
        ASSERT_TRUE(tracker && tracker->CountLevels() >= sLONG(level)) << path[level];
        VMenu* open = tracker->GetMenu(sLONG(level - 1));
        const sLONG index = open->FindItemByTitle(VString(path[level].c_str()));
        ASSERT_GE(index, 0) << path[level];
        enabled[path[level]] = open->GetItem(index)->IsEnabled();
        const VRect r = tracker->GetItemBounds(sLONG(level - 1), index);
        const WindowID at = tracker->GetWindow(sLONG(level - 1)).GetNativeWindow();
        const sLONG x = sLONG(r.GetX() + 10), y = sLONG(r.GetY() + r.GetHeight() / 2);
        if (level + 1 == path.size() && open->GetItem(index)->IsEnabled())
          fServer.InjectClick(at, x, y);
        else if (level + 1 == path.size())
          tracker->Cancel();
        else
          fServer.InjectMouseMove(at, x, y);
      });
    const VPoint p = bar->GetTitleBounds(menu).GetCenter();
    fServer.InjectClick(frame.GetNativeWindow(), sLONG(p.GetX()), sLONG(p.GetY()));
    HandleInjected();
    EXPECT_TRUE(user.IsEmpty());
  };
  auto undoText = [&] {
    user.Then([&] {
      VMenuTracker* tracker = VMenuTracker::GetCurrent();
      ASSERT_NE(tracker, nullptr);
      texts["undo"] = tracker->GetMenu(0)->GetItem(0)->GetTitle().ToUTF8();
      enabled["undo"] = tracker->GetMenu(0)->GetItem(0)->IsEnabled();
      tracker->Cancel();
    });
    const VPoint p = bar->GetTitleBounds(bar->FindMenuByTitle(VString("Edit"))).GetCenter();
    fServer.InjectClick(frame.GetNativeWindow(), sLONG(p.GetX()), sLONG(p.GetY()));
    HandleInjected();
  };
  // Edit: Duplicate, then the Undo that names it; the object order through Object.
  const sLONG objects = document->CountObjects(-1);
  choose({"Edit", "Duplicate"});
  EXPECT_TRUE(enabled["Duplicate"]);
  EXPECT_EQ(document->CountObjects(-1), objects + 1);
  undoText();
  EXPECT_EQ(texts["undo"], w->UndoRedoText(false).ToUTF8());
  EXPECT_NE(texts["undo"], "Undo") << "the editor's action named, the window in front";
  choose({"Edit", texts["undo"]});
  EXPECT_EQ(document->CountObjects(-1), objects);
  document->DeselectAll();
  document->FindObjectByName(VString("fName"))->selected = 1;
  w->RefreshToolbar();
  LayoutObject* first = document->GetPageFirstObject(document->GetCurrentPage());
  choose({"Object", "Move to Back"});
  EXPECT_EQ(document->GetPageFirstObject(document->GetCurrentPage())->GetName().ToUTF8(), "fName");
  EXPECT_NE(first->GetName().ToUTF8(), "fName");
  // Every object's left edge on the leftmost one, through the Alignment submenu; its Undo names
  // the move.
  choose({"Edit", "Select All"});
  choose({"Object", "Alignment", "Align Left"});
  EXPECT_TRUE(enabled["Align Left"]);
  undoText();
  EXPECT_EQ(texts["undo"], w->UndoRedoText(false).ToUTF8());
  EXPECT_EQ(texts["undo"], "Undo Move");
  document->DeselectAll();
  document->FindObjectByName(VString("fName"))->selected = 1;
  // Through the submenus the form bar hangs from its items: Display's rulers, Style's bold.
  const bool rulers = w->GetEditor()->showRulers;
  choose({"Form", "Display", "Rulers"});
  EXPECT_NE(w->GetEditor()->showRulers, rulers);
  LayoutObject* name = document->FindObjectByName(VString("fName"));
  const bool bold = (name->GetFontSpec()->style & 1) != 0;
  choose({"Object", "Style", "Bold"});
  EXPECT_NE((name->GetFontSpec()->style & 1) != 0, bold);
  // What the editor's state disables shows so: Ungroup with no group selected.
  choose({"Object", "Ungroup"});
  EXPECT_FALSE(enabled["Ungroup"]);
  // The explorer in front installs its bar: shown instead, and the editor lets the form bar go.
  InstallMenuBarNumber(2);
  EXPECT_LT(bar->FindMenuByTitle(VString("Object")), 0);
  EXPECT_FALSE(w->ShowsDesignMenus());
  EXPECT_EQ(VFormEditorWindow::GetDesignMenuEditor(), nullptr);
  undoText();
  EXPECT_EQ(texts["undo"], "Undo");
  // In front again, then behind the method editor of the database's method, which installs no bar:
  // the menus' window raised to choose in no longer hands the form bar's items to the editor.
  dialog->GetDelegate()->FormActivated(dialog);
  ASSERT_GE(bar->FindMenuByTitle(VString("Object")), 0);
  dialog->GetDelegate()->FormDeactivated(dialog);
  VString error;
  auto startup = VRefPtr<VCodeDescriptor>::Adopt(new VDatabaseMethodDesc(fDatabase->database.Get(), 0, VString("onStartup")));
  MethodEditorWindow* method = MethodEditorWindow::Open(fDatabase->database.Get(), *startup, nullptr, &error);
  ASSERT_NE(method, nullptr) << error.ToUTF8();
  method->GetDialog()->GetFormController()->Activate(true, true);
  frame.Raise();
  HandleInjected();
  EXPECT_FALSE(w->ShowsDesignMenus());
  EXPECT_EQ(VFormEditorWindow::GetDesignMenuEditor(), nullptr);
  EXPECT_LT(bar->FindMenuByTitle(VString("Object")), 0) << "the bar the form bar replaced";
  document->DeselectAll();
  document->FindObjectByName(VString("fName"))->selected = 1;
  auto selected = [&] {
    sLONG n = 0;
    for (LayoutObject* o = document->GetPageFirstObject(document->GetCurrentPage()); o; o = o->GetNext())
      n += o->selected ? 1 : 0;
    return n;
  };
  choose({"Edit", "Select All"});
  EXPECT_FALSE(enabled["Select All"]);
  EXPECT_EQ(selected(), 1);
  undoText();
  EXPECT_EQ(texts["undo"], "Undo");
  EXPECT_FALSE(enabled["undo"]);
  method->CloseAndStore();
  // In front again, then closed from the window's File menu: the form is stored, and the bar the
  // form bar replaced comes back with no other window to the front.
  dialog->GetDelegate()->FormActivated(dialog);
  ASSERT_GE(bar->FindMenuByTitle(VString("Object")), 0);
  dialog->GetDelegate()->FormDeactivated(dialog);
  choose({"File", "Close"});
  EXPECT_TRUE(enabled["Close"]);
  VFormEditorMgr::CloseRequestedEditors();
  EXPECT_EQ(VFormEditorMgr::CountEditorWindows(), 0);
  EXPECT_EQ(GetProcessMenuBar(CurrentProcessNumber()), GetBuiltInMenuBar(2));
  EXPECT_LT(bar->FindMenuByTitle(VString("Object")), 0);
  EXPECT_EQ(VFormEditorWindow::GetDesignMenuEditor(), nullptr);
  UninstallScheduler();
  ClearDesignMenus();
}

// The items an editor runs while the form bar is shown: all of its own menus', and of File and Edit
// exactly Close and the items of its edit and document actions, as the design menus place them.
TEST_F(FormEditorWindowTest, TheFormBarsEditorItemsAreItsMenusCloseAndItsActions) {
  const std::map<sWORD, std::vector<sLONG>> runs = {{1400, {6, 8, 10, 19, 20}}, {1500, {1, 2, 4, 5, 6, 7, 8, 9}}};
  for (const auto& [menu, items] : runs)
    for (sLONG item = 1; item <= 22; ++item)
      EXPECT_EQ(VFormEditorWindow::RunsMenuCommand(MakeMenuCommand(menu, item)),
                std::find(items.begin(), items.end(), item) != items.end())
          << menu << "/" << item;
  for (const sWORD menu : {105, 106, 107, 109, 110, 288, 289})
    EXPECT_TRUE(VFormEditorWindow::RunsMenuCommand(MakeMenuCommand(menu, 1))) << menu;
  for (const sWORD menu : {108, 141, 1600})
    EXPECT_FALSE(VFormEditorWindow::RunsMenuCommand(MakeMenuCommand(menu, 1))) << menu;
  // Each action the editor runs is one of those items.
  for (const char* action : {"UNDO", "REDO", "CUT ", "COPY", "PAST", "CLER", "SLAL", "DUPL", "SAVE", "REVT", "PGST", "PRNT"}) {
    const DesignCommand* command = FindDesignCommandForAction(MakeOsType(action[0], action[1], action[2], action[3]));
    ASSERT_NE(command, nullptr) << action;
    EXPECT_TRUE(VFormEditorWindow::RunsMenuCommand(MakeMenuCommand(command->menuID, command->item))) << action;
  }
}

// The window's menu bar, as every dialog's window, hands its choices to its form's controller,
// which gives them to the dialog's menu handling: the editor's commands run only that way. The
// application's commands its area leaves (by their four-character codes) reach the delegate.
TEST_F(FormEditorWindowTest, TheWindowsMenuChoicesAndCommandsReachTheEditorThroughItsDialog) {
  InstallFormMenus();  // the program's menus, as at start-up
  struct Uninstall {
    ~Uninstall() { SetFormMenuServices(FormMenuServices()); }
  } uninstall;
  VFormEditorWindow* w = nullptr;
  LayoutObject* name = OpenInputSelectingName(w);
  ASSERT_NE(name, nullptr);
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  saisierec* controller = w->GetDialog()->GetFormController();
  ASSERT_NE(controller, nullptr);
  ASSERT_NE(controller->dialogObserver, nullptr);
  // Ctrl-B typed in the window: the bar's Bold (the editor's keys leave it to the bar).
  auto bold = [name] { return (name->GetFontSpec()->style & 1) != 0; };
  const bool wasBold = bold();
  ASSERT_TRUE(fServer.InjectKey('B', kWSModControl));
  HandleInjected();
  EXPECT_NE(bold(), wasBold);
  // Without the dialog's menu handling the same choice reaches nothing.
  IFormDialogObserver* observer = controller->dialogObserver;
  controller->dialogObserver = nullptr;
  EXPECT_FALSE(w->ChooseMenuItem(kCommandDuplicate));
  ASSERT_TRUE(fServer.InjectKey('B', kWSModControl));
  HandleInjected();
  EXPECT_NE(bold(), wasBold);
  controller->dialogObserver = observer;
  // 'DUPL' is no edit command of the area: the delegate runs the editor's Duplicate.
  const sLONG objects = document->CountObjects(-1);
  EXPECT_TRUE(controller->HandleCommandEvent(QzCode("DUPL"), 0, 0));
  EXPECT_EQ(document->CountObjects(-1), objects + 1);
  EXPECT_FALSE(controller->HandleCommandEvent(QzCode("WSEL"), 1, 0)) << "no action of the editor";
  // The Style menu's justifications and sizes, chosen as the bar chooses them.
  const LayoutObject* field = document->FindObjectByName(VString("fName"));
  document->DeselectAll();
  const_cast<LayoutObject*>(field)->selected = 1;
  struct Choice {
    sLONG item;
    sWORD justification, size;
  };
  const sWORD size = field->GetFontSpec()->size;
  for (const Choice& c : {Choice{11, 9, size}, Choice{10, 11, size}, Choice{9, 8, size}, Choice{8, 0, size},
                          Choice{16, 0, 14}, Choice{19, 0, 36}, Choice{13, 0, 9}}) {
    ASSERT_TRUE(w->ChooseMenuItem(EditorCommand(107, uLONG(c.item)))) << c.item;
    EXPECT_EQ(field->GetFontSpec()->justification, c.justification) << c.item;
    EXPECT_EQ(field->GetFontSpec()->size, c.size) << c.item;
  }
}

// "vCurrentPage" pops up the pages under it: the page chosen is shown, the current one checked.
TEST_F(FormEditorWindowTest, ThePageShownPopsUpThePagesAndShowsTheOneChosen) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  ASSERT_TRUE(w->RunCommand(kCommandAddPage));
  ASSERT_EQ(document->CountPages(), 2);
  const sLONG before = document->GetCurrentPage();
  // Items 0, 1 and 2: the third one down is page 2.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(fServer.InjectKey(kKeyDown, 0));
  ASSERT_TRUE(fServer.InjectKey(kKeyReturn, 0));
  w->ObjectClicked("vCurrentPage");
  EXPECT_EQ(document->GetCurrentPage(), 2) << "from page " << before;
  EXPECT_EQ(FrameText(*w, "vCurrentPage").ToUTF8(), "2/2");
  // Left unchosen, the page stays.
  ASSERT_TRUE(fServer.InjectKey(kKeyEscape, 0));
  w->ObjectClicked("vCurrentPage");
  EXPECT_EQ(document->GetCurrentPage(), 2);
}

TEST_F(FormEditorWindowTest, ControlWClosesTheWindowOnlyOnceItsKeyIsHandled) {
  VFormEditorWindow* w = nullptr;
  LayoutObject* name = OpenInputSelectingName(w);
  ASSERT_NE(name, nullptr);
  ASSERT_TRUE(NudgeSelection(*w->GetEditor(), 7, 0, false));
  ASSERT_TRUE(fServer.InjectKey(kKeyA + ('W' - 'A'), kWSModControl));
  HandleInjected();
  // The window and its views outlive the key that asked for the close.
  EXPECT_TRUE(w->IsCloseRequested());
  EXPECT_EQ(VFormEditorMgr::CountEditorWindows(), 1);
  EXPECT_FALSE(w->GetWindow().IsNull());
  VFormEditorMgr::CloseRequestedEditors();
  EXPECT_EQ(VFormEditorMgr::CountEditorWindows(), 0);
  VFormEditorMgr::DeleteClosedWindows();
  // Closed as by its box: the change was saved.
  VFormEditorWindow* again = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetEditor()->GetDocument()->FindObjectByName(VString("fName"))->bounds.left, 17);
}

TEST_F(FormEditorWindowTest, QuittingSavesTheChangesOfEveryEditorAndNamesWhatCouldNotBeSaved) {
  VFormEditorWindow* input = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  VFormEditorWindow* detail = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Detail"));
  ASSERT_NE(input, nullptr);
  ASSERT_NE(detail, nullptr);
  VLayoutDocument* document = input->GetEditor()->GetDocument();
  document->FindObjectByName(VString("fName"))->selected = 1;
  ASSERT_TRUE(NudgeSelection(*input->GetEditor(), 3, 0, false));
  // The Detail form's store is gone: its edits cannot be kept.
  VLayoutDocument* other = detail->GetEditor()->GetDocument();
  other->SelectAll(false);
  ASSERT_TRUE(NudgeSelection(*detail->GetEditor(), 3, 0, false));
  other->formStore = nullptr;  // the container is the database's
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  VFormEditorMgr::CloseAll();
  testing::internal::GetCapturedStdout();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(VFormEditorMgr::CountEditorWindows(), 0);
  EXPECT_NE(said.find("the changes of the form [Customers]Detail could not be saved"), std::string::npos) << said;
  EXPECT_EQ(said.find("[Customers]Input"), std::string::npos) << said;
  VFormEditorWindow* again = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetEditor()->GetDocument()->FindObjectByName(VString("fName"))->bounds.left, 13);
}

// The program quits (another process closing every editor) while a command of the editor asks
// its question: the command stops there, the window is deleted once it returned, and the form
// is stored as the close left it.
TEST_F(FormEditorWindowTest, ACommandWhoseWindowClosesUnderItsQuestionStopsThere) {
  class ClosingResponder : public IQzDialogResponder {
   public:
    QzDialogAnswer Answer(const QzDialogRequest&) override {
      VFormEditorMgr::CloseAll();
      return QzDialogAnswer();  // the default button: agreed
    }
  };
  for (const uLONG code : {kCommandAddPage, kCommandInsertPage, kCommandRevert}) {
    SCOPED_TRACE(code);
    VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
    ASSERT_NE(w, nullptr);
    LayoutEditor& e = *w->GetEditor();
    const sLONG pages = e.GetDocument()->CountPages();
    LayoutObject* name = e.GetDocument()->FindObjectByName(VString("fName"));
    ASSERT_NE(name, nullptr);
    const sWORD left = name->bounds.left;
    // Something to revert.
    name->selected = 1;
    ASSERT_TRUE(NudgeSelection(e, 3, 0, false));
    ClosingResponder closing;
    StDialogResponderInstaller installed(&closing);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(w->RunCommand(code));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(VFormEditorMgr::CountEditorWindows(), 0);
    VFormEditorMgr::DeleteClosedWindows();
    VFormEditorWindow* again = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetEditor()->GetDocument()->CountPages(), pages);
    // Saved by the close with the nudge, and not reverted after it.
    EXPECT_EQ(again->GetEditor()->GetDocument()->FindObjectByName(VString("fName"))->bounds.left, left + 3);
    // Put back for the next case.
    LayoutObject* moved = again->GetEditor()->GetDocument()->FindObjectByName(VString("fName"));
    moved->selected = 1;
    ASSERT_TRUE(NudgeSelection(*again->GetEditor(), -3, 0, false));
    ASSERT_TRUE(again->CloseEditor(true));
    VFormEditorMgr::DeleteClosedWindows();
  }
}

// Object/Show Name shows the buttons' variable names in place of their titles, also on a form
// that cannot change; Show Format their titles again. The item of the mode shown is checked.
TEST_F(FormEditorWindowTest, TheDisplayModeItemsShowTheButtonsTitlesOrTheirNames) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  auto* button = dynamic_cast<VarObject*>(document->FindObjectByName(VString("bHigh")));
  ASSERT_NE(button, nullptr);
  ASSERT_FALSE(button->variableName.IsEmpty());
  const std::string title = button->GetDisplayedTitle(false).ToUTF8();
  ASSERT_NE(title, button->variableName.ToUTF8());
  auto checked = [&](uLONG code) {
    bool enabled = false, on = false;
    w->GetCommandState(code, enabled, on);
    return enabled && on;
  };
  EXPECT_TRUE(checked(kCommandDisplayMode + 1)) << "a new document shows the resources";
  document->editable = false;
  ASSERT_TRUE(w->RunCommand(kCommandDisplayMode + 2));
  EXPECT_EQ(button->GetDisplayedTitle(false).ToUTF8(), button->variableName.ToUTF8());
  EXPECT_TRUE(checked(kCommandDisplayMode + 2));
  EXPECT_FALSE(checked(kCommandDisplayMode + 1));
  ASSERT_TRUE(w->RunCommand(kCommandDisplayMode));
  EXPECT_EQ(button->GetDisplayedTitle(false).ToUTF8(), title);
  EXPECT_TRUE(checked(kCommandDisplayMode));
  EXPECT_EQ(document->changeCount, 0) << "only the view changed";
  document->editable = true;
}

TEST_F(FormEditorWindowTest, AClickWithACreationToolLeavesNeitherAnObjectNorAnUndoAction) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  const sLONG objects = document->CountObjects(-1);
  w->ObjectClicked("P2");  // the field tool
  ASSERT_EQ(w->GetEditor()->currentTool, 40);
  sLONG x = 0, y = 0;
  ASSERT_TRUE(w->FormPointToWindow(300, 600, x, y));
  const WindowID native = w->GetWindow().GetNativeWindow();
  ASSERT_TRUE(fServer.InjectMouseButton(native, x, y, 1, true, 0));
  ASSERT_TRUE(fServer.InjectMouseButton(native, x, y, 1, false, 0));
  HandleInjected();
  EXPECT_EQ(document->CountObjects(-1), objects);
  EXPECT_FALSE(document->CanUndo());
  EXPECT_EQ(document->changeCount, 0);
}

// A double click on a list box enters it (its clicks then select its columns); another tool
// leaves it.
TEST_F(FormEditorWindowTest, ADoubleClickEntersAListBoxAndAnotherToolLeavesIt) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  LayoutEditor& e = *w->GetEditor();
  LayoutObject* listBox = e.GetDocument()->FindObjectByName(VString("lbOrders"));
  ASSERT_NE(listBox, nullptr);
  sLONG x = 0, y = 0;
  ASSERT_TRUE(w->FormPointToWindow(460, 440, x, y));
  const WindowID native = w->GetWindow().GetNativeWindow();
  // Both clicks are queued before either is handled, as a user's come: the editor goes by their
  // times, and handling the first may take longer than the double-click time on a loaded machine.
  for (int click = 0; click < 2; ++click) {
    ASSERT_TRUE(fServer.InjectMouseButton(native, x, y, 1, true, 0));
    ASSERT_TRUE(fServer.InjectMouseButton(native, x, y, 1, false, 0));
  }
  HandleInjected();
  HandleInjected();
  EXPECT_EQ(e.enteredObject, listBox);
  EXPECT_EQ(listBox->openForBuilding, 1);
  w->ObjectClicked("P2");  // the field tool
  EXPECT_EQ(e.enteredObject, nullptr);
  EXPECT_EQ(listBox->openForBuilding, 0);
}

// The closed list box shows its cells in the editor window (the header band filled, row 1 naming
// the column's source), while a picture of the form made meanwhile keeps the stored look.
TEST_F(FormEditorWindowTest, AClosedListBoxShowsItsCellsInTheEditorOnly) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  w->GetWindow().Invalidate();
  HandleInjected();
  sLONG x = 0, y = 0;
  ASSERT_TRUE(w->FormPointToWindow(430, 423, x, y));  // lbOrders's header, column 1
  const VColor header(0xE6, 0xE6, 0xE6), white(255, 255, 255);
  EXPECT_PIXEL(*w->GetWindow().GetBackSurface(), x, y, header);
  // Drawn outside the editor (as a drag's or the goldens' pictures are): the entry area.
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(700, 600));
  gc->BeginUsingContext();
  document->DrawPage(*gc, false, -1, true, true, VRect(0, 0, 700, 600), 0, 0, 0, nullptr);
  gc->EndUsingContext();
  EXPECT_PIXEL(*gc->GetDrawSurface(), 430, 423, white);
}

TEST_F(FormEditorWindowTest, ControlShiftArrowSizesByTheShiftStep) {
  VFormEditorWindow* w = nullptr;
  LayoutObject* name = OpenInputSelectingName(w);
  ASSERT_NE(name, nullptr);
  const LegacyRect before = name->bounds;
  ASSERT_TRUE(fServer.InjectKey(kKeyDown, kWSModControl | kWSModShift));
  HandleInjected();
  EXPECT_EQ(name->bounds.bottom, before.bottom + 20);
  EXPECT_EQ(name->bounds.top, before.top);
  // Meta is no Control for the arrows: it moves by 1.
  ASSERT_TRUE(fServer.InjectKey(kKeyRight, kWSModMeta));
  HandleInjected();
  EXPECT_EQ(name->bounds.left, before.left + 1);
  EXPECT_EQ(name->bounds.right, before.right + 1);
}

TEST_F(FormEditorWindowTest, TheWindowIsPlacedAtItsLeastSizeAndTakesItsStoredPlaceBackGrownToIt) {
  // A new window: near the screen's top left corner.
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  VRect opened = w->GetWindow().GetBounds();
  EXPECT_GE(opened.GetWidth(), 666);
  EXPECT_GE(opened.GetHeight(), 400);
  EXPECT_EQ(opened.GetX(), 40);
  EXPECT_EQ(opened.GetY(), 60);
  // Closed smaller than its least size: it comes back where it was, grown to that size.
  w->GetWindow().SetBounds(VRect(60, 70, 500, 300));
  ASSERT_TRUE(w->CloseEditor(true));
  VFormEditorMgr::DeleteClosedWindows();
  w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  opened = w->GetWindow().GetBounds();
  EXPECT_EQ(opened.GetX(), 60);
  EXPECT_EQ(opened.GetY(), 70);
  EXPECT_GE(opened.GetWidth(), 666);
  EXPECT_GE(opened.GetHeight(), 400);
  EXPECT_TRUE(w->CloseEditor(true));
}

TEST_F(FormEditorWindowTest, AStoredPlaceOffEveryScreenOpensOnTheFirstScreen) {
  // Closed at a place, then opened again: where it opens.
  auto reopenedAt = [](const VRect& closedAt) {
    VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
    if (!w) return VRect();
    w->GetWindow().SetBounds(closedAt);
    if (!w->CloseEditor(true)) return VRect();
    VFormEditorMgr::DeleteClosedWindows();
    w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
    const VRect opened = w ? w->GetWindow().GetBounds() : VRect();
    if (w) w->CloseEditor(true);
    return opened;
  };
  EXPECT_EQ(reopenedAt(VRect(120, 90, 700, 450)), VRect(120, 90, 700, 450));
  // A screen that is no longer there.
  EXPECT_EQ(reopenedAt(VRect(5000, 3000, 700, 450)), VRect(40, 60, 700, 450));
}

TEST_F(FormEditorWindowTest, ARightClickSelectsAnUnselectedObjectFirstAndSeveralSelectedGiveMultiSelect) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  LayoutEditor& e = *w->GetEditor();
  VLayoutDocument* document = e.GetDocument();
  LayoutObject* name = document->FindObjectByName(VString("fName"));
  LayoutObject* since = document->FindObjectByName(VString("fSince"));
  ASSERT_TRUE(name && since);
  since->selected = 1;
  sLONG x = 0, y = 0;
  ASSERT_TRUE(w->FormPointToWindow(100, 435, x, y));  // fName alone
  ASSERT_TRUE(fServer.InjectMouseButton(w->GetWindow().GetNativeWindow(), x, y, 3, true, 0));
  ASSERT_TRUE(fServer.InjectMouseButton(w->GetWindow().GetNativeWindow(), x, y, 3, false, 0));
  ASSERT_TRUE(fServer.InjectKey(kKeyEscape, 0));  // the menu goes away unchosen
  HandleInjected();
  EXPECT_EQ(name->selected, 1);
  EXPECT_EQ(since->selected, 0);
  // One object, then two: the objects' menu, tagged for several only with several.
  auto one = VRefPtr<VContextualMenu>::Adopt(MakeEditorContextMenu(e, false, false));
  EXPECT_EQ(one->GetMenu()->GetTitle().ToUTF8(), "CMLayoutEditorObjects");
  EXPECT_FALSE(one->HasTag(VString("multiSelect")));
  since->selected = 1;
  auto two = VRefPtr<VContextualMenu>::Adopt(MakeEditorContextMenu(e, true, false));
  EXPECT_TRUE(two->HasTag(VString("multiSelect")));
  EXPECT_TRUE(two->GetMenu()->FindItemByCommandID(VString("layouteditorList"))->IsChecked());
  // Nothing selected: the form's menu; its items run as editor commands.
  document->DeselectAll();
  auto form = VRefPtr<VContextualMenu>::Adopt(MakeEditorContextMenu(e, false, false));
  EXPECT_EQ(form->GetMenu()->GetTitle().ToUTF8(), "CMLayoutEditorForms");
  EXPECT_EQ(EditorActionCode(VString("layouteditorRulers")), kCommandRulers);
  EXPECT_EQ(EditorActionCode(VString("layouteditorAlignment")), kCommandAlign + 11);
  EXPECT_EQ(EditorActionCode(VString("layouteditorList")), kCommandLayers);
  EXPECT_EQ(EditorActionCode(VString("noSuchAction")), 0u);
}

TEST_F(FormEditorWindowTest, AtTwoHundredPercentTheFormPrintsAtFullSizeAndTheEditorComesBackAtItsZoom) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  w->SetZoom(2.0);
  LayoutEditor& e = *w->GetEditor();
  const sLONG scrollX = e.scrollX, scrollY = e.scrollY;
  const std::string documents = fFolder + "/documents";
  fs::create_directories(documents);
  ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
  VQzPrintManager::CreatePrintManager();
  VQzScriptedDialogResponder answers;
  answers.PushHit("bOK");  // the print job dialog
  StDialogResponderInstaller installed(&answers);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(w->RunCommand(kCommandPrint));
  const std::string printed = testing::internal::GetCapturedStdout();
  ::unsetenv("XDG_DOCUMENTS_DIR");
  EXPECT_NE(printed.find("Form [Customers]Input printed on"), std::string::npos) << printed;
  EXPECT_EQ(e.GetZoom(), 2.0);
  EXPECT_EQ(e.scrollX, scrollX);
  EXPECT_EQ(e.scrollY, scrollY);
  EXPECT_FALSE(e.inDraw);
  // One PDF, its pages the sheets printed.
  std::vector<fs::path> pdfs;
  for (const auto& entry : fs::directory_iterator(documents))
    if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
  ASSERT_EQ(pdfs.size(), 1u) << printed;
  EXPECT_GT(fs::file_size(pdfs[0]), 100u);
}

// Page 0's objects are printed with the current page's even while the editor hides page 0.
TEST_F(FormEditorWindowTest, PageZeroIsPrintedWhenTheEditorHidesIt) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  LayoutEditor& e = *w->GetEditor();
  VLayoutDocument* document = e.GetDocument();
  const sLONG page = document->GetCurrentPage();
  document->SetCurrentPage(0, false);
  ASSERT_EQ(document->GetCurrentPage(), 0);
  auto* text = new TextObject(document);
  text->SetText(VString("Zeroth"));
  text->bounds = {20, 20, 40, 200};
  document->AppendObject(text);
  document->SetCurrentPage(page, false);
  bool onPageZero = false;
  for (LayoutObject* o = document->GetPageFirstObject(0); o; o = o->GetNext()) onPageZero = onPageZero || o == text;
  ASSERT_TRUE(onPageZero);
  ASSERT_NE(page, 0);
  e.showPage0 = false;
  const std::string documents = fFolder + "/documents";
  fs::create_directories(documents);
  ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
  VQzPrintManager::CreatePrintManager();
  VQzScriptedDialogResponder answers;
  answers.PushHit("bOK");
  StDialogResponderInstaller installed(&answers);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(w->RunCommand(kCommandPrint));
  testing::internal::GetCapturedStdout();
  ::unsetenv("XDG_DOCUMENTS_DIR");
  std::string pdf;
  for (const auto& entry : fs::directory_iterator(documents))
    if (entry.path().extension() == ".pdf") pdf = entry.path().string();
  ASSERT_FALSE(pdf.empty());
  const std::string out = fFolder + "/printed.txt";
  ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + out + "'").c_str()), 0);
  std::ifstream in(out);
  const std::string printedText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(printedText.find("Zeroth"), std::string::npos) << printedText;
}

// ---- the property list palette

namespace {

class PropertyListPaletteTest : public FormEditorWindowTest {
 protected:
  // The Input form's editor with the palette shown for it; null when either is missing.
  PropertiesDelegate* OpenInputWithPalette(VFormEditorWindow*& w) {
    w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
    if (!w || !w->RunCommand(kCommandPropertyList)) return nullptr;
    return GetCurrentPropertyListPalette();
  }
};

// The information dialog's form with its variables in a process context of the dialogs' own, as
// a dialog asked outside any process has them.
class FormInfoDialogContext {
 public:
  explicit FormInfoDialogContext(VQzDatabase_dialQz* dialogs) : fDialogs(dialogs), fContext(dialogs->NewProcessContext(nullptr, nullptr)) {}
  ~FormInfoDialogContext() {
    if (!fContext) return;
    fContext->ClearContextChain();
    fContext->Release();
  }
  FormInfoDialogContext(const FormInfoDialogContext&) = delete;
  FormInfoDialogContext& operator=(const FormInfoDialogContext&) = delete;
  VRefPtr<VQzDialog> Make(IQzDialogDelegate& delegate, const char* form = "Layout_Info") {
    return VRefPtr<VQzDialog>::Adopt(
        fContext ? NewDialogFromFormInContext(fDialogs, fContext, VString(form), &delegate, false) : nullptr);
  }

 private:
  VQzDatabase_dialQz* fDialogs;
  VDBLanguageContext* fContext;
};

std::vector<std::string> Entries(const PropertiesDelegate& palette) {
  std::vector<std::string> texts;
  for (const VString& t : palette.GetObjectEntries()) texts.push_back(t.ToUTF8());
  return texts;
}

sLONG EntryOf(const PropertiesDelegate& palette, const std::string& text) {
  const std::vector<std::string> texts = Entries(palette);
  for (size_t i = 0; i < texts.size(); ++i)
    if (texts[i] == text) return sLONG(i) + 1;
  return 0;
}

}  // namespace

// The form's information dialog: what it shows of the Input form, and what its OK stores with the
// form (read back when the form is opened again).
TEST_F(PropertyListPaletteTest, TheFormInformationDialogShowsTheFormAndStoresWhatIsAccepted) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  LayoutEditor& e = *w->GetEditor();
  FormInformation info = e.GetFormInformation();
  FormInfoDelegate delegate(e, info);
  FormInfoDialogContext context(fDialogs.Get());
  VRefPtr<VQzDialog> dialog = context.Make(delegate);
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->OpenWindow(1, 0));
  VQzDialog* d = dialog.Get();
  auto text = [d](const char* name) {
    VString value;
    d->GetTextVariable(VString(name), value);
    return value.ToUTF8();
  };
  EXPECT_EQ(text("vName101"), "Input");
  EXPECT_EQ(text("FORM_C_Table"), "Customers");
  // None, the separator, the four types of a table form; the form's own selected.
  ASSERT_EQ(delegate.GetTypeEntries().size(), 6u);
  EXPECT_EQ(delegate.GetTypeEntries()[2].ToUTF8(), "Page form for the screen");
  EXPECT_EQ(dialogarrays::SelectedElement(d, "tTypes108"), info.formKind + 2);
  EXPECT_EQ(dialogarrays::SelectedElement(d, "tLook104"), 1) << "look 0";
  EXPECT_EQ(dialogarrays::SelectedElement(d, "tPrivileges102"), 1) << "everybody";
  // Chosen: look entry 4 (6), a title, the printing page type, a help tip, end users and right to left.
  dialogarrays::SelectElement(d, "tLook104", 4);
  d->SetTextVariable(VString("vWindow105"), VString("Customer card"));
  dialogarrays::SelectElement(d, "tTypes108", 5);
  d->SetLongVariable(VString("vhelpix401"), 42);
  d->SetLongVariable(VString("bEditByUser196"), 1);
  d->SetLongVariable(VString("bFRightToLeft"), 1);
  ASSERT_TRUE(delegate.CanAccept(d));
  EXPECT_EQ(info.look, 6);
  EXPECT_EQ(info.formKind, 3);
  ASSERT_TRUE(e.SetFormInformation(info));
  const sLONG id = e.GetDocument()->GetProperties().endUserEditId;
  EXPECT_NE(id, 0);
  EXPECT_EQ(e.GetDocument()->changeCount, 0) << "stored";
  dialog->Close();
  dialog = nullptr;
  ASSERT_TRUE(w->CloseEditor(false));
  VFormEditorMgr::DeleteClosedWindows();
  // Opened again: as stored; end-user editing off and on again gives another id.
  VFormEditorWindow* again = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(again, nullptr);
  LayoutEditor& a = *again->GetEditor();
  FormInformation read = a.GetFormInformation();
  EXPECT_EQ(read.look, 6);
  EXPECT_EQ(read.windowTitle.ToUTF8(), "Customer card");
  EXPECT_EQ(read.formKind, 3);
  EXPECT_EQ(read.helpId, 42);
  EXPECT_TRUE(read.endUserEditable);
  EXPECT_TRUE(read.rightToLeft);
  EXPECT_FALSE(read.published);
  EXPECT_EQ(a.GetDocument()->GetProperties().endUserEditId, id);
  read.endUserEditable = false;
  ASSERT_TRUE(a.SetFormInformation(read));
  EXPECT_EQ(a.GetDocument()->GetProperties().endUserEditId, 0);
  read.endUserEditable = true;
  ASSERT_TRUE(a.SetFormInformation(read));
  EXPECT_NE(a.GetDocument()->GetProperties().endUserEditId, 0);
  EXPECT_NE(a.GetDocument()->GetProperties().endUserEditId, id);
}

// OK with the type and menu bar pop-ups left as they opened keeps the form's values, those the
// pop-ups do not list (a table form's types 5 and 6, a menu bar since deleted) too.
TEST_F(PropertyListPaletteTest, TheFormInformationDialogKeepsWhatTheUserLeftAlone) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  LayoutEditor& e = *w->GetEditor();
  FormInfoDialogContext context(fDialogs.Get());
  struct Case {
    sLONG kind, menuBar;
    sWORD chosenType;  // 0: left alone
    sLONG kindAfter;
  };
  for (const Case& c : {Case{5, 0, 0, 5}, Case{6, 0, 0, 6}, Case{2, 0, 0, 2}, Case{5, 0, 3, 1}, Case{6, 0, 4, 2}, Case{2, 0, 1, 0},
                        Case{1, 9999, 0, 1}, Case{1, -9999, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << "type " << c.kind << " bar " << c.menuBar << " chosen " << c.chosenType);
    FormInformation info = e.GetFormInformation();
    info.formKind = c.kind;
    info.menuBar = c.menuBar;
    FormInfoDelegate delegate(e, info);
    VRefPtr<VQzDialog> dialog = context.Make(delegate);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->OpenWindow(1, 0));
    if (c.chosenType) dialogarrays::SelectElement(dialog.Get(), "tTypes108", c.chosenType);
    ASSERT_TRUE(delegate.CanAccept(dialog.Get()));
    EXPECT_EQ(info.formKind, c.kindAfter);
    EXPECT_EQ(info.menuBar, c.menuBar) << "a bar not listed, left alone";
    dialog->Close();
  }
}

TEST(FormInfoDialog, WhatStartsDisabledFollowsTheFormsState) {
  auto names = [](bool editable, bool locked, bool table, bool bar) {
    std::vector<std::string> out;
    for (const char* n : FormInfoDisabledObjects(editable, locked, table, bar)) out.emplace_back(n);
    std::sort(out.begin(), out.end());
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(true, true, true, true), V({"cb_Published"})) << "a table form is not published";
  EXPECT_EQ(names(true, true, false, true), V());
  EXPECT_EQ(names(true, true, false, false), V({"bActiveMenu107"})) << "no menu bar to activate";
  const V readOnly = names(false, true, false, true);
  EXPECT_EQ(std::count(readOnly.begin(), readOnly.end(), "bOK1"), 0) << "the lock held: OK stays";
  EXPECT_EQ(std::count(readOnly.begin(), readOnly.end(), "bEditByUser196"), 0);
  EXPECT_EQ(std::count(readOnly.begin(), readOnly.end(), "vName101"), 1);
  EXPECT_EQ(readOnly.size(), 12u);
  const V unlocked = names(false, false, true, false);
  EXPECT_EQ(std::count(unlocked.begin(), unlocked.end(), "bOK1"), 1) << "without the lock, OK is disabled";
  EXPECT_EQ(std::count(unlocked.begin(), unlocked.end(), "bEditByUser196"), 1);
  EXPECT_EQ(unlocked.size(), 14u);
}

// A variable's default values in "Dflt Strings": shown one a line, the lines typed kept CR apart;
// the context menu offers the dialog for one such object only.
TEST_F(PropertyListPaletteTest, TheDefaultValuesDialogShowsAndTakesAVariablesValues) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  LayoutEditor& e = *w->GetEditor();
  VLayoutDocument* document = e.GetDocument();
  auto* amount = dynamic_cast<VarObject*>(document->FindObjectByName(VString("vAmount")));
  ASSERT_NE(amount, nullptr);
  amount->defaultValuesText = VString("One\rTwo");
  amount->selected = 1;
  EXPECT_EQ(e.TextDialogTarget(), amount);
  auto menu = VRefPtr<VContextualMenu>::Adopt(MakeEditorContextMenu(e, false, false));
  EXPECT_FALSE(menu->HasTag(VString("defaultValues"))) << "a kind without default values";
  // A kind that has them, as the property list's tables say.
  const std::vector<sLONG>* kept = GetPropertyApplicability(amount->GetObjectType());
  const std::vector<sLONG> before = kept ? *kept : std::vector<sLONG>();
  std::vector<sLONG> with = before;
  with.push_back(280);
  SetPropertyApplicability(amount->GetObjectType(), with);
  menu = VRefPtr<VContextualMenu>::Adopt(MakeEditorContextMenu(e, false, false));
  EXPECT_TRUE(menu->HasTag(VString("defaultValues")));
  document->editable = false;
  menu = VRefPtr<VContextualMenu>::Adopt(MakeEditorContextMenu(e, false, false));
  EXPECT_FALSE(menu->HasTag(VString("defaultValues"))) << "a form that cannot change";
  document->editable = true;
  VString text = amount->defaultValuesText;
  DefaultStringsDelegate delegate(text);
  FormInfoDialogContext context(fDialogs.Get());
  VRefPtr<VQzDialog> dialog = context.Make(delegate, "Dflt Strings");
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->OpenWindow(1, 0));
  VString shown;
  dialog->GetTextVariable(VString("vTexte"), shown);
  EXPECT_EQ(shown.ToUTF8(), "One\rTwo");
  dialog->SetTextVariable(VString("vTexte"), VString("Red\nGreen\r\nBlue"));
  ASSERT_TRUE(delegate.CanAccept(dialog.Get()));
  EXPECT_EQ(text.ToUTF8(), "Red\rGreen\rBlue");
  dialog->Close();
  // Two selected: neither the menu's item nor another target than the first variable.
  document->FindObjectByName(VString("fName"))->selected = 1;
  auto two = VRefPtr<VContextualMenu>::Adopt(MakeEditorContextMenu(e, false, false));
  EXPECT_FALSE(two->HasTag(VString("defaultValues")));
  SetPropertyApplicability(amount->GetObjectType(), before);
  document->DeselectAll();
  EXPECT_EQ(e.TextDialogTarget(), nullptr);
  EXPECT_FALSE(e.EditTextByDialog()) << "nothing to edit";
}

// A form read-only here without its design lock: what the dialog shows is not taken.
TEST_F(PropertyListPaletteTest, TheFormInformationOfAFormWithoutItsLockCannotBeAccepted) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  LayoutEditor& e = *w->GetEditor();
  VLayoutDocument* document = e.GetDocument();
  document->editable = false;
  document->lockOk = false;
  FormInformation info = e.GetFormInformation();
  const FormInformation before = info;
  FormInfoDelegate delegate(e, info);
  FormInfoDialogContext context(fDialogs.Get());
  VRefPtr<VQzDialog> dialog = context.Make(delegate);
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->OpenWindow(1, 0));
  dialog->SetTextVariable(VString("vWindow105"), VString("Changed"));
  dialogarrays::SelectElement(dialog.Get(), "tLook104", 3);
  EXPECT_TRUE(delegate.CanAccept(dialog.Get()));
  EXPECT_EQ(info.windowTitle.ToUTF8(), before.windowTitle.ToUTF8());
  EXPECT_EQ(info.look, before.look);
  EXPECT_FALSE(e.SetFormInformation(info));
  dialog->Close();
  document->editable = true;
  document->lockOk = true;
}

TEST_F(PropertyListPaletteTest, ThePopUpListsTheShownObjectsAndFollowsTheSelection) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  LayoutEditor& editor = *w->GetEditor();
  VLayoutDocument* document = editor.GetDocument();
  LayoutObject* name = document->FindObjectByName(VString("fName"));
  ASSERT_NE(name, nullptr);
  editor.SelectObject(name);
  ASSERT_TRUE(w->RunCommand(kCommandPropertyList));
  PropertiesDelegate* palette = GetCurrentPropertyListPalette();
  ASSERT_NE(palette, nullptr);
  bool enabled = false, checked = false;
  w->GetCommandState(kCommandPropertyList, enabled, checked);
  EXPECT_TRUE(checked);
  std::vector<std::string> texts = Entries(*palette);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Form: Input");
  EXPECT_EQ(texts[1], "-");
  // Listed by data source, before the objects without one.
  VString source;
  ASSERT_TRUE(name->GetDataSourceName(source));
  const sLONG entry = EntryOf(*palette, source.ToUTF8() + " (fName)");
  ASSERT_GT(entry, 2) << texts.size();
  EXPECT_EQ(palette->GetSelectedObjectEntry(), entry) << "the selected object's entry";
  EXPECT_EQ(palette->GetObjectReferences().size(), texts.size());
  // Two selected: no entry.
  LayoutObject* rect = document->FindObjectByName(VString("shapeRect"));
  ASSERT_NE(rect, nullptr);
  editor.SelectObject(rect);
  UpdatePropertyListPalette(&editor, false);
  EXPECT_EQ(palette->GetSelectedObjectEntry(), 0);
  // The step button from no entry goes back to the last object, selected alone.
  VQzDialog* dialog = palette->GetDialog();
  ASSERT_NE(dialog, nullptr);
  palette->ObjectClicked(dialog, 0, VString("pl_b_moins"));
  EXPECT_EQ(palette->GetSelectedObjectEntry(), sLONG(texts.size()));
  EXPECT_EQ(editor.GetSelectedObjects(false).size(), 1u);
  // Back over the separators to the form's entry, which deselects everything.
  while (palette->GetSelectedObjectEntry() != 1 && palette->StepObject(-1)) {
  }
  EXPECT_EQ(palette->GetSelectedObjectEntry(), 1);
  EXPECT_TRUE(editor.GetSelectedObjects(false).empty());
  // One more back is past the start: refused.
  EXPECT_FALSE(palette->StepObject(-1));
  EXPECT_EQ(palette->GetSelectedObjectEntry(), 1);
  // Forwards from the form: over the separator to the first object, selected alone.
  ASSERT_TRUE(palette->StepObject(1));
  EXPECT_EQ(palette->GetSelectedObjectEntry(), 3);
  EXPECT_EQ(editor.GetSelectedObjects(false).size(), 1u);
  // An object of a hidden layer leaves the pop-up.
  rect->SetLevel(2);
  document->GetProperties().layerVisible[2] = 0;
  UpdatePropertyListPalette(&editor, true);
  EXPECT_EQ(EntryOf(*palette, "shapeRect"), 0);
  document->GetProperties().layerVisible[2] = 1;
  UpdatePropertyListPalette(&editor, true);
  EXPECT_GT(EntryOf(*palette, "shapeRect"), 2);
  // The menu hides it again.
  ASSERT_TRUE(w->RunCommand(kCommandPropertyList));
  EXPECT_FALSE(IsPropertyListPaletteShown());
}

// The palette follows its editor: closed with the editor of the form it shows, to the editor that
// stays when another is open; an edit in it goes to a form that is still edited and is stored.
TEST_F(PropertyListPaletteTest, ThePaletteClosesWithItsEditorOrFollowsTheEditorLeft) {
  VFormEditorWindow* detail = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Detail"));
  ASSERT_NE(detail, nullptr);
  VFormEditorWindow* input = nullptr;
  PropertiesDelegate* palette = OpenInputWithPalette(input);
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->GetCurrentDocument(), input->GetEditor()->GetDocument());
  // Input closes: the palette shows Detail, which stays.
  EXPECT_TRUE(input->CloseEditor(true));
  VFormEditorMgr::DeleteClosedWindows();
  ASSERT_TRUE(IsPropertyListPaletteShown());
  EXPECT_EQ(GetCurrentPropertyListPalette()->GetCurrentDocument(), detail->GetEditor()->GetDocument());
  // Detail closes, the last: no palette is left to take an edit no form would store.
  EXPECT_TRUE(detail->CloseEditor(true));
  VFormEditorMgr::DeleteClosedWindows();
  EXPECT_FALSE(IsPropertyListPaletteShown());
}

TEST_F(PropertyListPaletteTest, AFormRenamedInThePropertyListIsNamedSoInItsWindowsTitle) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  LayoutEditor& editor = *w->GetEditor();
  ASSERT_TRUE(w->RunCommand(kCommandPropertyList));
  auto rename = [&](const char* name) {
    PropertyDisplayer cell;
    cell.SetText(VString(name));
    bool refresh = false;
    return editor.SetFormProperty(100, cell, refresh, VString("Form Name"), false);
  };
  testing::internal::CaptureStdout();
  EXPECT_FALSE(rename("Detail")) << "another form's name";
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(w->GetWindow().GetTitle().ToUTF8(), "Form: [Customers]Input");
  ASSERT_TRUE(rename("Entry"));
  EXPECT_EQ(w->GetWindow().GetTitle().ToUTF8(), "Form: [Customers]Entry");
  EXPECT_EQ(w->FormReference().ToUTF8(), "[Customers]Entry");
  EXPECT_EQ(VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Entry")), w) << "found by its new name";
}

// The rename goes to the form list at once; so does its Undo, and Redo renames it again.
TEST_F(PropertyListPaletteTest, UndoingARenameMadeInThePropertyListGivesTheFormListItsNameBack) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  LayoutEditor& editor = *w->GetEditor();
  ASSERT_TRUE(w->RunCommand(kCommandPropertyList));
  VFormList* list = (*fDatabase)->GetTableFormList(fTable);
  ASSERT_NE(list, nullptr);
  PropertyDisplayer cell;
  cell.SetText(VString("Entry"));
  bool refresh = false;
  ASSERT_TRUE(editor.SetFormProperty(100, cell, refresh, VString("Form Name"), false));
  ASSERT_NE(list->FindFormByName(VString("Entry")), 0);
  editor.UndoRedo(true);
  editor.UpdatePalettes(true, true);
  EXPECT_NE(list->FindFormByName(VString("Input")), 0) << "the form list has the old name again";
  EXPECT_EQ(list->FindFormByName(VString("Entry")), 0);
  EXPECT_EQ(w->GetWindow().GetTitle().ToUTF8(), "Form: [Customers]Input");
  PropertyDisplayer shown;
  editor.GetFormProperty(100, shown);
  EXPECT_EQ(shown.GetText().ToUTF8(), "Input");
  editor.UndoRedo(false);
  editor.UpdatePalettes(true, true);
  EXPECT_NE(list->FindFormByName(VString("Entry")), 0) << "redone";
  EXPECT_EQ(w->GetWindow().GetTitle().ToUTF8(), "Form: [Customers]Entry");
}

TEST_F(PropertyListPaletteTest, TheAccessGroupsOfferEverybodyAndTheGroupsAndKeepGroupsOnly) {
  VFormEditorWindow* w = nullptr;
  PropertiesDelegate* palette = OpenInputWithPalette(w);
  ASSERT_NE(palette, nullptr);
  LayoutEditor& editor = *w->GetEditor();
  std::vector<std::string> names;
  for (const VString& n : palette->GetUserAndGroupNames()) names.push_back(n.ToUTF8());
  // The sample's group, once; none of the users (its own, the built-in ones), which a form
  // cannot take.
  EXPECT_EQ(names, (std::vector<std::string>{"Everybody", "Editors"}));
  const auto choices = AccessChoices(editor.GetDocument()->database);
  ASSERT_EQ(choices.size(), names.size());
  const sLONG editors = choices.back().second.ToUTF8() == "Editors" ? choices.back().first : 0;
  ASSERT_GT(editors, 15000) << "a group";

  VFormList* list = (*fDatabase)->GetTableFormList(fTable);
  auto entryGroups = [&](sLONG& use, sLONG& design) {
    VFormInfo* info = list->NewFormInfoByName(VString("Input"));
    ASSERT_NE(info, nullptr);
    use = info->GetUseGroup();
    design = info->GetDesignGroup();
    info->Release();
  };
  auto set = [&](sLONG id, const char* text) {
    PropertyDisplayer cell;
    cell.SetText(VString(text));
    bool refresh = false;
    return editor.SetFormProperty(id, cell, refresh, VString("Access Group"), false);
  };
  auto shown = [&](sLONG id) {
    PropertyDisplayer cell;
    editor.GetFormProperty(id, cell);
    return cell.GetText().ToUTF8();
  };
  EXPECT_EQ(shown(103), "Everybody");
  ASSERT_TRUE(set(103, "Editors"));
  sLONG use = -1, design = -1;
  entryGroups(use, design);
  EXPECT_EQ(use, editors) << "stored in the form's entry of its list";
  EXPECT_EQ(design, 0);
  EXPECT_EQ(shown(103), "Editors");
  EXPECT_EQ(shown(104), "Everybody");
  // A user is no access group (its id would read back as a group's): refused, nothing changed.
  EXPECT_FALSE(set(104, "Clerk"));
  EXPECT_FALSE(set(104, "Nobody such"));
  entryGroups(use, design);
  EXPECT_EQ(design, 0);
  // One Undo gives the list and the form the group they had.
  ASSERT_NE(UndoMenuItemText(editor.GetDocument()->GetUndo(), false).ToUTF8().find("Access Group"), std::string::npos);
  editor.UndoRedo(true);
  entryGroups(use, design);
  EXPECT_EQ(use, 0);
  EXPECT_EQ(shown(103), "Everybody");
}

TEST_F(PropertyListPaletteTest, TheTableListsAndTheInheritedFormsNeverOfferTheFormEdited) {
  VFormEditorWindow* w = nullptr;
  PropertiesDelegate* palette = OpenInputWithPalette(w);
  ASSERT_NE(palette, nullptr);
  LayoutEditor& editor = *w->GetEditor();
  auto texts = [](const std::vector<VString>& list) {
    std::vector<std::string> out;
    for (const VString& t : list) out.push_back(t.ToUTF8());
    return out;
  };
  using Texts = std::vector<std::string>;
  EXPECT_EQ(texts(palette->GetTableNames()), (Texts{"Untitled", "Customers"}));
  EXPECT_EQ(texts(palette->GetFieldTableNames()), (Texts{"[Customers]", "Customers"}));
  // No subtable in the form's table, and no other table: a subform has only the untitled entry.
  EXPECT_EQ(texts(palette->GetSubformSourceNames()), (Texts{"Untitled"}));
  EXPECT_EQ(palette->GetSubformSourceNumbers(), (std::vector<sLONG>{0}));
  // Project forms while no table is inherited from.
  for (const std::string& name : texts(palette->GetInheritedFormNames())) EXPECT_NE(name, "Input");
  auto set = [&](sLONG id, const char* text) {
    PropertyDisplayer cell;
    cell.SetText(VString(text));
    bool refresh = false;
    const bool changed = editor.SetFormProperty(id, cell, refresh, VString("Inherited Form"), false);
    UpdatePropertyListPalette(&editor, false);
    return changed;
  };
  ASSERT_TRUE(set(110, "Customers"));
  EXPECT_EQ(editor.GetDocument()->GetProperties().inheritedTable, 1);
  EXPECT_EQ(texts(palette->GetInheritedFormNames()), (Texts{"Untitled", "Detail"})) << "never the form itself";
  ASSERT_TRUE(set(111, "Detail"));
  EXPECT_EQ(editor.GetDocument()->GetProperties().inheritedName.ToUTF8(), "Detail");
  EXPECT_FALSE(set(110, "No such table"));
  // Back to none: the inherited form's name goes with its table.
  ASSERT_TRUE(set(110, "Untitled"));
  EXPECT_EQ(editor.GetDocument()->GetProperties().inheritedTable, 0);
  EXPECT_TRUE(editor.GetDocument()->GetProperties().inheritedName.IsEmpty());
}


// The shortcut row shows the button's key with its modifiers as the row reads them; with two
// variables selected the shortcut dialog does not open (a beep).
TEST_F(PropertyListPaletteTest, TheShortcutRowShowsTheKeyAndTwoSelectedOpenNoDialog) {
  VFormEditorWindow* w = nullptr;
  ASSERT_NE(OpenInputWithPalette(w), nullptr);
  LayoutEditor& editor = *w->GetEditor();
  VLayoutDocument* document = editor.GetDocument();
  auto* save = dynamic_cast<VarObject*>(document->FindObjectByName(VString("bSave")));
  LayoutObject* ok = document->FindObjectByName(VString("bOK"));
  ASSERT_TRUE(save && ok);
  save->shortcutKeyCode = 116;  // [F5]
  save->shortcutModifiers = 0x12;
  PropertyDisplayer shown;
  save->GetPropertyValue(253, shown);
  EXPECT_EQ(shown.GetText().ToUTF8(), "{{{}}}116{{{}}}17") << "control and shift as the row reads them";
  save->shortcutKeyCode = save->shortcutModifiers = 0;
  save->GetPropertyValue(253, shown);
  EXPECT_TRUE(shown.GetText().IsEmpty()) << "no shortcut";
  VQzScriptedDialogResponder answers;
  StDialogResponderInstaller installed(&answers);
  editor.SelectObject(save);
  ok->selected = 1;
  EXPECT_FALSE(editor.EditShortcutOfSelection());
  EXPECT_TRUE(answers.GetRequests().empty());
}

namespace {

std::vector<uBYTE> StoredForm(VQzDatabase* database, sLONG id) {
  std::vector<uBYTE> data;
  database->GetPseudoResourceManager()->GetMainContainer()->GetResource(kResType_Form, id, data);
  return data;
}

}  // namespace

TEST_F(FormEditorWindowTest, TheEndUsersEditorSavesItsCopyOnlyAndClosesWithoutAsking) {
  VQzDatabase* database = fDatabase->database.Get();
  VFormList* list = database->GetTableFormList(fTable);
  sLONG key = 0;
  ASSERT_TRUE(list && list->GetFormAt(list->FindFormByName(VString("Input")), &key, nullptr));
  const std::vector<uBYTE> base = StoredForm(database, key);
  ASSERT_FALSE(base.empty());
  // Nobody is there to act on it: the editor opens on a new copy of the form and ends unsaved.
  bool saved = true;
  EXPECT_EQ(VFormEditorMgr::OpenUserFormEditor(database, fTable, key, VString("Input"), saved), 0);
  EXPECT_FALSE(saved);
  EXPECT_EQ(VFormEditorMgr::CountEditorWindows(), 0);
  const sLONG copy = UserFormDirectory::Of(database).EnsureUserForm(key, "Input", false);
  ASSERT_NE(copy, 0);
  EXPECT_EQ(StoredForm(database, copy), base);

  auto edit = [&](sWORD step, bool save) {
    VFormEditorWindow w(fTable, key, VString("Input"), copy, VString("Input"));
    EXPECT_TRUE(w.Open());
    EXPECT_EQ(w.GetWindow().GetTitle().ToUTF8(), "User Form: Input");
    EXPECT_TRUE(w.GetEditor()->IsEndUserEditor());
    EXPECT_GE(w.GetWindow().GetBounds().GetHeight(), 366);
    EXPECT_EQ(w.GetWindow().GetIconNumber(), 201) << "the editors' icon";
    LayoutObject* name = w.GetEditor()->GetDocument()->FindObjectByName(VString("fName"));
    EXPECT_NE(name, nullptr);
    if (!name) return sWORD(0);
    const sWORD left = name->bounds.left;
    name->selected = 1;
    EXPECT_TRUE(NudgeSelection(*w.GetEditor(), step, 0, false));
    if (save) {
      w.ObjectClicked("U9");
      EXPECT_TRUE(w.WasSaved());
      // Changed again, it stays saved; closing then drops that change without a question.
      EXPECT_TRUE(NudgeSelection(*w.GetEditor(), step, 0, false));
      EXPECT_TRUE(w.WasSaved());
    } else {
      EXPECT_FALSE(w.WasSaved());
    }
    EXPECT_TRUE(w.CloseEditor(true));
    return left;
  };
  const sWORD left = edit(5, true);
  EXPECT_EQ(StoredForm(database, key), base);
  EXPECT_NE(StoredForm(database, copy), base);
  // The copy holds one step of 5; an edit closed unsaved keeps nothing.
  EXPECT_EQ(edit(3, false), left + 5);
  EXPECT_EQ(edit(1, false), left + 5);
  // The designer's editor of the form still shows the base form.
  VFormEditorWindow* design = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(design, nullptr);
  EXPECT_EQ(design->GetEditor()->GetDocument()->FindObjectByName(VString("fName"))->bounds.left, left);
}

// The page set-up stands in for the print manager's dialog: confirmed with a paper of its own, or
// cancelled after scribbling on the record it was given.
bool gPageSetupConfirms = true;
sLONG gPageSetupsRun = 0;
bool StandInPageSetup(FormPrintRecord& record) {
  ++gPageSetupsRun;
  record[0] = 0x0B, record[1] = 0x0C, record[119] = 0x77;
  return gPageSetupConfirms;
}

TEST_F(FormEditorWindowTest, TheEndUsersPageSetUpButtonKeepsTheConfirmedPrintRecordAsOneUndoableChange) {
  VQzDatabase* database = fDatabase->database.Get();
  const sLONG key = InputFormKey();
  ASSERT_NE(key, 0);
  const sLONG copy = InputUserCopy(key);
  ASSERT_NE(copy, 0);
  const std::vector<uBYTE> baseBefore = StoredForm(database, key), copyBefore = StoredForm(database, copy);
  SetFormPageSetupRunner(&StandInPageSetup);
  struct Reset {
    ~Reset() { SetFormPageSetupRunner(nullptr), gPageSetupConfirms = true, gPageSetupsRun = 0; }
  } reset;
  VFormEditorWindow w(fTable, key, VString("Input"), copy, VString("Input"));
  ASSERT_TRUE(w.Open());
  VQzDialog* dialog = w.GetDialog();
  VFormObject* button = dialog->FindObject(VString("U10"));
  ASSERT_NE(button, nullptr);
  VRect at, area;
  button->GetWindowBounds(at);
  dialog->FindObject(VString("editor"))->GetWindowBounds(area);
  EXPECT_LE(at.GetBottom(), area.GetY());
  VLayoutDocument* document = w.GetEditor()->GetDocument();
  const VFormProperties before = document->GetProperties();
  // Cancelled: the form's record is as it was and nothing is to be saved.
  gPageSetupConfirms = false;
  w.ObjectClicked("U10");
  EXPECT_EQ(gPageSetupsRun, 1);
  EXPECT_TRUE(std::equal(std::begin(before.printRecord), std::end(before.printRecord),
                         std::begin(document->GetProperties().printRecord)));
  EXPECT_EQ(document->changeCount, 0);
  // Confirmed, through the button in the window: the form keeps the choice and is modified.
  gPageSetupConfirms = true;
  ASSERT_TRUE(ClickObject(w, "U10"));
  EXPECT_EQ(gPageSetupsRun, 2);
  const uBYTE* kept = document->GetProperties().printRecord;
  EXPECT_EQ(kept[0], 0x0B);
  EXPECT_EQ(kept[1], 0x0C);
  EXPECT_EQ(kept[119], 0x77);
  EXPECT_GT(document->changeCount, 0);
  // One action takes it back.
  ASSERT_TRUE(w.RunCommand(kCommandUndo));
  EXPECT_TRUE(std::equal(std::begin(before.printRecord), std::end(before.printRecord),
                         std::begin(document->GetProperties().printRecord)));
  // Saved, the copy holds it; the base form does not.
  ASSERT_TRUE(w.RunCommand(kCommandRedo));
  w.ObjectClicked("U9");
  EXPECT_TRUE(w.WasSaved());
  EXPECT_TRUE(w.CloseEditor(true));
  EXPECT_NE(StoredForm(database, copy), copyBefore);
  EXPECT_EQ(StoredForm(database, key), baseBefore);
  // Read again, the copy has the print record chosen.
  auto* reread = new VLayoutDocument(fTable, key, copy, database);
  ASSERT_TRUE(reread->LoadFromResource(-1));
  EXPECT_EQ(reread->GetProperties().printRecord[0], 0x0B);
  EXPECT_EQ(reread->GetProperties().printRecord[119], 0x77);
  reread->Release();
}

// The installed object libraries, followed: what was asked to open and to close, and whether the
// library was open in between.
struct FollowedLibraries {
  static inline VFormEditorMgr::ObjectLibraries real;
  static inline std::vector<std::string> calls;
  static bool Open(const VString& path) {
    const bool opened = real.open(path);
    calls.push_back(std::string(opened ? "opened " : "refused ") + fs::path(path.ToUTF8()).filename().string());
    return opened;
  }
  static void Close(const VString& path) {
    const bool wasOpen = !real.isNew(path);
    calls.push_back(std::string(wasOpen ? "closed " : "close of a closed ") + fs::path(path.ToUTF8()).filename().string());
    real.close(path);
  }
};

TEST_F(FormEditorWindowTest, TheEndUsersEditorShowsItsObjectLibraryBesideItAndClosesOnlyTheOneItOpened) {
  VQzDatabase* database = fDatabase->database.Get();
  const sLONG key = InputFormKey();
  ASSERT_NE(key, 0);
  const std::string library = fFolder + "/Shapes.QIL", notes = fFolder + "/notes.txt";
  ASSERT_TRUE(VObjectLibManager::CreateLibraryFile(VString(library.c_str())));
  std::ofstream(notes) << "no library";
  FollowedLibraries::real = VFormEditorMgr::GetObjectLibraries();
  ASSERT_TRUE(FollowedLibraries::real.isNew && FollowedLibraries::real.open && FollowedLibraries::real.close)
      << "the design tools install the libraries";
  FollowedLibraries::calls.clear();
  VFormEditorMgr::SetObjectLibraries({FollowedLibraries::real.isNew, &FollowedLibraries::Open, &FollowedLibraries::Close});
  struct Reset {
    ~Reset() { VFormEditorMgr::SetObjectLibraries(FollowedLibraries::real); }
  } reset;
  ASSERT_EQ(GetObjectLibraryManager(), nullptr) << "no design environment in this process";
  // Opened for the editor and closed after it, the manager made for it gone with it.
  bool saved = true;
  EXPECT_EQ(VFormEditorMgr::OpenUserFormEditor(database, fTable, key, VString("Input"), saved, VString(library.c_str())), 0);
  EXPECT_EQ(FollowedLibraries::calls, (std::vector<std::string>{"opened Shapes.QIL", "closed Shapes.QIL"}));
  EXPECT_EQ(GetObjectLibraryManager(), nullptr);
  // A file that is no library: -9759, and no editor opens on the copy.
  FollowedLibraries::calls.clear();
  EXPECT_EQ(VFormEditorMgr::OpenUserFormEditor(database, fTable, key, VString("Input"), saved, VString(notes.c_str())),
            kUserFormErrBadPath);
  EXPECT_EQ(FollowedLibraries::calls, std::vector<std::string>{"refused notes.txt"});
  EXPECT_EQ(VFormEditorMgr::CountEditorWindows(), 0);
  EXPECT_EQ(GetObjectLibraryManager(), nullptr);
  // One the designer has open is used as it is, and stays open.
  CreateObjectLibraryManager();
  ASSERT_TRUE(OpenObjectLibrary(VString(library.c_str()), false));
  FollowedLibraries::calls.clear();
  EXPECT_EQ(VFormEditorMgr::OpenUserFormEditor(database, fTable, key, VString("Input"), saved, VString(library.c_str())), 0);
  EXPECT_TRUE(FollowedLibraries::calls.empty());
  EXPECT_NE(GetObjectLibraryManager()->FindLibraryByPath(VString(library.c_str())), nullptr);
  // The library button brings the window's library to the front, then takes the arrow.
  const sLONG copy = InputUserCopy(key);
  VFormEditorWindow w(fTable, key, VString("Input"), copy, VString("Input"));
  w.SetLibraryPath(VString(library.c_str()));
  ASSERT_TRUE(w.Open());
  w.GetEditor()->currentTool = 20;
  w.ObjectClicked("U13");
  EXPECT_EQ(FollowedLibraries::calls, std::vector<std::string>{"opened Shapes.QIL"});
  EXPECT_EQ(w.GetEditor()->currentTool, 10);
  EXPECT_TRUE(w.CloseEditor(false));
  for (VObjectLibDoc* open : std::vector<VObjectLibDoc*>(GetObjectLibraryManager()->GetLibraries())) CloseObjectLibrary(open);
  DeleteObjectLibraryManager();
}

TEST_F(FormEditorWindowTest, TheDesignersPageSetUpIsAnUndoableCommandAndOnlyTheDesignersWindowTakesTheFormBar) {
  SetFormPageSetupRunner(&StandInPageSetup);
  struct Reset {
    ~Reset() { SetFormPageSetupRunner(nullptr), gPageSetupConfirms = true, gPageSetupsRun = 0; }
  } reset;
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  VQzDialog* dialog = w->GetDialog();
  IQzDialogDelegate* delegate = dialog->GetDelegate();
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  auto action = [&](const char (&code)[5]) { return delegate->HandleCommand(dialog, QzCode(code), 0, 0); };
  EXPECT_FALSE(action("ABCD")) << "not the editor's";
  // The page set-up of the designer's form: its print record, one change to undo, also with
  // objects selected.
  ASSERT_TRUE(action("SLAL"));
  ASSERT_TRUE(action("PGST"));
  EXPECT_EQ(gPageSetupsRun, 1);
  EXPECT_EQ(document->GetProperties().printRecord[119], 0x77);
  ASSERT_TRUE(action("UNDO"));
  EXPECT_EQ(document->GetProperties().printRecord[119], 0);
  // The end user's window keeps the bar it has in front, and going behind it gives up nothing
  // of the designer's: the designer's window still holds the form bar, the process the same bar.
  SetDesignMenuResourcesFolder(QZ_SOURCE_DIR "/app/Resources");
  BuildDesignMenuBars();
  InstallScheduler();
  delegate->FormActivated(dialog);
  ASSERT_TRUE(w->ShowsDesignMenus());
  const auto* shown = GetProcessMenuBar(CurrentProcessNumber());
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown, GetBuiltInMenuBar(3));
  const sLONG key = InputFormKey();
  VFormEditorWindow user(fTable, key, VString("Input"), InputUserCopy(key), VString("Input"));
  ASSERT_TRUE(user.Open());
  IQzDialogDelegate* userDelegate = user.GetDialog()->GetDelegate();
  userDelegate->FormActivated(user.GetDialog());
  EXPECT_FALSE(user.ShowsDesignMenus());
  EXPECT_TRUE(w->ShowsDesignMenus());
  EXPECT_EQ(GetProcessMenuBar(CurrentProcessNumber()), shown);
  userDelegate->FormDeactivated(user.GetDialog());
  EXPECT_TRUE(w->ShowsDesignMenus());
  EXPECT_TRUE(user.CloseEditor(false));
}

TEST_F(FormEditorWindowTest, TheWindowsLayerBoxesHideAndLockLayersAsThePalettesDo) {
  VFormEditorWindow* w = nullptr;
  LayoutObject* name = OpenInputSelectingName(w);
  ASSERT_NE(name, nullptr);
  VQzDialog* dialog = w->GetDialog();
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  ASSERT_TRUE(MoveSelectionToLayer(*w->GetEditor(), 2));  // fName on layer 3, still selected
  VRect area;
  dialog->FindObject(VString("editor"))->GetWindowBounds(area);
  // Every box lies in the toolbar, inside the window's least width.
  for (sLONG n = 1; n <= 10; ++n)
    for (const char* kind : {"fe_calquev", "fe_calquea"}) {
      VFormObject* box = dialog->FindObject(VString((kind + std::to_string(n)).c_str()));
      ASSERT_NE(box, nullptr) << kind << n;
      VRect at;
      box->GetWindowBounds(at);
      EXPECT_LE(at.GetBottom(), area.GetY()) << kind << n;
      EXPECT_LE(at.GetRight(), 666) << kind << n;
    }
  auto click = [&](const char* box) { return ClickObject(*w, box); };
  auto value = [&](const char* box) { return dialog->GetLongVariable(VString(box)); };
  for (sLONG n = 1; n <= 10; ++n) {
    EXPECT_EQ(value(("fe_calquev" + std::to_string(n)).c_str()), 1) << n;
    EXPECT_EQ(value(("fe_calquea" + std::to_string(n)).c_str()), 1) << n;
  }
  // Layer 3 hidden: its selected object is deselected first, and its pickable box goes off.
  ASSERT_TRUE(click("fe_calquev3"));
  EXPECT_EQ(document->GetProperties().layerVisible[2], 0);
  EXPECT_EQ(name->selected, 0);
  EXPECT_EQ(value("fe_calquea3"), 0);
  EXPECT_FALSE(dialog->IsObjectEnabled(VString("fe_calquea3"), false));
  // Shown again, it stays unpickable until its box is set.
  ASSERT_TRUE(click("fe_calquev3"));
  EXPECT_EQ(document->GetProperties().layerVisible[2], 1);
  EXPECT_EQ(document->GetProperties().layerPickable[2], 0);
  EXPECT_TRUE(dialog->IsObjectEnabled(VString("fe_calquea3"), false));
  ASSERT_TRUE(click("fe_calquea3"));
  EXPECT_EQ(document->GetProperties().layerPickable[2], 1);
  // Another layer's box leaves layer 3 alone.
  ASSERT_TRUE(click("fe_calquea10"));
  EXPECT_EQ(document->GetProperties().layerPickable[9], 0);
  EXPECT_EQ(document->GetProperties().layerPickable[2], 1);
  // The current layer, where new objects go, stays shown and pickable whatever its boxes say.
  const sLONG current = document->GetProperties().currentLayer;
  ASSERT_NE(current, 2);
  ASSERT_NE(current, 9);
  const std::string layer = std::to_string(current + 1);
  for (const char* kind : {"fe_calquev", "fe_calquea"}) {
    ASSERT_TRUE(click((kind + layer).c_str())) << kind;
    EXPECT_EQ(document->GetProperties().layerVisible[current], 1) << kind;
    EXPECT_EQ(document->GetProperties().layerPickable[current], 1) << kind;
    EXPECT_EQ(value((kind + layer).c_str()), 1) << kind;
  }
}

TEST_F(FormEditorWindowTest, AFormPutInTheTrashClosesItsEditorWithoutAskingAndStoresNothing) {
  VQzDatabase* database = fDatabase->database.Get();
  const sLONG key = InputFormKey();
  ASSERT_NE(key, 0);
  const std::vector<uBYTE> stored = StoredForm(database, key);
  VFormEditorWindow* w = nullptr;
  ASSERT_NE(OpenInputSelectingName(w), nullptr);
  ASSERT_TRUE(NudgeSelection(*w->GetEditor(), 5, 0, false));
  ASSERT_GT(w->GetEditor()->GetDocument()->changeCount, 0);
  // Another form's removal leaves it alone; a project form of that key is another form too.
  VFormEditorMgr::FormRemoved(database, fTable->GetTableNumber(), key + 1000);
  VFormEditorMgr::FormRemoved(database, 0, key);
  ASSERT_EQ(VFormEditorMgr::FindEditorWindow(fTable, key), w);
  // The explorer's trash: the editor goes, nobody asked (no answer is set up), nothing stored.
  VRefPtr<GroupMgr> groups = VRefPtr<GroupMgr>::Adopt(NewGroupMgr(database, false));
  ASSERT_TRUE(groups && groups->FindFormObject(key));
  ASSERT_TRUE(groups->MoveObjectToGroup(groups->FindFormObject(key), groups->GetTrash(), false));
  EXPECT_EQ(VFormEditorMgr::FindEditorWindow(fTable, key), nullptr);
  EXPECT_EQ(VFormEditorMgr::CountEditorWindows(), 0);
  VFormEditorMgr::DeleteClosedWindows();
  EXPECT_EQ(StoredForm(database, key), stored);
}

TEST_F(FormEditorWindowTest, GroupingFollowsTheSelectionAndOneUndoTakesItBack) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  LayoutObject* rect = document->FindObjectByName(VString("shapeRect"));
  LayoutObject* oval = document->FindObjectByName(VString("shapeOval"));
  ASSERT_TRUE(rect && oval);
  rect->selected = 1;
  bool enabled = true, checked = false;
  w->GetEditor()->UpdateMenus();
  w->GetCommandState(kCommandGroup, enabled, checked);
  EXPECT_FALSE(enabled);  // one object
  oval->selected = 1;
  w->GetEditor()->UpdateMenus();
  w->GetCommandState(kCommandGroup, enabled, checked);
  EXPECT_TRUE(enabled);
  ASSERT_TRUE(w->RunCommand(kCommandGroup));
  EXPECT_NE(rect->GetOwner(), nullptr);
  EXPECT_EQ(rect->GetOwner(), oval->GetOwner());
  w->GetEditor()->UpdateMenus();
  w->GetCommandState(kCommandUngroup, enabled, checked);
  EXPECT_TRUE(enabled);
  ASSERT_TRUE(w->RunCommand(kCommandUndo));
  EXPECT_EQ(rect->GetOwner(), nullptr);
  EXPECT_EQ(oval->GetOwner(), nullptr);
}

// The Edit menu names what Undo and Redo take back or do again; while a text is typed they act on
// the typing, and name nothing of the form.
TEST_F(FormEditorWindowTest, UndoAndRedoNameTheActionTheyTake) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  EXPECT_EQ(w->UndoRedoText(false).ToUTF8(), "Undo");
  EXPECT_EQ(w->UndoRedoText(true).ToUTF8(), "Redo");
  LayoutObject* name = document->FindObjectByName(VString("fName"));
  ASSERT_NE(name, nullptr);
  name->selected = 1;
  ASSERT_TRUE(w->RunCommand(kCommandDuplicate));
  const std::string undo = w->UndoRedoText(false).ToUTF8();
  EXPECT_EQ(undo.rfind("Undo ", 0), 0u) << undo;
  EXPECT_EQ(w->UndoRedoText(true).ToUTF8(), "Redo");
  ASSERT_TRUE(w->RunCommand(kCommandUndo));
  EXPECT_EQ(w->UndoRedoText(true).ToUTF8(), "Redo" + undo.substr(4)) << "the same action, to be done again";
  // Typing into a text: the items undo the typing.
  LayoutObject* text = nullptr;
  for (LayoutObject* o = document->GetPageFirstObject(-1); o && !text; o = o->GetNext())
    if (o->HasEditableText()) text = o;
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(w->StartTextEdit(text));
  EXPECT_EQ(w->UndoRedoText(true).ToUTF8(), "Redo");
  w->EndTextEdit();
}

// The Display menu's marks: one checked at a time, the editor showing what it names.
TEST_F(FormEditorWindowTest, TheDisplayMenuPicksTheMarksTheEditorShows) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  LayoutEditor& e = *w->GetEditor();
  EXPECT_EQ(w->GetVariable("fe_visu_item"), IndexOfDisplayItem(e.displayItems));
  ASSERT_TRUE(w->RunCommand(kCommandDisplayItem + 4));
  EXPECT_EQ(e.displayItems, 4) << "entry order";
  EXPECT_EQ(w->GetVariable("fe_visu_item"), 4);
  for (uLONG i = 0; i <= 10; ++i) {
    bool enabled = false, checked = false;
    w->GetCommandState(kCommandDisplayItem + i, enabled, checked);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(checked, i == 4) << i;
  }
  for (sLONG i = 0; i <= 10; ++i) EXPECT_EQ(IndexOfDisplayItem(DisplayItemOfIndex(i)), i);
  EXPECT_EQ(DisplayItemOfIndex(11), -1);
  EXPECT_EQ(IndexOfDisplayItem(3), -1) << "two marks at once are no item of the menu";
}

// The page commands (each confirmed: the default answer here): a page added after the last one
// becomes current, the Page menu goes back and forth, the current page deleted; each one undo
// step. Page 0 cannot be deleted, nor the only page.
TEST_F(FormEditorWindowTest, PagesAreAddedShownAndDeletedFromTheMenus) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  const sLONG pages = document->CountPages();
  ASSERT_EQ(document->GetCurrentPage(), 1);
  auto state = [&](uLONG code) {
    w->GetEditor()->UpdateMenus();
    bool enabled = false, checked = false;
    w->GetCommandState(code, enabled, checked);
    return std::pair<bool, bool>(enabled, checked);
  };
  EXPECT_FALSE(state(kCommandDeletePage).first) << "the only page";
  ASSERT_TRUE(w->RunCommand(kCommandAddPage));
  EXPECT_EQ(document->CountPages(), pages + 1);
  EXPECT_EQ(document->GetCurrentPage(), pages + 1);
  EXPECT_TRUE(state(kCommandPage + 1 + uLONG(pages + 1)).second);
  ASSERT_TRUE(w->RunCommand(kCommandPage + 2));
  EXPECT_EQ(document->GetCurrentPage(), 1);
  EXPECT_TRUE(state(kCommandPage + 2).second);
  ASSERT_TRUE(w->RunCommand(kCommandPage + 1));
  EXPECT_EQ(document->GetCurrentPage(), 0);
  EXPECT_FALSE(state(kCommandDeletePage).first) << "page 0";
  EXPECT_FALSE(state(kCommandInsertPage).first) << "page 0";
  ASSERT_TRUE(w->RunCommand(kCommandPage + 1 + uLONG(pages + 1)));
  EXPECT_TRUE(state(kCommandDeletePage).first);
  ASSERT_TRUE(w->RunCommand(kCommandDeletePage));
  EXPECT_EQ(document->CountPages(), pages);
  ASSERT_TRUE(w->RunCommand(kCommandUndo));
  EXPECT_EQ(document->CountPages(), pages + 1) << "the deletion undone";
}

// The Font menu: a font chosen goes to the selection, and is then the one checked; with nothing
// selected that shows a text (a shape alone) its items are disabled.
TEST_F(FormEditorWindowTest, TheFontMenuChecksTheSelectionsFontAndSetsIt) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  VLayoutDocument* document = w->GetEditor()->GetDocument();
  std::vector<VString> fonts;
  VFont::GetFontNameList(fonts);
  ASSERT_GE(fonts.size(), 2u);
  LayoutObject* name = document->FindObjectByName(VString("fName"));
  ASSERT_TRUE(name && name->HasFontSpec());
  name->selected = 1;
  ASSERT_TRUE(w->RunCommand(kCommandFont + 2));
  EXPECT_EQ(name->GetFontSpec()->fontName, fonts[1]);
  auto state = [&](uLONG code) {
    w->GetEditor()->UpdateMenus();
    bool enabled = false, checked = false;
    w->GetCommandState(code, enabled, checked);
    return std::pair<bool, bool>(enabled, checked);
  };
  EXPECT_EQ(state(kCommandFont + 2), std::pair(true, true));
  EXPECT_EQ(state(kCommandFont + 1), std::pair(true, false));
  name->selected = 0;
  LayoutObject* shape = document->FindObjectByName(VString("shapeRect"));
  ASSERT_NE(shape, nullptr);
  shape->selected = 1;
  EXPECT_FALSE(state(kCommandFont + 2).first);
}

TEST(FormEditorPaletteKeys, TheKeyTableIsReadAsEightByteRecordsAndACutRecordIsLeftOut) {
  const std::vector<uBYTE> stored = {0, 'F', 0, 0, 0, 2, 0xFF, 0xFF, 0, 'Z', 0, 9, 0, 15, 0, 0, 0, 'X', 0};
  const std::vector<PaletteKey> keys = ParsePaletteKeyTable(stored);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].character, 'F');
  EXPECT_EQ(keys[0].group, 2);
  EXPECT_EQ(keys[0].index, -1);
  EXPECT_EQ(keys[1].character, 'Z');
  EXPECT_EQ(keys[1].group, 15);
  EXPECT_EQ(keys[1].index, 0);
  EXPECT_EQ(ParsePaletteKeyTable(DesignPaletteKeyTable()).size(), DesignPaletteKeyTable().size() / 8);
}

TEST_F(FormEditorWindowTest, ALetterTypedInTheEditorPicksItsPaletteGroupsToolAndShiftStepsThroughIt) {
  VFormEditorWindow* w = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  ASSERT_NE(w, nullptr);
  LayoutEditor& e = *w->GetEditor();
  ASSERT_TRUE(fServer.InjectText("f"));
  HandleInjected();
  EXPECT_EQ(e.currentTool, 40);  // the field tool of group 2
  EXPECT_EQ(w->GetVariable("fe_tool_select"), 2);
  // Shift steps to the group's next tool, then back to its first.
  w->SelectPaletteGroupByKey('F', true);
  EXPECT_EQ(e.currentTool, 50);
  w->SelectPaletteGroupByKey('F', true);
  EXPECT_EQ(e.currentTool, 40);
  w->SelectPaletteGroupByKey('z', false);
  EXPECT_EQ(e.currentTool, 181);
  w->SelectPaletteGroupByKey('A', false);
  EXPECT_EQ(e.currentTool, 10);
  // A letter of no group changes nothing.
  w->SelectPaletteGroupByKey('Q', false);
  EXPECT_EQ(e.currentTool, 10);
}

// A user's copy is edited under its base form's key: the two editors still take each other's
// objects as coming from another form.
TEST_F(FormEditorWindowTest, AUsersCopyAndItsBaseFormAreDifferentFormsForDrags) {
  const sLONG key = InputFormKey();
  ASSERT_NE(key, 0);
  const sLONG copy = InputUserCopy(key);
  ASSERT_NE(copy, 0);
  VFormEditorWindow base(fTable, key, VString("Input"), 0, VString("Input"));
  VFormEditorWindow user(fTable, key, VString("Input"), copy, VString("Input"));
  EXPECT_NE(base.DragIdentity(), user.DragIdentity());
  VFormEditorWindow again(fTable, key, VString("Input"), 0, VString("Input"));
  EXPECT_EQ(base.DragIdentity(), again.DragIdentity());
}

TEST_F(FormEditorWindowTest, ObjectsDraggedFromAFormDropOnAnotherFormsEditorButNotOnTheirOwn) {
  VFormEditorWindow* input = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Input"));
  VFormEditorWindow* detail = VFormEditorMgr::OpenFormEditorByName(VString("[Customers]Detail"));
  ASSERT_TRUE(input && detail);
  VLayoutDocument* from = input->GetEditor()->GetDocument();
  VLayoutDocument* to = detail->GetEditor()->GetDocument();
  from->FindObjectByName(VString("shapeOval"))->selected = 1;
  auto drag = VRefPtr<VSystemDragAndDrop>::Adopt(new VSystemDragAndDrop());
  ASSERT_TRUE(from->CopyToScrap(drag->GetScrap(), true));
  const std::string identity = input->DragIdentity();
  drag->GetScrap()->PutData(VScrapKindManager::Get()->GetCode(VString(kEditorIdentityScrapKind)), identity.data(),
                            identity.size());
  // The editor area under a form point of a window, and the window's point of it: a drag gives
  // its target the window's coordinates, below the menu bar and the toolbar.
  auto target = [](VFormEditorWindow* w, sWORD h, sWORD v, VPoint& local) -> IDropable* {
    // The windows lie one over the other: the one asked about comes to the front.
    w->GetWindow().Raise();
    HandleInjected();
    sLONG x = 0, y = 0;
    if (!w->FormPointToWindow(h, v, x, y)) return nullptr;
    VPoint global(x, y);
    w->GetWindow().LocalToGlobal(global);
    local = VPoint(x, y);
    return VSystemDragAndDrop::FindDropTarget(global, VWindow());
  };
  VPoint local;
  IDropable* own = target(input, 300, 300, local);
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(own->CanAcceptDrag(nullptr, drag.Get()));
  IDropable* other = target(detail, 50, 60, local);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(other->CanAcceptDrag(nullptr, drag.Get()));
  const sLONG before = to->CountObjects(-1);
  auto event = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseUp, local, VMouseEvent::kMainButton, 0, 1));
  sLONG answer = 0;
  other->ReceiveDrag(event.Get(), drag.Get(), answer);
  EXPECT_EQ(answer, kDragEffectCopy);
  ASSERT_EQ(to->CountObjects(-1), before + 1);
  const std::vector<LayoutObject*> dropped = detail->GetEditor()->GetSelectedObjects(false);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped.front()->GetBounds().Normalized().left, 50);
  EXPECT_EQ(dropped.front()->GetBounds().Normalized().top, 60);
  // One undo takes the drop back.
  ASSERT_TRUE(detail->RunCommand(kCommandUndo));
  EXPECT_EQ(to->CountObjects(-1), before);
  // A text dropped on a form becomes a static text there.
  auto text = VRefPtr<VSystemDragAndDrop>::Adopt(new VSystemDragAndDrop());
  text->GetScrap()->PutText(VString("Dropped words"));
  IDropable* again = target(input, 20, 600, local);
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(again->CanAcceptDrag(nullptr, text.Get()));
  auto at = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseUp, local, VMouseEvent::kMainButton, 0, 1));
  again->ReceiveDrag(at.Get(), text.Get(), answer);
  EXPECT_EQ(answer, kDragEffectCopy);
  const std::vector<LayoutObject*> typed = input->GetEditor()->GetSelectedObjects(false);
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_EQ(typed.front()->GetEditableText().ToUTF8(), "Dropped words");
  // Fields dragged from a list of fields: a field object each, 10 points apart from the drop
  // point down, as one undo action; a form that cannot change takes none.
  auto fields = VRefPtr<VSystemDragAndDrop>::Adopt(new VSystemDragAndDrop());
  ASSERT_TRUE(PutFieldsOnScrap(*fields->GetScrap(), {{1, 1}, {1, 2}, {0, 3}}));
  IDropable* onDetail = target(detail, 300, 40, local);
  ASSERT_NE(onDetail, nullptr);
  ASSERT_TRUE(onDetail->CanAcceptDrag(nullptr, fields.Get()));
  const sLONG count = to->CountObjects(-1);
  auto drop = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseUp, local, VMouseEvent::kMainButton, 0, 1));
  onDetail->ReceiveDrag(drop.Get(), fields.Get(), answer);
  EXPECT_EQ(answer, kDragEffectCopy);
  ASSERT_EQ(to->CountObjects(-1), count + 3);
  const std::vector<LayoutObject*> made = detail->GetEditor()->GetSelectedObjects(false);
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0]->GetBounds().Normalized().left, 300);
  EXPECT_EQ(made[0]->GetBounds().Normalized().top, 40);
  for (size_t i = 1; i < made.size(); ++i) {
    ASSERT_TRUE(made[i]->IsField());
    EXPECT_EQ(made[i]->GetBounds().Normalized().top, made[i - 1]->GetBounds().Normalized().bottom + 10) << i;
  }
  ASSERT_TRUE(detail->RunCommand(kCommandUndo));
  EXPECT_EQ(to->CountObjects(-1), count);
  to->editable = false;
  EXPECT_FALSE(target(detail, 300, 40, local)->CanAcceptDrag(nullptr, fields.Get()));
  to->editable = true;
}
