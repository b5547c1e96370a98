#pragma once
// A text of the form (and a group box's title): its record's text in its font and colours.
#include "forms/objects/VFormObject.h"

class VStaticTextRecord;

class VFormObject_StaticText : public VFormObject {
 public:
  VFormObject_StaticText(VFormContext* context, VObjectRecord* record, nexa::sLONG page);

  VStaticTextRecord* GetTextRecord() const;
  nexa::sLONG GetObjectType() const override;
  void GetTitle(nexa::VString& outText) const override;
  void SetTitle(const nexa::VString& text, nexa::sLONG mode) override;
  void GetColors(VQzColor& outFore, VQzColor& outBack) const override;
  nexa::sLONG GetTextAlignment() const override;
  void SetTextAlignment(nexa::sLONG code) override;
  VLayoutObjectFontSpec* GetFontSpec() const override;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;
};
