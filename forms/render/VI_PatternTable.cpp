#include "forms/render/VI_PatternTable.h"

#include <cstring>

#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "forms/themes/VQzColor.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::sLONG;
using nexa::uBYTE;
using nexa::VColor;

namespace {

struct PatternEntry {
  uBYTE bytes[8];
  uBYTE lineStyle;
  uBYTE density;
};

constexpr PatternEntry kTable[36] = {
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 1, 0},
    {{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, 1, 32},
    {{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, 1, 32},
    {{0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, 1, 63},
    {{0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}, 1, 112},
    {{0x00, 0x08, 0x1C, 0x3E, 0x7F, 0x3E, 0x1C, 0x08}, 6, 99},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0, 0},
    {{0xC1, 0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83}, 3, 95},
    {{0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1}, 3, 95},
    {{0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}, 4, 128},
    {{0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08}, 2, 92},
    {{0x20, 0x40, 0x80, 0x00, 0x08, 0x04, 0x02, 0x00}, 1, 25},
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1, 255},
    {{0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11}, 2, 63},
    {{0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}, 2, 63},
    {{0xCC, 0x00, 0x00, 0x00, 0x33, 0x00, 0x00, 0x00}, 1, 32},
    {{0x81, 0x42, 0x24, 0x18, 0x10, 0x20, 0x40, 0x80}, 1, 48},
    {{0x40, 0xA0, 0x00, 0x00, 0x04, 0x0A, 0x00, 0x00}, 1, 25},
    {{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}, 7, 63},
    {{0x99, 0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33}, 4, 127},
    {{0x99, 0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC}, 4, 127},
    {{0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88}, 1, 63},
    {{0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11}, 7, 95},
    {{0xC8, 0x64, 0x32, 0x19, 0x99, 0x23, 0x46, 0x8C}, 4, 102},
    {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, 7, 127},
    {{0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE}, 5, 223},
    {{0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F}, 5, 223},
    {{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, 4, 127},
    {{0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01}, 2, 56},
    {{0xBF, 0x00, 0xBF, 0xBF, 0xB0, 0xB0, 0xB0, 0xB0}, 6, 191},
    {{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}, 7, 191},
    {{0x44, 0x22, 0x00, 0x88, 0x44, 0x22, 0x00, 0x88}, 8, 63},
    {{0x11, 0x22, 0x44, 0x00, 0x11, 0x22, 0x44, 0x00}, 8, 63},
    {{0x01, 0x01, 0x10, 0x10, 0x01, 0x01, 0x10, 0x10}, 8, 31},
    {{0x00, 0x08, 0x14, 0x2A, 0x55, 0x2A, 0x14, 0x08}, 2, 63},
    {{0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F}, 6, 127},
};

constexpr VI_Pattern kSolid = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr VI_Pattern kEmpty = {0, 0, 0, 0, 0, 0, 0, 0};

bool Same(const uBYTE* a, const uBYTE* b) { return std::memcmp(a, b, 8) == 0; }

const PatternEntry* Find(const uBYTE* pattern) {
  for (const PatternEntry& entry : kTable)
    if (Same(entry.bytes, pattern)) return &entry;
  return nullptr;
}

}  // namespace

const VI_Pattern& GetSolidPattern() { return kSolid; }
const VI_Pattern& GetEmptyPattern() { return kEmpty; }

uBYTE PatternLineStyle(const uBYTE* pattern) {
  if (Same(pattern, kSolid) || Same(pattern, kEmpty)) return 0;
  const PatternEntry* entry = Find(pattern);
  return entry ? entry->lineStyle : 0;
}

uBYTE PatternDensity(const uBYTE* pattern) {
  if (Same(pattern, kSolid) || Same(pattern, kEmpty)) return 0;
  const PatternEntry* entry = Find(pattern);
  return entry ? entry->density : 0;
}

void BlendColors(sLONG density, const VColor& fore, const VColor& back, VColor& out) {
  auto mix = [density](int f, int b) { return uBYTE(double(density) * f / 255 + (255.0 - density) / 255 * b); };
  out = VColor(mix(fore.GetRed(), back.GetRed()), mix(fore.GetGreen(), back.GetGreen()),
               mix(fore.GetBlue(), back.GetBlue()), 255);
}

bool PatternColor(const uBYTE* pattern, const VColor& fore, const VColor& back, VColor& out) {
  if (Same(pattern, kSolid)) {
    out = fore;
  } else if (Same(pattern, kEmpty)) {
    out = back;
  } else if (const PatternEntry* entry = Find(pattern)) {
    BlendColors(entry->density, fore, back, out);
  } else {
    out = fore;
  }
  return true;
}

void SetContextColors(nexa::VGraphicContext* context, const VQzColor& fore, const VQzColor& back,
                      GCVI_Handler* painter, bool design) {
  if (!context) return;
  if (fore.GetPaletteIndex() == 0 && back.GetPaletteIndex() == 0) {
    const VColor f(fore.GetRed(), fore.GetGreen(), fore.GetBlue(), fore.GetAlpha());
    context->SetTextColor(f);
    context->SetLineColor(f);
    context->SetFillColor(VColor(back.GetRed(), back.GetGreen(), back.GetBlue(), back.GetAlpha()));
    return;
  }
  VIObj obj;
  obj.foreColor = fore;
  obj.backColor = back;
  obj.drawKind = kDrawBackground;
  obj.designMode = design;
  VColor f, b;
  obj.GetPainter(painter)->GetColors(obj, f, b);
  context->SetTextColor(f);
  context->SetLineColor(f);
  context->SetFillColor(b);
}

sLONG DefaultFontDrawKind(sLONG objectKind, sLONG controlKind) {
  switch (objectKind) {
    case 2:
    case 3:
    case 4:
    case 6: return kDrawRectangle;
    case 9: {
      const sLONG kind = DrawKindOfControl(controlKind);
      return kind == kDrawPopupMenu ? kDrawPopup : kind;
    }
    case 20: return kDrawGroupBox;
    default: return kDrawFrame;  // static text, subforms, groups, grids, list boxes, web and plug-in areas
  }
}

nexa::VFont* GetObjectDefaultFont(sLONG objectKind, sLONG controlKind, const nexa::VRect& bounds,
                                  GCVI_Handler* painter, nexa::GReal scale) {
  VIObj obj;
  return obj.GetPainter(painter)->GetControlFont(DefaultFontDrawKind(objectKind, controlKind), controlKind, scale,
                                                 bounds);
}
