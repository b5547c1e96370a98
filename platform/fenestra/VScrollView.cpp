#include "platform/fenestra/VScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

VScrollView::VScrollView(const VRect& bounds) : VView(bounds) {
  const GReal w = bounds.GetWidth(), h = bounds.GetHeight();
  fClip = VRefPtr<VView>::Adopt(new VView(VRect(0, 0, std::max<GReal>(w - VScrollBar::kThickness, 0), h)));
  fBar = VRefPtr<VScrollBar>::Adopt(new VScrollBar(VRect(w - VScrollBar::kThickness, 0, VScrollBar::kThickness, h), true));
  fBar->SetAction([this](sLONG value) {
    if (!fSettingBar) ScrollTo(value);
  });
  AddChild(fClip.Get());
  AddChild(fBar.Get());
}

VScrollView::~VScrollView() = default;

void VScrollView::SetScrolledFrame(VFrame* frame) {
  if (fScrolled) fClip->RemoveChild(fScrolled.Get());
  fScrolled = VRefPtr<VFrame>(frame);
  fScrollY = 0;
  if (frame) {
    frame->SetPosition(0, 0);
    fClip->AddChild(frame);
  }
  UpdateScrollBar();
}

VRect VScrollView::GetVisibleRect() const {
  return VRect(0, fScrollY, fClip->GetBounds().GetWidth(), fClip->GetBounds().GetHeight());
}

void VScrollView::UpdateScrollBar() {
  const GReal visible = fClip->GetBounds().GetHeight();
  const GReal whole = fScrolled ? fScrolled->GetBounds().GetHeight() : 0;
  fSettingBar = true;
  fBar->SetRange(sLONG(std::max<GReal>(whole - visible, 0)), sLONG(visible));
  fBar->SetValue(sLONG(fScrollY));
  fSettingBar = false;
}

void VScrollView::ScrollTo(GReal y) {
  if (!fScrolled) return;
  const GReal visible = fClip->GetBounds().GetHeight();
  y = std::floor(std::clamp<GReal>(y, 0, std::max<GReal>(fScrolled->GetBounds().GetHeight() - visible, 0)));
  const GReal delta = y - fScrollY;
  if (delta == 0) return;
  fScrollY = y;
  VRect moved = fScrolled->GetBounds();
  moved.SetY(-y);
  fScrolled->SetBoundsQuietly(moved);
  fSettingBar = true;
  fBar->SetValue(sLONG(y));
  fSettingBar = false;

  VWindow window = GetWindow();
  VDrawSurface* surface = window.GetBackSurface();
  const VRect clip = fClip->GetWindowBounds();
  // The pixels moved must be up to date (a strip of the last scroll may be waiting).
  if (window.GetInvalidRegion().Overlaps(clip)) {
    VRect previous = fScrolled->GetBounds();
    previous.SetY(-(y - delta));
    fScrolled->SetBoundsQuietly(previous);
    window.Update();
    fScrolled->SetBoundsQuietly(moved);
  }
  if (!surface || std::fabs(delta) >= clip.GetHeight() || !IsVisible()) {
    fClip->Invalidate();
    return;
  }
  // What stays in view moves within the window's pixels; only the strip uncovered is drawn.
  const GReal kept = clip.GetHeight() - std::fabs(delta);
  const VRect from(clip.GetX(), delta > 0 ? clip.GetY() + delta : clip.GetY(), clip.GetWidth(), kept);
  const VRect to(clip.GetX(), delta > 0 ? clip.GetY() : clip.GetY() - delta, clip.GetWidth(), kept);
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface));
  gc->BeginUsingContext();
  gc->CopyContentTo(gc.Get(), &from, &to);
  gc->EndUsingContext();
  surface->AddDamage(to);
  const VRect strip(clip.GetX(), delta > 0 ? clip.GetY() + kept : clip.GetY(), clip.GetWidth(), std::fabs(delta));
  window.InvalidateRegion(VRegion(strip));
}

bool VScrollView::DoMouseWheel(VMouseEvent* event) {
  if (!fScrolled || event->GetWheelDeltaY() == 0) return false;
  ScrollTo(fScrollY + event->GetWheelDeltaY() * kLinesPerWheelStep * fLineHeight);
  return true;
}

}  // namespace nexa
