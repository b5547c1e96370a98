#include "design/mover/MoverNaming.h"

#include <cstdint>

using nexa::sLONG;
using nexa::VString;

sLONG SplitTrailingNumber(const VString& name, VString& outBase, sLONG* outDigitCount) {
  outBase = name;
  // Only the trailing run counts: a digit count kept across an earlier run would pad the copies
  // of "A00B5" to "A00B006".
  sLONG stem = name.GetLength();
  while (stem > 0 && name[stem - 1] >= u'0' && name[stem - 1] <= u'9') --stem;
  sLONG count = name.GetLength() - stem;
  int64_t number = 0;
  for (sLONG i = stem; i < name.GetLength() && number <= INT32_MAX; ++i) number = number * 10 + (name[i] - u'0');
  if (number > INT32_MAX) number = 0;
  if (number != 0) outBase = name.GetSubString(1, stem);
  if (outDigitCount) *outDigitCount = count;
  return sLONG(number);
}

void AppendPaddedNumber(sLONG width, sLONG number, VString& ioName, sLONG maximum) {
  if (number <= 0) return;
  VString digits;
  digits.AppendLong(number);
  if (width > 0 && width < maximum)
    while (digits.GetLength() < width) digits.Insert(VString("0"), 1);
  if (ioName.GetLength() + digits.GetLength() > maximum) {
    sLONG keep = ioName.GetLength() - digits.GetLength();
    ioName = ioName.GetSubString(1, keep > 0 ? keep : 0);
  }
  ioName.AppendString(digits);
}

bool SplitFieldReference(const VString& text, VString& outTable, VString& outField) {
  outTable.Clear();
  outField.Clear();
  if (text.IsEmpty()) return false;
  sLONG open = text.FindRawString(VString("["));
  sLONG close = text.FindRawString(VString("]"));
  if (open <= 0 || open >= close) return false;
  outTable = text.GetSubString(open + 1, close - open - 1);
  outField = text.GetSubString(close + 1, text.GetLength() - close);
  return !outTable.IsEmpty() && !outField.IsEmpty();
}
