#include "forms/input/VFormObject_Subform_page.h"

#include "forms/FormEvents.h"
#include "forms/input/VFormScroller.h"
#include "forms/VFormContext.h"
#include "forms/objects/FormObjectPasses.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

VFormObject_Subform_page::VFormObject_Subform_page(VFormContext* context, VObjectRecord* record, sLONG page,
                                                   VDataSource* source)
    : VFormObject_Subform(context, record, page, source) {}

VFormObject_Subform_page::~VFormObject_Subform_page() { DestroySubformContext(); }

void VFormObject_Subform_page::DestroySubformContext() {
  if (!fPageContext) return;
  if (saisierec* controller = GetInputController()) {
    // Nothing of the gone form (nor of the forms inside it) may stay the focus, the object under
    // the mouse or the one following it.
    controller->ForgetObjectsOf(fPageContext.get());
    controller->RemoveTimerContext(fPageContext.get());
  }
  if (fScroller) fScroller->Release();
  fScroller = nullptr;
  fPageContext->SetClosing(true);
  fPageContext.reset();
}

void VFormObject_Subform_page::LoadPageObjects(bool load, bool onePageOnly) {
  if (!fPageContext) return;
  for (VObjectRecord* r = fPageContext->GetCurrentObjects(); r; r = fPageContext->GetNextRecord(r, false)) {
    VFormObject* object = GetRecordFormObject(r);
    if (!object || (onePageOnly && object->GetPage() == 0)) continue;
    if (load && !object->IsLoaded())
      object->Load(object->GetPage());
    else if (!load && object->IsLoaded())
      object->Unload(0);
  }
}

void VFormObject_Subform_page::Attach(sLONG) {
  VSubformRecord* record = GetSubformRecord();
  saisierec* controller = GetInputController();
  // A table's list has no room for forms in its rows; a subtable gives no page.
  if (fPageContext || !record || !controller || record->tableReference > 0 || IsInDetailArea(false)) return;
  sLONG error = 0;
  VFormInfo* info = FindSubformForm(-record->tableReference, record->detailFormName, &error);
  if (!info) return;
  VFormContext* parent = GetFormContext();
  fPageContext = std::make_unique<VFormContext>(parent->GetDatabase(), parent->GetLanguageContext(), info->GetTable(), 0);
  fPageContext->SetContainerContext(parent);
  fPageContext->SetContainerObject(this);
  fPageContext->SetInputController(controller);
  const bool loaded = fPageContext->LoadForm(info, nullptr, true, true, false);
  info->Release();
  if (!loaded) {
    fPageContext.reset();
    return;
  }
  PlaceSubformContext();
  fPageContext->UpdateContentSize(true);
  if (GetVScrollBarWidth() || GetHScrollBarHeight())
    fScroller = new VFormScroller(fPageContext.get(), GetVScrollBarWidth() != 0, GetHScrollBarHeight() != 0);
  PrepareFormObjects(*fPageContext);
  if (IsHidden()) LoadPageObjects(false, false);
  FinishSubformAttach();
}

void VFormObject_Subform_page::Detach(sLONG) {
  if (!fPageContext) return;
  saisierec* controller = GetInputController();
  if (controller) ++controller->deliveryDepth;
  fPageContext->BroadcastEvent(kFormEventUnload);
  if (controller) --controller->deliveryDepth;
  LeaveSubformFocus();
  LoadPageObjects(false, false);
}

void VFormObject_Subform_page::HiddenChanged(bool hidden, bool) {
  if (!fPageContext) return;
  if (hidden) LeaveSubformFocus();
  LoadPageObjects(!hidden, false);
}

bool VFormObject_Subform_page::GoToPage(sLONG page) {
  VFormRecord* definition = fPageContext ? fPageContext->GetFormDefinition() : nullptr;
  if (!definition || page < 1 || page > definition->GetLastPageIndex()) return false;
  if (page == fPageContext->GetCurrentPage()) return true;
  const bool shown = !IsHidden();
  if (shown) {
    LeaveSubformFocus();
    LoadPageObjects(false, true);
  }
  fPageContext->SetPage(page);
  fPageContext->SetHorizontalScroll(0, true, false);
  fPageContext->SetVerticalScroll(0, true, false);
  if (shown) {
    fPageContext->UpdateContentSize(true);
    LoadPageObjects(true, true);
  }
  saisierec* controller = GetInputController();
  if (controller) ++controller->deliveryDepth;
  SetPendingContainerEvent(0);
  sLONG delivered = 0;
  const sWORD status = fPageContext->GetFormMethod() &&
                               IsFormEventEnabled(definition, kFormEventPageChange, &delivered)
                           ? fPageContext->CallFormMethod(delivered)
                           : 0;
  if (status == 0 && IsEventEnabled(kFormEventPageChange, &delivered)) CallObjectMethod(delivered, nullptr);
  if (controller) --controller->deliveryDepth;
  Invalidate(true, false);
  return true;
}

