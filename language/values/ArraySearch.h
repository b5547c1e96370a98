#pragma once
// Finding elements of arrays: the language's search (a value converted to the element kind,
// wildcards in texts, reals equal within 1e-6) and the exact searches of the plug-in interface
// and the list boxes. Element numbers found are 1..count unless said otherwise; -1 is not
// found. The arrays are only read.
#include "language/values/ValueCell.h"
#include "platform/fundus/VString.h"

class VDBLanguageContext;

// The value is converted to the element kind (booleans are not numbers here); -2 when it
// cannot be or the array kind has no search, -7 for a negative start. Element zero is searched
// when start is 0. With outCount the scan goes to the end and counts the matches.
nexa::sWORD FindInArray(const ValueCell* array, const ValueCell* value, nexa::sLONG start, nexa::sLONG* outIndex,
                        nexa::sLONG* outCount, VDBLanguageContext* context);
// Text arrays of the three kinds; -1 for other kinds.
nexa::sLONG FindTextInArray(const ValueCell* array, const nexa::VString& text, nexa::sLONG start,
                            VDBLanguageContext* context);
nexa::sLONG FindPStringInArray(const ValueCell* array, const uint8_t* pstring, nexa::sLONG start,
                               VDBLanguageContext* context);
// Exact equality on real, integer and longint arrays from element max(start, 1). A value
// searched in an array of another of these kinds matches only an element of the same number.
nexa::sLONG FindRealInArray(const ValueCell* array, double value, nexa::sLONG start);
nexa::sLONG FindLongInArray(const ValueCell* array, nexa::sLONG value, nexa::sLONG start);
nexa::sLONG FindIntegerInArray(const ValueCell* array, nexa::sWORD value, nexa::sLONG start);
