// The built-in form bar of the design process while a designer's form editor window is in front:
// its items enabled and checked from the editor's selection and the form's state.
#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/base/VQzMenuBar.h"
#include "design/VLayoutDocument.h"
#include "design/VUndoLayout.h"
#include "design/formeditor/CMagneticAnchors.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/LayoutEditorLayers.h"
#include "design/formeditor/PropertiesDelegate.h"
#include "design/formeditor/VFormEditorWindow.h"
#include "forms/saisierec.h"
#include "platform/vuzorere/LegacyMenus.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/QzProcessAPI.h"
#include "ui/DesignCommands.h"
#include "ui/DesignMenus.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;
namespace vz = vuzorere;

namespace {

constexpr sLONG kFormMenuBar = 3;
constexpr sWORD kFileMenu = 1400, kEditMenu = 1500, kObjectMenu = 288, kFormMenu = 289, kDisplayMenu = 105,
                kPagesMenu = 106, kStyleMenu = 107, kAlignMenu = 109, kFontMenu = 110;

// The window whose editor the bar speaks for: the last one brought to the front.
VFormEditorWindow* gMenuWindow = nullptr;
// Whether the design menus show in a window of their own: going behind it, an editor keeps the bar.
bool gMenusInOwnWindow = false;
// The built-in bar the form bar replaced (0: none of them), given back when its editor closes.
sLONG gBarBefore = 0;

// What a pass shows: each item's state, the Undo and Redo texts, and what the style, font and
// pages menus follow.
struct MenuItemState {
  sWORD menu = 0;
  sLONG item = 0;
  bool check = false;  // else enabled
  bool on = false;
  bool operator==(const MenuItemState&) const = default;
};
struct DesignMenuState {
  std::vector<MenuItemState> items;
  VString undo, redo;
  std::array<sWORD, 8> summary{};
  VString font;
  sLONG fontItems = 0, page = 0, pages = 0;
  bool operator==(const DesignMenuState& o) const {
    return items == o.items && undo == o.undo && redo == o.redo && summary == o.summary && font == o.font &&
           fontItems == o.fontItems && page == o.page && pages == o.pages;
  }
};
// What the bar shows of gMenuWindow's editor; none when it shows another window's or nobody's.
std::optional<DesignMenuState> gShown;

void Enable(sWORD menu, sLONG item, bool on) { SetMenuItemEnabled(MakeMenuCommand(menu, item), on); }
void Check(sWORD menu, sLONG item, bool on) { SetCommandChecked(MakeMenuCommand(menu, item), on); }

// A menu of the form bar the command lookup does not reach (the style, font and pages menus).
vz::MenuHandle FormBarMenu(sWORD id) {
  VQzMenuBar* bar = GetBuiltInMenuBar(kFormMenuBar);
  return bar ? bar->GetMenuById(id) : nullptr;
}

void SetUndoRedoTexts(const VString& undo, const VString& redo) {
  SetCommandText(MakeMenuCommand(kEditMenu, 1), undo);
  SetCommandText(MakeMenuCommand(kEditMenu, 2), redo);
}

// The pages menu holds one item a page, page 0 first, each showing its number; the page shown checked.
void FillPagesMenu(vz::MenuHandle menu, sLONG pages, sLONG current) {
  while (vz::CountMenuItems(menu) > pages + 1) vz::DeleteMenuItem(menu, vz::CountMenuItems(menu));
  while (vz::CountMenuItems(menu) < pages + 1) {
    const sLONG item = vz::CountMenuItems(menu) + 1;
    vz::AppendMenu(menu, "x");
    vz::SetMenuItemText(menu, item, std::to_string(item - 1));
  }
  for (sLONG item = 1; item <= pages + 1; ++item) vz::CheckMenuItem(menu, item, item == current + 1);
}

}  // namespace

void VFormEditorWindow::InstallDesignMenus() {
  if (fClosing || !fEditor) return;
  gMenuWindow = this;
  gShown.reset();
  if (VQzMenuBar* shown = GetProcessMenuBar(CurrentProcessNumber()); shown != GetBuiltInMenuBar(kFormMenuBar)) {
    gBarBefore = 0;
    for (sLONG n = 2; n < kBuiltInMenuBarCount && !gBarBefore; ++n)
      if (shown && shown == GetBuiltInMenuBar(n)) gBarBefore = n;
  }
  InstallMenuBarNumber(kFormMenuBar);
  UpdateDesignMenus();
}

void VFormEditorWindow::ClosingDesignMenus() {
  if (gMenuWindow != this) return;
  ReleaseDesignMenus();
  // Shown in a window of their own, the menus get the bar the form bar replaced back at once, as
  // the window that comes to the front would install it: on an X display without a window
  // manager none does.
  if (gMenusInOwnWindow && gBarBefore > 0 && GetProcessMenuBar(CurrentProcessNumber()) == GetBuiltInMenuBar(kFormMenuBar))
    InstallMenuBarNumber(gBarBefore);
}

