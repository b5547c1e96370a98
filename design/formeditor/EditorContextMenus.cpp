#include "design/formeditor/EditorContextMenus.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "design/LayoutKindDefaults.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/VUndoLayout.h"
#include "design/VarObject.h"
#include "design/formeditor/EditorKeys.h"
#include "design/formeditor/FormEditorPreferences.h"
#include "design/formeditor/EditorListBoxes.h"
#include "design/formeditor/LayoutEditorAttributes.h"
#include "design/formeditor/LayoutEditorObjects.h"
#include "listbox/VLayoutGridController.h"

using namespace nexa;

namespace {

// The menus: per item its identifier ("-" a separator), its title and the tag it shows with.
constexpr const char* kDefinitions = R"({
  "CMLayoutEditorObjects": [
    {"id": "layouteditorUndo", "title": "Undo"},
    {"id": "layouteditorRedo", "title": "Redo"},
    {"id": "-"},
    {"id": "layouteditorCut", "title": "Cut"},
    {"id": "layouteditorCopy", "title": "Copy"},
    {"id": "layouteditorPaste", "title": "Paste"},
    {"id": "-"},
    {"id": "layouteditorLeft", "title": "Align Left", "tag": "multiSelect"},
    {"id": "layouteditorRight", "title": "Align Right", "tag": "multiSelect"},
    {"id": "layouteditorTop", "title": "Align Top", "tag": "multiSelect"},
    {"id": "layouteditorBottom", "title": "Align Bottom", "tag": "multiSelect"},
    {"id": "layouteditorCenterH", "title": "Centre Across", "tag": "multiSelect"},
    {"id": "layouteditorCenterV", "title": "Centre Down", "tag": "multiSelect"},
    {"id": "layouteditorDistributeH", "title": "Distribute Across", "tag": "multiSelect"},
    {"id": "layouteditorDistributeV", "title": "Distribute Down", "tag": "multiSelect"},
    {"id": "layouteditorAlignment", "title": "Alignment...", "tag": "multiSelect"},
    {"id": "-"},
    {"id": "layouteditorSubMenuBorder", "title": "Border"},
    {"id": "layouteditorAction", "title": "Standard Action"},
    {"id": "layouteditorColorChooserFore", "title": "Foreground Color..."},
    {"id": "layouteditorColorChooserBack", "title": "Background Color..."},
    {"id": "layouteditorSimilarObjects", "title": "Select Similar Objects"},
    {"id": "layouteditorAsTemplate", "title": "Use as Template for New Objects"},
    {"id": "layouteditorDefaultValues", "title": "Default Values...", "tag": "defaultValues"},
    {"id": "-"},
    {"id": "layouteditorList", "title": "Layers"}
  ],
  "CMLayoutEditorForms": [
    {"id": "layouteditorUndo", "title": "Undo"},
    {"id": "layouteditorRedo", "title": "Redo"},
    {"id": "layouteditorPaste", "title": "Paste"},
    {"id": "-"},
    {"id": "layouteditorInheritedForm", "title": "Inherited Form"},
    {"id": "layouteditorPage0", "title": "Master Page"},
    {"id": "layouteditorPaper", "title": "Paper"},
    {"id": "layouteditorRulers", "title": "Rulers"},
    {"id": "layouteditorMarkers", "title": "Markers"},
    {"id": "layouteditorMarkersLabels", "title": "Marker Labels"},
    {"id": "layouteditorLimits", "title": "Limits"},
    {"id": "-"},
    {"id": "layouteditorList", "title": "Layers"}
  ],
  "LayoutGridContextualMenu": [
    {"id": "gridAddColumn", "title": "Add Column"},
    {"id": "gridAddColAfter", "title": "Add Column After"},
    {"id": "gridAddColAtBegin", "title": "Add Column at Start"},
    {"id": "gridAddColAtEnd", "title": "Add Column at End"},
    {"id": "gridDuplicateColumn", "title": "Duplicate Column"},
    {"id": "-"},
    {"id": "gridDeleteColumn", "title": "Delete Column"},
    {"id": "-"},
    {"id": "gridShowInvisibleCols", "title": "Show Invisible Columns"},
    {"id": "gridSetHierarchy", "title": "Create Hierarchy"},
    {"id": "gridCancelHierarchy", "title": "Cancel Hierarchy"},
    {"id": "-"},
    {"id": "gridChooseForeCol", "title": "Font Color..."},
    {"id": "gridChooseBackCol", "title": "Background Color..."}
  ]
})";

