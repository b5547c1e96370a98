#include "legacy/toolbox/views/VScrollBar.h"

#include <climits>

#include "legacy/toolbox/graphics/VControlParts.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "legacy/toolbox/views/VScrolledView.h"
#include "legacy/toolbox/views/VViewScroller.h"

namespace oldbox {

namespace {

// The look's scroll bar metrics: 0 proportional thumb, 2 and 5 the thickness (normal, small),
// 3 the smallest thumb, 4 arrows together, 6 a themed look draws the whole bar.
sLONG BarMetric(const VFrame& frame, uLONG kind) {
  VLookHandler* look = frame.GetLookHandler();
  return look ? look->GetMetric(kind) : 0;
}

}  // namespace

VScrollBar::VScrollBar(VViewScroller* parent, bool horizontal, bool small) : VFrame(parent) {
  SetPosition(-1000, -1000, 1);
  fHorizontal = horizontal;
  fSmall = small;
  SetSize(100, 100, 1);
}

void VScrollBar::SetSize(sLONG width, sLONG height, sLONG mode) {
  const sLONG thickness = BarMetric(*this, fSmall ? 5 : 2);
  if (fHorizontal) height = thickness;
  else width = thickness;
  VFrame::SetSize(width, height, 0);
  ComputeGeometry();
  Invalidate(mode);
}

void VScrollBar::ComputeGeometry() {
  const sLONG track = Length() - 2 * Thickness() + 2;
  const sLONG minimum = BarMetric(*this, 3);
  if (fPageSize != 0 && BarMetric(*this, 0) == 1) {
    fThumbLength = sLONG(double(track) * fPageSize / (double(fPageSize) + fMaximum));
    if (fThumbLength < minimum) fThumbLength = minimum;
  } else {
    fThumbLength = minimum;
  }
  fThumbTravel = track - fThumbLength;
  fArrowsTogether = BarMetric(*this, 4) != 0;
}

void VScrollBar::SetActive(bool active, sLONG mode) {
  if (active == fActive) return;
  fActive = active;
  Invalidate(mode);
}

void VScrollBar::SetValue(sLONG value, sLONG mode) {
  fValue = value < 0 ? 0 : value > fMaximum ? fMaximum : value;
  if (mode != 0) Invalidate(mode);
}

void VScrollBar::SetMaximum(sLONG maximum, sLONG mode) {
  if (maximum < 0) maximum = 0;
  if (maximum == fMaximum) return;
  fMaximum = maximum;
  ComputeGeometry();
  Invalidate(mode);
}

void VScrollBar::SetPageSize(sLONG page, sLONG mode) {
  if (page == fPageSize) return;
  fPageSize = page;
  ComputeGeometry();
  Invalidate(mode);
}

void VScrollBar::SetDisabled(bool flag) {
  if (flag == fDisabled) return;
  fDisabled = flag;
  Invalidate(1);
}

void VScrollBar::Activate(bool) {
  fWindowActive = IsActive();
  if (!fDisabled) Invalidate(1);
}

void VScrollBar::SetLookKind(sWORD kind) {
  VFrame::SetLookKind(kind);
  SetSize(fWidth, fHeight, 1);
}

void VScrollBar::GetThumbRect(sWORD& left, sWORD& top, sWORD& right, sWORD& bottom) const {
  const sLONG t = Thickness(), L = Length();
  sLONG start = 0, end = 0;
  if (fActive && !fDisabled) {
    start = fMaximum > 0 ? sLONG(double(fThumbTravel) * fValue / fMaximum) : 0;
    if (!fArrowsTogether) start += t - 1;
    end = start + fThumbLength;
  } else if (fArrowsTogether) {
    start = 0, end = L - 2 * t;
  } else {
    start = t, end = L - t;
  }
  if (fHorizontal) left = sWORD(start), right = sWORD(end), top = 0, bottom = sWORD(t);
  else top = sWORD(start), bottom = sWORD(end), left = 0, right = sWORD(t);
}

sLONG VScrollBar::HitTest(sLONG x, sLONG y) const {
  if (x < 0 || y < 0 || x > fWidth || y > fHeight) return 0;
  const sLONG m = fHorizontal ? x : y, t = Thickness(), L = Length();
  if (m >= L - t) return 2;
  if (fArrowsTogether ? m >= L - 2 * t : m <= t) return 1;
  sWORD left = 0, top = 0, right = 0, bottom = 0;
  GetThumbRect(left, top, right, bottom);
  const sLONG start = fHorizontal ? left : top, end = fHorizontal ? right : bottom;
  if (m < start) return 3;
  if (m > end) return 4;
  return 5;
}

void VScrollBar::Draw(VPainter& painter) {
  VLookHandler* look = painter.GetLookHandler();
  if (look && look->GetMetric(6) != 0) {
    DrawPart(painter, 7);
    return;
  }
  if (fActive && !fDisabled) {
    DrawPart(painter, 3);
    DrawPart(painter, 4);
  }
  for (sLONG part : {5, 1, 2, 6}) DrawPart(painter, part);
}

void VScrollBar::DrawPart(VPainter& painter, sLONG part) {
  fWindowActive = IsActive();
  sLONG state;
  if (fActive && !fDisabled && fWindowActive) state = part == fPressedPart ? -100 : 0;
  else if (!fWindowActive && !fDisabled) state = -93;
  else state = -96;
  const sLONG t = Thickness(), L = Length();
  sWORD tl = 0, tt = 0, tr = 0, tb = 0;
  GetThumbRect(tl, tt, tr, tb);
  const sLONG start = fHorizontal ? tl : tt, end = fHorizontal ? tr : tb;
  // Rectangles along the bar: (offset, extent) on its axis, the thickness across.
  auto along = [&](sLONG offset, sLONG extent) {
    return fHorizontal ? VRect(offset, 0, extent, t) : VRect(0, offset, t, extent);
  };
  uLONG kind = 0;
  VRect rect;
  VScrollPartInfo info(0, fMaximum, fValue, fPageSize, fPressedPart);
  VObject* extra = nullptr;
  switch (part) {
    case 1:
      kind = fHorizontal ? 26 : 28;
      rect = along(fArrowsTogether ? L - 2 * t + 1 : 0, t);
      break;
    case 2:
      kind = fHorizontal ? 27 : 29;
      rect = along(L - t, t);
      break;
    case 3:
    case 4:
    case 5:
      kind = fHorizontal ? 19 : 20;
      if (state == -96) {
        rect = fArrowsTogether ? along(0, end - start + 1) : along(start, end - start);
      } else if (part == 3) {
        rect = fArrowsTogether ? along(0, start) : along(t, start - t);
      } else if (part == 4) {
        rect = fArrowsTogether ? along(start, L - start - 2 * t + 1) : along(start, L - start - t);
        if (!fHorizontal) rect = fArrowsTogether ? along(end, L - end - 2 * t + 1) : along(end, L - end - t);
      } else {
        kind = fHorizontal ? 21 : 22;
        rect = along(start, end - start);
      }
      break;
    case 6:
      kind = 23;
      rect = VRect(0, 0, fWidth, fHeight);
      break;
    case 7:
      kind = 36;
      rect = VRect(0, 0, fWidth, fHeight);
      if (state == 0 && fPressedPart != 0) state = -100;
      extra = &info;
      fActive = fMaximum > 0 && state != -96;
      break;
    default: return;
  }
  DrawLook(painter, kind, state, rect, nullptr, extra);
}

void VScrollBar::RedrawNow() {
  if (auto* scroller = dynamic_cast<VViewScroller*>(fParent)) scroller->RedrawChildNow(this);
  else Invalidate(2);
}

sLONG VScrollBar::StepFor(sLONG part) {
  auto* scroller = dynamic_cast<VViewScroller*>(fParent);
  VScrolledView* view = scroller ? scroller->GetContentView() : nullptr;
  if (!view) return 0;
  switch (part) {
    case 1: return -(fHorizontal ? view->GetHorizontalLineStep(true) : view->GetVerticalLineStep(true));
    case 2: return fHorizontal ? view->GetHorizontalLineStep(false) : view->GetVerticalLineStep(false);
    case 3: return -(fHorizontal ? view->GetHorizontalPageStep(true) : view->GetVerticalPageStep(true));
    case 4: return fHorizontal ? view->GetHorizontalPageStep(false) : view->GetVerticalPageStep(false);
    default: return 0;
  }
}

bool VScrollBar::MouseDown(VClic& click) {
  if (fDisabled || !fActive) return true;
  const sLONG part = HitTest(click.GetX(), click.GetY());
  if (part == 0) return true;
  VMouseTracker& tracker = VMouseTracker::Get();
  const sLONG t = Thickness(), L = Length();
  const sLONG start = fHorizontal ? click.GetX() : click.GetY();
  const sLONG startValue = fValue;
  sLONG lastPos = INT_MAX;
  uLONG startTicks = 0;
  sLONG passes = 0;
  if (part == 5) {
    fPressedPart = 5;
    RedrawNow();
    fPressedPart = 0;
  } else {
    startTicks = tracker.GetTicks();
  }
  Notify(this, kMsgLiveScrollBegins, nullptr);
  // One pass more after the release for the thumb: a release that came between two passes
  // leaves it where the pointer let go.
  bool last = false;
  while (!last) {
    last = !tracker.IsButtonDown() || tracker.QuitOrdered();
    if (last && part != 5) break;
    sLONG mx = 0, my = 0;
    GetMousePosition(mx, my);
    sLONG m = fHorizontal ? mx : my;
    const sLONG across = fHorizontal ? my : mx;
    bool takeStep = false;
    sLONG step = 0;
    if (part == 5) {
      if (!fArrowsTogether) {
        if (m < t) m = t - 1;
        else if (m > L - t) m = L - t + 1;
      } else {
        if (m < 0) m = 0;
        else if (m > L - 2 * t) m = L - 2 * t + 1;
      }
      // The thumb stops following a pointer that strays more than 32 pixels from the bar.
      if (across >= -32 && across <= t + 32 && m != lastPos) {
        step = (startValue - fValue) + (fThumbTravel > 0 ? sLONG(double(m - start) * fMaximum / fThumbTravel) : 0);
        const bool forward = lastPos != INT_MAX && m > lastPos, backward = lastPos != INT_MAX && m < lastPos;
        if (!(forward && step < 0) && !(backward && step > 0)) {
          lastPos = m;
          fPressedPart = 5;
          takeStep = true;
        }
      }
    } else if (passes == 0 || tracker.GetTicks() - startTicks >= 10) {
      sLONG now = HitTest(mx, my);
      if (fArrowsTogether && now == 5 &&
          ((part == 3 && m < t + fThumbLength) || (part == 4 && m > L - 2 * t - fThumbLength)))
        now = part;
      if (now == part) {
        if (fPressedPart != part) {
          fPressedPart = part;
          RedrawNow();
        }
        step = StepFor(part);
        takeStep = true;
      } else if (fPressedPart == part) {
        fPressedPart = 0;
        RedrawNow();
      }
    }
    ++passes;
    if (takeStep && !((fValue <= 0 && step < 0) || (fValue >= fMaximum && step > 0))) {
      if (fValue + step < 0) step = -fValue;
      if (fValue + step > fMaximum) step = fMaximum - fValue;
      Notify(this, fHorizontal ? kMsgScrollHorizontally : kMsgScrollVertically, MessageData(step));
    }
    if (!last) tracker.Pass();
  }
  Notify(this, kMsgLiveScrollEnds, nullptr);
  fPressedPart = 0;
  Invalidate(1);
  return true;
}

}  // namespace oldbox
