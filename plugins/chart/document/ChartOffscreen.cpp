#include "plugins/chart/document/ChartOffscreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

#include <cairo.h>

#include "platform/vuzorere/quickdraw/QDCairo.h"

namespace qzchart {

using namespace vuzorere;

namespace {
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int16_t kMemoryFull = -108;
}  // namespace

uint32_t OffscreenBitmap::Pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height() || bits.empty()) return kWhite;
  const uint8_t* row = bits.data() + size_t(y) * size_t(rowBytes);
  switch (depth) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : kWhite;
    case 32: {
      uint32_t v;
      std::memcpy(&v, row + size_t(x) * 4, 4);
      return v & 0xFFFFFF;
    }
    case 8: {
      const uint8_t g = uint8_t(255 - row[x]);
      return uint32_t(g) << 16 | uint32_t(g) << 8 | g;
    }
    default: {
      const int bit = x * depth, shift = 8 - depth - (bit & 7);
      const int v = (row[bit >> 3] >> shift) & ((1 << depth) - 1);
      const uint8_t g = uint8_t(255 - v * 255 / ((1 << depth) - 1));
      return uint32_t(g) << 16 | uint32_t(g) << 8 | g;
    }
  }
}

void OffscreenBitmap::SetPixel(int32_t x, int32_t y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height() || bits.empty()) return;
  uint8_t* row = bits.data() + size_t(y) * size_t(rowBytes);
  switch (depth) {
    case 1:
      if ((rgb & 0xFFFFFF) == kWhite) row[x >> 3] = uint8_t(row[x >> 3] & ~(0x80 >> (x & 7)));
      else row[x >> 3] = uint8_t(row[x >> 3] | (0x80 >> (x & 7)));
      break;
    case 32: std::memcpy(row + size_t(x) * 4, &rgb, 4); break;
    case 8: row[x] = uint8_t(255 - (((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / 3); break;
    default: break;
  }
}

bool BitmapRowBytes(int16_t depth, int32_t width, int32_t height, int16_t& rowBytes, int32_t& byteSize) {
  if (width < 0 || height < 0) return false;
  const int64_t words = (int64_t(width) * depth - 1) / 16;  // truncated toward zero: width 0 is one word
  if (words >= 4095) return false;
  rowBytes = int16_t(words * 2 + 2);
  byteSize = int32_t(std::min<int64_t>(int64_t(rowBytes) * height, INT32_MAX));
  return true;
}

int16_t NewOffscreen(int16_t depth, const QDRect& r, OffscreenBitmap& out) {
  const int16_t e = NewOffscreen(depth, std::max(0, r.Width()), std::max(0, r.Height()), out);
  if (e == 0) out.bounds = r;
  return e;
}

int16_t NewOffscreen(int16_t depth, int32_t width, int32_t height, OffscreenBitmap& out) {
  out = OffscreenBitmap{};
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32) return kRowTooWide;
  int16_t rowBytes = 0;
  int32_t size = 0;
  if (!BitmapRowBytes(depth, width, height, rowBytes, size)) return kRowTooWide;
  try {
    // White: no bits set at 1 bit, 0xFFFFFF at 32.
    out.bits.assign(size_t(size), depth == 32 ? 0xFF : 0);
  } catch (const std::bad_alloc&) {
    return kMemoryFull;
  }
  if (depth == 32)
    for (size_t i = 3; i < out.bits.size(); i += 4) out.bits[i] = 0;
  out.depth = depth;
  out.rowBytes = rowBytes;
  out.width = width;
  out.height = height;
  out.bounds = QDRect{0, 0, QDClamp16(height), QDClamp16(width)};
  if (out.bits.empty()) out.bits.resize(1);  // a bitmap of no rows still exists
  return 0;
}

QDRect InkBounds(const OffscreenBitmap& b) {
  int32_t top = b.Height(), bottom = -1, left = b.Width(), right = -1;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) != kWhite) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  if (bottom < 0) return QDRect{b.bounds.top, b.bounds.left, b.bounds.top, b.bounds.left};
  return QDRect{QDClamp16(b.bounds.top + top), QDClamp16(b.bounds.left + left), QDClamp16(b.bounds.top + bottom + 1),
                QDClamp16(b.bounds.left + right + 1)};
}

