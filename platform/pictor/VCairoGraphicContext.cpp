#include "platform/pictor/VCairoGraphicContext.h"

#include <algorithm>
#include <cmath>

#include "platform/pictor/PictorPrivate.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureDrawSettings.h"
#include "platform/pictor/VTextLayout.h"

namespace nexa {

namespace {

VAffineTransform FromCairo(const cairo_matrix_t& m) { return VAffineTransform(m.xx, m.yx, m.xy, m.yy, m.x0, m.y0); }

void AddRect(cairo_t* cr, const VRect& r) { cairo_rectangle(cr, r.GetX(), r.GetY(), r.GetWidth(), r.GetHeight()); }

void AddOval(cairo_t* cr, const VRect& r) {
  if (r.IsEmpty()) return;
  cairo_save(cr);
  cairo_translate(cr, r.GetX() + r.GetWidth() / 2, r.GetY() + r.GetHeight() / 2);
  cairo_scale(cr, r.GetWidth() / 2, r.GetHeight() / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

void AddRoundRect(cairo_t* cr, const VRect& r, GReal rx, GReal ry) {
  rx = std::clamp(rx, GReal(0), r.GetWidth() / 2);
  ry = std::clamp(ry, GReal(0), r.GetHeight() / 2);
  if (rx <= 0 || ry <= 0) {
    AddRect(cr, r);
    return;
  }
  const GReal left = r.GetLeft(), top = r.GetTop(), right = r.GetRight(), bottom = r.GetBottom();
  auto corner = [&](GReal cx, GReal cy, GReal from) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, from + M_PI / 2);
    cairo_restore(cr);
  };
  cairo_new_sub_path(cr);
  corner(right - rx, top + ry, -M_PI / 2);
  corner(right - rx, bottom - ry, 0);
  corner(left + rx, bottom - ry, M_PI / 2);
  corner(left + rx, top + ry, M_PI);
  cairo_close_path(cr);
}

void AddPolygon(cairo_t* cr, const VPolygon& p, bool close) {
  const auto& pts = p.GetPoints();
  if (pts.empty()) return;
  cairo_move_to(cr, pts[0].GetX(), pts[0].GetY());
  for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].GetX(), pts[i].GetY());
  if (close) cairo_close_path(cr);
}

void AddRegion(cairo_t* cr, const VRegion& region) {
  std::vector<VRect> rects;
  region.GetRects(rects);
  for (const VRect& r : rects) AddRect(cr, r);
}

}  // namespace

VCairoGraphicContext::VCairoGraphicContext(VDrawSurface* surface, Role role)
    : fSurface(surface), fRole(role), fCairo(cairo_create(surface->GetCairoSurface())) {
  PictorEnsureSetUp();
  const GReal scale = surface->GetKind() == VDrawSurface::kImage ? surface->GetResolution() / 72.0 : 1.0;
  fBase.Scale(scale, scale);
  cairo_matrix_t m = PictorToCairoMatrix(fBase);
  cairo_set_matrix(fCairo, &m);
  fState.fillColor = VColor(255, 255, 255);
  fState.font = VRefPtr<VFont>::Adopt(VFont::RetainStdFont(VFont::STDF_APPLICATION));
}

VCairoGraphicContext::VCairoGraphicContext(cairo_t* borrowed)
    : fSurface(VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Wrap(cairo_get_target(borrowed), false))),
      fRole(kSurface),
      fCairo(cairo_reference(borrowed)),
      fBorrowed(true) {
  cairo_save(fCairo);
  fState.fillColor = VColor(255, 255, 255);
  fState.font = VRefPtr<VFont>::Adopt(VFont::RetainStdFont(VFont::STDF_APPLICATION));
}

VCairoGraphicContext::~VCairoGraphicContext() {
  if (fBorrowed) {
    while (!fSaved.empty()) RestoreContext();
    cairo_restore(fCairo);
  } else {
    cairo_surface_flush(fSurface->GetCairoSurface());
  }
  cairo_destroy(fCairo);
}

