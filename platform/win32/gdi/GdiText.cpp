// Fonts and text of the GDI layer: Pango fonts sized in pixels, laid out with whole-pixel
// advances and no kerning, drawn without antialiasing through a mask onto any bitmap depth.
// Text boxes wrap and truncate with Pango's word wrapping and ellipsis, as the drawing layer's
// text boxes do.
#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fundus/VString.h"

#include "platform/pictor/PictorPrivate.h"
#include "platform/pictor/VTextLayout.h"
#include "platform/win32/gdi/GdiPrivate.h"

namespace win32 {

namespace {

using UTF8Text = nexa::PictorUTF8Text;

UTF8Text ToUTF8(const WCHAR* text, int count) {
  UTF8Text out;
  nexa::PictorToUTF8(nexa::VString(text, count), out);
  return out;
}

// A Pango context on the drawing layer's fonts, without antialiasing; the caller unrefs it.
PangoContext* NewContext() {
  PangoContext* context = nexa::PictorNewPangoContext(true);
  cairo_font_options_t* options = cairo_font_options_copy(nexa::PictorGetFontOptions());
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  return context;
}

// A laid-out text; underline marks (UTF-16 indices) come from the prefix characters of boxes.
struct Layout {
  PangoLayout* layout = nullptr;
  UTF8Text text;
  Layout() = default;
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  ~Layout() {
    if (layout) g_object_unref(layout);
  }
};

// One context for every layout of a thread, as making one costs more than a short layout; made
// again when the drawing layer's fonts were set up anew. Contexts are not shared across threads.
struct ThreadContext {
  PangoFontMap* map = nullptr;
  PangoContext* context = nullptr;
  ~ThreadContext() {
    if (context) g_object_unref(context);
  }
};

PangoContext* FontContext(Font*) {
  thread_local ThreadContext t;
  PangoFontMap* now = nexa::PictorGetFontMap();
  // The context holds its font map, so a map set up anew is never at the old one's address.
  if (!t.context || t.map != now) {
    if (t.context) g_object_unref(t.context);
    t.context = NewContext();
    t.map = now;
  }
  return t.context;
}

void MakeLayout(Layout& out, Font* font, const WCHAR* text, int count, const std::vector<int>& underlined = {}) {
  out.layout = pango_layout_new(FontContext(font));
  out.text = ToUTF8(text, count);
  pango_layout_set_font_description(out.layout, FontDescription(font));
  pango_layout_set_text(out.layout, out.text.utf8.data(), int(out.text.utf8.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  // GDI places each glyph at its own advance: no kerning, no ligatures.
  pango_attr_list_insert(attrs, pango_attr_font_features_new("kern 0, liga 0, clig 0"));
  // A word cut at a line's end is cut as it is, with no hyphen added: GDI adds none.
  pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(false));
  if (font->log.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font->log.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(true));
  for (int index : underlined) {
    if (index < 0 || index >= count) continue;
    PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    a->start_index = guint(out.text.byteOffsets[size_t(index)]);
    a->end_index = guint(out.text.byteOffsets[size_t(index) + 1]);
    pango_attr_list_insert(attrs, a);
  }
  pango_layout_set_attributes(out.layout, attrs);
  pango_attr_list_unref(attrs);
}

void Measure(Font* font) {
  if (font->measured) return;
  PangoFontMetrics* m = pango_context_get_metrics(FontContext(font), FontDescription(font), nullptr);
  TEXTMETRICW& t = font->metrics;
  t.tmAscent = LONG(std::lround(double(pango_font_metrics_get_ascent(m)) / PANGO_SCALE));
  t.tmDescent = LONG(std::lround(double(pango_font_metrics_get_descent(m)) / PANGO_SCALE));
  t.tmHeight = t.tmAscent + t.tmDescent;
  t.tmInternalLeading = std::max<LONG>(0, t.tmHeight - LONG(std::lround(font->pixelSize)));
  t.tmExternalLeading = 0;
  t.tmAveCharWidth = LONG(std::lround(double(pango_font_metrics_get_approximate_char_width(m)) / PANGO_SCALE));
  pango_font_metrics_unref(m);
  auto width = [&](const char16_t* s) {
    Layout l;
    int n = 0;
    while (s[n]) ++n;
    MakeLayout(l, font, s, n);
    int w = 0;
    pango_layout_get_pixel_size(l.layout, &w, nullptr);
    return LONG(w);
  };
  const LONG wide = width(u"W"), narrow = width(u"i");
  t.tmMaxCharWidth = std::max(wide, t.tmAveCharWidth);
  t.tmWeight = font->log.lfWeight ? font->log.lfWeight : FW_NORMAL;
  t.tmItalic = font->log.lfItalic ? 1 : 0;
  t.tmUnderlined = font->log.lfUnderline ? 1 : 0;
  t.tmStruckOut = font->log.lfStrikeOut ? 1 : 0;
  // The "fixed pitch" bit means a variable pitch.
  t.tmPitchAndFamily = BYTE(TMPF_TRUETYPE | TMPF_VECTOR | (wide != narrow ? int(TMPF_FIXED_PITCH) : 0));
  t.tmCharSet = font->log.lfCharSet == DEFAULT_CHARSET ? BYTE(ANSI_CHARSET) : font->log.lfCharSet;
  font->measured = true;
}

Font* DCFont(DeviceContext* dc) {
  Font* f = CurrentFont(dc);
  if (f) Measure(f);
  return f;
}

int Length(const WCHAR* text) {
  int n = 0;
  while (text[n]) ++n;
  return n;
}

// A context kept alive while it is remembered, so that no other takes its address.
struct ContextHold {
  PangoContext* context = nullptr;
  void Hold(PangoContext* c) {
    if (c) g_object_ref(c);
    if (context) g_object_unref(context);
    context = c;
  }
  ~ContextHold() { Hold(nullptr); }
};

// Brings the layout's context up to a mask. That marks the context changed, which shapes every
// layout again even when nothing differs: it is done only when the matrix differs from the
// last mask's (unturned masks keep the identity matrix).
void UpdateContext(cairo_t* cr, PangoLayout* layout, double angle) {
  thread_local ContextHold updated;
  PangoContext* context = pango_layout_get_context(layout);
  if (angle != 0 || updated.context != context) {
    pango_cairo_update_layout(cr, layout);
    updated.Hold(angle == 0 ? context : nullptr);
  }
}

// The pixels a laid-out text inks, unturned, as runs (row, first, past the last) from the
// whole pixel its top-left corner falls in; they hold for that corner's fraction of a pixel.
struct InkRuns {
  bool valid = false;
  double fractionX = 0, fractionY = 0;
  struct Run {
    LONG y, left, right;
  };
  std::vector<Run> runs;
};

// Draws the layout without antialiasing in a colour: its top-left corner at offset from the
// origin, turned by angle (radians, counter-clockwise) about the origin; through the DC's clip
// and the extra clip when given. With an opaque background, the layout's box is filled first.
// The layout shown in a mask of its own where its top-left corner lies at the fraction given,
// read back as runs of ink. False when the mask cannot be made.
bool RecordInk(PangoLayout* layout, int x0, int y0, int x1, int y1, double fractionX, double fractionY, InkRuns& ink) {
  const int64_t width = int64_t(x1) - x0 + 3, height = int64_t(y1) - y0 + 3;
  if (width <= 0 || height <= 0 || width * height > (int64_t(1) << 22)) return false;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return false;
  }
  cairo_t* cr = cairo_create(mask);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_move_to(cr, 1 - x0 + fractionX, 1 - y0 + fractionY);
  UpdateContext(cr, layout, 0);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  cairo_surface_flush(mask);
  const uint8_t* bits = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  ink.runs.clear();
  for (int r = 0; r < int(height); ++r) {
    const auto* row = reinterpret_cast<const uint32_t*>(bits + size_t(r) * size_t(stride));
    for (int c = 0; c < int(width);) {
      if ((row[c] >> 24) <= 127) {
        ++c;
        continue;
      }
      const int start = c;
      while (c < int(width) && (row[c] >> 24) > 127) ++c;
      ink.runs.push_back({LONG(r + y0 - 1), LONG(start + x0 - 1), LONG(c + x0 - 1)});
    }
  }
  cairo_surface_destroy(mask);
  ink.fractionX = fractionX;
  ink.fractionY = fractionY;
  ink.valid = true;
  return true;
}

// The runs painted in a colour from a whole pixel, through the drawable area.
void PaintInk(PixelBuffer& t, const nexa::VRegion& drawable, const InkRuns& ink, int64_t baseX, int64_t baseY,
              COLORREF color) {
  const bool direct = t.bitsPerPixel == 32;
  const uint8_t pixel[4] = {GetBValue(color), GetGValue(color), GetRValue(color), uint8_t(t.premultiplied ? 0xFF : 0)};
  const std::vector<nexa::VRegion::Band>& bands = drawable.GetBands();
  size_t band = 0;
  for (const InkRuns::Run& run : ink.runs) {
    const int64_t y = baseY + run.y;
    while (band < bands.size() && bands[band].bottom <= y) ++band;
    if (band == bands.size()) break;
    if (y < bands[band].top) continue;
    uint8_t* row = direct ? t.Row(LONG(y)) : nullptr;
    for (const nexa::VRegion::Span& span : bands[band].spans) {
      const int64_t l = std::max<int64_t>(baseX + run.left, span.left);
      const int64_t r = std::min<int64_t>(baseX + run.right, span.right);
      for (int64_t x = l; x < r; ++x) {
        if (row)
          std::memcpy(row + size_t(x) * 4, pixel, 4);
        else
          t.Put(LONG(x), LONG(y), color);
      }
    }
  }
}

void Render(DeviceContext* dc, PangoLayout* layout, double originX, double originY, double offsetX, double offsetY,
            double angle, const nexa::VRegion* extraClip, COLORREF color, bool opaque, InkRuns* ink = nullptr) {
  PixelBuffer* t = dc->Target();
  if (!t && !PrinterPageOf(dc)) return;
  nexa::VRegion drawable = dc->Drawable();
  if (extraClip) drawable.Intersect(*extraClip);
  if (drawable.IsEmpty()) return;
  PangoRectangle inked, logical;
  pango_layout_get_pixel_extents(layout, &inked, &logical);
  const double c = std::cos(angle), s = std::sin(angle);
  // From layout coordinates to device pixels: y grows downwards, so a counter-clockwise turn
  // of the text is a negative angle on the device.
  auto toDevice = [&](double lx, double ly, double& dx, double& dy) {
    const double x = offsetX + lx, y = offsetY + ly;
    dx = originX + x * c + y * s;
    dy = originY - x * s + y * c;
  };
  if (opaque && angle == 0) {
    Brush back;
    back.color = dc->state.bkColor;
    const double l = originX + offsetX + logical.x, top = originY + offsetY + logical.y;
    nexa::VRegion box(LONG(std::floor(l)), LONG(std::floor(top)), logical.width, logical.height);
    if (extraClip) box.Intersect(*extraClip);
    PaintRegion(dc, box, back, R2_COPYPEN);
  }
  if (PrinterPageOf(dc)) {
    PrinterText(dc, layout, originX, originY, offsetX, offsetY, angle, drawable, color);
    return;
  }
  const int x0 = std::min(inked.x, logical.x), y0 = std::min(inked.y, logical.y);
  const int x1 = std::max(inked.x + inked.width, logical.x + logical.width);
  const int y1 = std::max(inked.y + inked.height, logical.y + logical.height);
  if (ink && angle == 0) {
    // A text drawn before, at the same fraction of a pixel, inks the same pixels again.
    const double ax = originX + offsetX, ay = originY + offsetY;
    const double bx = std::floor(ax), by = std::floor(ay);
    if (std::abs(bx) < 1e9 && std::abs(by) < 1e9) {
      const double fx = ax - bx, fy = ay - by;
      if ((ink->valid && ink->fractionX == fx && ink->fractionY == fy) ||
          RecordInk(layout, x0, y0, x1, y1, fx, fy, *ink)) {
        PaintInk(*t, drawable, *ink, int64_t(bx), int64_t(by), color);
        dc->Touched();
        return;
      }
    }
  }
  double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
  for (const auto& [lx, ly] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}}) {
    double dx, dy;
    toDevice(lx, ly, dx, dy);
    minX = std::min(minX, dx), minY = std::min(minY, dy), maxX = std::max(maxX, dx), maxY = std::max(maxY, dy);
  }
  // Only the part of the mask that can reach the drawable pixels is made.
  const nexa::VRect& db = drawable.GetBounds();
  auto whole = [](double v) { return LONG(std::clamp(v, -1e9, 1e9)); };
  const LONG ml = std::max<LONG>(whole(std::floor(minX)) - 1, LONG(db.GetLeft()));
  const LONG mt = std::max<LONG>(whole(std::floor(minY)) - 1, LONG(db.GetTop()));
  const LONG mr = std::min<LONG>(whole(std::ceil(maxX)) + 1, LONG(db.GetRight()));
  const LONG mb = std::min<LONG>(whole(std::ceil(maxY)) + 1, LONG(db.GetBottom()));
  if (mr <= ml || mb <= mt) return;
  // A 32-bit mask: Pixman composes glyphs drawn without antialiasing onto it by a fast path,
  // onto 8 bits only slowly.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mr - ml, mb - mt);
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return;
  }
  cairo_t* cr = cairo_create(mask);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Unturned text keeps the identity matrix: a matrix that moves with the text would tell
  // Pango its context changed, and every layout would be shaped again.
  if (angle != 0) {
    cairo_translate(cr, originX - ml, originY - mt);
    cairo_rotate(cr, -angle);
    cairo_move_to(cr, offsetX, offsetY);
  } else {
    cairo_move_to(cr, originX - ml + offsetX, originY - mt + offsetY);
  }
  UpdateContext(cr, layout, angle);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  cairo_surface_flush(mask);
  const uint8_t* bits = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  nexa::VRegion area(ml, mt, mr - ml, mb - mt);
  area.Intersect(drawable);
  // A 32-bit bitmap takes the colour's own pixel value, written straight into its rows.
  const bool direct = t->bitsPerPixel == 32;
  const uint8_t pixel[4] = {GetBValue(color), GetGValue(color), GetRValue(color), uint8_t(t->premultiplied ? 0xFF : 0)};
  auto putInk = [&](LONG x, LONG y, uint32_t coverage, uint8_t* target) {
    if ((coverage >> 24) <= 127) return;
    if (target)
      std::memcpy(target + size_t(x) * 4, pixel, 4);
    else
      t->Put(x, y, color);
  };
  for (const nexa::VRegion::Band& band : area.GetBands())
    for (LONG y = band.top; y < band.bottom; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(bits + size_t(y - mt) * size_t(stride)) - ml;
      uint8_t* target = direct ? t->Row(y) : nullptr;
      for (const nexa::VRegion::Span& span : band.spans) {
        for (LONG x = span.left; x < span.right; ++x) putInk(x, y, row[x], target);
      }
    }
  cairo_surface_destroy(mask);
  dc->Touched();
}

