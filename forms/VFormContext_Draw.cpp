// Drawing a form and scrolling it inside its frame.
#include <algorithm>
#include <cmath>

#include "forms/VFormContext.h"
#include "forms/records/VFormRecords.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VRect;

namespace {

VFormContext::ObjectDrawer gDrawer = nullptr;
VFormContext::ObjectsMovedHook gMovedHook = nullptr;
VFormContext::UpdateNowHook gUpdateNowHook = nullptr;

// The margin kept around an object scrolled into view, when it is smaller than the frame.
constexpr sLONG kShowMargin = 10;

}  // namespace

void VFormContext::SetObjectDrawer(ObjectDrawer drawer) { gDrawer = drawer; }
void VFormContext::SetObjectsMovedHook(ObjectsMovedHook hook) { gMovedHook = hook; }
void VFormContext::SetUpdateNowHook(UpdateNowHook hook) { gUpdateNowHook = hook; }

void VFormContext::UpdateNow() {
  if (gUpdateNowHook) gUpdateNowHook(*this);
}

void VFormContext::Draw(nexa::VGraphicContext* gc, const VRect& area) {
  if (!gc || area.IsEmpty()) return;
  gc->SaveClip();
  gc->ClipRect(area);
  DrawBackground(gc, area);
  VRect inFrame = area;
  if (inFrame.Intersect(GetFrameRect())) DrawObjects(gc, inFrame, 1, nullptr, 0, inFrame != area);
  gc->RestoreClip();
}

void VFormContext::DrawBackground(nexa::VGraphicContext* gc, const VRect& rect) const {
  if (!gc || (rect.GetWidth() == 0 && rect.GetHeight() == 0)) return;
  // Whole pixels, so that no seam of the old picture stays at a fractional edge.
  const VRect whole = VRect::FromEdges(std::floor(rect.GetLeft()), std::floor(rect.GetTop()),
                                       std::ceil(rect.GetRight()), std::ceil(rect.GetBottom()));
  gc->SaveContext();
  gc->SetFillColor(nexa::VColor(255, 255, 255));
  gc->FillRect(whole);
  gc->RestoreContext();
}

void VFormContext::DrawObjects(nexa::VGraphicContext* gc, const VRect& area, sLONG drawFlag, RecordFilter filter,
                               sLONG filterData, bool clip) {
  if (!gc || area.IsEmpty() || !gDrawer) return;
  if (clip) {
    gc->SaveClip();
    gc->ClipRect(area);
  }
  for (VObjectRecord* record = GetCurrentObjects(); record; record = record->next) {
    if (filter && !filter(*this, *record, filterData)) continue;
    VRect bounds;
    ConvertRect(bounds, record->bounds);
    // Lines have no width or no height: they still meet the area they cross.
    bounds.Inset(-1, -1);
    if (bounds.Overlaps(area)) gDrawer(*record, gc, drawFlag);
  }
  if (clip) gc->RestoreClip();
}

// --- the frame and the content ------------------------------------------------------------------

void VFormContext::SetFrameSize(GReal width, GReal height) {
  fFrameWidth = width;
  fFrameHeight = height;
  // A larger frame can leave the positions past their new limits.
  SetHorizontalScroll(fHorizontalScroll, true, false);
  SetVerticalScroll(fVerticalScroll, true, false);
}

VRect VFormContext::GetFrameRect() const {
  const GReal width = fFrameWidth >= 0 ? fFrameWidth : GReal(fWidth);
  const GReal height = fFrameHeight >= 0 ? fFrameHeight : GReal(fHeight);
  return VRect(fOriginX, fOriginY, std::max<GReal>(0, width), std::max<GReal>(0, height));
}

void VFormContext::GetContentSize(sLONG* outWidth, sLONG* outHeight) {
  // The size is measured over every page: the largest of them.
  sLONG width = 0, height = 0;
  if (fDefinition && fDefinition->GetLastPageIndex() >= 1) {
    width = fWidth;
    height = fHeight;
  }
  if (outWidth) *outWidth = width;
  if (outHeight) *outHeight = height;
}

