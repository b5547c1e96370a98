#pragma once
// The attributes the selection shares (its common value, or mixed, or none) and their setters
// over a list, groups entered. Setters answer the change bits they caused.
#include <array>
#include <cstdint>

#include "platform/vuzorere/quickdraw/QDStyledText.h"
#include "plugins/chart/area/ObjectGeometry.h"

namespace qzchart {

// Answers of the queries.
enum CommonAnswer : int { kCommonSame = 0, kCommonMixed = 1, kCommonNone = 2 };

// Change bits of the setters.
constexpr uint32_t kChangedFillPattern = 0x800, kChangedFillColour = 0x1000, kChangedPenPattern = 0x2000,
                   kChangedPenColour = 0x4000, kChangedPenWidth = 0x8000, kChangedArrowStyle = 0x10000,
                   kChangedArrowEnds = 0x20000, kChangedTextFont = 0x40000, kChangedTextSize = 0x80000,
                   kChangedTextFace = 0x100000, kChangedJustification = 0x200000, kChangedCorner = 0x800000,
                   kChangedFillShade = 0x4000000, kChangedPenShade = 0x8000000;

using PaintStyle = std::array<uint8_t, kFillSize>;
constexpr uint8_t kMixedPaintKind = 255;
bool SamePaint(const PaintStyle& a, const PaintStyle& b);

// The type code the language reports an object by (2 for any object with a hot link).
int16_t ObjectTypeCode(const ChartObject& o);

int CommonObjectValue(const ObjectList& list, int32_t& value);
int CommonTypeCode(const ObjectList& list, int16_t& value);
int CommonFill(const ObjectList& list, PaintStyle& value);
int CommonFillColor(const ObjectList& list, int32_t& value);
int CommonPen(const ObjectList& list, PaintStyle& value);
int CommonPenColor(const ObjectList& list, int32_t& value);
int CommonPenWidth(const ObjectList& list, int16_t& value);
int CommonArrowStyle(const ObjectList& list, int16_t& value);
int CommonArrowEnds(const ObjectList& list, int16_t& value);
int CommonCornerRadius(const ObjectList& list, int32_t& value);

// A text's style over its whole text: -1 for a font or size that varies, 0x8000 for a face,
// -3 for a colour.
struct CommonStyle {
  int16_t font = -1, size = -1, face = int16_t(0x8000);
  int32_t colour = -3;
  bool operator==(const CommonStyle&) const = default;
};
constexpr int16_t kMixedFace = int16_t(0x8000);
CommonStyle TextStyleOfObject(const ChartObject& text);
int CommonTextStyle(const ObjectList& list, CommonStyle& value);
int CommonJustification(const ObjectList& list, int16_t& value);

uint32_t ApplyPenWidth(int16_t width, ObjectList& list);
uint32_t ApplyPenPattern(uint8_t paintKind, const vuzorere::QDPattern& pattern, ObjectList& list);
uint32_t ApplyPenShade(int16_t shade, ObjectList& list);
uint32_t ApplyPenColor(uint32_t colour, ObjectList& list);
uint32_t ApplyFillPattern(uint8_t paintKind, const vuzorere::QDPattern& pattern, ObjectList& list);
uint32_t ApplyFillShade(int16_t shade, ObjectList& list);
uint32_t ApplyFillColor(uint32_t colour, ObjectList& list);
uint32_t ApplyArrowStyle(uint8_t value, ObjectList& list);
uint32_t ApplyArrowEnds(uint8_t value, ObjectList& list);
uint32_t ApplyCornerRadius(int32_t radius, ObjectList& list);
// mode: 1 font, 2 face, 4 size, 8 colour (the record's style parts).
uint32_t ApplyTextStyleToList(int16_t mode, const vuzorere::QDTextStyle& style, ObjectList& list);
uint32_t ApplyJustification(int16_t justification, ObjectList& list);

}  // namespace qzchart
