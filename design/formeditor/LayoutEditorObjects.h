#pragma once
// Objects the editor picks or makes in one go: every object like a given one, and the area of an
// embedded object (the object area plug-in's kind).
#include <utility>
#include <vector>

#include "platform/fundus/Kernel.h"

class LayoutEditor;
class LayoutObject;
struct LegacyPoint;

// Selects, alone, every object of the current page like the reference (the same editor kind; for
// variables the same object type too) on a visible layer, the entered object left out. Whether
// any was selected.
bool SelectSimilarObjects(LayoutEditor& editor, const LayoutObject& reference);
// A new object area of 300 by 200 at (20, 20), selected, its variable "vOLEObj": one undo
// action. Null when the form may not be changed.
LayoutObject* InsertObjectArea(LayoutEditor& editor);
// Fields dropped at a form point (table and field numbers, table 0 the form's own): a field
// object each, bound to its field, one line of its font high and 100 wide, the first with its top-left corner at the
// point, each next 10 points below the one before; inserted and selected as one undo action.
// Nothing on a form that may not be changed; false when none could be made.
bool DropFields(LayoutEditor& editor, const std::vector<std::pair<nexa::uWORD, nexa::uWORD>>& fields,
                const LegacyPoint& at);
