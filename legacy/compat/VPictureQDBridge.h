#pragma once
// QuickDraw pictures (PICT) for the picture library: drawn by reading their opcodes into the
// compatibility layer's port model and playing it on Cairo, and written, version 2, from bitmaps
// and from any picture data. Installed once at start-up (VPicture::InitQDBridge). Windows
// metafiles have no place on this platform: their conversions answer nothing.
//
// A legacy PICT handle holds its first ten bytes (size word and frame) in the machine's byte
// order and its opcodes big-endian; the picture library keeps PICTs all big-endian.
#include <vector>

#include "platform/pictor/VPictureQDBridgeBase.h"

namespace nexa {
class VDrawSurface;
}  // namespace nexa

// What a DIB section tells of itself: the bitmap header, the DIB header, and (not part of the
// section proper) its colour table, for the indexed depths.
struct VDibSection {
  // BITMAP
  nexa::sLONG bmType = 0;
  nexa::sLONG bmWidth = 0;
  nexa::sLONG bmHeight = 0;
  nexa::sLONG bmWidthBytes = 0;  // the row stride
  nexa::uWORD bmPlanes = 1;
  nexa::uWORD bmBitsPixel = 0;
  const nexa::uBYTE* bmBits = nullptr;
  // BITMAPINFOHEADER
  nexa::uLONG biSize = 40;
  nexa::sLONG biWidth = 0;
  nexa::sLONG biHeight = 0;  // positive: the rows are stored bottom-up
  nexa::uWORD biPlanes = 1;
  nexa::uWORD biBitCount = 0;
  nexa::uLONG biCompression = 0;
  nexa::uLONG biSizeImage = 0;
  nexa::sLONG biXPelsPerMeter = 0;
  nexa::sLONG biYPelsPerMeter = 0;
  nexa::uLONG biClrUsed = 0;
  nexa::uLONG biClrImportant = 0;
  // RGBQUADs (blue, green, red, reserved); null: a grey ramp from black.
  const nexa::uBYTE* colors = nullptr;
  nexa::sLONG colorCount = 0;
};

class VPictureQDBridge : public nexa::VPictureQDBridgeBase {
 public:
  VPictureQDBridge() = default;
  ~VPictureQDBridge() override = default;

  nexa::sLONG ReservedQuery(nexa::sLONG) const { return 0; }
  // No Windows metafiles here.
  void* CreateEnhMetafileFromPict(const std::vector<nexa::uBYTE>&) const { return nullptr; }
  void* CreateEnhMetafile(const nexa::VPictureData&) const { return nullptr; }
  void* CreateGdiPlusMetafile(const nexa::VPictureData&) const { return nullptr; }
  void* CreateGdiPlusMetafileFromPict(const std::vector<nexa::uBYTE>&) const { return nullptr; }

  // A version 2 PICT of the bitmap as a legacy handle's bytes; false for a depth other than 1,
  // 2, 4, 8, 16, 24 or 32, or a description that does not hold together.
  static bool CreatePictFromDibSection(const VDibSection& section, std::vector<nexa::uBYTE>& outHandle);
  // The same from pixels of the picture library (32-bit, premultiplied).
  static bool CreatePictFromBitmap(const nexa::VDrawSurface& bitmap, std::vector<nexa::uBYTE>& outHandle);

  // A PICT (stored form) of any picture data: its own PICT when it has one and the settings do
  // not transform it, else its drawing as a direct bit image.
  bool CreatePictFromPictureData(const nexa::VPictureData& data, const nexa::VPictureDrawSettings_Base* settings,
                                 std::vector<nexa::uBYTE>& outPict) override;
  // Tiled, the picture is played once and its pixels repeated from the rectangle's corner.
  nexa::VError DrawPict(nexa::VGraphicContext& context, const nexa::uBYTE* pict, nexa::VSize size,
                        const nexa::VRect& rect, bool transparent, bool tile) override;

  // How many times PICT opcodes were played in this run: what shows that a tiled picture is
  // played once, whatever its tiles.
  static nexa::uLONG GetPlayCount();
};

// The size word and frame of a PICT turned between the machine's byte order and big-endian.
void SwapPictHeader(std::vector<nexa::uBYTE>& pict);

// Installs the bridge for the run (once; later calls keep the first).
void InstallPictureQDBridge();
