#pragma once
// The methods that a form event raised by one of the form's objects runs: the object's method,
// then the form method, each when its event mask takes the event.
#include "platform/fundus/Kernel.h"

class saisierec;
class VFormContext;
class VObjectRecord;

// The answer is the form method's when it ran, else the object method's (0 when neither ran).
// The controller, when given, counts the events running.
nexa::sLONG CallFormEventMethods(saisierec* controller, VFormContext& context, VObjectRecord* object,
                                 nexa::sLONG event);
