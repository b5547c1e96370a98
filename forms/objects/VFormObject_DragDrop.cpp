// Drag and drop on form objects: the drop target's hooks answer through the drag events of the
// object's method (21 passing over, 16 dropped, 46 starting), with the drag context the language
// reads meanwhile. The hooks run in the form's process: the window layer calls them there.
#include "forms/objects/VFormObject.h"

#include <string>
#include <string_view>
#include <vector>

#include "forms/VFormContext.h"
#include "forms/EntryValidation.h"
#include "forms/objects/FormObjectDragging.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "legacy/compat/VDragContext.h"
#include "legacy/compat/VDragDropSettings.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VSystemDragAndDrop.h"

using nexa::sLONG;
using nexa::VScrap;
using nexa::VString;

namespace {

nexa::ScrapKind ObjectDragKind() {
  return nexa::VScrapKindManager::Get()->GetCode(VString(kFormObjectDragKind));
}

nexa::ScrapKind DragContentKind() {
  return nexa::VScrapKindManager::Get()->GetCode(VString(std::string(kFormObjectDragKind) + ".content"));
}

}  // namespace

void PutDragContent(VScrap* scrap, sLONG content) {
  if (!scrap || content == 0) return;
  const uint32_t bits = uint32_t(content);
  const uint8_t bytes[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
  scrap->PutData(DragContentKind(), bytes, sizeof bytes);
}

sLONG GetDragContent(const VScrap* scrap) {
  std::vector<uint8_t> bytes;
  if (!scrap || !scrap->GetData(DragContentKind(), bytes) || bytes.size() != 4) return 0;
  return sLONG(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

void PutObjectDragData(VScrap* scrap, const VFormObject& object) {
  if (!scrap) return;
  VString id;
  object.GetUniqueId().GetString(id);
  std::string bytes = id.ToUTF8();
  scrap->PutData(ObjectDragKind(), bytes.data(), bytes.size());
  VString text;
  if (object.GetDragText(text)) scrap->PutText(text);
}

namespace {

// The object of that unique id in the form or in the subforms it shows, at any depth.
VObjectRecord* FindObjectRecordById(const VFormContext* form, const VString& id) {
  for (VFormObjectIterator it(form); it.GetCurrent(); it.Next()) {
    VFormObject* object = GetRecordFormObject(it.GetCurrent());
    if (!object) continue;
    VString own;
    object->GetUniqueId().GetString(own);
    if (own.EqualToStringRaw(id)) return it.GetCurrent();
    const VFormContext* inner = object->GetSubformContext();
    if (inner && inner != form)
      if (VObjectRecord* found = FindObjectRecordById(inner, id)) return found;
  }
  return nullptr;
}

}  // namespace

VObjectRecord* FindDraggedObjectRecord(const VScrap* scrap, const VFormContext* form) {
  std::vector<uint8_t> bytes;
  if (!scrap || !form || !scrap->GetData(ObjectDragKind(), bytes) || bytes.empty()) return nullptr;
  VString id;
  id.FromUTF8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return FindObjectRecordById(form, id);
}

bool VFormObject::IsDroppable() const {
  VDragDropSettings* settings = GetDragDropSettings();
  return settings && settings->droppable;
}

bool VFormObject::IsAutomaticDrop() const {
  VDragDropSettings* settings = GetDragDropSettings();
  return settings && settings->automaticDrop;
}

void VFormObject::SetDraggable(bool flag) {
  if (VDragDropSettings* settings = GetDragDropSettingsForEdit(true)) settings->draggable = flag;
}

void VFormObject::SetDroppable(bool flag) {
  if (VDragDropSettings* settings = GetDragDropSettingsForEdit(true)) settings->droppable = flag;
}

bool VFormObject::IsObjectDragKindAccepted() const {
  VDragDropSettings* settings = GetDragDropSettings();
  if (!settings || !settings->droppable) return false;
  for (const VString& kind : settings->dropKinds)
    if (kind.EqualToStringRaw(VString("__OBJECTQZ__"))) return true;
  return false;
}

void VFormObject::GetDropPosition(sLONG* outFirst, sLONG* outSecond) const {
  if (outFirst) *outFirst = -1;
  if (outSecond) *outSecond = -1;
}

bool VFormObject::DoCanAcceptDrag(VScrap* drag, bool fromSameProcess) {
  fDropAnswer = 0;
  fDragAccepted = false;
  if (!IsDroppable()) return false;
  const VDragDropSettings* settings = GetDragDropSettings();
  const sLONG content = GetDragContent(drag);
  if (settings && settings->acceptedContent != 0 && content != 0 && (content & settings->acceptedContent) == 0)
    return false;
  // Drops from elsewhere are taken only as form objects' drags of this same process when the
  // database restricts them; it does not here.
  (void)fromSameProcess;
  return true;
}

void VFormObject::DoDragEnter(VScrap*, sLONG* ioAnswer) {
  fDragAccepted = false;
  fDropAnswer = ioAnswer ? *ioAnswer : 0;
  if (SetDropHighlight(false)) Invalidate(false, false);
}

void VFormObject::DoDragLeave(VScrap*) {
  fDragAccepted = false;
  fDropAnswer = 0;
  if (SetDropHighlight(false)) Invalidate(false, false);
}

void VFormObject::DoDragOver(VScrap* drag, sLONG* ioAnswer) {
  if (!IsDroppable()) return;
  sLONG box = ioAnswer ? *ioAnswer : 0;
  sLONG result = DragOverEvent(drag, &box);
  fDragAccepted = result == 0;
  if (result != 0) box = 0;
  fDropAnswer = box;
  if (ioAnswer) *ioAnswer = fDropAnswer;
  SetDropHighlight(fDragAccepted);
  Invalidate(false, false);
}

sLONG VFormObject::DragOverEvent(VScrap* drag, sLONG* ioAnswer) {
  VDragContext context(kFormEventDragOver, drag, ioAnswer ? *ioAnswer : 0, this);
  sLONG first = -1, second = -1;
  GetDropPosition(&first, &second);
  context.SetPosition(first, second);
  sLONG result = RaiseEvent(kFormEventDragOver, 0, true, true);
  if (ioAnswer) *ioAnswer = context.GetUserValue();
  return result;
}

sLONG VFormObject::DropEvent(VScrap* drag, sLONG* ioAnswer) {
  VDragContext context(kFormEventDrop, drag, ioAnswer ? *ioAnswer : 0, this);
  sLONG first = -1, second = -1;
  GetDropPosition(&first, &second);
  context.SetPosition(first, second);
  sLONG result = RaiseEvent(kFormEventDrop, 0, true, true);
  if (ioAnswer) *ioAnswer = context.GetUserValue();
  return result;
}

sLONG VFormObject::BeginDragEvent(VScrap* drag, sLONG* ioAnswer) {
  VDragContext context(kFormEventBeginDrag, drag, ioAnswer ? *ioAnswer : 0, this);
  sLONG result = RaiseEvent(kFormEventBeginDrag, 0, true, true);
  if (ioAnswer) *ioAnswer = context.GetUserValue();
  return result;
}

void VFormObject::DoReceiveDrag(VScrap* drag, sLONG* ioAnswer) {
  if (IsDroppable() && fDragAccepted) {
    sLONG answer = ioAnswer ? *ioAnswer : 0;
    // A drop runs in the form's process; the toolkit call does not wait for it elsewhere.
    sLONG result = DropEvent(drag, &answer);
    fDropAnswer = answer;
    if (result == 0) ReceiveDroppedValue(drag);
    if (ioAnswer) *ioAnswer = fDropAnswer;
  }
  fDragAccepted = false;
  fDropAnswer = 0;
  if (SetDropHighlight(false)) Invalidate(false, false);
}

nexa::IDropable* VFormObject::GetDropTarget() {
  if (!fDropTarget) fDropTarget = new VFormObjectDropTarget(this);
  return fDropTarget;
}

bool VFormObject::MouseDownWithDrag(const VFormMouseEvent& event, bool dragDetected) {
  VDragDropSettings* settings = GetDragDropSettings();
  nexa::VRefPtr<nexa::VMouseEvent> release;
  if (settings && settings->draggable && event.altKey && !IsPluginArea(fRecord) &&
      (dragDetected || (event.native && DetectDrag(event.native, &release)))) {
    sLONG answer = nexa::kDragEffectMove;
    if (event.native) {
      auto drag = nexa::VRefPtr<nexa::VSystemDragAndDrop>::Adopt(new nexa::VSystemDragAndDrop(0));
      FillDragScrap(event, drag->GetScrap(), &answer);
      if (BeginDragEvent(drag->GetScrap(), &answer) == 0) {
        PutObjectDragData(drag->GetScrap(), *this);
        StopTracking();
        RunFormObjectDrag(drag.Get(), event.native, release.Get(), answer);
      }
      return true;
    }
    VScrap* scrap = new VScrap();
    FillDragScrap(event, scrap, &answer);
    if (BeginDragEvent(scrap, &answer) == 0) {
      PutObjectDragData(scrap, *this);
      StopTracking();
      nexa::VDragAndDrop::SetScrap(scrap);
    }
    scrap->Release();
    return true;
  }
  if (ActivateForClick()) MouseDown(event);
  // The release that ended the wait for a drag ends the click the object tracks.
  saisierec* controller = GetInputController();
  if (release && controller)
    if (auto* tracking = static_cast<VFormObject*>(controller->GetTrackingObject()))
      tracking->MouseUpForward(FormMouseEventOf(release.Get()));
  return true;
}
