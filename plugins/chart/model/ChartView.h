#pragma once
// The view of a chart area: which part of the document (1/1024 point, y up) shows in which
// pixels (v down), at which scale, through which drawing transform; the layout of the area's
// chrome, scrolling, zooming with its history and the page rectangle. Every drawing of the
// area's objects converts through here.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/vuzorere/quickdraw/QuickDraw.h"
#include "plugins/chart/model/ChartFixed.h"

namespace qzchart {

using DocRect = std::array<int32_t, 4>;   // top, left, bottom, right; top >= bottom
using DocPoint = std::array<int32_t, 2>;  // v, h

// x' = a·x + c·y + tx, y' = b·x + d·y + ty (16.16 products).
struct ChartTransform {
  bool identity = true;
  Fixed a = kFixedOne, b = 0, c = 0, d = kFixedOne, tx = 0, ty = 0;
  bool operator==(const ChartTransform&) const = default;
};

bool IsIdentity(const ChartTransform& t);
void RecomputeIdentity(ChartTransform& t);
// Appends a rotation (16.16 degrees, counter-clockwise) to the transform.
void RotateTransform(ChartTransform& t, Fixed angleDegrees);
void TranslateTransform(ChartTransform& t, int32_t dh, int32_t dv);
// The inverse by Gauss-Jordan elimination in 16.16; false, and `out` untouched, when the
// transform cannot be inverted.
bool InvertTransform(const ChartTransform& t, ChartTransform& out);
// (h, v) through the transform.
DocPoint ApplyTransform(const ChartTransform& t, DocPoint pt);

// The chrome that the layout leaves room for.
struct ViewChrome {
  bool hScrollBar = false, vScrollBar = false, hRuler = false, vRuler = false;
  bool paletteButton = false, toolButtons = false, zoomBox = false;
  int16_t scrollBarWidth = 16;
  uint8_t areaMode = 4;
};

struct ScrollBarState {
  int16_t minimum = 0, maximum = 0, value = 0;
};

struct ChartView {
  int16_t originH = 0, originV = 0;
  int32_t scrollH = 0, scrollV = 0;
  Fixed scale = kFixedOne;
  Fixed scaleH64 = kFixedOne << 6, scaleV64 = kFixedOne << 6;
  ChartTransform transform;
  int32_t penSizeUnits = 0;
  int16_t penPixels = 1;
  int16_t halfPenPixels = 0;
  int16_t thinPenDepth = 0;
  DocRect extent{};
  int32_t pageWidth = 576 * 1024, pageHeight = 756 * 1024;
  std::array<int16_t, 4> pageMargins{};  // pixels: top, left, bottom, right
  vuzorere::QDRect areaRect, contentRect;
  ViewChrome chrome;
  ScrollBarState hBar, vBar;
  // Scale, scrollH, scrollV of each scale the user went through.
  std::vector<std::array<int32_t, 3>> zoomHistory;
  // What scrolling or placing the view asks to redraw (pixels), and the bits scrolled.
  std::vector<vuzorere::QDRect> invalid;
  int32_t scrolledH = 0, scrolledV = 0;

  void ResetView();
  void SetScale(Fixed s);
  void MultiplyScale(Fixed f);
  bool AtFullSize() const { return scale == kFixedOne; }

  int32_t U2P(int32_t u, bool vertical = false) const;
  int32_t P2U(int32_t p, bool vertical = false) const;
  int32_t LengthToPixels(int32_t u) const { return U2P(u); }
  int32_t PixelsToLength(int32_t p) const { return P2U(p); }
  int32_t LengthToPixelsWide(int32_t u) const;
  int32_t PixelsToLengthWide(int32_t p) const;
  Fixed LengthToFixedPixels(int32_t u) const;
  int32_t FixedPixelsToLength(Fixed f) const;

  int32_t DocHToPixel(int32_t h) const { return originH + U2P(Saturate32(int64_t(h) - scrollH)); }
  int32_t DocVToPixel(int32_t v) const { return originV + U2P(Saturate32(int64_t(scrollV) - v), true); }
  int32_t PixelToDocH(int32_t x) const { return Saturate32(int64_t(scrollH) + P2U(x - originH)); }
  int32_t PixelToDocV(int32_t y) const { return Saturate32(int64_t(scrollV) + P2U(originV - y, true)); }
  // A document coordinate to pixels and back on 32 bits: the conversions above stop at 16 bits,
  // and a page at high zoom runs far past them. Within 16 bits they agree with what is drawn.
  int32_t DocToPixelWide(int32_t at, bool horizontal) const;
  int32_t PixelToDocWide(int32_t pixel, bool horizontal) const;
  Fixed DocHToFixedPixel(int32_t h) const;
  Fixed DocVToFixedPixel(int32_t v) const;
  int32_t FixedPixelToDocH(Fixed f) const;
  int32_t FixedPixelToDocV(Fixed f) const;
  vuzorere::QDPoint DocPointToPixel(DocPoint pt) const;
  DocPoint PixelToDocPoint(vuzorere::QDPoint pt) const;
  // Corner by corner; the pixel rectangle's top is the document's top.
  vuzorere::QDRect DocRectToPixelRect(const DocRect& r) const;
  DocRect PixelRectToDocRect(const vuzorere::QDRect& r) const;
  vuzorere::QDRect DocRectToPixelRectAt100(const DocRect& r) const;
  DocRect PixelRectToDocRectAt100(const vuzorere::QDRect& r) const;
  // A document point through the transform, then into pixels (the pen's half width taken off).
  DocPoint TransformPoint(DocPoint pt) const { return ApplyTransform(transform, pt); }
  vuzorere::QDPoint DrawPoint(DocPoint pt) const;

  // The pen of a width in document units; a thin pen (depth below 0) is always one pixel.
  void SetPenSizeUnits(int32_t u);
  void BeginThinPen();
  void EndThinPen();

  // The content rectangle from the area and its chrome; the origin at its top-left.
  void LayOutArea();
  void UpdateScrollBars();
  // Scrolls by pixels (each axis at most 4096); the history of zooms no longer holds.
  void ScrollBy(int32_t dh, int32_t dv);
  void ScrollByBars(int32_t dh, int32_t dv);
  // Brings the document point into view (centred when asked), within the extent.
  void ShowDocPoint(bool centre, int32_t h, int32_t v);
  void RememberView();
  void ZoomToScale(int32_t h, int32_t v, Fixed newScale);
  // The scale at which the page and a margin fit the content; never above 1.0.
  Fixed ZoomToFitScale() const;
  void ZoomToFit();
  DocRect PageRect() const;
  int32_t ContentWidthUnits() const { return PixelsToLengthWide(contentRect.Width()); }
  int32_t ContentHeightUnits() const { return PixelsToLengthWide(contentRect.Height()); }
};

// A 16.16 width as a numerator and power-of-two denominator (below 1/1024 dropped).
std::pair<int16_t, int16_t> PenWidthFraction(Fixed width);

// Rectangles and points of the document.
bool DocRectsMeet(const DocRect& a, const DocRect& b);  // edges count
DocRect InsetDocRect(DocRect r, int32_t dh, int32_t dv);
DocRect ExtendDocRect(DocRect r, DocPoint pt);
// pt turned about the centre by whole degrees, counter-clockwise.
DocPoint RotatePointAbout(DocPoint pt, DocPoint centre, int32_t degrees);
DocRect PointListBounds(const std::vector<DocPoint>& points);

}  // namespace qzchart
