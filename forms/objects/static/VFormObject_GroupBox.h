#pragma once
// A titled frame around other objects. Its title, like a label's, may be localized and may show
// values between "<" and ">".
#include "forms/objects/static/VFormObject_TitledText.h"

class VFormObject_GroupBox : public VFormObject_TitledText {
 public:
  using VFormObject_TitledText::VFormObject_TitledText;

  nexa::sLONG GetObjectType() const override { return 30; }
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;
};
