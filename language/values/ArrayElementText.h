#pragma once
// The display text of one array element, for list boxes and pop-up menus showing arrays.
#include "language/values/ValueCell.h"
#include "platform/fundus/VString.h"

class VDBLanguageContext;

// Empty outside 0..count. Unicode texts come as they are. Numbers take the format text as a
// number format; dates and times the format number (and the format text as a text format);
// booleans the two words of a "yes,no" format text or the localized words; pictures and BLOBs
// their size ("<NULL>" without data), in bytes below 10240, else in kilobytes.
void FormatArrayElement(const ValueCell* array, nexa::sLONG index, nexa::VString& out, nexa::sLONG formatNumber,
                        const nexa::VString& formatText, VDBLanguageContext* context);
