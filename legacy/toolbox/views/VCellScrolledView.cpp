// The panes of a cell view: their roles, scrolling by whole cells, fitting, clicks, and the
// drawing of the grid in passes over the visible cells only.
#include <algorithm>
#include <climits>

#include "legacy/toolbox/graphics/VControlParts.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/strings/VString.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VCellView.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VSplitBars.h"
#include "legacy/toolbox/views/VViewSplitter.h"

namespace oldbox {

namespace {
// Every pane takes the next number down from 1024 as the start of its drawing counter.
sLONG gNextDrawCount = 1024;

enum Role : sLONG { kRoleNone = -1, kRoleCells = 0, kRoleColHeader = 1, kRoleRowHeader = 2, kRoleColFooter = 3 };
}  // namespace

VCellScrolledView::VCellScrolledView(VView* parent, VCellView* cellView)
    : VScrolledView(parent), fCellView(cellView), fDrawCount(gNextDrawCount--) {}

VSplittedPane* VCellScrolledView::GetPane() const { return dynamic_cast<VSplittedPane*>(fParent); }

// ---- Fitting

void VCellScrolledView::SetSize(sLONG width, sLONG height, sLONG mode) {
  const sLONG dw = width - fWidth, dh = height - fHeight;
  VScrolledView::SetSize(width, height, mode);
  if (!fCellView || fCellView->RoleOf(this) != kRoleCells) return;
  VCellView& view = *fCellView;
  // A change spread over the columns (rows): each takes its share of what is left to spread,
  // in proportion to its part of the columns that remain.
  auto fit = [&](bool columns, sLONG change) {
    sWORD& adjust = columns ? view.fColsAdjust : view.fRowsAdjust;
    const sLONG count = columns ? view.fColCount : view.fRowCount;
    if (adjust == 0 || count == 0) {
      if (columns ? view.fColsSnapScroll : view.fRowsSnapScroll) view.ExtentChanged(columns, 1);
      return;
    }
    adjust = 0;
    ++view.fUpdateDepth;
    auto size = [&](sLONG i) { return columns ? view.GetColWidth(i, false) : view.GetRowHeight(i, false); };
    int64_t rest = 0;
    for (sLONG i = 1; i <= count; ++i) rest += size(i);
    sLONG d = change, h = 0;
    for (sLONG i = 1; i <= count && d != 0; ++i) {
      const sLONG w = size(i);
      auto set = [&](sLONG value) {
        if (columns) view.SetColWidth(value, i, 1);
        else view.SetRowHeight(value, i, 1);
      };
      if (i == count || (d < 0 && d > h) || (d > 0 && d < h)) {
        set(w + d);
        break;
      }
      if (rest != 0) h = sLONG(int64_t(d) * w / rest);
      sLONG minimum = -1, maximum = -1;
      if (columns) view.GetColSizeLimits(minimum, maximum, i, false);
      else view.GetRowSizeLimits(minimum, maximum, i, false);
      if (minimum != -1 && w + h < minimum) {
        set(minimum);
        d -= minimum - w;
      } else if (maximum != -1 && w + h > maximum) {
        set(maximum);
        d -= maximum - w;
      } else {
        set(w + h);
        d -= h;
      }
      rest -= w;
      h = d / (count - i);
    }
    --view.fUpdateDepth;
    adjust = 1;
    view.ExtentChanged(columns, 1);
  };
  if (dw != 0) fit(true, dw);
  if (dh != 0) fit(false, dh);
}

// ---- Scroll units

sLONG VCellScrolledView::GetVerticalLineStep(bool backward) {
  if (!fCellView || !fCellView->fRowsSnapScroll) return 1;
  const sLONG row = fCellView->FindRow(fOriginY - (backward ? 1 : 0), false);
  const VCellRow* record = row ? fCellView->GetRowRecord(row) : nullptr;
  if (!record) return fCellView->fRowHeight;
  if (!record->fShown) return 0;
  return record->fHeight == -1 ? fCellView->fRowHeight : record->fHeight;
}

sLONG VCellScrolledView::GetHorizontalLineStep(bool backward) {
  if (!fCellView || !fCellView->fColsSnapScroll) return 1;
  const sLONG column = fCellView->FindCol(fOriginX - (backward ? 1 : 0), false);
  const VCellColumn* record = column ? fCellView->GetColRecord(column) : nullptr;
  if (!record) return fCellView->fColWidth;
  if (!record->fShown) return 0;
  return record->fWidth == -1 ? fCellView->fColWidth : record->fWidth;
}

sLONG VCellScrolledView::AdjustVerticalDelta(sLONG dy) { return fCellView ? fCellView->GetVScrollStep(this, dy) : dy; }
sLONG VCellScrolledView::AdjustHorizontalDelta(sLONG dx) { return fCellView ? fCellView->GetHScrollStep(this, dx) : dx; }

namespace {
// Whole cells along one axis from the origin: back over those before it, on over those after.
sLONG WholeCellsStep(VCellView& view, bool columns, sLONG origin, sLONG pixels, bool wholeCells, sLONG shown) {
  auto size = [&](sLONG n) { return columns ? view.GetColWidth(n, true) : view.GetRowHeight(n, true); };
  auto find = [&](sLONG p) { return columns ? view.FindCol(p, true) : view.FindRow(p, true); };
  sLONG result = 0;
  if (pixels <= 0) {
    for (sLONG n = find(origin - 1); pixels < 0 && n >= 1; --n) {
      result -= size(n);
      pixels += size(n);
    }
    return result;
  }
  sLONG n = find(origin);
  if (wholeCells) {
    for (; pixels > 0 && n >= 1 && n <= shown; ++n) result += size(n), pixels -= size(n);
  } else {
    for (; n >= 1 && n <= shown && size(n) < pixels; ++n) result += size(n), pixels -= size(n);
  }
  return result;
}
}  // namespace

sLONG VCellView::GetVScrollStep(VCellScrolledView* view, sLONG pixels) {
  sLONG x = 0, y = 0;
  view->GetScrollPosition(x, y);
  return WholeCellsStep(*this, false, y, pixels, fScrollWholeCells, fShownRowCount);
}

sLONG VCellView::GetHScrollStep(VCellScrolledView* view, sLONG pixels) {
  sLONG x = 0, y = 0;
  view->GetScrollPosition(x, y);
  return WholeCellsStep(*this, true, x, pixels, fScrollWholeCells, fShownColCount);
}

void VCellScrolledView::GetHorizontalScrollInfo(sLONG& position, sLONG& maximum, sLONG& page) {
  if (fFirstColumn < 2 || !fCellView) {
    VScrolledView::GetHorizontalScrollInfo(position, maximum, page);
    return;
  }
  const sLONG a = fCellView->GetColLeft(fFirstColumn, false), b = fContentWidth - a - 2;
  sLONG p = fOriginX;
  if (fWidthFollowsFrame) {
    SetContentWidth(fWidth, false, 1);
    p = 0;
  }
  if (p + fWidth > b) p = b - fWidth;
  if (p < a) p = a;
  ScrollToX(p, false, 1);
  position = p - a;
  maximum = std::max(0, b - fWidth);
  page = fWidth;
}

// ---- Mouse

void VCellScrolledView::MouseWheel(VClic& click) {
  Notify(this, kMsgLiveScrollBegins, nullptr);
  Notify(this, click.fShift ? kMsgScrollHorizontally : kMsgScrollVertically, MessageData(-(sLONG(click.fWheel) * 48)));
  Notify(this, kMsgLiveScrollEnds, nullptr);
}

sLONG VCellScrolledView::GetCursorID(VClic& click) {
  if (!fCellView) return 0;
  switch (fCellView->RoleOf(this)) {
    case kRoleCells: return fCellView->DoFindCursorInCell(this, click.GetX(), click.GetY());
    case kRoleColHeader: return fCellView->DoFindCursorInColHeader(this, click.GetX(), click.GetY());
    case kRoleRowHeader: return fCellView->DoFindCursorInRowHeader(this, click.GetX(), click.GetY());
    case kRoleColFooter: return fCellView->DoFindCursorInColFooter(this, click.GetX(), click.GetY());
    default: return 0;
  }
}

void VCellScrolledView::MouseStillDown(VClic& click) {
  if (fCellView) fCellView->MouseStillDownInPart(this, click);
}

bool VCellScrolledView::DispatchClick(VClic& click) {
  click.Offset(fOriginX, fOriginY);
  if (fCellView) {
    const sLONG role = fCellView->RoleOf(this);
    VSplittedPane* pane = GetPane();
    if (role == kRoleCells && !click.fButtonUp && pane && !pane->IsActivePane()) fCellView->SetActivePane(pane);
    if (!click.fButtonUp && !click.fContext) {
      bool handled = false;
      switch (role) {
        case kRoleCells: handled = fCellView->HandleClicInCell(this, click); break;
        case kRoleColHeader: handled = fCellView->HandleClicInColHeader(this, click); break;
        case kRoleRowHeader: handled = fCellView->HandleClicInRowHeader(this, click); break;
        case kRoleColFooter: handled = fCellView->HandleClicInColFooter(this, click); break;
        default: break;
      }
      if (handled) return true;
    }
  }
  return VView::DispatchClick(click);
}

bool VCellScrolledView::MouseDown(VClic& click) {
  if (!fCellView) return true;
  sLONG column = 0, row = 0;
  fCellView->FindCell(click.GetX(), click.GetY(), column, row, true);
  switch (fCellView->RoleOf(this)) {
    case kRoleCells: fCellView->DoClicInCell(this, column, row, click); break;
    case kRoleColHeader: fCellView->DoClicInColHeader(this, column, row, click); break;
    case kRoleRowHeader: fCellView->DoClicInRowHeader(this, column, row, click); break;
    case kRoleColFooter: fCellView->DoClicInColFooter(this, column, row, click); break;
    default: break;
  }
  return true;
}

// ---- Cloning and children

VFrame* VCellScrolledView::Clone(VView* parent, VPainter* measuring) {
  auto* view = new VCellScrolledView(parent, fCellView);
  view->CopyFrom(parent, this, measuring);
  return view;
}

void VCellScrolledView::CopyFrom(VView* parent, VFrame* source, VPainter* measuring) {
  VScrolledView::CopyFrom(parent, source, measuring);
  auto* other = static_cast<VCellScrolledView*>(source);
  fFirstColumn = other->fFirstColumn;
  if (!fCellView) return;
  // Frames of body cells get a copy here; those of headers and footers (no body cell) do not.
  const std::vector<VFrame*> children = other->GetChildren();
  for (VFrame* child : children) {
    sLONG column = 0, row = 0;
    fCellView->FindCellOfFrame(child, column, row);
    if (column == 0) continue;
    if (VFrame* copy = child->Clone(this, measuring)) fCellView->SetCellFrame(this, column, row, copy, false, 1);
  }
}

void VCellScrolledView::RemoveChild(VFrame* frame) {
  VScrolledView::RemoveChild(frame);
  if (fCellView) fCellView->RemoveFrameFromCells(frame);
}

// ---- Drawing

void VCellScrolledView::GetRowsRange(sLONG& first, sLONG& last) const {
  const VCellView& view = *fCellView;
  const sLONG role = view.RoleOf(this);
  if (role == kRoleColHeader || role == kRoleColFooter) {
    first = last = 1;
    return;
  }
  first = view.FindRow(fOriginY, true);
  if (first == 0) first = 1;
  last = view.FindRow(fOriginY + fHeight, true);
  if (last == 0) last = view.fDrawGhostRows ? view.fRowCount : view.fShownRowCount;
  if (last == 0) {
    if (view.fDrawGhostRows) last = first;
    else first = 0;
  }
}

void VCellScrolledView::GetColsRange(sLONG& first, sLONG& last) const {
  const VCellView& view = *fCellView;
  if (view.RoleOf(this) == kRoleRowHeader) {
    first = last = 1;
    return;
  }
  first = view.FindCol(fOriginX, true);
  if (first == 0) first = 1;
  last = view.FindCol(fOriginX + fWidth, true);
  if (last == 0) last = view.fShownColCount;
  if (last == 0) first = 0;
}

void VCellScrolledView::Draw(VPainter& painter) {
  ++fDrawCount;
  DrawCells(painter, nullptr);
}

void VCellScrolledView::PaintCell(VPainter& painter, VRegion* region, sLONG role, sLONG column, sLONG row, sLONG x,
                                  sLONG y, sLONG w, sLONG h, sLONG pass) {
  if (region) {
    VRegion cell(x, y, w, h);
    cell.Intersect(*region);
    if (cell.IsEmpty()) return;
  } else if (!painter.IsRectVisible(VRect(x, y, w, h))) {
    return;
  }
  ++fCellsDrawn;
  VSplittedPane* pane = GetPane();
  VCellView& view = *fCellView;
  switch (role) {
    case kRoleCells:
      view.DoPaintCell(painter, region, pane, column, row, x, y, w, h, pane && pane->IsActivePane(), pass, true);
      break;
    case kRoleColHeader: view.DoPaintColHeader(painter, region, pane, column, x, y, w, h, pass, true); break;
    case kRoleRowHeader: view.DoPaintRowHeader(painter, region, pane, row, x, y, w, h, pass, true); break;
    case kRoleColFooter: view.DoPaintColFooter(painter, region, pane, column, x, y, w, h, pass, true); break;
    default: break;
  }
}

void VCellScrolledView::DrawBlock(VPainter& painter, VRegion* region, sLONG role, sLONG r1, sLONG r2, sLONG c1,
                                  sLONG c2, sLONG pass, bool whole) {
  VCellView& view = *fCellView;
  auto rowHeight = [&](sLONG row) {
    if (role == kRoleColHeader) return view.GetColHeaderHeight(true);
    if (role == kRoleColFooter) return view.GetColFooterHeight(true);
    return view.GetRowHeight(row, true);
  };
  const sLONG left = role == kRoleRowHeader ? 0 : view.GetColLeft(c1, true);
  const sLONG top = role == kRoleColHeader || role == kRoleColFooter ? 0 : view.GetRowTop(std::min(r1, view.fShownRowCount), true) +
                                                                             (r1 > view.fShownRowCount && view.fShownRowCount > 0 ? view.GetRowHeight(view.fShownRowCount, true) : 0);
  auto colWidth = [&](sLONG column, sLONG x) {
    if (role == kRoleRowHeader) return view.GetRowHeaderWidth(true);
    sLONG w = view.GetColWidth(column, true);
    if (whole && view.fLastColFills && column == c2) w = std::max(w, fWidth + fOriginX - x);
    return w;
  };
  if (view.fPaintOrder != 0) {
    sLONG x = left;
    for (sLONG column = c1; column <= c2; ++column) {
      const sLONG w = colWidth(column, x);
      if (w == 0) continue;
      sLONG y = top;
      for (sLONG row = r1; row <= r2; ++row) {
        const sLONG h = rowHeight(row);
        if (h == 0) continue;
        PaintCell(painter, region, role, column, row, x, y, w, h, pass);
        y += h;
      }
      x += w;
    }
    return;
  }
  sLONG y = top;
  for (sLONG row = r1; row <= r2; ++row) {
    const sLONG h = rowHeight(row);
    if (h == 0) continue;
    if (whole && role != kRoleColHeader && view.IsWholeRowCell(row)) {
      sLONG w = 0;
      for (sLONG column = c1; column <= c2; ++column) w += colWidth(column, left + w);
      PaintCell(painter, region, role, 1, row, left, y, w, h, pass);
    } else {
      sLONG x = left;
      for (sLONG column = c1; column <= c2; ++column) {
        const sLONG w = colWidth(column, x);
        if (w == 0) continue;
        PaintCell(painter, region, role, column, row, x, y, w, h, pass);
        x += w;
      }
    }
    y += h;
  }
}

void VCellScrolledView::DrawCells(VPainter& painter, VRegion* region) {
  if (!fCellView) return;
  fCellsDrawn = 0;
  VCellView& view = *fCellView;
  const sLONG role = view.RoleOf(this);
  sLONG r1 = 0, r2 = 0, c1 = 0, c2 = 0;
  GetRowsRange(r1, r2);
  GetColsRange(c1, c2);
  if (view.fDrawGhostRows && role != kRoleColHeader && role != kRoleColFooter && view.fRowHeight != 0 && r1 > 0) {
    if (VCellScrolledView* first = view.GetCellArea(view.GetPane(1, 1))) {
      const sLONG shown = view.CountVisibleRows(r1, std::min(r2, view.fRowCount));
      const sLONG extra = (first->GetHeight() - view.fRowHeight * shown) / view.fRowHeight + 1;
      if (extra > 0) r2 += extra;
    }
  }
  for (sLONG pass = 1; pass <= view.fPaintPasses; ++pass) {
    view.PaintPartPrepare(this, painter, region, fOriginX, fOriginY, fWidth, fHeight, pass, true);
    if (r1 > 0 && c1 > 0 && pass >= view.fCellsFirstPass && pass <= view.fCellsLastPass)
      DrawBlock(painter, region, role, r1, r2, c1, c2, pass, true);
    view.PaintPartRestore(this, painter, region, fOriginX, fOriginY, fWidth, fHeight, pass, true);
  }
}

void VCellScrolledView::DrawRanges(VPainter& painter, const VCellRangeList& ranges, VRegion&) {
  VCellView& view = *fCellView;
  const sLONG role = view.RoleOf(this);
  VCellRange visible;
  view.GetVisibleRange(this, visible);
  for (auto* node = ranges.FirstNode(); node; node = node->fNext) {
    ++fDrawCount;
    VCellRange r = *node->fElement;
    r.IntersectWith(visible);
    if (r.IsEmpty()) continue;
    VCellRangeList one;
    one.AddTail(new VCellRange(r));
    VRegion area;
    view.GetRangesRegion(this, one, area);
    painter.SaveClip(false);
    painter.SetClipRegion(area, true);
    const bool across = role == kRoleColHeader || role == kRoleColFooter;
    const sLONG r1 = across ? 1 : r.fTop, r2 = across ? 1 : r.fBottom;
    const sLONG c1 = role == kRoleRowHeader ? 1 : r.fLeft, c2 = role == kRoleRowHeader ? 1 : r.fRight;
    const sLONG x = view.GetColLeft(c1, true), y = view.GetRowTop(r1, true);
    const sLONG w = view.GetColRight(c2, true) - x, h = view.GetRowBottom(r2, true) - y;
    for (sLONG pass = 1; pass <= view.fPaintPasses; ++pass) {
      view.PaintPartPrepare(this, painter, nullptr, x, y, w, h, pass, true);
      if (pass >= view.fCellsFirstPass && pass <= view.fCellsLastPass)
        DrawBlock(painter, nullptr, role, r1, r2, c1, c2, pass, false);
      view.PaintPartRestore(this, painter, nullptr, x, y, w, h, pass, true);
    }
    painter.RestoreClip();
  }
}

// ---- The cell view's default looks and hooks

void VCellView::PaintPartPrepare(VCellScrolledView* view, VPainter& painter, VRegion* region, sLONG x, sLONG y,
                                 sLONG width, sLONG height, sLONG pass, bool scaled) {
  VSplittedPane* pane = view->GetPane();
  switch (RoleOf(view)) {
    case kRoleCells: DoPaintCellPrepare(painter, region, pane, x, y, width, height, pass, scaled); break;
    case kRoleColHeader: DoPaintColHeaderPrepare(painter, region, pane, x, y, width, height, pass, scaled); break;
    case kRoleRowHeader: DoPaintRowHeaderPrepare(painter, region, pane, x, y, width, height, pass, scaled); break;
    case kRoleColFooter: DoPaintColFooterPrepare(painter, region, pane, x, y, width, height, pass, scaled); break;
    default: break;
  }
}

void VCellView::PaintPartRestore(VCellScrolledView* view, VPainter& painter, VRegion* region, sLONG x, sLONG y,
                                 sLONG width, sLONG height, sLONG pass, bool scaled) {
  VSplittedPane* pane = view->GetPane();
  switch (RoleOf(view)) {
    case kRoleCells: DoPaintCellRestore(painter, region, pane, x, y, width, height, pass, scaled); break;
    case kRoleColHeader: DoPaintColHeaderRestore(painter, region, pane, x, y, width, height, pass, scaled); break;
    case kRoleRowHeader: DoPaintRowHeaderRestore(painter, region, pane, x, y, width, height, pass, scaled); break;
    case kRoleColFooter: DoPaintColFooterRestore(painter, region, pane, x, y, width, height, pass, scaled); break;
    default: break;
  }
}

void VCellView::MouseStillDownInPart(VCellScrolledView* view, VClic& click) {
  switch (RoleOf(view)) {
    case kRoleCells: DoDragInCell(view, click); break;
    case kRoleColHeader: DoDragInColHeader(view, click); break;
    case kRoleColFooter: DoDragInColFooter(view, click); break;
    case kRoleRowHeader: DoDragInRowHeader(view, click); break;
    default: break;
  }
}

void VCellView::DoPaintCellPrepare(VPainter& painter, VRegion*, VSplittedPane*, sLONG, sLONG, sLONG, sLONG, sLONG,
                                   bool) {
  painter.SetBackColor(0);
  painter.SetLinePattern(3);
  painter.SetLineColor(10);
  painter.SetLineWidth(1.0);
}

void VCellView::DoPaintCell(VPainter& painter, VRegion*, VSplittedPane*, sLONG, sLONG, sLONG x, sLONG y, sLONG width,
                            sLONG height, bool, sLONG, bool) {
  painter.EraseRect(x, y, width, height);
  painter.DrawTwoLinesBy(x, y + height - 1, width - 1, 0, 0, -(height - 1));
}

void VCellView::DoPaintCellRestore(VPainter& painter, VRegion*, VSplittedPane* pane, sLONG, sLONG, sLONG, sLONG,
                                   sLONG pass, bool) {
  painter.SetLinePattern(6);
  if (!fSelectionVisible || pass != fPaintPasses) return;
  VCellScrolledView* area = GetCellArea(pane);
  if (!area) return;
  if (!fSelection.IsEmpty() && fHiliteKind != 2) {
    VRegion region;
    GetRangesRegion(area, fSelection, region);
    if (!region.IsEmpty()) DoHiliteSelection(area, fSelection, painter, region);
  }
  if (pane->IsActivePane() && fCurrentCellVisible && fCurrentCol && fCurrentRow) {
    VRect rect;
    GetCellRectInView(area, fCurrentCol, fCurrentRow, rect, true);
    if (!rect.IsEmpty()) DoHiliteCurrentCell(painter, fCurrentCol, fCurrentRow, rect);
  }
}

void VCellView::DoPaintColHeader(VPainter& painter, VRegion*, VSplittedPane*, sLONG column, sLONG x, sLONG y,
                                 sLONG width, sLONG height, sLONG, bool) {
  VStr<31> letters;
  ColumnNumberToString(letters, column);
  const sLONG state = fHiliteHeaders && IsColSelected(column) ? kStatePushed : kStateNormal;
  painter.DrawThemeFrame(kPartBevelButton, state, x, y, width, height, &letters, nullptr);
}

void VCellView::DoPaintRowHeader(VPainter& painter, VRegion*, VSplittedPane*, sLONG row, sLONG x, sLONG y,
                                 sLONG width, sLONG height, sLONG, bool) {
  VStr<31> number;
  number.FromLong(row);
  const sLONG state = fHiliteHeaders && IsRowSelected(row) ? kStatePushed : kStateNormal;
  painter.DrawThemeFrame(kPartBevelButton, state, x, y, width, height, &number, nullptr);
}

void VCellView::DoPaintColFooter(VPainter& painter, VRegion*, VSplittedPane*, sLONG, sLONG x, sLONG y, sLONG width,
                                 sLONG height, sLONG, bool) {
  painter.DrawThemeFrame(kPartEditField, kStateNormal, x, y, width, height, nullptr, nullptr);
}

void VCellView::DoHiliteSelection(VCellScrolledView* view, const VCellRangeList& ranges, VPainter& painter,
                                  VRegion& region) {
  if (fHiliteKind == 1) painter.InvertRegion(region);
  else if (fHiliteKind == 2) view->DrawRanges(painter, ranges, region);
}

void VCellView::DoHiliteCurrentCell(VPainter& painter, sLONG, sLONG, const VRect& rect) {
  const sLONG inset = fHiliteKind == 2 ? 1 : 2;
  VRegion ring(rect);
  ring.Subtract(VRect(rect.GetLeft() + inset, rect.GetTop() + inset, rect.GetWidth() - 2 * inset,
                      rect.GetHeight() - 2 * inset));
  painter.InvertRegion(ring);
}

sLONG VCellView::DoFindCursorInColHeader(VCellScrolledView*, sLONG x, sLONG) {
  if (!fColsSizeable) return 0;
  const sLONG c = FindCol(x, true);
  if (c == 0) return 0;
  const sLONG left = GetColLeft(c, true), width = GetColWidth(c, true);
  if (c > 1 && x - left <= 3) return kCursorColumnEdge;
  if (left + width - x <= 3 && !(c == fShownColCount && fLastColFills) && (c < fColCount || fColsAdjust == 0))
    return kCursorColumnEdge;
  return 0;
}

sLONG VCellView::DoFindCursorInRowHeader(VCellScrolledView*, sLONG, sLONG y) {
  if (!fRowsSizeable) return 0;
  const sLONG r = FindRow(y, true);
  if (r == 0) return 0;
  const sLONG top = GetRowTop(r, true), height = GetRowHeight(r, true);
  if (r > 1 && y - top <= 3) return kCursorRowEdge;
  if (top + height - y <= 3 && (r < fRowCount || fRowsAdjust == 0)) return kCursorRowEdge;
  return 0;
}

void VCellView::GetRangesRegion(VCellScrolledView* view, const VCellRangeList& ranges, VRegion& region) const {
  region.Set(VRect(0, 0, 0, 0));
  VCellRange visible;
  GetVisibleRange(view, visible);
  sLONG x0 = 0, y0 = 0;
  view->GetScrollPosition(x0, y0);
  for (auto* node = ranges.FirstNode(); node; node = node->fNext) {
    const VCellRange& r = *node->fElement;
    if (!r.Intersects(visible)) continue;
    const sLONG lastColumn = std::min(r.fRight, visible.fRight), lastRow = std::min(r.fBottom, visible.fBottom);
    const sLONG left = std::max(GetColLeft(r.fLeft, true) - x0, 0), top = std::max(GetRowTop(r.fTop, true) - y0, 0);
    const sLONG right = std::min(GetColRight(lastColumn, true) - x0, view->GetWidth());
    const sLONG bottom = std::min(GetRowBottom(lastRow, true) - y0, view->GetHeight());
    if (right > left && bottom > top) region.Union(VRect(left + x0, top + y0, right - left, bottom - top));
  }
}

void VCellView::DrawRangeFrame(VPainter* given, const VCellRange& range, sLONG thickness, bool scaled) {
  VPainter* painter = given ? given : GetPainter();
  if (!painter) return;
  painter->SaveClip(false);
  const sLONG outside = thickness - (thickness >> 1), inside = thickness - outside;
  for (VSplittedPane* pane : fPanes) {
    VCellScrolledView* area = GetCellArea(pane);
    if (!area) continue;
    sLONG x0 = 0, y0 = 0;
    area->GetScrollPosition(x0, y0);
    PushPaneOrigin(*painter, area);
    VRegion clip;
    area->GetVisibleRegion(clip);
    painter->SetClipRegionDevice(clip, false);
    auto edge = [&](bool columns, sLONG n, bool end) {
      const sLONG shown = columns ? fShownColCount : fShownRowCount;
      if (n == VCellRange::kEnd || n > shown) n = shown + 1;
      if (!end) return columns ? GetColLeft(n, scaled) : GetRowTop(n, scaled);
      if (n > shown) return columns ? GetColRight(shown, scaled) : GetRowBottom(shown, scaled);
      return columns ? GetColRight(n, scaled) : GetRowBottom(n, scaled);
    };
    const sLONG left = edge(true, range.fLeft, false) - x0, top = edge(false, range.fTop, false) - y0;
    const sLONG right = edge(true, range.fRight, true) - x0, bottom = edge(false, range.fBottom, true) - y0;
    VRegion ring(left - outside, top - outside, right - left + 2 * outside, bottom - top + 2 * outside);
    ring.Subtract(VRect(left + inside, top + inside, right - left - 2 * inside, bottom - top - 2 * inside));
    if (!ring.IsEmpty()) {
      painter->PushOrigin(x0, y0);
      painter->InvertRegion(ring);
      painter->PopOrigin();
    }
    painter->PopOrigin();
  }
  painter->RestoreClip();
  if (!given) ReleasePainter();
}

void VCellView::InvalidateCell(sLONG column, sLONG row, bool activePaneOnly, sLONG mode) {
  VRect rect;
  GetCellRect(column, row, rect, true);
  InvalidateInPanes(rect, activePaneOnly, mode);
}

void VCellView::InvalidateCol(sLONG column, bool activePaneOnly, sLONG mode) {
  VRect rect;
  GetColRect(column, rect);
  InvalidateInPanes(rect, activePaneOnly, mode);
}

void VCellView::InvalidateRow(sLONG row, bool activePaneOnly, sLONG mode) {
  VRect rect;
  GetRowRect(row, rect);
  InvalidateInPanes(rect, activePaneOnly, mode);
}

void VCellView::InvalidateInPanes(const VRect& rect, bool activePaneOnly, sLONG mode) {
  for (VSplittedPane* pane : fPanes) {
    if (activePaneOnly && !IsActivePane(pane)) continue;
    if (VCellScrolledView* area = GetCellArea(pane))
      area->InvalidateRect(rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight(), mode);
  }
}

void VCellView::RedrawRangesInPane(VPainter& painter, VCellScrolledView* view, const VCellRangeList& ranges) {
  if (!view) return;
  painter.SaveClip(false);
  PushPaneOrigin(painter, view);
  VRegion visible;
  view->GetVisibleRegion(visible);
  painter.SetClipRegionDevice(visible, false);
  view->DrawRanges(painter, ranges, visible);
  painter.PopOrigin();
  painter.RestoreClip();
}

void VCellView::RedrawRanges(const VCellRangeList& ranges, bool content, bool colHeader, bool rowHeader, sLONG scope) {
  VPainter* painter = GetPainter();
  if (!painter) return;
  painter->SaveClip(false);
  for (VSplittedPane* pane : fPanes) {
    const bool active = IsActivePane(pane);
    if ((scope == 1 && !active) || (scope == 2 && active)) continue;
    if (content) RedrawRangesInPane(*painter, GetCellArea(pane), ranges);
    if (colHeader) RedrawRangesInPane(*painter, dynamic_cast<VCellScrolledView*>(pane->GetTopView()), ranges);
    if (rowHeader) RedrawRangesInPane(*painter, dynamic_cast<VCellScrolledView*>(pane->GetLeftView()), ranges);
  }
  painter->RestoreClip();
  ReleasePainter();
}

void VCellView::FindCellAtPoint(sLONG x, sLONG y, sLONG& column, sLONG& row) {
  column = row = 0;
  for (VSplittedPane* pane : fPanes) {
    const sLONG px = x - pane->GetX(), py = y - pane->GetY();
    const std::vector<VFrame*>& children = pane->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      auto* view = dynamic_cast<VCellScrolledView*>(*it);
      if (!(*it)->IsVisible() || !(*it)->ContainsInParent(px, py)) continue;
      if (!view) return;
      sLONG ox = 0, oy = 0;
      view->GetScrollPosition(ox, oy);
      const sLONG gx = px - view->GetX() + ox, gy = py - view->GetY() + oy;
      switch (RoleOf(view)) {
        case 0: column = FindCol(gx, true), row = FindRow(gy, true); break;
        case 1:
        case 3: column = FindCol(gx, true); break;
        case 2: row = FindRow(gy, true); break;
        default: break;
      }
      return;
    }
  }
}

}  // namespace oldbox
