#pragma once
// A drawing port of the old model: pen (position, size, mode, pattern), colours, text font,
// size, face and quarter turns, and a clip rectangle. Every operation becomes a QDOp that is
// drawn at once on the port's Cairo context (when it has one) and appended to the picture
// being recorded (when one is open). While a polygon is open, lines only add its corners.
#include <memory>
#include <string>
#include <vector>

#include "platform/vuzorere/quickdraw/QDPicture.h"

typedef struct _cairo cairo_t;

namespace vuzorere {

struct QDFontInfo {
  int16_t ascent = 0, descent = 0, widMax = 0, leading = 0;
};

class QDPort {
 public:
  QDPort() = default;
  explicit QDPort(cairo_t* target) : fTarget(target) {}
  void SetTarget(cairo_t* target) { fTarget = target; }

  void PenNormal();
  void PenSize(int16_t width, int16_t height) { fPenSize = QDPoint{height, width}; }
  void PenMode(uint8_t mode) { fMode = mode; }
  uint8_t GetPenMode() const { return fMode; }
  void PenPat(const QDPattern& pattern) { fPattern = pattern; }
  void RGBForeColor(const QDColor& c) { fFore = c; }
  void RGBBackColor(const QDColor& c) { fBack = c; }
  const QDColor& ForeColor() const { return fFore; }
  void TextFont(int16_t font) { fFont = font; }
  void TextSize(int16_t size) { fSize = size; }
  void TextFace(uint8_t face) { fFace = face; }
  void TextTurns(uint8_t turns) { fTurns = uint8_t(turns & 3); }
  int16_t GetTextFont() const { return fFont; }
  int16_t GetTextSize() const { return fSize; }
  uint8_t GetTextFace() const { return fFace; }
  void ClipRect(const QDRect& r) { fClip = r; }
  void NoClip() { fClip = QDRect{}; }
  const QDRect& GetClip() const { return fClip; }

  void MoveTo(int16_t h, int16_t v) { fPen = QDPoint{v, h}; }
  void Move(int16_t dh, int16_t dv) { MoveTo(QDClamp16(int32_t(fPen.h) + dh), QDClamp16(int32_t(fPen.v) + dv)); }
  void LineTo(int16_t h, int16_t v);
  void Line(int16_t dh, int16_t dv) { LineTo(QDClamp16(int32_t(fPen.h) + dh), QDClamp16(int32_t(fPen.v) + dv)); }
  QDPoint GetPen() const { return fPen; }

  void FrameRect(const QDRect& r) { Shape(QDShape::kRect, QDVerb::kFrame, r); }
  void PaintRect(const QDRect& r) { Shape(QDShape::kRect, QDVerb::kPaint, r); }
  void EraseRect(const QDRect& r) { Shape(QDShape::kRect, QDVerb::kErase, r); }
  void InvertRect(const QDRect& r) { Shape(QDShape::kRect, QDVerb::kInvert, r); }
  void FillRect(const QDRect& r, const QDPattern& p) { Shape(QDShape::kRect, QDVerb::kFill, r, 0, 0, &p); }
  void FrameRoundRect(const QDRect& r, int16_t w, int16_t h) { Shape(QDShape::kRoundRect, QDVerb::kFrame, r, w, h); }
  void PaintRoundRect(const QDRect& r, int16_t w, int16_t h) { Shape(QDShape::kRoundRect, QDVerb::kPaint, r, w, h); }
  void FrameOval(const QDRect& r) { Shape(QDShape::kOval, QDVerb::kFrame, r); }
  void PaintOval(const QDRect& r) { Shape(QDShape::kOval, QDVerb::kPaint, r); }
  void FillOval(const QDRect& r, const QDPattern& p) { Shape(QDShape::kOval, QDVerb::kFill, r, 0, 0, &p); }
  void FrameArc(const QDRect& r, int16_t start, int16_t arc) { Shape(QDShape::kArc, QDVerb::kFrame, r, start, arc); }
  void PaintArc(const QDRect& r, int16_t start, int16_t arc) { Shape(QDShape::kArc, QDVerb::kPaint, r, start, arc); }
  void FillArc(const QDRect& r, int16_t start, int16_t arc, const QDPattern& p) {
    Shape(QDShape::kArc, QDVerb::kFill, r, start, arc, &p);
  }

