#pragma once
// Texts of forms that show values: "<name>" or "<name;format>" inside a label or a title stands
// for the formatted value of a field ("[Table]field", or a field of the form's table) or of a
// process or interprocess variable, computed again whenever the text is shown.
#include "language/values/ValueCell.h"
#include "platform/fundus/VString.h"

class VDBLanguageContext;
class VDBQzTableProxy;

// True when the text has a "<" followed later by a ">".
bool HasDynamicReference(const nexa::VString& text);

// Writes a value as text in a display format (the form objects' own display conversion).
using DynamicValueFormatter = bool (*)(const ValueCell* value, const nexa::VString& format, nexa::VString& outText,
                                       nexa::sLONG* outJustification, VDBLanguageContext* context);

// Replaces each reference between "<" and ">" (nested brackets counted, so "<<>total>" names the
// interprocess variable) by its value written by the formatter; for dates and times a format of
// a number from 1 to 48 chooses the built-in format of that number. A reference that names
// nothing, or that is not a plain name (no operators, no calls), is removed: a label never runs
// code.
void ExpandDynamicReferences(VDBLanguageContext* context, nexa::VString& ioText, VDBQzTableProxy* table,
                             DynamicValueFormatter formatter);