// The x (Pango units) at the start of each character of a one-line, left-to-right layout, by
// byte offset (kUnknownX elsewhere), in one walk over its runs; false for other layouts.
constexpr int kUnknownX = INT32_MIN;
bool CharacterStarts(const Layout& l, std::vector<int>& startX) {
  if (pango_layout_get_line_count(l.layout) != 1) return false;
  PangoLayoutLine* line = pango_layout_get_line_readonly(l.layout, 0);
  if (!line || line->start_index != 0) return false;
  const char* text = pango_layout_get_text(l.layout);
  startX.assign(l.text.utf8.size() + 1, kUnknownX);
  std::vector<int> widths;
  int x = 0;
  for (GSList* r = line->runs; r; r = r->next) {
    const auto* run = static_cast<const PangoGlyphItem*>(r->data);
    const PangoItem* item = run->item;
    if (item->analysis.level % 2) return false;
    if (item->offset < 0 || size_t(item->offset) + size_t(item->length) > l.text.utf8.size()) return false;
    widths.assign(size_t(std::max(item->num_chars, 0)), 0);
    pango_glyph_string_get_logical_widths(run->glyphs, text + item->offset, item->length, item->analysis.level,
                                          widths.data());
    const char* p = text + item->offset;
    for (int c = 0; c < item->num_chars; ++c) {
      startX[size_t(p - text)] = x;
      x += widths[size_t(c)];
      p = g_utf8_next_char(p);
    }
  }
  return true;
}

