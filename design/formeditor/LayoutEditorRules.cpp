#include "design/formeditor/LayoutEditorRules.h"

#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/VUndoCommands.h"
#include "design/VarObject.h"
#include "listbox/VLayoutGridController.h"

using namespace nexa;

namespace {

// The display types of a default button and of a plain one (both of the button object type).
constexpr sLONG kDefaultButtonType = 28, kButtonType = 2;

void PlainOtherDefaults(LayoutEditor& editor, LayoutObject* first, VarObject* keep, bool undoable) {
  VLayoutDocument* document = editor.GetDocument();
  for (LayoutObject* o = first; o; o = o->GetNext()) {
    if (o->IsGroup()) {
      PlainOtherDefaults(editor, o->GetFirstChild(), keep, undoable);
      continue;
    }
    if (o == keep || !o->IsVariable() || static_cast<VarObject*>(o)->displayType != kDefaultButtonType) continue;
    auto* button = static_cast<VarObject*>(o);
    editor.InvalidateObject(button, 10, false);
    button->SetDisplayType(kButtonType, false);
    if (undoable) document->AddUndo(new VUndoDefaultButtonCmd(button, true));
  }
}

}  // namespace

void SetDefaultButton(LayoutEditor& editor, VarObject* button, bool undoable) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document || !button) return;
  if (undoable) document->AddUndo(new VUndoDefaultButtonCmd(button, false));
  const sLONG pages = document->CountPages(), current = document->GetCurrentPage();
  for (sLONG page = 0; page <= pages; ++page) {
    // Page 0 shows under every page: its buttons and the current page's are the ones in view.
    if (current != 0 && page != 0 && page != current) continue;
    PlainOtherDefaults(editor, document->GetPageFirstObject(page), button, undoable);
  }
  editor.InvalidateObject(button, 10, false);
}

void LeaveEnteredObject(LayoutEditor& editor, LayoutObject* object) {
  if (!object) object = editor.enteredObject;
  if (!object) return;
  if (editor.enteredObject == object) {
    editor.enteredObject = nullptr;
    editor.enteredGrid.reset();
    object->openForBuilding = 0;
  }
  editor.InvalidateObject(object, 10, false);
}
