#pragma once
// Query by example on the table's input form: the form shows in query mode, the user types
// criteria into its fields (each optionally led by a comparison sign) or sets its boolean fields,
// and validates; every filled field of the table becomes a query line.
#include "platform/fundus/Kernel.h"

class VDBLanguageContext;
class VQueryLines;
class saisierec;

// True when the user validated and every criterion converted to its field's kind; false when
// cancelled, when the form cannot be shown, or at the first criterion that does not convert
// (the lines appended before it stay).
bool RunQueryByExample(VDBLanguageContext* language, nexa::sLONG table, VQueryLines& lines);
// The criteria of the form's fields of the controller's own table, appended to the lines.
bool CollectQueryByExampleLines(saisierec& controller, VQueryLines& lines);