// The width after each UTF-16 unit of the laid-out text.
std::vector<int> Advances(const Layout& l, int count) {
  std::vector<int> out(size_t(std::max(count, 0)));
  int total = 0;
  pango_layout_get_pixel_size(l.layout, &total, nullptr);
  // Asking Pango unit by unit walks the text each time: a line's runs are read once instead.
  std::vector<int> startX;
  const bool walked = CharacterStarts(l, startX);
  for (int i = 0; i < count; ++i) {
    if (i + 1 >= count) {
      out[size_t(i)] = total;
      break;
    }
    const int at = l.text.byteOffsets[size_t(i) + 1];
    if (walked && startX[size_t(at)] != kUnknownX) {
      out[size_t(i)] = PANGO_PIXELS(startX[size_t(at)]);
      continue;
    }
    PangoRectangle pos;
    pango_layout_index_to_pos(l.layout, at, &pos);
    out[size_t(i)] = PANGO_PIXELS(pos.x);
  }
  return out;
}

// The texts drawn last, laid out with their advances: a window drawn again draws the same
// texts in the same fonts, and laying one out costs more than drawing it. Per thread, as the
// layouts' context is; forgotten when the drawing layer's fonts are set up anew.
struct LaidOutText {
  PangoFontDescription* description = nullptr;
  bool underline = false, strikeOut = false;
  std::u16string units;
  Layout layout;
  std::vector<int> advances;
  InkRuns ink;
  ~LaidOutText() {
    if (description) pango_font_description_free(description);
  }
};

