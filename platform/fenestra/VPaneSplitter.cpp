#include "platform/fenestra/VPaneSplitter.h"

#include <algorithm>
#include <cmath>

#include "platform/fenestra/VFrameDragger.h"
#include "platform/fenestra/VLookHandler.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

namespace {

// Moves the bar with the mouse; Escape puts it back.
class SplitDragger : public VFrameDragger {
 public:
  explicit SplitDragger(VPaneSplitter* splitter) : VFrameDragger(splitter), fSplitter(splitter) {}

 protected:
  bool DoStart(VMouseEvent*) override {
    fStart = fSplitter->GetSplitPosition();
    return true;
  }
  bool DoMove(VMouseEvent*) override {
    const VPoint& now = GetMousePoint();
    const VPoint& start = GetStartPoint();
    fSplitter->SetSplitPosition(fStart + (fSplitter->IsVertical() ? now.GetX() - start.GetX() : now.GetY() - start.GetY()));
    return true;
  }
  void DoCancel() override { fSplitter->SetSplitPosition(fStart); }

 private:
  VPaneSplitter* fSplitter;
  GReal fStart = 0;
};

}  // namespace

// The bar between the panes.
class VSplitBar : public VUserFrame {
 public:
  explicit VSplitBar(VPaneSplitter* splitter) : fSplitter(splitter) {
    SetName(VString("split bar"));
    SetCursorID(splitter->IsVertical() ? ECursor::ResizeLeftRight : ECursor::ResizeUpDown);
  }
  void DoDraw(VGraphicContext* gc, const VRect&) override {
    const VRect box(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight());
    gc->SetFillColor(VLookHandler::GetDefaultLookHandler()->GetColor(kLookFace));
    gc->FillRect(box);
    gc->SetFillColor(VLookHandler::GetDefaultLookHandler()->GetColor(kLookShadow));
    if (fSplitter->IsVertical())
      gc->FillRect(VRect(box.GetWidth() / 2 - 0.5, 0, 1, box.GetHeight()));
    else
      gc->FillRect(VRect(0, box.GetHeight() / 2 - 0.5, box.GetWidth(), 1));
  }
  bool DoMouseDown(const VPoint&, VMouseEvent* event) override {
    if (event->GetButton() != VMouseEvent::kMainButton) return false;
    const GReal before = fSplitter->GetSplitPosition();
    VRefPtr<SplitDragger> dragger = VRefPtr<SplitDragger>::Adopt(new SplitDragger(fSplitter));
    if (dragger->Run(event) && fSplitter->GetSplitPosition() != before && fSplitter->fOnMoved)
      fSplitter->fOnMoved(fSplitter->GetSplitPosition());
    return true;
  }

 private:
  VPaneSplitter* fSplitter;
};

VPaneSplitter::VPaneSplitter(const VRect& bounds, bool vertical) : VView(bounds), fVertical(vertical) {
  fPosition = ((vertical ? bounds.GetWidth() : bounds.GetHeight()) - kBarThickness) / 2;
  fBar = VRefPtr<VFrame>::Adopt(new VSplitBar(this));
  AddChild(fBar.Get());
  Layout();
}

VPaneSplitter::~VPaneSplitter() = default;

void VPaneSplitter::SetPanes(VFrame* first, VFrame* second) {
  if (fFirst) RemoveChild(fFirst.Get());
  if (fSecond) RemoveChild(fSecond.Get());
  fFirst = VRefPtr<VFrame>(first);
  fSecond = VRefPtr<VFrame>(second);
  if (fFirst) AddChild(fFirst.Get());
  if (fSecond) AddChild(fSecond.Get());
  Layout();
}

GReal VPaneSplitter::Clamp(GReal position) const {
  const GReal length = fVertical ? GetBounds().GetWidth() : GetBounds().GetHeight();
  const GReal high = length - kBarThickness - fMargin;
  // Too small for both margins: the bar halves what there is.
  if (high < fMargin) return std::max<GReal>(0, (length - kBarThickness) / 2);
  return std::clamp(position, fMargin, high);
}

void VPaneSplitter::SetSplitPosition(GReal position) {
  position = Clamp(std::round(position));
  if (position == fPosition) return;
  fPosition = position;
  Layout();
}

void VPaneSplitter::SetMinPaneMargin(GReal margin) {
  fMargin = std::max<GReal>(0, margin);
  fPosition = Clamp(fPosition);
  Layout();
}

void VPaneSplitter::DoBoundsChanged(const VRect&) {
  fPosition = Clamp(fPosition);
  Layout();
}

void VPaneSplitter::Layout() {
  const GReal w = GetBounds().GetWidth(), h = GetBounds().GetHeight();
  fPosition = Clamp(fPosition);
  const GReal p = fPosition, after = p + kBarThickness;
  if (fVertical) {
    fBar->SetBounds(VRect(p, 0, kBarThickness, h));
    if (fFirst) fFirst->SetBounds(VRect(0, 0, p, h));
    if (fSecond) fSecond->SetBounds(VRect(after, 0, std::max<GReal>(0, w - after), h));
  } else {
    fBar->SetBounds(VRect(0, p, w, kBarThickness));
    if (fFirst) fFirst->SetBounds(VRect(0, 0, w, p));
    if (fSecond) fSecond->SetBounds(VRect(0, after, w, std::max<GReal>(0, h - after)));
  }
  Invalidate();
}

}  // namespace nexa
