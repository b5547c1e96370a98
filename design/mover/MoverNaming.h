#pragma once
// Naming helpers of the database object mover: the numbering that makes a copied object's name
// unique, and the split of a field reference "[Table]Field".
#include "platform/fundus/VString.h"

// The number in the name's trailing run of digits; the base is the name without that run. The
// digit count is the length of the trailing run alone ("A00B5" gives "A00B", 5 and 1). A name
// whose trailing digits are all zeros keeps them in its base and answers 0 with their count; a
// run too long for 32 bits answers 0 as well.
nexa::sLONG SplitTrailingNumber(const nexa::VString& name, nexa::VString& outBase, nexa::sLONG* outDigitCount);
// Appends the number (nothing when 0 or below), padded with zeros to the width when
// 0 < width < maximum, and cuts the name first so that the result fits in maximum characters.
void AppendPaddedNumber(nexa::sLONG width, nexa::sLONG number, nexa::VString& ioName, nexa::sLONG maximum);
// The table name between the first "[" and the first "]" after it, and the field name after the
// "]"; true only when both are not empty. Both outs are cleared first.
bool SplitFieldReference(const nexa::VString& text, nexa::VString& outTable, nexa::VString& outField);
