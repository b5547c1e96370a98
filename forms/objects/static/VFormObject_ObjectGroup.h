#pragma once
// A group of objects moved and shown together; on the form it draws only its border, when it has
// one.
#include "forms/objects/VFormObject.h"

class VFormObject_ObjectGroup : public VFormObject {
 public:
  using VFormObject::VFormObject;

  nexa::sLONG GetObjectType() const override { return 21; }
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  bool DrawForPrint(nexa::VGraphicContext* context) override;
};
