#pragma once
// Objects the editor picks or makes in one go: every object like a given one, and the area of an
// embedded object (the object area plug-in's kind).
class LayoutEditor;
class LayoutObject;

// Selects, alone, every object of the current page like the reference (the same editor kind; for
// variables the same object type too) on a visible layer, the entered object left out. Whether
// any was selected.
bool SelectSimilarObjects(LayoutEditor& editor, const LayoutObject& reference);
// A new object area of 300 by 200 at (20, 20), selected, its variable "vOLEObj": one undo
// action. Null when the form may not be changed.
LayoutObject* InsertObjectArea(LayoutEditor& editor);
