#include "platform/vuzorere/quickdraw/QDCairo.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <vector>

namespace vuzorere {

namespace {

const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

struct FontCache {
  std::mutex mutex;
  FT_Library library = nullptr;
  std::map<std::string, cairo_font_face_t*> faces;
};

// A library that is unloaded (a plug-in) must leave no callback of its own behind: cairo keeps
// faces in its caches after we release them, so the FreeType faces are never closed.
FontCache& Fonts() {
  static FontCache cache;
  return cache;
}

std::string FontFile(int16_t font, bool bold) {
  const char* family = "DejaVuSans";
  switch (font) {
    case kFontMonaco:
    case kFontCourier: family = "DejaVuSansMono"; break;
    case kFontNewYork:
    case kFontTimes: family = "DejaVuSerif"; break;
    default: break;
  }
  return std::string(kFontFolder) + family + (bold ? "-Bold.ttf" : ".ttf");
}

// A face of a pinned file; null when the file cannot be read (text then draws nothing).
cairo_font_face_t* Face(int16_t font, bool bold) {
  FontCache& c = Fonts();
  std::lock_guard<std::mutex> lock(c.mutex);
  const std::string file = FontFile(font, bold);
  auto it = c.faces.find(file);
  if (it != c.faces.end()) return it->second;
  if (!c.library && FT_Init_FreeType(&c.library) != 0) return nullptr;
  FT_Face ft = nullptr;
  if (FT_New_Face(c.library, file.c_str(), 0, &ft) != 0) return nullptr;
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return nullptr;
  }
  c.faces[file] = face;
  return face;
}

cairo_scaled_font_t* ScaledFont(int16_t font, int16_t size, uint8_t face) {
  cairo_font_face_t* f = Face(font, (face & kFaceBold) != 0);
  if (!f) return nullptr;
  const double s = size > 0 ? size : 12;
  cairo_matrix_t matrix, ctm;
  cairo_matrix_init_scale(&matrix, s, s);
  if (face & kFaceItalic) {
    cairo_matrix_t slant;
    cairo_matrix_init(&slant, 1, 0, -0.2, 1, 0, 0);
    cairo_matrix_multiply(&matrix, &slant, &matrix);
  }
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(f, &matrix, &ctm, options);
  cairo_font_options_destroy(options);
  return scaled;
}

void SetColor(cairo_t* cr, const QDColor& c) {
  cairo_set_source_rgb(cr, c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0);
}

bool AllSet(const QDPattern& p) {
  return std::all_of(std::begin(p.rows), std::end(p.rows), [](uint8_t r) { return r == 0xFF; });
}
bool NoneSet(const QDPattern& p) {
  return std::all_of(std::begin(p.rows), std::end(p.rows), [](uint8_t r) { return r == 0; });
}

// The source for a pattern operation: bits set take `on`, bits clear `off` (or stay
// transparent when off is null). Returns false when nothing would be drawn.
bool SetPatternSource(cairo_t* cr, const QDPattern& p, const QDColor& on, const QDColor* off) {
  if (AllSet(p)) {
    SetColor(cr, on);
    return true;
  }
  if (NoneSet(p)) {
    if (!off) return false;
    SetColor(cr, *off);
    return true;
  }
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  uint8_t* data = cairo_image_surface_get_data(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  auto argb = [](const QDColor& c) {
    return 0xFF000000u | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
  };
  cairo_surface_flush(tile);
  for (int y = 0; y < 8; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < 8; ++x) {
      const bool set = (p.rows[y] >> (7 - x)) & 1;
      row[x] = set ? argb(on) : off ? argb(*off) : 0u;
    }
  }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(tile);
  return true;
}

// Source and operator for an operation: false when it draws nothing.
bool Prepare(cairo_t* cr, const QDOp& op) {
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  switch (op.verb) {
    case QDVerb::kErase:
      SetColor(cr, op.back);
      return true;
    case QDVerb::kInvert:
      cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
      SetColor(cr, kColorWhite);
      return true;
    default: break;
  }
  switch (op.mode) {
    case kPatOr: return SetPatternSource(cr, op.pattern, op.fore, nullptr);
    case kPatXor:
      cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
      return SetPatternSource(cr, op.pattern, kColorWhite, nullptr);
    case kPatBic: return SetPatternSource(cr, op.pattern, op.back, nullptr);
    default: return SetPatternSource(cr, op.pattern, op.fore, &op.back);
  }
}

void RectPath(cairo_t* cr, double top, double left, double bottom, double right) {
  cairo_rectangle(cr, left, top, right - left, bottom - top);
}

void OvalPath(cairo_t* cr, const QDRect& r, double inset) {
  const double w = r.Width() - 2 * inset, h = r.Height() - 2 * inset;
  if (w <= 0 || h <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, r.left + inset + w / 2, r.top + inset + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(cr);
}

// A wedge from the oval's centre, angles clockwise from 12 o'clock.
void WedgePath(cairo_t* cr, const QDRect& r, double inset, int start, int arc) {
  const double w = r.Width() - 2 * inset, h = r.Height() - 2 * inset;
  if (w <= 0 || h <= 0 || arc == 0) return;
  // An arc of a turn or more is the whole oval: a path winding round dozens of times (angles
  // come from pictures as 16-bit degrees) crashes cairo's clipping.
  if (arc >= 360 || arc <= -360) {
    OvalPath(cr, r, inset);
    return;
  }
  start %= 360;
  double a0 = (start - 90) * std::numbers::pi / 180, a1 = (start + arc - 90) * std::numbers::pi / 180;
  cairo_save(cr);
  cairo_translate(cr, r.left + inset + w / 2, r.top + inset + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_move_to(cr, 0, 0);
  if (arc > 0) cairo_arc(cr, 0, 0, 1, a0, a1);
  else cairo_arc_negative(cr, 0, 0, 1, a0, a1);
  cairo_close_path(cr);
  cairo_restore(cr);
}

void RoundRectPath(cairo_t* cr, const QDRect& r, double inset, double ow, double oh) {
  const double l = r.left + inset, t = r.top + inset, rr = r.right - inset, b = r.bottom - inset;
  if (rr <= l || b <= t) return;
  const double rx = std::min(ow / 2, (rr - l) / 2), ry = std::min(oh / 2, (b - t) / 2);
  if (rx <= 0 || ry <= 0) {
    RectPath(cr, t, l, b, rr);
    return;
  }
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a0 + std::numbers::pi / 2);
    cairo_restore(cr);
  };
  cairo_new_sub_path(cr);
  corner(rr - rx, t + ry, -std::numbers::pi / 2);
  corner(rr - rx, b - ry, 0);
  corner(l + rx, b - ry, std::numbers::pi / 2);
  corner(l + rx, t + ry, std::numbers::pi);
  cairo_close_path(cr);
}

// The area a pen of w x h sweeps from one point to another: the hull of the pen rectangle at
// both ends (the pen hangs below and to the right of the point).
void LinePath(cairo_t* cr, QDPoint a, QDPoint b, int w, int h) {
  if (w <= 0 || h <= 0) return;
  double x0 = a.h, y0 = a.v, x1 = b.h, y1 = b.v;
  if (x1 < x0) { std::swap(x0, x1); std::swap(y0, y1); }
  // From left to right; the hull corners depend on whether the line rises or falls.
  if (y1 >= y0) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x0 + w, y0);
    cairo_line_to(cr, x1 + w, y1);
    cairo_line_to(cr, x1 + w, y1 + h);
    cairo_line_to(cr, x1, y1 + h);
    cairo_line_to(cr, x0, y0 + h);
  } else {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_line_to(cr, x1 + w, y1);
    cairo_line_to(cr, x1 + w, y1 + h);
    cairo_line_to(cr, x0 + w, y0 + h);
    cairo_line_to(cr, x0, y0 + h);
  }
  cairo_close_path(cr);
}

