#include "forms/input/VFormScroller.h"

#include <algorithm>

#include "forms/VFormContext.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {
constexpr sLONG kLineStep = 10;
}

VFormScroller::VFormScroller(VFormContext* context, bool vertical, bool horizontal) : fContext(context) {
  if (vertical) {
    fVertical = new VScrollBar(BarRect(true), true);
    fVertical->SetAction([this](sLONG value) {
      if (!fUpdating) fContext->SetVerticalScroll(value, false, false);
    });
  }
  if (horizontal) {
    fHorizontal = new VScrollBar(BarRect(false), false);
    fHorizontal->SetAction([this](sLONG value) {
      if (!fUpdating) fContext->SetHorizontalScroll(value, false, false);
    });
  }
  Relayout();
}

VFormScroller::~VFormScroller() {
  if (fVertical) fVertical->Release();
  if (fHorizontal) fHorizontal->Release();
}

VRect VFormScroller::BarRect(bool vertical) const {
  const VRect frame = fContext->GetFrameRect();
  return vertical ? VRect(frame.GetRight(), frame.GetY(), VScrollBar::kThickness, frame.GetHeight())
                  : VRect(frame.GetX(), frame.GetBottom(), frame.GetWidth(), VScrollBar::kThickness);
}

void VFormScroller::Relayout() {
  if (fVertical) fVertical->SetBounds(BarRect(true));
  if (fHorizontal) fHorizontal->SetBounds(BarRect(false));
  UpdateBars();
}

void VFormScroller::UpdateBars() {
  fContext->UpdateContentSize(false);
  const VRect frame = fContext->GetFrameRect();
  fUpdating = true;
  if (fVertical) {
    fVertical->SetRange(fContext->GetMaxVerticalScroll(), sLONG(frame.GetHeight()));
    fVertical->SetValue(fContext->GetVerticalScroll());
  }
  if (fHorizontal) {
    fHorizontal->SetRange(fContext->GetMaxHorizontalScroll(), sLONG(frame.GetWidth()));
    fHorizontal->SetValue(fContext->GetHorizontalScroll());
  }
  fUpdating = false;
}

VScrollBar* VFormScroller::BarAt(const VPoint& point) const {
  if (fVertical && fVertical->GetBounds().HitTest(point)) return fVertical;
  if (fHorizontal && fHorizontal->GetBounds().HitTest(point)) return fHorizontal;
  return nullptr;
}

bool VFormScroller::HitTest(const VPoint& point, sLONG* outWhich) const {
  VScrollBar* bar = BarAt(point);
  if (outWhich) *outWhich = bar == fVertical ? 1 : 0;
  return bar != nullptr;
}

bool VFormScroller::ScrollVerticallyBy(sLONG delta) {
  if (!fVertical) return false;
  UpdateBars();
  fVertical->SetValue(std::clamp<sLONG>(fVertical->GetValue() + delta, 0, fVertical->GetMax()));
  return true;
}

bool VFormScroller::ScrollHorizontallyBy(sLONG delta) {
  if (!fHorizontal) return false;
  UpdateBars();
  fHorizontal->SetValue(std::clamp<sLONG>(fHorizontal->GetValue() + delta, 0, fHorizontal->GetMax()));
  return true;
}

bool VFormScroller::HandleKey(sLONG keyCode) {
  const sLONG page = sLONG(fContext->GetFrameRect().GetHeight());
  switch (keyCode) {
    case kKeyPageUp: ScrollVerticallyBy(-page); break;
    case kKeyPageDown: ScrollVerticallyBy(page); break;
    case kKeyHome: ScrollVerticallyBy(-fContext->GetVerticalScroll()); break;
    case kKeyEnd: ScrollVerticallyBy(fContext->GetMaxVerticalScroll()); break;
    case kKeyLeft: ScrollHorizontallyBy(-kLineStep); break;
    case kKeyUp: ScrollVerticallyBy(-kLineStep); break;
    case kKeyRight: ScrollHorizontallyBy(kLineStep); break;
    case kKeyDown: ScrollVerticallyBy(kLineStep); break;
    default: break;
  }
  return false;
}

void VFormScroller::HandleWheel(double deltaX, double deltaY) {
  if (deltaX != 0) ScrollHorizontallyBy(sLONG(deltaX * kLineStep));
  if (deltaY != 0) ScrollVerticallyBy(sLONG(deltaY * kLineStep));
}

void VFormScroller::Draw(VGraphicContext* gc) {
  if (!gc) return;
  UpdateBars();
  for (VScrollBar* bar : {fHorizontal, fVertical}) {
    if (!bar) continue;
    const VRect place = bar->GetBounds();
    gc->SaveContext();
    VAffineTransform move;
    move.Translate(place.GetX(), place.GetY());
    gc->ConcatTransform(move);
    bar->DoDraw(gc, VRect(0, 0, place.GetWidth(), place.GetHeight()));
    gc->RestoreContext();
  }
}

bool VFormScroller::MouseDown(const VPoint& point) {
  UpdateBars();
  fHeld = BarAt(point);
  if (!fHeld) return false;
  const VRect place = fHeld->GetBounds();
  fHeld->DoMouseDown(VPoint(point.GetX() - place.GetX(), point.GetY() - place.GetY()), nullptr);
  return true;
}

bool VFormScroller::MouseMoved(const VPoint& point) {
  if (!fHeld) return false;
  const VRect place = fHeld->GetBounds();
  fHeld->DoMouseMoved(VPoint(point.GetX() - place.GetX(), point.GetY() - place.GetY()), nullptr);
  return true;
}

bool VFormScroller::MouseUp(const VPoint& point) {
  if (!fHeld) return false;
  const VRect place = fHeld->GetBounds();
  fHeld->DoMouseUp(VPoint(point.GetX() - place.GetX(), point.GetY() - place.GetY()), nullptr);
  fHeld = nullptr;
  return true;
}
