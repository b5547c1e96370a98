#pragma once
// What the label wizard keeps while its dialog is open: the working record (528 bytes, one at a
// time for the program) with the sheet, the margins, the labels across and down and the unit
// lengths show in, its list of elements, and the conversions between points and that unit.
#include "platform/fundus/VString.h"
#include "platform/vuzorere/MacMemory.h"

// Units: 1 points, 2 millimetres, 3 centimetres, 4 inches; -1 the unit the working record holds
// (what the wizard's unit menu shows; points without a record).
constexpr nexa::sLONG kLabelUnitPoints = 1, kLabelUnitMillimetres = 2, kLabelUnitCentimetres = 3,
                      kLabelUnitInches = 4, kLabelUnitOfRecord = -1;
// A length in points in the unit, cut (not rounded) to one decimal in millimetres, to two in
// centimetres and inches; 0 for a unit there is none of.
double PointsToLabelUnit(double points, nexa::sLONG unit);
// A length in the unit as whole points (points rounded, the others cut).
nexa::sLONG LabelUnitToPoints(double length, nexa::sLONG unit);
// The font, or the application font (1) when the font has no name.
nexa::sWORD LabelFontOrDefault(nexa::sWORD font);

// The working record's layout (offsets in bytes, 16-bit values unless said otherwise).
struct LabelWorkRecordLayout {
  static constexpr size_t kSize = 528;
  static constexpr size_t kPaperRect = 16, kPageRect = 24;  // top, left, bottom, right
  static constexpr size_t kHorizontalScale = 48, kVerticalScale = 56;  // 64-bit reals
  static constexpr size_t kLayoutPicture = 68;  // 1 when the record owns a layout picture
  static constexpr size_t kPageSizeMode = 72, kOrientation = 73, kFillOrder = 74, kRunFor = 75;  // bytes
  static constexpr size_t kTool = 76, kLabelWidth = 82, kLabelHeight = 84, kFirstLabel = 86;
  static constexpr size_t kLabelsDown = 88, kLabelsAcross = 90;
  static constexpr size_t kTopMargin = 92, kBottomMargin = 94, kLeftMargin = 96, kRightMargin = 98;
  static constexpr size_t kHorizontalGap = 100, kVerticalGap = 102, kLabelsPerRecord = 104, kLayout = 106;
  static constexpr size_t kPageData = 240;  // 32-bit: 1 when the record holds a print record
  static constexpr size_t kReserved = 244;  // four 32-bit values
  static constexpr size_t kUnit = 260;      // 32-bit
  static constexpr size_t kLastElement = 520;
  static constexpr size_t kElementList = 524;  // 32-bit: the count of elements in the list
};
// An element of the list: 166 bytes.
struct LabelWorkElementLayout {
  static constexpr size_t kSize = 166;
  static constexpr size_t kRect = 2, kPattern = 10, kForePattern = 18, kStyle = 26, kFontName = 76;
  static constexpr size_t kFontNumber = 118, kFontSize = 128, kKind = 132;
};
constexpr nexa::sWORD kLabelPictureElement = 6;

// Makes the working record (its page data the current print record, its margins from its paper
// and page, one element); an earlier one is disposed of first. With keepPageData the print record
// the previous one held stays its page data. Always true: a record that cannot be
// made leaves none, an element list that cannot be made leaves the record without elements.
bool NewLabelWorkRecord(bool keepPageData);
void DisposeLabelWorkRecord();
// Null without a working record.
vuzorere::Handle GetLabelWorkRecord();
vuzorere::Handle GetLabelWorkPageData();
vuzorere::Handle GetLabelWorkElements();
