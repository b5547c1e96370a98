#include "plugins/chart/area/ObjectDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "plugins/chart/area/GraphObjects.h"
#include "plugins/chart/area/TextObjects.h"
#include "plugins/chart/document/ChartTexts.h"
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/render/ChartProcedures.h"
#include "plugins/chart/area/ChartPicture.h"

namespace qzchart {

using namespace vuzorere;

namespace {

constexpr int32_t kHitPenWidth = 2048;
constexpr QDPattern kBoundsOutlinePattern{{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};
constexpr int32_t kArrowLength = 10240;

// Restores what a transform change inside one object's drawing did.
class KeepTransform {
 public:
  explicit KeepTransform(DrawState& s) : s_(s), saved_(s.view.transform) {}
  ~KeepTransform() { s_.view.transform = saved_; }
  KeepTransform(const KeepTransform&) = delete;
  KeepTransform& operator=(const KeepTransform&) = delete;

 private:
  DrawState& s_;
  ChartTransform saved_;
};

QDColor PaintColour(const uint8_t* paint) { return ColorFromPacked(GetAt<uint32_t>(paint, 2)); }

void EndShape(DrawState& s) {
  s.port->PenSize(1, 1);
  s.port->PenPat(kPatternBlack);
  s.port->RGBForeColor(kColorBlack);
  s.penInset = 0;
  s.view.halfPenPixels = 0;
}

void SetPenWidth(DrawState& s, int32_t width) {
  s.view.SetPenSizeUnits(width);
  const int16_t d = std::min<int16_t>(s.view.penPixels, 1000);
  s.port->PenSize(d, d);
  s.penInset = int16_t((d - 1) / 2);
}

// The pen of a shape: width, pattern and colour (solid black when outlining or hit drawing).
void UsePen(DrawState& s, const uint8_t* pen, int16_t width) {
  if (s.Recording()) s.port->PicComment(kCommentLineWidth);
  int32_t w = width;
  if (s.hitTesting && w < kHitPenWidth) w = kHitPenWidth;
  SetPenWidth(s, w);
  if (s.Outline() || s.hitDrawing) {
    s.port->PenPat(kPatternBlack);
    s.port->RGBForeColor(kColorBlack);
    return;
  }
  if (pen[0] != 0) s.port->RGBForeColor(PaintColour(pen));
  s.port->PenPat(StylePattern(pen));
}

// The fill's pattern (all ones when hit drawing), its colour set as the foreground.
QDPattern UseFill(DrawState& s, const uint8_t* fill) {
  if (s.hitDrawing) {
    s.port->RGBForeColor(kColorBlack);
    return kPatternBlack;
  }
  if (fill[0] != 0) s.port->RGBForeColor(PaintColour(fill));
  return StylePattern(fill);
}

void MoveToWorld(DrawState& s, DocPoint p) {
  const QDPoint q = s.view.DrawPoint(p);
  s.port->MoveTo(q.h, q.v);
}
void LineToWorld(DrawState& s, DocPoint p) {
  const QDPoint q = s.view.DrawPoint(p);
  s.port->LineTo(q.h, q.v);
}

// A path through document points; the closing segment is drawn only when asked.
void DrawPath(DrawState& s, const std::vector<DocPoint>& pts, bool closeDrawn) {
  if (pts.empty()) return;
  MoveToWorld(s, pts[0]);
  for (size_t i = 1; i < pts.size(); ++i) LineToWorld(s, pts[i]);
  if (closeDrawn && pts.size() > 2) LineToWorld(s, pts[0]);
}

std::vector<QDPoint> PixelPolygon(const DrawState& s, const std::vector<DocPoint>& pts) {
  std::vector<QDPoint> out;
  out.reserve(pts.size() + 1);
  for (const DocPoint& p : pts) {
    const DocPoint t = s.view.TransformPoint(p);
    out.push_back(QDPoint{QDClamp16(s.view.DocVToPixel(t[0])), QDClamp16(s.view.DocHToPixel(t[1]))});
  }
  if (!out.empty() && !(out.front() == out.back())) out.push_back(out.front());
  return out;
}

std::vector<DocPoint> CornersPath(const DocRect& b) { return {{b[0], b[1]}, {b[0], b[3]}, {b[2], b[3]}, {b[2], b[1]}}; }

// Points of an ellipse from `start` over `span` degrees in `steps` segments.
void ArcPath(std::vector<DocPoint>& out, int32_t cx, int32_t cy, int32_t ry, int32_t rx, double start, double span, int steps) {
  for (int k = 0; k <= steps; ++k) {
    const double a = (start + span * k / steps) * std::numbers::pi / 180;
    out.push_back({Saturate32(std::llround(cy + ry * std::sin(a))), Saturate32(std::llround(cx + rx * std::cos(a)))});
  }
}

// The outline of a rectangle with corners of radii rx, ry, each quarter in n segments.
std::vector<DocPoint> RoundRectPath(const DocRect& b, int32_t rx, int32_t ry, int n) {
  if (rx <= 0 && ry <= 0) return CornersPath(b);
  const int32_t top = b[0], left = b[1], bottom = b[2], right = b[3];
  std::vector<DocPoint> p;
  p.push_back({bottom + ry, right});
  ArcPath(p, right - rx, top - ry, ry, rx, 0, 90, n);
  ArcPath(p, left + rx, top - ry, ry, rx, 90, 90, n);
  ArcPath(p, left + rx, bottom + ry, ry, rx, 180, 90, n);
  ArcPath(p, right - rx, bottom + ry, ry, rx, 270, 90, n);
  return p;
}

QDRect PixelRectPlusOne(const DrawState& s, const DocRect& b) {
  QDRect r = s.view.DocRectToPixelRect(b);
  r.right = QDClamp16(r.right + 1);
  r.bottom = QDClamp16(r.bottom + 1);
  return r;
}

void FrameAfterPen(DrawState& s) {
  if (s.Recording()) {
    s.port->PicComment(kCommentLineWidth);
    s.port->PenSize(1, 1);
  }
  EndShape(s);
}

void BeginRotationComment(DrawState& s, const ChartObject& o) {
  if (!s.Recording() || RotationOf(o) == 0) return;
  s.port->PicComment(kCommentRotationCentre);
  s.port->PicComment(kCommentRotationBegin);
}

// A picture played into the port; while drawing hidden, as its hidden copy.
void PlayPicture(DrawState& s, const QDPicture& picture, const QDRect& dest) {
  if (!s.hidden) {
    if (picture.frame.Width() == dest.Width() && picture.frame.Height() == dest.Height())
      s.port->DrawPicture(picture, dest.left, dest.top);
    else
      s.port->DrawPicture(picture, dest);
    return;
  }
  QDPicture copy = ReplayHidden(picture);
  s.port->DrawPicture(copy, dest);
}

// A turned object, when recording, first drawn unturned in the hidden mode between the rotation
// comments: a printer that reads the comments turns it itself, a playback shows nothing of it.
void DrawHidden(DrawState& s, const std::function<void()>& draw) {
  const uint8_t mode = s.port->GetPenMode();
  s.port->PenMode(kHidden);
  s.hidden = true;
  draw();
  s.hidden = false;
  s.port->PenMode(mode);
}

void HiddenUnrotated(DrawState& s, const ChartObject& o, const std::function<void()>& draw) {
  if (!s.Recording() || RotationOf(o) == 0) return;
  BeginRotationComment(s, o);
  DrawHidden(s, draw);
  s.port->PicComment(kCommentRotationEnd);
}

// Into the turned object's own space (the caller keeps the transform), its drawing there marked
// as PostScript when recording.
void EnterTurnedSpace(DrawState& s, const ChartObject& o) {
  s.view.transform = EnterObjectSpace(s.view.transform, o);
  if (s.Recording()) s.port->PicComment(kCommentPostScriptBegin);
}

void DrawBoundsBox(DrawState& s, const ChartObject& o, bool erase, bool frame) {
  KeepTransform keep(s);
  s.view.transform = EnterObjectSpace(s.view.transform, o);
  const std::vector<DocPoint> corners = CornersPath(o.Bounds());
  if (erase) s.port->FillPoly(PixelPolygon(s, corners), kPatternWhite);
  if (frame) DrawPath(s, corners, true);
}

void DrawRectangle(DrawState& s, ChartObject& o) {
  const uint8_t* pen = o.rec.data() + field::kPen;
  const uint8_t* fill = o.rec.data() + field::kFill;
  const int16_t width = I16(o, field::kPenWidth);
  const int32_t corner = std::max(0, I32(o, field::kCorner));
  const bool filled = !s.Outline() && fill[0] != 0, framed = s.Outline() || pen[0] != 0;
  const DocRect b = o.Bounds();
  auto unrotated = [&] {
    const QDRect r = PixelRectPlusOne(s, b);
    const int16_t oval = corner > 0 ? QDClamp16(s.view.LengthToPixels(Saturate32(2LL * corner))) : 0;
    if (filled) {
      s.port->PenPat(UseFill(s, fill));
      oval ? s.port->PaintRoundRect(r, oval, oval) : s.port->PaintRect(r);
      EndShape(s);
    }
    if (framed) {
      UsePen(s, pen, width);
      QDRect f = r;
      f.right = QDClamp16(f.right + 2 * s.penInset);
      f.bottom = QDClamp16(f.bottom + 2 * s.penInset);
      oval ? s.port->FrameRoundRect(f, oval, oval) : s.port->FrameRect(f);
      FrameAfterPen(s);
    }
  };
  if (RotationOf(o) == 0) return unrotated();
  HiddenUnrotated(s, o, unrotated);
  KeepTransform keep(s);
  EnterTurnedSpace(s, o);
  const int32_t rx = std::min<int32_t>(corner, Saturate32((int64_t(b[3]) - b[1]) / 2));
  const int32_t ry = std::min<int32_t>(corner, Saturate32((int64_t(b[0]) - b[2]) / 2));
  const int n = std::max(2, s.view.LengthToPixels(corner) / 2);
  const std::vector<DocPoint> path = RoundRectPath(b, rx, ry, n);
  if (filled) {
    s.port->FillPoly(PixelPolygon(s, path), UseFill(s, fill));
    EndShape(s);
  }
  if (framed) {
    UsePen(s, pen, width);
    DrawPath(s, path, true);
    FrameAfterPen(s);
  }
  if (s.Recording()) s.port->PicComment(kCommentPostScriptEnd);
}

void DrawPolygon(DrawState& s, ChartObject& o) {
  if (o.points.empty()) return;
  const uint8_t* pen = o.rec.data() + field::kPen;
  const uint8_t* fill = o.rec.data() + field::kFill;
  const bool closed = HasFlag(o, kFlagClosed);
  KeepTransform keep(s);
  s.view.transform = EnterObjectSpace(s.view.transform, o);
  const bool penOn = s.Outline() || pen[0] != 0;
  std::vector<DocPoint> pts(o.points.begin(), o.points.end());
  if (s.Recording()) {
    s.port->PicComment(kCommentPolyBegin);
    if (closed) s.port->PicComment(kCommentPolyClosed);
    if (!penOn) {
      s.port->PenSize(0, 0);
      DrawPath(s, pts, true);
      s.port->PenSize(1, 1);
    }
  }
  if (!s.Outline() && fill[0] != 0) {
    s.port->FillPoly(PixelPolygon(s, pts), UseFill(s, fill));
    if (!penOn) EndShape(s);
  }
  if (penOn) {
    UsePen(s, pen, I16(o, field::kPenWidth));
    DrawPath(s, pts, closed);
  }
  if (s.Recording()) {
    s.port->PicComment(kCommentPolyEnd);
    if (penOn) s.port->PicComment(kCommentLineWidth);
  }
  EndShape(s);
}

void DrawArcObject(DrawState& s, ChartObject& o) {
  const uint8_t* pen = o.rec.data() + field::kPen;
  const uint8_t* fill = o.rec.data() + field::kFill;
  const int32_t ry = I32(o, field::kRadiusY), rx = I32(o, field::kRadiusX);
  const int32_t cy = I32(o, field::kCenterY), cx = I32(o, field::kCenterX);
  const int16_t start = I16(o, field::kStartAngle), arc = I16(o, field::kArcAngle);
  const bool whole = arc == 0 || std::abs(int(arc)) >= 360;
  const bool filled = !s.Outline() && fill[0] != 0, framed = s.Outline() || pen[0] != 0;
  auto unrotated = [&] {
    const QDRect r = PixelRectPlusOne(s, {Saturate32(int64_t(cy) + ry), Saturate32(int64_t(cx) - rx),
                                          Saturate32(int64_t(cy) - ry), Saturate32(int64_t(cx) + rx)});
    const int16_t portStart = int16_t(((450 - start) % 360 + 360) % 360), portArc = int16_t(-arc);
    if (filled) {
      s.port->PenPat(UseFill(s, fill));
      whole ? s.port->PaintOval(r) : s.port->PaintArc(r, portStart, portArc);
      EndShape(s);
    }
    if (framed) {
      UsePen(s, pen, I16(o, field::kPenWidth));
      const QDRect f = QDInsetRect(r, -s.penInset, -s.penInset);
      whole ? s.port->FrameOval(f) : s.port->FrameArc(f, portStart, portArc);
      FrameAfterPen(s);
    }
  };
  if (RotationOf(o) == 0) return unrotated();
  HiddenUnrotated(s, o, unrotated);
  KeepTransform keep(s);
  EnterTurnedSpace(s, o);
  const int span = whole ? 360 : arc;
  const int n = std::max(1, std::abs(span) * 48 / 360);
  std::vector<DocPoint> path;
  ArcPath(path, cx, cy, ry, rx, start, span, n);
  if (filled) {
    std::vector<DocPoint> wedge = path;
    if (!whole) wedge.push_back({cy, cx});
    s.port->FillPoly(PixelPolygon(s, wedge), UseFill(s, fill));
    EndShape(s);
  }
  if (framed) {
    UsePen(s, pen, I16(o, field::kPenWidth));
    DrawPath(s, path, false);
    FrameAfterPen(s);
  }
  if (s.Recording()) s.port->PicComment(kCommentPostScriptEnd);
}

void DrawLine(DrawState& s, ChartObject& o) {
  const uint8_t* pen = o.rec.data() + field::kPen;
  if (!s.Outline() && pen[0] == 0) return;
  const uint8_t style = o.rec[field::kArrowStyle], ends = o.rec[field::kArrowEnds];
  const bool atStart = style == 1 && (ends == 1 || ends == 3), atEnd = style == 1 && (ends == 2 || ends == 3);
  const int16_t width = I16(o, field::kPenWidth);
  const DocPoint a = PointAt(o, field::kStartPoint), b = PointAt(o, field::kEndPoint);
  KeepTransform keep(s);
  s.view.transform = EnterObjectSpace(s.view.transform, o);
  if (s.Recording() && style == 1) {
    s.port->PicComment(ends == 3 ? kCommentArrowBoth : ends == 1 ? kCommentArrowStart : kCommentArrowEnd);
    s.port->PenSize(0, 0);
    MoveToWorld(s, a);
    LineToWorld(s, b);
    s.port->PenSize(1, 1);
    s.port->PicComment(kCommentArrowDone);
  }
  UsePen(s, pen, width);
  const int32_t headWidth = std::max<int32_t>(width, s.hitTesting ? kHitPenWidth : 0);
  DocPoint from = a, to = b;
  ArrowHeadPoints startHead{}, endHead{};
  if (atStart) {
    startHead = ArrowHead(headWidth, b, a);
    from = startHead.base;
  }
  if (atEnd) {
    endHead = ArrowHead(headWidth, a, b);
    to = endHead.base;
  }
  MoveToWorld(s, from);
  LineToWorld(s, to);
  if (atStart) s.port->PaintPoly(PixelPolygon(s, {a, startHead.corner1, startHead.corner2}));
  if (atEnd) s.port->PaintPoly(PixelPolygon(s, {b, endHead.corner1, endHead.corner2}));
  FrameAfterPen(s);
}

void DrawGroup(DrawState& s, ChartObject& o) {
  if (s.Recording()) s.port->PicComment(kCommentGroupBegin);
  for (auto& m : o.members) DrawObject(s, *m);
  if (s.Recording()) s.port->PicComment(kCommentGroupEnd);
}

// The destination of a rotated object's cached image: its own size at the current scale,
// centred on the object's turned box.
QDRect CacheDestination(const DrawState& s, const ChartObject& o, const OffscreenBitmap& image) {
  const QDRect box = ObjectPixelRect(s, o);
  const int32_t w = s.view.LengthToPixelsWide(Saturate32(int64_t(image.Width()) * 1024));
  const int32_t h = s.view.LengthToPixelsWide(Saturate32(int64_t(image.Height()) * 1024));
  const int32_t cx = (int32_t(box.left) + box.right) / 2, cy = (int32_t(box.top) + box.bottom) / 2;
  return QDRect{QDClamp16(cy - h / 2), QDClamp16(cx - w / 2), QDClamp16(cy - h / 2 + h), QDClamp16(cx - w / 2 + w)};
}

// Draws the object turned through its cached image, made from the 100 % picture `render`
// gives when the cache is empty; the bounds box when no image can be had.
void DrawRotatedImage(DrawState& s, ChartObject& o, const std::function<bool(OffscreenBitmap&)>& render,
                      const QDColor* colour) {
  if (!o.imageCache) {
    auto cache = std::make_shared<ObjectImageCache>();
    OffscreenBitmap flat;
    cache->failed = !render(flat) || !RotateOffscreen(RotationOf(o), flat, cache->image);
    o.imageCache = cache;
  }
  if (o.imageCache->failed) {
    DrawBoundsBox(s, o, true, true);
    return;
  }
  DrawImageRegions(*s.port, o.imageCache->image, CacheDestination(s, o, o.imageCache->image), colour);
}

// The same drawing at 100 % recorded into a picture of the pixel rectangle at 100 %.
std::unique_ptr<QDPicture> AtFullSize(const DrawState& s, const QDRect& frame, const std::function<void(DrawState&)>& draw) {
  QDPort inner;
  inner.OpenPicture(frame);
  DrawState full = s;
  full.port = &inner;
  full.view.SetScale(kFixedOne);
  draw(full);
  return inner.ClosePicture();
}

void DrawTextContent(DrawState& s, ChartObject& o, const QDRect& at) {
  QDStyledText record = TextRecordOf(o);
  record.dest = QDRect{at.top, at.left, QDClamp16(at.top + record.dest.Height()), QDClamp16(at.left + record.dest.Width())};
  record.view = record.dest;
  record.Recalculate();
  record.Draw(*s.port);
}

// At 100 % straight into the port; at other scales drawn at 100 % and scaled, so that its lines
// break as they do at 100 %.
void DrawUnrotatedText(DrawState& s, ChartObject& o, const QDRect& r100) {
  if (s.view.AtFullSize()) return DrawTextContent(s, o, s.view.DocRectToPixelRect(o.Bounds()));
  auto picture = AtFullSize(s, r100, [&](DrawState& full) { DrawTextContent(full, o, r100); });
  PlayPicture(s, *picture, s.view.DocRectToPixelRect(o.Bounds()));
}

void DrawText(DrawState& s, ChartObject& o) {
  if (s.Recording()) s.port->PicComment(kCommentTextBegin);
  const QDRect r100 = s.view.DocRectToPixelRectAt100(o.Bounds());
  if (RotationOf(o) != 0) {
    DrawRotatedImage(
        s, o,
        [&](OffscreenBitmap& flat) {
          QDPort inner;
          const QDRect local{0, 0, QDClamp16(r100.Height()), QDClamp16(r100.Width())};
          inner.OpenPicture(local);
          DrawState full = s;
          full.port = &inner;
          DrawTextContent(full, o, local);
          return RenderPicture(*inner.ClosePicture(), flat);
        },
        nullptr);
    if (s.Recording()) {
      // The text unturned for a printer that turns it by the text comments, hidden on screen.
      s.port->PicComment(kCommentTextCentre);
      DrawHidden(s, [&] { DrawUnrotatedText(s, o, r100); });
    }
  } else {
    DrawUnrotatedText(s, o, r100);
  }
  const uint8_t* pen = o.rec.data() + field::kTextPen;
  if (!HasFlag(o, kFlagEditing) && pen[0] != 0) {
    KeepTransform keep(s);
    s.view.transform = EnterObjectSpace(s.view.transform, o);
    const int16_t width = I16(o, field::kTextPenWidth);
    UsePen(s, pen, width);
    DocRect b = o.Bounds();
    const int32_t half = width / 2;
    if (half >= 1024) b = {b[0] + half, b[1] - half, b[2] - (half - 1024), b[3] + (half - 1024)};
    DrawPath(s, CornersPath(b), true);
    FrameAfterPen(s);
  }
  if (s.Recording()) s.port->PicComment(kCommentTextEnd);
}

std::string LinkNameOf(const ChartObject& o) {
  const size_t at = ObjectRecordSize(o.Kind());
  if (o.rec[1] == 0 || o.rec.size() < at + 9) return {};
  const size_t n = std::min<size_t>(o.rec[at + 8], o.rec.size() - at - 9);
  return TextOfMacRoman(o.rec.data() + at + 9, n);
}

void DrawLabel(DrawState& s, const QDRect& r, const std::string& label) {
  s.port->EraseRect(r);
  const QDRect clip = s.port->GetClip();
  s.port->ClipRect(r);
  const int16_t font = s.port->GetTextFont(), size = s.port->GetTextSize();
  const uint8_t face = s.port->GetTextFace();
  s.port->TextFont(kFontApplication);
  s.port->TextSize(9);
  s.port->TextFace(0);
  s.port->MoveTo(QDClamp16(r.left + 5), QDClamp16(r.top + s.port->GetFontInfo().ascent));
  s.port->DrawString(label);
  s.port->TextFont(font);
  s.port->TextSize(size);
  s.port->TextFace(face);
  clip.IsEmpty() ? s.port->NoClip() : s.port->ClipRect(clip);
}

void DrawPictureContent(DrawState& s, ChartObject& o, const QDRect& r) {
  const std::string link = s.showContents ? std::string() : LinkNameOf(o);
  if (!link.empty()) return DrawLabel(s, r, link);
  if (!s.showContents && IsPictureBound(o)) {
    const int16_t table = I16(o, field::kFieldTable), number = I16(o, field::kFieldNumber);
    return DrawLabel(s, r, s.fieldLabel ? s.fieldLabel(table, number) : "??");
  }
  QDPicture picture;
  if (!o.picture.present || !picture.Parse(o.picture.bytes.data(), o.picture.bytes.size())) {
    s.port->EraseRect(r);
    return;
  }
  const uint8_t mode = o.rec[field::kScaleMode];
  if (mode == 0) return PlayPicture(s, picture, r);
  if (mode > 2) return;
  const QDRect clip = s.port->GetClip();
  s.port->ClipRect(clip.IsEmpty() ? r : QDRect{std::max(clip.top, r.top), std::max(clip.left, r.left),
                                               std::min(clip.bottom, r.bottom), std::min(clip.right, r.right)});
  const int32_t w = s.view.LengthToPixelsWide(Saturate32(int64_t(picture.frame.Width()) * 1024));
  const int32_t h = s.view.LengthToPixelsWide(Saturate32(int64_t(picture.frame.Height()) * 1024));
  int32_t left = r.left, top = r.top;
  if (mode == 1) {
    left += (r.Width() - w) / 2;
    top += (r.Height() - h) / 2;
  }
  PlayPicture(s, picture, QDRect{QDClamp16(top), QDClamp16(left), QDClamp16(top + h), QDClamp16(left + w)});
  clip.IsEmpty() ? s.port->NoClip() : s.port->ClipRect(clip);
}

void DrawPictureObject(DrawState& s, ChartObject& o) {
  if (s.Outline()) return DrawBoundsBox(s, o, false, true);
  const QDRect flat = s.view.DocRectToPixelRect(o.Bounds());
  if (RotationOf(o) == 0) return DrawPictureContent(s, o, flat);
  HiddenUnrotated(s, o, [&] { DrawPictureContent(s, o, flat); });
  if (!IsPictureBound(o) && !o.picture.present) return DrawBoundsBox(s, o, true, false);
  if (s.Recording()) s.port->PicComment(kCommentPostScriptBegin);
  const QDRect r100 = s.view.DocRectToPixelRectAt100(o.Bounds());
  DrawRotatedImage(
      s, o,
      [&](OffscreenBitmap& flat) {
        auto picture = AtFullSize(s, r100, [&](DrawState& full) { DrawPictureContent(full, o, r100); });
        return RenderPicture(*picture, flat);
      },
      nullptr);
  if (s.Recording()) s.port->PicComment(kCommentPostScriptEnd);
}

// The bitmap object's image: the stored image record's depth and row bytes over its bits.
bool BitmapImage(const ChartObject& o, OffscreenBitmap& out) {
  constexpr size_t kImage = 52;
  const int16_t depth = I16(o, kImage + 10), rowBytes = I16(o, kImage + 12);
  const QDRect r{I16(o, field::kImageRect), I16(o, field::kImageRect + 2), I16(o, field::kImageRect + 4),
                 I16(o, field::kImageRect + 6)};
  if (!o.bits.present || r.IsEmpty() || NewOffscreen(depth, r, out) != 0 || rowBytes != out.rowBytes ||
      o.bits.bytes.size() < out.bits.size())
    return false;
  std::memcpy(out.bits.data(), o.bits.bytes.data(), out.bits.size());
  if (depth == 32)  // stored pixels keep their own alpha byte: only the colour counts here
    for (size_t i = 3; i < out.bits.size(); i += 4) out.bits[i] = 0;
  return true;
}

void DrawBitmapObject(DrawState& s, ChartObject& o) {
  OffscreenBitmap image;
  if (!BitmapImage(o, image)) return DrawBoundsBox(s, o, false, s.Outline());
  QDColor colour = ColorFromPacked(uint32_t(I32(o, field::kBitmapFillColor)));
  if (!s.Outline() && I16(o, field::kBitmapFillShade) == 0) colour = kColorWhite;  // the set bits clear
  if (s.hitDrawing) colour = kColorBlack;
  const QDColor* tint = image.depth == 1 || s.hitDrawing ? &colour : nullptr;
  auto unrotated = [&](const QDRect& r) {
    if (s.Recording()) s.port->PicComment(kCommentBitsBegin);
    DrawImageRegions(*s.port, image, r, tint);
    if (s.Recording()) s.port->PicComment(kCommentBitsEnd);
  };
  if (RotationOf(o) == 0) return unrotated(ObjectPixelRect(s, o));
  HiddenUnrotated(s, o, [&] { unrotated(s.view.DocRectToPixelRect(o.Bounds())); });
  if (s.Recording()) s.port->PicComment(kCommentPostScriptBegin);
  DrawRotatedImage(s, o, [&](OffscreenBitmap& flat) { flat = image; return true; }, tint);
  if (s.Recording()) s.port->PicComment(kCommentPostScriptEnd);
}

void DrawGraphObject(DrawState& s, ChartObject& o) {
  if (s.Outline() || !o.graph) return DrawBoundsBox(s, o, false, true);
  const QDRect r = s.view.DocRectToPixelRect(o.Bounds());
  if (s.view.AtFullSize()) {
    DrawGraph(nullptr, *s.port, s.Recording(), r.left, r.top, *o.graph);
    return;
  }
  const QDRect r100 = s.view.DocRectToPixelRectAt100(o.Bounds());
  auto picture = AtFullSize(s, r100, [&](DrawState& full) {
    DrawGraph(nullptr, *full.port, full.Recording(), r100.left, r100.top, *o.graph);
  });
  s.port->DrawPicture(*picture, r);
}

}  // namespace

ChartView DocumentView(const ChartDocument& d, Fixed scale) {
  ChartView v;
  const auto [left, top] = DocumentOrigin(d);
  v.scrollH = left;
  v.scrollV = top;
  v.extent = d.Extent();
  v.SetScale(scale);
  return v;
}

DrawState DocumentDrawState(QDPort& port, const ChartDocument& d, Fixed scale) {
  DrawState s;
  s.port = &port;
  s.view = DocumentView(d, scale);
  s.showContents = true;
  return s;
}

QDPicture ReplayHidden(const QDPicture& picture) {
  QDPicture copy = picture;
  for (QDOp& op : copy.ops) {
    op.mode = kHidden;
    if (op.verb == QDVerb::kFill) op.verb = QDVerb::kPaint;
  }
  return copy;
}

ArrowHeadPoints ArrowHead(int32_t penWidth, DocPoint from, DocPoint tip) {
  const double length = 2.0 * penWidth + kArrowLength;
  const double dx = double(from[1]) - tip[1], dy = double(from[0]) - tip[0];
  const double a = dx == 0 && dy == 0 ? 0 : std::atan2(dy, dx);
  const double c = length * 0.92388, s = length * 0.38268;
  const double bx = tip[1] + c * std::cos(a), by = tip[0] + c * std::sin(a);
  auto pt = [](double y, double x) { return DocPoint{Saturate32(std::llround(y)), Saturate32(std::llround(x))}; };
  return {pt(by + s * std::cos(a), bx - s * std::sin(a)), pt(by - s * std::cos(a), bx + s * std::sin(a)), pt(by, bx)};
}

QDRect ObjectPixelRect(const DrawState& s, const ChartObject& o) {
  if (RotationOf(o) == 0) {
    QDRect r = s.view.DocRectToPixelRect(o.Bounds());
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left > r.right) std::swap(r.left, r.right);
    return r;
  }
  DrawState turned = s;
  turned.view.transform = EnterObjectSpace(s.view.transform, o);
  const std::vector<QDPoint> poly = PixelPolygon(turned, CornersPath(o.Bounds()));
  QDRect r{poly[0].v, poly[0].h, poly[0].v, poly[0].h};
  for (const QDPoint& p : poly)
    r = QDRect{std::min(r.top, p.v), std::min(r.left, p.h), std::max(r.bottom, p.v), std::max(r.right, p.h)};
  return r;
}

QDRect ObjectPixelRectWithPen(const DrawState& s, const ChartObject& o) {
  QDRect r = ObjectPixelRect(s, o);
  int32_t margin = 0;
  switch (o.Kind()) {
    case kText: margin = s.view.LengthToPixels(I16(o, field::kTextPenWidth)); break;
    case kRectangle:
    case kPolygon:
    case kOval: margin = s.view.LengthToPixels(I16(o, field::kPenWidth)) / 2; break;
    case kLine:
      margin = o.rec[field::kArrowEnds] != 0 ? s.view.LengthToPixels(2 * I16(o, field::kPenWidth) + 8192)
                                             : s.view.LengthToPixels(I16(o, field::kPenWidth)) / 2;
      break;
    case kGroup:
      for (const auto& m : o.members) r = QDUnionRect(r, ObjectPixelRectWithPen(s, *m));
      return r;
    default: break;
  }
  return QDInsetRect(r, -margin, -margin);
}

QDRect ObjectInvalRect(const DrawState& s, const ChartObject& o) { return QDInsetRect(ObjectPixelRectWithPen(s, o), -5, -5); }

void DrawObject(DrawState& s, ChartObject& o) {
  if (IsHidden(o)) return;
  switch (o.Kind()) {
    case kText: DrawText(s, o); break;
    case kPicture: DrawPictureObject(s, o); break;
    case kGraph: DrawGraphObject(s, o); break;
    case kDataFrame: DrawBitmapObject(s, o); break;
    case kRectangle: DrawRectangle(s, o); break;
    case kPolygon: DrawPolygon(s, o); break;
    case kOval: DrawArcObject(s, o); break;
    case kLine: DrawLine(s, o); break;
    case kGroup: DrawGroup(s, o); break;
    default: break;
  }
}

void DrawObjectsInRect(DrawState& s, const DocRect& r, ObjectList& list) {
  for (auto& o : list) {
    if (o->Kind() == kGroup) DrawObjectsInRect(s, r, o->members);
    else if (ObjectIntersectsRect(r, *o)) DrawObject(s, *o);
  }
}

void DrawOutlined(DrawState& s, ChartObject& o) {
  --s.outlineDepth;
  DrawObject(s, o);
  ++s.outlineDepth;
}

void DrawObjectXor(DrawState& s, bool boundsOnly, ChartObject& o) {
  KeepTransform keep(s);
  auto boundsOutline = [&] {
    s.port->PenMode(kPatXor);
    s.view.transform = EnterMappedObjectSpace(s.view.transform, o);
    s.port->PenPat(kBoundsOutlinePattern);
    DrawPath(s, CornersPath(o.Bounds()), true);
  };
  if (o.Kind() == kLine) {
    s.port->PenMode(kPatXor);
    DrawOutlined(s, o);
  } else if (boundsOnly) {
    boundsOutline();
  } else if (o.Kind() == kGroup) {
    for (auto& m : o.members) DrawObjectXor(s, false, *m);
  } else if (o.Kind() == kRectangle || o.Kind() == kOval) {
    s.port->PenMode(kPatXor);
    DrawOutlined(s, o);
  } else if (o.Kind() == kPolygon) {
    s.port->PenMode(kPatXor);
    s.view.transform = EnterMappedObjectSpace(s.view.transform, o);
    s.port->PenPat(kPatternBlack);
    SetPenWidth(s, I16(o, field::kPenWidth));
    DrawPath(s, std::vector<DocPoint>(o.points.begin(), o.points.end()), HasFlag(o, kFlagClosed));
  } else {
    boundsOutline();
  }
  EndShape(s);
  s.port->PenMode(kPatCopy);
}

}  // namespace qzchart