struct TextCache {
  PangoFontMap* map = nullptr;
  std::vector<std::unique_ptr<LaidOutText>> entries;  // the most recent first
};

constexpr size_t kCachedTexts = 64;

LaidOutText& LaidOut(Font* font, const WCHAR* text, int count) {
  thread_local TextCache cache;
  PangoFontMap* map = nexa::PictorGetFontMap();
  if (cache.map != map) {
    cache.entries.clear();
    cache.map = map;
  }
  const std::u16string_view units(reinterpret_cast<const char16_t*>(text), size_t(count));
  const bool underline = font->log.lfUnderline != 0, strikeOut = font->log.lfStrikeOut != 0;
  for (size_t i = 0; i < cache.entries.size(); ++i) {
    LaidOutText& e = *cache.entries[i];
    if (e.units != units || e.underline != underline || e.strikeOut != strikeOut ||
        !pango_font_description_equal(e.description, FontDescription(font)))
      continue;
    if (i > 0) std::rotate(cache.entries.begin(), cache.entries.begin() + long(i), cache.entries.begin() + long(i) + 1);
    return *cache.entries.front();
  }
  auto made = std::make_unique<LaidOutText>();
  made->description = pango_font_description_copy(FontDescription(font));
  made->underline = underline;
  made->strikeOut = strikeOut;
  made->units.assign(units);
  MakeLayout(made->layout, font, text, count);
  made->advances = Advances(made->layout, count);
  if (cache.entries.size() >= kCachedTexts) cache.entries.pop_back();
  cache.entries.insert(cache.entries.begin(), std::move(made));
  return *cache.entries.front();
}

