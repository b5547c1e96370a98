#include "legacy/toolbox/views/VFrame.h"

namespace oldbox {

VFrame::VFrame(VView* parent, sLONG x, sLONG y, sLONG width, sLONG height)
    : fParent(parent), fX(x), fY(y), fWidth(width), fHeight(height) {
  UpdateGlobalPosition(false);
}

void VFrame::SetPosition(sLONG x, sLONG y, bool) {
  fX = x;
  fY = y;
  UpdateGlobalPosition(false);
}

void VFrame::SetSize(sLONG width, sLONG height, bool) {
  fWidth = width;
  fHeight = height;
}

void VFrame::UpdateGlobalPosition(bool) {
  sLONG px = 0, py = 0;
  if (fParent) {
    fParent->GetWindowPosition(px, py);
    sLONG sx = 0, sy = 0;
    fParent->GetScrollPosition(sx, sy);
    px -= sx;
    py -= sy;
  }
  fWindowX = sLONG(int64_t(px) + fX);
  fWindowY = sLONG(int64_t(py) + fY);
}

}  // namespace oldbox
