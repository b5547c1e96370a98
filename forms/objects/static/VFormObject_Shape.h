#pragma once
// Lines, rectangles, rounded rectangles, ovals and matrices of a form, drawn with their record's
// pen (plain or dashed by its pattern) and fill. A border style changes the pen: 0 none, 2 dotted,
// 3 to 5 a thin black line; styles above 2 also have the painter of the look draw the border.
#include <vector>

#include "forms/objects/VFormObject.h"

class VShapeRecord;

class VFormObject_Shape : public VFormObject {
 public:
  VFormObject_Shape(VFormContext* context, VObjectRecord* record, nexa::sLONG page);

  VShapeRecord* GetShapeRecord() const;
  nexa::sLONG GetObjectType() const override;
  void GetColors(VQzColor& outFore, VQzColor& outBack) const override;
  void GetDisplayBounds(nexa::VRect& outRect, nexa::sLONG mode) const override;
  void SetBorderStyle(nexa::sLONG style) override;
  // A shape without fill lets what lies under it show.
  bool IsTransparent() const;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;

  // The dashes of a legacy pen pattern (on, off... in pen units); empty for a plain pen.
  static std::vector<nexa::GReal> GetLegacyDashPattern(nexa::sLONG index);
  // A line across the rectangle, from its top-left to its bottom-right corner (rising: from its
  // bottom-left to its top-right one). A rectangle as thick as the pen gives a straight line
  // along its top or left edge; only slanted lines are anti-aliased.
  static void DrawShapeLine(nexa::VGraphicContext* context, const nexa::VRect& rect, nexa::sLONG width,
                            bool rising);

 private:
  // A matrix whose frame and separators the painter draws: a themed border or a drag over it.
  void DrawThemedMatrix(nexa::VGraphicContext* context, const nexa::VRect& bounds) const;
};