nexa::uLONG VFormContext::UpdateContentSize(bool force) {
  if (!force && fContentStamp == fRequestedStamp) return fRequestedStamp;
  sLONG width = 0, height = 0;
  GetContentSize(&width, &height);
  fContentWidth = std::max<sLONG>(0, width);
  fContentHeight = std::max<sLONG>(0, height);
  fContentStamp = fRequestedStamp;
  return fRequestedStamp;
}

sLONG VFormContext::GetMaxHorizontalScroll() const {
  return std::max<sLONG>(0, sLONG(GReal(fContentWidth) - GetFrameRect().GetWidth()));
}

sLONG VFormContext::GetMaxVerticalScroll() const {
  return std::max<sLONG>(0, sLONG(GReal(fContentHeight) - GetFrameRect().GetHeight()));
}

void VFormContext::SetHorizontalScroll(sLONG position, bool, bool redraw) {
  position = std::clamp<sLONG>(position, 0, GetMaxHorizontalScroll());
  if (position == fHorizontalScroll) return;
  const sLONG old = fHorizontalScroll;
  fHorizontalScroll = position;
  ObjectsMoved(position - old, 0, redraw);
}

void VFormContext::SetVerticalScroll(sLONG position, bool, bool redraw) {
  position = std::clamp<sLONG>(position, 0, GetMaxVerticalScroll());
  if (position == fVerticalScroll) return;
  const sLONG old = fVerticalScroll;
  fVerticalScroll = position;
  ObjectsMoved(0, position - old, redraw);
}

void VFormContext::ObjectsMoved(sLONG, sLONG, bool update) {
  InvalidateRect(GetFrameRect());
  if (gMovedHook) gMovedHook(*this, update);
}

void VFormContext::ScrollToShow(const LegacyRect& formRect, bool horizontal, bool vertical) {
  VRect r;
  ConvertRect(r, formRect);
  const VRect frame = GetFrameRect();
  if (horizontal)
    ScrollHorizontallyToShow(sLONG(r.GetLeft()), sLONG(r.GetRight()), sLONG(frame.GetLeft()),
                             sLONG(frame.GetRight()));
  if (vertical)
    ScrollVerticallyToShow(sLONG(r.GetTop()), sLONG(r.GetBottom()), sLONG(frame.GetTop()), sLONG(frame.GetBottom()));
}

bool VFormContext::ScrollHorizontallyToShow(sLONG a, sLONG b, sLONG c, sLONG d) {
  const bool narrower = b - a < d - c;
  const sLONG m = narrower ? kShowMargin : 0;
  if (a >= c && b <= d) return false;
  if (!narrower && c <= a && a <= d) return false;
  if (a < c) {
    SetHorizontalScroll(fHorizontalScroll + (a - c - m), true, false);
    return true;
  }
  if (b <= d) return false;
  sLONG e = b + m - d;
  if (a - e < c) {
    if (a < d) return false;
    e = a + m - c;
  }
  if (e <= 0) return false;
  SetHorizontalScroll(fHorizontalScroll + e, true, false);
  return true;
}

bool VFormContext::ScrollVerticallyToShow(sLONG a, sLONG b, sLONG c, sLONG d) {
  const bool shorter = b - a < d - c;
  const sLONG m = shorter ? kShowMargin : 0;
  if (a >= c && b <= d) return false;
  if (!shorter && a <= c && b >= d) return false;
  if (a < c) {
    SetVerticalScroll(fVerticalScroll + (a - c - m), true, false);
    return true;
  }
  if (b <= d) return false;
  sLONG f = b + m - d;
  if (a - f < c) f = a < d ? 0 : a + m - c;
  // Also when nothing moves: the rectangle was looked at (callers redraw the frame).
  SetVerticalScroll(fVerticalScroll + f, true, false);
  return true;
}
