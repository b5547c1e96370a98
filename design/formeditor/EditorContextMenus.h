#pragma once
// The form editor's contextual menus: "CMLayoutEditorObjects" (objects selected),
// "CMLayoutEditorForms" (none) and "LayoutGridContextualMenu" (a list box's columns), defined in a JSON of the editor's own and registered with the
// toolbox, shaped by tags, checks and exclusions for the editor's state, and the table that
// turns their items' identifiers into the editor's command codes.
#include <string>
#include <vector>

#include "design/formeditor/LayoutEditor.h"
#include "platform/fenestra/VContextualMenu.h"

// Registers both menus' definitions (once; later calls do nothing).
void RegisterEditorContextMenus();
// The menu for the editor's selection, its tags, checks and exclusions set; a new reference.
nexa::VContextualMenu* MakeEditorContextMenu(LayoutEditor& editor, bool layerPaletteOpen, bool canPaste);
// Runs a choice of the selection's menu that sets a value of the selected objects (a border
// style, a standard action, a colour from the colour panel), one undo action, or selects the
// objects like the first selected one; false for another item or when nothing changed.
bool RunSelectionMenuItem(LayoutEditor& editor, const nexa::VString& identifier);
// The command code of an item's identifier; 0 for one the table does not name.
nexa::uLONG EditorActionCode(const nexa::VString& identifier);
// "LayoutGridContextualMenu": a list box's column commands, for the column under a right click,
// and the colour panel for its selected parts; deleting is offered while the list box has more
// than one column. A new reference.
// The items of that menu it hides now: all but the colours on a read-only form, the columns' own
// commands on a hierarchy's first column, making a hierarchy but for column 1 selected with others
// of a list box of arrays, splitting one but for its column 1 selected alone.
std::vector<std::string> HiddenListBoxMenuItems(LayoutEditor& editor, const VLayoutGrid& listBox);
nexa::VContextualMenu* MakeListBoxContextMenu(LayoutEditor& editor, const VLayoutGrid& listBox);
// Runs the list box menu's item on column n; whether the columns changed.
bool RunListBoxMenuItem(LayoutEditor& editor, VLayoutGrid& listBox, const nexa::VString& identifier, nexa::sLONG column);
