#include "design/formeditor/CMagneticAnchors.h"

#include <algorithm>
#include <cstdlib>

#include "design/LayoutObject.h"
#include "design/formeditor/LayoutEditor.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPattern.h"

using namespace nexa;

namespace {

constexpr sLONG kSnapReach = 4;
constexpr sLONG kSpacing = 20;
bool gMagnetism = true;

bool IsHorizontalLine(sLONG line) { return line <= 3; }

// The span of a rectangle on the axis a line does not measure.
void OtherSpan(const LegacyRect& r, sLONG line, sLONG& start, sLONG& end) {
  if (IsHorizontalLine(line)) {
    start = r.left;
    end = r.right;
  } else {
    start = r.top;
    end = r.bottom;
  }
}

}  // namespace

bool AnchorRecord::SameGuide(const AnchorRecord& other) const {
  if (snapped != other.snapped) return false;
  return !snapped || (extentStart == other.extentStart && extentEnd == other.extentEnd && linePos == other.linePos);
}

CMagneticAnchors::CMagneticAnchors(LayoutEditor* e, LayoutObject* moving) : movingObject(moving), editor(e) { Reset(); }

CMagneticAnchors::CMagneticAnchors(LayoutEditor* e, const LegacyRect& rect) : movingRect(rect), editor(e) { Reset(); }

void CMagneticAnchors::Reset() {
  for (AnchorRecord& a : anchors) a = AnchorRecord();
}

void CMagneticAnchors::GetRectLines(const LegacyRect& r, sWORD baseline, sWORD out[kAnchorLines]) {
  out[0] = r.top;
  out[1] = sWORD((sLONG(r.top) + r.bottom) / 2);
  out[2] = r.bottom;
  out[3] = baseline;
  out[4] = r.left;
  out[5] = sWORD((sLONG(r.left) + r.right) / 2);
  out[6] = r.right;
}

void CMagneticAnchors::GetObjectLines(const LayoutObject* object, sWORD out[kAnchorLines]) {
  // The layout model reports no text baselines yet: baselines never attract.
  GetRectLines(object->GetBounds().Normalized(), kNoBaseline, out);
}

bool CMagneticAnchors::CheckMove(const LegacyRect& rect, sWORD dx, sWORD dy, LayoutObject* first, LayoutObject* second) {
  movingRect = LegacyRect{sWORD(rect.top + dy), sWORD(rect.left + dx), sWORD(rect.bottom + dy), sWORD(rect.right + dx)};
  return Compute(first, second, 0x7F);
}

bool CMagneticAnchors::CheckResize(const LegacyPoint& fixed, const LegacyPoint& moving, LayoutObject* first,
                                   LayoutObject* second) {
  movingRect = LegacyRect{fixed.v, fixed.h, moving.v, moving.h}.Normalized();
  const uLONG mask = (moving.h > fixed.h ? 1u << 6 : 1u << 4) | (moving.v > fixed.v ? 1u << 2 : 1u << 0);
  return Compute(first, second, mask);
}

bool CMagneticAnchors::Compute(LayoutObject* first, LayoutObject* second, uLONG mask) {
  Reset();
  GetRectLines(movingRect, kNoBaseline, movingLines);
  LayoutObject* chains[2] = {first ? first : second, first && second != first ? second : nullptr};
  for (LayoutObject* chain : chains) {
    for (LayoutObject* o = chain; o; o = o->GetNext()) {
      // Selected objects move along; objects of hidden layers are not there to align to.
      if (o->selected || o == movingObject) continue;
      sWORD lines[kAnchorLines];
      GetObjectLines(o, lines);
      for (sLONG i = 0; i < kAnchorLines; ++i)
        if (mask & (1u << i)) Consider(i, lines, o);
    }
  }
  ChooseBest(0, 3, bestHorizontal);
  ChooseBest(4, 6, bestVertical);
  return bestHorizontal != -1 || bestVertical != -1;
}

void CMagneticAnchors::Consider(sLONG i, const sWORD other[kAnchorLines], const LayoutObject* object) {
  // Horizontal centres never pull: a label centred over a field reads as misaligned.
  if (i == 5) return;
  if (i == 3 && (movingLines[3] == kNoBaseline || other[3] == kNoBaseline)) return;
  AnchorRecord& a = anchors[i];
  sLONG moveStart = 0, moveEnd = 0, otherStart = 0, otherEnd = 0;
  OtherSpan(movingRect, i, moveStart, moveEnd);
  OtherSpan(object->GetBounds().Normalized(), i, otherStart, otherEnd);
  const sLONG same = sLONG(movingLines[i]) - other[i];
  sLONG candidate = same;
  if (std::abs(same) < std::abs(a.distance)) {
    a.distance = same;
    a.linePos = other[i];
    a.extentStart = moveStart;
    a.extentEnd = moveEnd;
    a.count = 0;
  }
  sLONG edge = 0;
  bool spaced = true;
  switch (i) {
    case 0: edge = other[2] + kSpacing; break;
    case 4: edge = other[6] + kSpacing; break;
    case 2: edge = other[0] - kSpacing; break;
    case 6: edge = other[4] - kSpacing; break;
    default: spaced = false; break;
  }
  if (spaced) {
    const sLONG d = sLONG(movingLines[i]) - edge;
    const bool overlap = moveStart <= otherEnd && otherStart <= moveEnd;
    if (overlap && std::abs(d) < std::abs(a.distance)) {
      a.distance = d;
      a.linePos = edge;
      a.extentStart = moveStart;
      a.extentEnd = moveEnd;
      a.count = 0;
      candidate = d;
    }
  }
  if (a.distance == candidate) {
    // An object that ties the best lengthens the guide over itself.
    a.extentStart = std::min({a.extentStart, moveStart, otherStart});
    a.extentEnd = std::max({a.extentEnd, moveEnd, otherEnd});
    ++a.count;
  }
}

