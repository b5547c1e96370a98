#include "legacy/toolbox/views/VSplitBars.h"

#include <algorithm>

#include "legacy/toolbox/graphics/VControlParts.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VPaneSplitter.h"

namespace oldbox {

// ---- Split areas and bars

VSplitArea::VSplitArea(VView* splitter, uBYTE kind) : VFrame(splitter), fKind(kind) { SetSplitCursor(true); }

void VSplitArea::Draw(VPainter& painter) {
  DrawLook(painter, fKind == 1 ? kPartRaisedBoxH : kPartRaisedBoxV, 0, VRect(0, 0, fWidth, fHeight), nullptr, nullptr);
}

bool VSplitArea::MouseDown(VClic& click) {
  Notify(this, kMsgSplitAreaPressed, &click);
  return true;
}

VFrame* VSplitArea::Clone(VView* parent, VPainter* measuring) {
  auto* area = new VSplitArea(parent, fKind);
  area->CopyFrom(parent, this, measuring);
  return area;
}

VSplitBar::VSplitBar(VView* splitter, uBYTE kind) : VFrame(splitter), fKind(kind) {
  SetCursorID(kind == 1 ? kCursorSplitUpDown : kCursorSplitLeftRight);
}

void VSplitBar::Draw(VPainter& painter) {
  const VRect face = fKind == 1 ? VRect(0, 0, fWidth - 1, fHeight) : VRect(0, 0, fWidth, fHeight - 1);
  DrawLook(painter, kPartFace, 0, face, nullptr, nullptr);
  DrawLook(painter, kPartRaisedFrame, 0, face, nullptr, nullptr);
  painter.SetLineColor(10);
  painter.SetLineWidth(1.0);
  if (fKind == 1) painter.DrawLinesBy(fWidth - 1, 0, {0, fHeight});
  else painter.DrawLinesBy(0, fHeight - 1, {fWidth, 0});
}

bool VSplitBar::MouseDown(VClic& click) {
  if (click.fClickCount > 1) Notify(this, kMsgRemoveSplit, nullptr);
  else Notify(this, kMsgSplitBarPressed, &click);
  return true;
}

VFrame* VSplitBar::Clone(VView* parent, VPainter* measuring) {
  auto* bar = new VSplitBar(parent, fKind);
  bar->CopyFrom(parent, this, measuring);
  return bar;
}

// ---- The pane splitter's bars

VMultiSplitBar::VMultiSplitBar(VPaneSplitter* splitter) : VFrame(splitter) {}

sLONG VMultiSplitBar::Thickness() const {
  auto* splitter = static_cast<const VPaneSplitter*>(fParent);
  return splitter ? splitter->GetBarThickness() : 5;
}

void VMultiSplitBar::Sort(std::vector<Split>& splits) {
  if (fSorted)
    std::stable_sort(splits.begin(), splits.end(), [](const Split& a, const Split& b) { return a.position < b.position; });
}

void VMultiSplitBar::SetSortedPositions(bool flag) {
  fSorted = flag;
  Sort(fRows);
  Sort(fColumns);
}

sLONG VMultiSplitBar::Insert(std::vector<Split>& splits, sLONG position, bool fixed) {
  splits.push_back(Split{sWORD(position), fixed});
  Sort(splits);
  // The new split lands after the equal positions already there.
  for (size_t i = splits.size(); i-- > 0;)
    if (splits[i].position == sWORD(position)) return sLONG(i) + 1;
  return sLONG(splits.size());
}

void VMultiSplitBar::Remove(std::vector<Split>& splits, sLONG index) {
  if (index >= 1 && index <= sLONG(splits.size())) splits.erase(splits.begin() + (index - 1));
}

void VMultiSplitBar::Move(std::vector<Split>& splits, sLONG from, sLONG to) {
  const sLONG index = Find(splits, from);
  if (index < 1) return;
  splits[size_t(index - 1)].position = sWORD(to);
  Sort(splits);
}

sLONG VMultiSplitBar::At(const std::vector<Split>& splits, sLONG index) const {
  return index >= 1 && index <= sLONG(splits.size()) ? splits[size_t(index - 1)].position : 0;
}

void VMultiSplitBar::Put(std::vector<Split>& splits, sLONG index, sLONG position) {
  if (index < 1 || index > sLONG(splits.size())) return;
  splits[size_t(index - 1)].position = sWORD(position);
  Sort(splits);
}

sLONG VMultiSplitBar::Find(const std::vector<Split>& splits, sLONG position) const {
  for (size_t i = 0; i < splits.size(); ++i)
    if (splits[i].position == position) return sLONG(i) + 1;
  return -1;
}

bool VMultiSplitBar::Fixed(const std::vector<Split>& splits, bool last, sLONG index) const {
  if (index == sLONG(splits.size()) + 1) return last;
  return index >= 1 && index <= sLONG(splits.size()) && splits[size_t(index - 1)].fixed;
}

void VMultiSplitBar::SetFixed(std::vector<Split>& splits, bool& last, sLONG index, bool flag) {
  if (index == sLONG(splits.size()) + 1) last = flag;
  else if (index >= 1 && index <= sLONG(splits.size())) splits[size_t(index - 1)].fixed = flag;
}

sLONG VMultiSplitBar::BarAt(const std::vector<Split>& splits, sLONG p) const {
  const sLONG t = Thickness();
  for (const Split& split : splits) {
    if (split.position > p) break;
    if (p <= split.position + t) return split.position;
  }
  return 0;
}

bool VMultiSplitBar::IsInert(bool row, sLONG index) const {
  const std::vector<Split>& splits = row ? fRows : fColumns;
  const bool lastFixed = row ? fLastRowFixed : fLastColumnFixed;
  return Fixed(splits, lastFixed, index) || (index == sLONG(splits.size()) && lastFixed);
}

bool VMultiSplitBar::ContainsLocal(sLONG x, sLONG y) const {
  return VFrame::ContainsLocal(x, y) && (RowBarAt(x, y) || ColumnBarAt(x, y));
}

bool VMultiSplitBar::ContainsInParent(sLONG x, sLONG y) const {
  return VFrame::ContainsInParent(x, y) && (RowBarAt(x - fX, y - fY) || ColumnBarAt(x - fX, y - fY));
}

VFrame* VMultiSplitBar::FindFrameAt(sLONG x, sLONG y) { return IsVisible() && ContainsLocal(x, y) ? this : nullptr; }

VFrame* VMultiSplitBar::FindClickTarget(sLONG x, sLONG y, bool) { return FindFrameAt(x, y); }

void VMultiSplitBar::Draw(VPainter& painter) {
  const sLONG t = Thickness();
  VLookHandler* look = painter.GetLookHandler();
  auto bar = [&](sLONG x, sLONG y, sLONG w, sLONG h, sLONG lx, sLONG ly, sLONG ldx, sLONG ldy) {
    if (t > 3) {
      if (look) {
        look->DrawPart(&painter, kPartFace, 0, x, y, w, h, nullptr, nullptr);
        look->DrawPart(&painter, kPartRaisedFrame, 0, x, y, w, h, nullptr, nullptr);
      }
      painter.SetLineColor(10);
      painter.SetLineWidth(1.0);
      painter.DrawLineBy(lx, ly, ldx, ldy);
    } else {
      painter.SetFillColor(10);
      painter.FillRect(x, y, w, h);
    }
  };
  for (const Split& split : fRows) bar(0, split.position, fWidth - 1, t, fWidth - 1, split.position, 0, t);
  for (const Split& split : fColumns) bar(split.position, 0, t, fHeight - 1, split.position, fHeight - 1, t, 0);
}

sLONG VMultiSplitBar::GetCursorID(VClic& click) {
  if (const sLONG p = RowBarAt(click.GetX(), click.GetY()))
    return IsInert(true, FindRowSplit(p)) ? 0 : kCursorSplitUpDown;
  if (const sLONG p = ColumnBarAt(click.GetX(), click.GetY()))
    return IsInert(false, FindColumnSplit(p)) ? 0 : kCursorSplitLeftRight;
  return VFrame::GetCursorID(click);
}

bool VMultiSplitBar::MouseDown(VClic& click) {
  auto* splitter = static_cast<VPaneSplitter*>(fParent);
  if (!splitter) return false;
  const sLONG t = Thickness();
  bool row = true;
  sLONG p = RowBarAt(click.GetX(), click.GetY());
  if (!p) {
    row = false;
    p = ColumnBarAt(click.GetX(), click.GetY());
  }
  if (!p) return false;
  const std::vector<Split>& splits = row ? fRows : fColumns;
  const sLONG b = Find(splits, p), count = sLONG(splits.size());
  if (IsInert(row, b)) return true;
  if (click.fClickCount > 1) {
    Notify(this, kMsgRemoveSplit, MessageData(row ? -p : p));
    return true;
  }
  const sLONG extent = row ? fHeight : fWidth;
  const bool barsThere = row ? splitter->IsHScrollBarsVisible() : splitter->IsVScrollBarsVisible();
  VLookHandler* look = GetLookHandler();
  const sLONG low = b == 1 ? 0 : At(splits, b - 1) + t;
  const sLONG high = b == count ? extent - t - (barsThere && look ? look->GetMetric(2) : 0) : At(splits, b + 1) - t;
  VSplitDragger dragger(this, click, p, low, high, row);
  dragger.TrackMouse(false);
  sLONG dx = 0, dy = 0;
  dragger.GetTotalMove(dx, dy);
  const sLONG d = row ? dy : dx;
  const uLONG packed = row ? uLONG(uWORD(d)) - uLONG(p) * 65536u : (uLONG(p) << 16) | uWORD(d);
  Notify(this, kMsgMultiBarDragged, MessageData(sLONG(packed)));
  return true;
}

// ---- The rubber band

VSplitDragger::VSplitDragger(VFrame* frame, const VClic& click, sLONG start, sLONG minimum, sLONG maximum,
                             bool horizontal)
    : VDragger(frame, click),
      fHorizontal(horizontal),
      fStart(start),
      fAccumulated(start),
      fCurrent(start),
      fMinimum(minimum),
      fMaximum(maximum),
      fBand(horizontal ? VRect(0, start, frame->GetWidth(), 5) : VRect(start, 0, 5, frame->GetHeight())) {}

void VSplitDragger::DrawBand(VPainter& painter, sWORD mode) {
  painter.SetFillColor(10);
  painter.SetFillPattern(3);
  painter.SetDrawingMode(mode);
  painter.FillRectObject(fBand);
  painter.SetFillPattern(6);
  painter.SetDrawingMode(0);
}

void VSplitDragger::DrawFeedbackInto(VPainter& painter) { DrawBand(painter, 0); }

void VSplitDragger::DrawFeedback(bool) {
  if (!fSource) return;
  VPainter* painter = fSource->GetPainter();
  if (!painter) return;
  DrawBand(*painter, 2);
  fSource->ReleasePainter();
}

void VSplitDragger::TrackTo(VFrame*, VFrame*, sLONG dx, sLONG dy, DragDropInfo&) {
  const sLONG move = fHorizontal ? dy : dx;
  fAccumulated += move;
  if ((fCurrent <= fMinimum && move < 0) || (fCurrent >= fMaximum && move > 0)) return;
  const sLONG position = std::min(std::max(fAccumulated, fMinimum), fMaximum);
  if (position == fCurrent) return;
  DrawFeedback(true);
  fCurrent = position;
  if (fHorizontal) fBand.SetOrigin(0, position);
  else fBand.SetOrigin(position, 0);
  DrawFeedback(false);
}

}  // namespace oldbox
