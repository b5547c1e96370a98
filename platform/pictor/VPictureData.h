#pragma once
// One encoding of a picture: the bytes a codec reads (PNG, JPEG, GIF, BMP, SVG, a QuickDraw
// picture, the program's own containers), decoded on first use. A picture (VPicture) holds one
// or more of them. Picture data are shared between pictures and immutable once made; decoding
// is done once, under a lock, and a decoding error stays with the data.
//
// Sizes are in units of 1/72 inch: a bitmap's pixels, an SVG's intrinsic size.
#include <mutex>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPictureDataProvider.h"
#include "platform/pictor/VRect.h"

typedef struct _cairo cairo_t;

namespace nexa {

class VBlob;
class VColor;
class VDrawSurface;
class VPictureCodec;
class VPictureDrawSettings_Base;

class VPictureData : public VRefCountable {
 public:
  enum Kind { kBitmap, kVector, kMacPicture, kMeta, kOpaque };

  Kind GetKind() const { return fKind; }
  // The encoded bytes; null for data made in memory (bitmaps of drawings).
  VPictureDataProvider* GetDataProvider() const { return fProvider.Get(); }
  // The codec that reads these bytes; null for data made in memory.
  const VPictureCodec* GetDecoder() const { return fDecoder.Get(); }
  // The decoder's default identifier (".png"); memory bitmaps answer ".png", their stored form.
  VString GetIdentifier() const;
  bool MatchesIdentifier(const VString& identifier) const;

  // Decodes once; later calls answer the same error.
  VError Load() const;
  virtual bool IsRenderable() const;
  sLONG GetWidth() const;   // 0 when the data cannot be decoded
  sLONG GetHeight() const;
  VRect GetBounds() const { return VRect(0, 0, GetWidth(), GetHeight()); }

  // The stored form: the provider's bytes, or for memory bitmaps their PNG encoding, made once.
  // Empty when there is none.
  const std::vector<uBYTE>& GetData() const;
  // The stored form into a blob at an offset; outSize says how many bytes.
  VError Save(VBlob* blob, VSize offset, VSize& outSize) const;

  // Draws within the rectangle as the settings say (used by the Cairo context, which has set
  // the clip and opacity around it).
  VError DrawInCairo(cairo_t* cr, const VRect& rect, const VPictureDrawSettings_Base& settings, bool printing) const;
  // A point of the drawing (the picture drawn in the rectangle as the settings say) turned into
  // the picture's own coordinates in place; true when it falls on the picture.
  bool MapPoint(VPoint& ioPoint, const VRect& rect, const VPictureDrawSettings_Base& settings) const;
  // The picture as pixels: its natural size through the settings' matrix (none: the identity)
  // times scale, over a background (null: transparent). Null when it cannot be drawn.
  VDrawSurface* CreateBitmap(const VPictureDrawSettings_Base* settings = nullptr, const VColor* background = nullptr,
                             GReal scale = 1) const;

  // New pictures made from this one (bitmaps), or null.
  VPictureData* ConvertToGray(const VPictureDrawSettings_Base* settings = nullptr) const;
  VPictureData* CreateSubPicture(const VRect& part, const VPictureDrawSettings_Base* settings = nullptr) const;
  // Whether both draw the same pixels; with outMask, a picture of the differing pixels (black
  // where they differ, white elsewhere) when the sizes match.
  bool Compare(const VPictureData* other, VPictureData** outMask = nullptr) const;

 protected:
  VPictureData(Kind kind, VPictureDataProvider* provider, const VPictureCodec* decoder);
  ~VPictureData() override;

  // Decodes the provider's bytes and sets the size.
  virtual VError DoLoad(sLONG& outWidth, sLONG& outHeight) = 0;
  // Draws at its natural size with its top-left corner at the origin (after a good load).
  virtual VError DoDraw(cairo_t* cr, bool printing) const = 0;

 private:
  Kind fKind;
  VRefPtr<VPictureDataProvider> fProvider;
  VRefPtr<const VPictureCodec> fDecoder;
  mutable std::mutex fLoadMutex;
  mutable bool fLoaded = false;
  mutable VError fLoadError = VE_OK;
  mutable sLONG fWidth = 0, fHeight = 0;
  mutable std::mutex fEncodeMutex;  // apart: encoding loads the data
  mutable std::vector<uBYTE> fEncoded;  // memory bitmaps' stored form
};

// Pixels: decoded from PNG, JPEG, GIF or BMP bytes, or made from a surface.
class VPictureData_Bitmap : public VPictureData {
 public:
  VPictureData_Bitmap(VPictureDataProvider* provider, const VPictureCodec* decoder);
  // Retains the surface, which must not change afterwards.
  static VPictureData_Bitmap* CreateFromSurface(VDrawSurface* surface);
  // The decoded pixels (null when they cannot be decoded).
  VDrawSurface* GetSurface() const;

  // The decoders' one way to get pixels: refuses a size over the layer's limits
  // (VDrawSurface::IsAcceptableSize) before anything is allocated.
  static VError AllocateSurface(sLONG8 width, sLONG8 height, VRefPtr<VDrawSurface>& out);
  // The bytes AllocateSurface has handed out (tests check that a lying header costs nothing).
  static sLONG8 GetAllocatedPixelBytes();

 protected:
  ~VPictureData_Bitmap() override;
  VError DoLoad(sLONG& outWidth, sLONG& outHeight) override;
  VError DoDraw(cairo_t* cr, bool printing) const override;

 private:
  VRefPtr<VDrawSurface> fSurface;
};

// Bytes no codec draws (the BLOB codec, unknown data): kept as they are, never drawn.
class VPictureData_Opaque : public VPictureData {
 public:
  VPictureData_Opaque(VPictureDataProvider* provider, const VPictureCodec* decoder);
  bool IsRenderable() const override { return false; }

 protected:
  VError DoLoad(sLONG& outWidth, sLONG& outHeight) override;
  VError DoDraw(cairo_t* cr, bool printing) const override;
};

}  // namespace nexa
