#pragma once
// Texts of forms that show values: "<name>" or "<name;format>" inside a label or a title stands
// for the formatted value of a field ("[Table]field", or a field of the form's table) or of a
// process or interprocess variable, computed again whenever the text is shown.
#include "language/values/ValueCell.h"
#include "platform/fundus/VString.h"

class VDataSource;
class VDBLanguageContext;
class VDBQzTableProxy;
class VTipRef;

// True when the text has a "<" followed later by a ">".
bool HasDynamicReference(const nexa::VString& text);
bool HasTextReference(const nexa::VString& text);
// Each "<" with a ">" after it counts once; the count goes on after that ">".
nexa::sLONG CountTextReferences(const nexa::VString& text);
// Removes each span from a "<" to the next ">"; a "<" with no ">" after it stays.
void StripTextReferences(nexa::VString& ioText);

// Writes a value as text in a display format (the form objects' own display conversion).
using DynamicValueFormatter = bool (*)(const ValueCell* value, const nexa::VString& format, nexa::VString& outText,
                                       nexa::sLONG* outJustification, VDBLanguageContext* context);

// Replaces each reference between "<" and ">" (nested brackets counted, so "<<>total>" names the
// interprocess variable) by its value written by the formatter. "[Table]field" names a field (a
// table or field also by its number; a table not found is the default table), and a leading "?"
// asks for the display name of the field, or of the table for "?[Table]". The references are
// those of the given text only: a value is inserted as it is, never read as a reference itself,
// so a value cannot make a label show another variable or field; for dates and times a format of
// a number from 1 to 48 chooses the built-in format of that number. A reference that names
// nothing, or that is not a plain name (no operators, no calls), is removed: a label never runs
// code.
void ExpandDynamicReferences(VDBLanguageContext* context, nexa::VString& ioText, VDBQzTableProxy* table,
                             DynamicValueFormatter formatter);

// The shared empty tip reference for a number of 0 or less, else a new reference to that tip;
// retained for the caller either way.
VTipRef* TipRefForNumber(nexa::sLONG tipNumber);
VTipRef* SharedEmptyTipRef();

// An entry object's default value: the first "#" and the character after it become today's date
// (D), the time of day (H) or the current record number of the table (N), or nothing; the text
// is then stored in the data source as its own type (or as that value's type when it has none).
void ApplyDefaultValue(const nexa::VString& defaultText, VDataSource* source, VDBQzTableProxy* table,
                       VDBLanguageContext* context);