// A text box on a metafile DC: one text record per line, at the line's place, clipped to the box.
void RecordTextBox(HDC h, DeviceContext* dc, Font* font, const Layout& l, const std::u16string& shown, double x,
                   double y, const RECT* clip, bool ellipsis, int64_t boxWidth) {
  const UINT oldAlign = SetTextAlign(h, TA_LEFT | TA_TOP);
  PangoLayoutIter* it = pango_layout_get_iter(l.layout);
  const bool cut = ellipsis && pango_layout_is_ellipsized(l.layout);
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    PangoRectangle extents;
    pango_layout_iter_get_line_extents(it, nullptr, &extents);
    const int baseline = PANGO_PIXELS(pango_layout_iter_get_baseline(it));
    const int32_t from = nexa::PictorUTF16Index(l.text, line->start_index);
    int32_t to = nexa::PictorUTF16Index(l.text, line->start_index + line->length);
    if (line->start_index + line->length >= int(l.text.utf8.size())) to = int32_t(shown.size());
    std::u16string part = shown.substr(size_t(from), size_t(std::max(to - from, 0)));
    while (!part.empty() && (part.back() == u'\n' || part.back() == u'\r')) part.pop_back();
    if (cut && pango_layout_iter_at_last_line(it)) {
      // The characters that fit before an ellipsis.
      SIZE dots;
      GetTextExtentPoint32W(h, u"\u2026", 1, &dots);
      int fit = 0;
      GetTextExtentExPointW(h, part.data(), int(part.size()), int(boxWidth - dots.cx), &fit, nullptr, nullptr);
      part = part.substr(0, size_t(fit)) + u"\u2026";
    }
    const int lx = int(std::floor(x)) + PANGO_PIXELS(extents.x);
    const int ly = int(std::floor(y)) + baseline - font->metrics.tmAscent;
    if (!part.empty())
      ExtTextOutW(h, lx, ly, clip ? UINT(ETO_CLIPPED) : 0u, clip, part.data(), UINT(part.size()), nullptr);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  SetTextAlign(h, oldAlign);
  (void)dc;
}

}  // namespace

Font::~Font() {
  if (description) pango_font_description_free(description);
}

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* font = new Font;
  font->log = *lf;
  font->log.lfFaceName[LF_FACESIZE - 1] = 0;
  int n = 0;
  while (n < LF_FACESIZE - 1 && font->log.lfFaceName[n]) ++n;
  const UTF8Text face = ToUTF8(font->log.lfFaceName, n);
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, face.utf8.empty() ? "sans-serif" : face.utf8.c_str());
  const int weight = std::clamp<int>(lf->lfWeight ? lf->lfWeight : FW_NORMAL, 100, 1000);
  pango_font_description_set_weight(d, PangoWeight(weight));
  pango_font_description_set_style(d, lf->lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  font->description = d;
  return RegisterObject(font);
}

