#pragma once
// The geometric edits of the selection: aligning and distributing, moving by an offset, scaling
// the whole form, and duplicating the selection many times in a grid. Each is one undo action.
#include <functional>

#include "design/formeditor/LayoutEditor.h"
#include "platform/pictor/VRect.h"

// How one axis is aligned: 0 none, 1 left or top, 2 centre, 3 right or bottom, 4 equal spacing;
// spread over the objects (distribute) or onto one target; a named object is the target (and
// turns distribution off).
struct AlignAxis {
  nexa::sWORD mode = 0;
  bool distribute = false;
  nexa::VString reference;
};
// Whether an object moved. Distribution needs three objects or more.
bool AlignObjects(LayoutEditor& editor, const AlignAxis& horizontal, const AlignAxis& vertical);

// Every selected object (groups descended) moved by the offset, without undo (the caller records).
void OffsetSelection(LayoutEditor& editor, nexa::sWORD dx, nexa::sWORD dy);

// Every object of every page and every marker scaled by the ratio (percent); one action.
bool ScaleFormBy(LayoutEditor& editor, nexa::sLONG ratio);

// The duplicate-many parameters ("HCopies", "VCopies", "HOffset", "VOffset"; numbering 0 none,
// 1 row by row, 2 column by column), shared with the dialog.
struct DuplicateManyParameters {
  nexa::sWORD hCopies = 1, vCopies = 1, hOffset = 50, vOffset = 50;
  nexa::sWORD numbering = 1;
};
DuplicateManyParameters& GetDuplicateManyParameters();

// One cell (i, j) of the grid of copies of source (cell (1, 1) is the source), moved by (dx, dy)
// and numbered m = j + c × (i − 1) in column order, else i + d × (j − 1); false when no copy
// could be made.
bool FillMatrixCell(LayoutEditor& editor, nexa::sLONG i, nexa::sLONG j, nexa::sLONG c, nexa::sLONG d, nexa::sWORD dx,
                    nexa::sWORD dy, bool columnOrder, bool number, LayoutObject* source);

// What a duplication of many objects asks and shows: the confirmation of more than 100 copies
// (its text), and a step of its progress (false: the user stopped it).
struct DuplicateManyHooks {
  std::function<bool(const nexa::VString& question)> confirm;
  std::function<bool(nexa::sLONG done, nexa::sLONG total)> progress;
};
// The selection duplicated by the parameters in force (the matrix path skips matrices); whether
// copies were made. A refused confirmation or an interruption leaves the form as it was.
bool DuplicateMany(LayoutEditor& editor, bool matrixPath, const DuplicateManyHooks& hooks);
// The other selected objects copied into every cell of the first selected matrix (its columns
// across and its lines down, a cell's size apart), numbered row by row or, with columnOrder,
// column by column; one action. The duplicate-many parameters are left as they were. Whether
// copies were made.
bool FillMatrix(LayoutEditor& editor, bool columnOrder, const DuplicateManyHooks& hooks);
// A long run's progress as the editor's window shows it: a bar in the box, filled as far as done
// goes of total, with the title and the count.
void DrawProgressStrip(nexa::VGraphicContext& gc, const nexa::VRect& box, const nexa::VString& title, nexa::sLONG done,
                       nexa::sLONG total);
// How many copies a duplication would make and whether it asks first.
nexa::sLONG CountDuplicateManyCells(const LayoutEditor& editor, bool matrixPath);
