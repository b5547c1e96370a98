#include "legacy/toolbox/docking/VToolbarDragger.h"

#include "legacy/toolbox/docking/VDockView.h"
#include "legacy/toolbox/docking/VToolBar.h"
#include "legacy/toolbox/dragdrop/VCursor.h"
#include "legacy/toolbox/graphics/VPainter.h"

namespace oldbox {

namespace {

void ShowCursor(sLONG number) {
  if (VCursor* cursor = VCursor::GetProcessCursor()) cursor->Set(number, false);
}

}  // namespace

VToolbarDragger::VToolbarDragger(VDockView* dock, const VClic& click, VToolBar* bar)
    : VDragger(dock, click), fDock(dock), fBar(bar),
      fOutline(bar->GetX() - 2, bar->GetY() - 2, bar->GetWidth(), bar->GetHeight()) {
  SetMode(2);
}

VToolbarDragger::~VToolbarDragger() = default;

void VToolbarDragger::SetOutlines(const VRect& floating, const VRect& horizontal, const VRect& vertical) {
  fFloatingOutline = floating;
  fHorizontalOutline = horizontal;
  fVerticalOutline = vertical;
}

void VToolbarDragger::BeginDrag(DragDropInfo&) { ShowCursor(9001); }

void VToolbarDragger::EndDrag(VFrame*, DragDropInfo&) { ShowCursor(0); }

void VToolbarDragger::TrackTo(VFrame*, VFrame* target, sLONG dx, sLONG dy, DragDropInfo&) {
  DrawFeedback(true);
  sLONG x = 0, y = 0;
  GetTargetPoint(x, y);
  VFrame* frame = target;
  while (frame && frame != fDock) {
    x += frame->GetX();
    y += frame->GetY();
    frame = frame->GetParent();
  }
  uBYTE zone = 0;
  if (target && frame == fDock) {
    SetTarget(fDock, x, y);
    if (fCurrentZone && fZones[fCurrentZone - 1].Contains(VPoint(x, y))) {
      zone = fCurrentZone;
    } else {
      for (size_t i = 0; i < fZones.size() && !zone; ++i)
        if (fZones[i].Contains(VPoint(x, y))) zone = uBYTE(i + 1);
    }
  } else {
    SetTarget(nullptr, -1, -1);
  }
  fOutline.SetOrigin(fOutline.GetLeft() + dx, fOutline.GetTop() + dy);
  if (zone != fCurrentZone) {
    fCurrentZone = zone;
    const VRect* shape = &fFloatingOutline;
    if (zone) {
      const VRect& z = fZones[zone - 1];
      shape = z.GetWidth() > z.GetHeight() ? &fHorizontalOutline : &fVerticalOutline;
    }
    fOutline.SetSize(shape->GetWidth(), shape->GetHeight());
  }
  DrawFeedback(false);
}

// The outline is drawn inverted, so drawing it twice at one place erases it.
void VToolbarDragger::DrawFeedback(bool) {
  fLastPenWidth = fCurrentZone ? 1.0 : 4.0;
  VPainter* painter = fDock->GetPainter();
  if (!painter) return;
  painter->SetDrawingMode(2);
  painter->SetLinePattern(10);
  painter->SetLineWidth(fLastPenWidth);
  painter->FrameRect(fOutline.GetLeft(), fOutline.GetTop(), fOutline.GetWidth(), fOutline.GetHeight());
  painter->SetDrawingMode(0);
  fDock->ReleasePainter();
}

void VToolbarDragger::Run(uBYTE startSide) {
  fCurrentZone = startSide <= fZones.size() ? startSide : 0;
  TrackMouse(false);
}

uBYTE VToolbarDragger::GetResult(sLONG& x, sLONG& y) const {
  // The outline started two pixels up and left of the bar.
  x = fOutline.GetLeft() + 2;
  y = fOutline.GetTop() + 2;
  if (fCurrentZone == 0) {
    sLONG sx = 0, sy = 0;
    fDock->GetScreenPosition(sx, sy);
    x += sx;
    y += sy;
  }
  return fCurrentZone;
}

}  // namespace oldbox
