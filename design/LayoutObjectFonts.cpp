// The font an object's text is drawn with, the height that follows it, drag highlights and the
// link mark.
#include <algorithm>
#include <cmath>

#include "database/VQzDatabase.h"
#include "design/LayoutDrawingSupport.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/VObjectResizeKnob.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "resources/VStyleSheet.h"
#include "resources/VStyleSheetManager_resource.h"

using namespace nexa;

const VStyleSheet* LayoutObject::FindStyleSheet(sLONG id) const {
  if (id == -1 || !document || !document->database) return nullptr;
  const VStyleSheetManager* sheets = document->database->GetStyleSheetManager();
  return sheets ? sheets->FindStyleSheetById(id) : nullptr;
}

LayoutObject::ResolvedFont LayoutObject::ResolveFont(const VLayoutObjectFontSpec& spec) const {
  ResolvedFont font;
  font.style = spec.style;
  if (const VStyleSheet* sheet = FindStyleSheet(spec.styleSheet)) {
    sheet->GetCurrentFontName(font.name);
    if (sheet->GetCurrentSize() > 0) font.size = sheet->GetCurrentSize();
    font.style = uWORD(spec.style | sheet->GetCurrentFace());
  } else if (spec.automatic || spec.fontName.IsEmpty()) {
    if (!spec.automatic) font.size = std::max<sWORD>(spec.size, 1);
  } else {
    font.name = spec.fontName;
    if (spec.size > 0) font.size = spec.size;
  }
  return font;
}

namespace {

VFont* LOFontRetainSpecFont(const LayoutObject& object, const VLayoutObjectFontSpec* spec, GReal scale) {
  if (!spec) return VFont::RetainStdFont(VFont::STDF_APPLICATION);
  const LayoutObject::ResolvedFont font = object.ResolveFont(*spec);
  const GReal size = scale != 0 ? GReal(sLONG(font.size * scale)) : GReal(font.size);
  if (font.name.IsEmpty()) {
    VIObj info;
    info.fontSize = sWORD(size);
    return GCVI_Handler::RetainObjectFont(info, font.style);
  }
  return VFont::RetainFont(font.name, font.style, size);
}

}  // namespace

VFont* LayoutObject::RetainFontFor(GReal scale) const { return LOFontRetainSpecFont(*this, GetFontSpec(), scale); }

void LayoutObject::ComputeTextMetrics(const VLayoutObjectFontSpec& spec, sLONG& lineHeight, sLONG& ascent) const {
  VFont* font = LOFontRetainSpecFont(*this, &spec, 0);
  if (!font) font = VFont::RetainStdFont(VFont::STDF_APPLICATION);
  if (!font) return;
  {
    VFontMetrics metrics(font);
    lineHeight = metrics.GetNormalizedTextHeight() + 1;
    ascent = sLONG(std::ceil(metrics.GetAscent()));
  }
  font->Release();
}

sWORD LayoutObject::RescaleHeight(sWORD oldLine, sWORD newLine, sWORD height) {
  if (oldLine <= 0) return height;
  return sWORD(height % oldLine + newLine * (height / oldLine));
}

void LayoutObject::ConstrainSize(sWORD& width, sWORD& height, bool) const {
  if (width < 1) width = 1;
  if (height < 1) height = 1;
}

LegacyRect LayoutObject::RectFromPoints(sWORD h1, sWORD v1, sWORD h2, sWORD v2) const {
  return LegacyRect{v1, h1, v2, h2}.Normalized();
}

void LayoutObject::ResizeBy(bool fitToLines) {
  sWORD width = sWORD(bounds.right - bounds.left), height = sWORD(bounds.bottom - bounds.top);
  ConstrainSize(width, height, fitToLines);
  LegacyRect r = bounds;
  r.bottom = sWORD(r.top + height);
  r.right = sWORD(r.left + width);
  SetBounds(r);
}

void LayoutObject::DrawDragHighlight(VGraphicContext& context, const VRect& rect) const {
  if (!dragHighlight) return;
  context.SaveContext();
  context.SetLineColor(GetFormEditorAccentColor());
  context.SetLineWidth(3);
  context.QDFrameRect(rect);
  context.RestoreContext();
}

bool LayoutObject::DrawLinkMark(VGraphicContext& context, const VRect& rect) {
  const VPicture* link = GetFormEditorPicture("Images/FormEditor/Link.png");
  if (!link) return false;
  const GReal w = link->GetWidth(), h = link->GetHeight();
  link->Draw(&context, VRect(rect.GetRight() - w, rect.GetTop() + 2, w, h));
  return true;
}

bool GetFontPropertyValue(const VLayoutObjectFontSpec& spec, sLONG id, PropertyDisplayer& value) {
  switch (id) {
    case 230: value.SetNumber(spec.automatic ? 0 : spec.styleSheet); return true;
    case 231: value.SetText(spec.fontName); return true;
    case 232: value.SetNumber(spec.size); return true;
    case 233:
    case 234:
    case 235: value.SetNumber(spec.style & (1 << (id - 233)) ? 1 : 0); return true;
    case 237: {
      const sWORD j = spec.justification;
      value.SetChoice(j == 8 ? 2 : j == 11 ? 3 : j == 9 ? 4 : 1);
      return true;
    }
    default: return false;
  }
}
