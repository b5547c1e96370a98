#include "platform/pictor/VPattern.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/pictor/PictorPrivate.h"

namespace nexa {

namespace {

// The legacy 8 x 8 fill patterns 1..36, rows top to bottom.
constexpr uBYTE kFillBits[36][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}, {0x00, 0x08, 0x1C, 0x3E, 0x7F, 0x3E, 0x1C, 0x08},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0xC1, 0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83},
    {0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1}, {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08}, {0x20, 0x40, 0x80, 0x00, 0x08, 0x04, 0x02, 0x00},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}, {0xCC, 0x00, 0x00, 0x00, 0x33, 0x00, 0x00, 0x00},
    {0x81, 0x42, 0x24, 0x18, 0x10, 0x20, 0x40, 0x80}, {0x40, 0xA0, 0x00, 0x00, 0x04, 0x0A, 0x00, 0x00},
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}, {0x99, 0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33},
    {0x99, 0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC}, {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11}, {0xC8, 0x64, 0x32, 0x19, 0x99, 0x23, 0x46, 0x8C},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE},
    {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F}, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},
    {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01}, {0xBF, 0x00, 0xBF, 0xBF, 0xB0, 0xB0, 0xB0, 0xB0},
    {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}, {0x44, 0x22, 0x00, 0x88, 0x44, 0x22, 0x00, 0x88},
    {0x11, 0x22, 0x44, 0x00, 0x11, 0x22, 0x44, 0x00}, {0x01, 0x01, 0x10, 0x10, 0x01, 0x01, 0x10, 0x10},
    {0x00, 0x08, 0x14, 0x2A, 0x55, 0x2A, 0x14, 0x08}, {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},
};

// Dash sequences of the line patterns 1001..1015 (on, off, ...).
const std::vector<GReal>& LineDashes(sLONG index) {
  static const std::vector<GReal> kDashes[16] = {
      {},           {1, 1},          {2, 2},       {3, 3},       {4, 4},        {6, 2},
      {9, 3},       {12, 4},         {6, 2, 2, 2}, {6, 2, 2, 2, 2, 2}, {1, 3},     {2, 6},
      {8, 8},       {16, 4},         {12, 3, 3, 3}, {1, 2},
  };
  return kDashes[std::clamp(index, sLONG(0), sLONG(15))];
}

class VStandardPattern : public VPattern {
 public:
  explicit VStandardPattern(PatternStyle style) : VPattern(kStandard, style) {}
};

}  // namespace

VLineDashPattern VLineDashPattern::FromStdPattern(PatternStyle style) {
  sLONG n = style < PAT_LINE_PLAIN ? sLONG(style) : sLONG(style) - PAT_LINE_PLAIN;
  VLineDashPattern p;
  if (n <= 0 || n > PAT_LINE_LAST - PAT_LINE_PLAIN) return p;
  const std::vector<GReal>& dashes = LineDashes(n);
  for (size_t i = 0; i + 1 < dashes.size(); i += 2) p.AddDash(dashes[i], dashes[i + 1]);
  return p;
}

VPattern* VPattern::RetainStdPattern(PatternStyle style) {
  static std::mutex mutex;
  static std::map<sLONG, VPattern*>* patterns = new std::map<sLONG, VPattern*>;
  const bool fill = style >= PAT_FILL_STD_FIRST && style <= PAT_FILL_STD_LAST;
  const bool line = style >= PAT_LINE_PLAIN && style <= PAT_LINE_LAST;
  if (!fill && !line && style != PAT_FILL_EMPTY) style = PAT_FILL_PLAIN;
  std::lock_guard<std::mutex> lock(mutex);
  VPattern*& p = (*patterns)[style];
  if (!p) {
    p = new VStandardPattern(style);
    if (fill) std::memcpy(p->fBits, kFillBits[style - PAT_FILL_STD_FIRST], 8);
  }
  p->Retain();
  return p;
}

cairo_pattern_t* VPattern::CreateCairoPattern(const VColor& fore) const {
  if (fKind != kStandard || fStyle < PAT_FILL_STD_FIRST || fStyle > PAT_FILL_STD_LAST) return nullptr;
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_surface_flush(tile);
  uBYTE* data = cairo_image_surface_get_data(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  const uLONG a = fore.GetAlpha();
  const uLONG pixel = a << 24 | ((fore.GetRed() * a + 127) / 255) << 16 | ((fore.GetGreen() * a + 127) / 255) << 8 |
                      ((fore.GetBlue() * a + 127) / 255);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uLONG v = (fBits[y] & (0x80 >> x)) ? pixel : 0;
      std::memcpy(data + y * stride + x * 4, &v, 4);
    }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
  cairo_surface_destroy(tile);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
  return p;
}

VGradientPattern* VGradientPattern::CreateAxial(const VPoint& start, const VPoint& end) {
  auto* g = new VGradientPattern(kAxialGradient);
  g->fStart = start;
  g->fEnd = end;
  return g;
}

VGradientPattern* VGradientPattern::CreateRadial(const VPoint& startCenter, GReal startRadius, const VPoint& endCenter,
                                                 GReal endRadius) {
  auto* g = new VGradientPattern(kRadialGradient);
  g->fStart = startCenter;
  g->fEnd = endCenter;
  g->fStartRadius = std::max(GReal(0), startRadius);
  g->fEndRadius = std::max(GReal(0), endRadius);
  return g;
}

void VGradientPattern::AddColorStop(GReal offset, const VColor& color) {
  fStops.push_back({std::clamp(offset, GReal(0), GReal(1)), color});
}

cairo_pattern_t* VGradientPattern::CreateCairoPattern(const VColor&) const {
  cairo_pattern_t* p = GetKind() == kAxialGradient
                           ? cairo_pattern_create_linear(fStart.GetX(), fStart.GetY(), fEnd.GetX(), fEnd.GetY())
                           : cairo_pattern_create_radial(fStart.GetX(), fStart.GetY(), fStartRadius, fEnd.GetX(),
                                                         fEnd.GetY(), fEndRadius);
  for (const Stop& s : fStops)
    cairo_pattern_add_color_stop_rgba(p, s.offset, s.color.GetRed() / 255.0, s.color.GetGreen() / 255.0,
                                      s.color.GetBlue() / 255.0, s.color.GetAlpha() / 255.0);
  cairo_pattern_set_extend(p, fWrap == GRADIENT_WRAP_REPEAT    ? CAIRO_EXTEND_REPEAT
                              : fWrap == GRADIENT_WRAP_REFLECT ? CAIRO_EXTEND_REFLECT
                                                               : CAIRO_EXTEND_PAD);
  return p;
}

}  // namespace nexa
