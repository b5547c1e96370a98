// Printer pages: what the pixel rules would paint, painted as whole-pixel rectangles on a vector
// page, so that a page keeps GDI's shapes at the printer's resolution and its text as text.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/win32/gdi/GdiPrivate.h"

namespace win32 {

namespace {

void SetColor(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void AddRegion(cairo_t* cr, const nexa::VRegion& region) {
  for (const nexa::VRegion::Band& band : region.GetBands())
    for (const nexa::VRegion::Span& span : band.spans)
      cairo_rectangle(cr, span.left, band.top, double(span.right) - span.left, double(band.bottom) - band.top);
}

// The brush's colours over one repetition of its cell, from device pixel (0, 0): a hatch or a
// pattern repeats every 8 pixels (a pattern bitmap every its own size).
cairo_surface_t* BrushTile(const DeviceContext* dc, const Brush& brush, int rop2) {
  const LONG w = brush.style == BS_PATTERN && brush.pattern ? std::max<LONG>(brush.pattern->pixels.width, 1) : 8;
  const LONG h = brush.style == BS_PATTERN && brush.pattern ? std::max<LONG>(brush.pattern->pixels.height, 1) : 8;
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(tile);
    return nullptr;
  }
  cairo_surface_flush(tile);
  uint8_t* bits = cairo_image_surface_get_data(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  for (LONG y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bits + size_t(y) * size_t(stride));
    for (LONG x = 0; x < w; ++x) {
      COLORREF c = 0, mixed = 0;
      row[x] = BrushColorAt(dc, brush, x, y, c) && PrinterMix(rop2, c, mixed)
                   ? 0xFF000000u | uint32_t(GetRValue(mixed)) << 16 | uint32_t(GetGValue(mixed)) << 8 | GetBValue(mixed)
                   : 0;
    }
  }
  cairo_surface_mark_dirty(tile);
  return tile;
}

}  // namespace

bool PrinterMix(int rop2, COLORREF pen, COLORREF& out) {
  if (rop2 == R2_NOP) return false;
  out = rop2 == R2_COPYPEN ? pen & 0xFFFFFF : MixRop2(rop2, pen, RGB(255, 255, 255));
  return true;
}

void PrinterPaintRegion(DeviceContext* dc, const nexa::VRegion& visible, const Brush& brush, int rop2) {
  cairo_t* cr = PrinterPageOf(dc);
  if (!cr || visible.IsEmpty() || brush.style == BS_NULL) return;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  AddRegion(cr, visible);
  if (brush.style == BS_SOLID) {
    COLORREF c = 0;
    if (PrinterMix(rop2, brush.color, c)) {
      SetColor(cr, c);
      cairo_fill(cr);
    }
  } else if (cairo_surface_t* tile = BrushTile(dc, brush, rop2)) {
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tile);
  }
  cairo_new_path(cr);
  cairo_restore(cr);
}

void PrinterPixels::Put(LONG x, LONG y, COLORREF color) {
  color &= 0xFFFFFF;
  if (fOpen && color == fColor) {
    // Along the row, or down the column of a one-pixel-wide run.
    if (y == fTop && fBottom == fTop + 1 && x == fRight) return void(++fRight);
    if (y == fTop && fBottom == fTop + 1 && x == fLeft - 1) return void(--fLeft);
    if (x == fLeft && fRight == fLeft + 1 && y == fBottom) return void(++fBottom);
    if (x == fLeft && fRight == fLeft + 1 && y == fTop - 1) return void(--fTop);
  }
  Flush();
  fOpen = true;
  fColor = color;
  fLeft = x, fTop = y, fRight = x + 1, fBottom = y + 1;
}

void PrinterPixels::Flush() {
  if (!fOpen) return;
  fOpen = false;
  cairo_t* cr = PrinterPageOf(fDC);
  if (!cr) return;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_rectangle(cr, fLeft, fTop, double(fRight) - fLeft, double(fBottom) - fTop);
  SetColor(cr, fColor);
  cairo_fill(cr);
  cairo_restore(cr);
}

void PrinterImage(DeviceContext* dc, const nexa::VRegion& visible, LONG left, LONG top, LONG width, LONG height,
                  const uint32_t* argb) {
  cairo_t* cr = PrinterPageOf(dc);
  if (!cr || visible.IsEmpty() || width <= 0 || height <= 0) return;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return;
  }
  cairo_surface_flush(image);
  uint8_t* bits = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (LONG y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bits + size_t(y) * size_t(stride));
    for (LONG x = 0; x < width; ++x) {
      const uint32_t v = argb[size_t(y) * size_t(width) + size_t(x)];
      const uint32_t a = v >> 24;
      auto pre = [&](int shift) { return (((v >> shift) & 0xFF) * a + 127) / 255 << shift; };
      row[x] = a << 24 | pre(16) | pre(8) | pre(0);
    }
  }
  cairo_surface_mark_dirty(image);
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  AddRegion(cr, visible);
  cairo_clip(cr);
  cairo_set_source_surface(cr, image, left, top);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

void PrinterText(DeviceContext* dc, PangoLayout* layout, double originX, double originY, double offsetX,
                 double offsetY, double angle, const nexa::VRegion& visible, COLORREF color) {
  cairo_t* cr = PrinterPageOf(dc);
  if (!cr || visible.IsEmpty()) return;
  cairo_save(cr);
  AddRegion(cr, visible);
  cairo_clip(cr);
  cairo_translate(cr, originX, originY);
  cairo_rotate(cr, -angle);
  cairo_move_to(cr, offsetX, offsetY);
  SetColor(cr, color);
  // The layout keeps the metrics it was measured with, so the text stands where it was laid out.
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

}  // namespace win32
