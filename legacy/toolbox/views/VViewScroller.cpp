#include "legacy/toolbox/views/VViewScroller.h"

#include <algorithm>

#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/views/VScrollBar.h"
#include "legacy/toolbox/views/VScrolledView.h"
#include "legacy/toolbox/views/VWindow.h"

namespace oldbox {

VViewScroller::VViewScroller(VView* parent, bool verticalBar, bool horizontalBar, bool smallBars, bool verticalBarOnLeft)
    : VView(parent), fSmallBars(smallBars), fVerticalBarOnLeft(verticalBarOnLeft) {
  ShowHorizontalBar(horizontalBar, true);
  ShowVerticalBar(verticalBar, true);
}

void VViewScroller::SetSize(sLONG width, sLONG height, sLONG mode) {
  VView::SetSize(width, height, 0);
  Layout(mode);
}

void VViewScroller::Draw(VPainter& painter) {
  if (!fTransparent) {
    painter.SetFillColor(18);
    painter.SetFillPattern(6);
    painter.FillRect(0, 0, fWidth, fHeight);
  }
  if ((fHorizontalBar || fVerticalBar) && fAtGrowBox) Notify(this, kMsgDrawSizeBox, &painter);
}

void VViewScroller::Close() {
  Notify(this, kMsgLiveScrollEnds, nullptr);
  VView::Close();
}

VPainter* VViewScroller::GetPainter() { return fLivePainter ? fLivePainter : VView::GetPainter(); }

void VViewScroller::ReleasePainter() {
  if (!fLivePainter) VView::ReleasePainter();
}

void VViewScroller::ShowHorizontalBar(bool show, bool layout) {
  if (show && !fHorizontalBar) {
    fHorizontalBar = new VScrollBar(this, true, fSmallBars);
  } else if (!show && fHorizontalBar) {
    fHorizontalBar->Close();
    delete fHorizontalBar;
    fHorizontalBar = nullptr;
  }
  if (layout) Layout(1);
}

void VViewScroller::ShowVerticalBar(bool show, bool layout) {
  if (show && !fVerticalBar) {
    fVerticalBar = new VScrollBar(this, false, fSmallBars);
  } else if (!show && fVerticalBar) {
    fVerticalBar->Close();
    delete fVerticalBar;
    fVerticalBar = nullptr;
  }
  if (layout) Layout(1);
}

void VViewScroller::SetHorizontalBarActive(bool active, sLONG mode) {
  if (fHorizontalBar) fHorizontalBar->SetActive(active, mode);
}

void VViewScroller::SetVerticalBarActive(bool active, sLONG mode) {
  if (fVerticalBar) fVerticalBar->SetActive(active, mode);
}

void VViewScroller::SetContentView(VScrolledView* view, bool layout) {
  if (fContentView && fContentView != view) {
    fContentView->Close();
    delete fContentView;
    fContentView = nullptr;
  }
  fContentView = view;
  if (view) view->SetParent(this);
  if (layout) Layout(1);
}

bool VViewScroller::HasVisibleHorizontalBar() const { return fHorizontalBar && fHorizontalBar->IsVisible(); }

bool VViewScroller::TouchesSizeBox() {
  VWindow* window = GetWindowFrame();
  if (!window || !window->IsResizable()) return false;
  const sLONG right = fWindowX + fWidth, bottom = fWindowY + fHeight;
  return std::abs(window->GetWidth() - right) <= 2 && std::abs(window->GetHeight() - bottom) <= 2;
}

void VViewScroller::FeedScrollBar(VScrollBar* bar, sLONG position, sLONG maximum, sLONG page, sLONG mode) {
  if (maximum == 0) {
    bar->SetActive(false, mode);
    bar->SetPageSize(0, mode);
    bar->SetMaximum(0, mode);
    bar->SetValue(0, mode);
  } else {
    bar->SetActive(true, mode);
    bar->SetPageSize(page, mode);
    bar->SetMaximum(maximum, mode);
    bar->SetValue(position, mode);
  }
}

void VViewScroller::Layout(sLONG mode) {
  if (!fContentView) return;
  const sLONG tH = fHorizontalBar ? fHorizontalBar->GetHeight() : 0;
  const sLONG tV = fVerticalBar ? fVerticalBar->GetWidth() : 0;
  fAtGrowBox = TouchesSizeBox();
  const sLONG corner = fAtGrowBox && tH != tV ? std::max(tH, tV) : 0;
  const sLONG viewHeight = std::max(fHeight - tH, 0), viewWidth = std::max(fWidth - tV, 0);
  fContentView->SetPosition(fVerticalBarOnLeft ? tV : 0, 0, mode);
  fContentView->SetSize(viewWidth, viewHeight, mode);
  sLONG position = 0, maximum = 0, page = 0;
  fContentView->GetVerticalScrollInfo(position, maximum, page);
  if (fVerticalBar) {
    fVerticalBar->SetPosition(fVerticalBarOnLeft ? 0 : viewWidth, 0, mode);
    fVerticalBar->SetSize(tV, viewHeight - corner + (fHorizontalBar ? 1 : 0), mode);
    FeedScrollBar(fVerticalBar, position, maximum, page, mode);
  }
  fContentView->GetHorizontalScrollInfo(position, maximum, page);
  if (fHorizontalBar) {
    fHorizontalBar->SetPosition(0, viewHeight, mode);
    fHorizontalBar->SetSize(viewWidth - corner + (fVerticalBar ? 1 : 0), tH, mode);
    FeedScrollBar(fHorizontalBar, position, maximum, page, mode);
  }
  if (IsVisible()) Invalidate(mode);
}

void VViewScroller::ScrollBy(sLONG dx, sLONG dy, sLONG mode) {
  if (!fContentView) return;
  dx = fContentView->ConstrainHorizontalDelta(dx);
  if (fHorizontalBar && dx != 0) fHorizontalBar->SetValue(fHorizontalBar->GetValue() + dx, 0);
  dy = fContentView->ConstrainVerticalDelta(dy);
  if (fVerticalBar && dy != 0) fVerticalBar->SetValue(fVerticalBar->GetValue() + dy, 0);
  if (mode == 2) {
    if (fBlitScrolling) ScrollAndRedrawMarked(dx, dy);
    else ScrollAndRedrawAll(dx, dy);
  } else {
    MoveContentBy(dx, dy);
    Invalidate(mode);
  }
}

VPainter* VViewScroller::FreshPainter(bool& fresh) {
  fresh = false;
  if (fLivePainter) return fLivePainter;
  VPainter* painter = VView::GetPainter();
  if (!painter) return nullptr;
  fresh = true;
  VRegion visible;
  GetVisibleRegion(visible);
  painter->SaveClip(false);
  painter->SetClipRegionDevice(visible, false);
  painter->BeginOffscreen(this);
  return painter;
}

void VViewScroller::DoneWithPainter(VPainter* painter, bool fresh) {
  if (!fresh) return;
  painter->RestoreClip();
  VView::ReleasePainter();
}

void VViewScroller::ScrollAndRedrawAll(sLONG dx, sLONG dy) {
  if (fDeferDrawing) {
    MoveContentBy(dx, dy);
    Invalidate(2);
    return;
  }
  bool fresh = false;
  VPainter* painter = FreshPainter(fresh);
  if (!painter) return;
  MoveContentBy(dx, dy);
  Update(*painter);
  painter->EndOffscreen(!fresh);
  DoneWithPainter(painter, fresh);
}

void VViewScroller::ScrollAndRedrawMarked(sLONG dx, sLONG dy) {
  bool fresh = false;
  VPainter* painter = FreshPainter(fresh);
  if (!painter) return;
  VRegion redrawn;
  for (VFrame* child : fChildren)
    if (child->IsVisible()) child->SetRedrawPending(true);
  const sWORD look = fLookKind == -2 ? painter->GetLook() : fLookKind;
  painter->SetLook(look);
  ScrollContentWithPainter(*painter, dx, dy);
  for (VFrame* child : fChildren) {
    if (!child->GetRedrawPending() || !child->IsVisible()) continue;
    painter->SetLook(look);
    painter->PushOrigin(child->GetX(), child->GetY());
    child->Update(*painter);
    painter->PopOrigin();
    child->SetRedrawPending(false);
    redrawn.Union(VRect(child->GetX(), child->GetY(), child->GetWidth(), child->GetHeight()));
  }
  painter->SetLook(look);
  if (redrawn.IsEmpty()) {
    if (fresh) painter->AbandonOffscreen();
  } else {
    painter->EndOffscreenRegion(&redrawn, !fresh);
  }
  DoneWithPainter(painter, fresh);
}

void VViewScroller::ScrollContentWithPainter(VPainter& painter, sLONG dx, sLONG dy) {
  if (dx == 0 && dy == 0) return;
  sLONG ox = 0, oy = 0;
  fContentView->GetScrollPosition(ox, oy);
  painter.PushOrigin(fContentView->GetX() - ox - dx, fContentView->GetY() - oy - dy);
  fContentView->ScrollContentsBy(painter, dx, dy);
  painter.PopOrigin();
}

void VViewScroller::MoveContentBy(sLONG dx, sLONG dy) {
  if (fContentView) fContentView->OffsetOriginBy(dx, dy);
}

void VViewScroller::RedrawChildNow(VFrame* frame) {
  if (!fLivePainter) {
    frame->Invalidate(2);
    return;
  }
  VPainter& painter = *fLivePainter;
  const sWORD look = fLookKind == -2 ? painter.GetLook() : fLookKind;
  painter.SaveClip(false);
  painter.PushOrigin(frame->GetX(), frame->GetY());
  painter.SetClipToFrame(frame, nullptr, true);
  painter.SetLook(look);
  frame->Update(painter);
  painter.SetLook(look);
  painter.PopOrigin();
  painter.RestoreClip();
  const VRect rect(frame->GetX(), frame->GetY(), frame->GetWidth(), frame->GetHeight());
  painter.EndOffscreenRect(&rect, true);
}

intptr_t VViewScroller::Notify(VFrame* sender, sLONG message, void* data) {
  if (!fParent) return 0;
  const auto value = sLONG(reinterpret_cast<intptr_t>(data));
  switch (message) {
    case kMsgScrollHorizontally: ScrollBy(value, 0, fScrollMode); return 1;
    case kMsgScrollVertically: ScrollBy(0, value, fScrollMode); return 1;
    case kMsgAutoScroll: ScrollBy(sLONG(int16_t(uLONG(value) >> 16)), sLONG(int16_t(value & 0xFFFF)), fScrollMode); return 1;
    case kMsgContentSizeChanged: Layout(value); return 1;
    case kMsgLiveScrollBegins:
      if (!fDeferDrawing && !fLivePainter) {
        fLivePainter = VView::GetPainter();
        if (fLivePainter) {
          fLivePainter->SaveClip(false);
          fLivePainter->SetClipToFrame(this, nullptr, true);
          fLivePainter->BeginOffscreen(this);
        }
      }
      return 1;
    case kMsgLiveScrollEnds:
      if (!fDeferDrawing && fLivePainter) {
        fLivePainter->AbandonOffscreen();
        fLivePainter->RestoreClip();
        fLivePainter = nullptr;
        VView::ReleasePainter();
      }
      return 1;
    default: return fParent->Notify(sender, message, data);
  }
}

}  // namespace oldbox
