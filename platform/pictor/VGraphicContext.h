#pragma once
// The graphic context: every drawing of the program goes through one. VCairoGraphicContext is
// the one that draws (on a VDrawSurface: windows, bitmaps, print pages); VRecordingGraphicContext
// logs each call as a line, for tests of drawing order.
//
// Coordinates are in units of 1/72 inch (pixels on a window or bitmap), y down, through the
// context's transform. Two families of shape operations:
// - FillRect, FrameRect, DrawLine...: geometric; a frame is stroked centred on the outline;
// - QDFillRect, QDFrameRect, QDDrawLine...: the legacy pen, which stays inside the shape: a
//   frame of width w covers the outermost w pixels of the rectangle, and a line drags a w x w
//   pen from its first point to its last, so both ends are covered.
// Fills use the fill colour or pattern, frames and lines the line colour, pattern, width, dash
// and cap, text the text colour and font. Every Draw... operation fills and frames.
//
// Direct2D and GDI+ do not exist here: IsD2DAvailable answers false, CreateShared null, and
// what callers would draw through them is drawn by the Cairo context.
#include "platform/fundus/VObject.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VPattern.h"
#include "platform/pictor/VRegion.h"

namespace nexa {

class VDrawSurface;
class VFont;
class VPicture;
class VPictureData;
class VPictureDrawSettings_Base;
class VTextLayout;

// The saving, restoring and clipping every concrete context keeps itself, declared at once.
#define QZ_GRAPHIC_STATE_OVERRIDES                                                                        \
  void SaveContext() override;                                                                            \
  void RestoreContext() override;                                                                         \
  void SaveClip() override;                                                                               \
  void RestoreClip() override;                                                                            \
  void ClipRect(const VRect& rect, bool addToPrevious = false, bool intersectToPrevious = true) override; \
  void ClipRegion(const VRegion& region, bool addToPrevious = false, bool intersectToPrevious = true) override

// The geometric shapes every concrete context draws itself, declared at once in its class.
#define QZ_GRAPHIC_SHAPE_OVERRIDES                                               \
  void FillRect(const VRect& rect) override;                                     \
  void FrameRect(const VRect& rect) override;                                    \
  void EraseRect(const VRect& rect) override;                                    \
  void FillOval(const VRect& rect) override;                                     \
  void FrameOval(const VRect& rect) override;                                    \
  void FillRoundRect(const VRect& rect, GReal radiusX, GReal radiusY) override;  \
  void FrameRoundRect(const VRect& rect, GReal radiusX, GReal radiusY) override; \
  void DrawLine(GReal x1, GReal y1, GReal x2, GReal y2) override;                \
  void DrawLines(const VPolygon& polyline) override;                             \
  void FillPolygon(const VPolygon& polygon) override;                            \
  void FramePolygon(const VPolygon& polygon) override;                           \
  void FillRegion(const VRegion& region) override;                               \
  void FrameRegion(const VRegion& region) override

// The text, picture and copying operations a concrete context gives, declared at once.
#define QZ_GRAPHIC_TEXT_PICTURE_OVERRIDES                                                                        \
  void DrawText(const VString& text, const VPoint& baselineStart, uLONG layoutMode = TLM_NORMAL) override;       \
  using VGraphicContext::DrawText;                                                                               \
  void DrawTextBox(const VString& text, AlignStyle hAlign, AlignStyle vAlign, const VRect& box,                  \
                   uLONG layoutMode = TLM_NORMAL) override;                                                      \
  void DrawTextLayout(VTextLayout* layout, const VPoint& topLeft) override;                                      \
  VError DrawPictureData(const VPictureData* data, const VRect& rect,                                            \
                         const VPictureDrawSettings_Base* settings = nullptr) override;                          \
  void CopyContentTo(VGraphicContext* dest, const VRect* srcBounds = nullptr, const VRect* destBounds = nullptr, \
                     TransferMode mode = TM_COPY, const VRegion* mask = nullptr) override

class VGraphicContext : public VRefCountable {
 public:
  // ---- Making contexts.
  // A context drawing on a surface (retained); printing when the surface prints.
  static VGraphicContext* Create(VDrawSurface* surface);
  // An offscreen bitmap of width x height pixels (rounded up), transparent; null when the size
  // is not acceptable.
  static VGraphicContext* CreateBitmapGraphicContext(GReal width, GReal height);
  // A context for measuring only: what is drawn into it goes nowhere. The type codes of the
  // callers (screen, printer...) all measure alike here.
  static VGraphicContext* CreateForComputingMetrics(sLONG type = 0);
  // Direct2D contexts over a device: not available.
  static VGraphicContext* CreateShared(void* device, const VRect& bounds, bool hardware) {
    (void)device, (void)bounds, (void)hardware;
    return nullptr;
  }
  static bool IsD2DAvailable() { return false; }
  static bool IsHardwareEnabled() { return false; }

