#include "platform/fenestra/VScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

namespace {

// A view with a back buffer over the area keeps pixels of its own that a move in the window
// would leave stale.
bool UnderBackBuffer(const VFrame* area) {
  for (const VFrame* f = area; f; f = f->GetParent())
    if (auto* view = dynamic_cast<const VView*>(f); view && view->HasBackBuffer()) return true;
  return false;
}

}  // namespace

void PrepareFrameScroll(VFrame* area) {
  VWindow window = area->GetWindow();
  if (!window.IsNull() && window.GetInvalidRegion().Overlaps(area->GetWindowBounds())) window.Update();
}

void ScrollFramePixels(VFrame* area, GReal dx, GReal dy) {
  if (dx == 0 && dy == 0) return;
  VWindow window = area->GetWindow();
  if (window.IsNull()) return;
  VDrawSurface* surface = window.GetBackSurface();
  VRect clip = area->GetWindowBounds();
  if (surface) clip.Intersect(VRect(0, 0, surface->GetWidth(), surface->GetHeight()));
  if (!surface || clip.IsEmpty() || std::fabs(dx) >= clip.GetWidth() || std::fabs(dy) >= clip.GetHeight() ||
      !area->IsVisible() || UnderBackBuffer(area)) {
    area->Invalidate();
    return;
  }
  const GReal keptW = clip.GetWidth() - std::fabs(dx), keptH = clip.GetHeight() - std::fabs(dy);
  const VRect from(clip.GetX() + std::max<GReal>(dx, 0), clip.GetY() + std::max<GReal>(dy, 0), keptW, keptH);
  const VRect to(clip.GetX() + std::max<GReal>(-dx, 0), clip.GetY() + std::max<GReal>(-dy, 0), keptW, keptH);
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface));
  gc->BeginUsingContext();
  gc->CopyContentTo(gc.Get(), &from, &to);
  gc->EndUsingContext();
  surface->AddDamage(to);
  VRegion strips;
  if (dy != 0)
    strips.Union(VRect(clip.GetX(), dy > 0 ? clip.GetY() + keptH : clip.GetY(), clip.GetWidth(), std::fabs(dy)));
  if (dx != 0)
    strips.Union(VRect(dx > 0 ? clip.GetX() + keptW : clip.GetX(), clip.GetY(), std::fabs(dx), clip.GetHeight()));
  window.InvalidateRegion(strips);
}

VScrollView::VScrollView(const VRect& bounds) : VScrollView(bounds, true, false) {}

VScrollView::VScrollView(const VRect& bounds, bool verticalBar, bool horizontalBar) : VView(bounds) {
  const GReal w = bounds.GetWidth(), h = bounds.GetHeight();
  const GReal clipW = std::max<GReal>(w - (verticalBar ? VScrollBar::kThickness : 0), 0);
  const GReal clipH = std::max<GReal>(h - (horizontalBar ? VScrollBar::kThickness : 0), 0);
  fClip = VRefPtr<VView>::Adopt(new VView(VRect(0, 0, clipW, clipH)));
  AddChild(fClip.Get());
  if (verticalBar) {
    fBar = VRefPtr<VScrollBar>::Adopt(new VScrollBar(VRect(clipW, 0, VScrollBar::kThickness, clipH), true));
    fBar->SetAction([this](sLONG value) {
      if (!fSettingBar) ScrollTo(fScrollX, value);
    });
    AddChild(fBar.Get());
  }
  if (horizontalBar) {
    fHBar = VRefPtr<VScrollBar>::Adopt(new VScrollBar(VRect(0, clipH, clipW, VScrollBar::kThickness), false));
    fHBar->SetAction([this](sLONG value) {
      if (!fSettingBar) ScrollTo(value, fScrollY);
    });
    AddChild(fHBar.Get());
  }
}

VScrollView::~VScrollView() = default;

void VScrollView::SetScrolledFrame(VFrame* frame) {
  if (fScrolled) fClip->RemoveChild(fScrolled.Get());
  fScrolled = VRefPtr<VFrame>(frame);
  fScrollX = fScrollY = 0;
  if (frame) {
    frame->SetPosition(0, 0);
    fClip->AddChild(frame);
  }
  UpdateScrollBar();
}

VRect VScrollView::GetVisibleRect() const {
  return VRect(fScrollX, fScrollY, fClip->GetBounds().GetWidth(), fClip->GetBounds().GetHeight());
}

void VScrollView::UpdateScrollBar() {
  const VRect shown = fClip->GetBounds();
  const VRect whole = fScrolled ? fScrolled->GetBounds() : VRect();
  fSettingBar = true;
  if (fBar) {
    fBar->SetRange(sLONG(std::max<GReal>(whole.GetHeight() - shown.GetHeight(), 0)), sLONG(shown.GetHeight()));
    fBar->SetValue(sLONG(fScrollY));
  }
  if (fHBar) {
    fHBar->SetRange(sLONG(std::max<GReal>(whole.GetWidth() - shown.GetWidth(), 0)), sLONG(shown.GetWidth()));
    fHBar->SetValue(sLONG(fScrollX));
  }
  fSettingBar = false;
}

void VScrollView::ScrollTo(GReal y) { ScrollTo(fScrollX, y); }

void VScrollView::ScrollTo(GReal x, GReal y) {
  if (!fScrolled) return;
  const VRect shown = fClip->GetBounds();
  const VRect whole = fScrolled->GetBounds();
  x = std::floor(std::clamp<GReal>(x, 0, std::max<GReal>(whole.GetWidth() - shown.GetWidth(), 0)));
  y = std::floor(std::clamp<GReal>(y, 0, std::max<GReal>(whole.GetHeight() - shown.GetHeight(), 0)));
  const GReal dx = x - fScrollX, dy = y - fScrollY;
  if (dx == 0 && dy == 0) return;
  // The pixels moved must be up to date (a strip of the last scroll may be waiting).
  PrepareFrameScroll(fClip.Get());
  fScrollX = x;
  fScrollY = y;
  VRect moved = whole;
  moved.SetPosTo(-x, -y);
  fScrolled->SetBoundsQuietly(moved);
  fSettingBar = true;
  if (fBar) fBar->SetValue(sLONG(y));
  if (fHBar) fHBar->SetValue(sLONG(x));
  fSettingBar = false;
  ScrollFramePixels(fClip.Get(), dx, dy);
}

bool VScrollView::DoMouseWheel(VMouseEvent* event) {
  if (!fScrolled) return false;
  GReal across = event->GetWheelDeltaX(), down = event->GetWheelDeltaY();
  if (across == 0 && event->IsShiftKeyDown()) std::swap(across, down);
  if (across == 0 && down == 0) return false;
  ScrollTo(fScrollX + across * kLinesPerWheelStep * fColumnWidth, fScrollY + down * kLinesPerWheelStep * fLineHeight);
  return true;
}

}  // namespace nexa
