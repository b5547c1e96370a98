#include "platform/pictor/VDrawSurface.h"

#include <cairo-pdf.h>

#include <cmath>
#include <cstring>

#include "platform/fundus/VFile.h"
#include "platform/pictor/PictorPrivate.h"

namespace nexa {

namespace {
cairo_status_t AppendToVector(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uBYTE>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

inline uBYTE Unpremultiply(uLONG c, uLONG a) { return uBYTE(a == 0 ? 0 : (c * 255 + a / 2) / a); }
}  // namespace

bool VDrawSurface::IsAcceptableSize(sLONG8 width, sLONG8 height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

VDrawSurface::VDrawSurface(Kind kind, cairo_surface_t* surface, sLONG width, sLONG height, GReal dpi, bool printing)
    : fKind(kind), fSurface(surface), fPixelWidth(width), fPixelHeight(height), fResolution(dpi), fPrinting(printing) {}

VDrawSurface::~VDrawSurface() {
  if (fKind == kPDF && !fFinished) cairo_surface_finish(fSurface);
  cairo_surface_destroy(fSurface);
}

VDrawSurface* VDrawSurface::Create(sLONG width, sLONG height, GReal dpi, bool printing) {
  if (!IsAcceptableSize(width, height)) return nullptr;
  if (!(dpi >= 1 && dpi <= 10000)) dpi = 72;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return new VDrawSurface(kImage, s, width, height, dpi, printing);
}

VDrawSurface* VDrawSurface::Wrap(cairo_surface_t* surface, bool printing) {
  const bool image = cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE;
  auto* s = new VDrawSurface(image ? kImage : kPDF, cairo_surface_reference(surface),
                             image ? cairo_image_surface_get_width(surface) : 0,
                             image ? cairo_image_surface_get_height(surface) : 0, 72, printing);
  s->fFinished = true;  // never finished here: its owner does that
  return s;
}

VDrawSurface* VDrawSurface::CreateCopy(const VDrawSurface& source, const VRegion* onlyPart) {
  if (source.fKind != kImage) return nullptr;
  VDrawSurface* copy = Create(source.fPixelWidth, source.fPixelHeight, source.fResolution, source.fPrinting);
  if (!copy) return nullptr;
  cairo_t* cr = cairo_create(copy->fSurface);
  if (onlyPart) {
    std::vector<VRect> rects;
    onlyPart->GetRects(rects);
    for (const VRect& r : rects) cairo_rectangle(cr, r.GetX(), r.GetY(), r.GetWidth(), r.GetHeight());
    cairo_clip(cr);
  }
  cairo_set_source_surface(cr, source.fSurface, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return copy;
}

VDrawSurface* VDrawSurface::CreatePDF(const VFilePath& path, GReal pageWidth, GReal pageHeight) {
  if (!(pageWidth >= 1 && pageWidth <= 14400) || !(pageHeight >= 1 && pageHeight <= 14400)) return nullptr;
  auto* pdf = new VDrawSurface(kPDF, nullptr, sLONG(std::lround(pageWidth)), sLONG(std::lround(pageHeight)), 72, true);
  pdf->fPDFPath = path;
  pdf->fSurface = cairo_pdf_surface_create_for_stream(AppendToVector, &pdf->fPDFData, pageWidth, pageHeight);
  if (cairo_surface_status(pdf->fSurface) != CAIRO_STATUS_SUCCESS) {
    pdf->fFinished = true;
    pdf->Release();
    return nullptr;
  }
  pdf->fPageCount = 1;
  return pdf;
}

const uBYTE* VDrawSurface::GetPixels() const {
  if (fKind != kImage) return nullptr;
  cairo_surface_flush(fSurface);
  return cairo_image_surface_get_data(fSurface);
}

uBYTE* VDrawSurface::GetPixelsForWrite() {
  if (fKind != kImage) return nullptr;
  cairo_surface_flush(fSurface);
  return cairo_image_surface_get_data(fSurface);
}

void VDrawSurface::MarkDirty() { cairo_surface_mark_dirty(fSurface); }

sLONG VDrawSurface::GetStride() const { return fKind == kImage ? cairo_image_surface_get_stride(fSurface) : 0; }

VColor VDrawSurface::GetPixelColor(sLONG x, sLONG y) const {
  if (fKind != kImage || x < 0 || y < 0 || x >= fPixelWidth || y >= fPixelHeight) return VColor(0, 0, 0, 0);
  const uBYTE* row = GetPixels() + size_t(y) * size_t(GetStride());
  uLONG p;
  std::memcpy(&p, row + size_t(x) * 4, 4);
  const uLONG a = p >> 24;
  return VColor(Unpremultiply((p >> 16) & 0xFF, a), Unpremultiply((p >> 8) & 0xFF, a), Unpremultiply(p & 0xFF, a), uBYTE(a));
}

void VDrawSurface::Clear(const VColor& color) {
  cairo_t* cr = cairo_create(fSurface);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  PictorSetSourceColor(cr, color);
  cairo_paint(cr);
  cairo_destroy(cr);
}

void VDrawSurface::AddDamage(const VRegion& region) {
  VRegion r(region);
  r.Intersect(VRect(0, 0, fPixelWidth, fPixelHeight));
  fDamage.Union(r);
}

void VDrawSurface::TakeDamage(VRegion& out) {
  out = std::move(fDamage);
  fDamage.SetEmpty();
}

VError VDrawSurface::NextPage() {
  if (fKind != kPDF || fFinished) return VE_INVALID_PARAMETER;
  cairo_surface_show_page(fSurface);
  ++fPageCount;
  return VE_OK;
}

VError VDrawSurface::Finish() {
  if (fKind != kPDF || fFinished) return VE_INVALID_PARAMETER;
  cairo_surface_finish(fSurface);
  fFinished = true;
  if (cairo_surface_status(fSurface) != CAIRO_STATUS_SUCCESS) return VE_STREAM_CANNOT_WRITE;
  if (fPDFPath.IsEmpty()) return VE_OK;
  return VFile(fPDFPath).SetContent(fPDFData.data(), fPDFData.size());
}

void VDrawSurface::PaintAtOrigin(cairo_t* cr) const {
  cairo_set_source_surface(cr, fSurface, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, fPixelWidth, fPixelHeight);
  cairo_fill(cr);
}

}  // namespace nexa