QDRect TrimToInk(const QDRect& r, const OffscreenBitmap& b) {
  const QDRect ink = InkBounds(b);
  if (ink.IsEmpty()) return r;
  return QDRect{QDClamp16(r.top + (ink.top - b.bounds.top)), QDClamp16(r.left + (ink.left - b.bounds.left)),
                QDClamp16(r.bottom - (b.bounds.bottom - ink.bottom)), QDClamp16(r.right - (b.bounds.right - ink.right))};
}

QDRect RotatedBounds(int32_t angle, const QDRect& r) {
  const double a = angle * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  const double w = r.Width(), h = r.Height();
  const double nw = std::abs(w * c) + std::abs(h * s), nh = std::abs(w * s) + std::abs(h * c);
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const int32_t iw = int32_t(std::ceil(nw - 1e-9)), ih = int32_t(std::ceil(nh - 1e-9));
  const int32_t left = int32_t(std::floor(cx - iw / 2.0)), top = int32_t(std::floor(cy - ih / 2.0));
  return QDRect{QDClamp16(top), QDClamp16(left), QDClamp16(int64_t(top) + ih), QDClamp16(int64_t(left) + iw)};
}

bool RotateOffscreen(int32_t angle, const OffscreenBitmap& source, OffscreenBitmap& out) {
  angle %= 360;
  if (angle < 0) angle += 360;
  const QDRect box = RotatedBounds(angle, QDRect{source.bounds.top, source.bounds.left,
                                                 QDClamp16(source.bounds.top + source.Height()),
                                                 QDClamp16(source.bounds.left + source.Width())});
  if (int64_t(box.Width()) * box.Height() > kMaxRotatedPixels) return false;
  if (NewOffscreen(source.depth == 1 ? 1 : 32, box, out) != 0) return false;
  // Every destination pixel taken from where the inverse turn puts it.
  const double a = -angle * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  const double scx = source.Width() / 2.0, scy = source.Height() / 2.0;
  const double dcx = box.Width() / 2.0, dcy = box.Height() / 2.0;
  for (int32_t y = 0; y < box.Height(); ++y)
    for (int32_t x = 0; x < box.Width(); ++x) {
      // Counter-clockwise on the screen (v down): the inverse turns clockwise.
      const double dx = x + 0.5 - dcx, dy = y + 0.5 - dcy;
      const double sx = dx * c + dy * s + scx, sy = -dx * s + dy * c + scy;
      const int32_t ix = int32_t(std::floor(sx)), iy = int32_t(std::floor(sy));
      const uint32_t p = source.Pixel(ix, iy);
      if (p != kWhite) out.SetPixel(x, y, p);
    }
  return true;
}

bool RenderPicture(const QDPicture& picture, OffscreenBitmap& out) {
  if (NewOffscreen(32, picture.frame, out) != 0 || picture.frame.IsEmpty()) return false;
  std::vector<uint32_t> pixels(size_t(out.Width()) * size_t(out.Height()), kWhite);
  if (QDCairoDrawInto(picture, pixels.data(), out.Width(), out.Width(), out.Height()) != 0) return false;
  for (int32_t y = 0; y < out.Height(); ++y)
    for (int32_t x = 0; x < out.Width(); ++x) out.SetPixel(x, y, pixels[size_t(y) * size_t(out.Width()) + size_t(x)]);
  return true;
}

namespace {

struct PNGSource {
  const uint8_t* data;
  size_t size, at = 0;
};

cairo_status_t ReadPNGBytes(void* closure, unsigned char* out, unsigned int length) {
  auto* src = static_cast<PNGSource*>(closure);
  if (length > src->size - src->at) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, src->data + src->at, length);
  src->at += length;
  return CAIRO_STATUS_SUCCESS;
}

uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

bool IsPNG(const uint8_t* data, size_t size) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return data && size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool PNGSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
  // The header chunk comes first, whole (33 bytes with the signature and its check sum).
  if (size < 33 || !IsPNG(data, size) || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
  width = BigEndian32(data + 16);
  height = BigEndian32(data + 20);
  return true;
}

int16_t OffscreenFromPNG(const uint8_t* data, size_t size, OffscreenBitmap& out) {
  constexpr int16_t kNotAnImage = 8;
  // Its size decides before the decoder makes any pixels.
  uint32_t width = 0, height = 0;
  if (!PNGSize(data, size, width, height)) return kNotAnImage;
  if (width == 0 || height == 0 || height > 32767) return kNotAnImage;
  int16_t rowBytes = 0;
  int32_t byteSize = 0;
  if (width > 32767 || !BitmapRowBytes(32, int32_t(width), int32_t(height), rowBytes, byteSize)) return kRowTooWide;
  PNGSource src{data, size};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(ReadPNGBytes, &src);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(image) != int(width) ||
      cairo_image_surface_get_height(image) != int(height)) {
    cairo_surface_destroy(image);
    return kNotAnImage;
  }
  // On white, so that transparent parts show as the page.
  cairo_surface_t* flat = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(width), int(height));
  cairo_t* cr = cairo_create(flat);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  cairo_surface_flush(flat);
  int16_t code = NewOffscreen(32, int32_t(width), int32_t(height), out);
  if (code == 0 && cairo_surface_status(flat) == CAIRO_STATUS_SUCCESS) {
    const unsigned char* pixels = cairo_image_surface_get_data(flat);
    const int stride = cairo_image_surface_get_stride(flat);
    for (int32_t y = 0; y < int32_t(height); ++y)
      for (int32_t x = 0; x < int32_t(width); ++x) {
        uint32_t p;
        std::memcpy(&p, pixels + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
        out.SetPixel(x, y, p & 0xFFFFFF);
      }
  } else if (code == 0) {
    code = kNotAnImage;
  }
  cairo_surface_destroy(flat);
  return code;
}

void DrawImageRegions(QDPort& port, const OffscreenBitmap& image, const QDRect& dest, const QDColor* colour) {
  if (image.Empty() || image.Width() <= 0 || image.Height() <= 0 || dest.IsEmpty()) return;
  const double fx = double(dest.Width()) / image.Width(), fy = double(dest.Height()) / image.Height();
  auto h = [&](int32_t x) { return QDClamp16(dest.left + int32_t(std::lround(x * fx))); };
  auto v = [&](int32_t y) { return QDClamp16(dest.top + int32_t(std::lround(y * fy))); };
  // Runs of one colour on each row, gathered by colour.
  std::map<uint32_t, std::vector<QDRect>> regions;
  for (int32_t y = 0; y < image.Height(); ++y) {
    int32_t x = 0;
    while (x < image.Width()) {
      const uint32_t p = image.Pixel(x, y);
      int32_t e = x + 1;
      while (e < image.Width() && image.Pixel(e, y) == p) ++e;
      if (p != kWhite) {
        const QDRect run{v(y), h(x), v(y + 1), h(e)};
        if (!run.IsEmpty()) regions[colour ? 0 : p].push_back(run);
      }
      x = e;
    }
  }
  const QDColor fore = port.ForeColor();
  for (const auto& [p, rects] : regions) {
    port.RGBForeColor(colour ? *colour
                             : QDColor{uint16_t(((p >> 16) & 0xFF) * 257), uint16_t(((p >> 8) & 0xFF) * 257),
                                       uint16_t((p & 0xFF) * 257)});
    port.PaintRgn(rects);
  }
  port.RGBForeColor(fore);
}

int16_t FixedRound16(int32_t value) {
  const int64_t m = (std::abs(int64_t(value)) + 0x8000) >> 16;
  return QDClamp16(value < 0 ? -m : m);
}

}  // namespace qzchart
