#pragma once
// Reading and changing a database parameter chosen by a numeric selector.
#include "platform/fundus/Kernel.h"
#include "platform/tagwork/VPreferences.h"

// Gives the parameter's value (get) or the value a get gave before the change (set, unless the
// selector answers otherwise). *invalid, when given, is set for selectors not handled.
nexa::sLONG DatabaseParameterCommand(nexa::sLONG table, nexa::sLONG selector, bool set, nexa::sLONG value,
                                     bool* invalid, nexa::VString* text, nexa::VPreferences* settings);

// The settings the commands act on when no database of their own is given.
nexa::VPreferences* HostDatabaseSettings();