void VFormEditorWindow::ReleaseDesignMenus() {
  if (gMenuWindow != this) return;
  gMenuWindow = nullptr;
  gShown.reset();
  // No action of this form is named once it is not in front.
  SetUndoRedoTexts(UndoMenuItemText(VUndoLayout(), false), UndoMenuItemText(VUndoLayout(), true));
}

void VFormEditorWindow::WentBehind() {
  // Brought to the front to choose in, the menus' own window must find the bar still this one's;
  // the bar goes when another bar is installed or another window comes to the front.
  if (!gMenusInOwnWindow) ReleaseDesignMenus();
}

void VFormEditorWindow::OtherDialogActivated(VQzDialog* activated) {
  if (gMenuWindow && gMenuWindow->fDialog != activated) gMenuWindow->ClosingDesignMenus();
}

void VFormEditorWindow::SetDesignMenusInOwnWindow(bool own) { gMenusInOwnWindow = own; }

VFormEditorWindow* VFormEditorWindow::GetDesignMenuEditor() {
  return gMenuWindow && !gMenuWindow->IsClosed() ? gMenuWindow : nullptr;
}

void VFormEditorWindow::FormBarReplaced() {
  if (gMenuWindow && GetProcessMenuBar(CurrentProcessNumber()) != GetBuiltInMenuBar(kFormMenuBar))
    gMenuWindow->ReleaseDesignMenus();
}

bool VFormEditorWindow::ShowsDesignMenus() const { return gMenuWindow == this; }

void VFormEditorWindow::UpdateDesignMenus() {
  if (gMenuWindow != this || fClosing || !fEditor) return;
  LayoutEditor& e = *fEditor;
  VLayoutDocument* document = e.GetDocument();
  VQzMenuBar* bar = GetBuiltInMenuBar(kFormMenuBar);
  if (!document || !bar || GetProcessMenuBar(CurrentProcessNumber()) != bar) return;
  e.UpdateMenus();
  const LayoutEditorMenuStatus& s = e.menuStatus;
  const bool editable = e.CheckModifiable();
  DesignMenuState shown;
  auto enable = [&shown](sWORD menu, sLONG item, bool on) { shown.items.push_back({menu, item, false, on}); };
  auto check = [&shown](sWORD menu, sLONG item, bool on) { shown.items.push_back({menu, item, true, on}); };

  // The edit items, as the editor's area tells its edit states; Duplicate wants a selection.
  bool undo = false, redo = false, copy = false, paste = false, unused = false;
  GetCommandState(kCommandUndo, undo, unused);
  GetCommandState(kCommandRedo, redo, unused);
  GetCommandState(kCommandCopy, copy, unused);
  GetCommandState(kCommandPaste, paste, unused);
  const bool some = e.editInPlaceObject ? copy : s.canCut;
  enable(kEditMenu, 1, undo);
  enable(kEditMenu, 2, redo);
  enable(kEditMenu, 4, s.canClearOrMove);
  enable(kEditMenu, 5, some);
  enable(kEditMenu, 6, paste);
  enable(kEditMenu, 7, some && s.canClearOrMove);
  enable(kEditMenu, 8, s.pageHasObjects || e.editInPlaceObject);
  enable(kEditMenu, 9, s.hasAnySelected);
  shown.undo = UndoRedoText(false);
  shown.redo = UndoRedoText(true);
  // The page set-up changes the form.
  enable(kFileMenu, 19, editable);
  enable(kFileMenu, 20, true);
  for (sLONG item : {8, 9, 10}) enable(kFileMenu, item, s.documentModified);

  const bool display[] = {e.showInheritedForm, e.showPage0, false, e.showPaper, e.showRulers, e.showMarkers,
                          e.showMarkerLabels, e.showLimits};
  for (sLONG item = 1; item <= 8; ++item)
    if (item != 3) check(kDisplayMenu, item, display[item - 1]);

  check(kFormMenu, 1, e.currentTool == 180);
  enable(kFormMenu, 1, editable);
  check(kFormMenu, 2, IsPropertyListPaletteShown());
  enable(kFormMenu, 3, editable);
  check(kFormMenu, 4, IsLayerPaletteOpen());
  for (sLONG item : {6, 7, 11}) enable(kFormMenu, item, editable);
  check(kFormMenu, 8, IsMagnetismOn());
  const sLONG page = document->GetCurrentPage(), pages = document->CountPages();
  enable(kFormMenu, 12, page > 0 && editable);
  enable(kFormMenu, 13, page > 0 && pages >= 2 && editable);

  const std::pair<sLONG, bool> objectItems[] = {
      {1, s.canBringToFront}, {2, s.canSendToBack},        {3, s.canBringForward}, {4, s.canSendBackward},
      {6, s.canGroup},        {7, s.hasGroupSelected},     {9, s.isListBoxSelection}, {10, s.hasDataSource},
      {12, s.canAlign},       {14, s.canFillMatrix},       {15, s.canDeleteSelection}, {16, s.hasPropertyChoice},
      {22, s.canEditMethod},  {23, s.canDeleteMethod},     {25, editable}};
  for (const auto& [item, on] : objectItems) enable(kObjectMenu, item, on);
  check(kObjectMenu, 18, document->nameDisplayMode == 0);
  check(kObjectMenu, 19, document->nameDisplayMode == 1);

  for (sLONG item : {1, 2, 3, 4, 5, 6, 11}) enable(kAlignMenu, item, s.canAlign);
  for (sLONG item : {8, 9}) enable(kAlignMenu, item, s.canDistribute);

  vz::MenuHandle style = FormBarMenu(kStyleMenu), fonts = FormBarMenu(kFontMenu), pagesMenu = FormBarMenu(kPagesMenu);
  std::copy(std::begin(e.selectionSummary), std::end(e.selectionSummary), shown.summary.begin());
  shown.font = e.fontNameSummary;
  shown.fontItems = fonts ? vz::CountMenuItems(fonts) : 0;
  shown.page = page;
  shown.pages = pages;
  // What the bar shows already is left alone: the pass runs after each refresh of the window.
  if (gShown && *gShown == shown) return;
  for (const MenuItemState& i : shown.items) (i.check ? Check : Enable)(i.menu, i.item, i.on);
  SetUndoRedoTexts(shown.undo, shown.redo);

  if (style) {
    // Something must show a text with a size for the menu to apply.
    if (e.selectionSummary[kSummaryFontSize] == 32000)
      vz::DisableMenuItem(style, 0);
    else
      vz::EnableMenuItem(style, 0);
    const sWORD* summary = e.selectionSummary;
    vz::CheckMenuItem(style, 1, summary[kSummaryAnyStyle] == 1);
    for (sLONG item = 2; item <= 6; ++item) vz::CheckMenuItem(style, item, summary[kSummaryBold + item - 2] == 1);
    // One justification checked, one size checked: each item's value.
    const sWORD justifications[] = {0, 8, 11, 9};
    for (sLONG i = 0; i < 4; ++i) vz::CheckMenuItem(style, 8 + i, summary[kSummaryJustification] == justifications[i]);
    const sWORD sizes[] = {9, 10, 12, 14, 18, 24, 36};
    // The sizes of the standard list are shown outlined (the legacy style bit 8).
    for (sLONG i = 0; i < 7; ++i) {
      vz::CheckMenuItem(style, 13 + i, summary[kSummaryFontSize] == sizes[i]);
      vz::SetItemStyle(style, 13 + i, 8);
    }
  }
  if (fonts) {
    const VString& name = e.fontNameSummary;
    if (name.IsEmpty())
      vz::DisableMenuItem(fonts, 0);
    else
      vz::EnableMenuItem(fonts, 0);
    bool found = false;
    for (sLONG item = 1; item <= vz::CountMenuItems(fonts); ++item) {
      const bool same = !found && !name.IsEmpty() && GetLegacyMenuItemText(fonts, item) == name;
      vz::CheckMenuItem(fonts, item, same);
      found = found || same;
    }
  }
  if (pagesMenu && pages >= 1) FillPagesMenu(pagesMenu, pages, page);
  gShown = std::move(shown);
}