struct GridItem {
  const char* identifier;
  LayoutEditor::ListBoxColumnCommand command;
};
constexpr GridItem kGridItems[] = {
    {"gridAddColumn", LayoutEditor::ListBoxColumnCommand::kAddAt},
    {"gridAddColAfter", LayoutEditor::ListBoxColumnCommand::kAddAfter},
    {"gridAddColAtBegin", LayoutEditor::ListBoxColumnCommand::kAddAtStart},
    {"gridAddColAtEnd", LayoutEditor::ListBoxColumnCommand::kAddAtEnd},
    {"gridDeleteColumn", LayoutEditor::ListBoxColumnCommand::kDelete},
    {"gridDuplicateColumn", LayoutEditor::ListBoxColumnCommand::kDuplicate},
    {"gridShowInvisibleCols", LayoutEditor::ListBoxColumnCommand::kShowInvisible},
    {"gridSetHierarchy", LayoutEditor::ListBoxColumnCommand::kSetHierarchy},
    {"gridCancelHierarchy", LayoutEditor::ListBoxColumnCommand::kCancelHierarchy},
};

struct Action {
  const char* identifier;
  uLONG code;
};
constexpr Action kActions[] = {
    {"layouteditorCut", 0x05DC0004},           {"layouteditorCopy", 0x05DC0005},
    {"layouteditorPaste", 0x05DC0006},         {"layouteditorUndo", 0x05DC0001},
    {"layouteditorRedo", 0x05DC0002},          {"layouteditorInheritedForm", 0x00690001},
    {"layouteditorPage0", 0x00690002},         {"layouteditorPaper", 0x00690004},
    {"layouteditorRulers", 0x00690005},        {"layouteditorMarkers", 0x00690006},
    {"layouteditorMarkersLabels", 0x00690007}, {"layouteditorLimits", 0x00690008},
    {"layouteditorLeft", 0x006D0001},          {"layouteditorRight", 0x006D0002},
    {"layouteditorTop", 0x006D0003},           {"layouteditorBottom", 0x006D0004},
    {"layouteditorCenterH", 0x006D0005},       {"layouteditorCenterV", 0x006D0006},
    {"layouteditorDistributeV", 0x006D0008},   {"layouteditorDistributeH", 0x006D0009},
    {"layouteditorAlignment", 0x006D000B},     {"layouteditorList", 0x01210004},
};

VMenu* BuildMenu(const std::string& name) {
  const nlohmann::json definitions = nlohmann::json::parse(kDefinitions);
  auto* menu = new VMenu(VString(name.c_str()));
  for (const nlohmann::json& item : definitions.at(name)) {
    const std::string id = item.at("id").get<std::string>();
    if (id == "-") {
      menu->AppendSeparator();
      continue;
    }
    VMenuItem* made = menu->AppendItem(VString(item.value("title", id).c_str()), VString(id.c_str()));
    if (item.contains("tag")) made->SetTag(VString(item.at("tag").get<std::string>().c_str()));
  }
  return menu;
}

// The border styles' sub-menu, the object's own checked.
VMenu* BuildBorderMenu(sWORD current) {
  static const char* const kTitles[] = {"None", "Plain", "Dotted", "Raised", "Sunken", "Double", "System"};
  auto* menu = new VMenu(VString("layouteditorSubMenuBorder"));
  VString key;
  for (sWORD code = 0; BorderStyleKey(code, key); ++code)
    menu->AppendItem(VString(kTitles[code]), key)->SetChecked(code == current);
  return menu;
}

// Variable kinds whose objects run a standard action, and those that go to a page.
bool IsActionKind(sLONG kind) {
  return kind == 2 || kind == 7 || kind == 8 || kind == 18 || kind == 27 || kind == 28 || kind == 31;
}
bool IsGotoKind(sLONG kind) {
  return kind == 5 || kind == 6 || kind == 16 || kind == 17 || kind == 21 || kind == 22 || kind == 23;
}

// The standard actions' sub-menu, the object's own checked.
VMenu* BuildActionMenu(const VarObject& object, bool newerStructure) {
  std::vector<sWORD> codes;
  std::vector<VString> names;
  FillActionChoices(codes, names, newerStructure, false);
  auto* menu = new VMenu(VString("layouteditorSubMenuAction"));
  for (size_t i = 0; i < codes.size(); ++i) {
    VString key;
    ActionKey(codes[i], key);
    VMenuItem* item = menu->AppendItem(names[i], key);
    item->SetChecked(codes[i] == object.actionCode);
  }
  return menu;
}

}  // namespace

void RegisterEditorContextMenus() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  for (const char* name : {"CMLayoutEditorObjects", "CMLayoutEditorForms", "LayoutGridContextualMenu"})
    VContextualMenu::RegisterDefinition(VString(name), [name] { return BuildMenu(name); });
}

