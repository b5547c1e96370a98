#include "platform/pictor/VBackBuffer.h"

#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

VBackBuffer* VBackBuffer::Create(sLONG width, sLONG height) {
  auto* buffer = new VBackBuffer;
  if (!buffer->Resize(width, height)) {
    buffer->Release();
    return nullptr;
  }
  return buffer;
}

VBackBuffer::~VBackBuffer() = default;

bool VBackBuffer::Resize(sLONG width, sLONG height) {
  if (fSurface && width == fWidth && height == fHeight) return true;
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(width, height));
  if (!surface) return false;
  fContext = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  fSurface = surface;
  fWidth = width;
  fHeight = height;
  fDrawing = false;
  SetDirty(true);
  return true;
}

void VBackBuffer::InvalidateRect(const VRect& rect) { InvalidateRegion(VRegion(rect)); }

void VBackBuffer::InvalidateRegion(const VRegion& region) {
  VRegion r(region);
  r.Intersect(VRect(0, 0, fWidth, fHeight));
  fInvalid.Union(r);
}

void VBackBuffer::SetDirty(bool dirty) {
  if (dirty)
    fInvalid = VRegion(0, 0, fWidth, fHeight);
  else
    fInvalid.SetEmpty();
}

bool VBackBuffer::BeginDraw(const VRegion& region) {
  if (fDrawing) EndDraw(nullptr);
  fRegion = region;
  fRegion.Intersect(VRect(0, 0, fWidth, fHeight));
  fDrawn = fRegion;
  fDrawn.Intersect(fInvalid);
  fDrawing = true;
  fContext->BeginUsingContext();
  fContext->SaveContext();
  fContext->ClipRegion(fDrawn);
  return !fDrawn.IsEmpty();
}

void VBackBuffer::EndDraw(VGraphicContext* target) {
  if (!fDrawing) return;
  fContext->RestoreContext();
  fContext->EndUsingContext();
  fDrawing = false;
  fInvalid.Subtract(fDrawn);
  if (target && !fRegion.IsEmpty()) {
    const VRect bounds = fRegion.GetBounds();
    fContext->CopyContentTo(target, &bounds, &bounds, TM_COPY, &fRegion);
  }
}

}  // namespace nexa
