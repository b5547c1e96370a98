#pragma once
// The texts the watch panes show of values: a value or one element of an array as the debugger
// shows it, the name of a value type, byte counts with their unit, and the localized words the
// nodes put around them.
#include "language/values/ValueCell.h"
#include "platform/fundus/VString.h"

class VDBLanguageContext;

// Display flags: texts in double quotes, integers in hexadecimal, types after names (names only),
// the current element number before an array's summary.
enum : nexa::sLONG {
  kDisplayQuoted = 1,
  kDisplayHexadecimal = 2,
  kDisplayTypes = 4,
  kDisplayElementNumber = 8,
};

// Index -1 the whole value (an array: its element count and the elements word), -2 an array's
// current element number, 0 and above one element.
void ValueCellToDisplayText(const ValueCell* cell, nexa::sLONG index, nexa::VString& out, nexa::sLONG flags,
                            VDBLanguageContext* context);
void ValueTypeName(uint8_t type, nexa::sLONG declaredLength, nexa::VString& out);
// 10240 and more (or beyond 32 bits) in kilobytes, below in bytes; negative counts undivided.
void SizeText(nexa::sLONG8 bytes, nexa::VString& out);
// An item of a localized string list; empty when there is none.
nexa::VString WatchListText(nexa::sLONG list, nexa::sLONG item);
// The number formatted with a display format of '#' and '0' places, thousands split by spaces as
// the format shows them, and the format's trailing text ("### ##0 ms/s").
void ApplyNumberFormat(nexa::sLONG8 number, const char* format, nexa::VString& out);
// The text cut to at most capacity - 1 characters (a short text's room).
void CutToCapacity(nexa::VString& text, nexa::sLONG capacity);