// Glyphs larger than this on the device are not drawn: the font engine cannot make them (and
// leaks what it made trying), and such text would cover any picture whole anyway.
constexpr double kLargestTextPixels = 16384;

bool TextFitsTheFontEngine(cairo_t* cr, int16_t size) {
  const double s = size > 0 ? size : 12;
  double wx = s, wy = 0, hx = 0, hy = s;
  cairo_user_to_device_distance(cr, &wx, &wy);
  cairo_user_to_device_distance(cr, &hx, &hy);
  return std::hypot(wx, wy) <= kLargestTextPixels && std::hypot(hx, hy) <= kLargestTextPixels;
}

void DrawText(cairo_t* cr, const QDOp& op) {
  if (op.points.empty()) return;
  cairo_scaled_font_t* font = ScaledFont(op.font, op.size, op.face);
  if (!font) return;
  if (cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS) {
    cairo_set_scaled_font(cr, font);
    SetColor(cr, op.fore);
    cairo_translate(cr, op.points[0].h, op.points[0].v);
    cairo_rotate(cr, -op.turns * std::numbers::pi / 2);
    cairo_move_to(cr, 0, 0);
    if (!TextFitsTheFontEngine(cr, op.size)) {
      cairo_scaled_font_destroy(font);
      return;
    }
    cairo_show_text(cr, op.text.c_str());
    if (op.face & kFaceUnderline) {
      cairo_text_extents_t ext;
      cairo_scaled_font_text_extents(font, op.text.c_str(), &ext);
      cairo_rectangle(cr, 0, 1, std::round(ext.x_advance), 1);
      cairo_fill(cr);
    }
  }
  cairo_scaled_font_destroy(font);
}

}  // namespace