void CMagneticAnchors::ChooseBest(sLONG from, sLONG to, sWORD& best) {
  best = -1;
  sLONG bestDistance = 32000;
  sLONG chosen = -1;
  for (sLONG i = from; i <= to; ++i) {
    const sLONG d = std::abs(anchors[i].distance);
    if (d <= kSnapReach && d < bestDistance) {
      bestDistance = d;
      chosen = i;
    }
  }
  if (chosen < 0) return;
  // Already aligned: nothing to correct, but the guide still shows.
  if (anchors[chosen].distance != 0) best = sWORD(chosen);
  for (sLONG i = from; i <= to; ++i)
    if (anchors[i].distance == anchors[chosen].distance) anchors[i].snapped = true;
}

void CMagneticAnchors::ApplySnap(LegacyPoint& point) const {
  point.h = sWORD(point.h - HorizontalCorrection());
  point.v = sWORD(point.v - VerticalCorrection());
}

sWORD CMagneticAnchors::HorizontalCorrection() const {
  return bestVertical >= 4 && bestVertical <= 6 ? sWORD(anchors[bestVertical].distance) : sWORD(0);
}

sWORD CMagneticAnchors::VerticalCorrection() const {
  return bestHorizontal >= 0 && bestHorizontal <= 3 ? sWORD(anchors[bestHorizontal].distance) : sWORD(0);
}

// --- guides ----------------------------------------------------------------------------------------

void LayoutGuides::Init(LayoutEditor* e) {
  *this = LayoutGuides();
  editor = e;
}

void LayoutGuides::Update(bool magnetismOn, const CMagneticAnchors& magnets) {
  changed = false;
  bool horizontal = false, vertical = false;
  for (sLONG i = 0; i < kAnchorLines; ++i) {
    bool differs = false;
    if (magnetismOn) {
      if (!anchors[i].SameGuide(magnets.anchors[i])) {
        anchors[i] = magnets.anchors[i];
        differs = true;
      }
    } else if (anchors[i].snapped) {
      anchors[i].snapped = false;
      differs = true;
    }
    if (!differs) continue;
    changed = true;
    (IsHorizontalLine(i) ? horizontal : vertical) = true;
  }
  Erase(horizontal, vertical);
}

void LayoutGuides::Erase(bool horizontal, bool vertical) {
  auto erase = [this](bool& shown, LegacyRect& area) {
    if (!shown || !editor) return;
    shown = false;
    if (area.top >= area.bottom && area.left >= area.right) return;
    const sWORD grow = sWORD(2 + sLONG(1 / editor->GetZoom()));
    LegacyRect r{sWORD(area.top - grow), sWORD(area.left - grow), sWORD(area.bottom + grow), sWORD(area.right + grow)};
    editor->FormToViewRect(r);
    const VRect view(r.left, r.top, sLONG(r.right) - r.left, sLONG(r.bottom) - r.top);
    editor->InvalidateAreaRect(&view, false);
  };
  if (horizontal) erase(horizontalShown, horizontalArea);
  if (vertical) erase(verticalShown, verticalArea);
}

void LayoutGuides::Draw(VGraphicContext& context) {
  if (!changed || !editor) return;
  context.SaveContext();
  context.SetLineWidth(1);
  context.SetLineColor(VColor(0, 0, 255));
  VLineDashPattern dots;
  dots.AddDash(1, 1);
  context.SetLineDashPattern(0, dots);
  bool firstH = true, firstV = true;
  for (sLONG i = 0; i < kAnchorLines; ++i) {
    const AnchorRecord& a = anchors[i];
    if (!a.snapped) continue;
    const bool h = IsHorizontalLine(i);
    LegacyRect r = h ? LegacyRect{sWORD(a.linePos), sWORD(a.extentStart), sWORD(a.linePos + 1), sWORD(a.extentEnd)}
                     : LegacyRect{sWORD(a.extentStart), sWORD(a.linePos), sWORD(a.extentEnd), sWORD(a.linePos + 1)};
    LegacyRect& area = h ? horizontalArea : verticalArea;
    bool& first = h ? firstH : firstV;
    if (first) {
      area = r;
    } else {
      area = LegacyRect{std::min(area.top, r.top), std::min(area.left, r.left), std::max(area.bottom, r.bottom),
                        std::max(area.right, r.right)};
    }
    first = false;
    editor->FormToViewRect(r);
    if (h) {
      context.DrawLine(r.left, r.top + 0.5, r.right, r.top + 0.5);
      horizontalShown = true;
    } else {
      context.DrawLine(r.left + 0.5, r.top, r.left + 0.5, r.bottom);
      verticalShown = true;
    }
  }
  context.RestoreContext();
}

// --- the switch ------------------------------------------------------------------------------------

bool SetMagnetism(bool on) {
  const bool previous = gMagnetism;
  gMagnetism = on;
  return previous;
}

bool IsMagnetismOn() { return gMagnetism; }

bool IsMagnetismActive(bool controlDown) { return controlDown ? !gMagnetism : gMagnetism; }
