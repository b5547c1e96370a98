#pragma once
// Lines, rectangles, rounded rectangles, ovals and matrices of a form, drawn with their record's
// pen and fill.
#include "forms/objects/VFormObject.h"

class VShapeRecord;

class VFormObject_Shape : public VFormObject {
 public:
  VFormObject_Shape(VFormContext* context, VObjectRecord* record, nexa::sLONG page);

  VShapeRecord* GetShapeRecord() const;
  nexa::sLONG GetObjectType() const override;
  void GetColors(VQzColor& outFore, VQzColor& outBack) const override;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;
};