PangoFontDescription* FontDescription(Font* font) {
  if (font->sized) return font->description;
  font->sized = true;
  PangoFontDescription* d = font->description;
  // Negative heights give the em, positive ones the cell (ascent + descent): that cell scaled
  // from the font's own proportions.
  double em = 12;
  const int64_t height = std::clamp<int64_t>(font->log.lfHeight, -16384, 16384);
  if (height < 0) {
    em = double(-height);
  } else {
    const double cell = height > 0 ? double(height) : 16.0;
    pango_font_description_set_absolute_size(d, 1000.0 * PANGO_SCALE);
    PangoFontMetrics* m = pango_context_get_metrics(FontContext(font), d, nullptr);
    const double unit = double(pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) / PANGO_SCALE;
    pango_font_metrics_unref(m);
    em = unit > 0 ? cell * 1000.0 / unit : cell;
  }
  font->pixelSize = std::max(em, 1.0);
  pango_font_description_set_absolute_size(d, font->pixelSize * PANGO_SCALE);
  return d;
}

BOOL GetTextMetricsW(HDC h, TEXTMETRICW* out) {
  DeviceContext* dc = LiveDC(h);
  Font* font = dc ? DCFont(dc) : nullptr;
  if (!font || !out) return false;
  *out = font->metrics;
  return true;
}

int GetTextFaceW(HDC h, int count, WCHAR* out) {
  DeviceContext* dc = LiveDC(h);
  Font* font = dc ? CurrentFont(dc) : nullptr;
  if (!font) return 0;
  const int n = Length(font->log.lfFaceName);
  if (!out) return n + 1;
  if (count <= 0) return 0;
  const int copied = std::min(n, count - 1);
  std::copy(font->log.lfFaceName, font->log.lfFaceName + copied, out);
  out[copied] = 0;
  return copied;
}

