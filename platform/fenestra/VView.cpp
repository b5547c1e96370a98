#include "platform/fenestra/VView.h"

#include <algorithm>

#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VBackBuffer.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

VView::VView() = default;
VView::VView(const VRect& bounds) : VFrame(bounds) {}
VView::~VView() {
  for (auto& child : fChildren) child->fParent = nullptr;
}

void VView::AddChild(VFrame* child) {
  if (!child || child == this || child->IsAncestorOf(this)) return;
  VRefPtr<VFrame> keep(child);
  if (child->fParent) child->fParent->RemoveChild(child);
  child->fParent = this;
  fChildren.push_back(keep);
  child->Invalidate();
}

void VView::RemoveChild(VFrame* child) {
  auto it = std::find_if(fChildren.begin(), fChildren.end(), [child](const VRefPtr<VFrame>& c) { return c.Get() == child; });
  if (it == fChildren.end()) return;
  VRefPtr<VFrame> keep = *it;
  child->Invalidate();
  GetWindow().ForgetFrame(child);
  fChildren.erase(it);
  child->fParent = nullptr;
}

VFrame* VView::GetChild(sLONG index) const {
  return index >= 0 && index < CountChildren() ? fChildren[size_t(index)].Get() : nullptr;
}

VFrame* VView::FindFrameByName(const VString& name) {
  if (GetName().EqualToStringRaw(name)) return this;
  for (const auto& child : fChildren) {
    if (auto* view = dynamic_cast<VView*>(child.Get())) {
      if (VFrame* found = view->FindFrameByName(name)) return found;
    } else if (child->GetName().EqualToStringRaw(name)) {
      return child.Get();
    }
  }
  return nullptr;
}

void VView::DrawContent(VGraphicContext* gc, const VRegion& viewRegion) {
  DoDraw(gc, viewRegion.GetBounds());
  for (const auto& child : fChildren) {
    if (!child->IsVisible() || !viewRegion.Overlaps(child->GetBounds())) continue;
    // Children draw in window coordinates; the context here is at the view's corner.
    VRegion childPart = viewRegion;
    const VRect corner = GetWindowBounds();
    childPart.Offset(sLONG(corner.GetX()), sLONG(corner.GetY()));
    gc->SaveContext();
    VAffineTransform back;
    back.Translate(-corner.GetX(), -corner.GetY());
    gc->ConcatTransform(back);
    child->Draw(gc, childPart);
    gc->RestoreContext();
  }
}

void VView::Draw(VGraphicContext* gc, const VRegion& windowRegion) {
  if (!IsVisible()) return;
  const VRect inWindow = GetWindowBounds();
  if (!windowRegion.Overlaps(inWindow)) return;
  VRegion part = windowRegion;
  part.Intersect(inWindow);
  part.Offset(-sLONG(inWindow.GetX()), -sLONG(inWindow.GetY()));
  gc->SaveContext();
  VAffineTransform move;
  move.Translate(inWindow.GetX(), inWindow.GetY());
  gc->ConcatTransform(move);
  gc->ClipRect(VRect(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight()));
  if (fBackBuffer) {
    // Only what the buffer lacks is drawn; the rest comes from it.
    if (fBackBuffer->BeginDraw(part)) DrawContent(fBackBuffer->GetDrawingGC(), part);
    fBackBuffer->EndDraw(gc);
  } else {
    DrawContent(gc, part);
  }
  gc->RestoreContext();
}

VFrame* VView::HitTest(const VPoint& parentPoint) {
  if (!VFrame::HitTest(parentPoint)) return nullptr;
  VPoint local = parentPoint;
  local.Offset(-GetBounds().GetX(), -GetBounds().GetY());
  for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it)
    if (VFrame* hit = (*it)->HitTest(local)) return hit;
  return this;
}

void VView::SetBackBuffer(bool use) {
  if (!use) {
    fBackBuffer = nullptr;
    return;
  }
  if (fBackBuffer) return;
  fBackBuffer = VRefPtr<VBackBuffer>::Adopt(
      VBackBuffer::Create(sLONG(std::max<GReal>(GetBounds().GetWidth(), 1)), sLONG(std::max<GReal>(GetBounds().GetHeight(), 1))));
}

bool VView::HasBackBuffer() const { return bool(fBackBuffer); }
VBackBuffer* VView::GetBackBuffer() const { return fBackBuffer.Get(); }

void VView::ClearBackBuffer() {
  if (!fBackBuffer) return;
  const sLONG w = sLONG(std::max<GReal>(GetBounds().GetWidth(), 1)), h = sLONG(std::max<GReal>(GetBounds().GetHeight(), 1));
  if (fBackBuffer->GetWidth() != w || fBackBuffer->GetHeight() != h)
    fBackBuffer->Resize(w, h);
  else
    fBackBuffer->Clear();
}

void VView::BackBufferSetDirty(bool dirty) {
  if (fBackBuffer) fBackBuffer->SetDirty(dirty);
}

void VView::BackBufferInvalidate(const VRect& rect) {
  if (fBackBuffer) fBackBuffer->InvalidateRect(rect);
}

VContentView::VContentView() : fBackground(255, 255, 255) {}
VContentView::~VContentView() = default;

VWindow VContentView::GetWindow() const { return VWindow::FindByNativeWindow(fWindow); }

void VContentView::SetBackgroundColor(const VColor& color) {
  fBackground = color;
  Invalidate();
}

void VContentView::DoDraw(VGraphicContext* gc, const VRect& updateRect) {
  gc->SetFillColor(fBackground);
  gc->FillRect(updateRect);
}

}  // namespace nexa
