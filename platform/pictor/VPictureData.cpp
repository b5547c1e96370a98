#include "platform/pictor/VPictureData.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/fundus/VBlob.h"
#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/PictorPrivate.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureDrawSettings.h"

namespace nexa {

namespace {

std::atomic<sLONG8> gAllocatedPixelBytes{0};

// Where the transformed picture (its bounds b) goes in the rectangle: from the transformed
// picture's coordinates to the drawing's.
VAffineTransform Placement(const VRect& rect, const VRect& b, const VPictureDrawSettings_Base& s) {
  VAffineTransform t;
  const sWORD mode = s.GetScaleMode();
  if (mode == PM_MATRIX) {
    t.Translate(rect.GetX(), rect.GetY());
    return t;
  }
  if (mode == PM_SCALE_TO_FIT) {
    t.Translate(rect.GetX(), rect.GetY());
    t.Scale(rect.GetWidth() / b.GetWidth(), rect.GetHeight() / b.GetHeight());
    t.Translate(-b.GetX(), -b.GetY());
    return t;
  }
  const GReal fit = std::min(rect.GetWidth() / b.GetWidth(), rect.GetHeight() / b.GetHeight());
  GReal scale = 1;
  if (mode == PM_SCALE_EVEN || mode == PM_SCALE_EVEN_CENTER) scale = fit;
  if (mode == PM_SHRINK_CENTER || mode == PM_SHRINK_TOPLEFT) scale = std::min(GReal(1), fit);
  const bool centred = mode == PM_CENTER || mode == PM_SHRINK_CENTER || mode == PM_SCALE_EVEN_CENTER;
  if (centred) {
    t.Translate(rect.GetX() + rect.GetWidth() / 2, rect.GetY() + rect.GetHeight() / 2);
    t.Scale(scale, scale);
    t.Translate(-(b.GetX() + b.GetWidth() / 2), -(b.GetY() + b.GetHeight() / 2));
  } else {
    t.Translate(rect.GetX() - s.GetOriginX(), rect.GetY() - s.GetOriginY());
    t.Scale(scale, scale);
    t.Translate(-b.GetX(), -b.GetY());
  }
  return t;
}

void ApplyPlacement(cairo_t* cr, const VRect& rect, const VRect& b, const VPictureDrawSettings_Base& s) {
  const cairo_matrix_t m = PictorToCairoMatrix(Placement(rect, b, s));
  cairo_transform(cr, &m);
}

// Pixels of the transparent colour (alpha ignored) become transparent.
void KeyOut(VDrawSurface& surface, const VColor& key) {
  uBYTE* data = surface.GetPixelsForWrite();
  const sLONG stride = surface.GetStride();
  const uLONG rgb = key.GetRGBColor();
  for (sLONG y = 0; y < surface.GetPixelHeight(); ++y) {
    uLONG* row = reinterpret_cast<uLONG*>(data + size_t(y) * size_t(stride));
    for (sLONG x = 0; x < surface.GetPixelWidth(); ++x)
      if ((row[x] >> 24) == 0xFF && (row[x] & 0xFFFFFF) == rgb) row[x] = 0;
  }
  surface.MarkDirty();
}

}  // namespace

VPictureData::VPictureData(Kind kind, VPictureDataProvider* provider, const VPictureCodec* decoder)
    : fKind(kind), fProvider(provider), fDecoder(decoder) {}

VPictureData::~VPictureData() = default;

VString VPictureData::GetIdentifier() const {
  if (fDecoder) return fDecoder->GetDefaultIdentifier();
  return VString(sCodec_png);
}

bool VPictureData::MatchesIdentifier(const VString& identifier) const {
  if (fDecoder) return fDecoder->CheckIdentifier(identifier);
  VPictureCodecFactoryRef factory;
  VRefPtr<VPictureCodec> png = VRefPtr<VPictureCodec>::Adopt(factory->RetainDecoderByIdentifier(VString(sCodec_png)));
  return png && png->CheckIdentifier(identifier);
}

VError VPictureData::Load() const {
  std::lock_guard<std::mutex> lock(fLoadMutex);
  if (!fLoaded) {
    sLONG w = 0, h = 0;
    fLoadError = const_cast<VPictureData*>(this)->DoLoad(w, h);
    if (fLoadError == VE_OK) {
      fWidth = w;
      fHeight = h;
    }
    fLoaded = true;
  }
  return fLoadError;
}

bool VPictureData::IsRenderable() const { return Load() == VE_OK; }

sLONG VPictureData::GetWidth() const { return Load() == VE_OK ? fWidth : 0; }

sLONG VPictureData::GetHeight() const { return Load() == VE_OK ? fHeight : 0; }

const std::vector<uBYTE>& VPictureData::GetData() const {
  if (fProvider) return fProvider->GetData();
  std::lock_guard<std::mutex> lock(fEncodeMutex);
  if (fEncoded.empty()) {
    VPictureCodecFactoryRef factory;
    VRefPtr<VPictureCodec> png = VRefPtr<VPictureCodec>::Adopt(factory->RetainEncoderByIdentifier(VString(sCodec_png)));
    if (png) png->Encode(*this, nullptr, fEncoded);
  }
  return fEncoded;
}

VError VPictureData::Save(VBlob* blob, VSize offset, VSize& outSize) const {
  outSize = 0;
  if (!blob) return VE_INVALID_PARAMETER;
  const std::vector<uBYTE>& bytes = GetData();
  if (bytes.empty()) return PictorFail(kPictorErr_Empty, "no stored form");
  if (VError err = blob->PutData(bytes.data(), bytes.size(), offset); err != VE_OK) return err;
  outSize = bytes.size();
  return VE_OK;
}

VError VPictureData::DrawInCairo(cairo_t* cr, const VRect& rect, const VPictureDrawSettings_Base& s, bool printing) const {
  if (VError err = Load(); err != VE_OK) return err;
  if (!IsRenderable()) return PictorFail(kPictorErr_UnknownFormat, "the picture data cannot be drawn");
  if (fWidth <= 0 || fHeight <= 0 || rect.IsEmpty()) return VE_OK;
  const VRect b = s.GetPictureMatrix().TransformRect(VRect(0, 0, fWidth, fHeight));
  if (b.IsEmpty()) return VE_OK;
  cairo_save(cr);
  cairo_rectangle(cr, rect.GetX(), rect.GetY(), rect.GetWidth(), rect.GetHeight());
  cairo_clip(cr);
  VError err = VE_OK;
  const GReal alpha = s.GetAlphaBlend() / 255.0;
  const bool tile = s.GetScaleMode() == PM_TILE;
  if (tile || s.HasTransparentColor() || alpha < 1) {
    // Through pixels: the transformed picture drawn once, keyed, then placed or repeated.
    VRefPtr<VDrawSurface> pixels = VRefPtr<VDrawSurface>::Adopt(CreateBitmap(&s));
    if (!pixels) {
      cairo_restore(cr);
      return PictorFail(kPictorErr_TooLarge, "the picture is too large to draw through pixels");
    }
    if (s.HasTransparentColor()) KeyOut(*pixels, s.GetTransparentColor());
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(pixels->GetCairoSurface());
    if (tile) {
      cairo_matrix_t m;
      cairo_matrix_init_translate(&m, -rect.GetX(), -rect.GetY());
      cairo_pattern_set_matrix(pattern, &m);
      cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    } else {
      ApplyPlacement(cr, rect, b, s);
      cairo_translate(cr, b.GetX(), b.GetY());
    }
    cairo_set_source(cr, pattern);
    cairo_paint_with_alpha(cr, alpha);
    cairo_pattern_destroy(pattern);
  } else {
    ApplyPlacement(cr, rect, b, s);
    const cairo_matrix_t cm = PictorToCairoMatrix(s.GetPictureMatrix());
    cairo_transform(cr, &cm);
    err = DoDraw(cr, printing);
  }
  cairo_restore(cr);
  return err;
}

bool VPictureData::MapPoint(VPoint& ioPoint, const VRect& rect, const VPictureDrawSettings_Base& s) const {
  if (Load() != VE_OK || !IsRenderable() || fWidth <= 0 || fHeight <= 0 || rect.IsEmpty()) return false;
  const VRect natural(0, 0, fWidth, fHeight);
  const VRect b = s.GetPictureMatrix().TransformRect(natural);
  if (b.IsEmpty()) return false;
  const VPoint original = ioPoint;
  VPoint p = ioPoint;
  VAffineTransform toPicture;
  if (s.GetScaleMode() == PM_TILE) {
    // Every tile shows the transformed picture's pixels from its top-left corner.
    const GReal w = std::ceil(b.GetWidth() - 1e-9), h = std::ceil(b.GetHeight() - 1e-9);
    p = VPoint(b.GetX() + std::fmod(std::fmod(p.GetX() - rect.GetX(), w) + w, w),
               b.GetY() + std::fmod(std::fmod(p.GetY() - rect.GetY(), h) + h, h));
  } else {
    toPicture = Placement(rect, b, s);
  }
  toPicture.Multiply(s.GetPictureMatrix());
  if (!toPicture.Inverse()) return false;
  ioPoint = toPicture.TransformPoint(p);
  return rect.HitTest(original) && natural.HitTest(ioPoint);
}

VDrawSurface* VPictureData::CreateBitmap(const VPictureDrawSettings_Base* settings, const VColor* background,
                                         GReal scale) const {
  if (Load() != VE_OK || !IsRenderable() || fWidth <= 0 || fHeight <= 0 || !(scale > 0)) return nullptr;
  VAffineTransform m;
  if (settings) m = settings->GetPictureMatrix();
  const VRect b = m.TransformRect(VRect(0, 0, fWidth, fHeight));
  const GReal w = std::ceil(b.GetWidth() * scale - 1e-9), h = std::ceil(b.GetHeight() * scale - 1e-9);
  if (!VDrawSurface::IsAcceptableSize(sLONG8(w), sLONG8(h))) return nullptr;
  VDrawSurface* surface = VDrawSurface::Create(sLONG(w), sLONG(h));
  if (!surface) return nullptr;
  cairo_t* cr = cairo_create(surface->GetCairoSurface());
  if (background) {
    PictorSetSourceColor(cr, *background);
    cairo_paint(cr);
  }
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -b.GetX(), -b.GetY());
  const cairo_matrix_t cm = PictorToCairoMatrix(m);
  cairo_transform(cr, &cm);
  DoDraw(cr, false);
  cairo_destroy(cr);
  cairo_surface_flush(surface->GetCairoSurface());
  return surface;
}

