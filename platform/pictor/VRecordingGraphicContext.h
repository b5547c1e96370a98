#pragma once
// A graphic context that logs every call that draws or changes the drawing state, one line a
// call ("FillRect 10 10 100 50", "SetLineColor #FF0000"), and passes it on to a target context
// (retained) when one is given, so that a test can check both the order of the calls and the
// pixels. Without a target it draws nothing and measures like a computing context. Queries
// (GetTransform, GetTextWidth...) are not logged.
//
// Numbers are written as integers when whole, else with up to three decimals; colours as
// #RRGGBB or #RRGGBBAA; texts quoted, with \" and \\ escaped and newlines as \n.
#include <string>
#include <vector>

#include "platform/pictor/VGraphicContext.h"

namespace nexa {

class VRecordingGraphicContext : public VGraphicContext {
 public:
  explicit VRecordingGraphicContext(VGraphicContext* target = nullptr);

  const std::vector<std::string>& GetLines() const { return fLines; }
  std::string GetLog() const;  // the lines, each ended by a newline
  void ClearLog() { fLines.clear(); }
  VGraphicContext* GetTarget() const { return fTarget.Get(); }

  bool IsPrintingContext() const override { return fTarget->IsPrintingContext(); }
  bool IsBitmapContext() const override { return fTarget->IsBitmapContext(); }
  bool IsComputingContext() const override { return fTarget->IsComputingContext(); }
  bool IsRecordingContext() const override { return true; }
  GReal GetResolution() const override { return fTarget->GetResolution(); }
  VDrawSurface* GetDrawSurface() const override { return fTarget->GetDrawSurface(); }

  void BeginUsingContext(bool noDraw = false) override;
  void EndUsingContext() override;
  void Flush() override { fTarget->Flush(); }
  VDrawSurface* BeginUsingParentContext() override;
  void EndUsingParentContext(VDrawSurface* device) override;
  void GetNativeTransform(VAffineTransform& out) const override { fTarget->GetNativeTransform(out); }

  QZ_GRAPHIC_STATE_OVERRIDES;
  void GetClipBoundingBox(VRect& out) const override { fTarget->GetClipBoundingBox(out); }
  void GetTransform(VAffineTransform& out) const override { fTarget->GetTransform(out); }
  void SetTransform(const VAffineTransform& transform) override;
  void ConcatTransform(const VAffineTransform& transform) override;

  void SetFillColor(const VColor& color) override;
  void GetFillColor(VColor& out) const override { fTarget->GetFillColor(out); }
  void SetFillPattern(const VPattern* pattern) override;
  void SetFillRule(FillRuleType rule) override;
  void SetLineColor(const VColor& color) override;
  void GetLineColor(VColor& out) const override { fTarget->GetLineColor(out); }
  void SetLineWidth(GReal width) override;
  GReal GetLineWidth() const override { return fTarget->GetLineWidth(); }
  void SetLineCap(CapStyle cap) override;
  void SetLineJoin(JoinStyle join) override;
  void SetLineDashPattern(GReal offset, const VLineDashPattern& pattern) override;
  void SetHairline(bool on) override;
  void SetAntiAliasing(bool on) override;
  bool GetAntiAliasing() const override { return fTarget->GetAntiAliasing(); }
  void SetTransparency(GReal alpha) override;
  GReal GetTransparency() const override { return fTarget->GetTransparency(); }
  void SetTextColor(const VColor& color) override;
  void GetTextColor(VColor& out) const override { fTarget->GetTextColor(out); }
  void SetFont(VFont* font, GReal scale = 1.0) override;
  VFont* RetainFont() const override { return fTarget->RetainFont(); }
  void SetTextRenderingMode(uLONG mode) override;
  uLONG GetTextRenderingMode() const override { return fTarget->GetTextRenderingMode(); }
  void SetTextPosTo(const VPoint& pos) override;
  void GetTextPos(VPoint& out) const override { fTarget->GetTextPos(out); }

  QZ_GRAPHIC_SHAPE_OVERRIDES;
  void QDFillRect(const VRect& rect) override;
  void QDFrameRect(const VRect& rect) override;
  void QDFillRoundRect(const VRect& rect, GReal radiusX, GReal radiusY) override;
  void QDFrameRoundRect(const VRect& rect, GReal radiusX, GReal radiusY) override;
  void QDFillOval(const VRect& rect) override;
  void QDFrameOval(const VRect& rect) override;
  void QDDrawLine(GReal x1, GReal y1, GReal x2, GReal y2) override;

  QZ_GRAPHIC_TEXT_PICTURE_OVERRIDES;

 protected:
  ~VRecordingGraphicContext() override = default;

 private:
  void Log(const std::string& line) { fLines.push_back(line); }

  VRefPtr<VGraphicContext> fTarget;
  std::vector<std::string> fLines;
};

}  // namespace nexa
