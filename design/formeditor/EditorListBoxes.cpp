#include "design/formeditor/EditorListBoxes.h"

#include <memory>

#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/LayoutEditorRules.h"
#include "listbox/VLayoutGridController.h"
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
  // Made again on every entry: the view then shows the stored columns as they are now.
  editor.enteredGrid = std::make_unique<VLayoutGridController>(listBox);
  editor.enteredObject = &listBox;
  listBox.openForBuilding = 1;
  editor.InvalidateObject(&listBox, 10, false);
  return true;
}

VLayoutGridController* GetEnteredListBox(LayoutEditor& editor) {
  VLayoutGridController* grid = editor.enteredGrid.get();
  if (!grid) return nullptr;
  if (editor.enteredObject == &grid->GetListBox() && OnCurrentPage(editor, editor.enteredObject)) return grid;
  // The list box went (deleted, undone, another page): nothing of it may be touched.
  if (editor.enteredObject == &grid->GetListBox()) editor.enteredObject = nullptr;
  editor.enteredGrid.reset();
  return nullptr;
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

void DrawEnteredListBox(LayoutEditor& editor, VGraphicContext& gc) {
  if (VLayoutGridController* grid = GetEnteredListBox(editor)) grid->DrawInto(gc, BoundsOf(grid->GetListBox()));
}
