#include "commands/FormObjectProperties.h"

#include "forms/VFormContext.h"
#include "forms/input/VSaisierecContentView.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "forms/themes/VQzColor.h"
#include "language/values/ValueCell.h"
#include "platform/fenestra/VWindow.h"

using nexa::sLONG;

VLayoutObjectDrawingSpec* DrawingSpecOf(VObjectRecord* record) {
  if (auto* active = dynamic_cast<VActiveObjectRecord*>(record)) return &active->drawing;
  if (auto* text = dynamic_cast<VStaticTextRecord*>(record)) return &text->drawing;
  if (auto* shape = dynamic_cast<VShapeRecord*>(record)) return &shape->drawing;
  if (auto* area = dynamic_cast<VComponentAreaRecord*>(record)) return &area->drawing;
  return nullptr;
}

VActiveObjectRecord* ActiveRecordOf(const VFormObject& object) {
  return dynamic_cast<VActiveObjectRecord*>(object.GetRecord());
}

sLONG ObjectSubkind(const VFormObject& object) {
  VActiveObjectRecord* active = ActiveRecordOf(object);
  return active ? active->controlKind : -1;
}

bool IsEntryArea(const VFormObject& object) {
  const sLONG kind = ObjectSubkind(object);
  return kind == 0 || kind == 1;
}

uint8_t ObjectValueType(const VFormObject& object) {
  const uint8_t type = EntryValueType(object.GetValueType());
  VActiveObjectRecord* active = ActiveRecordOf(object);
  if (type != VT_UNDEFINED || !active) return type;
  return active->dataKind == VT_PICTURE_OLD ? uint8_t(VT_PICTURE) : active->dataKind;
}

void RedrawObject(VFormObject& object) {
  object.Invalidate(false, false);
  object.MarkForRedraw(false);
}

void ShowFormChanges(VFormContext* form) {
  saisierec* controller = form ? form->GetInputController() : nullptr;
  if (!controller) return;
  nexa::VWindow window = nexa::VWindow::FindByNativeWindow(nexa::WindowID(controller->GetNativeWindow()));
  if (window.IsNull()) return;
  if (auto* view = dynamic_cast<VSaisierecContentView*>(window.GetContentView())) view->RebuildFrames();
  window.Invalidate();
  controller->needsUpdate = true;
}

void ColorFromLong(sLONG value, VQzColor& out) {
  out = VQzColor();
  out.SetFromLong(value);
}

void GetObjectColors(const VFormObject& object, VQzColor& outFore, VQzColor& outBack) {
  if (!DrawingSpecOf(object.GetRecord())) {
    outFore = VQzColor(0, 0, 0);
    outBack = VQzColor(255, 255, 255);
    return;
  }
  object.GetColors(outFore, outBack);
}

void SetObjectColors(VFormObject& object, const VQzColor& fore, const VQzColor& back) {
  VLayoutObjectDrawingSpec* drawing = DrawingSpecOf(object.GetRecord());
  if (!drawing || (drawing->lineColor.Equals(fore) && drawing->fillColor.Equals(back))) return;
  drawing->lineColor = fore;
  drawing->fillColor = back;
  RedrawObject(object);
}

bool IsObjectEnterable(const VFormObject& object) {
  auto* control = dynamic_cast<const VFormObject_Control*>(&object);
  if (!control || !object.GetEntryState()) return false;
  VActiveObjectRecord* active = ActiveRecordOf(object);
  if (active->controlKind == 1) return false;
  return !active->entryAttributes || active->entryAttributes->enterable != 0;
}

void SetObjectEnterable(VFormObject& object, bool enterable) {
  auto* control = dynamic_cast<VFormObject_Control*>(&object);
  if (!control) return;
  VActiveObjectRecord* active = ActiveRecordOf(object);
  if (active->controlKind == 0 || active->controlKind == 1) active->controlKind = enterable ? 0 : 1;
  if (active->entryAttributes || !enterable) control->SetEntryAllowed(enterable);
  object.SetEntryState(enterable, true);
  RedrawObject(object);
}
