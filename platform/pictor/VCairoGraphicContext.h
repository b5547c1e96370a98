#pragma once
// The graphic context that draws: Cairo on a draw surface (a window's back buffer, a bitmap, a
// computing surface for measuring, a print page). Made through VGraphicContext::Create and its
// siblings. On a surface of resolution dpi, one drawing unit is dpi / 72 pixels.
#include <vector>

#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"

typedef struct _cairo cairo_t;

namespace nexa {

class VCairoGraphicContext : public VGraphicContext {
 public:
  enum Role { kSurface, kBitmap, kComputing };
  VCairoGraphicContext(VDrawSurface* surface, Role role);
  // A context over Cairo drawing already under way in the layer (a picture drawn by the legacy
  // bridge): its transform and clip are the starting point, and are put back at the end.
  explicit VCairoGraphicContext(cairo_t* borrowed);

  bool IsPrintingContext() const override;
  bool IsBitmapContext() const override { return fRole == kBitmap; }
  bool IsComputingContext() const override { return fRole == kComputing; }
  GReal GetResolution() const override;
  VDrawSurface* GetDrawSurface() const override { return fSurface.Get(); }
  cairo_t* GetCairo() const { return fCairo; }

  void BeginUsingContext(bool noDraw = false) override;
  void EndUsingContext() override;
  void Flush() override;
  VDrawSurface* BeginUsingParentContext() override;
  void EndUsingParentContext(VDrawSurface* device) override;
  void GetNativeTransform(VAffineTransform& out) const override;

  QZ_GRAPHIC_STATE_OVERRIDES;
  void GetClipBoundingBox(VRect& out) const override;
  void GetTransform(VAffineTransform& out) const override;
  void SetTransform(const VAffineTransform& transform) override;
  void ConcatTransform(const VAffineTransform& transform) override;

  void SetFillColor(const VColor& color) override { fState.fillColor = color; }
  void GetFillColor(VColor& out) const override { out = fState.fillColor; }
  void SetFillPattern(const VPattern* pattern) override { fState.fillPattern.Set(const_cast<VPattern*>(pattern)); }
  void SetFillRule(FillRuleType rule) override { fState.fillRule = rule; }
  void SetLineColor(const VColor& color) override { fState.lineColor = color; }
  void GetLineColor(VColor& out) const override { out = fState.lineColor; }
  void SetLineWidth(GReal width) override;
  GReal GetLineWidth() const override { return fState.lineWidth; }
  void SetLineCap(CapStyle cap) override { fState.cap = cap; }
  void SetLineJoin(JoinStyle join) override { fState.join = join; }
  void SetLineDashPattern(GReal offset, const VLineDashPattern& pattern) override;
  void SetHairline(bool on) override { fState.hairline = on; }
  void SetAntiAliasing(bool on) override { fState.antialias = on; }
  bool GetAntiAliasing() const override { return fState.antialias; }
  void SetTransparency(GReal alpha) override;
  GReal GetTransparency() const override { return fState.alpha; }
  void SetTextColor(const VColor& color) override { fState.textColor = color; }
  void GetTextColor(VColor& out) const override { out = fState.textColor; }
  void SetFont(VFont* font, GReal scale = 1.0) override;
  VFont* RetainFont() const override;
  void SetTextRenderingMode(uLONG mode) override { fState.textRenderingMode = mode; }
  uLONG GetTextRenderingMode() const override { return fState.textRenderingMode; }
  void SetTextPosTo(const VPoint& pos) override { fState.textPos = pos; }
  void GetTextPos(VPoint& out) const override { out = fState.textPos; }

  QZ_GRAPHIC_SHAPE_OVERRIDES;

  QZ_GRAPHIC_TEXT_PICTURE_OVERRIDES;

 protected:
  ~VCairoGraphicContext() override;

 private:
  struct State {
    VColor fillColor, lineColor, textColor;
    VRefPtr<VPattern> fillPattern;
    FillRuleType fillRule = FILLRULE_NONZERO;
    GReal lineWidth = 1;
    CapStyle cap = CS_BUTT;
    JoinStyle join = JS_MITER;
    VLineDashPattern dash;
    GReal dashOffset = 0;
    bool hairline = false;
    bool antialias = true;
    GReal alpha = 1;
    VRefPtr<VFont> font;
    uLONG textRenderingMode = TRM_NORMAL;
    VPoint textPos;
  };
  struct Saved {
    bool clipOnly;
    State state;
  };

  // Fills or strokes the current path with the state's paint, through the transparency.
  void FillPath();
  void StrokePath();
  void BeginPaint();
  // BeginPaint, with the path built so far set aside meanwhile and put back after it.
  void BeginPaintWithPath();
  void EndPaint();
  void ApplyStroke();
  void ShowLayout(VTextLayout* layout, const VPoint& topLeft, const VRect* clip);

  VRefPtr<VDrawSurface> fSurface;
  Role fRole;
  cairo_t* fCairo;
  VAffineTransform fBase;  // drawing units to pixels: the surface's resolution
  State fState;
  std::vector<Saved> fSaved;
  sLONG fUseCount = 0;
  bool fBorrowed = false;
};

}  // namespace nexa
