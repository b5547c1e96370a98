#pragma once
// A picture of the port model: the list of drawing operations recorded between OpenPicture
// and ClosePicture, each carrying the pen, colours and clip it was drawn with, so that playing
// it (through Cairo, QDCairo.h) needs no port state. Its stored form starts like the old
// picture: a 16-bit size (the low half of the byte count) and the frame, then our own tag and
// the operations, all in the machine's byte order; Parse checks every length against the
// bytes there are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vuzorere/quickdraw/QuickDraw.h"

namespace vuzorere {

enum class QDShape : uint8_t { kLine = 0, kRect, kRoundRect, kOval, kArc, kPoly, kRegion, kText, kComment };
enum class QDVerb : uint8_t { kFrame = 0, kPaint, kErase, kInvert, kFill };

struct QDOp {
  QDShape shape = QDShape::kLine;
  QDVerb verb = QDVerb::kFrame;
  uint8_t mode = kPatCopy;
  QDPattern pattern = kPatternBlack;
  QDColor fore = kColorBlack, back = kColorWhite;
  QDPoint penSize{1, 1};
  QDRect rect;      // shapes; the text's bounds are not kept
  int16_t a = 0, b = 0;  // arc start and extent, round corner width and height, comment kind
  QDRect clip;      // empty: not clipped
  std::vector<QDPoint> points;  // a line's two ends, a polygon's corners, a text's pen position
  std::vector<QDRect> rects;    // a region's rectangles
  std::string text;             // UTF-8
  int16_t font = 0, size = 0;
  uint8_t face = 0;
  uint8_t turns = 0;  // quarter turns counter-clockwise
  bool operator==(const QDOp&) const = default;
};

class QDPicture {
 public:
  QDRect frame;
  std::vector<QDOp> ops;

  std::vector<uint8_t> Serialize() const;
  // False (and the picture emptied) when the bytes are not a whole picture of this form.
  bool Parse(const uint8_t* data, size_t size);
  static bool IsPicture(const uint8_t* data, size_t size);
  // One line per operation, every field that is drawn: recordings compare as text.
  std::string Describe() const;
  // The picture moved by (dh, dv).
  void Offset(int32_t dh, int32_t dv);
  // The picture scaled from its frame into `dest` (each axis on its own): coordinates, pen
  // sizes, round corners and text sizes follow the scale (sizes at least 1 where they were).
  void MapInto(const QDRect& dest);
};

}  // namespace vuzorere