  // ---- What kind of context.
  virtual bool IsPrintingContext() const = 0;
  virtual bool IsBitmapContext() const { return false; }
  virtual bool IsComputingContext() const { return false; }
  virtual bool IsRecordingContext() const { return false; }
  bool IsD2DImpl() const { return false; }
  bool IsGdiPlusImpl() const { return false; }
  bool IsGDIImpl() const { return false; }
  // Contexts here draw in points on paper, so no printer scale applies: false.
  virtual bool GetPrinterScale(GReal& outScaleX, GReal& outScaleY) const;
  virtual GReal GetResolution() const { return 72; }
  // The surface drawn on; null when there is none.
  virtual VDrawSurface* GetDrawSurface() const { return nullptr; }

  // ---- Using the context. Uses nest; the last end flushes the drawing into the surface.
  virtual void BeginUsingContext(bool noDraw = false) = 0;
  virtual void EndUsingContext() = 0;
  virtual void Flush() = 0;
  // The native device, for code that draws on the pixels itself (the device contexts of the
  // Win32 layer): the surface, flushed, with the context's transform (GetNativeTransform: from
  // drawing units to the surface's pixels). The end marks the pixels changed.
  virtual VDrawSurface* BeginUsingParentContext() = 0;
  virtual void EndUsingParentContext(VDrawSurface* device) = 0;
  virtual void GetNativeTransform(VAffineTransform& out) const { GetTransform(out); }

  // ---- State. A save takes everything (colours, patterns, line, font, clip, transform...);
  // SaveClip takes the clip alone. Saves and restores pair up like brackets.
  virtual void SaveContext() = 0;
  virtual void RestoreContext() = 0;
  virtual void SaveClip() = 0;
  virtual void RestoreClip() = 0;

  // Clips intersect the clip in place (the only form Cairo knows): addToPrevious is not
  // supported and also intersects.
  virtual void ClipRect(const VRect& rect, bool addToPrevious = false, bool intersectToPrevious = true) = 0;
  virtual void ClipRegion(const VRegion& region, bool addToPrevious = false, bool intersectToPrevious = true) = 0;
  virtual void GetClipBoundingBox(VRect& out) const = 0;

  virtual void GetTransform(VAffineTransform& out) const = 0;
  virtual void SetTransform(const VAffineTransform& transform) = 0;
  // The given transform applies to points first, then the context's (prepended).
  virtual void ConcatTransform(const VAffineTransform& transform) = 0;
  // The y axis always grows downwards here; kept for callers that switch it around text.
  void UseReversedAxis() {}
  void UseNonReversedAxis() {}

  virtual void SetFillColor(const VColor& color) = 0;
  virtual void GetFillColor(VColor& out) const = 0;
  // A fill pattern (retained) or null for the plain colour.
  virtual void SetFillPattern(const VPattern* pattern) = 0;
  void SetFillStdPattern(PatternStyle style);
  virtual void SetFillRule(FillRuleType rule) = 0;
  virtual void SetLineColor(const VColor& color) = 0;
  virtual void GetLineColor(VColor& out) const = 0;
  virtual void SetLineWidth(GReal width) = 0;
  virtual GReal GetLineWidth() const = 0;
  virtual void SetLineCap(CapStyle cap) = 0;
  virtual void SetLineJoin(JoinStyle join) = 0;
  // Dashes in drawing units; an empty pattern gives plain lines.
  virtual void SetLineDashPattern(GReal offset, const VLineDashPattern& pattern) = 0;
  void ClearLineDashPattern() { SetLineDashPattern(0, VLineDashPattern()); }
  // A standard line pattern: its dash sequence.
  void SetLineStdPattern(PatternStyle style) { SetLineDashPattern(0, VLineDashPattern::FromStdPattern(style)); }
  // Hairlines are one device pixel wide whatever the width and transform.
  virtual void SetHairline(bool on) = 0;
  virtual void SetAntiAliasing(bool on) = 0;
  virtual bool GetAntiAliasing() const = 0;
  // An opacity for everything drawn from now on, 0..1.
  virtual void SetTransparency(GReal alpha) = 0;
  virtual GReal GetTransparency() const = 0;

  virtual void SetTextColor(const VColor& color) = 0;
  virtual void GetTextColor(VColor& out) const = 0;
  // The font (retained), its size multiplied by scale; null: the application font.
  virtual void SetFont(VFont* font, GReal scale = 1.0) = 0;
  virtual VFont* RetainFont() const = 0;
  virtual void SetTextRenderingMode(uLONG mode) = 0;  // TextRenderingMode bits
  virtual uLONG GetTextRenderingMode() const = 0;
  virtual void SetTextPosTo(const VPoint& pos) = 0;
  virtual void GetTextPos(VPoint& out) const = 0;

