#include "platform/pictor/VFontMetrics.h"

#include <cmath>

#include "platform/pictor/PictorPrivate.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VTextLayout.h"

namespace nexa {

namespace {
VTextLayout* NewOneLineLayout(VFont* font, uLONG renderingMode, const VString& text) {
  VTextLayout* layout = new VTextLayout;
  layout->SetDefaultFont(font);
  layout->SetRenderingMode(renderingMode);
  layout->SetLayoutMode(TLM_DONT_WRAP);
  layout->SetText(text);
  return layout;
}
}  // namespace

VFontMetrics::VFontMetrics(VFont* font, const VGraphicContext* context)
    : fFont(font ? VRefPtr<VFont>(font) : VRefPtr<VFont>::Adopt(VFont::RetainStdFont(VFont::STDF_APPLICATION))) {
  if (context) fRenderingMode = context->GetTextRenderingMode();
  PangoContext* pango = PictorNewPangoContext((fRenderingMode & TRM_LEGACY_ON) != 0);
  PangoFontMetrics* metrics = pango_context_get_metrics(pango, fFont->GetPangoDescription(), nullptr);
  fAscent = GReal(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
  fDescent = GReal(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
  const GReal height = GReal(pango_font_metrics_get_height(metrics)) / PANGO_SCALE;
  fLeading = std::max(GReal(0), height - fAscent - fDescent);
  pango_font_metrics_unref(metrics);
  g_object_unref(pango);
}

sLONG VFontMetrics::GetNormalizedTextHeight() const {
  return sLONG(std::ceil(fAscent) + std::ceil(fDescent) + std::lround(fLeading));
}

GReal VFontMetrics::GetTextWidth(const VString& text) const {
  if (text.IsEmpty()) return 0;
  VRefPtr<VTextLayout> layout = VRefPtr<VTextLayout>::Adopt(NewOneLineLayout(fFont.Get(), fRenderingMode, text));
  int width = 0;
  pango_layout_get_size(layout->GetPangoLayout(), &width, nullptr);
  return GReal(width) / PANGO_SCALE;
}

GReal VFontMetrics::GetCharWidth(UniChar c) const { return GetTextWidth(VString(&c, 1)); }

void VFontMetrics::GetCharOffsets(const VString& text, std::vector<GReal>& out) const {
  out.assign(size_t(text.GetLength()), 0);
  if (text.IsEmpty()) return;
  VRefPtr<VTextLayout> layout = VRefPtr<VTextLayout>::Adopt(NewOneLineLayout(fFont.Get(), fRenderingMode, text));
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    const VRect r = layout->GetCharBounds(i);
    out[size_t(i)] = r.GetRight();
  }
}

}  // namespace nexa
