#include "platform/pictor/VPictureData_Vector.h"

#include <librsvg/rsvg.h>

#include <atomic>
#include <cmath>
#include <string>

#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/PictorPrivate.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/fundus/VLibraryOnDemand.h"

namespace nexa {

namespace {

std::atomic<uLONG> sDocumentPasses{0};

// librsvg, and the GIO and GdkPixbuf it brings, load at the first SVG picture: a run that shows
// none never loads them.
VLibraryOnDemand& SVGLibrary() {
  static VLibraryOnDemand library("librsvg-2.so.2");
  return library;
}

#define QZ_RSVG_ENTRY(name) SVGLibrary().Find<decltype(name)>(#name)

// The library's entries, each typed as its header declares it.
struct SVGEntries {
  decltype(&rsvg_handle_new_from_data) newFromData = QZ_RSVG_ENTRY(rsvg_handle_new_from_data);
  decltype(&rsvg_handle_set_dpi) setDpi = QZ_RSVG_ENTRY(rsvg_handle_set_dpi);
  decltype(&rsvg_handle_get_intrinsic_size_in_pixels) intrinsicSizeInPixels =
      QZ_RSVG_ENTRY(rsvg_handle_get_intrinsic_size_in_pixels);
  decltype(&rsvg_handle_get_intrinsic_dimensions) intrinsicDimensions =
      QZ_RSVG_ENTRY(rsvg_handle_get_intrinsic_dimensions);
  decltype(&rsvg_handle_render_document) renderDocument = QZ_RSVG_ENTRY(rsvg_handle_render_document);
  decltype(&rsvg_handle_get_geometry_for_layer) geometryForLayer = QZ_RSVG_ENTRY(rsvg_handle_get_geometry_for_layer);
  decltype(&rsvg_handle_render_layer) renderLayer = QZ_RSVG_ENTRY(rsvg_handle_render_layer);

  bool Complete() const {
    return newFromData && setDpi && intrinsicSizeInPixels && intrinsicDimensions && renderDocument &&
           geometryForLayer && renderLayer;
  }
};

#undef QZ_RSVG_ENTRY

// Null without the library (or with one that lacks an entry): then no SVG document loads. A
// picture holds a handle only once loaded, so the drawing calls never meet a null table.
const SVGEntries* SVG() {
  static const SVGEntries entries;
  return entries.Complete() ? &entries : nullptr;
}

}  // namespace

uLONG VPictureData_Vector::CountDocumentPasses() { return sDocumentPasses.load(); }

VPictureData_Vector::VPictureData_Vector(VPictureDataProvider* provider, const VPictureCodec* decoder)
    : VPictureData(kVector, provider, decoder) {}

VPictureData_Vector::~VPictureData_Vector() {
  if (fHandle) g_object_unref(fHandle);
}

VError VPictureData_Vector::DoLoad(sLONG& outWidth, sLONG& outHeight) {
  const VPictureDataProvider* provider = GetDataProvider();
  if (!provider || provider->GetDataSize() == 0) return PictorFail(kPictorErr_BadData, "SVG: no data");
  PictorEnsureSetUp();
  const SVGEntries* svg = SVG();
  if (!svg) return PictorFail(kPictorErr_BadData, "SVG: the SVG library librsvg cannot be loaded");
  GError* error = nullptr;
  RsvgHandle* handle = svg->newFromData(provider->GetDataPtr(), provider->GetDataSize(), &error);
  if (!handle) {
    std::string detail = std::string("SVG: ") + (error && error->message ? error->message : "unreadable");
    if (error) g_error_free(error);
    return PictorFail(kPictorErr_BadData, detail.c_str());
  }
  svg->setDpi(handle, 72);
  double w = 0, h = 0;
  if (!svg->intrinsicSizeInPixels(handle, &w, &h)) {
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    svg->intrinsicDimensions(handle, &hasWidth, nullptr, &hasHeight, nullptr, &hasViewBox, &viewBox);
    if (hasViewBox) {
      w = viewBox.width;
      h = viewBox.height;
    } else {
      w = h = 100;
    }
  }
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) {
    g_object_unref(handle);
    return PictorFail(kPictorErr_BadData, "SVG: the document has no size");
  }
  if (w > VDrawSurface::kMaxSide || h > VDrawSurface::kMaxSide) {
    g_object_unref(handle);
    return PictorFail(kPictorErr_TooLarge, "SVG: the document is larger than allowed");
  }
  fHandle = handle;
  fWidth = w;
  fHeight = h;
  outWidth = sLONG(std::ceil(w));
  outHeight = sLONG(std::ceil(h));
  return VE_OK;
}

VError VPictureData_Vector::DoDraw(cairo_t* cr, bool) const {
  if (!fHandle) return PictorFail(kPictorErr_BadData, "SVG: the document is not loaded");
  std::lock_guard<std::mutex> lock(fDrawMutex);
  RsvgRectangle viewport{0, 0, fWidth, fHeight};
  GError* error = nullptr;
  ++sDocumentPasses;
  if (!SVG()->renderDocument(fHandle, cr, &viewport, &error)) {
    std::string detail = std::string("SVG: ") + (error && error->message ? error->message : "cannot draw");
    if (error) g_error_free(error);
    return PictorFail(kPictorErr_BadData, detail.c_str());
  }
  return VE_OK;
}

namespace {

// librsvg names an element by a URL fragment.
std::string SVGElementFragment(const VString& id) { return "#" + id.ToUTF8(); }

}  // namespace

bool VPictureData_Vector::GetElementBounds(const VString& id, VRect& outBounds) const {
  outBounds = VRect();
  if (Load() != VE_OK || id.IsEmpty()) return false;
  std::lock_guard<std::mutex> lock(fDrawMutex);
  const RsvgRectangle viewport{0, 0, fWidth, fHeight};
  RsvgRectangle ink{}, logical{};
  GError* error = nullptr;
  const std::string fragment = SVGElementFragment(id);
  ++sDocumentPasses;
  if (!SVG()->geometryForLayer(fHandle, fragment.c_str(), &viewport, &ink, &logical, &error)) {
    if (error) g_error_free(error);
    return false;
  }
  if (!(ink.width > 0) || !(ink.height > 0)) return false;
  outBounds = VRect(ink.x, ink.y, ink.width, ink.height);
  return true;
}

bool VPictureData_Vector::ElementPaintsAt(const VString& id, const VPoint& point) const {
  if (Load() != VE_OK || id.IsEmpty()) return false;
  std::lock_guard<std::mutex> lock(fDrawMutex);
  // The element alone on a pixel centred on the point: its own painted pixels, not its box, and
  // far cheaper than drawing the document.
  cairo_surface_t* pixel = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  if (cairo_surface_status(pixel) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(pixel);
    return false;
  }
  cairo_t* cr = cairo_create(pixel);
  cairo_translate(cr, 0.5 - point.GetX(), 0.5 - point.GetY());
  const RsvgRectangle viewport{0, 0, fWidth, fHeight};
  const std::string fragment = SVGElementFragment(id);
  GError* error = nullptr;
  ++sDocumentPasses;
  const bool drawn = SVG()->renderLayer(fHandle, cr, fragment.c_str(), &viewport, &error);
  if (error) g_error_free(error);
  cairo_destroy(cr);
  cairo_surface_flush(pixel);
  const uint32_t argb = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(pixel));
  cairo_surface_destroy(pixel);
  return drawn && (argb >> 24) != 0;
}

}  // namespace nexa
