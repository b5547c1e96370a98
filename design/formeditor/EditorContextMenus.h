#pragma once
// The form editor's contextual menus: "CMLayoutEditorObjects" (objects selected) and
// "CMLayoutEditorForms" (none), defined in a JSON of the editor's own and registered with the
// toolbox, shaped by tags, checks and exclusions for the editor's state, and the table that
// turns their items' identifiers into the editor's command codes.
#include "design/formeditor/LayoutEditor.h"
#include "platform/fenestra/VContextualMenu.h"

// Registers both menus' definitions (once; later calls do nothing).
void RegisterEditorContextMenus();
// The menu for the editor's selection, its tags, checks and exclusions set; a new reference.
nexa::VContextualMenu* MakeEditorContextMenu(LayoutEditor& editor, bool layerPaletteOpen, bool canPaste);
// The command code of an item's identifier; 0 for one the table does not name.
nexa::uLONG EditorActionCode(const nexa::VString& identifier);
