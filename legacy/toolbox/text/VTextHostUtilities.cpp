#include "legacy/toolbox/text/VTextHostUtilities.h"

#include <glib.h>
#include <pango/pango-font.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "legacy/toolbox/system/VSystem.h"
#include "platform/winlook/XWinSystem.h"

namespace oldbox {

namespace {

constexpr uint32_t kTextFormatFailed = 0x80004005u;
constexpr uint32_t kCharFormatMask = 0xFC00003Fu;
constexpr uint32_t kCharEffectsAll = 0x4400000Fu;
constexpr uint32_t kEffectBold = 0x1, kEffectItalic = 0x2, kEffectUnderline = 0x4, kEffectStrikeOut = 0x8;
constexpr uint32_t kParaFormatMask = 0x8001003Fu;
constexpr sLONG kDefaultScrollInset = 11;
constexpr sLONG kTextBorder = 1;

VTextHostMetrics gTextHostMetrics;

// a × b / c rounded to the nearest, as the system's multiply-divide does; -1 when c is 0.
sLONG MulDiv(sLONG a, sLONG b, sLONG c) {
  if (c == 0) return -1;
  return sLONG(std::llround(double(a) * double(b) / double(c)));
}

uint32_t ColorRefOf(const nexa::VColor& color) {
  return uint32_t(color.GetRed()) | uint32_t(color.GetGreen()) << 8 | uint32_t(color.GetBlue()) << 16;
}

}  // namespace

sLONG HimetricToPixelsX(sLONG himetric, sLONG pixelsPerInch) { return MulDiv(himetric, pixelsPerInch, 2540); }
sLONG HimetricToPixelsY(sLONG himetric, sLONG pixelsPerInch) { return MulDiv(himetric, pixelsPerInch, 2540); }
sLONG PixelsToHimetricX(sLONG pixels, sLONG pixelsPerInch) { return MulDiv(pixels, 2540, pixelsPerInch); }
sLONG PixelsToHimetricY(sLONG pixels, sLONG pixelsPerInch) { return MulDiv(pixels, 2540, pixelsPerInch); }

void RefreshTextHostMetrics() {
  VTextHostMetrics& m = gTextHostMetrics;
  m.windowTextColor = ColorRefOf(nexa::XWinSystem::GetSysColor(nexa::COLOR_WINDOWTEXT));
  // The looks' tables have no border, arrow or double-click metrics: the borders are the
  // one-pixel lines the looks draw, the arrows square, the double-click box and time the
  // toolbox's own click series.
  m.borderWidth = m.borderHeight = kTextBorder;
  m.verticalScrollWidth = nexa::XWinSystem::GetSystemMetrics(nexa::SM_CXVSCROLL);
  m.horizontalScrollHeight = nexa::XWinSystem::GetSystemMetrics(nexa::SM_CYHSCROLL);
  m.horizontalScrollArrowWidth = m.horizontalScrollHeight;
  m.verticalScrollArrowHeight = m.verticalScrollWidth;
  m.doubleClickWidth = VSystem::kDoubleClickWidth;
  m.doubleClickHeight = VSystem::kDoubleClickHeight;
  m.doubleClickTime = sLONG(VSystem::kDoubleClickTicks * 1000 / 60);
  const char* inset = std::getenv("QZ_SCROLL_INSET");
  char* end = nullptr;
  const long value = inset ? std::strtol(inset, &end, 10) : 0;
  m.scrollInset = inset && *inset && end && *end == 0 && value >= 0 && value < 1000 ? sLONG(value) : kDefaultScrollInset;
}

const VTextHostMetrics& GetTextHostMetrics() { return gTextHostMetrics; }

sLONG FillDefaultCharFormat(VTextCharFormat& out, const PangoFontDescription* font, sLONG screenPixelsPerInch) {
  std::memset(&out, 0, sizeof out);
  PangoFontDescription* system = font ? nullptr : pango_font_description_from_string("Sans 10");
  const PangoFontDescription* description = font ? font : system;
  const char* family = description ? pango_font_description_get_family(description) : nullptr;
  if (!family || !*family) {
    if (system) pango_font_description_free(system);
    return sLONG(kTextFormatFailed);
  }
  out.size = sizeof out;
  out.mask = kCharFormatMask;
  out.effects = kCharEffectsAll;
  const PangoWeight weight = pango_font_description_get_weight(description);
  if (weight < PANGO_WEIGHT_BOLD) out.effects &= ~kEffectBold;
  if (pango_font_description_get_style(description) == PANGO_STYLE_NORMAL) out.effects &= ~kEffectItalic;
  // A description carries no underline or strike-out.
  out.effects &= ~(kEffectUnderline | kEffectStrikeOut);
  // The font's height as a character height (negative), in pixels of the screen.
  const int size = pango_font_description_get_size(description);
  const bool absolute = pango_font_description_get_size_is_absolute(description);
  const double pixels = absolute ? size / double(PANGO_SCALE) : size / double(PANGO_SCALE) * screenPixelsPerInch / 72.0;
  const sLONG height = -sLONG(pixels + 0.5);
  out.height = screenPixelsPerInch > 0 ? height * 1440 / screenPixelsPerInch : 0;
  out.offset = 0;
  out.textColor = GetTextHostMetrics().windowTextColor;
  out.charSet = 1;  // the default set
  out.pitchAndFamily = 0;
  // The face name as UTF-16, at most 31 units.
  glong units = 0;
  if (gunichar2* name = g_utf8_to_utf16(family, -1, nullptr, &units, nullptr)) {
    for (glong i = 0; i < units && i < 31; ++i) out.faceName[i] = name[i];
    g_free(name);
  }
  out.weight = uint16_t(weight);
  if (system) pango_font_description_free(system);
  return 0;
}

sLONG FillDefaultParaFormat(VTextParaFormat& out) {
  std::memset(&out, 0, sizeof out);
  out.size = sizeof out;
  out.mask = kParaFormatMask;
  out.alignment = 1;
  out.tabCount = 0;
  out.tabs[0] = 720;
  return 0;
}

}  // namespace oldbox
