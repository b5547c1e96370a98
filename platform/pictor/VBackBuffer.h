#pragma once
// A view's back buffer: an offscreen copy of what the view shows, drawn when parts of it are
// invalid and copied to the window otherwise, so that composed drawing does not flicker.
//
//   if (buffer->BeginDraw(region)) {     // something in the region needs drawing
//     VGraphicContext* gc = buffer->GetDrawingGC();   // clipped to what needs drawing
//     ... draw the view ...
//   }
//   buffer->EndDraw(windowContext);      // copies the region from the buffer to the window
//
// Coordinates are the view's, in pixels, from the buffer's top-left corner.
#include "platform/fundus/VObject.h"
#include "platform/pictor/VRegion.h"

namespace nexa {

class VDrawSurface;
class VGraphicContext;

class VBackBuffer : public VRefCountable {
 public:
  // Null when the size is not acceptable.
  static VBackBuffer* Create(sLONG width, sLONG height);

  sLONG GetWidth() const { return fWidth; }
  sLONG GetHeight() const { return fHeight; }
  // A new size loses the content: everything is invalid.
  bool Resize(sLONG width, sLONG height);
  VDrawSurface* GetSurface() const { return fSurface.Get(); }

  void InvalidateRect(const VRect& rect);
  void InvalidateRegion(const VRegion& region);
  // dirty: all of it invalid; otherwise all of it valid.
  void SetDirty(bool dirty);
  bool IsDirty() const { return !fInvalid.IsEmpty(); }
  const VRegion& GetInvalidRegion() const { return fInvalid; }
  // Forgets the content (all invalid).
  void Clear() { SetDirty(true); }

  // Starts a drawing of a region: true, with the drawing context clipped to the invalid part
  // of the region, when some of it is invalid; false when the buffer already holds it all.
  bool BeginDraw(const VRegion& region);
  VGraphicContext* GetDrawingGC() const { return fDrawing ? fContext.Get() : nullptr; }
  // Ends the drawing: the drawn part becomes valid and the region goes to the target context
  // (when given) from the buffer.
  void EndDraw(VGraphicContext* target);

 protected:
  ~VBackBuffer() override;

 private:
  VBackBuffer() = default;

  sLONG fWidth = 0, fHeight = 0;
  VRefPtr<VDrawSurface> fSurface;
  VRefPtr<VGraphicContext> fContext;
  VRegion fInvalid;
  VRegion fRegion;   // being drawn
  VRegion fDrawn;    // the invalid part of it
  bool fDrawing = false;
};

}  // namespace nexa
