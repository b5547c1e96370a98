#include "design/formeditor/EditorListBoxes.h"

#include <memory>
#include <vector>

#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/LayoutEditorRules.h"
#include "listbox/VGridView.h"
#include "listbox/VLayoutGridController.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

namespace {

VRect BoundsOf(const LayoutObject& o) {
  const LegacyRect r = o.bounds.Normalized();
  return VRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

bool OnCurrentPage(LayoutEditor& editor, const LayoutObject* object) {
  VLayoutDocument* document = editor.GetDocument();
  for (LayoutObject* o = document ? document->GetPageFirstObject(-1) : nullptr; o; o = o->GetNext())
    if (o == object) return true;
  return false;
}

}  // namespace

bool EnterListBox(LayoutEditor& editor, VLayoutGrid& listBox) {
  if (editor.enteredObject && editor.enteredObject != &listBox) LeaveEnteredObject(editor, nullptr);
  // Made again on every entry: the view then shows the stored columns as they are now. Invisible
  // columns shown stay shown while the same list box is laid out again.
  const bool showInvisible = editor.enteredGrid && &editor.enteredGrid->GetListBox() == &listBox &&
                             editor.enteredGrid->AreInvisibleColumnsShown();
  editor.enteredGrid = std::make_unique<VLayoutGridController>(listBox);
  if (showInvisible) editor.enteredGrid->ShowInvisibleColumns(true);
  editor.enteredObject = &listBox;
  listBox.openForBuilding = 1;
  editor.InvalidateObject(&listBox, 10, false);
  return true;
}

VLayoutGridController* GetEnteredListBox(LayoutEditor& editor) {
  VLayoutGridController* grid = editor.enteredGrid.get();
  if (!grid) return nullptr;
  if (editor.enteredObject == &grid->GetListBox() && OnCurrentPage(editor, editor.enteredObject)) {
    // Its columns changed behind the view (an undo, a column edit of the stored ones): the view is
    // laid out again, the parts' selection with it.
    if (grid->GetView()->GetColumnCount() != grid->GetListBox().CountColumns()) {
      EnterListBox(editor, grid->GetListBox());
      return editor.enteredGrid.get();
    }
    return grid;
  }
  // The list box went (deleted, undone, another page): nothing of it may be touched.
  if (editor.enteredObject == &grid->GetListBox()) editor.enteredObject = nullptr;
  editor.enteredGrid.reset();
  return nullptr;
}

VLayoutGridController* OpenListBoxColumn(LayoutEditor& editor, VLayoutGrid& listBox, sLONG column) {
  if (!OnCurrentPage(editor, &listBox)) return nullptr;
  VLayoutGridController* grid = GetEnteredListBox(editor);
  if (!grid || &grid->GetListBox() != &listBox) {
    EnterListBox(editor, listBox);
    grid = editor.enteredGrid.get();
  }
  using C = VLayoutGridController;
  bool any = false;
  for (sLONG kind = C::kColumnPart; kind <= C::kFooterPart && !any; ++kind)
    for (sLONG c = 1; c <= listBox.CountColumns() && !any; ++c) any = grid->IsSelected(kind, c);
  if (!any && column >= 1 && column <= listBox.CountColumns()) grid->ClickPart(C::kColumnPart, column, false, false);
  return grid;
}

bool ClickEnteredListBox(LayoutEditor& editor, const LegacyPoint& form, bool shift, bool shortcut) {
  VLayoutGridController* grid = GetEnteredListBox(editor);
  sLONG kind = 0, column = 0;
  if (!grid || !grid->PartAt(BoundsOf(grid->GetListBox()), VPoint(form.h, form.v), kind, column)) return false;
  grid->ClickPart(kind, column, shift, shortcut);
  editor.InvalidateObject(&grid->GetListBox(), 10, false);
  editor.UpdatePalettes(true, true);
  return true;
}

sLONG EnteredListBoxHeaderAt(LayoutEditor& editor, const LegacyPoint& form) {
  VLayoutGridController* grid = GetEnteredListBox(editor);
  sLONG kind = 0, column = 0;
  if (!grid || !grid->PartAt(BoundsOf(grid->GetListBox()), VPoint(form.h, form.v), kind, column)) return 0;
  return kind == VLayoutGridController::kHeaderPart ? column : 0;
}

bool DropEnteredListBoxHeader(LayoutEditor& editor, sLONG from, const LegacyPoint& form) {
  VLayoutGridController* grid = GetEnteredListBox(editor);
  if (!grid) return false;
  const VRect bounds = BoundsOf(grid->GetListBox());
  // Only across matters: the drop's height is taken inside the list box's body.
  const VPoint level(form.h, bounds.GetBottom() - 1);
  sLONG kind = 0, to = 0;
  if (!grid->PartAt(bounds, level, kind, to) || to == from) return false;
  return editor.MoveListBoxColumn(grid->GetListBox(), from, to);
}

void DrawLinkHighlight(LayoutEditor& editor, VGraphicContext& gc, const VRect& update) {
  const std::vector<LayoutObject*> selection = editor.GetSelectedObjects(false);
  if (selection.size() != 1 || !selection.front()->IsListBox()) return;
  const sLONG link = static_cast<const VLayoutGrid*>(selection.front())->linkID;
  VLayoutDocument* document = editor.GetDocument();
  if (link == -1 || !document) return;
  VRect area = update;
  area.Inset(-5, -5);
  gc.SaveContext();
  gc.SetFillColor(VColor(255, 140, 0));
  for (LayoutObject* o = document->GetPageFirstObject(-1); o; o = o->GetNext()) {
    if (!o->IsListBox() || static_cast<const VLayoutGrid*>(o)->linkID != link || o == editor.enteredObject) continue;
    VRect frame = BoundsOf(*o);
    frame.Inset(-3, -3);
    if (!frame.Overlaps(area)) continue;
    gc.FillRect(VRect(frame.GetX(), frame.GetY(), frame.GetWidth(), 2));
    gc.FillRect(VRect(frame.GetX(), frame.GetBottom() - 2, frame.GetWidth(), 2));
    gc.FillRect(VRect(frame.GetX(), frame.GetY(), 2, frame.GetHeight()));
    gc.FillRect(VRect(frame.GetRight() - 2, frame.GetY(), 2, frame.GetHeight()));
  }
  gc.RestoreContext();
}

void DrawEnteredListBox(LayoutEditor& editor, VGraphicContext& gc) {
  if (VLayoutGridController* grid = GetEnteredListBox(editor)) grid->DrawInto(gc, BoundsOf(grid->GetListBox()));
}
