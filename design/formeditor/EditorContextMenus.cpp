#include "design/formeditor/EditorContextMenus.h"

#include <nlohmann/json.hpp>
#include <string>

#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/VUndoLayout.h"
#include "design/formeditor/LayoutEditorAttributes.h"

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
    {"id": "-"},
    {"id": "gridDeleteColumn", "title": "Delete Column"}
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
  }
  return menu;
}

VContextualMenu* MakeListBoxContextMenu(LayoutEditor& editor, const VLayoutGrid& listBox) {
  RegisterEditorContextMenus();
  auto* menu = new VContextualMenu(VString("LayoutGridContextualMenu"));
  const bool editable = editor.CheckModifiable();
  for (const GridItem& item : kGridItems)
    menu->ExcludeCommand(VString(item.identifier), !editable);
  menu->ExcludeCommand(VString("gridDeleteColumn"), !editable || listBox.CountColumns() < 2);
  return menu;
}

bool RunListBoxMenuItem(LayoutEditor& editor, VLayoutGrid& listBox, const VString& identifier, sLONG column) {
  const std::string id = identifier.ToUTF8();
  for (const GridItem& item : kGridItems)
    if (id == item.identifier) return editor.EditListBoxColumns(listBox, item.command, column);
  return false;
}
