#include "forms/input/VSaisierecContentView.h"

#include "forms/VFormContext.h"
#include "forms/VFormDurations.h"
#include "forms/input/VFormScroller.h"
#include "forms/objects/FormObjectPasses.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_CPlugin.h"
#include "forms/objects/controls/VFormObject_Plugin.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VStyledTextEditView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

VFormFrame::VFormFrame(VObjectRecord* record, const VRect& bounds) : VFrame(bounds), fRecord(record) {}
VFormFrame::~VFormFrame() = default;

VSaisierecContentView::VSaisierecContentView(saisierec* controller) : fController(controller) {}

VSaisierecContentView::~VSaisierecContentView() = default;

void VSaisierecContentView::Detach() {
  // The bars scroll the form: they go with it.
  fController = nullptr;
  fScroller = nullptr;
}

void VSaisierecContentView::LayOutForm(GReal width, GReal height) {
  VFormContext* form = fController ? fController->GetFormContext() : nullptr;
  if (!form) return;
  // Watched, the time goes to the form's next paint.
  const bool timed = VFormDurations::IsRecording();
  const VFormStopwatch watch;
  form->SetFrameSize(width, height);
  sLONG contentWidth = 0, contentHeight = 0;
  form->GetContentSize(&contentWidth, &contentHeight);
  // A bar takes room from the other direction, which may then need its own.
  const GReal thickness = VScrollBar::kThickness;
  bool vertical = contentHeight > height, horizontal = contentWidth > width;
  if (vertical && !horizontal) horizontal = contentWidth > width - thickness;
  if (horizontal && !vertical) vertical = contentHeight > height - thickness;
  if (!vertical && !horizontal) {
    fScroller = nullptr;
  } else {
    form->SetFrameSize(width - (vertical ? thickness : 0), height - (horizontal ? thickness : 0));
    if (!fScroller || fScroller->HasVerticalBar() != vertical || fScroller->HasHorizontalBar() != horizontal)
      fScroller = VRefPtr<VFormScroller>::Adopt(new VFormScroller(form, vertical, horizontal));
  }
  form->UpdateContentSize(true);
  // Where the frame grew, the form may now scroll less far.
  form->SetVerticalScroll(form->GetVerticalScroll(), false, false);
  form->SetHorizontalScroll(form->GetHorizontalScroll(), false, false);
  if (fScroller) fScroller->Relayout();
  if (timed) form->GetOrMakePaintRecord().RecordFormResize(watch.GetElapsed());
}

void VSaisierecContentView::RebuildFrames() {
  // The form's frames go; a menu bar across the top stays.
  for (sLONG i = CountChildren() - 1; i >= 0; --i)
    if (dynamic_cast<VFormFrame*>(GetChild(i))) RemoveChild(GetChild(i));
  VFormContext* form = fController ? fController->GetFormContext() : nullptr;
  if (!form) return;
  // Page 0's objects, then the current page's: the form's own order, the later ones on top.
  for (VObjectRecord* record = form->GetCurrentObjects(); record; record = form->GetNextRecord(record, false)) {
    VFormObject* object = GetRecordFormObject(record);
    if (!object || object->IsHidden()) continue;
    VRect bounds;
    object->GetWindowBounds(bounds);
    auto frame = VRefPtr<VFormFrame>::Adopt(new VFormFrame(record, bounds));
    frame->SetName(record->name);
    AddChild(frame.Get());
  }
}

bool VSaisierecContentView::FramesMatchObjects() {
  VFormContext* form = fController ? fController->GetFormContext() : nullptr;
  if (!form) return true;
  sLONG child = 0;
  const sLONG children = CountChildren();
  auto nextFrame = [&]() -> VFormFrame* {
    for (; child < children; ++child)
      if (auto* frame = dynamic_cast<VFormFrame*>(GetChild(child))) return ++child, frame;
    return nullptr;
  };
  for (VObjectRecord* record = form->GetCurrentObjects(); record; record = form->GetNextRecord(record, false)) {
    VFormObject* object = GetRecordFormObject(record);
    if (!object || object->IsHidden()) continue;
    VFormFrame* frame = nextFrame();
    if (!frame || frame->GetObjectRecord() != record) return false;
    VRect bounds;
    object->GetWindowBounds(bounds);
    if (frame->GetBounds() != bounds) return false;
  }
  return nextFrame() == nullptr;
}

void VSaisierecContentView::SyncFrames() {
  if (!FramesMatchObjects()) RebuildFrames();
}

void VSaisierecContentView::DrawInvalidRegion() {
  VFormContext* form = fController ? fController->GetFormContext() : nullptr;
  if (!form) return;
  UpdateFormObjects(*form);
  // Objects shown, hidden or moved by a method or a dialog's own code since the last rebuild.
  SyncFrames();
  VRect invalid = form->TakeInvalidRect();
  if (invalid.GetWidth() <= 0 || invalid.GetHeight() <= 0) return;
  invalid.NormalizeToInt();
  InvalidateRect(invalid);
  // The bars follow what the form shows: a scroll moves their thumbs.
  if (fScroller) {
    const VRect frame = form->GetFrameRect();
    const GReal thickness = VScrollBar::kThickness;
    if (fScroller->HasVerticalBar())
      InvalidateRect(VRect(frame.GetRight(), frame.GetY(), thickness, frame.GetHeight()));
    if (fScroller->HasHorizontalBar())
      InvalidateRect(VRect(frame.GetX(), frame.GetBottom(), frame.GetWidth(), thickness));
  }
}

bool VSaisierecContentView::DoComposition(const VString& text, sLONG caret) {
  if (!fController) return false;
  // A plug-in area with the focus shows the composition itself.
  if (auto* area = dynamic_cast<VFormObject_Plugin*>(GetRecordFormObject(fController->GetCurrentObject()))) {
    const bool shown = area->DoComposition(text, caret);
    // No event of the form's follows to draw what changed: drawn as a key's change is.
    DrawInvalidRegion();
    return shown;
  }
  if (auto* area = dynamic_cast<VFormObject_CPlugin*>(GetRecordFormObject(fController->GetCurrentObject())))
    return area->DoComposition(text, caret);
  auto* entry = dynamic_cast<VFormObject_TextEdit*>(GetRecordFormObject(fController->GetCurrentObject()));
  if (!entry || !entry->IsEditing() || !entry->GetTextView()) return false;
  const bool shown = entry->GetTextView()->DoComposition(text, caret);
  entry->MarkForRedraw(false);
  return shown;
}

void VSaisierecContentView::DoDraw(VGraphicContext* gc, const VRect& updateRect) {
  VContentView::DoDraw(gc, updateRect);
  VFormContext* form = fController ? fController->GetFormContext() : nullptr;
  if (!form || !form->IsLoaded()) return;
  fLastUpdate = updateRect;
  ++fDrawCount;
  {
    StFormPaintTimer timer(*form);
    form->Draw(gc, updateRect);
  }
  if (VFormObject* focus = GetRecordFormObject(fController->GetCurrentObject())) focus->DrawFocus(gc);
  if (fScroller) {
    fScroller->Relayout();
    fScroller->Draw(gc);
  }
}
