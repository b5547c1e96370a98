// Drawing a form and scrolling it inside its frame.
#include <algorithm>
#include <cmath>

#include "forms/VFormContext.h"
#include "forms/VFormDurations.h"
#include "forms/records/VFormRecords.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_Manager.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VRect;
using nexa::VRegion;

namespace {

VFormContext::ObjectDrawer gDrawer = nullptr;
VFormContext::PaintingQuery gPaintingQuery = nullptr;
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

void VFormContext::SetPaintingQuery(PaintingQuery query) { gPaintingQuery = query; }

namespace {

VFormContext::ObjectPainting AskPainting(VObjectRecord& record) {
  return gPaintingQuery ? gPaintingQuery(record) : VFormContext::ObjectPainting();
}

bool LeftOutOfDrawing(const VObjectRecord& record) { return (record.flags & 2) != 0; }

// One rectangle clips as a rectangle (exactly where a fractional area ends), else the region.
void ClipToRegion(nexa::VGraphicContext* gc, const VRegion& region) {
  gc->SaveClip();
  if (region.CountRects() == 1)
    gc->ClipRect(region.GetBounds());
  else
    gc->ClipRegion(region);
}

}  // namespace

void VFormContext::Draw(nexa::VGraphicContext* gc, const VRect& area) {
  if (!gc || area.IsEmpty()) return;
  fSecondPass = false;
  VRegion whole(area);
  VRegion first = whole;
  first.Subtract(ComputeObjectsRegion(!gc->IsBitmapContext()));
  DrawContent(gc, first, true);
  fSecondPass = true;
  DrawContent(gc, whole, true);
  fSecondPass = false;
}

void VFormContext::DrawContent(nexa::VGraphicContext* gc, const VRegion& region, bool clip) {
  if (!gc || region.IsEmpty() || (fSecondPass && IsList())) return;
  gc->SaveContext();
  if (clip) ClipToRegion(gc, region);
  if (!fSecondPass && !fNoBackground) DrawBackground(gc, region.GetBounds(), clip);
  VRegion inFrame = region;
  inFrame.Intersect(GetFrameRect());
  if (!inFrame.IsEmpty()) DrawObjects(gc, inFrame, 1, nullptr, 0, inFrame != region);
  if (clip) gc->RestoreClip();
  gc->RestoreContext();
}

void VFormContext::DrawBackground(nexa::VGraphicContext* gc, const VRect& rect, bool excludeSelfPainting) {
  if (!gc || (rect.GetWidth() == 0 && rect.GetHeight() == 0)) return;
  // Whole pixels, so that no seam of the old picture stays at a fractional edge.
  const VRect whole = VRect::FromEdges(std::floor(rect.GetLeft()), std::floor(rect.GetTop()),
                                       std::ceil(rect.GetRight()), std::ceil(rect.GetBottom()));
  gc->SaveContext();
  bool paint = true;
  if (excludeSelfPainting) {
    const VRegion& objects = ComputeObjectsRegion(!gc->IsBitmapContext());
    if (!objects.IsEmpty()) {
      VRegion around(whole);
      around.Subtract(objects);
      paint = !around.IsEmpty();
      if (paint) gc->ClipRegion(around);
    }
  }
  if (paint)
    PaintFormBackground(gc, whole, fDefinition ? VI_Manager::Get()->GetPainter(fDefinition->styleIndex) : nullptr);
  gc->RestoreContext();
}

void PaintFormBackground(nexa::VGraphicContext* gc, const VRect& rect, GCVI_Handler* painter) {
  if (!gc) return;
  VIObj state;
  state.SetKind(kDrawBackground, true);
  state.SetBounds(rect);
  // The looks of their own (the Windows looks) give forms their window colour; the flat look's
  // forms are white, and paper is white whatever the look.
  if (gc->IsPrintingContext()) painter = nullptr;
  if (gc->IsPrintingContext() || !state.GetPainter(painter)->DrawsKind(kDrawPushButton))
    state.backColor = VQzColor(255, 255, 255);
  state.Draw(gc, painter);
}

void VFormContext::DrawObjects(nexa::VGraphicContext* gc, const VRect& area, sLONG drawFlag, RecordFilter filter,
                               sLONG filterData, bool clip) {
  if (!gc || area.IsEmpty()) return;
  if (clip) {
    gc->SaveClip();
    gc->ClipRect(area);
  }
  DrawObjects(gc, VRegion(area), drawFlag, filter, filterData, false);
  if (clip) gc->RestoreClip();
}

void VFormContext::DrawObjects(nexa::VGraphicContext* gc, const VRegion& region, sLONG drawFlag,
                               RecordFilter filter, sLONG filterData, bool clip) {
  if (!gc || region.IsEmpty() || !gDrawer) return;
  // The objects drawn may change the region field (a subform computing its own): work on a copy.
  const VRegion area = region;
  if (clip) ClipToRegion(gc, area);
  for (VObjectRecord* record = GetCurrentObjects(); record; record = record->next) {
    if (LeftOutOfDrawing(*record)) continue;
    if (filter && !filter(*this, *record, filterData)) continue;
    VRect bounds;
    ConvertRect(bounds, record->bounds);
    // Lines have no width or no height: they still meet the area they cross.
    bounds.Inset(-1, -1);
    if (!area.Overlaps(bounds)) continue;
    const ObjectPainting painting = AskPainting(*record);
    bool draw;
    if (!fSecondPass)
      draw = !painting.selfPainting;
    else if (painting.subform)
      draw = !painting.subform->ComputeObjectsRegion(true).IsEmpty();
    else
      draw = painting.selfPainting;
    if (!draw) continue;
    if (!VFormDurations::IsTiming()) {
      gDrawer(*record, gc, drawFlag);
      continue;
    }
    const VFormStopwatch watch;
    gDrawer(*record, gc, drawFlag);
    GetOrMakePaintRecord().RecordObjectPaint(fDefinition, record, VFormDurations::GetCurrentStamp(), watch.GetElapsed());
  }
  if (clip) gc->RestoreClip();
}

VFormPaintRecord& VFormContext::GetOrMakePaintRecord() {
  if (!fPaintRecord) fPaintRecord = std::make_unique<VFormPaintRecord>();
  return *fPaintRecord;
}

void VFormContext::DrawObjectsInRect(nexa::VGraphicContext* gc, const VRect& rect, sLONG drawFlag,
                                     RecordFilter filter, sLONG filterData, bool clip) {
  if (!gc || rect.IsEmpty()) return;
  DrawObjects(gc, VRegion(rect), drawFlag, filter, filterData, clip);
}

const VRegion& VFormContext::ComputeObjectsRegion(bool includeWebAreas) {
  fObjectsRegion.SetEmpty();
  if (!gPaintingQuery) return fObjectsRegion;
  for (VObjectRecord* record = GetCurrentObjects(); record; record = record->next) {
    if (LeftOutOfDrawing(*record)) continue;
    const ObjectPainting painting = AskPainting(*record);
    VRect bounds;
    ConvertRect(bounds, record->bounds);
    if (painting.subform && painting.subform != this) {
      VRegion inner = painting.subform->ComputeObjectsRegion(includeWebAreas);
      inner.Intersect(bounds);
      fObjectsRegion.Union(inner);
    } else if (painting.selfPainting && (includeWebAreas || !painting.webArea)) {
      fObjectsRegion.Union(bounds);
    }
  }
  return fObjectsRegion;
}

bool VFormContext::ComputePluginAreasRegion(VRegion& outRegion, bool includeHidden, bool includeOffscreen) {
  outRegion.SetEmpty();
  if (!gPaintingQuery) return false;
  for (VObjectRecord* record = GetCurrentObjects(); record; record = record->next) {
    if (LeftOutOfDrawing(*record)) continue;
    const ObjectPainting painting = AskPainting(*record);
    if (painting.subform && painting.subform != this) {
      VRegion inner;
      painting.subform->ComputePluginAreasRegion(inner, includeHidden, includeOffscreen);
      outRegion.Union(inner);
    } else if (painting.pluginArea && (includeHidden || !painting.hidden) &&
               (includeOffscreen || !painting.offscreen)) {
      VRect bounds;
      ConvertRect(bounds, record->bounds);
      outRegion.Union(bounds);
    }
  }
  return !outRegion.IsEmpty();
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
