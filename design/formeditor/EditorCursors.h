#pragma once
// The cursor the form editor shows for a point of its area: an id by the current tool and what
// lies under the point (1 text, 2 plain, 6 move, 8 and 9 across and down, 10 and 11 the corners,
// 14 a marker's label, 18 the hand, 27 and 28 zoom in and out, 30 and 31 the entry order over
// an object and beside one; 0 leaves the cursor as it is), and the window server's shape of it.
#include "platform/winsys/WindowServer.h"

class LayoutEditor;

nexa::sLONG EditorCursorAt(const LayoutEditor& editor, const nexa::VPoint& view, bool shift);
nexa::ECursor EditorCursorShape(nexa::sLONG id);
