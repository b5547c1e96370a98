#pragma once
// Two rules that keep a layout consistent while it is edited: one default button in view, and
// leaving the object the editor has entered.
#include "design/formeditor/LayoutEditor.h"

class VarObject;

// The button just made the default (display type 28): every other default button of page 0 and
// the current page (of every page when page 0 is current), into groups, becomes a plain button
// (display type 2). With undoable, the open undo action holds the new default and each former one.
void SetDefaultButton(LayoutEditor& editor, VarObject* button, bool undoable);

// Ends the entered mode of the object, or of the object the editor has entered when none is
// given; nothing when there is none.
void LeaveEnteredObject(LayoutEditor& editor, LayoutObject* object);