VPictureData* VPictureData::ConvertToGray(const VPictureDrawSettings_Base* settings) const {
  VRefPtr<VDrawSurface> pixels = VRefPtr<VDrawSurface>::Adopt(CreateBitmap(settings));
  if (!pixels) return nullptr;
  uBYTE* data = pixels->GetPixelsForWrite();
  for (sLONG y = 0; y < pixels->GetPixelHeight(); ++y) {
    uLONG* row = reinterpret_cast<uLONG*>(data + size_t(y) * size_t(pixels->GetStride()));
    for (sLONG x = 0; x < pixels->GetPixelWidth(); ++x) {
      const uLONG p = row[x];
      // Premultiplied components stay premultiplied: the weights sum to one.
      const uLONG grey = (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114 + 500) / 1000;
      row[x] = (p & 0xFF000000) | grey << 16 | grey << 8 | grey;
    }
  }
  pixels->MarkDirty();
  return VPictureData_Bitmap::CreateFromSurface(pixels.Get());
}

VPictureData* VPictureData::CreateSubPicture(const VRect& part, const VPictureDrawSettings_Base* settings) const {
  VRefPtr<VDrawSurface> pixels = VRefPtr<VDrawSurface>::Adopt(CreateBitmap(settings));
  if (!pixels) return nullptr;
  VRect r(part);
  r.NormalizeToInt();
  if (!r.Intersect(VRect(0, 0, pixels->GetPixelWidth(), pixels->GetPixelHeight()))) return nullptr;
  VRefPtr<VDrawSurface> sub =
      VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(sLONG(r.GetWidth()), sLONG(r.GetHeight())));
  if (!sub) return nullptr;
  cairo_t* cr = cairo_create(sub->GetCairoSurface());
  cairo_set_source_surface(cr, pixels->GetCairoSurface(), -r.GetX(), -r.GetY());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return VPictureData_Bitmap::CreateFromSurface(sub.Get());
}

