#include "platform/pictor/VGraphicContext.h"

#include <algorithm>
#include <cmath>

#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/VCairoGraphicContext.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureDrawSettings.h"
#include "platform/pictor/VTextLayout.h"

namespace nexa {

namespace {

// The width the pen has on the surface, in drawing units.
GReal PenWidth(const VGraphicContext& gc) { return std::max(GReal(0), gc.GetLineWidth()); }

// A frame drawn with a legacy pen stays inside the rectangle: the stroke runs half a pen in.
// Answers false when the pen covers the whole shape.
bool InsetForPen(VGraphicContext& gc, const VRect& rect, VRect& out) {
  const GReal w = PenWidth(gc);
  out = rect;
  if (rect.GetWidth() <= 2 * w || rect.GetHeight() <= 2 * w) return false;
  out.Inset(w / 2, w / 2);
  return true;
}

// A legacy frame whose pen covers the whole shape: the shape filled in the line colour.
template <class Fill>
void FillWithLineColor(VGraphicContext& gc, const VRect& rect, Fill fill) {
  VColor line;
  gc.GetLineColor(line);
  gc.SaveContext();
  gc.SetFillPattern(nullptr);
  gc.SetFillColor(line);
  fill(rect);
  gc.RestoreContext();
}

VTextLayout* NewLayoutFor(const VGraphicContext& gc, const VString& text) {
  VTextLayout* layout = new VTextLayout;
  VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(gc.RetainFont());
  layout->SetDefaultFont(font.Get());
  layout->SetRenderingMode(gc.GetTextRenderingMode());
  layout->SetText(text);
  return layout;
}

}  // namespace

VGraphicContext* VGraphicContext::Create(VDrawSurface* surface) {
  if (!surface) return nullptr;
  return new VCairoGraphicContext(surface, VCairoGraphicContext::kSurface);
}

VGraphicContext* VGraphicContext::CreateBitmapGraphicContext(GReal width, GReal height) {
  if (!(width > 0) || !(height > 0) || width > VDrawSurface::kMaxSide || height > VDrawSurface::kMaxSide) return nullptr;
  VRefPtr<VDrawSurface> surface =
      VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(sLONG(std::ceil(width)), sLONG(std::ceil(height))));
  if (!surface) return nullptr;
  return new VCairoGraphicContext(surface.Get(), VCairoGraphicContext::kBitmap);
}

VGraphicContext* VGraphicContext::CreateForComputingMetrics(sLONG) {
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(1, 1));
  if (!surface) return nullptr;
  return new VCairoGraphicContext(surface.Get(), VCairoGraphicContext::kComputing);
}

bool VGraphicContext::GetPrinterScale(GReal& outScaleX, GReal& outScaleY) const {
  outScaleX = outScaleY = 1;
  return false;
}

void VGraphicContext::SetFillStdPattern(PatternStyle style) {
  VRefPtr<VPattern> p = VRefPtr<VPattern>::Adopt(VPattern::RetainStdPattern(style));
  SetFillPattern(style == PAT_FILL_PLAIN ? nullptr : p.Get());
}

void VGraphicContext::QDFrameRect(const VRect& rect) {
  VRect r;
  if (InsetForPen(*this, rect, r))
    FrameRect(r);
  else
    FillWithLineColor(*this, rect, [&](const VRect& all) { FillRect(all); });
}

void VGraphicContext::QDFrameRoundRect(const VRect& rect, GReal rx, GReal ry) {
  VRect r;
  const GReal half = PenWidth(*this) / 2;
  if (InsetForPen(*this, rect, r))
    FrameRoundRect(r, std::max(GReal(0), rx - half), std::max(GReal(0), ry - half));
  else
    FillWithLineColor(*this, rect, [&](const VRect& all) { FillRoundRect(all, rx, ry); });
}

void VGraphicContext::QDFrameOval(const VRect& rect) {
  VRect r;
  if (InsetForPen(*this, rect, r))
    FrameOval(r);
  else
    FillWithLineColor(*this, rect, [&](const VRect& all) { FillOval(all); });
}

void VGraphicContext::QDDrawLine(GReal x1, GReal y1, GReal x2, GReal y2) {
  // The pen hangs below and to the right of the point and is dragged to the end point.
  const GReal half = PenWidth(*this) / 2;
  SaveContext();
  SetLineCap(CS_SQUARE);
  DrawLine(x1 + half, y1 + half, x2 + half, y2 + half);
  RestoreContext();
}

void VGraphicContext::DrawText(const VString& text) {
  VPoint pos;
  GetTextPos(pos);
  DrawText(text, pos);
  pos.Offset(GetTextWidth(text), 0);
  SetTextPosTo(pos);
}

GReal VGraphicContext::GetTextWidth(const VString& text) const {
  VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(RetainFont());
  return VFontMetrics(font.Get(), this).GetTextWidth(text);
}

void VGraphicContext::GetTextBounds(const VString& text, VRect& out) const {
  VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(RetainFont());
  VFontMetrics metrics(font.Get(), this);
  out = VRect(0, -metrics.GetAscent(), metrics.GetTextWidth(text), metrics.GetLineHeight());
}

void VGraphicContext::GetTextBoxBounds(const VString& text, VRect& ioBounds, uLONG layoutMode) const {
  VRefPtr<VTextLayout> layout = VRefPtr<VTextLayout>::Adopt(NewLayoutFor(*this, text));
  layout->SetMaxWidth(ioBounds.GetWidth());
  layout->SetLayoutMode(layoutMode);
  VRect r;
  layout->GetLayoutBounds(r);
  ioBounds.SetHeight(r.GetHeight());
  if (!(ioBounds.GetWidth() > 0)) ioBounds.SetWidth(r.GetWidth());
}

VError VGraphicContext::DrawPicture(const VPicture& picture, const VRect& rect, const VPictureDrawSettings_Base* settings) {
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(picture.RetainPictDataForDisplay());
  if (!data) return picture.IsEmpty() ? VE_OK : MakePictorError(kPictorErr_UnknownFormat);
  if (settings) return DrawPictureData(data.Get(), rect, settings);
  VPictureDrawSettings own(&picture);
  return DrawPictureData(data.Get(), rect, &own);
}

}  // namespace nexa