sLONG VFormObject_Subform_page::GotFocus(sLONG cause) {
  // The subform's form hears the focus come to its container as its own activation (11).
  if (fPageContext && IsFormEventEnabled(fPageContext->GetFormDefinition(), kFormEventActivate, nullptr))
    fPageContext->CallFormMethod(kFormEventActivate);
  sLONG answer = VFormObject_Subform::GotFocus(cause);
  // Tabbing in: the subform's first object that takes the focus gets it.
  saisierec* controller = GetInputController();
  if (cause == 2 && fPageContext && controller) {
    for (VObjectRecord* r = fPageContext->GetCurrentObjects(); r; r = fPageContext->GetNextRecord(r, false))
      if (VFormObject* object = GetRecordFormObject(r); object && object->CanTakeFocusAt(2, -1)) {
        controller->SetFocusTo(r, 2);
        break;
      }
  }
  return answer;
}

void VFormObject_Subform_page::Draw(VGraphicContext* gc, sLONG mode) {
  if (!gc) return;
  if (fPageContext) {
    PlaceSubformContext();
    VRect bounds;
    GetWindowBounds(bounds);
    gc->SaveClip();
    gc->ClipRect(bounds);
    fPageContext->DrawBackground(gc, bounds);
    fPageContext->DrawObjects(gc, bounds, mode, nullptr, 0, false);
    gc->RestoreClip();
    if (fScroller) {
      fScroller->Relayout();
      fScroller->Draw(gc);
    }
  }
  DrawSubformFrame(gc);
}

void VFormObject_Subform_page::MouseDown(const VFormMouseEvent& event) {
  if (!fPageContext) return;
  PlaceSubformContext();
  // A press on a scroll bar stays the bar's until the release; the focus does not move.
  if (fScroller) {
    fScroller->Relayout();
    if (fScroller->MouseDown(VPoint(event.where.h, event.where.v))) {
      if (saisierec* controller = GetInputController(); !controller || !controller->SetTrackingObject(this))
        fScroller->MouseUp(VPoint(event.where.h, event.where.v));
      Invalidate(true, false);
      return;
    }
  }
  // The topmost object of the subform under the click takes it, as on a form of its own.
  VFormObject* target = nullptr;
  for (VObjectRecord* r = fPageContext->GetCurrentObjects(); r; r = fPageContext->GetNextRecord(r, false)) {
    VFormObject* object = GetRecordFormObject(r);
    if (object && !object->IsHidden() && object->IsActiveKind() && object->HitTest(event.where, -1)) target = object;
  }
  if (target) target->MouseDownWithDrag(event, false);
}

void VFormObject_Subform_page::MouseUp(const VFormMouseEvent& event) {
  if (fScroller && fScroller->MouseUp(VPoint(event.where.h, event.where.v))) Invalidate(true, false);
  StopTracking();
}

void VFormObject_Subform_page::TrackMouse(const VFormPoint& point) {
  if (fScroller && fScroller->MouseMoved(VPoint(point.h, point.v))) Invalidate(true, false);
}

bool VFormObject_Subform_page::KeyDown(const VFormKeyEvent& event) {
  if (!fScroller) return false;
  fScroller->HandleKey(event.keyCode);
  Invalidate(true, false);
  return false;
}

bool VFormObject_Subform_page::HitTest(const VFormPoint& point, sLONG mode) const {
  fPressOnBar = fScroller && fScroller->HitTest(VPoint(point.h, point.v));
  return fPressOnBar || VFormObject_Subform::HitTest(point, mode);
}

bool VFormObject_Subform_page::CanTakeFocus(sLONG cause) const {
  if (cause == 1) {
    if (fPressOnBar) return false;
    // A click while the focus is inside goes on to the subform's objects as it is.
    saisierec* controller = GetInputController();
    VFormObject* current = controller ? GetRecordFormObject(controller->GetCurrentObject()) : nullptr;
    for (VFormContext* c = current ? current->GetFormContext() : nullptr; c; c = c->GetContainerContext())
      if (c == fPageContext.get()) return false;
  }
  return VFormObject_Subform::CanTakeFocus(cause);
}

bool VFormObject_Subform_page::LostFocus(bool raiseEvent) {
  const bool answer = VFormObject_Subform::LostFocus(raiseEvent);
  // ... and its going as its deactivation (12).
  if (fPageContext && IsFormEventEnabled(fPageContext->GetFormDefinition(), kFormEventDeactivate, nullptr))
    fPageContext->CallFormMethod(kFormEventDeactivate);
  return answer;
}

bool VFormObject_Subform_page::MouseWheel(const VFormWheelEvent& event) {
  if (!fPageContext) return false;
  for (VObjectRecord* r = fPageContext->GetCurrentObjects(); r; r = fPageContext->GetNextRecord(r, false))
    if (VFormObject* object = GetRecordFormObject(r);
        object && !object->IsHidden() && object->HitTest(event.where, -1) && object->MouseWheel(event))
      return true;
  // A form larger than the subform's place scrolls in it.
  if (fScroller) {
    const sLONG v = fPageContext->GetVerticalScroll(), h = fPageContext->GetHorizontalScroll();
    fScroller->HandleWheel(event.deltaX, event.deltaY);
    const bool moved = v != fPageContext->GetVerticalScroll() || h != fPageContext->GetHorizontalScroll();
    if (moved) Invalidate(true, false);
    return moved;
  }
  fPageContext->UpdateContentSize(false);
  const sLONG before = fPageContext->GetVerticalScroll();
  fPageContext->SetVerticalScroll(before + sLONG(event.deltaY * 10), true, false);
  if (fPageContext->GetVerticalScroll() == before) return false;
  Invalidate(true, false);
  return true;
}