void QDCairoDrawOp(cairo_t* cr, const QDOp& op) {
  if (!cr || op.shape == QDShape::kComment || op.mode == kHidden) return;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  if (!op.clip.IsEmpty()) {
    RectPath(cr, op.clip.top, op.clip.left, op.clip.bottom, op.clip.right);
    cairo_clip(cr);
  }
  if (op.shape == QDShape::kText) {
    DrawText(cr, op);
    cairo_restore(cr);
    return;
  }
  if (!Prepare(cr, op)) {
    cairo_restore(cr);
    return;
  }
  const int pw = op.penSize.h, ph = op.penSize.v;
  const bool frame = op.verb == QDVerb::kFrame;
  const QDRect& r = op.rect;
  switch (op.shape) {
    case QDShape::kLine:
      if (op.points.size() == 2) LinePath(cr, op.points[0], op.points[1], pw, ph);
      break;
    case QDShape::kRect:
      if (r.IsEmpty()) break;
      RectPath(cr, r.top, r.left, r.bottom, r.right);
      if (frame && pw > 0 && ph > 0 && 2 * pw < r.Width() && 2 * ph < r.Height())
        RectPath(cr, r.top + ph, r.left + pw, r.bottom - ph, r.right - pw);
      else if (frame && (pw <= 0 || ph <= 0))
        cairo_new_path(cr);
      break;
    case QDShape::kRoundRect:
      RoundRectPath(cr, r, 0, op.a, op.b);
      if (frame) RoundRectPath(cr, r, std::max(pw, ph), op.a - 2 * pw, op.b - 2 * ph);
      break;
    case QDShape::kOval:
      OvalPath(cr, r, 0);
      if (frame) OvalPath(cr, r, std::max(pw, ph));
      break;
    case QDShape::kArc:
      if (frame) {
        // The stretch of the outline between the two angles.
        cairo_save(cr);
        WedgePath(cr, r, 0, op.a, op.b);
        cairo_clip(cr);
        OvalPath(cr, r, 0);
        OvalPath(cr, r, std::max(pw, ph));
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_new_path(cr);
      } else {
        WedgePath(cr, r, 0, op.a, op.b);
      }
      break;
    case QDShape::kPoly:
      if (frame) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        for (size_t i = 1; i < op.points.size(); ++i) {
          LinePath(cr, op.points[i - 1], op.points[i], pw, ph);
          cairo_fill(cr);
        }
      } else {
        cairo_move_to(cr, op.points[0].h, op.points[0].v);
        for (size_t i = 1; i < op.points.size(); ++i) cairo_line_to(cr, op.points[i].h, op.points[i].v);
        cairo_close_path(cr);
      }
      break;
    case QDShape::kRegion:
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      for (const QDRect& rr : op.rects) {
        if (rr.IsEmpty()) continue;
        RectPath(cr, rr.top, rr.left, rr.bottom, rr.right);
        if (frame) {
          cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
          RectPath(cr, rr.top + 1, rr.left + 1, rr.bottom - 1, rr.right - 1);
          cairo_fill(cr);
        }
      }
      break;
    default: break;
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

int16_t QDCairoTextWidth(int16_t font, int16_t size, uint8_t face, const std::string& utf8) {
  if (utf8.empty()) return 0;
  cairo_scaled_font_t* f = ScaledFont(font, size, face);
  if (!f) return 0;
  cairo_text_extents_t ext{};
  if (cairo_scaled_font_status(f) == CAIRO_STATUS_SUCCESS) cairo_scaled_font_text_extents(f, utf8.c_str(), &ext);
  cairo_scaled_font_destroy(f);
  return QDClamp16(std::llround(ext.x_advance));
}

QDFontInfo QDCairoFontInfo(int16_t font, int16_t size, uint8_t face) {
  QDFontInfo info;
  cairo_scaled_font_t* f = ScaledFont(font, size, face);
  if (!f) return info;
  cairo_font_extents_t ext{};
  if (cairo_scaled_font_status(f) == CAIRO_STATUS_SUCCESS) cairo_scaled_font_extents(f, &ext);
  cairo_scaled_font_destroy(f);
  info.ascent = QDClamp16(std::llround(ext.ascent));
  info.descent = QDClamp16(std::llround(ext.descent));
  info.widMax = QDClamp16(std::llround(ext.max_x_advance));
  info.leading = QDClamp16(std::max<long long>(0, std::llround(ext.height - ext.ascent - ext.descent)));
  return info;
}

namespace {

cairo_surface_t* Render(const QDPicture& picture) {
  const int w = std::max(1, picture.frame.Width()), h = std::max(1, picture.frame.Height());
  if (int64_t(w) * h > 64 * 1024 * 1024) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_translate(cr, -picture.frame.left, -picture.frame.top);
  for (const QDOp& op : picture.ops) QDCairoDrawOp(cr, op);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

int QDCairoWritePNG(const QDPicture& picture, const std::string& path) {
  cairo_surface_t* s = Render(picture);
  if (!s) return -1;
  const cairo_status_t status = cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
  return status == CAIRO_STATUS_SUCCESS ? 0 : -1;
}

int QDCairoDrawInto(const QDPicture& picture, uint32_t* pixels, int32_t rowPixels, int32_t width, int32_t height,
                    const QDRect* clip) {
  if (!pixels || width <= 0 || height <= 0 || rowPixels < width || int64_t(rowPixels) * height > 64 * 1024 * 1024)
    return -1;
  // The caller's pixels are Cairo's own 24-bit layout: drawn in place.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                                 CAIRO_FORMAT_RGB24, width, height, rowPixels * 4);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return -1;
  }
  cairo_t* cr = cairo_create(surface);
  if (clip) {
    if (clip->IsEmpty()) {
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
      return 0;
    }
    cairo_rectangle(cr, clip->left, clip->top, clip->Width(), clip->Height());
    cairo_clip(cr);
  }
  cairo_translate(cr, -picture.frame.left, -picture.frame.top);
  for (const QDOp& op : picture.ops) QDCairoDrawOp(cr, op);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return 0;
}

std::string QDCairoEncodePNG(const QDPicture& picture) {
  std::string out;
  cairo_surface_t* s = Render(picture);
  if (!s) return out;
  if (cairo_surface_write_to_png_stream(s, AppendBytes, &out) != CAIRO_STATUS_SUCCESS) out.clear();
  cairo_surface_destroy(s);
  return out;
}

void QDCairoReleaseFonts() {
  FontCache& c = Fonts();
  std::lock_guard<std::mutex> lock(c.mutex);
  for (auto& [file, face] : c.faces) cairo_font_face_destroy(face);
  c.faces.clear();
}

namespace {
const uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7,
    0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5,
    0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9,
    0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248,
    0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7,
    0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD,
    0x02DB, 0x02C7};

void AppendUTF8(std::string& s, uint32_t c) {
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | c >> 6);
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xE0 | c >> 12);
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
}
}  // namespace

