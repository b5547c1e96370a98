#include "forms/FormEvents.h"

#include "forms/VFormContext.h"
#include "forms/saisierec.h"

nexa::sLONG CallFormEventMethods(saisierec* controller, VFormContext& context, VObjectRecord* object,
                                 nexa::sLONG event) {
  if (context.IsClosing()) return 0;
  if (controller) ++controller->eventNesting;
  nexa::sLONG result = object ? context.CallObjectMethod(*object, event) : 0;
  nexa::sLONG delivered = event;
  // The object method may have closed the form.
  if (!context.IsClosing() && context.GetFormMethod() &&
      IsFormEventEnabled(context.GetFormDefinition(), event, &delivered))
    result = context.CallFormMethod(delivered);
  if (controller) --controller->eventNesting;
  return result;
}
