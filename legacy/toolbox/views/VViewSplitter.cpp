#include "legacy/toolbox/views/VViewSplitter.h"

#include <algorithm>

#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VPaneSplitter.h"
#include "legacy/toolbox/views/VScrollBar.h"
#include "legacy/toolbox/views/VScrolledView.h"
#include "legacy/toolbox/views/VSplitBars.h"

namespace oldbox {

namespace {
constexpr sLONG kHalfBar = 5;

bool Shows(const VFrame* frame) { return frame && frame->IsDisplayed(); }
}  // namespace

VViewSplitter::VViewSplitter(VView* parent, bool verticalBar, bool horizontalBar, bool verticalArea,
                             bool horizontalArea)
    : VViewScroller(parent, verticalBar, horizontalBar, false, false) {
  SetVerticalSplitArea(verticalArea, true);
  SetHorizontalSplitArea(horizontalArea, true);
}

void VViewSplitter::Park(VFrame* frame) {
  if (!frame) return;
  frame->SetPosition(-1000, -1000, 0);
  frame->SetSize(0, 0, 0);
}

// ---- Side frames

void VViewSplitter::SetSideView(Side side, VFrame* frame, bool disposeOld, bool relayout) {
  if (IsSplit()) return;
  VFrame* old = fSides[side];
  if (old && old != frame && disposeOld) {
    fSides[side] = nullptr;
    old->Close();
    delete old;
  }
  fSides[side] = frame;
  if (frame && frame->GetParent() != this) frame->SetParent(this);
  if (relayout) Layout(1);
}

VFrame* VViewSplitter::DetachSideView(Side side, bool relayout) {
  VFrame* old = fSides[side];
  if (old) SetSideView(side, nullptr, false, relayout);
  return old;
}

void VViewSplitter::ShowSideView(Side side, bool show, bool relayout) {
  if (VFrame* frame = fSides[side]) {
    frame->SetVisible(show);
    frame->SetDisplayed(show);
  }
  if (relayout) Layout(1);
}

void VViewSplitter::SetCornerMode(Corner corner, uBYTE mode) {
  if (fCornerModes[corner] == mode) return;
  fCornerModes[corner] = mode;
  Layout(1);
}

// ---- Bars and areas

void VViewSplitter::ShowHorizontalBar(bool show, bool layout) {
  if (IsSplit()) {
    fFirst->ShowHorizontalBar(show, layout);
    fSecond->ShowHorizontalBar(show, layout);
    return;
  }
  if (show && !fHorizontalBar) {
    VViewScroller::ShowHorizontalBar(true, false);
    if (fHorizontalAreaWish) {
      fHorizontalAreaWish = false;
      SetHorizontalSplitArea(true, false);
    }
  } else if (!show && fHorizontalBar) {
    VViewScroller::ShowHorizontalBar(false, false);
    if (fHorizontalArea) {
      fHorizontalArea->Close();
      delete fHorizontalArea;
      fHorizontalArea = nullptr;
    }
  }
  if (layout) Layout(1);
}

void VViewSplitter::ShowVerticalBar(bool show, bool layout) {
  if (IsSplit()) {
    fFirst->ShowVerticalBar(show, layout);
    fSecond->ShowVerticalBar(show, layout);
    return;
  }
  if (show && !fVerticalBar) {
    VViewScroller::ShowVerticalBar(true, false);
    if (fVerticalAreaWish) {
      fVerticalAreaWish = false;
      SetVerticalSplitArea(true, true);
    }
  } else if (!show && fVerticalBar) {
    VViewScroller::ShowVerticalBar(false, false);
    if (fVerticalArea) {
      fVerticalArea->Close();
      delete fVerticalArea;
      fVerticalArea = nullptr;
    }
  }
  if (layout) Layout(1);
}

void VViewSplitter::SetHorizontalSplitArea(bool show, bool relayout) {
  if (IsSplit()) {
    fFirst->SetHorizontalSplitArea(show, relayout);
    fSecond->SetHorizontalSplitArea(show, relayout);
    return;
  }
  if (fHorizontalAreaWish == show) return;
  fHorizontalAreaWish = show;
  if (show && fHorizontalBar && !fHorizontalArea) {
    fHorizontalArea = new VSplitArea(this, 0);
  } else if (!show && fHorizontalArea) {
    fHorizontalArea->Close();
    delete fHorizontalArea;
    fHorizontalArea = nullptr;
  }
  if (relayout) Layout(1);
}

void VViewSplitter::SetVerticalSplitArea(bool show, bool relayout) {
  if (IsSplit()) {
    fFirst->SetVerticalSplitArea(show, relayout);
    fSecond->SetVerticalSplitArea(show, relayout);
    return;
  }
  if (fVerticalAreaWish == show) return;
  fVerticalAreaWish = show;
  if (show && fVerticalBar && !fVerticalArea) {
    fVerticalArea = new VSplitArea(this, 1);
  } else if (!show && fVerticalArea) {
    fVerticalArea->Close();
    delete fVerticalArea;
    fVerticalArea = nullptr;
  }
  if (relayout) Layout(1);
}

bool VViewSplitter::IsHorizontalScrollBarShown() const { return fHorizontalBar && fHorizontalBar->IsVisible(); }
bool VViewSplitter::IsVerticalScrollBarShown() const { return fVerticalBar && fVerticalBar->IsVisible(); }

VScrolledView* VViewSplitter::GetScrolledView() const {
  if (fContentView) return fContentView;
  return fFirst ? fFirst->GetScrolledView() : nullptr;
}

// ---- Layout

void VViewSplitter::CornerSize(uBYTE mode, sLONG h, sLONG v, sLONG& width, sLONG& height) {
  width = height = 0;
  switch (mode) {
    case 0: if (h > 0) width = v > 0 ? v : h, height = h; break;
    case 1: if (v > 0) width = v, height = h > 0 ? h : v; break;
    case 2: if (h > 0 && v == 0) width = height = h; break;
    case 3: if (v > 0 && h == 0) width = height = v; break;
    case 4: if (h > 0 || v > 0) width = v > 0 ? v : h, height = h > 0 ? h : v; break;
    default: if (h > 0 && v > 0) width = v, height = h; break;
  }
}

sLONG VViewSplitter::ThicknessOf(Side side, bool height) const {
  const VFrame* frame = fSides[side];
  if (!Shows(frame)) return 0;
  return height ? frame->GetHeight() : frame->GetWidth();
}

void VViewSplitter::Layout(sLONG mode) {
  if (IsSplit()) LayoutHalves(mode);
  else if (fContentView) LayoutLeaf(mode);
  else return;
  if (IsVisible()) Invalidate(mode);
}

void VViewSplitter::LayoutLeaf(sLONG mode) {
  const sLONG T = ThicknessOf(kTopView, true), L = ThicknessOf(kLeftView, false);
  const sLONG R = ThicknessOf(kRightView, false), B = ThicknessOf(kBottomView, true);
  const sLONG HB = fHorizontalBar ? fHorizontalBar->GetHeight() : 0;
  const sLONG VB = fVerticalBar ? fVerticalBar->GetWidth() : 0;
  fAtGrowBox = TouchesSizeBox();
  sLONG G = 0;
  if (HB != VB && fAtGrowBox)
    if (VLookHandler* look = GetLookHandler()) G = look->GetMetric(fSmallBars ? 5 : 2);
  const sLONG CW = std::max(fWidth - VB - L - R, 0), CH = std::max(fHeight - HB - T - B, 0);
  VScrolledView* view = fContentView;
  view->SetPosition(L, T, mode);
  view->SetSize(CW, CH, mode);
  sLONG ox = 0, oy = 0;
  view->GetScrollPosition(ox, oy);
  if (view->GetWidthFollowsFrame()) {
    view->SetContentWidth(CW, false, 0);
    view->ScrollToX(0, false, 0);
  } else if (ox < 0) {
    view->ScrollToX(0, false, 0);
  }
  if (view->GetHeightFollowsFrame()) {
    view->SetContentHeight(CH, false, 0);
    view->ScrollToY(0, false, 0);
  } else if (oy < 0) {
    view->ScrollToY(0, false, 0);
  }
  // The boxes by the bars.
  const sLONG W = ThicknessOf(kHorizontalBarBox, false), H = ThicknessOf(kVerticalBarBox, true);
  if (VFrame* box = fSides[kVerticalBarBox]) {
    if (VB > 0) box->SetPosition(fWidth - VB, 0, mode), box->SetSize(VB, H, mode);
    else Park(box);
  }
  if (VFrame* box = fSides[kHorizontalBarBox]) {
    if (HB > 0) box->SetPosition(0, fHeight - HB, mode), box->SetSize(W, HB, mode);
    else Park(box);
  }
  if (VFrame* box = fSides[kScrollBarsCorner]) {
    if (fHorizontalBar && fVerticalBar) box->SetPosition(fWidth - VB, fHeight - HB, mode), box->SetSize(VB, HB, mode);
    else Park(box);
  }
  sLONG position = 0, maximum = 0, page = 0;
  if (fVerticalBar) {
    view->GetVerticalScrollInfo(position, maximum, page);
    const sLONG A = fVerticalArea && (fMinSplitHeight == -1 || fMinSplitHeight < (fHeight >> 1)) ? kHalfBar : 0;
    if (fVerticalArea) {
      if (A) fVerticalArea->SetPosition(fWidth - VB, H, mode), fVerticalArea->SetSize(VB, A, mode);
      else Park(fVerticalArea);
    }
    fVerticalBar->SetPosition(fWidth - VB, A + H, mode);
    fVerticalBar->SetSize(VB, fHeight - G - A - HB - H + (fHorizontalBar ? 1 : 0), mode);
    FeedScrollBar(fVerticalBar, position, maximum, page, mode);
  }
  if (fHorizontalBar) {
    view->GetHorizontalScrollInfo(position, maximum, page);
    const sLONG A = fHorizontalArea && (fMinSplitWidth == -1 || fMinSplitWidth < (fWidth >> 1)) ? kHalfBar : 0;
    if (fHorizontalArea) {
      if (A) fHorizontalArea->SetPosition(W, fHeight - HB, mode), fHorizontalArea->SetSize(A, HB, mode);
      else Park(fHorizontalArea);
    }
    fHorizontalBar->SetPosition(A + W, fHeight - HB, mode);
    fHorizontalBar->SetSize(fWidth - G - A - VB - W + (fVerticalBar ? 1 : 0), HB, mode);
    FeedScrollBar(fHorizontalBar, position, maximum, page, mode);
  }
  // Each corner where its two side views meet.
  struct CornerPlace {
    Side side;
    Corner corner;
    sLONG h, v;
    bool right, bottom;
  };
  const CornerPlace corners[] = {{kTopLeftCorner, kTopLeft, T, L, false, false},
                                 {kTopRightCorner, kTopRight, T, R, true, false},
                                 {kBottomLeftCorner, kBottomLeft, B, L, false, true},
                                 {kBottomRightCorner, kBottomRight, B, R, true, true}};
  sLONG cornerWidth[4] = {}, cornerHeight[4] = {};
  for (const CornerPlace& place : corners) {
    CornerSize(fCornerModes[place.corner], place.h, place.v, cornerWidth[place.corner], cornerHeight[place.corner]);
    VFrame* frame = fSides[place.side];
    if (!frame) continue;
    const sLONG w = cornerWidth[place.corner], h = cornerHeight[place.corner];
    if (w <= 0 || h <= 0) {
      Park(frame);
      continue;
    }
    frame->SetPosition(place.right ? fWidth - VB - w : 0, place.bottom ? fHeight - HB - h : 0, mode);
    frame->SetSize(w, h, mode);
  }
  sLONG cx = 0, cy = 0;
  view->GetScrollPosition(cx, cy);
  // Side views follow the content along their long axis.
  auto follow = [&](VFrame* side, bool horizontal) {
    auto* scrolled = side->IsScrolled() ? static_cast<VScrolledView*>(side) : nullptr;
    if (!scrolled) return;
    if (horizontal) {
      scrolled->SetContentWidth(view->GetContentWidth(), false, 0);
      scrolled->ScrollToX(cx, false, 0);
    } else {
      scrolled->SetContentHeight(view->GetContentHeight(), false, 0);
      scrolled->ScrollToY(cy, false, 0);
    }
  };
  if (VFrame* top = fSides[kTopView]; Shows(top)) {
    const sLONG x0 = L > 0 ? L : cornerWidth[kTopLeft];
    top->SetPosition(x0, 0, 1);
    top->SetSize(fWidth - x0 - VB - (R > 0 ? R : cornerWidth[kTopRight]), top->GetHeight(), 1);
    follow(top, true);
  }
  if (VFrame* left = fSides[kLeftView]; Shows(left)) {
    const sLONG y0 = T > 0 ? T : cornerHeight[kTopLeft];
    left->SetPosition(0, y0, 1);
    left->SetSize(left->GetWidth(), fHeight - y0 - HB - (B > 0 ? B : cornerHeight[kBottomLeft]), 1);
    follow(left, false);
  }
  if (VFrame* bottom = fSides[kBottomView]; Shows(bottom)) {
    const sLONG x0 = L > 0 ? L : cornerWidth[kBottomLeft];
    bottom->SetPosition(x0, T + CH, 1);
    bottom->SetSize(fWidth - x0 - VB - (R > 0 ? R : cornerWidth[kBottomRight]), bottom->GetHeight(), 1);
    follow(bottom, true);
  }
  if (VFrame* right = fSides[kRightView]; Shows(right)) {
    const sLONG y0 = T > 0 ? T : cornerHeight[kTopRight];
    right->SetPosition(L + CW, y0, mode);
    right->SetSize(right->GetWidth(), fHeight - y0 - HB - (B > 0 ? B : cornerHeight[kBottomRight]), mode);
    follow(right, false);
  }
}

void VViewSplitter::LayoutHalves(sLONG mode) {
  fAtGrowBox = false;
  fFirst->SetPosition(0, 0, mode);
  if (fStacked) {
    const sLONG first = fFirst->GetHeight(), total = first + fSecond->GetHeight() + kHalfBar;
    const sLONG height = total ? first + (fHeight - total) * first / total : first;
    fFirst->SetSize(fWidth, height, mode);
    fSplitBar->SetPosition(0, height, mode);
    fSplitBar->SetSize(fWidth, kHalfBar, mode);
    fSecond->SetPosition(0, height + kHalfBar, mode);
    fSecond->SetSize(fWidth, fHeight - height - kHalfBar, mode);
  } else {
    const sLONG first = fFirst->GetWidth(), total = first + fSecond->GetWidth() + kHalfBar;
    const sLONG width = total ? first + first * (fWidth - total) / total : first;
    fFirst->SetSize(width, fHeight, mode);
    fSplitBar->SetPosition(width, 0, mode);
    fSplitBar->SetSize(kHalfBar, fHeight, mode);
    fSecond->SetPosition(width + kHalfBar, 0, mode);
    fSecond->SetSize(fWidth - width - kHalfBar, fHeight, mode);
  }
}

// ---- Scrolling

void VViewSplitter::MoveContentBy(sLONG dx, sLONG dy) {
  if (fContentView) fContentView->OffsetOriginBy(dx, dy);
  auto shift = [](VFrame* side, sLONG x, sLONG y) {
    if (side && side->IsScrolled()) static_cast<VScrolledView*>(side)->OffsetOriginBy(x, y);
  };
  if (dx != 0) shift(fSides[kTopView], dx, 0), shift(fSides[kBottomView], dx, 0);
  if (dy != 0) shift(fSides[kLeftView], 0, dy), shift(fSides[kRightView], 0, dy);
}

void VViewSplitter::ScrollContentWithPainter(VPainter& painter, sLONG dx, sLONG dy) {
  if ((dx == 0 && dy == 0) || !fContentView) return;
  const sWORD look = painter.GetLook();
  VViewScroller::ScrollContentWithPainter(painter, dx, dy);
  auto side = [&](VFrame* frame, bool horizontal) {
    if (!frame || !frame->IsScrolled()) return;
    auto* view = static_cast<VScrolledView*>(frame);
    const sLONG amount = horizontal ? dx : dy;
    if (!view->IsVisible()) {
      view->OffsetOriginBy(horizontal ? amount : 0, horizontal ? 0 : amount);
    } else if (amount != 0) {
      painter.SetLook(look);
      sLONG ox = 0, oy = 0;
      view->GetScrollPosition(ox, oy);
      if (horizontal) painter.PushOrigin(view->GetX() - ox - dx, view->GetY());
      else painter.PushOrigin(view->GetX(), view->GetY() - oy - dy);
      view->ScrollContentsBy(painter, horizontal ? amount : 0, horizontal ? 0 : amount);
      painter.PopOrigin();
    } else {
      view->SetRedrawPending(false);
    }
  };
  side(fSides[kTopView], true);
  side(fSides[kBottomView], true);
  side(fSides[kLeftView], false);
  side(fSides[kRightView], false);
}

// ---- Notifications

intptr_t VViewSplitter::Notify(VFrame* sender, sLONG message, void* data) {
  if (!fParent) return 0;
  const bool fromOutside = fParentSplitter && sender != fParentSplitter;
  switch (message) {
    case kMsgContentSizeChanged:
      if (fromOutside) return fParentSplitter->Notify(sender, message, data), 1;
      if (IsSplit()) {
        fFirst->Notify(this, message, data);
        fSecond->Notify(this, message, data);
      } else if (fContentView) {
        Layout(1);
      }
      return 1;
    case kMsgSplitAreaPressed:
      return DragSplitArea(static_cast<VSplitArea*>(sender), *static_cast<VClic*>(data));
    case kMsgSplitBarPressed:
      return DragSplitBar(static_cast<VSplitBar*>(sender), *static_cast<VClic*>(data));
    case kMsgRemoveSplit: UnSplit(true); return 1;
    case kMsgFocusedScrolledView: {
      if (fromOutside) return fParentSplitter->Notify(sender, message, data), 1;
      auto* answer = static_cast<VFrame**>(data);
      if (IsSplit()) {
        fFirst->Notify(this, message, data);
        if (!*answer) fSecond->Notify(this, message, data);
      } else {
        *answer = fContentView && fContentView->IsFocused() ? fContentView : nullptr;
      }
      return 1;
    }
    default: return VViewScroller::Notify(sender, message, data);
  }
}

// ---- Cloning

VFrame* VViewSplitter::Clone(VView* parent, VPainter* measuring) {
  auto* copy = new VViewSplitter(parent, fVerticalBar != nullptr, fHorizontalBar != nullptr, fVerticalAreaWish,
                                 fHorizontalAreaWish);
  copy->CopyFrom(parent, this, measuring);
  return copy;
}

void VViewSplitter::CopyFrom(VView* parent, VFrame* source, VPainter* measuring) {
  VFrame::CopyFrom(parent, source, measuring);
  auto* other = static_cast<VViewSplitter*>(source);
  for (sLONG side = 0; side < kSideCount; ++side)
    if (VFrame* frame = other->fSides[side]) fSides[side] = frame->Clone(this, measuring);
  if (other->fContentView) {
    if (VFrame* view = other->fContentView->Clone(this, measuring)) SetContentView(static_cast<VScrolledView*>(view), false);
  }
  fBlitScrolling = other->fBlitScrolling;
  fDeferDrawing = other->fDeferDrawing;
  fMinSplitWidth = other->fMinSplitWidth, fMinSplitHeight = other->fMinSplitHeight;
  if (fHorizontalAreaWish != other->fHorizontalAreaWish) SetHorizontalSplitArea(other->fHorizontalAreaWish, false);
  if (fVerticalAreaWish != other->fVerticalAreaWish) SetVerticalSplitArea(other->fVerticalAreaWish, false);
  std::copy(std::begin(other->fCornerModes), std::end(other->fCornerModes), fCornerModes);
}

// ---- Halves

void VViewSplitter::HandOverTo(VViewSplitter* other) {
  const std::vector<VFrame*> children = fChildren;
  for (VFrame* child : children)
    if (child != other) child->SetParent(other);
  for (sLONG side = 0; side < kSideCount; ++side) other->fSides[side] = fSides[side], fSides[side] = nullptr;
  other->fContentView = fContentView, fContentView = nullptr;
  other->fHorizontalBar = fHorizontalBar, fHorizontalBar = nullptr;
  other->fVerticalBar = fVerticalBar, fVerticalBar = nullptr;
  other->fHorizontalArea = fHorizontalArea, fHorizontalArea = nullptr;
  other->fVerticalArea = fVerticalArea, fVerticalArea = nullptr;
  other->fHorizontalAreaWish = fHorizontalAreaWish, other->fVerticalAreaWish = fVerticalAreaWish;
}

bool VViewSplitter::Split(bool stacked, sLONG position) {
  if (IsSplit() || !fContentView || position < 0) return false;
  const sLONG extent = stacked ? fHeight : fWidth, minimum = stacked ? fMinSplitHeight : fMinSplitWidth;
  if (minimum != -1 && ((extent - kHalfBar) >> 1) < minimum) return false;
  VFrame* focus = GetFocus();
  MoveIntoChildren(stacked);
  fFirst->fParentSplitter = fSecond->fParentSplitter = this;
  fStacked = stacked;
  fSplitBar = new VSplitBar(this, stacked ? 1 : 0);
  if (minimum != -1) {
    position = std::max(position, minimum);
    if (extent - position - kHalfBar < minimum) position = extent - minimum - kHalfBar;
  }
  if (stacked) {
    fSplitBar->SetPosition(0, position, 1), fSplitBar->SetSize(fWidth, kHalfBar, 1);
    fFirst->SetPosition(0, 0, 1), fFirst->SetSize(fWidth, position, 1);
    fSecond->SetPosition(0, position + kHalfBar, 1), fSecond->SetSize(fWidth, fHeight - position - kHalfBar, 1);
    fSecond->ScrollBy(0, position, 1);
  } else {
    fSplitBar->SetPosition(position, 0, 1), fSplitBar->SetSize(kHalfBar, fHeight, 1);
    fFirst->SetPosition(0, 0, 1), fFirst->SetSize(position, fHeight, 1);
    fSecond->SetPosition(position + kHalfBar, 0, 1), fSecond->SetSize(fWidth - position - kHalfBar, fHeight, 1);
    fSecond->ScrollBy(position, 0, 1);
  }
  if (focus && GetFocus() != focus) focus->RequestFocus();
  return true;
}

void VViewSplitter::MoveIntoChildren(bool) {
  auto* first = new VViewSplitter(this, false, false, false, false);
  first->SetPosition(0, 0, 0);
  first->SetSize(fWidth, fHeight, 0);
  HandOverTo(first);
  first->fMinSplitWidth = fMinSplitWidth, first->fMinSplitHeight = fMinSplitHeight;
  std::copy(std::begin(fCornerModes), std::end(fCornerModes), first->fCornerModes);
  fFirst = first;
  VComputingPainter measuring;
  fSecond = static_cast<VViewSplitter*>(first->Clone(this, &measuring));
}

void VViewSplitter::UnSplit(bool removeFirst) {
  if (!IsSplit()) return;
  VSplitBar* bar = fSplitBar;
  fSplitBar = nullptr;
  bar->Close();
  delete bar;
  VViewSplitter* removed = removeFirst ? fFirst : fSecond;
  VViewSplitter* kept = removeFirst ? fSecond : fFirst;
  removed->Close();
  delete removed;
  fFirst = fSecond = nullptr;
  kept->SetParent(nullptr);
  fStacked = kept->fStacked;
  fSplitBar = kept->fSplitBar, kept->fSplitBar = nullptr;
  fFirst = kept->fFirst, fSecond = kept->fSecond;
  kept->fFirst = kept->fSecond = nullptr;
  kept->HandOverTo(this);
  if (fFirst) fFirst->fParentSplitter = this;
  if (fSecond) fSecond->fParentSplitter = this;
  kept->Close();
  delete kept;
  Layout(1);
  Invalidate(2);
}

void VViewSplitter::GetSplitMinimums(sLONG& left, sLONG& top, sLONG& right, sLONG& bottom) {
  left = top = 16;
  right = 16 + (IsVerticalScrollBarShown() ? 16 : 0);
  bottom = 16 + (IsHorizontalScrollBarShown() ? 16 : 0);
}

void VViewSplitter::MoveBar(sLONG delta) {
  if (!IsSplit()) return;
  if (fStacked) {
    const sLONG m = fMinSplitHeight, first = fFirst->GetHeight(), second = fSecond->GetHeight();
    if (m != -1 && delta < 0 && first + delta < m) delta = m - first;
    if (m != -1 && delta > 0 && second - delta < m) delta = second - m;
    fFirst->SetSize(fWidth, first + delta, 1);
    fSplitBar->SetPosition(0, first + delta, 1);
    fSecond->SetPosition(0, first + delta + kHalfBar, 1);
    fSecond->SetSize(fWidth, fHeight - fSecond->GetY(), 1);
  } else {
    const sLONG m = fMinSplitWidth, first = fFirst->GetWidth(), second = fSecond->GetWidth();
    if (m != -1 && delta < 0 && first + delta < m) delta = m - first;
    if (m != -1 && delta > 0 && second - delta < m) delta = second - m;
    fFirst->SetSize(first + delta, fHeight, 1);
    fSplitBar->SetPosition(first + delta, 0, 1);
    fSecond->SetPosition(first + delta + kHalfBar, 0, 1);
    fSecond->SetSize(fWidth - fSecond->GetX(), fHeight, 1);
  }
  Invalidate(2);
}

void VViewSplitter::MoveBarBy(sLONG delta) {
  if (!IsSplit()) return;
  sLONG left = 0, top = 0, right = 0, bottom = 0;
  GetSplitMinimums(left, top, right, bottom);
  bool tooSmall = false;
  if (fStacked)
    tooSmall = fSplitBar->GetY() + delta < top || fHeight - fSplitBar->GetY() - fSplitBar->GetHeight() - delta < bottom;
  else
    tooSmall = fSplitBar->GetX() + delta < left || fWidth - (fSplitBar->GetX() + delta) < right;
  if (tooSmall) UnSplit(delta < 0);
  else MoveBar(delta);
}

bool VViewSplitter::DragSplitArea(VSplitArea* area, VClic& click) {
  if (!area || !fContentView) return false;
  VClic moved(click);
  moved.Offset(area->GetX(), area->GetY());
  const bool stacked = area->GetAreaKind() == 1;
  const sLONG start = stacked ? area->GetY() : area->GetX();
  const sLONG high = stacked ? fContentView->GetY() + fContentView->GetHeight() - kHalfBar
                             : fContentView->GetX() + fContentView->GetWidth() - kHalfBar;
  VSplitDragger dragger(this, moved, start, 0, high, stacked);
  dragger.TrackMouse(false);
  sLONG dx = 0, dy = 0;
  dragger.GetTotalMove(dx, dy);
  const sLONG d = stacked ? dy : dx;
  return std::abs(d) > kHalfBar && Split(stacked, d);
}

bool VViewSplitter::DragSplitBar(VSplitBar* bar, VClic& click) {
  if (!bar || !IsSplit()) return false;
  VClic moved(click);
  moved.Offset(bar->GetX(), bar->GetY());
  const sLONG start = fStacked ? bar->GetY() : bar->GetX();
  VSplitDragger dragger(this, moved, start, 0, (fStacked ? fHeight : fWidth) - kHalfBar, fStacked);
  dragger.TrackMouse(false);
  sLONG dx = 0, dy = 0;
  dragger.GetTotalMove(dx, dy);
  MoveBarBy(fStacked ? dy : dx);
  return true;
}

VViewSplitter* VViewSplitter::GetRoot() {
  VViewSplitter* root = this;
  while (root->fParentSplitter) root = root->fParentSplitter;
  return root;
}

void VViewSplitter::CollectLeaves(std::vector<VViewSplitter*>& leaves) {
  if (!IsSplit()) {
    leaves.push_back(this);
    return;
  }
  fFirst->CollectLeaves(leaves);
  fSecond->CollectLeaves(leaves);
}

// ---- Panes

VSplittedPane::VSplittedPane(VPaneSplitter* parent) : VViewSplitter(parent, false, false, false, false) {}

VPaneSplitter* VSplittedPane::GetPaneSplitter() const { return dynamic_cast<VPaneSplitter*>(fParent); }

bool VSplittedPane::IsActivePane() const {
  VPaneSplitter* splitter = GetPaneSplitter();
  return splitter && splitter->IsActivePane(this);
}

intptr_t VSplittedPane::Notify(VFrame* sender, sLONG message, void* data) {
  if (!fParent) return 0;
  switch (message) {
    case kMsgScrollHorizontally:
      return fHorizontalLock ? 0 : fParent->Notify(this, message, data);
    case kMsgScrollVertically:
      return fVerticalLock ? 0 : fParent->Notify(this, message, data);
    case kMsgAutoScroll:
    case kMsgLiveScrollBegins:
    case kMsgLiveScrollEnds: {
      if (fHorizontalLock && fVerticalLock) return 0;
      uLONG value = uLONG(MessageValue(data));
      if (message == kMsgAutoScroll) {
        if (fHorizontalLock) value &= 0xFFFF;
        if (fVerticalLock) value &= 0xFFFF0000u;
      }
      return fParent->Notify(this, message, MessageData(sLONG(value)));
    }
    case kMsgSplitAreaPressed: return fParent->Notify(sender, message, data);
    case kMsgContentSizeChanged:
      if (sender != fParent) return fParent->Notify(this, message, data);
      if (fContentView) Layout(1);
      return 1;
    default: return VViewSplitter::Notify(sender, message, data);
  }
}

void VSplittedPane::ShowHorizontalBar(bool show, bool layout) {
  VViewSplitter::ShowHorizontalBar(show, layout);
  if (fHorizontalBar) fHorizontalBar->SetDisabled(fHorizontalLock);
}

void VSplittedPane::ShowVerticalBar(bool show, bool layout) {
  VViewSplitter::ShowVerticalBar(show, layout);
  if (fVerticalBar) fVerticalBar->SetDisabled(fVerticalLock);
}

void VSplittedPane::SetHorizontalScrollLock(bool flag) {
  if (flag == fHorizontalLock) return;
  fHorizontalLock = flag;
  if (fHorizontalBar) fHorizontalBar->SetDisabled(flag), fHorizontalBar->Invalidate(1);
  if (flag) {
    fSavedHorizontalWish = fHorizontalAreaWish;
    SetHorizontalSplitArea(false, true);
  } else if (fSavedHorizontalWish) {
    SetHorizontalSplitArea(true, true);
  }
}

void VSplittedPane::SetVerticalScrollLock(bool flag) {
  if (flag == fVerticalLock) return;
  fVerticalLock = flag;
  if (fVerticalBar) fVerticalBar->SetDisabled(flag), fVerticalBar->Invalidate(1);
  if (flag) {
    fSavedVerticalWish = fVerticalAreaWish;
    SetVerticalSplitArea(false, true);
  } else if (fSavedVerticalWish) {
    SetVerticalSplitArea(true, true);
  }
}

VFrame* VSplittedPane::Clone(VView* parent, VPainter* measuring) {
  auto* splitter = dynamic_cast<VPaneSplitter*>(parent);
  if (!splitter) return nullptr;
  auto* pane = new VSplittedPane(splitter);
  pane->CopyFrom(parent, this, measuring);
  return pane;
}

void VSplittedPane::CopyFrom(VView* parent, VFrame* source, VPainter* measuring) {
  if (VPaneSplitter* splitter = GetPaneSplitter()) splitter->AddPane(this);
  VViewSplitter::CopyFrom(parent, source, measuring);
  auto* other = static_cast<VSplittedPane*>(source);
  fColumn = other->fColumn, fRow = other->fRow;
  fHorizontalLock = other->fHorizontalLock, fVerticalLock = other->fVerticalLock;
  fSavedHorizontalWish = other->fSavedHorizontalWish, fSavedVerticalWish = other->fSavedVerticalWish;
}

}  // namespace oldbox