std::string MacRomanToUTF8(const uint8_t* bytes, size_t length) {
  std::string s;
  for (size_t i = 0; i < length; ++i) AppendUTF8(s, bytes[i] < 0x80 ? bytes[i] : kMacRomanHigh[bytes[i] - 0x80]);
  return s;
}

std::string UTF16ToMacRoman(const uint16_t* units, size_t length) {
  std::string utf8;
  for (size_t i = 0; i < length && units; ++i) AppendUTF8(utf8, units[i]);
  return UTF8ToMacRoman(utf8);
}

std::string UTF8ToMacRoman(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t b = uint8_t(utf8[i]);
    uint32_t c = b;
    size_t n = 1;
    if (b >= 0xF0) { c = b & 0x07; n = 4; }
    else if (b >= 0xE0) { c = b & 0x0F; n = 3; }
    else if (b >= 0xC0) { c = b & 0x1F; n = 2; }
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) c = c << 6 | (uint8_t(utf8[i + k]) & 0x3F);
    i += n;
    if (c < 0x80) {
      out += char(c);
      continue;
    }
    const uint16_t* hit = std::find(std::begin(kMacRomanHigh), std::end(kMacRomanHigh), c);
    out += hit == std::end(kMacRomanHigh) ? '?' : char(0x80 + (hit - kMacRomanHigh));
  }
  return out;
}

}  // namespace vuzorere