bool VPictureData::Compare(const VPictureData* other, VPictureData** outMask) const {
  if (outMask) *outMask = nullptr;
  if (!other) return false;
  VRefPtr<VDrawSurface> a = VRefPtr<VDrawSurface>::Adopt(CreateBitmap());
  VRefPtr<VDrawSurface> b = VRefPtr<VDrawSurface>::Adopt(other->CreateBitmap());
  if (!a || !b) return !a && !b;
  if (a->GetPixelWidth() != b->GetPixelWidth() || a->GetPixelHeight() != b->GetPixelHeight()) return false;
  VRefPtr<VDrawSurface> mask;
  if (outMask) mask = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(a->GetPixelWidth(), a->GetPixelHeight()));
  uBYTE* maskData = mask ? mask->GetPixelsForWrite() : nullptr;
  bool same = true;
  const uBYTE* pa = a->GetPixels();
  const uBYTE* pb = b->GetPixels();
  for (sLONG y = 0; y < a->GetPixelHeight(); ++y) {
    const uLONG* ra = reinterpret_cast<const uLONG*>(pa + size_t(y) * size_t(a->GetStride()));
    const uLONG* rb = reinterpret_cast<const uLONG*>(pb + size_t(y) * size_t(b->GetStride()));
    uLONG* rm = maskData ? reinterpret_cast<uLONG*>(maskData + size_t(y) * size_t(mask->GetStride())) : nullptr;
    for (sLONG x = 0; x < a->GetPixelWidth(); ++x) {
      const bool differ = ra[x] != rb[x];
      same = same && !differ;
      if (rm) rm[x] = differ ? 0xFF000000 : 0xFFFFFFFF;
    }
  }
  if (mask) {
    mask->MarkDirty();
    *outMask = VPictureData_Bitmap::CreateFromSurface(mask.Get());
  }
  return same;
}

