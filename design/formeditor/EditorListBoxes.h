#pragma once
// The list box whose column, header and footer parts the form editor's clicks select (the
// editor's entered object): a double click enters it, a click beside it leaves it. While entered
// it is drawn as its grid view lays it out, with its selected parts marked.
#include "platform/fundus/Kernel.h"

class LayoutEditor;
struct LegacyPoint;
class VLayoutGrid;
class VLayoutGridController;
namespace nexa {
class VGraphicContext;
class VRect;
}

bool EnterListBox(LayoutEditor& editor, VLayoutGrid& listBox);
// The list box entered (when it was not) for a command on its column n, which becomes the one
// selected unless one of its parts already is (as a right click selects an object first). None
// when the list box is not on the current page.
VLayoutGridController* OpenListBoxColumn(LayoutEditor& editor, VLayoutGrid& listBox, nexa::sLONG column);
// The entered list box's controller; none when nothing is entered or the list box left the page.
VLayoutGridController* GetEnteredListBox(LayoutEditor& editor);
// A click at a form point: the part under it selected as the keys say. False when the point is
// not over the entered list box's columns.
bool ClickEnteredListBox(LayoutEditor& editor, const LegacyPoint& form, bool shift, bool shortcut);
// The column whose header of the entered list box lies under a form point; 0 for none.
nexa::sLONG EnteredListBoxHeaderAt(LayoutEditor& editor, const LegacyPoint& form);
// A header of the entered list box dragged from its column to a form point: the column moves to
// the one under the point (level with the list box), one undo action. False when it stays.
bool DropEnteredListBoxHeader(LayoutEditor& editor, nexa::sLONG from, const LegacyPoint& form);
// Over the form as the editor draws it (form coordinates).
void DrawEnteredListBox(LayoutEditor& editor, nexa::VGraphicContext& gc);
// With one object selected that shares a link with others (list boxes scrolled together), a frame
// around each object of that link meeting the update rectangle (form coordinates).
void DrawLinkHighlight(LayoutEditor& editor, nexa::VGraphicContext& gc, const nexa::VRect& update);
