#include "design/formeditor/LayoutEditorObjects.h"

#include <vector>

#include "design/VFormProperties.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/FieldObject.h"
#include "design/VarObject.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/LayoutEditorTracking.h"

using namespace nexa;

namespace {

constexpr sWORD kObjectAreaTool = 130;
constexpr sLONG kEditorKindVariable = 9;

}  // namespace

bool SelectSimilarObjects(LayoutEditor& editor, const LayoutObject& reference) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document) return false;
  const sLONG kind = reference.GetEditorKind();
  const bool byType = kind == kEditorKindVariable;
  std::vector<LayoutObject*> similar;
  for (LayoutObject* o = document->GetPageFirstObject(-1); o; o = o->GetNext()) {
    if (o->GetEditorKind() != kind || (byType && o->GetObjectType() != reference.GetObjectType())) continue;
    if (o == editor.enteredObject || o->level > 9 || !document->GetProperties().layerVisible[o->level]) continue;
    similar.push_back(o);
  }
  // Nothing to select: the selection stays as it was.
  if (similar.empty()) return false;
  editor.ClearSelection(nullptr);
  for (LayoutObject* o : similar) {
    o->selected = 1;
    editor.InvalidateObject(o, 0, false);
  }
  editor.SetMenusDirty();
  editor.UpdatePalettes(true, true);
  return true;
}

LayoutObject* InsertObjectArea(LayoutEditor& editor) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document || !editor.CheckModifiable()) return nullptr;
  editor.ClearSelection(nullptr);
  // The creation opens its own undo action, which the area's settings join.
  LayoutObject* object = document->CreateObject(ToolObjectType(kObjectAreaTool), 20, 20, false, true);
  if (!object) return nullptr;
  object->SetBounds(LegacyRect{20, 20, 220, 320});
  if (object->IsVariable()) {
    auto* area = static_cast<VarObject*>(object);
    area->SetFormatString(VString("Ole Area"));
    area->SetDataSourceName(VString("vOLEObj"));
  }
  document->CloseUndoGroup();
  object->selected = 1;
  editor.InvalidateObject(object, 4, false);
  document->NoteModification();
  editor.SetMenusDirty();
  editor.UpdatePalettes(true, true);
  return object;
}

namespace {
constexpr sWORD kDroppedFieldWidth = 100;
}  // namespace

bool DropFields(LayoutEditor& editor, const std::vector<std::pair<uWORD, uWORD>>& fields, const LegacyPoint& at) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document || !editor.CheckModifiable()) return false;
  LayoutObject* first = nullptr;
  LayoutObject* last = nullptr;
  sWORD top = at.v;
  for (const auto& [table, number] : fields) {
    auto* field = static_cast<FieldObject*>(document->CreateObject(kObjectField, at.h, top, false, false));
    if (!field) break;
    field->SetTableNumber(table);
    field->SetFieldNumber(number);
    // A line of its font high, as wide as a new object.
    field->SetBounds(LegacyRect{top, at.h, sWORD(top + 1), sWORD(at.h + kDroppedFieldWidth)});
    field->ResizeBy(true);
    top = sWORD(field->bounds.bottom + 10);
    field->previous = last;
    (last ? last->next : first) = field;
    last = field;
  }
  if (!first) return false;
  document->InsertObjectChain(first, false);
  document->CloseUndoGroup();
  document->NoteModification();
  editor.InvalidateAll(false);
  editor.UpdatePalettes(true, true);
  editor.UpdateMenus();
  return true;
}