  // Polygons: lines drawn between OpenPoly and ClosePoly are its corners.
  void OpenPoly();
  std::vector<QDPoint> ClosePoly();
  void FramePoly(const std::vector<QDPoint>& poly) { Poly(QDVerb::kFrame, poly, nullptr); }
  void PaintPoly(const std::vector<QDPoint>& poly) { Poly(QDVerb::kPaint, poly, nullptr); }
  void FillPoly(const std::vector<QDPoint>& poly, const QDPattern& p) { Poly(QDVerb::kFill, poly, &p); }

  // Regions as unions of rectangles.
  void PaintRgn(const std::vector<QDRect>& rgn) { Region(QDVerb::kPaint, rgn); }
  void FrameRgn(const std::vector<QDRect>& rgn) { Region(QDVerb::kFrame, rgn); }
  void EraseRgn(const std::vector<QDRect>& rgn) { Region(QDVerb::kErase, rgn); }
  void InvertRgn(const std::vector<QDRect>& rgn) { Region(QDVerb::kInvert, rgn); }
  void FillRgn(const std::vector<QDRect>& rgn, const QDPattern& p) { Region(QDVerb::kFill, rgn, &p); }

  // Any verb of a shape, as a picture's opcodes choose it (kFill takes `fill`): a, b are a round
  // rectangle's corner or an arc's angles.
  void DrawShape(QDShape shape, QDVerb verb, const QDRect& r, int16_t a, int16_t b, const QDPattern& fill) {
    Shape(shape, verb, r, a, b, verb == QDVerb::kFill ? &fill : nullptr);
  }
  void DrawPoly(QDVerb verb, const std::vector<QDPoint>& poly, const QDPattern& fill) {
    Poly(verb, poly, verb == QDVerb::kFill ? &fill : nullptr);
  }
  void DrawRgn(QDVerb verb, const std::vector<QDRect>& rgn, const QDPattern& fill) {
    Region(verb, rgn, verb == QDVerb::kFill ? &fill : nullptr);
  }

  // Text in the current font at the pen, which moves by the text's width (along the turned
  // baseline).
  void DrawString(const std::string& utf8);
  int16_t TextWidth(const std::string& utf8) const;
  QDFontInfo GetFontInfo() const;

  void PicComment(int16_t kind);
  void OpenPicture(const QDRect& frame);
  bool IsRecording() const { return fRecording != nullptr; }
  // Room for `more` operations in the picture being recorded, so that one of many operations
  // grows it once rather than by doubling (which held the old and the new list at once).
  void ReserveOperations(size_t more);
  // How many operations the port was given since it was made (recorded, drawn or neither): what
  // a drawing will record, counted on a port that keeps nothing.
  size_t OperationCount() const { return fOperations; }
  std::unique_ptr<QDPicture> ClosePicture();
  // Plays a picture's operations through the port, moved so that its frame's top-left lands on
  // the point.
  void DrawPicture(const QDPicture& picture, int16_t h, int16_t v);
  // The picture scaled into the rectangle (QDPicture::MapInto).
  void DrawPicture(const QDPicture& picture, const QDRect& dest);

 private:
  QDOp Base(QDShape shape, QDVerb verb) const;
  void Shape(QDShape shape, QDVerb verb, const QDRect& r, int16_t a = 0, int16_t b = 0, const QDPattern* p = nullptr);
  void Poly(QDVerb verb, const std::vector<QDPoint>& poly, const QDPattern* p);
  void Region(QDVerb verb, const std::vector<QDRect>& rgn, const QDPattern* p = nullptr);
  void Emit(QDOp op);
  void EmitPicture(QDPicture& picture);

  cairo_t* fTarget = nullptr;
  size_t fOperations = 0;
  QDPoint fPen, fPenSize{1, 1};
  uint8_t fMode = kPatCopy;
  QDPattern fPattern = kPatternBlack;
  QDColor fFore = kColorBlack, fBack = kColorWhite;
  int16_t fFont = kFontApplication, fSize = 12;
  uint8_t fFace = 0, fTurns = 0;
  QDRect fClip;
  std::unique_ptr<QDPicture> fRecording;
  bool fPolyOpen = false;
  std::vector<QDPoint> fPoly;
};

}  // namespace vuzorere
