#include "forms/objects/static/VFormObject_ObjectGroup.h"

void VFormObject_ObjectGroup::Draw(nexa::VGraphicContext* context, nexa::sLONG) {
  if (!IsHidden()) DrawBorderFrame(context);
}

bool VFormObject_ObjectGroup::DrawForPrint(nexa::VGraphicContext* context) {
  Draw(context, 0);
  return true;
}
