#pragma once
// A draw surface's pixels as a picture: what form previews and design pictures hand out.
namespace nexa {
class VDrawSurface;
class VPicture;

// The surface's pixels as a PNG picture; false when they cannot be encoded.
bool SurfaceToPicture(const VDrawSurface& surface, VPicture& outPicture);
}  // namespace nexa