uLONG EditorActionCode(const VString& identifier) {
  const std::string id = identifier.ToUTF8();
  for (const Action& a : kActions)
    if (id == a.identifier) return a.code;
  return 0;
}

VContextualMenu* MakeEditorContextMenu(LayoutEditor& editor, bool layerPaletteOpen, bool canPaste) {
  RegisterEditorContextMenus();
  const sLONG selected = sLONG(editor.GetSelectedObjects(false).size());
  auto* menu = new VContextualMenu(VString(selected > 0 ? "CMLayoutEditorObjects" : "CMLayoutEditorForms"));
  VLayoutDocument* document = editor.GetDocument();
  const bool editable = editor.CheckModifiable();
  if (editor.IsEndUserEditor()) menu->AddTag(VString("userEdited"));
  if (!editable) menu->AddTag(VString("isLocked"));
  if (document) {
    // Undo and Redo name the action they take back or do again.
    if (editor.isDesignEditor) {
      if (VMenuItem* undo = menu->GetMenu()->FindItemByCommandID(VString("layouteditorUndo")))
        undo->SetTitle(UndoMenuItemText(document->GetUndo(), false));
      if (VMenuItem* redo = menu->GetMenu()->FindItemByCommandID(VString("layouteditorRedo")))
        redo->SetTitle(UndoMenuItemText(document->GetUndo(), true));
    }
    menu->ExcludeCommand(VString("layouteditorUndo"), !document->CanUndo());
    menu->ExcludeCommand(VString("layouteditorRedo"), !document->CanRedo());
  }
  menu->ExcludeCommand(VString("layouteditorPaste"), !editable || !canPaste);
  menu->CheckCommand(VString("layouteditorList"), layerPaletteOpen);
  menu->CheckCommand(VString("layouteditorInheritedForm"), editor.showInheritedForm);
  menu->CheckCommand(VString("layouteditorPage0"), editor.showPage0);
  menu->CheckCommand(VString("layouteditorPaper"), editor.showPaper);
  menu->CheckCommand(VString("layouteditorRulers"), editor.showRulers);
  menu->CheckCommand(VString("layouteditorMarkers"), editor.showMarkers);
  menu->CheckCommand(VString("layouteditorMarkersLabels"), editor.showMarkerLabels);
  menu->CheckCommand(VString("layouteditorLimits"), editor.showLimits);
  if (selected > 0) {
    menu->ExcludeCommand(VString("layouteditorCut"), !editable);
    if (selected != 1) menu->AddTag(VString("multiSelect"));
    LayoutObject* first = editor.GetSelectedObjects(false).front();
    // The border of the first selected object is the one checked; an object without one offers
    // none.
    const bool border = first->IsPropertyApplicable(517) != 0 || first->IsPropertyApplicable(221) != 0;
    if (first->IsPropertyApplicable(517) == 0) menu->AddTag(VString("noBorder2004"));
    if (!border) menu->AddTag(VString("noBorder"));
    menu->ExcludeCommand(VString("layouteditorSubMenuBorder"), !border || !editable);
    if (border) {
      auto borders = VRefPtr<VMenu>::Adopt(BuildBorderMenu(first->styleVariant));
      menu->AttachSubMenu(VString("layouteditorSubMenuBorder"), borders.Get());
    }
    // A single button-like variable offers the standard actions.
    auto* variable = selected == 1 && first->IsVariable() ? static_cast<VarObject*>(first) : nullptr;
    const bool action = variable && IsActionKind(variable->displayType);
    const bool go = variable && IsGotoKind(variable->displayType);
    menu->AddTag(VString(go ? "canGoto" : "cannotGoto"));
    if (!action && !go) menu->AddTag(VString("cannotAction"));
    menu->ExcludeCommand(VString("layouteditorAction"), (!action && !go) || !editable);
    if (action || go) {
      // Every structure this program builds is of the newer kind, with the later actions.
      menu->AddTag(VString("isNewDatabase"));
      auto actions = VRefPtr<VMenu>::Adopt(BuildActionMenu(*variable, true));
      menu->AttachSubMenu(VString("layouteditorAction"), actions.Get());
    }
    // A single object whose default values can be given, while the form can change.
    if (selected == 1 && first->IsPropertyApplicable(280) != 0 && editable) menu->AddTag(VString("defaultValues"));
  }
  return menu;
}