bool VCairoGraphicContext::IsPrintingContext() const { return fSurface->IsPrinting(); }

GReal VCairoGraphicContext::GetResolution() const { return fSurface->GetResolution(); }

void VCairoGraphicContext::BeginUsingContext(bool) { ++fUseCount; }

void VCairoGraphicContext::EndUsingContext() {
  if (fUseCount > 0 && --fUseCount == 0) Flush();
}

void VCairoGraphicContext::Flush() { cairo_surface_flush(fSurface->GetCairoSurface()); }

VDrawSurface* VCairoGraphicContext::BeginUsingParentContext() {
  Flush();
  return fSurface.Get();
}

void VCairoGraphicContext::EndUsingParentContext(VDrawSurface* device) {
  if (device == fSurface.Get()) cairo_surface_mark_dirty(fSurface->GetCairoSurface());
}

void VCairoGraphicContext::GetNativeTransform(VAffineTransform& out) const {
  cairo_matrix_t m;
  cairo_get_matrix(fCairo, &m);
  out = FromCairo(m);
}

void VCairoGraphicContext::SaveContext() {
  fSaved.push_back({false, fState});
  cairo_save(fCairo);
}

void VCairoGraphicContext::RestoreContext() {
  // A clip saved inside the context and not restored goes with it.
  while (!fSaved.empty()) {
    Saved saved = std::move(fSaved.back());
    fSaved.pop_back();
    cairo_restore(fCairo);
    if (!saved.clipOnly) {
      fState = std::move(saved.state);
      return;
    }
  }
}

void VCairoGraphicContext::SaveClip() {
  fSaved.push_back({true, State()});
  cairo_save(fCairo);
}

void VCairoGraphicContext::RestoreClip() {
  if (fSaved.empty() || !fSaved.back().clipOnly) return;
  fSaved.pop_back();
  // Cairo restores the transform with the clip; the clip alone goes back.
  cairo_matrix_t m;
  cairo_get_matrix(fCairo, &m);
  cairo_restore(fCairo);
  cairo_set_matrix(fCairo, &m);
}

void VCairoGraphicContext::ClipRect(const VRect& rect, bool, bool) {
  cairo_new_path(fCairo);
  if (!rect.IsEmpty()) AddRect(fCairo, rect);
  cairo_clip(fCairo);
}

void VCairoGraphicContext::ClipRegion(const VRegion& region, bool, bool) {
  cairo_new_path(fCairo);
  AddRegion(fCairo, region);
  cairo_clip(fCairo);
}

void VCairoGraphicContext::GetClipBoundingBox(VRect& out) const {
  double x1, y1, x2, y2;
  cairo_clip_extents(fCairo, &x1, &y1, &x2, &y2);
  out = VRect::FromEdges(x1, y1, x2, y2);
}

void VCairoGraphicContext::GetTransform(VAffineTransform& out) const {
  GetNativeTransform(out);
  VAffineTransform inverse(fBase);
  inverse.Inverse();
  out.Multiply(inverse, kAffineAppend);
}

void VCairoGraphicContext::SetTransform(const VAffineTransform& transform) {
  VAffineTransform full(transform);
  full.Multiply(fBase, kAffineAppend);
  cairo_matrix_t m = PictorToCairoMatrix(full);
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;  // a singular transform would break Cairo
  m = PictorToCairoMatrix(full);
  cairo_set_matrix(fCairo, &m);
}

void VCairoGraphicContext::ConcatTransform(const VAffineTransform& transform) {
  cairo_matrix_t m = PictorToCairoMatrix(transform), check = m;
  if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) return;
  cairo_transform(fCairo, &m);
}

void VCairoGraphicContext::SetLineWidth(GReal width) {
  fState.lineWidth = std::isfinite(width) ? std::max(GReal(0), width) : 1;
}

void VCairoGraphicContext::SetLineDashPattern(GReal offset, const VLineDashPattern& pattern) {
  fState.dash = pattern;
  fState.dashOffset = offset;
}