BOOL GetTextExtentExPointW(HDC h, const WCHAR* text, int count, int maxExtent, int* outFit, int* outDx, SIZE* out) {
  DeviceContext* dc = LiveDC(h);
  Font* font = dc ? DCFont(dc) : nullptr;
  if (!font || (!text && count > 0) || count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::vector<int> advances;
  if (count > 0) {
    Layout l;
    MakeLayout(l, font, text, count);
    advances = Advances(l, count);
  }
  const int64_t extra = dc->state.charExtra;
  for (int i = 0; i < count; ++i) advances[size_t(i)] = ClampCoord(advances[size_t(i)] + extra * (i + 1));
  int fit = 0;
  while (fit < count && advances[size_t(fit)] <= maxExtent) ++fit;
  if (outFit) *outFit = fit;
  if (outDx) std::copy(advances.begin(), advances.end(), outDx);
  if (out) *out = SIZE{count ? advances.back() : 0, font->metrics.tmHeight};
  return true;
}

BOOL GetTextExtentPoint32W(HDC h, const WCHAR* text, int count, SIZE* out) {
  return GetTextExtentExPointW(h, text, count, 0, nullptr, nullptr, out);
}

BOOL GetCharWidth32W(HDC h, UINT first, UINT last, int* out) {
  DeviceContext* dc = LiveDC(h);
  Font* font = dc ? DCFont(dc) : nullptr;
  if (!font || !out || last < first || last > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  for (UINT c = first; c <= last; ++c) {
    const WCHAR ch = WCHAR(c);
    Layout l;
    MakeLayout(l, font, &ch, 1);
    int w = 0;
    pango_layout_get_pixel_size(l.layout, &w, nullptr);
    out[c - first] = w;
  }
  return true;
}

BOOL ExtTextOutW(HDC h, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count, const int* dx) {
  DeviceContext* dc = LiveDC(h);
  Font* font = dc ? DCFont(dc) : nullptr;
  if (!font || (!text && count > 0) || count > (1u << 20)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const DCState& s = dc->state;
  nexa::VRegion rectRegion;
  if (rect) {
    const LONG l = dc->DX(rect->left), t = dc->DY(rect->top), r = dc->DX(rect->right), b = dc->DY(rect->bottom);
    if (r > l && b > t) rectRegion = nexa::VRegion(l, t, r - l, b - t);
    if (options & ETO_OPAQUE) {
      Brush back;
      back.color = s.bkColor;
      PaintRegion(dc, rectRegion, back, R2_COPYPEN);
    }
  }
  const nexa::VRegion* clip = rect && (options & ETO_CLIPPED) ? &rectRegion : nullptr;
  if (count == 0) return true;
  const int n = int(count);
  // The advances: the caller's, or the font's with the character extra.
  std::vector<int> step(n > 0 ? size_t(n) : 0);
  LaidOutText& laidOut = LaidOut(font, text, n);
  const Layout& whole = laidOut.layout;
  const bool ownAdvances = !dx && s.charExtra == 0;
  // Sums kept inside the coordinate range, whatever the caller's advances.
  int64_t sum = 0;
  if (dx) {
    for (int i = 0; i < n; ++i) sum += dx[i];
  } else {
    const std::vector<int>& after = laidOut.advances;
    for (int i = 0; i < n; ++i) step[size_t(i)] = after[size_t(i)] - (i ? after[size_t(i) - 1] : 0) + s.charExtra;
    for (int v : step) sum += v;
  }
  const int width = ClampCoord(sum);
  const bool updateCP = s.textAlign & TA_UPDATECP;
  if (dc->meta) {
    // Recorded with every advance, as the player needs them.
    std::vector<int> advances(dx ? std::vector<int>(dx, dx + n) : step);
    const int rx = updateCP ? s.position.x : x, ry = updateCP ? s.position.y : y;
    MetaText(dc, rx, ry, options, rect, text, count, advances.data(), width, font->metrics.tmHeight);
    if (updateCP) dc->state.position.x = ClampCoord(int64_t(s.position.x) + width);
    return true;
  }
  const double angle = double(font->log.lfEscapement) / 10.0 * M_PI / 180.0;
  double ox = updateCP ? dc->DX(s.position.x) : dc->DX(x);
  double oy = updateCP ? dc->DY(s.position.y) : dc->DY(y);
  double offX = 0, offY = 0;
  const UINT horizontal = s.textAlign & TA_CENTER, vertical = s.textAlign & TA_BASELINE;
  if (horizontal == TA_CENTER) offX = -width / 2;
  else if (horizontal == TA_RIGHT) offX = -width;
  const int baseline = pango_layout_get_baseline(whole.layout) / PANGO_SCALE;
  if (vertical == TA_BASELINE) offY = -baseline;
  else if (vertical == TA_BOTTOM) offY = -font->metrics.tmHeight;
  // An opaque background fills the text's cell: its advances by the font's height.
  if (s.bkMode == OPAQUE && angle == 0) {
    Brush back;
    back.color = s.bkColor;
    const int64_t l = int64_t(std::floor(ox + offX)), t = int64_t(std::floor(oy + offY));
    nexa::VRegion cell = EdgesRegion(l, t, l + width, t + font->metrics.tmHeight, true);
    if (clip) cell.Intersect(*clip);
    PaintRegion(dc, cell, back, R2_COPYPEN);
  }
  if (s.bkMode == OPAQUE && angle != 0) {
    // Turned with the text: a polygon, not a box.
    Brush back;
    back.color = s.bkColor;
    const double c = std::cos(angle), sn = std::sin(angle);
    nexa::VPolygon cell;
    for (const auto& [lx, ly] : {std::pair{offX, offY}, std::pair{offX + width, offY},
                                 std::pair{offX + width, offY + font->metrics.tmHeight},
                                 std::pair{offX, offY + font->metrics.tmHeight}})
      cell.AddPoint(ox + lx * c + ly * sn, oy - lx * sn + ly * c);
    nexa::VRegion region = nexa::VRegion::FromPolygon(cell);
    if (clip) region.Intersect(*clip);
    PaintRegion(dc, region, back, R2_COPYPEN);
  }
  if (ownAdvances) {
    Render(dc, whole.layout, ox, oy, offX, offY, angle, clip, s.textColor, false, &laidOut.ink);
  } else {
    // One layout for all the characters: making one per character costs more than the text.
    const int* advance = dx ? dx : step.data();
    double pen = offX;
    Layout one;
    for (int i = 0; i < n; ++i) {
      int units = 1;
      if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < n) units = 2;
      if (!one.layout) {
        MakeLayout(one, font, text + i, units);
      } else {
        one.text = ToUTF8(text + i, units);
        pango_layout_set_text(one.layout, one.text.utf8.data(), int(one.text.utf8.size()));
      }
      Render(dc, one.layout, ox, oy, pen, offY, angle, clip, s.textColor, false);
      for (int k = 0; k < units; ++k) pen += advance[size_t(i + k)];
      i += units - 1;
    }
  }
  if (updateCP) {
    dc->state.position.x = ClampCoord(int64_t(s.position.x) + (horizontal == TA_RIGHT ? -width : width));
  }
  return true;
}

BOOL TextOutW(HDC h, int x, int y, const WCHAR* text, int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return ExtTextOutW(h, x, y, 0, nullptr, text, UINT(count), nullptr);
}

int DrawTextExW(HDC h, const WCHAR* text, int count, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
  DeviceContext* dc = LiveDC(h);
  Font* font = dc ? DCFont(dc) : nullptr;
  if (!font || !rect || (!text && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (count < 0) count = Length(text);
  const TextBoxFormat f = DecodeTextFormat(format);
  // Prefix characters: "&x" underlines x, "&&" is one '&'.
  std::u16string shown;
  std::vector<int> underlined;
  for (int i = 0; i < count; ++i) {
    if (f.prefixes && text[i] == u'&' && i + 1 < count) {
      ++i;
      if (text[i] != u'&' && f.showPrefixes) underlined.push_back(int(shown.size()));
    }
    shown += text[i];
  }
  const int leftMargin = params ? params->iLeftMargin : 0, rightMargin = params ? params->iRightMargin : 0;
  const int64_t left = int64_t(rect->left) + leftMargin, right = int64_t(rect->right) - rightMargin;
  const int64_t boxWidth = std::max<int64_t>(right - left, 0), boxHeight = std::max<int64_t>(int64_t(rect->bottom) - rect->top, 0);
  Layout l;
  MakeLayout(l, font, shown.data(), int(shown.size()), underlined);
  pango_layout_set_single_paragraph_mode(l.layout, f.singleLine);
  if (f.wrap || f.ellipsis) {
    pango_layout_set_width(l.layout, int(std::min<int64_t>(boxWidth, 1 << 20) * PANGO_SCALE));
    nexa::SetLayoutWrap(l.layout, f.breakWords);
    if (f.ellipsis) {
      pango_layout_set_ellipsize(l.layout, PANGO_ELLIPSIZE_END);
      if (f.wrap) pango_layout_set_height(l.layout, int(std::min<int64_t>(boxHeight, 1 << 20) * PANGO_SCALE));
      else pango_layout_set_height(l.layout, -1);
    }
  }
  pango_layout_set_alignment(l.layout, f.horizontal == TextBoxFormat::kCentre ? PANGO_ALIGN_CENTER
                                       : f.horizontal == TextBoxFormat::kEnd  ? PANGO_ALIGN_RIGHT
                                                                              : PANGO_ALIGN_LEFT);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(l.layout, nullptr, &logical);
  const int64_t textWidth = logical.width, textHeight = shown.empty() ? font->metrics.tmHeight : logical.height;
  if (params) params->uiLengthDrawn = UINT(count);
  if (format & DT_CALCRECT) {
    rect->right = ClampCoord(int64_t(rect->left) + leftMargin + textWidth + rightMargin);
    rect->bottom = ClampCoord(int64_t(rect->top) + textHeight);
    return int(textHeight);
  }
  // Without a width Pango aligns the lines within the widest: the whole block is placed here.
  double x = double(left);
  if (!(f.wrap || f.ellipsis)) {
    if (f.horizontal == TextBoxFormat::kCentre) x += double(boxWidth - textWidth) / 2;
    else if (f.horizontal == TextBoxFormat::kEnd) x += double(boxWidth - textWidth);
    x = std::floor(x);
  }
  double y = rect->top;
  if (f.vertical == TextBoxFormat::kCentre) y += std::floor(double(boxHeight - textHeight) / 2);
  else if (f.vertical == TextBoxFormat::kEnd) y += double(boxHeight - textHeight);
  // The lines shown: all, or only those that fit whole in the box.
  int64_t shownHeight = textHeight;
  if (f.wholeLines) {
    shownHeight = 0;
    PangoLayoutIter* it = pango_layout_get_iter(l.layout);
    do {
      PangoRectangle line;
      pango_layout_iter_get_line_extents(it, nullptr, &line);
      const int64_t bottom = PANGO_PIXELS(line.y + line.height);
      if (bottom > boxHeight) break;
      shownHeight = bottom;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
  }
  // The box drawing stops at, for the screen and the recording alike: the rectangle's (unless
  // DT_NOCLIP), cut above a last line that would show in part.
  const bool clipped = f.clip || f.wholeLines;
  RECT cut{-LONG(kCoordLimit), -LONG(kCoordLimit), LONG(kCoordLimit), LONG(kCoordLimit)};
  if (f.clip) cut = *rect;
  if (f.wholeLines) cut.bottom = LONG(std::min<int64_t>(cut.bottom, int64_t(rect->top) + shownHeight));
  if (dc->meta) {
    RecordTextBox(h, dc, font, l, shown, x, y, clipped ? &cut : nullptr, f.ellipsis, boxWidth);
    return int(textHeight);
  }
  nexa::VRegion clip;
  if (clipped) {
    const LONG cl = dc->DX(cut.left), ct = dc->DY(cut.top), cr = dc->DX(cut.right), cb = dc->DY(cut.bottom);
    if (cr > cl && cb > ct) clip = nexa::VRegion(cl, ct, cr - cl, cb - ct);
  }
  if (!shown.empty())
    Render(dc, l.layout, dc->DX(0), dc->DY(0), x, y, 0, clipped ? &clip : nullptr, dc->state.textColor,
           dc->state.bkMode == OPAQUE);
  return int(textHeight);
}

}  // namespace win32
