#include "legacy/toolbox/dragdrop/VDragDropDragger.h"

#include <cstring>

#include "legacy/toolbox/dragdrop/VDragDropProperties.h"
#include "legacy/toolbox/dragdrop/VScrap.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/views/VFrame.h"

namespace oldbox {

VDragDropDragger::VDragDropDragger(VFrame* source, const VClic& click, sLONG kinds) : VDragger(source, click), fKinds(kinds) {
  fMode = 3;
}

VDragDropDragger::VDragDropDragger(sLONG dragReference) : fDragReference(dragReference) { fMode = 3; }

VDragDropDragger* VDragDropDragger::FromHostRecord(const uBYTE* record) {
  auto read32 = [&](size_t at) {
    sLONG v;
    std::memcpy(&v, record + at, 4);
    return v;
  };
  auto read16 = [&](size_t at) {
    sWORD v;
    std::memcpy(&v, record + at, 2);
    return sLONG(v);
  };
  auto* dragger = new VDragDropDragger(read32(18));
  dragger->fKinds = read32(0);
  const sLONG top = read16(4), left = read16(6), bottom = read16(8), right = read16(10);
  dragger->fHotRect = VRect(left, top, right - left, bottom - top);
  return dragger;
}

VDragDropDragger* VDragDropDragger::FromHostBlock(const uBYTE* block) {
  sLONG reference = 0, kinds = 0;
  std::memcpy(&reference, block + 78, 4);
  std::memcpy(&kinds, block + 82, 4);
  auto* dragger = new VDragDropDragger(reference);
  dragger->fKinds = kinds;
  return dragger;
}

void VDragDropDragger::DrawFeedback(bool) {
  if (!fFeedbackShape || !fSource) return;
  VPainter* painter = fSource->GetPainter();
  if (!painter) return;
  painter->SetDrawingMode(2);
  painter->SetLineColor(10);
  painter->SetLinePattern(3);
  painter->FrameRectObject(*fFeedbackShape);
  painter->SetDrawingMode(0);
  painter->SetLinePattern(6);
  painter->SetLineWidth(1);
  fSource->ReleasePainter();
}

VDragDropDragger::~VDragDropDragger() {
  delete fSourceProperties;
  delete fScrap;
}

VDragScrap* VDragDropDragger::GetScrap() {
  if (!fScrap) fScrap = new VDragScrap(this);
  return fScrap;
}

void VDragDropDragger::SetSourceProperties(VDragDropProperties* properties) {
  if (properties == fSourceProperties) return;
  delete fSourceProperties;
  fSourceProperties = properties;
}

bool VDragDropDragger::SetSourcePropertiesFromHost(const void* block, size_t size) {
  auto* properties = new VDragDropProperties;
  if (!properties->Assign(block, size)) {
    delete properties;
    SetSourceProperties(nullptr);
    return false;
  }
  SetSourceProperties(properties);
  return true;
}

void VDragDropDragger::PointIn(VFrame* frame, sLONG screenX, sLONG screenY, sLONG& x, sLONG& y) const {
  sLONG sx = 0, sy = 0;
  frame->GetScreenPosition(sx, sy);
  x = screenX - sx;
  y = screenY - sy;
}

void VDragDropDragger::BeginDrag(DragDropInfo& info) {
  if (fDrawsFeedback) SetCursorID(601);
  FindTarget();
  if (fTarget) {
    sLONG x = 0, y = 0;
    PointIn(fTarget, fMouseX, fMouseY, x, y);
    fTarget->DragTrack(*this, x, y, 0, &info);
  }
}

void VDragDropDragger::TrackTo(VFrame* previous, VFrame* target, sLONG dx, sLONG dy, DragDropInfo& info) {
  const sLONG cx = fMouseX, cy = fMouseY, px = cx - dx, py = cy - dy;
  if (fDrawsFeedback) DrawFeedback(true);
  sLONG x = 0, y = 0;
  if (target && target == previous && fHotRect.Contains(VPoint(cx, cy))) {
    PointIn(target, cx, cy, x, y);
    target->DragTrack(*this, x, y, 2, &info);
  } else {
    if (previous) {
      PointIn(previous, px, py, x, y);
      previous->DragTrack(*this, x, y, 1, &info);
    }
    if (target) {
      PointIn(target, cx, cy, x, y);
      target->DragTrack(*this, x, y, 0, &info);
    }
  }
  if (fFeedbackShape) fFeedbackShape->SetOrigin(fFeedbackShape->GetLeft() + dx, fFeedbackShape->GetTop() + dy);
  if (fDrawsFeedback) DrawFeedback(false);
}

void VDragDropDragger::EndDrag(VFrame* target, DragDropInfo& info) {
  if (!target) return;
  sLONG x = 0, y = 0;
  PointIn(target, fMouseX, fMouseY, x, y);
  target->DragTrack(*this, x, y, 1, &info);
  target->Drop(*this, x, y, &info);
}

VFrame* VDragDropDragger::LocateTarget(void* nativeWindow, sLONG x, sLONG y) {
  return fLocator ? fLocator->FindDropTarget(*this, nativeWindow, x, y) : nullptr;
}

}  // namespace oldbox
