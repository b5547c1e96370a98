#include "design/formeditor/EditorCursors.h"

#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/LayoutEditorLayers.h"
#include "design/formeditor/LayoutEditorRulers.h"

using namespace nexa;

namespace {

constexpr sWORD kArrowTool = 10, kTextTool = 20, kGroupBoxTool = 30, kEntryOrderTool = 180, kZoomTool = 181,
                kHandTool = 182;

bool Contains(const LegacyRect& r, const LegacyPoint& p) {
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// The topmost object under a form point on a layer that can be picked.
LayoutObject* ObjectUnder(const VLayoutDocument& document, const LegacyPoint& form) {
  for (LayoutObject* o = document.GetPageLastObject(-1); o; o = o->GetPrevious())
    if (IsOnPickableLayer(document, *o) && o->HitTest(form.h, form.v)) return o;
  return nullptr;
}

}  // namespace

sLONG EditorCursorAt(const LayoutEditor& editor, const VPoint& view, bool shift) {
  const VLayoutDocument* document = editor.GetDocument();
  // Outside the area, or over a ruler, the cursor stays.
  if (!document || !editor.areaRect.HitTest(view) || !editor.contentRect.HitTest(view)) return 0;
  const LegacyPoint point{sWORD(view.GetY()), sWORD(view.GetX())};
  const LegacyPoint form = editor.ViewToFormPoint(point);
  LayoutObject* under = ObjectUnder(*document, form);
  switch (editor.currentTool) {
    case kArrowTool: {
      if (MarkerLabelAt(editor, view) >= 0) return 14;
      for (LayoutObject* o = document->GetPageLastObject(-1); o; o = o->GetPrevious()) {
        if (!o->selected) continue;
        switch (o->HitResizeKnob(form.h, form.v)) {
          case 1: case 4: return 10;
          case 2: case 3: return 11;
          case 5: case 6: return 8;
          case 7: case 8: return 9;
          default: break;
        }
      }
      if (editor.editInPlaceObject && Contains(editor.editInPlaceObject->GetBounds().Normalized(), form)) return 1;
      if (under && under->selected && under != editor.enteredObject && !shift) return 6;
      return 2;
    }
    case kTextTool:
    case kGroupBoxTool:
      return under && under->HasEditableText() && Contains(under->GetBounds().Normalized(), form) ? 1 : 2;
    case kEntryOrderTool: return under && VLayoutDocument::TakesPartInEntryOrder(under) ? 30 : 31;
    case kZoomTool: return shift ? 28 : 27;
    case kHandTool: return 18;
    default: return 2;
  }
}

ECursor EditorCursorShape(sLONG id) {
  switch (id) {
    case 1: return ECursor::IBeam;
    case 6: return ECursor::Move;
    case 8: return ECursor::ResizeLeftRight;
    case 9: case 14: return ECursor::ResizeUpDown;
    case 10: case 11: case 27: case 28: return ECursor::Cross;
    case 18: case 30: return ECursor::Hand;
    default: return ECursor::Arrow;
  }
}
