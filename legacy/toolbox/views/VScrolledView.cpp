#include "legacy/toolbox/views/VScrolledView.h"

#include <algorithm>

#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VKeySwitch.h"
#include "legacy/toolbox/views/VRedrawNowParam.h"
#include "legacy/toolbox/views/VViewScroller.h"
#include "platform/vuzorere/Windows.h"

namespace oldbox {

VScrolledView::VScrolledView(VView* parent) : VView(parent) {}

VScrolledView::VScrolledView(VView* parent, sLONG x, sLONG y, sLONG width, sLONG height)
    : VView(parent, x, y, width, height) {}

VFrame* VScrolledView::Clone(VView* parent, VPainter* measuring) {
  auto* view = new VScrolledView(parent);
  view->CopyFrom(parent, this, measuring);
  return view;
}

void VScrolledView::CopyFrom(VView* parent, VFrame* source, VPainter* measuring) {
  VView::CopyFrom(parent, source, measuring);
  if (auto* other = dynamic_cast<VScrolledView*>(source)) {
    fWidthFollowsFrame = other->fWidthFollowsFrame, fHeightFollowsFrame = other->fHeightFollowsFrame;
    fOriginX = other->fOriginX, fOriginY = other->fOriginY;
    fMinimumOriginX = other->fMinimumOriginX, fMinimumOriginY = other->fMinimumOriginY;
    fContentWidth = other->fContentWidth, fContentHeight = other->fContentHeight;
  }
}

void VScrolledView::LayoutParent(sLONG data) {
  if (auto* scroller = dynamic_cast<VViewScroller*>(fParent)) scroller->Layout(data);
}

void VScrolledView::SetSize(sLONG width, sLONG height, sLONG mode) {
  VView::SetSize(width, height, mode);
  SetContentSize(fWidthFollowsFrame ? -1 : fContentWidth, fHeightFollowsFrame ? -1 : fContentHeight, true, 0);
}

void VScrolledView::Invalidate(sLONG mode) {
  if (mode == 3) InvalidateLater(this);
  else VFrame::InvalidateRect(0, 0, fWidth, fHeight, mode);
}

void VScrolledView::InvalidateRect(sLONG x, sLONG y, sLONG width, sLONG height, sLONG mode) {
  if (mode == 0 || !fParent) return;
  sLONG left = fWindowX + x - fOriginX, top = fWindowY + y - fOriginY;
  sLONG right = left + width, bottom = top + height;
  const sLONG vr = fWindowX + fWidth, vb = fWindowY + fHeight;
  if (left >= vr || right <= fWindowX || top >= vb || bottom <= fWindowY) return;
  left = std::max(left, fWindowX), top = std::max(top, fWindowY);
  right = std::min(right, vr), bottom = std::min(bottom, vb);
  void* native = GetNativeWindow();
  if (!native) return;
  const VRect rect(left, top, right - left, bottom - top);
  if (mode == 3) {
    fParent->InvalidateLaterRect(rect);
    return;
  }
  if (mode == 2) {
    VRegion visible;
    GetVisibleRegion(visible);
    visible.Intersect(rect);
    if (visible.IsEmpty()) return;
    VPainter* painter = VFrame::GetPainter();
    if (!painter) {
      // A window shown by the window server's window draws what is invalid at once instead.
      SetNativeAreaValid(native, &rect, false);
      vuzorere::UpdateNativeWindow(static_cast<vuzorere::NativeWindow*>(native));
      return;
    } else {
      auto* scroller = dynamic_cast<VViewScroller*>(fParent);
      const bool defer = !scroller || scroller->GetDeferDrawing();
      if (!defer) {
        painter->SaveClip(false);
        painter->SetClipRegionDevice(visible, false);
        painter->BeginOffscreen(this);
        Update(*painter);
        painter->EndOffscreen(false);
        painter->RestoreClip();
        ReleasePainter();
      } else {
        ReleasePainter();
        VRedrawNowParam param(1);
        param.SetRect(&rect);
        Notify(this, kMsgRedrawNow, &param);
      }
    }
  }
  SetNativeAreaValid(native, &rect, mode == 2);
}

void VScrolledView::MouseOver(VClic& click, bool entered) {
  click.Offset(fOriginX, fOriginY);
  VView::MouseOver(click, entered);
}

VFrame* VScrolledView::FindFrameAt(sLONG x, sLONG y) { return VView::FindFrameAt(x + fOriginX, y + fOriginY); }

VFrame* VScrolledView::FindDropTarget(VDragger& dragger, sLONG x, sLONG y) {
  return VView::FindDropTarget(dragger, x + fOriginX, y + fOriginY);
}

VFrame* VScrolledView::FindClickTarget(sLONG x, sLONG y, bool) {
  // Inside a scrolled view frames that take no clicks are found too.
  return VView::FindClickTarget(x + fOriginX, y + fOriginY, false);
}

void VScrolledView::Update(VPainter& painter) {
  if (!IsVisible() || !painter.IsFrameRectVisible(this, nullptr)) return;
  const sWORD look = fLookKind == -2 ? painter.GetLook() : fLookKind;
  painter.SaveClip(false);
  painter.SetClipToFrame(this, nullptr, true);
  painter.PushOrigin(-fOriginX, -fOriginY);
  painter.SetLook(look);
  Draw(painter);
  UpdateChildren(painter, look);
  painter.PopOrigin();
  painter.RestoreClip();
}

bool VScrolledView::DispatchClick(VClic& click) {
  click.Offset(fOriginX, fOriginY);
  return VView::DispatchClick(click);
}

void VScrolledView::DispatchWheel(VClic& click) {
  click.Offset(fOriginX, fOriginY);
  VView::DispatchWheel(click);
}

void VScrolledView::DispatchStillDown(VClic& click) {
  click.Offset(fOriginX, fOriginY);
  MouseStillDown(click);
}

VPainter* VScrolledView::GetPainter() {
  VPainter* painter = VFrame::GetPainter();
  if (painter) painter->PushOrigin(-fOriginX, -fOriginY);
  return painter;
}

void VScrolledView::ScrollContents(sLONG dx, sLONG dy, VRegion& uncovered) {
  VView::ScrollContents(dx, dy, uncovered);
  if (!uncovered.IsEmpty()) uncovered.SetOrigin(uncovered.GetLeft() + fOriginX, uncovered.GetTop() + fOriginY);
}

void VScrolledView::GetMousePosition(sLONG& x, sLONG& y) const {
  VView::GetMousePosition(x, y);
  x += fOriginX;
  y += fOriginY;
}

bool VScrolledView::HandleScrollKey(VKeySwitch& key) {
  if (!fParent) return false;
  sLONG message = kMsgScrollVertically, d = 0;
  switch (key.GetKeyCode()) {
    case kKeyHome: d = -fContentHeight; break;
    case kKeyEnd: d = fContentHeight; break;
    case kKeyPageUp: d = -GetVerticalPageStep(true); break;
    case kKeyPageDown: d = GetVerticalPageStep(false); break;
    case kKeyLeft: message = kMsgScrollHorizontally, d = -GetHorizontalLineStep(true); break;
    case kKeyRight: message = kMsgScrollHorizontally, d = GetHorizontalLineStep(false); break;
    case kKeyUp: d = -GetVerticalLineStep(true); break;
    case kKeyDown: d = GetVerticalLineStep(false); break;
    default: return false;
  }
  Notify(this, message, MessageData(d));
  return true;
}

void VScrolledView::ScrollTo(sLONG x, sLONG y, bool notify, sLONG data) {
  x = std::min(std::max(x, fMinimumOriginX), std::max(fContentWidth, fMinimumOriginX));
  y = std::min(std::max(y, fMinimumOriginY), std::max(fContentHeight, fMinimumOriginY));
  if (x == fOriginX && y == fOriginY) return;
  fOriginX = x;
  fOriginY = y;
  if (fParent) {
    UpdateGlobalPosition(fParent->IsScrolled());
    if (notify) LayoutParent(data);
  }
  OriginChanged();
}

void VScrolledView::SetWidthFollowsFrame(bool flag, sLONG data) {
  if (flag == fWidthFollowsFrame) return;
  fWidthFollowsFrame = flag;
  LayoutParent(data);
}

void VScrolledView::SetHeightFollowsFrame(bool flag, sLONG data) {
  if (flag == fHeightFollowsFrame) return;
  fHeightFollowsFrame = flag;
  LayoutParent(data);
}

void VScrolledView::SetContentHeight(sLONG height, bool notify, sLONG data) {
  if (height == fContentHeight) return;
  SetContentSize(fWidthFollowsFrame ? -1 : fContentWidth, height, notify, data);
}

void VScrolledView::SetContentWidth(sLONG width, bool notify, sLONG data) {
  if (width == fContentWidth) return;
  SetContentSize(width, fHeightFollowsFrame ? -1 : fContentHeight, notify, data);
}

void VScrolledView::SetContentSize(sLONG width, sLONG height, bool notify, sLONG data) {
  if (width == fContentWidth && height == fContentHeight) return;
  if (notify) {
    fHeightFollowsFrame = height == -1;
    fWidthFollowsFrame = width == -1;
  }
  if (fHeightFollowsFrame) height = fHeight;
  if (fWidthFollowsFrame) width = fWidth;
  // -1 on an axis that does not follow the frame keeps that axis as it is: it never becomes a
  // content size of its own.
  if (width == -1) width = fContentWidth;
  if (height == -1) height = fContentHeight;
  if (width == fContentWidth && height == fContentHeight) return;
  fContentWidth = width;
  fContentHeight = height;
  if (fParent && notify) Notify(this, kMsgContentSizeChanged, MessageData(data));
}

void VScrolledView::ScrollContentsBy(VPainter&, sLONG dx, sLONG dy) {
  if (dx == 0 && dy == 0) return;
  OffsetOriginBy(dx, dy);
}

void VScrolledView::OffsetOriginBy(sLONG dx, sLONG dy) {
  fOriginX = std::max(fOriginX + dx, fMinimumOriginX);
  fOriginY = std::max(fOriginY + dy, fMinimumOriginY);
  if (fParent) UpdateGlobalPosition(fParent->IsScrolled());
  OriginChanged();
}

void VScrolledView::OffsetOrigin(sLONG dx, sLONG dy) {
  fOriginX = std::max(fOriginX + dx, fMinimumOriginX);
  fOriginY = std::max(fOriginY + dy, fMinimumOriginY);
  OriginChanged();
}

void VScrolledView::SetMinimumOriginX(sLONG x) {
  fMinimumOriginX = x;
  ScrollToX(fOriginX, false, 1);
}

void VScrolledView::SetMinimumOriginY(sLONG y) {
  fMinimumOriginY = y;
  ScrollToY(fOriginY, false, 1);
}

void VScrolledView::GetHorizontalScrollInfo(sLONG& position, sLONG& maximum, sLONG& page) {
  position = fOriginX;
  if (fWidthFollowsFrame) {
    SetContentWidth(fWidth, false, 1);
    position = 0;
  }
  if (position + fWidth > fContentWidth) position = fContentWidth - fWidth;
  if (position < 0) position = 0;
  ScrollToX(position, false, 1);
  maximum = std::max(fContentWidth - fWidth, 0);
  page = fWidth;
}

void VScrolledView::GetVerticalScrollInfo(sLONG& position, sLONG& maximum, sLONG& page) {
  position = fOriginY;
  if (fHeightFollowsFrame) {
    SetContentHeight(fHeight, false, 1);
    position = 0;
  }
  if (position + fHeight > fContentHeight) position = fContentHeight - fHeight;
  if (position < 0) position = 0;
  ScrollToY(position, false, 1);
  maximum = std::max(fContentHeight - fHeight, 0);
  page = fHeight;
}

sLONG VScrolledView::Constrain(sLONG d, sLONG origin, sLONG size, sLONG content, sLONG minimum, bool vertical) {
  if (d == 0) return 0;
  if (origin + size > content) {
    if (d >= 0) d = 0;
    else if (origin + d < minimum) d = minimum - origin;
  } else if (origin + size + d > content) {
    d = content - origin - size;
  } else if (origin + d < minimum) {
    d = minimum - origin;
  }
  d = vertical ? AdjustVerticalDelta(d) : AdjustHorizontalDelta(d);
  const sLONG maximum = content - size;
  if (d < 0 && origin <= 0) d = 0;
  if (d > 0 && origin >= maximum) d = 0;
  if (d != 0) {
    const sLONG target = std::min(std::max(origin + d, 0), std::max(maximum, 0));
    d = target - origin;
  }
  return d;
}

sLONG VScrolledView::ConstrainHorizontalDelta(sLONG dx) {
  return Constrain(dx, fOriginX, fWidth, fContentWidth, fMinimumOriginX, false);
}

sLONG VScrolledView::ConstrainVerticalDelta(sLONG dy) {
  return Constrain(dy, fOriginY, fHeight, fContentHeight, fMinimumOriginY, true);
}

}  // namespace oldbox
