#pragma once
// Reading and changing a database parameter chosen by a numeric selector.
#include "platform/fundus/Kernel.h"
#include "platform/tagwork/VPreferences.h"

class VDBLanguageContext;
class VQzDatabase;

// Gives the parameter's value (get) or the value a get gave before the change (set, unless the
// selector answers otherwise). *invalid, when given, is set for selectors not handled and for
// values out of range. The database's own settings keep what is persistent; the language
// context names the process (and through it the table) the per-process values belong to.
nexa::sLONG DatabaseParameterCommand(nexa::sLONG table, nexa::sLONG selector, bool set, nexa::sLONG value,
                                     bool* invalid, nexa::VString* text, VQzDatabase* database,
                                     VDBLanguageContext* context);

// The same over settings of their own, without a database or a process (what acts on a database
// or a process answers neutrally).
nexa::sLONG DatabaseParameterCommand(nexa::sLONG table, nexa::sLONG selector, bool set, nexa::sLONG value,
                                     bool* invalid, nexa::VString* text, nexa::VPreferences* settings);
