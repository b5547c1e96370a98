#pragma once
// The language type in which searches, finds and array transfers handle a field's values: the
// field's own type, with the text kinds turned into the process's text kind and every real kind
// into a real.
#include "platform/fundus/Kernel.h"

class VDBLanguageContext;
class VDBQzTableProxy;
struct ValueCell;

// Unicode mode: alpha and text give Unicode text (33). Otherwise alpha gives a string of its
// declared length (24; length 32 when it declares none) and text stays text (2). A float field
// gives a real (1). `outLength` may be null; it is 0 for the other types.
uint8_t GetFieldQueryValueType(VDBLanguageContext* context, VDBQzTableProxy* table, nexa::sLONG field,
                               nexa::sWORD* outLength);

// The value in the field's query type into `out` (which holds nothing): a value of a kind that
// converts is converted; a text is read as the number, date, boolean or time the field needs.
// False, `out` undefined, when it cannot be (pictures, BLOBs and subtables never can).
bool ConvertToFieldQueryValue(VDBLanguageContext* context, VDBQzTableProxy* table, nexa::sLONG field,
                              const ValueCell* value, ValueCell* out);

class calcblock;
class VDataSource_array;

// The array kind that holds values of a language type (0 when none): text kinds give the
// process's text array kind.
uint8_t ArrayTypeForValueType(uint8_t type, bool unicode);
// Gives the array the kind that holds values of the type, with the declared length of a string;
// false, the error raised on the block, when it cannot take it.
bool PrepareArrayForType(VDataSource_array* array, calcblock* block, uint8_t type, nexa::sLONG length, bool unicode);
