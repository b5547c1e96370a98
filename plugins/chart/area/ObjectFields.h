#pragma once
// The fields of an object's record that the area's drawing and editing read and write, by the
// record's layout, and its flags.
#include <cstdint>

#include "plugins/chart/document/ChartModel.h"
#include "plugins/chart/model/ChartView.h"

namespace qzchart {

enum ObjectFlag : uint16_t {
  kFlagHidden = 0x0001, kFlagSelected = 0x0002, kFlagModified = 0x0004, kFlagClosed = 0x0008,
  kFlagEditing = 0x0010, kFlagFixedFrame = 0x0020, kFlagWasSelected = 0x2000, kFlagGroupMark = 0x4000,
  kFlagUndoMark = 0x8000
};

// Offsets of the kinds' fields.
namespace field {
constexpr size_t kFlags = 2, kGroupNumber = 4, kValue = 8, kBounds = 12, kRotation = 28;
constexpr size_t kPen = 30, kPenWidth = 44, kFill = 46;  // shapes
constexpr size_t kCorner = 60;                           // rectangles
constexpr size_t kRadiusY = 60, kRadiusX = 64, kCenterY = 68, kCenterX = 72, kStartAngle = 76, kArcAngle = 78;
constexpr size_t kArrowStyle = 46, kArrowEnds = 47, kStartPoint = 48, kEndPoint = 56;  // lines
constexpr size_t kTextPen = 60, kTextPenWidth = 74;                                      // texts
constexpr size_t kScaleMode = 53, kFieldTable = 58, kFieldNumber = 60;                   // pictures
constexpr size_t kImageRect = 74, kSourceRect = 82, kBitmapFillKind = 91, kBitmapFillColor = 92,
                 kBitmapFillShade = 96;  // bitmaps
}  // namespace field

inline uint16_t FlagsOf(const ChartObject& o) { return GetAt<uint16_t>(o.rec.data(), field::kFlags); }
inline bool HasFlag(const ChartObject& o, uint16_t f) { return (FlagsOf(o) & f) != 0; }
inline void SetFlag(ChartObject& o, uint16_t f, bool on) {
  const uint16_t v = on ? uint16_t(FlagsOf(o) | f) : uint16_t(FlagsOf(o) & ~f);
  SetAt<uint16_t>(o.rec.data(), field::kFlags, v);
}
inline void MarkModified(ChartObject& o) { SetFlag(o, kFlagModified, true); }
inline bool IsHidden(const ChartObject& o) { return HasFlag(o, kFlagHidden) || HasFlag(o, kFlagUndoMark); }

inline int16_t RotationOf(const ChartObject& o) { return GetAt<int16_t>(o.rec.data(), field::kRotation); }
inline void SetRotation(ChartObject& o, int16_t r) { SetAt<int16_t>(o.rec.data(), field::kRotation, r); }
inline int32_t I32(const ChartObject& o, size_t at) { return GetAt<int32_t>(o.rec.data(), at); }
inline void SetI32(ChartObject& o, size_t at, int32_t v) { SetAt<int32_t>(o.rec.data(), at, v); }
inline int16_t I16(const ChartObject& o, size_t at) { return GetAt<int16_t>(o.rec.data(), at); }
inline void SetI16(ChartObject& o, size_t at, int16_t v) { SetAt<int16_t>(o.rec.data(), at, v); }
inline DocPoint PointAt(const ChartObject& o, size_t at) { return {I32(o, at), I32(o, at + 4)}; }
inline void SetPointAt(ChartObject& o, size_t at, DocPoint p) {
  SetI32(o, at, p[0]);
  SetI32(o, at + 4, p[1]);
}
inline DocPoint CentreOf(const DocRect& b) {
  return {int32_t((int64_t(b[0]) + b[2]) >> 1), int32_t((int64_t(b[1]) + b[3]) >> 1)};
}
// The pen of a shape or text (its style then its width), and a shape's fill.
inline size_t PenOffset(const ChartObject& o) { return o.Kind() == kText ? field::kTextPen : field::kPen; }
inline int16_t PenWidthOf(const ChartObject& o) {
  return I16(o, o.Kind() == kText ? field::kTextPenWidth : field::kPenWidth);
}
inline bool IsShape(uint8_t kind) { return kind >= kRectangle && kind <= kLine; }
inline bool IsFullOval(const ChartObject& o) { return std::abs(int(I16(o, field::kArcAngle))) >= 360; }

}  // namespace qzchart
