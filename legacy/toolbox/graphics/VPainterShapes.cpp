// The painter's lines and shapes: each selects the pen or brushes it needs, draws on the device
// and selects back what was there.
#include <cstring>

#include "legacy/toolbox/graphics/VLinePattern.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterPrivate.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/system/VSystem.h"

namespace oldbox {

namespace {
bool OldLineRules() {
  const sLONG v = VSystem::GetSystemVersion();
  return v == 3 || v == 5;
}
}  // namespace

// ---- Lines.

void VPainter::StrokeLine(sLONG x1, sLONG y1, sLONG x2, sLONG y2) {
  win32::HDC dc = fCurrentDC;
  if (!dc) return;
  if (fLineWidth > 1.0 || OldLineRules()) ExtendLineEnd(x1, y1, x2, y2);
  if (fPatternDrawnSolid) {
    DrawPatternLine(dc, x1, y1, x2, y2, fLinePattern, fDrawingMode, fLineColor, fBackColor);
    return;
  }
  const bool done = win32::BeginPath(dc) && win32::MoveToEx(dc, x1, y1, nullptr) && win32::LineTo(dc, x2, y2) &&
                    win32::EndPath(dc) && win32::StrokePath(dc);
  if (!done) ReadLastError();
}

void VPainter::DrawLine(sLONG x1, sLONG y1, sLONG x2, sLONG y2) {
  const win32::POINT a = MapPoint(x1, y1), b = MapPoint(x2, y2);
  UsePen(false);
  StrokeLine(a.x, a.y, b.x, b.y);
  ReleasePen(false);
}

void VPainter::DrawLineBy(sLONG x, sLONG y, sLONG dx, sLONG dy) {
  const win32::POINT a = MapPoint(x, y);
  const sLONG mx = paint::Trunc(dx * FactorX()), my = paint::Trunc(dy * FactorY());
  UsePen(false);
  StrokeLine(a.x, a.y, paint::Add(a.x, mx), paint::Add(a.y, my));
  ReleasePen(false);
}

void VPainter::DrawTwoLines(sLONG x1, sLONG y1, sLONG x2, sLONG y2, sLONG x3, sLONG y3) {
  const win32::POINT a = MapPoint(x1, y1), b = MapPoint(x2, y2), c = MapPoint(x3, y3);
  UsePen(false);
  StrokeLine(a.x, a.y, b.x, b.y);
  StrokeLine(b.x, b.y, c.x, c.y);
  ReleasePen(false);
}

void VPainter::DrawTwoLinesBy(sLONG x, sLONG y, sLONG dx1, sLONG dy1, sLONG dx2, sLONG dy2) {
  DrawLinesBy(x, y, {dx1, dy1, dx2, dy2, 0, 0});
}

void VPainter::DrawLinesBy(sLONG x, sLONG y, std::initializer_list<sLONG> offsets) {
  win32::POINT at = MapPoint(x, y);
  UsePen(false);
  const sLONG* p = offsets.begin();
  for (size_t i = 0; i + 1 < offsets.size(); i += 2) {
    const sLONG dx = p[i], dy = p[i + 1];
    if (i > 0 && dx == 0 && dy == 0) break;
    const win32::POINT to{paint::Add(at.x, paint::Trunc(dx * FactorX())), paint::Add(at.y, paint::Trunc(dy * FactorY()))};
    StrokeLine(at.x, at.y, to.x, to.y);
    at = to;
  }
  ReleasePen(false);
}

void VPainter::DrawLineShape(const VLine& line) {
  // The left end is (left, top); the other end is above it for a rising line.
  const sLONG h = line.IsRising() ? -line.GetHeight() : line.GetHeight();
  const win32::RECT e = MapShape(line.GetLeft(), line.GetTop(), line.GetWidth(), h, false);
  UsePen(false);
  StrokeLine(e.left, e.top, e.right, e.bottom);
  ReleasePen(false);
}

// ---- Rectangles, rounded rectangles and ovals.

namespace {
enum { kFill, kFrame, kPaint, kErase, kInvert };
}

void VPainter::FillRect(sLONG x, sLONG y, sLONG w, sLONG h) {
  const win32::RECT r = MapShape(x, y, w, h, true);
  DrawInFamily(kFill, [&](win32::HDC dc) { win32::Rectangle(dc, r.left, r.top, r.right, r.bottom); });
}

void VPainter::FrameRect(sLONG x, sLONG y, sLONG w, sLONG h) {
  const win32::RECT r = MapShape(x, y, w, h, false);
  DrawInFamily(kFrame, [&](win32::HDC dc) { win32::Rectangle(dc, r.left, r.top, r.right, r.bottom); });
}

void VPainter::PaintRect(sLONG x, sLONG y, sLONG w, sLONG h) {
  const win32::RECT r = MapShape(x, y, w, h, false);
  DrawInFamily(kPaint, [&](win32::HDC dc) { win32::Rectangle(dc, r.left, r.top, r.right, r.bottom); });
}

void VPainter::EraseRect(sLONG x, sLONG y, sLONG w, sLONG h) {
  const win32::RECT r = MapShape(x, y, w, h, true);
  DrawInFamily(kErase, [&](win32::HDC dc) { win32::Rectangle(dc, r.left, r.top, r.right, r.bottom); });
}

void VPainter::InvertRect(sLONG x, sLONG y, sLONG w, sLONG h) {
  if (!fCurrentDC) return;
  const sLONG l = paint::Add(x, fOriginX), t = paint::Add(y, fOriginY);
  const win32::RECT r{l, t, paint::Add(l, w), paint::Add(t, h)};
  win32::InvertRect(fCurrentDC, &r);
}

void VPainter::InvertFrameRect(sLONG x, sLONG y, sLONG w, sLONG h) {
  const sWORD previous = SetDrawingMode(2);
  FrameRect(x, y, w, h);
  SetDrawingMode(previous);
}

void VPainter::FillRectObject(const VShape& r) { FillRect(r.GetLeft(), r.GetTop(), r.GetWidth(), r.GetHeight()); }
void VPainter::FrameRectObject(const VShape& r) { FrameRect(r.GetLeft(), r.GetTop(), r.GetWidth(), r.GetHeight()); }
void VPainter::PaintRectObject(const VShape& r) { PaintRect(r.GetLeft(), r.GetTop(), r.GetWidth(), r.GetHeight()); }
void VPainter::EraseRectObject(const VShape& r) { EraseRect(r.GetLeft(), r.GetTop(), r.GetWidth(), r.GetHeight()); }
void VPainter::InvertRectObject(const VShape& r) { InvertRect(r.GetLeft(), r.GetTop(), r.GetWidth(), r.GetHeight()); }

void VPainter::FillRectCheckered(const VShape& r) {
  const win32::COLORREF back = fBackColor, fill = fFillColor;
  uBYTE pattern[8];
  GetFillPatternBits(pattern);
  static const uBYTE checkered[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
  SetBackColor(0);
  SetFillColor(2);
  SetFillPatternBits(checkered);
  FillRectObject(r);
  // The colours come back as they were stored (with their palette flag, when any).
  fBackColor = back;
  fFillColor = fill;
  MarkObjectsDirty();
  SetFillPatternBits(pattern);
}

void VPainter::DrawRoundRect(const VRoundRect& r, int family) {
  const win32::RECT e = MapShape(r.GetLeft(), r.GetTop(), r.GetWidth(), r.GetHeight(), false);
  const sLONG cw = paint::Trunc(r.GetCornerWidth() * FactorX()), ch = paint::Trunc(r.GetCornerHeight() * FactorY());
  DrawInFamily(family, [&](win32::HDC dc) { win32::RoundRect(dc, e.left, e.top, e.right, e.bottom, cw, ch); });
}

void VPainter::DrawOval(sLONG x, sLONG y, sLONG w, sLONG h, int family) {
  const win32::RECT e = MapShape(x, y, w, h, false);
  DrawInFamily(family, [&](win32::HDC dc) { win32::Ellipse(dc, e.left, e.top, e.right, e.bottom); });
}

void VPainter::FillRoundRect(const VRoundRect& r) { DrawRoundRect(r, kFill); }
void VPainter::FrameRoundRect(const VRoundRect& r) { DrawRoundRect(r, kFrame); }
void VPainter::PaintRoundRect(const VRoundRect& r) { DrawRoundRect(r, kPaint); }
void VPainter::EraseRoundRect(const VRoundRect& r) { DrawRoundRect(r, kErase); }
void VPainter::FillOval(sLONG x, sLONG y, sLONG w, sLONG h) { DrawOval(x, y, w, h, kFill); }
void VPainter::FrameOval(sLONG x, sLONG y, sLONG w, sLONG h) { DrawOval(x, y, w, h, kFrame); }
void VPainter::FillOvalObject(const VShape& r) { DrawOval(r.GetLeft(), r.GetTop(), r.GetWidth(), r.GetHeight(), kFill); }
void VPainter::FrameOvalObject(const VShape& r) { DrawOval(r.GetLeft(), r.GetTop(), r.GetWidth(), r.GetHeight(), kFrame); }
void VPainter::PaintOvalObject(const VShape& r) { DrawOval(r.GetLeft(), r.GetTop(), r.GetWidth(), r.GetHeight(), kPaint); }
void VPainter::EraseOvalObject(const VShape& r) { DrawOval(r.GetLeft(), r.GetTop(), r.GetWidth(), r.GetHeight(), kErase); }

// ---- Polygons.

void VPainter::DrawPolygon(VPolygon& p, int how) {
  const sLONG n = p.GetCount();
  if (n < 3 || !fCurrentDC) return;
  std::vector<win32::POINT> points(static_cast<size_t>(n));
  const bool mapped = fZoomOn || fScaleOn;
  // Under a scale the points grow from their bounds' corner; the origin is not added.
  sLONG ax = INT32_MAX, ay = INT32_MAX;
  for (sLONG i = 0; i < n; ++i) {
    const win32::POINT q = p.GetPoint(i);
    ax = std::min(ax, q.x), ay = std::min(ay, q.y);
  }
  for (sLONG i = 0; i < n; ++i) {
    const win32::POINT q = p.GetPoint(i);
    if (mapped)
      points[size_t(i)] = {paint::Trunc(ax + (double(q.x) - ax) * FactorX()), paint::Trunc(ay + (double(q.y) - ay) * FactorY())};
    else
      points[size_t(i)] = {paint::Add(q.x, fOriginX), paint::Add(q.y, fOriginY)};
  }
  if (how != kInvert) {
    DrawInFamily(how, [&](win32::HDC dc) { win32::Polygon(dc, points.data(), int(n)); });
    return;
  }
  win32::HRGN region = win32::CreatePolygonRgn(points.data(), int(n), win32::ALTERNATE);
  if (region) {
    win32::InvertRgn(fCurrentDC, region);
    win32::DeleteObject(region);
  }
}

void VPainter::FillPolygon(VPolygon& p) { DrawPolygon(p, kFill); }
void VPainter::FramePolygon(VPolygon& p) { DrawPolygon(p, kFrame); }
void VPainter::PaintPolygon(VPolygon& p) { DrawPolygon(p, kPaint); }
void VPainter::ErasePolygon(VPolygon& p) { DrawPolygon(p, kErase); }
void VPainter::InvertPolygon(VPolygon& p) { DrawPolygon(p, kInvert); }

// ---- Regions.

win32::HRGN VPainter::MappedRegionCopy(VRegion& r) const {
  return paint::ScaledRegionCopy(r.GetHandle(), FactorX(), FactorY(), paint::Trunc(fOriginX + r.GetLeft() * FactorX()),
                                 paint::Trunc(fOriginY + r.GetTop() * FactorY()));
}

void VPainter::FillRegion(VRegion& r) {
  if (!fCurrentDC) return;
  win32::HRGN handle = r.GetHandle();
  UseFillBrush(true);
  if (fZoomOn || fScaleOn) {
    win32::HRGN copy = MappedRegionCopy(r);
    if (copy) {
      if (fFillBrush) win32::FillRgn(fCurrentDC, copy, fFillBrush);
      win32::DeleteObject(copy);
    }
  } else if (win32::OffsetRgn(handle, fOriginX, fOriginY) != win32::RGN_ERROR) {
    if (fFillBrush) win32::FillRgn(fCurrentDC, handle, fFillBrush);
    win32::OffsetRgn(handle, -fOriginX, -fOriginY);
  }
  ReleaseFillBrush(true);
}

void VPainter::FrameRegion(VRegion& r) {
  if (!fCurrentDC) return;
  if (!fFrameBrush || std::memcmp(fFrameBrushPattern, fLinePattern, 8) != 0 || fFrameBrushColor != fLineColor) {
    if (fFrameBrush) win32::DeleteObject(fFrameBrush);
    fFrameBrush = NewPatternBrush(fLinePattern, fLineColor);
    std::memcpy(fFrameBrushPattern, fLinePattern, 8);
    fFrameBrushColor = fLineColor;
  }
  ApplyColorMode(1);
  if (!fFrameBrush) return;
  win32::HRGN handle = r.GetHandle();
  if (fZoomOn || fScaleOn) {
    // Mapped as a fill maps it, the frame as wide as the line at that scale.
    win32::HRGN copy = MappedRegionCopy(r);
    if (copy) {
      win32::FrameRgn(fCurrentDC, copy, fFrameBrush, paint::Trunc(fLineWidth * FactorX()), paint::Trunc(fLineWidth * FactorY()));
      win32::DeleteObject(copy);
    }
    return;
  }
  if (win32::OffsetRgn(handle, fOriginX, fOriginY) == win32::RGN_ERROR) return;
  const sLONG w = paint::Trunc(fLineWidth);
  win32::FrameRgn(fCurrentDC, handle, fFrameBrush, w, w);
  win32::OffsetRgn(handle, -fOriginX, -fOriginY);
}

void VPainter::EraseRegion(VRegion& r) {
  if (!fCurrentDC) return;
  win32::HRGN handle = r.GetHandle();
  UseBackBrush();
  if (win32::OffsetRgn(handle, fOriginX, fOriginY) != win32::RGN_ERROR) {
    if (fBackBrush) win32::FillRgn(fCurrentDC, handle, fBackBrush);
    win32::OffsetRgn(handle, -fOriginX, -fOriginY);
  }
  ReleaseBackBrush();
}

void VPainter::InvertRegion(VRegion& r) {
  if (!fCurrentDC) return;
  win32::HRGN handle = r.GetHandle();
  if (win32::OffsetRgn(handle, fOriginX, fOriginY) == win32::RGN_ERROR) return;
  win32::InvertRgn(fCurrentDC, handle);
  win32::OffsetRgn(handle, -fOriginX, -fOriginY);
}

void VPainter::InvertFrameRegion(VRegion& r) {
  const sWORD previous = SetDrawingMode(2);
  UsePen(false);
  FrameRegion(r);
  ReleasePen(false);
  SetDrawingMode(previous);
}

// ---- Pixels.

void VPainter::SetPixel(sLONG x, sLONG y, win32::COLORREF colour) {
  if (fCurrentDC) win32::SetPixelV(fCurrentDC, paint::Add(x, fOriginX), paint::Add(y, fOriginY), colour);
}

win32::COLORREF VPainter::GetPixel(sLONG x, sLONG y) const {
  return fCurrentDC ? win32::GetPixel(fCurrentDC, paint::Add(x, fOriginX), paint::Add(y, fOriginY)) : win32::CLR_INVALID;
}

void VPainter::FloodFill(sLONG x, sLONG y, win32::COLORREF colour) {
  if (!fCurrentDC) return;
  const sLONG dx = paint::Add(x, fOriginX), dy = paint::Add(y, fOriginY);
  const win32::COLORREF pixel = win32::GetPixel(fCurrentDC, dx, dy);
  const win32::COLORREF fill = fFillColor;
  SetFillRGB(colour);
  UseFillBrush(true);
  win32::ExtFloodFill(fCurrentDC, dx, dy, pixel, win32::FLOODFILLSURFACE);
  ReleaseFillBrush(true);
  fFillColor = fill;
  fFillBrushDirty = true;
}

sLONG VPainter::DrawThemeFrame(uLONG part, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h, const VString* title,
                               VObject* extra) {
  VLookHandler* handler = GetLookHandler();
  if (handler && handler->DrawPart(this, part, state, x, y, w, h, title, extra)) return 1;
  SetFillColor(0);
  SetLineColor(10);
  PaintRect(x, y, w, h);
  if (title) {
    SetTextColor(10);
    DrawStringInRect(*title, 0, 1, x, y, w, h, false);
  }
  return 0;
}

}  // namespace oldbox