void VCairoGraphicContext::SetTransparency(GReal alpha) {
  fState.alpha = std::isfinite(alpha) ? std::clamp(alpha, GReal(0), GReal(1)) : 1;
}

void VCairoGraphicContext::SetFont(VFont* font, GReal scale) {
  if (!font) {
    fState.font = VRefPtr<VFont>::Adopt(VFont::RetainStdFont(VFont::STDF_APPLICATION));
    return;
  }
  if (scale > 0 && scale != 1)
    fState.font = VRefPtr<VFont>::Adopt(font->DeriveFontSize(font->GetSize() * scale));
  else
    fState.font.Set(font);
}

VFont* VCairoGraphicContext::RetainFont() const {
  fState.font->Retain();
  return fState.font.Get();
}

// ---- Painting

void VCairoGraphicContext::BeginPaint() {
  cairo_set_antialias(fCairo, fState.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  if (fState.alpha < 1) cairo_push_group(fCairo);
}

void VCairoGraphicContext::EndPaint() {
  if (fState.alpha < 1) {
    cairo_pop_group_to_source(fCairo);
    cairo_paint_with_alpha(fCairo, fState.alpha);
  }
  cairo_new_path(fCairo);
}

void VCairoGraphicContext::BeginPaintWithPath() {
  cairo_path_t* path = cairo_copy_path(fCairo);
  cairo_new_path(fCairo);
  BeginPaint();
  cairo_append_path(fCairo, path);
  cairo_path_destroy(path);
}

void VCairoGraphicContext::FillPath() {
  if (fRole == kComputing) {
    cairo_new_path(fCairo);
    return;
  }
  BeginPaintWithPath();
  cairo_set_fill_rule(fCairo, fState.fillRule == FILLRULE_EVENODD ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_pattern_t* pattern = fState.fillPattern ? fState.fillPattern->CreateCairoPattern(fState.fillColor) : nullptr;
  if (fState.fillPattern && fState.fillPattern->GetPatternStyle() == PAT_FILL_EMPTY && !pattern) {
    cairo_new_path(fCairo);  // the empty pattern paints nothing
  } else if (pattern) {
    cairo_set_source(fCairo, pattern);
    cairo_pattern_destroy(pattern);
    cairo_fill(fCairo);
  } else {
    PictorSetSourceColor(fCairo, fState.fillColor);
    cairo_fill(fCairo);
  }
  EndPaint();
}

void VCairoGraphicContext::ApplyStroke() {
  GReal width = fState.lineWidth;
  if (fState.hairline) {
    double dx = 1, dy = 1;
    cairo_device_to_user_distance(fCairo, &dx, &dy);
    width = (std::fabs(dx) + std::fabs(dy)) / 2;
  }
  cairo_set_line_width(fCairo, width);
  cairo_set_line_cap(fCairo, fState.cap == CS_ROUND    ? CAIRO_LINE_CAP_ROUND
                             : fState.cap == CS_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(fCairo, fState.join == JS_ROUND   ? CAIRO_LINE_JOIN_ROUND
                              : fState.join == JS_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                        : CAIRO_LINE_JOIN_MITER);
  const std::vector<GReal>& dashes = fState.dash.GetDashes();
  bool positive = false;
  for (GReal d : dashes) positive = positive || d > 0;
  if (positive)
    cairo_set_dash(fCairo, dashes.data(), int(dashes.size()), fState.dashOffset);
  else
    cairo_set_dash(fCairo, nullptr, 0, 0);
  PictorSetSourceColor(fCairo, fState.lineColor);
}

void VCairoGraphicContext::StrokePath() {
  if (fRole == kComputing || (fState.lineWidth <= 0 && !fState.hairline)) {
    cairo_new_path(fCairo);
    return;
  }
  BeginPaintWithPath();
  ApplyStroke();
  cairo_stroke(fCairo);
  EndPaint();
}

void VCairoGraphicContext::FillRect(const VRect& rect) {
  if (rect.IsEmpty()) return;
  AddRect(fCairo, rect);
  FillPath();
}

void VCairoGraphicContext::FrameRect(const VRect& rect) {
  if (rect.GetWidth() < 0 || rect.GetHeight() < 0) return;
  AddRect(fCairo, rect);
  StrokePath();
}

void VCairoGraphicContext::EraseRect(const VRect& rect) {
  if (rect.IsEmpty() || fRole == kComputing) return;
  cairo_save(fCairo);
  cairo_set_operator(fCairo, CAIRO_OPERATOR_CLEAR);
  AddRect(fCairo, rect);
  cairo_fill(fCairo);
  cairo_restore(fCairo);
}

void VCairoGraphicContext::FillOval(const VRect& rect) {
  AddOval(fCairo, rect);
  FillPath();
}

void VCairoGraphicContext::FrameOval(const VRect& rect) {
  AddOval(fCairo, rect);
  StrokePath();
}

void VCairoGraphicContext::FillRoundRect(const VRect& rect, GReal rx, GReal ry) {
  if (rect.IsEmpty()) return;
  AddRoundRect(fCairo, rect, rx, ry);
  FillPath();
}

void VCairoGraphicContext::FrameRoundRect(const VRect& rect, GReal rx, GReal ry) {
  if (rect.GetWidth() < 0 || rect.GetHeight() < 0) return;
  AddRoundRect(fCairo, rect, rx, ry);
  StrokePath();
}

void VCairoGraphicContext::DrawLine(GReal x1, GReal y1, GReal x2, GReal y2) {
  cairo_move_to(fCairo, x1, y1);
  cairo_line_to(fCairo, x2, y2);
  StrokePath();
}

void VCairoGraphicContext::DrawLines(const VPolygon& polyline) {
  AddPolygon(fCairo, polyline, false);
  StrokePath();
}

void VCairoGraphicContext::FillPolygon(const VPolygon& polygon) {
  AddPolygon(fCairo, polygon, true);
  FillPath();
}

void VCairoGraphicContext::FramePolygon(const VPolygon& polygon) {
  AddPolygon(fCairo, polygon, true);
  StrokePath();
}

void VCairoGraphicContext::FillRegion(const VRegion& region) {
  AddRegion(fCairo, region);
  FillPath();
}

void VCairoGraphicContext::FrameRegion(const VRegion& region) {
  // The outermost pen-width pixels of the region, in the line colour.
  const sLONG w = std::max(sLONG(1), sLONG(std::lround(fState.lineWidth)));
  VRegion inner(region);
  for (auto [dx, dy] : {std::pair{w, 0}, {-w, 0}, {0, w}, {0, -w}}) {
    VRegion shifted(region);
    shifted.Offset(dx, dy);
    inner.Intersect(shifted);
  }
  VRegion frame(region);
  frame.Subtract(inner);
  State saved = fState;
  fState.fillPattern = nullptr;
  fState.fillColor = fState.lineColor;
  fState.fillRule = FILLRULE_NONZERO;
  FillRegion(frame);
  fState = std::move(saved);
}

// ---- Text

void VCairoGraphicContext::ShowLayout(VTextLayout* layout, const VPoint& topLeft, const VRect* clip) {
  if (fRole == kComputing) return;
  cairo_save(fCairo);
  cairo_new_path(fCairo);
  if (clip) {
    AddRect(fCairo, *clip);
    cairo_clip(fCairo);
  }
  BeginPaint();
  const VPoint offset = layout->GetContentOffset();
  cairo_move_to(fCairo, topLeft.GetX() + offset.GetX(), topLeft.GetY() + offset.GetY());
  pango_cairo_show_layout(fCairo, layout->GetPangoLayout());
  EndPaint();
  cairo_restore(fCairo);
}

void VCairoGraphicContext::DrawText(const VString& text, const VPoint& baseline, uLONG layoutMode) {
  if (text.IsEmpty()) return;
  VRefPtr<VTextLayout> layout = VRefPtr<VTextLayout>::Adopt(new VTextLayout);
  layout->SetDefaultFont(fState.font.Get());
  layout->SetDefaultTextColor(fState.textColor);
  layout->SetRenderingMode(fState.textRenderingMode);
  layout->SetLayoutMode(layoutMode | TLM_DONT_WRAP);
  layout->SetText(text);
  ShowLayout(layout.Get(), VPoint(baseline.GetX(), baseline.GetY() - layout->GetFirstBaseline()), nullptr);
}

void VCairoGraphicContext::DrawTextBox(const VString& text, AlignStyle hAlign, AlignStyle vAlign, const VRect& box,
                                       uLONG layoutMode) {
  if (text.IsEmpty() || box.IsEmpty()) return;
  VRefPtr<VTextLayout> layout = VRefPtr<VTextLayout>::Adopt(new VTextLayout);
  layout->SetDefaultFont(fState.font.Get());
  layout->SetDefaultTextColor(fState.textColor);
  layout->SetRenderingMode(fState.textRenderingMode);
  layout->SetLayoutMode(layoutMode);
  layout->SetMaxWidth(box.GetWidth());
  layout->SetMaxHeight(box.GetHeight());
  layout->SetTextAlign(hAlign);
  layout->SetParaAlign(vAlign);
  layout->SetText(text);
  ShowLayout(layout.Get(), box.GetTopLeft(), &box);
}

void VCairoGraphicContext::DrawTextLayout(VTextLayout* layout, const VPoint& topLeft) {
  if (!layout) return;
  layout->SetRenderingMode(fState.textRenderingMode);
  ShowLayout(layout, topLeft, nullptr);
}

// ---- Pictures and copies

VError VCairoGraphicContext::DrawPictureData(const VPictureData* data, const VRect& rect,
                                             const VPictureDrawSettings_Base* settings) {
  if (!data) return VE_INVALID_PARAMETER;
  if (fRole == kComputing || rect.IsEmpty()) return VE_OK;
  VPictureDrawSettings defaults;
  cairo_save(fCairo);
  cairo_new_path(fCairo);
  BeginPaint();
  VError err = data->DrawInCairo(fCairo, rect, settings ? *settings : defaults, fSurface->IsPrinting());
  EndPaint();
  cairo_restore(fCairo);
  return err;
}

void VCairoGraphicContext::CopyContentTo(VGraphicContext* dest, const VRect* srcBounds, const VRect* destBounds,
                                         TransferMode mode, const VRegion* mask) {
  if (!dest || fSurface->GetKind() != VDrawSurface::kImage) return;
  Flush();
  const VRect src = srcBounds ? *srcBounds : VRect(0, 0, fSurface->GetWidth(), fSurface->GetHeight());
  VAffineTransform toPixels;
  GetNativeTransform(toPixels);
  VRect pixels = toPixels.TransformRect(src);
  pixels.NormalizeToInt();
  if (!pixels.Intersect(VRect(0, 0, fSurface->GetPixelWidth(), fSurface->GetPixelHeight()))) return;
  // A snapshot first, so that a copy onto itself reads the pixels as they were.
  VRefPtr<VDrawSurface> snapshot = VRefPtr<VDrawSurface>::Adopt(
      VDrawSurface::Create(sLONG(pixels.GetWidth()), sLONG(pixels.GetHeight())));
  if (!snapshot) return;
  cairo_t* cr = cairo_create(snapshot->GetCairoSurface());
  cairo_set_source_surface(cr, fSurface->GetCairoSurface(), -pixels.GetX(), -pixels.GetY());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  VRefPtr<VPictureData> picture = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(snapshot.Get()));
  VPictureDrawSettings settings;
  settings.SetScaleMode(PM_SCALE_TO_FIT);
  if (mode == TM_BLEND) settings.SetAlphaBlend(128);
  const VRect target = destBounds ? *destBounds : src;
  if (mask) {
    dest->SaveClip();
    dest->ClipRegion(*mask);
  }
  dest->DrawPictureData(picture.Get(), target, &settings);
  if (mask) dest->RestoreClip();
}

}  // namespace nexa