bool RunSelectionMenuItem(LayoutEditor& editor, const VString& identifier) {
  const std::string id = identifier.ToUTF8();
  PropertyDisplayer value;
  if (id.rfind("layouteditorBorder", 0) == 0) {
    // The look of each selected object, as its border row of the property list sets it.
    const std::vector<LayoutObject*> selection = editor.GetSelectedObjects(false);
    const sLONG property = !selection.empty() && selection.front()->IsPropertyApplicable(517) != 0 ? 517 : 221;
    value.SetChoice(BorderStyleFromKey(identifier) + 1);
    return editor.SetSelectionProperty(property, value, VString("Border Style"));
  }
  if (id == "layouteditorColorChooserFore" || id == "layouteditorColorChooserBack")
    return ChooseSelectionColor(editor, id == "layouteditorColorChooserBack");
  if (id == "layouteditorDefaultValues") return editor.EditTextByDialog();
  if (id == "layouteditorSimilarObjects") {
    const std::vector<LayoutObject*> selection = editor.GetSelectedObjects(false);
    return !selection.empty() && SelectSimilarObjects(editor, *selection.front());
  }
  if (id == "layouteditorAsTemplate") {
    // New objects of its kind look like it from now on, in this run and the next ones.
    const std::vector<LayoutObject*> selection = editor.GetSelectedObjects(false);
    return !selection.empty() && SetAsKindDefault(*selection.front()) && StoreObjectsTemplate() == 0;
  }
  if (id.rfind("layouteditorAction", 0) == 0 && id != "layouteditorAction") {
    value.SetNumber(ActionFromKey(identifier));
    return editor.SetSelectionProperty(243, value, VString("Standard Action"));
  }
  return false;
}

std::vector<std::string> HiddenListBoxMenuItems(LayoutEditor& editor, const VLayoutGrid& listBox) {
  std::vector<std::string> hidden;
  const auto hide = [&](const char* id, bool when) {
    if (when) hidden.emplace_back(id);
  };
  const bool editable = editor.CheckModifiable();
  for (const GridItem& item : kGridItems) hide(item.identifier, !editable);
  hide("gridDeleteColumn", editable && listBox.CountColumns() < 2);
  hide("gridChooseForeCol", !editable);
  hide("gridChooseBackCol", !editable);
  // What the entered list box has selected decides the hierarchy's items.
  VLayoutGridController* grid = GetEnteredListBox(editor);
  if (grid && &grid->GetListBox() != &listBox) grid = nullptr;
  using C = VLayoutGridController;
  bool hierarchical = false;
  if (grid)
    hierarchical = grid->IsHierarchical();
  else if (listBox.view)
    listBox.view->GetBool(VString("hierarchical"), hierarchical);
  const bool firstSelected = grid && (grid->IsSelected(C::kColumnPart, 1) || grid->IsSelected(C::kHeaderPart, 1));
  sLONG columnsSelected = 0;
  for (sLONG c = 1; grid && c <= listBox.CountColumns(); ++c) columnsSelected += grid->IsSelected(C::kColumnPart, c) ? 1 : 0;
  if (editable && hierarchical && firstSelected)
    for (const char* id : {"gridAddColumn", "gridAddColAfter", "gridAddColAtBegin", "gridAddColAtEnd", "gridDuplicateColumn", "gridDeleteColumn"})
      hide(id, true);
  const bool arrays = listBox.dataKind == 0 && editable;
  hide("gridSetHierarchy", editable && (!arrays || hierarchical || !grid || !grid->IsSelected(C::kColumnPart, 1) || columnsSelected < 2));
  hide("gridCancelHierarchy", editable && (!arrays || !hierarchical || !grid || columnsSelected != 1 || grid->GetCurrentColumn() != 1));
  return hidden;
}

VContextualMenu* MakeListBoxContextMenu(LayoutEditor& editor, const VLayoutGrid& listBox) {
  RegisterEditorContextMenus();
  auto* menu = new VContextualMenu(VString("LayoutGridContextualMenu"));
  for (const std::string& id : HiddenListBoxMenuItems(editor, listBox)) menu->ExcludeCommand(VString(id.c_str()), true);
  const VLayoutGridController* grid = GetEnteredListBox(editor);
  menu->CheckCommand(VString("gridShowInvisibleCols"), grid && &grid->GetListBox() == &listBox && grid->AreInvisibleColumnsShown());
  return menu;
}

bool RunListBoxMenuItem(LayoutEditor& editor, VLayoutGrid& listBox, const VString& identifier, sLONG column) {
  const std::string id = identifier.ToUTF8();
  for (const GridItem& item : kGridItems)
    if (id == item.identifier) return editor.EditListBoxColumns(listBox, item.command, column);
  // The colours of the selected parts (of the list box itself when none is selected).
  if (id == "gridChooseForeCol" || id == "gridChooseBackCol") return ChooseSelectionColor(editor, id == "gridChooseBackCol");
  return false;
}