bool VFormEditorWindow::ChooseMenuItem(uLONG code) {
  saisierec* controller = fDialog && !fClosing ? fDialog->GetFormController() : nullptr;
  return controller && controller->HandleFormMenuChoice(sLONG(code), true);
}

namespace {

// The edit and document actions the editor runs as the design menus' items for them.
constexpr uLONG kActions[] = {QzCode("CLER"), QzCode("COPY"), QzCode("CUT "), QzCode("DUPL"),
                              QzCode("PAST"), QzCode("PGST"), QzCode("PRNT"), QzCode("REDO"),
                              QzCode("REVT"), QzCode("SAVE"), QzCode("SLAL"), QzCode("UNDO")};

}  // namespace

bool VFormEditorWindow::RunActionCommand(uLONG action) {
  // The dialog's delegate runs only the edit and document actions.
  for (const uLONG code : kActions) {
    if (code != action) continue;
    const DesignCommand* command = FindDesignCommandForAction(action);
    return command && RunCommand(EditorCommand(uLONG(command->menuID), uLONG(command->item)));
  }
  return false;
}

bool VFormEditorWindow::RunsMenuCommand(uLONG command) {
  const sWORD menu = sWORD(command >> 16);
  for (const sWORD own : {kDisplayMenu, kPagesMenu, kStyleMenu, kAlignMenu, kFontMenu, kObjectMenu, kFormMenu})
    if (menu == own) return true;
  auto is = [command](uLONG action) {
    const DesignCommand* c = FindDesignCommandForAction(action);
    return c && uLONG(MakeMenuCommand(c->menuID, c->item)) == command;
  };
  return is(QzCode("CLOS")) || std::any_of(std::begin(kActions), std::end(kActions), is);
}