// ---- Bitmaps

VPictureData_Bitmap::VPictureData_Bitmap(VPictureDataProvider* provider, const VPictureCodec* decoder)
    : VPictureData(kBitmap, provider, decoder) {}

VPictureData_Bitmap::~VPictureData_Bitmap() = default;

VPictureData_Bitmap* VPictureData_Bitmap::CreateFromSurface(VDrawSurface* surface) {
  auto* data = new VPictureData_Bitmap(nullptr, nullptr);
  data->fSurface.Set(surface);
  return data;
}

VDrawSurface* VPictureData_Bitmap::GetSurface() const { return Load() == VE_OK ? fSurface.Get() : nullptr; }

VError VPictureData_Bitmap::AllocateSurface(sLONG8 width, sLONG8 height, VRefPtr<VDrawSurface>& out) {
  if (width <= 0 || height <= 0) return PictorFail(kPictorErr_BadData, "the picture has no pixels");
  if (!VDrawSurface::IsAcceptableSize(width, height)) return PictorFail(kPictorErr_TooLarge, "the picture has more pixels than allowed");
  out = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(sLONG(width), sLONG(height)));
  if (!out) return VE_MEMORY_FULL;
  gAllocatedPixelBytes += width * height * 4;
  return VE_OK;
}

sLONG8 VPictureData_Bitmap::GetAllocatedPixelBytes() { return gAllocatedPixelBytes.load(); }

VError VPictureData_Bitmap::DoLoad(sLONG& outWidth, sLONG& outHeight) {
  if (!fSurface) {
    const auto* codec = dynamic_cast<const VPictureCodec_Bitmap*>(GetDecoder());
    if (!codec || !GetDataProvider()) return PictorFail(kPictorErr_UnknownFormat, "no bitmap decoder");
    VError err = codec->DecodeBitmap(GetDataProvider()->GetDataPtr(), GetDataProvider()->GetDataSize(), fSurface);
    if (err != VE_OK) {
      fSurface = nullptr;
      return err;
    }
  }
  outWidth = fSurface->GetPixelWidth();
  outHeight = fSurface->GetPixelHeight();
  return VE_OK;
}

VError VPictureData_Bitmap::DoDraw(cairo_t* cr, bool) const {
  fSurface->PaintAtOrigin(cr);
  return VE_OK;
}

// ---- Opaque bytes

VPictureData_Opaque::VPictureData_Opaque(VPictureDataProvider* provider, const VPictureCodec* decoder)
    : VPictureData(kOpaque, provider, decoder) {}

VError VPictureData_Opaque::DoLoad(sLONG& outWidth, sLONG& outHeight) {
  outWidth = outHeight = 0;
  return VE_OK;
}

VError VPictureData_Opaque::DoDraw(cairo_t*, bool) const { return PictorFail(kPictorErr_UnknownFormat, "opaque picture data"); }

}  // namespace nexa