  // ---- Shapes.
  virtual void FillRect(const VRect& rect) = 0;
  virtual void FrameRect(const VRect& rect) = 0;
  void DrawRect(const VRect& rect) { FillRect(rect); FrameRect(rect); }
  // Makes every pixel of the rectangle transparent (through the clip).
  virtual void EraseRect(const VRect& rect) = 0;
  virtual void FillOval(const VRect& rect) = 0;
  virtual void FrameOval(const VRect& rect) = 0;
  void DrawOval(const VRect& rect) { FillOval(rect); FrameOval(rect); }
  // Corner radii, each at most half the side.
  virtual void FillRoundRect(const VRect& rect, GReal radiusX, GReal radiusY) = 0;
  virtual void FrameRoundRect(const VRect& rect, GReal radiusX, GReal radiusY) = 0;
  void DrawRoundRect(const VRect& rect, GReal rx, GReal ry) { FillRoundRect(rect, rx, ry); FrameRoundRect(rect, rx, ry); }
  virtual void DrawLine(GReal x1, GReal y1, GReal x2, GReal y2) = 0;
  void DrawLine(const VPoint& a, const VPoint& b) { DrawLine(a.GetX(), a.GetY(), b.GetX(), b.GetY()); }
  // An open line through the points.
  virtual void DrawLines(const VPolygon& polyline) = 0;
  virtual void FillPolygon(const VPolygon& polygon) = 0;
  virtual void FramePolygon(const VPolygon& polygon) = 0;
  void DrawPolygon(const VPolygon& polygon) { FillPolygon(polygon); FramePolygon(polygon); }
  virtual void FillRegion(const VRegion& region) = 0;
  virtual void FrameRegion(const VRegion& region) = 0;

  // The legacy pen (see the top of this file). The defaults reach the geometric operations.
  virtual void QDFillRect(const VRect& rect) { FillRect(rect); }
  virtual void QDFrameRect(const VRect& rect);
  void QDDrawRect(const VRect& rect) { QDFillRect(rect); QDFrameRect(rect); }
  virtual void QDFillRoundRect(const VRect& rect, GReal radiusX, GReal radiusY) { FillRoundRect(rect, radiusX, radiusY); }
  virtual void QDFrameRoundRect(const VRect& rect, GReal radiusX, GReal radiusY);
  void QDDrawRoundRect(const VRect& r, GReal rx, GReal ry) { QDFillRoundRect(r, rx, ry); QDFrameRoundRect(r, rx, ry); }
  virtual void QDFillOval(const VRect& rect) { FillOval(rect); }
  virtual void QDFrameOval(const VRect& rect);
  void QDDrawOval(const VRect& rect) { QDFillOval(rect); QDFrameOval(rect); }
  virtual void QDDrawLine(GReal x1, GReal y1, GReal x2, GReal y2);

  // ---- Text. Positions are on the baseline; boxes clip what they hold.
  virtual void DrawText(const VString& text, const VPoint& baselineStart, uLONG layoutMode = TLM_NORMAL) = 0;
  // At the text position, which then moves to the end of the text.
  void DrawText(const VString& text);
  virtual void DrawTextBox(const VString& text, AlignStyle hAlign, AlignStyle vAlign, const VRect& box,
                           uLONG layoutMode = TLM_NORMAL) = 0;
  // A laid-out text with its box's top-left corner at the point.
  virtual void DrawTextLayout(VTextLayout* layout, const VPoint& topLeft) = 0;
  // Measures with the context's font and rendering mode.
  GReal GetTextWidth(const VString& text) const;
  // The text's typographic box with its origin on the baseline: (0, -ascent, width,
  // ascent + descent).
  void GetTextBounds(const VString& text, VRect& out) const;
  // The box the text fills when wrapped to the width of ioBounds: its height is set.
  void GetTextBoxBounds(const VString& text, VRect& ioBounds, uLONG layoutMode = TLM_NORMAL) const;

  // ---- Pictures.
  // The picture data within the rectangle as the settings say (null: the default settings,
  // scaled to fit). Answers
  // an error, drawing nothing, when the data cannot be drawn (a legacy picture without the
  // compatibility layer, damaged data).
  virtual VError DrawPictureData(const VPictureData* data, const VRect& rect,
                                 const VPictureDrawSettings_Base* settings = nullptr) = 0;
  // The picture's display data, with the picture's own settings when none are given.
  VError DrawPicture(const VPicture& picture, const VRect& rect, const VPictureDrawSettings_Base* settings = nullptr);

  // ---- Copies. The pixels of this context (the source rectangle in its drawing units, the
  // whole surface when null) into another context or itself (the destination rectangle in its
  // units, the source's place when null), through a mask region in destination units. Nothing
  // happens for a context without pixels.
  virtual void CopyContentTo(VGraphicContext* dest, const VRect* srcBounds = nullptr, const VRect* destBounds = nullptr,
                             TransferMode mode = TM_COPY, const VRegion* mask = nullptr) = 0;

 protected:
  ~VGraphicContext() override = default;
};

}  // namespace nexa
