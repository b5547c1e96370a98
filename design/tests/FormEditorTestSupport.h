#pragma once
// A window-less form editor on a document of hand-placed rectangles, for the editing tests.
#include <memory>

#include "design/DrawingObjects.h"
#include "design/VLayoutDocument.h"
#include "design/formeditor/LayoutEditor.h"

// A page of rectangles edited by a window-less editor at 100 %, the view's origin at (0, 0).
struct EditedPage {
  VLayoutDocument* d;
  std::unique_ptr<LayoutEditor> editor;
  EditedPage() : d(new VLayoutDocument(nullptr, 1, 1, nullptr, false)) {
    d->AddPage();
    d->AddPage();
    editor = std::make_unique<LayoutEditor>(d);
    d->editable = true;
  }
  ~EditedPage() {
    editor.reset();
    d->Release();
  }
  RectObject* Add(const char* name, LegacyRect r, bool selected = false) {
    auto* o = new RectObject(d);
    o->name = nexa::VString(name);
    o->bounds = r;
    o->selected = selected ? 1 : 0;
    d->AppendObject(o);
    return o;
  }
};

// The code of the last undo action.
inline nexa::sWORD UndoId(VLayoutDocument* d) { return d->GetUndo().GetUndoActionId(); }
