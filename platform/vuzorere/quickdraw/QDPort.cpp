#include "platform/vuzorere/quickdraw/QDPort.h"

#include <algorithm>

#include "platform/vuzorere/quickdraw/QDCairo.h"

namespace vuzorere {

void QDPort::PenNormal() {
  fPenSize = QDPoint{1, 1};
  fMode = kPatCopy;
  fPattern = kPatternBlack;
}

namespace {

// A fill copies its pattern, unless the port draws hidden.
void FillWith(QDOp& op, const QDPattern& p) {
  op.pattern = p;
  if (op.mode != kHidden) op.mode = kPatCopy;
}

}  // namespace

QDOp QDPort::Base(QDShape shape, QDVerb verb) const {
  QDOp op;
  op.shape = shape;
  op.verb = verb;
  op.mode = fMode;
  op.pattern = fPattern;
  op.fore = fFore;
  op.back = fBack;
  op.penSize = fPenSize;
  op.clip = fClip;
  return op;
}

void QDPort::ReserveOperations(size_t more) {
  if (fRecording) fRecording->ops.reserve(fRecording->ops.size() + more);
}

void QDPort::Emit(QDOp op) {
  ++fOperations;
  if (fTarget) QDCairoDrawOp(fTarget, op);
  if (fRecording) fRecording->ops.push_back(std::move(op));
}

void QDPort::LineTo(int16_t h, int16_t v) {
  const QDPoint from = fPen;
  fPen = QDPoint{v, h};
  if (fPolyOpen) {
    if (fPoly.empty()) fPoly.push_back(from);
    fPoly.push_back(fPen);
    return;
  }
  QDOp op = Base(QDShape::kLine, QDVerb::kFrame);
  op.points = {from, fPen};
  Emit(std::move(op));
}

void QDPort::Shape(QDShape shape, QDVerb verb, const QDRect& r, int16_t a, int16_t b, const QDPattern* p) {
  QDOp op = Base(shape, verb);
  op.rect = r;
  op.a = a;
  op.b = b;
  if (p) FillWith(op, *p);
  Emit(std::move(op));
}

void QDPort::OpenPoly() {
  fPolyOpen = true;
  fPoly.clear();
}

std::vector<QDPoint> QDPort::ClosePoly() {
  fPolyOpen = false;
  return std::move(fPoly);
}

void QDPort::Poly(QDVerb verb, const std::vector<QDPoint>& poly, const QDPattern* p) {
  if (poly.size() < 2) return;
  QDOp op = Base(QDShape::kPoly, verb);
  op.points = poly;
  if (p) FillWith(op, *p);
  Emit(std::move(op));
}

void QDPort::Region(QDVerb verb, const std::vector<QDRect>& rgn, const QDPattern* p) {
  QDOp op = Base(QDShape::kRegion, verb);
  op.rects = rgn;
  if (p) FillWith(op, *p);
  Emit(std::move(op));
}

void QDPort::DrawString(const std::string& utf8) {
  if (utf8.empty()) return;
  QDOp op = Base(QDShape::kText, QDVerb::kPaint);
  op.points = {fPen};
  op.text = utf8;
  op.font = fFont;
  op.size = fSize;
  op.face = fFace;
  op.turns = fTurns;
  Emit(std::move(op));
  const int16_t w = TextWidth(utf8);
  switch (fTurns) {
    case 0: Move(w, 0); break;
    case 1: Move(0, int16_t(-w)); break;
    case 2: Move(int16_t(-w), 0); break;
    default: Move(0, w); break;
  }
}

int16_t QDPort::TextWidth(const std::string& utf8) const { return QDCairoTextWidth(fFont, fSize, fFace, utf8); }

QDFontInfo QDPort::GetFontInfo() const { return QDCairoFontInfo(fFont, fSize, fFace); }

void QDPort::PicComment(int16_t kind) {
  if (!fRecording) return;
  QDOp op = Base(QDShape::kComment, QDVerb::kFrame);
  op.a = kind;
  fRecording->ops.push_back(std::move(op));
}

void QDPort::OpenPicture(const QDRect& frame) {
  fRecording = std::make_unique<QDPicture>();
  fRecording->frame = frame;
}

std::unique_ptr<QDPicture> QDPort::ClosePicture() { return std::move(fRecording); }

void QDPort::DrawPicture(const QDPicture& picture, int16_t h, int16_t v) {
  QDPicture moved = picture;
  moved.Offset(int32_t(h) - picture.frame.left, int32_t(v) - picture.frame.top);
  EmitPicture(moved);
}

void QDPort::DrawPicture(const QDPicture& picture, const QDRect& dest) {
  QDPicture mapped = picture;
  mapped.MapInto(dest);
  EmitPicture(mapped);
}

// The picture's operations within the port's clip.
void QDPort::EmitPicture(QDPicture& moved) {
  for (QDOp& op : moved.ops) {
    if (!fClip.IsEmpty()) {
      if (op.clip.IsEmpty()) {
        op.clip = fClip;
      } else {
        QDRect& c = op.clip;
        c = QDRect{std::max(c.top, fClip.top), std::max(c.left, fClip.left), std::min(c.bottom, fClip.bottom),
                   std::min(c.right, fClip.right)};
        if (c.IsEmpty()) continue;
      }
    }
    Emit(std::move(op));
  }
}

}  // namespace vuzorere
